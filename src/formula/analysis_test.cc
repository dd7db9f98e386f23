/*
 * Tests the analysis functions on one small data set, Four, whose ingredients take the codes 1 to
 * 7 in the order listed. Each test builds its own Work, and the steps inside a test build on each
 * other, so the expected row orders depend on the calls before them. Codes reduces a Work to its
 * row order, which is what most of the sorting checks compare.
 */
#include "formula/analysis.h"

#include <gtest/gtest.h>

#include "formula/testing.h"

namespace zarn::formula {
namespace {

using testing::kCa;
using testing::kFat;
using testing::kP;
using testing::Small;

model::Data Four() {
  model::Data d = Small({{"maize", 10, 0, 0, 0}, {"Barley", 20, 0, 0, 0}, {"  ", 0, 0, 0, 0}, {"Alfalfa", 0, 0, 0, 0},
                         {"corn", 5, 0, 0, 0}, {"x", 0, 0, 0, 0}, {"Oats", 8, 0, 0, 0}});
  model::Model& m = d.Plants[0].Models[0];
  m.IngSel = {1, 2, 4, 7};
  m.NutSel = {kP, kCa};
  m.IngLimits = {{1, model::Limit{.Min = 1, .Max = 50}}};
  m.NutLimits = {{kP, model::Limit{.Min = 1, .Max = 2}}};
  // The 0 for ingredient 2 checks that only a fixed value above 0 becomes a rate; ingredient 7 is
  // the one that starts with 2.5.
  d.Plants[0].Own->FixedValues = {{7, 2.5}, {2, 0}};
  return d;
}

std::vector<std::int64_t> Codes(const Work& w) {
  std::vector<std::int64_t> c;
  for (const Ing& g : w.Ings) c.push_back(g.Code);
  return c;
}

TEST(Analysis, NewFromModel) {
  const model::Data d = Four();
  auto w = NewAnalysis(d, 1);
  ASSERT_TRUE(w.has_value()) << w.error().Text;
  EXPECT_EQ(w->Tag, "P1");
  EXPECT_TRUE(w->Analysis);
  EXPECT_EQ(Codes(*w), (std::vector<std::int64_t>{1, 2, 4, 7}));
  for (const Ing& g : w->Ings) {
    EXPECT_EQ(g.Min, std::nullopt);
    EXPECT_EQ(g.Max, std::nullopt);
    EXPECT_EQ(g.IR, g.Code == 7 ? Number(2.5) : std::nullopt) << g.Code;
  }
  for (const Nut& n : w->Nuts) EXPECT_EQ(n.Min, std::nullopt);
  // The plant has no model for slot 5, so the error of New comes through unchanged.
  EXPECT_EQ(NewAnalysis(d, 5).error().Text, "Please select a formula model");
}

TEST(Analysis, SetIRAndWeight) {
  const model::Data d = Four();
  Work w = *NewAnalysis(d, 1);
  // Clears the fixed 2.5 of ingredient 7, so that the four rows start without a rate.
  w.Ings[3].IR.reset();
  ASSERT_TRUE(SetIR(w, 1, 10));
  ASSERT_TRUE(SetIR(w, 2, std::nullopt));
  ASSERT_TRUE(SetIR(w, 4, 30));
  // 4 has 30 and 1 has 10; 2 and 7 have no rate and keep their earlier order.
  EXPECT_EQ(Codes(w), (std::vector<std::int64_t>{4, 1, 2, 7}));
  EXPECT_FALSE(SetIR(w, 99, 5));
  ASSERT_TRUE(SetWeight(w, 2, 25));  // 25 kg of 1000
  EXPECT_EQ(w.Ings[2].Code, 2);
  EXPECT_DOUBLE_EQ(w.Ings[2].IR.value_or(-1), 2.5);
  w.Batch.reset();
  ASSERT_TRUE(SetWeight(w, 2, 25));
  // A rate of 0 is still a rate, so ingredient 2 stays ahead of 7, which has none.
  EXPECT_EQ(w.Ings[2].IR, 0);
  ASSERT_TRUE(SetWeight(w, 2, std::nullopt));
  EXPECT_EQ(w.Ings.back().IR, std::nullopt);
  EXPECT_FALSE(SetWeight(w, 99, 1));
}

TEST(Analysis, AddAndRemoveRows) {
  model::Data d = Four();
  Work w = *NewAnalysis(d, 1);
  struct Case {
    std::int64_t code;
    // Null marks a code that must be accepted. Code 3 exists but has a blank name, so it is
    // refused like the unknown codes 0 and 500.
    const char* err;
  } ings[] = {{1, "This Ingredient is Already Selected"}, {3, "Please select an ingredient"},
              {0, "Please select an ingredient"}, {500, "Please select an ingredient"}, {5, nullptr}};
  for (const Case& c : ings) {
    auto st = AddAnalysisIngredient(d, w, c.code);
    if (c.err == nullptr) {
      EXPECT_TRUE(st.has_value()) << c.code;
    } else {
      ASSERT_FALSE(st.has_value()) << c.code;
      EXPECT_EQ(st.error().Text, c.err);
    }
  }
  ASSERT_EQ(w.Ings.back().Code, 5);
  EXPECT_EQ(w.Ings.back().Rate, 5);
  // Rates are set again from the list in use.
  d.Plants[0].PriceLists[0].Prices[1] = 12;
  // Adding ingredient 6 must also bring the new price of 12 to ingredient 1, which was already in
  // the work.
  ASSERT_TRUE(AddAnalysisIngredient(d, w, 6).has_value());
  EXPECT_EQ(w.Ings[0].Code, 1);
  EXPECT_EQ(w.Ings[0].Rate, 12);

  w.Ings.push_back(Ing{.Code = 2, .IR = 3});  // listed twice
  SetIR(w, 4, 3);
  RemoveAnalysisIngredient(w, 2);
  // Sorted by code, then by IR: 7 (2.5) and 4 (3): 4 first; the rest by code.
  EXPECT_EQ(Codes(w), (std::vector<std::int64_t>{4, 7, 1, 5, 6}));

  EXPECT_EQ(AddAnalysisNutrient(d, w, kP).error().Text, "This Nutrient is Already Selected");
  EXPECT_EQ(AddAnalysisNutrient(d, w, 60).error().Text, "Please select a nutrient");
  ASSERT_TRUE(AddAnalysisNutrient(d, w, kFat).has_value());
  ASSERT_EQ(w.Nuts.size(), 3u);
  w.Nuts.push_back(Nut{.Code = kP});
  // The nutrient is in the list twice by now; both rows must go, which leaves kCa and kFat.
  RemoveAnalysisNutrient(w, kP);
  ASSERT_EQ(w.Nuts.size(), 2u);
  EXPECT_EQ(w.Nuts[0].Code, kCa);
}

TEST(SortRows, Orders) {
  const model::Data d = Four();
  Work w;
  // 5 corn, 4 Alfalfa, 1 maize, 2 Barley, 7 Oats, 40 unknown
  for (auto [code, ir] : std::vector<std::pair<std::int64_t, Number>>{
           {5, 0.0}, {4, std::nullopt}, {1, 10.0}, {2, 0.0}, {7, 30.0}, {40, 1.0}}) {
    // Code 40 is not in the data, so its name key is empty and it comes first alphabetically. The
    // mixed case of the other names checks that letter case is ignored.
    w.Ings.push_back(Ing{.Code = code, .IR = ir});
  }
  struct Case {
    const char* order;
    std::vector<std::int64_t> want;
  } cases[] = {
      {"Alphabetically", {40, 4, 2, 5, 1, 7}},
      {"by Codes", {1, 2, 4, 5, 7, 40}},
      {"by Weight", {7, 1, 40, 5, 4, 2}},  // absent sorts like 0, stable
      {"", {7, 1, 40, 5, 4, 2}},
  };
  for (const Case& c : cases) {
    Work x = w;
    SortRows(d, x, c.order);
    EXPECT_EQ(Codes(x), c.want) << c.order;
  }
  Work x = w;
  SortByIR(x);
  // The rows at 0, 5 and 2, come before 4, which has no rate; SortRows leaves 4 between them.
  EXPECT_EQ(Codes(x), (std::vector<std::int64_t>{7, 1, 40, 5, 2, 4}));
}

}  // namespace
}  // namespace zarn::formula
