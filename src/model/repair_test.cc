/*
 * Pins the default data set, the repair, and the helpers that add rows, plants and models. Many
 * tests parse a small JSON document with Read, where parsing also runs the repair, and then
 * compare exact fields; others start from New or a bare plant and call one helper directly. The
 * table kOdd is shared: one test loops over it and others pick entries by index, so reordering it
 * breaks them. Throughout, ingredient code c sits at index c - 1 and nutrient code c at index c -
 * 4.
 */
#include "model/repair.h"

#include <gtest/gtest.h>


#include "model/format.h"

namespace zarn::model {
namespace {

// Accepts only the random form of an id. The positional ids of New, such as "plant1", fail on
// length, and the time-based fallback fails on its "t", so tests using this need a working random
// source.
bool IsPlantID(std::string_view id) {
  return id.size() == 16 && id.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// A parse failure is recorded but does not stop the test: the caller gets an empty, unrepaired
// Data and its own checks go on. The error text is read only when the expectation fails, since
// gtest evaluates the streamed part only then.
Data Read(std::string_view text) {
  Result<Data> d = Unmarshal(text);
  EXPECT_TRUE(d) << d.error().Text;
  return d ? *d : Data{};
}

TEST(Repair, NewHasTheDefaults) {
  Data d = New();
  ASSERT_EQ(d.Nutrients.size(), 3u);
  const char* names[] = {"DM", "ME", "CP"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(d.Nutrients[static_cast<std::size_t>(i)].Name, names[i]);
    // The three fixed nutrients share key 0; nutrients added after them count their keys from 1.
    EXPECT_EQ(d.Nutrients[static_cast<std::size_t>(i)].Key, 0);
    EXPECT_EQ(d.Nutrients[static_cast<std::size_t>(i)].Code, 4 + i);
  }
  EXPECT_TRUE(d.Ingredients.empty());
  ASSERT_EQ(d.Profiles.size(), 5u);
  EXPECT_EQ(d.Profiles[0].Name, "ZARN Profile");
  for (std::size_t i = 1; i < 5; ++i) EXPECT_EQ(d.Profiles[i].Name, "");
  ASSERT_EQ(d.Plants.size(), 5u);
  for (std::size_t i = 0; i < 5; ++i) {
    const Plant& p = d.Plants[i];
    EXPECT_EQ(p.Name, i == 0 ? "ZARN Plant" : "");
    // New numbers its ids by position, which keeps the defaults reproducible; FactoryReset and
    // newPlant give random ids instead.
    EXPECT_EQ(p.ID, "plant" + std::to_string(i + 1));
    ASSERT_TRUE(p.Own);
    EXPECT_EQ(p.Own->CurrencyCode, "PKR");
    EXPECT_EQ(p.Own->CurrencySymbol, "Rs");
    ASSERT_EQ(p.PriceLists.size(), 5u);
    for (const PriceList& l : p.PriceLists) {
      EXPECT_EQ(l.Name, "");
      EXPECT_FALSE(l.InUse);
    }
  }
  EXPECT_EQ(d.ActiveProfile, 1);
  EXPECT_EQ(d.CurrentPlant, 1);
  EXPECT_EQ(d.IngSort, "Codes");
  EXPECT_EQ(d.NutSort, "Codes");
  EXPECT_EQ(d.Settings.FormSort, "by Weight");
  EXPECT_EQ(d.Settings.CurrencyCode, "");
}

// Odd documents: each is read (which repairs it), repaired once more, and
// must not change the second time.
const std::string_view kOdd[] = {
    R"({"format":"ZARN data","version":4})",
    R"({"format":"ZARN data","version":4,"plants":[{},{},{},{},{},{},{}],"currentPlant":9,"activeProfile":-3})",
    R"({"format":"ZARN data","version":4,"ingredients":[{"key":0},{"key":9223372036854775807},{"key":0},{"key":-4}]})",
    R"({"format":"ZARN data","version":4,"nutrients":[{"name":"   "},{"name":"","key":5},{},{"category":"Min","sub":"A"},)"
    R"({"category":"MIN","sub":"a"},{"category":"min","sub":"B"},{"sub":"orphan"}],"nutCategories":[{"name":"X"}]})",
    R"({"format":"ZARN data","version":4,"profiles":[{"name":"A"},{"name":" "},{"name":"C"}],"activeProfile":2,)"
    R"("plants":[{"name":"P","profile":1},{"profile":2},{"profile":7}],"currentPlant":1})",
    R"({"format":"ZARN data","version":4,"profiles":[{"name":"A"},{"name":"B"}],"activeProfile":2,)"
    R"("plants":[{"name":"P","profile":1},{"profile":0}],"currentPlant":2})",
    R"({"format":"ZARN data","version":4,"plants":[{"models":[{"slot":0,"name":"a"},{"rateDate":"x","lastSaved":"y"},)"
    R"({"slot":0,"cost":[null,1]},{"slot":-2,"code":"c"},{"slot":1,"ingSel":[3]},{"name":"  "}]}]})",
    R"({"format":"ZARN data","version":3,"compareLists":[true,false,true],"settings":{"currencyCode":"USD",)"
    R"("compBatch":2},"ingredients":[{"fixedValue":3}],"plants":[{"own":{"currencyCode":""}},{"own":{"currencySymbol":"x"}}]})",
    R"({"format":"ZARN data","version":4,"import":{"notes":["This ZARN file is waiting for IMPORT DATA: it does not hold the data of the previous ZARN file yet."]}})",
    R"({"format":"ZARN data","plants":[{"priceLists":[{"prices":[1,null,3]}]}],"profiles":[{"values":[[null],[]]}]})",
};

// Adjacent string literals join, so an entry of kOdd ends at its comma and not at the line end.
// New documents belong at the end of the table, where they leave the indexes used below unchanged.
TEST(Repair, EnsureTwiceChangesNothing) {
  for (std::string_view text : kOdd) {
    Data once = Read(text);
    Data twice = once;
    Ensure(twice);
    EXPECT_TRUE(once == twice) << text;
    // And the written form reads back to the same record.
    Result<std::string> bytes = Marshal(once);
    // Asserted rather than expected, because the next line dereferences the result. A failure here
    // also ends the loop, so later documents are not tried.
    ASSERT_TRUE(bytes) << text;
    Result<Data> back = Unmarshal(*bytes);
    ASSERT_TRUE(back) << *bytes;
    EXPECT_TRUE(*back == once) << text;
  }
}

TEST(Repair, SlotCountsAndCurrentPlant) {
  // Seven plants stay seven, since five is a minimum and not a limit. currentPlant 9 lies beyond
  // the list and activeProfile -3 below it, so both fall back to 1.
  Data seven = Read(kOdd[1]);
  EXPECT_EQ(seven.Plants.size(), 7u);
  EXPECT_EQ(seven.CurrentPlant, 1);
  EXPECT_EQ(seven.ActiveProfile, 1);
  EXPECT_EQ(seven.Plants[0].Profile, 1);

  // Only missing ids are filled, each from its position: "a1" stays, the second plant becomes
  // "plant2", and the three blank plants added to reach five get "plant3" to "plant5".
  Data two = Read(R"({"format":"ZARN data","version":4,"plants":[{"name":"A","id":"a1"},{"name":"B"}]})");
  ASSERT_EQ(two.Plants.size(), 5u);
  EXPECT_EQ(two.Plants[0].ID, "a1");
  EXPECT_EQ(two.Plants[1].ID, "plant2");
  EXPECT_EQ(two.Plants[4].ID, "plant5");
  EXPECT_EQ(two.Plants[4].Name, "");
}

TEST(Repair, KeysAndCodes) {
  Data d = Read(kOdd[2]);
  ASSERT_EQ(d.Ingredients.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(d.Ingredients[i].Code, static_cast<std::int64_t>(i) + 1);
  // Keys after the largest one stay at the largest possible instead of overflowing.
  EXPECT_EQ(d.Ingredients[0].Key, INT64_MAX);
  // Only a key of 0 counts as missing here, so the negative key is kept.
  EXPECT_EQ(d.Ingredients[3].Key, -4);

  // New keys continue from the largest key in the whole list, not from the rows before. The
  // nutrient at index 3 has no key but still gets 8, because 7 comes later, and index 5 then gets
  // 9. Ingredients count on their own: 3 is followed by 4 and 5.
  Data n = Read(R"({"format":"ZARN data","version":4,"nutrients":[{},{},{},{"key":0},{"key":7},{}],)"
                R"("ingredients":[{"key":3},{},{}]})");
  EXPECT_EQ(n.Nutrients[0].Key, 0);
  EXPECT_EQ(n.Nutrients[3].Key, 8);
  EXPECT_EQ(n.Nutrients[5].Key, 9);
  EXPECT_EQ(n.Ingredients[1].Key, 4);
  EXPECT_EQ(n.Ingredients[2].Key, 5);
}

TEST(Repair, FixedNutrientsAndCategories) {
  Data d = Read(kOdd[3]);
  EXPECT_EQ(d.Nutrients[0].Name, "   ");  // only an empty name is replaced
  EXPECT_EQ(d.Nutrients[1].Name, "ME");
  EXPECT_EQ(d.Nutrients[2].Name, "CP");
  // Names match without regard to case and the first spelling wins: "Min", "MIN" and "min" give
  // one category, and "A" and "a" one sub. The sub "orphan" has no category to belong to and adds
  // nothing.
  ASSERT_EQ(d.NutCategories.size(), 2u);
  EXPECT_EQ(d.NutCategories[0].Name, "X");
  EXPECT_TRUE(d.NutCategories[0].Subs.Exists());
  EXPECT_EQ(d.NutCategories[1].Name, "Min");
  ASSERT_EQ(d.NutCategories[1].Subs.size(), 2u);
  EXPECT_EQ(d.NutCategories[1].Subs[0].Name, "A");
  EXPECT_EQ(d.NutCategories[1].Subs[1].Name, "B");

  Data amino = New();
  // Growing to code 48 makes 45 nutrients. The four checks sit on both sides of the limits of the
  // amino acid range, codes 18 to 47.
  EnsureNutrient(amino, 48);
  EXPECT_FALSE(amino.Nutrients[13].AminoAcid);  // code 17
  EXPECT_TRUE(amino.Nutrients[14].AminoAcid);   // code 18
  EXPECT_TRUE(amino.Nutrients[43].AminoAcid);   // code 47
  EXPECT_FALSE(amino.Nutrients[44].AminoAcid);  // code 48
}

TEST(Repair, ProfilesOfPlants) {
  // Plant 2 points at a blank profile and plant 3 beyond the list: both take
  // the profile in use, which is the current plant's.
  Data d = Read(kOdd[4]);
  // The stored activeProfile 2 names a blank profile and gives way to profile 1 of the current
  // plant.
  EXPECT_EQ(d.ActiveProfile, 1);
  EXPECT_EQ(d.Plants[1].Profile, 1);
  EXPECT_EQ(d.Plants[2].Profile, 1);

  // The current plant has no usable profile: every plant without one takes
  // activeProfile, which then follows the current plant.
  Data e = Read(kOdd[5]);
  // Plant 1 is not current but has a usable profile, so it keeps it; only plant 2, with profile 0,
  // takes the stored activeProfile 2.
  EXPECT_EQ(e.Plants[0].Profile, 1);
  EXPECT_EQ(e.Plants[1].Profile, 2);
  EXPECT_EQ(e.ActiveProfile, 2);
}

TEST(Repair, FixModels) {
  // Missing slots come from the position in the document, counted before empty models are dropped:
  // the third model gets slot 3 although the second one disappears. A negative slot is not missing
  // and sorts first.
  Data d = Read(kOdd[6]);
  std::vector<std::pair<std::int64_t, std::string>> got;
  for (const Model& m : d.Plants[0].Models) got.emplace_back(m.Slot, m.Name + "/" + m.Code);
  // Positions 1 and 3 had slot 0; position 2 (rate date and last saved only)
  // and position 6 (a blank name) hold nothing.
  std::vector<std::pair<std::int64_t, std::string>> want = {
      {-2, "/c"}, {1, "a/"}, {1, "/"}, {3, "/"}};
  EXPECT_EQ(got, want);
  // Two models share slot 1. The one holding the selection came later in the document and must
  // still come second, which needs a stable sort. Its ingredient 3 does not exist in this
  // document, yet the repair leaves the selection alone.
  EXPECT_EQ(d.Plants[0].Models[2].IngSel, (List<std::int64_t>{3}));
}

TEST(Repair, EnsureModelFindsOrCreatesInSlotOrder) {
  Plant p;
  p.Models = {Model{.Slot = 2, .Name = "b"}, Model{.Slot = 5, .Name = "e"}};
  // The result refers into p.Models, so a later call that adds a lower slot shifts the models
  // under it. Read it before the next call, as here.
  Model& m = EnsureModel(p, 3);
  EXPECT_EQ(m.Slot, 3);
  EXPECT_EQ(&EnsureModel(p, 5), &p.Models[2]);
  EXPECT_EQ(p.Models.size(), 3u);
  EXPECT_EQ(p.Models[1].Slot, 3);
}

TEST(Repair, GrowingTheLists) {
  Data d = New();
  EnsureIngredient(d, 0);
  EXPECT_TRUE(d.Ingredients.empty());
  EnsureIngredient(d, 3);
  ASSERT_EQ(d.Ingredients.size(), 3u);
  EXPECT_EQ(d.Ingredients[2].Code, 3);
  EXPECT_EQ(d.Ingredients[2].Key, 3);
  // Codes 4 to 8 make five nutrients, so two blank ones are appended to the three fixed ones.
  Nutrient& n = EnsureNutrient(d, 8);
  EXPECT_EQ(n.Code, 8);
  EXPECT_EQ(d.Nutrients.size(), 5u);
  EXPECT_EQ(d.Nutrients[3].Key, 1);
  EXPECT_EQ(&EnsureNutrient(d, 5), &d.Nutrients[1]);
  EXPECT_EQ(&EnsureNutrient(d, -1), &d.Nutrients[0]);
}

TEST(Repair, SmallQueries) {
  Data d = New();
  EXPECT_EQ(LastNamedIngredient(d), 0);
  EXPECT_EQ(LastNamedNutrient(d), 6);
  d.Nutrients[0].Name = d.Nutrients[1].Name = d.Nutrients[2].Name = " ";
  // With no named nutrient the answer is 3, one below the first nutrient code, so a loop from 4 up
  // to it does not run.
  EXPECT_EQ(LastNamedNutrient(d), 3);
  EnsureIngredient(d, 4);
  d.Ingredients[1].Name = "x";
  // A tab and a no-break space in UTF-8: not empty, but blank, so row 4 does not count and row 2
  // is the last named one.
  d.Ingredients[3].Name = "\t\xC2\xA0";
  EXPECT_EQ(LastNamedIngredient(d), 2);

  EXPECT_FALSE(HasFormulaModel(d));
  EnsureModel(d.Plants[0], 1).Name = "  ";
  EXPECT_FALSE(HasFormulaModel(d));
  EnsureModel(d.Plants[0], 2).Code = "7";
  EXPECT_TRUE(HasFormulaModel(d));
  // Plant 1 still has its model; only the current plant is looked at.
  d.CurrentPlant = 2;
  EXPECT_FALSE(HasFormulaModel(d));

  EXPECT_TRUE(profileOK(d, 1));
  EXPECT_FALSE(profileOK(d, 2));
  EXPECT_FALSE(profileOK(d, 0));
  EXPECT_FALSE(profileOK(d, 6));

  EXPECT_FALSE(IsWaiting(d));
  // This document spells out the text of kWaitingNote, so the two must be reworded together.
  Data w = Read(kOdd[8]);
  EXPECT_TRUE(IsWaiting(w));
}

TEST(Repair, SpreadSettingsToAllPlants) {
  Data d = New();
  // Plant 2 gets its own currency and profile first, to show that spreading to all plants
  // overwrites both.
  d.Plants[1].Own->CurrencyCode = "USD";
  d.Plants[1].Profile = 3;
  d.Settings.CurrencyCode = "EUR";
  d.Settings.CompNuts = {4};
  SpreadSettings(d, true);
  for (const Plant& p : d.Plants) {
    EXPECT_EQ(p.Own->CurrencyCode, "EUR");
    EXPECT_EQ(p.Own->CompNuts, (List<std::int64_t>{4}));
    EXPECT_EQ(p.Profile, d.ActiveProfile);
  }
  EXPECT_FALSE(d.Settings.CompNuts.Exists());
  // Deep copies: changing one plant leaves the others alone.
  d.Plants[0].Own->CompNuts.push_back(5);
  EXPECT_EQ(d.Plants[1].Own->CompNuts.size(), 1u);
}

TEST(Repair, FactoryResetKeepsNamesAndSomeSettings) {
  // The current plant is the second one, so the settings expected in plant 1 after the reset must
  // have come from "y" and not from "x".
  Data d = Read(R"({"format":"ZARN data","version":4,
    "settings":{"registeredName":"Mill","feedStore":"/f","backup":"/b","rounding":5,"print":{"area":2}},
    "ingredients":[{"name":"Maize","category":"Macro","eq":[true,true],"pqf":3,"pcf":1,"af":2,"gst":0.17}],
    "nutrients":[{"name":"DM"},{"name":"ME"},{"name":"CP"},{"name":"Ca","category":"Min"}],
    "profiles":[{"name":"a","values":{"1":{"4":1}}},{"name":"b"},{},{},{},{},{},{"name":"h"}],
    "plants":[{"name":"x"},{"name":"y","own":{"fixedValues":{"1":2},"gst":{"outputPct":17},"storeSearch":"s",
      "analysisYear":"2024","currencyCode":"USD","currencySymbol":"$"}},{},{},{},{}],
    "currentPlant":2})");
  FactoryReset(d);
  ASSERT_EQ(d.Ingredients.size(), 1u);
  const Ingredient& ing = d.Ingredients[0];
  EXPECT_EQ(ing.Name, "Maize");
  EXPECT_EQ(ing.Category, "Macro");
  EXPECT_EQ(ing.Eq, (std::array<bool, 9>{}));
  EXPECT_FALSE(ing.PQF || ing.PCF || ing.AF || ing.GST);
  EXPECT_EQ(d.Nutrients[3].Name, "Ca");
  EXPECT_EQ(d.NutCategories.size(), 1u);
  ASSERT_EQ(d.Profiles.size(), 5u);
  EXPECT_EQ(d.Profiles[0].Name, "ZARN Profile");
  EXPECT_TRUE(d.Profiles[0].Values.empty());
  EXPECT_EQ(d.Profiles[1].Name, "");
  ASSERT_EQ(d.Plants.size(), 5u);
  const Plant& p = d.Plants[0];
  EXPECT_EQ(p.Name, "ZARN Plant");
  EXPECT_EQ(p.Profile, 1);
  // Unlike New, the reset names the first price list and puts it in use.
  EXPECT_EQ(p.PriceLists[0].Name, "Price 1");
  EXPECT_TRUE(p.PriceLists[0].InUse);
  EXPECT_EQ(p.Own->FixedValues, (Dict<double>{{1, 2}}));
  EXPECT_EQ(p.Own->AnalysisYear, "2024");
  EXPECT_EQ(p.Own->CurrencyCode, "USD");
  // The plant's own settings survive only in part: fixed values, analysis year and currency stay,
  // while the GST setting and the store search are cleared.
  EXPECT_FALSE(p.Own->GST.OutputPct.has_value());
  EXPECT_EQ(p.Own->StoreSearch, "");
  EXPECT_EQ(d.Plants[1].Name, "");
  EXPECT_EQ(d.Plants[1].Own, PlantSettings{});
  for (const Plant& q : d.Plants) EXPECT_TRUE(IsPlantID(q.ID)) << q.ID;
  EXPECT_NE(d.Plants[0].ID, d.Plants[1].ID);
  EXPECT_EQ(d.CurrentPlant, 1);
  EXPECT_EQ(d.ActiveProfile, 1);
  EXPECT_EQ(d.Settings.RegisteredName, "Mill");
  EXPECT_EQ(d.Settings.Rounding, 5);
  EXPECT_EQ(d.Settings.FeedStore, "");
  EXPECT_EQ(d.Settings.Backup, "");
  EXPECT_EQ(d.Settings.Print, PrintChoice{});

  // The reset must leave nothing for the repair to change.
  Data again = d;
  Ensure(again);
  EXPECT_TRUE(again == d);
}

TEST(Repair, NewPlantIsEmptyWithARandomId) {
  Plant p = newPlant();
  EXPECT_TRUE(IsPlantID(p.ID)) << p.ID;
  EXPECT_NE(newPlantID(), newPlantID());
  EXPECT_EQ(p.PriceLists.size(), 5u);
  EXPECT_TRUE(p.Own.has_value());
  EXPECT_TRUE(p.Models.empty());
  EXPECT_EQ(p.Name, "");
}

}  // namespace
}  // namespace zarn::model
