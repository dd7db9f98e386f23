// Generated feed problems solved by this solver and by GLPK: the same status
// and objective, and duals and reduced costs that prove optimality.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <glpk.h>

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

// The generated feed problem of a seed, as FeedProblemsAgree makes them.
Problem feedProblem(int seed) {
  testing::FeedOptions o;
  o.Seed = static_cast<std::uint64_t>(seed);
  o.Ingredients = 50 + (seed * 7) % 71;
  o.Nutrients = 5 + (seed * 11) % 31;
  o.Infeasible = seed % 10 == 0;
  return testing::FeedProblem(o);
}

TEST(GlpkDifferential, FeedProblemsAgree) {
  int optimal = 0, infeasible = 0;
  for (int seed = 1; seed <= 300; ++seed) {
    const Problem p = feedProblem(seed);  // 50 to 120 columns, 6 to 36 rows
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

// Two cost limits agree when both are open or both lie within 1e-7 of each
// other relative to the cost.
void expectSameLimit(double ours, double theirs, double cost, const char* what, int seed, size_t j) {
  constexpr double kOpen = 1e300;
  if (std::abs(theirs) >= kOpen) {
    EXPECT_TRUE(std::isinf(ours)) << what << " seed " << seed << " column " << j << ": " << ours;
    return;
  }
  EXPECT_NEAR(ours, theirs, 1e-7 * std::max(1.0, std::abs(cost))) << what << " seed " << seed << " column " << j;
}

// The problem with every fixed column taken out and its share moved into
// the row bounds. Our cost ranges count a fixed column as one that may enter
// (it may be released); GLPK's never do, so the two are compared without
// them.
Problem withoutFixedColumns(const Problem& p) {
  Problem q;
  q.RowLo = p.RowLo;
  q.RowHi = p.RowHi;
  q.Split = p.Split;
  q.A.resize(p.A.size());
  for (size_t j = 0; j < p.C.size(); ++j) {
    if (p.LB[j] == p.UB[j]) {
      for (size_t i = 0; i < p.A.size(); ++i) {
        q.RowLo[i] -= p.A[i][j] * p.LB[j];
        q.RowHi[i] -= p.A[i][j] * p.LB[j];
      }
      continue;
    }
    q.C.push_back(p.C[j]);
    q.LB.push_back(p.LB[j]);
    q.UB.push_back(p.UB[j]);
    for (size_t i = 0; i < p.A.size(); ++i) q.A[i].push_back(p.A[i][j]);
  }
  return q;
}

TEST(GlpkDifferential, CostRangesAgreeWhereTheBasesAgree) {
  // Where GLPK ends on the same basis, the range of every cost over which
  // the basis stays optimal is GLPK's too.
  int compared = 0;
  for (int seed = 1; seed <= 300; ++seed) {
    const Problem p = withoutFixedColumns(feedProblem(seed));
    auto ours = Solve(p);
    ASSERT_TRUE(ours.has_value());
    if (ours->Status != Status::kOptimal) continue;
    const testing::GlpkAnswer theirs = testing::SolveWithGlpk(p, true);
    bool same = true;
    for (size_t j = 0; j < p.C.size(); ++j)
      same = same && (ours->VarBound[j] == Bound::kBasic) == (theirs.ColStat[j] == GLP_BS);
    for (size_t i = 0; i < p.A.size(); ++i)
      same = same && (ours->RowBound[i] == Bound::kBasic) == (theirs.RowStat[i] == GLP_BS);
    if (!same) continue;
    ++compared;
    for (size_t j = 0; j < p.C.size(); ++j) {
      if (theirs.ColStat[j] == GLP_NS) continue;
      const Range& r = ours->CostRange[j];
      expectSameLimit(p.C[j] - r.Decrease, theirs.CoefLo[j], p.C[j], "low", seed, j);
      expectSameLimit(p.C[j] + r.Increase, theirs.CoefHi[j], p.C[j], "high", seed, j);
    }
  }
  EXPECT_GE(compared, 200);
}

// A small general programme: columns free, bounded on one side, on both or
// fixed; rows of every kind; costs of both signs. Seeds make every outcome
// but the iteration limit.
Problem generalProblem(unsigned seed) {
  unsigned x = 2654435761u * (seed + 1);
  auto next = [&x] {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
  };
  auto uniform = [&](double lo, double hi) { return lo + (hi - lo) * static_cast<double>(next() % 10000) / 10000; };
  const int m = 3 + static_cast<int>(next() % 20), n = 3 + static_cast<int>(next() % 25);
  Problem p;
  p.A.assign(m, std::vector<double>(n, 0.0));
  for (auto& row : p.A) {
    for (double& v : row) {
      if (next() % 3 == 0) v = std::round(uniform(-9, 9) * 4) / 4;
    }
  }
  for (int j = 0; j < n; ++j) {
    p.C.push_back(std::round(uniform(-5, 5) * 2) / 2);
    const double lo = std::round(uniform(-5, 5)), hi = lo + std::round(uniform(0, 10));
    switch (next() % 6) {
      case 0:  // free
        p.LB.push_back(-kInf);
        p.UB.push_back(kInf);
        break;
      case 1:
        p.LB.push_back(lo);
        p.UB.push_back(kInf);
        break;
      case 2:
        p.LB.push_back(-kInf);
        p.UB.push_back(hi);
        break;
      case 3:  // fixed
        p.LB.push_back(lo);
        p.UB.push_back(lo);
        break;
      default:
        p.LB.push_back(lo);
        p.UB.push_back(hi);
        break;
    }
  }
  for (int i = 0; i < m; ++i) {
    const double lo = std::round(uniform(-20, 20)), hi = lo + std::round(uniform(0, 30));
    switch (next() % 5) {
      case 0:
        p.RowLo.push_back(lo);
        p.RowHi.push_back(kInf);
        break;
      case 1:
        p.RowLo.push_back(-kInf);
        p.RowHi.push_back(hi);
        break;
      case 2:
        p.RowLo.push_back(lo);
        p.RowHi.push_back(lo);
        break;
      default:
        p.RowLo.push_back(lo);
        p.RowHi.push_back(hi);
        break;
    }
  }
  return p;
}

TEST(GlpkDifferential, GeneralProblemsAgree) {
  // Free columns, columns open on the side their cost favours, equality
  // rows: the paths that feed problems never take.
  int optimal = 0, infeasible = 0, unbounded = 0;
  for (unsigned seed = 1; seed <= 600; ++seed) {
    const Problem p = generalProblem(seed);
    auto ours = Solve(p);
    ASSERT_TRUE(ours.has_value()) << "seed " << seed << ": " << ours.error().Text;
    const testing::GlpkAnswer theirs = testing::SolveWithGlpk(p);
    ASSERT_EQ(ours->Status, theirs.Status) << "seed " << seed;
    if (ours->Status == Status::kInfeasible) ++infeasible;
    if (ours->Status == Status::kUnbounded) ++unbounded;
    if (ours->Status != Status::kOptimal) continue;
    ++optimal;
    EXPECT_LE(std::abs(ours->Obj - theirs.Obj), 1e-9 * std::max(1.0, std::abs(theirs.Obj)))
        << "seed " << seed << ": " << ours->Obj << " vs " << theirs.Obj;
    expectOptimalityConditions(p, *ours, "general seed ", static_cast<int>(seed));
  }
  EXPECT_GE(optimal, 60);
  EXPECT_GE(infeasible, 60);
  EXPECT_GE(unbounded, 60);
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
    const Problem p{std::vector<double>(n, -1.0),
                    a,
                    std::vector<double>(m, -kInf),
                    std::vector<double>(m, 0.0),
                    std::vector<double>(n, 0.0),
                    std::vector<double>(n, 1.0),
                    {}};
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
