#include "lp/simplex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "lp/ranging.h"

namespace zarn::lp {
namespace {

Problem make(std::vector<double> c, std::vector<std::vector<double>> a, std::vector<double> rowLo,
             std::vector<double> rowHi, std::vector<double> lb, std::vector<double> ub) {
  return Problem{std::move(c), std::move(a), std::move(rowLo), std::move(rowHi),
                 std::move(lb), std::move(ub), {}};
}

struct Case {
  const char* name;
  Problem p;
  Status status;
  double obj;
  std::vector<double> x;  // empty: not checked
};

// Small problems whose answers are known by hand.
TEST(Solve, SmallProblemsReachTheKnownAnswer) {
  const Case cases[] = {
      {"two rows, two columns", make({-1, -1}, {{1, 2}, {3, 1}}, {-kInf, -kInf}, {4, 6}, {0, 0}, {kInf, kInf}),
       Status::kOptimal, -2.8, {1.6, 1.2}},
      {"total row of 100 with ingredient bounds",
       make({2, 3, 5}, {{1, 1, 1}}, {100}, {100}, {0, 10, 5}, {60, 100, 100}), Status::kOptimal,
       60 * 2 + 35 * 3 + 5 * 5, {60, 35, 5}},
      {"free column goes negative", make({1}, {{1}}, {-5}, {kInf}, {-kInf}, {kInf}), Status::kOptimal, -5, {-5}},
      {"free column goes positive", make({-1}, {{1}}, {-kInf}, {7}, {-kInf}, {kInf}), Status::kOptimal, -7, {7}},
      {"fixed column never enters", make({-1, -2}, {{1, 1}}, {-kInf}, {10}, {3, 0}, {3, kInf}),
       Status::kOptimal, -3 - 14, {3, 7}},
      {"only an upper bound on a column", make({1}, {{1}}, {-kInf}, {kInf}, {-kInf}, {4}), Status::kUnbounded, 0, {}},
      {"rows out of reach of the column bounds", make({1, 1}, {{1, 1}}, {5}, {kInf}, {0, 0}, {1, 1}),
       Status::kInfeasible, 2, {1, 1}},
      {"redundant equality keeps an artificial basic at 0",
       make({1, 2}, {{1, 1}, {2, 2}}, {1, 2}, {1, 2}, {0, 0}, {kInf, kInf}), Status::kOptimal, 1, {1, 0}},
      {"no rows at all", make({1, -2}, {}, {}, {}, {-3, 0}, {5, 4}), Status::kOptimal, -3 - 8, {-3, 4}},
  };
  for (const Case& c : cases) {
    auto r = Solve(c.p);
    ASSERT_TRUE(r.has_value()) << c.name << ": " << r.error().Text;
    EXPECT_EQ(r->Status, c.status) << c.name;
    if (c.status == Status::kUnbounded) continue;
    EXPECT_NEAR(r->Obj, c.obj, 1e-9) << c.name;
    for (size_t j = 0; j < c.x.size(); ++j) EXPECT_NEAR(r->X[j], c.x[j], 1e-9) << c.name << " x" << j;
  }
}

TEST(Solve, StartingPointInsideEveryRowNeedsNoPhaseOne) {
  // min x + y, x + y >= 0: the lower bounds already meet the row, and no
  // column improves, so not a single iteration is spent.
  auto r = Solve(make({1, 1}, {{1, 1}}, {0}, {kInf}, {0, 0}, {10, 10}));
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->Status, Status::kOptimal);
  EXPECT_EQ(r->Iterations, 0);
}

TEST(Solve, CrossingColumnBoundsWithinToleranceAreAccepted) {
  auto ok = Solve(make({1}, {{1}}, {-kInf}, {kInf}, {5}, {4.9999999995}));
  ASSERT_TRUE(ok.has_value());
  EXPECT_EQ(ok->Status, Status::kOptimal);

  auto bad = Solve(make({1}, {{1}, {2}}, {-kInf, 0}, {kInf, 1}, {5}, {4.9}));
  ASSERT_TRUE(bad.has_value());
  EXPECT_EQ(bad->Status, Status::kInfeasible);
  EXPECT_EQ(bad->X, std::vector<double>{0});
  EXPECT_EQ(bad->RowAct, (std::vector<double>{0, 0}));
  EXPECT_EQ(bad->RowViolation, (std::vector<double>{0, 0}));
  EXPECT_TRUE(bad->ReducedCost.empty());
}

TEST(Solve, CrossingRowBoundsReportTheGapWithoutIterating) {
  auto r = Solve(make({1, 1}, {{1, 0}, {0, 1}, {1, 1}}, {0, 10, -kInf}, {5, 8, 3}, {0, 0}, {kInf, kInf}));
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->Status, Status::kInfeasible);
  EXPECT_EQ(r->Iterations, 0);
  EXPECT_EQ(r->RowViolation, (std::vector<double>{0, 2, 0}));
}

TEST(Solve, InfeasibleResultShowsTheEndOfPhaseOne) {
  // x + y >= 5 with both at most 1: phase 1 stops with both at 1, 3 short.
  auto r = Solve(make({1, 1}, {{1, 1}, {1, -1}}, {5, -1}, {kInf, 1}, {0, 0}, {1, 1}));
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->Status, Status::kInfeasible);
  EXPECT_NEAR(r->RowViolation[0], 3, 1e-12);
  EXPECT_EQ(r->RowViolation[1], 0);
  EXPECT_NEAR(r->RowAct[0], 2, 1e-12);
}

TEST(Solve, AColumnEndsOnTheBoundItsCostFavoursWhenARowTiesWithIt) {
  // x in [0, 2] and x <= 2: x may go 2 by its own bound and 2 by the row. It
  // ends on its upper bound; the row's activity column stays basic.
  auto r = Solve(make({-1}, {{1}}, {-kInf}, {2}, {0}, {2}));
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->Status, Status::kOptimal);
  EXPECT_EQ(r->X[0], 2);
  EXPECT_LE(r->Iterations, 1);
  EXPECT_EQ(r->VarBound[0], Bound::kUpper);
  EXPECT_EQ(r->RowBound[0], Bound::kBasic);
}

TEST(Solve, CostsCloserThanTheSolversOwnShiftsStillDecide) {
  // The solver shifts costs by about 1e-6 while it works; a difference of
  // 1e-7 must still decide the answer, whichever way the shifts lean, with
  // the cheaper column first or last.
  for (const bool cheapFirst : {true, false}) {
    const double cheap = 1, dear = 1 + 1e-7;
    auto r = Solve(make(cheapFirst ? std::vector<double>{cheap, dear} : std::vector<double>{dear, cheap}, {{1, 1}},
                        {1}, {1}, {0, 0}, {1, 1}));
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->Status, Status::kOptimal);
    EXPECT_EQ(r->X[cheapFirst ? 0 : 1], 1) << cheapFirst;
    EXPECT_EQ(r->Obj, 1) << cheapFirst;
  }
}

TEST(Solve, RowLimitShorterThanTheFlipPivots) {
  auto r = Solve(make({-1}, {{1}}, {-kInf}, {1.5}, {0}, {2}));
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->X[0], 1.5);
  EXPECT_EQ(r->VarBound[0], Bound::kBasic);
  EXPECT_EQ(r->RowBound[0], Bound::kUpper);
}

TEST(Solve, BealesCyclingExampleEnds) {
  // Cycles under the textbook largest-coefficient rule with lowest-index
  // ties; the larger-pivot tie rule must still reach the optimum.
  // min -3/4 x4 + 150 x5 - 1/50 x6 + 6 x7
  //   1/4 x4 - 60 x5 - 1/25 x6 + 9 x7 <= 0
  //   1/2 x4 - 90 x5 - 1/50 x6 + 3 x7 <= 0
  //   x6 <= 1
  auto r = Solve(make({-0.75, 150, -0.02, 6},
                      {{0.25, -60, -0.04, 9}, {0.5, -90, -0.02, 3}, {0, 0, 1, 0}},
                      {-kInf, -kInf, -kInf}, {0, 0, 1}, {0, 0, 0, 0}, {kInf, kInf, kInf, kInf}));
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->Status, Status::kOptimal);
  EXPECT_NEAR(r->Obj, -0.05, 1e-12);
}

TEST(Solve, UnboundedKeepsTheLastPointAndNoSensitivity) {
  auto r = Solve(make({-1, 0}, {{1, -1}}, {-kInf}, {1}, {0, 0}, {kInf, kInf}));
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->Status, Status::kUnbounded);
  EXPECT_EQ(r->X.size(), 2u);
  EXPECT_EQ(r->RowAct.size(), 1u);
  EXPECT_NEAR(r->RowAct[0], r->X[0] - r->X[1], 1e-12);
  EXPECT_TRUE(r->ReducedCost.empty());
  EXPECT_TRUE(r->RowDual.empty());
  EXPECT_TRUE(r->RowViolation.empty());
}

TEST(Solve, TinyValuesAreStoredAsZero) {
  auto r = Solve(make({1}, {{1}}, {-kInf}, {kInf}, {3e-13}, {1}));
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->X[0], 0.0);
  EXPECT_EQ(r->Obj, 0.0);
  EXPECT_EQ(r->RowAct[0], 0.0);
}

TEST(Solve, OptimalEndBringsADriftedRowBackWithinItsBounds) {
  // min -x, x <= 1e6 and 1e-12 x <= 1e-7. The second row's coefficient is
  // below the smallest pivot the ratio test uses, so the first step runs x
  // to 1e6 and leaves that row at 1e-6, ten times its bound. The check on
  // the final inverse sees the row out of bounds and pivots it back.
  auto r = Solve(make({-1}, {{1}, {1e-12}}, {-kInf, -kInf}, {1e6, 1e-7}, {0}, {kInf}));
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->Status, Status::kOptimal);
  EXPECT_NEAR(r->X[0], 1e5, 1e-6);
  EXPECT_NEAR(r->Obj, -1e5, 1e-6);
  EXPECT_LE(r->RowAct[1], 1e-7 * (1 + 1e-9));
  EXPECT_EQ(r->RowBound[1], Bound::kUpper);
  EXPECT_EQ(r->RowBound[0], Bound::kBasic);
}

// Everything a later caller reads from a result, compared exactly.
void expectSameResult(const Result& a, const Result& b, const char* what) {
  EXPECT_EQ(a.Status, b.Status) << what;
  EXPECT_EQ(a.Iterations, b.Iterations) << what;
  EXPECT_EQ(a.Obj, b.Obj) << what;
  EXPECT_EQ(a.X, b.X) << what;
  EXPECT_EQ(a.RowAct, b.RowAct) << what;
  EXPECT_EQ(a.ReducedCost, b.ReducedCost) << what;
  EXPECT_EQ(a.RowDual, b.RowDual) << what;
  EXPECT_EQ(a.VarBound, b.VarBound) << what;
  EXPECT_EQ(a.RowBound, b.RowBound) << what;
  ASSERT_EQ(a.CostRange.size(), b.CostRange.size()) << what;
  for (size_t j = 0; j < a.CostRange.size(); ++j) {
    EXPECT_EQ(a.CostRange[j].Increase, b.CostRange[j].Increase) << what << " column " << j;
    EXPECT_EQ(a.CostRange[j].Decrease, b.CostRange[j].Decrease) << what << " column " << j;
  }
  EXPECT_EQ(a.RowViolation, b.RowViolation) << what;
}

TEST(Solve, CallsLeaveNothingBehindForTheNext) {
  // The solver reuses its working memory per thread: a small problem after
  // a larger one (with artificial columns and more rows), and the same
  // problems on other threads at once, must give the very same answers.
  const Problem small = make({2, 3, 5}, {{1, 1, 1}}, {100}, {100}, {0, 10, 5}, {60, 100, 100});
  std::vector<std::vector<double>> a(12, std::vector<double>(9));
  for (size_t i = 0; i < a.size(); ++i) {
    for (size_t j = 0; j < a[i].size(); ++j) a[i][j] = static_cast<double>((i * 7 + j * 3) % 11) - 3;
  }
  const Problem large = make(std::vector<double>(9, 1.0), a, std::vector<double>(12, 1.0),
                             std::vector<double>(12, 40.0), std::vector<double>(9, 0.0),
                             std::vector<double>(9, 10.0));
  auto first = Solve(small);
  auto big = Solve(large);
  auto again = Solve(small);
  ASSERT_TRUE(first.has_value() && big.has_value() && again.has_value());
  EXPECT_EQ(big->Status, Status::kOptimal);
  EXPECT_GT(big->Iterations, 5);
  expectSameResult(*first, *again, "small problem after a large one");

  Result onThread[2];
  std::thread t0([&] { onThread[0] = *Solve(large); });
  std::thread t1([&] { onThread[1] = *Solve(small); });
  t0.join();
  t1.join();
  expectSameResult(*big, onThread[0], "large problem on a thread");
  expectSameResult(*first, onThread[1], "small problem on a thread");
}

TEST(Solve, MalformedInputIsAnError) {
  const Problem good = make({1, 1}, {{1, 1}}, {1}, {2}, {0, 0}, {5, 5});
  const double nan = std::nan("");
  struct Bad {
    const char* name;
    Problem p;
    const char* text;
  } cases[] = {
      {"rows of A vs RowLo", make({1, 1}, {{1, 1}, {1, 1}}, {1}, {2, 2}, {0, 0}, {5, 5}), "lp: inconsistent sizes"},
      {"rows of A vs RowHi", make({1, 1}, {{1, 1}}, {1}, {}, {0, 0}, {5, 5}), "lp: inconsistent sizes"},
      {"C vs LB", make({1, 1}, {{1, 1}}, {1}, {2}, {0}, {5, 5}), "lp: inconsistent sizes"},
      {"C vs UB", make({1, 1}, {{1, 1}}, {1}, {2}, {0, 0}, {5, 5, 5}), "lp: inconsistent sizes"},
      {"short row", make({1, 1}, {{1}}, {1}, {2}, {0, 0}, {5, 5}), "lp: row size"},
      {"NaN cost", make({1, nan}, good.A, good.RowLo, good.RowHi, good.LB, good.UB), "lp: C[1] is not a number"},
      {"NaN coefficient", make(good.C, {{1, nan}}, good.RowLo, good.RowHi, good.LB, good.UB),
       "lp: A[0][1] is not a number"},
      {"NaN row bound", make(good.C, good.A, {nan}, good.RowHi, good.LB, good.UB), "lp: RowLo[0] is not a number"},
      {"NaN column bound", make(good.C, good.A, good.RowLo, good.RowHi, good.LB, {5, nan}),
       "lp: UB[1] is not a number"},
      {"infinite cost", make({kInf, 1}, good.A, good.RowLo, good.RowHi, good.LB, good.UB), "lp: C[0] is infinite"},
      {"infinite coefficient", make(good.C, {{1, -kInf}}, good.RowLo, good.RowHi, good.LB, good.UB),
       "lp: A[0][1] is infinite"},
  };
  for (const Bad& c : cases) {
    auto r = Solve(c.p);
    ASSERT_FALSE(r.has_value()) << c.name;
    EXPECT_EQ(r.error().Text, c.text) << c.name;
  }
}

TEST(Solve, BoundsAtTheWrongInfinityAreInfeasible) {
  auto col = Solve(make({1}, {{1}}, {0}, {1}, {kInf}, {kInf}));
  ASSERT_TRUE(col.has_value());
  EXPECT_EQ(col->Status, Status::kInfeasible);
  auto row = Solve(make({1}, {{1}}, {-kInf}, {-kInf}, {0}, {1}));
  ASSERT_TRUE(row.has_value());
  EXPECT_EQ(row->Status, Status::kInfeasible);
  EXPECT_EQ(row->RowViolation[0], kInf);
}

TEST(Status, Text) {
  EXPECT_EQ(String(Status::kOptimal), "optimal");
  EXPECT_EQ(String(Status::kInfeasible), "infeasible");
  EXPECT_EQ(String(Status::kUnbounded), "unbounded");
  EXPECT_EQ(String(Status::kIterationLimit), "iteration limit");
}

}  // namespace
}  // namespace zarn::lp
