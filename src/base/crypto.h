// Secure random bytes and digests.
#ifndef ZARN_BASE_CRYPTO_H_
#define ZARN_BASE_CRYPTO_H_

#include <cstddef>
#include <string>
#include <optional>
#include <string_view>

#include "base/error.h"

namespace zarn {

// n random bytes as 2n lower-case hexadecimal digits.
[[nodiscard]] Result<std::string> RandomHex(std::size_t n);

// The SHA-256 digest of the bytes (32 raw bytes).
std::string Sha256(std::string_view bytes);

// The SHA-512 digest of the bytes (64 raw bytes).
std::string Sha512(std::string_view bytes);
// The same written to out, which holds 64 bytes and does not overlap bytes
// (for loops that hash many times).
void Sha512To(std::string_view bytes, char* out);

// The standard Base64 form (RFC 4648 alphabet, "=" padding, no line breaks)
// of raw bytes.
std::string Base64(std::string_view raw);

// The raw bytes of a text in that form (padding required), or nothing when
// the text is not one.
std::optional<std::string> Unbase64(std::string_view text);

// PBKDF2 with HMAC-SHA-256: keyLen raw bytes derived from the password and the
// salt in the given number of iterations.
[[nodiscard]] Result<std::string> Pbkdf2Sha256(std::string_view password, std::string_view salt,
                                               unsigned long iterations, std::size_t keyLen);

// True when a and b are equal; the time taken does not depend on where they
// differ (only on their lengths).
bool ConstantTimeEqual(std::string_view a, std::string_view b);

// Lower-case hexadecimal of raw bytes, and back (nothing for text that is not
// an even number of hexadecimal digits).
std::string Hex(std::string_view raw);
std::optional<std::string> Unhex(std::string_view hex);

}  // namespace zarn

#endif  // ZARN_BASE_CRYPTO_H_
