// Stock planning and the current formulations print.
#include "server/api_stock.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

#include "formula/stock.h"
#include "model/ingredients.h"
#include "model/plants.h"
#include "model/text.h"
#include "model/typed.h"
#include "platform/platform.h"
#include "server/api_formulation.h"
#include "server/api_store.h"
#include "server/persist.h"
#include "store/analysis_doc.h"
#include "store/ration_doc.h"
#include "store/ration_names.h"

namespace zarn::server {

namespace {

using model::Number;

constexpr std::string_view kNotInUse = "This formula model is not in use.";
constexpr std::string_view kNoBox = "This box cannot be typed.";
// The length of a ration's first block in stockDaily when the ration gives no usable split of its
// own.
constexpr int kFirstBlock = 30;

std::string trimmed(std::string_view s) { return std::string(model::Trim(s)); }
double zero(const Number& n) { return n.value_or(0); }

// A number as text: up to 15 significant digits, no trailing zeros.
std::string numText(double v) {
  // Forty bytes are ample: the longest "%.15g" text has a sign, 15 digits, a point and an
  // exponent. 12.50 becomes "12.5", and 1e15 becomes "1e+15".
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.15g", v);
  return buf;
}
std::string valueText(const Number& v) { return v ? numText(*v) : "blank"; }

// The status text: each % of f in turn stands for the next value.
std::string format(std::string_view f, std::string_view a, std::string_view b = {}) {
  // The values put in are not scanned again, so a % inside an ingredient's name stays as it is.
  // "Ration % is now %." with "3" and "Layer" gives "Ration 3 is now Layer.".
  std::string out;
  std::string_view values[] = {a, b};
  std::size_t next = 0;
  for (char c : f) {
    if (c == '%' && next < 2)
      out += values[next++];
    else
      out += c;
  }
  return out;
}

// The formula model of the plan with this slot, to change it.
model::Model* planModel(model::Data& d, std::int64_t slot) {
  // The pointer leads into the plant's own list, so a change through it changes the data, and it
  // must not be kept once that list changes. A model with a blank name counts as not in use.
  for (model::Model& m : model::PlantInUse(d).Models)
    if (m.Slot == slot && !model::Blank(m.Name)) return &m;
  return nullptr;
}

// ---- requests ----

struct EditRequest {
  std::string Target{}, Field{};
  std::int64_t Slot = 0, Code = 0;
  TextOrNumber Value{};
};
struct SlotRequest {
  std::int64_t Slot = 0;
};
struct LoadRequest {
  std::int64_t Slot = 0;
  // Kind "analysis" reads the file as an analysis; any other text reads it as a formulation.
  std::string Kind{}, File{};
};
struct CfpRequest {
  std::string Field{};
  TextOrNumber Value{};
};
struct CfpPrintRequest {
  std::vector<std::int64_t> Slots{};
};

template <class F>
void Fields(EditRequest& r, F&& f, Wire) {
  f("target", r.Target, kAlways);
  f("slot", r.Slot, kAlways);
  f("field", r.Field, kAlways);
  f("code", r.Code, kAlways);
  f("value", r.Value, kAlways);
}
template <class F>
void Fields(SlotRequest& r, F&& f, Wire) {
  f("slot", r.Slot, kAlways);
}
template <class F>
void Fields(LoadRequest& r, F&& f, Wire) {
  f("slot", r.Slot, kAlways);
  f("kind", r.Kind, kAlways);
  f("file", r.File, kAlways);
}
template <class F>
void Fields(CfpRequest& r, F&& f, Wire) {
  f("field", r.Field, kAlways);
  f("value", r.Value, kAlways);
}
template <class F>
void Fields(CfpPrintRequest& r, F&& f, Wire) {
  f("slots", r.Slots, kAlways);
}

// ---- views ----

struct StockRow {
  std::int64_t Code = 0;
  std::string Name{};
  double Daily = 0;
  Number Stock{}, Days{};
  double Demand = 0;
  Number Need{};
  std::string Category{};
};
struct StockSlot {
  std::int64_t Slot = 0;
  std::string Label{}, Name{}, Code{};
  Number Share{};
  std::string File{}, Date{}, Source{};
  // Empty while the plan gives no total of batches.
  Number Batches{};
  bool Current = false;  // the projection counts the model's current ration
};
struct StockView {
  std::string Plant{};
  std::vector<StockSlot> Slots{};
  std::vector<StockRow> Rows{};
  Number Batch{}, Bag{}, Production{}, Days{};
  std::string DemandHead{};
  Number TotalBatches{};
  // Coverage is the part of the production that the projection counts, while Shares is the plain
  // total of the shares, which may differ from 100.
  double Coverage = 0, Shares = 0;
  std::string Warning{};
  // Set by withStatus after a change; a plain read leaves it empty and so out of the answer.
  std::optional<std::string> Status{};
};
struct StockPrint {
  std::string Plant{};
  std::vector<StockRow> Rows{};
  std::string DemandHead{}, Date{};
  std::vector<std::string> Categories{"Macro", "Micro", "Liquid"};
  // The plan the rows rest on.
  std::vector<StockSlot> Slots{};
  Number Batch{}, Bag{}, Production{}, TotalBatches{};
  double Coverage = 0;
  std::string Warning{};
};
struct CfpView {
  std::vector<StockSlot> Slots{};
  Number Batch{}, Bag{};
};
struct CfpCol {
  std::int64_t Slot = 0;
  std::string Code{}, Date{}, Time{};
  double Batch = 0;
};
struct CfpRow {
  std::int64_t Code = 0;
  std::string Name{}, Category{};
  Number Daily{};
  // One entry for each of CfpPrint's Cols, in the same order; an empty one means that the ration
  // does not use the ingredient.
  std::vector<Number> Vals{};
};
struct CfpPrint {
  std::string Plant{}, PrintDate{};
  std::vector<CfpCol> Cols{};
  std::vector<CfpRow> Rows{};
  std::vector<std::string> Categories{"Macro", "Micro", "Liquid"};
};

template <class F>
void Fields(const StockRow& r, F&& f, Wire) {
  f("code", r.Code, kAlways);
  f("name", r.Name, kAlways);
  f("daily", r.Daily, kAlways);
  f("stock", r.Stock, kOmitEmpty);
  f("days", r.Days, kOmitEmpty);
  f("demand", r.Demand, kAlways);
  f("need", r.Need, kOmitEmpty);
  f("category", r.Category, kOmitEmpty);
}
template <class F>
void Fields(const StockSlot& r, F&& f, Wire) {
  f("slot", r.Slot, kAlways);
  f("label", r.Label, kAlways);
  f("name", r.Name, kAlways);
  f("code", r.Code, kAlways);
  f("share", r.Share, kAlways);
  f("file", r.File, kAlways);
  f("date", r.Date, kAlways);
  f("source", r.Source, kAlways);
  f("batches", r.Batches, kOmitEmpty);
  f("current", r.Current, kAlways);
}
template <class F>
void Fields(const StockView& r, F&& f, Wire) {
  f("plant", r.Plant, kAlways);
  f("slots", r.Slots, kAlways);
  f("rows", r.Rows, kAlways);
  f("batch", r.Batch, kAlways);
  f("bag", r.Bag, kAlways);
  f("production", r.Production, kAlways);
  f("days", r.Days, kAlways);
  f("demandHead", r.DemandHead, kAlways);
  f("totalBatches", r.TotalBatches, kOmitEmpty);
  f("coverage", r.Coverage, kAlways);
  f("shares", r.Shares, kAlways);
  f("warning", r.Warning, kOmitEmpty);
  f("status", r.Status, kOmitEmpty);
}
template <class F>
void Fields(const StockPrint& r, F&& f, Wire) {
  f("plant", r.Plant, kAlways);
  f("rows", r.Rows, kAlways);
  f("demandHead", r.DemandHead, kAlways);
  f("date", r.Date, kAlways);
  f("categories", r.Categories, kAlways);
  f("slots", r.Slots, kAlways);
  f("batch", r.Batch, kAlways);
  f("bag", r.Bag, kAlways);
  f("production", r.Production, kAlways);
  f("totalBatches", r.TotalBatches, kOmitEmpty);
  f("coverage", r.Coverage, kAlways);
  f("warning", r.Warning, kOmitEmpty);
}
template <class F>
void Fields(const CfpView& r, F&& f, Wire) {
  f("slots", r.Slots, kAlways);
  f("batch", r.Batch, kAlways);
  f("bag", r.Bag, kAlways);
}
template <class F>
void Fields(const CfpCol& r, F&& f, Wire) {
  f("slot", r.Slot, kAlways);
  f("code", r.Code, kAlways);
  f("date", r.Date, kAlways);
  f("time", r.Time, kAlways);
  f("batch", r.Batch, kAlways);
}
template <class F>
void Fields(const CfpRow& r, F&& f, Wire) {
  f("code", r.Code, kAlways);
  f("name", r.Name, kAlways);
  f("category", r.Category, kOmitEmpty);
  f("daily", r.Daily, kOmitEmpty);
  f("vals", r.Vals, kAlways);
}
template <class F>
void Fields(const CfpPrint& r, F&& f, Wire) {
  f("plant", r.Plant, kAlways);
  f("printDate", r.PrintDate, kAlways);
  f("cols", r.Cols, kAlways);
  f("rows", r.Rows, kAlways);
  f("categories", r.Categories, kAlways);
}

// ---- the plan ----

std::vector<StockSlot> slotsOf(const model::Data& d) {
  const model::StockPlan& plan = model::PlantInUse(d).Stock;
  const Number total = formula::TotalBatches(plan);
  std::vector<StockSlot> out;
  // The views and the calculations all take their models from PlanModels, so the slots shown are
  // those the figures rest on.
  for (const model::Model* m : formula::PlanModels(d)) {
    StockSlot s{.Slot = m->Slot,
                .Label = trimmed(m->Name) + "  " + trimmed(m->Code),
                .Name = trimmed(m->Name),
                .Code = trimmed(m->Code),
                .Share = m->Share,
                .Current = m->Current.has_value()};
    // A ration without a file name still sets Current above, but leaves the file, date and source
    // empty.
    if (m->Current && !model::Blank(m->Current->File)) {
      s.File = m->Current->File;
      s.Date = m->Current->Date;
      s.Source = model::Blank(m->Current->Source) ? "Formulation Store" : m->Current->Source;
    }
    // A share of 25 with 40 batches in all gives 25 * 40 / 100 = 10 batches. A blank share counts
    // as 0.
    if (total) s.Batches = zero(m->Share) * *total / 100;
    out.push_back(std::move(s));
  }
  return out;
}

std::vector<StockRow> stockRows(model::Data& d) {
  const model::StockPlan& plan = model::PlantInUse(d).Stock;
  const std::vector<const model::Model*> models = formula::PlanModels(d);
  const Number total = formula::TotalBatches(plan);
  // The batches of one model, by the same rule as in slotsOf. Without a total it gives nothing,
  // and stockDaily then skips every model, so each row's daily use is 0.
  auto factor = [&total](const model::Model& m) -> std::optional<double> {
    if (!total) return std::nullopt;
    return zero(m.Share) * *total / 100;
  };
  std::vector<StockRow> out;
  for (std::int64_t code : model::IngredientOrder(d)) {
    const model::Ingredient* g = model::NamedIngredient(d, code);
    if (!g) continue;
    StockRow r{.Code = code, .Name = g->Name, .Category = g->Category};
    r.Daily = stockDaily(models, code, zero(plan.Batch), factor);
    if (auto it = plan.Stock.find(code); it != plan.Stock.end()) r.Stock = it->second;
    // Guards the division. Stock that was never entered counts as 0, which gives 0 days and not an
    // empty box.
    if (r.Daily != 0) r.Days = zero(r.Stock) / r.Daily;
    // With 123.4 used a day, 10 days and a stock of 300, the demand is 1234 - 300 = 934, and
    // stockNeed rounds it up to 940.
    r.Demand = r.Daily * zero(plan.Days) - zero(r.Stock);
    if (r.Demand > 0) r.Need = stockNeed(r.Demand);
    out.push_back(std::move(r));
  }
  return out;
}

std::string demandHead(const model::StockPlan& p) { return p.Days ? "FOR " + numText(*p.Days) + " DAYS" : ""; }

// What the screen and the print say when the projection does not count the
// whole production; empty when it does.
std::string coverageWarning(const formula::Coverage& c) {
  // Two separate reasons can follow, and both may apply: models without a current ration, and
  // shares that do not total 100.
  if (formula::CoversAll(c)) return {};
  std::vector<std::string> why;
  if (!c.Uncovered.empty()) {
    std::string names;
    const std::size_t n = c.Uncovered.size();
    for (std::size_t k = 0; k < n; ++k) {
      // Three names come out as "A, B and C": the last one is joined by "and", the ones before by
      // a comma.
      if (k > 0) names += k + 1 == n ? " and " : ", ";
      // Share is read without a test, so PlanCoverage must list just models that have a share.
      names += trimmed(c.Uncovered[k]->Name) + " (" + numText(*c.Uncovered[k]->Share) + " %)";
    }
    why.push_back(names + (n == 1 ? " has" : " have") + " no current ration");
  }
  if (c.Shares != 100) why.push_back("the shares of the formula models total " + numText(c.Shares) + " %");
  // "only" is left out when the cover is 100 or more. With a 20 % model lacking its ration, the
  // text reads "The projection covers only 80 % of the production: Layer (20 %) has no current
  // ration."
  std::string out = "The projection covers " + std::string(c.Covered < 100 ? "only " : "") + numText(c.Covered) +
                    " % of the production";
  for (std::size_t k = 0; k < why.size(); ++k) out += (k == 0 ? ": " : "; ") + why[k];
  return out + ".";
}

StockView stockView(model::Data& d) {
  const model::StockPlan& plan = model::PlantInUse(d).Stock;
  const formula::Coverage coverage = formula::PlanCoverage(d);
  return StockView{.Plant = trimmed(model::PlantInUse(d).Name),
                   .Slots = slotsOf(d),
                   .Rows = stockRows(d),
                   .Batch = plan.Batch,
                   .Bag = plan.Bag,
                   .Production = plan.Production,
                   .Days = plan.Days,
                   .DemandHead = demandHead(plan),
                   .TotalBatches = formula::TotalBatches(plan),
                   .Coverage = coverage.Covered,
                   .Shares = coverage.Shares,
                   .Warning = coverageWarning(coverage)};
}

// Saves before it builds the answer, so a status text is sent only after a successful save. The
// view is worked out afresh because one edit can change every row.
Result<StockView> withStatus(App& app, std::string status) {
  if (Status s = save(app); !s) return Unexpected(s.error());
  StockView v = stockView(*app.d);
  v.Status = std::move(status);
  return v;
}

// A typed value of its kind; blank is no value.
Result<Number> typedValue(const TextOrNumber& value, model::Range kind, std::string_view what = {}) {
  auto v = typedNumber(value, "Only Numbers Allowed");
  if (!v) return Unexpected(v.error());
  // A blank has no range to be checked against and passes through to clear the field.
  if (*v)
    if (auto out = model::OutOfRange(kind, **v, what)) return Unexpected(MsgError(*out));
  return *v;
}

// ---- handlers ----

Result<StockView> apiStock(App& app) { return stockView(*app.d); }

// The entry is checked before the target is looked up, so a bad number is refused first even for
// an unknown box, and nothing has changed by then.
Result<StockView> apiStockEdit(App& app, const EditRequest& r) {
  model::Data& d = *app.d;
  const bool weight = r.Target == "setting" && (r.Field == "batch" || r.Field == "bag");
  const model::Range kind = r.Target == "share" ? model::Range::kPercent
                            : weight            ? model::Range::kWeight
                                                : model::Range::kQuantity;
  auto v = typedValue(r.Value, kind, r.Target == "share" ? "The share" : r.Field == "bag" ? "Bag" : "Batch");
  if (!v) return Unexpected(v.error());
  model::StockPlan& plan = model::PlantInUse(d).Stock;
  if (r.Target == "share") {
    model::Model* m = planModel(d, r.Slot);
    if (!m) return Unexpected(MsgError(std::string(kNotInUse)));
    m->Share = *v;
    return withStatus(app, format("Share of Ration % is now %.", std::to_string(r.Slot), valueText(*v)));
  }
  if (r.Target == "stock") {
    const model::Ingredient* g = model::NamedIngredient(d, r.Code);
    if (!g) return Unexpected(MsgError("Please select an ingredient."));
    // A typed 0 is kept as an entry, while a blank removes the entry, so the row shows no stock at
    // all.
    if (*v) {
      plan.Stock.Create();
      plan.Stock[r.Code] = **v;
    } else {
      plan.Stock.erase(r.Code);
    }
    return withStatus(app, format("Stock of % is now %.", trimmed(g->Name), valueText(*v)));
  }
  if (r.Target == "setting") {
    // Pairs the field's name in the request with its name in the status text. A field that is not
    // listed falls out of the loop to the refusal at the end.
    static constexpr std::pair<std::string_view, std::string_view> kSettings[] = {
        {"batch", "Batch Weight"}, {"bag", "Bag Weight"}, {"production", "Daily Production"}, {"days", "Demand Days"}};
    for (auto [field, label] : kSettings) {
      if (r.Field != field) continue;
      // A reference into the plan, so the assignment below changes the plan itself.
      Number& target = field == "batch"        ? plan.Batch
                       : field == "bag"        ? plan.Bag
                       : field == "production" ? plan.Production
                                               : plan.Days;
      target = *v;
      return withStatus(app, format("% is now %.", label, valueText(*v)));
    }
  }
  return Unexpected(MsgError(std::string(kNoBox)));
}

Result<StockView> apiStockRemove(App& app, const SlotRequest& r) {
  model::Model* m = model::ModelOf(*app.d, app.d->CurrentPlant, r.Slot);
  if (!m) return Unexpected(MsgError(std::string(kNotInUse)));
  // The ration and its share go together; the model keeps its name and code and can be loaded
  // again.
  m->Current.reset();
  m->Share.reset();
  return withStatus(app, format("Ration % removed.", std::to_string(r.Slot)));
}

// The new ration is put together in a local value and replaces the old one at the end, so a file
// that cannot be read leaves the present ration in place.
Result<StockView> apiStockLoad(App& app, const LoadRequest& r) {
  model::Data& d = *app.d;
  model::Model* m = planModel(d, r.Slot);
  if (!m) return Unexpected(MsgError(std::string(kNotInUse)));
  auto path = storeFile(app, r.File);
  if (!path) return Unexpected(path.error());
  model::CurrentRation cur{.File = r.File};
  // Name, remarks and date come from the file's name, not its content. When the name does not
  // split into these parts, they stay unset.
  if (auto parts = store::Parts(r.File)) {
    cur.Name = (*parts)[0];
    cur.Remarks = (*parts)[1];
    cur.Date = (*parts)[2];
  }
  const bool analysis = r.Kind == "analysis";
  std::string tag;
  if (analysis) {
    auto doc = store::ReadAnalysis(*path);
    if (!doc) return Unexpected(doc.error());
    cur.Plant = doc->Plant;
    tag = doc->Tag;
    // The rows keep the order of the file, which stockDaily relies on, as it divides a ration into
    // blocks by position. A blank rate becomes 0.
    for (const store::AnIng& g : doc->Ings) cur.Rows.push_back({g.Code, zero(g.IR)});
  } else {
    auto doc = store::Read(*path);
    if (!doc) return Unexpected(doc.error());
    cur.Plant = doc->Plant;
    tag = doc->Tag;
    for (const store::Ing& g : doc->Ings) cur.Rows.push_back({g.Code, zero(g.IR)});
  }
  // slotsOf shows this text as the ration's source.
  cur.Source = analysis ? "Analysis Store" : "Formulation Store";
  // A file that counts as moved takes the name of the plant in use in place of the one written in
  // it.
  if (store::rationTag(tag, *path, d.CurrentPlant, analysis).Moved) cur.Plant = trimmed(model::PlantInUse(d).Name);
  cur.Rows.Create();
  m->Current = std::move(cur);
  return withStatus(app, format("Ration % is now %.", std::to_string(r.Slot), trimmed(m->Current->Name)));
}

std::string printStamp() {
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  platform::LocalTime t = platform::Now();
  // Hour 0 becomes 12 AM, 12 stays 12 PM and 13 becomes 1 PM.
  const int h12 = t.Hour % 12 == 0 ? 12 : t.Hour % 12;
  char buf[40];
  // Adding 11 and taking the remainder turns month 1 into index 0 and month 12 into index 11, and
  // it keeps a month of 0 inside the table. The result looks like "05-Mar-2024 01:07 PM".
  std::snprintf(buf, sizeof buf, "%02d-%s-%04d %02d:%02d %s", t.Day, kMonths[(t.Month + 11) % 12], t.Year, h12,
                t.Minute, t.Hour < 12 ? "AM" : "PM");
  return buf;
}

Result<StockPrint> apiStockPrint(App& app) {
  model::Data& d = *app.d;
  const model::StockPlan& plan = model::PlantInUse(d).Stock;
  const formula::Coverage coverage = formula::PlanCoverage(d);
  StockPrint out{.Plant = trimmed(model::PlantInUse(d).Name),
                 .DemandHead = demandHead(plan),
                 .Date = printStamp(),
                 .Slots = slotsOf(d),
                 .Batch = plan.Batch,
                 .Bag = plan.Bag,
                 .Production = plan.Production,
                 .TotalBatches = formula::TotalBatches(plan),
                 .Coverage = coverage.Covered,
                 .Warning = coverageWarning(coverage)};
  for (StockRow& r : stockRows(d)) {
    // The print leaves out ingredients that the projection does not use, even those with stock,
    // which the screen still lists.
    if (model::Blank(r.Name) || r.Daily == 0) continue;
    // A negative daily use is printed only when the stock, the days or the need is above 0.
    if (r.Daily < 0 && !(zero(r.Stock) > 0 || zero(r.Days) > 0 || zero(r.Need) > 0)) continue;
    out.Rows.push_back(std::move(r));
  }
  return out;
}

CfpView cfpView(const model::Data& d) {
  // These batch and bag weights belong to the plant's settings and are separate from those of the
  // stock plan.
  const model::PlantSettings& own = model::Own(d);
  return CfpView{slotsOf(d), own.CFPBatch, own.CFPBag};
}

Result<CfpView> apiStockCFP(App& app) { return cfpView(*app.d); }

Result<CfpView> apiStockCFPSet(App& app, const CfpRequest& r) {
  auto v = typedValue(r.Value, model::Range::kWeight, r.Field == "bag" ? "Bag" : "Batch");
  if (!v) return Unexpected(v.error());
  model::PlantSettings& own = model::Own(*app.d);
  // An unknown field returns before the save, so neither the settings nor the file change.
  if (r.Field == "bag")
    own.CFPBag = *v;
  else if (r.Field == "batch")
    own.CFPBatch = *v;
  else
    return Unexpected(MsgError(std::string(kNoBox)));
  if (Status s = save(app); !s) return Unexpected(s.error());
  return cfpView(*app.d);
}

// The first rate above 0 of code in a current ration.
Number rateIn(const model::Model& m, std::int64_t code) {
  if (!m.Current) return std::nullopt;
  for (const model::RationLine& l : m.Current->Rows)
    if (l.Code == code && l.IR > 0) return l.IR;
  return std::nullopt;
}

Result<CfpPrint> apiStockCFPPrint(App& app, const CfpPrintRequest& r) {
  model::Data& d = *app.d;
  const model::Plant& plant = model::PlantInUse(d);
  const model::PlantSettings& own = model::Own(d);
  const std::vector<const model::Model*> models = formula::PlanModels(d);
  const platform::LocalTime t = platform::Now();
  char stamp[40];
  std::snprintf(stamp, sizeof stamp, "%02d-%02d-%04d %02d-%02d-%02d", t.Day, t.Month, t.Year, t.Hour, t.Minute,
                t.Second);
  CfpPrint out{.Plant = trimmed(plant.Name), .PrintDate = stamp};
  std::vector<const model::Model*> cols;
  for (const model::Model* m : models) {
    // The columns follow the order of the plan, not that of the request, and a requested slot
    // outside the plan is ignored.
    if (std::ranges::find(r.Slots, m->Slot) == r.Slots.end()) continue;
    double batch = 0;
    // The first weight above 0 wins: the plant's own setting for this print, then the model's, and
    // last the plant's default, which may leave 0.
    if (zero(own.CFPBatch) > 0)
      batch = *own.CFPBatch;
    else if (zero(m->Cost[model::kCostBatchWeight]) > 0)
      batch = *m->Cost[model::kCostBatchWeight];
    else
      batch = zero(plant.DefaultCost[model::kCostBatchWeight]);
    CfpCol c{.Slot = m->Slot, .Code = trimmed(m->Code), .Batch = batch};
    if (m->Current) {
      const std::string& date = m->Current->Date;
      // The search starts at the second character, so a leading space is not taken for the gap.
      // "12-11-2020 10-30-00" gives the date "12-11-2020" and the time "10-30-00"; a text without
      // a gap leaves both empty.
      if (auto sp = date.find(' ', 1); !date.empty() && sp != std::string::npos) {
        c.Date = date.substr(0, sp);
        c.Time = date.substr(sp + 1);
      }
    }
    out.Cols.push_back(std::move(c));
    // cols runs parallel to out.Cols, so the same index finds the model and its batch weight
    // below.
    cols.push_back(m);
  }
  const double planBatch = zero(plant.Stock.Batch);
  for (std::int64_t code : model::IngredientOrder(d)) {
    const model::Ingredient* g = model::NamedIngredient(d, code);
    // All models of the plan are tested, not just the chosen ones, so an ingredient used elsewhere
    // in the plan still gets a row, with empty cells.
    if (!g || std::ranges::none_of(models, [code](const model::Model* m) { return rateIn(*m, code).has_value(); }))
      continue;
    CfpRow row{.Code = code, .Name = g->Name, .Category = g->Category};
    // Shares play no part here: each model with a ration counts as 100 batches. A rate of 2 with a
    // batch of 1000 gives 2 * 1000 / 100 * 100 = 2000. Models that were not chosen are included.
    const double daily = stockDaily(models, code, planBatch, [](const model::Model& m) -> std::optional<double> {
      if (!m.Current) return std::nullopt;
      return 100.0;
    });
    if (daily > 0) row.Daily = daily;
    for (std::size_t k = 0; k < cols.size(); ++k) {
      const Number rate = rateIn(*cols[k], code);
      // A batch of 1000 at a rate of 2.5 gives 25. With a batch weight of 0 the cell stays empty.
      const double kg = rate ? out.Cols[k].Batch * *rate / 100 : 0;
      row.Vals.push_back(kg > 0 ? Number{kg} : Number{});
    }
    out.Rows.push_back(std::move(row));
  }
  // The largest daily use comes first and blanks count as 0. The sort is stable, so equal rows
  // keep the plant's ingredient order.
  std::ranges::stable_sort(out.Rows, std::greater<>{}, [](const CfpRow& row) { return zero(row.Daily); });
  return out;
}

}  // namespace

// Rounds up to a whole number of steps; the step must not be 0. Below 0 it rounds toward 0: -7
// with a step of 5 is -1.4 steps and gives -5.
double excelCeiling(double value, double step) {
  const double q = value / step;
  const double nearest = std::round(q);
  // Takes up the rounding error of the division: 93.0000000002 steps count as 93, where a plain
  // ceiling would give 94.
  if (std::abs(q - nearest) <= 1e-9) return step * nearest;
  return step * (value >= 0 ? std::ceil(q) : std::trunc(q));
}

double stockNeed(double demand) {
  // The step grows with the demand, and a bound itself still belongs to the smaller step: 100
  // stays 100 with a step of 5, 101 becomes 110, 1001 becomes 1050 and 50001 becomes 55000.
  const double step = demand > 100000  ? 10000
                      : demand > 50000 ? 5000
                      : demand > 2000  ? 100
                      : demand > 1000  ? 50
                      : demand > 100   ? 10
                                       : 5;
  return excelCeiling(demand, step);
}

// Adds up the use of one ingredient over all models. The caller's factor gives the batches of a
// model, or nothing to leave that model out.
double stockDaily(const std::vector<const model::Model*>& models, std::int64_t code, double batch,
                  const std::function<std::optional<double>(const model::Model&)>& factor) {
  double sum = 0;
  for (const model::Model* m : models) {
    if (!m->Current) continue;
    const std::optional<double> f = factor(*m);
    if (!f) continue;
    const auto& rows = m->Current->Rows;
    const auto n = static_cast<std::int64_t>(rows.size());
    // A split outside 1 to n falls back to 30, or to n for a shorter ration. With 45 rows and a
    // split of 0 the blocks are rows 0 to 29 and 30 to 44.
    const std::int64_t split =
        m->Current->Split < 1 || m->Current->Split > n ? std::min<std::int64_t>(kFirstBlock, n) : m->Current->Split;
    // Counts the ingredient at most once in a block, at its first line, so a ration can add it
    // twice: once from each block.
    auto firstIn = [&](std::int64_t from, std::int64_t to) {
      for (std::int64_t i = from; i < to; ++i)
        if (rows[static_cast<std::size_t>(i)].Code == code) {
          // A rate of 2 with a batch of 1000 and 10 batches adds 2 * 1000 / 100 * 10 = 200.
          sum += rows[static_cast<std::size_t>(i)].IR * batch / 100 * *f;
          return;
        }
    };
    firstIn(0, split);
    // Empty when the split equals n, as in a ration of 30 rows or fewer without a split of its
    // own.
    firstIn(split, n);
  }
  return sum;
}

// The handlers read app.d without testing it and rely on the Need given here. Loading asks for
// kStore because it reads a file of the store. The two /api/stock/cfp routes differ by method: one
// reads, the other sets.
std::vector<Route> StockRoutes() {
  return {
      Get("/api/stock", apiStock, Need::kData),
      Post("/api/stock/edit", apiStockEdit, Need::kData),
      Post("/api/stock/remove", apiStockRemove, Need::kData),
      Post("/api/stock/load", apiStockLoad, Need::kStore),
      Get("/api/stock/print", apiStockPrint, Need::kData),
      Get("/api/stock/cfp", apiStockCFP, Need::kData),
      Post("/api/stock/cfp", apiStockCFPSet, Need::kData),
      Post("/api/stock/cfpprint", apiStockCFPPrint, Need::kData),
  };
}

}  // namespace zarn::server
