/*
 * Pins the least-cost solve and what is read from it afterwards. The starter models are solved end
 * to end and their cost is held against GLPK on the same programme; the other cases use small
 * works whose figures can be checked by hand. Formulate comes first wherever shadow prices,
 * drivers or the previous ration are examined, since it writes the rates, Sens and Prev behind
 * them. The checks of limits, ratios and pelleting factors need no solve: their cases set the IR
 * values directly.
 */
#include "formula/leastcost.h"

#include <gtest/gtest.h>

#include <cmath>

#include "formula/internal.h"
#include "formula/testing.h"
#include "lp/testing/glpk_solve.h"
#include "model/prices.h"

namespace zarn::formula {
namespace {

// The kinds as the case tables below write them.
std::string kindText(ViolationKind k) {
  switch (k) {
    case ViolationKind::kMin: return "min";
    case ViolationKind::kMax: return "max";
    case ViolationKind::kRatio: return "ratio";
    case ViolationKind::kTotal: return "total";
  }
  return "?";
}

using testing::HandWork;
using testing::kCa;
using testing::kFat;
using testing::kP;
using testing::Small;

// A: cheap and poor in P, B: rich in P, C: rich in Ca, cheaper than B.
model::Data Abc() { return Small({{"A", 10, 1, 0, 0}, {"B", 30, 5, 1, 0}, {"C", 20, 0, 4, 0}}); }

// Cost of 50 kg of feed, to match the programme's objective: 1 % of 50 kg is 0.5 kg, hence the
// 0.5. A missing rate or IR counts as 0. For 75 % at 10 and 25 % at 30 it gives 375 + 375 = 750.
double Objective(const Work& w) {
  double c = 0;
  for (const Ing& g : w.Ings) c += g.Rate.value_or(0) * 0.5 * g.IR.value_or(0);
  return c;
}

// Each starter model formulates to the least-cost ration that GLPK finds for
// the same programme, meets every limit, and leaves shadow prices that apply.
TEST(Formulate, StarterModelsAreLeastCost) {
  const model::Data& d = testing::Starter();
  // CurrentPlant counts from 1, the vector from 0.
  const model::Plant& p = d.Plants[static_cast<std::size_t>(d.CurrentPlant - 1)];
  ASSERT_EQ(p.Models.size(), 3u);
  for (const model::Model& m : p.Models) {
    SCOPED_TRACE(m.Name);
    auto w = New(d, m.Slot);
    ASSERT_TRUE(w.has_value()) << w.error().Text;
    EXPECT_EQ(w->Batch, 2000);
    auto o = Formulate(d, *w);
    ASSERT_TRUE(o.has_value()) << o.error().Text;
    EXPECT_TRUE(o->Feasible);
    EXPECT_TRUE(o->Violations.empty());
    EXPECT_GE(o->Seconds, 0);
    EXPECT_TRUE(w->Solved);
    EXPECT_TRUE(Formulated(*w));

    const lp::Problem pr = problem(d, *w);
    const auto glpk = lp::testing::SolveWithGlpk(pr);
    ASSERT_EQ(glpk.Status, lp::Status::kOptimal);
    // Costs are compared, not rates: a programme can have several optimal rations of equal cost,
    // and the two solvers may stop at different ones. The tolerance grows with the cost.
    EXPECT_NEAR(Objective(*w), glpk.Obj, 1e-7 * std::abs(glpk.Obj));
    // Within the bounds and limits of the programme.
    for (std::size_t j = 0; j < w->Ings.size(); ++j) {
      const double x = w->Ings[j].IR.value_or(0);
      EXPECT_GE(x, pr.LB[j] - 1e-7);
      EXPECT_LE(x, pr.UB[j] + 1e-7);
    }
    for (std::size_t i = 0; i < w->Nuts.size(); ++i) {
      // Row 0 is the 100 % total, so nutrient i is held against row i + 1.
      const double v = Value(d, *w, w->Nuts[i].Code);
      EXPECT_GE(v, pr.RowLo[i + 1] - 1e-6) << w->Nuts[i].Code;
      EXPECT_LE(v, pr.RowHi[i + 1] + 1e-6) << w->Nuts[i].Code;
    }

    ASSERT_TRUE(w->Sens.has_value());
    EXPECT_EQ(w->Sens->Ings.size(), w->Ings.size());
    EXPECT_EQ(w->Sens->Max.size(), w->Nuts.size());
    EXPECT_TRUE(ShadowReady(*w));
    // One changed IR keeps the shadow prices, a second one does not.
    Work c = *w;
    // The two changes cancel out, so the total stays the same; the shadow prices are refused all
    // the same, because two rates differ from the solved ration.
    c.Ings[0].IR = c.Ings[0].IR.value_or(0) + 0.01;
    c.Ings[1].IR = c.Ings[1].IR.value_or(0) - 0.01;
    EXPECT_FALSE(ShadowReady(c));
    c.Ings[1].IR = w->Ings[1].IR;
    // Ten times the earlier change, but on one ingredient alone, so the prices still apply: the
    // number of changed rates decides here, not their size.
    c.Ings[0].IR = w->Ings[0].IR.value_or(0) + 0.1;
    EXPECT_TRUE(ShadowReady(c));
    // Prev of a second run is the first run's ration.
    const double cost = materialCost(*w);
    ASSERT_TRUE(Formulate(d, *w).has_value());
    ASSERT_TRUE(w->Prev.has_value());
    EXPECT_NEAR(w->Prev->Cost, cost, 1e-9);
    EXPECT_EQ(w->Prev->Rows.size(), w->Ings.size());
  }
}

TEST(Problem, ColumnsAndBounds) {
  model::Data d = Abc();
  // Abc supplies the ingredients with codes 1 to 3; these fill up codes 4 to 60 for the largest
  // case.
  for (int k = 4; k <= 60; ++k) {
    d.Ingredients.push_back(model::Ingredient{.Name = "X" + std::to_string(k)});
  }
  struct Case {
    std::size_t ings, cols;
  } cases[] = {{12, 50}, {50, 50}, {60, 60}};
  for (const Case& c : cases) {
    Work w;
    for (std::size_t k = 1; k <= c.ings; ++k) w.Ings.push_back(Ing{.Code = static_cast<std::int64_t>(k)});
    const lp::Problem p = problem(d, w);
    ASSERT_EQ(p.C.size(), c.cols) << c.ings;
    std::size_t fixed = 0;
    // Adds 1 for each column held at 0 from both sides. With 12 ingredients that must be 50 - 12 =
    // 38 columns, with 60 none.
    for (std::size_t j = 0; j < c.cols; ++j) fixed += p.UB[j] == 0 && p.LB[j] == 0;
    EXPECT_EQ(fixed, c.cols - c.ings);
    EXPECT_EQ(p.A[0], std::vector<double>(c.cols, 1.0));
  }

  Work w = HandWork(d, {{1, 10, 5}, {2, 3, {}}, {3, {}, 40}}, {{kP, 3, 2}, {kCa, {}, 1.5}, {kFat}});
  const lp::Problem p = problem(d, w);
  EXPECT_EQ(p.LB[0], 10);
  EXPECT_EQ(p.UB[0], 100);  // Min above Max: the maximum is dropped
  EXPECT_EQ(p.LB[1], 3);
  EXPECT_EQ(p.UB[1], 100);
  EXPECT_EQ(p.UB[2], 40);
  // The rate of B, 30 per kg, times the 0.5 kg that 1 % makes up in 50 kg.
  EXPECT_EQ(p.C[1], 15);
  // Row 1 is P and column 1 is B: its 5 % of P is divided by 100, because the columns are in
  // percent.
  EXPECT_EQ(p.A[1][1], 0.05);
  EXPECT_EQ(p.RowLo[1], 3);
  // P was given Min 3 and Max 2; as with the ingredients, the minimum stays and the maximum gives
  // way.
  EXPECT_EQ(p.RowHi[1], kNoMax);
  EXPECT_EQ(p.RowLo[2], kNoMin);
  EXPECT_EQ(p.RowHi[2], 1.5);
  EXPECT_EQ(p.RowLo[3], kNoMin);
  EXPECT_EQ(p.RowHi[3], kNoMax);
  EXPECT_FALSE(p.Split[0]);
  EXPECT_TRUE(p.Split[3]);
}

// The work has Ca limited to 0.5 to 1.5 and P with at most a minimum. With P at 0.4 and a factor
// of 2, "=>" lifts Ca's lower bound to 0.8 and drops its maximum, while "<=" keeps the minimum of
// 0.5 and makes 0.8 the upper bound. P itself is pinned to its lower bound even when the relation
// is neither of the two, but not when the ratio is out of use.
TEST(NutBounds, RatioRules) {
  const model::Data d = Abc();
  struct Case {
    const char* name;
    model::Ratio ratio;
    Number pMin;
    std::pair<double, double> ca, p;
  } cases[] = {
      {"Ca => P x 2", {true, "Ca", 1, "P", 2}, 0.4, {0.8, kNoMax}, {0.4, 0.4}},
      {"Ca <= P x 2", {true, "Ca", 2, "P", 2}, 0.4, {0.5, 0.8}, {0.4, 0.4}},
      {"not in use", {false, "Ca", 1, "P", 2}, 0.4, {0.5, 1.5}, {0.4, kNoMax}},
      {"no relation", {true, "Ca", 0, "P", 2}, 0.4, {0.5, 1.5}, {0.4, 0.4}},
      {"source without minimum", {true, "Ca", 1, "P", 2}, {}, {0, kNoMax}, {kNoMin, kNoMin}},
      {"Egg Mass =>", {true, "Ca", 1, "egg mass", 2}, 0.4, {0, kNoMax}, {0.4, kNoMax}},
      {"Egg Mass <=", {true, "Ca", 2, "Egg Mass", 2}, 0.4, {0.5, 0}, {0.4, kNoMax}},
      {"unknown source", {true, "Ca", 1, "Zinc", 2}, 0.4, {0.5, kNoMax}, {0.4, kNoMax}},
      {"no factor", {true, "Ca", 1, "P", {}}, 0.4, {0, kNoMax}, {0.4, 0.4}},
  };
  for (const Case& c : cases) {
    // Ca is put at position 0 and P at position 1, which are the rows asked for below.
    Work w = HandWork(d, {{1}}, {{kCa, 0.5, 1.5}, {kP, c.pMin, {}}});
    w.Ratios = {c.ratio};
    EXPECT_EQ(NutBounds(d, w, 0), c.ca) << c.name;
    EXPECT_EQ(NutBounds(d, w, 1), c.p) << c.name;
  }
}

TEST(Formulate, HandMadeOptimumAndDrivers) {
  const model::Data d = Abc();
  Work w = HandWork(d, {{1}, {2}, {3}}, {{kP, 2}});
  ASSERT_TRUE(Formulate(d, w).has_value());
  // P needs a + 5b = 200 with a + b = 100, so b = 25 and a = 75. C carries no P and stays out.
  EXPECT_NEAR(w.Ings[0].IR.value_or(0), 75, 1e-9);
  EXPECT_NEAR(w.Ings[1].IR.value_or(0), 25, 1e-9);
  // An ingredient the solve leaves out has no IR at all, rather than an IR of 0.
  EXPECT_EQ(w.Ings[2].IR, std::nullopt);
  EXPECT_NEAR(Objective(w), 750, 1e-9);
  EXPECT_TRUE(Drivers(d, w).empty());

  // With A held to 60 % the rest is made up by B for P and the cheaper C:
  // one more % of A saves 5 - (10 + 100 x 0.01) = -6 per 50 kg.
  w.Ings[0].Max = 60;
  auto o = Formulate(d, w);
  ASSERT_TRUE(o.has_value());
  EXPECT_TRUE(o->Feasible);
  // A at 60 brings 0.6 of P, so B must bring 1.4, which takes 28 %; C fills the remaining 12 %.
  EXPECT_NEAR(w.Ings[1].IR.value_or(0), 28, 1e-9);
  EXPECT_NEAR(w.Ings[2].IR.value_or(0), 12, 1e-9);
  auto drivers = Drivers(d, w);
  ASSERT_EQ(drivers.size(), 1u);
  EXPECT_EQ(drivers[0].Code, 1);
  EXPECT_EQ(drivers[0].Name, "A");
  EXPECT_EQ(drivers[0].Max, 60);
  // At a maximum of 61 the ration becomes 61, 27.8 and 11.2, and its cost falls from 840 to 834.
  EXPECT_NEAR(drivers[0].Saving, 6, 1e-9);
  ASSERT_TRUE(w.Prev.has_value());
  EXPECT_NEAR(w.Prev->Cost, 750, 1e-9);  // bag 50: the cost of the first run
  // A minimum equal to the maximum is a fixed inclusion, not a driver.
  w.Ings[0].Min = 60;
  ASSERT_TRUE(Formulate(d, w).has_value());
  EXPECT_TRUE(Drivers(d, w).empty());
  // Stale shadow prices give no drivers.
  w.Ings[0].Min.reset();
  ASSERT_TRUE(Formulate(d, w).has_value());
  // Two rates are changed on purpose, since a single one would leave the shadow prices in force.
  w.Ings[1].IR = 1;
  w.Ings[2].IR = 1;
  EXPECT_TRUE(Drivers(d, w).empty());
}

TEST(Formulate, OutcomesAndViolations) {
  const model::Data d = Abc();
  struct Case {
    const char* name;
    Work w;
    std::vector<std::string> kinds;
  } cases[] = {
      {"minima above 100", HandWork(d, {{1, 60}, {2, 50}, {3}}, {{kP, 0.5}}), {"total"}},
      {"maxima below 100", HandWork(d, {{1, {}, 30}, {2, {}, 30}}, {}), {"total"}},
      {"P out of reach", HandWork(d, {{1}, {3}}, {{kP, 2}}), {"min"}},
      {"Ca both sides", HandWork(d, {{1}, {3}}, {{kCa, 5, 4.5}}), {"min"}},
      {"source held at -2000", HandWork(d, {{1}, {2}, {3}}, {{kCa, 1}, {kP}}), {"min"}},
  };
  // P has no minimum of its own, so as the source of a ratio in use it is pinned to kNoMin, which
  // no ration of these ingredients can reach.
  cases[4].w.Ratios = {model::Ratio{.Use = true, .Dependent = "Ca", .Relation = 1, .Source = "P", .Factor = 2}};
  cases[4].kinds = {"min"};  // P cannot fall to -2000
  for (Case& c : cases) {
    auto o = Formulate(d, c.w);
    ASSERT_TRUE(o.has_value()) << c.name;
    EXPECT_FALSE(o->Feasible) << c.name;
    std::vector<std::string> kinds;
    for (const Violation& v : o->Violations) kinds.push_back(kindText(v.Kind));
    // Minimums of 60 + 50 = 110 or maximums of 30 + 30 = 60 rule out 100 % whatever the nutrients
    // are. This gives a single violation with code 0 that carries the total actually reached.
    if (c.kinds[0] == "total") {
      ASSERT_EQ(o->Violations.size(), 1u) << c.name;
      const Violation& v = o->Violations[0];
      EXPECT_EQ(v.Name, "TOTAL IR %");
      EXPECT_EQ(v.Code, 0);
      EXPECT_EQ(v.Limit, 100);
      EXPECT_EQ(v.Text, "The ingredient limits do not allow a total of 100 %");
      EXPECT_NEAR(v.Value, irTotal(c.w), 1e-12);
    } else {
      EXPECT_FALSE(kinds.empty()) << c.name;
    }
    // Sens is rebuilt only after an optimal solve, so an infeasible run must leave none behind.
    EXPECT_FALSE(c.w.Sens.has_value()) << c.name;
    for (const Ing& g : c.w.Ings) {
      // Rates are written back after an infeasible solve too, so the end point must hold real
      // numbers.
      if (g.IR) {
        EXPECT_TRUE(std::isfinite(*g.IR));
      }
    }
  }
}

TEST(Formulate, EmptyWorkAndLoadedRation) {
  const model::Data d = Abc();
  Work empty;
  empty.Name = "x";
  auto o = Formulate(d, empty);
  ASSERT_FALSE(o.has_value());
  EXPECT_EQ(o.error().Text, "Please select ingredients first");
  EXPECT_FALSE(empty.Solved);

  // A loaded ration records Prev with the saved rates and names, then takes
  // the current rates.
  Work w = HandWork(d, {{1}, {2}}, {{kP, 2}});
  // Saved rate, name and nutrient value are all set to differ from the database, so that each
  // assertion can tell which of the two was used.
  w.Loaded = true;
  w.SavedFile = "r.xlsx";
  w.Ings[0].Rate = 100;
  w.Ings[0].IR = 50;
  w.Ings[0].Name = " Old A ";
  w.Ings[1].IR = 50;
  w.Ings[1].Rate.reset();  // no price: free
  w.Nuts[0].Saved = 9;
  // The saved 9 wins while the ration counts as loaded; the mean of the profiles would be 0.5 +
  // 2.5 = 3.
  EXPECT_EQ(Value(d, w, kP), 9);
  ASSERT_TRUE(Formulate(d, w).has_value());
  ASSERT_TRUE(w.Prev.has_value());
  // Only A adds to the cost, at its saved rate of 100 and not the current 10; B has no rate and
  // adds nothing.
  EXPECT_NEAR(w.Prev->Cost, 100 * 50 * 0.5, 1e-9);
  EXPECT_EQ(w.Prev->Rows[0].Name, "Old A");
  EXPECT_EQ(w.Prev->Rows[1].Name, "B");
  EXPECT_EQ(w.Prev->IR.size(), 2u);
  EXPECT_FALSE(w.Loaded);
  EXPECT_TRUE(w.Reformulated);
  EXPECT_EQ(w.Ings[0].Rate, 10);
  EXPECT_EQ(w.Nuts[0].Saved, std::nullopt);
  // With the saved value gone the mean counts again: 75 % of 1 plus 25 % of 5 is 2.
  EXPECT_NEAR(Value(d, w, kP), 2, 1e-9);
}

TEST(Check, TolerancesAndRatios) {
  const model::Data d = Abc();
  Work w = HandWork(d, {{1}, {2}, {3}}, {{kP}, {kCa}, {kFat}});
  w.Ings[0].IR = 50;  // P 0.5 + 1.5 = 2, Ca 0.5 + 1 = 1.5
  w.Ings[1].IR = 30;
  w.Ings[2].IR = 20;
  EXPECT_NEAR(Value(d, w, kP), 2, 1e-12);
  // 30 % of B at 1 plus 20 % of C at 4.
  EXPECT_NEAR(Value(d, w, kCa), 1.1, 1e-12);
  struct Case {
    const char* name;
    Number min, max;
    std::vector<std::string> kinds;
  } cases[] = {
      {"0.0005 below", 2.0005, {}, {}},
      {"0.002 below", 2.002, {}, {"min"}},
      {"0.002 above", {}, 1.998, {"max"}},
      {"crossed", 3, 1, {"min", "max"}},
  };
  // P stays at 2 throughout, so the small misses show a tolerance between 0.0005 and 0.002. The
  // crossed limits 3 and 1 are both reported, because Check judges them as typed and does not drop
  // the maximum as the programme does.
  for (const Case& c : cases) {
    w.Nuts[0].Min = c.min;
    w.Nuts[0].Max = c.max;
    std::vector<std::string> kinds;
    for (const Violation& v : Check(d, w)) kinds.push_back(kindText(v.Kind));
    EXPECT_EQ(kinds, c.kinds) << c.name;
  }
  // P's limits are cleared so that the ratio cases can report nothing but Ca.
  w.Nuts[0].Min.reset();
  w.Nuts[0].Max.reset();

  // Ca / P is 0.55; a ratio in use replaces Ca's own limits in the check.
  w.Nuts[1].Min = 50;
  struct RatioCase {
    model::Ratio r;
    bool violated;
  } ratios[] = {
      {{true, "Ca", 1, "P", 0.55}, false},        {{true, "Ca", 1, "P", 0.5502}, true},
      {{true, "Ca", 2, "P", 0.55}, false},        {{true, "Ca", 2, "P", 0.5498}, true},
      {{true, "Ca", 0, "P", 9}, false},           {{true, "Ca", 1, "P", 0.550004}, false},
  };
  for (const RatioCase& c : ratios) {
    w.Ratios = {c.r};
    auto v = Check(d, w);
    ASSERT_EQ(v.size(), c.violated ? 1u : 0u) << RelationText(c.r) << " " << *c.r.Factor;
    if (!c.violated) continue;
    EXPECT_EQ(v[0].Kind, ViolationKind::kRatio);
    EXPECT_EQ(v[0].Code, kCa);
    EXPECT_EQ(v[0].Name, "Ca");
    EXPECT_NEAR(v[0].Value, 0.55, 1e-12);
    // The limit is reported at four decimals, the precision at which a factor of 0.550004 still
    // equals 0.55.
    EXPECT_EQ(v[0].Limit, model::RoundFmt(4, *c.r.Factor));
    EXPECT_EQ(v[0].Text, RelationText(c.r));
  }
  // A ratio not in use leaves Ca's minimum in the check.
  w.Ratios = {model::Ratio{.Use = false, .Dependent = "Ca", .Relation = 1, .Source = "P", .Factor = 1}};
  ASSERT_EQ(Check(d, w).size(), 1u);
  EXPECT_EQ(Check(d, w)[0].Kind, ViolationKind::kMin);
  // A zero source gives a ratio of 0.
  w.Ings[0].IR.reset();
  w.Ings[1].IR.reset();
  EXPECT_EQ(ActualRatio(d, w, w.Ratios[0]), 0);
}

TEST(RelationText, Forms) {
  struct Case {
    model::Ratio r;
    const char* want;
  } cases[] = {
      {{true, "Ca", 1, " Phosphorus ", 2}, "=> Phosphorus x 2.0000"},
      {{true, "Ca", 2, "P", 1.23456}, "<= P x 1.2346"},
      {{true, "Ca", 0, "P", {}}, "= P x 0.0000"},
      {{true, "Ca", 7, "P", 0.5}, "= P x 0.5000"},
  };
  // The cases show the source name trimmed, the factor rounded to four decimals and printed as 0
  // when missing, and a plain "=" for a relation other than 1 or 2.
  for (const Case& c : cases) EXPECT_EQ(RelationText(c.r), c.want);
}

// The cases sit on and just beside each threshold: pellet quality is marginal from 4.5 up to and
// including 4.7, while capacity and abrasiveness change at exactly 5.
TEST(Qualities, Thresholds) {
  model::Data d = Abc();
  struct Case {
    double pqf, pcf, af;
    const char *q, *c, *a;
  } cases[] = {
      {4.7, 5, 5, "Marg", "Satisf", "Abbr"},
      {4.5, 4.99, 4.99, "Marg", "Low", "Non-Abbr"},
      {4.49, 0, 0, "Poor", "Low", "Non-Abbr"},
      {4.71, 9, 9, "Satisf", "Satisf", "Abbr"},
  };
  for (const Case& c : cases) {
    d.Ingredients[0].PQF = c.pqf;
    d.Ingredients[0].PCF = c.pcf;
    d.Ingredients[0].AF = c.af;
    d.Ingredients[1].PQF = 7;  // without an IR: does not count
    Work w = HandWork(d, {{1}, {2}, {99}}, {});
    w.Ings[0].IR = 100;
    w.Ings[2].IR = 10;  // not in the database
    auto q = Qualities(d, w);
    EXPECT_EQ(q[0].Name, "Pellet Quality Factor");
    EXPECT_EQ(q[1].Name, "Press Capacity Factor");
    EXPECT_EQ(q[2].Name, "Abrassiveness Factor");
    // A alone makes up 100 %, so the result is its own factor; the unknown ingredient's 10 % must
    // neither add to it nor dilute it.
    EXPECT_DOUBLE_EQ(q[0].Value, c.pqf);
    EXPECT_EQ(q[0].Status, c.q) << c.pqf;
    EXPECT_EQ(q[1].Status, c.c) << c.pcf;
    EXPECT_EQ(q[2].Status, c.a) << c.af;
  }
}

// The tolerance is 1e-8 times the larger size: at 1e6 it is 0.01, so 1e-3 passes. Near 0 the floor
// of 1 keeps it at 1e-8, so 1e-7 fails.
TEST(AtLimit, RelativeTolerance) {
  EXPECT_TRUE(AtLimit(1, 1 + 1e-9));
  EXPECT_FALSE(AtLimit(1, 1 + 1e-7));
  EXPECT_TRUE(AtLimit(1e6, 1e6 + 1e-3));
  EXPECT_FALSE(AtLimit(0, 1e-7));
}

}  // namespace
}  // namespace zarn::formula
