/*
 * Tests the price functions against the Sample data, whose first plant has five price lists: list
 * 0 carries GST and is in use, list 1 is without GST. Most groups run a table of cases, and each
 * SavePrice case starts from a fresh Sample so that no case sees another's edits. After edits,
 * Repaired checks that the data needs no further repair, and refusals are checked by comparing
 * with a copy taken beforehand. The last two tests cover moving GST rates from ingredients into
 * the price lists, directly and while reading older documents.
 */
#include "model/prices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "model/format.h"
#include "model/gst.h"
#include "model/plants.h"
#include "model/testing.h"

namespace zarn::model {
namespace {

using testing::Dangling;
using testing::Repaired;
using testing::Sample;

// The cases pair positive and negative halves, values whose product with 10^n misses the half
// slightly (1.005, 0.285), and values clearly off it (1.4999, 1.004).
TEST(Prices, RoundFmt) {
  struct Case {
    int n;
    double x, want;
  };
  const Case cases[] = {
      {2, 1.005, 1.01},   {2, -1.005, -1.01}, {0, 0.5, 1},      {0, -0.5, -1},     {2, 0.285, 0.29},
      {0, 2.5, 3},        {0, 1.4999, 1},     {3, 1.0005, 1.001}, {2, 1.004, 1.0}, {2, 0, 0},
      {1, 0.05, 0.1},     {2, 117.0, 117},    {0, -2.4, -2},    {6, 17.000000000000004, 17},
  };
  // Compared exactly, not with a tolerance: the result has to be the very double that the decimal
  // literal gives.
  for (const Case& c : cases) EXPECT_EQ(RoundFmt(c.n, c.x), c.want) << c.n << " " << c.x;
  EXPECT_TRUE(std::isnan(RoundFmt(2, std::nan(""))));
}

TEST(Prices, RatesOfTheListInUse) {
  Data d = Sample();
  struct Case {
    std::int64_t k, code;
    Number want;
  };
  const Case cases[] = {
      {0, 2, 100},               // 117 with GST 17
      {1, 2, 117},               // the same price on a list without GST
      {0, 1, 30},                // no GST rate
      {0, 4, std::nullopt},      // a price of 0 is no rate
      {0, 9, std::nullopt},      // no price
      {5, 1, std::nullopt},      // no such list
      {-1, 1, std::nullopt},
  };
  for (const Case& c : cases) {
    Number got = ListRate(d, c.k, c.code);
    // Asserted before the value is read, so an unexpected missing rate ends the test instead of
    // dereferencing an empty Number.
    ASSERT_EQ(got.has_value(), c.want.has_value()) << c.k << " " << c.code;
    if (got) {
      EXPECT_NEAR(*got, *c.want, 1e-12) << c.k << " " << c.code;
    }
  }
  // Ingredient 3 costs 200 with GST 5 in list 0, the list in use, so the expected rate is 200 /
  // 1.05.
  EXPECT_NEAR(*RatePerKg(d, 3), 200 / 1.05, 1e-12);
  EXPECT_EQ(ListName(d), "Price 1");

  UseList(d, 1);
  // UseList has to clear the old flag as well as set the new one; otherwise ListInUse would still
  // find list 0 first.
  EXPECT_FALSE(d.Plants[0].PriceLists[0].InUse);
  EXPECT_EQ(RatePerKg(d, 2), 117);
  EXPECT_EQ(ListName(d), "Price 2");
  UseList(d, 7);  // not a list: nothing changes
  EXPECT_EQ(ListName(d), "Price 2");

  // The first list in use counts; none in use gives no rates.
  d.Plants[0].PriceLists[0].InUse = true;
  EXPECT_EQ(ListName(d), "Price 1");
  for (PriceList& l : d.Plants[0].PriceLists) l.InUse = false;
  EXPECT_FALSE(RatePerKg(d, 1));
  EXPECT_EQ(ListName(d), "");

  // Rates follow the plant in use.
  ASSERT_TRUE(SelectPlant(d, 2));
  // The second plant yields no rate until one of its own lists is marked in use; the flags set on
  // the first plant do not count here.
  EXPECT_FALSE(RatePerKg(d, 3));
  UseList(d, 0);
  EXPECT_NEAR(*RatePerKg(d, 3), 50 / 1.17, 1e-12);
}

// First the accepted inputs and what they leave stored, then the refused ones, then the codes at
// the edges of the ingredient list.
TEST(Prices, SavePrice) {
  struct Case {
    const char* name;
    std::int64_t k, code;
    Number price, gst;
    Number wantPrice, wantGST;
  };
  const Case cases[] = {
      {"price and GST", 0, 1, 12.345, 17, 12.35, 17},
      {"price rounded at 3 decimals first", 0, 1, 1.0049999, std::nullopt, 1.01, std::nullopt},
      {"GST 0 removes the rate", 0, 2, 117, 0, 117, std::nullopt},
      {"no GST given removes the rate", 0, 3, 10, std::nullopt, 10, std::nullopt},
      {"no price removes the price", 0, 2, std::nullopt, 17, std::nullopt, 17},
      {"a list without GST stores none", 1, 3, 5, 17, 5, std::nullopt},
      {"GST rounded", 0, 1, 1, 16.995, 1, 17},
  };
  for (const Case& c : cases) {
    // Starting afresh matters for the removal cases, which need the price or GST rate that Sample
    // holds for the code.
    Data d = Sample();
    ASSERT_TRUE(SavePrice(d, c.k, c.code, c.price, c.gst)) << c.name;
    const PriceList& l = d.Plants[0].PriceLists[static_cast<std::size_t>(c.k)];
    auto p = l.Prices.find(c.code);
    EXPECT_EQ(p != l.Prices.end(), c.wantPrice.has_value()) << c.name;
    if (p != l.Prices.end() && c.wantPrice) {
      EXPECT_EQ(p->second, *c.wantPrice) << c.name;
    }
    auto g = l.GST.find(c.code);
    EXPECT_EQ(g != l.GST.end(), c.wantGST.has_value()) << c.name;
    if (g != l.GST.end() && c.wantGST) {
      EXPECT_EQ(g->second, *c.wantGST) << c.name;
    }
    // The date is expected even in the case that removes the price. Only its shape is checked,
    // since its value depends on the day of the run.
    ASSERT_TRUE(l.Dates.contains(c.code)) << c.name;
    EXPECT_TRUE(testing::Shaped(l.Dates.find(c.code)->second, "dddd-dd-dd")) << c.name;
    EXPECT_TRUE(Repaired(d)) << c.name;
    EXPECT_TRUE(Dangling(d).empty()) << c.name;
  }

  // Each row breaks one rule. The NaN price comes with a GST of 0, which passes the GST check, so
  // the finiteness check is the one that must refuse it.
  struct Bad {
    const char* name;
    std::int64_t k;
    Number price, gst;
    std::string_view text;
  };
  const Bad bad[] = {
      {"GST 100", 0, 1, 100, "GST (%) must be a percentage below 100, e.g. 17 for 17 %."},
      {"GST below 0", 0, 1, -0.5, "GST (%) must be a percentage below 100, e.g. 17 for 17 %."},
      {"no such list", 5, 1, 17, "Please select a price list"},
      {"price not a number", 0, std::nan(""), 0, "a price must be a finite number"},
      {"infinite price", 0, std::numeric_limits<double>::infinity(), std::nullopt, "a price must be a finite number"},
  };
  for (const Bad& c : bad) {
    Data d = Sample();
    const Data before = d;
    // The code is 2 throughout, a valid one, so the refusal can only come from the list, the price
    // or the GST rate.
    Status s = SavePrice(d, c.k, 2, c.price, c.gst);
    ASSERT_FALSE(s) << c.name;
    EXPECT_EQ(s.error().Text, c.text) << c.name;
    EXPECT_TRUE(before == d) << c.name;
  }

  // A code past the end grows the ingredient list; a code below 1 is ignored.
  Data d = Sample();
  ASSERT_TRUE(SavePrice(d, 0, 7, 3, std::nullopt));
  EXPECT_EQ(d.Ingredients.size(), 7u);
  EXPECT_TRUE(Repaired(d));
  Data before = d;
  ASSERT_TRUE(SavePrice(d, 0, 0, 3, std::nullopt));
  EXPECT_TRUE(before == d);
}

TEST(Prices, CopyList) {
  Data d = Sample();
  // This reference stays good through the copies because CopyList grows the price lists inside the
  // plant, not the list of plants.
  List<PriceList>& lists = d.Plants[0].PriceLists;
  // Set on the source so that the check below can show that the copy does not inherit it.
  lists[1].Compare = true;
  Result<std::int64_t> k = CopyList(d, 1);
  ASSERT_TRUE(k);
  // Lists 0 and 1 are named, so the first free slot is 2.
  EXPECT_EQ(*k, 2);
  EXPECT_EQ(lists[2].Name, "Price 2 COPY");
  EXPECT_TRUE(lists[2].Prices == lists[1].Prices);
  EXPECT_TRUE(lists[2].Dates == lists[1].Dates);
  EXPECT_TRUE(lists[2].NoGST);
  EXPECT_FALSE(lists[2].InUse);
  EXPECT_FALSE(lists[2].Compare);
  EXPECT_TRUE(Repaired(d));

  k = CopyList(d, 1);
  ASSERT_TRUE(k);
  // Slot 2 now holds "Price 2 COPY", so that name is taken and the next number is used.
  EXPECT_EQ(lists[static_cast<std::size_t>(*k)].Name, "Price 2 COPY 2");

  // A blank list in use is not taken; with no free list the copy is appended.
  lists[4].InUse = true;
  lists[0].InUse = false;
  k = CopyList(d, 0);
  ASSERT_TRUE(k);
  // Slots 2 and 3 were filled by the copies above and slot 4 is blank but in use, so nothing is
  // free and the copy goes to position 5.
  EXPECT_EQ(*k, 5);
  EXPECT_EQ(lists.size(), 6u);
  EXPECT_EQ(lists[5].Name, "Price 1 COPY");
  EXPECT_TRUE(lists[5].GST == lists[0].GST);
  EXPECT_TRUE(Repaired(d));

  // Long names are cut to 30 characters.
  lists[0].Name = std::string(40, 'x');
  k = CopyList(d, 0);
  ASSERT_TRUE(k);
  // The cut applies to the source name before the suffix is added, so the whole name is longer
  // than 30 characters.
  EXPECT_EQ(lists[static_cast<std::size_t>(*k)].Name, std::string(30, 'x') + " COPY");

  for (std::int64_t bad : {-1, 99}) {
    Data before = d;
    Result<std::int64_t> r = CopyList(d, bad);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().Text, "Please select a price list");
    EXPECT_TRUE(before == d);
  }
  d.Plants[0].PriceLists[3].Name = " ";
  // A name of spaces counts as blank, and a blank list cannot be a source.
  EXPECT_FALSE(CopyList(d, 3));
}

TEST(Prices, DeleteAndNameLists) {
  Data d = Sample();
  List<PriceList>& lists = d.Plants[0].PriceLists;
  Data before = d;
  EXPECT_FALSE(DeleteList(d, 0));  // in use
  EXPECT_TRUE(before == d);

  // Sample has five lists, so position 5 equals the count and appends; the next call appends at 6
  // in the same way.
  ASSERT_TRUE(NameList(d, 5, "  Sixth "));
  ASSERT_TRUE(NameList(d, 6, "Seventh"));
  ASSERT_EQ(lists.size(), 7u);
  EXPECT_EQ(lists[5].Name, "Sixth");
  EXPECT_TRUE(Repaired(d));
  before = d;
  // Seven lists exist now, so 7 is the append position, and the name trims to nothing: the call
  // succeeds without adding a list.
  ASSERT_TRUE(NameList(d, 7, " "));
  EXPECT_TRUE(before == d);
  Status s = NameList(d, 8, "X");
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().Text, "Please select a price list");
  s = NameList(d, 5, "");
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().Text, "Price List name cannot be empty");
  ASSERT_TRUE(NameList(d, 3, ""));  // a free list may stay nameless

  // Deleting the last list drops the blank lists behind the named ones,
  // never below 5 and never one in use.
  ASSERT_TRUE(DeleteList(d, 5));
  // List 5 is blank now, but the named list 6 behind it stops the trimming.
  EXPECT_EQ(lists.size(), 7u);
  ASSERT_TRUE(DeleteList(d, 6));
  // With list 6 emptied too, both 6 and 5 are dropped and the trimming stops at five, although
  // slots before them may also be blank.
  EXPECT_EQ(lists.size(), 5u);
  EXPECT_TRUE(Repaired(d));

  ASSERT_TRUE(DeleteList(d, 1));
  // A list in the middle is emptied in place and keeps its position. Its dictionaries still exist,
  // and the no-GST flag is back to false.
  EXPECT_EQ(lists[1].Name, "");
  EXPECT_TRUE(lists[1].Prices.empty());
  EXPECT_TRUE(lists[1].GST.Exists());
  EXPECT_FALSE(lists[1].NoGST);
  EXPECT_TRUE(Repaired(d));
  EXPECT_TRUE(DeleteList(d, 42));

  ASSERT_TRUE(NameList(d, 5, "Sixth"));
  lists[5].InUse = true;
  lists[0].InUse = false;
  // The name is cleared directly, since NameList would refuse to take it from a named list.
  lists[5].Name = "";
  ASSERT_TRUE(NameList(d, 6, "Seventh"));
  ASSERT_TRUE(DeleteList(d, 6));
  EXPECT_EQ(lists.size(), 6u);  // the blank list in use stays
}

TEST(Prices, MoveGSTToLists) {
  Data d = Sample();
  d.Ingredients[0].GST = 0.17;
  d.Ingredients[1].GST = 0;
  d.Ingredients[2].GST = 0.1234567891;
  MoveGSTToLists(d);
  for (const Plant& p : d.Plants) {
    for (const PriceList& l : p.PriceLists) {
      // The rate reaches the lists of all plants, including the list without GST.
      ASSERT_TRUE(l.GST.contains(1));
      EXPECT_EQ(l.GST.find(1)->second, 17);
      EXPECT_EQ(l.GST.find(3)->second, 12.345679);
    }
  }
  // A rate of 0 leaves the lists as they were.
  EXPECT_EQ(d.Plants[0].PriceLists[0].GST.find(2)->second, 17);
  // List 1 had no rate for ingredient 2 and gets none, so a rate of 0 neither adds an entry nor
  // overwrites the 17 in list 0.
  EXPECT_FALSE(d.Plants[0].PriceLists[1].GST.contains(2));
  for (const Ingredient& ing : d.Ingredients) EXPECT_FALSE(ing.GST);
  EXPECT_TRUE(Repaired(d));
}

// Versions 1 and 2 must move the rate and version 3 must leave it on the ingredient. The version 1
// text gives its prices as an array, where the first element belongs to code 1.
TEST(Prices, OlderDocumentsMoveTheirGSTOnReading) {
  struct Case {
    const char* name;
    std::string_view text;
    bool moved;
  };
  const Case cases[] = {
      {"version 2", R"({"format":"ZARN data","version":2,"ingredients":[{"name":"A","gst":0.17}],)"
                    R"("plants":[{"name":"P","priceLists":[{"name":"L","prices":{"1":117}}]}]})", true},
      {"version 1", R"({"format":"ZARN data","ingredients":[{"name":"A","gst":0.17}],)"
                    R"("plants":[{"name":"P","priceLists":[{"name":"L","prices":[117]}]}]})", true},
      {"version 3 keeps them", R"({"format":"ZARN data","version":3,"ingredients":[{"name":"A","gst":0.17}]})", false},
  };
  for (const Case& c : cases) {
    Result<Data> d = Unmarshal(c.text);
    ASSERT_TRUE(d) << c.name << ": " << d.error().Text;
    EXPECT_EQ(d->Ingredients[0].GST.has_value(), !c.moved) << c.name;
    // The version 3 text names no plants, so this lookup also relies on reading to supply the
    // plant and list slots.
    const PriceList& l = d->Plants[0].PriceLists[0];
    EXPECT_EQ(l.GST.contains(1), c.moved) << c.name;
    if (c.moved) {
      // The texts mark no list as in use, and RatePerKg would give nothing without one. The moved
      // 17 % then turns 117 into 100.
      d->Plants[0].PriceLists[0].InUse = true;
      EXPECT_NEAR(*RatePerKg(*d, 1), 100, 1e-9) << c.name;
    }
  }
}

}  // namespace
}  // namespace zarn::model
