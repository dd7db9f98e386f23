// Workbooks that other programs wrote (src/xlsx/testdata, made by
// scripts/make_xlsx_fixtures.sh), read whole and compared with the files
// beside each: NAME.sheets, NAME.names and NAME.N.cells (the Nth sheet), in
// the output formats of `zarn-xlsx sheets`, `names` and `cells`.
//
// The expectations hold stored values, as the reader promises, not what a
// number format makes of them: LibreOffice stores the result of =1<2 in
// lo/book.xlsx (Formulas!A7) as the number 1 with a boolean format, so it
// reads as a number although a spreadsheet shows TRUE; a plain TRUE it
// stores as a boolean (Numbers!B16).
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "xlsx/cells.h"
#include "xlsx/reader.h"

namespace zarn::xlsx {
namespace {

namespace fs = std::filesystem;

const fs::path kData = fs::path(ZARN_SOURCE_DIR) / "src" / "xlsx" / "testdata";

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  EXPECT_TRUE(in.good()) << "missing " << p;
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t nl = text.find('\n', at);
    out.push_back(text.substr(at, nl - at));
    at = nl == std::string::npos ? text.size() : nl + 1;
  }
  return out;
}

// The line format of zarn-xlsx cells: REF<TAB>KIND<TAB>TEXT, tabs and line
// breaks of the text written as \t, \n and \r.
std::string listing(const Sheet& sh) {
  static const char* const kKinds[] = {"blank", "number", "text", "bool", "error"};
  std::string out;
  for (const auto& [key, v] : sh.cells) {
    out += ColLetters(static_cast<std::int64_t>(key & 0xFFFF)) + std::to_string(key >> 16) + '\t';
    out += kKinds[static_cast<int>(v.kind)];
    out += '\t';
    for (char c : Text(v)) {
      if (c == '\t')
        out += "\\t";
      else if (c == '\n')
        out += "\\n";
      else if (c == '\r')
        out += "\\r";
      else
        out += c;
    }
    out += '\n';
  }
  return out;
}

std::string namesListing(const Workbook& wb) {
  std::string out;
  for (const auto& [name, formula] : wb.DefinedNames) out += name + '\t' + formula + '\n';
  return out;
}

// Every workbook under testdata, as a path without ".xlsx".
std::vector<fs::path> fixtures() {
  std::vector<fs::path> out;
  for (const auto& e : fs::recursive_directory_iterator(kData))
    if (e.path().extension() == ".xlsx") out.push_back(e.path().parent_path() / e.path().stem());
  std::sort(out.begin(), out.end());
  return out;
}

TEST(Fixtures, EveryWorkbookReadsAsExpected) {
  const std::vector<fs::path> all = fixtures();
  // The LibreOffice workbooks and the hand-made one at least.
  ASSERT_GE(all.size(), 3u);
  for (const fs::path& base : all) {
    SCOPED_TRACE(base.string());
    auto wb = Open(base.string() + ".xlsx");
    ASSERT_TRUE(wb.has_value()) << wb.error().Text;
    EXPECT_EQ(wb->SheetNames, lines(slurp(base.string() + ".sheets")));
    EXPECT_EQ(namesListing(*wb), slurp(base.string() + ".names"));
    ASSERT_FALSE(wb->SheetNames.empty());
    for (std::size_t i = 0; i < wb->SheetNames.size(); ++i) {
      const std::string& name = wb->SheetNames[i];
      auto sh = SheetNamed(*wb, name);
      ASSERT_TRUE(sh.has_value()) << name << ": " << sh.error().Text;
      EXPECT_EQ(listing(**sh), slurp(base.string() + "." + std::to_string(i + 1) + ".cells")) << name;
    }
  }
}

// The general format shows 15 digits; these cells must read to the exact
// double their file holds.
TEST(Fixtures, NumbersReadExactly) {
  struct Case {
    const char* book;
    const char* sheet;
    const char* ref;
    double want;
  } cases[] = {
      {"hand/inline", "Inline", "A4", 0.30000000000000004},
      {"hand/inline", "Inline", "B4", 1.0000000000000002},
      {"hand/inline", "Inline", "C4", -2.2250738585072014e-308},
      {"hand/inline", "Inline", "D4", 9007199254740991.0},
      {"lo/book", "Numbers", "B6", -2.5e17},  // written "-2.5E+017"
      {"lo/book", "Numbers", "B7", 1e-300},
      {"lo/book", "Numbers", "B8", -2.2250738585072e-308},
      {"lo/book", "Numbers", "C15", 25569.75},  // 1970-01-01 18:00
      {"lo/book", "Numbers", "B16", 1},         // TRUE
      {"lo/book", "Formulas", "A12", 0.4},
      {"lo/prices", "Ingredients", "B5", 937.75},
  };
  for (const auto& c : cases) {
    auto wb = Open((kData / (std::string(c.book) + ".xlsx")).string());
    ASSERT_TRUE(wb.has_value()) << c.book << ": " << wb.error().Text;
    auto sh = SheetNamed(*wb, c.sheet);
    ASSERT_TRUE(sh.has_value()) << c.book << ": " << sh.error().Text;
    EXPECT_EQ(Float(At(**sh, c.ref)), c.want) << c.book << " " << c.sheet << "!" << c.ref;
  }
}

}  // namespace
}  // namespace zarn::xlsx
