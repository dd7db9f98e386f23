/*
 * Runs the whole-file writes against a real folder that the fixture creates before each test and
 * deletes after it. The tests look at the returned status and at what is left on disk, including
 * names, contents and, outside Windows, links and permission bits.
 */
#include "base/whole_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "base/crypto.h"
#include "base/path.h"

namespace zarn {
namespace {

namespace fs = std::filesystem;

// The random part of the folder name keeps test runs that share the system's temporary folder
// apart.
class WholeFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("zarn-whole-" + RandomHex(4).value_or("x"));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    // The error-code overload keeps a failed cleanup from throwing out of the teardown.
    fs::remove_all(dir_, ec);
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir_)) out.push_back(Utf8(e.path().filename()));
    // Directory iteration has no fixed order, so the names are sorted to make them comparable with
    // a literal list.
    std::sort(out.begin(), out.end());
    return out;
  }
  // A file that cannot be opened reads as empty text, so comparing with non-empty content also
  // shows that the file exists.
  static std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  fs::path dir_;
};

// Covers both replace modes with and without a file in place. The "old, and longer" text exceeds
// "new", so a write that merely overwrote the start would leave a visible tail.
TEST_F(WholeFileTest, WritesTheNewFileOrLeavesWhatWasThere) {
  struct Case {
    const char* name;
    const char* before;  // the file's text before, or null for no file
    Replace replace;
    bool ok;
    const char* after;
  } cases[] = {
      {"a new file", nullptr, Replace::kAllow, true, "new"},
      {"a new file only", nullptr, Replace::kNever, true, "new"},
      {"replacing", "old, and longer", Replace::kAllow, true, "new"},
      {"not replacing", "old", Replace::kNever, false, "old"},
  };
  for (const Case& c : cases) {
    // Each case starts with an empty folder; otherwise the file from the case before would make
    // kNever fail.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    const fs::path target = dir_ / "book.xlsx";
    if (c.before) std::ofstream(target, std::ios::binary) << c.before;
    Status s = WriteWhole(Utf8(target), "new", platform::Access::kShared, c.replace);
    EXPECT_EQ(s.has_value(), c.ok) << c.name;
    if (!s) {
      EXPECT_TRUE(s.error().Is(ErrorKind::kExists)) << c.name << ": " << s.error().Text;
    }
    EXPECT_EQ(slurp(target), c.after) << c.name;
    EXPECT_EQ(names(), std::vector<std::string>{"book.xlsx"}) << c.name << ": the temporary file is gone";
  }
}

// Makes the rename fail in both modes, then the creation of the temporary file. The last two
// checks show that a missing parent folder is an error and is not created on the way.
TEST_F(WholeFileTest, AFailedWriteLeavesNoTemporaryFile) {
  // A folder in the target's place cannot be replaced, nor taken as new.
  fs::create_directories(dir_ / "busy.xlsx" / "inside");
  for (Replace r : {Replace::kAllow, Replace::kNever}) {
    Status s = WriteWhole(Utf8(dir_ / "busy.xlsx"), "new", platform::Access::kShared, r);
    EXPECT_FALSE(s.has_value());
    EXPECT_EQ(names(), std::vector<std::string>{"busy.xlsx"});
  }
  EXPECT_FALSE(WriteWhole(Utf8(dir_ / "missing" / "a.xlsx"), "new", platform::Access::kShared, Replace::kAllow));
  EXPECT_FALSE(fs::exists(dir_ / "missing"));
}

// The ages lie on both sides of the one-hour default: 61 minutes is removed, 5 minutes is kept.
// Old files with names that do not match stay whatever their age.
TEST_F(WholeFileTest, AWriteRemovesTheStaleTemporaryFilesOfItsFolder) {
  using std::chrono::minutes;
  struct Leftover {
    const char* name;
    minutes age;
    bool kept;
  } leftovers[] = {
      {".zarn-0123456789abcdef.tmp", minutes(120), false},
      {".zarn-ration-0123456789abcdef.tmp", minutes(61), false},  // an earlier version's ration save
      // Another process may be writing this one now.
      {".zarn-fedcba9876543210.tmp", minutes(5), true},
      // Not temporary files of whole writes.
      {".zarn-.tmp", minutes(120), true},
      {"ration.xlsx.tmp", minutes(120), true},
      {".zarn-note.txt", minutes(120), true},
  };
  for (const Leftover& l : leftovers) {
    std::ofstream(dir_ / l.name) << "PK";
    // Back-dates the file, since the sweep judges age by the last write time.
    fs::last_write_time(dir_ / l.name, fs::file_time_type::clock::now() - l.age);
  }
  ASSERT_TRUE(WriteWhole(Utf8(dir_ / "book.xlsx"), "new", platform::Access::kShared, Replace::kAllow));
  for (const Leftover& l : leftovers) EXPECT_EQ(fs::exists(dir_ / l.name), l.kept) << l.name;
#ifndef _WIN32
  // A link of such a name is not followed, nor removed.
  fs::create_directories(dir_ / "elsewhere");
  std::ofstream(dir_ / "elsewhere" / "keep") << "keep";
  fs::create_symlink(dir_ / "elsewhere" / "keep", dir_ / ".zarn-link.tmp");
  // With a minimum age of zero the fresh link is not spared for its age, only for being a link.
  auto removed = RemoveStaleWrites(Utf8(dir_), std::chrono::seconds(0));
  EXPECT_EQ(std::ranges::count(removed, Utf8(dir_ / ".zarn-link.tmp")), 0);
  EXPECT_TRUE(fs::is_symlink(dir_ / ".zarn-link.tmp"));
  EXPECT_EQ(slurp(dir_ / "elsewhere" / "keep"), "keep");
#endif
}

#ifndef _WIN32
TEST_F(WholeFileTest, TheFileTakesTheAccessAskedFor) {
  // umask can only be read by setting it, so the old value is put back at once. With a mask of
  // 022, kShared should give 0666 & ~022 = 0644.
  const mode_t mask = umask(022);
  umask(mask);
  struct Case {
    platform::Access access;
    mode_t want;
  } cases[] = {{platform::Access::kShared, 0666 & ~mask}, {platform::Access::kPrivate, 0600}};
  for (const Case& c : cases) {
    // Both cases use the same name, so the private write replaces a shared file and must still end
    // at 0600: the mode comes from the new file, not from the one replaced.
    const fs::path target = dir_ / "f";
    ASSERT_TRUE(WriteWhole(Utf8(target), "x", c.access, Replace::kAllow));
    struct stat st {};
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, c.want);
  }
}
#endif

}  // namespace
}  // namespace zarn
