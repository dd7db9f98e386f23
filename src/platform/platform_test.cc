#include "platform/platform.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace zarn::platform {
namespace {

TEST(Platform, ProgramPathNamesThisExecutable) {
  auto p = ProgramPath();
  ASSERT_TRUE(p.has_value()) << p.error().Text;
  EXPECT_TRUE(std::filesystem::exists(*p));
  EXPECT_NE(p->find("platform_test"), std::string::npos);
}

TEST(Platform, NowIsAPlausibleLocalTime) {
  LocalTime t = Now();
  EXPECT_GE(t.Year, 2024);
  EXPECT_GE(t.Month, 1);
  EXPECT_LE(t.Month, 12);
  EXPECT_GE(t.Day, 1);
  EXPECT_LE(t.Day, 31);
  EXPECT_LE(t.Hour, 23);
}

TEST(Platform, InstanceLockIsHeldOncePerHash) {
  const std::uint32_t hash = 0x5eed0000u ^ static_cast<std::uint32_t>(::testing::UnitTest::GetInstance()->random_seed());
  EXPECT_EQ(ClaimInstance(hash), InstanceLock::kAcquired);
  // A second claim of the same lock from the same process, through a fresh
  // descriptor, is refused like one from another process.
  EXPECT_EQ(ClaimInstance(hash), InstanceLock::kHeldElsewhere);
  EXPECT_EQ(ClaimInstance(hash + 1), InstanceLock::kAcquired);
}

TEST(Platform, FileIdentityTellsSameFileFromCopy) {
  auto dir = std::filesystem::temp_directory_path() / "zarn-platform-test";
  std::filesystem::create_directories(dir);
  auto a = dir / "a.txt", b = dir / "b.txt", link = dir / "link.txt";
  std::ofstream(a) << "x";
  std::ofstream(b) << "x";
  std::filesystem::remove(link);
  std::filesystem::create_hard_link(a, link);
  auto ia = FileIdentity(a.string()), ib = FileIdentity(b.string()), il = FileIdentity(link.string());
  ASSERT_TRUE(ia && ib && il);
  EXPECT_EQ(*ia, *il);
  EXPECT_NE(*ia, *ib);
  EXPECT_FALSE(FileIdentity((dir / "missing").string()).has_value());
  EXPECT_TRUE(SyncFile(a.string()).has_value());
  EXPECT_TRUE(SyncFolder(dir.string()).has_value());
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace zarn::platform
