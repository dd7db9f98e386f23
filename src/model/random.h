// The cryptographically secure random source of the data store.
#ifndef ZARN_MODEL_RANDOM_H_
#define ZARN_MODEL_RANDOM_H_

#include <cstdint>
#include <span>

namespace zarn::model {

// Fills out with random bytes from the system's secure source. Returns false,
// leaving out unspecified, when no such bytes can be had.
[[nodiscard]] bool SecureRandom(std::span<std::uint8_t> out);

}  // namespace zarn::model

#endif  // ZARN_MODEL_RANDOM_H_
