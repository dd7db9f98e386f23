// A dense bounded-variable simplex for small linear programmes: it
// minimises C·X subject to RowLo <= A·X <= RowHi and LB <= X <= UB, by a dual
// simplex from the slack basis followed by a primal one (docs/lp-tool.md).
//
// Solve holds no state between calls; calls may run on any thread at once.
#ifndef ZARN_LP_SIMPLEX_H_
#define ZARN_LP_SIMPLEX_H_

#include <limits>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace zarn::lp {

// The bound value of an open side; any infinite bound counts as open.
inline constexpr double kInf = std::numeric_limits<double>::infinity();

// A linear programme, built by the caller and only read by the solver.
struct Problem {
  std::vector<double> C;               // cost of each column, n entries
  std::vector<std::vector<double>> A;  // m rows of n coefficients
  std::vector<double> RowLo;           // lower bound of each row activity, -kInf for none
  std::vector<double> RowHi;           // upper bound of each row activity, kInf for none
  std::vector<double> LB;              // lower bound of each column, -kInf for none
  std::vector<double> UB;              // upper bound of each column, kInf for none
  // One flag per row (may be shorter than m; missing entries are false): the
  // row's two bounds are a separate minimum and maximum rather than one
  // equality. Only cost ranging looks at it, and only when the bounds coincide.
  std::vector<bool> Split;
};

// The outcome of a solve. Not an error: every value is a valid answer.
enum class Status : int {
  kOptimal = 0,         // no improving column is left
  kInfeasible = 1,      // bounds cross, or no point meets every row
  kUnbounded = 2,       // the objective falls without limit
  kIterationLimit = 3,  // kIterationLimit iterations passed without an answer
};

// "optimal", "infeasible", "unbounded" or "iteration limit".
// A value outside the enumeration is a programming error (asserted).
std::string_view String(Status s);

// Where a column or row activity ends.
enum class Bound : int {
  kBasic = 0,
  kLower = 1,
  kUpper = 2,
  kFixed = 3,  // lower bound equal to upper bound
};

// Allowable change of a cost or a bound; both amounts are >= 0, kInf for none.
struct Range {
  double Increase = kInf;
  double Decrease = kInf;
};

struct Result {
  ::zarn::lp::Status Status = ::zarn::lp::Status::kOptimal;
  std::vector<double> X;       // column values; magnitudes below 1e-12 are stored as 0
  double Obj = 0;              // sum of X[j] * C[j] over the stored X
  std::vector<double> RowAct;  // row activities recomputed from A and X
  // The sensitivity figures (see ranging.h) are filled for an optimal result only.
  std::vector<double> ReducedCost;
  std::vector<Bound> VarBound;
  std::vector<Range> CostRange;
  std::vector<double> RowDual;
  std::vector<Bound> RowBound;
  std::vector<Range> RHSRange;
  int Iterations = 0;  // both phases together
  // Filled for an infeasible result only: by how much each row misses its
  // bounds, 0 for a row that meets them.
  std::vector<double> RowViolation;
};

inline constexpr int kIterationLimit = 50000;

// Solves the problem. Fails only on malformed input:
//   "lp: inconsistent sizes" when A has another number of rows than RowLo or
//   RowHi, or C another length than LB or UB;
//   "lp: row size" when a row of A has another length than C;
//   "lp: ... is not a number" when any value is NaN, and
//   "lp: ... is infinite" when a cost or coefficient is infinite.
// Infeasible, unbounded and iteration-limited problems are results, not errors.
[[nodiscard]] ::zarn::Result<Result> Solve(const Problem& problem);

}  // namespace zarn::lp

#endif  // ZARN_LP_SIMPLEX_H_
