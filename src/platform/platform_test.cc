/*
 * Exercises the platform functions against the real file system, environment and signals, in
 * folders under the temporary directory. Two helpers undo what a test changes when they go out of
 * scope: TestFolder removes its tree, and RuntimeDir puts the XDG_RUNTIME_DIR variable back.
 * Instance locks last until the process ends and cannot be undone, so each test that claims one
 * starts from a hash constant of its own. The checks on permissions, links, pipes and the lock
 * folder are built for POSIX only, and some take another path when run as the superuser.
 */
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <string>

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace zarn::platform {
namespace {

TEST(Platform, ProgramPathNamesThisExecutable) {
  auto p = ProgramPath();
  ASSERT_TRUE(p.has_value()) << p.error().Text;
  EXPECT_TRUE(std::filesystem::exists(*p));
  // This ties the test to its executable's name: a build that calls the program something without
  // "platform_test" in it fails here.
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
  // The name depends only on the test and the seed, so a run that was cut short may have left the
  // same folder behind. It is emptied first, and the test starts from nothing.
  explicit TestFolder(const std::string& name)
      : path(std::filesystem::temp_directory_path() /
             (name + "-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()))) {
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
  }
  ~TestFolder() {
    // The error code keeps remove_all from throwing for file system errors; an exception leaving a
    // destructor would end the whole test program.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

#ifndef _WIN32
// Sets $XDG_RUNTIME_DIR (or unsets it for nullopt) and puts it back at the end.
struct RuntimeDir {
  // Empty means the variable was not set, which differs from set to an empty text; the destructor
  // restores either state.
  std::optional<std::string> before;
  // The old value has to be saved before set overwrites it. The variable belongs to the whole
  // process, so nested objects must end in reverse order, as scopes do.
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
  // The seed varies the hash between shuffled runs. The lock may land in the user's runtime
  // folder, outside the test's own folder, because this test leaves XDG_RUNTIME_DIR alone.
  const std::uint32_t hash = 0x5eed0000u ^ static_cast<std::uint32_t>(::testing::UnitTest::GetInstance()->random_seed());
  EXPECT_EQ(ClaimInstance(hash, folder), InstanceLock::kAcquired);
  // A second claim of the same lock from the same process, through a fresh
  // descriptor, is refused like one from another process.
  EXPECT_EQ(ClaimInstance(hash, folder), InstanceLock::kHeldElsewhere);
  // A neighbouring hash in the same folder is a lock of its own, so the refusal above came from
  // the hash and not from the folder.
  EXPECT_EQ(ClaimInstance(hash + 1, folder), InstanceLock::kAcquired);
}

#ifndef _WIN32
// A later start asks the holder of the lock to show its window: only a
// process of this program, named in the lock file, is asked.
TEST(Platform, WakeAsksOnlyTheHolderOfTheLock) {
  TestFolder data("zarn-wake-test");
  const std::string folder = data.path.string();
  RuntimeDir env(std::nullopt);  // the lock file beside the data
  const std::uint32_t hash = 0x3a4e0000u ^ static_cast<std::uint32_t>(::testing::UnitTest::GetInstance()->random_seed());
  EXPECT_FALSE(WakeInstance(hash, folder)) << "nobody holds the lock";

  // std::function needs a callable that can be copied and a promise cannot be, hence the shared
  // pointer. It also keeps the promise alive for the callback, which outlasts this test.
  auto woken = std::make_shared<std::promise<void>>();
  std::future<void> got = woken->get_future();
  // The callback may run only once here, since a second set_value on the same promise throws.
  // OnWake comes before the claim, so the lock file must name this process as soon as the lock is
  // taken.
  OnWake([woken] { woken->set_value(); });
  ASSERT_EQ(ClaimInstance(hash, folder), InstanceLock::kAcquired);
  // This process plays both parts: it holds the lock and asks for the wake, so it passes the check
  // for the same program.
  ASSERT_TRUE(WakeInstance(hash, folder));
  // The callback runs on another thread, so the test waits for it. The limit turns a lost signal
  // into a failure instead of a hang.
  EXPECT_EQ(got.wait_for(std::chrono::seconds(30)), std::future_status::ready);

  // A number left by someone else, or no number: nobody else gets a signal.
  char name[64];
  // The name must match the one ClaimInstance builds, with the hash as eight hexadecimal digits
  // padded with zeros; otherwise the calls below would return false merely because the file is
  // missing.
  std::snprintf(name, sizeof name, ".ZARN-%08x.lock", hash + 1);
  // The texts cover a process number that is not this program's, an empty file, trailing letters,
  // a negative number, which kill would take as a process group, and a number too large for a
  // process id.
  for (const char* text : {"1\n", "", "12x\n", "-5\n", "99999999999999\n"}) {
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // WakeInstance reads it.
    std::ofstream(data.path / name) << text;
    EXPECT_FALSE(WakeInstance(hash + 1, folder)) << text;
  }
}

TEST(Platform, InstanceLockFolderIsOnlyThisUsers) {
  namespace fs = std::filesystem;
  TestFolder root("zarn-lock-folder-test");
  // This folder is never created: the fallback is expected to come back as the same text, without
  // a look at the disk.
  const std::string data = (root.path / "data").string();
  auto folder = [&](const std::string& name, fs::perms perms) {
    fs::path p = root.path / name;
    fs::create_directories(p);
    // Permissions are set after creation because the umask would take bits away from a new folder,
    // and the "open" and "group" cases need their write bits.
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
    // Each round restores the variable before the next one sets it, so no case sees the value of
    // another.
    RuntimeDir env(c.runtime);
    EXPECT_EQ(InstanceLockFolder(data), c.want) << c.name;
  }
  // Another user's folder is not taken either. Only the superuser can make one.
  if (geteuid() == 0) {
    const std::string foreign = folder("foreign", fs::perms::owner_all);
    // The fallback must come from the owner alone here: the folder's permissions are as strict as
    // those of the accepted one.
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
  // The runtime folder must be closed to others, or InstanceLockFolder would pass it over and the
  // second claim would test the data folder instead.
  fs::permissions(own, fs::perms::owner_all);
  const std::uint32_t hash =
      0x10c40000u ^ static_cast<std::uint32_t>(::testing::UnitTest::GetInstance()->random_seed());
  // Someone holds the lock of this hash in a folder they can write, such as
  // the shared temporary folder.
  {
    RuntimeDir env(std::nullopt);
    // All the claims in this test use one hash and one process. As a second claim on the same lock
    // file is refused, each later kAcquired proves that a different file was locked.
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
    // This repeats the claim on the data folder to show that the lock there is real and refuses a
    // second holder.
    EXPECT_EQ(ClaimInstance(hash, data.string()), InstanceLock::kHeldElsewhere);
  }
}
#endif

TEST(Platform, FileIdentityTellsSameFileFromCopy) {
  // The folder has a fixed name and is removed only if the test reaches its end, so leftovers from
  // an earlier run are possible.
  auto dir = std::filesystem::temp_directory_path() / "zarn-platform-test";
  std::filesystem::create_directories(dir);
  auto a = dir / "a.txt", b = dir / "b.txt", link = dir / "link.txt";
  std::ofstream(a) << "x";
  std::ofstream(b) << "x";
  // Creating a hard link fails when the name is taken, so a link left by an earlier run goes
  // first.
  std::filesystem::remove(link);
  std::filesystem::create_hard_link(a, link);
  auto ia = FileIdentity(a.string()), ib = FileIdentity(b.string()), il = FileIdentity(link.string());
  ASSERT_TRUE(ia && ib && il);
  EXPECT_EQ(*ia, *il);
  // Both files hold the same text, so equal contents must not be enough for equal identities.
  EXPECT_NE(*ia, *ib);
  EXPECT_FALSE(FileIdentity((dir / "missing").string()).has_value());
  EXPECT_TRUE(SyncFile(a.string()).has_value());
  EXPECT_TRUE(SyncFolder(dir.string()).has_value());
  std::filesystem::remove_all(dir);
}

// A file that cannot be opened gives an empty text, so an empty result does not prove that the
// file exists.
std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(Platform, ReadFileTakesOnlyARegularFileWithinItsBound) {
  TestFolder dir("zarn-read-test");
  const std::string file = (dir.path / "f").string();
  std::ofstream(file, std::ios::binary) << "abc";
  // The bound is inclusive: three bytes pass with a bound of 3 and fail with a bound of 2.
  auto exact = ReadFile(file, 3);
  ASSERT_TRUE(exact.has_value()) << exact.error().Text;
  EXPECT_EQ(*exact, "abc");
  auto over = ReadFile(file, 2);
  ASSERT_FALSE(over.has_value());
  EXPECT_NE(over.error().Text.find("too large"), std::string::npos) << over.error().Text;
  auto missing = ReadFile((dir.path / "missing").string());
  ASSERT_FALSE(missing.has_value());
  EXPECT_TRUE(missing.error().Is(ErrorKind::kNotFound));
  auto folder = ReadFile(dir.path.string());
  ASSERT_FALSE(folder.has_value());
  // A folder must not be reported as missing, or a caller would take a wrong path for a file that
  // is yet to be made.
  EXPECT_FALSE(folder.error().Is(ErrorKind::kNotFound));
}

#ifndef _WIN32
// A file this user may not read says so. The superuser reads everything, so
// as the superuser the reading is tried by a child that becomes nobody.
TEST(Platform, ReadFileSaysWhenTheFileMayNotBeRead) {
  TestFolder dir("zarn-unreadable-test");
  const std::string file = (dir.path / "locked.xlsm").string();
  std::ofstream(file) << "x";
  ASSERT_EQ(chmod(file.c_str(), 0), 0);
  // The folder stays open for searching, so the refusal can come only from the file's own mode
  // when the child tries as another user.
  ASSERT_EQ(chmod(dir.path.c_str(), 0755), 0);
  auto tryRead = [&] {
    auto r = ReadFile(file);
    // The whole text is compared, so the operation, the path and the system's reason all have to
    // be there; any other failure counts as false.
    return !r.has_value() && r.error().Text == "open " + file + ": Permission denied";
  };
  if (geteuid() != 0) {
    EXPECT_TRUE(tryRead());
    return;
  }
  pid_t child = fork();
  ASSERT_GE(child, 0);
  // The group is changed first, because after setuid the process no longer has the right to do it.
  // _exit leaves without running destructors, so the child does not delete the folder the parent
  // still uses.
  if (child == 0) _exit(setgid(65534) == 0 && setuid(65534) == 0 && tryRead() ? 0 : 1);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // WEXITSTATUS means something only after a normal exit, so a child killed by a signal is counted
  // as a failure first.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

TEST(Platform, ReadFileNeitherWaitsOnNorDrainsWhatIsNoFile) {
  TestFolder dir("zarn-read-special-test");
  // A pipe without a writer would hold a blocking open for ever; a device
  // never ends.
  const std::string fifo = (dir.path / "pipe.xlsx").string();
  // A pipe with a harmless-looking extension shows that the kind of file is judged by the system's
  // answer and not by the name.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {fifo, std::string("/dev/zero"), std::string("/dev/urandom")}) {
    auto r = ReadFile(path);
    ASSERT_FALSE(r.has_value()) << path;
    EXPECT_NE(r.error().Text.find("not a regular file"), std::string::npos) << r.error().Text;
  }
}

TEST(Platform, ReadFileStopsAtTheBoundWhateverSizeTheFileGives) {
  // The system's own files give their size as 0 and hold more.
  struct stat st {};
  ASSERT_EQ(stat("/proc/self/status", &st), 0);
  // This confirms the premise: if the system gave a true size here, the test would not show that
  // the bound is applied to the bytes read.
  ASSERT_EQ(st.st_size, 0);
  auto whole = ReadFile("/proc/self/status");
  ASSERT_TRUE(whole.has_value()) << whole.error().Text;
  ASSERT_GT(whole->size(), 16u);
  auto cut = ReadFile("/proc/self/status", 16);
  ASSERT_FALSE(cut.has_value());
  EXPECT_NE(cut.error().Text.find("too large"), std::string::npos) << cut.error().Text;
}

TEST(Platform, NewFilesAreNeverWrittenThroughWhatHasTheirName) {
  TestFolder dir("zarn-exclusive-test");
  const std::filesystem::path file = dir.path / "file", aim = dir.path / "aim", dangling = dir.path / "dangling",
                              linked = dir.path / "linked";
  std::ofstream(file) << "old";
  std::ofstream(aim) << "aim";
  // An ordinary create would follow the dangling link and make "nowhere", and would follow the
  // other link and empty "aim". The checks after the loop look for exactly these two effects.
  std::filesystem::create_symlink(dir.path / "nowhere", dangling);
  std::filesystem::create_symlink(aim, linked);
  for (const auto& p : {file, dangling, linked}) {
    Status s = CreateFileExclusive(p.string(), "new", Access::kShared);
    ASSERT_FALSE(s.has_value()) << p;
    EXPECT_TRUE(s.error().Is(ErrorKind::kExists)) << s.error().Text;
  }
  EXPECT_EQ(slurp(file), "old");
  EXPECT_EQ(slurp(aim), "aim");
  EXPECT_FALSE(std::filesystem::exists(dir.path / "nowhere"));
}
#endif

TEST(Platform, RenameNewNeverReplaces) {
  TestFolder dir("zarn-rename-new-test");
  const std::filesystem::path from = dir.path / "from", to = dir.path / "to";
  std::ofstream(from) << "from";
  std::ofstream(to) << "to";
  Status taken = RenameNew(from.string(), to.string());
  ASSERT_FALSE(taken.has_value());
  EXPECT_TRUE(taken.error().Is(ErrorKind::kExists)) << taken.error().Text;
  EXPECT_EQ(slurp(from), "from");
  EXPECT_EQ(slurp(to), "to");
  const std::filesystem::path free = dir.path / "free";
  ASSERT_TRUE(RenameNew(from.string(), free.string()).has_value());
  EXPECT_FALSE(std::filesystem::exists(from));
  EXPECT_EQ(slurp(free), "from");
  // The source was renamed away just above, so this call has a free target and a missing source.
  Status gone = RenameNew(from.string(), (dir.path / "other").string());
  ASSERT_FALSE(gone.has_value());
  EXPECT_TRUE(gone.error().Is(ErrorKind::kNotFound)) << gone.error().Text;
}

#ifndef _WIN32
// lstat describes a link itself, not its target. The mask drops the file type and keeps the
// permission bits; 0 stands for a path that cannot be looked up.
mode_t modeOf(const std::filesystem::path& p) {
  struct stat st {};
  return lstat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST(Platform, PrivateFilesAndFoldersAreTheOwnersAlone) {
  TestFolder dir("zarn-private-test");
  // The umask can be read only by setting it, so it is set to some value and put back at once.
  const mode_t mask = umask(022);
  umask(mask);
  ASSERT_TRUE(CreateFileExclusive((dir.path / "private").string(), "x", Access::kPrivate));
  ASSERT_TRUE(CreateFileExclusive((dir.path / "shared").string(), "x", Access::kShared));
  EXPECT_EQ(modeOf(dir.path / "private"), 0600u);
  // With a umask of 022 this expects 0666 & ~022, which is 0644.
  EXPECT_EQ(modeOf(dir.path / "shared"), 0666u & ~mask);
  std::FILE* log = OpenAppend((dir.path / "log").string(), Access::kPrivate);
  ASSERT_NE(log, nullptr);
  std::fclose(log);
  EXPECT_EQ(modeOf(dir.path / "log"), 0600u);

  // Only the folder asked for is private; those made above it are not.
  ASSERT_TRUE(CreateFolders((dir.path / "top" / "data").string(), Access::kPrivate));
  EXPECT_EQ(modeOf(dir.path / "top"), 0777u & ~mask);
  EXPECT_EQ(modeOf(dir.path / "top" / "data"), 0700u);
  std::filesystem::create_directories(dir.path / "open");
  std::filesystem::permissions(dir.path / "open", std::filesystem::perms::all);
  ASSERT_TRUE(CreateFolders((dir.path / "open").string(), Access::kPrivate));
  EXPECT_EQ(modeOf(dir.path / "open"), 0777u) << "a folder that is there is left as it is";
  std::ofstream(dir.path / "a file") << "x";
  // A regular file in the folder's place is an error, unlike a folder that already exists.
  EXPECT_FALSE(CreateFolders((dir.path / "a file").string(), Access::kPrivate).has_value());
}

TEST(Platform, OwnerWritesIsReadableByAllWhateverTheUmask) {
  TestFolder dir("zarn-owner-writes-test");
  // With 002 the two kinds differ: a shared file gets 0664 and an owner-writes file 0644. Under
  // the common 022 both would be 0644 and the test could not tell them apart.
  const mode_t mask = umask(002);
  ASSERT_TRUE(CreateFileExclusive((dir.path / "owner").string(), "x", Access::kOwnerWrites));
  ASSERT_TRUE(CreateFileExclusive((dir.path / "shared").string(), "x", Access::kShared));
  ASSERT_TRUE(CreateFolders((dir.path / "folder").string(), Access::kOwnerWrites));
  // The modes were fixed when the files were made, so the umask can be restored before they are
  // checked.
  umask(mask);
  EXPECT_EQ(modeOf(dir.path / "owner"), 0644u);
  EXPECT_EQ(modeOf(dir.path / "shared"), 0664u);
  EXPECT_EQ(modeOf(dir.path / "folder"), 0755u);
}

TEST(Platform, SetFileTimesSetsBothTimesAndNotThroughALink) {
  TestFolder dir("zarn-file-times-test");
  const std::filesystem::path file = dir.path / "file", aim = dir.path / "aim", link = dir.path / "link";
  std::ofstream(file) << "x";
  std::ofstream(aim) << "aim";
  std::filesystem::create_symlink(aim, link);
  struct stat before {};
  ASSERT_EQ(stat(aim.c_str(), &before), 0);
  // 2021-03-04 05:06:07.123456789 UTC, and one moment before 1970.
  for (std::int64_t ns : {std::int64_t{1614834367123456789}, std::int64_t{-1500000000}}) {
    // The exact comparison below needs a system clock with nanosecond ticks and a file system that
    // stores nanoseconds.
    const std::chrono::system_clock::time_point when{
        std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::nanoseconds(ns))};
    for (const auto& p : {file, link}) {
      ASSERT_TRUE(SetFileTimes(p.string(), when)) << p;
      struct stat st {};
      ASSERT_EQ(lstat(p.c_str(), &st), 0);
      // The seconds may be negative while the nanoseconds never are: -1500000000 is stored as -2
      // seconds and 500000000 nanoseconds, and this sum gives it back.
      const std::int64_t atime = std::int64_t{st.st_atim.tv_sec} * 1000000000 + st.st_atim.tv_nsec;
      const std::int64_t mtime = std::int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
      EXPECT_EQ(atime, ns) << p;
      EXPECT_EQ(mtime, ns) << p;
    }
  }
  struct stat after {};
  ASSERT_EQ(stat(aim.c_str(), &after), 0);
  // The link's target must keep its old time, which shows that the link itself was changed in the
  // loop.
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  auto gone = SetFileTimes((dir.path / "gone").string(), std::chrono::system_clock::now());
  ASSERT_FALSE(gone.has_value());
  EXPECT_TRUE(gone.error().Is(ErrorKind::kNotFound)) << gone.error().Text;
}

TEST(Platform, MakePrivateTightensOnlyWhatIsThere) {
  TestFolder dir("zarn-make-private-test");
  const std::filesystem::path file = dir.path / "file", folder = dir.path / "folder", aim = dir.path / "aim",
                              link = dir.path / "link";
  std::ofstream(file) << "x";
  std::ofstream(aim) << "x";
  std::filesystem::create_directories(folder);
  ASSERT_EQ(chmod(file.c_str(), 0664), 0);
  ASSERT_EQ(chmod(aim.c_str(), 0644), 0);
  ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
  std::filesystem::create_symlink(aim, link);
  // The link and the missing path count as success although nothing is done to them, so callers
  // need not test for them first.
  for (const auto& p : {file, folder, link, dir.path / "missing"}) EXPECT_TRUE(MakePrivate(p.string())) << p;
  // Only the bits of group and others go: 0664 becomes 0600 and the folder's 0755 becomes 0700,
  // which keeps the owner's right to enter it.
  EXPECT_EQ(modeOf(file), 0600u);
  EXPECT_EQ(modeOf(folder), 0700u);
  EXPECT_EQ(modeOf(aim), 0644u) << "a link is not followed";
}
#endif

}  // namespace
}  // namespace zarn::platform
