#include "fuzz/coverage.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace zarn::fuzz {
namespace {

constexpr int kMapBits = 16;
constexpr std::size_t kMapSize = std::size_t{1} << kMapBits;

// Counts of the current execution by edge, and by edge the count classes
// seen so far (one bit per class).
alignas(64) std::uint8_t gCounts[kMapSize];
alignas(64) std::uint8_t gSeen[kMapSize];
std::uint32_t gPrevious = 0;
std::size_t gFeatures = 0;

// The class of a count: one bit each for 1, 2, 3, 4-7, 8-15, 16-31, 32-127
// and 128 or more.
constexpr std::array<std::uint8_t, 256> kClass = [] {
  std::array<std::uint8_t, 256> c{};
  for (int n = 1; n < 256; ++n) {
    int bit = n <= 3 ? n - 1 : n <= 7 ? 3 : n <= 15 ? 4 : n <= 31 ? 5 : n <= 127 ? 6 : 7;
    c[static_cast<std::size_t>(n)] = static_cast<std::uint8_t>(1u << bit);
  }
  return c;
}();

}  // namespace

void ResetCoverage() {
  std::memset(gCounts, 0, sizeof gCounts);
  gPrevious = 0;
}

// Runs after every execution; the sanitizers' checks of plain array reads
// would cost more than the target on short inputs.
__attribute__((no_sanitize("address", "undefined"))) std::size_t MergeCoverage() {
  std::size_t added = 0;
  for (std::size_t i = 0; i < kMapSize; i += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, gCounts + i, 8);
    if (word == 0) continue;
    for (std::size_t j = i; j < i + 8; ++j) {
      std::uint8_t cls = kClass[gCounts[j]];
      if ((cls & ~gSeen[j]) != 0) {
        gSeen[j] = static_cast<std::uint8_t>(gSeen[j] | cls);
        ++added;
      }
    }
  }
  gFeatures += added;
  return added;
}

std::size_t CoverageFeatures() { return gFeatures; }

bool CoverageSeen() { return gFeatures > 0; }

}  // namespace zarn::fuzz

// Called by instrumented code at every edge, so kept free of the sanitizers'
// checks. Return addresses are taken relative to this function, which lies
// in the same program, so that the map does not depend on where the loader
// put the program and a run with a fixed seed can be repeated.
extern "C" __attribute__((no_sanitize("address", "undefined"))) void __sanitizer_cov_trace_pc() {
  using namespace zarn::fuzz;
  auto pc = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0)) -
            reinterpret_cast<std::uintptr_t>(&__sanitizer_cov_trace_pc);
  auto block = static_cast<std::uint32_t>((static_cast<std::uint64_t>(pc) * 0x9E3779B97F4A7C15u) >> (64 - kMapBits));
  std::uint8_t& count = gCounts[block ^ gPrevious];
  count = static_cast<std::uint8_t>(count + (count != 255));
  gPrevious = block >> 1;
}
