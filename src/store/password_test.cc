/*
 * Checks passwordMatches with plain and digested stored texts in one table, then two properties of
 * fresh digests.
 */
#include "store/password.h"

#include <gtest/gtest.h>

#include <string>

namespace zarn::store {
namespace {

TEST(Password, MatchingRules) {
  auto digest = [](const char* p) { return *digestPassword(p); };
  struct Case {
    std::string stored;
    const char* given;
    bool want;
  } cases[] = {
      {"0123", "123", true},       {"0123", "000123", true},   {"000", "0", true},
      {"0", "", false},            {"abc", "abc", true},       {"abc", "ABC", false},
      {"abc", "abc ", false},      {"", "", true},             {"", "x", false},
      {digest("0123"), "123", true}, {digest("0123"), "00123", true}, {digest("secret"), "secret", true},
      {digest("secret"), "Secret", false}, {digest(""), "", true},   {digest(""), "0", false},
      {"pbkdf2-sha256$x$00$00", "x", false},
  };
  // The last row has "x" where the iteration count belongs, so parsing stops there and the answer
  // is false.
  for (const auto& c : cases)
    EXPECT_EQ(passwordMatches(c.stored, c.given), c.want) << c.stored << " / " << c.given;
  EXPECT_TRUE(isDigest(digest("x")));
  // Digests of one password differ as text, so they cannot be compared with ==.
  EXPECT_NE(digest("x"), digest("x")) << "each digest has its own salt";
}

}  // namespace
}  // namespace zarn::store
