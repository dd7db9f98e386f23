// Mutations of fuzz inputs for the mutation driver (mutate_main.cc): byte and
// bit changes, inserts, deletes, copies of ranges, splices with a second
// input, numbers and byte sequences that readers often get wrong, tokens of a
// dictionary, and copies of bracketed JSON values.
#ifndef ZARN_FUZZ_MUTATOR_H_
#define ZARN_FUZZ_MUTATOR_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace zarn::fuzz {

// A small, fast generator (SplitMix64): the same seed gives the same numbers.
struct Rng {
  std::uint64_t State = 0;

  std::uint64_t Next();
  // A number in [0, n); n must not be 0.
  std::size_t Below(std::size_t n);
};

// What mutations draw on besides the input itself.
struct MutationSource {
  std::vector<std::string> Dictionary;  // tokens of the input format
  std::size_t MaxLen = 4096;            // no mutation makes an input longer
};

enum class Mutation {
  kEraseBytes,         // removes a range
  kInsertBytes,        // inserts a few random bytes
  kInsertRepeated,     // inserts one byte many times
  kChangeByte,         // sets a byte to a random value
  kFlipBit,            // flips one bit
  kShuffleBytes,       // shuffles a short range
  kCopyPart,           // copies a range over or into another place
  kChangeNumber,       // changes a decimal number in the text arithmetically
  kInterestingNumber,  // puts a number that readers often get wrong in place of one
  kInterestingBytes,   // inserts bytes that text decoders often get wrong
  kDictionaryToken,    // inserts or writes a dictionary token
  kSplice,             // the front of the input joined to the back of the other
  kInsertOther,        // inserts a range of the other input
  kDuplicateValue,     // repeats a bracketed value after itself, comma-separated
  kReplaceValue,       // replaces a bracketed value by one of the other input
};
inline constexpr int kMutations = static_cast<int>(Mutation::kReplaceValue) + 1;

// Applies m to data, drawing on other (a second input, may be empty) and src.
// Returns false, leaving data unchanged, when m cannot apply (for example an
// erase of an empty input, or a dictionary token with no dictionary). Never
// leaves data longer than src.MaxLen when it was not longer before.
bool Apply(Mutation m, std::string& data, std::string_view other, const MutationSource& src, Rng& rng);

// Applies one to five random mutations that apply, then cuts data to
// src.MaxLen.
void Mutate(std::string& data, std::string_view other, const MutationSource& src, Rng& rng);

// Reads a dictionary in the format of libFuzzer and AFL: one token a line,
// written name="text" or "text", with the escapes \\, \" and \xNN; blank lines
// and lines starting with # are skipped. Fails naming the line of the first
// line that is not of that form.
[[nodiscard]] Result<std::vector<std::string>> ParseDictionary(std::string_view text);

}  // namespace zarn::fuzz

#endif  // ZARN_FUZZ_MUTATOR_H_
