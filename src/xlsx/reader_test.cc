/*
 * Builds small workbook packages in memory from part names and XML, opens them with OpenBytes and
 * checks names, cell values, path resolution and error texts. The helper package zips the parts,
 * standard supplies a common set that some tests alter by position, and open unwraps the result or
 * records a failure. The XML constants depend on each other: relationship ids, shared string
 * indexes and sheet names in one are used in another. The last test reads back what BuildBook
 * writes.
 */
#include "xlsx/reader.h"

#include <gtest/gtest.h>

#include "xlsx/book.h"
#include "xlsx/cells.h"
#include "xlsx/zip.h"

namespace zarn::xlsx {
namespace {

using Parts = std::vector<std::pair<std::string, std::string>>;

// A part that cannot be added is recorded as a failure under its name, and the rest are still
// written.
std::string package(const Parts& parts) {
  ZipWriter z;
  for (const auto& [name, bytes] : parts) EXPECT_TRUE(AddEntry(z, name, bytes, ZipTime{}).has_value()) << name;
  return FinishZip(z);
}

// The three targets are relative, absolute and climbing; they resolve to xl/worksheets/sheet1.xml,
// xl/worksheets/other.xml and elsewhere/sheet3.xml.
const std::string kRels =
    R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Target="worksheets/sheet1.xml"/>)"
    R"(<Relationship Id="rId2" Target="/xl/worksheets/other.xml"/>)"
    R"(<Relationship Id="rId3" Target="../elsewhere/sheet3.xml"/></Relationships>)";

// rId9 has no relationship, so "Lost" is listed without a part. "Area" carries localSheetId and
// must not appear among the global names.
const std::string kWorkbook =
    R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
    R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>)"
    R"(<sheet name="Formula" sheetId="1" r:id="rId1"/><sheet name="Other" sheetId="2" r:id="rId2"/>)"
    R"(<sheet name="Climbs" sheetId="3" r:id="rId3"/><sheet name="Lost" sheetId="4" r:id="rId9"/></sheets>)"
    R"(<definedNames><definedName name="Rate">Formula!$H$8</definedName>)"
    R"(<definedName name="Area" localSheetId="0">Formula!$A$1:$B$2</definedName>)"
    R"(<definedName name="_xlnm._FilterDatabase" hidden="1">Other!$A$1</definedName></definedNames></workbook>)";

// The second item joins its two runs to "Soy meal" and drops the phonetic text. With two items the
// valid indexes are 0 and 1, so the 7 used in C1 points past the end.
const std::string kShared =
    R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><si><t>Maize</t></si>)"
    R"(<si><r><t>Soy</t></r><r><t xml:space="preserve"> meal</t></r><rPh><t>ignored</t></rPh></si></sst>)";

// The cell without a reference, XFE3 (column 16385, one past XFD) and row 1048577 (one past the
// last) must be dropped. $D$9 and D9 name the same cell, so the second value replaces the first.
const std::string kSheet =
    R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)"
    R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c><c r="C1" t="s"><v>7</v></c></row>)"
    R"(<row r="2"><c r="A2"><v>00123</v></c><c r="B2" t="b"><v>1</v></c><c r="C2" t="b"><v>0</v></c>)"
    R"(<c r="D2" t="e"><v>#DIV/0!</v></c><c r="E2" t="str"><f>A1</f><v>Maize</v></c><c r="F2"><f>1+1</f></c>)"
    R"(<c r="G2" t="str"><f>A1</f></c><c r="H2" t="inlineStr"/><c r="I2" t="e"/><c r="J2" t="b"/></row>)"
    R"(<row r="3"><c r="A3" t="inlineStr"><is><r><t>rich </t></r><r><t>text</t></r></is></c>)"
    R"(<c r="B3"><v>1e400</v></c><c r="C3"><v> 2.5 </v></c><c><v>9</v></c><c r="XFE3"><v>9</v></c></row>)"
    R"(<row r="1048577"><c r="A1048577"><v>9</v></c></row>)"
    R"(<row r="9"><c r="$D$9"><v>4</v></c><c r="D9"><v>5</v></c></row></sheetData></worksheet>)";

Workbook open(const Parts& parts) {
  auto wb = OpenBytes(package(parts));
  EXPECT_TRUE(wb.has_value()) << wb.error().Text;
  // After a failed open the test goes on with an empty workbook, so its later checks may fail as
  // well.
  return wb ? std::move(*wb) : Workbook{};
}

// The order matters: tests replace the shared strings at index 2 and the first sheet at index 3.
// One part name has a leading slash, yet it is looked up without one.
Parts standard() {
  return {{"xl/workbook.xml", kWorkbook},
          {"xl/_rels/workbook.xml.rels", kRels},
          {"xl/sharedStrings.xml", kShared},
          {"xl/worksheets/sheet1.xml", kSheet},
          {"/xl/worksheets/other.xml", "<worksheet/>"},
          {"elsewhere/sheet3.xml", R"(<worksheet><sheetData><row><c r="B2"><v>3</v></c></row></sheetData></worksheet>)"}};
}

TEST(Reader, WorkbookSheetsAndNames) {
  Workbook wb = open(standard());
  EXPECT_EQ(wb.SheetNames, (std::vector<std::string>{"Formula", "Other", "Climbs", "Lost"}));
  EXPECT_EQ(wb.DefinedNames, (std::map<std::string, std::string>{{"Rate", "Formula!$H$8"},
                                                                 {"_xlnm._FilterDatabase", "Other!$A$1"}}));
  EXPECT_EQ(wb.HiddenNames, (std::map<std::string, bool>{{"_xlnm._FilterDatabase", true}}));
  std::vector<std::string> shared;
  for (const auto& t : wb.shared) shared.push_back(*t);
  EXPECT_EQ(shared, (std::vector<std::string>{"Maize", "Soy meal"}));

  auto other = SheetNamed(wb, "Other");
  ASSERT_TRUE(other.has_value()) << other.error().Text;
  // A worksheet element without cells is a valid, empty sheet, and its MaxR keeps the initial 0.
  EXPECT_EQ((*other)->MaxR, 0);
  auto climbs = SheetNamed(wb, "Climbs");
  ASSERT_TRUE(climbs.has_value()) << climbs.error().Text;
  EXPECT_EQ(Text(At(**climbs, "B2")), "3");
  // "Lost" is listed but has no part, and "Nowhere" is not listed at all; both give the same
  // error.
  for (const char* name : {"Lost", "Nowhere"}) {
    auto s = SheetNamed(wb, name);
    ASSERT_FALSE(s.has_value());
    EXPECT_EQ(s.error().Text, "xlsx: sheet \"" + std::string(name) + "\" not found");
  }
  EXPECT_TRUE(HasFile(wb, "xl/worksheets/other.xml"));
  EXPECT_EQ(ReadFile(wb, "xl/vbaProject.bin").error().Text, "xlsx: part xl/vbaProject.bin not found");
}

TEST(Reader, CellValues) {
  Workbook wb = open(standard());
  auto s = SheetNamed(wb, "Formula");
  ASSERT_TRUE(s.has_value()) << s.error().Text;
  const Sheet& sh = **s;
  struct Case {
    const char* ref;
    Kind kind;
    std::string text;
  } cases[] = {
      {"A1", Kind::kText, "Maize"},
      {"B1", Kind::kText, "Soy meal"},
      {"C1", Kind::kBlank, ""},  // a shared string beyond the list
      {"A2", Kind::kNumber, "123"},
      {"B2", Kind::kBool, "TRUE"},
      {"C2", Kind::kBool, "FALSE"},
      {"D2", Kind::kError, "#DIV/0!"},
      {"E2", Kind::kText, "Maize"},   // a formula's cached text
      {"F2", Kind::kBlank, ""},       // a formula without a cached value
      {"G2", Kind::kBlank, ""},       // the same, typed as text
      {"H2", Kind::kBlank, ""},       // typed, but without a value
      {"I2", Kind::kBlank, ""},
      {"J2", Kind::kBlank, ""},
      {"A3", Kind::kText, "rich text"},
      {"B3", Kind::kText, "1e400"},   // too large to be a number
      {"C3", Kind::kNumber, "2.5"},
      {"D9", Kind::kNumber, "5"},     // written twice: the last value holds
      {"$b$2", Kind::kBool, "TRUE"},
      {"B0", Kind::kBlank, ""},
  };
  // Each reference goes through At, so "$b$2" also tests dollar signs and lower case, and "B0" an
  // invalid row that must give blank instead of an error.
  for (const auto& c : cases) {
    const Value& v = At(sh, c.ref);
    EXPECT_EQ(v.kind, c.kind) << c.ref;
    EXPECT_EQ(Text(v), c.text) << c.ref;
  }
  // Text shows 123 for this cell, while Chars still has the leading zeros.
  EXPECT_EQ(Chars(At(sh, "A2")), "00123");
  EXPECT_EQ(Float(At(sh, "C3")), 2.5);
  EXPECT_EQ(Float(At(sh, "B2")), 1.0);
  EXPECT_EQ(Float(At(sh, "D2")), std::nullopt);
  // B3 is text because its number is too large, and reading that text as a number fails in the
  // same way.
  EXPECT_EQ(Float(At(sh, "B3")), std::nullopt);
  // Cells without a reference or beyond the format's limits are dropped.
  EXPECT_EQ(sh.MaxR, 9);
  // Column 5 is E, from E2; the dropped XFE3 must not widen the sheet.
  EXPECT_EQ(sh.MaxC, 5);
  // Two cells from row 1, five from row 2, three from row 3 and a single D9 make 11; blank cells
  // are not stored.
  EXPECT_EQ(sh.cells.size(), 11u);
}

TEST(Reader, TextOfNumbers) {
  // The sum is 0.30000000000000004 as a double; at 15 significant digits it shows as 0.3. The
  // longer number below is likewise rounded after its fifteenth digit.
  Value v{Kind::kNumber, 0.1 + 0.2, ""};
  EXPECT_EQ(Text(v), "0.3");
  v.Num = 1234567890123456789.0;
  EXPECT_EQ(Text(v), "1.23456789012346e+18");
  EXPECT_TRUE(IsBlank(Value{Kind::kText, 0, ""}));
  // A zero is a value, so only the empty text above counts as blank.
  EXPECT_FALSE(IsBlank(Value{Kind::kNumber, 0, ""}));
}

TEST(Reader, RelationshipTargets) {
  // The sheet is stored under the expected part name, so a target resolved to any other path finds
  // no part and the case fails.
  struct Case {
    const char* target;
    const char* part;
  } cases[] = {
      {"worksheets/s.xml", "xl/worksheets/s.xml"},
      {"./worksheets//s.xml", "xl/worksheets/s.xml"},
      {"../s.xml", "s.xml"},
      {"../../s.xml", "s.xml"},
      {"/xl/worksheets/s.xml", "xl/worksheets/s.xml"},
      {"/xl/worksheets/../s.xml", "xl/s.xml"},
      {"/xl/./worksheets/s.xml", "xl/worksheets/s.xml"},
      {"/../s.xml", "s.xml"},
  };
  for (const auto& c : cases) {
    const std::string rels = R"(<Relationships><Relationship Id="a" Target=")" + std::string(c.target) + R"("/></Relationships>)";
    Workbook wb = open({{"xl/workbook.xml", R"(<workbook xmlns:r="r"><sheets><sheet name="S" r:id="a"/></sheets></workbook>)"},
                        {"xl/_rels/workbook.xml.rels", rels},
                        {c.part, R"(<worksheet><sheetData><row><c r="A1"><v>1</v></c></row></sheetData></worksheet>)"}});
    auto s = SheetNamed(wb, "S");
    ASSERT_TRUE(s.has_value()) << c.target << ": " << s.error().Text;
    EXPECT_EQ(Text(At(**s, "A1")), "1") << c.target;
  }
}

TEST(Reader, BrokenWorkbooks) {
  // The start of the error tells which layer refused the input: "zip: " for the package, "xml: "
  // for the markup, "xlsx: " for a missing part.
  struct Case {
    const char* name;
    Parts parts;
    std::string want;  // the start of the error
  } cases[] = {
      {"no workbook part", {{"xl/_rels/workbook.xml.rels", kRels}}, "xlsx: part xl/workbook.xml not found"},
      {"a doctype", {{"xl/workbook.xml", "<!DOCTYPE x [<!ENTITY a \"b\">]><workbook/>"}}, "xml: "},
      {"an unterminated workbook", {{"xl/workbook.xml", "<workbook><sheets>"}}, "xml: "},
      {"not a package", {}, "zip: "},
  };
  for (const auto& c : cases) {
    // An empty parts list stands for bytes that are no zip at all; package would turn it into a
    // valid but empty archive.
    auto wb = c.parts.empty() ? OpenBytes("not a zip at all") : OpenBytes(package(c.parts));
    ASSERT_FALSE(wb.has_value()) << c.name;
    EXPECT_TRUE(wb.error().Text.starts_with(c.want)) << c.name << ": " << wb.error().Text;
  }
  // Without the relationships part the workbook opens, but its sheets have no part.
  Workbook wb = open({{"xl/workbook.xml", kWorkbook}});
  EXPECT_EQ(wb.SheetNames.size(), 4u);
  // The names come from the workbook part alone, but finding a sheet's part needs the
  // relationships.
  EXPECT_FALSE(SheetNamed(wb, "Formula").has_value());
  // A sheet part with a deep nesting is refused when it is read.
  Parts deep = standard();
  // Index 3 is the part of "Formula". Opening still succeeds with 300 nested elements in it,
  // because a sheet is not parsed until SheetNamed asks for it.
  deep[3].second.clear();
  for (int i = 0; i < 300; ++i) deep[3].second += "<a>";
  Workbook d = open(deep);
  auto s = SheetNamed(d, "Formula");
  ASSERT_FALSE(s.has_value());
  EXPECT_TRUE(s.error().Text.starts_with("xml: ")) << s.error().Text;
}

// A package of a few kilobytes whose one shared string is used by many cells.
Parts sharedBomb(std::size_t stringBytes, int cells) {
  // Every cell refers to string 0, so the text spelled out is stringBytes * cells while the
  // package holds the string once. The cells lie in row 1, from column 1 to the given count.
  Parts p = standard();
  p[2].second = "<sst><si><t>" + std::string(stringBytes, 'a') + "</t></si></sst>";
  std::string sheet = "<worksheet><sheetData><row r=\"1\">";
  for (int c = 1; c <= cells; ++c) sheet += "<c r=\"" + ColLetters(c) + "1\" t=\"s\"><v>0</v></c>";
  p[3].second = sheet + "</row></sheetData></worksheet>";
  return p;
}

TEST(Reader, SharedStringsAreHeldOnceAndBounded) {
  // Cells share their string's one copy, so taking the sheet out copies none.
  Workbook wb = open(sharedBomb(1000, 50));
  auto s = SheetNamed(wb, "Formula");
  ASSERT_TRUE(s.has_value()) << s.error().Text;
  // The pointer in s still refers to the workbook's entry, which this move empties and Close
  // removes, so only taken is used from here on.
  Sheet taken = std::move(wb.sheets.at("Formula"));
  Close(wb);
  EXPECT_EQ(Chars(At(taken, 1, 1)).size(), 1000u);
  // Equal data pointers show that the first and the fiftieth cell read the same characters, not
  // equal copies.
  EXPECT_EQ(Chars(At(taken, 1, 1)).data(), Chars(At(taken, 1, 50)).data());

  // Ten megabytes used by 150 cells would spell out 1.5 GB: refused.
  const std::string bytes = package(sharedBomb(10u << 20, 150));
  // A long run of one letter compresses to very little, so the package stays below 102,400 bytes.
  EXPECT_LT(bytes.size(), 100u << 10);
  auto bomb = OpenBytes(bytes);
  // Opening succeeds, since the one string is held once. The sheet is what gets refused: at 10 MiB
  // for each cell the seventh brings the total to 70 MiB, past the limit of 64.
  ASSERT_TRUE(bomb.has_value()) << bomb.error().Text;
  auto refused = SheetNamed(*bomb, "Formula");
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().Text, "xlsx: sheet \"Formula\" holds more than 64 MiB of text");
}

TEST(Reader, ReadsWhatThePlainWriterWrites) {
  // Cells are given by row and column from 1, so {3, 28} is AB3: 1 * 26 + 2 = 28. The ampersand
  // must be escaped in the XML and come back as it was.
  BookSheet s{"Prices", {{{1, 1}, std::string("Maize & co")}, {{1, 2}, 0.1}, {{3, 28}, std::int64_t{-7}}}, {{1, 12}}};
  auto bytes = BuildBook({s, BookSheet{"Empty", {}, {}}});
  ASSERT_TRUE(bytes.has_value());
  auto wb = OpenBytes(*bytes);
  ASSERT_TRUE(wb.has_value()) << wb.error().Text;
  EXPECT_EQ(wb->SheetNames, (std::vector<std::string>{"Prices", "Empty"}));
  auto sh = SheetNamed(*wb, "Prices");
  ASSERT_TRUE(sh.has_value()) << sh.error().Text;
  EXPECT_EQ(Text(At(**sh, "A1")), "Maize & co");
  // Compared for exact equality, so the digits written must read back to the same double.
  EXPECT_EQ(Float(At(**sh, "B1")), 0.1);
  EXPECT_EQ(Text(At(**sh, "AB3")), "-7");
  EXPECT_EQ((*sh)->MaxC, 28);
}

}  // namespace
}  // namespace zarn::xlsx
