// Least-cost formulation: the linear programme of a work, its solution written
// back as inclusion rates, and the judgement of the result (violated limits,
// previous ration, sensitivity, pelleting factors, cost drivers).
//
// The programme: one column per ingredient (at least 50 columns; the extra
// ones are fixed at 0), the cost of 50 kg of feed as objective, row 0 the
// total of 100 %, row j+1 the j-th selected nutrient.
#ifndef ZARN_FORMULA_LEASTCOST_H_
#define ZARN_FORMULA_LEASTCOST_H_

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/error.h"
#include "formula/work.h"
#include "lp/simplex.h"
#include "model/data.h"

namespace zarn::formula {

// "No limit" for a nutrient row.
inline constexpr double kNoMin = -2000;
inline constexpr double kNoMax = 55000;
// Least number of columns of the programme.
inline constexpr std::size_t kMinColumns = 50;

// Formulates the work: records Prev, refreshes a loaded ration, solves, writes
// each IR back (also after an infeasible solve: the phase-1 end point), sets
// Solved (and Reformulated for a saved ration), rebuilds Sens after an optimal
// solve and judges the result. Fails with the message "Please select
// ingredients first" for a work without ingredients (the work is then
// unchanged), and with the solver's error for a malformed problem.
// An infeasible result is an outcome with violations, not an error.
[[nodiscard]] Result<Outcome> Formulate(const model::Data& d, Work& w);

// The linear programme of the work.
lp::Problem problem(const model::Data& d, const Work& w);

// Bounds of the nutrient at position row of w.Nuts, with the ratio rules: a
// ratio in use on it replaces its limits, and the source of a ratio in use is
// held at its lower bound.
std::pair<double, double> NutBounds(const model::Data& d, const Work& w, std::size_t row);

// The sensitivity figures of an optimal solve of problem(d, w).
Sens sensitivity(const Work& w, const lp::Problem& p, const lp::Result& r);

// The ration's value of one nutrient: the saved value of a loaded ration, else
// the mean of the profile values weighted by IR.
double Value(const model::Data& d, const Work& w, std::int64_t code);

// Dependent value / source value of the ration (0 when the source value is 0).
double ActualRatio(const model::Data& d, const Work& w, const model::Ratio& r);

// The limits the ration misses, nutrient by nutrient in the work's order.
std::vector<Violation> Check(const model::Data& d, const Work& w);

// A digest of everything the solver is given: selection, limits, ratios,
// rates and profile values, as problem(d, w) builds them; the order of the
// rows on the screen does not count.
std::uint64_t InputsKey(const model::Data& d, const Work& w);

// The result on the work no longer answers its inputs: it was formulated, and
// a limit, ratio, rate, value or the selection has changed since.
bool Stale(const model::Data& d, const Work& w);

// Limits that contradict each other, so that no ration can meet them all
// whatever the ingredients carry. They are accepted as typed (the solver keeps
// the minimum of a row whose minimum lies above its maximum), and named here so
// that the screens can say which limit contradicts which.
struct Conflict {
  enum class On { kNut, kIng, kTotal } Kind = On::kNut;
  std::int64_t Code = 0;  // the nutrient or ingredient; 0 for the totals
  std::string Text{};     // "CP: Min 25 is above Max 20, so no ration can meet both."
};

// In this order: nutrients whose Min lies above their Max (without a ratio in
// use, which replaces their limits), ingredients whose Min lies above their Max
// or above 100 %, ingredient minimums adding up to more than 100 %, ingredient
// maximums adding up to less than 100 %.
std::vector<Conflict> Conflicts(const model::Data& d, const Work& w);

// A limit as typed, for messages: up to four decimals, trailing zeros dropped.
std::string LimitText(double v);

// "=> Phosphorus x 2.0000": relation sign, source name, factor.
std::string RelationText(const model::Ratio& r);

// Pellet quality, press capacity and abrasiveness of the ration.
std::array<Quality, 3> Qualities(const model::Data& d, const Work& w);

// The ingredients whose maximum holds the cost up, largest saving first;
// nothing when the shadow prices no longer apply (ShadowReady). An ingredient
// counts when it sits at its maximum with a negative reduced cost; its saving
// is what raising that maximum by 1 % (to at most 100) saves per 50 kg, found
// by solving again, so it never exceeds the reduced cost and is never the
// marginal rate stretched beyond its range. A maximum whose raise saves
// nothing is not listed.
std::vector<Driver> Drivers(const model::Data& d, const Work& w);

// |a - b| <= 1e-8 x max(|a|, |b|, 1).
bool AtLimit(double a, double b);

// The sum of the ingredients' profile values for one nutrient x IR / 100;
// helper shared with the solutions finder.
double nutrientSum(const model::Data& d, const Work& w, std::int64_t code);

}  // namespace zarn::formula

#endif  // ZARN_FORMULA_LEASTCOST_H_
