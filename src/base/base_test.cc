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
  Error e = Wrap("/data/ZARN Data.zarn", Error{ErrorKind::kNewerVersion, "newer"});
  EXPECT_TRUE(e.Is(ErrorKind::kNewerVersion));
  EXPECT_EQ(e.Text, "/data/ZARN Data.zarn: newer");
}

TEST(Random, HexHasTheLengthAndDigitsAndDiffers) {
  std::set<std::string> seen;
  for (int i = 0; i < 20; ++i) {
    auto h = RandomHex(16);
    ASSERT_TRUE(h.has_value());
    ASSERT_EQ(h->size(), 32u);
    EXPECT_EQ(h->find_first_not_of("0123456789abcdef"), std::string::npos) << *h;
    seen.insert(*h);
  }
  EXPECT_EQ(seen.size(), 20u);
}

TEST(Log, LineCarriesDateTimeAndMessage) {
  EXPECT_EQ(LogLine("save: ok", 2024, 3, 5, 14, 7, 9), "2024/03/05 14:07:09 save: ok");
  EXPECT_EQ(LogLine("panic in /x: y\nstack\n", 2024, 12, 31, 0, 0, 0),
            "2024/12/31 00:00:00 panic in /x: y\nstack");
}

TEST(Log, AppendsToTheFileInTheFolder) {
  auto dir = std::filesystem::temp_directory_path() / "zarn-log-test ü";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "ZARN.log") << "earlier line\n";
  ASSERT_TRUE(SetupLog(Utf8(dir)));
  Log("server: first");
  Log("server: second");
  std::ifstream in(dir / "ZARN.log");
  std::stringstream all;
  all << in.rdbuf();
  std::string text = all.str();
  EXPECT_EQ(text.rfind("earlier line\n", 0), 0u);
  EXPECT_NE(text.find(" server: first\n"), std::string::npos);
  EXPECT_NE(text.find(" server: second\n"), std::string::npos);
  EXPECT_FALSE(SetupLog(Utf8(dir / "missing-folder")));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace zarn

namespace zarn {
namespace {

TEST(Sha256, MatchesKnownDigests) {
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
}

}  // namespace
}  // namespace zarn

namespace zarn {
namespace {

TEST(Gunzip, ReadsGzipAndRefusesDamage) {
  // "hello\n" as written by gzip -n.
  const unsigned char gz[] = {0x1f, 0x8b, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0xcb, 0x48, 0xcd,
                              0xc9, 0xc9, 0xe7, 0x02, 0x00, 0x20, 0x30, 0x3a, 0x36, 0x06, 0x00, 0x00, 0x00};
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
  EXPECT_EQ(Unhex("00FF10"), std::string("\x00\xff\x10", 3));
  EXPECT_FALSE(Unhex("abc").has_value());
  EXPECT_FALSE(Unhex("zz").has_value());
  EXPECT_TRUE(ConstantTimeEqual("abc", "abc"));
  EXPECT_FALSE(ConstantTimeEqual("abc", "abd"));
  EXPECT_FALSE(ConstantTimeEqual("abc", "ab"));
}

}  // namespace
}  // namespace zarn
