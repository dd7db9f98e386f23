// The print of the formula analysis screen: its data, its costing table and
// the print choice kept in the settings.
#include <string>
#include <string_view>
#include <vector>

#include "formula/analysis.h"
#include "formula/costing.h"
#include "model/ingredients.h"
#include "server/api_analysis_parts.h"
#include "server/api_session.h"
#include "server/api_tools.h"
#include "server/api_tools_parts.h"
#include "server/data_fields.h"
#include "server/persist.h"

namespace zarn::server::analysis {
namespace {

struct ChoiceRequest {
  model::AnalysisPrintChoice Choice{};
};

template <class F>
void Fields(ChoiceRequest& r, F&& f, Wire) {
  dataFields(r.Choice, f);
}

// ---- print data ----

// The rows of a print are the formulation print's; an analysis has no limits,
// so its nutrients' minimum and maximum stay empty.
using tools::PrintIng;
using tools::PrintNut;
using tools::TilesView;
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
  bool Complete = false;
  TilesView Tiles{};
  std::vector<PrintQuality> Quality{};
  std::vector<AnCost> CostTable{};
  ChoiceView Choice{};
  std::vector<std::string> Categories{};
  std::optional<double> CostKg{}, CostBatch{};
};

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
  dataFields(*r.Choice, f);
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
  f("complete", r.Complete, kAlways);
  f("tiles", r.Tiles, kAlways);
  f("quality", r.Quality, kAlways);
  f("costTable", r.CostTable, kAlways);
  f("choice", r.Choice, kAlways);
  f("categories", r.Categories, kAlways);
  f("costKg", r.CostKg, kOmitEmpty);
  f("costBatch", r.CostBatch, kOmitEmpty);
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
                .Complete = v.Complete,
                .Tiles = {v.Costing.Material, v.Costing.Foh, zero(w.Market), v.Costing.Savings.value_or(0),
                          v.Costing.Total},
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

std::vector<Route> printRoutes() {
  return {
      Get("/api/analysis/print", apiAnalPrint, Need::kAnal),
      Post("/api/analysis/printchoice", apiAnalPrintChoice, Need::kData),
  };
}

}  // namespace zarn::server::analysis
