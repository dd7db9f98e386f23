// Fuzz target for reading workbooks: any bytes must open or fail cleanly, and
// so must every sheet of a workbook that opens; a sheet read holds its cells
// in order, each within the format's limits, found again by At under its
// reference, and a second look gives the same sheet.
//
// Input that starts with "PK" is a package. Any other input is a list of
// parts, each a line "== NAME" followed by its bytes up to the next such line,
// which are packed (Stored) before opening: a mutation of a package's
// compressed or CRC-checked bytes rarely gets past the ZIP reader, while one
// of a part's text reaches the XML of the workbook, its sheets and strings.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "xlsx/cells.h"
#include "xlsx/reader.h"
#include "xlsx/zip.h"

namespace {

using namespace zarn::xlsx;

void check(bool ok) {
  if (!ok) std::abort();
}

// The package of a list of parts; a part whose name the writer refuses (a
// repeated one, say) is left out.
std::string pack(std::string_view text) {
  constexpr std::size_t npos = std::string_view::npos;
  ZipWriter w;
  std::size_t at = text.starts_with("== ") ? 0 : text.find("\n== ");
  while (at != npos) {
    at += text[at] == '\n' ? 4 : 3;  // past the marker
    std::size_t eol = std::min(text.find('\n', at), text.size());
    std::size_t next = eol < text.size() ? text.find("\n== ", eol) : npos;
    std::string_view name = text.substr(at, eol - at);
    std::string_view body;
    if (eol < text.size() && next != eol) body = text.substr(eol + 1, next == npos ? npos : next - eol - 1);
    (void)AddEntry(w, name, body, ZipTime{}, ZipMethod::kStored);
    at = next;
  }
  return FinishZip(w);
}

void checkSheet(const Sheet& sh) {
  std::uint64_t last = 0;
  std::int64_t maxR = 0, maxC = 0;
  for (const auto& [key, v] : sh.cells) {
    check(key > last);  // in order, each cell once
    last = key;
    auto row = static_cast<std::int64_t>(key >> 16), col = static_cast<std::int64_t>(key & 0xFFFF);
    check(row >= 1 && row <= kMaxRows && col >= 1 && col <= kMaxCols);
    maxR = std::max(maxR, row);
    maxC = std::max(maxC, col);
    check(v.kind != Kind::kBlank);
    check(&At(sh, row, col) == &v);
    check(&At(sh, ColLetters(col) + std::to_string(row)) == &v);
    std::string shown = Text(v);
    if (v.kind == Kind::kNumber) check(Float(v) == v.Num && !shown.empty());
    if (v.kind == Kind::kBool) check(v.Num == 0 || v.Num == 1);
    if (v.kind == Kind::kText || v.kind == Kind::kError) check(shown == Chars(v));
  }
  check(sh.MaxR == maxR && sh.MaxC == maxC);
  for (std::string_view ref : {"A1", "B2", "$C$3", "XFD1048576", "XFE1", "A0", ""}) (void)Text(At(sh, ref));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  zarn::Result<Workbook> wb = OpenBytes(input.starts_with("PK") ? std::string(input) : pack(input));
  if (!wb) return 0;
  // Opening read the workbook part; it reads again.
  check(ReadFile(*wb, "xl/workbook.xml").has_value());
  check(!ReadFile(*wb, "xl/no such part").has_value());
  for (const std::string& name : wb->SheetNames) {
    zarn::Result<const Sheet*> sh = SheetNamed(*wb, name);
    if (!sh) continue;
    checkSheet(**sh);
    zarn::Result<const Sheet*> again = SheetNamed(*wb, name);
    check(again.has_value() && *again == *sh);
  }
  for (const auto& [name, part] : wb->sheetPath) (void)ReadFile(*wb, part);
  Close(*wb);
  check(wb->SheetNames.empty() && wb->sheets.empty());
  return 0;
}
