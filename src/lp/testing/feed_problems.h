// Generated least-cost feed problems for tests and benchmarks: ingredient
// columns with compositions drawn around real feed ingredients, a total row
// of 100 % and nutrient rows with a minimum, a maximum or both, laid out the
// way the formulation engine lays out its programmes.
#ifndef ZARN_LP_TESTING_FEED_PROBLEMS_H_
#define ZARN_LP_TESTING_FEED_PROBLEMS_H_

#include <cstdint>

#include "lp/simplex.h"

namespace zarn::lp::testing {

struct FeedOptions {
  int Ingredients = 50;  // columns
  int Nutrients = 20;    // rows besides the total row
  std::uint64_t Seed = 1;
  // Adds a nutrient minimum that no mix can reach.
  bool Infeasible = false;
};

// Column j: cost = price x 0.5 (money per 50 kg per 1 %), bounds within
// [0, 100]. Row 0: every coefficient 1, both bounds 100. Row k >= 1:
// nutrient content / 100, bounds with -2000 and 55000 for an open side,
// Split set. The same options always give the same problem.
Problem FeedProblem(const FeedOptions& options);

}  // namespace zarn::lp::testing

#endif  // ZARN_LP_TESTING_FEED_PROBLEMS_H_
