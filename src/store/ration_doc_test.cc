/*
 * Checks that a ration document survives its trip through a spreadsheet form and that the figures
 * computed on the way are right. ration() makes a document of a chosen size, Cells turns it into a
 * sheet of addressed cells, and readBack() builds workbook bytes from such a sheet and reads them
 * into a document again. Tests look at single cells through at() or compare documents with
 * expectSameRows(). Several change one cell between writing and reading, to pin down which edits
 * the reader tolerates. The last two tests go through real files in a TempDir.
 */
#include "store/ration_doc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "base/crypto.h"
#include "store/ration_names.h"
#include "xlsx/book.h"
#include "xlsx/cells.h"

namespace zarn::store {
namespace {

namespace fs = std::filesystem;
namespace form = xlsx::form;

const std::string kSep = "\xc2\xbb";  // »

// A ration of n ingredients and m nutrients. Ingredient k (from 0) has code
// k + 1, an IR of 1 + k/4 %, rate 10 + k; every third has no limits, every
// fourth no rate. Nutrient k has code k + 4 and every other one a relation.
Doc ration(int n, int m) {
  Doc d;
  d.Plant = "Main Mill";
  d.Name = "Broiler Starter";
  d.Remarks = "summer";
  d.Date = "15-12-2026 03-04-05 PM";
  d.Tag = "P2R7";
  // Batch and Bag fix the factors behind the expected figures below: an inclusion rate of 1 %
  // weighs 10 in a batch of 1000 and 0.5 in a bag of 50.
  d.Batch = 1000;
  d.Bag = 50;
  d.Profile = "Broiler";
  d.PriceList = "December";
  for (int k = 0; k < n; ++k) {
    // The fractions used in the rows are multiples of 1/8, which binary floating point holds
    // exactly, so expectSameRows() can compare with plain equality. Row 0 has neither limits nor a
    // rate, since 0 is divisible by both 3 and 4.
    Ing g{k + 1, "Ingredient " + std::to_string(k + 1), 1 + k / 4.0, std::nullopt, std::nullopt, std::nullopt};
    if (k % 3 != 0) {
      g.Min = k * 0.125;
      g.Max = 40 + k;
    }
    if (k % 4 != 0) g.Rate = 10 + k;
    d.Ings.push_back(g);
  }
  for (int k = 0; k < m; ++k) {
    Nut u{k + 4, "Nutrient " + std::to_string(k + 4), 100.5 * k, k * 1.5, 200.0 + k, "", 0};
    if (k % 2 == 1) {
      u.Relation = "Ca : Av.P " + std::to_string(k);
      u.Obtained = 0.25 * k;
    }
    d.Nuts.push_back(u);
  }
  d.FOH = 300;
  d.Market = 3000;
  return d;
}

// A cell missing from the map yields the shared static blank, so callers treat "never written" and
// "written as blank" alike. The reference otherwise points into the sheet, which must outlive it
// and not be reassigned while it is held. ref must be a well-formed cell reference.
const form::Value& at(const form::Sheet& s, std::string_view ref) {
  static const form::Value blank;
  auto p = xlsx::ParseRef(ref);
  auto it = s.cells.find({p->row, p->col});
  return it == s.cells.end() ? blank : it->second;
}

bool isBlank(const form::Value& v) { return v.kind == form::Kind::kBlank; }
bool isError(const form::Value& v, std::string_view text) { return v.kind == form::Kind::kError && v.Str == text; }

// What a saved ration with these cells reads back as.
Result<Doc> readBack(const form::Sheet& cells) {
  auto bytes = form::buildForm(form::kRationLayout, cells, "Rs");
  if (!bytes) return Unexpected(bytes.error());
  auto wb = xlsx::OpenBytes(*bytes);
  if (!wb) return Unexpected(wb.error());
  auto sheet = xlsx::SheetNamed(*wb, "Formula");
  if (!sheet) return Unexpected(sheet.error());
  return FromSheet(**sheet);
}

// The rows and figures that a saved ration keeps.
void expectSameRows(const Doc& got, const Doc& want, std::size_t ings, std::size_t nuts) {
  ASSERT_EQ(got.Ings.size(), ings);
  ASSERT_EQ(got.Nuts.size(), nuts);
  for (std::size_t k = 0; k < ings; ++k) {
    const Ing &g = got.Ings[k], &w = want.Ings[k];
    EXPECT_EQ(g.Code, w.Code) << k;
    EXPECT_EQ(g.Name, w.Name) << k;
    EXPECT_EQ(g.IR, w.IR) << k;
    EXPECT_EQ(g.Min, w.Min) << k;
    EXPECT_EQ(g.Max, w.Max) << k;
    EXPECT_EQ(g.Rate, w.Rate) << k;
  }
  for (std::size_t k = 0; k < nuts; ++k) {
    const Nut &g = got.Nuts[k], &w = want.Nuts[k];
    EXPECT_EQ(g.Code, w.Code) << k;
    EXPECT_EQ(g.Name, w.Name) << k;
    EXPECT_EQ(g.Value, w.Value) << k;
    EXPECT_EQ(g.Min, w.Min) << k;
    EXPECT_EQ(g.Max, w.Max) << k;
    EXPECT_EQ(g.Relation, w.Relation) << k;
    EXPECT_EQ(g.Obtained, w.Obtained) << k;
  }
}

struct TempDir {
  // The random suffix keeps parallel runs out of each other's folder. The member is initialised
  // before the constructor body runs, so create_directories sees the finished path.
  fs::path path = fs::temp_directory_path() / ("zarn-ration-doc-" + RandomHex(4).value_or("x"));
  TempDir() { fs::create_directories(path); }
  ~TempDir() {
    // The overload with an error code does not report a failed removal by throwing, which matters
    // in a destructor, where an escaping exception would end the program.
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  std::string file(const std::string& name) const { return (path / name).string(); }
};

TEST(RationDoc, CheckValue) {
  // Published FNV-1a 64-bit test vectors.
  EXPECT_EQ(checkHash(""), "cbf29ce484222325");
  EXPECT_EQ(checkHash("a"), "af63dc4c8601ec8c");
  EXPECT_EQ(checkHash("foobar"), "85944171f73967e8");

  // Numbers are written with at most 12 significant digits and no trailing zeros: 1/3 stops after
  // twelve 3s, and the 15-digit integer switches to an exponent and loses its last digits. An
  // absent number is an empty text, not "0".
  struct {
    model::Number x;
    const char* want;
  } nums[] = {{12.5, "12.5"},    {100, "100"},     {1.0 / 3, "0.333333333333"},
              {1e-7, "1e-07"},   {-0.25, "-0.25"}, {123456789012345.0, "1.23456789012e+14"},
              {std::nullopt, ""}};
  for (const auto& c : nums) EXPECT_EQ(fmtNum(c.x), c.want) << c.want;

  // Codes and inclusion rates of the form's rows only; nothing else counts.
  Doc d;
  d.Ings = {Ing{1, "Maize", 12.5, 0, 40, 35}, Ing{2, "Soy", std::nullopt, {}, {}, {}}};
  d.Nuts = {Nut{4, "ME", 2950, {}, {}, "", 0}, Nut{9, "CP", 22, {}, {}, "", 0}};
  // The hashed text is "code:rate;" for each ingredient, a bar, then "code;" for each nutrient.
  // Soy has no inclusion rate, so nothing stands between its colon and semicolon, which keeps an
  // absent rate distinct from a rate of 0.
  EXPECT_EQ(signature(d), checkHash("1:12.5;2:;|4;9;"));
  Doc other = d;
  other.Ings[0].Name = "Corn";
  other.Ings[0].Rate = 36;
  other.Nuts[1].Value = 23;
  EXPECT_EQ(signature(other), signature(d));
  // One row more than the form holds in both lists: cutting them to 50 and 30 must not change the
  // value, because the reader has to recompute it from the form's rows before it can accept the
  // ones below.
  Doc longer = ration(51, 31);
  Doc visible = longer;
  visible.Ings.resize(50);
  visible.Nuts.resize(30);
  EXPECT_EQ(signature(longer), signature(visible));
}

TEST(RationDoc, CellReaders) {
  using xlsx::Kind;
  // A code of 0 stands for "no code". The two readers differ on purpose: 3.5 and -1 are good
  // numbers but not codes, which must be whole and from 1 to 1000000. A boolean counts as neither,
  // even though its cell carries the number 1.
  struct {
    const char* name;
    xlsx::Value v;
    model::Number num;
    std::int64_t code;
  } cases[] = {
      {"number", {Kind::kNumber, 12, "12"}, 12, 12},
      {"text with blanks", {Kind::kText, 0, " 12 "}, 12, 12},
      {"fraction", {Kind::kNumber, 3.5, "3.5"}, 3.5, 0},
      {"negative", {Kind::kNumber, -1, "-1"}, -1, 0},
      {"zero", {Kind::kNumber, 0, "0"}, 0, 0},
      {"largest code", {Kind::kNumber, 1e6, "1000000"}, 1e6, 1000000},
      {"two million", {Kind::kNumber, 2e6, "2000000"}, 2e6, 0},
      {"text not a number", {Kind::kText, 0, "12a"}, std::nullopt, 0},
      {"empty text", {Kind::kText, 0, ""}, std::nullopt, 0},
      {"boolean", {Kind::kBool, 1, "1"}, std::nullopt, 0},
      {"error", {Kind::kError, 0, "#N/A"}, std::nullopt, 0},
      {"blank", {}, std::nullopt, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(numOf(c.v), c.num) << c.name;
    EXPECT_EQ(codeOf(c.v), c.code) << c.name;
  }
}

TEST(RationDoc, HeaderAndFileName) {
  Doc d = ration(2, 1);
  // The file name and cell F4 carry the same four parts in the same order; F4 merely lacks the
  // extension. Parts must undo FileName, with the date at index 2.
  EXPECT_EQ(FileName(d), "Broiler Starter" + kSep + "summer" + kSep + "15-12-2026 03-04-05 PM" + kSep + "P2R7.xlsx");
  auto parts = Parts(FileName(d));
  ASSERT_TRUE(parts.has_value());
  EXPECT_EQ((*parts)[2], d.Date);

  form::Sheet s = Cells(d);
  struct {
    const char* ref;
    const char* text;
  } texts[] = {{"E1", "PRZARNSHEET"},
               {"B1", "Main Mill"},
               {"F1", "P2R7"},
               {"B2", "Broiler Starter"},
               {"B3", "summer"},
               {"B4", "15-12-2026 03-04-05 PM"},
               {"L1", "Broiler"},
               {"L2", "December"},
               {"A1", "Plant"},
               {"T35", "Discount / Commission"},
               {"U27", "EOBI & Social Security "},
               {"K40", "FOH+GST"}};
  for (const auto& c : texts) {
    EXPECT_EQ(at(s, c.ref).kind, form::Kind::kText) << c.ref;
    EXPECT_EQ(at(s, c.ref).Str, c.text) << c.ref;
  }
  EXPECT_EQ(at(s, "F4").Str, "Broiler Starter" + kSep + "summer" + kSep + "15-12-2026 03-04-05 PM" + kSep + "P2R7");
  EXPECT_EQ(at(s, "H1").Num, 1000);
  EXPECT_EQ(at(s, "H2").Num, 50);
  EXPECT_EQ(at(s, "P38").kind, form::Kind::kNumber);

  // Empty texts and absent numbers leave their cells blank.
  d.Remarks.clear();
  d.Batch.reset();
  d.Ings[0].Rate.reset();
  d.Ings[0].Min.reset();
  s = Cells(d);
  for (const char* ref : {"B3", "H1", "H8", "F8", "Q8"}) EXPECT_TRUE(isBlank(at(s, ref))) << ref;
  // Entered cells go blank when their value is absent, but computed cells stay numbers and count
  // the missing factor as 0.
  EXPECT_EQ(at(s, "D8").Num, 0) << "weight of an absent batch";
  EXPECT_EQ(at(s, "I8").Num, 0) << "cost without a rate";
}

TEST(RationDoc, RowsAndTotals) {
  // Two ingredients of the fixture: IR 1 % at rate none, IR 1.25 % at 11.
  form::Sheet s = Cells(ration(2, 2));
  struct {
    const char* ref;
    double want;
  } nums[] = {{"A8", 1},     {"C8", 1},     {"D8", 10},       {"I8", 0},  {"A9", 2},      {"C9", 1.25},  {"D9", 12.5},
              {"H9", 11},    {"I9", 6.875}, {"F9", 0.125},    {"G9", 41}, {"D10", 0},     {"I10", 0},    {"D57", 0},
              {"I57", 0},    {"C58", 2.25}, {"D58", 22.5},    {"K8", 4},  {"M8", 0},      {"N9", 1.5},   {"O9", 201},
              {"M9", 100.5}, {"R9", 0.25},  {"M10", 0},       {"M37", 0}, {"H3", 0.1375}, {"H4", 137.5}, {"L39", 6.875},
              {"L40", 300},  {"L41", 3000}, {"L42", 2693.125}};
  for (const auto& c : nums) {
    EXPECT_EQ(at(s, c.ref).kind, form::Kind::kNumber) << c.ref;
    EXPECT_DOUBLE_EQ(at(s, c.ref).Num, c.want) << c.ref;
  }
  EXPECT_EQ(at(s, "Q9").Str, "Ca : Av.P 1");
  // Unused rows leave their entered columns blank, unlike the computed ones. R8 is blank although
  // the fixture sets Obtained to 0, because a nutrient without a relation shows neither its text
  // nor its figure.
  for (const char* ref : {"A10", "B10", "C10", "K10", "L10", "Q8", "R8", "A58", "A70", "K70"})
    EXPECT_TRUE(isBlank(at(s, ref))) << ref;
}

TEST(RationDoc, RowsBelowTheForm) {
  // The form holds 50 ingredients and 30 nutrients. Exceeding either limit is enough to write the
  // heading in row 70, including the check value in K70 that ties the extra rows to the ones
  // above.
  struct {
    int ings, nuts;
    bool below;
  } cases[] = {{50, 30, false}, {51, 30, true}, {50, 31, true}, {53, 33, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.ings) + " ingredients, " + std::to_string(c.nuts) + " nutrients");
    Doc d = ration(c.ings, c.nuts);
    form::Sheet s = Cells(d);
    if (!c.below) {
      for (const char* ref : {"A70", "B70", "K70", "A71", "K71"}) EXPECT_TRUE(isBlank(at(s, ref))) << ref;
    } else {
      EXPECT_EQ(at(s, "A70").Str, "ZARN EXE ROWS");
      EXPECT_EQ(at(s, "B70").Str, "Rows 51+ of this ration (ZARN shows the first 50 ingredients and 30 nutrients)");
      EXPECT_EQ(at(s, "K70").Str, signature(d));
    }
    for (int k = 50; k < c.ings; ++k) {
      // Extra rows start at row 71, so the ingredient at index 50 is in A71 and the one at index
      // 52 in A73. Nutrients use the same rows from column K on, counted from index 30.
      const std::string row = std::to_string(71 + k - 50);
      EXPECT_EQ(at(s, "A" + row).Num, k + 1);
      EXPECT_EQ(at(s, "B" + row).Str, d.Ings[static_cast<std::size_t>(k)].Name);
      EXPECT_EQ(at(s, "C" + row).Num, 1 + k / 4.0);
    }
    if (c.ings == 50) {
      EXPECT_TRUE(isBlank(at(s, "A71")));
    }
    for (int k = 30; k < c.nuts; ++k) EXPECT_EQ(at(s, "K" + std::to_string(71 + k - 30)).Num, k + 4);

    // Every ingredient counts in the totals.
    double ir = 0, cost = 0;
    for (const Ing& g : d.Ings) {
      ir += *g.IR;
      cost += g.Rate.value_or(0) * 50 * *g.IR / 100;
    }
    EXPECT_DOUBLE_EQ(at(s, "C58").Num, ir);
    EXPECT_DOUBLE_EQ(at(s, "D58").Num, ir * 10);
    EXPECT_DOUBLE_EQ(at(s, "L39").Num, cost);
    EXPECT_DOUBLE_EQ(at(s, "V7").Num, cost);
    EXPECT_DOUBLE_EQ(at(s, "H3").Num, cost / 50);
  }
}

TEST(RationDoc, ReadsBackWhatItWrote) {
  struct {
    int ings, nuts;
    bool extra;
  } cases[] = {{0, 0, false}, {3, 2, false}, {50, 30, false}, {51, 30, true}, {50, 31, true}, {55, 34, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.ings) + " ingredients, " + std::to_string(c.nuts) + " nutrients");
    Doc d = ration(c.ings, c.nuts);
    auto got = readBack(Cells(d));
    ASSERT_TRUE(got.has_value()) << got.error().Text;
    expectSameRows(*got, d, d.Ings.size(), d.Nuts.size());
    // Extra reports that rows below the form were accepted, so it must be set when just one of the
    // two lists overflows, and stay unset when both fit exactly.
    EXPECT_EQ(got->Extra, c.extra);
    EXPECT_FALSE(got->Old);
    EXPECT_EQ(got->Plant, d.Plant);
    EXPECT_EQ(got->Name, d.Name);
    EXPECT_EQ(got->Remarks, d.Remarks);
    EXPECT_EQ(got->Date, d.Date);
    EXPECT_EQ(got->Tag, d.Tag);
    EXPECT_EQ(got->Batch, d.Batch);
    EXPECT_EQ(got->Bag, d.Bag);
    EXPECT_EQ(got->Profile, d.Profile);
    EXPECT_EQ(got->PriceList, d.PriceList);
    EXPECT_EQ(got->FOH, d.FOH);
    EXPECT_EQ(got->Market, d.Market);
    EXPECT_EQ(got->K40, "FOH+GST");
    double cost = 0;
    for (const Ing& g : d.Ings) cost += g.Rate.value_or(0) * 50 * *g.IR / 100;
    // StoredBag is the bag cost found in the sheet, so it is compared with a cost worked out
    // afresh from the ingredients. The sum may round differently, hence the tolerant comparison.
    EXPECT_DOUBLE_EQ(got->StoredBag, cost);
  }
}

TEST(RationDoc, EditedFormRowsDropTheRowsBelow) {
  // Only codes and inclusion rates of the form's rows tie the rows below.
  struct {
    const char* name;
    const char* ref;
    form::Value v;
    bool extra;
  } cases[] = {
      {"inclusion rate", "C8", form::NumberCell(1.5), false},
      {"inclusion rate cleared", "C9", form::Value{}, false},
      {"ingredient code", "A12", form::NumberCell(99), false},
      {"ingredient row removed", "A57", form::Value{}, false},
      {"nutrient code", "K8", form::NumberCell(98), false},
      {"check value", "K70", form::TextCell("0000000000000000"), false},
      {"marker", "A70", form::TextCell("ROWS"), false},
      {"marker with blanks", "A70", form::TextCell("  ZARN EXE ROWS "), true},
      {"ingredient name", "B8", form::TextCell("Corn"), true},
      {"rate", "H8", form::NumberCell(99), true},
      {"nutrient value", "M8", form::NumberCell(1), true},
  };
  // With 52 ingredients and 31 nutrients both lists have rows below the form, so dropping them
  // shows in both counts: 52 falls to 50 and 31 to 30. There is no partial acceptance.
  Doc d = ration(52, 31);
  for (const auto& c : cases) {
    form::Sheet s = Cells(d);
    // The edit comes after Cells has stored the check value in K70, so a changed code or rate no
    // longer matches it. Names, rates of cost and nutrient values are outside the check and may be
    // edited freely.
    form::set(s, c.ref, c.v);
    auto got = readBack(s);
    ASSERT_TRUE(got.has_value()) << c.name << ": " << got.error().Text;
    EXPECT_EQ(got->Extra, c.extra) << c.name;
    // A row exists by its code, so clearing A57 loses one ingredient and leaves 49, while clearing
    // the inclusion rate C9 keeps its row. The local name does not disturb form::Kind, as lookup
    // before "::" ignores variables.
    const std::size_t form = c.v.kind == form::Kind::kBlank && c.ref[0] == 'A' ? 49 : 50;
    EXPECT_EQ(got->Ings.size(), c.extra ? 52 : form) << c.name;
    EXPECT_EQ(got->Nuts.size(), c.extra ? 31u : 30u) << c.name;
  }
}

TEST(RationDoc, CodeCellsThatAreNotRows) {
  Doc d = ration(6, 4);
  form::Sheet s = Cells(d);
  // The first three codes are refused for being fractional, negative and too large, and their rows
  // are skipped without ending the list. The text " 12 " is trimmed and accepted, keeping the name
  // of its own row, so codes 12, 5 and 6 remain.
  form::set(s, "A8", form::NumberCell(3.5));
  form::set(s, "A9", form::NumberCell(-1));
  form::set(s, "A10", form::NumberCell(2000000));
  form::set(s, "A11", form::TextCell(" 12 "));
  // A text and a zero are no nutrient codes either, which leaves the third and fourth nutrients,
  // codes 6 and 7.
  form::set(s, "K8", form::TextCell("ME"));
  form::set(s, "K9", form::NumberCell(0));
  auto got = readBack(s);
  ASSERT_TRUE(got.has_value()) << got.error().Text;
  ASSERT_EQ(got->Ings.size(), 3u);
  EXPECT_EQ(got->Ings[0].Code, 12);
  EXPECT_EQ(got->Ings[0].Name, "Ingredient 4");
  EXPECT_EQ(got->Ings[1].Code, 5);
  ASSERT_EQ(got->Nuts.size(), 2u);
  EXPECT_EQ(got->Nuts[0].Code, 6);
}

TEST(RationDoc, BagWeightZero) {
  Doc d = ration(3, 2);
  d.Bag = 0;
  form::Sheet s = Cells(d);
  // H3 and H4 divide the bag cost by the bag weight, so both become error values. The cost itself
  // is a product with the weight and comes out as 0. The error cells must not stop the sheet from
  // being read, and a weight of 0 must come back as 0, not as absent.
  EXPECT_TRUE(isError(at(s, "H3"), "#DIV/0!"));
  EXPECT_TRUE(isError(at(s, "H4"), "#DIV/0!"));
  EXPECT_EQ(at(s, "L39").Num, 0);
  auto got = readBack(s);
  ASSERT_TRUE(got.has_value()) << got.error().Text;
  EXPECT_EQ(got->Bag, 0);
  expectSameRows(*got, d, 3, 2);
}

TEST(RationDoc, NumbersThatAreNotFinite) {
  Doc d = ration(2, 1);
  d.Ings[1].IR = std::numeric_limits<double>::quiet_NaN();
  d.Ings[0].Rate = std::numeric_limits<double>::infinity();
  d.FOH = std::numeric_limits<double>::quiet_NaN();
  d.Nuts[0].Value = -std::numeric_limits<double>::infinity();
  form::Sheet s = Cells(d);
  // One bad input spreads to whatever is computed from it: the NaN rate in C9 reaches D9, I9 and
  // both totals in row 58, while the infinite price in H8 reaches I8. Both arrive in L39 and go on
  // to H3, H4 and L42. The cells hold an error value because a spreadsheet number cannot be NaN or
  // infinite.
  for (const char* ref : {"C9", "D9", "I9", "C58", "D58", "H8", "I8", "L39", "H3", "H4", "L40", "L42", "M8"})
    EXPECT_TRUE(isError(at(s, ref), "#NUM!")) << ref;
}

// The costing table of a ration whose three ingredients cost 2250 a bag
// (1000 + 1000 + 250), against a market rate of 3000.
TEST(RationDoc, CostingTable) {
  Doc d = ration(0, 0);
  // With a bag of 50 the three ingredients weigh 25, 12.5 and 12.5, at rates of 40, 80 and 20.
  d.Ings = {Ing{1, "Maize", 50, {}, {}, 40}, Ing{2, "Soybean Meal", 25, {}, {}, 80},
            Ing{3, "Wheat Bran", 25, {}, {}, 20}};
  // Places 0 to 10 fill V9 to V19, places 11 to 20 fill V23 to V32, and place 21 fills V35. A
  // figure set to 0 is shown as 0 with a share of 0; an absent one leaves both its cells blank.
  d.Cost[0] = 100;    // salary & wages
  d.Cost[1] = 50;     // electricity
  d.Cost[10] = 0;     // misc. factory expense, set to 0
  d.Cost[11] = 25;    // admin salaries
  d.Cost[20] = 5;     // misc. admin expense
  d.Cost[21] = 125;   // discount
  d.Cost[22] = 1000;  // batch weight: not a figure of the table
  struct Want {
    const char* ref;
    double v;  // NaN: blank
  };
  const double blank = std::nan("");
  // The subtotals build on each other: V20 = 100 + 50 + 0, V21 = 2250 + 150, V33 = 25 + 5, V34 =
  // 2400 + 30. The net price V36 is 3000 - 125, and V37 = 2875 - 2430 = 445. Each W cell is the V
  // cell beside it divided by the market rate. L42 ignores these items and takes off FOH instead:
  // 3000 - 2250 - 300.
  const Want want[] = {
      {"V7", 2250},   {"W7", 0.75},
      {"V9", 100},    {"W9", 100.0 / 3000},
      {"V10", 50},    {"W10", 50.0 / 3000},
      {"V11", blank}, {"W11", blank},
      {"V19", 0},     {"W19", 0},
      {"V20", 150},   {"W20", 0.05},
      {"V21", 2400},  {"W21", 0.8},
      {"V23", 25},    {"W23", 25.0 / 3000},
      {"V24", blank}, {"V32", 5},
      {"V33", 30},    {"W33", 0.01},
      {"V34", 2430},  {"W34", 0.81},
      {"V35", 125},   {"W35", 125.0 / 3000},
      {"V36", 2875},  {"W36", 2875.0 / 3000},
      {"V37", 445},   {"W37", 445.0 / 3000},
      {"L39", 2250},  {"L42", 450},
      {"H3", 45},     {"H4", 45000},
  };
  form::Sheet s = Cells(d);
  for (const Want& c : want) {
    // NaN compares unequal even to itself, so the blank marker has to be recognised with isnan.
    if (std::isnan(c.v)) {
      EXPECT_TRUE(isBlank(at(s, c.ref))) << c.ref;
      continue;
    }
    EXPECT_EQ(at(s, c.ref).kind, form::Kind::kNumber) << c.ref;
    EXPECT_DOUBLE_EQ(at(s, c.ref).Num, c.v) << c.ref;
  }

  // Without a discount the net price is the market rate; without a market
  // rate every share is a division by zero and the savings are negative.
  d.Cost[21].reset();
  s = Cells(d);
  EXPECT_TRUE(isBlank(at(s, "V35")));
  EXPECT_TRUE(isBlank(at(s, "W35")));
  EXPECT_EQ(at(s, "V36").Num, 3000);
  EXPECT_EQ(at(s, "V37").Num, 570);
  d.Market.reset();
  d.Cost[21] = 125;
  s = Cells(d);
  EXPECT_TRUE(isBlank(at(s, "L41")));
  // The absent market rate counts as 0 in the sums: 0 - 2250 - 300 here, then 0 - 125 for the net
  // price and -125 - 2430 for V37.
  EXPECT_EQ(at(s, "L42").Num, -2550);
  EXPECT_EQ(at(s, "V36").Num, -125);
  EXPECT_EQ(at(s, "V37").Num, -2555);
  // Counting the shares guards against the loop passing because cells are blank. The 13 are W7,
  // W9, W10, W19 to W21, W23 and W32 to W37.
  int shares = 0;
  for (int r = 7; r <= 37; ++r) {
    const form::Value& w = at(s, "W" + std::to_string(r));
    if (isBlank(w)) continue;
    ++shares;
    EXPECT_TRUE(isError(w, "#DIV/0!")) << "W" << r;
  }
  EXPECT_EQ(shares, 13);

  // Shares of a material cost, admin total and total cost of 0 are left out.
  Doc empty = ration(0, 0);
  s = Cells(empty);
  for (const char* ref : {"W7", "W33", "W34"}) EXPECT_TRUE(isBlank(at(s, ref))) << ref;
  for (const char* ref : {"V7", "V20", "W20", "V21", "W21", "V33", "V34"}) EXPECT_EQ(at(s, ref).Num, 0) << ref;

  // Entry k goes to row 64 + k, so entries keep their place and the gaps between them stay blank.
  // An entry without a name still writes its figures.
  d.Compare[0] = CompareRow{"November", 2300, 400};
  d.Compare[3] = CompareRow{"", 2200, 500.5};
  // A list without some prices: no cost, no saving, the ingredients named.
  d.Compare[4] = CompareRow{"Quote", {}, {}, {"Soybean Meal", "Soya Oil"}};
  s = Cells(d);
  EXPECT_EQ(at(s, "F64").Str, "November");
  EXPECT_EQ(at(s, "H64").Num, 2300);
  EXPECT_EQ(at(s, "I64").Num, 400);
  EXPECT_TRUE(isBlank(at(s, "F65")));
  EXPECT_TRUE(isBlank(at(s, "F67")));
  EXPECT_EQ(at(s, "I67").Num, 500.5);
  EXPECT_EQ(at(s, "F68").Str, "Quote");
  EXPECT_EQ(at(s, "H68").Str, "No price for Soybean Meal, Soya Oil");
  EXPECT_TRUE(isBlank(at(s, "I68")));
}

// The costing table reads back into the cost figures when its totals agree
// with its items; a table edited by hand, or none, gives no figures.
TEST(RationDoc, CostingTableReadsBack) {
  Doc d = ration(3, 0);
  d.Cost[0] = 100;
  d.Cost[10] = 0;
  d.Cost[11] = 25.5;
  d.Cost[20] = 5;
  d.Cost[21] = 125;
  struct Case {
    const char* name;
    const char* ref;  // a cell changed after writing; none for the sheet as written
    double value;
    bool costed;
  } cases[] = {
      {"as written", nullptr, 0, true},
      {"an item edited", "V9", 90, false},
      {"a discount edited", "V35", 100, false},
      {"the total edited", "V34", 1, false},
  };
  for (const Case& c : cases) {
    form::Sheet s = Cells(d);
    // Only the one cell changes; the totals keep the values written before, as nothing
    // recalculates the sheet. Lowering V9 from 100 to 90 therefore leaves V20 at its old sum, and
    // the table is refused as a whole.
    if (c.ref) form::set(s, c.ref, form::NumberCell(c.value));
    auto got = readBack(s);
    ASSERT_TRUE(got.has_value()) << c.name;
    EXPECT_EQ(got->Costed, c.costed) << c.name;
    for (std::size_t k = 0; k < 22; ++k)
      EXPECT_EQ(got->Cost[k], c.costed ? d.Cost[k] : model::Number{}) << c.name << " place " << k;
    EXPECT_FALSE(got->Cost[22]) << "weights are not cost figures";
  }
  // A blank discount is a valid state of the table and must not be mistaken for a disagreement.
  d.Cost[21].reset();
  auto got = readBack(Cells(d));
  ASSERT_TRUE(got.has_value());
  EXPECT_TRUE(got->Costed);
  EXPECT_FALSE(got->Cost[21]);
}

TEST(RationDoc, OlderLayout) {
  xlsx::BookSheet sheet{"Formula", {}, {}};
  // Cells are keyed by row and column, both counted from 1, so put(2, 8, ...) is H2.
  auto put = [&](std::int64_t r, std::int64_t c, xlsx::BookValue v) { sheet.Cells[{r, c}] = std::move(v); };
  put(1, 5, std::string("PRZARNSHEET"));
  put(1, 6, std::string(" p1r3 "));
  put(2, 2, std::string("Layer Mash"));
  put(2, 8, 40.0);
  put(38, 2, std::string(" Total"));
  // The older form has 30 ingredient rows, 8 to 37, with its total in row 38, where the newer one
  // has its 31st ingredient. The last rate is 0.5 * 37 = 18.5.
  for (std::int64_t r = 8; r <= 37; ++r) {
    put(r, 1, r - 7);
    put(r, 3, 0.5 * static_cast<double>(r));
  }
  put(45, 1, std::int64_t{31});  // below the older form's rows: not an ingredient
  put(8, 11, std::int64_t{4});
  // Bag cost, FOH and market rate are in I38 to I40 here instead of L39 to L41. Column L gets
  // different numbers below, so reading the wrong place would show.
  put(38, 9, 1234.5);
  put(39, 9, 210.25);
  put(40, 9, 1500.0);
  put(39, 12, 1.0);  // the newer form's summary cells are not read
  put(40, 12, 2.0);
  put(41, 12, 3.0);
  put(40, 11, std::string("FOH"));
  // Rows below the form, tied to these rows, are not read in the older layout.
  Doc seen;
  // seen repeats the codes and rates put into the sheet, which makes the check value in K70 a true
  // match. The layout is then the one reason left for ignoring row 71.
  for (std::int64_t r = 8; r <= 37; ++r) seen.Ings.push_back(Ing{r - 7, "", 0.5 * static_cast<double>(r), {}, {}, {}});
  seen.Nuts.push_back(Nut{4, "", 0, {}, {}, "", 0});
  put(70, 1, std::string("ZARN EXE ROWS"));
  put(70, 11, signature(seen));
  put(71, 1, std::int64_t{32});

  auto bytes = xlsx::BuildBook({sheet});
  ASSERT_TRUE(bytes.has_value()) << bytes.error().Text;
  auto wb = xlsx::OpenBytes(*bytes);
  ASSERT_TRUE(wb.has_value());
  auto s = xlsx::SheetNamed(*wb, "Formula");
  ASSERT_TRUE(s.has_value());
  auto got = FromSheet(**s);
  ASSERT_TRUE(got.has_value()) << got.error().Text;
  EXPECT_TRUE(got->Old);
  EXPECT_FALSE(got->Extra);
  EXPECT_EQ(got->Tag, "p1r3");
  EXPECT_EQ(got->Bag, 40);
  ASSERT_EQ(got->Ings.size(), 30u);
  EXPECT_EQ(got->Ings[29].Code, 30);
  EXPECT_EQ(got->Ings[29].IR, 18.5);
  EXPECT_EQ(got->StoredBag, 1234.5);
  EXPECT_EQ(got->FOH, 210.25);
  EXPECT_EQ(got->Market, 1500);
  EXPECT_EQ(got->K40, "FOH");
  ASSERT_EQ(got->Nuts.size(), 1u);
}

TEST(RationDoc, ReadRefusals) {
  TempDir dir;
  auto writeBytes = [&](const std::string& name, const std::string& bytes) {
    // The temporary stream is destroyed at the end of this statement, so the file is flushed and
    // closed before Read opens it.
    std::ofstream(dir.file(name), std::ios::binary) << bytes;
    return dir.file(name);
  };
  // Each workbook is wrong in one respect: this one has the right marker on a sheet of another
  // name, the next has a Formula sheet with another marker. The first gets a message of its own;
  // the remaining cases, even a missing file, share the other.
  xlsx::BookSheet other{"Sheet1", {{{1, 5}, std::string("PRZARNSHEET")}}, {}};
  xlsx::BookSheet analysis{"Formula", {{{1, 5}, std::string("ANZARNSHEET")}}, {}};
  auto noFormula = xlsx::BuildBook({other});
  auto wrongMarker = xlsx::BuildBook({analysis});
  ASSERT_TRUE(noFormula && wrongMarker);
  struct {
    const char* name;
    std::string path;
    std::string_view want;
  } cases[] = {
      {"no Formula sheet", writeBytes("a.xlsx", *noFormula), kSelectCompatible},
      {"another marker", writeBytes("b.xlsx", *wrongMarker), kNotCompatible},
      {"not a workbook", writeBytes("c.xlsx", "Plant,Formula\nMain,Starter\n"), kNotCompatible},
      {"no file", dir.file("missing.xlsx"), kNotCompatible},
  };
  for (const auto& c : cases) {
    auto got = Read(c.path);
    ASSERT_FALSE(got.has_value()) << c.name;
    EXPECT_EQ(got.error().Text, c.want) << c.name;
    EXPECT_TRUE(got.error().Is(ErrorKind::kMessage)) << c.name;
  }
}

TEST(RationDoc, WriteThenRead) {
  TempDir dir;
  Doc first = ration(51, 3);
  const std::string path = dir.file(FileName(first));
  ASSERT_TRUE(Write(path, first, "Rs").has_value());
  auto got = Read(path);
  ASSERT_TRUE(got.has_value()) << got.error().Text;
  EXPECT_TRUE(got->Extra);
  expectSameRows(*got, first, 51, 3);

  // A second save at the same path replaces the ration whole.
  Doc second = ration(4, 2);
  second.Remarks = "winter";
  ASSERT_TRUE(Write(path, second, "\xe2\x82\xb9").has_value());
  got = Read(path);
  ASSERT_TRUE(got.has_value()) << got.error().Text;
  EXPECT_EQ(got->Remarks, "winter");
  EXPECT_FALSE(got->Extra);
  expectSameRows(*got, second, 4, 2);
  int files = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path)) ++files;
  EXPECT_EQ(files, 1) << "no temporary file is left";

  // Write does not create missing folders; it reports the failure to its caller.
  EXPECT_FALSE(Write(dir.file("no such folder/x.xlsx"), second, "Rs").has_value());
}

}  // namespace
}  // namespace zarn::store
