#include "model/random.h"

#include <gcrypt.h>

namespace zarn::model {

bool SecureRandom(std::span<std::uint8_t> out) {
  // The library must be initialised once before its first use.
  static const bool ready = gcry_check_version(nullptr) != nullptr;
  if (!ready) return false;
  gcry_randomize(out.data(), out.size(), GCRY_STRONG_RANDOM);
  return true;
}

}  // namespace zarn::model
