#include "model/categories.h"

#include <gtest/gtest.h>

#include <functional>

#include "model/testing.h"

namespace zarn::model {
namespace {

using testing::Repaired;
using testing::Sample;

// Sample has category Amino with sub Ess; Lys is Amino/Ess, Met Amino.
Data WithCategories() {
  Data d = Sample();
  EXPECT_TRUE(AddCategory(d, "", "Minerals"));
  EXPECT_TRUE(AddCategory(d, "Amino", "Other"));
  return d;
}

TEST(Categories, Refusals) {
  struct Case {
    const char* name;
    std::function<Status(Data&)> op;
    std::string_view text;
  };
  const Case cases[] = {
      {"add blank", [](Data& d) { return AddCategory(d, "", " \t "); }, "Please type a name"},
      {"add existing", [](Data& d) { return AddCategory(d, "", " minerals "); }, "This category already exists"},
      {"add sub to unknown", [](Data& d) { return AddCategory(d, "Vitamins", "A"); }, "Please select a category first"},
      {"add existing sub", [](Data& d) { return AddCategory(d, "amino", "ESS"); }, "This sub category already exists"},
      {"rename to blank", [](Data& d) { return RenameCategory(d, "Amino", "", ""); }, "Please type a name"},
      {"rename unknown", [](Data& d) { return RenameCategory(d, "X", "", "Y"); }, "Please select a category first"},
      {"rename unknown sub", [](Data& d) { return RenameCategory(d, "Amino", "X", "Y"); },
       "Please select a sub category first"},
      {"rename onto another", [](Data& d) { return RenameCategory(d, "Amino", "", "MINERALS"); },
       "This category already exists"},
      {"rename sub onto another", [](Data& d) { return RenameCategory(d, "Amino", "Ess", "other"); },
       "This sub category already exists"},
  };
  for (const Case& c : cases) {
    Data d = WithCategories();
    const Data before = d;
    Status s = c.op(d);
    ASSERT_FALSE(s) << c.name;
    EXPECT_EQ(s.error().Text, c.text) << c.name;
    EXPECT_TRUE(before == d) << c.name;
  }
}

TEST(Categories, RenameCarriesTheNutrients) {
  Data d = WithCategories();
  ASSERT_TRUE(RenameCategory(d, "amino", "", "AMINO"));  // its own name in other case
  EXPECT_EQ(d.NutCategories[0].Name, "AMINO");
  EXPECT_EQ(d.Nutrients[3].Category, "AMINO");
  ASSERT_TRUE(RenameCategory(d, "Amino", "", " Amino Acids "));
  EXPECT_EQ(d.Nutrients[3].Category, "Amino Acids");
  EXPECT_EQ(d.Nutrients[4].Category, "Amino Acids");
  EXPECT_TRUE(Repaired(d));

  SetCategoryCP(d, "Amino Acids", "ESS", true);
  ASSERT_TRUE(RenameCategory(d, "Amino Acids", "ess", "Essential"));
  EXPECT_EQ(d.Nutrients[3].Sub, "Essential");
  EXPECT_TRUE(d.NutCategories[0].Subs[0].CP);
  EXPECT_TRUE(Repaired(d));
}

TEST(Categories, DeleteAndCP) {
  Data d = WithCategories();
  EXPECT_FALSE(ScalesWithCP(d, 7));
  SetCategoryCP(d, "Amino", "ess", true);
  EXPECT_TRUE(ScalesWithCP(d, 7));   // by its sub category
  EXPECT_FALSE(ScalesWithCP(d, 8));  // no sub category
  SetCategoryCP(d, "amino", "", true);
  EXPECT_TRUE(ScalesWithCP(d, 8));   // by its category
  EXPECT_FALSE(ScalesWithCP(d, 9));  // no category
  EXPECT_FALSE(ScalesWithCP(d, 3));
  EXPECT_FALSE(ScalesWithCP(d, 99));
  SetCategoryCP(d, "Nothing", "", true);

  Data before = d;
  DeleteCategory(d, "Nothing", "");
  DeleteCategory(d, "Amino", "Nothing");
  EXPECT_TRUE(before == d);

  DeleteCategory(d, "AMINO", "ESS");
  EXPECT_EQ(d.Nutrients[3].Category, "Amino");
  EXPECT_EQ(d.Nutrients[3].Sub, "");
  ASSERT_EQ(d.NutCategories[0].Subs.size(), 1u);
  EXPECT_TRUE(Repaired(d));

  DeleteCategory(d, "amino", "");
  EXPECT_EQ(d.Nutrients[3].Category, "");
  EXPECT_EQ(d.Nutrients[4].Category, "");
  ASSERT_EQ(d.NutCategories.size(), 1u);
  EXPECT_EQ(d.NutCategories[0].Name, "Minerals");
  EXPECT_FALSE(d.Profiles[0].Values.empty());  // values are never touched
  EXPECT_TRUE(Repaired(d));
}

}  // namespace
}  // namespace zarn::model
