// Cell references, column letters, number texts and XML escaping of workbooks.
#ifndef ZARN_XLSX_CELLS_H_
#define ZARN_XLSX_CELLS_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zarn::xlsx {

// The largest row and column number a workbook can hold (column XFD).
inline constexpr std::int64_t kMaxRows = 1048576;
inline constexpr std::int64_t kMaxCols = 16384;

// A cell position; both numbers are 1-based.
struct CellRef {
  std::int64_t row = 0;
  std::int64_t col = 0;
};

// A rectangle of cells, r1 <= r2 and c1 <= c2.
struct CellRange {
  std::int64_t r1 = 0, c1 = 0, r2 = 0, c2 = 0;
};

// The column number of column letters in bijective base 26 (A = 1, Z = 26,
// AA = 27; lower case is accepted). 0 when the text is empty or holds a
// character that is not a letter A to Z. A run too long for 64 bits gives
// INT64_MAX.
std::int64_t ColNumber(std::string_view letters);

// The column letters of column n (1 -> A, 26 -> Z, 27 -> AA); empty for n < 1.
std::string ColLetters(std::int64_t n);

// An A1-style reference such as B12, $B$12 or b12 (every "$" is ignored):
// letters, then a whole number in decimal digits. Nothing unless the column
// lies in 1..kMaxCols and the row in 1..kMaxRows.
std::optional<CellRef> ParseRef(std::string_view ref);

// A range "A1:C3" or a single cell "B2". The corners may be given in any order;
// the result is ordered. Pieces after a second ":" are ignored. Nothing when the
// first piece, or a second one, is not a valid reference.
std::optional<CellRange> ParseRange(std::string_view range);

// A number as a spreadsheet's General format shows it: 15 significant digits,
// trailing zeros removed, exponent form ("1.23456789012346e+18", "1e-10") for
// decimal exponents below -4 or from 15 up -- except that a number with
// 1e-9 <= |x| < 1e15 is shown in the shortest plain decimal that reads back to
// it ("0.00001"). Negative zero gives "0"; non-finite numbers give "NaN", "INF"
// and "-INF".
std::string FormatGeneral(double x);

// The shortest decimal text that reads back to exactly x, in plain or
// exponent form whichever is shorter ("0.1", "1e+20"); valid as an XML
// Schema double. Non-finite numbers give "NaN", "INF" and "-INF".
std::string ShortestNumber(double x);

// x with 17 significant digits in the general form, trailing zeros removed
// (0.1 -> "0.10000000000000001"). Non-finite numbers as ShortestNumber.
std::string Number17(double x);

// The text, trimmed of ASCII white space, as a 64-bit float ("12", "-0.5",
// "+3", ".5", "1E3"). Nothing for empty text, for text with anything else in
// it, for "inf"/"nan" spellings, and for a number too large for 64 bits (such
// as 1e400); a number too small for 64 bits reads as zero.
std::optional<double> ParseNumber(std::string_view text);

// Text escaped for XML character data and attribute values: & < > " become
// entities; tab, line feed and carriage return stay; every other code point
// below 32 is dropped; an invalid UTF-8 byte becomes U+FFFD. xmlText also
// drops U+FFFE and U+FFFF, which XML does not allow.
std::string xmlText(std::string_view s);
std::string xmlEsc(std::string_view s);

// The XML width attribute of a column w characters wide, for a maximum digit
// width of 7 pixels: truncate((w * 7 + 5) / 7 * 256) / 256, shortest decimal
// (10 -> "10.7109375").
std::string WidthXml(double w);

}  // namespace zarn::xlsx

#endif  // ZARN_XLSX_CELLS_H_
