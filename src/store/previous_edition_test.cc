// The previous edition's workbooks of these tests are written by XlsxWriter
// (scripts/make_previous_fixtures.py), which says which cell holds what.
#include "store/previous_edition.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "model/model.h"

namespace zarn::store {
namespace {

namespace fs = std::filesystem;

// Runs the import against workbook fixtures and compares the resulting data with exact values. Two
// helpers serve the tests: one loads a fixture by name and records a failure when the import
// fails, the other finds a plant's model by its slot. The tests go from a nearly empty workbook
// and refused files, through damaged cells, to one fully filled workbook that two tests read from
// different sides. The last test skips workbooks and feeds single cell values straight to the date
// conversion.
const fs::path kData = fs::path(ZARN_SOURCE_DIR) / "src" / "store" / "testdata" / "previous";

// A failed import is recorded with EXPECT, since ASSERT cannot be used in a function that returns
// a value. The caller then goes on with an empty Data. The error text is read only when there is
// no value.
model::Data imported(const std::string& name) {
  auto d = Import((kData / name).string());
  EXPECT_TRUE(d.has_value()) << name << ": " << (d ? "" : d.error().Text);
  return d ? std::move(*d) : model::Data{};
}

// Searches by Slot because a model's place in the list need not follow from its slot: slots that
// hold nothing are dropped. The pointer leads into p.Models, so it is good only while that plant
// lives and its list is unchanged. Null means that the slot has no model.
const model::Model* modelOf(const model::Plant& p, std::int64_t slot) {
  for (const model::Model& m : p.Models)
    if (m.Slot == slot) return &m;
  return nullptr;
}

TEST(PreviousEdition, TheThreeSheetsAloneGiveABlankDataSetWithBothNotes) {
  model::Data d = imported("minimal.xlsm");
  // ASSERT rather than EXPECT, because the next line indexes the list. A blank workbook still
  // gives all 200 ingredients, each position present even without a name.
  ASSERT_EQ(d.Ingredients.size(), 200u);
  EXPECT_TRUE(d.Ingredients[0].Name.empty());
  EXPECT_EQ(d.Nutrients.back().Code, 100);
  EXPECT_EQ(d.Nutrients[0].Name, "DM");  // named by the repair
  ASSERT_EQ(d.Profiles.size(), 5u);
  ASSERT_EQ(d.Plants.size(), 5u);
  for (const model::Plant& p : d.Plants) EXPECT_TRUE(p.Models.empty());
  EXPECT_EQ(d.ActiveProfile, 1);
  EXPECT_EQ(d.CurrentPlant, 1);
  ASSERT_TRUE(d.Import.has_value());
  EXPECT_EQ(d.Import->File, "minimal.xlsm");
  // The whole list is compared, so the order counts too: the profile note comes before the plant
  // note, and no further note may appear.
  EXPECT_EQ(d.Import->Notes, (model::List<std::string>{std::vector<std::string>{
                                 "No active profile was marked; profile 1 is used.",
                                 "No current plant was marked; plant 1 is used."}}));
  EXPECT_FALSE(d.Import->Waiting);
  // A currency the workbook does not name leaves every plant without one.
  for (const model::Plant& p : d.Plants) EXPECT_EQ(p.Own->CurrencyCode, "") << p.ID;
  EXPECT_EQ(d.Plants[2].ID, "plant3");
}

TEST(PreviousEdition, Refusals) {
  // This file opens as a workbook and fails only on its missing sheets, so the message comes
  // without the "could not be opened" prefix.
  auto notZarn = Import((kData / "not_zarn.xlsx").string());
  ASSERT_FALSE(notZarn.has_value());
  EXPECT_EQ(notZarn.error().Text, "this file is not a ZARN file");

  const fs::path text = fs::path(testing::TempDir()) / "not a workbook.xlsm";
  // The stream is a temporary that closes at the end of this statement, so the text is on disk
  // before Import opens the file.
  std::ofstream(text) << "just text";
  auto notBook = Import(text.string());
  ASSERT_FALSE(notBook.has_value());
  EXPECT_TRUE(notBook.error().Text.starts_with("the file could not be opened: zip: ")) << notBook.error().Text;

  auto missing = Import((fs::path(testing::TempDir()) / "nowhere.xlsm").string());
  ASSERT_FALSE(missing.has_value());
  // Only the prefix is compared; the reader's own wording after it is left open.
  EXPECT_TRUE(missing.error().Text.starts_with("the file could not be opened: ")) << missing.error().Text;
}

TEST(PreviousEdition, TheMacroProjectNamesTheMillAndItsLoginUser) {
  model::Data d = imported("login.xlsm");
  EXPECT_EQ(d.Settings.RegisteredName, "Green Valley Feeds");
  EXPECT_EQ(d.Settings.LoginUser, "mill");
}

TEST(PreviousEdition, CellsOfTheWrongKindAndADamagedMacroProjectGiveEmptyValues) {
  // The helper expects success, so this also checks that a macro project that cannot be read costs
  // only the two login fields, not the whole import.
  model::Data d = imported("damaged_macro.xlsm");
  EXPECT_EQ(d.Settings.RegisteredName, "");
  EXPECT_EQ(d.Settings.LoginUser, "");
  EXPECT_EQ(d.Plants[0].Name, "TRUE");  // a boolean reads as its text
  EXPECT_EQ(d.Ingredients[0].Name, "FALSE");
  const model::Model* m = modelOf(d.Plants[0], 1);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->Name, "Starter");
  EXPECT_FALSE(m->Rate.has_value()) << "an error cell is no number";
  // A boolean or other text is no limit; a number written as text is one.
  EXPECT_EQ(m->IngLimits, (model::Dict<model::Limit>{{2, {12.5, std::nullopt}}}));

  // A folder where the workbook should be.
  auto folder = Import(kData.string());
  ASSERT_FALSE(folder.has_value());
  EXPECT_TRUE(folder.error().Text.starts_with("the file could not be opened: ")) << folder.error().Text;
}

TEST(PreviousEdition, SettingsNamesAndProfiles) {
  model::Data d = imported("full.xlsm");
  const model::Settings& s = d.Settings;
  EXPECT_EQ(s.FeedStore, "C:\\Mill\\Store");
  EXPECT_EQ(s.Backup, "C:\\Mill\\Backup");
  EXPECT_EQ(s.Password, "mill pass");
  EXPECT_EQ(s.LastHome, "feedstore");
  EXPECT_EQ(s.FormSort, "by Codes");
  EXPECT_EQ(s.Rounding, 0.5);
  EXPECT_EQ(s.Print.Area, 2);
  EXPECT_TRUE(s.Print.ProdPct);
  EXPECT_FALSE(s.Print.CostPct);
  EXPECT_TRUE(s.AnalysisPrint.Production);
  EXPECT_EQ(s.PricePrint, 3);
  EXPECT_EQ(d.LastExport, "exported 01-03-2024");
  // IC!V2 marks the second price list of every plant for comparison.
  for (const model::Plant& p : d.Plants) {
    EXPECT_FALSE(p.PriceLists[0].Compare) << p.ID;
    EXPECT_TRUE(p.PriceLists[1].Compare) << p.ID;
  }
  // The sample macro project carries neither login form nor login module.
  EXPECT_EQ(s.RegisteredName, "");
  EXPECT_EQ(s.LoginUser, "");

  EXPECT_EQ(d.Ingredients[0].Name, "Maize");
  EXPECT_EQ(d.Ingredients[1].Name, "Soybean Meal");
  // The key is kept apart from the position: the second ingredient has key 5.
  EXPECT_EQ(d.Ingredients[1].Key, 5);
  EXPECT_EQ(d.Ingredients[0].PQF, 5.0);
  EXPECT_TRUE(d.Ingredients[0].Eq[0]);
  EXPECT_TRUE(d.Ingredients[0].Eq[8]);
  EXPECT_FALSE(d.Ingredients[0].Eq[1]);
  EXPECT_FALSE(d.Ingredients[0].GST.has_value());  // moved into the price lists
  const model::Nutrient& ca = d.Nutrients[3];
  EXPECT_EQ(ca.Name, "Ca");
  EXPECT_EQ(ca.Category, "Minerals");
  EXPECT_EQ(ca.Unit, "%");
  EXPECT_EQ(ca.Key, 3);
  EXPECT_EQ(d.NutSort, "Custom");
  EXPECT_EQ(d.IngSort, "Alphabetically");
  // Stays false when no category is called Minerals, so the check below covers both that the
  // category was added and that its CP flag is set.
  bool minerals = false;
  for (const model::NutCategory& c : d.NutCategories)
    if (c.Name == "Minerals") minerals = c.CP;
  EXPECT_TRUE(minerals) << "a nutrient's category becomes one that scales with CP";

  // AC31 and AC33 are both flagged: the last, profile 4, is active and reads Codes.
  EXPECT_EQ(d.ActiveProfile, 4);
  // ActiveProfile counts from 1 and the list from 0, so profile 4 is at index 3.
  EXPECT_EQ(d.Profiles[3].Name, "Profile 4");
  const model::Matrix& active = d.Profiles[3].Values;
  // Must stop the test here, as the next line dereferences what find returns. Profile 1 holds 90
  // for the same ingredient and nutrient where the active profile holds 88, so a mix-up of the
  // sheets would show.
  ASSERT_TRUE(active.contains(1));
  EXPECT_EQ(active.find(1)->second, (model::Dict<double>{{4, 88}, {5, 12.5}}));  // "abc" and TRUE read as nothing
  EXPECT_EQ(d.Profiles[0].Values.find(1)->second, (model::Dict<double>{{4, 90}}));
  EXPECT_TRUE(d.Profiles[1].Values.empty());  // no CP2 sheet

  ASSERT_TRUE(d.Import.has_value());
  EXPECT_TRUE(d.Import->Waiting);
  // The waiting note stands alone: this workbook marks both a profile and a plant, so neither
  // fallback note is added.
  EXPECT_EQ(d.Import->Notes, (model::List<std::string>{std::vector<std::string>{std::string(model::kWaitingNote)}}));
}

TEST(PreviousEdition, PlantsPricesAndModels) {
  model::Data d = imported("full.xlsm");
  EXPECT_EQ(d.CurrentPlant, 2);
  EXPECT_EQ(d.Plants[1].Name, "Plant 2");
  for (const model::Plant& p : d.Plants) {
    EXPECT_EQ(p.Own->CurrencyCode, "EUR") << p.Name;
    EXPECT_EQ(p.Own->CurrencySymbol, "\u20ac") << p.Name;
    EXPECT_EQ(p.Own->GST.Discount, 2.0) << p.Name;
    // The values in this loop are the same for all five plants, each of which gets them in its own
    // settings.
    EXPECT_EQ(p.Own->CompNuts, (model::List<std::int64_t>{std::vector<std::int64_t>{5, 7}})) << p.Name;
    EXPECT_EQ(p.Own->CFPBatch, 2000.0) << p.Name;
    EXPECT_EQ(p.Profile, 4) << p.Name;
    // The ingredient's GST of 0.17 is 17 % under code 1 in every price list.
    for (const model::PriceList& l : p.PriceLists) EXPECT_EQ(l.GST.find(1)->second, 17.0) << p.Name;
  }

  const model::Plant& current = d.Plants[1];
  const model::PriceList& quote = current.PriceLists[0];
  EXPECT_EQ(quote.Name, "Quote A");
  EXPECT_TRUE(quote.InUse);
  EXPECT_EQ(quote.Prices, (model::Dict<double>{{1, 250}, {2, 300}, {150, 99}}));
  // Ingredient 2 has a price of 300 but no date, and then has no entry at all rather than an empty
  // text.
  EXPECT_EQ(quote.Dates, (model::Dict<std::string>{{1, "2023-03-15"}, {150, "2023-03-15"}}));
  EXPECT_EQ(current.Own->AnalysisMonth, "Mar");
  // The leading spaces are part of the expected value; the import must not trim this text.
  EXPECT_EQ(current.Own->AnalysisSearch, "  broiler");
  EXPECT_EQ(current.DefaultIngSel, (model::List<std::int64_t>{std::vector<std::int64_t>{2}}));
  EXPECT_EQ(current.DefaultNutSel, (model::List<std::int64_t>{std::vector<std::int64_t>{4}}));
  EXPECT_EQ(current.DefaultCost[0], 100.0);
  EXPECT_EQ(current.DefaultCost[model::kCostBatchWeight], 2000.0);
  EXPECT_EQ(current.Stock.Production, 100.0);
  EXPECT_EQ(current.Stock.Stock, (model::Dict<double>{{1, 25}, {150, 7}}));

  // Plant 3 reads CP3 for its prices, but Codes for the codes above 100, and
  // SM for the stock of those codes.
  const model::Plant& third = d.Plants[2];
  EXPECT_EQ(third.PriceLists[0].Name, "Plant 3 quote");
  // The 111 is plant 3's own price, where the current plant has 250 for the same ingredient. The
  // 99 for code 150 is the same in both plants because it comes from the shared sheet.
  EXPECT_EQ(third.PriceLists[0].Prices, (model::Dict<double>{{1, 111}, {150, 99}}));
  EXPECT_EQ(third.Stock.Stock, (model::Dict<double>{{1, 9}, {150, 7}}));
  ASSERT_EQ(third.Models.size(), 1u);
  EXPECT_EQ(third.Models[0].Name, "Plant 3 model");

  ASSERT_EQ(current.Models.size(), 2u) << "slot 3 holds nothing that reads";
  const model::Model* m = modelOf(current, 1);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->Name, "Broiler");
  EXPECT_EQ(m->Code, "BR1");
  EXPECT_EQ(m->Rate, 5000.0);
  EXPECT_EQ(m->RateDate, "15-Mar-2023");
  // Either side of a limit can be missing by itself: ingredient 2 has only the second value,
  // nutrient 7 below only the first. A missing side is nullopt, not zero.
  EXPECT_EQ(m->IngLimits, (model::Dict<model::Limit>{{1, {10, 40}}, {2, {std::nullopt, 12}}}));
  EXPECT_EQ(m->NutLimits, (model::Dict<model::Limit>{{7, {0.9, std::nullopt}}}));
  EXPECT_EQ(m->Cost[0], 50.0);
  EXPECT_EQ(m->Cost[model::kCostBagWeight], 50.0);
  ASSERT_EQ(m->Ratios.size(), 2u);
  EXPECT_EQ(m->Ratios[0], (model::Ratio{.Use = true, .Dependent = "P", .Relation = 2, .Source = "Ca", .Factor = 2}));
  // A ratio with no names and not in use still keeps its place in the list.
  EXPECT_EQ(m->Ratios[1], (model::Ratio{.Use = false, .Dependent = "", .Relation = 2, .Source = "", .Factor = {}}));
  EXPECT_EQ(m->IngSel, (model::List<std::int64_t>{std::vector<std::int64_t>{1}}));
  EXPECT_EQ(m->NutSel, (model::List<std::int64_t>{std::vector<std::int64_t>{7}}));
  EXPECT_EQ(m->LastSaved, "15-12-2026 10:00");
  EXPECT_EQ(m->Share, 0.4);
  ASSERT_TRUE(m->Current.has_value());
  EXPECT_EQ(m->Current->Source, "Formulation Store");
  EXPECT_EQ(m->Current->Name, "Broiler");
  EXPECT_EQ(m->Current->Remarks, "summer");
  // The ration's date stays day-first text, unlike the price dates above, which become
  // year-month-day.
  EXPECT_EQ(m->Current->Date, "15-12-2026");
  // The row of ingredient 2 is kept although its amount is 0.
  EXPECT_EQ(m->Current->Rows, (model::List<model::RationLine>{std::vector<model::RationLine>{{1, 60.5}, {2, 0}}}));
  EXPECT_EQ(m->Current->Split, 1);

  const model::Model* layer = modelOf(current, 2);
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->Name, "Layer");
  // A model without limits has an empty dictionary, not entries with both sides missing.
  EXPECT_TRUE(layer->IngLimits.empty());
  EXPECT_EQ(layer->LastSaved, "");  // an error cell reads as no text
  ASSERT_TRUE(layer->Current.has_value());
  EXPECT_EQ(layer->Current->Source, "Formulation Store");  // column E overrides the analysis store
  EXPECT_EQ(layer->Current->Date, "02-01-2026");           // column D before the file name's
}

// Serial days count from 1899-12-30, so 1 gives 1899-12-31 and 60 gives 1900-02-28; a fraction of
// a day is dropped. For texts the order of the forms decides: 05-03-2023 is taken month first as 3
// May, while 15-03-2023 has no month 15 and falls through to day first. Slashes have no day-first
// form, so 15/03/2023 gives nothing, and dashes need two digits, so 3-15-2023 gives nothing
// either.
TEST(PreviousEdition, Dates) {
  struct Case {
    xlsx::Value v;
    const char* want;
  } cases[] = {
      {{xlsx::Kind::kNumber, 45000, ""}, "2023-03-15"},
      {{xlsx::Kind::kNumber, 45000.75, ""}, "2023-03-15"},
      {{xlsx::Kind::kNumber, 1, ""}, "1899-12-31"},
      {{xlsx::Kind::kNumber, 60, ""}, "1900-02-28"},
      {{xlsx::Kind::kNumber, 2958465, ""}, "9999-12-31"},
      {{xlsx::Kind::kNumber, 0.5, ""}, ""},
      {{xlsx::Kind::kNumber, 2958466, ""}, ""},
      {{xlsx::Kind::kText, 0, "03-15-2023"}, "2023-03-15"},
      {{xlsx::Kind::kText, 0, " 3/15/2023 "}, "2023-03-15"},
      {{xlsx::Kind::kText, 0, "03/05/2023"}, "2023-03-05"},
      {{xlsx::Kind::kText, 0, "2023-03-15"}, "2023-03-15"},
      {{xlsx::Kind::kText, 0, "15-03-2023"}, "2023-03-15"},
      {{xlsx::Kind::kText, 0, "05-03-2023"}, "2023-05-03"},  // month first wins
      {{xlsx::Kind::kText, 0, "15/03/2023"}, ""},
      {{xlsx::Kind::kText, 0, "02-29-2023"}, ""},
      {{xlsx::Kind::kText, 0, "02-29-2024"}, "2024-02-29"},
      {{xlsx::Kind::kText, 0, "3-15-2023"}, ""},
      {{xlsx::Kind::kText, 0, "15 March 2023"}, ""},
      {{xlsx::Kind::kBool, 1, ""}, ""},
  };
  // The cases have no names, so a failure prints the cell's text and number to tell which one it
  // was. The boolean case carries the number 1, which would be a valid serial day, so the kind
  // must be checked before the number.
  for (const auto& c : cases) EXPECT_EQ(previous::dateOf(c.v), c.want) << xlsx::Chars(c.v) << " " << c.v.Num;
}

}  // namespace
}  // namespace zarn::store
