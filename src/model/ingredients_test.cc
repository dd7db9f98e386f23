/*
 * Checks the orders, moves, copies, deletes and selections on small in-memory data, either built
 * from a few names or taken from Sample. Most tests run a table of cases on fresh data, compare
 * the exact result, and then use Repaired to check that the operation left nothing for the repair
 * to change. Deletes are also checked with Dangling, which lists references to freed rows. Refused
 * calls are compared against a full copy of the data taken before, so a partial change would show.
 */
#include "model/ingredients.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "model/categories.h"
#include "model/plants.h"
#include "model/prices.h"
#include "model/testing.h"

namespace zarn::model {
namespace {

constexpr SelectionKind kIng = SelectionKind::kIngredients;
constexpr SelectionKind kNut = SelectionKind::kNutrients;

using testing::Dangling;
using testing::Repaired;
using testing::Sample;
using Codes = std::vector<std::int64_t>;

// Replaces the ingredients with rows that hold just a name and lets Ensure complete them. The
// codes become 1, 2, ... in the order of the names, and keys a test needs must be set after this
// call.
void SetNames(Data& d, const std::vector<std::string>& names) {
  d.Ingredients.clear();
  for (const std::string& n : names) d.Ingredients.push_back(Ingredient{.Name = n});
  Ensure(d);
}

TEST(Orders, Ingredients) {
  struct Case {
    const char* name;
    std::vector<std::string> names;
    std::string mode;
    std::vector<std::int64_t> keys;  // empty: as the repair numbers them
    Codes want;
  };
  // In the first alphabetical case the numbers -3.5, 9 and 10 (codes 6, 2, 1) come first, then "A"
  // and "b" (4, 3) regardless of case, then the blank rows 5 and 7. In the second, " 1e3 " is 1000
  // and follows 2, while "inf" and "nan" are sorted as text after the numbers. The highest code in
  // each result is the blank row that follows the last named one.
  const Case cases[] = {
      {"codes, blank row between", {"a", "", "c"}, "Codes", {}, {1, 2, 3, 4}},
      {"unknown mode is codes", {"b", "a"}, "Sideways", {}, {1, 2, 3}},
      {"alphabetically", {"10", "9", "b", "A", "", "-3.5"}, "Alphabetically", {}, {6, 2, 1, 4, 3, 5, 7}},
      {"alphabetically, numbers with blanks", {" 1e3 ", "nan", "inf", "2"}, "Alphabetically", {}, {4, 1, 3, 2, 5}},
      {"custom", {"a", "b", "c"}, "Custom", {3, 1, 2}, {2, 3, 1, 4}},
      {"custom, equal keys keep code order", {"a", "b", "c"}, "Custom", {2, 1, 1}, {2, 3, 1, 4}},
      {"nothing named", {"", " "}, "Codes", {}, {1}},
  };
  for (const Case& c : cases) {
    Data d = New();
    SetNames(d, c.names);
    d.IngSort = c.mode;
    // Set after the repair has given the rows their keys, so that the order under test rests on
    // these values.
    for (std::size_t i = 0; i < c.keys.size(); ++i) d.Ingredients[i].Key = c.keys[i];
    EXPECT_EQ(IngredientOrder(d), c.want) << c.name;
    // The list may be longer than the order: with the names "" and " " there are two rows, but the
    // order is just code 1.
    EXPECT_GE(d.Ingredients.size(), c.want.size()) << c.name;
    EXPECT_TRUE(Repaired(d)) << c.name;
  }
}

TEST(Orders, Nutrients) {
  Data d = New();
  // With no named nutrient beyond the fixed three, the order still offers code 7, so the list
  // holds the four rows 4 to 7.
  EXPECT_EQ(NutrientOrder(d), (Codes{4, 5, 6, 7}));
  EXPECT_EQ(d.Nutrients.size(), 4u);
  EXPECT_TRUE(Repaired(d));

  ASSERT_TRUE(SaveNutrient(d, 7, "Zn", ""));
  ASSERT_TRUE(SaveNutrient(d, 8, "Ash", ""));
  // Skipping code 9 leaves a blank row in the middle. Alphabetically the number "5" (code 10)
  // leads, then Ash (8) and Zn (7), and the blank rows 9 and 11 come last in code order.
  ASSERT_TRUE(SaveNutrient(d, 10, "5", ""));
  d.NutSort = "Alphabetically";
  EXPECT_EQ(NutrientOrder(d), (Codes{4, 5, 6, 10, 8, 7, 9, 11}));
  d.NutSort = "Custom";
  d.Nutrients[0].Key = 99;  // DM, ME and CP stay first whatever their keys
  EXPECT_EQ(NutrientOrder(d), (Codes{4, 5, 6, 7, 8, 9, 10, 11}));
}

TEST(Orders, Moves) {
  struct Case {
    const char* name;
    std::int64_t code, dir;
    Codes want;
  };
  // Ingredients a, b, c with keys 30, 10, 20: the custom order is 2, 3, 1, 4.
  const Case cases[] = {
      {"first up does nothing", 2, -1, {2, 3, 1, 4}},
      {"first down swaps with the second", 2, 1, {3, 2, 1, 4}},
      {"last row down does nothing", 4, 1, {2, 3, 1, 4}},
      {"up by two", 1, -2, {1, 3, 2, 4}},
      {"blank row moves too", 4, -1, {2, 3, 4, 1}},
      {"code not in the order", 9, -1, {2, 3, 1, 4}},
      {"a huge step", 1, std::numeric_limits<std::int64_t>::min(), {2, 3, 1, 4}},
  };
  for (const Case& c : cases) {
    Data d = New();
    SetNames(d, {"a", "b", "c"});
    d.IngSort = "Custom";
    d.Ingredients[0].Key = 30;
    d.Ingredients[1].Key = 10;
    d.Ingredients[2].Key = 20;
    MoveIngredient(d, c.code, c.dir);
    EXPECT_EQ(IngredientOrder(d), c.want) << c.name;
    EXPECT_TRUE(Repaired(d)) << c.name;
    // A move that is refused returns before the renumbering, so those cases keep the keys 30, 10,
    // 20 and are checked by their order alone. A result that differs from the starting order marks
    // a move that took place.
    if (c.want != Codes{2, 3, 1, 4}) {
      // Moving renumbers the keys of the order 1 ... n first.
      for (std::size_t i = 0; i < c.want.size(); ++i) {
        EXPECT_EQ(d.Ingredients[static_cast<std::size_t>(c.want[i] - 1)].Key, static_cast<std::int64_t>(i) + 1)
            << c.name;
      }
    }
  }

  Data d = Sample();
  d.NutSort = "Custom";
  // Nutrients 7, 8 and 9 are named in the sample and 10 is the blank row behind them. Code 8 is
  // second among the movable rows, so one step up exchanges it with 7.
  MoveNutrient(d, 8, -1);
  EXPECT_EQ(NutrientOrder(d), (Codes{4, 5, 6, 8, 7, 9, 10}));
  MoveNutrient(d, 5, 1);  // ME never moves
  MoveNutrient(d, 8, -1);  // already first after CP
  EXPECT_EQ(NutrientOrder(d), (Codes{4, 5, 6, 8, 7, 9, 10}));
  EXPECT_TRUE(Repaired(d));
}

TEST(Ingredients, CopyIngredient) {
  Data d = Sample();
  // Makes row 2 the first blank one, so the copy has to land there and not at the end.
  DeleteIngredient(d, 2);
  // Leftovers of an older ingredient on the free row are not inherited.
  d.Profiles[1].Values[2][5] = 1;
  d.Plants[0].PriceLists[0].Prices[2] = 9;
  Result<std::int64_t> code = CopyIngredient(d, 3);
  ASSERT_TRUE(code);
  EXPECT_EQ(*code, 2);
  EXPECT_EQ(d.Ingredients[1].Name, "Fish Copy");
  // The values come over in the first profile, which is the active one. The second profile must
  // lose its leftover row and gains none, since values are copied within the active profile alone.
  EXPECT_TRUE(d.Profiles[0].Values.find(2)->second == d.Profiles[0].Values.find(3)->second);
  EXPECT_FALSE(d.Profiles[1].Values.contains(2));
  EXPECT_FALSE(d.Plants[0].PriceLists[0].Prices.contains(2));
  EXPECT_TRUE(Repaired(d));
  EXPECT_TRUE(Dangling(d).empty());

  // Without a free row the copy goes past the end; a source without values
  // gives a copy without values.
  d.Profiles[0].Values.erase(4);
  // After the first copy the rows 1 to 4 are all named, so the target is the size 4 plus 1.
  code = CopyIngredient(d, 4);
  ASSERT_TRUE(code);
  EXPECT_EQ(*code, 5);
  EXPECT_EQ(d.Ingredients[4].Name, "Oil Copy");
  EXPECT_FALSE(d.Profiles[0].Values.contains(5));
  EXPECT_TRUE(Repaired(d));

  // Covers a code below the range, one beyond the list and a negative one; the data must stay
  // equal as a whole, including the length of the list.
  for (std::int64_t bad : {0, 99, -1}) {
    Data before = d;
    Result<std::int64_t> r = CopyIngredient(d, bad);
    ASSERT_FALSE(r) << bad;
    EXPECT_EQ(r.error().Text, "Please select an ingredient");
    EXPECT_TRUE(before == d);
  }
}

// Each delete or blanking save: nothing may point at a free row afterwards.
TEST(Ingredients, DeletesLeaveNoReference) {
  // The field code names the row that op frees, so that the checks after the call know where to
  // look.
  struct Case {
    const char* name;
    std::function<void(Data&)> op;
    std::int64_t code;
  };
  const Case cases[] = {
      {"delete Maize", [](Data& d) { DeleteIngredient(d, 1); }, 1},
      {"delete Fish, used everywhere", [](Data& d) { DeleteIngredient(d, 3); }, 3},
      {"blank the name of Soy", [](Data& d) { SaveIngredient(d, 2, "  "); }, 2},
      {"delete Oil", [](Data& d) { DeleteIngredient(d, 4); }, 4},
  };
  for (const Case& c : cases) {
    Data d = Sample();
    // The sample must start without dangling references, or the check after the operation would
    // blame it for an older one.
    ASSERT_TRUE(Dangling(d).empty()) << c.name;
    // This has to be a copy: a reference would show the changed row and make the comparison of the
    // keys meaningless.
    const Ingredient before = d.Ingredients[static_cast<std::size_t>(c.code - 1)];
    c.op(d);
    // Comparing with an empty list, instead of asking for emptiness, makes a failure print the
    // references that were left.
    EXPECT_EQ(Dangling(d), std::vector<std::string>{}) << c.name;
    EXPECT_TRUE(Repaired(d)) << c.name;
    const Ingredient& after = d.Ingredients[static_cast<std::size_t>(c.code - 1)];
    EXPECT_TRUE(Blank(after.Name)) << c.name;
    // The key survives the delete, so the freed row keeps its place in the custom order.
    EXPECT_EQ(after.Key, before.Key) << c.name;
    for (const Plant& p : d.Plants) {
      for (const Model& m : p.Models) {
        EXPECT_TRUE(testing::Sorted(m.IngSel)) << c.name;
      }
    }
    // A new ingredient in the freed row starts with nothing.
    SaveIngredient(d, c.code, "New");
    // Neither a price nor profile values may come back when the code is used again, which is the
    // reason the delete clears everything stored under it.
    EXPECT_FALSE(RatePerKg(d, c.code)) << c.name;
    EXPECT_FALSE(ActiveValues(d).contains(c.code)) << c.name;
  }

  // The ration keeps its blocks: a removed row of the first block shortens it.
  Data d = Sample();
  DeleteIngredient(d, 1);
  const CurrentRation& r = *d.Plants[0].Models[0].Current;
  ASSERT_EQ(r.Rows.size(), 2u);
  // Code 3 is now the first row and the whole first block. If Split had not been lowered together
  // with the removed row, the first row of the second block would count as part of the first.
  EXPECT_EQ(r.Rows[0].Code, 3);
  EXPECT_EQ(r.Split, 1);

  // A model that only held a limit of the deleted ingredient goes with it.
  d = Sample();
  // This model has no name and holds a single limit, so nothing is left of it once ingredient 4 is
  // gone. It sits in the second plant, which also shows that the delete is not limited to one
  // plant.
  d.Plants[1].Models.push_back(Model{.Slot = 5, .IngLimits = {{4, Limit{.Max = 1}}}});
  DeleteIngredient(d, 4);
  EXPECT_EQ(d.Plants[1].Models.size(), 1u);
  EXPECT_TRUE(Repaired(d));

  Data before = Sample();
  // The three calls use codes outside the list or below 1. Saving with code 0 must not grow the
  // list either.
  d = before;
  DeleteIngredient(d, 0);
  DeleteIngredient(d, 77);
  SaveIngredient(d, 0, "x");
  EXPECT_TRUE(before == d);
}

TEST(Nutrients, SaveNutrient) {
  struct Bad {
    std::int64_t code;
    const char* name;
    std::string_view text;
  };
  // The fixed names are compared byte by byte: lower case, an empty name and a trailing space are
  // all refused, and the message carries the fixed name and not the one given.
  const Bad bad[] = {{4, "dm", "DM can not be renamed"}, {5, "me", "ME can not be renamed"},
                     {6, "", "CP can not be renamed"}, {6, "CP ", "CP can not be renamed"}};
  for (const Bad& c : bad) {
    Data d = Sample();
    Data before = d;
    Status s = SaveNutrient(d, c.code, c.name, "x");
    ASSERT_FALSE(s) << c.name;
    EXPECT_EQ(s.error().Text, c.text);
    EXPECT_TRUE(before == d);
  }

  Data d = Sample();
  // The exact fixed name is accepted, so the unit of a fixed nutrient can still be changed.
  ASSERT_TRUE(SaveNutrient(d, 5, "ME", "kcal/kg"));
  EXPECT_EQ(d.Nutrients[1].Unit, "kcal/kg");
  ASSERT_TRUE(SaveNutrient(d, 12, " Ca ", "%"));  // grows the list, stores the texts as given
  // Code 12 is index 8, so the list needs nine rows; the rows between the old end and the new one
  // are filled in by the growth.
  ASSERT_EQ(d.Nutrients.size(), 9u);
  EXPECT_EQ(d.Nutrients[8].Name, " Ca ");
  EXPECT_TRUE(Repaired(d));

  // A renamed nutrient takes its ratio equations with it.
  ASSERT_TRUE(SaveNutrient(d, 7, "Lysine", "%"));
  // Kept as a reference, so that the checks after the following saves see the equation as it
  // stands at that moment.
  const Ratio& r = d.Plants[0].Models[0].Ratios[0];
  EXPECT_EQ(r.Dependent, "Lysine");
  EXPECT_EQ(r.Source, "Met");
  EXPECT_EQ(Dangling(d), std::vector<std::string>{});
  // Not when another nutrient still carries the old name.
  ASSERT_TRUE(SaveNutrient(d, 10, "met", ""));
  ASSERT_TRUE(SaveNutrient(d, 8, "Methionine", ""));
  EXPECT_EQ(r.Source, "Met");

  // Blanking a name frees the row like a delete.
  ASSERT_TRUE(SaveNutrient(d, 9, "", "%"));
  EXPECT_EQ(Dangling(d), std::vector<std::string>{});
  // The row of ingredient 1 remains in the profile and loses just the value of nutrient 9.
  EXPECT_FALSE(d.Profiles[0].Values.find(1)->second.contains(9));
  EXPECT_TRUE(Repaired(d));
}

TEST(Nutrients, DeletesLeaveNoReference) {
  for (std::int64_t code : {7, 8, 9}) {
    Data d = Sample();
    // A copy of the name, needed because the delete empties it in the row.
    const std::string name = d.Nutrients[static_cast<std::size_t>(code - 4)].Name;
    DeleteNutrient(d, code);
    // The expected list is built from the equations themselves: a side that names the deleted
    // nutrient adds one message, and a nutrient that no ratio names must leave the list empty. The
    // texts have to match the wording of Dangling exactly.
    std::vector<std::string> want;
    // Ratio equations name nutrients by text and are kept.
    for (const Ratio& r : d.Plants[0].Models[0].Ratios) {
      for (const std::string* n : {&r.Dependent, &r.Source}) {
        if (*n == name) want.push_back("plant 1 model 1 ratio names " + name);
      }
    }
    EXPECT_EQ(Dangling(d), want) << code;
    EXPECT_EQ(d.Nutrients[static_cast<std::size_t>(code - 4)].Unit, "%") << code;
    EXPECT_TRUE(Repaired(d)) << code;
  }
  // A row left without values goes; DM, ME and CP cannot be deleted.
  Data d = Sample();
  DeleteNutrient(d, 7);
  // In the second profile ingredient 3 had no value besides that of nutrient 7, so its row goes
  // with it.
  EXPECT_FALSE(d.Profiles[1].Values.contains(3));
  // The comparison list must lose the deleted code and no other, so CP (code 6) has to be found in
  // it still.
  EXPECT_TRUE(std::find(d.Plants[0].Own->CompNuts.begin(), d.Plants[0].Own->CompNuts.end(), 6) !=
              d.Plants[0].Own->CompNuts.end());
  Data before = d;
  // Next to the three fixed codes this tries codes below the range and one beyond the end.
  for (std::int64_t code : {4, 5, 6, 3, 0, 200}) DeleteNutrient(d, code);
  EXPECT_TRUE(before == d);
}

TEST(Nutrients, SetNutrientCategoryAddsMissingOnes) {
  Data d = Sample();
  // Both texts arrive with blanks around them and are stored trimmed. The count of categories
  // stays at one, so the existing entry was matched and no second one was added.
  SetNutrientCategory(d, 8, " amino ", " Ess ");
  EXPECT_EQ(d.Nutrients[4].Category, "amino");
  EXPECT_EQ(d.Nutrients[4].Sub, "Ess");
  EXPECT_EQ(d.NutCategories.size(), 1u);
  // Neither name exists yet, so one call adds the category and then the sub category inside it.
  SetNutrientCategory(d, 9, "Fat", "Sat");
  ASSERT_EQ(d.NutCategories.size(), 2u);
  EXPECT_EQ(d.NutCategories[1].Subs.size(), 1u);
  // The sub category given here is dropped, because the category is empty.
  SetNutrientCategory(d, 7, "", "Sat");
  EXPECT_EQ(d.Nutrients[3].Sub, "");
  EXPECT_TRUE(Repaired(d));
}

TEST(Selections, ReadAndChange) {
  Data d = Sample();
  struct Bad {
    const char* name;
    SelectionKind kind;
    std::int64_t slot;
    std::string_view text;
  };
  const Bad bad[] = {
      {"no such model", kNut, 2, "Please select a formula model"},
      {"model without a name", kNut, 4, "Please select a formula model"},
  };
  // Added directly to the data, so that slot 4 exists but its model has a blank name; slot 2 has
  // no model at all. Both must give the same message.
  d.Plants[0].Models.push_back(Model{.Slot = 4, .Name = " ", .Code = "X"});
  for (const Bad& c : bad) {
    Result<Codes> r = Selection(d, c.kind, c.slot);
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error().Text, c.text) << c.name;
    Data before = d;
    // The slot is judged before the code, so this fails whether or not code 1 could be selected.
    EXPECT_FALSE(SetSelected(d, c.kind, c.slot, 1, true)) << c.name;
    EXPECT_FALSE(SelectDefault(d, c.kind, c.slot)) << c.name;
    EXPECT_TRUE(before == d) << c.name;
  }
  // Slot 0 reads the defaults of the plant, while 1 and 3 are the slots of named models.
  EXPECT_EQ(*Selection(d, kIng, 0), (Codes{1, 3}));
  EXPECT_EQ(*Selection(d, kNut, 1), (Codes{4, 6, 7, 8}));
  EXPECT_EQ(*Selection(d, kIng, 3), (Codes{2}));

  struct Case {
    const char* name;
    SelectionKind kind;
    std::int64_t slot, code;
    bool on;
    std::string_view error;  // empty: accepted
    Codes want;
  };
  // Every case starts from a new sample, so the expected lists build on the same selections:
  // ingredients 1, 2, 3 in model 1 and nutrients 6, 7 in the defaults. Code 4 is added in front of
  // 6, since the lists stay ascending. Nutrient code 3 is refused because nutrients begin at 4.
  const Case cases[] = {
      {"add in place", kIng, 1, 4, true, "", {1, 2, 3, 4}},
      {"add twice", kIng, 1, 2, true, "", {1, 2, 3}},
      {"remove", kIng, 1, 2, false, "", {1, 3}},
      {"remove absent", kIng, 1, 4, false, "", {1, 2, 3}},
      {"add a free row", kIng, 1, 9, true, "Please add the ingredient in the Database first", {1, 2, 3}},
      {"add a nutrient", kNut, 0, 9, true, "", {6, 7, 9}},
      {"add DM to defaults", kNut, 0, 4, true, "", {4, 6, 7}},
      {"add an unknown nutrient", kNut, 0, 3, true, "Please add the nutrient in the Database first", {6, 7}},
  };
  for (const Case& c : cases) {
    Data e = Sample();
    Status s = SetSelected(e, c.kind, c.slot, c.code, c.on);
    if (c.error.empty()) {
      EXPECT_TRUE(s) << c.name;
    } else {
      ASSERT_FALSE(s) << c.name;
      EXPECT_EQ(s.error().Text, c.error) << c.name;
    }
    // Checked for refused cases too, where the selection has to be the one from before the call.
    EXPECT_EQ(*Selection(e, c.kind, c.slot), c.want) << c.name;
    EXPECT_TRUE(Repaired(e)) << c.name;
  }

  // The model's selection is replaced and not merged: ingredient 2 disappears because the defaults
  // hold 1 and 3.
  ASSERT_TRUE(SelectDefault(d, kIng, 1));
  EXPECT_EQ(*Selection(d, kIng, 1), (Codes{1, 3}));
  ASSERT_TRUE(SelectDefault(d, kNut, 3));
  EXPECT_EQ(*Selection(d, kNut, 3), (Codes{6, 7}));
  Data before = d;
  // Slot 0 is the default selection itself, so the call succeeds and changes nothing.
  ASSERT_TRUE(SelectDefault(d, kNut, 0));
  EXPECT_TRUE(before == d);
}

TEST(Selections, CodeLists) {
  List<std::int64_t> codes;
  // The codes arrive unsorted and with 5 and 1 repeated, yet the list ends up ascending with each
  // code once. The removal then takes out the first, the last and a middle code, and the absent 4
  // is passed over.
  for (std::int64_t c : {5, 1, 3, 5, 9, 1, 0}) addCode(codes, c);
  EXPECT_EQ(std::vector<std::int64_t>(codes.begin(), codes.end()), (Codes{0, 1, 3, 5, 9}));
  for (std::int64_t c : {3, 4, 0, 9}) removeCode(codes, c);
  EXPECT_EQ(std::vector<std::int64_t>(codes.begin(), codes.end()), (Codes{1, 5}));
}

}  // namespace
}  // namespace zarn::model
