#include "server/api_tools.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/path.h"
#include "formula/costing.h"
#include "formula/leastcost.h"
#include "formula/shadow.h"
#include "lp/ranging.h"
#include "model/ingredients.h"
#include "model/nutrient_order.h"
#include "model/plants.h"
#include "model/prices.h"
#include "model/text.h"
#include "model/typed.h"
#include "server/api_formulation.h"
#include "server/data_fields.h"
#include "server/api_saving.h"
#include "server/api_session.h"
#include "server/persist.h"

namespace zarn::server {

namespace {

using formula::Work;
using model::Number;

constexpr const char kNotAvailable[] = "Not Available";
constexpr const char kNoShadow[] = "Shadow Prices are not Available";
// A price above this, per kg, stands for no limit at all.
constexpr double kNoPriceLimit = 20000;
// A nutrient limit's range end this far out stands for no limit.
constexpr double kNoLimitEnd = lp::kUnlimited / 2;

double zero(const Number& n) { return n.value_or(0); }
std::string trimmed(std::string_view s) { return std::string(model::Trim(s)); }

// ---- requests ----

enum class ToolName { kOther, kCosting, kPrevious, kMatrix, kProfile, kShadow, kGST };
enum class CalcList { kOther, kMax, kMin, kNut };
enum class GSTField { kOther, kMarket, kFreight, kMiscAdd, kDiscount, kMiscLess, kOutputPct };

struct ToolQuery {
  ToolName Name = ToolName::kOther;
};
struct CalcRequest {
  CalcList Kind = CalcList::kOther;
  std::int64_t Index = -1;
  TextOrNumber Value{};
};
struct GSTRequest {
  GSTField Field = GSTField::kOther;
  TextOrNumber Value{};
};
struct ChoiceRequest {
  model::PrintChoice Choice{};
};

std::span<const Word<ToolName>> Words(ToolName, Wire) {
  using enum ToolName;
  static constexpr Word<ToolName> kWords[] = {{kCosting, "costing"}, {kPrevious, "previous"}, {kMatrix, "matrix"},
                                              {kProfile, "profile"}, {kShadow, "shadow"},     {kGST, "gst"}};
  return kWords;
}
std::span<const Word<CalcList>> Words(CalcList, Wire) {
  using enum CalcList;
  static constexpr Word<CalcList> kWords[] = {{kMax, "max"}, {kMin, "min"}, {kNut, "nut"}};
  return kWords;
}
std::span<const Word<GSTField>> Words(GSTField, Wire) {
  using enum GSTField;
  static constexpr Word<GSTField> kWords[] = {{kMarket, "market"},     {kFreight, "freight"},
                                              {kMiscAdd, "miscAdd"},   {kDiscount, "discount"},
                                              {kMiscLess, "miscLess"}, {kOutputPct, "outputPct"}};
  return kWords;
}

template <class F>
void Fields(ToolQuery& r, F&& f, Wire) {
  f("name", r.Name, kAlways);
}
template <class F>
void Fields(CalcRequest& r, F&& f, Wire) {
  f("kind", r.Kind, kAlways);
  f("index", r.Index, kAlways);
  f("value", r.Value, kAlways);
}
template <class F>
void Fields(GSTRequest& r, F&& f, Wire) {
  f("field", r.Field, kAlways);
  f("value", r.Value, kAlways);
}
template <class F>
void Fields(ChoiceRequest& r, F&& f, Wire) {
  dataFields(r.Choice, f);
}

// ---- the costing window ----

struct CostLine {
  std::string No{}, Name{};
  std::optional<double> Amount{}, Pct{};
};
struct CompareView {
  std::string List{};
  std::optional<double> Cost{}, Saving{};  // none when the list lacks a price the mix needs
  std::vector<std::string> Missing{};      // the ingredients it has no price for
};
struct CostingTool {
  std::string Name{};
  CostLine Material{};
  std::vector<CostLine> Foh{};
  CostLine FohTotal{};
  std::vector<CostLine> Admin{};
  CostLine AdminTotal{};
  std::vector<CostLine> Total{};
  CostLine TotalCost{};
  std::vector<CostLine> Sales{};
  CostLine Margin{};
  CostLine OutputGST{};  // the output GST owed on the sale
  CostLine Savings{};    // the margin less the output GST: the dashboard's savings
  std::vector<formula::Quality> Quality{};
  std::string Currency{};
  std::vector<CompareView> Compare{};
};

template <class F>
void Fields(const CostLine& r, F&& f, Wire) {
  f("no", r.No, kAlways);
  f("name", r.Name, kAlways);
  f("amount", r.Amount, kAlways);
  f("pct", r.Pct, kAlways);
}
template <class F>
void Fields(const CompareView& r, F&& f, Wire) {
  f("list", r.List, kAlways);
  f("cost", r.Cost, kAlways);
  f("saving", r.Saving, kAlways);
  f("missing", r.Missing, kAlways);
}
template <class F>
void Fields(const CostingTool& r, F&& f, Wire) {
  f("name", r.Name, kAlways);
  f("material", r.Material, kAlways);
  f("foh", r.Foh, kAlways);
  f("fohTotal", r.FohTotal, kAlways);
  f("admin", r.Admin, kAlways);
  f("adminTotal", r.AdminTotal, kAlways);
  f("total", r.Total, kAlways);
  f("totalCost", r.TotalCost, kAlways);
  f("sales", r.Sales, kAlways);
  f("margin", r.Margin, kAlways);
  f("outputGST", r.OutputGST, kAlways);
  f("savings", r.Savings, kAlways);
  f("quality", r.Quality, kAlways);
  f("currency", r.Currency, kAlways);
  f("compare", r.Compare, kAlways);
}

constexpr std::string_view kFohNames[] = {
    "Salaries & Wages",          "Electricity Cost", "Cost of Steam",        "Cost of Dryer",
    "Rent of Plant & Machinery", "Depreciation",     "Repair & Maintenance", "PP Bags Cost",
    "Laboratory Expense",        "Diesel Cost",      "Misc Expenses"};
constexpr std::string_view kAdminNames[] = {"Salaries & Benefits",        "Telephone & Postage",
                                            "Office, Admin & Medical",    "Vehicle Running Expense",
                                            "EOBI & Social Security Exp", "Carriage Outward (Feed)",
                                            "Loading & Unloading Exp",    "Banking Charges",
                                            "Canteen / Mess Exp",         "Misc Expenses"};

// A share of the price when the condition holds and there is a price.
std::optional<double> shareIf(bool when, double amount, double price) {
  return when ? formula::Share(amount, price) : std::nullopt;
}

std::string slotNo(int section, int i) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%d.%02d", section, i);
  return buf;
}

// Cost lines carry the number of their cost slot as the formula models list
// it (1.01 to 1.11 factory overheads, 2.01 to 2.10 admin and selling, 2.11
// the discount); totals carry none.
CostingTool costingTool(model::Data& d, const Work& w) {
  const model::GSTSettings gst = model::Own(d).GST;  // creates the plant's own settings
  const formula::CostTable t = formula::Costs(w, gst);
  const double p = t.Price;
  CostingTool out{.Name = w.Name,
                  .Material = {"", "Material Cost", t.Material, shareIf(t.Material != 0, t.Material, p)}};
  auto slotLine = [&](int section, int i, int slot, std::string_view name) {
    const Number& v = w.Cost[static_cast<std::size_t>(slot)];
    return CostLine{slotNo(section, i), std::string(name), v, shareIf(v.has_value(), zero(v), p)};
  };
  for (int i = 0; i < 11; ++i) out.Foh.push_back(slotLine(1, i + 1, i, kFohNames[i]));
  out.FohTotal = {"", "Total Factory OverHeads", t.Factory, formula::Share(t.Factory, p)};
  for (int i = 0; i < 10; ++i) out.Admin.push_back(slotLine(2, i + 1, 11 + i, kAdminNames[i]));
  out.AdminTotal = {"", "Total Admin & Selling Cost", t.Admin, shareIf(t.Admin != 0, t.Admin, p)};
  out.Total = {{"", "Material Cost", t.Material, shareIf(t.Material != 0, t.Material, p)},
               {"", "Factory Over Heads", t.Factory, formula::Share(t.Factory, p)},
               {"", "Admin & Selling Cost", t.Admin, shareIf(t.Admin != 0, t.Admin, p)}};
  out.TotalCost = {"", "Total Cost", t.Total, shareIf(t.Total != 0, t.Total, p)};
  CostLine discount = slotLine(2, 11, formula::kCostDiscount, "Discount / Comission");
  out.Sales = {{"", "Market Rate", t.Price, std::nullopt},
               std::move(discount),
               {"", "Net Selling Price", t.Net, std::nullopt},
               {"", "Total Cost", t.Total, shareIf(t.Total != 0, t.Total, p)}};
  out.Margin = {"", "Net Margin / Bag", t.Margin, formula::Share(t.Margin, p)};
  out.OutputGST = {"", "Output GST", t.Output, shareIf(t.Output != 0, t.Output, p)};
  out.Savings = {"", "Savings / Bag after Output GST", t.Savings, formula::Share(t.Savings, p)};
  for (const formula::Quality& q : formula::Qualities(d, w)) out.Quality.push_back(q);
  out.Currency = currencyOf(d).Symbol;
  const std::string list = w.Loaded ? w.PriceList : model::ListName(d);
  for (auto& row : compareRows(d, w, list, gst))
    if (row) out.Compare.push_back({row->List, row->Cost, row->Saving, std::move(row->Missing)});
  return out;
}

// ---- the previous ration ----

struct PrevLine {
  std::int64_t Code = 0;
  std::string Name{};
  std::optional<double> Old{}, New{}, Change{};
};
struct PreviousTool {
  std::string Name{};
  std::vector<PrevLine> Rows{};
  std::int64_t Count = 0;
};
template <class F>
void Fields(const PrevLine& r, F&& f, Wire) {
  f("code", r.Code, kAlways);
  f("name", r.Name, kAlways);
  f("old", r.Old, kAlways);
  f("new", r.New, kAlways);
  f("change", r.Change, kAlways);
}
template <class F>
void Fields(const PreviousTool& r, F&& f, Wire) {
  f("name", r.Name, kAlways);
  f("rows", r.Rows, kAlways);
  f("count", r.Count, kAlways);
}

Result<PreviousTool> previousTool(const Work& w) {
  if (!w.Prev || w.Prev->Name != w.Name || formula::irTotal(w) < 95) return Unexpected(MsgError(kNotAvailable));
  PreviousTool out{.Name = w.Name};
  for (const formula::PrevRow& p : w.Prev->Rows) {
    PrevLine line{.Code = p.Code, .Name = p.Name};
    if (p.IR) line.Old = model::RoundFmt(4, *p.IR);
    auto now = std::find_if(w.Ings.begin(), w.Ings.end(), [&](const formula::Ing& g) { return g.Code == p.Code; });
    if (now != w.Ings.end() && now->IR) line.New = model::RoundFmt(4, *now->IR);
    if (line.Old || line.New) {
      const double change = line.New.value_or(0) - line.Old.value_or(0);
      if (std::abs(change) > 1e-12) line.Change = change;
    }
    if (line.New) ++out.Count;
    out.Rows.push_back(std::move(line));
  }
  return out;
}

// ---- the matrix ----

struct MatrixIng {
  std::int64_t Code = 0;
  std::string Name{};
  Number IR{};
};
struct MatrixNut {
  std::int64_t Code = 0;
  std::string Name{};
  double Value = 0;
};
struct MatrixTool {
  std::string Name{};
  std::vector<MatrixIng> Ings{};
  std::vector<MatrixNut> Nuts{};
  std::vector<std::vector<double>> Content{};
};
template <class F>
void Fields(const MatrixIng& r, F&& f, Wire) {
  f("code", r.Code, kAlways);
  f("name", r.Name, kAlways);
  f("ir", r.IR, kAlways);
}
template <class F>
void Fields(const MatrixNut& r, F&& f, Wire) {
  f("code", r.Code, kAlways);
  f("name", r.Name, kAlways);
  f("value", r.Value, kAlways);
}
template <class F>
void Fields(const MatrixTool& r, F&& f, Wire) {
  f("name", r.Name, kAlways);
  f("ings", r.Ings, kAlways);
  f("nuts", r.Nuts, kAlways);
  f("content", r.Content, kAlways);
}

// The active profile's value of one nutrient for one ingredient; 0 when missing.
double profileValue(const model::Data& d, std::int64_t ing, std::int64_t nut) {
  const model::Matrix& m = model::ActiveValues(d);
  auto row = m.find(ing);
  if (row == m.end()) return 0;
  auto v = row->second.find(nut);
  return v == row->second.end() || !std::isfinite(v->second) ? 0 : v->second;
}

Result<MatrixTool> matrixTool(model::Data& d, const Work& w) {
  if (formula::irTotal(w) <= 90) return Unexpected(MsgError(kNotAvailable));
  MatrixTool out{.Name = w.Name};
  for (const formula::Ing& g : w.Ings) out.Ings.push_back({g.Code, shownName(w, g.Name, ingName(d, g.Code)), g.IR});
  for (const formula::Nut& n : w.Nuts)
    out.Nuts.push_back({n.Code, shownName(w, n.Name, formula::nutName(d, n.Code)), formula::Value(d, w, n.Code)});
  model::SortByNutrientOrder(d, out.Nuts, [](const auto& r) { return r.Code; });
  for (const MatrixIng& g : out.Ings) {
    std::vector<double> row;
    for (const MatrixNut& n : out.Nuts) row.push_back(profileValue(d, g.Code, n.Code));
    out.Content.push_back(std::move(row));
  }
  return out;
}

// ---- print rows shared by the print data and the windows ----

struct PrintIng {
  std::int64_t Code = 0;
  std::string Name{}, Category{};
  Number IR{}, Weight{}, Rate{}, Cost{};
};
struct PrintNut {
  std::int64_t Code = 0;
  std::string Name{};
  double Value = 0;
  Number Min{}, Max{};
  std::string Relation{};
  std::optional<double> Actual{};
};
struct PrintVal {
  std::int64_t Code = 0;
  std::string Name{};
  Number Value{};
};
struct PrintHead {
  std::string Plant{}, Name{}, Remarks{}, Date{};
  Number Batch{}, Bag{};
  std::string Currency{};
  std::vector<formula::Quality> Quality{};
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
void Fields(const PrintVal& r, F&& f, Wire) {
  f("code", r.Code, kAlways);
  f("name", r.Name, kAlways);
  f("value", r.Value, kAlways);
}
template <class F>
void Fields(const PrintHead& r, F&& f, Wire) {
  f("plant", r.Plant, kAlways);
  f("name", r.Name, kAlways);
  f("remarks", r.Remarks, kAlways);
  f("date", r.Date, kAlways);
  f("batch", r.Batch, kAlways);
  f("bag", r.Bag, kAlways);
  f("currency", r.Currency, kAlways);
  f("quality", r.Quality, kAlways);
  f("costKg", r.CostKg, kOmitEmpty);
  f("costBatch", r.CostBatch, kOmitEmpty);
}

std::vector<PrintIng> printIngs(const model::Data& d, const Work& w) {
  std::vector<PrintIng> out;
  for (const formula::Ing& g : w.Ings) {
    const model::Ingredient* db = model::NamedIngredient(d, g.Code);
    PrintIng row{.Code = g.Code,
                 .Name = shownName(w, g.Name, ingName(d, g.Code)),
                 .Category = db ? trimmed(db->Category) : std::string(),
                 .IR = g.IR,
                 .Rate = g.Rate};
    if (g.IR) row.Weight = *g.IR * zero(w.Batch) / 100;
    if (g.IR || g.Rate) row.Cost = zero(g.Rate) * (zero(w.Bag) * zero(g.IR) / 100);
    out.push_back(std::move(row));
  }
  return out;
}

PrintHead printHead(const model::Data& d, const Work& w) {
  PrintHead h{.Plant = w.PlantName,
              .Name = w.Name,
              .Remarks = w.Remarks,
              .Date = w.Date,
              .Batch = w.Batch,
              .Bag = w.Bag,
              .Currency = currencyOf(d).Symbol};
  for (const formula::Quality& q : formula::Qualities(d, w)) h.Quality.push_back(q);
  if (zero(w.Bag) != 0) {
    const double material = formula::materialCost(w);
    h.CostKg = material / *w.Bag;
    h.CostBatch = zero(w.Batch) * material / *w.Bag;
  }
  return h;
}

// ---- the complete profile ----

struct ProfilePrint {
  PrintHead Head{};
  std::vector<PrintIng> Ings{};
  std::vector<PrintVal> Nuts{};
  Number Rounding{};
  double TotalIR = 0, TotalWeight = 0;
};
struct ProfileTool {
  std::string Name{};
  std::vector<PrintVal> Rows{};
  ProfilePrint Print{};
};
template <class F>
void Fields(const ProfilePrint& r, F&& f, Wire) {
  f("head", r.Head, kAlways);
  f("ings", r.Ings, kAlways);
  f("nuts", r.Nuts, kAlways);
  f("rounding", r.Rounding, kAlways);
  f("totalIR", r.TotalIR, kAlways);
  f("totalWeight", r.TotalWeight, kAlways);
}
template <class F>
void Fields(const ProfileTool& r, F&& f, Wire) {
  f("name", r.Name, kAlways);
  f("rows", r.Rows, kAlways);
  f("print", r.Print, kAlways);
}

ProfileTool profileTool(model::Data& d, const Work& w) {
  ProfileTool out{.Name = w.Name};
  for (std::int64_t code : model::NutrientOrder(d)) {
    std::string name = formula::nutName(d, code);
    if (name.empty()) continue;
    const double sum = formula::nutrientSum(d, w, code);
    out.Rows.push_back({code, std::move(name), sum == 0 ? Number{} : Number{sum}});
  }
  out.Print = {.Head = printHead(d, w),
               .Ings = printIngs(d, w),
               .Nuts = out.Rows,
               .Rounding = d.Settings.Rounding,
               .TotalIR = formula::irTotal(w),
               .TotalWeight = formula::irTotal(w) * zero(w.Batch) / 100};
  std::stable_sort(out.Print.Nuts.begin(), out.Print.Nuts.end(),
                   [](const PrintVal& a, const PrintVal& b) { return a.Code < b.Code; });
  return out;
}

// ---- the shadow prices ----

// A number with the text that replaces it on screen, if any.
struct ShVal {
  double Num = 0;
  std::string Text{};

  std::string String() const { return Text.empty() ? fmtFix(4, Num) : Text; }
  // The number as shown, rounded to four decimals; none when a text stands
  // in for it.
  std::optional<double> Listed() const {
    if (!Text.empty()) return std::nullopt;
    return std::strtod(String().c_str(), nullptr);
  }
};

ShVal shown(double x) { return std::isfinite(x) ? ShVal{x, {}} : ShVal{0, "#DIV/0!"}; }

struct ShIngRow {
  std::int64_t Code = 0;
  std::string Name{}, A{}, B{}, C{};
  ShVal Saving{}, Limit{};
};
struct ShNutRow {
  std::string Name{}, Low{}, Set{}, High{}, Property{}, Rate{};
  ShVal LowV{}, SetV{}, HighV{}, RateV{};
  formula::ShadowKind Kind = formula::ShadowKind::kMin;
  double Source = 0;
};
struct ShadowView {
  std::string Name{}, Cost{};
  std::vector<ShIngRow> Rejected{}, MaxRows{}, MinRows{}, Ranges{};
  std::vector<ShNutRow> Nuts{};
};
template <class F>
void Fields(const ShIngRow& r, F&& f, Wire) {
  f("code", r.Code, kAlways);
  f("name", r.Name, kAlways);
  f("a", r.A, kAlways);
  f("b", r.B, kAlways);
  f("c", r.C, kOmitEmpty);
}
template <class F>
void Fields(const ShNutRow& r, F&& f, Wire) {
  f("name", r.Name, kAlways);
  f("low", r.Low, kAlways);
  f("set", r.Set, kAlways);
  f("high", r.High, kAlways);
  f("property", r.Property, kAlways);
  f("rate", r.Rate, kAlways);
}
template <class F>
void Fields(const ShadowView& r, F&& f, Wire) {
  f("name", r.Name, kAlways);
  f("cost", r.Cost, kAlways);
  f("rejected", r.Rejected, kAlways);
  f("maxRows", r.MaxRows, kAlways);
  f("minRows", r.MinRows, kAlways);
  f("ranges", r.Ranges, kAlways);
  f("nuts", r.Nuts, kAlways);
}

// The low end of a price range: below 0 it is shown as "-".
ShVal priceLow(double x) {
  if (!std::isfinite(x)) return {0, "#DIV/0!"};
  if (x < 0) return {0, "-"};
  return {x, {}};
}
// The high end of a price range: beyond any real price it is shown as "∞".
ShVal priceHigh(double x) {
  if (!std::isfinite(x)) return {0, "#DIV/0!"};
  if (x > kNoPriceLimit) return {0, "∞"};
  return {x, {}};
}
// An end of a nutrient limit's range: none at all is shown as "∞" or "-∞".
ShVal limitEnd(double x) {
  if (!std::isfinite(x)) return {0, "#DIV/0!"};
  if (x >= kNoLimitEnd) return {0, "∞"};
  if (x <= -kNoLimitEnd) return {0, "-∞"};
  return {x, {}};
}

ShIngRow heldRow(const formula::ShadowIng& g) {
  ShIngRow row{.Code = g.Code, .Name = g.Name, .Saving = shown(g.Saving), .Limit = shown(g.Limit)};
  row.A = row.Saving.String();
  row.B = row.Limit.String();
  return row;
}

ShadowView shadowView(model::Data& d, const Work& w) {
  const std::string currency = currencyOf(d).Symbol;
  ShadowView out{.Name = w.Name, .Cost = fmtFix(2, formula::materialCost(w)) + " " + currency};
  const formula::Shadow s = formula::Explain(d, w);
  for (const formula::ShadowIng& g : s.Rejected)
    out.Rejected.push_back({.Code = g.Code, .Name = g.Name, .A = fmtFix(4, g.Rate), .B = priceLow(g.Low).String()});
  for (const formula::ShadowIng& g : s.Ranges)
    out.Ranges.push_back({.Code = g.Code,
                          .Name = g.Name,
                          .A = priceLow(g.Low).String(),
                          .B = fmtFix(4, g.Rate),
                          .C = priceHigh(g.High).String()});
  for (const formula::ShadowIng& g : s.MinRows) out.MinRows.push_back(heldRow(g));
  for (const formula::ShadowIng& g : s.MaxRows) out.MaxRows.push_back(heldRow(g));
  for (const formula::ShadowNut& n : s.Nuts) {
    ShNutRow row{.Property = n.Property,
                 .LowV = limitEnd(n.Low),
                 .SetV = shown(n.Set),
                 .HighV = limitEnd(n.High),
                 .RateV = shown(n.Rate),
                 .Kind = n.Kind,
                 .Source = n.Source};
    row.Name = n.Name + " Values";
    row.Low = row.LowV.String();
    row.Set = row.SetV.String();
    row.High = row.HighV.String();
    row.Rate = row.RateV.String();
    out.Nuts.push_back(std::move(row));
  }
  return out;
}

struct CalcView {
  bool None = false;
  std::string Old{}, New{}, Diff{}, Trend{};
};
template <class F>
void Fields(const CalcView& r, F&& f, Wire) {
  f("none", r.None, kOmitEmpty);
  f("old", r.Old, kOmitEmpty);
  f("new", r.New, kOmitEmpty);
  f("diff", r.Diff, kOmitEmpty);
  f("trend", r.Trend, r.None ? kOmitEmpty : kAlways);
}

// The change of the cost per bag when the chosen limit becomes w.
Result<double> calcChange(const ShadowView& v, const CalcRequest& r, double w) {
  constexpr std::string_view kSame = "No Change Found in Set Limit";
  if (r.Kind == CalcList::kMax || r.Kind == CalcList::kMin) {
    const auto& rows = r.Kind == CalcList::kMax ? v.MaxRows : v.MinRows;
    if (r.Index < 0 || r.Index >= static_cast<std::int64_t>(rows.size()))
      return Unexpected(MsgError("Please select an ingredient"));
    const ShIngRow& row = rows[static_cast<std::size_t>(r.Index)];
    const double limit = row.Limit.Listed().value_or(0), saving = row.Saving.Listed().value_or(0);
    if (w == limit) return Unexpected(MsgError(std::string(kSame)));
    return r.Kind == CalcList::kMax ? saving * (limit - w) : -saving * (limit - w);
  }
  if (r.Kind != CalcList::kNut) return Unexpected(MsgError("Unknown list"));
  if (r.Index < 0 || r.Index >= static_cast<std::int64_t>(v.Nuts.size()))
    return Unexpected(MsgError("Please select a nutrient"));
  const ShNutRow& row = v.Nuts[static_cast<std::size_t>(r.Index)];
  const double set = row.SetV.Listed().value_or(0);
  if (w == set) return Unexpected(MsgError(std::string(kSame)));
  if (auto low = row.LowV.Listed(); low && w < *low)
    return Unexpected(MsgError("Decrease is Greater than Allowable Decrease"));
  if (auto high = row.HighV.Listed(); high && w > *high)
    return Unexpected(MsgError("Increase is Greater than Allowable Increase"));
  const double rate = row.RateV.Listed().value_or(0);
  // A ratio row's limit is a factor of the source's value.
  const double unit = row.Kind == formula::ShadowKind::kRatio ? row.Source : 1;
  return rate > 0 ? (w - set) * unit * rate : (set - w) * unit * rate;
}

// ---- the GST view ----

struct GSTLine {
  std::int64_t Code = 0;
  std::string Name{}, IR{}, Weight{}, WO{}, GST{}, Amount{}, Inc{}, CostBag{}, GSTBag{};
};
struct GSTTotals {
  std::string IR{}, Weight{}, CostBag{}, GSTBag{};
};
struct SavingLine {
  std::string Name{}, Value{};
  std::optional<std::int64_t> Sign{};
};
struct GSTCalc {
  std::string Market{}, Discount{}, DiscountAmt{}, Freight{}, MiscLess{}, MiscAdd{}, NetWO{}, NetInc{}, OutputPct{},
      Output{};
};
struct GSTPrintRow {
  std::int64_t Code = 0;
  std::string Name{};
  Number IR{};
  double Weight = 0, WO = 0, GST = 0, Amount = 0, Inc = 0, Cost = 0, GSTBag = 0;
};
struct GSTPrint {
  PrintHead Head{};
  std::vector<GSTPrintRow> Rows{};
  double TotalIR = 0, TotalWeight = 0, TotalCost = 0, TotalGST = 0;
  Number Rounding{};
  std::vector<double> Savings{};
  std::vector<Number> Calc{};
};
struct GSTView {
  std::vector<GSTLine> Rows{};
  GSTTotals Totals{};
  std::vector<SavingLine> Savings{};
  GSTCalc Calc{};
  std::string Name{}, Currency{};
  GSTPrint Print{};
  std::optional<bool> Taken{};
};
template <class F>
void Fields(const GSTLine& r, F&& f, Wire) {
  f("code", r.Code, kAlways);
  f("name", r.Name, kAlways);
  f("ir", r.IR, kAlways);
  f("weight", r.Weight, kAlways);
  f("wo", r.WO, kAlways);
  f("gst", r.GST, kAlways);
  f("amount", r.Amount, kAlways);
  f("inc", r.Inc, kAlways);
  f("costBag", r.CostBag, kAlways);
  f("gstBag", r.GSTBag, kAlways);
}
template <class F>
void Fields(const GSTTotals& r, F&& f, Wire) {
  f("ir", r.IR, kAlways);
  f("weight", r.Weight, kAlways);
  f("costBag", r.CostBag, kAlways);
  f("gstBag", r.GSTBag, kAlways);
}
template <class F>
void Fields(const SavingLine& r, F&& f, Wire) {
  f("name", r.Name, kAlways);
  f("value", r.Value, kAlways);
  f("sign", r.Sign, kOmitEmpty);
}
template <class F>
void Fields(const GSTCalc& r, F&& f, Wire) {
  f("market", r.Market, kAlways);
  f("discount", r.Discount, kAlways);
  f("discountAmt", r.DiscountAmt, kAlways);
  f("freight", r.Freight, kAlways);
  f("miscLess", r.MiscLess, kAlways);
  f("miscAdd", r.MiscAdd, kAlways);
  f("netWO", r.NetWO, kAlways);
  f("netInc", r.NetInc, kAlways);
  f("outputPct", r.OutputPct, kAlways);
  f("output", r.Output, kAlways);
}
template <class F>
void Fields(const GSTPrintRow& r, F&& f, Wire) {
  f("code", r.Code, kAlways);
  f("name", r.Name, kAlways);
  f("ir", r.IR, kAlways);
  f("Weight", r.Weight, kAlways);
  f("WO", r.WO, kAlways);
  f("GST", r.GST, kAlways);
  f("Amount", r.Amount, kAlways);
  f("Inc", r.Inc, kAlways);
  f("Cost", r.Cost, kAlways);
  f("GSTBag", r.GSTBag, kAlways);
}
template <class F>
void Fields(const GSTPrint& r, F&& f, Wire) {
  f("head", r.Head, kAlways);
  f("rows", r.Rows, kAlways);
  f("totalIR", r.TotalIR, kAlways);
  f("totalWeight", r.TotalWeight, kAlways);
  f("totalCost", r.TotalCost, kAlways);
  f("totalGST", r.TotalGST, kAlways);
  f("rounding", r.Rounding, kAlways);
  f("savings", r.Savings, kAlways);
  f("calc", r.Calc, kAlways);
}
template <class F>
void Fields(const GSTView& r, F&& f, Wire) {
  f("rows", r.Rows, kAlways);
  f("totals", r.Totals, kAlways);
  f("savings", r.Savings, kAlways);
  f("calc", r.Calc, kAlways);
  f("name", r.Name, kAlways);
  f("currency", r.Currency, kAlways);
  f("print", r.Print, kAlways);
  f("taken", r.Taken, kOmitEmpty);
}

// Three decimals, empty for 0.
std::string fix3OrBlank(double x) { return x == 0 ? std::string() : fmtFix(3, x); }
// Three decimals, empty when not set.
std::string fix3Set(const Number& x) { return x ? fmtFix(3, *x) : std::string(); }

GSTView gstView(const model::Data& d, const Work& w) {
  const model::GSTSettings& g = model::Own(d).GST;
  const formula::GSTBalance b = formula::Balance(d, w, g);
  const formula::OutputFigures o = formula::Output(w, g);
  const double batch = zero(w.Batch), bag = zero(w.Bag), market = zero(w.Market);
  GSTView out{.Name = w.Name, .Currency = currencyOf(d).Symbol};
  double totalIR = 0, totalWeight = 0;
  std::size_t next = 0;  // the balance's rows are the ingredients with an IR, in order
  for (const formula::Ing& i : w.Ings) {
    const double ir = zero(i.IR), rate = zero(i.Rate);
    GSTPrintRow p{.Code = i.Code, .Name = shownName(w, i.Name, ingName(d, i.Code)), .IR = i.IR};
    p.Weight = batch * ir / 100;
    p.WO = rate;
    p.GST = formula::GSTPct(d, i.Code);
    p.Amount = p.GST * rate / 100;
    p.Inc = rate + p.Amount;
    p.Cost = p.Inc * ir / 100 * bag;
    p.GSTBag = p.Amount * ir / 100 * bag;
    if (i.IR && next < b.Rows.size()) {
      const formula::GSTRow& r = b.Rows[next++];
      out.Rows.push_back({.Code = i.Code,
                          .Name = p.Name,
                          .IR = fix3OrBlank(ir),
                          .Weight = fix3OrBlank(p.Weight),
                          .WO = fix3OrBlank(rate),
                          .GST = fix3OrBlank(r.Pct),
                          .Amount = fix3OrBlank(r.PerKg),
                          .Inc = fix3OrBlank(r.RateGST),
                          .CostBag = fix3OrBlank(r.RateGST * ir / 100 * bag),
                          .GSTBag = fix3OrBlank(r.PerKg * ir / 100 * bag)});
      totalIR += ir;
      totalWeight += p.Weight;
    }
    out.Print.Rows.push_back(std::move(p));
  }
  out.Totals = {fmtFix(3, totalIR), fmtFix(3, totalWeight), fmtFix(3, b.CostGST), fmtFix(3, b.Input)};
  const double savings[] = {b.CostGST, b.Overheads, market, b.Output, b.Input, b.Payable, b.Savings};
  constexpr std::string_view kSavingNames[] = {"Cost/Bag INC GST", "Over Heads",       "Market Rate", "Output GST",
                                               "Input GST",        "GST Diff/Payable", "Savings"};
  for (std::size_t k = 0; k < 7; ++k) out.Savings.push_back({std::string(kSavingNames[k]), fmtFix(3, savings[k])});
  out.Savings.back().Sign = b.Sign;
  out.Calc = {.Market = fmtFix(3, market),
              .Discount = fix3Set(g.Discount),
              .DiscountAmt = fmtFix(3, o.Discount),
              .Freight = fmtFix(3, o.Freight),
              .MiscLess = fix3Set(g.MiscLess),
              .MiscAdd = fix3Set(g.MiscAdd),
              .NetWO = fmtFix(3, o.NetWO),
              .NetInc = fmtFix(3, o.Net),
              .OutputPct = fix3Set(g.OutputPct),
              .Output = fmtFix(3, o.Output)};
  out.Print.Head = printHead(d, w);
  out.Print.TotalIR = formula::irTotal(w);
  out.Print.TotalWeight = formula::irTotal(w) * batch / 100;
  out.Print.TotalCost = b.CostGST;
  out.Print.TotalGST = b.Input;
  out.Print.Rounding = d.Settings.Rounding;
  out.Print.Savings.assign(std::begin(savings), std::end(savings));
  out.Print.Calc = {market,    g.Discount, o.Discount, o.Freight,   g.MiscLess,
                    g.MiscAdd, o.NetWO,    o.Net,      g.OutputPct, o.Output};
  return out;
}

// ---- the print data ----

struct PrintCost {
  std::string Label{}, Kind{};
  std::optional<double> Amount{}, Pct{};
};
struct TilesView {
  double Material = 0, Foh = 0, Market = 0, Savings = 0;
  double Total = 0;  // the total cost per bag of the costing table
};
struct PrintChoiceView {
  const model::PrintChoice* Choice = nullptr;
};
struct PrintData {
  bool Empty = false;
  std::string Plant{}, Name{}, Remarks{}, Date{};
  Number Batch{}, Bag{};
  std::string Currency{};
  Number Rounding{};
  std::vector<PrintIng> Ings{};
  std::vector<PrintNut> Nuts{};
  double TotalIR = 0, TotalWeight = 0;
  TilesView Tiles{};
  std::vector<formula::Quality> Quality{};
  std::vector<PrintCost> CostTable{};
  PrintChoiceView Choice{};
  std::vector<std::string> Categories{};
  std::optional<double> CostKg{}, CostBatch{};
  std::optional<ShadowView> Shadow{};
  bool Reformulated = false;
  std::string File{};
};
template <class F>
void Fields(const PrintCost& r, F&& f, Wire) {
  f("label", r.Label, kAlways);
  f("kind", r.Kind, kAlways);
  f("amount", r.Amount, kAlways);
  f("pct", r.Pct, kAlways);
}
template <class F>
void Fields(const TilesView& r, F&& f, Wire) {
  f("material", r.Material, kAlways);
  f("foh", r.Foh, kAlways);
  f("market", r.Market, kAlways);
  f("savings", r.Savings, kAlways);
  f("total", r.Total, kAlways);
}
template <class F>
void Fields(const PrintChoiceView& r, F&& f, Wire) {
  dataFields(*r.Choice, f);
}
template <class F>
void Fields(const PrintData& r, F&& f, Wire) {
  if (r.Empty) {
    f("empty", r.Empty, kAlways);
    return;
  }
  f("plant", r.Plant, kAlways);
  f("name", r.Name, kAlways);
  f("remarks", r.Remarks, kAlways);
  f("date", r.Date, kAlways);
  f("batch", r.Batch, kAlways);
  f("bag", r.Bag, kAlways);
  f("currency", r.Currency, kAlways);
  f("rounding", r.Rounding, kAlways);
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
  f("shadow", r.Shadow, kOmitEmpty);
  f("reformulated", r.Reformulated, kOmitEmpty);
  f("file", r.File, kOmitEmpty);
}

constexpr std::string_view kPrintFoh[] = {
    "Salary & Wages", "Electricity Cost",     "Cost of Steam", "Cost of Dryer",      "Rent of Plant & Machinery",
    "Depreciation",   "Repair & Maintenance", "PP Bags Cost",  "Laboratory Expense", "Diesel Cost",
    "Misc. Expense"};
constexpr std::string_view kPrintAdmin[] = {"Salaries & Benefits",     "Telephone & Postage",
                                            "Office, Admin & Medical", "Vehicle Running Expense",
                                            "EOBI & Social Security ", "Carriage Outward (Feed)",
                                            "Loading & Unloading",     "Banking Charges",
                                            "Canteen / Mess Exp.",     "Misc. Expense"};

std::vector<PrintCost> costTable(const Work& w) {
  const formula::CostTable t = formula::Costs(w);  // no GST lines in this table
  const double p = t.Price;
  std::vector<PrintCost> out;
  auto line = [&](std::string_view label, std::string_view kind, std::optional<double> amount, bool share) {
    out.push_back(
        {std::string(label), std::string(kind), amount, share && amount ? formula::Share(*amount, p) : std::nullopt});
  };
  auto slot = [&](int i, std::string_view label) {
    const Number& v = w.Cost[static_cast<std::size_t>(i)];
    line(label, "item", v, v.has_value());
  };
  line("  Material Cost", "head", t.Material, t.Material != 0);
  line(" Factory Overhead (FOH)", "section", std::nullopt, false);
  for (int i = 0; i < 11; ++i) slot(i, kPrintFoh[i]);
  line(" Total Factory Overhead", "total", t.Factory, true);
  line(" Total Prime Cost (FOH+Material)", "total", t.Prime, true);
  line(" Admin & Selling Cost", "section", std::nullopt, false);
  for (int i = 0; i < 10; ++i) slot(11 + i, kPrintAdmin[i]);
  line("Total Admin & Selling Cost", "total", t.Admin, t.Admin != 0);
  line("Total Cost (Prime + Admin)", "total", t.Total, t.Total != 0);
  line("Selling Price", "total", t.Price, false);
  const Number& discount = w.Cost[formula::kCostDiscount];
  line("Discount / Commission", "total", discount, discount.has_value());
  line("Net Selling Price", "total", t.Net, false);
  line("Net Margin per Bag", "margin", t.Margin, true);
  return out;
}

PrintData printData(model::Data& d, const Work& w) {
  PrintData out{.Plant = w.PlantName,
                .Name = w.Name,
                .Remarks = w.Remarks,
                .Date = w.Date,
                .Batch = w.Batch,
                .Bag = w.Bag,
                .Currency = currencyOf(d).Symbol,
                .Rounding = d.Settings.Rounding,
                .Ings = printIngs(d, w)};
  for (const formula::Nut& n : w.Nuts) {
    PrintNut row{.Code = n.Code,
                 .Name = shownName(w, n.Name, formula::nutName(d, n.Code)),
                 .Value = formula::Value(d, w, n.Code),
                 .Min = n.Min,
                 .Max = n.Max};
    if (const model::Ratio* r = formula::firstRatio(w, row.Name); r && r->Use) {
      row.Relation = formula::RelationText(*r);
      row.Actual = formula::ActualRatio(d, w, *r);
    }
    out.Nuts.push_back(std::move(row));
  }
  model::SortByNutrientOrder(d, out.Nuts, [](const auto& r) { return r.Code; });
  out.TotalIR = formula::irTotal(w);
  out.TotalWeight = out.TotalIR * zero(w.Batch) / 100;
  const formula::CostTable t = formula::Costs(w, model::Own(d).GST);
  const double material = t.Material;
  out.Tiles = {material, t.WithGST, t.Price, t.Savings, t.Total};
  for (const formula::Quality& q : formula::Qualities(d, w)) out.Quality.push_back(q);
  out.CostTable = costTable(w);
  out.Choice.Choice = &d.Settings.Print;
  out.Categories = {"Macro", "Micro", "Liquid"};
  if (zero(w.Bag) != 0) {
    out.CostKg = material / *w.Bag;
    out.CostBatch = zero(w.Batch) * material / *w.Bag;
  }
  if (formula::ShadowReady(w)) out.Shadow = shadowView(d, w);
  if (w.Reformulated && !w.SavedFile.empty()) {
    out.Reformulated = true;
    out.File = Utf8(FsPath(w.SavedFile).filename());
  }
  return out;
}

// ---- handlers ----

Result<Json> tool(App& app, const ToolQuery& q) {
  model::Data& d = *app.d;
  const Work& w = *app.work;
  switch (q.Name) {
    case ToolName::kCosting:
      return ToJson(costingTool(d, w));
    case ToolName::kPrevious: {
      auto v = previousTool(w);
      if (!v) return Unexpected(v.error());
      return ToJson(*v);
    }
    case ToolName::kMatrix: {
      auto v = matrixTool(d, w);
      if (!v) return Unexpected(v.error());
      return ToJson(*v);
    }
    case ToolName::kProfile:
      return ToJson(profileTool(d, w));
    case ToolName::kShadow:
      if (!formula::ShadowReady(w)) return Unexpected(MsgError(kNoShadow));
      return ToJson(shadowView(d, w));
    case ToolName::kGST:
      if (formula::irTotal(w) < 95) return Unexpected(MsgError(kNotAvailable));
      return ToJson(gstView(d, w));
    case ToolName::kOther:
      break;
  }
  return Unexpected(MsgError("Unknown window"));
}

Result<CalcView> shadowCalc(App& app, const CalcRequest& r) {
  const Work& w = *app.work;
  if (!formula::ShadowReady(w)) return Unexpected(MsgError(kNoShadow));
  const ShadowView v = shadowView(*app.d, w);
  auto value = typedNumber(r.Value, "Only Numbers Allowed");
  if (!value) return Unexpected(value.error());
  if (!*value) return CalcView{.None = true};
  if (auto out = model::OutOfRange(model::Range::kValue, **value)) return Unexpected(MsgError(*out));
  const double old = formula::materialCost(w);
  auto e = calcChange(v, r, **value);
  if (!e) return Unexpected(e.error());
  // A rate below 0 lowers the cost as the limit rises.
  bool lowers = false;
  if (r.Kind == CalcList::kNut) lowers = v.Nuts[static_cast<std::size_t>(r.Index)].RateV.Listed().value_or(0) < 0;
  const double now = lowers ? old - *e : old + *e;
  return CalcView{.Old = fmtFix(4, old),
                  .New = fmtFix(4, now),
                  .Diff = fmtFix(4, *e),
                  .Trend = now > old   ? "up"
                           : now < old ? "down"
                                       : ""};
}

Result<GSTView> gstEdit(App& app, const GSTRequest& r) {
  model::Data& d = *app.d;
  Work& w = *app.work;
  if (r.Field == GSTField::kOther) return Unexpected(MsgError("Unknown box"));
  auto value = model::ReadTyped(r.Value.Text);
  if (!value && value.error().Fault == model::TypedFault::kCommas) return Unexpected(MsgError(value.error().Text));
  if (!value) {
    GSTView v = gstView(d, w);
    v.Taken = false;
    return v;
  }
  const bool percent = r.Field == GSTField::kDiscount || r.Field == GSTField::kOutputPct;
  if (*value)
    if (auto out = model::OutOfRange(percent ? model::Range::kPercent : model::Range::kRate, **value))
      return Unexpected(MsgError(*out));
  if (r.Field == GSTField::kMarket) {
    w.Market = *value;
  } else {
    // The plant's own GST setting behind each box.
    static constexpr std::pair<GSTField, Number model::GSTSettings::*> kBoxes[] = {
        {GSTField::kFreight, &model::GSTSettings::Freight},
        {GSTField::kMiscAdd, &model::GSTSettings::MiscAdd},
        {GSTField::kDiscount, &model::GSTSettings::Discount},
        {GSTField::kMiscLess, &model::GSTSettings::MiscLess},
        {GSTField::kOutputPct, &model::GSTSettings::OutputPct}};
    model::GSTSettings& g = model::Own(d).GST;
    for (const auto& [field, setting] : kBoxes)
      if (field == r.Field) g.*setting = *value;
    if (Status s = save(app); !s) return Unexpected(s.error());
  }
  GSTView v = gstView(d, w);
  v.Taken = true;
  return v;
}

Result<Json> print(App& app) { return printOf(*app.d, *app.work); }

Result<Json> printChoice(App& app, const ChoiceRequest& r) {
  model::PrintChoice c = r.Choice;
  c.Cats.Create();  // an empty list is a choice: every category
  if (c.Area < 0 || c.Area > 3) c.Area = 0;
  app.d->Settings.Print = std::move(c);
  if (Status s = save(app); !s) return Unexpected(s.error());
  return Json(nullptr);
}

}  // namespace

std::string fmtFix(int n, double x) {
  if (!std::isfinite(x)) return "#DIV/0!";
  const std::string zeros(static_cast<std::size_t>(std::max(n, 0)), '0');
  if (std::abs(x) >= 1e15) {
    char sci[64];
    std::snprintf(sci, sizeof sci, "%.14e", std::abs(x));
    const std::string_view s(sci);
    const std::size_t e = s.find('e');
    std::string digits;
    for (char c : s.substr(0, e))
      if (c != '.') digits += c;
    const int exponent = std::atoi(sci + e + 1);
    digits.resize(static_cast<std::size_t>(std::max(exponent + 1, 1)), '0');
    return (x < 0 ? "-" : "") + digits + (n > 0 ? "." + zeros : std::string());
  }
  double r = model::RoundFmt(n, x);
  if (r == 0) r = 0;  // no negative zero
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", std::max(n, 0), r);
  return buf;
}

Result<Json> sharedTool(model::Data& d, const formula::Work& w, std::string_view name) {
  if (name == "costing") return ToJson(costingTool(d, w));
  if (name == "profile") return ToJson(profileTool(d, w));
  if (name == "matrix") {
    auto v = matrixTool(d, w);
    if (!v) return Unexpected(v.error());
    return ToJson(*v);
  }
  return Unexpected(MsgError("Unknown window"));
}

Json printChoiceOf(const model::Data& d) { return ToJson(PrintChoiceView{&d.Settings.Print}); }

Json printOf(model::Data& d, const Work& w) {
  const double total = formula::irTotal(w);
  if (!(total >= 99.95 && total <= 100.15)) return ToJson(PrintData{.Empty = true});
  return ToJson(printData(d, w));
}

std::vector<Route> ToolRoutes() {
  return {
      Get("/api/formulation/tool", tool, Need::kWork),
      Post("/api/formulation/shadowcalc", shadowCalc, Need::kWork),
      Post("/api/formulation/gst", gstEdit, Need::kWork),
      Get("/api/formulation/print", print, Need::kWork),
      Post("/api/formulation/printchoice", printChoice, Need::kData),
  };
}

}  // namespace zarn::server
