// Secure random bytes and digests.
#ifndef ZARN_BASE_CRYPTO_H_
#define ZARN_BASE_CRYPTO_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "base/error.h"

namespace zarn {

// n random bytes as 2n lower-case hexadecimal digits.
[[nodiscard]] Result<std::string> RandomHex(std::size_t n);

// The SHA-256 digest of the bytes (32 raw bytes).
std::string Sha256(std::string_view bytes);

}  // namespace zarn

#endif  // ZARN_BASE_CRYPTO_H_
