#include "formula/shadow.h"

#include <glpk.h>
#include <gtest/gtest.h>

#include <cmath>

#include "formula/leastcost.h"
#include "formula/testing.h"
#include "lp/ranging.h"
#include "lp/testing/glpk_solve.h"

namespace zarn::formula {
namespace {

using testing::HandWork;
using testing::kCa;
using testing::kFat;
using testing::kP;
using testing::Small;

// Near in relative terms; both ends beyond 1e29 count as the same unlimited end.
void expectSame(double ours, double theirs, const std::string& what) {
  if (std::abs(theirs) >= 1e29 || std::abs(ours) >= 1e29) {
    EXPECT_TRUE(std::abs(ours) >= 1e29 && std::abs(theirs) >= 1e29 && (ours > 0) == (theirs > 0))
        << what << ": ours " << ours << ", GLPK " << theirs;
    return;
  }
  EXPECT_NEAR(ours, theirs, 1e-6 * std::max(1.0, std::abs(theirs))) << what;
}

const ShadowIng* find(const std::vector<ShadowIng>& rows, std::int64_t code) {
  for (const ShadowIng& r : rows)
    if (r.Code == code) return &r;
  return nullptr;
}

std::size_t column(const Work& w, std::int64_t code) {
  for (std::size_t j = 0; j < w.Ings.size(); ++j)
    if (w.Ings[j].Code == code) return j;
  return w.Ings.size();
}

// The price ranges, savings and nutrient shadow prices of each starter ration
// are GLPK's sensitivity figures of the same programme, in money per kg and
// per bag.
TEST(Explain, StarterRationsAgreeWithGlpk) {
  model::Data d = testing::Starter();
  for (const model::Model& m : d.Plants[static_cast<std::size_t>(d.CurrentPlant - 1)].Models) {
    SCOPED_TRACE(m.Name);
    auto w = New(d, m.Slot);
    ASSERT_TRUE(w.has_value());
    ASSERT_TRUE(Formulate(d, *w).has_value());
    ASSERT_TRUE(ShadowReady(*w));
    const Shadow s = Explain(d, *w);
    const auto glpk = lp::testing::SolveWithGlpk(problem(d, *w), true);
    ASSERT_EQ(glpk.Status, lp::Status::kOptimal);
    const double perBag = w->Bag.value_or(0) / 50;

    EXPECT_FALSE(s.Ranges.empty());
    for (const ShadowIng& r : s.Ranges) {
      const std::size_t j = column(*w, r.Code);
      ASSERT_EQ(glpk.ColStat[j], GLP_BS) << r.Name << " is in the solution";
      expectSame(r.Low, glpk.CoefLo[j] * 2, r.Name + " low");
      expectSame(r.High, glpk.CoefHi[j] * 2, r.Name + " high");
      EXPECT_NEAR(r.Rate, w->Ings[j].Rate.value_or(0), 1e-9);
    }
    for (const ShadowIng& r : s.Rejected) {
      const std::size_t j = column(*w, r.Code);
      EXPECT_EQ(glpk.ColStat[j], GLP_NL) << r.Name;
      expectSame(r.Low, glpk.CoefLo[j] * 2, r.Name + " comes in at");
    }
    for (const auto* rows : {&s.MaxRows, &s.MinRows}) {
      for (const ShadowIng& r : *rows) {
        const std::size_t j = column(*w, r.Code);
        expectSame(r.Saving, std::abs(glpk.ColDual[j]) * perBag, r.Name + " saving");
      }
    }
    EXPECT_FALSE(s.Nuts.empty());
    for (const ShadowNut& n : s.Nuts) {
      std::size_t i = 0;
      while (i < w->Nuts.size() && w->Nuts[i].Code != n.Code) ++i;
      ASSERT_LT(i, w->Nuts.size());
      const double dual = glpk.RowDual[i + 1];
      EXPECT_EQ(glpk.RowStat[i + 1], n.MaxSide ? GLP_NU : GLP_NL) << n.Name;
      expectSame(n.Rate, (n.MaxSide ? dual : std::abs(dual)) * perBag, n.Name + " rate");
    }
  }
}

// The bag weight changes what a bag saves, never what an ingredient may cost.
TEST(Explain, PricesPerKgSavingsPerBag) {
  model::Data d = testing::Starter();
  auto fifty = New(d, 1), twentyFive = New(d, 1);
  ASSERT_TRUE(fifty && twentyFive);
  fifty->Bag = 50;
  twentyFive->Bag = 25;
  ASSERT_TRUE(Formulate(d, *fifty) && Formulate(d, *twentyFive));
  const Shadow a = Explain(d, *fifty), b = Explain(d, *twentyFive);

  ASSERT_EQ(a.Ranges.size(), b.Ranges.size());
  ASSERT_FALSE(a.Ranges.empty());
  for (std::size_t k = 0; k < a.Ranges.size(); ++k) {
    EXPECT_DOUBLE_EQ(a.Ranges[k].Low, b.Ranges[k].Low) << a.Ranges[k].Name;
    EXPECT_DOUBLE_EQ(a.Ranges[k].High, b.Ranges[k].High) << a.Ranges[k].Name;
  }
  ASSERT_EQ(a.Rejected.size(), b.Rejected.size());
  for (std::size_t k = 0; k < a.Rejected.size(); ++k) EXPECT_DOUBLE_EQ(a.Rejected[k].Low, b.Rejected[k].Low);

  ASSERT_EQ(a.MaxRows.size() + a.MinRows.size(), b.MaxRows.size() + b.MinRows.size());
  ASSERT_FALSE(a.MaxRows.empty() && a.MinRows.empty()) << "the starter ration holds some ingredient at a limit";
  for (std::size_t k = 0; k < a.MaxRows.size(); ++k)
    EXPECT_NEAR(b.MaxRows[k].Saving * 2, a.MaxRows[k].Saving, 1e-9) << a.MaxRows[k].Name;
  for (std::size_t k = 0; k < a.MinRows.size(); ++k)
    EXPECT_NEAR(b.MinRows[k].Saving * 2, a.MinRows[k].Saving, 1e-9) << a.MinRows[k].Name;
  ASSERT_EQ(a.Nuts.size(), b.Nuts.size());
  for (std::size_t k = 0; k < a.Nuts.size(); ++k) EXPECT_NEAR(b.Nuts[k].Rate * 2, a.Nuts[k].Rate, 1e-9);
}

// A small mix where phosphorus sets calcium through a ratio: filler is cheap
// but capped, lime and phosphate bring the minerals.
struct Mix {
  model::Data d =
      Small({{"Filler", 1, 0, 0, 0}, {"Corn", 10, 0.1, 0, 3}, {"Lime", 40, 0, 38, 0}, {"Phosphate", 50, 18, 24, 0}});
  Work work(double bag, double fillerMax, double factor) {
    Work w = HandWork(d, {{1, {}, fillerMax}, {2}, {3}, {4}}, {{kP, 0.5, {}}, {kCa}, {kFat, {}, 10}});
    w.Bag = bag;
    w.Ratios.push_back(model::Ratio{.Use = true, .Dependent = "Ca", .Relation = 1, .Source = "P", .Factor = factor});
    return w;
  }
};

Work formulated(Mix& m, double bag, double fillerMax, double factor) {
  Work w = m.work(bag, fillerMax, factor);
  auto o = Formulate(m.d, w);
  EXPECT_TRUE(o && o->Feasible);
  return w;
}

// Rows the mill can act on: the ratio's source and a limit that costs nothing
// have none; the ratio's dependent is stated as a factor of the source; each
// saving and rate is what the cost per bag does when the limit moves.
TEST(Explain, LimitsAsTheCostPerBagMoves) {
  for (double bag : {50.0, 25.0}) {
    SCOPED_TRACE(bag);
    Mix m;
    Work w = formulated(m, bag, 90, 2);
    const Shadow s = Explain(m.d, w);

    ASSERT_EQ(s.Nuts.size(), 1u) << "P is the ratio's source, Fat's maximum costs nothing";
    const ShadowNut& ca = s.Nuts[0];
    EXPECT_EQ(ca.Code, kCa);
    EXPECT_EQ(ca.Kind, ShadowKind::kRatio);
    EXPECT_FALSE(ca.MaxSide);
    EXPECT_EQ(ca.Property, "=> P x 2.0000");
    EXPECT_EQ(ca.Set, 2);
    EXPECT_NEAR(ca.Source, 0.5, 1e-9);
    EXPECT_LT(ca.Low, 2);
    EXPECT_GT(ca.High, 2);
    // A factor of 2.01 instead of 2 costs Rate x 0.01 x the source's value more per bag.
    Work wider = formulated(m, bag, 90, 2.01);
    EXPECT_NEAR(materialCost(wider) - materialCost(w), ca.Rate * 0.01 * ca.Source, 1e-9);

    ASSERT_EQ(s.MaxRows.size(), 1u);
    const ShadowIng& filler = s.MaxRows[0];
    EXPECT_EQ(filler.Code, 1);
    EXPECT_EQ(filler.Limit, 90);
    // One per cent more filler saves Saving per bag.
    Work more = formulated(m, bag, 91, 2);
    EXPECT_NEAR(materialCost(w) - materialCost(more), filler.Saving, 1e-9);
    EXPECT_TRUE(s.MinRows.empty());

    // Filler's rate stays its own while the ration holds it at its cap: from
    // nothing up to the price where another ingredient replaces it.
    const ShadowIng* range = find(s.Ranges, 2);
    ASSERT_NE(range, nullptr) << "corn fills what filler may not";
    EXPECT_LE(range->Low, 10);
    EXPECT_GE(range->High, 10);
  }
}

}  // namespace
}  // namespace zarn::formula

namespace zarn::formula {
namespace {

// Near a hard limit the marginal rate of a maximum holds for a small part of
// 1 % only (CP 27 % in the starter ration: Soya Oil's reduced cost is about
// 664 per 50 kg while one more percent saves about 119). The drivers give what
// one more percent saves, as GLPK finds it by solving the raised problem; the
// reduced cost, also GLPK's, only bounds it from above.
TEST(Drivers, SavingOfOneMorePercentAgreesWithGlpk) {
  model::Data d = testing::Starter();
  const std::int64_t kCP = 6;
  auto w = New(d, 1);
  ASSERT_TRUE(w.has_value());
  for (Nut& n : w->Nuts)
    if (n.Code == kCP) n.Min = 27;
  auto out = Formulate(d, *w);
  ASSERT_TRUE(out && out->Feasible);
  const lp::Problem p = problem(d, *w);
  const auto glpk = lp::testing::SolveWithGlpk(p, true);
  ASSERT_EQ(glpk.Status, lp::Status::kOptimal);
  const std::vector<Driver> drivers = Drivers(d, *w);
  ASSERT_FALSE(drivers.empty());
  for (const Driver& dr : drivers) {
    SCOPED_TRACE(dr.Name);
    const std::size_t j = column(*w, dr.Code);
    lp::Problem raised = p;
    raised.UB[j] = std::min(100.0, dr.Max + 1);
    const auto more = lp::testing::SolveWithGlpk(raised, false);
    ASSERT_EQ(more.Status, lp::Status::kOptimal);
    expectSame(dr.Saving, glpk.Obj - more.Obj, "saving");
    // The marginal rate overstates it here by far.
    EXPECT_LT(dr.Saving, -glpk.ColDual[j] / 2);
  }
}

}  // namespace
}  // namespace zarn::formula
