// The cell rules the saved ration and the saved analysis share.
#include "store/sheet_cells.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

#include "xlsx/cells.h"

namespace zarn::store {

namespace {

// Stays far below 2^53, so the bound compares exactly after its cast to double in codeOf.
constexpr std::int64_t kLargestCode = 1000000;

}  // namespace

model::Number numOf(const xlsx::Value& v) {
  switch (v.kind) {
    case xlsx::Kind::kNumber:
      return v.Num;
    case xlsx::Kind::kText:
      return xlsx::ParseNumber(xlsx::Chars(v));
    default:
      return std::nullopt;
  }
}

std::int64_t codeOf(const xlsx::Value& v) {
  const model::Number x = numOf(v);
  // The range test comes before the cast because converting a double too large for an int64 is
  // undefined. The text " 7 " gives 7; 7.5 differs from its floor of 7 and gives 0.
  if (!x || *x < 1 || *x > static_cast<double>(kLargestCode) || std::floor(*x) != *x) return 0;
  return static_cast<std::int64_t>(*x);
}

std::string fmtNum(model::Number x) {
  if (!x) return {};
  char buf[64];
  // to_chars ignores the locale and writes no terminating zero, so the string is cut at end.
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, *x, std::chars_format::general, 12);
  if (ec != std::errc()) return {};
  return std::string(buf, end);
}

std::string checkHash(std::string_view bytes) {
  // FNV-1a, 64 bits, with the published offset basis and prime.
  std::uint64_t h = 14695981039346656037ULL;
  // The byte must be unsigned: a negative char would sign-extend and flip the upper bits of h as
  // well.
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 1099511628211ULL;
  }
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
  return buf;
}

namespace cells {

namespace form = xlsx::form;

form::Value num(double x) { return std::isfinite(x) ? form::NumberCell(x) : form::ErrorCell("#NUM!"); }
form::Value num(model::Number x) { return x ? num(*x) : form::Value{}; }
form::Value text(std::string_view s) { return s.empty() ? form::Value{} : form::TextCell(std::string(s)); }
// A negative zero also counts as 0 here. A quotient too large for a double, such as 1e308 / 1e-10,
// passes through num and becomes "#NUM!".
form::Value divided(double x, double by) { return by == 0 ? form::ErrorCell("#DIV/0!") : num(x / by); }

std::string textAt(const xlsx::Sheet& s, std::int64_t r, std::int64_t c) { return xlsx::Text(xlsx::At(s, r, c)); }
model::Number numAt(const xlsx::Sheet& s, std::int64_t r, std::int64_t c) { return numOf(xlsx::At(s, r, c)); }

Result<xlsx::Sheet> namedSheet(const std::string& path, std::string_view name) {
  auto wb = xlsx::Open(path);
  if (!wb) return Unexpected(MsgError(std::string(kNotCompatible)));
  const bool named = std::ranges::find(wb->SheetNames, name) != wb->SheetNames.end();
  auto sheet = xlsx::SheetNamed(*wb, std::string(name));
  if (!sheet) {
    // A sheet of that name that cannot be read is a damaged file, not another
    // kind of workbook.
    xlsx::Close(*wb);
    return Unexpected(MsgError(std::string(named ? kNotCompatible : kSelectCompatible)));
  }
  // The sheet is moved out before the close so that it outlives the workbook. The at call relies
  // on SheetNamed having left it in wb->sheets.
  xlsx::Sheet out = std::move(wb->sheets.at(std::string(name)));
  xlsx::Close(*wb);
  return out;
}

}  // namespace cells

}  // namespace zarn::store
