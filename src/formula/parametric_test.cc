/*
 * Checks parametric runs and candidate comparisons on rations small enough to solve by hand. One
 * four-ingredient database serves the tests that need data, so the expected shares and costs
 * follow from its rates and phosphorus contents. Refusals go through tables of bad input with
 * exact messages; the successful runs also confirm that the caller's work is left alone.
 */
#include "formula/parametric.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "formula/leastcost.h"
#include "formula/internal.h"
#include "formula/testing.h"

namespace zarn::formula {
namespace {

using testing::HandWork;
using testing::kCa;
using testing::kP;
using testing::Small;

// Codes follow list order, A = 1 to D = 4; after the name come the rate per kg, then P and Ca.
model::Data Abc() { return Small({{"A", 10, 1, 0, 0}, {"B", 30, 5, 1, 0}, {"C", 20, 0, 4, 0}, {"D", 40, 10, 0, 0}}); }

TEST(Parametric, ValuesAndNumbers) {
  auto v = Values(Param{.Kind = "nut", .Start = 2, .Step = 0.1});
  ASSERT_TRUE(v.has_value());
  // Exact equality can be asked for because the values are rounded to 10 decimals, which removes
  // any binary error from k x 0.1.
  EXPECT_EQ(*v, (std::array<double, 5>{2, 2.1, 2.2, 2.3, 2.4}));
  EXPECT_EQ(Values(Param{.Step = 0}).error().Text, "The Step Value cannot be 0");
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(Values(Param{.Start = nan, .Step = 1}).error().Text, "Please enter the Start Value and the Step Value");
  EXPECT_EQ(Values(Param{.Start = 1, .Step = INFINITY}).error().Text,
            "Please enter the Start Value and the Step Value");
  EXPECT_EQ(g(12.5), "12.5");
  EXPECT_EQ(g(100), "100");
  EXPECT_EQ(g(0), "0");
  EXPECT_EQ(g(-0.0000001), "0");
  EXPECT_EQ(roundTo(0, -2.5), -3);
}

TEST(Parametric, PlanRefusals) {
  const model::Data d = Abc();
  const Work w = HandWork(d, {{1}, {2}}, {{kP, 2}});
  struct Case {
    const char* name;
    std::vector<Param> params;
    const char* err;
  } cases[] = {
      {"none", {}, "Please select a parameter"},
      {"ingredient out of range", {{"ing", 1, "max", 96, 2}},
       "A - Maximum: an ingredient limit is a percentage from 0 to 100 (the values go to 104)"},
      {"negative rate", {{"rate", 2, "", 1, -0.5}},
       "B - Rate / Kg: a rate cannot be negative (the values go to -1)"},
      {"not in the work", {{"ing", 3, "min", 1, 1}}, "Ingredient 3 is not in the formulation"},
      {"nutrient not in the work", {{"nut", kCa, "min", 1, 1}}, "Nutrient 8 is not in the formulation"},
      {"kind", {{"x", 1, "min", 1, 1}}, "Please select the parameter: Ingredient Limit, Nutrient Limit or Ingredient Rate"},
      {"bound", {{"nut", kP, "", 1, 1}}, "Please select Change Minimum or Change Maximum"},
      {"same rate", {{"rate", 1, "min", 1, 1}, {"rate", 1, "max", 1, 1}},
       "Parameter 2 is the same as Parameter 1 (A - Rate / Kg)"},
      {"second one wrapped", {{"ing", 1, "min", 1, 1}, {"ing", 1, "max", 1, 0}},
       "Parameter 2: The Step Value cannot be 0"},
  };
  // The last step is what breaks the range: 96 + 4 x 2 = 104 and 1 - 4 x 0.5 = -1. The two rates
  // clash despite different bounds because a rate ignores its bound.
  for (const Case& c : cases) {
    auto plan = ParamPlan(d, w, c.params);
    ASSERT_FALSE(plan.has_value()) << c.name;
    EXPECT_EQ(plan.error().Text, c.err) << c.name;
  }
  EXPECT_EQ(ParamPlan(d, Work{}, {{"ing", 1, "min", 1, 1}}).error().Text, "Please select ingredients first");
  // One ingredient's minimum and maximum are separate parameters, so they may step together; the
  // last row is 1 + 4 and 90 + 4.
  auto ok = ParamPlan(d, w, {{"ing", 1, "min", 1, 1}, {"ing", 1, "max", 90, 1}});
  ASSERT_TRUE(ok.has_value());
  EXPECT_EQ((*ok)[4], (std::vector<double>{5, 94}));
}

TEST(Parametric, RunsFormulateCopies) {
  const model::Data d = Abc();
  const Work w = HandWork(d, {{1}, {2}}, {{kP, 2}});
  // P from 2 to 6 in steps of 1: B = 25 x (P - 1) %, the last step infeasible.
  auto steps = Parametric(d, w, {{"nut", kP, "min", 2, 1}});
  ASSERT_TRUE(steps.has_value()) << steps.error().Text;
  ASSERT_EQ(steps->size(), 5u);
  for (std::size_t k = 0; k < 4; ++k) {
    const ParamStep& s = (*steps)[k];
    EXPECT_EQ(s.Values, std::vector<Number>{2.0 + static_cast<double>(k)});
    EXPECT_TRUE(s.Feasible) << k;
    EXPECT_NEAR(s.Nut.find(kP)->second, 2.0 + static_cast<double>(k), 1e-9);
    EXPECT_NEAR(s.Total, 100, 1e-9);
    const double b = 25.0 * static_cast<double>(k + 1);
    // For k = 0, B is 25 % and A 75 %: (750 + 750) / 2 = 750, where halving turns the cost of 100
    // kg into that of a 50 kg bag.
    EXPECT_NEAR(s.Material, (10 * (100 - b) + 30 * b) / 2, 1e-6) << k;
  }
  // P 6 exceeds the 5 of B, the richest ingredient in the work, yet the run still returns this
  // step.
  EXPECT_FALSE((*steps)[4].Feasible);
  EXPECT_FALSE((*steps)[4].Violations.empty());
  EXPECT_FALSE(w.Solved);  // the work is untouched
  EXPECT_EQ(w.Nuts[0].Min, 2);

  const ParamStep base = ParamBase(d, w, {{"nut", kP, "min", 1, 1}, {"rate", 9, "", 1, 1}});
  // The P minimum reads 2 from the work although Start is 1; no ingredient 9 exists, hence no
  // value.
  EXPECT_EQ(base.Values, (std::vector<Number>{2.0, std::nullopt}));
  EXPECT_FALSE(base.Feasible);
  EXPECT_EQ(base.Total, 0);
}

TEST(Evaluate, Candidates) {
  const model::Data d = Abc();
  Work w = HandWork(d, {{1}, {2}, {3}}, {{kP, 2}});
  struct Case {
    const char* name;
    std::vector<Cand> cands;
    const char* err;
  } bad[] = {
      {"one", {{1, 1.0}}, "Please select at least two ingredients to compare (at most 5)"},
      {"six", {{1, 1.0}, {2, 1.0}, {3, 1.0}, {4, 1.0}, {1, 1.0}, {2, 1.0}}, "At most 5 ingredients can be compared"},
      {"unknown", {{1, 1.0}, {77, 1.0}}, "Ingredient 2: please select an ingredient"},
      {"twice", {{2, 1.0}, {2, 1.0}}, "B is in the list twice"},
      {"no rate", {{2, 1.0}, {4, {}}}, "D: please enter its Rate / Kg"},
      {"negative", {{2, 1.0}, {4, -1.0}}, "D: a rate cannot be negative"},
      {"limit", {{2, 1.0}, {4, 1.0, 0, 101}}, "D: a limit is a percentage from 0 to 100"},
  };
  // The six entries also repeat 1 and 2, so the count has to be tested before duplicates for the
  // expected message to appear.
  for (const Case& c : bad) {
    auto r = Evaluate(d, w, c.cands);
    ASSERT_FALSE(r.has_value()) << c.name;
    EXPECT_EQ(r.error().Text, c.err) << c.name;
  }
  // B stays in its place, D is appended; each run has only its candidate.
  auto steps = Evaluate(d, w, {{2, 30.0}, {4, 40.0, {}, 50}});
  ASSERT_TRUE(steps.has_value()) << steps.error().Text;
  ASSERT_EQ(steps->size(), 2u);
  EXPECT_EQ((*steps)[0].Values, std::vector<Number>{30.0});
  EXPECT_TRUE((*steps)[0].IR.contains(2));
  EXPECT_FALSE((*steps)[0].IR.contains(4));
  // C has no P and costs more than A, so only A and B are used: 75 % at 10 and 25 % at 30.
  EXPECT_NEAR((*steps)[0].Material, 750, 1e-6);
  EXPECT_TRUE((*steps)[1].IR.contains(4));
  EXPECT_FALSE((*steps)[1].IR.contains(2));
  // With B out, D must lift P from 1 to 2: 1 + 9d = 2 gives d = 1/9, well under its maximum of 50
  // %.
  EXPECT_NEAR((*steps)[1].IR.find(4)->second, 100.0 / 9, 1e-7);
  EXPECT_EQ(w.Ings.size(), 3u);
}

}  // namespace
}  // namespace zarn::formula
