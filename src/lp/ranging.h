// Sensitivity report of an optimal solve: reduced costs, shadow prices, and
// the ranges over which costs and bounds may move without changing the basis.
// Solve fills the figures in Result; Var and Sides present them in report
// form, where unlimited amounts show as kUnlimited.
#ifndef ZARN_LP_RANGING_H_
#define ZARN_LP_RANGING_H_

#include <array>

#include "lp/simplex.h"

namespace zarn::lp {

// How an unlimited amount is reported.
inline constexpr double kUnlimited = 1e30;

// One column in report form.
struct VarRow {
  double Final = 0;    // its value
  double Reduced = 0;  // its reduced cost
  double Coef = 0;     // its cost coefficient
  double Inc = 0;      // allowable increase of the cost
  double Dec = 0;      // allowable decrease of the cost
};

// One side (the maximum or the minimum) of one row in report form.
struct ConRow {
  double Final = 0;   // the row activity
  double Shadow = 0;  // shadow price of this side
  double RHS = 0;     // this side's bound
  double Inc = 0;     // allowable increase of the bound
  double Dec = 0;     // allowable decrease of the bound
};

// An amount as reported: infinite or >= 1e30 gives kUnlimited, a negative
// amount gives 0.
double Clamp(double v);

// Column i of the solved problem. Requires an optimal result of Solve(p) and
// 0 <= i < number of columns (asserted).
VarRow Var(const Result& r, const Problem& p, int i);

// Row i of the solved problem as two one-sided constraints: first the
// maximum side (RHS = RowHi[i]), then the minimum side (RHS = RowLo[i]).
// Requires an optimal result of Solve(p) and 0 <= i < number of rows.
std::array<ConRow, 2> Sides(const Result& r, const Problem& p, int i);

}  // namespace zarn::lp

#endif  // ZARN_LP_RANGING_H_
