// The tool windows of the formulation: costing, the previous ration, the
// matrix and the complete profile, and the one route that opens every window.
// The shadow prices, the GST view and the print have files of their own.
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
#include "server/api_tools_parts.h"
#include "server/api_saving.h"
#include "server/api_session.h"
#include "server/persist.h"

namespace zarn::server {
namespace tools {
namespace {

// ---- requests ----

enum class ToolName { kOther, kCosting, kPrevious, kMatrix, kProfile, kShadow, kGST };

struct ToolQuery {
  ToolName Name = ToolName::kOther;
};

std::span<const Word<ToolName>> Words(ToolName, Wire) {
  using enum ToolName;
  static constexpr Word<ToolName> kWords[] = {{kCosting, "costing"}, {kPrevious, "previous"}, {kMatrix, "matrix"},
                                              {kProfile, "profile"}, {kShadow, "shadow"},     {kGST, "gst"}};
  return kWords;
}

template <class F>
void Fields(ToolQuery& r, F&& f, Wire) {
  f("name", r.Name, kAlways);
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

}  // namespace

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

namespace {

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
      return gstWindow(d, w);
    case ToolName::kOther:
      break;
  }
  return Unexpected(MsgError("Unknown window"));
}

}  // namespace
}  // namespace tools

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
  using namespace tools;
  if (name == "costing") return ToJson(costingTool(d, w));
  if (name == "profile") return ToJson(profileTool(d, w));
  if (name == "matrix") {
    auto v = matrixTool(d, w);
    if (!v) return Unexpected(v.error());
    return ToJson(*v);
  }
  return Unexpected(MsgError("Unknown window"));
}

std::vector<Route> ToolRoutes() {
  std::vector<Route> all = {Get("/api/formulation/tool", tools::tool, Need::kWork)};
  for (auto list : {tools::shadowRoutes, tools::gstRoutes, tools::printRoutes})
    for (Route& r : list()) all.push_back(std::move(r));
  return all;
}

}  // namespace zarn::server
