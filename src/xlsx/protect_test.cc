/*
 * Checks password hashing for workbook protection against a separate computation run in a python3
 * child process, for its dependence on password, salt and round count, and by recomputing a
 * returned hash from the salt that came with it. The last test writes small settings files into a
 * temporary directory and checks which password is read back from each. The comparison with
 * python3 is skipped when that program cannot be run; the other tests need no outside program.
 */
#include "xlsx/protect.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "base/crypto.h"

namespace zarn::xlsx {
namespace {

// The verifier computed by Python's hashlib, or nothing when python3 cannot
// be run. Arguments travel as hexadecimal, each behind an "x" so that an empty
// one does not vanish, so no shell quoting is needed.
std::optional<std::string> pythonHash(std::string_view password, std::string_view salt, int spin) {
  // The script hashes the salt followed by the password in UTF-16LE, then in each round the
  // previous digest followed by the round number, from 0, as four little-endian bytes. With spin 0
  // the first digest is the result. The script may hold no single quote, which would end the
  // shell's quoting.
  std::string cmd =
      "python3 -c 'import sys,hashlib,base64,struct\n"
      "pw=bytes.fromhex(sys.argv[1][1:]).decode(\"utf-8\").encode(\"utf-16-le\")\n"
      "h=hashlib.sha512(bytes.fromhex(sys.argv[2][1:])+pw).digest()\n"
      "for i in range(int(sys.argv[3])): h=hashlib.sha512(h+struct.pack(\"<I\",i)).digest()\n"
      "print(base64.b64encode(h).decode())' x" +
      Hex(password) + " x" + Hex(salt) + " " + std::to_string(spin) + " 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return std::nullopt;
  std::string out;
  char buf[256];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  // pclose comes first in the test so that the pipe is closed even when nothing was read. A
  // failing script also ends here, and its caller then skips instead of failing.
  if (pclose(p) != 0 || out.empty()) return std::nullopt;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

TEST(PasswordHash, MatchesAnIndependentComputation) {
  // Spin 0 tests the first digest alone, and the small counts test the numbering of the rounds.
  // The salt with a zero byte is given its length, 4, because a plain literal would end at that
  // byte.
  const struct {
    std::string password, salt;
    int spin;
  } cases[] = {
      {"52710394", "0123456789abcdef", 0},
      {"52710394", "0123456789abcdef", 1},
      {"52710394", "0123456789abcdef", 3},
      {"", std::string("\0\xff\x80\x7f", 4), 5},
      {"p\xC3\xA4ss \xE2\x82\xAC \xF0\x9F\x90\x84", "salt", 7},  // ü-umlaut a, euro sign, a surrogate pair
      {"12345678", std::string(16, '\x5a'), kSpinCount},
  };
  for (const auto& c : cases) {
    auto want = pythonHash(c.password, c.salt, c.spin);
    // The skip leaves the whole test, so the later cases are not run either.
    if (!want) GTEST_SKIP() << "python3 is not available";
    auto start = std::chrono::steady_clock::now();
    std::string got = passwordHash(c.password, c.salt, c.spin);
    auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (c.spin == kSpinCount) std::printf("one %d-round hash took %.1f ms\n", kSpinCount, ms);
    EXPECT_EQ(got, *want) << c.password << " spin " << c.spin;
    // 64 digest bytes make 22 groups of three, the last one padded, and 22 * 4 = 88 characters.
    EXPECT_EQ(got.size(), 88u);
  }
}

TEST(PasswordHash, DependsOnEveryInput) {
  std::string base = passwordHash("52710394", "salt", 2);
  EXPECT_NE(passwordHash("52710395", "salt", 2), base);
  EXPECT_NE(passwordHash("52710394", "sal", 2), base);
  EXPECT_NE(passwordHash("52710394", "salt", 3), base);
  // The repeated call shows that the differences above come from the changed argument and not from
  // a result that varies by itself.
  EXPECT_EQ(passwordHash("52710394", "salt", 2), base);
}

TEST(Protection, GivesAFreshSaltEachTime) {
  auto a = protection("52710394");
  auto b = protection("52710394");
  ASSERT_TRUE(a.has_value()) << a.error().Text;
  ASSERT_TRUE(b.has_value()) << b.error().Text;
  EXPECT_EQ(a->salt.size(), 24u);  // 16 bytes in Base64
  EXPECT_EQ(a->hash.size(), 88u);  // 64 bytes in Base64
  EXPECT_NE(a->salt, b->salt);
  EXPECT_NE(a->hash, b->hash);
  // The hash is the verifier of the password with the returned salt.
  std::string salt;
  auto decode = [](char ch) -> int {
    std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    return static_cast<int>(alphabet.find(ch));
  };
  // Decodes Base64 by hand: each character adds six bits, and a byte is taken once eight are
  // waiting. Of the 24 characters two are padding, so 22 * 6 = 132 bits give 16 bytes and leave 4
  // bits over. Bits already used stay in the high part and are masked off.
  unsigned bits = 0;
  int have = 0;
  for (char ch : a->salt) {
    if (ch == '=') break;
    bits = bits << 6 | static_cast<unsigned>(decode(ch));
    have += 6;
    if (have >= 8) {
      have -= 8;
      salt += static_cast<char>((bits >> have) & 0xFF);
    }
  }
  ASSERT_EQ(salt.size(), 16u);
  EXPECT_EQ(passwordHash("52710394", salt, kSpinCount), a->hash);
}

TEST(ProtectionPassword, ReadsTheSettingOrFallsBack) {
  auto dir = std::filesystem::temp_directory_path() /
             ("zarn-protect-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
              std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  std::filesystem::create_directories(dir);
  std::string file = (dir / "ZARN Admin.json").string();
  // This must run before the loop below creates the file.
  EXPECT_EQ(ProtectionPassword(file), kDefaultProtectionPassword) << "no file";
  // Only a string of exactly eight digits inside a well-formed JSON object is taken; a number,
  // another length, a letter, an array or broken JSON gives the default.
  const struct {
    const char* json;
    std::string_view want;
  } cases[] = {
      {R"({"salt": "00", "key": "11", "workbookPassword": "01234567"})", "01234567"},
      {R"({"workbookPassword": "98765432"})", "98765432"},
      {R"({"salt": "00", "key": "11"})", kDefaultProtectionPassword},
      {R"({"workbookPassword": 12345678})", kDefaultProtectionPassword},
      {R"({"workbookPassword": "1234567"})", kDefaultProtectionPassword},
      {R"({"workbookPassword": "123456789"})", kDefaultProtectionPassword},
      {R"({"workbookPassword": "1234567a"})", kDefaultProtectionPassword},
      {R"(["workbookPassword", "12345678"])", kDefaultProtectionPassword},
      {R"({"workbookPassword": "12345678")", kDefaultProtectionPassword},
      {"", kDefaultProtectionPassword},
  };
  for (const auto& c : cases) {
    // The temporary stream is closed at the end of this statement, so the text is on file before
    // it is read back.
    std::ofstream(file, std::ios::trunc) << c.json;
    EXPECT_EQ(ProtectionPassword(file), c.want) << c.json;
  }
  std::filesystem::remove_all(dir);
  EXPECT_EQ(kDefaultProtectionPassword.size(), 8u);
}

}  // namespace
}  // namespace zarn::xlsx
