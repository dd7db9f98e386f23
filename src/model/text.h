// Small text helpers of the data store.
#ifndef ZARN_MODEL_TEXT_H_
#define ZARN_MODEL_TEXT_H_

#include <string_view>

namespace zarn::model {

// True when s is empty after trimming white space (ASCII and Unicode spaces).
bool Blank(std::string_view s);

// True when a and b (UTF-8) are equal without regard to letter case. Folds
// ASCII, Latin-1, Latin Extended-A, Greek and Cyrillic letters; other
// characters must match exactly.
bool EqualFold(std::string_view a, std::string_view b);

}  // namespace zarn::model

#endif  // ZARN_MODEL_TEXT_H_
