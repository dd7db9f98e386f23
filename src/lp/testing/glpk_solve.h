// The same problem solved by GLPK's primal simplex, for comparison in tests
// and benchmarks.
#ifndef ZARN_LP_TESTING_GLPK_SOLVE_H_
#define ZARN_LP_TESTING_GLPK_SOLVE_H_

#include <vector>

#include "lp/simplex.h"

namespace zarn::lp::testing {

struct GlpkAnswer {
  ::zarn::lp::Status Status = ::zarn::lp::Status::kOptimal;  // kIterationLimit stands for any other GLPK outcome
  double Obj = 0;
  std::vector<double> X;
  int Iterations = 0;  // simplex iterations, as glp_get_it_cnt counts them
  // With ranges, for an optimal answer: the duals of the rows, the reduced
  // costs of the columns, which rows and columns are basic, where each row's
  // activity stands (GLP_NL, GLP_NU, ...) and, per column, the range of its
  // objective coefficient over which the basis stays optimal (glp_analyze_coef).
  std::vector<double> RowDual, ColDual;
  std::vector<int> RowStat, ColStat;
  std::vector<double> CoefLo, CoefHi;
};

// Loads the problem into a fresh GLPK problem object, runs glp_simplex with
// default settings and messages off, and reads the answer back; with ranges
// also its sensitivity figures.
GlpkAnswer SolveWithGlpk(const Problem& p, bool ranges = false);

}  // namespace zarn::lp::testing

#endif  // ZARN_LP_TESTING_GLPK_SOLVE_H_
