// The print of the formulation: its data and the print choice kept in the
// settings.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/path.h"
#include "formula/costing.h"
#include "formula/leastcost.h"
#include "formula/shadow.h"
#include "model/ingredients.h"
#include "model/nutrient_order.h"
#include "server/api_saving.h"
#include "server/api_session.h"
#include "server/api_tools_parts.h"
#include "server/data_fields.h"
#include "server/persist.h"

namespace zarn::server {
namespace tools {
namespace {

struct ChoiceRequest {
  model::PrintChoice Choice{};
};

template <class F>
void Fields(ChoiceRequest& r, F&& f, Wire) {
  dataFields(r.Choice, f);
}

// ---- the print data ----

struct PrintCost {
  std::string Label{}, Kind{};
  std::optional<double> Amount{}, Pct{};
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

std::vector<Route> printRoutes() {
  return {
      Get("/api/formulation/print", print, Need::kWork),
      Post("/api/formulation/printchoice", printChoice, Need::kData),
  };
}

}  // namespace tools

using formula::Work;
using tools::PrintChoiceView;
using tools::PrintData;
using tools::printData;

Json printChoiceOf(const model::Data& d) { return ToJson(PrintChoiceView{&d.Settings.Print}); }

Json printOf(model::Data& d, const Work& w) {
  const double total = formula::irTotal(w);
  if (!(total >= 99.95 && total <= 100.15)) return ToJson(PrintData{.Empty = true});
  return ToJson(printData(d, w));
}

}  // namespace zarn::server
