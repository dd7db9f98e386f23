/*
 * Turns sheets of values into the bytes of an .xlsx package and can write them to a new file.
 * BuildBook checks the cell positions, then builds the XML parts as strings and adds them to one
 * zip; WriteBook passes the finished bytes on to WriteWhole. The parts refer to each other by name
 * and number: sheet n is "rId" n in the workbook and its relationships, and "sheet" n ".xml" in
 * the package. A change to that numbering has to be made in contentTypes, workbook, workbookRels
 * and BuildBook together.
 */
#include "xlsx/book.h"

#include "base/whole_file.h"
#include "platform/platform.h"
#include "xlsx/cells.h"
#include "xlsx/zip.h"

namespace zarn::xlsx {

namespace {

constexpr std::string_view kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
constexpr std::string_view kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr std::string_view kDocRels = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr std::string_view kPkgRels = "http://schemas.openxmlformats.org/package/2006/relationships";

// The part names listed here must match the names BuildBook gives its entries, with a leading
// slash added. The relationship parts need no line of their own, since the default for the "rels"
// extension covers them.
std::string contentTypes(std::size_t sheets) {
  std::string x(kDecl);
  x += "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
       "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
       "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
       "<Override PartName=\"/xl/workbook.xml\" "
       "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
       "<Override PartName=\"/xl/styles.xml\" "
       "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>";
  for (std::size_t n = 1; n <= sheets; ++n)
    x += "<Override PartName=\"/xl/worksheets/sheet" + std::to_string(n) +
         ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
  x += "</Types>";
  return x;
}

std::string packageRels() {
  std::string x(kDecl);
  x += "<Relationships xmlns=\"" + std::string(kPkgRels) +
       "\"><Relationship Id=\"rId1\" "
       "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
       "Target=\"xl/workbook.xml\"/></Relationships>";
  return x;
}

// Position in the vector fixes both the sheetId and the relationship id, so the first sheet is 1
// and "rId1". Names go through xmlText because they stand inside an attribute, where a quote or an
// ampersand would break the markup.
std::string workbook(const std::vector<BookSheet>& sheets) {
  std::string x(kDecl);
  x += "<workbook xmlns=\"" + std::string(kMain) + "\" xmlns:r=\"" + std::string(kDocRels) + "\"><sheets>";
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    std::string n = std::to_string(i + 1);
    x += "<sheet name=\"" + xmlText(sheets[i].Name) + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
  }
  x += "</sheets></workbook>";
  return x;
}

std::string workbookRels(std::size_t sheets) {
  std::string x(kDecl);
  x += "<Relationships xmlns=\"" + std::string(kPkgRels) + "\">";
  for (std::size_t n = 1; n <= sheets; ++n)
    x += "<Relationship Id=\"rId" + std::to_string(n) +
         "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
         "Target=\"worksheets/sheet" +
         std::to_string(n) + ".xml\"/>";
  // Styles takes the first number after the sheets so that its id cannot clash with theirs: two
  // sheets use rId1 and rId2, styles rId3.
  x += "<Relationship Id=\"rId" + std::to_string(sheets + 1) +
       "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
       "Target=\"styles.xml\"/></Relationships>";
  return x;
}

// Defines a single cell format at index 0. The cells of sheetXML carry no style attribute and so
// fall back to it.
std::string styles() {
  std::string x(kDecl);
  x += "<styleSheet xmlns=\"" + std::string(kMain) +
       "\">"
       "<fonts count=\"1\"><font><sz val=\"11\"/><color theme=\"1\"/><name val=\"Calibri\"/>"
       "<family val=\"2\"/><scheme val=\"minor\"/></font></fonts>"
       "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
       "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
       "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
       "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
       "<cellXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/></cellXfs>"
       "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
       "</styleSheet>";
  return x;
}

// The worksheet part: widths, then the cells row by row.
std::string sheetXML(const BookSheet& s) {
  std::string x(kDecl);
  x += "<worksheet xmlns=\"" + std::string(kMain) + "\">";
  // The format wants the column widths ahead of the cell data and does not allow an empty cols
  // element, so it is left out when no width is set.
  if (!s.Widths.empty()) {
    x += "<cols>";
    for (const auto& [col, w] : s.Widths) {
      std::string c = std::to_string(col);
      x += "<col min=\"" + c + "\" max=\"" + c + "\" width=\"" + WidthXml(w) + "\" customWidth=\"1\"/>";
    }
    x += "</cols>";
  }
  x += "<sheetData>";
  // 0 means that no row is open yet. No real row has that number, since BuildBook refuses rows
  // below 1 before it calls sheetXML.
  std::int64_t row = 0;
  for (const auto& [at, v] : s.Cells) {
    // The map is sorted by row and then column, so a changed row number means the previous row is
    // complete and each row is opened once. An empty value gets here too: it opens its row
    // although it writes no cell.
    if (at.first != row) {
      if (row != 0) x += "</row>";
      row = at.first;
      x += "<row r=\"" + std::to_string(row) + "\">";
    }
    std::string ref = ColLetters(at.second) + std::to_string(at.first);
    if (const double* d = std::get_if<double>(&v)) {
      // Seventeen significant digits are enough to read the same double back, so 0.1 is written as
      // 0.10000000000000001.
      x += "<c r=\"" + ref + "\"><v>" + Number17(*d) + "</v></c>";
    } else if (const std::int64_t* i = std::get_if<std::int64_t>(&v)) {
      x += "<c r=\"" + ref + "\"><v>" + std::to_string(*i) + "</v></c>";
    } else if (const std::string* t = std::get_if<std::string>(&v)) {
      // The text sits in the cell itself, which spares the package a shared string table. Without
      // xml:space a reader may drop leading and trailing spaces.
      x += "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t xml:space=\"preserve\">" + xmlText(*t) + "</t></is></c>";
    }
  }
  if (row != 0) x += "</row>";
  x += "</sheetData></worksheet>";
  return x;
}

ZipTime now() {
  platform::LocalTime t = platform::Now();
  return ZipTime{t.Year, t.Month, t.Day, t.Hour, t.Minute, t.Second};
}

}  // namespace

// Positions are checked for all sheets before anything is built, so the error can name the cell
// and sheetXML can count on valid rows and columns.
Result<std::string> BuildBook(const std::vector<BookSheet>& sheets) {
  for (const BookSheet& s : sheets)
    for (const auto& [at, v] : s.Cells)
      if (at.first < 1 || at.first > kMaxRows || at.second < 1 || at.second > kMaxCols)
        return Unexpected(Fail("xlsx: cell (" + std::to_string(at.first) + ", " + std::to_string(at.second) +
                               ") of sheet \"" + s.Name + "\" lies outside a worksheet"));
  ZipWriter zip;
  // Taken once, so that all entries of the package carry the same time even if the clock moves on
  // during the build.
  ZipTime when = now();
  auto add = [&](const std::string& name, const std::string& bytes) { return AddEntry(zip, name, bytes, when); };
  // Each later step runs only while s is good, so the first failure skips the rest and its error
  // is the one returned.
  Status s = add("[Content_Types].xml", contentTypes(sheets.size()));
  if (s) s = add("_rels/.rels", packageRels());
  if (s) s = add("xl/workbook.xml", workbook(sheets));
  if (s) s = add("xl/_rels/workbook.xml.rels", workbookRels(sheets.size()));
  if (s) s = add("xl/styles.xml", styles());
  for (std::size_t i = 0; s && i < sheets.size(); ++i)
    s = add("xl/worksheets/sheet" + std::to_string(i + 1) + ".xml", sheetXML(sheets[i]));
  if (!s) return Unexpected(s.error());
  return FinishZip(zip);
}

// The bytes are complete before the path is touched, so a sheet that BuildBook refuses never
// creates a file.
Status WriteBook(const std::string& path, const std::vector<BookSheet>& sheets) {
  auto bytes = BuildBook(sheets);
  if (!bytes) return Unexpected(bytes.error());
  return WriteWhole(path, *bytes, platform::Access::kShared, Replace::kNever);
}

}  // namespace zarn::xlsx
