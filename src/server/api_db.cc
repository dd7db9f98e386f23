#include "server/api_db.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf8.h"
#include "model/categories.h"
#include "model/ingredients.h"
#include "model/notebook.h"
#include "model/plants.h"
#include "model/prices.h"
#include "model/repair.h"
#include "model/text.h"
#include "model/typed.h"
#include "server/api_formulation.h"
#include "server/api_session.h"
#include "server/persist.h"

namespace zarn::server {

namespace {

using model::Number;

constexpr char kSelectIngredient[] = "Please Select an Ingredient First";
constexpr char kSelectNutrient[] = "Please Select a Nutrient First";
constexpr char kNotNumber[] = "Please enter a number";
constexpr char kNameTooLong[] = "A name can have at most 80 characters.";

// Names show in the lists, the reports and the cells of saved rations; the
// screens' name boxes take this many characters.
constexpr std::size_t kMaxNameChars = 80;

bool tooLong(std::string_view name) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < name.size() && chars <= kMaxNameChars; ++chars) NextCodePoint(name, i);
  return chars > kMaxNameChars;
}

// The highest code the screen may name.
constexpr std::int64_t kMaxCode = 1'000'000;

// How far past the end of its list a code that grows the list may reach.
// The screen adds a row by typing into the blank row after the last named
// one. The listing adds that row in memory only, so when the data file is
// read again after a change on disk the screen's blank row lies one past the
// end, and a second row typed before the screen is drawn again lies two past
// it. A code further out is no row the screen showed, and growing the list to
// it would write that many blank rows into the data file.
constexpr std::int64_t kGrowth = 2;

constexpr std::string_view kIngredientCategories[] = {"Macro", "Micro", "Liquid"};

constexpr std::string_view kSortModes[] = {"Codes", "Alphabetically", "Custom"};

// ---- requests ----

enum class IngredientAction { kOther, kSave, kCategory, kEq, kCopy, kMove, kDelete };
enum class NutrientAction { kOther, kSave, kMove, kDelete };
enum class CategoryAction { kOther, kCP, kAdd, kRename, kDelete };
enum class PelletField { kOther, kPQF, kPCF, kAF };
enum class PrintWhat { kOther, kAll, kIngredient, kNutrient };

std::span<const Word<IngredientAction>> Words(IngredientAction, Wire) {
  using enum IngredientAction;
  static constexpr Word<IngredientAction> kWords[] = {{kSave, "save"}, {kCategory, "category"}, {kEq, "eq"},
                                                      {kCopy, "copy"}, {kMove, "move"},         {kDelete, "delete"}};
  return kWords;
}
std::span<const Word<NutrientAction>> Words(NutrientAction, Wire) {
  using enum NutrientAction;
  static constexpr Word<NutrientAction> kWords[] = {{kSave, "save"}, {kMove, "move"}, {kDelete, "delete"}};
  return kWords;
}
std::span<const Word<CategoryAction>> Words(CategoryAction, Wire) {
  using enum CategoryAction;
  static constexpr Word<CategoryAction> kWords[] = {
      {kCP, "cp"}, {kAdd, "add"}, {kRename, "rename"}, {kDelete, "delete"}};
  return kWords;
}
std::span<const Word<PelletField>> Words(PelletField, Wire) {
  using enum PelletField;
  static constexpr Word<PelletField> kWords[] = {{kPQF, "pqf"}, {kPCF, "pcf"}, {kAF, "af"}};
  return kWords;
}
std::span<const Word<PrintWhat>> Words(PrintWhat, Wire) {
  using enum PrintWhat;
  static constexpr Word<PrintWhat> kWords[] = {{kAll, "all"}, {kIngredient, "ing"}, {kNutrient, "nut"}};
  return kWords;
}

struct ValuesQuery {
  std::string Ing{};
};
struct PrintQuery {
  PrintWhat What = PrintWhat::kOther;
  std::string Code{};
};
struct IngredientRequest {
  IngredientAction Action = IngredientAction::kOther;
  std::int64_t Code = 0;
  std::string Name{};
  std::int64_t Eq = 0;
  bool On = false;
  std::int64_t Dir = 0;
};
struct SwitchRequest {
  bool On = false;
};
struct NutrientRequest {
  NutrientAction Action = NutrientAction::kOther;
  std::int64_t Code = 0;
  std::string Name{}, Unit{}, Category{}, Sub{};
  std::int64_t Dir = 0;
};
struct SortRequest {
  std::string List{}, Mode{};
};
struct NotebookRequest {
  std::string Step{};
  std::int64_t Ing = 0, Nut = 0;
  TextOrNumber Value{};
  bool YesDM = false, YesEE = false, YesCP = false;
};
struct PelletRequest {
  std::int64_t Code = 0;
  PelletField Field = PelletField::kOther;
  TextOrNumber Value{};
};
struct CategoryRequest {
  CategoryAction Action = CategoryAction::kOther;
  std::string Cat{}, Sub{}, Name{};
  bool On = false;
};

template <class F>
void Fields(ValuesQuery& r, F&& f, Wire) {
  f("ing", r.Ing, kAlways);
}
template <class F>
void Fields(PrintQuery& r, F&& f, Wire) {
  f("what", r.What, kAlways);
  f("code", r.Code, kAlways);
}
template <class F>
void Fields(IngredientRequest& r, F&& f, Wire) {
  f("action", r.Action, kAlways);
  f("code", r.Code, kAlways);
  f("name", r.Name, kAlways);
  f("eq", r.Eq, kAlways);
  f("on", r.On, kAlways);
  f("dir", r.Dir, kAlways);
}
template <class F>
void Fields(SwitchRequest& r, F&& f, Wire) {
  f("on", r.On, kAlways);
}
template <class F>
void Fields(NutrientRequest& r, F&& f, Wire) {
  f("action", r.Action, kAlways);
  f("code", r.Code, kAlways);
  f("name", r.Name, kAlways);
  f("unit", r.Unit, kAlways);
  f("category", r.Category, kAlways);
  f("sub", r.Sub, kAlways);
  f("dir", r.Dir, kAlways);
}
template <class F>
void Fields(SortRequest& r, F&& f, Wire) {
  f("list", r.List, kAlways);
  f("mode", r.Mode, kAlways);
}
template <class F>
void Fields(NotebookRequest& r, F&& f, Wire) {
  f("step", r.Step, kAlways);
  f("ing", r.Ing, kAlways);
  f("nut", r.Nut, kAlways);
  f("value", r.Value, kAlways);
  f("yesDM", r.YesDM, kAlways);
  f("yesEE", r.YesEE, kAlways);
  f("yesCP", r.YesCP, kAlways);
}
template <class F>
void Fields(PelletRequest& r, F&& f, Wire) {
  f("code", r.Code, kAlways);
  f("field", r.Field, kAlways);
  f("value", r.Value, kAlways);
}
template <class F>
void Fields(CategoryRequest& r, F&& f, Wire) {
  f("action", r.Action, kAlways);
  f("cat", r.Cat, kAlways);
  f("sub", r.Sub, kAlways);
  f("name", r.Name, kAlways);
  f("on", r.On, kAlways);
}

// ---- views ----

struct IngredientView {
  std::int64_t Code = 0;
  std::string Name{}, Category{};
  std::vector<bool> Eq{};
  Number PQF{}, PCF{}, AF{};
};
struct NutrientView {
  std::int64_t Code = 0;
  std::string Name{}, Unit{}, Category{}, Sub{};
  bool CP = false;
};
struct EquationView {
  std::string Nutrient{}, Involved{}, Equation{};
  bool Found = false;
};
struct SubView {
  std::string Name{};
  bool CP = false;
};
struct CategoryView {
  std::string Name{};
  bool CP = false;
  std::vector<SubView> Subs{};
};
struct OverviewView {
  std::string Profile{}, IngSort{}, NutSort{};
  std::vector<IngredientView> Ingredients{};
  std::vector<NutrientView> Nutrients{};
  std::vector<EquationView> Equations{};
  std::vector<std::string> IngCats{};
  std::vector<CategoryView> NutCats{};
  Json Values = Json::object();
};
struct CodeView {
  std::int64_t Code = 0;
};
struct PromptsView {
  bool DM = false, EE = false, CP = false;
};
// A value that the answer Yes to a question changes, with the figures the
// save stores.
struct ChangeView {
  std::int64_t Code = 0;
  std::string Name{}, Unit{};
  Number Old{}, New{};
};
struct ChangesView {
  std::vector<ChangeView> DM{}, EE{}, CP{};
};
struct CheckView {
  PromptsView Prompts{};
  std::string Ingredient{};
  ChangesView Changes{};
};
struct PrintVal {
  std::int64_t Code = 0;
  std::string Name{};
  Number Value{};
};
struct IngRow {
  std::int64_t Code = 0;
  std::string Name{};
  Number Cost{};
  std::vector<Number> Values{};
};
struct ProfilePrintView {
  std::string Profile{}, Plant{};
  std::vector<PrintVal> Nutrients{};
  std::vector<IngRow> Rows{};
};
struct OnePrintView {
  std::string Profile{}, Plant{}, Name{};
  std::vector<PrintVal> Rows{};
};

template <class F>
void Fields(const IngredientView& r, F&& f, Wire) {
  f("code", r.Code, kAlways);
  f("name", r.Name, kAlways);
  f("category", r.Category, kAlways);
  f("eq", r.Eq, kAlways);
  f("pqf", r.PQF, kAlways);
  f("pcf", r.PCF, kAlways);
  f("af", r.AF, kAlways);
}
template <class F>
void Fields(const NutrientView& r, F&& f, Wire) {
  f("code", r.Code, kAlways);
  f("name", r.Name, kAlways);
  f("unit", r.Unit, kAlways);
  f("category", r.Category, kAlways);
  f("sub", r.Sub, kAlways);
  f("cp", r.CP, kAlways);
}
template <class F>
void Fields(const EquationView& r, F&& f, Wire) {
  f("nutrient", r.Nutrient, kAlways);
  f("involved", r.Involved, kAlways);
  f("equation", r.Equation, kAlways);
  f("found", r.Found, kAlways);
}
template <class F>
void Fields(const SubView& r, F&& f, Wire) {
  f("name", r.Name, kAlways);
  f("cp", r.CP, kAlways);
}
template <class F>
void Fields(const CategoryView& r, F&& f, Wire) {
  f("name", r.Name, kAlways);
  f("cp", r.CP, kAlways);
  f("subs", r.Subs, kAlways);
}
template <class F>
void Fields(const OverviewView& r, F&& f, Wire) {
  f("profile", r.Profile, kAlways);
  f("ingSort", r.IngSort, kAlways);
  f("nutSort", r.NutSort, kAlways);
  f("ingredients", r.Ingredients, kAlways);
  f("nutrients", r.Nutrients, kAlways);
  f("equations", r.Equations, kAlways);
  f("ingCats", r.IngCats, kAlways);
  f("nutCats", r.NutCats, kAlways);
  f("values", r.Values, kAlways);
}
template <class F>
void Fields(const CodeView& r, F&& f, Wire) {
  f("code", r.Code, kAlways);
}
template <class F>
void Fields(const PromptsView& r, F&& f, Wire) {
  f("dm", r.DM, kAlways);
  f("ee", r.EE, kAlways);
  f("cp", r.CP, kAlways);
}
template <class F>
void Fields(const ChangeView& r, F&& f, Wire) {
  f("code", r.Code, kAlways);
  f("name", r.Name, kAlways);
  f("unit", r.Unit, kAlways);
  f("old", r.Old, kAlways);
  f("new", r.New, kAlways);
}
template <class F>
void Fields(const ChangesView& r, F&& f, Wire) {
  f("dm", r.DM, kAlways);
  f("ee", r.EE, kAlways);
  f("cp", r.CP, kAlways);
}
template <class F>
void Fields(const CheckView& r, F&& f, Wire) {
  f("prompts", r.Prompts, kAlways);
  f("ingredient", r.Ingredient, kAlways);
  f("changes", r.Changes, kAlways);
}
template <class F>
void Fields(const PrintVal& r, F&& f, Wire) {
  f("code", r.Code, kAlways);
  f("name", r.Name, kAlways);
  f("value", r.Value, kAlways);
}
template <class F>
void Fields(const IngRow& r, F&& f, Wire) {
  f("code", r.Code, kAlways);
  f("name", r.Name, kAlways);
  f("cost", r.Cost, kAlways);
  f("values", r.Values, kAlways);
}
template <class F>
void Fields(const ProfilePrintView& r, F&& f, Wire) {
  f("profile", r.Profile, kAlways);
  f("plant", r.Plant, kAlways);
  f("nutrients", r.Nutrients, kAlways);
  f("rows", r.Rows, kAlways);
}
template <class F>
void Fields(const OnePrintView& r, F&& f, Wire) {
  f("profile", r.Profile, kAlways);
  f("plant", r.Plant, kAlways);
  f("name", r.Name, kAlways);
  f("rows", r.Rows, kAlways);
}

// ---- helpers ----

std::int64_t rowCount(const auto& list) { return static_cast<std::int64_t>(list.size()); }

// Whether code is an ingredient code the screen may send: one of the list or
// at most kGrowth past its end.
bool ingredientCode(const model::Data& d, std::int64_t code) {
  return code >= 1 && code <= kMaxCode && code <= rowCount(d.Ingredients) + kGrowth;
}

// The same for nutrient codes, which start at 4.
bool nutrientCode(const model::Data& d, std::int64_t code) {
  return code >= 4 && code <= kMaxCode && code <= rowCount(d.Nutrients) + 3 + kGrowth;
}

// A code typed into a query: a whole number, else 0.
std::int64_t queryCode(std::string_view text) {
  text = model::Trim(text);
  std::int64_t code = 0;
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), code);
  return ec == std::errc() && p == text.data() + text.size() ? code : 0;
}

std::string sortMode(std::string_view mode) {
  for (std::string_view m : kSortModes)
    if (mode == m) return std::string(m);
  return std::string(kSortModes[0]);
}

// The entry of code, or null.
template <class T>
const T* entry(const model::Dict<T>& dict, std::int64_t code) {
  auto it = dict.find(code);
  return it == dict.end() ? nullptr : &it->second;
}

// The active profile's value of nutrient nut for ingredient ing.
Number valueOf(const model::Data& d, std::int64_t ing, std::int64_t nut) {
  const model::Dict<double>* row = entry(model::ActiveValues(d), ing);
  const double* v = row ? entry(*row, nut) : nullptr;
  return v ? Number(*v) : std::nullopt;
}

model::Ingredient& ingredient(model::Data& d, std::int64_t code) {
  model::EnsureIngredient(d, code);
  return d.Ingredients[static_cast<std::size_t>(code - 1)];
}

std::string trimmed(std::string_view s) { return std::string(model::Trim(s)); }

std::vector<CategoryView> categories(const model::Data& d) {
  std::vector<CategoryView> out;
  for (const model::NutCategory& c : d.NutCategories) {
    CategoryView v{.Name = c.Name, .CP = c.CP};
    for (const model::NutSub& s : c.Subs) v.Subs.push_back({s.Name, s.CP});
    out.push_back(std::move(v));
  }
  return out;
}

// The active profile's row of an ingredient: nutrient code (as text) to value.
Json valuesOf(const model::Data& d, std::int64_t ing) {
  Json out = Json::object();
  if (const model::Dict<double>* row = entry(model::ActiveValues(d), ing))
    for (const auto& [nut, v] : *row) out[std::to_string(nut)] = v;
  return out;
}

std::vector<ChangeView> changeViews(const model::Data& d, const std::vector<model::NotebookChange>& changes) {
  std::vector<ChangeView> out;
  for (const model::NotebookChange& c : changes) {
    const model::Nutrient* n = model::NamedNutrient(d, c.Nut);
    out.push_back({c.Nut, n ? trimmed(n->Name) : std::string(), n ? trimmed(n->Unit) : std::string(), c.Old, c.New});
  }
  return out;
}

// Saves the data after a change and answers out, or the save's error.
template <class V>
Result<V> saved(App& app, V out) {
  if (Status s = save(app); !s) return Unexpected(s.error());
  return out;
}

// ---- handlers ----

Result<OverviewView> overview(App& app) {
  model::Data& d = *app.d;
  OverviewView out{.Profile = activeProfileName(d), .IngSort = sortMode(d.IngSort), .NutSort = sortMode(d.NutSort)};
  for (std::int64_t code : model::IngredientOrder(d)) {
    const model::Ingredient& g = d.Ingredients[static_cast<std::size_t>(code - 1)];
    out.Ingredients.push_back(
        {code, g.Name, g.Category, std::vector<bool>(g.Eq.begin(), g.Eq.end()), g.PQF, g.PCF, g.AF});
  }
  for (std::int64_t code : model::NutrientOrder(d)) {
    const model::Nutrient& n = d.Nutrients[static_cast<std::size_t>(code - 4)];
    out.Nutrients.push_back({code, n.Name, n.Unit, n.Category, n.Sub, model::ScalesWithCP(d, code)});
  }
  for (const model::Equation& e : model::kNotebookEquations) {
    const bool named = std::any_of(d.Nutrients.begin(), d.Nutrients.end(),
                                   [&e](const model::Nutrient& n) { return model::EqualFold(n.Name, e.Target); });
    out.Equations.push_back({std::string(e.Target), std::string(e.Involved), std::string(e.Shown), named});
  }
  for (std::string_view c : kIngredientCategories) out.IngCats.emplace_back(c);
  out.NutCats = categories(d);
  // The grid of values opens with this one answer rather than a request per row.
  for (std::int64_t code : model::NamedIngredientOrder(d)) out.Values[std::to_string(code)] = valuesOf(d, code);
  return out;
}

Result<Json> values(App& app, const ValuesQuery& q) {
  // Reading grows nothing, so any code up to the highest will do.
  const std::int64_t code = queryCode(q.Ing);
  if (code < 1 || code > kMaxCode) return Unexpected(MsgError(kSelectIngredient));
  return valuesOf(*app.d, code);
}

// The action's answer, or the refusal; nothing is saved here. An "eq" with
// no switch of that number answers nothing and must not be saved either.
Result<std::optional<Json>> ingredientAction(model::Data& d, const IngredientRequest& r) {
  using enum IngredientAction;
  if (!ingredientCode(d, r.Code)) return Unexpected(MsgError(kSelectIngredient));
  const Json empty = Json::object();
  switch (r.Action) {
    case kSave:
      if (tooLong(r.Name)) return Unexpected(MsgError(kNameTooLong));
      model::SaveIngredient(d, r.Code, r.Name);
      return empty;
    case kCategory:
      ingredient(d, r.Code).Category = r.Name;
      return empty;
    case kEq:
      if (r.Eq < 0 || r.Eq >= model::kEquations) return std::nullopt;
      ingredient(d, r.Code).Eq[static_cast<std::size_t>(r.Eq)] = r.On;
      return empty;
    case kCopy: {
      if (!model::NamedIngredient(d, r.Code)) return Unexpected(MsgError(kSelectIngredient));
      auto copy = model::CopyIngredient(d, r.Code);
      if (!copy) return Unexpected(MsgError(copy.error().Text));
      return ToJson(CodeView{*copy});
    }
    case kMove:
      if (sortMode(d.IngSort) == "Custom") model::MoveIngredient(d, r.Code, r.Dir);
      return empty;
    case kDelete:
      model::DeleteIngredient(d, r.Code);
      return empty;
    default:
      return Unexpected(MsgError("unknown action"));
  }
}

Result<Json> ingredientChange(App& app, const IngredientRequest& r) {
  auto out = ingredientAction(*app.d, r);
  if (!out) return Unexpected(out.error());
  if (!*out) return Json(nullptr);
  return saved(app, **out);
}

Result<Json> eqAll(App& app, const SwitchRequest& r) {
  for (model::Ingredient& g : app.d->Ingredients) g.Eq.fill(r.On);
  return saved(app, Json(nullptr));
}

Status nutrientAction(model::Data& d, const NutrientRequest& r) {
  using enum NutrientAction;
  if (!nutrientCode(d, r.Code)) return Unexpected(MsgError(kSelectNutrient));
  switch (r.Action) {
    case kSave:
      if (tooLong(r.Name)) return Unexpected(MsgError(kNameTooLong));
      if (Status s = model::SaveNutrient(d, r.Code, r.Name, r.Unit); !s) return Unexpected(MsgError(s.error().Text));
      model::SetNutrientCategory(d, r.Code, r.Category, r.Sub);
      return {};
    case kMove:
      if (sortMode(d.NutSort) == "Custom") model::MoveNutrient(d, r.Code, r.Dir);
      return {};
    case kDelete:
      model::DeleteNutrient(d, r.Code);
      return {};
    default:
      return Unexpected(MsgError("unknown action"));
  }
}

Result<Json> nutrientChange(App& app, const NutrientRequest& r) {
  if (Status s = nutrientAction(*app.d, r); !s) return Unexpected(s.error());
  return saved(app, Json(nullptr));
}

Result<Json> sortChange(App& app, const SortRequest& r) {
  (r.List == "nut" ? app.d->NutSort : app.d->IngSort) = sortMode(r.Mode);
  return saved(app, Json(nullptr));
}

Result<Json> notebook(App& app, const NotebookRequest& r) {
  model::Data& d = *app.d;
  if (!ingredientCode(d, r.Ing) || !model::NamedIngredient(d, r.Ing)) return Unexpected(MsgError(kSelectIngredient));
  if (!nutrientCode(d, r.Nut)) return Unexpected(MsgError(kSelectNutrient));
  auto value = typedNumber(r.Value, kNotNumber);
  if (!value) return Unexpected(value.error());
  if (*value) {
    const model::Nutrient* n = model::NamedNutrient(d, r.Nut);
    const std::string unit = n ? n->Unit : std::string();
    if (auto out = model::OutOfRange(model::NutrientRange(unit), **value, n ? trimmed(n->Name) : std::string()))
      return Unexpected(MsgError(*out));
  }
  if (r.Step == "check") {
    const model::NotebookPrompts p = model::NotebookCheck(d, r.Ing, r.Nut, *value);
    const model::NotebookChanges c = model::NotebookPreview(d, r.Ing, r.Nut, *value, p);
    return ToJson(CheckView{{p.DM, p.EE, p.CP},
                            model::NamedIngredient(d, r.Ing)->Name,
                            {changeViews(d, c.DM), changeViews(d, c.EE), changeViews(d, c.CP)}});
  }
  model::NotebookSave(d, r.Ing, r.Nut, *value, r.YesDM, r.YesEE, r.YesCP);
  return saved(app, valuesOf(d, r.Ing));
}

Result<Json> pellet(App& app, const PelletRequest& r) {
  model::Data& d = *app.d;
  if (!ingredientCode(d, r.Code)) return Unexpected(MsgError(kSelectIngredient));
  auto value = typedNumber(r.Value, kNotNumber);
  if (!value) return Unexpected(value.error());
  if (*value)
    if (auto out = model::OutOfRange(model::Range::kValue, **value)) return Unexpected(MsgError(*out));
  model::Ingredient& g = ingredient(d, r.Code);
  switch (r.Field) {
    case PelletField::kPQF:
      g.PQF = *value;
      break;
    case PelletField::kPCF:
      g.PCF = *value;
      break;
    case PelletField::kAF:
      g.AF = *value;
      break;
    default:
      break;
  }
  // The factor as stored, so that the box shows what the program read.
  return saved(app, Json(*value ? Json(**value) : Json(nullptr)));
}

Status categoryAction(model::Data& d, const CategoryRequest& r) {
  using enum CategoryAction;
  switch (r.Action) {
    case kCP:
      model::SetCategoryCP(d, r.Cat, r.Sub, r.On);
      return {};
    case kAdd:
      return model::AddCategory(d, r.Cat, r.Name);
    case kRename:
      return model::RenameCategory(d, r.Cat, r.Sub, r.Name);
    case kDelete:
      model::DeleteCategory(d, r.Cat, r.Sub);
      return {};
    default:
      return {};
  }
}

Result<std::vector<CategoryView>> categoryChange(App& app, const CategoryRequest& r) {
  if (Status s = categoryAction(*app.d, r); !s) return Unexpected(MsgError(s.error().Text));
  return saved(app, categories(*app.d));
}

// The named nutrients of the print, in display order.
std::vector<PrintVal> namedNutrients(model::Data& d) {
  std::vector<PrintVal> out;
  for (std::int64_t code : model::NutrientOrder(d))
    if (const model::Nutrient* n = model::NamedNutrient(d, code)) out.push_back({code, trimmed(n->Name), {}});
  return out;
}

ProfilePrintView profilePrint(model::Data& d, ProfilePrintView out) {
  out.Nutrients = namedNutrients(d);
  const model::PriceList* inUse = model::ListInUse(d);
  for (std::int64_t code : model::NamedIngredientOrder(d)) {
    IngRow row{.Code = code, .Name = trimmed(model::NamedIngredient(d, code)->Name)};
    if (const double* price = inUse ? entry(inUse->Prices, code) : nullptr) row.Cost = *price;
    for (const PrintVal& n : out.Nutrients) row.Values.push_back(valueOf(d, code, n.Code));
    out.Rows.push_back(std::move(row));
  }
  return out;
}

Result<Json> print(App& app, const PrintQuery& q) {
  model::Data& d = *app.d;
  const std::int64_t code = queryCode(q.Code);
  const std::string profile = activeProfileName(d), plant = trimmed(model::PlantInUse(d).Name);
  switch (q.What) {
    case PrintWhat::kAll:
      return ToJson(profilePrint(d, {.Profile = profile, .Plant = plant}));
    case PrintWhat::kIngredient: {
      const model::Ingredient* g = model::NamedIngredient(d, code);
      if (!g) return Unexpected(MsgError(kSelectIngredient));
      OnePrintView out{.Profile = profile, .Plant = plant, .Name = trimmed(g->Name), .Rows = namedNutrients(d)};
      for (PrintVal& v : out.Rows) v.Value = valueOf(d, code, v.Code);
      return ToJson(out);
    }
    case PrintWhat::kNutrient: {
      const model::Nutrient* n = model::NamedNutrient(d, code);
      if (!n) return Unexpected(MsgError(kSelectNutrient));
      OnePrintView out{.Profile = profile, .Plant = plant, .Name = trimmed(n->Name)};
      for (std::int64_t ing : model::NamedIngredientOrder(d))
        out.Rows.push_back({ing, trimmed(model::NamedIngredient(d, ing)->Name), valueOf(d, ing, code)});
      return ToJson(out);
    }
    default:
      return Unexpected(MsgError("Nothing to print"));
  }
}

}  // namespace

std::vector<Route> DbRoutes() {
  return {
      Get("/api/db", overview, Need::kDB),
      Get("/api/db/values", values, Need::kDB),
      Post("/api/db/ingredient", ingredientChange, Need::kDB),
      Post("/api/db/eq-all", eqAll, Need::kDB),
      Post("/api/db/nutrient", nutrientChange, Need::kDB),
      Post("/api/db/sort", sortChange, Need::kDB),
      Post("/api/db/notebook", notebook, Need::kDB),
      Post("/api/db/pellet", pellet, Need::kDB),
      Post("/api/db/categories", categoryChange, Need::kDB),
      Get("/api/db/print", print, Need::kDB),
  };
}

}  // namespace zarn::server
