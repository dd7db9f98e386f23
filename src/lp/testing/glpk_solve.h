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
};

// Loads the problem into a fresh GLPK problem object, runs glp_simplex with
// default settings and messages off, and reads the answer back.
GlpkAnswer SolveWithGlpk(const Problem& p);

}  // namespace zarn::lp::testing

#endif  // ZARN_LP_TESTING_GLPK_SOLVE_H_
