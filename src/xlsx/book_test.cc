/*
 * Checks the workbook writer from two sides: the XML it puts into the package and what it leaves
 * on disk. The Book tests build in memory, reopen the bytes with the zip reader through built and
 * part, and compare exact text, so a change in the markup shows up here even if spreadsheet
 * programs would accept it. The WriteBookTest cases work in a temporary folder of their own and
 * look at existing files, refused folders and leftovers. One of them also covers Open on paths
 * that are not regular files.
 */
#include "xlsx/book.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "base/crypto.h"
#include "platform/platform.h"
#include "xlsx/reader.h"
#include "xlsx/zip.h"

namespace zarn::xlsx {
namespace {

namespace fs = std::filesystem;

// The parts of a built workbook, read back through the package reader.
ZipReader built(const std::vector<BookSheet>& sheets) {
  auto bytes = BuildBook(sheets);
  EXPECT_TRUE(bytes.has_value()) << bytes.error().Text;
  auto zip = OpenZip(bytes.value_or(""));
  EXPECT_TRUE(zip.has_value()) << zip.error().Text;
  // A failed build or open has already been recorded by EXPECT_TRUE, which lets the helper go on
  // and return an empty reader. An ASSERT cannot be used in a function that returns a value.
  return zip ? std::move(*zip) : ZipReader{};
}

std::string part(const ZipReader& zip, std::string_view name) {
  auto p = ReadEntry(zip, name);
  EXPECT_TRUE(p.has_value()) << name;
  return p.value_or("");
}

// The worksheet part from <sheetData> (or <cols>) to its end.
std::string body(const std::string& sheet) {
  // The widths stand before the cell data, so they are looked for first; starting at sheetData
  // would leave them out of the comparison.
  auto at = sheet.find("<cols>");
  if (at == std::string::npos) at = sheet.find("<sheetData");
  return sheet.substr(at);
}

// Uses two sheets so that the numbering shows: the sheets take rId1 and rId2, which leaves rId3
// for the styles. The first name holds an ampersand and angle brackets to prove that names are
// escaped.
TEST(Book, PartsInOrderAndOneSheetPerEntry) {
  BookSheet a{"Prices & <costs>", {}, {}}, b{"Second", {}, {}};
  ZipReader zip = built({a, b});
  EXPECT_EQ(Entries(zip), (std::vector<std::string>{"[Content_Types].xml", "_rels/.rels", "xl/workbook.xml",
                                                     "xl/_rels/workbook.xml.rels", "xl/styles.xml",
                                                     "xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml"}));
  std::string wb = part(zip, "xl/workbook.xml");
  EXPECT_NE(wb.find("<sheet name=\"Prices &amp; &lt;costs&gt;\" sheetId=\"1\" r:id=\"rId1\"/>"), std::string::npos);
  EXPECT_NE(wb.find("<sheet name=\"Second\" sheetId=\"2\" r:id=\"rId2\"/>"), std::string::npos);
  std::string rels = part(zip, "xl/_rels/workbook.xml.rels");
  EXPECT_NE(rels.find("Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\""),
            std::string::npos);
  EXPECT_NE(part(zip, "[Content_Types].xml").find("/xl/worksheets/sheet2.xml"), std::string::npos);
  for (std::string name : Entries(zip))
    EXPECT_TRUE(part(zip, name).starts_with(
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"))
        << name;
}

// The third case lists its cells out of order and expects row 2, then 5, then 12, with column 1
// before column 28, which is AB. Its text loses the control character but keeps the line break,
// and the empty value in row 5 leaves a row without cells.
TEST(Book, SheetData) {
  struct Case {
    const char* name;
    BookSheet sheet;
    std::string want;  // from <cols> or <sheetData>
  } cases[] = {
      {"empty", {"S", {}, {}}, "<sheetData></sheetData></worksheet>"},
      {"widths",
       {"S", {}, {{1, 10}, {3, 30}}},
       "<cols><col min=\"1\" max=\"1\" width=\"10.7109375\" customWidth=\"1\"/>"
       "<col min=\"3\" max=\"3\" width=\"30.7109375\" customWidth=\"1\"/></cols><sheetData></sheetData></worksheet>"},
      {"kinds in row and column order",
       {"S",
        {{{12, 3}, 0.1},
         {{2, 28}, std::int64_t{42}},
         {{2, 1}, std::string("a\nb\x01<c>")},
         {{5, 2}, std::monostate{}}},
        {}},
       "<sheetData><row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t xml:space=\"preserve\">a\nb&lt;c&gt;</t></is></c>"
       "<c r=\"AB2\"><v>42</v></c></row><row r=\"5\"></row>"
       "<row r=\"12\"><c r=\"C12\"><v>0.10000000000000001</v></c></row></sheetData></worksheet>"},
  };
  for (const auto& c : cases) {
    ZipReader zip = built({c.sheet});
    EXPECT_EQ(body(part(zip, "xl/worksheets/sheet1.xml")), c.want) << c.name;
  }
}

TEST(Book, CellsOutsideAWorksheetAreRefused) {
  // One step outside each edge: row 0, column 0, the row after 1048576 and the column after 16384.
  for (auto at : {std::pair<std::int64_t, std::int64_t>{0, 1}, {1, 0}, {1048577, 1}, {1, 16385}}) {
    BookSheet s{"S", {{at, 1.0}}, {}};
    EXPECT_FALSE(BuildBook({s}).has_value()) << at.first << "," << at.second;
  }
}

// Gives each test a fresh folder with a random name, so that runs side by side do not meet, and
// one sheet with a single text cell to write.
class WriteBookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("zarn-book-" + RandomHex(4).value_or("x"));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    // Write permission comes back first, because a test may have taken it away and the files
    // inside could then not be removed. The error codes keep a failed cleanup from throwing.
    fs::permissions(dir_, fs::perms::owner_all, ec);
    fs::remove_all(dir_, ec);
  }
  fs::path dir_;
  std::vector<BookSheet> sheets_{{"S", {{{1, 1}, std::string("x")}}, {}}};
};

TEST_F(WriteBookTest, CreatesANewFileOnly) {
  std::string path = (dir_ / "new.xlsx").string();
  ASSERT_TRUE(WriteBook(path, sheets_).has_value());
  auto bytes = platform::ReadFile(path);
  ASSERT_TRUE(bytes.has_value());
  EXPECT_TRUE(OpenZip(*bytes).has_value());
  // A file that is there already stays as it was.
  std::ofstream(dir_ / "old.xlsx") << "keep me";
  // Both the error kind and the file's content are checked: a refusal that came after truncating
  // the file would still report kExists.
  auto again = WriteBook((dir_ / "old.xlsx").string(), sheets_);
  ASSERT_FALSE(again.has_value());
  EXPECT_TRUE(again.error().Is(ErrorKind::kExists)) << again.error().Text;
  std::ifstream in(dir_ / "old.xlsx");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep me");
  // A folder in the way, and a folder that is missing.
  fs::create_directories(dir_ / "folder.xlsx");
  EXPECT_FALSE(WriteBook((dir_ / "folder.xlsx").string(), sheets_).has_value());
  EXPECT_FALSE(WriteBook((dir_ / "missing" / "a.xlsx").string(), sheets_).has_value());
  EXPECT_FALSE(fs::exists(dir_ / "missing"));
  // Neither a refusal nor a failure leaves a temporary file behind.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
  // Directory iteration has no fixed order, so the names are sorted before the comparison. The
  // exact list also catches a leftover temporary file under whatever name.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"folder.xlsx", "new.xlsx", "old.xlsx"}));
}

#ifndef _WIN32
// Open has to look at the kind of file before it reads. If it did not, this test would hang rather
// than fail, since nobody writes to the pipe and the devices supply bytes without end.
TEST_F(WriteBookTest, OpenRefusesWhatIsNoFileAtOnce) {
  // A pipe would hold the reader until someone writes to it; a device never ends.
  const std::string fifo = (dir_ / "pipe.xlsx").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {fifo, std::string("/dev/zero"), std::string("/dev/urandom")}) {
    auto wb = Open(path);
    ASSERT_FALSE(wb.has_value()) << path;
    EXPECT_NE(wb.error().Text.find("not a regular file"), std::string::npos) << wb.error().Text;
  }
}
#endif

TEST_F(WriteBookTest, AFolderThatRefusesChangesLeavesNoFile) {
  fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
  // Permission bits do not hold back a superuser, so the write would succeed and the test would
  // prove nothing. TearDown still runs after a skip and restores the folder.
  if (platform::FolderWritable(dir_.string())) GTEST_SKIP() << "this user may write anywhere";
  EXPECT_FALSE(WriteBook((dir_ / "a.xlsx").string(), sheets_).has_value());
  fs::permissions(dir_, fs::perms::owner_all);
  EXPECT_TRUE(fs::is_empty(dir_));
}

}  // namespace
}  // namespace zarn::xlsx
