// Password protection of the sheets and the structure of written workbooks.
#ifndef ZARN_XLSX_PROTECT_H_
#define ZARN_XLSX_PROTECT_H_

#include <string>
#include <string_view>

#include "base/error.h"

namespace zarn::xlsx {

// Hashing rounds of every protection the program writes.
inline constexpr int kSpinCount = 100000;

// The protection password when the installation configures none.
inline constexpr std::string_view kDefaultProtectionPassword = "52710394";

// The SHA-512 password verifier of a protection element, as ECMA-376 defines
// it: H0 = SHA-512(salt + password in UTF-16LE), then spinCount times
// H(i+1) = SHA-512(Hi + i as a 32-bit little-endian integer), i counting from 0;
// the result is the Base64 text of the last hash. salt holds raw bytes; the
// password is UTF-8 (an invalid byte counts as U+FFFD). A spinCount below 1
// means no extra rounds.
std::string passwordHash(std::string_view password, std::string_view salt, int spinCount);

// The Base64 texts of a protection element's hashValue and saltValue; it is
// written with spinCount kSpinCount.
struct Protection {
  std::string hash;
  std::string salt;
};

// A protection for the password with a fresh 16-byte salt from the secure
// random source, hashed with kSpinCount rounds. Fails only when the random
// source is not available.
[[nodiscard]] Result<Protection> protection(std::string_view password);

// The protection password the installation configures: the string under the
// key "workbookPassword" in the JSON object of settingsFile (the
// administrator settings file, "ZARN Admin.json"), when it is eight decimal
// digits. Otherwise -- no file, unreadable JSON, no such key, or another
// value -- kDefaultProtectionPassword.
std::string ProtectionPassword(const std::string& settingsFile);

}  // namespace zarn::xlsx

#endif  // ZARN_XLSX_PROTECT_H_
