#include "server/persist.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "base/crypto.h"
#include "base/path.h"
#include "model/format.h"
#include "server/app.h"

namespace zarn::server {
namespace {

namespace fs = std::filesystem;

constexpr const char* kV4 = R"({"format":"ZARN data","version":4,"settings":{"registeredName":"%s"}})";

std::string doc(const std::string& name) {
  std::string s = kV4;
  return s.replace(s.find("%s"), 2, name);
}

std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string registeredName(const fs::path& p) {
  auto d = model::Unmarshal(readAll(p));
  return d ? d->Settings.RegisteredName : "<unreadable: " + d.error().Text + ">";
}

// A data folder laid out like a ZARN folder: <root>/ZARN DATA/ZARN Data.zarn,
// with the App opened on it under the lock, as handlers see it.
class PersistTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("zarn-persist-" + RandomHex(4).value_or("x"));
    fs::create_directories(root_ / "ZARN DATA");
    data_ = root_ / "ZARN DATA" / "ZARN Data.zarn";
  }
  void TearDown() override {
    app_.reset();
    fs::remove_all(root_);
  }

  void write(const std::string& text) { std::ofstream(data_, std::ios::binary) << text; }

  void open(bool watch = true) {
    Options o;
    o.DataPath = Utf8(data_);
    o.watch = watch;
    auto a = NewWith(std::move(o));
    ASSERT_TRUE(a.has_value()) << a.error().Text;
    app_ = std::move(*a);
  }

  std::vector<std::string> backups(const std::string& prefix) {
    std::vector<std::string> out;
    for (auto& e : fs::directory_iterator(root_ / "BACKUP"))
      if (Utf8(e.path().filename()).starts_with(prefix)) out.push_back(Utf8(e.path()));
    std::sort(out.begin(), out.end());
    return out;
  }

  fs::path root_, data_;
  std::unique_ptr<App> app_;
};

TEST_F(PersistTest, SavingWithoutAChangeWritesOnce) {
  write(doc("first"));
  open();
  app_->d->Settings.RegisteredName = "second";
  ASSERT_TRUE(save(*app_).has_value());
  auto stamp = fs::last_write_time(data_);
  std::string written = readAll(data_);
  ASSERT_TRUE(save(*app_).has_value());
  EXPECT_EQ(readAll(data_), written);
  EXPECT_EQ(fs::last_write_time(data_), stamp);
  EXPECT_EQ(registeredName(data_), "second");
  EXPECT_EQ(registeredName(Utf8(data_) + ".bak"), "first");
  // No temporary file is left behind.
  for (auto& e : fs::directory_iterator(root_ / "ZARN DATA"))
    EXPECT_FALSE(Utf8(e.path()).ends_with(".tmp")) << e.path();
}

TEST_F(PersistTest, DeviceLocalFoldersAloneCauseNoWrite) {
  write(doc("x"));
  open();
  ASSERT_TRUE(save(*app_).has_value());  // the repaired document is written once
  std::string written = readAll(data_);
  app_->d->Settings.Backup = "/elsewhere/BACKUP";
  app_->d->Settings.FeedStore = "/elsewhere/FEED STORE";
  EXPECT_TRUE(unchanged(*app_));
  ASSERT_TRUE(save(*app_).has_value());
  EXPECT_EQ(readAll(data_), written);
  app_->d->Settings.RegisteredName = "y";
  EXPECT_FALSE(unchanged(*app_));
}

TEST_F(PersistTest, AnotherDevicesVersionIsKeptAsACopy) {
  write(doc("mine"));
  open();
  ASSERT_TRUE(save(*app_).has_value());
  // Between this device's read and its write, another device writes its data.
  write(doc("other device"));
  app_->d->Settings.RegisteredName = "mine, changed";
  ASSERT_TRUE(save(*app_).has_value());
  EXPECT_EQ(registeredName(data_), "mine, changed");
  auto kept = backups("ZARN Data from another device ");
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(registeredName(kept[0]), "other device");
}

TEST_F(PersistTest, AChangedFileThatDoesNotParseIsKeptAsACopy) {
  write(doc("mine"));
  open();
  ASSERT_TRUE(save(*app_).has_value());
  write("{\"format\":\"ZARN data\",\"version\":4,\"settings\":");  // cut short by a sync client
  app_->d->Settings.RegisteredName = "mine, changed";
  ASSERT_TRUE(save(*app_).has_value());
  EXPECT_EQ(registeredName(data_), "mine, changed");
  auto kept = backups("ZARN Data from another device ");
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(readAll(kept[0]), "{\"format\":\"ZARN data\",\"version\":4,\"settings\":");
}

TEST_F(PersistTest, RefreshReadsWhatAnotherDeviceWrote) {
  write(doc("one"));
  open();
  write(doc("two, longer"));
  refresh(*app_);
  EXPECT_EQ(app_->d->Settings.RegisteredName, "two, longer");
  EXPECT_EQ(app_->dataVersion.load(), 1);
  // The device-local folders are placed again after the re-read.
  EXPECT_EQ(app_->d->Settings.Backup, Utf8(root_ / "BACKUP"));
  refresh(*app_);
  EXPECT_EQ(app_->dataVersion.load(), 1) << "an unchanged file is not read again";
  write("not json at all");
  refresh(*app_);
  EXPECT_EQ(app_->d->Settings.RegisteredName, "two, longer") << "an unreadable file keeps the data in memory";
}

TEST_F(PersistTest, ANewerVersionIsNeverOverwritten) {
  write(doc("four"));
  open();
  const std::string newer = R"({"format":"ZARN data","version":5,"settings":{"registeredName":"five"}})";
  write(newer);
  refresh(*app_);
  EXPECT_TRUE(app_->newer);
  EXPECT_EQ(app_->d->Settings.RegisteredName, "four");
  app_->d->Settings.RegisteredName = "changed here";
  auto s = save(*app_);
  ASSERT_FALSE(s.has_value());
  EXPECT_TRUE(s.error().Is(ErrorKind::kMessage));
  EXPECT_EQ(s.error().Text.rfind("The data was saved by a newer version of ZARN on your other device", 0), 0u);
  EXPECT_EQ(readAll(data_), newer);
  // The last save at shutdown fails too; the data is kept as a copy instead.
  Shutdown(*app_);
  EXPECT_EQ(readAll(data_), newer);
  auto unsaved = backups("ZARN Data not saved ");
  ASSERT_EQ(unsaved.size(), 1u);
  EXPECT_EQ(registeredName(unsaved[0]), "changed here");
  // Once the file is a version-4 file again, it is read and saving works.
  write(doc("back to four"));
  refresh(*app_);
  EXPECT_FALSE(app_->newer);
  app_->d->Settings.RegisteredName = "saved again";
  EXPECT_TRUE(save(*app_).has_value());
  EXPECT_EQ(registeredName(data_), "saved again");
}

TEST_F(PersistTest, SaveNoticesANewerFileWrittenSinceTheLastRequest) {
  write(doc("four"));
  open();
  const std::string newer = R"({"format":"ZARN data","version":7})";
  write(newer);
  app_->d->Settings.RegisteredName = "changed here";
  EXPECT_FALSE(save(*app_).has_value());
  EXPECT_TRUE(app_->newer);
  EXPECT_EQ(readAll(data_), newer);
}

TEST_F(PersistTest, AFailedWriteLeavesTheDataFileAlone) {
  write(doc("safe"));
  open(false);
  app_->d->Settings.RegisteredName = "new";
  // The temporary file's name is taken by a folder, so it cannot be written.
  fs::path tmp = Utf8(data_) + "." + app_->saveTag + ".tmp";
  fs::create_directories(tmp / "blocker");
  EXPECT_FALSE(save(*app_).has_value());
  EXPECT_EQ(readAll(data_), doc("safe"));
  fs::remove_all(tmp);
  // A data file that cannot be replaced (a folder took its name) is refused
  // too, and the temporary file goes away.
  fs::remove(data_);
  fs::create_directories(data_ / "blocker");
  EXPECT_FALSE(save(*app_).has_value());
  EXPECT_FALSE(fs::exists(tmp));
}

TEST_F(PersistTest, AFailedWriteAfterAnotherDevicesChangeLosesNothing) {
  write(doc("mine"));
  open();
  ASSERT_TRUE(save(*app_).has_value());
  // Another device leaves a file this one cannot parse; it is kept as a copy
  // before the write, and the write then fails.
  const std::string unreadable = "{\"format\":\"ZARN data\",\"version\":4,\"settings\":";
  write(unreadable);
  fs::path tmp = Utf8(data_) + "." + app_->saveTag + ".tmp";
  fs::create_directories(tmp / "blocker");
  app_->d->Settings.RegisteredName = "mine, changed";
  EXPECT_FALSE(save(*app_).has_value());
  EXPECT_EQ(readAll(data_), unreadable) << "the data file stays as the other device left it";
  auto kept = backups("ZARN Data from another device ");
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(readAll(kept[0]), unreadable);
}

TEST_F(PersistTest, AMissingDataFileIsTakenFromWhatSurvived) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;  // name in ZARN DATA, content
    const char* want;                                        // registered name, or "" for no data
  } cases[] = {
      {"nothing", {}, ""},
      {"bak only", {{"ZARN Data.zarn.bak", doc("from bak")}}, "from bak"},
      {"whole temporary file wins over bak",
       {{"ZARN Data.zarn.bak", doc("older")}, {"ZARN Data.zarn.1a2b3c4d.tmp", doc("newest")}},
       "newest"},
      {"cut temporary file is passed over",
       {{"ZARN Data.zarn.bak", doc("older")}, {"ZARN Data.zarn.1a2b3c4d.tmp", "{\"format\":\"ZARN da"}},
       "older"},
  };
  for (const auto& c : cases) {
    fs::remove_all(root_);
    fs::create_directories(root_ / "ZARN DATA");
    for (const auto& [name, text] : c.files) std::ofstream(root_ / "ZARN DATA" / name, std::ios::binary) << text;
    open();
    if (!*c.want) {
      EXPECT_EQ(app_->d, nullptr) << c.name;
      EXPECT_EQ(app_->note, "") << c.name;
      continue;
    }
    ASSERT_NE(app_->d, nullptr) << c.name;
    EXPECT_EQ(app_->d->Settings.RegisteredName, c.want) << c.name;
    EXPECT_EQ(registeredName(data_), c.want) << c.name;
    EXPECT_NE(app_->note.find("ZARN did not find its data file"), std::string::npos) << c.name;
  }
}

TEST_F(PersistTest, BackupCopies) {
  write(doc("kept"));
  open();
  auto a = backupCopy(*app_, "ZARN Data before reset");
  auto b = backupCopy(*app_, "ZARN Data before reset");
  ASSERT_TRUE(a.has_value() && b.has_value());
  EXPECT_NE(*a, *b);
  EXPECT_EQ(readAll(FsPath(*a)), doc("kept"));
  EXPECT_EQ(readAll(FsPath(*b)), doc("kept"));
  fs::remove(data_);
  auto none = backupCopy(*app_, "x");
  ASSERT_TRUE(none.has_value());
  EXPECT_EQ(*none, "");
}

TEST_F(PersistTest, ReopenSwitchesToAnotherDataFile) {
  write(doc("here"));
  open();
  app_->loggedIn = true;
  fs::path other = root_ / "cloud" / "ZARN DATA" / "ZARN Data.zarn";
  auto missing = reopen(*app_, Utf8(other), true, true);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(app_->DataPath, Utf8(data_)) << "a failed reopen keeps the data in use";
  std::ofstream(other) << doc("there");
  ASSERT_TRUE(reopen(*app_, Utf8(other), true, true).has_value());
  EXPECT_EQ(app_->d->Settings.RegisteredName, "there");
  EXPECT_EQ(app_->BaseDir, Utf8(root_ / "cloud" / "ZARN DATA"));
  EXPECT_TRUE(app_->fixedFolders);
  EXPECT_FALSE(app_->loggedIn);
  EXPECT_EQ(app_->d->Settings.FeedStore, Utf8(root_ / "cloud" / "FEED STORE"));
  EXPECT_EQ(app_->dataVersion.load(), 1);
}

}  // namespace
}  // namespace zarn::server
