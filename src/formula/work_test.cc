#include "formula/work.h"

#include <gtest/gtest.h>

#include "formula/internal.h"
#include "formula/testing.h"

namespace zarn::formula {
namespace {

using testing::kCa;
using testing::kFat;
using testing::kP;
using testing::Small;

model::Data ModelData() {
  model::Data d = Small({{"A", 20, 1, 2, 3}, {"B", 0, 1, 2, 3}, {"  ", 10, 0, 0, 0}, {"D", 30, 1, 1, 1}});
  model::Model& m = d.Plants[0].Models[0];
  m.Name = "  Broiler Starter ";
  m.Code = " BS-1";
  m.Rate = 3000;
  m.Cost[0] = 12;
  m.IngSel = {1, 2, 3, 4, 99};
  m.NutSel = {kP, kCa, 77};
  m.IngLimits = {{4, model::Limit{.Min = 2, .Max = 9}}};
  m.NutLimits = {{kCa, model::Limit{.Min = 0.9}}};
  m.Ratios = {model::Ratio{.Use = true, .Dependent = "Ca", .Relation = 1, .Source = "P", .Factor = 2}};
  return d;
}

TEST(New, FillsTheWorkFromTheModel) {
  model::Data d = ModelData();
  d.Plants[0].PriceLists[0].GST = {{1, 25}};
  auto w = New(d, 1);
  ASSERT_TRUE(w.has_value()) << w.error().Text;
  EXPECT_EQ(w->Tag, "P1R1");
  EXPECT_EQ(w->Plant, 1);
  EXPECT_EQ(w->Model, 1);
  EXPECT_EQ(w->Name, "Broiler Starter   BS-1");
  EXPECT_EQ(w->PriceList, "List");
  EXPECT_EQ(w->Profile, "Main");
  EXPECT_EQ(w->Market, 3000);
  EXPECT_EQ(w->Cost[0], 12);
  EXPECT_EQ(w->Batch, 1000);
  EXPECT_EQ(w->Bag, 50);
  ASSERT_EQ(w->Ratios.size(), 1u);
  EXPECT_EQ(w->Date.size(), std::string("05-03-2024-02-07-09 PM").size()) << w->Date;
  // The blank ingredient 3 and the unknown codes are left out.
  ASSERT_EQ(w->Ings.size(), 3u);
  EXPECT_EQ(w->Ings[0].Code, 1);
  EXPECT_EQ(w->Ings[0].Rate, 16);  // 20 without 25 % GST
  EXPECT_EQ(w->Ings[1].Rate, std::nullopt);
  EXPECT_EQ(w->Ings[2].Min, 2);
  EXPECT_EQ(w->Ings[2].Max, 9);
  EXPECT_EQ(w->Ings[2].IR, std::nullopt);
  ASSERT_EQ(w->Nuts.size(), 2u);
  EXPECT_EQ(w->Nuts[1].Min, 0.9);
  EXPECT_FALSE(w->Solved);
}

TEST(New, NameWeightsAndRefusals) {
  model::Data d = ModelData();
  d.Plants[0].Models[0].Code = "";
  d.Plants[0].Models[0].Cost[model::kCostBagWeight] = 25;
  d.Plants[0].Models[0].Cost[model::kCostBatchWeight] = 2000;
  auto w = New(d, 1);
  ASSERT_TRUE(w.has_value());
  EXPECT_EQ(w->Name, "Broiler Starter   ");
  EXPECT_EQ(w->Bag, 25);
  EXPECT_EQ(w->Batch, 2000);

  for (std::int64_t slot : {0, 2, 9}) {
    auto bad = New(d, slot);
    ASSERT_FALSE(bad.has_value()) << slot;
    EXPECT_EQ(bad.error().Text, "Please select a formula model");
    EXPECT_TRUE(bad.error().Is(ErrorKind::kMessage));
  }
  d.Plants[0].Models[0].Name = "  ";
  EXPECT_FALSE(New(d, 1).has_value());
}

TEST(Work, CloneIsIndependent) {
  model::Data d = ModelData();
  Work w = *New(d, 1);
  w.Prev = Prev{.Name = "x"};
  w.Sens = Sens{};
  Work c = clone(w);
  c.Ings[2].Max = 50;
  c.Nuts[0].Min = 1;
  c.Ratios[0].Factor = 3;
  EXPECT_EQ(w.Ings[2].Max, 9);
  EXPECT_EQ(w.Nuts[0].Min, std::nullopt);
  EXPECT_EQ(w.Ratios[0].Factor, 2);
  EXPECT_FALSE(c.Prev.has_value());
  EXPECT_FALSE(c.Sens.has_value());
  EXPECT_EQ(c.Name, w.Name);
}

TEST(Work, RatioLookups) {
  model::Data d = ModelData();
  Work w = *New(d, 1);
  w.Nuts[0].Min = 0.4;  // P
  w.Ratios = {
      model::Ratio{.Use = false, .Dependent = " ca", .Relation = 1, .Source = "P", .Factor = 2},
      model::Ratio{.Use = true, .Dependent = "CA", .Relation = 2, .Source = "P", .Factor = 3},
      model::Ratio{.Use = true, .Dependent = "Fat", .Relation = 1, .Source = "Egg Mass", .Factor = 3},
      model::Ratio{.Use = true, .Dependent = "Fat", .Relation = 1, .Source = "Zinc", .Factor = 3},
  };
  // The first entry for Ca is not in use and hides the second.
  ASSERT_NE(firstRatio(w, "Ca"), nullptr);
  EXPECT_FALSE(firstRatio(w, "Ca")->Use);
  EXPECT_EQ(firstRatio(w, ""), nullptr);
  EXPECT_EQ(firstRatio(w, "P"), nullptr);
  EXPECT_TRUE(isActiveSource(w, " p"));
  EXPECT_FALSE(isActiveSource(w, "Ca"));
  EXPECT_FALSE(isActiveSource(w, ""));

  struct Case {
    std::size_t ratio;
    bool found;
    double value;
  } cases[] = {{0, true, 0}, {1, true, 1.2}, {2, true, 0}, {3, false, 0}};
  for (const Case& c : cases) {
    auto [found, v] = ratioLimit(d, w, w.Ratios[c.ratio]);
    EXPECT_EQ(found, c.found) << c.ratio;
    EXPECT_NEAR(v, c.value, 1e-12) << c.ratio;
  }
  EXPECT_TRUE(same(" Ca ", "cA"));
  EXPECT_EQ(nutName(d, kFat), "Fat");
  EXPECT_EQ(nutName(d, 500), "");
}

TEST(Work, Formulated) {
  struct Case {
    Number a, b;
    bool want;
  } cases[] = {
      {60, 40.1, true}, {60, 40.2, false}, {60, 39.95, true}, {60, 39.9, false}, {100, std::nullopt, true}, {{}, {}, false},
  };
  for (const Case& c : cases) {
    Work w;
    w.Ings = {Ing{.Code = 1, .IR = c.a}, Ing{.Code = 2, .IR = c.b}};
    EXPECT_EQ(Formulated(w), c.want) << c.a.value_or(-1) << " + " << c.b.value_or(-1);
  }
}

TEST(Work, RefreshSavedTakesTheCurrentData) {
  model::Data d = ModelData();
  Work w = *New(d, 1);
  w.Loaded = true;
  w.PriceList = "Old list";
  w.Market = 1;
  w.Profile = "Old";
  w.Ings[0].Rate = 99;
  w.Ings[0].Name = "Saved name";
  w.Nuts[0].Saved = 5;
  w.Nuts[0].Name = "Saved";
  refreshSaved(d, w);
  EXPECT_FALSE(w.Loaded);
  EXPECT_EQ(w.Ings[0].Rate, 20);
  EXPECT_EQ(w.Ings[0].Name, "");
  EXPECT_EQ(w.Nuts[0].Saved, std::nullopt);
  EXPECT_EQ(w.Nuts[0].Name, "");
  EXPECT_EQ(w.PriceList, "List");
  EXPECT_EQ(w.Market, 3000);
  EXPECT_EQ(w.Profile, "Main");
  // Without its model the market price goes.
  w.Model = 7;
  refreshSaved(d, w);
  EXPECT_EQ(w.Market, std::nullopt);
}

}  // namespace
}  // namespace zarn::formula
