/*
 * Wraps libgcrypt for random bytes, digests and key derivation, and converts raw bytes to and from
 * hexadecimal and Base64 text with its own code. Functions that use the library call initCrypto
 * first, which sets it up once; RandomHex and Pbkdf2Sha256 report a failed setup as an error
 * value. The text conversions and ConstantTimeEqual depend on their arguments alone. Raw bytes
 * travel in strings that may hold zero bytes, so lengths come from size().
 */
#include <optional>
#include "base/crypto.h"

#include <gcrypt.h>

#include <mutex>
#include <vector>

namespace zarn {

namespace {

// call_once makes concurrent first callers wait for the one setup to finish, so ok is settled
// before it is read. The version check has to come first because libgcrypt initialises itself
// there; only then may initialisation be declared finished.
bool initCrypto() {
  static std::once_flag once;
  static bool ok = false;
  std::call_once(once, [] {
    ok = gcry_check_version(nullptr) != nullptr;
    if (ok) gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
  });
  return ok;
}

}  // namespace

Result<std::string> RandomHex(std::size_t n) {
  if (!initCrypto()) return Unexpected(Fail("the secure random source is not available"));
  std::vector<unsigned char> bytes(n);
  gcry_randomize(bytes.data(), n, GCRY_STRONG_RANDOM);
  return Hex(std::string_view(reinterpret_cast<const char*>(bytes.data()), n));
}

std::string Hex(std::string_view raw) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(2 * raw.size());
  // The loop variable is unsigned so that bytes from 0x80 up stay positive; a negative b >> 4
  // would index before the table. 0x3F gives '3', then 'f'.
  for (unsigned char b : raw) {
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

std::optional<std::string> Unhex(std::string_view hex) {
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  // Empty text passes this test and gives an empty string, not nullopt.
  if (hex.size() % 2) return std::nullopt;
  std::string out;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    int hi = digit(hex[i]), lo = digit(hex[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out += static_cast<char>(hi * 16 + lo);
  }
  return out;
}

Result<std::string> Pbkdf2Sha256(std::string_view password, std::string_view salt, unsigned long iterations,
                                 std::size_t keyLen) {
  if (!initCrypto()) return Unexpected(Fail("the key derivation is not available"));
  // The library writes straight into the string, so it must already have its full length.
  std::string key(keyLen, '\0');
  gcry_error_t err = gcry_kdf_derive(password.data(), password.size(), GCRY_KDF_PBKDF2, GCRY_MD_SHA256,
                                     salt.data(), salt.size(), iterations, keyLen, key.data());
  if (err) return Unexpected(Fail(std::string("key derivation: ") + gcry_strerror(err)));
  return key;
}

bool ConstantTimeEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  // Differences are gathered with OR instead of returning at the first one, which keeps the loop
  // running over the full length.
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

std::string Sha256(std::string_view bytes) {
  initCrypto();
  std::string out(32, '\0');
  gcry_md_hash_buffer(GCRY_MD_SHA256, out.data(), bytes.data(), bytes.size());
  return out;
}

std::string Sha512(std::string_view bytes) {
  initCrypto();
  std::string out(64, '\0');
  gcry_md_hash_buffer(GCRY_MD_SHA512, out.data(), bytes.data(), bytes.size());
  return out;
}

void Sha512To(std::string_view bytes, char* out) {
  initCrypto();
  gcry_md_hash_buffer(GCRY_MD_SHA512, out, bytes.data(), bytes.size());
}

std::string Base64(std::string_view raw) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Rounds up to whole groups: 4 bytes need (4 + 2) / 3 * 4 = 8 characters.
  out.reserve((raw.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= raw.size(); i += 3) {
    // Three bytes make one 24-bit number that is cut into four 6-bit digits: "Man" is 0x4D616E,
    // digits 19, 22, 5, 46, so "TWFu".
    unsigned v = static_cast<unsigned char>(raw[i]) << 16 | static_cast<unsigned char>(raw[i + 1]) << 8 |
                 static_cast<unsigned char>(raw[i + 2]);
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  std::size_t rest = raw.size() - i;
  if (rest > 0) {
    // Left-over bytes keep their high position and the missing bits are zero: "M" gives digits 19
    // and 16, so "TQ==".
    unsigned v = static_cast<unsigned char>(raw[i]) << 16;
    if (rest == 2) v |= static_cast<unsigned char>(raw[i + 1]) << 8;
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::optional<std::string> Unbase64(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  auto digit = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    bool last = i + 4 == text.size();
    // Padding counts in the last group only; an '=' anywhere earlier reaches digit and is refused.
    int pad = last ? (text[i + 3] == '=') + (text[i + 2] == '=') : 0;
    if (pad == 1 && text[i + 2] == '=') return std::nullopt;  // "x=y=" is no padding
    unsigned v = 0;
    for (int k = 0; k < 4 - pad; ++k) {
      int d = digit(text[i + static_cast<std::size_t>(k)]);
      if (d < 0) return std::nullopt;
      v = v << 6 | static_cast<unsigned>(d);
    }
    // Moves the digits to where a full group would have them. "TQ==" gives 19 * 64 + 16 = 1232;
    // shifted by 12, its top byte is 77, 'M'.
    v <<= 6 * pad;
    out += static_cast<char>(v >> 16);
    if (pad < 2) out += static_cast<char>((v >> 8) & 0xFF);
    if (pad < 1) out += static_cast<char>(v & 0xFF);
  }
  return out;
}

}  // namespace zarn
