// Reading workbooks (.xlsx, .xlsm): the sheet names, the stored values of a
// sheet's cells (formulas are not evaluated; their cached results are read),
// the global defined names and the raw bytes of any part of the package.
#ifndef ZARN_XLSX_READER_H_
#define ZARN_XLSX_READER_H_

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"
#include "xlsx/zip.h"

namespace zarn::xlsx {

enum class Kind : std::uint8_t { kBlank = 0, kNumber = 1, kText = 2, kBool = 3, kError = 4 };

struct Value {
  Kind kind = Kind::kBlank;
  double Num = 0;   // the number; 1 or 0 for a boolean
  std::string Own;  // the cell's own text, the error text, or a number's digits as stored
  // A shared string's text, held once for every cell that uses it.
  std::shared_ptr<const std::string> Shared;
};

// The text a value holds: a shared string's or its own.
inline std::string_view Chars(const Value& v) { return v.Shared ? std::string_view(*v.Shared) : std::string_view(v.Own); }

// A sheet as read: its non-blank cells in row-then-column order.
struct Sheet {
  std::string Name;
  std::vector<std::pair<std::uint64_t, Value>> cells;  // by cellKey
  std::int64_t MaxR = 0, MaxC = 0;  // the largest row and column holding a cell; 0 when empty
};

// The key of a cell in Sheet::cells: row and column from 1.
constexpr std::uint64_t cellKey(std::int64_t r, std::int64_t c) {
  return (static_cast<std::uint64_t>(r) << 16) | static_cast<std::uint64_t>(c);
}

struct Workbook {
  ZipReader zip;
  std::vector<std::string> SheetNames;           // in workbook order
  std::map<std::string, std::string> sheetPath;  // sheet name → worksheet part
  std::vector<std::shared_ptr<const std::string>> shared;  // shared strings by index
  std::map<std::string, Sheet> sheets;           // the sheets read so far
  std::map<std::string, std::string> DefinedNames;  // global names → formula text
  std::map<std::string, bool> HiddenNames;
};

// Opens a workbook file: the package, the workbook's sheets and defined names,
// and the shared strings. Files larger than 256 MiB are refused.
[[nodiscard]] Result<Workbook> Open(const std::string& path);
// The same from the bytes of a package.
[[nodiscard]] Result<Workbook> OpenBytes(std::string bytes);

// Lets the package go.
void Close(Workbook& wb);

// The bytes of a part of the package, or "xlsx: part <name> not found".
[[nodiscard]] Result<std::string> ReadFile(const Workbook& wb, std::string_view name);
bool HasFile(const Workbook& wb, std::string_view name);

// The most text the cells of one sheet may hold together, a shared string
// counted once for every cell that uses it: a quarter of what one part may
// unpack to, so that a small package cannot make its reader spell out
// gigabytes.
inline constexpr std::uint64_t kMaxSheetText = ZipLimits{}.EntryBytes / 4;

// The sheet of that name, read at its first use: "xlsx: sheet "<name>" not
// found" when the workbook has none (or knows no part for it); a sheet whose
// cells hold more than kMaxSheetText of text is refused.
[[nodiscard]] Result<const Sheet*> SheetNamed(Workbook& wb, const std::string& name);

// The value at an A1 reference; blank for an invalid reference or an empty cell.
const Value& At(const Sheet& s, std::string_view ref);
const Value& At(const Sheet& s, std::int64_t row, std::int64_t col);

// A value as a spreadsheet shows it: numbers in the general format, booleans
// as TRUE or FALSE, text and errors as stored, blank as empty.
std::string Text(const Value& v);
// Numbers and booleans; text that reads as a number once trimmed.
std::optional<double> Float(const Value& v);
// Blank, or text that is empty.
bool IsBlank(const Value& v);

}  // namespace zarn::xlsx

#endif  // ZARN_XLSX_READER_H_
