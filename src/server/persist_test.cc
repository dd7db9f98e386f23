/*
 * Exercises reading, saving, recovering and switching the data file against real files in a
 * throwaway folder. A test writes a small document by hand, opens an App on it through NewWith,
 * then changes the data in memory or the files behind the App's back, and calls save, refresh,
 * reopen or Shutdown directly. The results are judged mostly by reading the files back from disk,
 * and otherwise by the App's fields and error texts. State flows through the App: the signature
 * recorded at the last read or save decides what counts as changed, and saveTag names the
 * temporary file of the coming save. Tests that need another device's change noticed open with
 * watch on.
 */
#include "server/persist.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "base/crypto.h"
#include "base/log.h"
#include "base/path.h"
#include "model/format.h"
#include "platform/platform.h"
#include "server/app.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace zarn::server {
namespace {

namespace fs = std::filesystem;

// The "%s" is a plain marker that doc replaces, not a printf format. There is no "saved" stamp, so
// recovery has to rank such a file by its modification time.
constexpr const char* kV4 = R"({"format":"ZARN data","version":4,"settings":{"registeredName":"%s"}})";

// The name goes into the JSON without escaping, so it must hold no quote or backslash.
std::string doc(const std::string& name) {
  std::string s = kV4;
  return s.replace(s.find("%s"), 2, name);
}

// A data file with its own save stamp.
std::string stamped(const std::string& name, const std::string& saved) {
  // The stamp is inserted unchecked, which lets a case pass in a malformed one such as "9999 and
  // more".
  return R"({"format":"ZARN data","version":4,"saved":")" + saved + R"(","settings":{"registeredName":")" + name +
         R"("}})";
}

// Sets a file's modification time to the given time before now.
void age(const fs::path& p, std::chrono::seconds ago) {
  // Call this after the file's last write, since a write sets the modification time to now again.
  fs::last_write_time(p, fs::file_time_type::clock::now() - ago);
}

// A folder that is missing or cannot be listed gives an empty list rather than an exception. The
// names are sorted because directory iteration has no set order.
std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> out;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    out.push_back(Utf8(it->path().filename()));
  std::sort(out.begin(), out.end());
  return out;
}

// Binary mode keeps the bytes exact for comparisons on every platform. A missing file reads as an
// empty string.
std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Parses the whole file, so a match also proves that the document is complete. A file that does
// not parse gives a text holding the reason, which then shows up in the failed comparison.
std::string registeredName(const fs::path& p) {
  auto d = model::Unmarshal(readAll(p));
  return d ? d->Settings.RegisteredName : "<unreadable: " + d.error().Text + ">";
}

// A data folder laid out like a ZARN folder: <root>/ZARN DATA/ZARN Data.zarn,
// with the App opened on it under the lock, as handlers see it.
class PersistTest : public ::testing::Test {
 protected:
  // The random part keeps test runs apart. The data file sits one level down because setFolders
  // places BACKUP and FEED STORE beside the data file's folder: this way they fall inside root_
  // and are removed with it.
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("zarn-persist-" + RandomHex(4).value_or("x"));
    fs::create_directories(root_ / "ZARN DATA");
    data_ = root_ / "ZARN DATA" / "ZARN Data.zarn";
  }
  // The App goes before the folder it works on.
  void TearDown() override {
    app_.reset();
    fs::remove_all(root_);
  }

  // The temporary stream is closed at the end of the statement, so the text is on disk before the
  // next call looks at it. The file is rewritten in place, not replaced by a rename.
  void write(const std::string& text) { std::ofstream(data_, std::ios::binary) << text; }

  // ASSERT_TRUE leaves this helper, not the calling test: after a failed open the test goes on
  // with app_ as it was before.
  void open(bool watch = true) {
    Options o;
    o.DataPath = Utf8(data_);
    o.watch = watch;
    auto a = NewWith(std::move(o));
    ASSERT_TRUE(a.has_value()) << a.error().Text;
    app_ = std::move(*a);
  }

  // Answers full paths, ready for readAll. BACKUP must exist, or the iterator throws; setFolders
  // creates it once data has been loaded.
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

// The first save differs from the file and writes. The second encodes the same data, finds its
// SHA-256 equal to the recorded one and returns before touching the disk. The unchanged time stamp
// shows this even if a rewrite would have given equal bytes, and a second write would also have
// turned ".bak" from "first" into "second".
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

// unchanged swaps the folder values last seen in the file into the settings, encodes, and swaps
// them back. Settings that differ in these two paths alone therefore hash the same as the file.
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
  // A field that is not local to the device must still count as a change.
  app_->d->Settings.RegisteredName = "y";
  EXPECT_FALSE(unchanged(*app_));
}

TEST_F(PersistTest, AnotherDevicesVersionIsKeptAsACopy) {
  write(doc("mine"));
  open();
  ASSERT_TRUE(save(*app_).has_value());
  // Between this device's read and its write, another device writes its data.
  write(doc("other device"));
  // Without this change save would return early: unchanged compares memory with the last recorded
  // signature, not with the file as it is now, so the other device's file would stay and no copy
  // would be made.
  app_->d->Settings.RegisteredName = "mine, changed";
  ASSERT_TRUE(save(*app_).has_value());
  EXPECT_EQ(registeredName(data_), "mine, changed");
  auto kept = backups("ZARN Data from another device ");
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(registeredName(kept[0]), "other device");
}

// changedOnDisk compares size, time and hash without parsing, so broken text counts as another
// device's version like any other. It is kept byte for byte, hence the comparison of raw text at
// the end instead of a registered name.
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
  // The new name is 8 characters longer (3 against 11), so the size differs and the change is seen
  // even when both writes get the same time stamp.
  write(doc("two, longer"));
  refresh(*app_);
  EXPECT_EQ(app_->d->Settings.RegisteredName, "two, longer");
  EXPECT_EQ(app_->dataVersion.load(), 1);
  // The device-local folders are placed again after the re-read.
  EXPECT_EQ(app_->d->Settings.Backup, Utf8(root_ / "BACKUP"));
  refresh(*app_);
  EXPECT_EQ(app_->dataVersion.load(), 1) << "an unchanged file is not read again";
  // Text that does not parse makes refresh return before it replaces the data or records a
  // signature, so the next refresh looks at the file again.
  write("not json at all");
  refresh(*app_);
  EXPECT_EQ(app_->d->Settings.RegisteredName, "two, longer") << "an unreadable file keeps the data in memory";
}

// Follows the newer flag through its life: refresh sets it and leaves the data in memory alone,
// save refuses while it is set, and a later refresh that can parse the file clears it.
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
  // rfind with position 0 can match at the start alone, so a result of 0 means "begins with". The
  // tests below use the same form.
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
  // This refresh replaces the data in memory with the file's, so "changed here" now lives on in
  // the not-saved copy alone.
  refresh(*app_);
  EXPECT_FALSE(app_->newer);
  app_->d->Settings.RegisteredName = "saved again";
  EXPECT_TRUE(save(*app_).has_value());
  EXPECT_EQ(registeredName(data_), "saved again");
}

// No refresh runs between the other device's write and the save. save has to look at the file
// itself, and does so before it compares, copies or writes anything.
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
  // Without watch, save skips the look for another device's version, so the blocked temporary file
  // is the one thing that can stop it.
  open(false);
  app_->d->Settings.RegisteredName = "new";
  // The temporary file's name is taken by a folder, so it cannot be written.
  fs::path tmp = Utf8(data_) + "." + app_->saveTag + ".tmp";
  // The inner folder makes the blocking folder non-empty, so a plain remove could not clear it out
  // of the way.
  fs::create_directories(tmp / "blocker");
  EXPECT_FALSE(save(*app_).has_value());
  EXPECT_EQ(readAll(data_), doc("safe"));
  // The failed save has already drawn a new tag, so this folder would not block the next one. It
  // is removed because the loop at the end expects no name ending in ".tmp".
  fs::remove_all(tmp);
  // A data file that cannot be replaced (a folder took its name) is refused
  // too, and the temporary file goes away.
  fs::remove(data_);
  // Here the temporary file can be written, but a file cannot be renamed over a folder. save must
  // then remove its own temporary file.
  fs::create_directories(data_ / "blocker");
  EXPECT_FALSE(save(*app_).has_value());
  for (auto& e : fs::directory_iterator(root_ / "ZARN DATA"))
    EXPECT_FALSE(Utf8(e.path()).ends_with(".tmp")) << e.path();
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
  // The other device's bytes could be read, so keepOtherDevice wrote a copy and left the data file
  // in place. Nothing was moved and nothing has to be put back when the write fails.
  EXPECT_EQ(readAll(data_), unreadable) << "the data file stays as the other device left it";
  auto kept = backups("ZARN Data from another device ");
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(readAll(kept[0]), unreadable);
}

// Opening runs load, which finds no data file, takes the best whole version beside it and moves
// the rest to BACKUP. The cases pin down the ranking: a proper save stamp first, the modification
// time when stamps are equal or absent, and files that do not parse left out altogether.
TEST_F(PersistTest, AMissingDataFileIsTakenFromTheNewestWholeSave) {
  using std::chrono::hours;
  using std::chrono::seconds;
  struct File {
    std::string name;  // in ZARN DATA
    std::string text;
    seconds age;  // of its modification time
  };
  const std::string tmpA = "ZARN Data.zarn.1a2b3c4d.tmp", tmpB = "ZARN Data.zarn.5e6f7a8b.tmp";
  const std::string bak = "ZARN Data.zarn.bak";
  struct Case {
    const char* name;
    std::vector<File> files;
    const char* want;                  // registered name, or "" for no data
    // List these in sorted order: the names found are sorted before the comparison, this list is
    // not.
    std::vector<std::string> moved;    // registered names of the versions moved to BACKUP
    // A ".bak" that was taken stays and belongs here, while a temporary file that was taken is
    // removed once the data file is made from it. A ".bak" that lost is moved to BACKUP, as in the
    // case where "newest" wins over "older".
    std::vector<std::string> staying;  // files left in ZARN DATA besides the data file
    // Parts the note must contain. A version saved "2024-03-05 14:07:09" is moved under the stamp
    // "05-03-2024 14-07-09". The last case moves six copies while kNamedCopies is 5, so its note
    // names five and ends the list with "and 1 more".
    std::vector<std::string> noteHas;
  } cases[] = {
      {"nothing", {}, "", {}, {}, {}},
      {"bak only",
       {{bak, stamped("from bak", "2024-03-05 14:07:09"), hours(1)}},
       "from bak",
       {},
       {bak},
       {bak + " (saved 2024-03-05 14:07:09)"}},
      {"an old whole temporary file loses to yesterday's bak",
       {{tmpA, stamped("a month ago", "2024-02-04 10:00:00"), hours(24 * 30)},
        {bak, stamped("yesterday", "2024-03-04 18:30:00"), hours(24)}},
       "yesterday",
       {"a month ago"},
       {bak},
       {"the older ones are kept in", "ZARN Data saved 04-02-2024 10-00-00.zarn"}},
      {"a newer whole temporary file wins over bak",
       {{bak, stamped("older", "2024-03-05 14:07:09"), seconds(5)},
        {tmpA, stamped("newest", "2024-03-05 14:07:10"), seconds(4)}},
       "newest",
       {"older"},
       {},
       {tmpA, "ZARN Data saved 05-03-2024 14-07-09.zarn"}},
      {"the stamp counts, not a later touch of the file",
       {{tmpA, stamped("touched later", "2024-03-01 08:00:00"), seconds(1)},
        {bak, stamped("saved later", "2024-03-05 14:07:09"), hours(2)}},
       "saved later",
       {"touched later"},
       {bak},
       {}},
      {"the same stamp: the later file wins",
       {{tmpA, stamped("first", "2024-03-05 14:07:09"), seconds(3)},
        {tmpB, stamped("second", "2024-03-05 14:07:09"), seconds(2)}},
       "second",
       {"first"},
       {},
       {}},
      {"no stamps: the later file wins",
       {{bak, doc("older"), seconds(9)}, {tmpA, doc("newer"), seconds(8)}},
       "newer",
       {"older"},
       {},
       {"ZARN Data earlier copy "}},
      {"a stamp of another shape ranks below a real one",
       {{tmpA, stamped("odd stamp", "9999 and more"), seconds(1)},
        {bak, stamped("real stamp", "2024-03-05 14:07:09"), hours(1)}},
       "real stamp",
       {"odd stamp"},
       {bak},
       {}},
      {"a cut temporary file is passed over and left",
       {{bak, stamped("whole", "2024-03-05 14:07:09"), hours(1)}, {tmpA, "{\"format\":\"ZARN da", seconds(1)}},
       "whole",
       {},
       {tmpA, bak},
       {}},
      {"many older copies are counted, not all named",
       {{"ZARN Data.zarn.a1.tmp", stamped("v1", "2024-03-05 10:00:01"), hours(7)},
        {"ZARN Data.zarn.a2.tmp", stamped("v2", "2024-03-05 10:00:02"), hours(6)},
        {"ZARN Data.zarn.a3.tmp", stamped("v3", "2024-03-05 10:00:03"), hours(5)},
        {"ZARN Data.zarn.a4.tmp", stamped("v4", "2024-03-05 10:00:04"), hours(4)},
        {"ZARN Data.zarn.a5.tmp", stamped("v5", "2024-03-05 10:00:05"), hours(3)},
        {"ZARN Data.zarn.a6.tmp", stamped("v6", "2024-03-05 10:00:06"), hours(2)},
        {"ZARN Data.zarn.a7.tmp", stamped("v7", "2024-03-05 10:00:07"), hours(1)}},
       "v7",
       {"v1", "v2", "v3", "v4", "v5", "v6"},
       {},
       {"ZARN Data saved 05-03-2024 10-00-06.zarn", "\xe2\x80\xa6 and 1 more"}},
  };
  for (const auto& c : cases) {
    app_.reset();
    fs::remove_all(root_);
    fs::create_directories(root_ / "ZARN DATA");
    for (const File& f : c.files) {
      fs::path p = root_ / "ZARN DATA" / f.name;
      std::ofstream(p, std::ios::binary) << f.text;
      // The age is set after the stream has closed, because writing would renew the time.
      age(p, f.age);
    }
    open();
    // With nothing to recover, opening still succeeds but leaves no data, so the checks below,
    // which read app_->d, must be skipped.
    if (!*c.want) {
      EXPECT_EQ(app_->d, nullptr) << c.name;
      EXPECT_EQ(app_->note, "") << c.name;
      continue;
    }
    ASSERT_NE(app_->d, nullptr) << c.name;
    EXPECT_EQ(app_->d->Settings.RegisteredName, c.want) << c.name;
    // The recovered version must be on disk as well as in memory, since recover writes the data
    // file before it is read.
    EXPECT_EQ(registeredName(data_), c.want) << c.name;
    // The versions not taken are kept in the backup folder, none lost and
    // none left where the next save could overwrite it.
    std::vector<std::string> moved;
    for (const std::string& name : namesIn(root_ / "BACKUP")) moved.push_back(registeredName(root_ / "BACKUP" / name));
    std::sort(moved.begin(), moved.end());
    EXPECT_EQ(moved, c.moved) << c.name;
    std::vector<std::string> staying = c.staying;
    staying.push_back("ZARN Data.zarn");
    std::sort(staying.begin(), staying.end());
    EXPECT_EQ(namesIn(root_ / "ZARN DATA"), staying) << c.name;
    EXPECT_EQ(app_->note.rfind("ZARN did not find its data file and went on with the copy it had kept:\n", 0), 0u)
        << c.name;
    if (!c.moved.empty()) {
      EXPECT_NE(app_->note.find(Utf8(root_ / "BACKUP")), std::string::npos) << c.name;
    }
    for (const std::string& part : c.noteHas)
      EXPECT_NE(app_->note.find(part), std::string::npos) << c.name << ": " << part << "\n" << app_->note;
  }
}

// Cleanup is the last step of a save that wrote. A file goes when its name is the data file's plus
// a tag and ".tmp" and it is older than kStaleTemporary, one minute: 61 seconds is just past the
// limit, 5 seconds well within it.
TEST_F(PersistTest, SavingRemovesTemporaryFilesOfKilledSaves) {
  using std::chrono::seconds;
  write(doc("before"));
  open();
  struct Leftover {
    std::string name;
    seconds age;
    bool kept;
  } leftovers[] = {
      {"ZARN Data.zarn.0badf00d.tmp", seconds(3600), false},  // a save killed an hour ago
      {"ZARN Data.zarn.save.tmp", seconds(61), false},
      // Another process's save may be writing this one right now.
      {"ZARN Data.zarn.c0ffee00.tmp", seconds(5), true},
      // Not temporary files of this data file.
      {"ZARN Data.zarn.tmp", seconds(3600), true},
      {"Other.zarn.0badf00d.tmp", seconds(3600), true},
      {"ZARN Data.zarn.bak.old", seconds(3600), true},
  };
  for (const Leftover& l : leftovers) {
    std::ofstream(root_ / "ZARN DATA" / l.name) << "{\"format\":\"ZARN da";
    age(root_ / "ZARN DATA" / l.name, l.age);
  }
  app_->d->Settings.RegisteredName = "after";
  ASSERT_TRUE(save(*app_).has_value());
  EXPECT_EQ(registeredName(data_), "after");
  for (const Leftover& l : leftovers) EXPECT_EQ(fs::exists(root_ / "ZARN DATA" / l.name), l.kept) << l.name;
}

TEST_F(PersistTest, ALinkInATemporaryFilesPlaceCannotRedirectASave) {
#ifdef _WIN32
  GTEST_SKIP() << "links are a POSIX case";
#else
  write(doc("first"));
  open(false);
  fs::path elsewhere = root_ / "elsewhere";
  std::ofstream(elsewhere) << "not the data";
  // saveTag holds the tag of the coming save, and save replaces it before it creates the file.
  // Reading it beforehand therefore tells the exact name that save will use.
  auto tmpOf = [&](const std::string& tag) { return fs::path(Utf8(data_) + "." + tag + ".tmp"); };
  // The name that one save used is not used again: a link put there
  // afterwards changes nothing.
  const fs::path used = tmpOf(app_->saveTag);
  app_->d->Settings.RegisteredName = "second";
  ASSERT_TRUE(save(*app_).has_value());
  fs::create_symlink(elsewhere, used);
  app_->d->Settings.RegisteredName = "third";
  ASSERT_TRUE(save(*app_).has_value());
  EXPECT_EQ(registeredName(data_), "third");
  // A link under the very name a save takes is refused, not followed.
  const fs::path next = tmpOf(app_->saveTag);
  fs::create_symlink(elsewhere, next);
  app_->d->Settings.RegisteredName = "fourth";
  EXPECT_FALSE(save(*app_).has_value());
  EXPECT_EQ(registeredName(data_), "third");
  // Had the save followed the link, the data would have landed in this file, and the rename would
  // have put the link itself in the data file's place.
  EXPECT_EQ(readAll(elsewhere), "not the data");
  EXPECT_FALSE(fs::is_symlink(data_));
  EXPECT_TRUE(fs::is_symlink(used));
  // A save that cannot create its temporary file returns without removing what stands there,
  // because it did not make it.
  EXPECT_TRUE(fs::is_symlink(next));
#endif
}

#ifndef _WIN32
TEST_F(PersistTest, TheDataIsTheOwnersAlone) {
  write(doc("first"));
  open(false);
  auto mode = [](const fs::path& p) { return static_cast<unsigned>(fs::symlink_status(p).permissions()); };
  app_->d->Settings.RegisteredName = "second";
  ASSERT_TRUE(save(*app_).has_value());
  // Two saves are needed: after the first, ".bak" is still the hand-written file with its ordinary
  // permissions. After the second it is the file that the first save created for the owner alone.
  app_->d->Settings.RegisteredName = "third";
  ASSERT_TRUE(save(*app_).has_value());
  EXPECT_EQ(mode(data_), 0600u);
  EXPECT_EQ(mode(Utf8(data_) + ".bak"), 0600u);
  // The folder of the copies is made private; the Feed Store is the user's to share.
  EXPECT_EQ(mode(root_ / "BACKUP"), 0700u);
  auto copy = backupCopy(*app_, "ZARN Data before reset");
  ASSERT_TRUE(copy.has_value()) << copy.error().Text;
  EXPECT_EQ(mode(FsPath(*copy)), 0600u);
  // The mask can be read only by setting it, so it is set and put back at once. With a mask of 022
  // the Feed Store is expected to have 0777 & ~022 = 0755.
  const mode_t mask = umask(022);
  umask(mask);
  EXPECT_EQ(mode(root_ / "FEED STORE"), 0777u & ~mask);
}
#endif

TEST_F(PersistTest, ALinkedDataFileStaysALink) {
#ifdef _WIN32
  GTEST_SKIP() << "links are a POSIX case";
#else
  struct Case {
    const char* name;
    bool relative;
  } cases[] = {{"relative link", true}, {"absolute link", false}};
  for (const auto& c : cases) {
    app_.reset();
    fs::remove_all(root_);
    fs::create_directories(root_ / "ZARN DATA");
    fs::create_directories(root_ / "real");
    fs::path target = root_ / "real" / "data.zarn";
    std::ofstream(target) << doc("first");
    // A relative link counts from the folder that holds it, not from the working directory:
    // "../real/data.zarn" leads from ZARN DATA to root_/real.
    fs::create_symlink(c.relative ? fs::path("../real/data.zarn") : target, data_);
    open();
    // After the second round ".bak" must hold "second", the version before, while the target holds
    // "third".
    for (const char* name : {"second", "third"}) {
      app_->d->Settings.RegisteredName = name;
      ASSERT_TRUE(save(*app_).has_value()) << c.name;
    }
    EXPECT_TRUE(fs::is_symlink(data_)) << c.name;
    EXPECT_EQ(registeredName(target), "third") << c.name;
    EXPECT_EQ(registeredName(root_ / "real" / "data.zarn.bak"), "second") << c.name;
    // Temporary file and ".bak" belong beside the link's target, so the link stays alone in its
    // folder.
    EXPECT_EQ(namesIn(root_ / "ZARN DATA"), std::vector<std::string>{"ZARN Data.zarn"}) << c.name;
    EXPECT_EQ(namesIn(root_ / "real"), (std::vector<std::string>{"data.zarn", "data.zarn.bak"})) << c.name;
    // With the target gone, its ".bak" is taken back into the target.
    app_.reset();
    // The link now points at nothing, which load treats as a missing data file. Recovery looks
    // beside the target and writes there, so the link itself is not replaced.
    fs::remove(target);
    open();
    ASSERT_NE(app_->d, nullptr) << c.name;
    EXPECT_EQ(app_->d->Settings.RegisteredName, "second") << c.name;
    EXPECT_TRUE(fs::is_symlink(data_)) << c.name;
    EXPECT_EQ(registeredName(target), "second") << c.name;
  }
#endif
}

TEST_F(PersistTest, ADamagedDataFileNamesAWholeBak) {
  const std::string damaged = "{\"format\":\"ZARN data\",\"version\":4,\"settings\":{\"regis";
  const std::string newer = R"({"format":"ZARN data","version":5})";
  struct Case {
    const char* name;
    // An empty bak means that no ".bak" file is made.
    std::string data, bak;
    bool hint;
  } cases[] = {
      {"damaged beside a whole bak", damaged, stamped("kept", "2024-03-05 14:07:09"), true},
      {"damaged beside a bak without a stamp", damaged, doc("kept"), true},
      {"damaged without a bak", damaged, "", false},
      {"damaged beside a damaged bak", damaged, damaged, false},
      {"a newer version is not damaged", newer, stamped("kept", "2024-03-05 14:07:09"), false},
  };
  for (const auto& c : cases) {
    app_.reset();
    fs::remove_all(root_);
    fs::create_directories(root_ / "ZARN DATA");
    write(c.data);
    if (!c.bak.empty()) std::ofstream(Utf8(data_) + ".bak", std::ios::binary) << c.bak;
    // Opens by hand rather than through open, which would count the expected refusal as a failure.
    Options o;
    o.DataPath = Utf8(data_);
    auto a = NewWith(std::move(o));
    ASSERT_FALSE(a.has_value()) << c.name;
    const std::string& text = a.error().Text;
    EXPECT_EQ(text.rfind(Utf8(data_) + ": ", 0), 0u) << c.name << ": the reader's error comes first\n" << text;
    const std::string hint = "A whole copy of the data";
    EXPECT_EQ(text.find(hint) != std::string::npos, c.hint) << c.name << "\n" << text;
    if (c.hint) {
      EXPECT_NE(text.find("is kept as " + Utf8(data_) + ".bak: "), std::string::npos) << text;
      EXPECT_NE(text.find("rename the copy to \"ZARN Data.zarn\""), std::string::npos) << text;
      // Among the texts used here, those built by stamped hold the word "saved", and for them the
      // hint must also give the date.
      if (c.bak.find("saved") != std::string::npos) {
        EXPECT_NE(text.find(hint + " from 2024-03-05 14:07:09 is kept"), std::string::npos) << text;
      }
    }
    EXPECT_EQ(readAll(data_), c.data) << c.name << ": the damaged file stays as it is";
  }
}

TEST_F(PersistTest, AReadOnlyFolderIsExplained) {
  write(doc("kept"));
  open(false);
  fs::path folder = root_ / "ZARN DATA";
  fs::permissions(folder, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  // Gives the write permission back when the test body ends, also on a skip or a failed assertion,
  // so that TearDown can delete the folder.
  struct Restore {
    fs::path p;
    ~Restore() { fs::permissions(p, fs::perms::owner_write, fs::perm_options::add); }
  } restore{folder};
  // Some users, such as root, can write regardless of permission bits, and then the save would not
  // fail.
  if (platform::FolderWritable(Utf8(folder))) GTEST_SKIP() << "this user may change any folder";
  ASSERT_TRUE(SetupLog(Utf8(root_)));
  app_->d->Settings.RegisteredName = "changed";
  // Taken before the save, which draws a new tag even when it fails; the log line names the old
  // one.
  const std::string tag = app_->saveTag;
  auto s = save(*app_);
  SetupLog(Utf8(root_ / "no such folder"));  // back to the standard error stream
  ASSERT_FALSE(s.has_value());
  EXPECT_TRUE(s.error().Is(ErrorKind::kMessage));
  EXPECT_EQ(
      s.error().Text.rfind(
          "ZARN cannot save its data: the folder " + Utf8(folder) + " does not allow changes (permission denied).", 0),
      0u)
      << s.error().Text;
  EXPECT_EQ(readAll(data_), doc("kept"));
  // The system's own words are in the log.
  std::string log = readAll(root_ / "ZARN.log");
  EXPECT_NE(log.find("save: open " + Utf8(data_) + "." + tag + ".tmp: "), std::string::npos) << log;
}

TEST_F(PersistTest, BackupCopies) {
  write(doc("kept"));
  open();
  // Both calls use one prefix and can fall within the same second, so the second copy may need a
  // number to get a name of its own.
  auto a = backupCopy(*app_, "ZARN Data before reset");
  auto b = backupCopy(*app_, "ZARN Data before reset");
  ASSERT_TRUE(a.has_value() && b.has_value());
  EXPECT_NE(*a, *b);
  // The copy is made from the file's bytes, not encoded from memory, so it equals the hand-written
  // text exactly.
  EXPECT_EQ(readAll(FsPath(*a)), doc("kept"));
  EXPECT_EQ(readAll(FsPath(*b)), doc("kept"));
  fs::remove(data_);
  auto none = backupCopy(*app_, "x");
  // A missing data file is not an error here: the call succeeds with an empty path.
  ASSERT_TRUE(none.has_value());
  EXPECT_EQ(*none, "");
}

TEST_F(PersistTest, ReopenSwitchesToAnotherDataFile) {
  write(doc("here"));
  open();
  app_->loggedIn = true;
  fs::path other = root_ / "cloud" / "ZARN DATA" / "ZARN Data.zarn";
  // With mustExist set, a missing file is refused. By then reopen has already created the folder
  // for it, which is why the stream below can write there without making it first.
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
  // The failed attempt returned before it changed any of these fields, so just the successful
  // switch is counted.
  EXPECT_EQ(app_->dataVersion.load(), 1);
}

}  // namespace
}  // namespace zarn::server
