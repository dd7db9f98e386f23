// The starter data carried by the program: it reads, it has the promised
// slots and names, and each of its formula models formulates to a feasible
// corn-soy broiler ration at a plausible cost.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "lp/simplex.h"
#include "model/format.h"

namespace zarn {
namespace {

using model::Data;
using model::Model;
using model::Plant;

std::string ReadStarter() {
  std::ifstream in(ZARN_SOURCE_DIR "/data/starter.json", std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool Blank(std::string_view s) {
  return s.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

class StarterTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const std::string bytes = ReadStarter();
    ASSERT_FALSE(bytes.empty()) << "data/starter.json is missing";
    auto d = model::Unmarshal(bytes);
    ASSERT_TRUE(d.has_value()) << d.error().Text;
    data_ = new Data(std::move(*d));
  }
  static void TearDownTestSuite() {
    delete data_;
    data_ = nullptr;
  }

  static const Data& D() { return *data_; }
  static const Plant& P() { return D().Plants[static_cast<std::size_t>(D().CurrentPlant - 1)]; }

  static Data* data_;
};

Data* StarterTest::data_ = nullptr;

TEST_F(StarterTest, SlotsAndNames) {
  const Data& d = D();
  EXPECT_EQ(d.Version, 4);

  EXPECT_EQ(d.Ingredients.size(), 200u);
  auto namedIng = std::count_if(d.Ingredients.begin(), d.Ingredients.end(),
                                [](const model::Ingredient& i) { return !Blank(i.Name); });
  EXPECT_EQ(namedIng, 47);
  for (const auto& i : d.Ingredients) {
    EXPECT_LE(i.Name.size(), 80u) << i.Name;
    if (Blank(i.Name)) continue;
    EXPECT_TRUE(i.Category == "Macro" || i.Category == "Micro" || i.Category == "Liquid") << i.Name;
  }

  ASSERT_EQ(d.Nutrients.size(), 97u);
  EXPECT_EQ(d.Nutrients.back().Code, 100);
  auto namedNut = std::count_if(d.Nutrients.begin(), d.Nutrients.end(),
                                [](const model::Nutrient& n) { return !Blank(n.Name); });
  EXPECT_EQ(namedNut, 25);
  EXPECT_EQ(d.Nutrients[0].Name, "DM");
  EXPECT_EQ(d.Nutrients[1].Name, "ME");
  EXPECT_EQ(d.Nutrients[2].Name, "CP");
  // The amino acids sit in the amino-acid rows, and only there.
  for (const auto& n : d.Nutrients) {
    if (Blank(n.Name) || n.Category != "Amino Acids") continue;
    EXPECT_TRUE(n.AminoAcid) << n.Name << " at code " << n.Code;
    EXPECT_GE(n.Code, 18) << n.Name;
    EXPECT_LE(n.Code, 47) << n.Name;
  }

  ASSERT_EQ(d.Profiles.size(), 5u);
  EXPECT_EQ(std::count_if(d.Profiles.begin(), d.Profiles.end(),
                          [](const model::Profile& p) { return !Blank(p.Name); }),
            1);
  ASSERT_EQ(d.Plants.size(), 5u);
  EXPECT_EQ(std::count_if(d.Plants.begin(), d.Plants.end(),
                          [](const Plant& p) { return !Blank(p.Name); }),
            1);

  const Plant& p = P();
  EXPECT_FALSE(Blank(p.Name));
  ASSERT_EQ(p.PriceLists.size(), 5u);
  int inUse = 0;
  for (const auto& pl : p.PriceLists) {
    EXPECT_FALSE(Blank(pl.Name));
    EXPECT_FALSE(pl.Prices.empty()) << pl.Name;
    for (const auto& [code, price] : pl.Prices) {
      EXPECT_GT(price, 0) << pl.Name << " code " << code;
      EXPECT_TRUE(pl.Dates.contains(code)) << pl.Name << " code " << code;
    }
    inUse += pl.InUse;
  }
  EXPECT_EQ(inUse, 1);
  ASSERT_EQ(p.Models.size(), 3u);
  for (std::int64_t slot = 1; slot <= 3; ++slot) EXPECT_EQ(p.Models[slot - 1].Slot, slot);

  ASSERT_TRUE(p.Own.has_value());
  EXPECT_EQ(p.Own->CurrencyCode, "PKR");
  EXPECT_EQ(p.Own->CurrencySymbol, "Rs");
  EXPECT_EQ(p.Own->CompBatch, 2000);
  EXPECT_EQ(p.Own->CompBag, 50);
  EXPECT_EQ(p.Own->CFPBatch, 2000);
  EXPECT_EQ(p.Own->CFPBag, 50);

  EXPECT_FALSE(Blank(d.Settings.RegisteredName));
  EXPECT_FALSE(Blank(d.Settings.LoginUser));
  EXPECT_FALSE(Blank(d.Settings.Password));
  ASSERT_TRUE(d.Import.has_value());
  EXPECT_EQ(d.Import->File, "ZARN starter data");
  EXPECT_FALSE(d.Import->Waiting);
}

// The file is already in repaired form: reading it back after writing changes
// nothing, so the first save of a new installation writes what was shipped.
TEST_F(StarterTest, AlreadyRepaired) {
  auto text = model::Encode(D());
  ASSERT_TRUE(text.has_value()) << text.error().Text;
  auto again = model::Unmarshal(*text);
  ASSERT_TRUE(again.has_value()) << again.error().Text;
  EXPECT_TRUE(*again == D());
}

// The rate the formulation takes: the in-use list's price without GST.
double RatePerKg(const Plant& p, std::int64_t code) {
  for (const auto& pl : p.PriceLists) {
    if (!pl.InUse) continue;
    auto price = pl.Prices.find(code);
    if (price == pl.Prices.end()) return 0;
    auto gst = pl.GST.find(code);
    return price->second / (1 + (gst == pl.GST.end() ? 0 : gst->second) / 100);
  }
  return 0;
}

struct Ration {
  lp::Result R;
  std::vector<std::int64_t> Codes;  // ingredient code of each column used
  double CostPerKg = 0;
};

// The least-cost problem of a formula model, laid out like the formulation
// engine's: at least 50 columns (unused ones fixed at 0), the cost of 50 kg,
// a total row of 100 and one row per selected nutrient with the wide default
// bounds where the model sets no limit.
lp::Problem ProblemOf(const Data& d, const Plant& p, const Model& m, std::vector<std::int64_t>& codes) {
  const auto& values = d.Profiles[static_cast<std::size_t>(d.ActiveProfile - 1)].Values;
  codes.clear();
  for (std::int64_t c : m.IngSel) {
    if (c >= 1 && c <= static_cast<std::int64_t>(d.Ingredients.size()) &&
        !Blank(d.Ingredients[static_cast<std::size_t>(c - 1)].Name)) {
      codes.push_back(c);
    }
  }
  const std::size_t n = std::max<std::size_t>(50, codes.size());
  lp::Problem pr;
  pr.C.assign(n, 0);
  pr.LB.assign(n, 0);
  pr.UB.assign(n, 0);
  for (std::size_t j = 0; j < codes.size(); ++j) {
    pr.C[j] = RatePerKg(p, codes[j]) * 0.5;
    pr.UB[j] = 100;
    auto lim = m.IngLimits.find(codes[j]);
    if (lim == m.IngLimits.end()) continue;
    pr.LB[j] = lim->second.Min.value_or(0);
    if (lim->second.Max && !(lim->second.Min && *lim->second.Min > *lim->second.Max)) pr.UB[j] = *lim->second.Max;
  }
  pr.A.push_back(std::vector<double>(n, 1));
  pr.RowLo.push_back(100);
  pr.RowHi.push_back(100);
  pr.Split.push_back(false);
  for (std::int64_t nut : m.NutSel) {
    std::vector<double> row(n, 0);
    for (std::size_t j = 0; j < codes.size(); ++j) {
      auto ing = values.find(codes[j]);
      if (ing == values.end()) continue;
      auto v = ing->second.find(nut);
      if (v != ing->second.end()) row[j] = v->second / 100;
    }
    double lo = -2000, hi = 55000;
    auto lim = m.NutLimits.find(nut);
    if (lim != m.NutLimits.end()) {
      if (lim->second.Min) lo = *lim->second.Min;
      if (lim->second.Max && *lim->second.Max >= lo) hi = *lim->second.Max;
    }
    pr.A.push_back(std::move(row));
    pr.RowLo.push_back(lo);
    pr.RowHi.push_back(hi);
    pr.Split.push_back(true);
  }
  return pr;
}

std::int64_t CodeOf(const Data& d, std::string_view name) {
  for (const auto& i : d.Ingredients) {
    if (i.Name == name) return i.Code;
  }
  return 0;
}

TEST_F(StarterTest, ModelsFormulateToCornSoyRations) {
  const Data& d = D();
  const Plant& p = P();
  const std::int64_t maize = CodeOf(d, "Maize");
  ASSERT_NE(maize, 0);
  // Later phases need less protein and more energy; with these prices each
  // one is cheaper than the one before.
  double lastCost = 1e300;
  for (const Model& m : p.Models) {
    SCOPED_TRACE(m.Name);
    EXPECT_FALSE(Blank(m.Name));
    EXPECT_EQ(m.Cost[model::kCostBatchWeight], 2000);
    EXPECT_EQ(m.Cost[model::kCostBagWeight], 50);
    std::vector<std::int64_t> codes;
    const lp::Problem pr = ProblemOf(d, p, m, codes);
    auto res = lp::Solve(pr);
    ASSERT_TRUE(res.has_value()) << res.error().Text;
    ASSERT_EQ(res->Status, lp::Status::kOptimal) << lp::String(res->Status);

    double total = 0, soy = 0, maizeIR = 0;
    for (std::size_t j = 0; j < codes.size(); ++j) {
      const double x = res->X[j];
      total += x;
      EXPECT_GE(x, pr.LB[j] - 1e-7) << "code " << codes[j];
      EXPECT_LE(x, pr.UB[j] + 1e-7) << "code " << codes[j];
      const std::string& name = d.Ingredients[static_cast<std::size_t>(codes[j] - 1)].Name;
      if (name.rfind("SBM", 0) == 0) soy += x;
      if (codes[j] == maize) maizeIR = x;
    }
    EXPECT_NEAR(total, 100, 1e-6);
    for (std::size_t i = 1; i < pr.A.size(); ++i) {
      EXPECT_GE(res->RowAct[i], pr.RowLo[i] - 1e-6) << "nutrient " << m.NutSel[i - 1];
      EXPECT_LE(res->RowAct[i], pr.RowHi[i] + 1e-6) << "nutrient " << m.NutSel[i - 1];
    }
    // The objective is the material cost of 50 kg.
    const double perKg = res->Obj / 50;
    EXPECT_GT(perKg, 70) << "Rs/kg";
    EXPECT_LT(perKg, 82) << "Rs/kg";
    EXPECT_LT(perKg, lastCost) << "Rs/kg";
    lastCost = perKg;
    EXPECT_GT(maizeIR, 55);
    EXPECT_LT(maizeIR, 75);
    EXPECT_GT(soy, 15);
    EXPECT_LT(soy, 35);
  }
}

}  // namespace
}  // namespace zarn
