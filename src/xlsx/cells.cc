/*
 * Converts between the text forms used in worksheets and the values behind them: column letters,
 * cell references and ranges, numbers, escaped text and column widths. The functions keep no state
 * and do not depend on the locale. Parsers return nothing, or 0 for column letters, on input they
 * do not accept. The number writers differ in how many digits they keep, and they share nonFinite,
 * which must run first because to_chars would spell infinities and NaN differently.
 */
#include "xlsx/cells.h"

#include "base/utf8.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace zarn::xlsx {

namespace {

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::optional<std::string> nonFinite(double x) {
  if (std::isnan(x)) return "NaN";
  if (std::isinf(x)) return x < 0 ? "-INF" : "INF";
  return std::nullopt;
}

// to_chars rather than printf: the decimal point must not follow the locale.
template <class... Format>
std::string toChars(double x, Format... format) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, x, format...);
  return ec == std::errc() ? std::string(buf, end) : std::string();
}

// Whether syntactically valid decimal float text whose value does not fit a
// double is too large (rather than too small): the decimal exponent of its
// first significant digit decides.
bool overflows(std::string_view t) {
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) ++i;
  // Only the sign of the final sum matters, since a value that missed the range of a double has an
  // exponent hundreds away from zero. For "123e400" the digits after the first give 2, and 2 + 400
  // is positive, so it is too large.
  std::int64_t pointExp = 0;  // decimal exponent of the first nonzero digit, before the e-part
  bool seenPoint = false, seenDigit = false;
  for (; i < t.size() && (isDigit(t[i]) || t[i] == '.'); ++i) {
    if (t[i] == '.') {
      seenPoint = true;
    } else if (!seenDigit && t[i] != '0') {
      seenDigit = true;
    } else if (seenDigit && !seenPoint) {
      ++pointExp;
    } else if (!seenDigit && seenPoint) {
      --pointExp;
    }
  }
  std::int64_t e = 0;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    bool neg = i < t.size() && t[i] == '-';
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) ++i;
    // The cap keeps a very long exponent from overflowing the integer; one billion is already far
    // beyond what a double can hold.
    for (; i < t.size() && isDigit(t[i]); ++i) e = std::min<std::int64_t>(e * 10 + (t[i] - '0'), 1'000'000'000);
    if (neg) e = -e;
  }
  return pointExp + e > 0;
}

// Walks the text by code point, and each continue in the switch moves on to the next one. With
// dropNonCharacters set, U+FFFE and U+FFFF are left out, as XML 1.0 does not allow them.
std::string escape(std::string_view s, bool dropNonCharacters) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    std::size_t start = i;
    char32_t cp = NextCodePoint(s, i);
    switch (cp) {
      case '&':
        out += "&amp;";
        continue;
      case '<':
        out += "&lt;";
        continue;
      case '>':
        out += "&gt;";
        continue;
      case '"':
        out += "&quot;";
        continue;
      case '\t':
      case '\n':
      case '\r':
        out += static_cast<char>(cp);
        continue;
      default:
        break;
    }
    // XML 1.0 cannot hold these control characters even when escaped, so they are dropped. Tab,
    // line feed and carriage return were already copied above.
    if (cp < 32) continue;
    if (dropNonCharacters && (cp == 0xFFFE || cp == 0xFFFF)) continue;
    // A real U+FFFD takes three bytes, so one that came from a single high byte marks a byte that
    // is not valid UTF-8. It is replaced by the encoded U+FFFD to keep the output valid.
    if (cp == 0xFFFD && i - start == 1 && static_cast<unsigned char>(s[start]) >= 0x80) {
      out += "\xEF\xBF\xBD";
    } else {
      out.append(s.substr(start, i - start));
    }
  }
  return out;
}

}  // namespace

std::int64_t ColNumber(std::string_view letters) {
  if (letters.empty()) return 0;
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  std::int64_t n = 0;
  for (char c : letters) {
    if (!isLetter(c)) return 0;
    std::int64_t d = (c >= 'a' ? c - 'a' : c - 'A') + 1;
    // Sticks at the largest integer instead of overflowing, and stays there for further letters.
    // "AB" gives 1 * 26 + 2 = 28.
    n = n > (kMax - d) / 26 ? kMax : n * 26 + d;
  }
  return n;
}

std::string ColLetters(std::int64_t n) {
  std::string out;
  while (n > 0) {
    // The letters run from 1 to 26 with no zero digit, hence the step down before each division.
    // 28 becomes 27, which gives B and leaves 1; that becomes 0, which gives A, so the result is
    // "AB".
    --n;
    out.insert(out.begin(), static_cast<char>('A' + n % 26));
    n /= 26;
  }
  return out;
}

std::optional<CellRef> ParseRef(std::string_view ref) {
  // Absolute references ($A$1) name the same cell; most references have no '$'.
  std::string plain;
  std::string_view s = ref;
  if (ref.find('$') != std::string_view::npos) {
    for (char c : ref)
      if (c != '$') plain += c;
    s = plain;
  }
  std::size_t i = 0;
  while (i < s.size() && isLetter(s[i])) ++i;
  // Both parts are needed: "12" has no letters and "AB" has no row.
  if (i == 0 || i == s.size()) return std::nullopt;
  std::int64_t col = ColNumber(s.substr(0, i));
  std::int64_t row = 0;
  for (std::size_t j = i; j < s.size(); ++j) {
    if (!isDigit(s[j])) return std::nullopt;
    row = row * 10 + (s[j] - '0');
    // Checked after each digit, so a long run of digits is refused before row can overflow.
    if (row > kMaxRows) return std::nullopt;
  }
  if (col < 1 || col > kMaxCols || row < 1) return std::nullopt;
  return CellRef{row, col};
}

std::optional<CellRange> ParseRange(std::string_view range) {
  std::size_t colon = range.find(':');
  auto a = ParseRef(range.substr(0, colon));
  if (!a) return std::nullopt;
  if (colon == std::string_view::npos) return CellRange{a->row, a->col, a->row, a->col};
  std::string_view second = range.substr(colon + 1);
  // Text after a second colon is ignored, so "A1:B2:C3" reads as A1:B2.
  auto b = ParseRef(second.substr(0, second.find(':')));
  if (!b) return std::nullopt;
  // The corners may come in either order: "C5:A2" gives rows 2 to 5 and columns 1 to 3.
  return CellRange{std::min(a->row, b->row), std::min(a->col, b->col), std::max(a->row, b->row),
                   std::max(a->col, b->col)};
}

std::string FormatGeneral(double x) {
  if (auto t = nonFinite(x)) return *t;
  // Also turns negative zero into a plain "0".
  if (x == 0) return "0";
  std::string general = toChars(x, std::chars_format::general, 15);
  double mag = std::fabs(x);
  // General form switches to an exponent below 0.0001, so 0.00001 would come out as "1e-05"; in
  // this range it is written out as "0.00001" instead. Without a precision, to_chars uses the
  // fewest digits that read back as the same double.
  if (general.find('e') != std::string::npos && mag < 1e15 && mag >= 1e-9) return toChars(x, std::chars_format::fixed);
  return general;
}

std::string ShortestNumber(double x) {
  if (auto t = nonFinite(x)) return *t;
  return toChars(x);
}

std::string Number17(double x) {
  if (auto t = nonFinite(x)) return *t;
  return toChars(x, std::chars_format::general, 17);
}

std::optional<double> ParseNumber(std::string_view text) {
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  std::string_view body = text;
  bool negative = false;
  if (!body.empty() && (body.front() == '+' || body.front() == '-')) {
    negative = body.front() == '-';
    body.remove_prefix(1);
  }
  // from_chars would take "inf", "nan" and a second sign; none is a number here.
  if (body.empty() || !(isDigit(body.front()) || body.front() == '.')) return std::nullopt;
  double v = 0;
  auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), v, std::chars_format::general);
  // The whole text has to be a number, so "12 kg" is refused rather than read as 12.
  if (end != body.data() + body.size()) return std::nullopt;
  if (ec == std::errc::result_out_of_range) {
    // from_chars reports too large and too small alike and leaves v unset. "1e400" gives nothing,
    // while "1e-400" counts as 0.
    if (overflows(body)) return std::nullopt;
    v = 0;
  } else if (ec != std::errc()) {
    return std::nullopt;
  }
  if (!std::isfinite(v)) return std::nullopt;
  return negative ? -v : v;
}

std::string xmlText(std::string_view s) { return escape(s, true); }

std::string xmlEsc(std::string_view s) { return escape(s, false); }

// Rounds down to a multiple of 1/256, which a short decimal can state exactly. A width of 10 gives
// 75 / 7 = 10.714, times 256 is 2742.86, cut to 2742, and 2742 / 256 is 10.7109375.
std::string WidthXml(double w) { return ShortestNumber(std::trunc((w * 7 + 5) / 7 * 256) / 256); }

}  // namespace zarn::xlsx
