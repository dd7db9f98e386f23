// Small text helpers of the data store.
#ifndef ZARN_MODEL_TEXT_H_
#define ZARN_MODEL_TEXT_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zarn::model {

// True when s is empty after trimming white space (ASCII and Unicode spaces).
bool Blank(std::string_view s);

// True when a and b (UTF-8) are equal without regard to letter case. Folds
// ASCII, Latin-1, Latin Extended-A, Greek and Cyrillic letters; other
// characters must match exactly.
bool EqualFold(std::string_view a, std::string_view b);

// s without the white space (as for Blank) at both ends.
std::string_view Trim(std::string_view s);

// True when a and b are equal after trimming both, without regard to case.
bool Same(std::string_view a, std::string_view b);

// s with the letters that EqualFold folds in lower case.
std::string Lower(std::string_view s);

// The first n characters (code points) of s; a broken byte counts as one.
std::string_view FirstChars(std::string_view s, std::size_t n);

}  // namespace zarn::model

#endif  // ZARN_MODEL_TEXT_H_
