#include "server/api_prices.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/ingredients.h"
#include "model/plants.h"
#include "model/prices.h"
#include "model/text.h"
#include "model/typed.h"
#include "server/api_formulation.h"
#include "server/api_session.h"
#include "server/persist.h"

namespace zarn::server {

namespace {

using model::Number;

constexpr char kSelectList[] = "Please select a price list";
constexpr char kNotNumber[] = "Only Numbers Allowed";

// ---- requests ----

enum class PriceAction { kOther, kName, kUse, kCopy, kSave, kNoGST, kCompare, kDelete };

struct ListQuery {
  std::string K{};
};
struct ActionRequest {
  PriceAction Action = PriceAction::kOther;
  std::int64_t K = -1;
  std::int64_t Code = 0;
  TextOrNumber Inc{}, GST{};
  std::string Name{};
  bool On = false;
};
struct OptionRequest {
  std::int64_t Option = 0;
};

std::span<const Word<PriceAction>> Words(PriceAction, Wire) {
  using enum PriceAction;
  static constexpr Word<PriceAction> kWords[] = {{kName, "name"},    {kUse, "use"},     {kCopy, "copy"},
                                                 {kSave, "save"},    {kNoGST, "nogst"}, {kCompare, "compare"},
                                                 {kDelete, "delete"}};
  return kWords;
}

template <class F>
void Fields(ListQuery& r, F&& f, Wire) {
  f("k", r.K, kAlways);
}
template <class F>
void Fields(ActionRequest& r, F&& f, Wire) {
  f("action", r.Action, kAlways);
  f("k", r.K, kAlways);
  f("code", r.Code, kAlways);
  f("inc", r.Inc, kAlways);
  f("gst", r.GST, kAlways);
  f("name", r.Name, kAlways);
  f("on", r.On, kAlways);
}
template <class F>
void Fields(OptionRequest& r, F&& f, Wire) {
  f("option", r.Option, kAlways);
}

// ---- views ----

struct ListEntry {
  std::int64_t K = 0;
  std::string Name{};
  bool InUse = false, Compare = false, NoGST = false;
};
struct ListsView {
  std::vector<ListEntry> Lists{};
  std::string Active{}, Currency{};
};
struct PriceRow {
  std::int64_t Code = 0;
  std::string Name{};
  Number WO{}, GST{}, Inc{};
  std::string Date{};
};
struct CopyView {
  std::int64_t K = 0;
  std::string Name{};
};
struct CompareRow {
  std::int64_t Code = 0;
  std::string Name{};
  std::vector<Number> Prices{};
};
struct CompareView {
  std::vector<std::string> Lists{};
  std::vector<CompareRow> Rows{};
};
struct PrintRow {
  std::int64_t Code = 0;
  std::string Name{};
  Number Rate{};
  std::string Date{};
  bool Selected = false;
};
struct PrintView {
  std::string List{};
  std::int64_t Option = 1;
  std::vector<PrintRow> Rows{};
};

template <class F>
void Fields(const ListEntry& r, F&& f, Wire) {
  f("k", r.K, kAlways);
  f("name", r.Name, kAlways);
  f("inUse", r.InUse, kAlways);
  f("compare", r.Compare, kAlways);
  f("noGST", r.NoGST, kAlways);
}
template <class F>
void Fields(const ListsView& r, F&& f, Wire) {
  f("lists", r.Lists, kAlways);
  f("active", r.Active, kAlways);
  f("currency", r.Currency, kAlways);
}
template <class F>
void Fields(const PriceRow& r, F&& f, Wire) {
  f("code", r.Code, kAlways);
  f("name", r.Name, kAlways);
  f("wo", r.WO, kAlways);
  f("gst", r.GST, kAlways);
  f("inc", r.Inc, kAlways);
  f("date", r.Date, kAlways);
}
template <class F>
void Fields(const CopyView& r, F&& f, Wire) {
  f("k", r.K, kAlways);
  f("name", r.Name, kAlways);
}
template <class F>
void Fields(const CompareRow& r, F&& f, Wire) {
  f("code", r.Code, kAlways);
  f("name", r.Name, kAlways);
  f("prices", r.Prices, kAlways);
}
template <class F>
void Fields(const CompareView& r, F&& f, Wire) {
  f("lists", r.Lists, kAlways);
  f("rows", r.Rows, kAlways);
}
template <class F>
void Fields(const PrintRow& r, F&& f, Wire) {
  f("code", r.Code, kAlways);
  f("name", r.Name, kAlways);
  f("rate", r.Rate, kAlways);
  f("date", r.Date, kAlways);
  f("selected", r.Selected, kAlways);
}
template <class F>
void Fields(const PrintView& r, F&& f, Wire) {
  f("list", r.List, kAlways);
  f("option", r.Option, kAlways);
  f("rows", r.Rows, kAlways);
}

// ---- helpers ----

std::vector<model::PriceList>& lists(model::Data& d) { return model::PlantInUse(d).PriceLists; }

bool named(const model::PriceList& l) { return !model::Blank(l.Name); }

// The list at position k, or null when k is not one.
model::PriceList* listAt(model::Data& d, std::int64_t k) {
  auto& all = lists(d);
  return k >= 0 && k < static_cast<std::int64_t>(all.size()) ? &all[static_cast<std::size_t>(k)] : nullptr;
}

// A position typed into the query: a whole number, else none.
std::optional<std::int64_t> position(std::string_view text) {
  text = model::Trim(text);
  std::int64_t k = 0;
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), k);
  if (text.empty() || ec != std::errc() || p != text.data() + text.size()) return std::nullopt;
  return k;
}

// The list a query names, or the message.
Result<std::int64_t> queriedList(model::Data& d, const ListQuery& q) {
  auto k = position(q.K);
  if (!k || !listAt(d, *k)) return Unexpected(MsgError(kSelectList));
  return *k;
}

template <class T>
std::optional<T> found(const model::Dict<T>& dict, std::int64_t code) {
  auto it = dict.find(code);
  if (it == dict.end()) return std::nullopt;
  return it->second;
}

// The ingredients with a name, in display order.
std::vector<std::pair<std::int64_t, std::string>> namedIngredients(model::Data& d) {
  std::vector<std::pair<std::int64_t, std::string>> out;
  for (std::int64_t code : model::IngredientOrder(d))
    if (const model::Ingredient* g = model::NamedIngredient(d, code)) out.emplace_back(code, g->Name);
  return out;
}

// ---- handlers ----

Result<ListsView> overview(App& app) {
  model::Data& d = *app.d;
  ListsView out{.Active = model::ListName(d), .Currency = currencyOf(d).Symbol};
  const auto& all = lists(d);
  std::int64_t free = static_cast<std::int64_t>(all.size());
  for (std::size_t k = 0; k < all.size(); ++k) {
    const model::PriceList& l = all[k];
    const auto pos = static_cast<std::int64_t>(k);
    if (named(l))
      out.Lists.push_back({pos, std::string(model::Trim(l.Name)), l.InUse, l.Compare, l.NoGST});
    else
      free = std::min(free, pos);
  }
  out.Lists.push_back({.K = free});
  return out;
}

Result<std::vector<PriceRow>> prices(App& app, const ListQuery& q) {
  model::Data& d = *app.d;
  auto k = queriedList(d, q);
  if (!k) return Unexpected(k.error());
  const model::PriceList& l = *listAt(d, *k);
  std::vector<PriceRow> out;
  for (const auto& [code, name] : namedIngredients(d)) {
    PriceRow row{.Code = code, .Name = name, .WO = model::ListRate(d, *k, code), .Inc = found(l.Prices, code)};
    if (auto g = found(l.GST, code); g && *g != 0 && !l.NoGST) row.GST = *g;
    row.Date = found(l.Dates, code).value_or("");
    out.push_back(std::move(row));
  }
  return out;
}

// The action's effect, or the message that refuses it; nothing is saved here.
Result<Json> act(model::Data& d, const ActionRequest& r) {
  using enum PriceAction;
  if (r.Action == kName) {
    if (Status s = model::NameList(d, r.K, r.Name); !s) return Unexpected(MsgError(s.error().Text));
    return Json(nullptr);
  }
  model::PriceList* l = listAt(d, r.K);
  if (!l) return Unexpected(MsgError(kSelectList));
  switch (r.Action) {
    case kUse:
      if (!named(*l)) return Unexpected(MsgError(kSelectList));
      model::UseList(d, r.K);
      return Json(nullptr);
    case kCopy: {
      auto k = model::CopyList(d, r.K);
      if (!k) return Unexpected(MsgError(k.error().Text));
      return ToJson(CopyView{*k, listAt(d, *k)->Name});
    }
    case kSave: {
      if (!model::NamedIngredient(d, r.Code)) return Unexpected(MsgError("Please Select an Ingredient First"));
      auto gst = typedNumber(r.GST, kNotNumber);
      if (!gst) return Unexpected(gst.error());
      auto inc = typedNumber(r.Inc, kNotNumber);
      if (!inc) return Unexpected(inc.error());
      if (*inc)
        if (auto out = model::OutOfRange(model::Range::kRate, **inc)) return Unexpected(MsgError(*out));
      if (Status s = model::SavePrice(d, r.K, r.Code, *inc, *gst); !s) return Unexpected(MsgError(s.error().Text));
      return Json(nullptr);
    }
    case kNoGST:
      if (!named(*l)) return Unexpected(MsgError(kSelectList));
      l->NoGST = r.On;
      return Json(nullptr);
    case kCompare:
      l->Compare = r.On;
      return Json(nullptr);
    case kDelete:
      if (!model::DeleteList(d, r.K))
        return Unexpected(MsgError("Price List selected for formulation can not be deleted"));
      return Json(nullptr);
    default:
      return Unexpected(MsgError("unknown action"));
  }
}

Result<Json> action(App& app, const ActionRequest& r) {
  auto out = act(*app.d, r);
  if (!out) return out;
  if (Status s = save(app); !s) return Unexpected(s.error());
  return out;
}

Result<CompareView> compare(App& app) {
  model::Data& d = *app.d;
  CompareView out;
  std::vector<const model::PriceList*> shown;
  for (const model::PriceList& l : lists(d)) {
    if (!named(l)) continue;
    out.Lists.push_back(l.Name);
    shown.push_back(&l);
  }
  for (const auto& [code, name] : namedIngredients(d)) {
    CompareRow row{.Code = code, .Name = name};
    for (const model::PriceList* l : shown) row.Prices.push_back(found(l->Prices, code));
    out.Rows.push_back(std::move(row));
  }
  return out;
}

Result<PrintView> print(App& app, const ListQuery& q) {
  model::Data& d = *app.d;
  auto k = queriedList(d, q);
  if (!k || !named(*listAt(d, *k))) return Unexpected(MsgError(kSelectList));
  const model::PriceList& l = *listAt(d, *k);
  const std::int64_t option = d.Settings.PricePrint;
  PrintView out{.List = std::string(model::Trim(l.Name)), .Option = option >= 1 && option <= 3 ? option : 1};
  const model::Plant& plant = model::PlantInUse(d);
  auto selected = [&plant](std::int64_t code) {
    return std::any_of(plant.Models.begin(), plant.Models.end(), [code](const model::Model& m) {
      return std::find(m.IngSel.begin(), m.IngSel.end(), code) != m.IngSel.end();
    });
  };
  for (const auto& [code, name] : namedIngredients(d))
    out.Rows.push_back({code, std::string(model::Trim(name)), found(l.Prices, code), found(l.Dates, code).value_or(""),
                        selected(code)});
  return out;
}

Result<Json> printChoice(App& app, const OptionRequest& r) {
  if (r.Option < 1 || r.Option > 3) return Unexpected(MsgError("Please select an option"));
  app.d->Settings.PricePrint = r.Option;
  if (Status s = save(app); !s) return Unexpected(s.error());
  return Json(nullptr);
}

}  // namespace

std::vector<Route> PriceRoutes() {
  return {
      Get("/api/prices", overview, Need::kData),       Get("/api/prices/list", prices, Need::kData),
      Post("/api/prices/action", action, Need::kData), Get("/api/prices/compare", compare, Need::kData),
      Get("/api/prices/print", print, Need::kData),    Post("/api/prices/printchoice", printChoice, Need::kData),
  };
}

}  // namespace zarn::server
