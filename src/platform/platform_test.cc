#include "platform/platform.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#ifndef _WIN32
#include <unistd.h>
#endif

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

// A folder of its own for a test, removed at the end.
struct TestFolder {
  std::filesystem::path path;
  explicit TestFolder(const std::string& name)
      : path(std::filesystem::temp_directory_path() /
             (name + "-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()))) {
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
  }
  ~TestFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

#ifndef _WIN32
// Sets $XDG_RUNTIME_DIR (or unsets it for nullopt) and puts it back at the end.
struct RuntimeDir {
  std::optional<std::string> before;
  explicit RuntimeDir(const std::optional<std::string>& value) {
    if (const char* v = std::getenv("XDG_RUNTIME_DIR")) before = v;
    set(value);
  }
  ~RuntimeDir() { set(before); }
  static void set(const std::optional<std::string>& value) {
    if (value)
      ::setenv("XDG_RUNTIME_DIR", value->c_str(), 1);
    else
      ::unsetenv("XDG_RUNTIME_DIR");
  }
};
#endif

TEST(Platform, InstanceLockIsHeldOncePerHash) {
  TestFolder data("zarn-lock-test");
  const std::string folder = data.path.string();
  const std::uint32_t hash = 0x5eed0000u ^ static_cast<std::uint32_t>(::testing::UnitTest::GetInstance()->random_seed());
  EXPECT_EQ(ClaimInstance(hash, folder), InstanceLock::kAcquired);
  // A second claim of the same lock from the same process, through a fresh
  // descriptor, is refused like one from another process.
  EXPECT_EQ(ClaimInstance(hash, folder), InstanceLock::kHeldElsewhere);
  EXPECT_EQ(ClaimInstance(hash + 1, folder), InstanceLock::kAcquired);
}

#ifndef _WIN32
TEST(Platform, InstanceLockFolderIsOnlyThisUsers) {
  namespace fs = std::filesystem;
  TestFolder root("zarn-lock-folder-test");
  const std::string data = (root.path / "data").string();
  auto folder = [&](const std::string& name, fs::perms perms) {
    fs::path p = root.path / name;
    fs::create_directories(p);
    fs::permissions(p, perms);
    return p.string();
  };
  const std::string own = folder("own", fs::perms::owner_all);
  const std::string open = folder("open", fs::perms::all);
  const std::string group = folder("group", fs::perms::owner_all | fs::perms::group_write | fs::perms::group_exec);
  const std::string file = (root.path / "file").string();
  std::ofstream(file) << "x";
  const std::string link = (root.path / "link").string();
  fs::create_directory_symlink(own, link);
  struct Case {
    const char* name;
    std::optional<std::string> runtime;
    std::string want;
  } cases[] = {
      {"a private runtime folder", own, own},
      {"unset", std::nullopt, data},
      {"empty", "", data},
      {"writable by everyone", open, data},
      {"writable by the group", group, data},
      {"a relative path", "own", data},
      {"a file", file, data},
      {"a link to a private folder", link, data},
      {"missing", (root.path / "missing").string(), data},
  };
  for (const auto& c : cases) {
    RuntimeDir env(c.runtime);
    EXPECT_EQ(InstanceLockFolder(data), c.want) << c.name;
  }
  // Another user's folder is not taken either. Only the superuser can make one.
  if (geteuid() == 0) {
    const std::string foreign = folder("foreign", fs::perms::owner_all);
    ASSERT_EQ(chown(foreign.c_str(), 65534, 65534), 0);
    RuntimeDir env(foreign);
    EXPECT_EQ(InstanceLockFolder(data), data);
  }
}

TEST(Platform, AnotherFoldersLockCannotBlock) {
  TestFolder root("zarn-lock-foreign-test");
  namespace fs = std::filesystem;
  fs::path shared = root.path / "shared", data = root.path / "data", own = root.path / "own";
  for (const auto& p : {shared, data, own}) fs::create_directories(p);
  fs::permissions(own, fs::perms::owner_all);
  const std::uint32_t hash =
      0x10c40000u ^ static_cast<std::uint32_t>(::testing::UnitTest::GetInstance()->random_seed());
  // Someone holds the lock of this hash in a folder they can write, such as
  // the shared temporary folder.
  {
    RuntimeDir env(std::nullopt);
    ASSERT_EQ(ClaimInstance(hash, shared.string()), InstanceLock::kAcquired);
  }
  // Neither the lock in the runtime folder nor the one beside the data file
  // is that one.
  {
    RuntimeDir env(own.string());
    EXPECT_EQ(ClaimInstance(hash, data.string()), InstanceLock::kAcquired);
  }
  {
    RuntimeDir env(std::nullopt);
    EXPECT_EQ(ClaimInstance(hash, data.string()), InstanceLock::kAcquired);
    EXPECT_EQ(ClaimInstance(hash, data.string()), InstanceLock::kHeldElsewhere);
  }
}
#endif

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
