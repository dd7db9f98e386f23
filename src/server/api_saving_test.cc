/*
 * Exercises the checks made before a ration is saved and the write-back of a work's limits into a
 * formula model. The name and folder checks take plain strings, and the folder test builds its own
 * temporary directory. The limits test runs in three stages on one sample data set and one work,
 * so the later stages start from what the earlier calls left in both.
 */
#include "server/api_saving.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "model/plants.h"
#include "model/testing.h"

namespace zarn::server {
namespace {

TEST(CheckRation, RefusesWhatAFileNameCannotHoldRemarksFirst) {
  // One message serves both fields, so a character refused in the last check does not tell the
  // user whether the name or the remarks held it.
  const std::string combined = "The ration could not be saved.\nThe Formula Name and Remarks cannot contain \\ / or \".";
  struct Case {
    std::string name, remarks, want;  // want empty: accepted
  } cases[] = {
      {"Broiler Starter 22%", "summer, low fibre", ""},
      {"Layer (phase 1)", "", ""},
      {"Broiler", "v1.2", "Please Remove DOT . in Remarks Column"},
      {"Broiler", "a|b", "Please Remove | in Remarks Column"},
      // Characters are looked for in a fixed order, not by position.
      {"Broiler", "*x<", "Please Remove < in Remarks Column"},
      // The remarks come first, whatever the name holds.
      {"B.2", "x?", "Please Remove ? in Remarks Column"},
      {"B.2", "ok", "Please Remove DOT . in Formula Name"},
      {"a/b", "ok", "Please Remove / in Formula Name"},
      {"a:b", "ok", "Please Remove : in Formula Name"},
      // A slash in the remarks, a backslash or a quote anywhere, a control character.
      {"Broiler", "a/b", combined},
      {"a\\b", "ok", combined},
      {"Broiler", "say \"x\"", combined},
      {"Broiler", "two\nlines", combined},
      {"tab\there", "", combined},
  };
  for (const Case& c : cases) {
    Status s = checkRation(c.name, c.remarks);
    if (c.want.empty()) {
      EXPECT_TRUE(s.has_value()) << c.name << " / " << c.remarks << ": " << s.error().Text;
    } else {
      // A case wrongly accepted ends the whole test here, because the lines below read the error.
      ASSERT_FALSE(s.has_value()) << c.name << " / " << c.remarks;
      EXPECT_EQ(s.error().Text, c.want) << c.name << " / " << c.remarks;
      EXPECT_TRUE(s.error().Is(ErrorKind::kMessage));
    }
  }
}

TEST(FeedStoreOK, OnlyAnExistingFolder) {
  auto dir = std::filesystem::temp_directory_path() / "zarn-feedstore-ok";
  std::filesystem::create_directories(dir);
  // The temporary stream closes at the end of the statement, so the file is on disk before the
  // checks run.
  std::ofstream(dir / "file.txt") << "x";
  EXPECT_TRUE(feedStoreOK(dir.string()));
  EXPECT_FALSE(feedStoreOK((dir / "file.txt").string()));
  EXPECT_FALSE(feedStoreOK((dir / "missing").string()));
  EXPECT_FALSE(feedStoreOK("   "));
  EXPECT_FALSE(feedStoreOK(""));
  std::filesystem::remove_all(dir);
}

TEST(SaveModelLimits, RowsSetOrRemoveTheirEntriesAndLeaveTheRest) {
  model::Data d = model::testing::Sample();
  formula::Work w;
  w.Plant = 1;
  w.Model = 1;  // Broiler: ingredient limits 1 (min 10), 3 (max 5); nutrient limits 6, 7
  // Row 1 replaces the model's minimum of 10 with 12 to 40, row 2 gets a new entry, and row 3 has
  // neither limit, so its maximum of 5 must go.
  w.Ings = {formula::Ing{.Code = 1, .Min = 12, .Max = 40}, formula::Ing{.Code = 2, .Max = 8},
            formula::Ing{.Code = 3}};
  // Code 7 loses its entry and code 8 gains one; code 6 is no row of the work, so its minimum of
  // 20 must survive.
  w.Nuts = {formula::Nut{.Code = 7}, formula::Nut{.Code = 8, .Min = 0.5}};
  saveModelLimits(d, w);
  const model::Model& m = *model::ModelOf(d, 1, 1);
  EXPECT_EQ(m.IngLimits, (model::Dict<model::Limit>{{1, {12, 40}}, {2, {std::nullopt, 8}}}));
  EXPECT_EQ(m.NutLimits, (model::Dict<model::Limit>{{6, {20, std::nullopt}}, {8, {0.5, std::nullopt}}}));

  // A model without tables gets them; a work of no model changes nothing.
  model::Model& layer = *model::ModelOf(d, 1, 3);
  ASSERT_FALSE(layer.IngLimits.Exists());
  w.Model = 3;
  w.Ings = {formula::Ing{.Code = 2}};
  w.Nuts = {};
  saveModelLimits(d, w);
  // The only row has no limits, so these tables can exist only because the call created them, not
  // because it set an entry.
  EXPECT_TRUE(layer.IngLimits.Exists());
  EXPECT_TRUE(layer.NutLimits.Exists());
  EXPECT_TRUE(layer.IngLimits.empty());

  model::Data before = d;
  // None of these pairs leads to a model. The row carries a minimum, so a write that went to a
  // wrong model would show up in the comparison of the whole data.
  for (auto [plant, slot] : {std::pair{1, 2}, {9, 1}, {0, 1}}) {
    w.Plant = plant;
    w.Model = slot;
    w.Ings = {formula::Ing{.Code = 1, .Min = 1}};
    saveModelLimits(d, w);
  }
  EXPECT_EQ(d, before);
}

}  // namespace
}  // namespace zarn::server
