/*
 * Applies random changes to fuzz inputs and reads the token dictionary that some of them use.
 * Mutate takes a few steps, and in each one draws kinds of mutation until Apply accepts one. Apply
 * finds its targets with FindNumber, FindValue and RangeLength, and makes most growing changes
 * through Replace, which refuses a result over MaxLen. Randomness comes only from the Rng passed
 * in, so the order and number of draws decide the outcome, and adding a draw changes what a fixed
 * seed produces. ParseDictionary works on its own and has to run before mutation if tokens are to
 * be used.
 */
#include "fuzz/mutator.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <iterator>
#include <utility>

namespace zarn::fuzz {
namespace {

// Longest range that the byte-level mutations change at once; longer ones
// mostly destroy the structure that the seeds carry.
constexpr std::size_t kShortRange = 16;
constexpr std::size_t kLongRange = 256;
// Mutate makes 1 to this many steps on one input.
constexpr int kMaxStack = 5;
// Tries to find a mutation that applies before giving up on one step.
constexpr int kTries = 8;

// Numbers at the edges of what number readers handle: integer and double
// limits, values that overflow or underflow, and tokens that only look like
// numbers.
constexpr std::array<std::string_view, 46> kNumbers = {
    // Integers.
    "0", "-0", "1", "-1", "2", "3", "4", "5", "6", "18", "47", "100", "255", "256", "65535", "65536", "2147483647",
    "2147483648", "-2147483649", "4294967296", "9007199254740993", "9223372036854775807", "9223372036854775808",
    "-9223372036854775808", "-9223372036854775809", "18446744073709551616", "123456789012345678901234567890",
    // Fractions and exponents.
    "0.1", "-0.0", "0.30000000000000004", "123456789012345.6", "1e21", "1e-7", "1E+2", "5e-324",
    "2.2250738585072014e-308", "1.7976931348623157e308", "1e308", "1e309", "-1e309", "1e-400",
    // Not numbers in JSON.
    "00", "01", "1.", ".5", "1e"};

// Byte sequences that text decoders get wrong: control and high bytes,
// invalid or overlong UTF-8, encoded surrogates, and JSON escapes of
// surrogates, alone, in pairs and broken.
constexpr std::array<std::string_view, 22> kBytes = {
    // Raw bytes.
    std::string_view("\0", 1), "\x01", "\x1f", "\x7f", "\x80", "\xbf", "\xc0\x80", "\xc3", "\xe2\x82", "\xed\xa0\x80",
    "\xf4\x90\x80\x80", "\xef\xbf\xbd", "\xf0\x9f\x98\x80",
    // Escapes.
    "\\u0000", "\\ud800", "\\udc00", "\\ud800\\udc00", "\\ud83d\\ude00", "\\uD800\\u0041", "\\u00", "\\x41", "\\"};

// Gives 0 instead of wrapping round when data is already longer than MaxLen, as an untrimmed seed
// can be.
std::size_t Room(const std::string& data, const MutationSource& src) {
  return data.size() < src.MaxLen ? src.MaxLen - data.size() : 0;
}

// A range length from 1 to limit, mostly short.
std::size_t RangeLength(std::size_t limit, Rng& rng) {
  // The limit must be at least 1, because Below divides by its argument. With a limit of 1000,
  // three draws in four give a length of 1 to 16 and the fourth gives 1 to 256.
  std::size_t cap = rng.Below(4) == 0 ? std::min(limit, kLongRange) : std::min(limit, kShortRange);
  return 1 + rng.Below(cap);
}

// The decimal number (with its sign) at or after a random position, searched
// to the end and then from the start; false when the text has no digit.
bool FindNumber(std::string_view s, Rng& rng, std::size_t& begin, std::size_t& end) {
  if (s.empty()) return false;
  auto digit = [&](std::size_t i) { return s[i] >= '0' && s[i] <= '9'; };
  std::size_t start = rng.Below(s.size());
  std::size_t i = start;
  while (!digit(i)) {
    i = (i + 1) % s.size();
    if (i == start) return false;
  }
  // The search may have landed inside a number, so the start is moved back. In "a-123" a hit on
  // the 2 gives begin 1 and end 5. A point is not a digit, so "1.5" counts as two numbers.
  begin = i;
  while (begin > 0 && digit(begin - 1)) --begin;
  if (begin > 0 && s[begin - 1] == '-') --begin;
  end = i;
  while (end < s.size() && digit(end)) ++end;
  return true;
}

// The bracketed value that starts at the first '{' or '[' at or after a
// random position (searched as FindNumber does): begin at its opening and
// end just after its closing bracket, skipping brackets inside strings.
bool FindValue(std::string_view s, Rng& rng, std::size_t& begin, std::size_t& end) {
  if (s.empty()) return false;
  std::size_t start = rng.Below(s.size());
  std::size_t i = start;
  while (s[i] != '{' && s[i] != '[') {
    i = (i + 1) % s.size();
    if (i == start) return false;
  }
  // Only the depth is counted, so a ']' also closes a '{'. In {"a":[1,"]"]} a search from position
  // 1 finds the '[' at 5 and ends at 12, because the bracket inside the string is passed over.
  int depth = 0;
  bool inString = false;
  for (std::size_t j = i; j < s.size(); ++j) {
    char c = s[j];
    if (inString) {
      if (c == '\\') {
        // Skips the escaped character, so that \" does not end the string.
        ++j;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '{' || c == '[') {
      ++depth;
    } else if ((c == '}' || c == ']') && --depth == 0) {
      begin = i;
      end = j + 1;
      return true;
    }
  }
  // The value is never closed. No later opening bracket is tried.
  return false;
}

// Replaces [begin, end) of data by text when the result fits.
bool Replace(std::string& data, std::size_t begin, std::size_t end, std::string_view text, const MutationSource& src) {
  // The range must lie within data, or the subtraction wraps. On refusal data is untouched.
  if (data.size() - (end - begin) + text.size() > src.MaxLen) return false;
  data.replace(begin, end - begin, text);
  return true;
}

bool Insert(std::string& data, std::size_t at, std::string_view text, const MutationSource& src) {
  return Replace(data, at, at, text, src);
}

// Reads the token as a signed 64-bit integer and returns a changed one as text. A token out of
// that range is replaced by 1 or -1 before the change.
std::string ChangedNumber(std::string_view token, Rng& rng) {
  std::int64_t v = 0;
  auto r = std::from_chars(token.data(), token.data() + token.size(), v);
  if (r.ec != std::errc()) v = token.starts_with('-') ? -1 : 1;
  // Unsigned arithmetic wraps instead of overflowing.
  auto u = static_cast<std::uint64_t>(v);
  // The whole array is built first, so both random entries use up a draw whichever is chosen. For
  // 5 the fixed choices are 6, 4, 10, 2, -5 and 50.
  const std::uint64_t choices[] = {u + 1,
                                   u - 1,
                                   u * 2,
                                   static_cast<std::uint64_t>(v / 2),
                                   0 - u,
                                   u * 10,
                                   u ^ (std::uint64_t{1} << rng.Below(64)),
                                   rng.Below(100)};
  u = choices[rng.Below(std::size(choices))];
  // The signed cast turns wrapped values into negative ones: 0 - 5 prints as -5, and
  // 9223372036854775807 plus 1 prints as -9223372036854775808.
  return std::to_string(static_cast<std::int64_t>(u));
}

}  // namespace

// This is the SplitMix64 generator: State advances by a fixed odd step and the output is mixed
// from a copy, so State alone determines all later numbers.
std::uint64_t Rng::Next() {
  State += 0x9E3779B97F4A7C15u;
  std::uint64_t z = State;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
  return z ^ (z >> 31);
}

// Gives 0 to n - 1. n must not be 0, which is why callers check for empty input first.
std::size_t Rng::Below(std::size_t n) { return static_cast<std::size_t>(Next() % n); }

// Returns false with data unchanged when the mutation does not fit, though draws may have been
// used. True does not promise a difference, as a shuffle can restore the same order. Input within
// MaxLen stays within it. other must not view data, which is modified while other is still read.
bool Apply(Mutation m, std::string& data, std::string_view other, const MutationSource& src, Rng& rng) {
  const std::size_t size = data.size();
  const std::size_t room = Room(data, src);
  switch (m) {
    case Mutation::kEraseBytes: {
      if (size == 0) return false;
      std::size_t n = RangeLength(size, rng);
      data.erase(rng.Below(size - n + 1), n);
      return true;
    }
    case Mutation::kInsertBytes: {
      if (room == 0) return false;
      std::string bytes(1 + rng.Below(std::min<std::size_t>(room, 8)), '\0');
      for (char& c : bytes) c = static_cast<char>(rng.Below(256));
      return Insert(data, rng.Below(size + 1), bytes, src);
    }
    case Mutation::kInsertRepeated: {
      if (room == 0) return false;
      static constexpr std::string_view kFill("0 9-[{\"\\\0\xff", 11);
      char c = rng.Below(2) == 0 ? kFill[rng.Below(kFill.size())] : static_cast<char>(rng.Below(256));
      return Insert(data, rng.Below(size + 1), std::string(RangeLength(room, rng), c), src);
    }
    case Mutation::kChangeByte: {
      if (size == 0) return false;
      char& c = data[rng.Below(size)];
      // The XOR value is 1 to 255, never 0, so the byte is sure to change.
      c = static_cast<char>(static_cast<unsigned char>(c) ^ (1 + rng.Below(255)));
      return true;
    }
    case Mutation::kFlipBit: {
      if (size == 0) return false;
      char& c = data[rng.Below(size)];
      c = static_cast<char>(static_cast<unsigned char>(c) ^ (1u << rng.Below(8)));
      return true;
    }
    case Mutation::kShuffleBytes: {
      if (size < 2) return false;
      std::size_t n = 2 + rng.Below(std::min<std::size_t>(size, 8) - 1);
      std::size_t at = rng.Below(size - n + 1);
      // A Fisher-Yates shuffle of the 2 to 8 bytes starting at.
      for (std::size_t i = n - 1; i > 0; --i) std::swap(data[at + i], data[at + rng.Below(i + 1)]);
      return true;
    }
    case Mutation::kCopyPart: {
      if (size == 0) return false;
      std::size_t from = rng.Below(size);
      std::size_t n = RangeLength(size - from, rng);
      std::string part = data.substr(from, n);
      // Without room for the part it overwrites a range of equal length, so this also works on a
      // full input.
      if (room >= n && rng.Below(2) == 0) return Insert(data, rng.Below(size + 1), part, src);
      data.replace(rng.Below(size - n + 1), n, part);
      return true;
    }
    case Mutation::kChangeNumber: {
      std::size_t begin = 0, end = 0;
      if (!FindNumber(data, rng, begin, end)) return false;
      std::string_view token = std::string_view(data).substr(begin, end - begin);
      return Replace(data, begin, end, ChangedNumber(token, rng), src);
    }
    case Mutation::kInterestingNumber: {
      std::string_view number = kNumbers[rng.Below(kNumbers.size())];
      std::size_t begin = 0, end = 0;
      // A number that is found but cannot be replaced within the limit fails here; insertion is
      // tried only when there is no digit.
      if (FindNumber(data, rng, begin, end)) return Replace(data, begin, end, number, src);
      return Insert(data, rng.Below(size + 1), number, src);
    }
    case Mutation::kInterestingBytes:
      return Insert(data, rng.Below(size + 1), kBytes[rng.Below(kBytes.size())], src);
    case Mutation::kDictionaryToken: {
      if (src.Dictionary.empty()) return false;
      const std::string& token = src.Dictionary[rng.Below(src.Dictionary.size())];
      if (token.size() <= size && rng.Below(2) == 0) {
        data.replace(rng.Below(size - token.size() + 1), token.size(), token);
        return true;
      }
      return Insert(data, rng.Below(size + 1), token, src);
    }
    case Mutation::kSplice: {
      if (other.empty()) return false;
      // Keeps a random head of data and adds a tail of other: "abcdef" cut at 3 and "uvwxyz" from
      // 4 give "abcyz".
      data.resize(rng.Below(size + 1));
      data.append(other.substr(rng.Below(other.size())));
      if (data.size() > src.MaxLen && size <= src.MaxLen) data.resize(src.MaxLen);
      return true;
    }
    case Mutation::kInsertOther: {
      if (other.empty() || room == 0) return false;
      std::size_t from = rng.Below(other.size());
      std::size_t n = RangeLength(std::min(other.size() - from, room), rng);
      return Insert(data, rng.Below(size + 1), other.substr(from, n), src);
    }
    case Mutation::kDuplicateValue: {
      std::size_t begin = 0, end = 0;
      if (!FindValue(data, rng, begin, end)) return false;
      // The comma keeps a repeated array element valid JSON: [{"a":1}] can become
      // [{"a":1},{"a":1}].
      std::string copy = "," + data.substr(begin, end - begin);
      return Insert(data, end, copy, src);
    }
    case Mutation::kReplaceValue: {
      std::size_t begin = 0, end = 0, otherBegin = 0, otherEnd = 0;
      if (!FindValue(data, rng, begin, end) || !FindValue(other, rng, otherBegin, otherEnd)) return false;
      return Replace(data, begin, end, other.substr(otherBegin, otherEnd - otherBegin), src);
    }
  }
  return false;
}

// A step whose tries all fail is dropped, so data can come back unchanged.
void Mutate(std::string& data, std::string_view other, const MutationSource& src, Rng& rng) {
  int steps = 1 + static_cast<int>(rng.Below(kMaxStack));
  for (int step = 0; step < steps; ++step) {
    for (int t = 0; t < kTries; ++t) {
      auto m = static_cast<Mutation>(rng.Below(kMutations));
      if (Apply(m, data, other, src, rng)) break;
    }
  }
  // Needed for input that was already too long, which Apply does not always shorten.
  if (data.size() > src.MaxLen) data.resize(src.MaxLen);
}

// Accepts one token per line, with or without a name: kw="a\x41" gives aA. Names are checked and
// dropped, duplicates are kept, and the first bad line fails the whole text.
Result<std::vector<std::string>> ParseDictionary(std::string_view text) {
  std::vector<std::string> tokens;
  std::size_t lineNumber = 0;
  while (!text.empty()) {
    std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    // The last line may lack a newline; npos + 1 would be 0, and the loop would never end.
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    ++lineNumber;
    auto bad = [&](std::string_view why) {
      return Unexpected(Fail("dictionary line " + std::to_string(lineNumber) + ": " + std::string(why)));
    };
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) {
      line.remove_suffix(1);
    }
    if (line.empty() || line.front() == '#') continue;
    std::size_t quote = line.find('"');
    if (quote == std::string_view::npos) return bad("no quoted token");
    std::string_view name = line.substr(0, quote);
    if (!name.empty()) {
      if (name.back() != '=') return bad("a name must be followed by =");
      name.remove_suffix(1);
      for (char c : name) {
        bool word = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        if (!word) return bad("a name holds only letters, digits and _");
      }
    }
    std::string_view body = line.substr(quote + 1);
    if (body.size() < 1 || body.back() != '"') return bad("the token does not end with a quote");
    body.remove_suffix(1);
    std::string token;
    for (std::size_t i = 0; i < body.size(); ++i) {
      char c = body[i];
      if (c == '"') return bad("a quote inside the token must be escaped");
      if (c != '\\') {
        token += c;
        continue;
      }
      // Also catches a line such as "a\", whose closing quote was really the escaped one.
      if (++i == body.size()) return bad("the token ends inside an escape");
      char e = body[i];
      if (e == '\\' || e == '"') {
        token += e;
      } else if (e == 'x') {
        unsigned value = 0;
        // Counts the x and two digits, so that from_chars stays inside body.
        if (body.size() - i < 3) return bad("\\x takes two hex digits");
        auto r = std::from_chars(body.data() + i + 1, body.data() + i + 3, value, 16);
        // The pointer check rejects \x4g, where parsing stops after one digit without an error.
        if (r.ec != std::errc() || r.ptr != body.data() + i + 3) return bad("\\x takes two hex digits");
        token += static_cast<char>(value);
        i += 2;
      } else {
        return bad("unknown escape");
      }
    }
    if (token.empty()) return bad("empty token");
    tokens.push_back(std::move(token));
  }
  return tokens;
}

}  // namespace zarn::fuzz
