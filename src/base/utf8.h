// UTF-8 one code point at a time.
#ifndef ZARN_BASE_UTF8_H_
#define ZARN_BASE_UTF8_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace zarn {

// The code point at s[i], moving i past it. A byte that does not start a
// well-formed sequence (overlong forms, surrogates and values above U+10FFFF
// included) gives U+FFFD and moves i by one byte. Needs i < s.size().
char32_t NextCodePoint(std::string_view s, std::size_t& i);

// Appends code point cp to out in UTF-8.
void AppendUtf8(std::string& out, char32_t cp);

}  // namespace zarn

#endif  // ZARN_BASE_UTF8_H_
