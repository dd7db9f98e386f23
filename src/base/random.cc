/*
 * Draws bytes from libgcrypt's strong random generator and spells them as hexadecimal, setting the
 * library up on the first call.
 */
#include "base/random.h"

#include <gcrypt.h>

#include <mutex>
#include <vector>

namespace zarn {

namespace {

bool initCrypto() {
  static std::once_flag once;
  static bool ok = false;
  // The version check initialises the library, so it must precede the call that declares
  // initialisation finished.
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
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(2 * n);
  for (unsigned char b : bytes) {
    // High half first: 0xA5 becomes "a5".
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

}  // namespace zarn
