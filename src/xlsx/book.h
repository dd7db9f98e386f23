// Plain workbooks: sheets of values, written as a complete .xlsx package with
// the default style only (no formulas, no shared strings).
#ifndef ZARN_XLSX_BOOK_H_
#define ZARN_XLSX_BOOK_H_

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/error.h"

namespace zarn::xlsx {

// A value to write: a number, a whole number or a text. An empty value writes
// no cell.
using BookValue = std::variant<std::monostate, double, std::int64_t, std::string>;

// A sheet to write.
struct BookSheet {
  std::string Name;
  std::map<std::pair<std::int64_t, std::int64_t>, BookValue> Cells;  // (row, column) from 1
  std::map<std::int64_t, double> Widths;                             // column → width in characters
};

// The bytes of a workbook holding the sheets in order, as sheet 1, 2, ….
// Fails on a sheet that the package cannot hold (a cell beyond the last row
// or column of the format, too many sheets).
[[nodiscard]] Result<std::string> BuildBook(const std::vector<BookSheet>& sheets);

// Builds the workbook in memory, then writes it whole to a file that must not
// exist yet (an existing file is left alone and the call fails with
// ErrorKind::kExists). A write that fails leaves no file behind.
[[nodiscard]] Status WriteBook(const std::string& path, const std::vector<BookSheet>& sheets);

}  // namespace zarn::xlsx

#endif  // ZARN_XLSX_BOOK_H_
