// The formula analysis screen: the analysis record held by the application,
// its edits, selections and settings, its view, saving, updating, deleting
// and opening it as a workbook of the Feed Store, its print data, and the
// plant's fixed values.
#include "server/api_analysis.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "base/path.h"
#include "formula/analysis.h"
#include "formula/costing.h"
#include "formula/leastcost.h"
#include "model/ingredients.h"
#include "model/nutrient_order.h"
#include "model/plants.h"
#include "model/prices.h"
#include "model/text.h"
#include "server/api_formulation.h"
#include "server/api_saving.h"
#include "server/api_session.h"
#include "server/api_tools.h"
#include "server/device_plant.h"
#include "server/persist.h"
#include "store/paths.h"
#include "store/ration_doc.h"
#include "store/ration_names.h"

namespace zarn::server {

namespace {

using formula::Work;
using model::Number;

constexpr std::string_view kUpdated = "Analysis updated.";
constexpr std::string_view kNotSaved = "The analysis could not be saved.\n";
constexpr std::string_view kNotUpdated = "The analysis could not be updated.\n";
constexpr std::string_view kNotDeleted = "The analysis could not be deleted.\n";
constexpr std::string_view kNotFromStore = "This analysis was not opened from the Feed Store.";
constexpr std::string_view kStoreMissing = "Feed Store Folder is Moved or Deleted";
constexpr std::string_view kSortChoices[] = {"by Codes", "by Weight", "Alphabetically"};
// Most file systems hold names of at most 255 bytes.
constexpr std::size_t kMaxFileName = 255;
// The ranges a typed value must keep to.
constexpr double kMaxRate = 1e10;
constexpr double kMinWeight = -50000, kMaxWeight = 500000;

double zero(const Number& n) { return n.value_or(0); }
std::string trimmed(std::string_view s) { return std::string(model::Trim(s)); }

// ---- requests ----

enum class EditTarget { kOther, kSetup, kIng };
enum class EditField { kOther, kName, kRemarks, kBatch, kBag, kMarket, kIR, kRate, kWeight };
enum class RowKind { kIng, kNut };

struct SlotRequest {
  std::int64_t Slot = 0;
};
struct EditRequest {
  EditTarget Target = EditTarget::kOther;
  std::int64_t Code = 0;
  EditField Field = EditField::kOther;
  TextOrNumber Value;
  bool Force = false;
};
struct ChoicesQuery {
  RowKind Kind = RowKind::kIng;
};
struct SelectRequest {
  RowKind Kind = RowKind::kIng;
  std::int64_t Code = 0;
  bool On = false;
};
struct SettingsRequest {
  TextOrNumber Sort;
  TextOrNumber Rounding;
};
struct ToolQuery {
  std::string Name;
};
struct FixedRequest {
  std::int64_t Code = 0;
  TextOrNumber Value;
};
struct OpenRequest {
  std::string File;
};
struct ChoiceRequest {
  model::AnalysisPrintChoice Choice{};
};

std::span<const Word<EditTarget>> Words(EditTarget, Wire) {
  static constexpr Word<EditTarget> kWords[] = {{EditTarget::kSetup, "setup"}, {EditTarget::kIng, "ing"}};
  return kWords;
}
std::span<const Word<EditField>> Words(EditField, Wire) {
  using enum EditField;
  static constexpr Word<EditField> kWords[] = {{kName, "name"}, {kRemarks, "remarks"}, {kBatch, "batch"},
                                               {kBag, "bag"},   {kMarket, "market"},   {kIR, "ir"},
                                               {kRate, "rate"}, {kWeight, "weight"}};
  return kWords;
}
std::span<const Word<RowKind>> Words(RowKind, Wire) {
  static constexpr Word<RowKind> kWords[] = {{RowKind::kIng, "ing"}, {RowKind::kNut, "nut"}};
  return kWords;
}

template <class F>
void Fields(SlotRequest& r, F&& f, Wire) {
  f("slot", r.Slot, kAlways);
}
template <class F>
void Fields(EditRequest& r, F&& f, Wire) {
  f("target", r.Target, kAlways);
  f("code", r.Code, kAlways);
  f("field", r.Field, kAlways);
  f("value", r.Value, kAlways);
  f("force", r.Force, kAlways);
}
template <class F>
void Fields(ChoicesQuery& r, F&& f, Wire) {
  f("kind", r.Kind, kAlways);
}
template <class F>
void Fields(SelectRequest& r, F&& f, Wire) {
  f("kind", r.Kind, kAlways);
  f("code", r.Code, kAlways);
  f("on", r.On, kAlways);
}
template <class F>
void Fields(SettingsRequest& r, F&& f, Wire) {
  f("sort", r.Sort, kAlways);
  f("rounding", r.Rounding, kAlways);
}
template <class F>
void Fields(ToolQuery& r, F&& f, Wire) {
  f("name", r.Name, kAlways);
}
template <class F>
void Fields(FixedRequest& r, F&& f, Wire) {
  f("code", r.Code, kAlways);
  f("value", r.Value, kAlways);
}
template <class F>
void Fields(OpenRequest& r, F&& f, Wire) {
  f("file", r.File, kAlways);
}
// The keys of the analysis print choice, for the request that sets it and
// the print data that gives it back.
template <class C, class F>
void choiceFields(C& c, F& f) {
  using Texts = std::conditional_t<std::is_const_v<C>, const std::vector<std::string>, std::vector<std::string>>;
  f("production", c.Production, kAlways);
  f("costing", c.Costing, kAlways);
  f("nutrition", c.Nutrition, kAlways);
  f("prodPct", c.ProdPct, kAlways);
  f("prodPellet", c.ProdPellet, kAlways);
  f("costTable", c.CostTable, kAlways);
  f("nutRatios", c.NutRatios, kAlways);
  f("nutCosting", c.NutCosting, kAlways);
  f("byCategory", c.ByCategory, kAlways);
  f("cats", static_cast<Texts&>(c.Cats), kAlways);
}
template <class F>
void Fields(ChoiceRequest& r, F&& f, Wire) {
  choiceFields(r.Choice, f);
}

// ---- views ----

struct AIng {
  std::int64_t Code = 0;
  std::string Name{};
  Number IR{}, Weight{}, Rate{};
  double Cost = 0;
};
struct ANut {
  std::int64_t Code = 0;
  std::string Name{}, Unit{};
  double Value = 0;
  std::string Relation{};
  std::optional<double> Actual{};
};
struct ACosting {
  double Material = 0, Foh = 0;
  Number Market{};
  double Savings = 0;
  std::optional<double> PerKg{}, PerBatch{};
};
struct AContext {
  std::string Plant{}, Profile{}, PriceList{};
};
struct AnalView {
  AContext Context{};
  std::string Name{}, Remarks{}, Date{};
  Number Batch{}, Bag{}, Market{};
  std::int64_t Model = 0;
  std::string ModelName{}, Tag{};
  std::vector<AIng> Ings{};
  std::vector<ANut> Nuts{};
  double TotalIR = 0, TotalWeight = 0;
  ACosting Costing{};
  std::vector<formula::Quality> Quality{};
  std::string Sort{};
  Number Rounding{};
  std::string Currency{}, Status{};
  bool Saved = false, Available = false;
};
struct ChoiceRow {
  std::int64_t Code = 0;
  std::string Name{};
  bool On = false;
};
struct FixedRow {
  std::int64_t Code = 0;
  std::string Name{};
  Number Value{};
};
struct FileView {
  std::string File{};
};

template <class F>
void Fields(const AIng& r, F&& f, Wire) {
  f("code", r.Code, kAlways);
  f("name", r.Name, kAlways);
  f("ir", r.IR, kAlways);
  f("weight", r.Weight, kAlways);
  f("rate", r.Rate, kAlways);
  f("cost", r.Cost, kAlways);
}
template <class F>
void Fields(const ANut& r, F&& f, Wire) {
  f("code", r.Code, kAlways);
  f("name", r.Name, kAlways);
  f("unit", r.Unit, kAlways);
  f("value", r.Value, kAlways);
  f("relation", r.Relation, kOmitEmpty);
  f("actual", r.Actual, kOmitEmpty);
}
template <class F>
void Fields(const ACosting& r, F&& f, Wire) {
  f("material", r.Material, kAlways);
  f("foh", r.Foh, kAlways);
  f("market", r.Market, kAlways);
  f("savings", r.Savings, kAlways);
  f("perKg", r.PerKg, kOmitEmpty);
  f("perBatch", r.PerBatch, kOmitEmpty);
}
template <class F>
void Fields(const AContext& r, F&& f, Wire) {
  f("plant", r.Plant, kAlways);
  f("profile", r.Profile, kAlways);
  f("priceList", r.PriceList, kAlways);
}
template <class F>
void Fields(const AnalView& r, F&& f, Wire) {
  f("context", r.Context, kAlways);
  f("name", r.Name, kAlways);
  f("remarks", r.Remarks, kAlways);
  f("date", r.Date, kAlways);
  f("batch", r.Batch, kAlways);
  f("bag", r.Bag, kAlways);
  f("market", r.Market, kAlways);
  f("model", r.Model, kAlways);
  f("modelName", r.ModelName, kAlways);
  f("tag", r.Tag, kAlways);
  f("ings", r.Ings, kAlways);
  f("nuts", r.Nuts, kAlways);
  f("totalIR", r.TotalIR, kAlways);
  f("totalWeight", r.TotalWeight, kAlways);
  f("costing", r.Costing, kAlways);
  f("quality", r.Quality, kAlways);
  f("sort", r.Sort, kAlways);
  f("rounding", r.Rounding, kAlways);
  f("currency", r.Currency, kAlways);
  f("status", r.Status, kAlways);
  f("saved", r.Saved, kAlways);
  f("available", r.Available, kAlways);
}
template <class F>
void Fields(const ChoiceRow& r, F&& f, Wire) {
  f("code", r.Code, kAlways);
  f("name", r.Name, kAlways);
  f("on", r.On, kAlways);
}
template <class F>
void Fields(const FixedRow& r, F&& f, Wire) {
  f("code", r.Code, kAlways);
  f("name", r.Name, kAlways);
  f("value", r.Value, kAlways);
}
template <class F>
void Fields(const FileView& r, F&& f, Wire) {
  f("file", r.File, kAlways);
}

// ---- print data ----

struct PrintIng {
  std::int64_t Code = 0;
  std::string Name{}, Category{};
  Number IR{}, Weight{}, Rate{}, Cost{};
};
struct PrintNut {
  std::int64_t Code = 0;
  std::string Name{};
  double Value = 0;
  Number Min{}, Max{};  // an analysis has no limits: always null
  std::string Relation{};
  std::optional<double> Actual{};
};
struct TilesView {
  double Material = 0, Foh = 0, Market = 0, Savings = 0;
};
struct PrintQuality {
  std::string Name{};
  double Value = 0;
  std::string Status{}, Text{};
};
struct AnCost {
  std::string Label{}, Kind{};
  bool Bold = false;
  std::int64_t Font = 10, PFont = 0;
  bool PBold = false;
  Number Amount{}, Pct{};
};
struct ChoiceView {
  const model::AnalysisPrintChoice* Choice = nullptr;
};
struct PrintData {
  bool Empty = false;
  std::string Plant{}, Name{}, Remarks{}, Date{};
  Number Batch{}, Bag{};
  std::string Currency{};
  std::vector<PrintIng> Ings{};
  std::vector<PrintNut> Nuts{};
  double TotalIR = 0, TotalWeight = 0;
  TilesView Tiles{};
  std::vector<PrintQuality> Quality{};
  std::vector<AnCost> CostTable{};
  ChoiceView Choice{};
  std::vector<std::string> Categories{};
  std::optional<double> CostKg{}, CostBatch{};
};

template <class F>
void Fields(const PrintIng& r, F&& f, Wire) {
  f("code", r.Code, kAlways);
  f("name", r.Name, kAlways);
  f("category", r.Category, kOmitEmpty);
  f("ir", r.IR, kAlways);
  f("weight", r.Weight, kAlways);
  f("rate", r.Rate, kAlways);
  f("cost", r.Cost, kAlways);
}
template <class F>
void Fields(const PrintNut& r, F&& f, Wire) {
  f("code", r.Code, kAlways);
  f("name", r.Name, kAlways);
  f("value", r.Value, kAlways);
  f("min", r.Min, kAlways);
  f("max", r.Max, kAlways);
  f("relation", r.Relation, kOmitEmpty);
  f("actual", r.Actual, kOmitEmpty);
}
template <class F>
void Fields(const TilesView& r, F&& f, Wire) {
  f("material", r.Material, kAlways);
  f("foh", r.Foh, kAlways);
  f("market", r.Market, kAlways);
  f("savings", r.Savings, kAlways);
}
template <class F>
void Fields(const PrintQuality& r, F&& f, Wire) {
  f("name", r.Name, kAlways);
  f("value", r.Value, kAlways);
  f("status", r.Status, kAlways);
  f("text", r.Text, kAlways);
}
template <class F>
void Fields(const AnCost& r, F&& f, Wire) {
  f("label", r.Label, kAlways);
  f("kind", r.Kind, kAlways);
  f("bold", r.Bold, kOmitEmpty);
  f("font", r.Font, kAlways);
  f("pfont", r.PFont, kAlways);
  f("pbold", r.PBold, kOmitEmpty);
  f("amount", r.Amount, kAlways);
  f("pct", r.Pct, kAlways);
}
template <class F>
void Fields(const ChoiceView& r, F&& f, Wire) {
  choiceFields(*r.Choice, f);
}
template <class F>
void Fields(const PrintData& r, F&& f, Wire) {
  if (r.Empty) {
    f("empty", r.Empty, kAlways);
    f("choice", r.Choice, kAlways);
    return;
  }
  f("plant", r.Plant, kAlways);
  f("name", r.Name, kAlways);
  f("remarks", r.Remarks, kAlways);
  f("date", r.Date, kAlways);
  f("batch", r.Batch, kAlways);
  f("bag", r.Bag, kAlways);
  f("currency", r.Currency, kAlways);
  f("ings", r.Ings, kAlways);
  f("nuts", r.Nuts, kAlways);
  f("totalIR", r.TotalIR, kAlways);
  f("totalWeight", r.TotalWeight, kAlways);
  f("tiles", r.Tiles, kAlways);
  f("quality", r.Quality, kAlways);
  f("costTable", r.CostTable, kAlways);
  f("choice", r.Choice, kAlways);
  f("categories", r.Categories, kAlways);
  f("costKg", r.CostKg, kOmitEmpty);
  f("costBatch", r.CostBatch, kOmitEmpty);
}

// ---- the analysis record ----

// The quality factors with the analysis's statuses.
std::vector<formula::Quality> qualities(const model::Data& d, const Work& w) {
  std::array<formula::Quality, 3> q = formula::Qualities(d, w);
  q[0].Status = store::pqfStatus(q[0].Value);
  q[1].Status = store::pcfStatus(q[1].Value);
  q[2].Status = q[2].Value < 5 ? "Non-Abbr" : "Abbr.";
  return {q.begin(), q.end()};
}

double material(const Work& w) {
  double sum = 0;
  for (const formula::Ing& g : w.Ings) sum += zero(g.Rate) * zero(w.Bag) * zero(g.IR) / 100;
  return sum;
}

// The overheads per bag with the output GST of the plant in use.
double overheads(model::Data& d, const Work& w) { return formula::OverheadsWithGST(w, model::Own(d).GST); }

ANut nutRow(const model::Data& d, const Work& w, const formula::Nut& n) {
  const model::Nutrient* db = model::NamedNutrient(d, n.Code);
  ANut row{.Code = n.Code,
           .Name = shownName(w, n.Name, formula::nutName(d, n.Code)),
           .Unit = db ? trimmed(db->Unit) : std::string(),
           .Value = formula::Value(d, w, n.Code)};
  if (const model::Ratio* r = formula::firstRatio(w, row.Name); r && r->Use) {
    row.Relation = formula::RelationText(*r);
    row.Actual = formula::ActualRatio(d, w, *r);
  }
  return row;
}

std::vector<ANut> nutRows(model::Data& d, const Work& w) {
  std::vector<ANut> rows;
  for (const formula::Nut& n : w.Nuts) rows.push_back(nutRow(d, w, n));
  model::SortByNutrientOrder(d, rows, [](const ANut& r) { return r.Code; });
  return rows;
}

std::string modelName(const model::Data& d, const Work& w) {
  const model::Model* m = model::ModelOf(d, d.CurrentPlant, w.Model);
  if (!m) return {};
  return trimmed(m->Name) + "   " + trimmed(m->Code);
}

AnalView analView(App& app) {
  model::Data& d = *app.d;
  const Work& w = *app.anal;
  AnalView v{.Context = {w.PlantName, activeProfileName(d), model::ListName(d)},
             .Name = w.Name,
             .Remarks = w.Remarks,
             .Date = w.Date,
             .Batch = w.Batch,
             .Bag = w.Bag,
             .Market = w.Market,
             .Model = w.Model,
             .ModelName = modelName(d, w),
             .Tag = w.Tag};
  for (const formula::Ing& g : w.Ings) {
    AIng row{.Code = g.Code,
             .Name = shownName(w, g.Name, ingName(d, g.Code)),
             .IR = g.IR,
             .Rate = g.Rate,
             .Cost = zero(g.Rate) * zero(w.Bag) * zero(g.IR) / 100};
    if (const double weight = zero(w.Batch) * zero(g.IR) / 100; g.IR && weight != 0) row.Weight = weight;
    v.TotalIR += zero(g.IR);
    v.TotalWeight += zero(row.Weight);
    v.Ings.push_back(std::move(row));
  }
  const std::string& sort = d.Settings.AnalysisSort;
  if (sort == "by Codes")
    std::ranges::stable_sort(v.Ings, {}, &AIng::Code);
  else if (sort == "Alphabetically")
    std::ranges::stable_sort(v.Ings, {}, [](const AIng& r) { return model::Lower(r.Name); });
  v.Nuts = nutRows(d, w);

  const double mat = material(w), foh = overheads(d, w);
  v.Costing = {.Material = mat, .Foh = foh, .Market = w.Market, .Savings = zero(w.Market) - (foh + mat)};
  if (zero(w.Bag) != 0) {
    v.Costing.PerKg = mat / *w.Bag;
    v.Costing.PerBatch = zero(w.Batch) * *v.Costing.PerKg;
  }
  v.Quality = qualities(d, w);
  v.Sort = sort == "by Codes" || sort == "Alphabetically" ? sort : "by Weight";
  v.Rounding = d.Settings.Rounding;
  v.Currency = currencyOf(d).Symbol;
  v.Status = app.analStatus;
  v.Saved = !w.SavedFile.empty();
  v.Available = v.TotalIR != 0;
  return v;
}

// A typed amount: the refusal of a comma that could be a thousands separator
// comes before the number is read.
Result<Number> amount(const TextOrNumber& value, std::string_view notNumber) {
  if (auto twice = ambiguousComma(value.Text)) return Unexpected(MsgError(*twice));
  auto v = typed(value.Text);
  if (!v) return Unexpected(MsgError(std::string(notNumber)));
  return *v;
}

Status editSetup(Work& w, const EditRequest& e) {
  switch (e.Field) {
    case EditField::kName:
      w.Name = e.Value.Text;
      return {};
    case EditField::kRemarks:
      w.Remarks = e.Value.Text;
      return {};
    case EditField::kMarket: {
      auto v = amount(e.Value, "Enter a numeric value, or leave this field blank.");
      if (!v) return Unexpected(v.error());
      w.Market = *v;
      return {};
    }
    case EditField::kBatch:
    case EditField::kBag: {
      const std::string what = e.Field == EditField::kBatch ? "Batch" : "Bag";
      auto v = amount(e.Value, what + " weight must be a number greater than zero.");
      if (!v) return Unexpected(v.error());
      if (!*v) return Unexpected(MsgError(what + " weight must be a number greater than zero."));
      if (**v <= 0) return Unexpected(MsgError(what + " weight must be greater than zero."));
      (e.Field == EditField::kBatch ? w.Batch : w.Bag) = *v;
      return {};
    }
    default:
      return Unexpected(MsgError("This Analysis cell cannot be edited from the dashboard."));
  }
}

Status editIng(Work& w, const EditRequest& e) {
  const bool isAmount = e.Field == EditField::kRate || e.Field == EditField::kWeight;
  auto twice = isAmount ? ambiguousComma(e.Value.Text) : std::nullopt;
  auto v = typed(e.Value.Text);
  if (!v) return Unexpected(MsgError("Enter a number, or leave the ingredient field blank."));
  if (std::ranges::none_of(w.Ings, [&](const formula::Ing& g) { return g.Code == e.Code; }))
    return Unexpected(MsgError("This ingredient is no longer selected. Select an ingredient and try again."));
  if (twice) return Unexpected(MsgError(*twice));
  switch (e.Field) {
    case EditField::kIR:
      if (*v && (**v < 0 || **v > 100))
        return Unexpected(MsgError("Inclusion rate must be between 0 and 100 percent."));
      formula::SetIR(w, e.Code, *v);
      return {};
    case EditField::kRate:
      if (*v && !e.Force && (**v < 0 || **v > kMaxRate))
        return Unexpected(MsgError("This rate is outside the worksheet's usual range of 0 to 10,000,000,000."));
      for (formula::Ing& g : w.Ings)
        if (g.Code == e.Code) g.Rate = *v;
      return {};
    case EditField::kWeight:
      if (*v && (**v < kMinWeight || **v > kMaxWeight))
        return Unexpected(MsgError("Ingredient weight must be between -50,000 and 500,000 kg."));
      formula::SetWeight(w, e.Code, *v);
      return {};
    default:
      return Unexpected(MsgError("This ingredient field cannot be edited."));
  }
}

// ---- handlers ----

Result<AnalView> apiAnalNew(App& app, const SlotRequest& r) {
  auto w = formula::NewAnalysis(*app.d, r.Slot);
  if (!w) return Unexpected(MsgError("Formula Analysis stopped: " + w.error().Text));
  app.anal = std::make_unique<Work>(std::move(*w));
  app.analStatus = "Enter the IR % or Weight Kg of the ingredients.";
  return analView(app);
}

Result<AnalView> apiAnalGet(App& app) { return analView(app); }

Result<AnalView> apiAnalEdit(App& app, const EditRequest& r) {
  // A refused edit leaves the record as it was: the edit runs on a copy.
  Work w = *app.anal;
  Status s = r.Target == EditTarget::kSetup ? editSetup(w, r)
             : r.Target == EditTarget::kIng
                 ? editIng(w, r)
                 : Status(Unexpected(MsgError("This Analysis cell cannot be edited from the dashboard.")));
  if (!s) return Unexpected(s.error());
  *app.anal = std::move(w);
  app.analStatus = kUpdated;
  return analView(app);
}

Result<std::vector<ChoiceRow>> apiAnalChoices(App& app, const ChoicesQuery& q) {
  model::Data& d = *app.d;
  const Work& w = *app.anal;
  auto has = [](const auto& rows, std::int64_t code) {
    return std::ranges::any_of(rows, [code](const auto& x) { return x.Code == code; });
  };
  std::vector<ChoiceRow> out;
  if (q.Kind == RowKind::kNut) {
    for (std::int64_t code : model::NutrientOrder(d))
      if (const model::Nutrient* n = model::NamedNutrient(d, code))
        out.push_back({code, trimmed(n->Name), has(w.Nuts, code)});
  } else {
    for (std::int64_t code : model::IngredientOrder(d))
      if (const model::Ingredient* g = model::NamedIngredient(d, code))
        out.push_back({code, trimmed(g->Name), has(w.Ings, code)});
  }
  return out;
}

Result<AnalView> apiAnalSelect(App& app, const SelectRequest& r) {
  model::Data& d = *app.d;
  Work& w = *app.anal;
  Status s;
  if (r.Kind == RowKind::kNut) {
    if (r.On)
      s = formula::AddAnalysisNutrient(d, w, r.Code);
    else
      formula::RemoveAnalysisNutrient(w, r.Code);
  } else {
    if (r.On)
      s = formula::AddAnalysisIngredient(d, w, r.Code);
    else
      formula::RemoveAnalysisIngredient(w, r.Code);
  }
  if (!s) return Unexpected(MsgError(s.error().Text));
  app.analStatus = "Selection updated.";
  return analView(app);
}

Result<AnalView> apiAnalSettings(App& app, const SettingsRequest& r) {
  model::Settings& set = app.d->Settings;
  if (r.Sort.Present && std::ranges::find(kSortChoices, r.Sort.Text) == std::end(kSortChoices))
    return Unexpected(MsgError("Unknown order"));
  std::optional<Number> rounding;
  if (r.Rounding.Present) {
    rounding = typed(r.Rounding.Text);
    if (!rounding) return Unexpected(MsgError("Only Numbers Allowed"));
  }
  if (r.Sort.Present) set.AnalysisSort = r.Sort.Text;
  if (rounding) set.Rounding = *rounding;
  if (Status s = save(app); !s) return Unexpected(s.error());
  return analView(app);
}

Result<Json> apiAnalExit(App& app) {
  app.anal.reset();
  app.analStatus.clear();
  return Json(nullptr);
}

Result<AnalView> apiAnalRatios(App& app) {
  Work& w = *app.anal;
  if (const model::Model* m = model::ModelOf(*app.d, w.Plant, w.Model))
    w.Ratios.assign(m->Ratios.begin(), m->Ratios.end());
  app.analStatus = "Nutrient ratios updated.";
  return analView(app);
}

Result<Json> apiAnalTool(App& app, const ToolQuery& q) { return sharedTool(*app.d, *app.anal, q.Name); }

Result<std::vector<FixedRow>> apiFixedValues(App& app) {
  model::Data& d = *app.d;
  const model::Dict<double>& fixed = model::Own(d).FixedValues;
  std::vector<FixedRow> out;
  for (std::int64_t code : model::IngredientOrder(d)) {
    const model::Ingredient* g = model::NamedIngredient(d, code);
    if (!g) continue;
    FixedRow row{code, trimmed(g->Name), std::nullopt};
    if (auto it = fixed.find(code); it != fixed.end()) row.Value = it->second;
    out.push_back(std::move(row));
  }
  return out;
}

Result<Json> apiFixedValueSet(App& app, const FixedRequest& r) {
  model::Data& d = *app.d;
  if (!model::NamedIngredient(d, r.Code)) return Unexpected(MsgError("Please Select an Ingredient First"));
  auto v = typed(r.Value.Text);
  if (!v) return Unexpected(MsgError("Only Numbers Allowed"));
  model::Dict<double>& fixed = model::Own(d).FixedValues;
  if (*v) {
    fixed.Create();
    fixed[r.Code] = **v;
  } else {
    fixed.erase(r.Code);
  }
  if (Status s = save(app); !s) return Unexpected(s.error());
  return Json(nullptr);
}

void closeAnalysis(App& app) {
  app.anal.reset();
  app.analStatus.clear();
}

Result<FileView> apiAnalSave(App& app) {
  model::Data& d = *app.d;
  Work& w = *app.anal;
  if (formula::irTotal(w) == 0)
    return Unexpected(MsgError("Select ingredients and enter quantities before saving the analysis."));
  // The date is checked with the rest: a refused save leaves the record as it was.
  const std::string date = w.SavedFile.empty() ? w.Date : formula::DateStamp();
  if (!feedStoreOK(d.Settings.FeedStore)) return Unexpected(MsgError(std::string(kStoreMissing)));
  if (Status s = checkAnalysis(w.Name, w.Remarks); !s) return Unexpected(s.error());
  w.Date = date;
  store::Analysis doc = analysisDoc(d, w);
  const std::string file = store::FileName(doc);
  if (file.size() > kMaxFileName)
    return Unexpected(MsgError(std::string(kNotSaved) +
                               "The Formula Name and Remarks are too long for a file name; please shorten them."));
  const std::string path = store::Join(d.Settings.FeedStore, file);
  std::error_code ec;
  if (std::filesystem::exists(FsPath(path), ec))
    return Unexpected(
        MsgError(std::string(kNotSaved) +
                 "The Feed Store already has an analysis with this Formula Name, Remarks and Date & Time."));
  if (Status s = store::WriteAnalysis(path, doc, currencyOf(d).Symbol); !s)
    return Unexpected(MsgError(std::string(kNotSaved) + s.error().Text));
  closeAnalysis(app);
  return FileView{file};
}

Result<FileView> apiAnalUpdate(App& app) {
  const Work& w = *app.anal;
  if (w.SavedFile.empty()) return Unexpected(MsgError(std::string(kNotUpdated) + std::string(kNotFromStore)));
  std::error_code ec;
  if (!std::filesystem::is_regular_file(FsPath(w.SavedFile), ec))
    return Unexpected(MsgError("File is Moved or Deleted"));
  store::Analysis doc = analysisDoc(*app.d, w);
  if (Status s = store::UpdateAnalysis(w.SavedFile, doc, currencyOf(*app.d).Symbol); !s)
    return Unexpected(MsgError(std::string(kNotUpdated) + s.error().Text));
  FileView out{Utf8(FsPath(w.SavedFile).filename())};
  closeAnalysis(app);
  return out;
}

Result<Json> apiAnalDelete(App& app) {
  const Work& w = *app.anal;
  if (w.SavedFile.empty()) return Unexpected(MsgError(std::string(kNotDeleted) + std::string(kNotFromStore)));
  std::error_code ec;
  if (!std::filesystem::remove(FsPath(w.SavedFile), ec))
    return Unexpected(MsgError(std::string(kNotDeleted) + (ec ? ec.message() : std::string("File not found"))));
  closeAnalysis(app);
  return Json(nullptr);
}

}  // namespace

Status openAnalysisFile(App& app, const std::string& path) {
  model::Data& d = *app.d;
  if (Status s = checkPlantFile(app, path); !s) return Unexpected(s.error());
  auto doc = store::ReadAnalysis(path);
  if (!doc) return Unexpected(doc.error());
  store::RationTag tag = store::rationTag(doc->Tag, path, d.CurrentPlant, true);
  doc->Tag = tag.Tag;
  Work w = FromAnalysis(d, *doc, path);
  if (tag.Moved) w.PlantName = trimmed(model::PlantInUse(d).Name);
  app.anal = std::make_unique<Work>(std::move(w));
  app.analStatus = "Saved analysis opened from the Feed Store.";
  return {};
}

Result<Json> openAnalysis(App& app, const std::string& path) {
  if (Status s = openAnalysisFile(app, path); !s) return Unexpected(s.error());
  return ToJson(analView(app));
}

namespace {

Result<AnalView> apiAnalOpen(App& app, const OpenRequest& r) {
  model::Data& d = *app.d;
  if (!feedStoreOK(d.Settings.FeedStore)) return Unexpected(MsgError(std::string(kStoreMissing)));
  // Only the file's own name counts: a folder part is ignored, and a name
  // such as ".." cannot reach outside the Feed Store.
  const std::size_t cut = r.File.find_last_of("/\\");
  auto path = store::StoreFile(d.Settings.FeedStore, cut == std::string::npos ? r.File : r.File.substr(cut + 1));
  if (!path) return Unexpected(MsgError(std::string(store::kNotCompatible)));
  if (Status s = openAnalysisFile(app, *path); !s) return Unexpected(s.error());
  return analView(app);
}

// The costing table of the print, as the costing arithmetic gives it.
std::vector<AnCost> costTable(const Work& w) {
  static constexpr std::string_view kFoh[] = {
      "Salary & Wages", "Electricity Cost",     "Cost of Steam", "Cost of Dryer",      "Rent of Plant & Machinery",
      "Depreciation",   "Repair & Maintenance", "PP Bags Cost",  "Laboratory Expense", "Diesel Cost",
      "Misc. Expense"};
  static constexpr std::string_view kAdmin[] = {"Salaries & Benefits",     "Telephone & Postage",
                                                "Office, Admin & Medical", "Vehicle Running Expense",
                                                "EOBI & Social Security ", "Carriage Outward (Feed)",
                                                "Loading & Unloading",     "Banking Charges",
                                                "Canteen / Mess Exp.",     "Misc. Expense"};
  const formula::CostTable t = formula::Costs(w);
  const double market = zero(w.Market);
  auto pct = [market](Number amount) { return market == 0 || !amount ? Number{} : Number{*amount / market}; };
  std::vector<AnCost> out;
  auto line = [&](std::string_view label, std::string_view kind, bool bold, int font, int pfont, bool pbold,
                  Number amount, bool withPct = true) {
    out.push_back(AnCost{std::string(label), std::string(kind), bold, font, pfont, pbold, amount,
                         withPct ? pct(amount) : Number{}});
  };
  line("  Material Cost", "head", true, 10, 10, false, t.Material);
  line(" Factory Overhead (FOH)", "section", true, 10, 0, false, {}, false);
  for (int i = 0; i < 11; ++i) line(kFoh[i], "item", false, 11, 11, false, w.Cost[static_cast<std::size_t>(i)]);
  line(" Total Factory Overhead", "total", false, 10, 11, false, t.Factory);
  line(" Total Prime Cost (FOH+Material)", "total", true, 10, 10, true, t.Prime);
  line(" Admin & Selling Cost", "section", true, 10, 0, false, {}, false);
  for (int i = 0; i < 10; ++i) line(kAdmin[i], "item", false, 10, 10, false, w.Cost[static_cast<std::size_t>(11 + i)]);
  line("Total Admin & Selling Cost", "total", false, 10, 10, false, t.Admin);
  line("Total Cost (Prime + Admin)", "total", true, 10, 10, true, t.Total);
  line("Selling Price", "total", false, 10, 0, false, market, false);
  const Number& discount = w.Cost[formula::kCostDiscount];
  line("Discount / Commission", "total", false, 10, 10, false, discount, false);
  out.back().Pct = market == 0 ? Number{} : Number{zero(discount) / market};
  line("Net Selling Price", "total", false, 10, 0, false, market - zero(discount), false);
  line("Net Margin per Bag", "margin", true, 10, 9, false, market - zero(discount) - t.Total);
  return out;
}

PrintData printData(App& app) {
  model::Data& d = *app.d;
  const Work& w = *app.anal;
  const AnalView v = analView(app);
  const double batch = zero(w.Batch), bag = zero(w.Bag);
  PrintData out{.Plant = w.PlantName,
                .Name = w.Name,
                .Remarks = w.Remarks,
                .Date = w.Date,
                .Batch = w.Batch,
                .Bag = w.Bag,
                .Currency = v.Currency,
                .TotalIR = v.TotalIR,
                .TotalWeight = v.TotalWeight,
                .Tiles = {v.Costing.Material, v.Costing.Foh, zero(w.Market), v.Costing.Savings},
                .CostTable = costTable(w),
                .Choice = {&d.Settings.AnalysisPrint},
                .Categories = {"Macro", "Micro", "Liquid"},
                .CostKg = v.Costing.PerKg,
                .CostBatch = v.Costing.PerBatch};
  for (const formula::Ing& g : w.Ings) {
    const model::Ingredient* db = model::NamedIngredient(d, g.Code);
    PrintIng row{.Code = g.Code,
                 .Name = db ? trimmed(db->Name) : std::string(),
                 .Category = db ? db->Category : std::string(),
                 .IR = g.IR,
                 .Rate = g.Rate};
    if (const double weight = batch * zero(g.IR) / 100; g.IR && weight != 0) row.Weight = weight;
    if (batch != 0 && bag != 0) row.Cost = zero(g.IR) * zero(g.Rate) * (batch / 100) / (batch / bag);
    out.Ings.push_back(std::move(row));
  }
  for (const ANut& n : v.Nuts) out.Nuts.push_back(PrintNut{n.Code, n.Name, n.Value, {}, {}, n.Relation, n.Actual});
  for (std::size_t k = 0; k < v.Quality.size(); ++k) {
    const formula::Quality& q = v.Quality[k];
    // The third status is one letter longer; its figure keeps the column.
    out.Quality.push_back(
        {q.Name, q.Value, q.Status, q.Status + std::string(k == 2 ? 8 : 9, ' ') + fmtFix(2, q.Value) + " "});
  }
  return out;
}

Result<PrintData> apiAnalPrint(App& app) {
  if (formula::irTotal(*app.anal) == 0) return PrintData{.Empty = true, .Choice = {&app.d->Settings.AnalysisPrint}};
  return printData(app);
}

Result<Json> apiAnalPrintChoice(App& app, const ChoiceRequest& r) {
  app.d->Settings.AnalysisPrint = r.Choice;
  app.d->Settings.AnalysisPrint.Cats.Create();  // an empty list is a choice: every category
  if (Status s = save(app); !s) return Unexpected(s.error());
  return Json(nullptr);
}

}  // namespace

Status checkAnalysis(std::string_view name, std::string_view remarks) {
  auto removeMessage = [](char c, std::string_view where) {
    return "Please Remove " + (c == '.' ? std::string("DOT .") : std::string(1, c)) + " in " + std::string(where);
  };
  for (char c : std::string_view("<>?[].:|*"))
    if (remarks.find(c) != std::string_view::npos) return Unexpected(MsgError(removeMessage(c, "Remarks Column")));
  for (char c : std::string_view("<>?[].:|*"))
    if (name.find(c) != std::string_view::npos) return Unexpected(MsgError(removeMessage(c, "Formula Name")));
  for (std::string_view text : {name, remarks})
    for (char c : text)
      if (c == '\\' || c == '/' || c == '"' || (static_cast<unsigned char>(c) < 32))
        return Unexpected(
            MsgError("The analysis could not be saved.\nThe Formula Name and Remarks cannot contain \\ / or \"."));
  return {};
}

store::Analysis analysisDoc(model::Data& d, const Work& w) {
  store::Analysis a{.Plant = w.PlantName,
                    .Name = w.Name,
                    .Remarks = w.Remarks,
                    .Date = w.Date,
                    .Tag = w.Tag,
                    .Batch = w.Batch,
                    .Bag = w.Bag,
                    .Profile = activeProfileName(d),
                    .PriceList = model::ListName(d),
                    .Market = w.Market};
  const model::Dict<double>& fixed = model::Own(d).FixedValues;
  for (const formula::Ing& g : w.Ings) {
    store::AnIng row{.Code = g.Code, .IR = g.IR, .Rate = g.Rate};
    if (const model::Ingredient* db = model::NamedIngredient(d, g.Code)) {
      row.Name = db->Name;
      if (auto it = fixed.find(g.Code); it != fixed.end()) row.Fixed = it->second;
    }
    a.Ings.push_back(std::move(row));
  }
  for (const ANut& n : nutRows(d, w)) {
    const model::Nutrient* db = model::NamedNutrient(d, n.Code);
    a.Nuts.push_back(store::AnNut{n.Code, db ? db->Name : n.Name, n.Value});
  }
  a.FOH = overheads(d, w);
  const std::vector<formula::Quality> q = qualities(d, w);
  a.PQF = q[0].Value;
  a.PCF = q[1].Value;
  return a;
}

formula::Work FromAnalysis(const model::Data& d, const store::Analysis& a, const std::string& path) {
  Work w;
  w.Tag = a.Tag;
  w.Name = a.Name;
  w.Remarks = a.Remarks;
  w.Date = a.Date;
  w.PlantName = trimmed(a.Plant);
  w.Plant = d.CurrentPlant;
  w.Profile = formula::ProfileName(d);
  w.PriceList = model::ListName(d);
  w.Market = a.Market;
  w.SavedFile = path;
  w.Analysis = true;
  w.Batch = a.Batch && *a.Batch > 0 ? *a.Batch : 1000;
  w.Bag = a.Bag && *a.Bag > 0 ? *a.Bag : 50;
  if (const model::Plant* p = model::PlantOf(d, d.CurrentPlant)) w.Cost = p->DefaultCost;
  for (const store::AnIng& g : a.Ings) w.Ings.push_back(formula::Ing{.Code = g.Code, .Rate = g.Rate, .IR = g.IR});
  for (const store::AnNut& n : a.Nuts) w.Nuts.push_back(formula::Nut{.Code = n.Code});
  return w;
}

std::vector<Route> AnalysisRoutes() {
  return {
      Post("/api/analysis/new", apiAnalNew, Need::kStore),
      Get("/api/analysis", apiAnalGet, Need::kAnal),
      Post("/api/analysis/edit", apiAnalEdit, Need::kAnal),
      Get("/api/analysis/choices", apiAnalChoices, Need::kAnal),
      Post("/api/analysis/select", apiAnalSelect, Need::kAnal),
      Post("/api/analysis/settings", apiAnalSettings, Need::kAnal),
      Post("/api/analysis/exit", apiAnalExit, Need::kData),
      Post("/api/analysis/ratios", apiAnalRatios, Need::kAnal),
      Get("/api/analysis/tool", apiAnalTool, Need::kAnal),
      Get("/api/fixedvalues", apiFixedValues, Need::kData),
      Post("/api/fixedvalues", apiFixedValueSet, Need::kData),
      Post("/api/analysis/save", apiAnalSave, Need::kAnal),
      Post("/api/analysis/update", apiAnalUpdate, Need::kAnal),
      Post("/api/analysis/delete", apiAnalDelete, Need::kAnal),
      Post("/api/analysis/open", apiAnalOpen, Need::kData),
      Get("/api/analysis/print", apiAnalPrint, Need::kAnal),
      Post("/api/analysis/printchoice", apiAnalPrintChoice, Need::kData),
  };
}

}  // namespace zarn::server
