/*
 * Serves the plant's formula models over three JSON routes: a list, the totals of one cost
 * profile, and a single endpoint for every change. The Fields overloads map each request and view
 * to its wire keys. Models are addressed by slot number, not by position, and entry turns a slot
 * into a pointer or null. A change runs through act, which edits the plant in memory and reports
 * whether anything needs keeping; action then writes the data file, and only after a success that
 * changed something.
 */
#include "server/api_models.h"

#include <charconv>
#include <string>
#include <string_view>
#include <vector>

#include "formula/costing.h"
#include "model/plants.h"
#include "model/text.h"
#include "model/typed.h"
#include "server/api_formulation.h"
#include "server/api_session.h"
#include "server/persist.h"

namespace zarn::server {

namespace {

using model::Number;

constexpr char kSelectModel[] = "Please select a formula model";
constexpr char kNotNumber[] = "Only Numbers Allowed";

// The captions of the 24 places of a cost profile, as the model editor shows them.
constexpr std::string_view kCaptions[] = {
    "1.01 Salaries & Wages",
    "1.02 Electricity Cost",
    "1.03 Cost of Steam",
    "1.04 Cost of Dryer",
    "1.05 Rent of Plant & Machinery",
    "1.06 Depreciation",
    "1.07 Repair & Maintenance",
    "1.08 PP Bags Cost",
    "1.09 Laboratory Expense",
    "1.10 Diesel Cost",
    "1.11 Misc Expense",
    "2.01 Salaries & Benefits",
    "2.02 Telephone & Postage",
    "2.03 Office, Admin & Medical Exp.",
    "2.04 Vehicle Running Expense",
    "2.05 EOBI & Social Security Exp.",
    "2.06 Carriage Outward (Feed)",
    "2.07 Loading & Unloading Exp.",
    "2.08 Banking Charges",
    "2.09 Canteen / Mess Exp.",
    "2.10 Misc Expense",
    "2.11 Discount / Comission",
    "BATCH WEIGHT",
    "BAG WEIGHT",
};

// kOther has no word in the table below and is a request's starting value; act answers it with
// "unknown action".
enum class ModelAction { kOther, kName, kCopy, kRate, kCost, kUseDefault, kDelete };

// The slot is text because it holds either a number or the word "default".
struct CostQuery {
  std::string Slot{};
};
struct ActionRequest {
  ModelAction Action = ModelAction::kOther;
  std::int64_t Slot = 0;
  bool Default = false;
  std::string Name{}, Code{};
  TextOrNumber Value{};
  bool Dated = false;
  // Starts outside 0 to 23, so a cost action whose index stays unset changes nothing.
  std::int64_t Index = -1;
};

// The first parameter only selects the overload. The table is static, so the returned span stays
// valid after the call.
std::span<const Word<ModelAction>> Words(ModelAction, Wire) {
  using enum ModelAction;
  static constexpr Word<ModelAction> kWords[] = {
      {kName, "name"},    {kCopy, "copy"}, {kRate, "rate"}, {kCost, "cost"}, {kUseDefault, "usedefault"},
      {kDelete, "delete"}};
  return kWords;
}

template <class F>
void Fields(CostQuery& r, F&& f, Wire) {
  f("slot", r.Slot, kAlways);
}
template <class F>
void Fields(ActionRequest& r, F&& f, Wire) {
  f("action", r.Action, kAlways);
  f("slot", r.Slot, kAlways);
  f("default", r.Default, kAlways);
  f("name", r.Name, kAlways);
  f("code", r.Code, kAlways);
  f("value", r.Value, kAlways);
  f("dated", r.Dated, kAlways);
  f("index", r.Index, kAlways);
}

struct ModelRow {
  std::int64_t Slot = 0;
  std::string Name{}, Code{};
  Number Rate{};
  std::string RateDate{};
};
struct ModelsView {
  std::vector<ModelRow> Models{};
  // FreeSlot is the lowest slot from 1 up that no model has. LastSlot is the slot of the last
  // model in stored order, 0 when there are none.
  std::int64_t Count = 0, FreeSlot = 0, LastSlot = 0;
  std::vector<std::string> Captions{};
  std::string Currency{};
};
// The totals of a cost profile, as the costing window shows them for a
// ration of the model: the discount comes off the selling price and is no
// part of the admin and selling cost.
struct CostView {
  // One value per caption, in the same order; a place without a figure stays an empty Number.
  std::vector<Number> Values{};
  double Foh = 0, Admin = 0, Discount = 0;
  double PerBag = 0;  // foh + admin: what a bag costs beside its material
};
struct CopyView {
  std::int64_t Slot = 0;
  std::string Name{};
};
struct RateView {
  std::string RateDate{};
};

template <class F>
void Fields(const ModelRow& r, F&& f, Wire) {
  f("slot", r.Slot, kAlways);
  f("name", r.Name, kAlways);
  f("code", r.Code, kAlways);
  f("rate", r.Rate, kAlways);
  f("rateDate", r.RateDate, kAlways);
}
template <class F>
void Fields(const ModelsView& r, F&& f, Wire) {
  f("models", r.Models, kAlways);
  f("count", r.Count, kAlways);
  f("freeSlot", r.FreeSlot, kAlways);
  f("lastSlot", r.LastSlot, kAlways);
  f("captions", r.Captions, kAlways);
  f("currency", r.Currency, kAlways);
}
template <class F>
void Fields(const CostView& r, F&& f, Wire) {
  f("values", r.Values, kAlways);
  f("foh", r.Foh, kAlways);
  f("admin", r.Admin, kAlways);
  f("discount", r.Discount, kAlways);
  f("perBag", r.PerBag, kAlways);
}
template <class F>
void Fields(const CopyView& r, F&& f, Wire) {
  f("slot", r.Slot, kAlways);
  f("name", r.Name, kAlways);
}
template <class F>
void Fields(const RateView& r, F&& f, Wire) {
  f("rateDate", r.RateDate, kAlways);
}

CostView costView(const model::CostProfile& c) {
  // The profile is the only real input here, so the totals depend on no particular ration.
  const formula::CostTable t = formula::Costs(0, c, std::nullopt, {});
  return CostView{.Values = {c.begin(), c.end()},
                  .Foh = t.Factory,
                  .Admin = t.Admin,
                  .Discount = t.Discount,
                  .PerBag = t.Overheads};
}

// Returns the first model with this slot, or null. The pointer leads into p.Models, so look the
// model up again after a call that may add or remove models, as act does after CopyModel.
model::Model* entry(model::Plant& p, std::int64_t slot) {
  for (model::Model& m : p.Models)
    if (m.Slot == slot) return &m;
  return nullptr;
}

Result<ModelsView> list(App& app) {
  model::Data& d = *app.d;
  const model::Plant& p = model::PlantInUse(d);
  ModelsView out{.Count = model::CountModels(p), .Currency = currencyOf(d).Symbol};
  // Counts up from 1 until a slot has no model: with slots 1, 2 and 4 taken, the answer is 3.
  std::int64_t free = 1;
  for (const model::Model& m : p.Models) {
    out.Models.push_back({m.Slot, m.Name, m.Code, m.Rate, m.RateDate});
    out.LastSlot = m.Slot;
  }
  while (entry(model::PlantInUse(d), free)) ++free;
  out.FreeSlot = free;
  for (std::string_view c : kCaptions) out.Captions.emplace_back(c);
  return out;
}

Result<CostView> cost(App& app, const CostQuery& q) {
  model::Plant& p = model::PlantInUse(*app.d);
  // Compared before trimming, so only the exact word selects the default profile.
  if (q.Slot == "default") return costView(p.DefaultCost);
  std::int64_t slot = 0;
  const std::string_view t = model::Trim(q.Slot);
  // The whole trimmed text must be a number. "12x" parses 12 but stops early, so the slot goes
  // back to 0, as it does for empty text; entry then decides whether such a model exists.
  if (auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), slot);
      ec != std::errc() || end != t.data() + t.size())
    slot = 0;
  const model::Model* m = entry(p, slot);
  if (!m) return Unexpected(MsgError(kSelectModel));
  return costView(m->Cost);
}

// The action's effect and answer; false in saved when nothing changed.
Result<Json> act(model::Plant& p, const ActionRequest& r, bool& changed) {
  using enum ModelAction;
  // Set first and cleared only by the two branches that do nothing. Error returns may leave it
  // true, because action looks at the error before the flag.
  changed = true;
  switch (r.Action) {
    case kName: {
      if (r.Slot < 1) return Unexpected(MsgError(kSelectModel));
      const std::string name(model::Trim(r.Name));
      // An empty name may not wipe an existing one. Where the slot is free or its model is still
      // unnamed, the request is accepted as nothing to do and nothing is saved.
      if (name.empty()) {
        const model::Model* m = entry(p, r.Slot);
        if (m && !model::Blank(m->Name)) return Unexpected(MsgError("Formula Model name can not be empty"));
        changed = false;
        return Json(nullptr);
      }
      model::SetModelName(p, r.Slot, name, model::Trim(r.Code));
      return Json(nullptr);
    }
    case kCopy: {
      auto slot = model::CopyModel(p, r.Slot);
      if (!slot) return Unexpected(MsgError(slot.error().Text));
      // The name is read back from the plant, so the answer shows what the copy is really called.
      return ToJson(CopyView{*slot, entry(p, *slot)->Name});
    }
    case kRate: {
      if (!entry(p, r.Slot)) return Unexpected(MsgError(kSelectModel));
      // Two layers: the outer one holds an input error, the inner one may be empty. An empty value
      // skips the range check and is passed on as no rate.
      auto v = typedNumber(r.Value, kNotNumber);
      if (!v) return Unexpected(v.error());
      if (*v)
        if (auto out = model::OutOfRange(model::Range::kRate, **v)) return Unexpected(MsgError(*out));
      model::SetRate(p, r.Slot, *v, r.Dated);
      // Looked up again so that the answer carries the date as SetRate left it.
      const model::Model* m = entry(p, r.Slot);
      return ToJson(RateView{m ? m->RateDate : std::string()});
    }
    case kCost: {
      // A place outside the 24 captions is ignored with a null answer, not refused.
      if (r.Index < 0 || r.Index > 23) {
        changed = false;
        return Json(nullptr);
      }
      auto v = typedNumber(r.Value, kNotNumber);
      if (!v) return Unexpected(v.error());
      if (*v)
        if (auto out = model::OutOfRange(model::Range::kRate, **v)) return Unexpected(MsgError(*out));
      model::Model* m = r.Default ? nullptr : entry(p, r.Slot);
      if (!r.Default && !m) return Unexpected(MsgError(kSelectModel));
      // With Default set, the slot is ignored and m is null; m is dereferenced only after the
      // check above has shown that it exists.
      model::CostProfile& c = r.Default ? p.DefaultCost : m->Cost;
      c[static_cast<std::size_t>(r.Index)] = *v;
      return ToJson(costView(c));
    }
    case kUseDefault: {
      model::Model* m = entry(p, r.Slot);
      if (!m) return Unexpected(MsgError(kSelectModel));
      m->Cost = p.DefaultCost;
      return ToJson(costView(m->Cost));
    }
    // A slot without a model is not refused here: the answer is null and action saves either way.
    case kDelete:
      model::DeleteModel(p, r.Slot);
      return Json(nullptr);
    default:
      return Unexpected(MsgError("unknown action"));
  }
}

Result<Json> action(App& app, const ActionRequest& r) {
  bool changed = false;
  auto out = act(model::PlantInUse(*app.d), r, changed);
  // An error or an unchanged plant skips the write. When the write fails, its error replaces the
  // action's answer.
  if (!out || !changed) return out;
  if (Status s = save(app); !s) return Unexpected(s.error());
  return out;
}

}  // namespace

std::vector<Route> ModelRoutes() {
  return {
      Get("/api/models", list, Need::kData),
      Get("/api/models/cost", cost, Need::kData),
      Post("/api/models/action", action, Need::kData),
  };
}

}  // namespace zarn::server
