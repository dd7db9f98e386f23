/*
 * Checks the start-up decisions against real files, locks and permissions, with tables of cases
 * for the command line, the setting file, the server options and the folder names. Tests that
 * write to the disk work below a temporary folder with a random name and remove it at the end. The
 * folder setting tests share a fixture that lays out a data folder as the program does. Some
 * expectations rest on the machine: a Documents folder must be found, and the permission test is
 * built for POSIX systems alone.
 */
#include "app/startup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/crypto.h"
#include "base/log.h"
#include "base/path.h"
#include "store/paths.h"

namespace zarn::startup {
namespace {

namespace fs = std::filesystem;

// Each row gives the arguments after the program name and the whole expected outcome. The rows for
// "--" and for a plain word show that flags behind them are left unread without an error.
TEST(Flags, CommandLines) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    FlagResult::Outcome status;
    std::string serve, data;
    bool autologin;
    const char* error;
  } cases[] = {
      {"none", {}, FlagResult::kOK, "", "", false, ""},
      {"value after", {"-serve", "127.0.0.1:8080"}, FlagResult::kOK, "127.0.0.1:8080", "", false, ""},
      {"value with equals", {"-data=/x/ZARN Data.zarn"}, FlagResult::kOK, "", "/x/ZARN Data.zarn", false, ""},
      {"two dashes", {"--serve=:1", "--autologin"}, FlagResult::kOK, ":1", "", true, ""},
      {"bool alone", {"-autologin", "-data", "d"}, FlagResult::kOK, "", "d", true, ""},
      {"bool false", {"-autologin=false"}, FlagResult::kOK, "", "", false, ""},
      {"psn dropped", {"-psn_0_12345", "-serve", "a:1"}, FlagResult::kOK, "a:1", "", false, ""},
      {"stops at non-flag", {"file", "-serve", "a:1"}, FlagResult::kOK, "", "", false, ""},
      {"stops at --", {"--", "-serve", "a:1"}, FlagResult::kOK, "", "", false, ""},
      {"empty value", {"-data="}, FlagResult::kOK, "", "", false, ""},
      {"help", {"-h"}, FlagResult::kHelp, "", "", false, ""},
      {"unknown", {"-window"}, FlagResult::kError, "", "", false, "flag provided but not defined: -window"},
      {"missing value", {"-data"}, FlagResult::kError, "", "", false, "flag needs an argument: -data"},
      {"bad bool", {"-autologin=yes"}, FlagResult::kError, "", "", false,
       "invalid boolean value \"yes\" for -autologin: parse error"},
      {"bad syntax", {"-=x"}, FlagResult::kError, "", "", false, "bad flag syntax: -=x"},
      {"three dashes", {"---data"}, FlagResult::kError, "", "", false, "bad flag syntax: ---data"},
  };
  for (const auto& c : cases) {
    FlagResult r = ParseFlags(c.args);
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_EQ(r.error, c.error) << c.name;
    // After help or an error the flags may be half filled, so they are compared for successful
    // rows alone.
    if (c.status != FlagResult::kOK) continue;
    EXPECT_EQ(r.flags.serve, c.serve) << c.name;
    EXPECT_EQ(r.flags.data, c.data) << c.name;
    EXPECT_EQ(r.flags.autologin, c.autologin) << c.name;
  }
  // Pins the layout of an entry: the word string after a flag that takes a value, then the help on
  // its own line behind four spaces and a tab.
  EXPECT_NE(Usage().find("  -data string\n    \tZARN data file"), std::string::npos);
}

// The values are fixed because separate processes must reach the same number for one path. The
// empty text gives the starting value, as no byte is mixed in.
TEST(SingleInstance, HashIsFNV1aOfTheLowerCasedPath) {
  EXPECT_EQ(PathHash(""), 0x811c9dc5u);
  EXPECT_EQ(PathHash("a"), 0xe40c292cu);
  EXPECT_EQ(PathHash("A"), 0xe40c292cu);
  EXPECT_EQ(PathHash("foobar"), 0xbf9cf968u);
  // A path typed in another case must lead to the same claim, or two copies could open one data
  // file.
  EXPECT_EQ(PathHash("C:\\Users\\Ali\\ZARN Data.zarn"), PathHash("c:\\users\\ali\\zarn data.zarn"));
  EXPECT_NE(PathHash("C:\\a.zarn"), PathHash("C:\\b.zarn"));
  // Letters beyond ASCII are folded too: the same folder typed in another case.
  EXPECT_EQ(PathHash("C:\\\xc3\x84RZTE\\\xd0\x9c\xd0\x98\xd0\xa0.zarn"),
            PathHash("c:\\\xc3\xa4rzte\\\xd0\xbc\xd0\xb8\xd1\x80.zarn"));
}

TEST(SingleInstance, ASecondStartOnTheSameDataFileIsToldAndLogged) {
  // The random part keeps test runs at the same time out of each other's folders and locks.
  fs::path root = fs::temp_directory_path() / ("zarn-instance-" + RandomHex(4).value_or("x"));
  fs::create_directories(root / "ZARN DATA");
  const std::string data = Utf8(root / "ZARN DATA" / "ZARN Data.zarn");
  // The log must be set up before the claims, because the line written by the refused start is
  // looked up in this file below.
  ASSERT_TRUE(SetupLog(Utf8(root / "ZARN DATA")));
  // This claim stays held after the call returns; the refusal that follows depends on it.
  EXPECT_TRUE(singleInstance(data));
  // The lock is held per open file, so this process counts as the other copy.
  ::testing::internal::CaptureStderr();
  // The message is expected on the standard error stream. It appears only if no window could be
  // raised and no other copy woken, so the test needs a machine where both fail.
  EXPECT_FALSE(singleInstance(data));
  std::string shown = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(shown.find("ZARN is already open on this data file"), std::string::npos) << shown;
  EXPECT_NE(shown.find(data), std::string::npos) << shown;
  // Another data file in the same folder is free.
  EXPECT_TRUE(singleInstance(Utf8(root / "ZARN DATA" / "Other.zarn")));
  SetupLog(Utf8(root / "no such folder"));  // back to the standard error stream
  std::ifstream in(root / "ZARN DATA" / "ZARN.log");
  std::stringstream log;
  log << in.rdbuf();
  // The data path is part of the searched text, so a line about another data file would not pass.
  EXPECT_NE(log.str().find(" start: ZARN is already open on " + data), std::string::npos) << log.str();
  fs::remove_all(root);
}

// Gives each test its own layout, with the data folder one level below root_. That makes root_ the
// local place in the sense of serverOptions.
class FolderSettingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("zarn-startup-" + RandomHex(4).value_or("x"));
    fs::create_directories(root_ / "ZARN DATA");
    // Only the path is made, not the file: reading the setting and building the options do not
    // open the local data.
    data_ = Utf8(root_ / "ZARN DATA" / "ZARN Data.zarn");
  }
  void TearDown() override { fs::remove_all(root_); }
  // Writes the raw text past writeFolderSetting, so that broken contents can be tried too. The
  // temporary stream is closed at the end of the statement, before the setting is read.
  void writeSetting(const std::string& text) { std::ofstream(root_ / "ZARN DATA" / "ZARN Folder.json") << text; }

  fs::path root_;
  std::string data_;
};

// Covers the three uses of the setting file in turn: reading good and damaged contents, writing a
// folder, and clearing with an empty one.
TEST_F(FolderSettingTest, ReadWriteAndClear) {
  EXPECT_EQ(folderSettingPath(data_), Utf8(root_ / "ZARN DATA" / "ZARN Folder.json"));
  struct Case {
    const char* name;
    const char* text;
    const char* want;
  } cases[] = {
      {"plain", R"({"folder":"/cloud/ZARN"})", "/cloud/ZARN"},
      {"white space trimmed", R"({"folder":"  /cloud/ZARN \n"})", "/cloud/ZARN"},
      {"key case ignored", R"({"Folder":"/c"})", "/c"},
      {"only white space", R"({"folder":"   "})", ""},
      {"invalid json", "{folder:", ""},
      {"wrong type", R"({"folder":5})", ""},
      {"not an object", R"(["/c"])", ""},
  };
  for (const auto& c : cases) {
    writeSetting(c.text);
    // Damaged contents must read as no setting, the same as a missing file, and must not throw.
    EXPECT_EQ(readFolderSetting(data_), c.want) << c.name;
  }
  ASSERT_TRUE(writeFolderSetting(data_, "/cloud/Z").has_value());
  std::ifstream in(folderSettingPath(data_));
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Compares the exact bytes, so a change of the indent or of the final line break shows here.
  EXPECT_EQ(text, "{\n  \"folder\": \"/cloud/Z\"\n}\n");
  // A finished write must leave no temporary file beside the setting.
  EXPECT_FALSE(fs::exists(folderSettingPath(data_) + ".tmp"));
  ASSERT_TRUE(writeFolderSetting(data_, "").has_value());
  EXPECT_FALSE(fs::exists(folderSettingPath(data_)));
  EXPECT_TRUE(writeFolderSetting(data_, "").has_value()) << "clearing twice is no error";
}

// Both kinds of snapshot are tried: one of an existing file, which must be written back, and one
// of a missing file, which must be removed again.
TEST_F(FolderSettingTest, SnapshotRestoresWhatWasThere) {
  writeSetting(R"({"folder":"/before"})");
  auto restore = snapshotSetting(folderSettingPath(data_));
  // The change comes after the snapshot, so the restore passes only if the old text was kept in
  // the callback and not read again.
  ASSERT_TRUE(writeFolderSetting(data_, "/after").has_value());
  ASSERT_TRUE(restore().has_value());
  EXPECT_EQ(readFolderSetting(data_), "/before");

  // Removes the file first so that the next snapshot records its absence.
  fs::remove(folderSettingPath(data_));
  auto restoreNone = snapshotSetting(folderSettingPath(data_));
  ASSERT_TRUE(writeFolderSetting(data_, "/after").has_value());
  ASSERT_TRUE(restoreNone().has_value());
  EXPECT_FALSE(fs::exists(folderSettingPath(data_)));
}

// Walks through each way serverOptions can end: no choice, a choice that means the local place, a
// folder that is gone, one without data and one that can be used.
TEST_F(FolderSettingTest, ServerOptionsFollowTheSetting) {
  fs::path cloud = root_ / "cloud" / "ZARN";
  fs::create_directories(cloud / "ZARN DATA");
  // The smallest content this test needs for the data check to pass; without it the usable folder
  // would fall back to the local data.
  std::ofstream(cloud / "ZARN DATA" / "ZARN Data.zarn") << R"({"format":"ZARN data","version":4})";
  // Exists but has no data file, so it passes the folder check and fails the data check, which
  // gives the other note.
  fs::path empty = root_ / "empty";
  fs::create_directories(empty);
  struct Case {
    const char* name;
    std::string setting;  // empty: no file
    std::string wantData;
    bool fixed;
    const char* note;  // a part of the note, or "" for none
  } cases[] = {
      {"no setting", "", data_, false, ""},
      {"local place", Utf8(root_), data_, false, ""},
      {"data folder itself", Utf8(root_ / "ZARN DATA"), data_, false, ""},
      {"missing folder", Utf8(root_ / "gone"), data_, false, "ZARN could not find its ZARN FOLDER:\n"},
      {"folder without data", Utf8(empty), data_, false, "ZARN could not open the data of its ZARN FOLDER:\n"},
      {"usable folder", Utf8(cloud), Utf8(cloud / "ZARN DATA" / "ZARN Data.zarn"), true, ""},
  };
  for (const auto& c : cases) {
    // Starts each case without a setting, so that the row before cannot reach into the next.
    fs::remove(folderSettingPath(data_));
    if (!c.setting.empty()) {
      ASSERT_TRUE(writeFolderSetting(data_, c.setting).has_value());
    }
    server::Options o = serverOptions(data_);
    EXPECT_EQ(o.DataPath, c.wantData) << c.name;
    EXPECT_EQ(o.fixedFolders, c.fixed) << c.name;
    EXPECT_TRUE(o.watch) << c.name;
    if (*c.note) {
      // Searching backwards from position 0 finds the text at the very beginning or not at all.
      // The rest of the note holds paths and messages that differ between machines.
      EXPECT_EQ(o.note.rfind(c.note, 0), 0u) << c.name << ": " << o.note;
    } else {
      EXPECT_EQ(o.note, "") << c.name;
    }
    // Must stop the test on failure, as the lines below use the pointer.
    ASSERT_NE(o.folders, nullptr);
    EXPECT_EQ(o.folders->Device, "this computer");
    EXPECT_EQ(o.folders->Local, Utf8(root_));
    EXPECT_EQ(o.folders->LocalData, data_);
    // serverOptions leaves this callback unset.
    EXPECT_FALSE(o.folders->Choose);
    // The setting file is never changed by reading it.
    if (!c.setting.empty()) {
      EXPECT_EQ(readFolderSetting(data_), c.setting) << c.name;
    }
  }
  // Kept names a chosen folder only when it is not the local place.
  ASSERT_TRUE(writeFolderSetting(data_, Utf8(root_)).has_value());
  // The folder above the data folder is the local place, so it is not reported as a chosen one.
  EXPECT_EQ(serverOptions(data_).folders->Kept(), "");
  ASSERT_TRUE(writeFolderSetting(data_, Utf8(cloud)).has_value());
  // The friendly name depends on where the temporary folder lies, so the test asks just for some
  // name.
  EXPECT_NE(serverOptions(data_).folders->Kept(), "");
  // Use writes the setting; the empty folder clears it.
  auto hooks = serverOptions(data_).folders;
  // The hooks were built while another folder was set. Reading back the new one shows that Use
  // writes to the file beside the local data, not into the chosen folder.
  ASSERT_TRUE(hooks->Use("/elsewhere").has_value());
  EXPECT_EQ(readFolderSetting(data_), "/elsewhere");
  ASSERT_TRUE(hooks->Use("").has_value());
  EXPECT_FALSE(fs::exists(folderSettingPath(data_)));
}

// Takes the three routes of defaultDataPath in one go: a writable folder, the same folder with an
// uninstaller in it, and a folder that does not exist.
TEST(DataPath, DefaultIsBesideAWritableProgram) {
  fs::path dir = fs::temp_directory_path() / ("zarn-prog-" + RandomHex(4).value_or("x"));
  fs::create_directories(dir);
  // The program file itself is not created, since only its folder matters for the path.
  auto p = defaultDataPath(Utf8(dir / "zarn"));
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(*p, Utf8(dir / "ZARN Data.zarn"));
  // An installed program (its uninstaller beside it) keeps its data in the documents.
  std::ofstream(dir / kUninstaller) << "x";
  // The folder is still writable here, so the move to the documents comes from the uninstaller
  // alone.
  auto installed = defaultDataPath(Utf8(dir / "zarn"));
  ASSERT_TRUE(installed.has_value());
  EXPECT_NE(installed->find("ZARN/ZARN DATA/ZARN Data.zarn"), std::string::npos) << *installed;
  fs::remove_all(dir);
  // A folder this process cannot write to sends the data to the documents.
  auto q = defaultDataPath("/nonexistent-zarn-folder/zarn");
  // Without a Documents folder defaultDataPath returns an error, and the test stops here instead
  // of reading a missing value.
  ASSERT_TRUE(q.has_value());
  EXPECT_NE(q->find("ZARN/ZARN DATA/ZARN Data.zarn"), std::string::npos) << *q;
}

#ifndef _WIN32
// Opens everything to others first, runs keepDataPrivate once and reads the modes back. The two
// rows differ in the name of the data folder, which decides whether the folders are closed as
// well.
TEST(DataPath, WhatWasOpenToOthersBecomesTheOwnersAlone) {
  fs::path root = fs::temp_directory_path() / ("zarn-private-" + RandomHex(4).value_or("x"));
  // Looks at the entry itself and does not follow a link.
  auto mode = [](const fs::path& p) { return static_cast<unsigned>(fs::symlink_status(p).permissions()); };
  auto made = [](const fs::path& p, fs::perms perms, bool folder) {
    if (folder)
      fs::create_directories(p);
    else
      std::ofstream(p) << "x";
    // Set explicitly after creating, so that the umask of the test run does not change the
    // starting modes.
    fs::permissions(p, perms);
  };
  // Mode 0644: others may read the file.
  constexpr fs::perms kOpenFile = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                  fs::perms::others_read;
  // Mode 0755: others may list and enter the folder.
  constexpr fs::perms kOpenFolder = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec;
  struct Case {
    const char* name;
    const char* folder;     // of the data file, below root
    unsigned folderWant;    // its mode afterwards
    unsigned backupWant;    // the mode of BACKUP beside it afterwards
  } cases[] = {
      {"ZARN's own layout", "ZARN/ZARN DATA", 0700, 0700},
      // A data file named on the command line, or beside the program.
      {"a folder of another name", "ZARN/elsewhere", 0755, 0755},
  };
  for (const Case& c : cases) {
    // Removes what the previous row left, whose modes are already changed.
    fs::remove_all(root);
    const fs::path folder = root / c.folder;
    made(folder.parent_path(), kOpenFolder, true);
    made(folder, kOpenFolder, true);
    made(folder.parent_path() / "BACKUP", kOpenFolder, true);
    for (const char* f : {"ZARN Data.zarn", "ZARN Data.zarn.bak", "ZARN.log", "ZARN.log.1", "other.txt"})
      made(folder / f, kOpenFile, false);
    keepDataPrivate(Utf8(folder / "ZARN Data.zarn"));
    EXPECT_EQ(mode(folder), c.folderWant) << c.name;
    EXPECT_EQ(mode(folder.parent_path() / "BACKUP"), c.backupWant) << c.name;
    for (const char* f : {"ZARN Data.zarn", "ZARN Data.zarn.bak", "ZARN.log", "ZARN.log.1"})
      EXPECT_EQ(mode(folder / f), 0600u) << c.name << ": " << f;
    // A file that is not ZARN's must keep its mode, even when the folder around it is closed. This
    // would fail if the whole folder were changed file by file.
    EXPECT_EQ(mode(folder / "other.txt"), 0644u) << c.name;
    // The folder above the data folder is not in the list either and stays open in both rows.
    EXPECT_EQ(mode(folder.parent_path()), 0755u) << c.name;
  }
  // A linked data file: the file the link names is made private, with the
  // ".bak" beside it.
  fs::remove_all(root);
  // The real file has another name and folder than the link, so a ".bak" path built from the link
  // would miss the one that is checked here.
  made(root / "real", kOpenFolder, true);
  made(root / "real" / "data.zarn", kOpenFile, false);
  made(root / "real" / "data.zarn.bak", kOpenFile, false);
  fs::create_directories(root / "ZARN DATA");
  fs::create_symlink(root / "real" / "data.zarn", root / "ZARN DATA" / "ZARN Data.zarn");
  keepDataPrivate(Utf8(root / "ZARN DATA" / "ZARN Data.zarn"));
  EXPECT_EQ(mode(root / "real" / "data.zarn"), 0600u);
  EXPECT_EQ(mode(root / "real" / "data.zarn.bak"), 0600u);
  fs::remove_all(root);
}
#endif

// The first two rows have neither a cloud folder nor the home folder in them and come back as
// cleaned paths: the second loses its ".." step and the slash at its end.
TEST(FolderNames, FriendlyNames) {
  struct Case {
    std::string in, want;
  } cases[] = {
      {"/srv/mill/data/ZARN", "/srv/mill/data/ZARN"},
      {"/srv/mill/../mill/ZARN/", "/srv/mill/ZARN"},
      {"/home/x/iCloudDrive/Feed/ZARN", "iCloud Drive \xe2\x80\xba Feed \xe2\x80\xba ZARN"},
      {"/home/x/OneDrive/Feed/ZARN", "OneDrive \xe2\x80\xba Feed \xe2\x80\xba ZARN"},
  };
  for (const auto& c : cases) EXPECT_EQ(winFolderName(c.in), c.want) << c.in;
  const char* home = std::getenv("HOME");
  // The rest needs an absolute home folder and is left out where the variable is unset or of
  // another form.
  if (home && *home == '/') {
    // The home part is dropped and the two names left are joined with the separator.
    EXPECT_EQ(winFolderName(std::string(home) + "/Documents/ZARN"), "Documents \xe2\x80\xba ZARN");
    // The home folder itself and a folder beside it keep their paths.
    const std::string h = store::Clean(home);
    EXPECT_EQ(winFolderName(h), h);
    // This path begins with the same letters as the home folder but lies beside it, so a plain
    // comparison of prefixes would wrongly shorten it.
    EXPECT_EQ(winFolderName(h + "x/ZARN"), h + "x/ZARN");
  }
}

}  // namespace
}  // namespace zarn::startup
