/*
 * Checks template loading, workbook building and file writing by looking at the results from
 * outside. Most build tests use a tiny template held in memory: formFiles makes the files, form
 * parses them, build makes the workbook and part takes one XML part out of it to compare with
 * expected text. Some tests also open the workbook with the program's own reader, to show that
 * values survive the trip. The file tests work in a temporary folder of their own, and the last
 * tests load the templates carried in the program. The protection password is shared by the whole
 * process, so a test that changes it must put it back.
 */
#include "xlsx/template.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "base/crypto.h"
#include "xlsx/cells.h"
#include "xlsx/protect.h"
#include "xlsx/reader.h"
#include "xlsx/zip.h"

namespace zarn::xlsx::form {
namespace {

namespace fs = std::filesystem;

// A small form: three columns, four template rows; row 2 is its data row.
constexpr std::string_view kCells = R"({
  "rows": {"1": "spans=\"1:3\" ht=\"20\" customHeight=\"1\"", "2": "spans=\"1:3\"", "3": "spans=\"1:3\"",
           "4": "spans=\"1:3\" ht=\"9\"", "x": "spans=\"1:1\""},
  "styles": {"A1": 1, "B1": 2, "A2": 3, "B2": 4, "C2": 0, "A3": 3, "B3": 4, "ZZZZ9": 7}
})";

// The entries only view their text: the literals live on, but a cells argument must outlive the
// returned files.
std::vector<EmbeddedFile> formFiles(std::string_view cells = kCells, bool drawing = true) {
  std::vector<EmbeddedFile> files = {
      {"f/cells.json", cells},
      {"f/sheet_head.xml", "<?xml version=\"1.0\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/"
                           "spreadsheetml/2006/main\">@@DIMENSION@@"},
      {"f/sheet_tail.xml", "@@PROTECTION@@</worksheet>"},
      {"f/styles.xml", "<styleSheet><numFmt formatCode=\"0.0 &quot;@@CURRENCY@@&quot;\"/>"
                       "<numFmt formatCode=\"0 &quot;@@CURRENCY@@&quot;\"/></styleSheet>"},
      {"f/theme1.xml", "<theme/>"},
  };
  if (drawing) files.push_back({"f/drawing1.xml", "<wsDr/>"});
  // parseTemplate finds files by binary search, so the names must be in order; the drawing was
  // appended at the end.
  std::sort(files.begin(), files.end(), [](auto& a, auto& b) { return a.Name < b.Name; });
  return files;
}

// The files vector ends with this function. The Template can be returned because parseTemplate
// copied the bytes into it.
Template form() {
  auto files = formFiles();
  auto t = parseTemplate(files, "f");
  EXPECT_TRUE(t.has_value()) << t.error().Text;
  return *t;
}

std::string build(const Template& t, const Sheet& cells, std::string_view currency = "Rs") {
  // The name holds an ampersand so that escaping is exercised in each build. The numbers are 3
  // columns, 4 template rows and style row 2, matching kCells.
  auto bytes = buildBook(t, "Form & Co", 3, 4, 2, cells, currency);
  EXPECT_TRUE(bytes.has_value()) << bytes.error().Text;
  return bytes ? *bytes : std::string();
}

std::string part(const std::string& book, std::string_view name) {
  auto zip = OpenZip(book);
  EXPECT_TRUE(zip.has_value());
  auto bytes = ReadEntry(*zip, name);
  // The marker text stands for an absent entry, so a later search for expected XML fails and
  // prints it.
  return bytes ? *bytes : std::string("(missing)");
}

// The fallback text has 12 characters, so it cannot pass for a 16-byte salt in the size check.
std::string base64Decode(std::string_view in) { return Unbase64(in).value_or("(not base64)"); }

// Plain text search, enough for XML whose layout is known. The blank before the name keeps it from
// matching the end of a longer attribute name.
std::string attr(const std::string& xml, std::string_view element, std::string_view name) {
  auto at = xml.find("<" + std::string(element) + " ");
  if (at == std::string::npos) return "(no element)";
  auto a = xml.find(" " + std::string(name) + "=\"", at);
  if (a == std::string::npos) return "(no attribute)";
  // Steps over the blank, the equals sign and the opening quote: for saltValue that is 9 + 3 = 12
  // characters, which lands on the first character of the value.
  a += name.size() + 3;
  return xml.substr(a, xml.find('"', a) - a);
}

TEST(TemplateLoad, EveryFileButTheDrawingIsNeeded) {
  for (std::string_view missing : {"cells.json", "sheet_head.xml", "sheet_tail.xml", "styles.xml", "theme1.xml"}) {
    auto files = formFiles();
    // Erasing keeps the remaining files in order, so the lookup still works and only the one name
    // is missing.
    std::erase_if(files, [&](const EmbeddedFile& f) { return f.Name == "f/" + std::string(missing); });
    auto t = parseTemplate(files, "f");
    ASSERT_FALSE(t.has_value()) << missing;
    EXPECT_TRUE(t.error().Is(ErrorKind::kNotFound));
    EXPECT_NE(t.error().Text.find(missing), std::string::npos) << t.error().Text;
  }
  auto files = formFiles(kCells, false);
  auto t = parseTemplate(files, "f");
  ASSERT_TRUE(t.has_value());
  EXPECT_TRUE(t->drawing.empty());
  // The files lie under "f", so a load from "g" already fails at the first file it needs.
  EXPECT_FALSE(parseTemplate(files, "g").has_value());
}

TEST(TemplateLoad, CellsJsonIsDecodedAndCheckedAndBadReferencesSkipped) {
  Template t = form();
  EXPECT_EQ(t.rowAttrs.size(), 4u);  // "x" is no row
  EXPECT_EQ(t.rowAttrs.at(1), "spans=\"1:3\" ht=\"20\" customHeight=\"1\"");
  // Eight styles are given and seven stay. C2 counts although its format is 0: the map records
  // that the cell exists, not only formats above 0.
  EXPECT_EQ(t.style.size(), 7u);  // ZZZZ9 lies beyond the last column of a sheet
  EXPECT_EQ(t.style.at({2, 2}), 4);

  // The cases are broken JSON, valid JSON that is no object, containers of the wrong type, and
  // values that are no text or no whole number from 0 up. Each must fail the load, unlike a bad
  // key, which is skipped.
  for (std::string_view bad : {"not json", "[1]", R"({"rows": [1]})", R"({"rows": {"1": 5}})",
                               R"({"styles": {"A1": "3"}})", R"({"styles": {"A1": -1}})",
                               R"({"styles": {"A1": 1.5}})", R"({"styles": 3})"}) {
    auto files = formFiles(bad);
    auto t2 = parseTemplate(files, "f");
    ASSERT_FALSE(t2.has_value()) << bad;
    EXPECT_NE(t2.error().Text.find("cells.json"), std::string::npos) << t2.error().Text;
  }
}

// The form has 4 rows, so row 75 lies below it and borrows from row 2. D75 is in column 4, past
// the last column 3, and must vanish.
TEST(TemplateBuild, RowsBelowTheFormTakeTheStyleRowsFormats) {
  Template t = form();
  Sheet cells;
  set(cells, "A75", NumberCell(1.5));
  set(cells, "C75", TextCell("x"));
  set(cells, "D75", TextCell("beyond the last column"));
  set(cells, "B80", Value{});  // blank, unformatted: no cell, but the table reaches row 80
  std::string sheet = part(build(t, cells), "xl/worksheets/sheet1.xml");

  // Column 3 is C, and row 80 comes from the blank B80, since the last row is taken from the
  // table's highest key whatever its value.
  EXPECT_NE(sheet.find("<dimension ref=\"A1:C80\"/>"), std::string::npos) << sheet;
  // No mark may be left over, neither the dimension's nor the protection's.
  EXPECT_EQ(sheet.find("@@"), std::string::npos);
  // Row 75: A and C hold values; A takes row 2's format 3, C's format in row 2 is 0 (no s).
  EXPECT_NE(sheet.find("<row r=\"75\" spans=\"1:3\"><c r=\"A75\" s=\"3\"><v>1.5</v></c>"
                       "<c r=\"C75\" t=\"s\"><v>0</v></c></row>"),
            std::string::npos)
      << sheet;
  EXPECT_EQ(sheet.find("D75"), std::string::npos);
  // Blank values count for the dimension but do not create a row element.
  EXPECT_EQ(sheet.find("r=\"80\""), std::string::npos);
  // Row 4 has attributes but no cell: an empty row element.
  EXPECT_NE(sheet.find("<row r=\"4\" spans=\"1:3\" ht=\"9\"/>"), std::string::npos);
  // Formatted empty cells keep their format; C2 (format 0) is written without one.
  EXPECT_NE(sheet.find("<row r=\"2\" spans=\"1:3\"><c r=\"A2\" s=\"3\"/><c r=\"B2\" s=\"4\"/><c r=\"C2\"/></row>"),
            std::string::npos)
      << sheet;
}

// Covers each way a value is written: repeated text, text with an edge blank, text to be escaped,
// an error, a number that is not finite, and numbers that must keep their exact value.
TEST(TemplateBuild, ValuesByKindAndSharedStrings) {
  Template t = form();
  Sheet cells;
  set(cells, "A1", TextCell("same"));
  set(cells, "B1", TextCell(" x"));
  set(cells, "C1", TextCell("same"));
  set(cells, "A2", TextCell("a<b & \"c\"\x01"));
  set(cells, "B2", ErrorCell("#DIV/0!"));
  set(cells, "C2", NumberCell(std::nan("")));
  set(cells, "A3", NumberCell(0.1));
  set(cells, "B3", NumberCell(-2.5e-300));
  std::string book = build(t, cells);
  std::string sheet = part(book, "xl/worksheets/sheet1.xml");
  std::string sst = part(book, "xl/sharedStrings.xml");

  // Four cells hold text, but "same" occurs twice, so three strings remain.
  EXPECT_NE(sst.find("count=\"3\" uniqueCount=\"3\""), std::string::npos) << sst;
  // Strings stand in order of first use, row by row. Only the one with a leading blank asks for
  // its space to be kept, and the control character, which XML 1.0 does not allow, is gone.
  EXPECT_NE(sst.find("<si><t>same</t></si><si><t xml:space=\"preserve\"> x</t></si>"
                     "<si><t>a&lt;b &amp; &quot;c&quot;</t></si>"),
            std::string::npos)
      << sst;
  // C1 points to index 0, the entry that A1 created.
  EXPECT_NE(sheet.find("<c r=\"C1\" t=\"s\"><v>0</v></c>"), std::string::npos);
  EXPECT_NE(sheet.find("<c r=\"B2\" s=\"4\" t=\"e\"><v>#DIV/0!</v></c>"), std::string::npos);
  // NaN was set as a number and comes out as an error cell. C2 has format 0, so there is no s
  // attribute.
  EXPECT_NE(sheet.find("<c r=\"C2\" t=\"e\"><v>#NUM!</v></c>"), std::string::npos) << sheet;

  // Our own reader sees what was written.
  auto wb = OpenBytes(book);
  ASSERT_TRUE(wb.has_value()) << wb.error().Text;
  // The reader gives the name back unescaped, so the ampersand was escaped exactly once.
  ASSERT_EQ(wb->SheetNames, std::vector<std::string>{"Form & Co"});
  auto s = SheetNamed(*wb, "Form & Co");
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ(xlsx::Text(At(**s, "C1")), "same");
  EXPECT_EQ(xlsx::Text(At(**s, "B1")), " x");
  // The qualified name picks the reader's own Kind; inside this namespace plain Kind is the
  // form's.
  EXPECT_EQ(At(**s, "B2").kind, xlsx::Kind::kError);
  // Compared without tolerance: the number text must be long enough to give back the same double.
  EXPECT_EQ(At(**s, "A3").Num, 0.1);
  EXPECT_EQ(At(**s, "B3").Num, -2.5e-300);
}

// Blanks and double quotes are removed, an empty result falls back to "Rs", and the rest is
// escaped. In the fifth case the blanks meet only once the quote between them is gone.
TEST(TemplateBuild, CurrencySymbol) {
  Template t = form();
  struct Case {
    std::string_view currency, formats;
  } cases[] = {
      {"Rs", "0.0 &quot;Rs&quot;"},
      {"  $ ", "0.0 &quot;$&quot;"},
      {"\"€\"", "0.0 &quot;€&quot;"},
      {"", "0.0 &quot;Rs&quot;"},
      {" \" ", "0.0 &quot;Rs&quot;"},
      {"<R>", "0.0 &quot;&lt;R&gt;&quot;"},
  };
  for (const Case& c : cases) {
    std::string styles = part(build(t, Sheet{}, c.currency), "xl/styles.xml");
    // Looks at the first of the two formats; the next check catches a second one left unreplaced.
    EXPECT_NE(styles.find(c.formats), std::string::npos) << c.currency << ": " << styles;
    EXPECT_EQ(styles.find("@@CURRENCY@@"), std::string::npos) << "every placeholder is replaced";
  }
}

// Takes the salt out of each protection, hashes the password again with it and expects the stored
// hash. Two builds are made so that salts are compared between workbooks as well as within one.
TEST(TemplateBuild, BothProtectionsVerifyTheirPasswordWithTheirOwnSalt) {
  Template t = form();
  SetProtectionPassword("12345678");
  std::string one = build(t, Sheet{});
  std::string two = build(t, Sheet{});
  // Restored right after the builds, before any check, so that later tests in this process get the
  // default again.
  SetProtectionPassword(std::string(kDefaultProtectionPassword));

  std::vector<std::string> salts;
  for (const std::string& book : {one, two}) {
    std::string sheet = part(book, "xl/worksheets/sheet1.xml");
    std::string wb = part(book, "xl/workbook.xml");
    std::string sheetSalt = attr(sheet, "sheetProtection", "saltValue");
    std::string bookSalt = attr(wb, "workbookProtection", "workbookSaltValue");
    EXPECT_EQ(base64Decode(sheetSalt).size(), 16u);
    // Written as a literal instead of kSpinCount, so a change of the constant shows up here.
    EXPECT_EQ(attr(sheet, "sheetProtection", "spinCount"), "100000");
    EXPECT_EQ(attr(wb, "workbookProtection", "workbookSpinCount"), "100000");
    EXPECT_EQ(attr(sheet, "sheetProtection", "hashValue"),
              passwordHash("12345678", base64Decode(sheetSalt), kSpinCount));
    EXPECT_EQ(attr(wb, "workbookProtection", "workbookHashValue"),
              passwordHash("12345678", base64Decode(bookSalt), kSpinCount));
    salts.push_back(sheetSalt);
    salts.push_back(bookSalt);
  }
  std::sort(salts.begin(), salts.end());
  // unique returns the end only if no two neighbours are equal; after sorting that means all four
  // salts differ.
  EXPECT_EQ(std::unique(salts.begin(), salts.end()), salts.end()) << "every protection has its own salt";
}

TEST(TemplateBuild, PackagePartsInOrderAndTheDrawingOnlyWhenThereIsOne) {
  Template t = form();
  // The exact order in which buildBook adds the parts. The drawing's two entries stand last, which
  // the second half of the test relies on.
  std::vector<std::string> withDrawing = {
      "[Content_Types].xml", "_rels/.rels",           "docProps/app.xml",
      "docProps/core.xml",   "xl/workbook.xml",       "xl/_rels/workbook.xml.rels",
      "xl/styles.xml",       "xl/theme/theme1.xml",   "xl/sharedStrings.xml",
      "xl/worksheets/sheet1.xml", "xl/worksheets/_rels/sheet1.xml.rels", "xl/drawings/drawing1.xml"};
  auto names = [](const std::string& book) {
    std::vector<std::string> out;
    auto zip = OpenZip(book);
    EXPECT_TRUE(zip.has_value());
    out = Entries(*zip);
    return out;
  };
  std::string book = build(t, Sheet{});
  EXPECT_EQ(names(book), withDrawing);
  EXPECT_NE(part(book, "[Content_Types].xml").find("/xl/drawings/drawing1.xml"), std::string::npos);
  EXPECT_NE(part(book, "docProps/app.xml").find("<vt:lpstr>Form &amp; Co</vt:lpstr>"), std::string::npos);
  EXPECT_NE(part(book, "xl/workbook.xml").find("<sheet name=\"Form &amp; Co\" sheetId=\"1\" r:id=\"rId1\"/>"),
            std::string::npos);

  // An empty string is how a template says that it has no drawing, the same state a missing
  // drawing1.xml leaves.
  t.drawing.clear();
  book = build(t, Sheet{});
  // Drops the sheet's relationships and the drawing, 12 names to 10. The relationships go too
  // because they hold nothing but the link to the drawing.
  withDrawing.resize(withDrawing.size() - 2);
  EXPECT_EQ(names(book), withDrawing);
  EXPECT_EQ(part(book, "[Content_Types].xml").find("drawing"), std::string::npos);
}

// The checks run in a child process, so the abort does not end the test run. A0 fails because rows
// begin at 1, and XFE is one column past XFD, the last of a sheet.
TEST(TemplateBuildDeathTest, ABadReferenceStopsTheProgram) {
  Sheet cells;
  EXPECT_DEATH(set(cells, "A0", NumberCell(1)), "ration: bad cell A0");
  EXPECT_DEATH(set(cells, "XFE1", NumberCell(1)), "ration: bad cell XFE1");
}

// Gives each test an empty folder named after it and removes it afterwards.
class WriteFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("zarn-writefile-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A folder left by an interrupted run would add names to the listings, so it goes first.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    // A test may end with write permission taken from the folder; without giving it back, the
    // files inside could not be removed.
    fs::permissions(dir_, fs::perms::owner_all);
    fs::remove_all(dir_);
  }
  // Sorted because a directory iterator gives names in no fixed order.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir_)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
  // Opened in binary mode, so line ends are not translated and the bytes compare exactly.
  static std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  fs::path dir_;
};

// The second write meets an existing file and must replace it whole. The listing then shows that
// no helper file stays beside the target.
TEST_F(WriteFileTest, ReplacesTheTargetAndLeavesNothingElse) {
  std::string target = (dir_ / "ration.xlsx").string();
  ASSERT_TRUE(writeFile(target, "first").has_value());
  ASSERT_TRUE(writeFile(target, "second, longer").has_value());
  EXPECT_EQ(slurp(target), "second, longer");
  EXPECT_EQ(names(), std::vector<std::string>{"ration.xlsx"});
}

// Three ways to fail: a target that cannot be replaced, a parent folder that does not exist and a
// folder without write permission. After the first and third, the old content is compared as well.
TEST_F(WriteFileTest, AFailedWriteLeavesTheOldFileAndNoTemporary) {
  // The target is a folder holding a file: the rename cannot replace it.
  fs::create_directories(dir_ / "busy.xlsx");
  std::ofstream(dir_ / "busy.xlsx" / "inside") << "keep";
  EXPECT_FALSE(writeFile((dir_ / "busy.xlsx").string(), "new").has_value());
  EXPECT_EQ(names(), std::vector<std::string>{"busy.xlsx"});
  EXPECT_EQ(slurp(dir_ / "busy.xlsx" / "inside"), "keep");

  // A folder that does not exist.
  EXPECT_FALSE(writeFile((dir_ / "none" / "r.xlsx").string(), "new").has_value());

  // A folder that cannot be written (only where permissions bind this user).
  std::ofstream(dir_ / "old.xlsx") << "old";
  fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
  // Permission bits do not bind some users, such as root, so a trial file shows whether they do
  // here. If it opens, the write would succeed too and the check is skipped.
  bool binding = !std::ofstream(dir_ / "probe").is_open();
  if (binding) {
    EXPECT_FALSE(writeFile((dir_ / "old.xlsx").string(), "new").has_value());
    EXPECT_EQ(slurp(dir_ / "old.xlsx"), "old");
  }
  // Write permission has to return before the trial file can be removed. Removing it is harmless
  // when it was not created.
  fs::permissions(dir_, fs::perms::owner_all);
  fs::remove(dir_ / "probe");
  EXPECT_EQ(names(), (std::vector<std::string>{"busy.xlsx", "old.xlsx"}));
}

}  // namespace
}  // namespace zarn::xlsx::form

namespace zarn::xlsx::form {
namespace {

// Checks what buildBook takes for granted about the carried templates: attributes for each row of
// the form, a format in each column of the style row, and the marks in their places.
TEST(CarriedTemplates, LoadOnceAndHoldEveryRowOfTheirForm) {
  for (const Layout* l : {&kRationLayout, &kAnalysisLayout}) {
    auto t = loadTemplateDir(l->dir);
    ASSERT_TRUE(t.has_value()) << l->dir << ": " << t.error().Text;
    auto again = loadTemplateDir(l->dir);
    ASSERT_TRUE(again.has_value());
    // Compares the pointers, not the contents: the second call must return the very object the
    // first one stored.
    EXPECT_EQ(*t, *again) << "kept for the life of the process";
    for (std::int64_t r = 1; r <= l->rows; ++r) EXPECT_TRUE((*t)->rowAttrs.contains(r)) << l->dir << " row " << r;
    // A column without a format here would leave the values of rows below the form unformatted.
    for (std::int64_t c = 1; c <= l->lastCol; ++c)
      EXPECT_TRUE((*t)->style.contains({l->styleRow, c})) << l->dir << " column " << c << " of the style row";
    // Replacing a mark that is not there changes nothing and gives no error, so a lost mark would
    // otherwise go unnoticed.
    EXPECT_NE((*t)->head.find("@@DIMENSION@@"), std::string::npos);
    EXPECT_NE((*t)->tail.find("@@PROTECTION@@"), std::string::npos);
    EXPECT_NE((*t)->styles.find("@@CURRENCY@@"), std::string::npos);
  }
  EXPECT_FALSE((*loadTemplateDir("template"))->drawing.empty());
  EXPECT_TRUE((*loadTemplateDir("template_an"))->drawing.empty());
  EXPECT_FALSE((*loadTemplateDir("template_an"))->head.starts_with("<?xml"));
  // Asked twice to show that a failed load leaves nothing in the cache that a second call could
  // return.
  for (int i = 0; i < 2; ++i) EXPECT_FALSE(loadTemplateDir("no_such_form").has_value());
}

// A ration form with a row below the form (as overflow rows are written):
// our reader sees the values, the row takes row 9's formats, and the parts
// of the worksheet stand in the order a spreadsheet program expects.
TEST(CarriedTemplates, ARationFormReadsBackWithRowsBelowTheForm) {
  Sheet cells;
  set(cells, "E1", TextCell("PRZARNSHEET"));
  set(cells, "B2", TextCell("Broiler Starter"));
  set(cells, "H2", NumberCell(50));
  set(cells, "H3", ErrorCell("#DIV/0!"));
  set(cells, "A8", NumberCell(1));
  set(cells, "C8", NumberCell(23.075));
  set(cells, "A72", NumberCell(51));
  set(cells, "K72", NumberCell(31));
  // The ration layout has 68 rows, so the values in row 72 lie below the form.
  auto book = buildForm(kRationLayout, cells, "€");
  ASSERT_TRUE(book.has_value()) << book.error().Text;

  auto wb = OpenBytes(*book);
  ASSERT_TRUE(wb.has_value()) << wb.error().Text;
  auto s = SheetNamed(*wb, "Formula");
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ(xlsx::Text(At(**s, "E1")), "PRZARNSHEET");
  EXPECT_EQ(xlsx::Text(At(**s, "B2")), "Broiler Starter");
  EXPECT_EQ(At(**s, "H3").kind, xlsx::Kind::kError);
  EXPECT_EQ(At(**s, "C8").Num, 23.075);
  EXPECT_EQ(At(**s, "K72").Num, 31);

  std::string sheet = *ReadFile(*wb, "xl/worksheets/sheet1.xml");
  // The last column is 23, which is W, and the last row comes from the values in row 72.
  EXPECT_NE(sheet.find("<dimension ref=\"A1:W72\"/>"), std::string::npos);
  EXPECT_NE(sheet.find("</sheetData><sheetProtection "), std::string::npos);
  const Template& t = **loadTemplateDir("template");
  for (std::string_view col : {"A", "K"}) {
    auto at = ParseRef(std::string(col) + "9");
    // The expected format is read from the template, not written as a number, so a redrawn
    // template does not break the test. It does need formats other than 0 in A9 and K9, because
    // format 0 is written without an s attribute.
    std::string want = "<c r=\"" + std::string(col) + "72\" s=\"" + std::to_string(t.style.at({9, at->col})) + "\">";
    EXPECT_NE(sheet.find(want), std::string::npos) << want;
  }
  EXPECT_NE(ReadFile(*wb, "xl/styles.xml")->find("&quot;€&quot;"), std::string::npos);
  EXPECT_TRUE(HasFile(*wb, "xl/drawings/drawing1.xml"));
}

}  // namespace
}  // namespace zarn::xlsx::form
