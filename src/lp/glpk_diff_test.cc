// Generated feed problems solved by this solver and by GLPK: the same status
// and objective, and duals and reduced costs that prove optimality.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "lp/simplex.h"
#include "lp/testing/feed_problems.h"
#include "lp/testing/glpk_solve.h"

namespace zarn::lp {
namespace {

// The optimality conditions of a bounded LP, checked on our own figures:
// primal feasibility, reduced cost = cost - duals x column, and each
// non-zero reduced cost or dual matched by a value at the bound it presses.
void expectOptimalityConditions(const Problem& p, const Result& r, const char* name, int seed) {
  constexpr double kTol = 1e-7;
  const size_t m = p.A.size(), n = p.C.size();
  for (size_t j = 0; j < n; ++j) {
    double d = p.C[j];
    for (size_t i = 0; i < m; ++i) d -= r.RowDual[i] * p.A[i][j];
    const double scale = std::max(1.0, std::abs(p.C[j]));
    EXPECT_NEAR(r.ReducedCost[j], d, kTol * scale) << name << seed << " column " << j;
    EXPECT_GE(r.X[j], p.LB[j] - kTol) << name << seed << " column " << j;
    EXPECT_LE(r.X[j], p.UB[j] + kTol) << name << seed << " column " << j;
    if (r.ReducedCost[j] > kTol) {
      EXPECT_NEAR(r.X[j], p.LB[j], kTol) << name << seed << " column " << j;
    }
    if (r.ReducedCost[j] < -kTol) {
      EXPECT_NEAR(r.X[j], p.UB[j], kTol) << name << seed << " column " << j;
    }
  }
  for (size_t i = 0; i < m; ++i) {
    const double scale = std::max(1.0, std::abs(r.RowAct[i]));
    EXPECT_GE(r.RowAct[i], p.RowLo[i] - kTol * scale) << name << seed << " row " << i;
    EXPECT_LE(r.RowAct[i], p.RowHi[i] + kTol * scale) << name << seed << " row " << i;
    if (r.RowDual[i] > kTol) {
      EXPECT_NEAR(r.RowAct[i], p.RowLo[i], kTol * scale) << name << seed << " row " << i;
    }
    if (r.RowDual[i] < -kTol) {
      EXPECT_NEAR(r.RowAct[i], p.RowHi[i], kTol * scale) << name << seed << " row " << i;
    }
  }
}

TEST(GlpkDifferential, FeedProblemsAgree) {
  int optimal = 0, infeasible = 0;
  for (int seed = 1; seed <= 300; ++seed) {
    testing::FeedOptions o;
    o.Seed = static_cast<std::uint64_t>(seed);
    o.Ingredients = 50 + (seed * 7) % 71;  // 50 to 120
    o.Nutrients = 5 + (seed * 11) % 31;    // 5 to 35
    o.Infeasible = seed % 10 == 0;
    const Problem p = testing::FeedProblem(o);
    auto ours = Solve(p);
    ASSERT_TRUE(ours.has_value()) << "seed " << seed << ": " << ours.error().Text;
    const testing::GlpkAnswer theirs = testing::SolveWithGlpk(p);
    ASSERT_EQ(ours->Status, theirs.Status) << "seed " << seed;
    if (ours->Status != Status::kOptimal) {
      ++infeasible;
      continue;
    }
    ++optimal;
    EXPECT_LE(std::abs(ours->Obj - theirs.Obj), 1e-9 * std::max(1.0, std::abs(theirs.Obj)))
        << "seed " << seed << ": " << ours->Obj << " vs " << theirs.Obj;
    expectOptimalityConditions(p, *ours, "seed ", seed);
  }
  // The generator must keep producing both kinds, or the comparison thins out.
  EXPECT_GE(optimal, 200);
  EXPECT_GE(infeasible, 25);
}

TEST(GlpkDifferential, DegenerateProblemsAgree) {
  // Every row passes through the origin, where the search starts, so the
  // first steps are all degenerate: long enough runs for Bland's rule to
  // take over on some of them.
  int longRuns = 0;
  for (int seed = 1; seed <= 12; ++seed) {
    const int m = 40 + 10 * seed, n = 30 + 5 * seed;
    std::vector<std::vector<double>> a(m, std::vector<double>(n));
    unsigned x = 12345u * static_cast<unsigned>(seed);
    for (auto& row : a) {
      for (double& v : row) {
        x = x * 1103515245u + 12345u;
        v = static_cast<double>((x >> 16) % 1000) / 100.0 - 5.0;
        if ((x >> 8) % 3 == 0) v = 0;
      }
    }
    const Problem p{std::vector<double>(n, -1.0), a,       std::vector<double>(m, -kInf), std::vector<double>(m, 0.0),
                    std::vector<double>(n, 0.0),  std::vector<double>(n, 1.0), {}};
    auto ours = Solve(p);
    ASSERT_TRUE(ours.has_value());
    const testing::GlpkAnswer theirs = testing::SolveWithGlpk(p);
    ASSERT_EQ(ours->Status, theirs.Status) << "seed " << seed;
    EXPECT_LE(std::abs(ours->Obj - theirs.Obj), 1e-9 * std::max(1.0, std::abs(theirs.Obj))) << "seed " << seed;
    expectOptimalityConditions(p, *ours, "degenerate seed ", seed);
    if (ours->Iterations > 60) ++longRuns;
  }
  EXPECT_GE(longRuns, 3);
}

}  // namespace
}  // namespace zarn::lp
