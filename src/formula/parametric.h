// Parametric runs and candidate comparisons: one to three limits or rates
// stepped over five values, or two to five candidate ingredients tried in
// turn, one formulation of a copy of the work per step. The work itself is
// never changed.
#ifndef ZARN_FORMULA_PARAMETRIC_H_
#define ZARN_FORMULA_PARAMETRIC_H_

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/error.h"
#include "formula/work.h"
#include "model/data.h"

namespace zarn::formula {

inline constexpr int kSteps = 5;
inline constexpr std::size_t kMaxCands = 5;

// One parameter. JSON keys: kind, code, bound, start, step.
struct Param {
  std::string Kind{};   // "ing" (ingredient limit), "nut" (nutrient limit) or "rate"
  std::int64_t Code = 0;
  std::string Bound{};  // "min" or "max"; ignored for "rate"
  double Start = 0;
  double Step = 0;
};

// The result of one formulation of a run. JSON keys: values, feasible,
// violations (left out when empty), ir, nut, material, total.
struct ParamStep {
  std::vector<Number> Values{};  // the parameters' values (a candidate run: its rate)
  bool Feasible = false;
  std::vector<Violation> Violations{};
  model::Dict<double> IR{};   // key "ir": the ingredients that got an IR
  model::Dict<double> Nut{};  // every selected nutrient's value
  double Material = 0;        // material cost per bag
  double Total = 0;           // IR total
};

// "<name> - Rate / Kg", "<name> - Maximum" or "<name> - Minimum".
std::string Label(const model::Data& d, const Param& p);

// The five values start + k x step, rounded to 10 decimals. Fails with
// "Please enter the Start Value and the Step Value" when start or step is not
// finite, "The Step Value cannot be 0" for a zero step.
[[nodiscard]] Result<std::array<double, kSteps>> Values(const Param& p);

// Refuses a parameter that names nothing in the work, has no bound, or whose
// values leave the range of an ingredient limit (0 to 100) or a rate (>= 0).
[[nodiscard]] Status check(const model::Data& d, const Work& w, const Param& p,
                           const std::array<double, kSteps>& values);

// The work's current value of the parameter; none when it names nothing.
Number Current(const Work& w, const Param& p);

// Sets the field that Current reads.
void apply(Work& w, const Param& p, Number value);

// Five rows of values, one per step, one value per parameter.
[[nodiscard]] Result<std::vector<std::vector<double>>> ParamPlan(const model::Data& d, const Work& w,
                                                                 const std::vector<Param>& params);

// Formulates a copy of the work for each row of the plan.
[[nodiscard]] Result<std::vector<ParamStep>> Parametric(const model::Data& d, const Work& w,
                                                        const std::vector<Param>& params);

// The work as it stands, without formulating.
ParamStep ParamBase(const model::Data& d, const Work& w, const std::vector<Param>& params);

// Refuses fewer than 2 or more than 5 candidates, unknown or repeated
// ingredients, missing or negative rates and limits outside 0 to 100.
[[nodiscard]] Status CandCheck(const model::Data& d, const std::vector<Cand>& cands);

// One formulation per candidate, with that candidate in (keeping its place
// when it is in the work, else appended) and the other candidates out.
[[nodiscard]] Result<std::vector<ParamStep>> Evaluate(const model::Data& d, const Work& w,
                                                      const std::vector<Cand>& cands);

// A number for messages: six decimals without trailing zeros (12.5, 100, 0).
std::string g(double x);

// x rounded to n decimals, halves away from zero.
double roundTo(int n, double x);

}  // namespace zarn::formula

#endif  // ZARN_FORMULA_PARAMETRIC_H_
