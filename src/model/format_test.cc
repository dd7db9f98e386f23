/*
 * Checks the data file format from both ends: records are written with Marshal or Encode and read
 * back with Unmarshal, and handwritten documents are read to see which are accepted, converted or
 * refused. Rich supplies a well-filled record for the writing tests, already repaired because
 * Unmarshal repairs whatever it reads. The reading tests cover the one-pass path, the fallback
 * that reads the head first, and the conversion of the version-1 layout. Several expected values,
 * such as five plants or "plant1", come from the repair step and not from the text of the
 * document.
 */
#include "model/format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "model/repair.h"
#include "model/testing.h"

namespace zarn::model {
namespace {

// A data set that uses every record and most fields.
Data Rich() {
  // The lines below index the first profile, plant and price list and dereference Own without
  // checks, so they rely on New() to supply all of these.
  Data d = New();
  d.Settings.RegisteredName = "Feeds & Co <Lahore>";
  d.Settings.Password = "digest";
  d.Settings.Rounding = 10;
  // The empty category name must survive as a list element: the rule for leaving out empty values
  // applies to members, not to the elements of a list.
  d.Settings.Print = PrintChoice{.Area = 3, .NutLimits = true, .Cats = {"Minerals", ""}};
  d.Settings.AnalysisPrint.Costing = true;
  d.Settings.PricePrint = 2;
  d.Settings.AutoFormulate = true;
  // Codes follow the position in the list while the keys are a different order, 2, 1, 3, so a
  // mix-up of the two would show. The quotes in the second name need escaping, and the third name
  // is empty.
  d.Ingredients = {
      Ingredient{.Code = 1, .Name = "Maize", .Category = "Macro", .Eq = {true, false, true},
                 .PQF = 4, .PCF = 0, .AF = 1.25, .Key = 2},
      Ingredient{.Code = 2, .Name = "Salt \"fine\"", .Key = 1},
      Ingredient{.Code = 3, .Name = "", .Key = 3},
  };
  d.Nutrients.push_back(Nutrient{.Code = 7, .Name = "Ca", .Unit = "%", .Category = "Minerals",
                                 .Sub = "Macro", .Key = 1});
  d.NutCategories = {NutCategory{.Name = "Minerals", .CP = true,
                                 .Subs = {NutSub{.Name = "Macro", .CP = false}}}};
  d.Profiles[0].Values[1] = {{4, 88}, {5, 3350.5}, {6, 8.5}};
  // A very small number, to show that number formatting loses nothing on the way out and back.
  d.Profiles[0].Values[2] = {{7, 0.000001}};
  Plant& p = d.Plants[0];
  p.PriceLists[0] = PriceList{.Name = "Jan", .InUse = true, .Compare = true, .NoGST = false,
                              .Prices = {{1, 72.5}, {2, 10}}, .GST = {{2, 17}},
                              .Dates = {{1, "2024-03-05"}}};
  p.DefaultCost[0] = 12;
  p.DefaultCost[kCostBatchWeight] = 1000;
  p.DefaultIngSel = {1, 2};
  // Batch is left unset between members that have values, so its key is missing from the text and
  // must read back as unset, not as zero.
  p.Stock = StockPlan{.Production = 500, .Days = 7, .Batch = std::nullopt, .Bag = 50,
                      .Stock = {{1, 1200}}};
  p.Own->FixedValues = {{2, 0.5}};
  p.Own->StoreModels = {{1, true}, {3, false}};
  p.Own->CompNuts = {4, 6};
  p.Own->GST.OutputPct = 17;
  Model m;
  m.Slot = 3;
  m.Name = "Broiler starter";
  m.Code = "BS-1";
  m.Rate = 4200;
  m.RateDate = "05-Mar-2024";
  m.Cost[1] = 0;
  m.IngLimits = {{1, Limit{.Min = 10, .Max = 60}}};
  // A limit with one bound only, next to the ingredient limit above that has both.
  m.NutLimits = {{6, Limit{.Min = 21, .Max = std::nullopt}}};
  m.Ratios = {Ratio{.Use = true, .Dependent = "Ca", .Relation = 1, .Source = "CP", .Factor = 0.1}};
  m.IngSel = {1, 2};
  m.NutSel = {4, 6, 7};
  // The » signs lie outside ASCII, so the round trip also covers multi-byte text.
  m.LastSaved = "Broiler»»05-03-2024-2-07-09-PM»P1R3.xlsx";
  m.Current = CurrentRation{.File = "x.xlsx", .Date = "05-03-2024", .Plant = "ZARN Plant",
                            .Name = "Broiler", .Remarks = "", .Source = "Formulation Store",
                            .Rows = {RationLine{.Code = 1, .IR = 55.5}}, .Split = 1};
  m.Share = 30;
  p.Models = {m};
  // Waiting is false and so is not written. The expected end of the text in the member order test
  // depends on this, with notes as the last member.
  d.Import = ImportInfo{.File = "old.xlsm", .When = "05-03-2024 14:07:09", .Notes = {"n"},
                        .Waiting = false};
  d.LastExport = "note";
  // Unmarshal returns a repaired record, so the sample has to be repaired as well. Otherwise the
  // comparison after a round trip could differ in what the repair filled in.
  Ensure(d);
  return d;
}

TEST(Format, RoundTripGivesAnEqualRecord) {
  Data d = Rich();
  // Marshal also puts the new stamp into d.Saved, so d and the text carry the same time and can be
  // compared whole further down.
  Result<std::string> bytes = Marshal(d);
  ASSERT_TRUE(bytes) << bytes.error().Text;
  EXPECT_EQ(bytes->find('\n'), std::string::npos);
  // The time of the run is not known in advance, so only the shape of the stamp is checked.
  EXPECT_TRUE(testing::Shaped(d.Saved, "dddd-dd-dd dd:dd:dd")) << d.Saved;
  Result<Data> back = Unmarshal(*bytes);
  ASSERT_TRUE(back) << back.error().Text;
  EXPECT_EQ(*back, d);
  Result<std::string> again = Marshal(*back);
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *bytes);
  // Encode writes the same text and leaves the stamp as it is.
  back->Saved = "2001-01-01 00:00:00";
  Result<std::string> encoded = Encode(*back);
  ASSERT_TRUE(encoded);
  EXPECT_EQ(back->Saved, "2001-01-01 00:00:00");
  EXPECT_NE(encoded->find(R"("saved":"2001-01-01 00:00:00")"), std::string::npos);
}

TEST(Format, WritesMembersInOrderAndEscapesHtmlCharacters) {
  Data d = Rich();
  std::string text = *Marshal(d);
  // The expected start stops at the opening quote of the stamp, whose value changes from run to
  // run.
  EXPECT_TRUE(text.starts_with(R"({"format":"ZARN data","version":4,"saved":")")) << text.substr(0, 80);
  EXPECT_NE(text.find(R"("registeredName":"Feeds \u0026 Co \u003cLahore\u003e")"), std::string::npos);
  // Existing empty dictionaries and lists are written as such, never as null.
  EXPECT_NE(text.find(R"({"name":"","values":{}})"), std::string::npos);
  EXPECT_NE(text.find(R"("nutCategories":[{"name":"Minerals","cp":true,"subs":[{"name":"Macro","cp":false}]}])"),
            std::string::npos);
  // The sample has no old compare list, so its key must not appear at all.
  EXPECT_EQ(text.find("compareLists"), std::string::npos);
  // Fixes the order of the last members as well as their values. A member added after import, or a
  // waiting key written for false, would break this.
  EXPECT_TRUE(text.ends_with(
      R"("nutSort":"Codes","nutCategories":[{"name":"Minerals","cp":true,"subs":[{"name":"Macro","cp":false}]}],)"
      R"("lastExport":"note","import":{"file":"old.xlsm","when":"05-03-2024 14:07:09","notes":["n"]}})"))
      << text.substr(text.size() - 200);
}

TEST(Format, MarshalRefusesNotANumberAndLeavesTheDataAsItWas) {
  // JSON has no notation for either value, so the writer has to refuse both.
  for (double bad : {std::nan(""), std::numeric_limits<double>::infinity()}) {
    Data d = Rich();
    // A known old stamp makes the restore visible: Marshal puts the new stamp into d before
    // encoding and must put this one back when encoding fails.
    d.Saved = "2001-01-01 00:00:00";
    d.Plants[0].Models[0].Ratios[0].Factor = bad;
    Result<std::string> bytes = Marshal(d);
    ASSERT_FALSE(bytes);
    // The error names the place by keys and zero-based indexes, which lets a user or maintainer
    // find one bad number in a large record.
    EXPECT_NE(bytes.error().Text.find("plants[0].models[0].ratios[0].factor"), std::string::npos)
        << bytes.error().Text;
    EXPECT_EQ(d.Saved, "2001-01-01 00:00:00");
    // The offending value is still there; fixing it makes the write work.
    EXPECT_FALSE(std::isfinite(*d.Plants[0].Models[0].Ratios[0].Factor));
    d.Plants[0].Models[0].Ratios[0].Factor = 2;
    EXPECT_TRUE(Marshal(d));
  }
}

TEST(Format, ChecksFormatAndVersion) {
  const std::string newer =
      "this data was saved by a newer version of ZARN (on your other device). Please install the "
      "latest ZARN on this device too";
  // One document and the exact error text expected for it.
  struct Case {
    std::string name;
    std::string text;
    std::string error;  // empty: the read works
  };
  // Keys match in any letter case, but the value of format must match exactly. In "version 5 with
  // wrong types" the one-pass read fails on ingredients; the fallback then reads only format and
  // version, so the user is told to install the newer program and does not see a type error.
  // Errors after the head must name the path down to the wrong value.
  const Case cases[] = {
      {"version 4", R"({"format":"ZARN data","version":4})", ""},
      {"version 2", R"({"format":"ZARN data","version":2,"profiles":[{"name":"P","values":{"1":{"4":1}}}]})", ""},
      {"keys in other case", R"({"FORMAT":"ZARN data","Version":4})", ""},
      {"other letter case", R"({"format":"zarn data","version":4})", "not a ZARN data file"},
      {"missing format", R"({"version":4})", "not a ZARN data file"},
      {"format with blank", R"({"format":"ZARN data ","version":4})", "not a ZARN data file"},
      {"null document", "null", "not a ZARN data file"},
      {"version 5", R"({"format":"ZARN data","version":5})", newer},
      {"version 5 with wrong types", R"({"format":"ZARN data","version":5,"ingredients":"x"})", newer},
      {"not JSON", "ZARN data 4", "JSON syntax error: unexpected 'Z' at byte 1"},
      {"broken after the head", R"({"format":"ZARN data","version":4,)", "JSON syntax error: unexpected end of the text"},
      {"version as text", R"({"format":"ZARN data","version":"4"})",
       "wrong JSON type: expected an integer, found a text at version"},
      {"fraction for an integer", R"({"format":"ZARN data","version":4,"currentPlant":1.5})",
       "wrong JSON type: expected an integer, found the number 1.5 at currentPlant"},
      {"text for a number", R"({"format":"ZARN data","version":4,"ingredients":[{"pqf":"2"}]})",
       "wrong JSON type: expected a number, found a text at ingredients[0].pqf"},
      {"list for a text", R"({"format":"ZARN data","version":3,"ingSort":[]})",
       "wrong JSON type: expected a text, found a list at ingSort"},
      {"v1 with wrong type", R"({"format":"ZARN data","profiles":[{"values":[["x"]]}]})",
       "wrong JSON type: expected a number, found a text at profiles[0].values[0][0]"},
  };
  for (const Case& c : cases) {
    Result<Data> d = Unmarshal(c.text);
    if (c.error.empty()) {
      EXPECT_TRUE(d) << c.name << ": " << d.error().Text;
      continue;
    }
    ASSERT_FALSE(d) << c.name;
    EXPECT_EQ(d.error().Text, c.error) << c.name;
    // Checked in both directions: the newer-version document must carry this kind, and no other
    // failure may, since callers tell the case apart by kind.
    EXPECT_EQ(d.error().Is(ErrorKind::kNewerVersion), c.error == newer) << c.name;
  }
}

// Documents that name format and version first are read in one pass; others
// in two. Both must give the same record or the same error.
TEST(Format, MemberOrderDoesNotChangeTheResult) {
  // The seven bodies mix keyed and positional layouts, valid values and wrong types. Each has
  // profiles or plants, the members whose layout depends on the version. With the five heads below
  // this gives 35 pairs of documents.
  const std::string_view bodies[] = {
      R"("profiles":[{"name":"P","values":{"1":{"4":2,"10":3}}}],"plants":[{"name":"A","models":[{"slot":2,"name":"m"}]}])",
      R"("plants":[{"priceLists":[{"prices":{"3":1.5}}]}],"ingredients":[{"name":"x","pqf":1}])",
      R"("plants":[{"name":5}])",
      R"("profiles":[{"values":[[1,2]]}])",
      R"("profiles":[],"currentPlant":"1")",
      R"("plants":[{"id":"p"}],"compareLists":[true])",
      R"("settings":{"compNuts":[]},"plants":{})",
  };
  const std::string_view heads[] = {
      R"("format":"ZARN data","version":4)", R"("format":"ZARN data","version":2)",
      R"("format":"ZARN data","version":7)", R"("format":"other","version":4)",
      R"("format":"ZARN data","version":1)"};
  for (std::string_view head : heads) {
    for (std::string_view body : bodies) {
      std::string first = "{" + std::string(head) + "," + std::string(body) + "}";
      // With the head last, profiles or plants comes before the version, so the one-pass read
      // gives up and the fallback has to produce the result.
      std::string last = "{" + std::string(body) + "," + std::string(head) + "}";
      Result<Data> a = Unmarshal(first), b = Unmarshal(last);
      // Stops at the first pair that disagrees, because the lines below use either both records or
      // both errors.
      ASSERT_EQ(a.has_value(), b.has_value()) << first << "\n" << last;
      if (a) {
        EXPECT_TRUE(*a == *b) << first;
      } else {
        EXPECT_EQ(a.error().Text, b.error().Text) << first;
        EXPECT_EQ(a.error().Kind, b.error().Kind) << first;
      }
    }
  }
}

TEST(Format, NullListsReadAsEmptyAndAreRepaired) {
  // A null leaves a list absent, which is not the same as empty. The repair then has to create the
  // lists and fill in the standard nutrients, five profiles and five plants.
  Result<Data> d = Unmarshal(
      R"({"format":"ZARN data","version":4,"ingredients":null,"nutrients":null,"profiles":null,)"
      R"("plants":null,"nutCategories":null})");
  ASSERT_TRUE(d) << d.error().Text;
  EXPECT_TRUE(d->Ingredients.empty());
  ASSERT_EQ(d->Nutrients.size(), 3u);
  EXPECT_EQ(d->Nutrients[0].Name, "DM");
  EXPECT_EQ(d->Nutrients[1].Name, "ME");
  EXPECT_EQ(d->Nutrients[2].Name, "CP");
  EXPECT_EQ(d->Profiles.size(), 5u);
  ASSERT_EQ(d->Plants.size(), 5u);
  for (const Plant& p : d->Plants) {
    EXPECT_EQ(p.PriceLists.size(), 5u);
    EXPECT_TRUE(p.Own.has_value());
  }
  // Exists() tells a created empty list from an absent one, and only a created one is written as
  // [] instead of null.
  EXPECT_TRUE(d->NutCategories.Exists());
  EXPECT_EQ(d->Version, 4);
}

TEST(Format, ConvertsTheFirstLayout) {
  // No version member: the first layout, with positional profiles and prices.
  Result<Data> d = Unmarshal(R"({
    "format": "ZARN data",
    "settings": {"registeredName": "Mill"},
    "ingredients": [{"code": 1, "name": "A"}, {"code": 2, "name": "B"}, {"code": 3, "name": "C"}],
    "ingSort": "Custom",
    "activeProfile": 1,
    "currentPlant": 1,
    "profiles": [
      {"name": "Base", "values": [[1, null], null, [null, 12.5, null]]},
      {"name": "", "values": null}
    ],
    "plants": [
      {"name": "North", "id": "ignored",
       "priceLists": [{"name": "L1", "inUse": true, "prices": [null, 40], "compare": true}],
       "models": [{"slot": 2, "name": "Layer", "code": "L"}]}
    ],
    "nutCategories": [{"name": "dropped by the first layout"}]
  })");
  ASSERT_TRUE(d) << d.error().Text;
  // ConvertV1 sets the current version itself, as the document names none.
  EXPECT_EQ(d->Version, 4);
  EXPECT_EQ(d->Settings.RegisteredName, "Mill");
  EXPECT_EQ(d->IngSort, "Custom");
  EXPECT_EQ(d->Profiles[0].Name, "Base");
  // Row 0 is ingredient 1 and column 0 is nutrient 4, which gives {1: {4: 1}}. Row 1 is null and
  // leaves no entry. In row 2, ingredient 3, only column 1 has a value, which gives {3: {5:
  // 12.5}}.
  EXPECT_EQ(d->Profiles[0].Values, (Matrix{{1, {{4, 1}}}, {3, {{5, 12.5}}}}));
  // The second profile had null values, so the conversion creates no dictionary and the repair has
  // to.
  EXPECT_TRUE(d->Profiles[1].Values.Exists());
  const Plant& p = d->Plants[0];
  EXPECT_EQ(p.Name, "North");
  // The first layout has no id for a plant, so the one in the text is skipped and the repair
  // assigns one from the slot.
  EXPECT_EQ(p.ID, "plant1");
  ASSERT_EQ(p.PriceLists.size(), 5u);
  EXPECT_EQ(p.PriceLists[0].Name, "L1");
  EXPECT_TRUE(p.PriceLists[0].InUse);
  // Likewise, compare is not a member of a version-1 price list, so the true in the text has no
  // effect.
  EXPECT_FALSE(p.PriceLists[0].Compare);
  // The prices [null, 40] stand for ingredients 1 and 2. A null means no price, so only code 2
  // gets an entry.
  EXPECT_EQ(p.PriceLists[0].Prices, (Dict<double>{{2, 40}}));
  EXPECT_TRUE(p.PriceLists[0].GST.Exists() && p.PriceLists[0].Dates.Exists());
  ASSERT_EQ(p.Models.size(), 1u);
  EXPECT_EQ(p.Models[0].Name, "Layer");
  EXPECT_EQ(p.Models[0].Slot, 2);
  EXPECT_EQ(d->NutCategories.size(), 0u);
  EXPECT_EQ(d->Plants.size(), 5u);
}

TEST(Format, VersionTwoLayoutIsNotReadAsTheFirst) {
  // With version 1 written out the positional shapes apply, with 2 the keyed ones.
  EXPECT_TRUE(Unmarshal(R"({"format":"ZARN data","version":1,"profiles":[{"values":[[1]]}]})"));
  // The same positional text that version 1 accepts must fail here; neither layout may be tried as
  // a substitute for the other.
  EXPECT_FALSE(Unmarshal(R"({"format":"ZARN data","version":2,"profiles":[{"values":[[1]]}]})"));
  EXPECT_FALSE(Unmarshal(R"({"format":"ZARN data","version":1,"profiles":[{"values":{"1":{}}}]})"));
}

TEST(Format, PlantsWithoutIdGetOneFromTheirSlot) {
  Data d = New();
  // Removes the IDs that New() gave, to imitate a file written without them.
  for (Plant& p : d.Plants) p.ID.clear();
  std::string text = *Marshal(d);
  EXPECT_EQ(text.find("\"id\""), std::string::npos);
  Result<Data> back = Unmarshal(text);
  ASSERT_TRUE(back);
  // Index 2 is the third slot, and IDs count from 1.
  EXPECT_EQ(back->Plants[2].ID, "plant3");
}

TEST(Format, CompareListsMarkEveryPlantAndAreNotWrittenAgain) {
  Result<Data> d = Unmarshal(
      R"({"format":"ZARN data","version":3,"compareLists":[false,true],)"
      R"("plants":[{"name":"A","priceLists":[{"name":"x"}]},{"name":"B"}]})");
  ASSERT_TRUE(d) << d.error().Text;
  // The loop covers all five plants, also B, which came without price lists, and the three the
  // repair added. The second flag, true, marks index 1 everywhere; index 2 lies past the end of
  // the old list and stays unmarked.
  for (const Plant& p : d->Plants) {
    EXPECT_FALSE(p.PriceLists[0].Compare);
    EXPECT_TRUE(p.PriceLists[1].Compare);
    EXPECT_FALSE(p.PriceLists[2].Compare);
  }
  EXPECT_FALSE(d->OldCompare.Exists());
  EXPECT_EQ(Marshal(*d)->find("compareLists"), std::string::npos);
}

TEST(Format, OlderGlobalSettingsMoveIntoThePlants) {
  Result<Data> d = Unmarshal(
      R"({"format":"ZARN data","version":3,"settings":{"currencyCode":"USD","currencySymbol":"$",)"
      R"("gst":{"outputPct":17},"compNuts":[4,5],"storeModels":{"2":true}},)"
      R"("ingredients":[{"name":"A"},{"name":"B","fixedValue":2.5}],)"
      R"("plants":[{"name":"P","own":{"currencyCode":"EUR"}},{"name":"Q","own":{}}]})");
  ASSERT_TRUE(d) << d.error().Text;
  // A currency the plant already has wins over the old global one.
  EXPECT_EQ(d->Plants[0].Own->CurrencyCode, "EUR");
  EXPECT_EQ(d->Plants[1].Own->CurrencyCode, "USD");
  EXPECT_EQ(d->Plants[1].Own->CurrencySymbol, "$");
  // Q came with its own settings, though empty ones. It takes over the currency but not the old
  // global GST percentage.
  EXPECT_FALSE(d->Plants[1].Own->GST.OutputPct.has_value());
  // The third plant is not in the document. The repair creates it, and it receives the full set of
  // old global settings.
  const PlantSettings& fresh = *d->Plants[2].Own;
  EXPECT_EQ(fresh.CurrencyCode, "USD");
  EXPECT_EQ(fresh.GST.OutputPct, 17);
  EXPECT_EQ(fresh.CompNuts, (List<std::int64_t>{4, 5}));
  EXPECT_EQ(fresh.StoreModels, (Dict<bool>{{2, true}}));
  // The fixed value stood on the second ingredient, so it arrives under code 2.
  EXPECT_EQ(fresh.FixedValues, (Dict<double>{{2, 2.5}}));
  // After the move the global settings hold nothing but the default sort, so the old values cannot
  // be applied again on a later read.
  EXPECT_EQ(d->Settings, Settings{.FormSort = "by Weight"});
  EXPECT_FALSE(d->Ingredients[1].FixedValue.has_value());
}

}  // namespace
}  // namespace zarn::model
