// The login password in its stored form, and the administrator password of
// the forgotten-password path.
#ifndef ZARN_STORE_PASSWORD_H_
#define ZARN_STORE_PASSWORD_H_

#include <string>
#include <string_view>

#include "base/error.h"
#include "model/data.h"

namespace zarn::store {

// All-digit passwords lose their leading zeros ("007" is "7", "000" is "0");
// any other text stays as it is.
std::string normalisePassword(std::string_view p);

// True when the stored text is a digest made by digestPassword.
bool isDigest(std::string_view stored);

// The stored form of a password: "pbkdf2-sha256$<iterations>$<salt>$<key>"
// (hex), PBKDF2-HMAC-SHA-256 of the normalised password with a fresh salt.
[[nodiscard]] Result<std::string> digestPassword(std::string_view plain);

// True when the given password is the stored one: by its digest, or, for a
// stored plain text of an older file, by the normalised texts.
bool passwordMatches(std::string_view stored, std::string_view given);

// Replaces a plain-text password of the data by its digest.
[[nodiscard]] Status securePassword(model::Data& d);

// True when the administrator password is accepted: the settings file (JSON
// with "salt" (16 bytes) and "key" (32 bytes), both hex) exists and PBKDF2 of
// the given text with that salt, 600,000 iterations, yields that key. Without
// the file nothing is accepted.
bool adminAccepted(const std::string& settingsFile, std::string_view given);

}  // namespace zarn::store

#endif  // ZARN_STORE_PASSWORD_H_
