/*
 * Compares, trims and folds UTF-8 text one character at a time, independent of the locale. The
 * public functions all rest on one decoder that moves an index forward by at least one byte, which
 * is what ends their loops, even on broken input. Trimming and cutting return views into the
 * caller's text, so that text must outlive the result.
 */
#include "model/text.h"

#include "base/utf8.h"

#include <cstdint>

namespace zarn::model {
namespace {

// Decodes the character at s[i] and advances i. Bytes that do not start a
// valid sequence are returned one by one as values above U+10FFFF, so that
// they compare only with themselves.
std::uint32_t Next(std::string_view s, std::size_t& i) {
  auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  // The caller must make sure that i is inside s; only the bytes after the first are checked
  // against the end.
  unsigned char c = b(i);
  auto cont = [&](std::size_t k) { return i + k < s.size() && (b(i + k) & 0xC0) == 0x80; };
  if (c < 0x80) {
    ++i;
    return c;
  }
  // 0xC0 and 0xC1 could only encode ASCII in two bytes, so they are not accepted. Example: C3 89
  // gives (3 << 6) | 9 = 0xC9.
  if (c >= 0xC2 && c < 0xE0 && cont(1)) {
    std::uint32_t cp = ((c & 0x1Fu) << 6) | (b(i + 1) & 0x3Fu);
    i += 2;
    return cp;
  }
  if (c >= 0xE0 && c < 0xF0 && cont(1) && cont(2)) {
    std::uint32_t cp = ((c & 0x0Fu) << 12) | ((b(i + 1) & 0x3Fu) << 6) | (b(i + 2) & 0x3Fu);
    i += 3;
    return cp;
  }
  if (c >= 0xF0 && c < 0xF5 && cont(1) && cont(2) && cont(3)) {
    std::uint32_t cp = ((c & 0x07u) << 18) | ((b(i + 1) & 0x3Fu) << 12) |
                       ((b(i + 2) & 0x3Fu) << 6) | (b(i + 3) & 0x3Fu);
    i += 4;
    return cp;
  }
  ++i;
  return 0x110000u + c;
}

bool IsSpace(std::uint32_t cp) {
  switch (cp) {
    case ' ': case '\t': case '\n': case '\v': case '\f': case '\r':
    case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F:
    case 0x3000:
      return true;
    default:
      return cp >= 0x2000 && cp <= 0x200A;
  }
}

// The lower-case form of the letters this module folds.
std::uint32_t LowerOf(std::uint32_t cp) {
  if (cp >= 'A' && cp <= 'Z') return cp + 32;
  if (cp < 0xC0) return cp;
  if (cp <= 0xDE && cp != 0xD7) return cp + 32;
  // Upper and lower case alternate from here to 0x17E. The parity of the upper-case letters flips
  // after 0x138 and 0x149, lower-case letters without a partner here, hence the separate ranges.
  if (cp >= 0x100 && cp <= 0x137 && cp % 2 == 0) return cp + 1;
  if (cp >= 0x139 && cp <= 0x148 && cp % 2 == 1) return cp + 1;
  if (cp >= 0x14A && cp <= 0x177 && cp % 2 == 0) return cp + 1;
  if (cp == 0x178) return 0xFF;
  if (cp >= 0x179 && cp <= 0x17E && cp % 2 == 1) return cp + 1;
  if (cp >= 0x391 && cp <= 0x3AB && cp != 0x3A2) return cp + 32;
  if (cp == 0x3C2) return 0x3C3;  // final sigma
  if (cp >= 0x400 && cp <= 0x40F) return cp + 80;
  if (cp >= 0x410 && cp <= 0x42F) return cp + 32;
  return cp;
}

}  // namespace

bool Blank(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    if (!IsSpace(Next(s, i))) return false;
  }
  return true;
}

bool EqualFold(std::string_view a, std::string_view b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    std::uint32_t x = Next(a, i), y = Next(b, j);
    if (x != y && LowerOf(x) != LowerOf(y)) return false;
  }
  // Both must be used up, or "ab" would equal "abc".
  return i == a.size() && j == b.size();
}

std::string_view Trim(std::string_view s) {
  std::size_t begin = 0;
  while (begin < s.size()) {
    std::size_t i = begin;
    if (!IsSpace(Next(s, i))) break;
    begin = i;
  }
  // Spaces inside the text survive, because end moves on at each later character: " a b " gives
  // begin 1, end 4 and the view "a b". Blank text gives an empty view.
  std::size_t end = begin;  // one past the last character that is not a space
  for (std::size_t i = begin; i < s.size();) {
    bool space = IsSpace(Next(s, i));
    if (!space) end = i;
  }
  return s.substr(begin, end - begin);
}

bool Same(std::string_view a, std::string_view b) { return EqualFold(Trim(a), Trim(b)); }

std::string Lower(std::string_view s) {
  std::string out;
  // Folding keeps one-byte letters at one byte and two-byte letters at two, so the input size is
  // enough.
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    std::size_t start = i;
    std::uint32_t cp = Next(s, i);
    if (cp > 0x10FFFF) {
      out.append(s.substr(start, i - start));  // a broken byte stays as it is
    } else {
      AppendUtf8(out, LowerOf(cp));
    }
  }
  return out;
}

// Counts characters, not bytes, so a valid sequence is not cut in half; a larger n returns the
// whole text.
std::string_view FirstChars(std::string_view s, std::size_t n) {
  std::size_t i = 0;
  for (std::size_t k = 0; k < n && i < s.size(); ++k) Next(s, i);
  return s.substr(0, i);
}

}  // namespace zarn::model
