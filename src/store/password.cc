/*
 * Turns passwords into salted PBKDF2 digests and checks given text against them. securePassword
 * brings the data's login password into digest form through digestPassword; passwordMatches takes
 * such a text apart again, or compares plain texts when there is no digest. Both go through
 * normalisePassword, so making and checking must keep the same rule. adminAccepted stands apart:
 * it reads salt and key from a settings file.
 */
#include "store/password.h"

#include <nlohmann/json.hpp>

#include <charconv>

#include "base/crypto.h"
#include "platform/platform.h"

namespace zarn::store {

namespace {

constexpr std::string_view kScheme = "pbkdf2-sha256$";
constexpr unsigned long kIterations = 600000;
constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kKeyBytes = 32;

}  // namespace

std::string normalisePassword(std::string_view p) {
  // Empty text returns before the zero rule, so it never equals "0". "0123" has its first other
  // digit at index 1 and gives "123"; "000" has none and gives "0".
  if (p.empty() || p.find_first_not_of("0123456789") != std::string_view::npos) return std::string(p);
  std::size_t first = p.find_first_not_of('0');
  return first == std::string_view::npos ? std::string("0") : std::string(p.substr(first));
}

bool isDigest(std::string_view stored) { return stored.starts_with(kScheme); }

Result<std::string> digestPassword(std::string_view plain) {
  auto salt = RandomHex(kSaltBytes);
  if (!salt) return Unexpected(salt.error());
  auto key = Pbkdf2Sha256(normalisePassword(plain), *Unhex(*salt), kIterations, kKeyBytes);
  if (!key) return Unexpected(key.error());
  return std::string(kScheme) + std::to_string(kIterations) + "$" + *salt + "$" + Hex(*key);
}

bool passwordMatches(std::string_view stored, std::string_view given) {
  if (!isDigest(stored)) return normalisePassword(stored) == normalisePassword(given);
  std::string_view rest = stored.substr(kScheme.size());
  // Without a first '$' the second search starts at npos and finds nothing; npos + 1 would wrap to
  // 0.
  std::size_t a = rest.find('$'), b = rest.find('$', a == std::string_view::npos ? a : a + 1);
  if (a == std::string_view::npos || b == std::string_view::npos) return false;
  unsigned long iterations = 0;
  // The count comes from the stored text, not from kIterations, so a digest made with another
  // count still matches. p must reach the '$', which turns away "600x".
  auto [p, ec] = std::from_chars(rest.data(), rest.data() + a, iterations);
  auto salt = Unhex(rest.substr(a + 1, b - a - 1));
  auto want = Unhex(rest.substr(b + 1));
  if (ec != std::errc() || p != rest.data() + a || iterations == 0 || !salt || !want || want->empty()) return false;
  auto key = Pbkdf2Sha256(normalisePassword(given), *salt, iterations, want->size());
  return key && ConstantTimeEqual(*key, *want);
}

Status securePassword(model::Data& d) {
  // A digest is left alone: digesting it again would make the right password fail.
  if (d.Settings.Password.empty() || isDigest(d.Settings.Password)) return {};
  auto dg = digestPassword(d.Settings.Password);
  if (!dg) return Unexpected(dg.error());
  d.Settings.Password = *dg;
  return {};
}

bool adminAccepted(const std::string& settingsFile, std::string_view given) {
  if (given.empty()) return false;
  auto bytes = platform::ReadFile(settingsFile, platform::kSettingsBytes);
  if (!bytes) return false;
  std::optional<std::string> salt, key;
  try {
    auto j = nlohmann::json::parse(*bytes);
    if (!j.is_object() || !j.contains("salt") || !j.contains("key") || !j["salt"].is_string() || !j["key"].is_string())
      return false;
    salt = Unhex(j["salt"].get<std::string>());
    key = Unhex(j["key"].get<std::string>());
  } catch (const nlohmann::json::exception&) {
    return false;
  }
  if (!salt || !key || salt->size() != kSaltBytes || key->size() != kKeyBytes) return false;
  // The text is not normalised here, so "007" and "7" are different administrator passwords.
  auto derived = Pbkdf2Sha256(given, *salt, kIterations, kKeyBytes);
  return derived && ConstantTimeEqual(*derived, *key);
}

}  // namespace zarn::store
