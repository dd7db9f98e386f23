/*
 * Tests the path rules in two groups. The first works on text alone, with tables of paths for
 * Display, within and relativeInside, and needs no files. The second uses the PathsOnDisk fixture,
 * which gives each test an empty folder of its own, to check links through under and placeholders
 * through existsOrCloud and cloudOnly. Table rows there hold names relative to that folder, and
 * at() turns them into full paths.
 */
#include "store/paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/path.h"

namespace zarn::store {
namespace {

namespace fs = std::filesystem;

// A separate copy, because the separator in the implementation sits in an unnamed namespace and
// cannot be reached from here.
const std::string kSep = " \xe2\x80\xba ";  // " › "

TEST(Display, CloudDrivesByMarkerElseTheLastThreeParts) {
  struct Case {
    std::string path, want;
  } cases[] = {
      {"/Users/ann/Library/Mobile Documents/com~apple~CloudDocs/ZARN", "iCloud Drive" + kSep + "ZARN"},
      {"/Users/ann/Library/Mobile Documents/com~apple~CloudDocs", "iCloud Drive"},
      {"/Users/ann/Library/CloudStorage/OneDrive-Personal/Feed/ZARN", "OneDrive" + kSep + "Feed" + kSep + "ZARN"},
      {"/Users/ann/Library/CloudStorage/OneDrive-Personal", "OneDrive"},
      {"/Users/ann/Library/CloudStorage/GoogleDrive-ann@example.com/My Drive/ZARN",
       "Google Drive" + kSep + "My Drive" + kSep + "ZARN"},
      {"/Users/ann/Library/CloudStorage/GoogleDrive-ann@example.com", "Google Drive"},
      // Windows: a folder Feed and in it ZARN inside the user's OneDrive folder.
      {"C:\\Users\\Ann\\OneDrive\\Feed\\ZARN", "OneDrive" + kSep + "Feed" + kSep + "ZARN"},
      {"C:\\Users\\Ann\\iCloudDrive\\ZARN", "iCloud Drive" + kSep + "ZARN"},
      {"/home/ann/iCloudDrive//Mills/ZARN/", "iCloud Drive" + kSep + "Mills" + kSep + "ZARN"},
      // The first marker in the list wins, wherever it stands in the path.
      {"/Users/ann/OneDrive/Library/Mobile Documents/com~apple~CloudDocs/ZARN", "iCloud Drive" + kSep + "ZARN"},
      // Letter case counts for the markers.
      {"C:\\Users\\Ann\\onedrive\\Mills\\Feed\\ZARN", "Mills" + kSep + "Feed" + kSep + "ZARN"},
      {"/home/ann/icloudDrive/ZARN", "ann" + kSep + "icloudDrive" + kSep + "ZARN"},
      {"/srv/mill/data/ZARN", "mill" + kSep + "data" + kSep + "ZARN"},
      {"D:\\ZARN", "D:" + kSep + "ZARN"},
      {"/", ""},
  };
  // For "onedrive" in small letters no marker fits, so the seven parts "C:" to "ZARN" are cut to
  // the last three, from index 4. The path "/" has no parts and gives empty text.
  for (const Case& c : cases) EXPECT_EQ(Display(c.path), c.want) << c.path;
}

TEST(Within, InsideOrTheSameAsWrittenInAnyLetterCase) {
  struct Case {
    std::string path, base;
    bool want;
  } cases[] = {
      {"/a/b", "/a/b", true},
      {"/a/b/c", "/a/b", true},
      {"/a/b/c/d", "/a/b/", true},
      {"/A/B/C", "/a/b", true},
      {"/a/\xc3\x84rger/x", "/a/\xc3\xa4rger", true},  // Ä and ä
      {"/a/b/./c/", "/a//b", true},
      {"/a/..x", "/a", true},  // a name that begins with two dots
      {"/a", "/a/b", false},   // ".."
      {"/a/x", "/a/b", false},  // "../x"
      {"/a/b/../x", "/a/b", false},
      {"/a/bc", "/a/b", false},
      {"a/b", "/a", false},
      {"", "/a", false},
      {"/a", " ", false},
  };
  // Cleaning happens before comparing: "/a/b/../x" becomes "/a/x", which is "../x" seen from
  // "/a/b" and so lies outside.
  for (const Case& c : cases) EXPECT_EQ(within(c.path, c.base), c.want) << c.path << " in " << c.base;
  // The result keeps the letters as written, "Documents/ZARN", because relativeInside does no
  // lower-casing. For the same reason "ANN" and "ann" are different folders two lines below, where
  // within would accept them.
  EXPECT_EQ(relativeInside("/Home/ann/Documents/ZARN", "/Home/ann"), "Documents/ZARN");
  EXPECT_EQ(relativeInside("/home/ann", "/home/ann"), "");
  EXPECT_EQ(relativeInside("/home/ANN/x", "/home/ann"), "");
}

// Gives each test a fresh folder under the system's temporary folder and removes it afterwards.
class PathsOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name is part of the folder name, so tests of this fixture do not share files.
    root_ = fs::temp_directory_path() /
            ("zarn-paths-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
             std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    // A run that was broken off may have left its folder behind, and old links or placeholders in
    // it would change the results.
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override {
    // With an error code the removal does not throw, so a folder that cannot be deleted does not
    // fail the test.
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  std::string at(const std::string& rel) const { return Utf8(root_ / FsPath(rel)); }

  fs::path root_;
};

TEST_F(PathsOnDisk, UnderFollowsLinksIntoTheBase) {
#ifdef _WIN32
  GTEST_SKIP() << "links are a POSIX case";
#endif
  fs::create_directories(root_ / "base" / "sub");
  fs::create_directories(root_ / "other");
  // Two kinds of link are set up: "alias" leads to base itself, while "other/inner" leads to a
  // folder within it. The second is found only by resolving the link and then walking up from
  // "base/sub" to "base".
  fs::create_directory_symlink(root_ / "base", root_ / "alias");
  fs::create_directory_symlink(root_ / "base" / "sub", root_ / "other" / "inner");
  struct Case {
    std::string path, base;
    bool want;
  } cases[] = {
      {"base/sub/new", "base", true},   // within, though it does not exist
      {"alias", "base", true},          // a link to the same folder
      {"alias/x/y", "base", true},      // below that link, not there yet
      {"base", "alias", true},
      {"other/inner/FEED STORE", "base", true},  // a link into a folder inside base
      {"other/inner", "base/sub", true},
      {"other", "base", false},
      {"base", "base/sub", false},
      {"other/x", "gone", false},
  };
  // The "gone" row has a base that does not exist, so there is no identity to compare with and the
  // answer is false.
  for (const Case& c : cases) EXPECT_EQ(under(at(c.path), at(c.base)), c.want) << c.path << " under " << c.base;
  EXPECT_FALSE(within(at("alias"), at("base"))) << "within looks at the paths only";
  // The empty text is passed without at(), which would turn it into the fixture's folder.
  EXPECT_FALSE(under(at("base"), ""));
  EXPECT_FALSE(under("", at("base")));
}

TEST_F(PathsOnDisk, CloudPlaceholdersStandForTheirFiles) {
  std::ofstream(root_ / "here.zarn") << "x";
  std::ofstream(root_ / ".away.zarn.icloud") << "";
  std::ofstream(root_ / "both.zarn") << "x";
  std::ofstream(root_ / ".both.zarn.icloud") << "";
  std::ofstream(root_ / "away.zarn.icloud") << "";  // not a placeholder: no leading dot
  // The column exists is for existsOrCloud, cloud for cloudOnly. "both.zarn" shows that a real
  // file outweighs its placeholder, and "away" that a placeholder stands for the whole name,
  // extension included.
  struct Case {
    std::string name;
    bool exists, cloud;
  } cases[] = {
      {"here.zarn", true, false},
      {"away.zarn", true, true},
      {"both.zarn", true, false},
      {"none.zarn", false, false},
      {"away", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(existsOrCloud(at(c.name)), c.exists) << c.name;
    EXPECT_EQ(cloudOnly(at(c.name)), c.cloud) << c.name;
  }
  // The two name functions must undo each other, also for a name with a space in it.
  EXPECT_EQ(cloudName(cloudPlaceholder("ZARN Data.zarn")), std::make_pair(std::string("ZARN Data.zarn"), true));
}

}  // namespace
}  // namespace zarn::store
