#include "store/plant_rations.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>

#include "base/crypto.h"
#include "base/log.h"
#include "base/path.h"
#include "model/repair.h"
#include "store/files.h"
#include "store/paths.h"

namespace zarn::store {
namespace {

namespace fs = std::filesystem;

const std::string kSep = "\xc2\xbb";  // »

// A saved ration's file name: formula, remarks, date and tag.
std::string ration(const std::string& formula, const std::string& tag) {
  return formula + kSep + "remarks" + kSep + "01-02-2024-10-00-AM" + kSep + tag + ".xlsx";
}

std::string placeholder(const std::string& name) { return "." + name + ".icloud"; }

// A Feed Store in a folder of the test's own, and data that has
// plant 1 "Mill A" (in use) and plant 2 "Mill B".
class RationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("zarn-rations-" + RandomHex(4).value_or("x"));
    store_ = root_ / "FEED STORE";
    fs::create_directories(store_);
    data_ = model::New();
    data_.Plants[0].Name = "Mill A";
    data_.Plants[1].Name = "Mill B";
    data_.CurrentPlant = 1;
    data_.Settings.FeedStore = Utf8(store_);
  }
  void TearDown() override { fs::remove_all(root_); }

  static void touch(const fs::path& p) { std::ofstream(p) << "x"; }

  // The names directly in a folder; sub-folders end with "/".
  static std::set<std::string> names(const fs::path& folder) {
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(folder))
      out.insert(Utf8(e.path().filename()) + (e.is_directory() ? "/" : ""));
    return out;
  }

  // Makes the Feed Store a folder so deep that a file with a long name still
  // fits in it, but no longer fits once moved one folder further down: the
  // system refuses that move, as it refuses a file that is open elsewhere on
  // Windows. Answers the name of that file, or empty when the system does not
  // allow such a folder at all.
  std::string storeWithStuckFile() {
    const std::string stuck = ration(std::string(180, 'L'), "P2R1");
    fs::path deep = root_;
    std::size_t target = 4090 - 1 - stuck.size();  // the file's path: 4090 bytes
    while (Utf8(deep).size() + 1 < target) {
      std::size_t room = target - Utf8(deep).size() - 1;
      deep /= std::string(std::min<std::size_t>(room, 200), 'd');
    }
    std::error_code ec;
    fs::create_directories(deep, ec);
    if (ec || Utf8(deep).size() != target) return {};
    std::ofstream(deep / stuck) << "x";
    if (!fs::exists(deep / stuck, ec)) return {};
    store_ = deep;
    data_.Settings.FeedStore = Utf8(store_);
    return stuck;
  }

  fs::path root_, store_;
  model::Data data_;
};

bool plant2(std::int64_t p) { return p == 2; }

TEST(FolderSafe, Table) {
  struct Case {
    std::string in, want;
  } cases[] = {
      {"Mill B", "Mill B"},
      {"  Mill   B\t\n", "Mill B"},
      {"a<b>c:d\"e/f\\g|h?i*j", "a b c d e f g h i j"},
      {"tab\x01\x1f" "end", "tab end"},
      {"../..", ""},
      {"..\\..\\etc", "etc"},
      {". Mill .", "Mill"},
      {"Mill\xc2\xa0\xe3\x80\x80" "B", "Mill B"},  // no-break and ideographic spaces
      {std::string(50, 'x'), std::string(40, 'x')},
      // Cut at 40 characters, not bytes: 39 letters, then the 40th is "é".
      {std::string(39, 'e') + "\xc3\xa9\xc3\xa9", std::string(39, 'e') + "\xc3\xa9"},
      // The cut comes before the trim: the 40th character is a dot.
      {std::string(39, 'm') + ". tail", std::string(39, 'm')},
      {"Bad\xff" "byte", "Bad\xef\xbf\xbd" "byte"},
      {"", ""},
      {" \t ", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(folderSafe(c.in), c.want) << "input: " << c.in;
}

TEST(StoreFile, OnlyPlainFileNamesReachTheFolder) {
  const std::string folder = "/mill/FEED STORE";
  for (std::string_view ok : {"Starter»x»15-12-2026 01-02-03 PM»P1R2.xlsx", "a..b.xlsx", ".hidden.xlsx"})
    EXPECT_EQ(StoreFile(folder, ok), Join(folder, std::string(ok))) << ok;
  for (std::string_view bad : {"", ".", "..", "../x.xlsx", "sub/x.xlsx", "..\\x.xlsx", "C:x.xlsx", "C:\\x.xlsx",
                               "/etc/passwd", "\\\\server\\share\\x.xlsx", "x.xlsx:stream"})
    EXPECT_FALSE(StoreFile(folder, bad).has_value()) << bad;
}

TEST(CloudName, Table) {
  struct Case {
    std::string in, want;
    bool placeholder;
  } cases[] = {
      {".a.icloud", "a", true},
      {".Ration.xlsx.icloud", "Ration.xlsx", true},
      {"..icloud", "..icloud", false},
      {".icloud", ".icloud", false},
      {"a.icloud", "a.icloud", false},
      {".a.ICLOUD", ".a.ICLOUD", false},
      {"Ration.xlsx", "Ration.xlsx", false},
  };
  for (const Case& c : cases) {
    auto [name, is] = cloudName(c.in);
    EXPECT_EQ(name, c.want) << c.in;
    EXPECT_EQ(is, c.placeholder) << c.in;
  }
}

TEST_F(RationsTest, NewFolderNumbersTakenNames) {
  auto a = newFolder(Utf8(store_), "Kept");
  ASSERT_TRUE(a) << a.error().Text;
  EXPECT_EQ(fs::path(*a), store_ / "Kept");
  touch(store_ / "Kept (2)");  // a file takes a name as well
  auto b = newFolder(Utf8(store_), "Kept");
  ASSERT_TRUE(b) << b.error().Text;
  EXPECT_EQ(fs::path(*b), store_ / "Kept (3)");
  EXPECT_TRUE(fs::is_directory(*b));
  // No parent: the creation error itself, not a search for a free name.
  auto c = newFolder(Utf8(root_ / "missing"), "Kept");
  ASSERT_FALSE(c);
  EXPECT_NE(c.error().Text, "no free folder name");
  EXPECT_FALSE(fs::exists(root_ / "missing"));
}

TEST_F(RationsTest, MovesOnlyRationsOfThePlant) {
  const std::string mine[] = {ration("Starter", "P2R1"), ration("Analysis", "P2"), ration("lower", "p2r3")};
  const std::string others[] = {
      ration("Other", "P1R1"),                                              // another plant
      "Three" + kSep + "parts" + kSep + "P2R1.xlsx",                        // three parts: no plant
      ration("Padded", "P02R1"),                                            // not written as its number
      ration("Padded", "P02"),                                              //
      ration("Sheet", "P2R1").substr(0, ration("Sheet", "P2R1").size() - 5) + ".xls",  // not a workbook
      "notes.txt",
  };
  for (const auto& n : mine) touch(store_ / n);
  touch(store_ / placeholder(ration("Cloud", "P2R4")));
  for (const auto& n : others) touch(store_ / n);
  fs::create_directory(store_ / ration("Folder", "P2R1"));  // folders are never moved

  auto r = movePlantRations(Utf8(store_), plant2, "Moved");
  ASSERT_TRUE(r) << r.error().Text;
  EXPECT_EQ(r->Folder, "Moved");
  EXPECT_EQ(r->Moved, 4);
  EXPECT_EQ(r->Left, 0);
  std::set<std::string> want(std::begin(mine), std::end(mine));
  want.insert(placeholder(ration("Cloud", "P2R4")));  // still a placeholder where it went
  EXPECT_EQ(names(store_ / "Moved"), want);
  std::set<std::string> stay(std::begin(others), std::end(others));
  stay.insert(ration("Folder", "P2R1") + "/");
  stay.insert("Moved/");
  EXPECT_EQ(names(store_), stay);

  // The same folder name again: a numbered folder.
  touch(store_ / ration("Later", "P2R2"));
  r = movePlantRations(Utf8(store_), plant2, "Moved");
  ASSERT_TRUE(r) << r.error().Text;
  EXPECT_EQ(r->Folder, "Moved (2)");
  EXPECT_EQ(names(store_ / "Moved (2)"), std::set<std::string>{ration("Later", "P2R2")});

  // Nothing of the plant left: no folder is made.
  r = movePlantRations(Utf8(store_), plant2, "Empty");
  ASSERT_TRUE(r) << r.error().Text;
  EXPECT_EQ(r->Folder, "");
  EXPECT_EQ(r->Moved, 0);
  EXPECT_FALSE(fs::exists(store_ / "Empty"));
}

TEST_F(RationsTest, FileAndItsPlaceholderBothMove) {
  const std::string name = ration("Both", "P2R1");
  touch(store_ / name);
  touch(store_ / placeholder(name));
  auto r = movePlantRations(Utf8(store_), plant2, "Moved");
  ASSERT_TRUE(r) << r.error().Text;
  EXPECT_EQ(r->Moved, 2);
  EXPECT_EQ(r->Left, 0);
  EXPECT_EQ(names(store_ / "Moved"), (std::set<std::string>{name, placeholder(name)}));
}

TEST_F(RationsTest, UnreadableStoreIsAnError) {
  touch(root_ / "plain file");
  EXPECT_FALSE(movePlantRations(Utf8(root_ / "plain file"), plant2, "Moved"));
  EXPECT_FALSE(movePlantRations(Utf8(root_ / "missing"), plant2, "Moved"));
}

TEST_F(RationsTest, NewPlantSlot) {
  data_.Plants[2].Name = "  ";  // slot 3: blank
  data_.Plants[3].Name = "";    // slot 4: blank, but in use
  data_.CurrentPlant = 4;
  const std::int64_t past = static_cast<std::int64_t>(data_.Plants.size()) + 1;
  struct Case {
    std::int64_t slot;
    std::string name;
    bool want;
  } cases[] = {
      {past, "New", true},       {3, "New", true},    {3, " ", false},    {past, "", false},
      {2, "New", false},         {4, "New", false},   {past + 1, "New", false}, {0, "New", false},
  };
  for (const Case& c : cases) EXPECT_EQ(newPlantSlot(data_, c.slot, c.name), c.want) << c.slot << " " << c.name;
}

TEST_F(RationsTest, ClearPlantSlotNotes) {
  const std::string folder = "Earlier plant 2 - " + today();
  // Nothing of plant 2: no note, no folder.
  touch(store_ / ration("Mine", "P1R1"));
  auto note = clearPlantSlot(data_, 2);
  ASSERT_TRUE(note) << note.error().Text;
  EXPECT_EQ(*note, "");
  EXPECT_FALSE(fs::exists(store_ / folder));

  touch(store_ / ration("One", "P2R1"));
  note = clearPlantSlot(data_, 2);
  ASSERT_TRUE(note) << note.error().Text;
  EXPECT_EQ(*note, "The Feed Store had 1 saved ration of an earlier plant in this place (plant 2). It is moved into "
                   "the folder \"" + folder + "\" in the Feed Store, so it does not show under the new plant.");
  EXPECT_TRUE(fs::exists(store_ / folder / ration("One", "P2R1")));

  touch(store_ / ration("Two", "P2R1"));
  touch(store_ / ration("Three", "P2"));
  note = clearPlantSlot(data_, 2);
  ASSERT_TRUE(note) << note.error().Text;
  EXPECT_EQ(*note, "The Feed Store had 2 saved rations of an earlier plant in this place (plant 2). They are moved "
                   "into the folder \"" + folder +
                       " (2)\" in the Feed Store, so they do not show under the new plant.");
  EXPECT_TRUE(fs::exists(store_ / ration("Mine", "P1R1")));
}

TEST_F(RationsTest, ClearPlantSlotRefusesWithoutStore) {
  const std::string why =
      "Before a new plant is added, ZARN moves saved rations of an earlier plant in its place out of the Feed Store, "
      "so they do not show under the new plant.";
  data_.Settings.FeedStore = " ";
  auto r = clearPlantSlot(data_, 2);
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().Is(ErrorKind::kMessage));
  EXPECT_EQ(r.error().Text, "Please set the Feed Store folder on Home first.\n\n" + why);

  for (const fs::path& p : {root_ / "missing", root_ / "a file"}) {
    touch(root_ / "a file");
    data_.Settings.FeedStore = " " + Utf8(p) + " ";
    r = clearPlantSlot(data_, 2);
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().Is(ErrorKind::kMessage));
    EXPECT_EQ(r.error().Text, "The Feed Store folder is not available now:\n" + Utf8(p) + "\n\n" + why +
                                  " Please check the Feed Store folder on Home, then add the plant again.");
  }
}

TEST_F(RationsTest, DeletedRationNotes) {
  const std::string folder = "Deleted plant - Mill B - " + today();
  touch(store_ / ration("One", "P2R1"));
  EXPECT_EQ(moveDeletedRations(data_, 2, "Mill B"),
            "The saved ration of this plant is moved into the folder \"" + folder + "\" in the Feed Store.");
  touch(store_ / ration("Two", "P2R1"));
  touch(store_ / ration("Three", "P2R2"));
  EXPECT_EQ(moveDeletedRations(data_, 2, "Mill B"),
            "The 2 saved rations of this plant are moved into the folder \"" + folder + " (2)\" in the Feed Store.");
  EXPECT_EQ(names(store_ / (folder + " (2)")), (std::set<std::string>{ration("Two", "P2R1"), ration("Three", "P2R2")}));

  // A name that no folder can carry, and one made safe.
  touch(store_ / ration("Four", "P3R1"));
  EXPECT_NE(moveDeletedRations(data_, 3, "../.."), "");
  EXPECT_TRUE(fs::exists(store_ / ("Deleted plant - plant 3 - " + today()) / ration("Four", "P3R1")));
  touch(store_ / ration("Five", "P4R1"));
  EXPECT_NE(moveDeletedRations(data_, 4, "Mill/East"), "");
  EXPECT_TRUE(fs::exists(store_ / ("Deleted plant - Mill East - " + today()) / ration("Five", "P4R1")));

  // Nothing to move, no Feed Store set, the Feed Store gone.
  EXPECT_EQ(moveDeletedRations(data_, 2, "Mill B"), "");
  data_.Settings.FeedStore = "";
  EXPECT_EQ(moveDeletedRations(data_, 2, "Mill B"), "");
  data_.Settings.FeedStore = Utf8(root_ / "missing");
  EXPECT_EQ(moveDeletedRations(data_, 2, "Mill B"),
            "The Feed Store folder is not available now, so the saved rations of this plant stay in it. ZARN moves "
            "them out of the Feed Store before a new plant is added in this place.");
}

TEST_F(RationsTest, ResetMovesFromBothFolders) {
  const fs::path other = root_ / "OLD STORE";
  fs::create_directory(other);
  const std::string folder = "Default Reset - " + today();
  touch(other / ration("A", "P1R1"));
  touch(other / ration("B", "P7"));
  touch(store_ / ration("C", "P3R2"));
  touch(store_ / ("Three" + kSep + "parts" + kSep + "P1R1.xlsx"));
  EXPECT_EQ(moveResetRations(Utf8(other), Utf8(store_)),
            "The 3 saved rations of the plants before the reset are moved into a folder \"" + folder +
                "\" in the Feed Store used before the reset and in the one used now, so they do not show under the "
                "new plants.");
  EXPECT_EQ(names(other / folder).size(), 2u);
  EXPECT_EQ(names(store_ / folder).size(), 1u);
  EXPECT_TRUE(fs::exists(store_ / ("Three" + kSep + "parts" + kSep + "P1R1.xlsx")));

  // One folder given twice (once in another spelling) is handled once.
  touch(store_ / ration("D", "P1R1"));
  EXPECT_EQ(moveResetRations(Utf8(store_), Utf8(store_ / "." / "")),
            "The saved ration of the plants before the reset is moved into the folder \"" + folder +
                " (2)\" in the Feed Store, so it does not show under the new plants.");

  // A folder used before that is gone is named; nothing to move is no note.
  EXPECT_EQ(moveResetRations(Utf8(root_ / "gone"), Utf8(store_)),
            "The Feed Store folder used before the reset is not available now:\n" + Utf8(root_ / "gone") +
                "\nIts saved rations were not moved: please move them out of it before it is used again.");
  EXPECT_EQ(moveResetRations("", Utf8(root_ / "gone")), "");
  EXPECT_EQ(moveResetRations(" ", Utf8(store_)), "");
}

TEST_F(RationsTest, StuckFilesStayAndAreReported) {
  const std::string stuck = storeWithStuckFile();
  if (stuck.empty()) GTEST_SKIP() << "this system does not allow the long path that makes a move fail";
  const std::string folder = "Earlier plant 2 - " + today();
  // The log goes into the test's folder while it runs, and back to the
  // standard error stream after it (a folder that does not exist).
  ASSERT_TRUE(SetupLog(Utf8(root_)));
  struct LogBack {
    fs::path gone;
    ~LogBack() { SetupLog(Utf8(gone)); }
  } logBack{root_ / "gone"};

  // Adding a plant in slot 2 is refused while a ration of the earlier plant 2
  // stays; the ones that could go went.
  touch(store_ / ration("Free", "P2R1"));
  auto note = clearPlantSlot(data_, 2);
  ASSERT_FALSE(note);
  EXPECT_TRUE(note.error().Is(ErrorKind::kMessage));
  EXPECT_EQ(note.error().Text,
            "1 saved ration of an earlier plant in this place could not be moved out of the Feed Store (a file may be "
            "open in another program).\nIt would show under the new plant, so the plant was not added. Please close "
            "it, then add the plant again.\n\n1 other ration was moved into the folder \"" + folder +
                "\" in the Feed Store.");
  EXPECT_TRUE(fs::exists(store_ / stuck));
  EXPECT_TRUE(fs::exists(store_ / folder / ration("Free", "P2R1")));
  std::ifstream in(root_ / "ZARN.log");
  std::string line;
  std::getline(in, line);
  // The path is far longer than a line of the log keeps: the line names the
  // file by the start of its path.
  EXPECT_NE(line.find(" plant: " + Utf8(store_ / stuck).substr(0, 300)), std::string::npos) << line;

  // Only the stuck file: nothing moved, no folder left behind.
  note = clearPlantSlot(data_, 2);
  ASSERT_FALSE(note);
  EXPECT_EQ(note.error().Text,
            "1 saved ration of an earlier plant in this place could not be moved out of the Feed Store (a file may be "
            "open in another program).\nIt would show under the new plant, so the plant was not added. Please close "
            "it, then add the plant again.");
  EXPECT_FALSE(fs::exists(store_ / (folder + " (2)")));

  // Deleting the plant moves what it can and says what stays.
  const std::string stuck2 = stuck.substr(0, stuck.size() - 9) + "P2R2.xlsx";
  fs::rename(store_ / stuck, store_ / stuck2);
  touch(store_ / stuck);
  touch(store_ / ration("Free3", "P2R1"));
  EXPECT_EQ(moveDeletedRations(data_, 2, "Mill B"),
            "The saved ration of this plant is moved into the folder \"Deleted plant - Mill B - " + today() +
                "\" in the Feed Store.\n\n2 saved rations of this plant could not be moved (a file may be open in "
                "another program). They stay in the Feed Store; ZARN moves them before a new plant is added in this "
                "place.");

  EXPECT_EQ(moveResetRations(Utf8(store_), ""),
            "2 saved rations could not be moved (a file may be open in another program) and stay in the Feed Store.");
}

}  // namespace
}  // namespace zarn::store
