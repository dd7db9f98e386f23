/*
 * Exercises profile export and import in two layers: the sheet functions on cells held in memory,
 * then whole trips through workbook files in a temporary folder. Cells written as A1 references
 * pass through the workbook writer and reader before the import sees them, so a test works on a
 * sheet as the reader delivers it. One set of sample data, extended with a nutrient among the
 * amino-acid codes and one past them, feeds the layout, apply, export and refusal tests. The tests
 * that need soffice skip themselves when the shell does not find it.
 */
#include "store/profile_book.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/crypto.h"
#include "model/plants.h"
#include "model/repair.h"
#include "model/testing.h"
#include "xlsx/reader.h"

namespace zarn::store {
namespace {

namespace fs = std::filesystem;
using Cells = std::map<std::string, xlsx::BookValue>;

// A sheet read back from a workbook holding cells (A1 references).
xlsx::Sheet sheetOf(const Cells& cells) {
  // The sheet name must be the one looked up below. Building and opening happen in memory, so
  // these tests need no folder.
  xlsx::BookSheet b{.Name = "S", .Cells = {}, .Widths = {}};
  for (const auto& [ref, v] : cells) {
    auto at = xlsx::ParseRef(ref);
    EXPECT_TRUE(at) << ref;
    b.Cells[{at->row, at->col}] = v;
  }
  auto bytes = xlsx::BuildBook({b});
  EXPECT_TRUE(bytes) << bytes.error().Text;
  auto wb = xlsx::OpenBytes(*bytes);
  EXPECT_TRUE(wb) << wb.error().Text;
  auto s = xlsx::SheetNamed(*wb, "S");
  EXPECT_TRUE(s) << s.error().Text;
  // Copies the sheet out, because the workbook it was looked up in ends with this function.
  return **s;
}

// Both ranges must parse, since the results are dereferenced unchecked. Malformed ranges are
// therefore tested through ReadProfile, which turns them into messages.
Result<ProfileImport> readCells(const Cells& cells, std::string_view nut, std::string_view ing) {
  return ProfileFromSheet(sheetOf(cells), *xlsx::ParseRange(nut), *xlsx::ParseRange(ing));
}

// Row first, then column, both from 1: refOf(2, 6) is "F2".
std::string refOf(std::int64_t row, std::int64_t col) { return xlsx::ColLetters(col) + std::to_string(row); }

// Gives test text the type std::string, the same type the export puts into its text cells.
std::string text(const char* s) { return s; }

// The entry of code, which must be there.
template <class T>
T entry(const model::Dict<T>& d, std::int64_t code) {
  // A missing code fails the test but still returns an empty T, so the checks after it run. Calls
  // nest for a matrix: entry(entry(values, 2), 6) is the value of ingredient 2 for nutrient code
  // 6.
  auto it = d.find(code);
  EXPECT_NE(it, d.end()) << code;
  return it == d.end() ? T{} : it->second;
}

// A folder of its own for each test.
class Folder {
 public:
  // The random part keeps test processes running side by side out of each other's files. The fixed
  // "x" is used only when RandomHex gives no value.
  Folder() : path_(fs::temp_directory_path() / ("zarn-profile-" + RandomHex(6).value_or("x"))) {
    fs::create_directories(path_);
  }
  // Removes whatever the test or soffice left inside, also when an ASSERT returns early. Hand a
  // Folder on by reference: a copy would delete the directory as soon as the copy ends. Files
  // placed beside the folder are not covered and need their own removal.
  ~Folder() { fs::remove_all(path_); }
  std::string str() const { return path_.string(); }
  fs::path operator/(const std::string& name) const { return path_ / name; }

 private:
  fs::path path_;
};

// The cases sit on the edges of the 12-hour clock. Hours 0 and 12 both leave remainder 0 and must
// print 12, told apart only by AM and PM, while 14 leaves 2 and prints as 02. The fields of the
// time run from year down to second, but the text starts with the day.
TEST(ProfileTime, TwelveHourClock) {
  struct Case {
    platform::LocalTime t;
    std::string want;
  } cases[] = {
      {{2024, 3, 5, 14, 7, 9}, "05-03-2024 02-07-09 PM"},
      {{2024, 12, 31, 0, 0, 0}, "31-12-2024 12-00-00 AM"},
      {{2025, 1, 1, 12, 30, 59}, "01-01-2025 12-30-59 PM"},
      {{2025, 1, 1, 11, 59, 59}, "01-01-2025 11-59-59 AM"},
  };
  for (const Case& c : cases) EXPECT_EQ(ProfileTime(c.t), c.want) << c.want;
}

// The sample data with an amino acid (code 20) and a nutrient past the amino
// acids (code 50), both with values.
model::Data sample() {
  model::Data d = model::testing::Sample();
  model::EnsureNutrient(d, 20).Name = "Thr";
  model::EnsureNutrient(d, 50).Name = "Na";
  d.Profiles[0].Values[2][20] = 0.75;
  // A third has no finite decimal or binary form, so the round trip, which compares values
  // exactly, shows whether a double survives the file with full precision.
  d.Profiles[0].Values[4][50] = 1.0 / 3.0;
  model::Ensure(d);
  return d;
}

// The layout is fixed arithmetic: nutrient code n stands in column n - 1 and ingredient code i in
// row i + 6. Code 4 thus lands in column 3, right after the two columns for ingredient codes and
// names, and ingredient 1 in row 7, right below the nutrient row.
TEST(ProfileSheet, Layout) {
  model::Data d = sample();
  xlsx::BookSheet s = ProfileSheet(d, "05-03-2024 02-07-09 PM");
  // An absent cell reads as an empty value, which lets the checks below state that nothing was
  // written at a place.
  auto at = [&s](std::int64_t r, std::int64_t c) {
    auto it = s.Cells.find({r, c});
    return it == s.Cells.end() ? xlsx::BookValue{} : it->second;
  };
  EXPECT_EQ(s.Name, "PROFILE");
  EXPECT_EQ(at(1, 1), xlsx::BookValue(text("Plant:")));
  EXPECT_EQ(at(1, 2), xlsx::BookValue(text("Home")));
  EXPECT_EQ(at(2, 1), xlsx::BookValue(text("Profile:")));
  EXPECT_EQ(at(2, 2), xlsx::BookValue(text("Main")));
  EXPECT_EQ(at(3, 2), xlsx::BookValue(text("05-03-2024 02-07-09 PM")));
  // Runs one code past the last exported one, 100. The marks depend on the code alone, not on a
  // name: codes 18 to 47 give columns 17 to 46, and the cells on both sides stay empty.
  for (std::int64_t code = 4; code <= 101; ++code)
    EXPECT_EQ(at(5, code - 1), code >= 18 && code <= 47 ? xlsx::BookValue(text("A.A")) : xlsx::BookValue{}) << code;
  EXPECT_EQ(at(6, 1), xlsx::BookValue(text("Codes")));
  EXPECT_EQ(at(6, 3), xlsx::BookValue(text("DM")));    // code 4 in column C
  EXPECT_EQ(at(6, 19), xlsx::BookValue(text("Thr")));  // code 20
  EXPECT_EQ(at(6, 49), xlsx::BookValue(text("Na")));   // code 50
  EXPECT_EQ(at(6, 10), xlsx::BookValue{});             // code 11 has no name
  // Codes 1 to 200 down column A, names beside the named ones only.
  EXPECT_EQ(at(7, 1), xlsx::BookValue(std::int64_t{1}));
  // The sample has far fewer ingredients than 200, so the minimum decides the length: code 200 is
  // in row 206 and row 207 is empty.
  EXPECT_EQ(at(206, 1), xlsx::BookValue(std::int64_t{200}));
  EXPECT_EQ(at(207, 1), xlsx::BookValue{});
  EXPECT_EQ(at(8, 2), xlsx::BookValue(text("Soy")));
  EXPECT_EQ(at(11, 2), xlsx::BookValue{});
  // Ingredient 2 with code 20 goes to row 2 + 6 and column 20 - 1. The next check does the same
  // for ingredient 4 and code 50.
  EXPECT_EQ(at(8, 19), xlsx::BookValue(0.75));
  EXPECT_EQ(at(10, 49), xlsx::BookValue(1.0 / 3.0));
  EXPECT_EQ(at(7, 3), xlsx::BookValue(14.0));  // Maize, DM: 10 * 1 + 4
  EXPECT_EQ(s.Widths.at(1), 10);
  EXPECT_EQ(s.Widths.at(2), 30);
  EXPECT_EQ(s.Widths.at(99), 10);  // the column of code 100
  EXPECT_FALSE(s.Widths.contains(100));
}

// DM, ME and CP stand out of order here and behind other columns, which shows that their codes
// come from the header text and not from the position.
TEST(ProfileFromSheet, Columns) {
  // Codes: DM, ME, CP 4 to 6 wherever they stand; the other columns from 7,
  // blank ones too; amino acids from 18.
  auto p = readCells({{"B1", text("A.A")},
                      {"A2", text("Ca")},
                      {"B2", text("Lys")},
                      {"C2", text("CP")},
                      {"D2", text(" P ")},
                      {"F2", text("ME")},
                      {"G2", text("DM")},
                      {"A3", 1.5},
                      {"B3", text("2.5")},
                      {"C3", 3.0},
                      {"D3", text("n/a")},
                      {"G3", 88.0}},
                     "A2:H2", "Z3:Z3");
  ASSERT_TRUE(p) << p.error().Text;
  // From left to right, A takes 7, C is CP, D takes 8 and the blank E uses up 9 without an entry.
  // B is set aside because of the mark above it and gets 18 after the ordinary columns are done. "
  // P " is stored trimmed.
  EXPECT_EQ(p->Nuts, (model::Dict<std::string>{{4, "DM"}, {5, "ME"}, {6, "CP"}, {7, "Ca"}, {8, "P"}, {18, "Lys"}}));
  EXPECT_EQ(p->AA, 1);
  // Cols keeps the column of the sheet, so code 8 points at D, the fourth one.
  EXPECT_EQ(entry(p->Cols, 8), 4);
  // No ingredient names: no values.
  EXPECT_TRUE(p->Names.empty());
  EXPECT_TRUE(p->Values.empty());

  // The same sheet plus one ingredient name in J3. J lies outside the nutrient range, so the codes
  // do not move, but the count of names is now 1 and row 3 is read.
  p = readCells({{"B1", text("A.A")},
                 {"A2", text("Ca")},
                 {"B2", text("Lys")},
                 {"C2", text("CP")},
                 {"D2", text(" P ")},
                 {"F2", text("ME")},
                 {"G2", text("DM")},
                 {"A3", 1.5},
                 {"B3", text("2.5")},
                 {"C3", 3.0},
                 {"D3", text("n/a")},
                 {"G3", 88.0},
                 {"J3", text("Maize")}},
                "A2:H2", "J3:J3");
  ASSERT_TRUE(p) << p.error().Text;
  // Numbers and texts that read as numbers; nothing else.
  EXPECT_EQ(p->Names, std::vector<std::string>{"Maize"});
  // Code 5 is missing because F3 has no cell, and code 8 because "n/a" is no number; neither is
  // stored as zero. The text "2.5" counts as a number.
  EXPECT_EQ(p->Values, (model::Matrix{{1, {{4, 88}, {6, 3}, {7, 1.5}, {18, 2.5}}}}));
}

// The three headers are compared before any trimming and with regard to case, so "DM " and "dm"
// both count as missing. DM is checked first, then ME, then CP, which is why a row lacking all
// three reports DM. The ingredient range is empty in each case, and that alone is no refusal.
TEST(ProfileFromSheet, MissingFixedNutrients) {
  struct Case {
    const char* name;
    Cells cells;
    std::string want;
  } cases[] = {
      {"lower-case dm",
       {{"C7", text("dm")}, {"D7", text("ME")}, {"E7", text("CP")}},
       "There is no DM in Your Profile, Please Rename Dry Matter to DM First"},
      {"DM with a blank",
       {{"C7", text("DM ")}, {"D7", text("ME")}, {"E7", text("CP")}},
       "There is no DM in Your Profile, Please Rename Dry Matter to DM First"},
      {"no ME",
       {{"C7", text("DM")}, {"E7", text("CP")}},
       "There is no ME in Your Profile, Please Rename Metabolizeable Energy to ME First"},
      {"cp",
       {{"C7", text("DM")}, {"D7", text("ME")}, {"E7", text("cp")}},
       "There is no CP in Your Profile, Please Rename CRUDE PROTEIN to CP First"},
      {"CP outside the range",
       {{"C7", text("DM")}, {"D7", text("ME")}, {"F7", text("CP")}},
       "There is no CP in Your Profile, Please Rename CRUDE PROTEIN to CP First"},
      {"nothing", {}, "There is no DM in Your Profile, Please Rename Dry Matter to DM First"},
      {"all missing", {{"C7", text("Ca")}}, "There is no DM in Your Profile, Please Rename Dry Matter to DM First"},
  };
  for (const Case& c : cases) {
    auto p = readCells(c.cells, "C7:E7", "B8:B9");
    ASSERT_FALSE(p) << c.name;
    EXPECT_TRUE(p.error().Is(ErrorKind::kMessage)) << c.name;
    EXPECT_EQ(p.error().Text, c.want) << c.name;
  }
}

// The nutrient row C2:…; DM, ME, CP first, then n ordinary and m amino-acid
// columns, alternating while both last.
Cells aminoRow(int ordinary, int amino) {
  // The first free column after the fixed three is F, number 6. With 2 ordinary and 31 amino-acid
  // columns the row takes 36 columns, C to AL, and the ranges of the cases below are counted this
  // way.
  Cells cells{{"C2", text("DM")}, {"D2", text("ME")}, {"E2", text("CP")}};
  std::int64_t c = 6;
  for (int i = 0; i < std::max(ordinary, amino); ++i) {
    if (i < amino) {
      // The mark must be written before the header, because the header line moves c on. Both
      // belong to the same column.
      cells[refOf(1, c)] = text("A.A");
      cells[refOf(2, c++)] = "AA" + std::to_string(i + 1);
    }
    if (i < ordinary) cells[refOf(2, c++)] = "N" + std::to_string(i + 1);
  }
  return cells;
}

// Amino acids get codes only after the whole range has been walked, so the 31st continues wherever
// the ordinary columns stopped. With 2 ordinary columns these hold 7 and 8, and AA31 gets 9. With
// 13, the codes run 7 to 17 and then jump to 48 and 49, and AA31 gets 50. Two blank columns behind
// the last header use up 9 and 10, so AA31 becomes 11.
TEST(ProfileFromSheet, AminoAcidCodes) {
  struct Case {
    const char* name;
    int ordinary, amino;
    std::string range;
    std::map<std::string, std::int64_t> codes;
  } cases[] = {
      {"thirty-one amino acids", 2, 31, "C2:AL2", {{"AA1", 18}, {"AA30", 47}, {"AA31", 9}, {"N1", 7}, {"N2", 8}}},
      {"past 17", 13, 31, "C2:AW2", {{"N11", 17}, {"N12", 48}, {"N13", 49}, {"AA30", 47}, {"AA31", 50}}},
      // Blank columns in the range take their codes too.
      {"blank columns", 2, 31, "C2:AN2", {{"AA31", 11}}},
      // 16384 - 3 - 31 = 16350 ordinary columns (two blank ones first): 7 to
      // 17, then 48 to 16386.
      {"a range of the whole row", 2, 31, "A2:XFD2", {{"N1", 9}, {"N2", 10}, {"AA31", 16387}}},
  };
  for (const Case& c : cases) {
    auto p = readCells(aminoRow(c.ordinary, c.amino), c.range, "A3:A3");
    ASSERT_TRUE(p) << c.name << ": " << p.error().Text;
    EXPECT_EQ(p->AA, c.amino) << c.name;
    std::map<std::string, std::int64_t> got;
    // Turns the import round to look codes up by name, which works because aminoRow gives each
    // column its own header.
    for (const auto& [code, name] : p->Nuts) got[name] = code;
    // A name the import lacks reads as 0 here, which matches none of the expected codes and so
    // fails.
    for (const auto& [name, code] : c.codes) EXPECT_EQ(got[name], code) << c.name << ": " << name;
  }
}

// Marks are looked for in the row above only when the nutrient row is below row 1. The same header
// in D takes the first ordinary code, 7, without a mark and the first amino-acid code, 18, with
// one.
TEST(ProfileFromSheet, NutrientRowOne) {
  // There is no row above row 1: no amino-acid columns, so Lys is ordinary.
  auto p =
      readCells({{"A1", text("DM")}, {"B1", text("ME")}, {"C1", text("CP")}, {"D1", text("Lys")}}, "A1:D1", "E2:E2");
  ASSERT_TRUE(p) << p.error().Text;
  EXPECT_EQ(p->AA, 0);
  EXPECT_EQ(entry(p->Nuts, 7), "Lys");
  // The same with a mark above: amino acid.
  p = readCells({{"D1", text("A.A")}, {"A2", text("DM")}, {"B2", text("ME")}, {"C2", text("CP")}, {"D2", text("Lys")}},
                "A2:D2", "E2:E2");
  ASSERT_TRUE(p) << p.error().Text;
  EXPECT_EQ(p->AA, 1);
  EXPECT_EQ(entry(p->Nuts, 18), "Lys");
}

TEST(ProfileFromSheet, IngredientNames) {
  // Values of the h-th name always come from the h-th row below the nutrient
  // row, wherever the names stand.
  Cells cells{{"C2", text("DM")},    {"D2", text("ME")},  {"E2", text("CP")}, {"B3", text("Maize")},
              {"B4", text(" Soy ")}, {"C3", 1.0},         {"C4", 2.0},        {"C5", 3.0},
              {"H9", text("Fish")},  {"J9", text("Oil")}, {"B100", text("")}};
  // Positions count from the start of the range, so for G9:K9 the names in H and J are numbers 2
  // and 4, the gaps before them stay as empty names, and the empty K is dropped. A range of
  // several rows uses its first column only, however wide it is. The empty text in B100 is no
  // name: otherwise the full column would yield 100 entries instead of 4.
  struct Case {
    const char* name;
    std::string range;
    std::vector<std::string> names;
  } cases[] = {
      {"a blank at the end", "B3:B5", {"Maize", "Soy"}},
      {"corners either way", "B5:B3", {"Maize", "Soy"}},
      {"a column down", "B1:B1048576", {"", "", "Maize", "Soy"}},
      {"a block: its first column", "B3:D4", {"Maize", "Soy"}},
      {"one row across", "G9:K9", {"", "Fish", "", "Oil"}},
      {"one cell", "H9", {"Fish"}},
      {"nothing", "Q1:Q9", {}},
  };
  for (const Case& c : cases) {
    auto p = readCells(cells, "C2:E2", c.range);
    ASSERT_TRUE(p) << c.name << ": " << p.error().Text;
    EXPECT_EQ(p->Names, c.names) << c.name;
    // The count leaves out the gaps that Names keeps: for the row across it is 2, while the list
    // has 4 entries.
    EXPECT_EQ(CountNames(*p), std::count_if(c.names.begin(), c.names.end(), [](auto& n) { return !n.empty(); }));
  }
  auto p = readCells(cells, "C2:E2", "B3:B5");
  EXPECT_EQ(p->Values, (model::Matrix{{1, {{4, 1}}}, {2, {{4, 2}}}}));  // row 5 is past the names
}

// The ranges cover 1048576 rows by 16384 columns, about 17 billion positions, while the sheet
// holds six cells. XFD1 serves twice, as a nutrient header and as the first ingredient name.
TEST(ProfileFromSheet, RangesOfTheWholeSheetCostItsCells) {
  // A sheet whose used cells reach the last row and column: ranges typed as
  // the whole sheet read no more than the cells there are.
  Cells cells{{"A1", text("DM")},   {"B1", text("ME")}, {"C1", text("CP")},
              {"XFD1", text("Zn")}, {"A2", 5.0},        {"XFD1048576", text("Last")}};
  const auto start = std::chrono::steady_clock::now();
  auto p = readCells(cells, "A1:XFD1048576", "XFD1:XFD1048576");
  const auto took = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(p) << p.error().Text;
  // The limit is generous, since it also covers building the sheet. It is there to tell a walk
  // over the cells from a walk over the positions, not to measure speed.
  EXPECT_LT(took, std::chrono::seconds(5));
  EXPECT_EQ(p->Names.size(), 1048576u);  // the name at the bottom needs them all
  EXPECT_EQ(p->Names.back(), "Last");
  EXPECT_EQ(p->Nuts.size(), 4u);
  // Only A2 yields a value. The other cell below the nutrient row, "Last", stands in the column of
  // Zn but is text that does not read as a number.
  EXPECT_EQ(p->Values, (model::Matrix{{1, {{4, 5}}}}));
}

TEST(ApplyProfile, ReplacesNamesAndValues) {
  model::Data d = sample();
  // A full copy taken before the change, used both to check what must stay and to start again for
  // the second half.
  const model::Data before = d;
  // Cols and AA are left out because ApplyProfile does not use them. The empty second name is a
  // gap in the range and must clear the name of ingredient 2.
  ProfileImport p{.Names = {"Corn", "", "Bran"},
                  .Nuts = {{4, "DM"}, {5, "ME"}, {6, "CP"}, {8, "Ca"}},
                  .Values = {{1, {{4, 88}}}, {3, {{8, 0.2}}}}};
  ApplyProfile(d, p);
  // Codes beyond the imported names lose their names; nothing is added.
  ASSERT_EQ(d.Ingredients.size(), before.Ingredients.size());
  std::vector<std::string> names;
  for (const auto& g : d.Ingredients) names.push_back(g.Name);
  EXPECT_EQ(names, (std::vector<std::string>{"Corn", "", "Bran", ""}));
  // The list starts at code 4, so code c is at index c - 4: code 8 is at 4 and code 7 at 3.
  EXPECT_EQ(d.Nutrients[4].Name, "Ca");  // code 8
  EXPECT_EQ(d.Nutrients[3].Name, "");    // code 7, Lys before
  EXPECT_EQ(d.Nutrients[3].Unit, "%");   // units and categories stay
  EXPECT_EQ(d.Nutrients[3].Category, "Amino");
  EXPECT_EQ(d.Nutrients.size(), before.Nutrients.size());
  EXPECT_EQ(model::ActiveValues(d), p.Values);
  EXPECT_EQ(d.Profiles[1], before.Profiles[1]);  // only the active profile

  // The lists grow as far as the names need, no further.
  d = before;
  p.Names = {"A", "B", "C", "D", "E", "F"};
  p.Nuts[60] = "Zn";
  ApplyProfile(d, p);
  EXPECT_EQ(d.Ingredients.size(), 6u);
  EXPECT_EQ(d.Ingredients[5].Name, "F");
  EXPECT_EQ(d.Ingredients[5].Code, 6);
  // A named code 60 brings in the unnamed codes before it as well, so the list runs from 4 to 60
  // without a gap, which makes 57 entries.
  EXPECT_EQ(d.Nutrients.size(), 57u);  // up to code 60
  EXPECT_EQ(d.Nutrients.back().Name, "Zn");
}

// Runs soffice headless with a profile of its own; false when it failed.
bool soffice(const std::string& args, const Folder& work) {
  // A user installation inside the test folder keeps the run apart from a LibreOffice the user has
  // open, with which it would otherwise share a profile. The arguments go to the shell as they
  // are, so the caller must quote or avoid blanks.
  std::string cmd = "soffice -env:UserInstallation=file://" + (work / "lo-profile").string() + " --headless " + args +
                    " >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

bool haveSoffice() { return std::system("command -v soffice >/dev/null 2>&1") == 0; }

// Binary mode keeps the bytes unchanged, which matters when the file read is a workbook package to
// be patched.
std::string readText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Handles just the CSV these tests need: a quote switches a state and is dropped, and commas
// inside quotes stay in the field, so "a,b",c gives two fields. Fields must hold no line break,
// since the text is cut into lines first, and no quote character of their own.
std::vector<std::vector<std::string>> csvRows(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> row;
    std::string field;
    bool quoted = false;
    for (char ch : line) {
      if (ch == '"') {
        quoted = !quoted;
      } else if (ch == ',' && !quoted) {
        row.push_back(field);
        field.clear();
      } else if (ch != '\r') {
        field += ch;
      }
    }
    // The last field has no comma behind it and is added here. An empty line still gives a row
    // with one empty field, so row numbers stay in step with the sheet.
    row.push_back(field);
    rows.push_back(row);
  }
  return rows;
}

TEST(ProfileExport, NamesAndFolder) {
  Folder store;
  model::Data d = sample();
  // One fixed time makes the three exports want the same name. Each finds the files written before
  // it and tries (2), then (3).
  const platform::LocalTime t{2024, 3, 5, 14, 7, 9};
  auto a = ExportProfile(d, store.str(), t);
  auto b = ExportProfile(d, store.str(), t);
  auto c = ExportProfile(d, store.str(), t);
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(fs::path(*a).filename(), "PROFILE 05-03-2024 02-07-09 PM.xlsx");
  EXPECT_EQ(fs::path(*b).filename(), "PROFILE 05-03-2024 02-07-09 PM (2).xlsx");
  EXPECT_EQ(fs::path(*c).filename(), "PROFILE 05-03-2024 02-07-09 PM (3).xlsx");
  EXPECT_TRUE(fs::exists(*c));

  auto folder = ProfileFolder("  " + store.str() + " ");
  ASSERT_TRUE(folder);
  EXPECT_EQ(*folder, store.str());
  struct Case {
    std::string feedStore, want;
  } cases[] = {
      {"", "Please Select a Feed Store Folder from Home Menu First"},
      {"   ", "Please Select a Feed Store Folder from Home Menu First"},
      {(store / "gone").string(), "Feed Store Folder is Moved or Deleted"},
      {*a, "Feed Store Folder is Moved or Deleted"},  // a file, not a folder
  };
  for (const Case& k : cases) {
    auto f = ProfileFolder(k.feedStore);
    ASSERT_FALSE(f) << k.feedStore;
    EXPECT_EQ(f.error().Text, k.want);
  }
  // The writer's error comes back when the folder cannot take the file.
  EXPECT_FALSE(ExportProfile(d, (store / "gone").string(), t));
}

TEST(ProfileExport, RoundTrip) {
  Folder store;
  const model::Data d = sample();
  auto file = ExportProfile(d, store.str(), {2024, 3, 5, 9, 0, 0});
  ASSERT_TRUE(file) << file.error().Text;
  // Only the file name is passed on, so the workbook is looked up in the Feed Store and not opened
  // by its full path.
  auto sheets = ProfileSheets(store.str(), fs::path(*file).filename().string());
  ASSERT_TRUE(sheets) << sheets.error().Text;
  EXPECT_EQ(*sheets, std::vector<std::string>{"PROFILE"});

  // Column C holds code 4, and the import gives the codes back unchanged: F to P take 7 to 17, the
  // 30 marked columns take 18 to 47, and the column after them continues at 48. This works only
  // because unnamed columns use up codes too. Rows 7 to 206 are ingredient codes 1 to 200.
  auto p = ReadProfile(store.str(), {fs::path(*file).filename().string(), "PROFILE", "C6:CV6", "B7:B206"});
  ASSERT_TRUE(p) << p.error().Text;
  EXPECT_EQ(p->AA, 30);  // every marked column, named or not
  EXPECT_EQ(p->Values, model::ActiveValues(d));

  // Into data whose names and values are all different: the same as before.
  model::Data other = d;
  for (auto& g : other.Ingredients) g.Name = "x" + g.Name;
  model::EnsureIngredient(other, 9);
  // An ingredient past the imported names, to show that its name is cleared while its entry stays
  // in the list.
  other.Ingredients[8].Name = "Extra";
  for (auto& n : other.Nutrients)
    if (n.Code > 6) n.Name = "y" + n.Name;
  other.Profiles[0].Values = {{1, {{4, 1}}}};
  model::Ensure(other);
  ApplyProfile(other, *p);
  ASSERT_GE(other.Ingredients.size(), d.Ingredients.size());
  for (std::size_t i = 0; i < other.Ingredients.size(); ++i)
    EXPECT_EQ(other.Ingredients[i].Name, i < d.Ingredients.size() ? d.Ingredients[i].Name : "") << i;
  ASSERT_EQ(other.Nutrients.size(), d.Nutrients.size());
  for (std::size_t i = 0; i < d.Nutrients.size(); ++i) {
    EXPECT_EQ(other.Nutrients[i].Code, d.Nutrients[i].Code);
    EXPECT_EQ(other.Nutrients[i].Name, d.Nutrients[i].Name) << d.Nutrients[i].Code;
  }
  EXPECT_EQ(model::ActiveValues(other), model::ActiveValues(d));
}

TEST(ProfileExport, LibreOfficeReadsIt) {
  if (!haveSoffice()) GTEST_SKIP() << "soffice is not installed";
  Folder store;
  const model::Data d = sample();
  auto file = ExportProfile(d, store.str(), {2024, 3, 5, 14, 7, 9});
  ASSERT_TRUE(file) << file.error().Text;
  // The exported name contains blanks, which the unquoted command line would split into several
  // arguments. The copy also fixes the name of the result, export.csv.
  fs::copy_file(*file, store / "export.xlsx");
  ASSERT_TRUE(soffice("--convert-to csv:\"Text - txt - csv (StarCalc)\":44,34,76,1 --outdir " + store.str() + " " +
                          (store / "export.xlsx").string(),
                      store));
  auto rows = csvRows(readText(store / "export.csv"));
  // Row and column count from 1 as in the sheet. A place past the end of the rows or of a short
  // row reads as empty.
  auto cell = [&rows](std::int64_t r, std::int64_t c) -> std::string {
    if (r > static_cast<std::int64_t>(rows.size())) return "";
    const auto& row = rows[static_cast<std::size_t>(r - 1)];
    return c > static_cast<std::int64_t>(row.size()) ? "" : row[static_cast<std::size_t>(c - 1)];
  };
  EXPECT_EQ(cell(1, 1), "Plant:");
  EXPECT_EQ(cell(1, 2), "Home");
  EXPECT_EQ(cell(2, 2), "Main");
  EXPECT_EQ(cell(3, 2), "05-03-2024 02-07-09 PM");
  EXPECT_EQ(cell(5, 17), "A.A");
  EXPECT_EQ(cell(5, 46), "A.A");
  EXPECT_EQ(cell(5, 47), "");
  EXPECT_EQ(cell(6, 1), "Codes");
  EXPECT_EQ(cell(6, 3), "DM");
  EXPECT_EQ(cell(6, 8), "EE");  // code 9
  EXPECT_EQ(cell(6, 19), "Thr");
  EXPECT_EQ(cell(6, 49), "Na");
  EXPECT_EQ(cell(7, 1), "1");
  EXPECT_EQ(cell(7, 2), "Maize");
  EXPECT_EQ(cell(206, 1), "200");
  EXPECT_EQ(cell(7, 3), "14");
  EXPECT_EQ(cell(10, 8), "49");  // Oil, EE: 10 * 4 + 9
  EXPECT_EQ(cell(8, 19), "0.75");
  // The CSV carries a third as rounded decimal text and not as the stored double, so it is
  // compared with the number that fifteen digits give.
  EXPECT_EQ(std::stod(cell(10, 49)), std::stod("0.333333333333333"));
  // Six heading rows and 200 ingredient rows, with nothing after them.
  EXPECT_EQ(rows.size(), 206u);
}

TEST(ProfileImport, WorkbookOfASpreadsheetProgram) {
  if (!haveSoffice()) GTEST_SKIP() << "soffice is not installed";
  Folder store;
  // A sheet as a nutritionist keeps it: a title, amino acids marked, the
  // names in column A, a blank row among them, numbers as text in places.
  std::ofstream(store / "feed.csv") << "Feed values,,,,,,\n"
                                       ",,,,,A.A,A.A\n"
                                       "Name,DM,ME,CP,Ca,Lys,Met\n"
                                       "Maize,88,3350,8.5,0.02,0.26,0.18\n"
                                       "Soybean meal,89,2230,44,0.3,2.7,0.6\n"
                                       ",,,,,,\n"
                                       "Fish meal,92,2800,60,5,4.5,1.7\n";
  ASSERT_TRUE(soffice(
      "--infilter=CSV:44,34,76,1 --convert-to xlsx --outdir " + store.str() + " " + (store / "feed.csv").string(),
      store));
  ASSERT_TRUE(fs::exists(store / "feed.xlsx"));
  auto sheets = ProfileSheets(store.str(), "feed.xlsx");
  ASSERT_TRUE(sheets) << sheets.error().Text;
  // The name of the sheet is chosen by soffice, so the test takes it from the workbook instead of
  // assuming one.
  ASSERT_EQ(sheets->size(), 1u);

  // The marks are in row 2, directly above the nutrient row 3, and the names begin in row 4, the
  // first row of values, so names and values line up. The blank row 6 keeps its number 3, which
  // makes Fish meal number 4.
  auto p = ReadProfile(store.str(), {"feed.xlsx", sheets->front(), "B3:G3", "A4:A7"});
  ASSERT_TRUE(p) << p.error().Text;
  EXPECT_EQ(p->Names, (std::vector<std::string>{"Maize", "Soybean meal", "", "Fish meal"}));
  EXPECT_EQ(p->Nuts, (model::Dict<std::string>{{4, "DM"}, {5, "ME"}, {6, "CP"}, {7, "Ca"}, {18, "Lys"}, {19, "Met"}}));
  EXPECT_EQ(p->AA, 2);
  EXPECT_EQ(entry(entry(p->Values, 2), 6), 44);
  EXPECT_EQ(entry(entry(p->Values, 4), 19), 1.7);
  // A row of values comes into being with its first number, so the blank row has no entry at all,
  // not an empty one.
  EXPECT_FALSE(p->Values.contains(3));
  EXPECT_EQ(entry(p->Values, 1),
            (model::Dict<double>{{4, 88}, {5, 3350}, {6, 8.5}, {7, 0.02}, {18, 0.26}, {19, 0.18}}));
}

// The package with its sheet's recorded size raised to 2 GiB in both of its
// headers: a part that would unpack to far more than a workbook may.
std::string bomb(std::string zip) {
  const std::string name = "xl/worksheets/sheet1.xml";
  // Zip stores numbers with the low byte first. The step through unsigned char keeps bytes above
  // 0x7f from turning negative when widened.
  auto u16 = [&zip](std::size_t at) {
    return static_cast<std::size_t>(static_cast<unsigned char>(zip[at])) |
           static_cast<std::size_t>(static_cast<unsigned char>(zip[at + 1])) << 8;
  };
  auto setSize = [&zip](std::size_t at) {
    // Low byte first, this is 0x7fffffff or 2147483647.
    const unsigned char size[4] = {0xff, 0xff, 0xff, 0x7f};
    for (int i = 0; i < 4; ++i) zip[at + static_cast<std::size_t>(i)] = static_cast<char>(size[i]);
  };
  int patched = 0;
  // The bound keeps the longest offset used, 46 for the name in the central directory, inside the
  // string. The stored name length is compared as well, so an entry whose longer name merely
  // begins with this one is left alone.
  for (std::size_t at = 0; at + 46 < zip.size(); ++at) {
    if (zip.compare(at, 4, "PK\x03\x04") == 0 && zip.compare(at + 30, name.size(), name) == 0 &&
        u16(at + 26) == name.size()) {
      setSize(at + 22);
      ++patched;
    } else if (zip.compare(at, 4, "PK\x01\x02") == 0 && zip.compare(at + 46, name.size(), name) == 0 &&
               u16(at + 28) == name.size()) {
      setSize(at + 24);
      ++patched;
    }
  }
  // One local header and one central directory entry must have been changed. Any other count means
  // the package does not look as assumed, and the refusal tested with it would prove nothing.
  EXPECT_EQ(patched, 2);
  return zip;
}

TEST(ReadProfile, Refusals) {
  Folder store;
  auto file = ExportProfile(sample(), store.str(), {2024, 3, 5, 9, 0, 0});
  ASSERT_TRUE(file);
  const std::string good = fs::path(*file).filename().string();
  std::ofstream(store / "damaged.xlsx") << "PK\x03\x04 this is not a workbook";
  std::ofstream(store / "hostile.xlsx", std::ios::binary) << bomb(readText(*file));
  fs::create_directories(store / "sub");
  // A sound workbook inside a subfolder: its refusal must come from the folder part in the name,
  // not from a missing or broken file. The path that climbs out of the Feed Store and back to the
  // good file makes the same point.
  fs::copy_file(*file, store / "sub" / "inner.xlsx");
  // Each case spoils one thing and leaves the rest valid, so the message shows which check
  // answered. The range cases sit just outside the sheet: row 0, column XFE after the last column
  // XFD, and row 1048577. Row 5 of the export holds only amino-acid marks, so as a nutrient row it
  // has no DM.
  struct Case {
    ProfileSource src;
    std::string want;  // the message, or its beginning for "could not be opened"
  } cases[] = {
      {{" ", "PROFILE", "C6:CV6", "B7:B206"}, "Please Select an Excel File First"},
      {{good, "", "C6:CV6", "B7:B206"}, "Please Select an Worksheet First"},
      {{good, "PROFILE", " ", "B7:B206"}, "Please Give Nutrient Range First"},
      {{good, "PROFILE", "C6:CV6", ""}, "Please Give an Ingredient Range First"},
      {{good, "PROFILE", "C6:", "B7:B206"}, "Nutrients Range is not a range of cells (eg: C7:AC7)"},
      {{good, "PROFILE", "C0:CV6", "B7:B206"}, "Nutrients Range is not a range of cells (eg: C7:AC7)"},
      {{good, "PROFILE", "C6:XFE6", "B7:B206"}, "Nutrients Range is not a range of cells (eg: C7:AC7)"},
      {{good, "PROFILE", "C6:CV6", "B7:B1048577"}, "Ingredients Range is not a range of cells (eg: B8:B50)"},
      {{"missing.xlsx", "PROFILE", "C6:CV6", "B7:B206"}, "The file could not be opened: "},
      {{"damaged.xlsx", "PROFILE", "C6:CV6", "B7:B206"}, "The file could not be opened: "},
      {{"hostile.xlsx", "PROFILE", "C6:CV6", "B7:B206"}, "The file could not be opened: zip: "},
      {{"sub/inner.xlsx", "PROFILE", "C6:CV6", "B7:B206"}, "The file could not be opened: "},
      {{"../" + fs::path(store.str()).filename().string() + "/" + good, "PROFILE", "C6:CV6", "B7:B206"},
       "The file could not be opened: "},
      {{"..", "PROFILE", "C6:CV6", "B7:B206"}, "The file could not be opened: "},
      {{good, "Profile", "C6:CV6", "B7:B206"}, "Please Select an Worksheet First"},
      {{good, "PROFILE", "C5:CV5", "B7:B206"}, "There is no DM in Your Profile, Please Rename Dry Matter to DM First"},
  };
  for (const Case& c : cases) {
    auto p = ReadProfile(store.str(), c.src);
    ASSERT_FALSE(p) << c.src.Path << " " << c.src.NutRange;
    EXPECT_TRUE(p.error().Is(ErrorKind::kMessage)) << p.error().Text;
    EXPECT_EQ(p.error().Text.substr(0, c.want.size()), c.want) << c.src.Path << " " << c.src.NutRange;
    // Where only the beginning is given, a cause must follow it, so that the user learns more than
    // that opening failed.
    if (c.want.ends_with(": ")) {
      EXPECT_GT(p.error().Text.size(), c.want.size()) << c.src.Path;
    }
  }
  // A full path is read wherever the workbook lies, without a Feed Store.
  const fs::path elsewhere =
      fs::path(store.str()).parent_path() / (fs::path(store.str()).filename().string() + " elsewhere.xlsx");
  // The copy lies beside the test folder, not in it, so the Folder destructor does not reach it
  // and it is removed by hand below.
  fs::copy_file(*file, elsewhere, fs::copy_options::overwrite_existing);
  EXPECT_TRUE(ReadProfile(store.str(), {*file, "PROFILE", "C6:CV6", "B7:B206"}));
  auto away = ReadProfile("", {elsewhere.string(), "PROFILE", "C6:CV6", "B7:B206"});
  EXPECT_TRUE(away) << away.error().Text;
  // An error turns into an empty list, which then fails the comparison instead of being
  // dereferenced.
  EXPECT_EQ(ProfileSheets("", elsewhere.string()).value_or(std::vector<std::string>{}),
            std::vector<std::string>{"PROFILE"});
  fs::remove(elsewhere);
  // Lower case and blanks around the ranges are fine.
  EXPECT_TRUE(ReadProfile(store.str(), {" " + good + " ", " PROFILE ", " c6:cv6 ", " b7:b206 "}));
  // The same file name that works with a Feed Store needs one: a name that is not a full path asks
  // for the folder before any file is looked for.
  EXPECT_EQ(ReadProfile("", {good, "PROFILE", "C6:CV6", "B7:B206"}).error().Text,
            "Please Select a Feed Store Folder from Home Menu First");
  for (const std::string& name : {std::string("damaged.xlsx"), std::string("sub/inner.xlsx"), std::string("")}) {
    auto s = ProfileSheets(store.str(), name);
    ASSERT_FALSE(s) << name;
    // Nine characters are enough to tell the two messages apart: a blank path asks for a file,
    // while the other names fail on opening.
    EXPECT_EQ(s.error().Text.substr(0, 9), name.empty() ? "Please Se" : "The file ") << name;
  }
}

}  // namespace
}  // namespace zarn::store
