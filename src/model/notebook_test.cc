/*
 * Checks what saving one typed nutrient value does to the rest of an ingredient's row: results of
 * switched-on equations, optional carry-overs and the removal of emptied values. Notebook builds
 * the data, Put stores values without triggering anything, NotebookCheck, NotebookPreview and
 * NotebookSave act on it, and Value reads the outcome. Put writes to profile 1 while Value reads
 * the active profile, so the fixtures depend on these being the same. The last three arguments of
 * NotebookSave are the yes answers for DM, EE and CP, in that order.
 */
#include "model/notebook.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/categories.h"
#include "model/ingredients.h"
#include "model/plants.h"
#include "model/testing.h"

namespace zarn::model {
namespace {

using testing::Repaired;

// Ingredient 1 "Corn" and the nutrients DM, ME, CP and then those named.
Data Notebook(const std::vector<std::string>& names) {
  Data d = New();
  d.Ingredients.push_back(Ingredient{.Name = "Corn"});
  for (const std::string& n : names) d.Nutrients.push_back(Nutrient{.Name = n});
  // The pushed entries carry nothing but a name; the tests count on the codes they have after
  // Ensure, with DM 4, ME 5, CP 6, the first given name 7 and the next 8. A nutrient's index in
  // d.Nutrients is therefore its code minus 4.
  Ensure(d);
  return d;
}

// Compares names exactly and returns the first match; 0 stands for a name that is not there.
std::int64_t Code(const Data& d, std::string_view name) {
  for (const Nutrient& n : d.Nutrients) {
    if (n.Name == name) return n.Code;
  }
  return 0;
}

// Looks up with find, so a missing row and a missing cell both come back as no value, which keeps
// "nothing stored" apart from a stored 0.
Number Value(const Data& d, std::int64_t nut) {
  const Matrix& v = ActiveValues(d);
  auto row = v.find(1);
  if (row == v.end()) return std::nullopt;
  auto x = row->second.find(nut);
  return x == row->second.end() ? Number() : Number(x->second);
}

// Writes past NotebookSave, so no equation runs and no other value moves; operator[] creates the
// row and the cell when missing.
void Put(Data& d, std::int64_t nut, double v) { d.Profiles[0].Values[1][nut] = v; }

TEST(Notebook, Equations) {
  const std::vector<std::string> names = {"Moisture", "NFE", "Gly Eq", "DEB", "DCAB", "NE", "Av. P", "Phytate",
                                          "D. Gly+D. Ser", "EE", "CF", "Ash", "D. Gly", "D. Ser", "Na", "K", "Cl",
                                          "S", "Total P", "Phytin P"};
  struct Case {
    int eq;
    std::vector<std::pair<std::string, double>> inputs;
    Number want;
  };
  // With DM 88 equation 0 gives 100 - 88 = 12, and equation 1 gives 88 - 8 - 4 - 2 - 1.5 = 72.5.
  // Without inputs they differ: the first leaves its target with no value, the second leaves a 0
  // that is present. Equation 4 is equation 3 with S taken off, 62.5 for an S of 0.1.
  const Case cases[] = {
      {0, {{"DM", 88}}, 12},
      {0, {}, std::nullopt},
      {1, {{"DM", 88}, {"CP", 8}, {"EE", 4}, {"CF", 2}, {"Ash", 1.5}}, 72.5},
      {1, {}, 0},
      {2, {{"D. Gly", 1}, {"D. Ser", 2}}, 1 + 2 * 0.7143},
      {3, {{"Na", 0.2}, {"K", 0.8}, {"Cl", 0.3}}, 206.9832929},
      {4, {{"Na", 0.2}, {"K", 0.8}, {"Cl", 0.3}, {"S", 0.1}}, 206.9832929 - 62.5},
      {5, {{"ME", 3000}, {"CP", 8}, {"EE", 4}}, 3000 * 0.808 - 8 * 0.017 + 4 * 0.031},
      {6, {{"Total P", 0.3}, {"Phytin P", 0.2}}, 0.1},
      {7, {{"Phytin P", 0.2}}, 0.2 * 3.456},
      {8, {{"D. Gly", 1}, {"D. Ser", 2}}, 3},
  };
  for (const Case& c : cases) {
    Data d = Notebook(names);
    d.Ingredients[0].Eq[static_cast<std::size_t>(c.eq)] = true;
    for (const auto& [name, v] : c.inputs) Put(d, Code(d, name), v);
    // Saving any value runs the switched-on equations; here the last input
    // is saved again unchanged (or an unrelated one when there are none).
    std::int64_t nut = c.inputs.empty() ? Code(d, "K") : Code(d, c.inputs.back().first);
    Number typed = c.inputs.empty() ? Number() : Number(c.inputs.back().second);
    NotebookSave(d, 1, nut, typed, false, false, false);
    Number got = Value(d, Code(d, std::string(kNotebookEquations[static_cast<std::size_t>(c.eq)].Target)));
    ASSERT_EQ(got.has_value(), c.want.has_value()) << "equation " << c.eq;
    if (got) {
      EXPECT_NEAR(*got, *c.want, 1e-7) << "equation " << c.eq;
    }
    EXPECT_TRUE(Repaired(d)) << "equation " << c.eq;
  }
}

TEST(Notebook, MoistureFollowsDM) {
  Data d = Notebook({"Moisture"});
  d.Ingredients[0].Eq[0] = true;
  NotebookSave(d, 1, 4, 88, false, false, false);
  EXPECT_EQ(Value(d, 7), 12);
  NotebookSave(d, 1, 4, std::nullopt, false, false, false);
  EXPECT_FALSE(Value(d, 7));
  EXPECT_FALSE(ActiveValues(d).contains(1));  // the emptied row goes
  EXPECT_TRUE(Repaired(d));
}

TEST(Notebook, NoTargetNoEffect) {
  Data d = Notebook({"Na", "K", "Cl"});
  d.Ingredients[0].Eq[3] = true;  // DEB, but no nutrient is named so
  NotebookSave(d, 1, 7, 0.2, false, false, false);
  EXPECT_EQ(ActiveValues(d).find(1)->second.size(), 1u);
}

TEST(Notebook, Prompts) {
  struct Case {
    const char* name;
    std::int64_t nut;
    Number old, typed;
    // A question comes up only for a value that was there, was not 0 and really changes; the
    // carry-overs work with the ratio of new to old, which an old 0 does not have.
    NotebookPrompts want;
  };
  // Nutrient 7 is named "EE", 8 "ee".
  const Case cases[] = {
      {"DM changes", 4, 90, 88, {.DM = true}},
      {"DM cleared", 4, 90, std::nullopt, {.DM = true}},
      {"DM unchanged", 4, 90, 90, {}},
      {"DM had no value", 4, std::nullopt, 88, {}},
      {"DM was 0", 4, 0, 88, {}},
      {"CP changes", 6, 20, 22, {.CP = true}},
      {"EE changes", 7, 4, 5, {.EE = true}},
      {"ee is not EE", 8, 4, 5, {}},
      {"ME asks nothing", 5, 3000, 2900, {}},
  };
  for (const Case& c : cases) {
    Data d = Notebook({"EE", "ee"});
    if (c.old) Put(d, c.nut, *c.old);
    const Data before = d;
    EXPECT_EQ(NotebookCheck(d, 1, c.nut, c.typed), c.want) << c.name;
    EXPECT_TRUE(before == d) << c.name;
  }
}

TEST(Notebook, CarryOvers) {
  // DM 90 -> 88 scales every other value by 88/90.
  Data d = Notebook({"EE", "Lys"});
  Put(d, 4, 90);
  Put(d, 5, 3000);
  Put(d, 6, 20);
  Put(d, 8, 1);
  NotebookSave(d, 1, 4, 88, true, false, false);
  EXPECT_EQ(Value(d, 4), 88);
  EXPECT_NEAR(*Value(d, 5), 3000 * 88.0 / 90, 1e-9);
  EXPECT_NEAR(*Value(d, 6), 20 * 88.0 / 90, 1e-9);
  EXPECT_NEAR(*Value(d, 8), 88.0 / 90, 1e-12);
  EXPECT_FALSE(Value(d, 7));
  // Without yes nothing else moves.
  NotebookSave(d, 1, 4, 90, false, false, false);
  EXPECT_NEAR(*Value(d, 5), 3000 * 88.0 / 90, 1e-9);

  // EE 4 -> 5 moves ME by a quarter of 25 %.
  d = Notebook({"EE"});
  Put(d, 5, 3000);
  Put(d, 7, 4);
  NotebookSave(d, 1, 7, 5, false, true, false);
  // (5 - 4) / 4 = 0.25, times 25 % is 6.25 %, and 3000 * 1.0625 = 3187.5.
  EXPECT_EQ(Value(d, 5), 3187.5);
  EXPECT_EQ(Value(d, 7), 5);

  // CP 20 -> 22 scales only the nutrients that change with CP.
  d = Notebook({"Lys", "Met", "Ca"});
  d.Nutrients[3].Category = "Amino";
  d.Nutrients[3].Sub = "Ess";
  d.Nutrients[4].Category = "Amino";
  Ensure(d);
  // Marks Amino with the sub Ess, which covers Lys; Met is in Amino without a sub and stays out.
  SetCategoryCP(d, "Amino", "Ess", true);
  Put(d, 6, 20);
  Put(d, 7, 1);
  Put(d, 8, 0.5);
  Put(d, 9, 0.9);
  Put(d, 5, 3000);
  NotebookSave(d, 1, 6, 22, false, false, true);
  EXPECT_NEAR(*Value(d, 7), 1.1, 1e-12);
  EXPECT_EQ(Value(d, 8), 0.5);  // its category is not marked
  EXPECT_EQ(Value(d, 9), 0.9);
  EXPECT_EQ(Value(d, 5), 3000);
  EXPECT_TRUE(Repaired(d));
}

TEST(Notebook, PreviewShowsWhatTheSaveStores) {
  // Nutrients 7 "EE", 8 "Lys" (changes with CP), 9 "Ca", 10 "NE" (its equation is on).
  auto fixture = [] {
    Data d = Notebook({"EE", "Lys", "Ca", "NE"});
    d.Nutrients[4].Category = "Amino";
    Ensure(d);
    SetCategoryCP(d, "Amino", "", true);
    d.Ingredients[0].Eq[5] = true;
    Put(d, 4, 90);
    Put(d, 5, 3000);
    Put(d, 6, 20);
    Put(d, 7, 4);
    Put(d, 8, 1);
    Put(d, 9, 0.5);
    return d;
  };
  struct Case {
    const char* name;
    std::int64_t nut;
    Number typed;
    std::vector<std::int64_t> changed;  // the codes Yes changes, in order
  };
  // With DM the five other stored values scale and NE is worked out anew from them, hence six
  // codes. A new CP reaches NE whether or not the answer is yes, so only Lys, code 8, is listed.
  const Case cases[] = {
      // NE follows the new EE with either answer, so only ME is Yes's change.
      {"EE 4 to 5", 7, 5, {5}},
      {"DM 90 to 88", 4, 88, {5, 6, 7, 8, 9, 10}},
      {"CP 20 to 22", 6, 22, {8}},
      {"CP cleared", 6, std::nullopt, {8}},
  };
  for (const Case& c : cases) {
    Data d = fixture();
    const NotebookPrompts asked = NotebookCheck(d, 1, c.nut, c.typed);
    const Data before = d;
    const NotebookChanges preview = NotebookPreview(d, 1, c.nut, c.typed, asked);
    EXPECT_TRUE(before == d) << c.name;
    const std::vector<NotebookChange>& changes = asked.DM ? preview.DM : asked.EE ? preview.EE : preview.CP;
    std::vector<std::int64_t> codes;
    for (const NotebookChange& x : changes) codes.push_back(x.Nut);
    EXPECT_EQ(codes, c.changed) << c.name;
    NotebookSave(d, 1, c.nut, c.typed, asked.DM, asked.EE, asked.CP);
    for (const NotebookChange& x : changes) {
      EXPECT_EQ(x.Old, Value(before, x.Nut)) << c.name << " " << x.Nut;
      // Compared exactly: the preview has to arrive at the very double that the save stores.
      EXPECT_EQ(x.New, Value(d, x.Nut)) << c.name << " " << x.Nut;
    }
  }
  Data d = fixture();
  EXPECT_EQ(NotebookPreview(d, 1, 7, 5, {.EE = true}).EE, (std::vector<NotebookChange>{{5, 3000, 3187.5}}));
  // A CP change of an ingredient with no values that follow CP changes nothing more.
  d.Profiles[0].Values[1].erase(8);
  EXPECT_TRUE(NotebookPreview(d, 1, 6, 22, {.CP = true}).CP.empty());
  // No question, no figures.
  const NotebookChanges none = NotebookPreview(d, 1, 9, 0.7, {});
  EXPECT_TRUE(none.DM.empty() && none.EE.empty() && none.CP.empty());
}

TEST(Notebook, StoredZerosGoAndOddInputsChangeNothing) {
  Data d = Notebook({"EE"});
  Put(d, 5, 0);
  Put(d, 7, 3);
  // Saving CP also sweeps the ME of 0 out of the row; the EE of 3 stays.
  NotebookSave(d, 1, 6, 20, false, false, false);
  EXPECT_FALSE(Value(d, 5));
  EXPECT_EQ(Value(d, 6), 20);
  EXPECT_EQ(Value(d, 7), 3);

  // A code beyond the lists grows them.
  NotebookSave(d, 3, 12, 1, false, false, false);
  EXPECT_EQ(d.Ingredients.size(), 3u);
  // Nutrient codes start at 4, so code 12 needs 12 - 3 = 9 nutrients.
  EXPECT_EQ(d.Nutrients.size(), 9u);
  EXPECT_TRUE(Repaired(d));

  // None of the next three saves may touch the data: a value that is not finite, ingredient 0, and
  // nutrient code 3, which lies below the first code 4.
  Data before = d;
  NotebookSave(d, 1, 6, std::numeric_limits<double>::infinity(), false, false, false);
  NotebookSave(d, 0, 6, 1, false, false, false);
  NotebookSave(d, 1, 3, 1, false, false, false);
  EXPECT_TRUE(before == d);

  // Results too large to keep are not stored.
  d.Ingredients[0].Eq[3] = true;
  ASSERT_TRUE(SaveNutrient(d, 13, "DEB", ""));
  ASSERT_TRUE(SaveNutrient(d, 14, "Na", ""));
  // 1e308 still fits a double, whose limit is about 1.8e308, so the typed Na is kept, while the
  // DEB worked out from it is dropped.
  NotebookSave(d, 1, 14, 1e308, false, false, false);
  EXPECT_FALSE(Value(d, 13));
  EXPECT_EQ(Value(d, 14), 1e308);
}

}  // namespace
}  // namespace zarn::model
