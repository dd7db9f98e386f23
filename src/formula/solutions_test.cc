#include "formula/solutions.h"

#include <gtest/gtest.h>

#include <cmath>

#include "formula/leastcost.h"
#include "formula/testing.h"

namespace zarn::formula {
namespace {

using testing::HandWork;
using testing::kCa;
using testing::kP;
using testing::Small;

// Contents {P, Ca}: A {1, 0} cheap; B {5, 1}; C {0, 4}; D {10, 0}; E {3, 0}
// without a price; F {6, 0} dear.
model::Data Six() {
  return Small({{"A", 10, 1, 0, 0}, {"B", 30, 5, 1, 0}, {"C", 20, 0, 4, 0}, {"D", 40, 10, 0, 0},
                {"E", 0, 3, 0, 0}, {"F", 50, 6, 0, 0}});
}

const Source* Find(const std::vector<Source>& list, std::int64_t code) {
  for (const Source& s : list) {
    if (s.Code == code) return &s;
  }
  return nullptr;
}

TEST(Rounding, UpAndDown) {
  struct Case {
    double x, up, down;
  } cases[] = {
      {7.3214, 7.322, 7.321}, {12.3456, 12.35, 12.34}, {25, 25.01, 24.99}, {5, 5.001, 4.999},
      {99.999, 100, 99.99},   {0.0003, 0.001, 0},       {10.0004, 10.01, 10},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(up(c.x), c.up) << c.x;
    EXPECT_DOUBLE_EQ(down(c.x), c.down) << c.x;
  }
}

TEST(Pick, RankAndOrder) {
  std::vector<Source> list;
  const std::pair<const char*, Verdict> verdicts[] = {
      {"cannot", Verdict::kCannot}, {"feasible", Verdict::kFeasible}, {"nolimit", Verdict::kNoLimit},
      {"meets", Verdict::kMeets},   {"nofix", Verdict::kNoFix},       {"tied", Verdict::kTied}};
  for (const auto& [name, fix] : verdicts) list.push_back(Source{.Name = name, .Fix = fix});
  auto names = [](const std::vector<Source>& l) {
    std::string s;
    for (const Source& x : l) s += x.Name + " ";
    return s;
  };
  EXPECT_EQ(names(pick(list, 4, false)), "feasible meets tied nofix ");
  EXPECT_EQ(names(pick(list, 4, true)), "feasible meets nofix tied ");
  EXPECT_EQ(names(pick(list, 10, true)), names(list));
  EXPECT_TRUE(pick({}, 4, true).empty());
}

TEST(FindSolutions, Errors) {
  const model::Data d = Six();
  Work w = HandWork(d, {{1}, {2, {}, 10}}, {{kP, 2}});
  struct Case {
    const char* name;
    Work w;
    std::int64_t code;
    const char* err;
  } cases[] = {
      {"no ingredients", HandWork(d, {}, {{kP, 2}}), kP, "Please select ingredients first"},
      {"loaded", w, kP, "Please select Formulate first"},
      {"unknown nutrient", w, kCa, "This nutrient is no longer in the formulation."},
  };
  cases[1].w.Loaded = true;
  for (const Case& c : cases) {
    auto s = FindSolutions(d, c.w, c.code, "min");
    ASSERT_FALSE(s.has_value()) << c.name;
    EXPECT_EQ(s.error().Text, c.err) << c.name;
  }
}

// A feasible problem (the check saw only rounding): nothing to find.
TEST(FindSolutions, FeasibleProblem) {
  const model::Data d = Six();
  const Work w = HandWork(d, {{1}, {2}}, {{kP, 2}});
  auto s = FindSolutions(d, w, kP, "min");
  ASSERT_TRUE(s.has_value()) << s.error().Text;
  EXPECT_TRUE(s->Feasible);
  EXPECT_TRUE(s->Sources.empty());
  EXPECT_TRUE(s->Database.empty());
  EXPECT_EQ(s->Name, "P");
  EXPECT_EQ(s->Unit, "%");
}

// P >= 2 with B held to 10 %: B must reach 25 %, or D 6.667 %, F 12 %, E 30 %.
TEST(FindSolutions, FeasibleVerdicts) {
  const model::Data d = Six();
  const Work w = HandWork(d, {{1}, {2, {}, 10}}, {{kP, 2}});
  const Work before = w;
  auto s = FindSolutions(d, w, kP, "min");
  ASSERT_TRUE(s.has_value()) << s.error().Text;
  EXPECT_FALSE(s->Feasible);
  EXPECT_TRUE(s->More);
  EXPECT_EQ(s->Target, 2);
  EXPECT_EQ(s->Kind, "min");
  ASSERT_TRUE(s->Reach.has_value());
  EXPECT_NEAR(*s->Reach, 1.4, 1e-9);
  EXPECT_TRUE(s->Alone);
  EXPECT_EQ(s->ReachIn, std::nullopt);
  EXPECT_TRUE(s->Others.empty());
  EXPECT_TRUE(s->Tied.empty());

  ASSERT_EQ(s->Sources.size(), 1u);
  const Source& b = s->Sources[0];
  EXPECT_EQ(b.Code, 2);
  EXPECT_EQ(b.Name, "B");
  EXPECT_EQ(b.Content, 5);
  EXPECT_EQ(b.Lever, Lever::kMax);
  EXPECT_EQ(b.Fix, Verdict::kFeasible);
  EXPECT_EQ(b.Max, 10);
  EXPECT_TRUE(b.AtMax);
  EXPECT_NEAR(b.IR, 10, 1e-9);
  EXPECT_DOUBLE_EQ(b.Limit.value_or(0), 25.01);
  EXPECT_NEAR(b.NewIR.value_or(0), 25, 1e-9);
  EXPECT_NEAR(b.Cost.value_or(0), 750, 1e-9);
  EXPECT_TRUE(s->Holding.empty());  // A is poorer but has no minimum

  // Database: richest first.
  ASSERT_EQ(s->Database.size(), 3u);
  EXPECT_EQ(s->Database[0].Code, 4);
  EXPECT_EQ(s->Database[1].Code, 6);
  EXPECT_EQ(s->Database[2].Code, 5);
  for (const Source& x : s->Database) {
    EXPECT_EQ(x.Lever, Lever::kAdd) << x.Name;
    EXPECT_EQ(x.Fix, Verdict::kFeasible) << x.Name;
    EXPECT_EQ(x.IR, 0);
    EXPECT_FALSE(x.Limit.has_value());
  }
  EXPECT_NEAR(s->Database[0].Need.value_or(0), 20.0 / 3, 1e-7);
  EXPECT_NEAR(s->Database[0].NewIR.value_or(0), 100.0 / 9, 1e-7);
  EXPECT_NEAR(s->Database[0].Cost.value_or(0), (10 * 800.0 / 9 + 40 * 100.0 / 9) / 2, 1e-6);
  EXPECT_NEAR(s->Database[1].Need.value_or(0), 12, 1e-7);
  EXPECT_NEAR(s->Database[1].NewIR.value_or(0), 12, 1e-7);
  EXPECT_NEAR(s->Database[1].Cost.value_or(0), 840, 1e-6);
  EXPECT_NEAR(s->Database[2].Need.value_or(0), 30, 1e-7);
  EXPECT_FALSE(s->Database[2].NewIR.has_value());  // no price: no new cost
  EXPECT_FALSE(s->Database[2].Rate.has_value());

  // A database ingredient whose model maximum is in the way must have it raised.
  model::Data limited = d;
  limited.Plants[0].Models[0].IngLimits = {{4, model::Limit{.Min = 1, .Max = 5}}};
  auto t = FindSolutions(limited, w, kP, "min");
  ASSERT_TRUE(t.has_value());
  const Source* dd = Find(t->Database, 4);
  ASSERT_NE(dd, nullptr);
  EXPECT_EQ(dd->Min, 1);
  EXPECT_EQ(dd->Max, 5);
  EXPECT_EQ(dd->Fix, Verdict::kFeasible);
  EXPECT_DOUBLE_EQ(dd->Limit.value_or(0), up(20.0 / 3));
  EXPECT_EQ(w.Ings, before.Ings);  // the work is not changed
}

// P >= 4 with A at least 50 %: B has no maximum to raise; lowering A's
// minimum to 24.99 % is what helps.
TEST(FindSolutions, NoLimitAndHolding) {
  const model::Data d = Six();
  const Work w = HandWork(d, {{1, 50}, {2}}, {{kP, 4}});
  auto s = FindSolutions(d, w, kP, "min");
  ASSERT_TRUE(s.has_value()) << s.error().Text;
  ASSERT_EQ(s->Sources.size(), 1u);
  EXPECT_EQ(s->Sources[0].Fix, Verdict::kNoLimit);
  EXPECT_EQ(s->Sources[0].Lever, Lever::kMax);
  ASSERT_EQ(s->Holding.size(), 1u);
  const Source& a = s->Holding[0];
  EXPECT_EQ(a.Code, 1);
  EXPECT_EQ(a.Lever, Lever::kMin);
  EXPECT_EQ(a.Fix, Verdict::kFeasible);
  EXPECT_TRUE(a.AtMin);
  EXPECT_EQ(a.Min, 50);
  EXPECT_DOUBLE_EQ(a.Limit.value_or(0), 24.99);
  EXPECT_NEAR(a.NewIR.value_or(0), 25, 1e-9);
  EXPECT_NEAR(a.Cost.value_or(0), 1250, 1e-9);
  EXPECT_NEAR(s->Reach.value_or(0), 3, 1e-9);
}

// Ca >= 3 with A at least 60 %: even with C fully open Ca reaches only 1.6.
TEST(FindSolutions, Cannot) {
  const model::Data d = Six();
  const Work w = HandWork(d, {{1, 60}, {3, {}, 5}}, {{kCa, 3}});
  auto s = FindSolutions(d, w, kCa, "min");
  ASSERT_TRUE(s.has_value()) << s.error().Text;
  ASSERT_EQ(s->Sources.size(), 1u);
  EXPECT_EQ(s->Sources[0].Fix, Verdict::kCannot);
  EXPECT_NEAR(s->Sources[0].Reach.value_or(0), 1.6, 1e-9);
  EXPECT_FALSE(s->Sources[0].Limit.has_value());
  EXPECT_TRUE(s->Holding.empty());  // lowering A alone cannot reach 3 either
  EXPECT_NEAR(s->Reach.value_or(0), 0.2, 1e-9);
  EXPECT_TRUE(s->Alone);
  EXPECT_TRUE(s->Database.empty());  // nothing in the database is richer in Ca
}

// Ca >= 3 cannot be met with C held to 5 %, so raising B meets P only once
// Ca is set aside; with F in the formula B is not the remedy at all.
TEST(FindSolutions, MeetsAndNoFix) {
  const model::Data d = Six();
  const Work w = HandWork(d, {{1}, {2, {}, 10}, {3, {}, 5}}, {{kP, 2}, {kCa, 3}});
  auto s = FindSolutions(d, w, kP, "min");
  ASSERT_TRUE(s.has_value()) << s.error().Text;
  EXPECT_EQ(s->Others, std::vector<std::string>{"Ca"});
  const Source* b = Find(s->Sources, 2);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->Fix, Verdict::kMeets);
  EXPECT_DOUBLE_EQ(b->Limit.value_or(0), 25.01);
  EXPECT_FALSE(b->NewIR.has_value());
  EXPECT_EQ(s->ReachIn, Verdict::kMeets);
  EXPECT_FALSE(s->Alone);
  EXPECT_NEAR(s->Reach.value_or(0), 1.4, 1e-9);
  for (const Source& x : s->Database) EXPECT_EQ(x.Fix, Verdict::kMeets) << x.Name;

  const Work f = HandWork(d, {{1}, {2, {}, 10}, {3, {}, 5}, {6, {}, 50}}, {{kP, 2}, {kCa, 3}});
  auto t = FindSolutions(d, f, kP, "min");
  ASSERT_TRUE(t.has_value()) << t.error().Text;
  EXPECT_EQ(Find(t->Sources, 2)->Fix, Verdict::kNoFix);
  EXPECT_EQ(Find(t->Sources, 6)->Fix, Verdict::kNoFix);
  EXPECT_NEAR(t->Reach.value_or(0), 3.9, 1e-9);
  for (const Source& x : t->Database) EXPECT_EQ(x.Fix, Verdict::kNoFix) << x.Name;
}

// Ca <= P x 0.1 ties Ca to P: with P held at 2, B may not pass 20 %; raising
// B meets P only once Ca is set aside too.
TEST(FindSolutions, Tied) {
  const model::Data d = Six();
  Work w = HandWork(d, {{1}, {2, {}, 10}, {3}}, {{kP, 2}, {kCa}});
  w.Ratios = {model::Ratio{.Use = true, .Dependent = "Ca", .Relation = 2, .Source = "P", .Factor = 0.1}};
  auto s = FindSolutions(d, w, kP, "min");
  ASSERT_TRUE(s.has_value()) << s.error().Text;
  EXPECT_TRUE(s->Others.empty());
  EXPECT_EQ(s->Tied, std::vector<std::string>{"Ca"});
  const Source* b = Find(s->Sources, 2);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->Fix, Verdict::kTied);
  EXPECT_DOUBLE_EQ(b->Limit.value_or(0), 25.01);
  // D brings P without Ca: it makes the whole formula feasible.
  const Source* dd = Find(s->Database, 4);
  ASSERT_NE(dd, nullptr);
  EXPECT_EQ(dd->Fix, Verdict::kFeasible);
}

// A nutrient over its maximum: the sources are the richer ingredients, whose
// minimum must come down.
TEST(FindSolutions, MaximumAndRatioKinds) {
  const model::Data d = Six();
  const Work w = HandWork(d, {{1}, {2, 40}}, {{kP, {}, 2}});
  auto s = FindSolutions(d, w, kP, "max");
  ASSERT_TRUE(s.has_value()) << s.error().Text;
  EXPECT_FALSE(s->More);
  EXPECT_EQ(s->Target, 2);
  ASSERT_EQ(s->Sources.size(), 1u);
  EXPECT_EQ(s->Sources[0].Lever, Lever::kMin);
  EXPECT_EQ(s->Sources[0].Fix, Verdict::kFeasible);
  EXPECT_DOUBLE_EQ(s->Sources[0].Limit.value_or(0), 24.99);
  // Poorer database ingredients that help: C (no P).
  ASSERT_EQ(s->Database.size(), 1u);
  EXPECT_EQ(s->Database[0].Code, 3);
  EXPECT_EQ(s->Database[0].Fix, Verdict::kFeasible);

  // Kind "ratio" on a <= ratio falls; the relation text is given.
  Work r = w;
  r.Nuts = {Nut{.Code = kP, .Max = 2}, Nut{.Code = kCa, .Min = 0.1}};
  r.Ratios = {model::Ratio{.Use = true, .Dependent = "P", .Relation = 2, .Source = "Ca", .Factor = 20}};
  auto q = FindSolutions(d, r, kP, "ratio");
  ASSERT_TRUE(q.has_value()) << q.error().Text;
  EXPECT_EQ(q->Ratio, "<= Ca x 20.0000");
  EXPECT_FALSE(q->More);
}

// More than 30 suitable database ingredients: the 30 richest are tried and
// the first 10 listed, richest first.
TEST(FindSolutions, DatabaseLimits) {
  model::Data d = Six();
  for (int k = 0; k < 40; ++k) {
    d.Ingredients.push_back(model::Ingredient{.Name = "R" + std::to_string(k)});
    const auto code = static_cast<std::int64_t>(d.Ingredients.size());
    d.Profiles[0].Values[code] = {{kP, 20.0 + k}};
    d.Plants[0].PriceLists[0].Prices[code] = 100;
  }
  const Work w = HandWork(d, {{1}, {2, {}, 10}}, {{kP, 2}});
  auto s = FindSolutions(d, w, kP, "min");
  ASSERT_TRUE(s.has_value()) << s.error().Text;
  ASSERT_EQ(s->Database.size(), 10u);
  for (std::size_t k = 0; k < 10; ++k) EXPECT_EQ(s->Database[k].Content, 59.0 - static_cast<double>(k));
}

}  // namespace
}  // namespace zarn::formula
