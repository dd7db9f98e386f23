/*
 * Turns values into JSON text and parses JSON text back, one token at a time; the templates in
 * json.h walk the records and call in here for each number, string, key and bracket. The writer
 * appends to one growing buffer that is moved out at the end. The reader moves a single cursor
 * through the input, and its callers look at the next byte with Peek before they start a typed
 * read. On both sides the first failure is latched with its message, then the enclosing levels add
 * their path segments while the calls unwind, innermost first. Bad UTF-8 is replaced and not
 * refused, both in reading and in writing.
 */
#include "model/json.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <numeric>
#include <system_error>

#include "base/utf8.h"
#include "model/text.h"

namespace zarn::model::json {
namespace {

// Length of the valid UTF-8 sequence at p (1 to 4), or 0 when the bytes there
// are not one: overlong forms, surrogates and code points above U+10FFFF are
// not valid.
std::size_t Utf8Length(const unsigned char* p, const unsigned char* end) {
  // Reads p[0] without a check, so the caller must have p < end. Later bytes are checked against
  // end, which makes a sequence cut off by the end of the text invalid.
  unsigned char c = p[0];
  if (c < 0x80) return 1;
  // The default range 80 to BF fits every continuation byte. Only the second byte is ever
  // narrowed, because together with the first it already decides whether the code point is in
  // range.
  auto cont = [&](std::size_t i, unsigned char lo = 0x80, unsigned char hi = 0xBF) {
    return p + i < end && p[i] >= lo && p[i] <= hi;
  };
  if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
  // A second byte below A0 would encode a value under 0x800, which has a two-byte form.
  if (c == 0xE0) return cont(1, 0xA0) && cont(2) ? 3 : 0;
  if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) return cont(1) && cont(2) ? 3 : 0;
  // ED A0 and up would be the surrogates D800 to DFFF, so the second byte stops at 9F.
  if (c == 0xED) return cont(1, 0x80, 0x9F) && cont(2) ? 3 : 0;
  // A second byte below 90 would give a value under 0x10000, which fits in three bytes.
  if (c == 0xF0) return cont(1, 0x90) && cont(2) && cont(3) ? 4 : 0;
  if (c >= 0xF1 && c <= 0xF3) return cont(1) && cont(2) && cont(3) ? 4 : 0;
  // F4 8F BF BF is U+10FFFF, the last code point, hence the limit 8F.
  if (c == 0xF4) return cont(1, 0x80, 0x8F) && cont(2) && cont(3) ? 4 : 0;
  // Left over are stray continuation bytes, C0 and C1, which could only start overlong forms, and
  // F5 to FF.
  return 0;
}

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// Bytes a JSON string can carry as they are when written: printable ASCII
// except the quote, the backslash and the three characters unsafe in HTML.
constexpr std::array<bool, 256> kPlain = [] {
  // Bytes from 0x80 up stay false, which is what sends them to the UTF-8 check in Writer::String.
  std::array<bool, 256> t{};
  for (int c = 0x20; c < 0x80; ++c) t[static_cast<std::size_t>(c)] = true;
  for (char c : {'"', '\\', '<', '>', '&'}) t[static_cast<unsigned char>(c)] = false;
  return t;
}();

// Segments were pushed while calls unwound, so they are joined from the back. Index and code
// segments start with '[' and get no dot: {"name", "[3]", "items"} becomes items[3].name.
std::string JoinPath(const std::vector<std::string>& innermostFirst) {
  std::string out;
  for (auto it = innermostFirst.rbegin(); it != innermostFirst.rend(); ++it) {
    if (!out.empty() && !it->starts_with('[')) out += '.';
    out += *it;
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Powers of ten up to 1e22 are exact as doubles. Both ShortDecimal and Reader::ReadDouble need
// that: an exact integer divided by an exact power is rounded only once.
constexpr double kPow10[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Writes the digits of 0 <= m at p and returns the end.
char* Digits(char* p, std::uint64_t m) {
  // 24 bytes are enough, as a 64-bit value has at most 20 digits. They are produced from the last
  // to the first, filling tmp from its end.
  char tmp[24];
  char* t = tmp + sizeof tmp;
  // The body runs once even for 0, which gives "0" and not an empty text.
  do {
    *--t = static_cast<char>('0' + m % 10);
    m /= 10;
  } while (m != 0);
  std::size_t n = static_cast<std::size_t>(tmp + sizeof tmp - t);
  std::memcpy(p, t, n);
  return p + n;
}

// The common case of a number with at most 6 decimals, written without the
// general shortest-digits search. v is m / 10^k for the smallest k that gives
// an integer m; when m is below 2^50 no other decimal with k decimals lies
// within half a unit of v, so m with its point is the shortest text that
// reads back as v. Returns the end of the text, or null when v is not such a
// number.
char* ShortDecimal(char* p, double v) {
  // Zero is left to the caller, since an integer m would lose the sign of -0.0. The negated
  // comparison also turns away NaN.
  if (v == 0 || !(std::fabs(v) < 1e15)) return nullptr;
  for (int k = 0; k <= 6; ++k) {
    double scaled = v * kPow10[k];
    if (!(std::fabs(scaled) < 0x1p50)) return nullptr;
    // The cast truncates toward zero, so adding or subtracting 0.5 rounds to the nearest integer.
    // This is only a candidate, as the product before it may be inexact; the division on the next
    // line decides.
    auto m = static_cast<std::int64_t>(scaled < 0 ? scaled - 0.5 : scaled + 0.5);
    // 12.5 fails for k = 0, where m is 13, and passes for k = 1 with m = 125. Taking the first k
    // that passes means that no trailing zeros are written.
    if (static_cast<double>(m) / kPow10[k] != v) continue;
    if (m < 0) *p++ = '-';
    auto u = static_cast<std::uint64_t>(m < 0 ? -m : m);
    char digits[24];
    char* end = Digits(digits, u);
    auto n = end - digits;
    if (k == 0) {
      std::memcpy(p, digits, static_cast<std::size_t>(n));
      return p + n;
    }
    // For 0.05, k is 2 and m is 5: one digit, so one zero is filled in after the point, then the
    // 5.
    if (n <= k) {  // 0.00ddd
      *p++ = '0';
      *p++ = '.';
      for (auto i = n; i < k; ++i) *p++ = '0';
      std::memcpy(p, digits, static_cast<std::size_t>(n));
      return p + n;
    }
    // With at least one digit before the point, 125 and k = 1 split into "12" and "5".
    std::memcpy(p, digits, static_cast<std::size_t>(n - k));
    p += n - k;
    *p++ = '.';
    std::memcpy(p, digits + (n - k), static_cast<std::size_t>(k));
    return p + k;
  }
  return nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// Writer

namespace {
// Size of the last text written, so that the next one of the same data starts
// with a buffer that needs no growing.
std::atomic<std::size_t> lastSize{0};
}  // namespace

// Starts an eighth above the size of the last text, so a document that has grown a little still
// fits: 800000 gives 900000. The floor is 65536 bytes. Relaxed order is enough because the value
// is a hint and no other data depends on it.
Writer::Writer() { Grow(std::max<std::size_t>(1 << 16, lastSize.load(std::memory_order_relaxed) / 8 * 9)); }

// Cuts the buffer to the n_ bytes really written and moves it out to the caller. It does not look
// at failed_: after a failure the text simply ends where writing stopped, so Failed() has to be
// asked as well.
std::string Writer::Take() {
  buf_.resize(n_);
  lastSize.store(n_, std::memory_order_relaxed);
  n_ = 0;
  return std::move(buf_);
}

std::string Writer::ErrorText() const {
  std::string path = JoinPath(path_);
  return path.empty() ? what_ : what_ + " at " + path;
}

// Does nothing while all is well, so the segment text is built only once a failure is on its way
// out.
void Writer::EnterIndex(std::size_t i) {
  if (failed_) path_.push_back("[" + std::to_string(i) + "]");
}

void Writer::EnterCode(std::int64_t code) {
  if (failed_) path_.push_back("[" + std::to_string(code) + "]");
}

// The size of buf_ serves as the capacity and n_ as the length in use. Doubling keeps the number
// of copies low over many small writes, and n_ + k covers a single write larger than that.
void Writer::Grow(std::size_t k) {
  // The bytes beyond n_ are written before they are read, so they need no
  // clearing.
  buf_.resize_and_overwrite(std::max(buf_.size() * 2, n_ + k), [](char*, std::size_t n) { return n; });
}

void Writer::Fail(std::string what) {
  // Keeps the first message, which is the one the collected path belongs to.
  if (failed_) return;
  failed_ = true;
  what_ = std::move(what);
}

void Writer::Int(std::int64_t v) {
  // The longest value, the smallest 64-bit integer, takes 20 bytes with its sign.
  Reserve(24);
  char* p = buf_.data() + n_;
  if (v >= 0) {
    n_ += static_cast<std::size_t>(Digits(p, static_cast<std::uint64_t>(v)) - p);
    return;
  }
  // Negative values go through to_chars because negating the smallest 64-bit integer would
  // overflow.
  n_ += static_cast<std::size_t>(std::to_chars(p, p + 24, v).ptr - p);
}

// JSON member names must be strings, so the code is put in quotes; Reader::ReadCodeKey turns it
// back into a number.
void Writer::IntKey(std::int64_t k) {
  Char('"');
  Int(k);
  Char('"');
  Char(':');
}

void Writer::Double(double v) {
  if (!std::isfinite(v)) {
    Fail(std::isnan(v) ? "cannot write the number NaN" : "cannot write an infinite number");
    return;
  }
  // One reservation covers all three forms below, which write through a raw pointer without
  // further checks.
  Reserve(64);
  char* p = buf_.data() + n_;
  if (char* e = ShortDecimal(p, v)) {
    n_ += static_cast<std::size_t>(e - p);
    return;
  }
  // Plain decimals in the range where they stay short, exponent form outside
  // it; either way the shortest digits that read back to the same double.
  double a = std::fabs(v);
  // Zero arrives here because ShortDecimal refuses it; -0.0 is written as "-0" and keeps its sign.
  if (a == 0 || (a >= 1e-6 && a < 1e21)) {
    n_ += static_cast<std::size_t>(std::to_chars(p, p + 64, v, std::chars_format::fixed).ptr - p);
    return;
  }
  char* e = std::to_chars(p, p + 64, v, std::chars_format::scientific).ptr;
  // "1e-07" becomes "1e-7".
  char* x = std::find(p, e, 'e');
  // to_chars writes at least two exponent digits. x[2] is the first one after the sign, so only a
  // padding zero is dropped: "1e-07" loses it, "1e-10" and "1e+21" stay as they are.
  if (x + 2 < e && x[2] == '0') {
    std::memmove(x + 2, x + 3, static_cast<std::size_t>(e - (x + 3)));
    --e;
  }
  n_ += static_cast<std::size_t>(e - p);
}

void Writer::String(std::string_view s) {
  // Worst case: every byte becomes \ufffd or \u00XX (6 bytes).
  Reserve(s.size() * 6 + 2);
  // The loop writes through this pointer without checking for room and relies on the reservation
  // above. n_ is brought up to date only at the end, so nothing in between may call Char or Put.
  char* out = buf_.data() + n_;
  *out++ = '"';
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const auto* end = p + s.size();
  static constexpr char kHex[] = "0123456789abcdef";
  while (p < end) {
    unsigned char c = *p;
    if (kPlain[c]) {
      *out++ = static_cast<char>(c);
      ++p;
      continue;
    }
    if (c >= 0x80) {
      std::size_t n = Utf8Length(p, end);
      if (n == 0) {
        std::memcpy(out, "\\ufffd", 6);
        out += 6;
        ++p;
      } else {
        std::memcpy(out, p, n);
        out += n;
        p += n;
      }
      continue;
    }
    *out++ = '\\';
    switch (c) {
      case '"': *out++ = '"'; break;
      case '\\': *out++ = '\\'; break;
      case '\n': *out++ = 'n'; break;
      case '\r': *out++ = 'r'; break;
      case '\t': *out++ = 't'; break;
      default:
        *out++ = 'u';
        *out++ = '0';
        *out++ = '0';
        *out++ = kHex[c >> 4];
        *out++ = kHex[c & 0xF];
    }
    ++p;
  }
  *out++ = '"';
  n_ = static_cast<std::size_t>(out - buf_.data());
}

// For the keys 2, 10, 100 the texts sort as "10", "100", "2", so the result is {1, 2, 0}.
// Dictionaries with the same keys tend to share one sort through the cache. The reference points
// into a cache slot and holds only until later misses reuse that slot, which is why WriteDict
// copies it when the values may contain dictionaries.
const std::vector<std::size_t>& Writer::TextOrder(const std::vector<std::int64_t>& keys) {
  for (const OrderCache& c : cache_) {
    if (c.keys == keys) return c.order;
  }
  // On a miss the slots are reused in turn, regardless of how recently each was hit.
  OrderCache& c = cache_[cacheNext_];
  cacheNext_ = (cacheNext_ + 1) % cache_.size();
  c.keys = keys;
  std::vector<std::string> text;
  text.reserve(keys.size());
  for (std::int64_t k : keys) text.push_back(std::to_string(k));
  c.order.resize(keys.size());
  std::iota(c.order.begin(), c.order.end(), std::size_t{0});
  // Sorts positions and not keys, with the texts made beforehand so that comparisons do not
  // convert numbers again.
  std::sort(c.order.begin(), c.order.end(),
            [&](std::size_t a, std::size_t b) { return text[a] < text[b]; });
  return c.order;
}

// ---------------------------------------------------------------------------
// Reader

Reader::Reader(std::string_view text)
    : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()) {}

std::string Reader::ErrorText() const {
  std::string path = JoinPath(path_);
  // Syntax errors already carry a byte position, so the path is left off.
  return path.empty() || what_.starts_with("JSON syntax") ? what_ : what_ + " at " + path;
}

// Unlike the writer's version this has no check of its own; the templates call it only after a
// read has failed.
void Reader::EnterIndex(std::size_t i) { path_.push_back("[" + std::to_string(i) + "]"); }

void Reader::EnterCode(std::int64_t code) { path_.push_back("[" + std::to_string(code) + "]"); }

// Folds A to Z alone and compares all other bytes exactly, so names that differ in the case of a
// non-ASCII letter do not match.
bool Reader::SameKey(std::string_view key, std::string_view name) {
  if (key.size() != name.size()) return false;
  for (std::size_t i = 0; i < key.size(); ++i) {
    char a = key[i], b = name[i];
    if (a == b) continue;
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

// Always returns false, so that callers can return its result directly. p_ must stand on the
// offending byte, because both the character shown and the position, counted from 1, are taken
// from it.
bool Reader::SyntaxError() {
  if (failed_) return false;
  failed_ = true;
  if (p_ >= end_) {
    what_ = "JSON syntax error: unexpected end of the text";
    return false;
  }
  unsigned char c = static_cast<unsigned char>(*p_);
  std::string shown = c >= 0x20 && c < 0x7F ? std::string(1, static_cast<char>(c))
                                              : "\\x" + std::string(1, "0123456789abcdef"[c >> 4]) +
                                                    "0123456789abcdef"[c & 0xF];
  what_ = "JSON syntax error: unexpected '" + shown + "' at byte " +
          std::to_string(p_ - begin_ + 1);
  return false;
}

bool Reader::TypeError(Kind found, std::string_view wanted) {
  if (failed_) return false;
  // Indexed by the value of Kind, so the order must follow that enum.
  static constexpr std::string_view kNames[] = {"null",   "a boolean", "a number", "a text",
                                                "a list", "an object", "nothing"};
  failed_ = true;
  what_ = "wrong JSON type: expected " + std::string(wanted) + ", found " +
          std::string(kNames[static_cast<int>(found)]);
  return false;
}

bool Reader::Consume(char c) {
  SkipSpace();
  if (p_ >= end_ || *p_ != c) return SyntaxError();
  ++p_;
  return true;
}

// Judges by the first byte alone and leaves it unread. A word such as "nul" passes as null here
// and fails later in Literal.
Reader::Kind Reader::Peek() {
  SkipSpace();
  if (p_ >= end_) return Kind::kBad;
  switch (*p_) {
    case 'n': return Kind::kNull;
    case 't':
    case 'f': return Kind::kBool;
    case '"': return Kind::kString;
    case '[': return Kind::kArray;
    case '{': return Kind::kObject;
    default:
      return *p_ == '-' || (*p_ >= '0' && *p_ <= '9') ? Kind::kNumber : Kind::kBad;
  }
}

bool Reader::Literal(std::string_view word) {
  for (char c : word) {
    if (p_ >= end_ || *p_ != c) return SyntaxError();
    ++p_;
  }
  return true;
}

bool Reader::ReadBool(bool& v) {
  // Needs a preceding Peek that returned kBool: it dereferences p_ unchecked and takes anything
  // but 't' for "false".
  v = *p_ == 't';
  return Literal(v ? "true" : "false");
}

bool Reader::NumberToken(std::string_view& token, bool& integral) {
  const char* start = p_;
  auto digit = [&] { return p_ < end_ && *p_ >= '0' && *p_ <= '9'; };
  integral = true;
  if (p_ < end_ && *p_ == '-') ++p_;
  if (!digit()) return SyntaxError();
  // A leading zero ends the integer part. For "01" the token is "0", and the 1 left behind is
  // refused by whoever expects a separator or the end.
  if (*p_ == '0') {
    ++p_;
  } else {
    while (digit()) ++p_;
  }
  if (p_ < end_ && *p_ == '.') {
    integral = false;
    ++p_;
    if (!digit()) return SyntaxError();
    while (digit()) ++p_;
  }
  if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
    integral = false;
    ++p_;
    if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
    if (!digit()) return SyntaxError();
    while (digit()) ++p_;
  }
  token = std::string_view(start, static_cast<std::size_t>(p_ - start));
  return true;
}

bool Reader::ReadInt(std::int64_t& v) {
  std::string_view t;
  bool integral = false;
  if (!NumberToken(t, integral)) return false;
  // Goes by the notation, not the value: 1.0 and 1e3 are refused too.
  if (!integral) {
    failed_ = true;
    what_ = "wrong JSON type: expected an integer, found the number " + std::string(t);
    return false;
  }
  auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  if (r.ec != std::errc() || r.ptr != t.data() + t.size()) {
    failed_ = true;
    what_ = "the number " + std::string(t) + " is too large for an integer";
    return false;
  }
  return true;
}

bool Reader::ReadDouble(double& v) {
  // Fast path: up to 15 significant digits without an exponent are an exact
  // integer m and a power of ten 10^k, and the division m / 10^k rounds
  // correctly, so it gives the same double as the general conversion.
  const char* q = p_;
  bool negative = q < end_ && *q == '-';
  if (negative) ++q;
  std::uint64_t m = 0;
  int digits = 0, decimals = 0;
  const char* intStart = q;
  while (q < end_ && *q >= '0' && *q <= '9') {
    // A long run of digits may wrap m around, which is well defined for an unsigned type and
    // harmless, since more than 15 digits discard m below.
    m = m * 10 + static_cast<std::uint64_t>(*q++ - '0');
    ++digits;
  }
  // "0" and "0.5" pass, "01" does not. p_ has not moved yet, so whatever is refused here is read
  // again from its start by NumberToken, which also reports the errors.
  bool plain = digits > 0 && (digits == 1 || *intStart != '0');
  if (plain && q < end_ && *q == '.') {
    ++q;
    while (q < end_ && *q >= '0' && *q <= '9') {
      m = m * 10 + static_cast<std::uint64_t>(*q++ - '0');
      ++digits;
      ++decimals;
    }
    plain = decimals > 0;
  }
  if (plain && digits <= 15 && (q == end_ || (*q != 'e' && *q != 'E'))) {
    // For "-12.50", m is 1250 and decimals is 2, giving 12.5 and then -12.5. At most 15 digits
    // keep decimals well inside the table.
    double x = static_cast<double>(m) / kPow10[decimals];
    v = negative ? -x : x;
    p_ = q;
    return true;
  }
  std::string_view t;
  bool integral = false;
  if (!NumberToken(t, integral)) return false;
  auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  if (r.ec == std::errc::result_out_of_range) {
    // Too small to tell from zero reads as zero; too large is refused, as no
    // double holds it.
    std::size_t e = t.find_first_of("eE");
    // The byte after the e exists, because NumberToken demanded a digit there. 1e-400 reads as 0
    // and -1e-400 as -0.0, while 1e400 is refused.
    bool tiny = e != std::string_view::npos && t[e + 1] == '-';
    if (tiny) {
      v = t.starts_with('-') ? -0.0 : 0.0;
      return true;
    }
    failed_ = true;
    what_ = "the number " + std::string(t) + " is too large";
    return false;
  }
  if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return SyntaxError();
  return true;
}

bool Reader::ReadString(std::string& out) {
  std::string_view view;
  std::string buffer;
  if (!ReadString(view, buffer)) return false;
  // The view points at buffer only if decoding was needed; then the text is moved and not copied a
  // second time.
  if (view.data() == buffer.data()) {
    out = std::move(buffer);
  } else {
    out.assign(view);
  }
  return true;
}

// The view refers either to the input or to buffer, so it lives no longer than the one it points
// at. Plain text costs one scan and no copy.
bool Reader::ReadString(std::string_view& out, std::string& buffer) {
  ++p_;  // the opening quote, checked by the caller
  const char* start = p_;
  const auto* u = reinterpret_cast<const unsigned char*>(p_);
  const auto* uend = reinterpret_cast<const unsigned char*>(end_);
  // Fast path: text without escapes and with valid UTF-8 is used in place.
  while (u < uend) {
    unsigned char c = *u;
    if (c == '"') {
      p_ = reinterpret_cast<const char*>(u) + 1;
      out = std::string_view(start, static_cast<std::size_t>(reinterpret_cast<const char*>(u) - start));
      return true;
    }
    // Stops without judging: the slower loop below takes over at this same byte and tells escapes,
    // control characters and bad UTF-8 apart.
    if (c == '\\' || c < 0x20) break;
    if (c < 0x80) {
      ++u;
      continue;
    }
    std::size_t n = Utf8Length(u, uend);
    if (n == 0) break;
    u += n;
  }
  // Keeps the part already checked, so the slower loop need not go over it again. If the input
  // ended without a closing quote, that loop does not run and the error at the bottom follows.
  buffer.assign(start, static_cast<std::size_t>(reinterpret_cast<const char*>(u) - start));
  while (u < uend) {
    unsigned char c = *u;
    if (c == '"') {
      p_ = reinterpret_cast<const char*>(u) + 1;
      out = buffer;
      return true;
    }
    if (c < 0x20) {
      // Raw control characters are not allowed in JSON strings. p_ has lagged behind u until now
      // and is set so that the error names this byte.
      p_ = reinterpret_cast<const char*>(u);
      return SyntaxError();
    }
    if (c >= 0x80) {
      std::size_t n = Utf8Length(u, uend);
      if (n == 0) {
        buffer += kReplacement;
        ++u;
      } else {
        buffer.append(reinterpret_cast<const char*>(u), n);
        u += n;
      }
      continue;
    }
    if (c != '\\') {
      buffer += static_cast<char>(c);
      ++u;
      continue;
    }
    // An escape.
    p_ = reinterpret_cast<const char*>(u) + 1;
    if (p_ >= end_) return SyntaxError();
    char e = *p_;
    switch (e) {
      case '"': buffer += '"'; break;
      case '\\': buffer += '\\'; break;
      case '/': buffer += '/'; break;
      case 'b': buffer += '\b'; break;
      case 'f': buffer += '\f'; break;
      case 'n': buffer += '\n'; break;
      case 'r': buffer += '\r'; break;
      case 't': buffer += '\t'; break;
      case 'u': {
        auto hex4 = [&](const char* q, std::uint32_t& cp) {
          if (end_ - q < 4) return false;
          cp = 0;
          for (int i = 0; i < 4; ++i) {
            int d = HexDigit(q[i]);
            if (d < 0) return false;
            cp = cp * 16 + static_cast<std::uint32_t>(d);
          }
          return true;
        };
        std::uint32_t cp = 0;
        if (!hex4(p_ + 1, cp)) {
          // Points the error at the byte after the u, whichever of the four digits was at fault.
          ++p_;
          return SyntaxError();
        }
        // Leaves p_ on the last hex digit; the common step after the switch moves past it, as it
        // does for one-letter escapes.
        p_ += 4;
        if (cp >= 0xD800 && cp < 0xDC00) {
          // A high surrogate counts only with a low one right after it.
          std::uint32_t lo = 0;
          if (end_ - p_ >= 7 && p_[1] == '\\' && p_[2] == 'u' && hex4(p_ + 3, lo) &&
              lo >= 0xDC00 && lo < 0xE000) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
            p_ += 6;
          } else {
            cp = 0xFFFD;
          }
        } else if (cp >= 0xDC00 && cp < 0xE000) {
          cp = 0xFFFD;
        }
        AppendUtf8(buffer, cp);
        break;
      }
      default: return SyntaxError();
    }
    ++p_;
    u = reinterpret_cast<const unsigned char*>(p_);
  }
  // The text ended inside the string; moving p_ to the end makes SyntaxError report just that.
  p_ = end_;
  return SyntaxError();
}

bool Reader::SkipString() {
  std::string_view ignored;
  std::string buffer;
  return ReadString(ignored, buffer);
}

bool Reader::ReadCodeKey(std::int64_t& code) {
  std::string_view key;
  std::string buffer;
  if (!ReadString(key, buffer)) return false;
  // Up to 18 digits stay below 10^18 and so fit in 64 bits without an overflow check. Signed,
  // longer or malformed names take the general route below.
  if (!key.empty() && key.size() <= 18) {
    std::int64_t n = 0;
    bool plain = true;
    for (char c : key) {
      if (c < '0' || c > '9') {
        plain = false;
        break;
      }
      n = n * 10 + (c - '0');
    }
    if (plain) {
      code = n;
      return true;
    }
  }
  std::string_view digits = key;
  if (digits.starts_with('+')) digits.remove_prefix(1);
  auto r = std::from_chars(digits.data(), digits.data() + digits.size(), code);
  // from_chars accepts a minus but no plus, so one plus was removed above; without the last
  // condition "+-5" would then read as -5. Names with trailing characters or out of range fail
  // here too.
  if (digits.empty() || r.ec != std::errc() || r.ptr != digits.data() + digits.size() ||
      (digits.starts_with('-') && key.starts_with('+'))) {
    failed_ = true;
    // Quotes at most 40 bytes of the name to keep the message short.
    what_ = "wrong JSON type: the member name \"" + std::string(key.substr(0, 40)) +
            "\" is not a code";
    return false;
  }
  return true;
}

// stack_ holds the opening bracket of each container still open. Each round of the outer loop
// reads one value, then the inner loop handles what follows it. For {"a":[1]} the stack grows to
// two, the 1 is read, and the two closing brackets empty it, which ends the skip.
bool Reader::Skip() {
  // Without recursion, so that deep nesting cannot exhaust the stack.
  stack_.clear();
  for (;;) {
    // A value.
    switch (Peek()) {
      case Kind::kBad: return SyntaxError();
      case Kind::kNull:
        if (!Literal("null")) return false;
        break;
      case Kind::kBool: {
        bool b = false;
        if (!ReadBool(b)) return false;
        break;
      }
      case Kind::kNumber: {
        std::string_view t;
        bool integral = false;
        if (!NumberToken(t, integral)) return false;
        break;
      }
      case Kind::kString:
        if (!SkipString()) return false;
        break;
      case Kind::kArray:
      case Kind::kObject: {
        char open = *p_++;
        SkipSpace();
        // An empty container is a complete value and never goes on the stack.
        if (p_ < end_ && *p_ == (open == '[' ? ']' : '}')) {
          ++p_;
          break;
        }
        stack_.push_back(open);
        if (open == '{') {
          if (p_ >= end_ || *p_ != '"') return SyntaxError();
          if (!SkipString() || !Consume(':')) return false;
        }
        // The first element or member value comes next, so this skips the separator handling and
        // starts a new round.
        continue;
      }
    }
    // After a value: a separator or the end of containers.
    for (;;) {
      // No container is open, so the value that was asked for is complete. What follows it is left
      // for the caller.
      if (stack_.empty()) return true;
      SkipSpace();
      if (p_ >= end_) return SyntaxError();
      char open = stack_.back();
      if (*p_ == ',') {
        ++p_;
        if (open == '{') {
          SkipSpace();
          if (p_ >= end_ || *p_ != '"') return SyntaxError();
          if (!SkipString() || !Consume(':')) return false;
        }
        // Leaves the inner loop to read the next value. A comma right before a closing bracket
        // fails there, as Peek finds no value.
        break;
      }
      // The closing bracket must match the innermost open one, so "[1}" is refused.
      if (*p_ != (open == '[' ? ']' : '}')) return SyntaxError();
      ++p_;
      stack_.pop_back();
    }
  }
}

// Value stops right after what it read, so this is what refuses further content in a document such
// as "1 2".
bool Reader::End() {
  SkipSpace();
  if (p_ != end_) return SyntaxError();
  return true;
}

}  // namespace zarn::model::json
