#include "store/folder_copy.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/path.h"

#ifndef _WIN32
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace zarn::store {
namespace {

namespace fs = std::filesystem;

void write(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Every entry below dir by its path relative to dir: "/" for a folder,
// "-> aim" for a link, else the file's bytes. Links are not followed.
std::map<std::string, std::string> tree(const fs::path& dir) {
  std::map<std::string, std::string> out;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string rel = it->path().lexically_relative(dir).generic_string();
    if (it->is_symlink())
      out[rel] = "-> " + fs::read_symlink(it->path()).string();
    else if (it->is_directory())
      out[rel] = "/";
    else
      out[rel] = slurp(it->path());
  }
  return out;
}

// A source folder of rations, a folder chosen for the data with the copy's
// target in it, and a folder outside both that the copy must never touch.
class FolderCopyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("zarn-folder-copy-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
             "-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    fs::remove_all(root_);
    source_ = root_ / "store";
    chosen_ = root_ / "chosen";
    target_ = chosen_ / "FEED STORE";
    outside_ = root_ / "outside";
    for (const fs::path& p : {source_, chosen_, outside_}) fs::create_directories(p);
    write(outside_ / "secret.xlsx", "secret");
    write(outside_ / "dir" / "deep.xlsx", "deep");
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  Result<int> copy() const { return copyTreeIn(Utf8(source_), Utf8(target_), Utf8(chosen_)); }

  // Everything outside the chosen folder.
  std::map<std::string, std::string> outsideChosen() const {
    auto all = tree(root_);
    std::erase_if(all, [](const auto& kv) { return kv.first == "chosen" || kv.first.starts_with("chosen/"); });
    return all;
  }

  fs::path root_, source_, chosen_, target_, outside_;
};

TEST_F(FolderCopyTest, CopiesFoldersAndFilesButNotHiddenOrLockFiles) {
  write(source_ / "a.xlsx", "a");
  write(source_ / "Sub" / "b.xlsx", "b");
  write(source_ / "Sub" / "~$b.xlsx", "lock");
  write(source_ / "~$a.xlsx", "lock");
  write(source_ / ".DS_Store", "hidden");
  write(source_ / ".cache" / "c.xlsx", "hidden");
  write(source_ / ".c.xlsx.icloud", "");
  fs::create_directories(source_ / "Empty");
  auto n = copy();
  ASSERT_TRUE(n) << n.error().Text;
  EXPECT_EQ(*n, 2);
  const std::map<std::string, std::string> want = {
      {"Empty", "/"}, {"Sub", "/"}, {"Sub/b.xlsx", "b"}, {"a.xlsx", "a"}};
  EXPECT_EQ(tree(target_), want);
  // Copying again adds nothing and changes nothing.
  auto again = copy();
  ASSERT_TRUE(again) << again.error().Text;
  EXPECT_EQ(*again, 0);
  EXPECT_EQ(tree(target_), want);
}

TEST_F(FolderCopyTest, NoSourceOnlyMakesTheTarget) {
  write(root_ / "a file", "x");
  for (const std::string& from : {std::string(), std::string("  "), Utf8(root_ / "gone"), Utf8(root_ / "a file")}) {
    auto n = copyTreeIn(from, Utf8(target_ / "sub"), Utf8(chosen_));
    ASSERT_TRUE(n) << from << ": " << n.error().Text;
    EXPECT_EQ(*n, 0) << from;
    EXPECT_TRUE(fs::is_directory(target_ / "sub")) << from;
    fs::remove_all(target_);
  }
}

TEST_F(FolderCopyTest, FilesKeepTheirTimeAndAreReadableByAll) {
  write(source_ / "a.xlsx", "a");
  const auto when = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400) - std::chrono::milliseconds(321);
  fs::last_write_time(source_ / "a.xlsx", when);
#ifndef _WIN32
  const mode_t mask = umask(0);
#endif
  auto n = copy();
#ifndef _WIN32
  umask(mask);
#endif
  ASSERT_TRUE(n) << n.error().Text;
  EXPECT_EQ(fs::last_write_time(target_ / "a.xlsx"), fs::last_write_time(source_ / "a.xlsx"));
#ifndef _WIN32
  struct stat src {}, dst {};
  ASSERT_EQ(stat((source_ / "a.xlsx").c_str(), &src), 0);
  ASSERT_EQ(stat((target_ / "a.xlsx").c_str(), &dst), 0);
  EXPECT_EQ(dst.st_atim.tv_sec, src.st_mtim.tv_sec);
  EXPECT_EQ(dst.st_atim.tv_nsec, src.st_mtim.tv_nsec);
  EXPECT_EQ(dst.st_mode & 07777, 0644u);
#endif
}

TEST_F(FolderCopyTest, NeverOverwritesNorWritesThroughWhatTheTargetHolds) {
  write(source_ / "a.xlsx", "new a");
  write(source_ / "b.xlsx", "new b");
  write(source_ / "c.xlsx", "new c");
  write(target_ / "a.xlsx", "mine");
  fs::create_symlink(outside_ / "b.xlsx", target_ / "b.xlsx");  // leads nowhere yet
  const auto before = outsideChosen();
  auto n = copy();
  ASSERT_TRUE(n) << n.error().Text;
  EXPECT_EQ(*n, 1);
  EXPECT_EQ(slurp(target_ / "a.xlsx"), "mine");
  EXPECT_EQ(slurp(target_ / "c.xlsx"), "new c");
  EXPECT_TRUE(fs::is_symlink(target_ / "b.xlsx"));
  EXPECT_EQ(outsideChosen(), before);
}

TEST_F(FolderCopyTest, EntriesGoInByteOrderUntilOneFails) {
  // "b-stop" cannot be copied: its name in the target is a link. What came
  // before it in byte order is copied, nothing after it.
  for (const char* name : {"a.xlsx", "B.xlsx", "Z.xlsx", "\xc3\xa9.xlsx", "_.xlsx"}) write(source_ / name, name);
  write(source_ / "b-stop" / "x.xlsx", "x");
  fs::create_directories(target_);
  fs::create_directory_symlink(outside_ / "dir", target_ / "b-stop");
  const auto before = outsideChosen();
  auto n = copy();
  ASSERT_FALSE(n);
  EXPECT_TRUE(n.error().Text.starts_with("b-stop: ")) << n.error().Text;
  EXPECT_NE(n.error().Text.find("is a link"), std::string::npos) << n.error().Text;
  std::vector<std::string> copied;
  for (const auto& entry : tree(target_))
    if (entry.first != "b-stop") copied.push_back(entry.first);
  EXPECT_EQ(copied, (std::vector<std::string>{"B.xlsx", "Z.xlsx", "_.xlsx", "a.xlsx"}));
  EXPECT_EQ(outsideChosen(), before);
}

TEST_F(FolderCopyTest, ThirtyTwoLevelsOfFoldersButNotThirtyThree) {
  for (int levels : {32, 33}) {
    fs::remove_all(source_);
    fs::remove_all(target_);
    fs::path deep = source_;
    for (int i = 1; i <= levels; ++i) deep /= (i < 10 ? "d0" : "d") + std::to_string(i);
    write(deep / "bottom.xlsx", "bottom");
    auto n = copy();
    if (levels == 32) {
      ASSERT_TRUE(n) << n.error().Text;
      EXPECT_EQ(*n, 1);
      EXPECT_EQ(slurp(target_ / deep.lexically_relative(source_) / "bottom.xlsx"), "bottom");
    } else {
      ASSERT_FALSE(n);
      EXPECT_TRUE(n.error().Text.starts_with("d01: d02: ")) << n.error().Text;
      EXPECT_TRUE(n.error().Text.ends_with(Utf8(deep) + ": too many folders in folders")) << n.error().Text;
      EXPECT_FALSE(fs::exists(target_ / deep.lexically_relative(source_)));
    }
  }
}

TEST_F(FolderCopyTest, TheSameFolderCopiesNothingAndOneInsideIsRefused) {
  write(source_ / "a.xlsx", "a");
  write(source_ / "Sub" / "b.xlsx", "b");
  const auto before = tree(root_);
  auto same = copyTreeIn(Utf8(source_), Utf8(source_ / "." / ""), Utf8(source_));
  ASSERT_TRUE(same) << same.error().Text;
  EXPECT_EQ(*same, 0);
  EXPECT_EQ(tree(root_), before);

  struct Case {
    fs::path target, fence;
  } cases[] = {
      {source_ / "Sub" / "FEED STORE", source_ / "Sub"},
      {source_ / "FEED STORE", source_},
      {chosen_ / "FEED STORE", chosen_},  // chosen is made a link into the source below
  };
  fs::remove_all(chosen_);
  fs::create_directory_symlink(source_ / "Sub", chosen_);
  const auto linked = tree(root_);
  for (const Case& c : cases) {
    auto n = copyTreeIn(Utf8(source_), Utf8(c.target), Utf8(c.fence));
    ASSERT_FALSE(n) << c.target;
    EXPECT_EQ(n.error().Text, Utf8(c.target) + " is inside " + Utf8(source_));
    EXPECT_EQ(tree(root_), linked) << c.target;
  }
}

TEST_F(FolderCopyTest, LinksInTheSourceAreNotFollowed) {
  write(source_ / "a.xlsx", "a");
  write(source_ / "Sub" / "b.xlsx", "b");
  fs::create_symlink(outside_ / "secret.xlsx", source_ / "file link.xlsx");
  fs::create_directory_symlink(outside_ / "dir", source_ / "folder link");
  fs::create_directory_symlink(source_, source_ / "loop");
  fs::create_directory_symlink("..", source_ / "Sub" / "up");
  fs::create_directory_symlink(source_ / "Sub", source_ / "inner link");
  fs::create_symlink(source_ / "a.xlsx", source_ / "Sub" / "a again.xlsx");
  const auto before = outsideChosen();
  auto n = copy();
  ASSERT_TRUE(n) << n.error().Text;
  EXPECT_EQ(*n, 2);
  const std::map<std::string, std::string> want = {{"Sub", "/"}, {"Sub/b.xlsx", "b"}, {"a.xlsx", "a"}};
  EXPECT_EQ(tree(target_), want);
  EXPECT_EQ(outsideChosen(), before);
}

TEST_F(FolderCopyTest, ATargetThatIsALinkIsRefused) {
  write(source_ / "a.xlsx", "a");
  fs::create_directories(outside_ / "store");
  fs::create_directory_symlink(outside_ / "store", target_);
  const auto before = outsideChosen();
  auto n = copy();
  ASSERT_FALSE(n);
  EXPECT_EQ(n.error().Text, Utf8(target_) + " is a link: ZARN copies nothing into a link");
  EXPECT_EQ(outsideChosen(), before);

  // A target outside the fence is refused before anything is made.
  auto out = copyTreeIn(Utf8(source_), Utf8(outside_ / "FEED STORE"), Utf8(chosen_));
  ASSERT_FALSE(out);
  EXPECT_EQ(outsideChosen(), before);

  // The chosen folder itself may be reached through a link.
  fs::remove(target_);
  fs::create_directory_symlink(chosen_, root_ / "chosen link");
  auto through = copyTreeIn(Utf8(source_), Utf8(root_ / "chosen link" / "FEED STORE"), Utf8(root_ / "chosen link"));
  ASSERT_TRUE(through) << through.error().Text;
  EXPECT_EQ(slurp(target_ / "a.xlsx"), "a");
}

#ifndef _WIN32
TEST_F(FolderCopyTest, ANameTooLongForTheTargetIsNamedInTheError) {
  // The chosen folder lies so deep that the target's path of a long name
  // goes past what the system takes, while the source's does not.
  fs::path deep = chosen_;
  for (char c = 'a'; Utf8(deep).size() < 3850; ++c) deep /= std::string(200, c);
  fs::create_directories(deep);
  const std::string name = std::string(240, 'r') + ".xlsx";
  write(source_ / name, "r");
  write(source_ / "a.xlsx", "a");
  auto n = copyTreeIn(Utf8(source_), Utf8(deep / "FEED STORE"), Utf8(chosen_));
  ASSERT_FALSE(n);
  EXPECT_TRUE(n.error().Text.starts_with(name + ": ")) << n.error().Text;
  EXPECT_NE(n.error().Text.find(std::strerror(ENAMETOOLONG)), std::string::npos) << n.error().Text;
  EXPECT_EQ(slurp(deep / "FEED STORE" / "a.xlsx"), "a");
}

TEST_F(FolderCopyTest, AFullDiskStopsTheCopyAndLeavesNoPartOfAFile) {
  write(source_ / "a-small.xlsx", std::string(1000, 's'));
  write(source_ / "b-big.xlsx", std::string(1 << 20, 'b'));
  write(source_ / "c-after.xlsx", "c");
  // A child process may write files of at most 64 KiB: a disk that is full.
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(pipeFds[0]);
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{64 << 10, 64 << 10};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(2);
    auto n = copy();
    const std::string said = n ? "copied " + std::to_string(*n) : n.error().Text;
    ssize_t ignored = ::write(pipeFds[1], said.data(), said.size());
    (void)ignored;
    _exit(0);
  }
  close(pipeFds[1]);
  std::string said;
  char buf[4096];
  for (ssize_t got; (got = read(pipeFds[0], buf, sizeof buf)) > 0;) said.append(buf, static_cast<std::size_t>(got));
  close(pipeFds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_TRUE(said.starts_with("b-big.xlsx: ")) << said;
  EXPECT_NE(said.find(std::strerror(EFBIG)), std::string::npos) << said;
  EXPECT_EQ(tree(target_), (std::map<std::string, std::string>{{"a-small.xlsx", std::string(1000, 's')}}));
}
#endif

}  // namespace
}  // namespace zarn::store
