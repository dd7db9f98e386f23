#include "large_data.h"

#include <cstdio>
#include <random>
#include <string>

namespace zarn::model {
namespace {

constexpr int kIngredients = 1000;
constexpr int kNutrients = 97;

// A value with at most `decimals` decimals, as a user types it.
double Typed(std::mt19937& rng, double lo, double hi, int decimals) {
  std::uniform_real_distribution<double> dist(lo, hi);
  double scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  return static_cast<double>(static_cast<long long>(dist(rng) * scale)) / scale;
}

Data LargeData() {
  std::mt19937 rng(20240305);
  Data d = New();
  d.Settings.RegisteredName = "Benchmark Feeds (Pvt) Ltd";
  EnsureIngredient(d, kIngredients);
  static const char* kCats[] = {"Macro", "Micro", "Liquid", ""};
  for (Ingredient& ing : d.Ingredients) {
    ing.Name = "Ingredient number " + std::to_string(ing.Code);
    ing.Category = kCats[ing.Code % 4];
    ing.Eq[static_cast<std::size_t>(ing.Code % 9)] = true;
    ing.PQF = Typed(rng, 0, 10, 1);
    ing.PCF = Typed(rng, 0, 10, 1);
    if (ing.Code % 3 == 0) ing.AF = Typed(rng, 0, 10, 1);
  }
  EnsureNutrient(d, kNutrients + 3);
  for (Nutrient& n : d.Nutrients) {
    if (n.Code > 6) n.Name = "Nutrient " + std::to_string(n.Code);
    n.Unit = n.Code % 2 ? "%" : "mg/kg";
    n.Category = n.Code < 18 ? "Proximate" : n.Code <= 47 ? "Amino acids" : "Minerals";
    if (n.Code > 47) n.Sub = n.Code % 2 ? "Macro" : "Trace";
  }
  Ensure(d);
  for (Profile& p : d.Profiles) {
    p.Name = "Profile " + std::to_string(&p - d.Profiles.data() + 1);
    for (int i = 1; i <= kIngredients; ++i) {
      Dict<double>& row = p.Values[i];
      for (int n = 4; n < 4 + kNutrients; ++n) row[n] = Typed(rng, 0, 100, 3);
    }
  }
  for (Plant& plant : d.Plants) {
    plant.Name = "Plant " + plant.ID;
    for (PriceList& l : plant.PriceLists) {
      l.Name = "Price list " + std::to_string(&l - plant.PriceLists.data() + 1);
      for (int i = 1; i <= kIngredients; ++i) {
        l.Prices[i] = Typed(rng, 10, 500, 2);
        if (i % 4 == 0) l.GST[i] = 17;
        char date[16];
        std::snprintf(date, sizeof date, "2024-%02d-%02d", 1 + i % 12, 1 + i % 28);
        l.Dates[i] = date;
      }
    }
    plant.PriceLists[0].InUse = true;
    for (std::int64_t slot = 1; slot <= 40; ++slot) {
      Model& m = EnsureModel(plant, slot);
      m.Name = "Broiler starter " + std::to_string(slot);
      m.Code = "BS-" + std::to_string(slot);
      m.Rate = Typed(rng, 3000, 6000, 2);
      m.RateDate = "05-Mar-2024";
      for (std::size_t c = 0; c < m.Cost.size(); ++c) m.Cost[c] = Typed(rng, 0, 50, 2);
      for (int i = 1; i <= kIngredients; i += 20) m.IngLimits[i] = Limit{.Min = Typed(rng, 0, 5, 1), .Max = Typed(rng, 10, 60, 1)};
      for (int n = 4; n < 4 + kNutrients; n += 3) m.NutLimits[n] = Limit{.Min = Typed(rng, 0, 20, 2)};
      m.Ratios = {Ratio{.Use = true, .Dependent = "Nutrient 20", .Relation = 1, .Source = "CP", .Factor = 0.05}};
      for (int i = 1; i <= kIngredients; i += 5) m.IngSel.push_back(i);
      for (int n = 4; n < 4 + kNutrients; n += 2) m.NutSel.push_back(n);
      CurrentRation r{.File = "Broiler»»05-03-2024-2-07-09-PM»P1R" + std::to_string(slot) + ".xlsx"};
      for (int i = 1; i <= 25; ++i) r.Rows.push_back(RationLine{.Code = i * 7, .IR = Typed(rng, 0, 20, 3)});
      m.Current = r;
    }
  }
  return d;
}


}  // namespace

const Data& Large() {
  static const Data d = LargeData();
  return d;
}

}  // namespace zarn::model
