/*
 * Turns a password into the salted, repeatedly hashed verifier of a protection element, and picks
 * that password from a settings file. The salt is hashed as raw bytes and only encoded as Base64
 * for the result, so a checker must decode it first. The functions share no state, and settings
 * that cannot be used lead to the default password, not to an error.
 */
#include "xlsx/protect.h"

#include <cstring>

#include <nlohmann/json.hpp>

#include "base/crypto.h"
#include "base/utf8.h"
#include "platform/platform.h"
#include "xlsx/cells.h"

namespace zarn::xlsx {

namespace {

constexpr std::size_t kSaltBytes = 16;

void appendUnit(std::string& out, unsigned unit) {
  out += static_cast<char>(unit & 0xFF);
  out += static_cast<char>(unit >> 8);
}

std::string utf16le(std::string_view utf8) {
  std::string out;
  // Enough for any input: one byte gives at most one unit, four bytes a pair.
  out.reserve(2 * utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t cp = NextCodePoint(utf8, i);
    if (cp >= 0x10000) {
      // U+1F600 leaves 0xF600, giving units D83D and DE00, stored as 3D D8 00 DE.
      cp -= 0x10000;
      appendUnit(out, 0xD800 + static_cast<unsigned>(cp >> 10));
      appendUnit(out, 0xDC00 + static_cast<unsigned>(cp & 0x3FF));
    } else {
      appendUnit(out, static_cast<unsigned>(cp));
    }
  }
  return out;
}

}  // namespace

std::string passwordHash(std::string_view password, std::string_view salt, int spinCount) {
  std::string hash = Sha512(std::string(salt) + utf16le(password));
  // One buffer of hash + counter, rewritten in place each round.
  char block[68];
  // Kept apart from block, which is still the input while the digest is written.
  char next[64];
  std::memcpy(block, hash.data(), 64);
  for (int i = 0; i < spinCount; ++i) {
    auto n = static_cast<std::uint32_t>(i);
    // Low byte first whatever the host's byte order: round 258 appends 02 01 00 00.
    for (int k = 0; k < 4; ++k) block[64 + k] = static_cast<char>((n >> (8 * k)) & 0xFF);
    Sha512To(std::string_view(block, sizeof block), next);
    std::memcpy(block, next, 64);
  }
  return Base64(std::string_view(block, 64));
}

Result<Protection> protection(std::string_view password) {
  auto saltHex = RandomHex(kSaltBytes);
  if (!saltHex) return Unexpected(saltHex.error());
  std::string salt = *Unhex(*saltHex);
  return Protection{passwordHash(password, salt, kSpinCount), Base64(salt)};
}

std::string ProtectionPassword(const std::string& settingsFile) {
  auto bytes = platform::ReadFile(settingsFile, platform::kSettingsBytes);
  if (!bytes) return std::string(kDefaultProtectionPassword);
  try {
    auto j = nlohmann::json::parse(*bytes);
    if (j.is_object() && j.contains("workbookPassword") && j["workbookPassword"].is_string()) {
      auto p = j["workbookPassword"].get<std::string>();
      // The length is checked too, so "1234567" gives the default.
      if (p.size() == 8 && p.find_first_not_of("0123456789") == std::string::npos) return p;
    }
  } catch (const nlohmann::json::exception&) {
  }
  return std::string(kDefaultProtectionPassword);
}

}  // namespace zarn::xlsx
