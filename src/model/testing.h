// Test helpers of the data store: a small data set in which every kind of
// reference to ingredient and nutrient codes is used, and the checks that
// every operation must pass.
#ifndef ZARN_MODEL_TESTING_H_
#define ZARN_MODEL_TESTING_H_

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "model/data.h"
#include "model/repair.h"
#include "model/text.h"

namespace zarn::model::testing {

// Ingredients 1 Maize, 2 Soy, 3 Fish, 4 Oil; nutrients DM, ME, CP, 7 Lys
// (category Amino, sub Ess), 8 Met, 9 EE; profiles 1 "Main" (active) and 2
// "Second"; plants 1 "Home" (current, two named lists, the first in use) and
// 2 "Other"; plant 1 has models 1 "Broiler" (limits, ratio Lys >= Met x 1.1,
// selections, a current ration) and 3 "Layer". Codes show up in every place
// a code can be kept.
inline Data Sample() {
  Data d = New();
  const char* ings[] = {"Maize", "Soy", "Fish", "Oil"};
  for (const char* n : ings) d.Ingredients.push_back(Ingredient{.Name = n});
  d.Nutrients.push_back(Nutrient{.Name = "Lys", .Unit = "%", .Category = "Amino", .Sub = "Ess"});
  d.Nutrients.push_back(Nutrient{.Name = "Met", .Unit = "%", .Category = "Amino"});
  d.Nutrients.push_back(Nutrient{.Name = "EE", .Unit = "%"});
  d.Profiles[0].Name = "Main";
  for (std::int64_t i = 1; i <= 4; ++i) {
    for (std::int64_t n = 4; n <= 9; ++n) d.Profiles[0].Values[i][n] = static_cast<double>(10 * i + n);
  }
  d.Profiles[1].Name = "Second";
  d.Profiles[1].Values[3][7] = 5;
  d.Profiles[1].Values[4][9] = 99;

  Plant& home = d.Plants[0];
  home.Name = "Home";
  home.Profile = 1;
  home.PriceLists[0] = PriceList{.Name = "Price 1", .InUse = true, .Prices = {{1, 30}, {2, 117}, {3, 200}, {4, 0}},
                                 .GST = {{2, 17}, {3, 5}}, .Dates = {{1, "2024-01-01"}, {2, "2024-01-01"}, {3, "2024-01-02"}}};
  home.PriceLists[1] = PriceList{.Name = "Price 2", .NoGST = true, .Prices = {{2, 117}, {3, 210}}, .GST = {},
                                 .Dates = {{3, "2024-02-01"}}};
  home.DefaultIngSel = {1, 3};
  home.DefaultNutSel = {6, 7};
  home.Stock.Stock = {{3, 100}, {4, 5}};
  home.Own->FixedValues = {{3, 5}};
  home.Own->CompNuts = {7, 6};
  Model broiler{.Slot = 1, .Name = "Broiler", .Code = "B1"};
  broiler.IngLimits = {{1, Limit{.Min = 10}}, {3, Limit{.Max = 5}}};
  broiler.NutLimits = {{6, Limit{.Min = 20}}, {7, Limit{.Min = 1, .Max = 2}}};
  broiler.Ratios = {Ratio{.Use = true, .Dependent = "Lys", .Relation = 1, .Source = "Met", .Factor = 1.1}};
  broiler.IngSel = {1, 2, 3};
  broiler.NutSel = {4, 6, 7, 8};
  broiler.Current = CurrentRation{.File = "r.xlsx", .Rows = {{1, 60}, {3, 30}, {2, 10}}, .Split = 2};
  home.Models.push_back(broiler);
  home.Models.push_back(Model{.Slot = 3, .Name = "Layer", .IngSel = {2}, .NutSel = {9}});

  Plant& other = d.Plants[1];
  other.Name = "Other";
  other.Profile = 2;
  other.PriceLists[0] = PriceList{.Name = "Other 1", .Prices = {{3, 50}}, .GST = {{3, 17}}, .Dates = {{3, "2024-03-01"}}};
  other.DefaultIngSel = {3};
  other.Models.push_back(Model{.Slot = 2, .Name = "Fish Mix", .IngLimits = {{3, Limit{.Min = 1}}}, .IngSel = {3}});
  Ensure(d);
  return d;
}

// Every reference to an ingredient or nutrient code that is not a named row,
// and every ratio that names no nutrient, as a readable list.
inline std::vector<std::string> Dangling(const Data& d) {
  std::vector<std::string> out;
  auto ingOK = [&d](std::int64_t c) {
    return c >= 1 && c <= static_cast<std::int64_t>(d.Ingredients.size()) &&
           !Blank(d.Ingredients[static_cast<std::size_t>(c - 1)].Name);
  };
  auto nutOK = [&d](std::int64_t c) {
    return c >= 4 && c - 4 < static_cast<std::int64_t>(d.Nutrients.size()) &&
           !Blank(d.Nutrients[static_cast<std::size_t>(c - 4)].Name);
  };
  auto ing = [&](bool ok, const std::string& where, std::int64_t c) {
    if (!ok) out.push_back(where + " ingredient " + std::to_string(c));
  };
  auto nut = [&](bool ok, const std::string& where, std::int64_t c) {
    if (!ok) out.push_back(where + " nutrient " + std::to_string(c));
  };
  auto nameOK = [&d](const std::string& name) {
    if (Blank(name)) return true;
    for (const Nutrient& n : d.Nutrients) {
      if (!Blank(n.Name) && Same(n.Name, name)) return true;
    }
    return false;
  };
  for (std::size_t p = 0; p < d.Profiles.size(); ++p) {
    std::string where = "profile " + std::to_string(p + 1);
    for (const auto& [i, row] : d.Profiles[p].Values) {
      ing(ingOK(i), where, i);
      if (row.empty()) out.push_back(where + " empty row of ingredient " + std::to_string(i));
      for (const auto& entry : row) nut(nutOK(entry.first), where, entry.first);
    }
  }
  for (std::size_t p = 0; p < d.Plants.size(); ++p) {
    const Plant& pl = d.Plants[p];
    std::string where = "plant " + std::to_string(p + 1);
    for (std::size_t k = 0; k < pl.PriceLists.size(); ++k) {
      const PriceList& l = pl.PriceLists[k];
      std::string lw = where + " list " + std::to_string(k);
      for (const auto& e : l.Prices) ing(ingOK(e.first), lw + " price", e.first);
      for (const auto& e : l.GST) ing(ingOK(e.first), lw + " gst", e.first);
      for (const auto& e : l.Dates) ing(ingOK(e.first), lw + " date", e.first);
    }
    for (std::int64_t c : pl.DefaultIngSel) ing(ingOK(c), where + " default selection", c);
    for (std::int64_t c : pl.DefaultNutSel) nut(nutOK(c), where + " default selection", c);
    for (const auto& e : pl.Stock.Stock) ing(ingOK(e.first), where + " stock", e.first);
    if (pl.Own) {
      for (const auto& e : pl.Own->FixedValues) ing(ingOK(e.first), where + " fixed value", e.first);
      for (std::int64_t c : pl.Own->CompNuts) nut(nutOK(c), where + " comparison", c);
    }
    for (const Model& m : pl.Models) {
      std::string mw = where + " model " + std::to_string(m.Slot);
      for (const auto& e : m.IngLimits) ing(ingOK(e.first), mw + " limit", e.first);
      for (const auto& e : m.NutLimits) nut(nutOK(e.first), mw + " limit", e.first);
      for (std::int64_t c : m.IngSel) ing(ingOK(c), mw + " selection", c);
      for (std::int64_t c : m.NutSel) nut(nutOK(c), mw + " selection", c);
      if (m.Current) {
        for (const RationLine& r : m.Current->Rows) ing(ingOK(r.Code), mw + " ration", r.Code);
      }
      for (const Ratio& r : m.Ratios) {
        if (!nameOK(r.Dependent)) out.push_back(mw + " ratio names " + r.Dependent);
        if (!nameOK(r.Source)) out.push_back(mw + " ratio names " + r.Source);
      }
    }
  }
  return out;
}

// True when the repair finds nothing to change in d.
inline bool Repaired(const Data& d) {
  Data again = d;
  Ensure(again);
  return again == d;
}

// True when text has the shape of pattern: d stands for a digit, A for an
// upper-case and a for a lower-case ASCII letter, anything else for itself.
inline bool Shaped(std::string_view text, std::string_view pattern) {
  if (text.size() != pattern.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char t = text[i], p = pattern[i];
    bool ok = p == 'd' ? (t >= '0' && t <= '9') : p == 'A' ? (t >= 'A' && t <= 'Z')
            : p == 'a' ? (t >= 'a' && t <= 'z') : t == p;
    if (!ok) return false;
  }
  return true;
}

// Selections must stay ascending and without repeats.
inline bool Sorted(const List<std::int64_t>& codes) {
  for (std::size_t i = 1; i < codes.size(); ++i) {
    if (codes[i - 1] >= codes[i]) return false;
  }
  return true;
}

}  // namespace zarn::model::testing

#endif  // ZARN_MODEL_TESTING_H_
