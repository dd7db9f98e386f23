// The GST view of the formulation: the cost of the ration with and without
// GST, its boxes of the plant's GST settings, and its print.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "formula/costing.h"
#include "model/plants.h"
#include "model/prices.h"
#include "model/typed.h"
#include "server/api_session.h"
#include "server/api_tools_parts.h"
#include "server/persist.h"

namespace zarn::server::tools {
namespace {

// Works out the GST figures of the open formulation and applies edits to the boxes behind them.
// gstView takes the sums from formula::Balance and formula::Output and fills two forms side by
// side: formatted text for the window and plain numbers under Print. gstEdit reads one typed box,
// stores it in the work's market rate or in the plant's GST settings, then answers with the whole
// view built anew. gstWindow gives the same view as JSON without an edit, and the Fields overloads
// fix the names each struct has on the wire.
enum class GSTField { kOther, kMarket, kFreight, kMiscAdd, kDiscount, kMiscLess, kOutputPct };

struct GSTRequest {
  GSTField Field = GSTField::kOther;
  TextOrNumber Value{};
};

std::span<const Word<GSTField>> Words(GSTField, Wire) {
  using enum GSTField;
  // kOther has no word here, so it is left to mean that no known box was named; gstEdit refuses it
  // before reading the value.
  static constexpr Word<GSTField> kWords[] = {{kMarket, "market"},     {kFreight, "freight"},
                                              {kMiscAdd, "miscAdd"},   {kDiscount, "discount"},
                                              {kMiscLess, "miscLess"}, {kOutputPct, "outputPct"}};
  return kWords;
}

template <class F>
void Fields(GSTRequest& r, F&& f, Wire) {
  f("field", r.Field, kAlways);
  f("value", r.Value, kAlways);
}

// A window row, built only for an ingredient whose IR is set. Its figures are text, and a figure
// of 0 is an empty string.
struct GSTLine {
  std::int64_t Code = 0;
  std::string Name{}, IR{}, Weight{}, WO{}, GST{}, Amount{}, Inc{}, CostBag{}, GSTBag{};
};
struct GSTTotals {
  std::string IR{}, Weight{}, CostBag{}, GSTBag{};
};
struct SavingLine {
  std::string Name{}, Value{};
  // Set on the last line, Savings, and left out of the JSON for the others.
  std::optional<std::int64_t> Sign{};
};
struct GSTCalc {
  std::string Market{}, Discount{}, DiscountAmt{}, Freight{}, MiscLess{}, MiscAdd{}, NetWO{}, NetInc{}, OutputPct{},
      Output{};
};
// A print row, built for each ingredient of the work, even one without an IR, so Print.Rows can be
// longer than the window's Rows.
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
  // The seven figures of GSTView::Savings in the same order but without names, so the position
  // alone tells which is which.
  std::vector<double> Savings{};
  // The ten figures of GSTCalc in its member order; a setting that is not set stays unset here
  // instead of becoming 0.
  std::vector<Number> Calc{};
};
struct GSTView {
  std::vector<GSTLine> Rows{};
  GSTTotals Totals{};
  std::vector<SavingLine> Savings{};
  GSTCalc Calc{};
  std::string Name{}, Currency{};
  GSTPrint Print{};
  // Absent in a view that follows no edit, true once a value is stored, false when the typed text
  // could not be read and nothing changed.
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
  // From here on the row's keys start with capitals, unlike code, name and ir; a reader of the
  // print must match them exactly.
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
  // Figures that are not set count as 0, so an unfinished formulation still gets a view.
  const double batch = zero(w.Batch), bag = zero(w.Bag), market = zero(w.Market);
  GSTView out{.Name = w.Name, .Currency = currencyOf(d).Symbol};
  double totalIR = 0, totalWeight = 0;
  std::size_t next = 0;  // the balance's rows are the ingredients with an IR, in order
  for (const formula::Ing& i : w.Ings) {
    const double ir = zero(i.IR), rate = zero(i.Rate);
    GSTPrintRow p{.Code = i.Code, .Name = shownName(w, i.Name, ingName(d, i.Code)), .IR = i.IR};
    // A batch of 1000 with an IR of 25 gives a weight of 250.
    p.Weight = batch * ir / 100;
    p.WO = rate;
    p.GST = formula::GSTPct(d, i.Code);
    // A rate of 80 at 17 percent gives an Amount of 13.6 and an Inc of 93.6; with an IR of 25 and
    // a bag of 50, Cost is 1170 and GSTBag is 170.
    p.Amount = p.GST * rate / 100;
    p.Inc = rate + p.Amount;
    p.Cost = p.Inc * ir / 100 * bag;
    p.GSTBag = p.Amount * ir / 100 * bag;
    // next moves only for an ingredient with an IR, which keeps each balance row beside its own
    // ingredient. The size test keeps the index inside the balance's rows.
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
    // Moved only now, because the window row above still reads the name and weight from p.
    out.Print.Rows.push_back(std::move(p));
  }
  // Totals show a 0 as a number, where the rows above leave it empty.
  out.Totals = {fmtFix(3, totalIR), fmtFix(3, totalWeight), fmtFix(3, b.CostGST), fmtFix(3, b.Input)};
  // The order must match kSavingNames, and Savings must stay last because Sign is put on the last
  // line. A new figure also needs the loop's count of 7 raised.
  const double savings[] = {b.CostGST, b.Overheads, market, b.Output, b.Input, b.Payable, b.Savings};
  constexpr std::string_view kSavingNames[] = {"Cost/Bag INC GST", "Over Heads",       "Market Rate", "Output GST",
                                               "Input GST",        "GST Diff/Payable", "Savings"};
  for (std::size_t k = 0; k < 7; ++k) out.Savings.push_back({std::string(kSavingNames[k]), fmtFix(3, savings[k])});
  out.Savings.back().Sign = b.Sign;
  // Settings taken straight from the plant are empty when not set, while calculated figures are
  // written even when 0.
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
  // Keep this order in step with GSTCalc, since the list carries no names.
  out.Print.Calc = {market,    g.Discount, o.Discount, o.Freight,   g.MiscLess,
                    g.MiscAdd, o.NetWO,    o.Net,      g.OutputPct, o.Output};
  return out;
}

// Checks the box, the text and the range before it stores anything, so a refused value leaves the
// work and the settings as they were.
Result<GSTView> gstEdit(App& app, const GSTRequest& r) {
  model::Data& d = *app.d;
  Work& w = *app.work;
  if (r.Field == GSTField::kOther) return Unexpected(MsgError("Unknown box"));
  auto value = model::ReadTyped(r.Value.Text);
  // A fault over commas is refused with its message. Other unreadable text is answered with the
  // unchanged view and taken false.
  if (!value && value.error().Fault == model::TypedFault::kCommas) return Unexpected(MsgError(value.error().Text));
  if (!value) {
    GSTView v = gstView(d, w);
    v.Taken = false;
    return v;
  }
  const bool percent = r.Field == GSTField::kDiscount || r.Field == GSTField::kOutputPct;
  // An empty value skips the range check and is stored as not set, which clears the box.
  if (*value)
    if (auto out = model::OutOfRange(percent ? model::Range::kPercent : model::Range::kRate, **value))
      return Unexpected(MsgError(*out));
  // The market rate belongs to the open work and is not saved here; the other boxes are plant
  // settings and go through save.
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

}  // namespace

Json gstWindow(const model::Data& d, const Work& w) { return ToJson(gstView(d, w)); }

// gstEdit dereferences both app.d and app.work without a test, so the route has to keep asking for
// Need::kWork.
std::vector<Route> gstRoutes() { return {Post("/api/formulation/gst", gstEdit, Need::kWork)}; }

}  // namespace zarn::server::tools
