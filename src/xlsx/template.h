// Form workbooks: a one-sheet workbook built from a template carried in the
// program (styles, theme, drawing, the worksheet around its cells, the format
// and height of every cell and row of the form) and a sparse table of the
// values the form shows. Both protections of the workbook (sheet and
// structure) are set with the installation's protection password.
#ifndef ZARN_XLSX_TEMPLATE_H_
#define ZARN_XLSX_TEMPLATE_H_

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "base/embedded.h"
#include "base/error.h"

namespace zarn::xlsx::form {

// A value of the table; kinds by their stored numbers.
enum class Kind : std::uint8_t { kBlank = 0, kNumber = 1, kText = 2, kError = 3 };
struct Value {
  Kind kind = Kind::kBlank;
  double Num = 0;   // the number
  std::string Str;  // the text, or the error text ("#NUM!", "#DIV/0!")
};
inline Value NumberCell(double x) { return Value{Kind::kNumber, x, {}}; }
inline Value TextCell(std::string s) { return Value{Kind::kText, 0, std::move(s)}; }
inline Value ErrorCell(std::string s) { return Value{Kind::kError, 0, std::move(s)}; }

// The cell table: (row, column) from 1 → value.
struct Sheet {
  std::map<std::pair<std::int64_t, std::int64_t>, Value> cells;
};

// Puts v at an A1 reference. A reference that does not parse is a fault of
// the caller: the program stops with "ration: bad cell <ref>".
void set(Sheet& s, std::string_view ref, Value v);

// What never changes in a form.
struct Template {
  std::string styles;   // xl/styles.xml; "@@CURRENCY@@" stands for the currency symbol
  std::string theme;    // xl/theme/theme1.xml
  std::string drawing;  // xl/drawings/drawing1.xml; empty when the form has none
  std::string head;     // the worksheet up to its sheet data; "@@DIMENSION@@" for the dimension
  std::string tail;     // the worksheet after its sheet data; "@@PROTECTION@@" for the sheet protection
  std::map<std::int64_t, std::string> rowAttrs;                     // row → attributes of its element
  std::map<std::pair<std::int64_t, std::int64_t>, int> style;       // (row, column) → cell format
};

// Where a kind of form lives and how large it is.
struct Layout {
  std::string_view dir;        // the template directory
  std::string_view sheet;      // the sheet's name
  std::int64_t lastCol = 0;    // the last column of the form
  std::int64_t rows = 0;       // the rows of the template
  std::int64_t styleRow = 0;   // the row whose formats rows below the form take
};
inline constexpr Layout kRationLayout{"template", "Formula", 23, 68, 9};
inline constexpr Layout kAnalysisLayout{"template_an", "Analysis", 13, 41, 9};

// The template in dir ("template", "template_an") of the templates carried in
// the program, read and decoded at its first use and kept for the life of the
// process. The first file that is missing (drawing1.xml may be) or a
// cells.json that does not decode fails the load, and nothing is kept.
[[nodiscard]] Result<const Template*> loadTemplateDir(std::string_view dir);

// The same from any tree of files, not kept: for tests and tools.
[[nodiscard]] Result<Template> parseTemplate(FileTree files, std::string_view dir);

// The bytes of the form workbook: the template's sheet named sheetName, with
// the template's rows 1..templateRows and any row below that holds a value
// (formatted like styleRow), columns 1..lastCol (values further right are not
// written), the currency symbol in the number formats (trimmed, without double
// quotes; "Rs" when blank), and both protections, each with its own salt.
// Fails when the secure random source is not available.
[[nodiscard]] Result<std::string> buildBook(const Template& t, std::string_view sheetName, std::int64_t lastCol,
                                            std::int64_t templateRows, std::int64_t styleRow, const Sheet& cells,
                                            std::string_view currency);

// buildBook with the template and sizes of a layout.
[[nodiscard]] Result<std::string> buildForm(const Layout& layout, const Sheet& cells, std::string_view currency);

// The protection password of every workbook built from now on (by default
// kDefaultProtectionPassword; see ProtectionPassword for the setting).
void SetProtectionPassword(std::string password);

// Writes the bytes to path so that a reader, or a power cut, finds either the
// old file or the new one, whole (WriteWhole, replacing the file, with the
// user's usual permissions). On failure path is untouched.
[[nodiscard]] Status writeFile(const std::string& path, std::string_view bytes);

}  // namespace zarn::xlsx::form

#endif  // ZARN_XLSX_TEMPLATE_H_
