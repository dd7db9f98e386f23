// The infeasibility solutions finder: for one violated nutrient or ratio of an
// infeasible formulation, how far the nutrient is from its limit, how far it
// could get, which limits stand in the way, and a ranked list of single
// changes (raise an ingredient's maximum, lower its minimum, add a database
// ingredient), each worked out with the solver.
#ifndef ZARN_FORMULA_SOLUTIONS_H_
#define ZARN_FORMULA_SOLUTIONS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "formula/work.h"
#include "lp/simplex.h"
#include "model/data.h"

namespace zarn::formula {

// The limit a possible change moves: an ingredient's maximum raised, its
// minimum lowered, or a database ingredient added.
enum class Lever { kMax, kMin, kAdd };

// What a change would do, best first: the formula becomes feasible; the
// nutrient meets its limit once the other unmet limits are set aside; it meets
// it once the tied ones are set aside too; it does not help; it cannot get
// there; there is no limit to move.
enum class Verdict { kFeasible, kMeets, kTied, kNoFix, kCannot, kNoLimit };

// One possible change.
struct Source {
  std::int64_t Code = 0;
  std::string Name{};  // database name, trimmed
  double Content = 0;  // its profile value of the nutrient
  Number Rate{};
  double IR = 0;       // inclusion in the solver's end point (0 for the database)
  Number Min{};        // lower bound when above 0
  Number Max{};        // upper bound when below 100
  bool AtMax = false;
  bool AtMin = false;
  formula::Lever Lever = formula::Lever::kMax;
  Verdict Fix = Verdict::kFeasible;
  Number Limit{};       // the new maximum or minimum
  Number Need{};        // lever "add": the least inclusion that does the job
  Number NewIR{};       // kFeasible: its inclusion in the new least-cost formula
  Number Cost{};        // kFeasible: material cost per bag of that formula
  Number Reach{};       // kCannot: the nutrient's best value with the lever fully open
};

// The answer.
struct Solutions {
  std::int64_t Code = 0;
  std::string Name{};
  std::string Unit{};
  std::string Kind{};   // as asked: "min", "max" or "ratio"
  std::string Ratio{};  // kind "ratio": the relation text
  bool More = false;    // the nutrient must rise
  double Target = 0;
  double Value = 0;     // the nutrient in the solver's end point
  Number Reach{};       // the best value reachable with the limits as they are
  std::optional<Verdict> ReachIn{};  // kMeets or kTied when Reach needed further limits set aside
  bool Alone = false;     // Reach set aside only this nutrient's own limit
  std::vector<std::string> Others{};
  std::vector<std::string> Tied{};
  bool Feasible = false;  // the solver meets every limit; nothing else is filled
  // Limits that contradict each other and stand before any single change: the
  // nutrient's own Min above its Max, or ingredient limits that cannot make
  // 100 % (Conflicts). Nothing else is filled.
  std::string Conflict{};
  std::vector<Source> Sources{};
  std::vector<Source> Holding{};
  std::vector<Source> Database{};
};

// Works out the solutions for the nutrient with this code and the violation
// kind asked about. The work is not changed. Fails with the messages "Please
// select ingredients first", "Please select Formulate first" (a loaded ration
// not formulated yet), "This nutrient is no longer in the formulation.", "The
// solutions could not be worked out (<status>)." when the solver answers
// unbounded or iteration limit, and with the solver's size errors.
[[nodiscard]] Result<Solutions> FindSolutions(const model::Data& d, const Work& w, std::int64_t code,
                                              std::string_view kind);

// Used within the engine.

// Rounds a new maximum up for the user: step 0.01 from 10, else 0.001; the
// smallest multiple of the step not below x + 1e-7, at most 100.
double up(double x);

// Rounds a new minimum down: the largest multiple of the step not above
// x - 1e-7, at least 0.
double down(double x);

// Orders by verdict, best first (stable) and keeps the first n; with keepOrder the kept ones
// go back into their original order.
std::vector<Source> pick(std::vector<Source> list, std::size_t n, bool keepOrder);

// A copy of the problem without the given rows.
lp::Problem without(const lp::Problem& p, const std::vector<int>& rows);

// A copy of the problem with one more column (one entry per row).
lp::Problem withColumn(const lp::Problem& p, const std::vector<double>& column, double cost, double lower,
                       double upper);

}  // namespace zarn::formula

#endif  // ZARN_FORMULA_SOLUTIONS_H_
