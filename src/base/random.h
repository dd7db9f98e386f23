// Random bytes from the cryptographically secure source.
#ifndef ZARN_BASE_RANDOM_H_
#define ZARN_BASE_RANDOM_H_

#include <cstddef>
#include <string>

#include "base/error.h"

namespace zarn {

// n random bytes as 2n lower-case hexadecimal digits.
[[nodiscard]] Result<std::string> RandomHex(std::size_t n);

}  // namespace zarn

#endif  // ZARN_BASE_RANDOM_H_
