// What the saved ration and the saved analysis share. Each is a one-sheet
// workbook whose header keeps the same places (B1 to B4, F1, H1, H2, L1, L2);
// both write numbers and texts into their cells by the same rules and read
// them back by the same rules.
#ifndef ZARN_STORE_SHEET_CELLS_H_
#define ZARN_STORE_SHEET_CELLS_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "base/error.h"
#include "model/data.h"
#include "model/text.h"
#include "xlsx/reader.h"
#include "xlsx/template.h"

namespace zarn::store {

// The two refusals of reading a saved document, shown to the user as they
// stand.
inline constexpr std::string_view kNotCompatible = "File is Moved/Deleted or Not Compatible";
inline constexpr std::string_view kSelectCompatible = "Please Select a ZARN Compatible File";

// A cell's number: a number cell's, or the number its trimmed text reads as;
// nothing for anything else (blank, boolean, error, other text).
model::Number numOf(const xlsx::Value& v);

// A cell's row code: numOf when it is a whole number from 1 to 1,000,000,
// else 0.
std::int64_t codeOf(const xlsx::Value& v);

// x in at most 12 significant digits, the shortest general form ("12.5",
// "1e-07"); empty when absent.
std::string fmtNum(model::Number x);

// The 64-bit FNV-1a hash of the bytes as 16 lower-case hexadecimal digits.
std::string checkHash(std::string_view bytes);

namespace cells {

// A number cell; the error "#NUM!" for a number that is not finite, a blank
// cell for an absent one.
xlsx::form::Value num(double x);
xlsx::form::Value num(model::Number x);

// A text cell; a blank cell for an empty text.
xlsx::form::Value text(std::string_view s);

// x / by as num gives it; the error "#DIV/0!" when by is 0.
xlsx::form::Value divided(double x, double by);

// The text and the number (numOf) of the cell in row r, column c.
std::string textAt(const xlsx::Sheet& s, std::int64_t r, std::int64_t c);
model::Number numAt(const xlsx::Sheet& s, std::int64_t r, std::int64_t c);

// Whether E1 holds the marker, spaces around it aside.
inline bool hasMarker(const xlsx::Sheet& s, std::string_view marker) { return model::Trim(textAt(s, 1, 5)) == marker; }

// The header's texts and numbers into a document with these members.
template <class D>
void readHeader(const xlsx::Sheet& s, D& d) {
  d.Plant = textAt(s, 1, 2);
  d.Name = textAt(s, 2, 2);
  d.Remarks = textAt(s, 3, 2);
  d.Date = textAt(s, 4, 2);
  d.Tag = std::string(model::Trim(textAt(s, 1, 6)));
  d.Batch = numAt(s, 1, 8);
  d.Bag = numAt(s, 2, 8);
  d.Profile = textAt(s, 1, 12);
  d.PriceList = textAt(s, 2, 12);
}

// The longest saved file name, in bytes, that the file systems we save to take.
inline constexpr std::size_t kMaxFileName = 255;

// The saved file's name: "Name»Remarks»Date»Tag.xlsx", the texts as they are
// (callers refuse names a file system cannot hold).
template <class D>
std::string fileName(const D& d) {
  constexpr std::string_view sep = "\xc2\xbb";  // »
  std::string out = d.Name;
  for (const std::string* part : {&d.Remarks, &d.Date, &d.Tag}) {
    out += sep;
    out += *part;
  }
  return out + ".xlsx";
}

// The workbook's sheet of that name, taken out of it; the workbook is closed on
// every way out. A file that is not a workbook, or whose sheet of that name
// cannot be read, gives the message error kNotCompatible; a workbook without
// such a sheet gives kSelectCompatible.
Result<xlsx::Sheet> namedSheet(const std::string& path, std::string_view name);

}  // namespace cells

}  // namespace zarn::store

#endif  // ZARN_STORE_SHEET_CELLS_H_
