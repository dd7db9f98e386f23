/*
 * Turns the sensitivity rows stored in the work into prices per kg and savings per bag, without
 * solving anything. Explain converts each ingredient's row to a price range and then tests it for
 * each list separately. Nutrients follow in two passes, where nutRow states a limit either in its
 * own unit or as a ratio factor.
 */
#include "formula/shadow.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "formula/internal.h"
#include "formula/leastcost.h"
#include "model/ingredients.h"
#include "model/nutrient_order.h"
#include "model/prices.h"

namespace zarn::formula {

namespace {

// A cost of 1 % of the objective's feed is the cost of kObjectiveKg / 100 kg.
constexpr double kKgPer1Pct = kObjectiveKg / 100;

// A plain number: finite and not below 0.
bool plain(double x) { return std::isfinite(x) && x >= 0; }

std::string ingName(const model::Data& d, std::int64_t code) {
  const model::Ingredient* i = model::NamedIngredient(d, code);
  return i ? std::string(trim(i->Name)) : std::string();
}

// Ratios count whether or not they are in use. A blank name is turned away first so that it cannot
// match a blank source.
bool isAnySource(const Work& w, std::string_view name) {
  if (trim(name).empty()) return false;
  for (const model::Ratio& r : w.Ratios)
    if (same(r.Source, name)) return true;
  return false;
}

// The row of one side of a nutrient, or nothing.
std::optional<ShadowNut> nutRow(const Work& w, std::int64_t code, const std::string& name, bool maxSide,
                                const lp::ConRow& c) {
  if (isAnySource(w, name) || c.Shadow == 0) return std::nullopt;
  ShadowNut row{.Code = code, .Name = name, .MaxSide = maxSide};
  double low = c.RHS - c.Dec, high = c.RHS + c.Inc;
  const model::Ratio* r = firstRatio(w, name);
  if (r && r->Use) {
    const double t = model::RoundFmt(4, r->Factor.value_or(0));
    // Dividing the range by the source turns it back into factors: with factor 2 and source 0.5
    // the limit is 1, and a low end of 0.8 becomes 1.6.
    const double source = c.RHS / t;  // the source's value that the limit multiplies
    row.Kind = ShadowKind::kRatio;
    row.Property = RelationText(*r);
    row.Low = low / source;
    row.High = high / source;
    row.Set = t;
    row.Source = c.Final / t;
  } else {
    row.Kind = maxSide ? ShadowKind::kMax : ShadowKind::kMin;
    row.Property = maxSide ? "Max Limit" : "Min Limit";
    row.Low = low;
    row.High = high;
    row.Set = c.RHS;
  }
  row.Rate = PerBag(w, maxSide ? c.Shadow : std::abs(c.Shadow));
  return row;
}

}  // namespace

// 1 % of 50 kg is 0.5 kg, so 5 per 1 % becomes 10 per kg.
double PerKg(double per1pct) { return per1pct / kKgPer1Pct; }

double PerBag(const Work& w, double per50kg) { return per50kg * w.Bag.value_or(0) / kObjectiveKg; }

Shadow Explain(model::Data& d, const Work& w) {
  Shadow out;
  if (!w.Sens) return out;
  for (const Ing& g : w.Ings) {
    auto it = w.Sens->Ings.find(g.Code);
    if (it == w.Sens->Ings.end()) continue;
    const lp::VarRow& v = it->second;
    ShadowIng row{.Code = g.Code, .Name = ingName(d, g.Code), .Rate = finite(g.Rate.value_or(0))};
    const double centre = PerKg(v.Coef);
    row.Low = centre - PerKg(v.Dec);
    row.High = centre + PerKg(v.Inc);
    // A negative, infinite or NaN entry price is not one a rate could fall to, so it gets no row.
    if (!g.IR && plain(row.Low)) out.Rejected.push_back(row);
    if (v.Reduced == 0) out.Ranges.push_back(row);
    // Keeps an unused ingredient with a minimum of 0 from being listed as held there.
    if (v.Final == 0) continue;
    // A positive reduced cost means that more of the ingredient raises the cost, so lowering its
    // minimum saves. The sign also puts an ingredient with equal limits in one list only.
    if (g.Min && AtLimit(v.Final, *g.Min) && v.Reduced > 0) {
      ShadowIng held = row;
      held.Saving = PerBag(w, v.Reduced);
      held.Limit = *g.Min;
      out.MinRows.push_back(std::move(held));
    }
    if (g.Max && AtLimit(v.Final, *g.Max) && v.Reduced < 0) {
      ShadowIng held = row;
      held.Saving = PerBag(w, -v.Reduced);
      held.Limit = *g.Max;
      out.MaxRows.push_back(std::move(held));
    }
  }

  std::vector<const Nut*> nuts;
  for (const Nut& n : w.Nuts) nuts.push_back(&n);
  model::SortByNutrientOrder(d, nuts, [](const Nut* n) { return n->Code; });
  for (bool maxSide : {true, false}) {
    const model::Dict<lp::ConRow>& sides = maxSide ? w.Sens->Max : w.Sens->Min;
    for (const Nut* n : nuts) {
      auto it = sides.find(n->Code);
      if (it == sides.end()) continue;
      if (auto row = nutRow(w, n->Code, nutName(d, n->Code), maxSide, it->second)) out.Nuts.push_back(std::move(*row));
    }
  }
  return out;
}

}  // namespace zarn::formula
