// Test helpers of the formulation engine: the starter data and a small data
// set built by hand whose least-cost answers can be worked out on paper.
#ifndef ZARN_FORMULA_TESTING_H_
#define ZARN_FORMULA_TESTING_H_

#include <gtest/gtest.h>

#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <utility>

#include "formula/work.h"
#include "model/format.h"
#include "model/repair.h"

namespace zarn::formula::testing {

// The starter data carried by the program (three broiler models in plant 1).
inline const model::Data& Starter() {
  static const model::Data* d = [] {
    std::ifstream in(ZARN_SOURCE_DIR "/data/starter.json", std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    auto r = model::Unmarshal(s.str());
    if (!r) ADD_FAILURE() << "starter data: " << r.error().Text;
    return new model::Data(r ? std::move(*r) : model::New());
  }();
  return *d;
}

// Nutrient codes of the small data set.
inline constexpr std::int64_t kP = 7, kCa = 8, kFat = 9;

// A repaired data set with nutrients 7 "P" (unit "%"), 8 "Ca", 9 "Fat" and the
// ingredients given as {name, price, {P, Ca, Fat}}; ingredient k gets code k.
// The first price list of plant 1 is in use, without GST; plant 1 has an
// empty formula model 1 named "Mix" with code "M-1".
struct IngSpec {
  const char* Name;
  double Price;  // 0: no price
  double P, Ca, Fat;
};

inline model::Data Small(std::initializer_list<IngSpec> ings) {
  model::Data d = model::New();
  d.Nutrients.push_back(model::Nutrient{.Name = "P", .Unit = " % "});
  d.Nutrients.push_back(model::Nutrient{.Name = "Ca"});
  d.Nutrients.push_back(model::Nutrient{.Name = "Fat"});
  d.Profiles[0].Name = "Main";
  model::Plant& p = d.Plants[0];
  p.PriceLists[0].Name = "List";
  p.PriceLists[0].InUse = true;
  for (const IngSpec& s : ings) {
    d.Ingredients.push_back(model::Ingredient{.Name = s.Name});
    const auto code = static_cast<std::int64_t>(d.Ingredients.size());
    if (s.Price > 0) p.PriceLists[0].Prices[code] = s.Price;
    d.Profiles[0].Values[code] = {{kP, s.P}, {kCa, s.Ca}, {kFat, s.Fat}};
  }
  p.Models.push_back(model::Model{.Slot = 1, .Name = "Mix", .Code = "M-1"});
  model::Ensure(d);
  return d;
}

// A work on the small data set without going through a model: ingredients
// {code, min, max} (rates from the price list), nutrients {code, min, max}.
struct Lim {
  std::int64_t Code;
  Number Min{};
  Number Max{};
};

inline Work HandWork(const model::Data& d, std::initializer_list<Lim> ings, std::initializer_list<Lim> nuts) {
  Work w;
  w.Plant = 1;
  w.Model = 1;
  w.Bag = 50;
  w.Batch = 1000;
  for (const Lim& l : ings) {
    const auto& prices = d.Plants[0].PriceLists[0].Prices;
    auto it = prices.find(l.Code);
    w.Ings.push_back(Ing{.Code = l.Code, .Min = l.Min, .Max = l.Max,
                         .Rate = it == prices.end() ? Number() : Number(it->second)});
  }
  for (const Lim& l : nuts) w.Nuts.push_back(Nut{.Code = l.Code, .Min = l.Min, .Max = l.Max});
  return w;
}

}  // namespace zarn::formula::testing

#endif  // ZARN_FORMULA_TESTING_H_
