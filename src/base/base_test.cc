/*
 * Tests the base helpers against fixed expected values: error wrapping, random hex, the log,
 * digests, text encodings, gunzip and key derivation. The formatting of log lines is checked
 * through LogLine with a given time, without a file. The file tests work in their own folders
 * under the system's temporary folder and call SetupLog before Log, since Log takes no path and
 * depends on that earlier call. Encoders are checked in both directions where a decoder exists,
 * along with input the decoders must refuse.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "base/error.h"
#include "base/gzip.h"
#include "base/log.h"
#include "base/path.h"
#include "base/crypto.h"

namespace zarn {
namespace {

TEST(Error, WrapKeepsKindAndPrefixesText) {
  // The kind must survive the wrapping so that callers can still branch on it; only the text gains
  // the path and a colon.
  Error e = Wrap("/data/ZARN Data.zarn", Error{ErrorKind::kNewerVersion, "newer"});
  EXPECT_TRUE(e.Is(ErrorKind::kNewerVersion));
  EXPECT_EQ(e.Text, "/data/ZARN Data.zarn: newer");
}

TEST(Random, HexHasTheLengthAndDigitsAndDiffers) {
  std::set<std::string> seen;
  for (int i = 0; i < 20; ++i) {
    auto h = RandomHex(16);
    ASSERT_TRUE(h.has_value());
    // The argument counts bytes, and each byte gives two digits, so 16 becomes 32.
    ASSERT_EQ(h->size(), 32u);
    EXPECT_EQ(h->find_first_not_of("0123456789abcdef"), std::string::npos) << *h;
    seen.insert(*h);
  }
  // A set drops duplicates, so a repeated value would make it smaller than 20. With 16 random
  // bytes a chance repeat is practically impossible.
  EXPECT_EQ(seen.size(), 20u);
}

TEST(Log, LineCarriesDateTimeAndMessage) {
  // One-digit months, days, hours and seconds are padded to two places. The next case shows that a
  // newline at the end is dropped while one inside the message stays.
  EXPECT_EQ(LogLine("save: ok", 2024, 3, 5, 14, 7, 9), "2024/03/05 14:07:09 save: ok");
  EXPECT_EQ(LogLine("panic in /x: y\nstack\n", 2024, 12, 31, 0, 0, 0),
            "2024/12/31 00:00:00 panic in /x: y\nstack");
}

TEST(Log, AppendsToTheFileInTheFolder) {
  // The space and the non-ASCII letter in the name test that the path survives the trip through
  // UTF-8.
  auto dir = std::filesystem::temp_directory_path() / "zarn-log-test ü";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  // The unnamed stream closes at the end of this statement, so the line is on disk before SetupLog
  // opens the file.
  std::ofstream(dir / "ZARN.log") << "earlier line\n";
  ASSERT_TRUE(SetupLog(Utf8(dir)));
  Log("server: first");
  Log("server: second");
  // The log has not been closed here, so this also requires that a line can be read from the file
  // once Log returns.
  std::ifstream in(dir / "ZARN.log");
  std::stringstream all;
  all << in.rdbuf();
  std::string text = all.str();
  // rfind with position 0 can match only at the start, so this holds only if the earlier content
  // was kept and the new lines came after it.
  EXPECT_EQ(text.rfind("earlier line\n", 0), 0u);
  EXPECT_NE(text.find(" server: first\n"), std::string::npos);
  EXPECT_NE(text.find(" server: second\n"), std::string::npos);
  EXPECT_FALSE(SetupLog(Utf8(dir / "missing-folder")));
  std::filesystem::remove_all(dir);
}

TEST(Log, LongMessagesAreCut) {
  const std::string stamp = "2024/03/05 14:07:09 ";
  const std::string e_acute = "\xc3\xa9";  // two bytes
  const std::string ellipsis = "\xe2\x80\xa6";
  std::string stack = "panic in /api/x: boom";
  for (int i = 0; i < 64; ++i) stack += "\nframe " + std::to_string(i);
  std::string many;
  for (int i = 1; i <= 100; ++i) many += "line " + std::to_string(i) + (i < 100 ? "\n" : "");
  std::string firstEighty;
  for (int i = 1; i <= 80; ++i) firstEighty += "line " + std::to_string(i) + (i < 80 ? "\n" : "");
  struct Case {
    const char* name;
    std::string message, want;
  } cases[] = {
      {"at the bound", std::string(500, 'a'), std::string(500, 'a')},
      {"one byte over", std::string(501, 'a'), std::string(500, 'a') + ellipsis + " (501 bytes)"},
      {"a 10 MB field", "login " + std::string(10'000'000, 'x'),
       "login " + std::string(494, 'x') + ellipsis + " (10000006 bytes)"},
      {"a character across the bound stays whole", std::string(499, 'a') + e_acute + "bc",
       std::string(499, 'a') + ellipsis + " (503 bytes)"},
      {"a character ending at the bound is kept", std::string(498, 'a') + e_acute + "bc",
       std::string(498, 'a') + e_acute + ellipsis + " (502 bytes)"},
      {"each line on its own", "head\n" + std::string(600, 'b') + "\ntail",
       "head\n" + std::string(500, 'b') + ellipsis + " (600 bytes)\ntail"},
      {"a call stack keeps its frames", stack + "\n", stack},
      {"lines after the eightieth are counted", many, firstEighty + "\n" + ellipsis + " (20 more lines)"},
  };
  for (const auto& c : cases) EXPECT_EQ(LogLine(c.message, 2024, 3, 5, 14, 7, 9), stamp + c.want) << c.name;
}

TEST(Log, TheFileIsRotatedBeforeItGrowsTooLarge) {
  namespace fs = std::filesystem;
  auto dir = fs::temp_directory_path() / "zarn-log-rotate-test";
  fs::remove_all(dir);
  fs::create_directories(dir);
  auto read = [](const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  };
  // A log that one more line takes past the bound; the size it had before
  // this process opened it counts.
  const std::string first(kLogFileBytes - 10, 'x');
  // Only 10 bytes are left, and the date and time alone take 20, so the next line cannot fit,
  // whatever its message.
  std::ofstream(dir / "ZARN.log", std::ios::binary) << first;
  ASSERT_TRUE(SetupLog(Utf8(dir)));
  Log("save: after the first rotation");
  // Equality with the whole text shows that the full file was set aside as it was, before the new
  // line was written.
  EXPECT_EQ(read(dir / "ZARN.log.1"), first);
  std::string now = read(dir / "ZARN.log");
  EXPECT_NE(now.find(" save: after the first rotation\n"), std::string::npos);
  // The new file holds one line of 51 bytes: 20 of stamp, 30 of message and the newline.
  EXPECT_LT(now.size(), 100u);
  // Lines that fit go on into the same file.
  Log("save: still the same file");
  EXPECT_NE(read(dir / "ZARN.log").find("save: still the same file"), std::string::npos);
  // The next rotation replaces the old file: one is kept, not more.
  const std::string second(kLogFileBytes - 10, 'y');
  std::ofstream(dir / "ZARN.log", std::ios::binary) << second;
  // The file was replaced from outside the log, so SetupLog runs again before the next line is
  // written.
  ASSERT_TRUE(SetupLog(Utf8(dir)));
  Log("save: after the second rotation");
  EXPECT_EQ(read(dir / "ZARN.log.1"), second);
  EXPECT_NE(read(dir / "ZARN.log").find("save: after the second rotation"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir / "ZARN.log.2"));
  // Lines written by this process count too, not only the size at the start.
  for (std::uintmax_t written = 0; written < kLogFileBytes; written += 420) Log(std::string(400, 'z'));
  EXPECT_LE(fs::file_size(dir / "ZARN.log"), kLogFileBytes);
  // The letter y occurs only in the second filler text, not in the messages logged since, so
  // finding one would mean that the old file was still there.
  EXPECT_EQ(read(dir / "ZARN.log.1").find('y'), std::string::npos) << "the third rotation replaced the second";
  EXPECT_FALSE(SetupLog(Utf8(dir / "missing-folder")));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace zarn

namespace zarn {
namespace {

TEST(Sha256, MatchesKnownDigests) {
  // Sha256 gives raw bytes, not digits. The loop takes them as unsigned char because a negative
  // char, shifted right by 4, would index before the start of the digits.
  auto hex = [](const std::string& raw) {
    static const char* d = "0123456789abcdef";
    std::string h;
    for (unsigned char c : raw) {
      h += d[c >> 4];
      h += d[c & 15];
    }
    return h;
  };
  EXPECT_EQ(hex(Sha256("")), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(hex(Sha256("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(Hex(Sha512("abc")),
            "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
            "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f");
  EXPECT_EQ(Sha512("").size(), 64u);
}

TEST(Base64, EncodesTheStandardVectors) {
  // RFC 4648, section 10, plus bytes that use the last two letters of the alphabet.
  const struct {
    // The bytes fb ff bf split into the 6-bit values 62, 63, 62, 63, which are written "+/+/". The
    // two zero bytes need an explicit length, as a plain literal would end at the first.
    std::string raw, b64;
  } cases[] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
               {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"\xfb\xff\xbf", "+/+/"},
               {std::string("\0\0", 2), "AAA="}};
  for (const auto& c : cases) {
    EXPECT_EQ(Base64(c.raw), c.b64) << Hex(c.raw);
    EXPECT_EQ(Unbase64(c.b64), c.raw) << c.b64;
  }
  // Refused are a length that is not a multiple of 4, too much padding, letters after padding and
  // a character outside the alphabet. The last one is two valid texts joined, which puts padding
  // in the middle.
  for (std::string_view bad : {"Zg=", "Zg", "Z===", "Zg=a", "Zm9v!A==", "Zm=v", "Zg==Zg=="})
    EXPECT_FALSE(Unbase64(bad).has_value()) << bad;
}

}  // namespace
}  // namespace zarn

namespace zarn {
namespace {

TEST(Gunzip, ReadsGzipAndRefusesDamage) {
  // "hello\n" as written by gzip -n.
  const unsigned char gz[] = {0x1f, 0x8b, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0xcb, 0x48, 0xcd,
                              0xc9, 0xc9, 0xe7, 0x02, 0x00, 0x20, 0x30, 0x3a, 0x36, 0x06, 0x00, 0x00, 0x00};
  // The length must come from sizeof, since the data holds zero bytes that would end a C string
  // early.
  std::string_view bytes(reinterpret_cast<const char*>(gz), sizeof gz);
  auto out = Gunzip(bytes);
  ASSERT_TRUE(out.has_value()) << out.error().Text;
  EXPECT_EQ(*out, "hello\n");
  struct Case {
    const char* name;
    std::string in;
  } bad[] = {
      {"empty", ""},
      {"not gzip", "hello"},
      {"cut short", std::string(bytes.substr(0, 15))},
      {"damaged checksum", [&] {
         std::string s(bytes);
         // A gzip file ends with 4 bytes of checksum and 4 of length, so in these 26 bytes the
         // checksum is at 18 to 21. Changing byte 19 leaves the compressed data intact, and only
         // the comparison of checksums can refuse it.
         s[19] ^= 0x55;
         return s;
       }()},
  };
  for (const auto& c : bad) EXPECT_FALSE(Gunzip(c.in).has_value()) << c.name;
}

}  // namespace
}  // namespace zarn

namespace zarn {
namespace {

// The 64 bytes asked for are more than the 32 of one SHA-256 output, so the derivation has to join
// two blocks, and the second line of digits checks the second.
TEST(Pbkdf2, MatchesAPublishedVector) {
  // RFC 7914, section 11: PBKDF2-HMAC-SHA256 of "passwd" with salt "salt", 1 iteration.
  auto key = Pbkdf2Sha256("passwd", "salt", 1, 64);
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(Hex(*key),
            "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
            "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783");
}

TEST(Hex, RoundTripAndRefusals) {
  EXPECT_EQ(Hex(std::string("\x00\xff\x10", 3)), "00ff10");
  // Upper-case digits are read too, although Hex writes lower case. An odd number of digits and
  // characters that are not hex digits are refused below.
  EXPECT_EQ(Unhex("00FF10"), std::string("\x00\xff\x10", 3));
  EXPECT_FALSE(Unhex("abc").has_value());
  EXPECT_FALSE(Unhex("zz").has_value());
  EXPECT_TRUE(ConstantTimeEqual("abc", "abc"));
  EXPECT_FALSE(ConstantTimeEqual("abc", "abd"));
  // A text that is only the beginning of the other is unequal, so the lengths must count as well
  // as the bytes.
  EXPECT_FALSE(ConstantTimeEqual("abc", "ab"));
}

}  // namespace
}  // namespace zarn
