/*
 * Checks the mutations by their limits and shapes, since the exact output depends on the random
 * numbers drawn. The tests of Apply go through tables of inputs, copy each input because Apply
 * changes it in place, and compare the result with the limit, the original or a pattern. Fixed
 * seeds make a failure repeat. Mutate is tested for repeatable sequences, and ParseDictionary for
 * exact tokens and exact error texts.
 */
#include "fuzz/mutator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zarn::fuzz {
namespace {

const char* Name(Mutation m) {
  // Indexed by the value of the enumerator, so the names must stand in the order of Mutation. A
  // missing name would still compile and leave a null pointer at the end of the array.
  static const char* const kNames[kMutations] = {
      "EraseBytes",      "InsertBytes", "InsertRepeated", "ChangeByte",        "FlipBit",
      "ShuffleBytes",    "CopyPart",    "ChangeNumber",   "InterestingNumber", "InterestingBytes",
      "DictionaryToken", "Splice",      "InsertOther",    "DuplicateValue",    "ReplaceValue"};
  return kNames[static_cast<int>(m)];
}

TEST(Mutator, NoMutationGrowsAnInputPastTheLimit) {
  MutationSource src{.Dictionary = {"\"format\":", "{", "\"ZARN data\""}, .MaxLen = 64};
  const std::string json = R"({"a":[1,{"b":"x]"},-23],"c":{"d":4.5e1}})";
  // The last two inputs are exactly 64 bytes long (the JSON text has 40 and gets 24 spaces), so a
  // single added byte would pass the limit.
  const std::string inputs[] = {"", "7", "[]", json, std::string(64, '['), json + std::string(64 - json.size(), ' ')};
  const std::string others[] = {"", R"([{"k":[2]}])", std::string(200, '{')};
  for (int m = 0; m < kMutations; ++m) {
    // One generator serves all inputs of a mutation, 6 * 3 * 200 = 3600 calls, so adding an input
    // or reordering the loops changes the numbers that later calls draw.
    Rng rng{static_cast<std::uint64_t>(m)};
    for (const std::string& input : inputs) {
      for (const std::string& other : others) {
        for (int i = 0; i < 200; ++i) {
          std::string data = input;
          bool applied = Apply(static_cast<Mutation>(m), data, other, src, rng);
          ASSERT_LE(data.size(), src.MaxLen) << Name(static_cast<Mutation>(m)) << " on \"" << input << "\"";
          if (!applied) {
            ASSERT_EQ(data, input) << Name(static_cast<Mutation>(m)) << " refused but changed";
          }
        }
      }
    }
  }
}

// A refusal must follow from the input and the source, not from the numbers drawn, so each case
// has to be refused with all 50 seeds.
TEST(Mutator, RefusesWhatCannotApply) {
  struct Case {
    Mutation m;
    std::string data, other;
    std::vector<std::string> dictionary;
  };
  const Case cases[] = {
      {Mutation::kEraseBytes, "", "x", {"t"}},
      {Mutation::kChangeByte, "", "x", {"t"}},
      {Mutation::kFlipBit, "", "x", {"t"}},
      {Mutation::kShuffleBytes, "a", "x", {"t"}},
      {Mutation::kCopyPart, "", "x", {"t"}},
      {Mutation::kChangeNumber, "no digits", "1", {"t"}},
      {Mutation::kDictionaryToken, "abc", "x", {}},
      {Mutation::kSplice, "abc", "", {"t"}},
      {Mutation::kInsertOther, "abc", "", {"t"}},
      {Mutation::kInsertBytes, "12345678", "x", {"t"}},         // at the limit
      {Mutation::kInsertRepeated, "12345678", "x", {"t"}},      // at the limit
      {Mutation::kDuplicateValue, "\"a\": 1", "[1]", {"t"}},    // nothing bracketed
      {Mutation::kDuplicateValue, "\"a\":[1,2", "[1]", {"t"}},  // never closed
      {Mutation::kReplaceValue, "[1]", "2", {"t"}},
      {Mutation::kReplaceValue, "[1]", "[12345678]", {"t"}},  // would pass the limit
  };
  for (const Case& c : cases) {
    // The limit of 8 is what makes some cases refuse: "12345678" is already full, and "[12345678]"
    // has 10 bytes, too many to take the place of "[1]".
    MutationSource src{.Dictionary = c.dictionary, .MaxLen = 8};
    for (std::uint64_t seed = 0; seed < 50; ++seed) {
      Rng rng{seed};
      std::string data = c.data;
      EXPECT_FALSE(Apply(c.m, data, c.other, src, rng)) << Name(c.m) << " on \"" << c.data << "\"";
      EXPECT_EQ(data, c.data) << Name(c.m);
    }
  }
}

// s is prefix, then one or more characters of chars, then suffix.
bool Shaped(std::string_view s, std::string_view prefix, std::string_view chars, std::string_view suffix) {
  // The size test keeps prefix and suffix from overlapping and the middle from being empty: with
  // "v=" and ";" the text "v=;" has 3 bytes, not more than 2 + 1, and fails.
  if (!s.starts_with(prefix) || !s.ends_with(suffix) || s.size() <= prefix.size() + suffix.size()) return false;
  std::string_view middle = s.substr(prefix.size(), s.size() - prefix.size() - suffix.size());
  return middle.find_first_not_of(chars) == std::string_view::npos;
}

TEST(Mutator, StructuredMutationsKeepTheirShape) {
  struct Case {
    Mutation m;
    std::string data, other;
    // A plain function pointer is enough because the lambdas below capture nothing; one that
    // captures would not convert.
    bool (*ok)(std::string_view result);
  };
  const Case cases[] = {
      // A bracket inside a string is text, not the end of the value.
      {Mutation::kDuplicateValue, R"("a":[1,"]",2] )", "",
       [](std::string_view r) { return r == R"("a":[1,"]",2],[1,"]",2] )"; }},
      {Mutation::kReplaceValue, "x[1]y", R"(a {"k":"}"} b)", [](std::string_view r) { return r == R"(x{"k":"}"}y)"; }},
      {Mutation::kChangeNumber, R"("a":41,"b":true)", "",
       [](std::string_view r) {
         // Arithmetic on 41 may give a negative number. The second shape allows one minus in
         // front, while the digit set still refuses a minus further in.
         return Shaped(r, R"("a":)", "0123456789", R"(,"b":true)") ||
                Shaped(r, R"("a":-)", "0123456789", R"(,"b":true)");
       }},
      {Mutation::kInterestingNumber, "v=7;", "",
       [](std::string_view r) { return Shaped(r, "v=", "-+.eE0123456789", ";"); }},
      {Mutation::kSplice, "AAAA", "BBBB",
       [](std::string_view r) {
         // With no byte but A, a is npos; the test a <= 4 must come first, as substr(npos) would
         // throw. For "AABBB", a is 2 and the tail "BBB" has 3 bytes, within the 4 of the other
         // input.
         std::size_t a = r.find_first_not_of('A');
         return a <= 4 && Shaped(r.substr(a), "", "B", "") && r.size() - a <= 4;
       }},
      {Mutation::kInsertOther, "AAAA", "BBBB",
       [](std::string_view r) {
         // The inserted range must be one unbroken run: in "AABBBAA" b is 2 and e is 4, the slice
         // is "BBB", and the four A around it are all still there.
         std::size_t b = r.find('B'), e = r.find_last_of('B');
         return b != std::string_view::npos && e - b < 4 && Shaped(r.substr(b, e - b + 1), "", "B", "") &&
                std::count(r.begin(), r.end(), 'A') == 4;
       }},
  };
  // The limit is far above the length of these inputs, so no case can be refused for lack of room.
  MutationSource src{.Dictionary = {}, .MaxLen = 100};
  for (const Case& c : cases) {
    for (std::uint64_t seed = 0; seed < 100; ++seed) {
      Rng rng{seed};
      std::string data = c.data;
      ASSERT_TRUE(Apply(c.m, data, c.other, src, rng)) << Name(c.m);
      EXPECT_TRUE(c.ok(data)) << Name(c.m) << " gave \"" << data << "\"";
    }
  }
}

TEST(Mutator, SameSeedSameMutations) {
  MutationSource src{.Dictionary = {"\"version\":"}, .MaxLen = 256};
  const std::string seed = R"({"format":"ZARN data","version":4,"plants":[{"name":"A"}]})";
  auto run = [&](std::uint64_t s) {
    Rng rng{s};
    std::vector<std::string> out;
    std::string data = seed;
    // Each step changes the result of the step before, while the second input stays the original
    // text, so one differing draw can carry on through the rest of the sequence.
    for (int i = 0; i < 500; ++i) {
      Mutate(data, seed, src, rng);
      out.push_back(data);
    }
    return out;
  };
  std::vector<std::string> a = run(7);
  EXPECT_EQ(a, run(7));
  EXPECT_NE(a, run(8));
  // Mutate changes its input most of the time.
  int unchanged = 0;
  std::string previous = seed;
  // exchange hands back the former text while storing s, so each output is compared with the one
  // before it, and the first with the seed text.
  for (const std::string& s : a) unchanged += s == std::exchange(previous, s);
  // A step may leave the bytes as they were; fewer than 25 of 500, under 5 percent, is accepted.
  EXPECT_LT(unchanged, 25);
}

TEST(Mutator, ReadsDictionaries) {
  struct Case {
    std::string text;
    std::vector<std::string> tokens;
  };
  // The cases cover blank lines, spaces around a line, CRLF ends and a last line with no newline.
  // The expected token with a zero byte needs its length of 3 given, and its literal is split so
  // that the A is not read as part of the hex escape.
  const Case good[] = {
      {"", {}},
      {"# only a comment\n\n   \n", {}},
      {"\"{\"\n\"\\\"name\\\":\"\r\n", {"{", "\"name\":"}},
      {"kw1=\"a b\"\n  key_2=\"\\\\\"  \n", {"a b", "\\"}},
      {"\"\\x00\\xff\\x41\"",
       {std::string("\0\xff"
                    "A",
                    3)}},
  };
  for (const Case& c : good) {
    Result<std::vector<std::string>> tokens = ParseDictionary(c.text);
    // Stops the test on a failure, because the next line reads the value, which exists only on
    // success.
    ASSERT_TRUE(tokens) << c.text << ": " << tokens.error().Text;
    EXPECT_EQ(*tokens, c.tokens) << c.text;
  }
  struct Bad {
    std::string text;
    std::string error;
  };
  const Bad bad[] = {
      {"\"a\"\nplain", "dictionary line 2: no quoted token"},
      {"name \"a\"", "dictionary line 1: a name must be followed by ="},
      {"na-me=\"a\"", "dictionary line 1: a name holds only letters, digits and _"},
      {"\"abc", "dictionary line 1: the token does not end with a quote"},
      {"\"", "dictionary line 1: the token does not end with a quote"},
      {"\"a\"b\"", "dictionary line 1: a quote inside the token must be escaped"},
      {"\"a\\\"", "dictionary line 1: the token ends inside an escape"},
      {"\"\\x4\"", "dictionary line 1: \\x takes two hex digits"},
      {"\"\\xg1\"", "dictionary line 1: \\x takes two hex digits"},
      {"\"\\n\"", "dictionary line 1: unknown escape"},
      {"\"\"", "dictionary line 1: empty token"},
  };
  for (const Bad& c : bad) {
    Result<std::vector<std::string>> tokens = ParseDictionary(c.text);
    ASSERT_FALSE(tokens) << c.text;
    EXPECT_EQ(tokens.error().Text, c.error) << c.text;
  }
}

}  // namespace
}  // namespace zarn::fuzz
