#include "lp/ranging.h"

#include <gtest/gtest.h>

#include <vector>

#include "lp/simplex.h"

namespace zarn::lp {
namespace {

Result solved(const Problem& p) {
  auto r = Solve(p);
  EXPECT_TRUE(r.has_value());
  EXPECT_EQ(r->Status, Status::kOptimal);
  return *r;
}

TEST(Ranging, NonBasicColumnsReportTheirReducedCost) {
  // Row: the sum of all columns >= 9. x1 = 5 (upper) and x2 = 2 (fixed) leave
  // 2 for x3, which is basic and carries the row at dual 1. Reduced costs:
  // x0 3.5 (lower), x1 -2 (upper), x2 -4 (fixed), x4 5e-11 (lower).
  const Problem p{{4.5, -1, -3, 1, 1 + 5e-11}, {{1, 1, 1, 1, 1}}, {9}, {kInf}, {0, 0, 2, 0, 0},
                  {10, 5, 2, 10, 10}, {}};
  const Result r = solved(p);
  ASSERT_EQ(r.VarBound[3], Bound::kBasic);
  struct {
    int col;
    Bound pos;
    double reduced, inc, dec;
  } want[] = {
      {0, Bound::kLower, 3.5, kUnlimited, 3.5},
      {1, Bound::kUpper, -2, 2, kUnlimited},
      {2, Bound::kFixed, -4, kUnlimited, 4},
      {4, Bound::kLower, 0, kUnlimited, 5e-11},
  };
  for (const auto& w : want) {
    const VarRow v = Var(r, p, w.col);
    EXPECT_EQ(r.VarBound[w.col], w.pos) << "column " << w.col;
    EXPECT_NEAR(v.Reduced, w.reduced, 1e-12) << "column " << w.col;
    EXPECT_NEAR(v.Inc, w.inc, 1e-12) << "column " << w.col;
    EXPECT_NEAR(v.Dec, w.dec, 1e-12) << "column " << w.col;
    EXPECT_EQ(v.Coef, p.C[w.col]);
    EXPECT_EQ(v.Final, r.X[w.col]);
  }
  EXPECT_EQ(r.ReducedCost[4], 0.0);
  EXPECT_EQ(r.RowDual[0], 1.0);
  // x3's cost may rise only by x4's 5e-11 before x4 is cheaper, and fall by
  // 1 before more of it than the row needs pays off.
  EXPECT_NEAR(Var(r, p, 3).Inc, 5e-11, 1e-12);
  EXPECT_NEAR(Var(r, p, 3).Dec, 1, 1e-12);
}

TEST(Ranging, EqualityRowWithPositiveDualIsItsMinimumSide) {
  // min 2a + 3b, a + b = 100, a <= 60: a = 60, b = 40, dual 3.
  const Problem p{{2, 3}, {{1, 1}}, {100}, {100}, {0, 0}, {60, 100}, {}};
  const Result r = solved(p);
  EXPECT_EQ(r.RowBound[0], Bound::kFixed);
  EXPECT_DOUBLE_EQ(r.RowDual[0], 3);
  const auto [max, min] = Sides(r, p, 0);
  EXPECT_EQ(max.Shadow, 0);
  EXPECT_EQ(max.Inc, kUnlimited);
  EXPECT_EQ(max.Dec, 0);
  EXPECT_EQ(max.RHS, 100);
  EXPECT_DOUBLE_EQ(min.Shadow, 3);
  EXPECT_EQ(min.Inc, 0);                 // capped by hi - lo
  EXPECT_DOUBLE_EQ(min.Dec, 40);         // b reaches 0
  EXPECT_DOUBLE_EQ(min.Final, 100);
  const VarRow a = Var(r, p, 0);
  EXPECT_DOUBLE_EQ(a.Reduced, -1);
  EXPECT_DOUBLE_EQ(a.Inc, 1);
  EXPECT_EQ(a.Dec, kUnlimited);
}

TEST(Ranging, BindingUpperBoundIsTheMaximumSide) {
  // min -a - 2b, a + b <= 10, b <= 4 (row): b = 4, a = 6.
  const Problem p{{-1, -2}, {{1, 1}, {0, 1}}, {-kInf, -kInf}, {10, 4}, {0, 0}, {kInf, kInf}, {}};
  const Result r = solved(p);
  const auto [max, min] = Sides(r, p, 1);
  EXPECT_EQ(r.RowBound[1], Bound::kUpper);
  EXPECT_DOUBLE_EQ(max.Shadow, -1);
  EXPECT_DOUBLE_EQ(max.Inc, 6);  // a falls to 0
  EXPECT_DOUBLE_EQ(max.Dec, 4);  // b falls to 0
  EXPECT_EQ(min.Shadow, 0);
  EXPECT_EQ(min.Inc, kUnlimited);  // s - lo with lo open
  EXPECT_EQ(min.Dec, kUnlimited);
}

TEST(Ranging, NonBindingRowShowsDistanceToEachLimit) {
  const Problem p{{1}, {{1}, {6}}, {2, -2000}, {kInf, 55000}, {0}, {10}, {}};
  const Result r = solved(p);
  const auto [max, min] = Sides(r, p, 1);
  EXPECT_EQ(max.Shadow, 0);
  EXPECT_EQ(max.Inc, kUnlimited);
  EXPECT_DOUBLE_EQ(max.Dec, 54988);
  EXPECT_DOUBLE_EQ(min.Inc, 2012);
  EXPECT_EQ(min.Dec, kUnlimited);
  EXPECT_DOUBLE_EQ(min.Final, 12);
}

TEST(Ranging, AFreeColumnWithNoCostLeavesNoRoomForTheCostOfX0) {
  // x0 + x1 is 4 at every optimum, and the free x2 shifts the amount between
  // them: the slightest fall of x0's cost changes the answer. When x0 is
  // basic, x2 is a free non-basic candidate in its row of the inverse, and a
  // rise changes the answer as well.
  const Problem p{{1, 1, 0}, {{1, 0, 1}, {0, 1, -1}}, {2, 2}, {kInf, kInf}, {0, 0, -kInf}, {kInf, kInf, kInf}, {}};
  const Result r = solved(p);
  EXPECT_DOUBLE_EQ(r.Obj, 4);
  EXPECT_EQ(r.CostRange[0].Decrease, 0);
  if (r.VarBound[0] == Bound::kBasic && r.VarBound[2] != Bound::kBasic) {
    EXPECT_EQ(r.CostRange[0].Increase, 0);
  }
}

TEST(Ranging, SplitRowLimitsCostRangesOnlyWhenMarked) {
  // min -2a - 3b, a + b = 100, b <= 60: b at its upper bound, a basic.
  Problem p{{-2, -3}, {{1, 1}}, {100}, {100}, {0, 0}, {100, 60}, {}};
  const Result plain = solved(p);
  EXPECT_EQ(Var(plain, p, 0).Inc, kUnlimited);
  EXPECT_DOUBLE_EQ(Var(plain, p, 0).Dec, 1);
  p.Split = {true};
  const Result split = solved(p);
  EXPECT_DOUBLE_EQ(Var(split, p, 0).Inc, 2);
  EXPECT_DOUBLE_EQ(Var(split, p, 0).Dec, 1);
}

TEST(Ranging, ClampReportsUnlimitedAndNegativeAmounts) {
  EXPECT_EQ(Clamp(kInf), kUnlimited);
  EXPECT_EQ(Clamp(-kInf), kUnlimited);
  EXPECT_EQ(Clamp(2e30), kUnlimited);
  EXPECT_EQ(Clamp(-3), 0);
  EXPECT_EQ(Clamp(7.5), 7.5);
}

}  // namespace
}  // namespace zarn::lp
