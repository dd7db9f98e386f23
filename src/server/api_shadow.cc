// The shadow prices window of the formulation and its calculator of the cost
// of a changed limit.
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "formula/leastcost.h"
#include "formula/shadow.h"
#include "lp/ranging.h"
#include "model/typed.h"
#include "server/api_formulation.h"
#include "server/api_session.h"
#include "server/api_tools_parts.h"

namespace zarn::server::tools {
namespace {

// A price above this, per kg, stands for no limit at all.
constexpr double kNoPriceLimit = 20000;
// A nutrient limit's range end this far out stands for no limit.
constexpr double kNoLimitEnd = lp::kUnlimited / 2;

// kOther has no word in the table below, and calcChange refuses it as an unknown list.
enum class CalcList { kOther, kMax, kMin, kNut };

// Index is the row, counted from 0, in the list that Kind names. Its start value of -1 lies
// outside every list, so calcChange refuses it.
struct CalcRequest {
  CalcList Kind = CalcList::kOther;
  std::int64_t Index = -1;
  TextOrNumber Value{};
};

std::span<const Word<CalcList>> Words(CalcList, Wire) {
  using enum CalcList;
  static constexpr Word<CalcList> kWords[] = {{kMax, "max"}, {kMin, "min"}, {kNut, "nut"}};
  return kWords;
}
template <class F>
void Fields(CalcRequest& r, F&& f, Wire) {
  f("kind", r.Kind, kAlways);
  f("index", r.Index, kAlways);
  f("value", r.Value, kAlways);
}

// A result that is not finite becomes the text "#DIV/0!" with 0 as its number, so no infinity or
// NaN reaches the answer.
ShVal shown(double x) { return std::isfinite(x) ? ShVal{x, {}} : ShVal{0, "#DIV/0!"}; }

// The low end of a price range: below 0 it is shown as "-".
ShVal priceLow(double x) {
  // This test comes first because NaN fails every comparison and would otherwise pass through as a
  // number. A price of -0.5 then gives "-", while 0 stays 0.
  if (!std::isfinite(x)) return {0, "#DIV/0!"};
  if (x < 0) return {0, "-"};
  return {x, {}};
}
// The high end of a price range: beyond any real price it is shown as "∞".
ShVal priceHigh(double x) {
  if (!std::isfinite(x)) return {0, "#DIV/0!"};
  // Exactly 20000 is still shown as a price. An infinite value never gets here, so it reads
  // "#DIV/0!" and not "∞".
  if (x > kNoPriceLimit) return {0, "∞"};
  return {x, {}};
}
// An end of a nutrient limit's range: none at all is shown as "∞" or "-∞".
ShVal limitEnd(double x) {
  if (!std::isfinite(x)) return {0, "#DIV/0!"};
  // The bound is half of kUnlimited, so an end still counts as unlimited when arithmetic has moved
  // it somewhat off the full value.
  if (x >= kNoLimitEnd) return {0, "∞"};
  if (x <= -kNoLimitEnd) return {0, "-∞"};
  return {x, {}};
}

// Keeps each figure twice: as a value for calcChange to reckon with, and as the text for the
// table.
ShIngRow heldRow(const formula::ShadowIng& g) {
  ShIngRow row{.Code = g.Code, .Name = g.Name, .Saving = shown(g.Saving), .Limit = shown(g.Limit)};
  row.A = row.Saving.String();
  row.B = row.Limit.String();
  return row;
}

}  // namespace

// Serves the calculator as well as the window. shadowCalc builds the view again and finds the
// chosen row by its position, so the order of the lists must be the same for the same work.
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
    // The ends go through limitEnd, where an open end becomes a sign. Set and Rate are plain
    // figures and go through shown.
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

namespace {

// None stands for a blank entry: there is nothing to work out, and the texts stay empty.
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
  // With a result, Trend is sent even when empty, because "" then means that the cost does not
  // change. Without a result it is left out.
  f("trend", r.Trend, r.None ? kOmitEmpty : kAlways);
}

// The change of the cost per bag when the chosen limit becomes w.
Result<double> calcChange(const ShadowView& v, const CalcRequest& r, double w) {
  constexpr std::string_view kSame = "No Change Found in Set Limit";
  if (r.Kind == CalcList::kMax || r.Kind == CalcList::kMin) {
    // MaxRows and MinRows hold the same type of row, so one path serves both and just the sign
    // differs at the end.
    const auto& rows = r.Kind == CalcList::kMax ? v.MaxRows : v.MinRows;
    if (r.Index < 0 || r.Index >= static_cast<std::int64_t>(rows.size()))
      return Unexpected(MsgError("Please select an ingredient"));
    const ShIngRow& row = rows[static_cast<std::size_t>(r.Index)];
    const double limit = row.Limit.Listed().value_or(0), saving = row.Saving.Listed().value_or(0);
    if (w == limit) return Unexpected(MsgError(std::string(kSame)));
    // With a saving of 2 and a limit moved from 10 to 12, a maximum gives 2 * (10 - 12) = -4 and a
    // minimum gives 4: loosening the first lowers the cost, tightening the second raises it.
    return r.Kind == CalcList::kMax ? saving * (limit - w) : -saving * (limit - w);
  }
  if (r.Kind != CalcList::kNut) return Unexpected(MsgError("Unknown list"));
  if (r.Index < 0 || r.Index >= static_cast<std::int64_t>(v.Nuts.size()))
    return Unexpected(MsgError("Please select a nutrient"));
  const ShNutRow& row = v.Nuts[static_cast<std::size_t>(r.Index)];
  const double set = row.SetV.Listed().value_or(0);
  if (w == set) return Unexpected(MsgError(std::string(kSame)));
  // The rate holds inside the range alone, so a limit beyond either end is refused. An end without
  // a listed value sets no bound.
  if (auto low = row.LowV.Listed(); low && w < *low)
    return Unexpected(MsgError("Decrease is Greater than Allowable Decrease"));
  if (auto high = row.HighV.Listed(); high && w > *high)
    return Unexpected(MsgError("Increase is Greater than Allowable Increase"));
  const double rate = row.RateV.Listed().value_or(0);
  // A ratio row's limit is a factor of the source's value.
  const double unit = row.Kind == formula::ShadowKind::kRatio ? row.Source : 1;
  // The sign of the rate is taken out here and put back by shadowCalc. From 10 to 12 with a unit
  // of 1, a rate of 3 gives 2 * 3 = 6 and a rate of -3 gives -2 * -3 = 6; the caller adds the
  // first and subtracts the second.
  return rate > 0 ? (w - set) * unit * rate : (set - w) * unit * rate;
}

Result<CalcView> shadowCalc(App& app, const CalcRequest& r) {
  const Work& w = *app.work;
  if (!formula::ShadowReady(w)) return Unexpected(MsgError(kNoShadow));
  const ShadowView v = shadowView(*app.d, w);
  auto value = typedNumber(r.Value, "Only Numbers Allowed");
  if (!value) return Unexpected(value.error());
  // A blank entry answers before the list and the row are looked at, so it is no error even with
  // nothing selected.
  if (!*value) return CalcView{.None = true};
  if (auto out = model::OutOfRange(model::Range::kValue, **value)) return Unexpected(MsgError(*out));
  const double old = formula::materialCost(w);
  auto e = calcChange(v, r, **value);
  if (!e) return Unexpected(e.error());
  // A rate below 0 lowers the cost as the limit rises.
  bool lowers = false;
  // calcChange has already refused an index outside the list, so the row exists. This step has to
  // stay after it.
  if (r.Kind == CalcList::kNut) lowers = v.Nuts[static_cast<std::size_t>(r.Index)].RateV.Listed().value_or(0) < 0;
  const double now = lowers ? old - *e : old + *e;
  // The trend compares the unrounded costs. A rise of 0.00001 on 50 shows 50.0000 both times, yet
  // the trend is "up".
  return CalcView{.Old = fmtFix(4, old),
                  .New = fmtFix(4, now),
                  .Diff = fmtFix(4, *e),
                  .Trend = now > old   ? "up"
                           : now < old ? "down"
                                       : ""};
}

}  // namespace

// shadowCalc reads app.work and app.d without testing them and relies on Need::kWork for both.
std::vector<Route> shadowRoutes() { return {Post("/api/formulation/shadowcalc", shadowCalc, Need::kWork)}; }

}  // namespace zarn::server::tools
