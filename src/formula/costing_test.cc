#include "formula/costing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "formula/testing.h"

namespace zarn::formula {
namespace {

using testing::HandWork;
using testing::Small;

// Two ingredients at 60 and 40 % of a 50 kg bag, rates 10 and 20: material
// 10 x 30 + 20 x 20 = 700 per bag.
Work Costed(const model::Data& d) {
  Work w = HandWork(d, {{1}, {2}}, {});
  w.Ings[0].IR = 60;
  w.Ings[1].IR = 40;
  return w;
}

model::Data Two() { return Small({{"A", 10, 0, 0, 0}, {"B", 20, 0, 0, 0}}); }

TEST(Costs, Table) {
  const model::Data d = Two();
  Work w = Costed(d);
  CostTable t = Costs(w);
  EXPECT_DOUBLE_EQ(t.Material, 700);
  EXPECT_EQ(t.Total, t.Material);
  EXPECT_EQ(t.Margin, -t.Material);
  EXPECT_EQ(Share(t.Total, t.Price), std::nullopt);

  for (int i = 0; i < 24; ++i) w.Cost[static_cast<std::size_t>(i)] = i + 1;  // slot k holds k
  w.Market = 1000;
  t = Costs(w);
  EXPECT_DOUBLE_EQ(t.Factory, 66);  // 1 + ... + 11
  EXPECT_DOUBLE_EQ(t.Prime, 766);
  EXPECT_DOUBLE_EQ(t.Admin, 165);  // 12 + ... + 21
  EXPECT_DOUBLE_EQ(t.Total, 931);
  EXPECT_DOUBLE_EQ(t.Discount, 22);
  EXPECT_DOUBLE_EQ(t.Net, 978);
  EXPECT_DOUBLE_EQ(t.Margin, 47);
  EXPECT_DOUBLE_EQ(*Share(t.Margin, t.Price), 0.047);
  EXPECT_DOUBLE_EQ(Overheads(w), 253);  // 1 + ... + 22
  EXPECT_DOUBLE_EQ(t.Overheads, 231);   // the discount is no overhead
  EXPECT_DOUBLE_EQ(t.Total, t.Material + t.Overheads);
  EXPECT_EQ(t.Output, 0);
  EXPECT_DOUBLE_EQ(t.WithGST, 253);
  EXPECT_DOUBLE_EQ(t.Savings, t.Margin);

  // With output GST the savings fall below the margin by that GST, and the
  // same figures come from the slots alone.
  const model::GSTSettings g{.Freight = 0, .OutputPct = 10};
  const CostTable gst = Costs(w, g);
  EXPECT_NEAR(gst.Output, 10 * (978 / 1.1) / 100, 1e-9);
  EXPECT_DOUBLE_EQ(gst.Total, t.Total);
  EXPECT_DOUBLE_EQ(gst.Margin, t.Margin);
  EXPECT_DOUBLE_EQ(gst.WithGST, OverheadsWithGST(w, g));
  EXPECT_NEAR(gst.Savings, gst.Margin - gst.Output, 1e-9);
  const CostTable alone = Costs(700, w.Cost, w.Market, g);
  EXPECT_EQ(alone.Total, gst.Total);
  EXPECT_EQ(alone.Savings, gst.Savings);
  // Without material: the overheads per bag of a cost profile.
  const CostTable profile = Costs(0, w.Cost, std::nullopt, {});
  EXPECT_DOUBLE_EQ(profile.Total, 231);
  EXPECT_DOUBLE_EQ(profile.Admin, 165);
}

TEST(OutputGST, Arithmetic) {
  const model::Data d = Two();
  Work w = Costed(d);
  w.Cost[kCostDiscount] = 2;
  w.Cost[kCostFreight] = 30;
  struct Case {
    const char* name;
    double market;
    model::GSTSettings g;
    double want;
  } cases[] = {
      {"no output percentage", 1000, {.Discount = 5}, 0},
      // 3000 including 17 %: 2564.1026 without, 435.8974 GST (freight 0 set).
      {"17 % of 3000", 3000, {.Freight = 0, .OutputPct = 17}, 17 * (2998 / 1.17) / 100},
      {"plain 17 %", 3000, {.Discount = 0, .Freight = 0, .OutputPct = 17}, 435.8974358974},
      // The percentage discount wins over slot 22: 1000 - 50 - 30 (slot 17).
      {"discount 5 %", 1000, {.Discount = 5, .OutputPct = 10}, 10 * (920 / 1.1) / 100},
      {"slots 22 and 17", 1000, {.OutputPct = 10}, 10 * (968 / 1.1) / 100},
      {"misc",
       1000,
       {.Discount = 0, .Freight = 0, .MiscLess = 100, .MiscAdd = 10, .OutputPct = 10},
       10 * (910 / 1.1) / 100},
      {"-100 % counts as absent", 1000, {.OutputPct = -100}, 0},
      {"-150 % counts as absent", 1000, {.OutputPct = -150}, 0},
  };
  for (const Case& c : cases) {
    w.Market = c.market;
    const double got = OutputGST(w, c.g);
    EXPECT_TRUE(std::isfinite(got)) << c.name;
    EXPECT_NEAR(got, c.want, 1e-9) << c.name;
    EXPECT_NEAR(OverheadsWithGST(w, c.g), Overheads(w) + c.want, 1e-9) << c.name;
  }
  w.Market = 3000;
  EXPECT_NEAR(OutputGST(w, {.Discount = 0, .Freight = 0, .OutputPct = 17}), 435.8974, 5e-5);
}

TEST(CompareLists, RatesOfEachTickedList) {
  model::Data d = Two();
  model::Plant& p = d.Plants[0];
  p.PriceLists[0].Compare = true;
  p.PriceLists[1] =
      model::PriceList{.Name = " Other ", .Compare = true, .Prices = {{1, 22}, {2, 40}}, .GST = {{1, 10}}};
  p.PriceLists[2] = model::PriceList{.Name = "Not ticked", .Prices = {{1, 1}}};
  p.PriceLists[3] = model::PriceList{.Name = "Empty", .Compare = true};
  p.PriceLists[4] = model::PriceList{.Name = "Only A", .Compare = true, .Prices = {{1, 5}, {2, 0}}};
  Work w = Costed(d);
  w.Ings.push_back(Ing{.Code = 3});  // in the work, not in the mix: needs no price
  w.Ings[0].Rate = 11;               // the work's own rate counts for its own list
  w.Market = 2000;
  w.Cost[0] = 100;
  const model::GSTSettings g{.OutputPct = 10};
  const CostTable t = Costs(w, g);
  auto rows = CompareLists(d, w, " List ", g);
  ASSERT_TRUE(rows[0] && rows[1] && rows[3] && rows[4]);
  EXPECT_FALSE(rows[2]);  // not ticked
  EXPECT_EQ(rows[0]->Name, "List");
  EXPECT_EQ(*rows[0]->Cost, materialCost(w));
  EXPECT_DOUBLE_EQ(*rows[0]->Saving, t.Savings);
  EXPECT_EQ(rows[1]->Name, "Other");
  EXPECT_DOUBLE_EQ(*rows[1]->Cost, 50 * (20 * 60 / 100.0) + 50 * (40 * 40 / 100.0));
  EXPECT_DOUBLE_EQ(*rows[1]->Saving, 2000 - (*rows[1]->Cost + t.WithGST));
  EXPECT_TRUE(rows[1]->Missing.empty());
  // A missing price is not free: no cost, no saving, and which ones.
  struct Case {
    std::size_t place;
    std::vector<std::int64_t> missing;
  } cases[] = {{3, {1, 2}}, {4, {2}}};  // a price of 0 is no price
  for (const Case& c : cases) {
    EXPECT_EQ(rows[c.place]->Missing, c.missing) << c.place;
    EXPECT_FALSE(rows[c.place]->Cost) << c.place;
    EXPECT_FALSE(rows[c.place]->Saving) << c.place;
  }
  // The work's own list with a row that has no rate.
  w.Ings[1].Rate.reset();
  rows = CompareLists(d, w, "List", g);
  EXPECT_EQ(rows[0]->Missing, std::vector<std::int64_t>{2});
  EXPECT_FALSE(rows[0]->Cost);
}

TEST(Balance, InputAndOutputGST) {
  model::Data d = Two();
  d.Plants[0].PriceLists[0].GST = {{1, 10}};
  Work w = Costed(d);
  w.Market = 2000;
  w.Cost[0] = 100;
  const model::GSTSettings g{.Freight = 0, .OutputPct = 10};
  GSTBalance b = Balance(d, w, g);
  ASSERT_EQ(b.Rows.size(), 2u);
  EXPECT_DOUBLE_EQ(b.Rows[0].PerKg, 1);
  EXPECT_DOUBLE_EQ(b.Rows[0].RateGST, 11);
  EXPECT_EQ(b.Rows[1].Pct, 0);
  EXPECT_DOUBLE_EQ(b.Input, 30);
  EXPECT_DOUBLE_EQ(b.CostGST, 730);
  EXPECT_DOUBLE_EQ(b.Overheads, 100);
  EXPECT_NEAR(b.Output, 10 * (2000 / 1.1) / 100, 1e-9);
  EXPECT_NEAR(b.Payable, b.Output - 30, 1e-9);
  // Savings = P - M - O - output GST.
  EXPECT_NEAR(b.Savings, 2000 - 700 - 100 - b.Output, 1e-9);
  EXPECT_EQ(b.Sign, 1);
  // A list without GST has no input GST.
  d.Plants[0].PriceLists[0].NoGST = true;
  EXPECT_EQ(Balance(d, w, g).Input, 0);
  w.Market = 0;
  EXPECT_EQ(Balance(d, w, g).Sign, -1);
}

}  // namespace
}  // namespace zarn::formula
