#include "base/crypto.h"

#include <gcrypt.h>

#include <mutex>
#include <vector>

namespace zarn {

namespace {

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
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(2 * n);
  for (unsigned char b : bytes) {
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

std::string Sha256(std::string_view bytes) {
  initCrypto();
  std::string out(32, '\0');
  gcry_md_hash_buffer(GCRY_MD_SHA256, out.data(), bytes.data(), bytes.size());
  return out;
}

}  // namespace zarn
