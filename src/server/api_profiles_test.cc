// Profile workbooks through the server, against the starter data with the
// database unlocked and a Feed Store folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "model/plants.h"
#include "model/repair.h"
#include "server/formulation_fixture.h"
#include "xlsx/book.h"

namespace zarn::server {
namespace {

using fixture::FormulationTest;
using nlohmann::json;
namespace fs = std::filesystem;

class ProfileBookTest : public FormulationTest {
 protected:
  // The base class goes first, because the lines after it use app_ and dir_.
  void SetUp() override {
    FormulationTest::SetUp();
    app_->dbOpen = true;
    fs::create_directories(store());
    app_->d->Settings.FeedStore = store().string();
  }
  fs::path store() const { return dir_ / "FEED STORE"; }
  model::Data& data() { return *app_->d; }
  // Reads the bytes untranslated, so comparing two results shows whether the content of the data
  // file changed in between.
  std::string fileText() {
    std::ifstream in(dataPath(), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The files of the ZARN folder besides the data file and the Feed Store.
  std::vector<std::string> copies() {
    std::vector<std::string> out;
    // Copies are told by their extension, wherever they lie below dir_. The iterator gives no
    // fixed order, so a test that expects more than one copy would have to sort them.
    for (const auto& e : fs::recursive_directory_iterator(dir_))
      if (e.is_regular_file() && e.path() != fs::path(dataPath()) && e.path().parent_path() != store() &&
          e.path().extension() == ".zarn")
        out.push_back(e.path().string());
    return out;
  }
  // A workbook of the Feed Store with one sheet "Feed" holding cells.
  void workbook(const std::string& name, std::map<std::pair<std::int64_t, std::int64_t>, xlsx::BookValue> cells) {
    // A failed ASSERT leaves only this helper, not the test that called it. The keys of cells are
    // row and column counted from 1, so {2, 3} is C2.
    ASSERT_TRUE(
        xlsx::WriteBook((store() / name).string(), {{.Name = "Feed", .Cells = std::move(cells), .Widths = {}}}));
  }
  // The ranges fit the workbooks built in these tests: nutrient names in row 2 from column B to E,
  // ingredient names in column A from row 3 down, with blank cells allowed at the end.
  json importBody(const std::string& path, const std::string& step) {
    return {{"path", path}, {"sheet", "Feed"}, {"nutRange", "B2:E2"}, {"ingRange", "A3:A9"}, {"step", step}};
  }
};

using Text = std::string;

TEST_F(ProfileBookTest, NeedsTheUnlockedDatabase) {
  app_->dbOpen = false;
  // The requests carry no body, yet the password message is expected from each of the three
  // routes; the empty folder then shows that the export wrote nothing.
  for (const char* path : {"/api/db/export", "/api/db/import/sheets", "/api/db/import"})
    EXPECT_EQ(refused("POST", path), "Please Enter Correct Password") << path;
  EXPECT_TRUE(fs::is_empty(store()));
}

TEST_F(ProfileBookTest, Export) {
  const std::string before = fileText();
  json v = ok("POST", "/api/db/export");
  const std::string file = v["file"];
  EXPECT_EQ(fs::path(file).parent_path(), store());
  EXPECT_TRUE(fs::path(file).filename().string().starts_with("PROFILE ")) << file;
  EXPECT_TRUE(fs::exists(file));
  EXPECT_EQ(fileText(), before);

  // The key is spelled "Path" although the field is declared as "path", so this passes only while
  // keys are matched without regard to case. A bare file name is looked up in the Feed Store.
  json sheets = ok("POST", "/api/db/import/sheets", {{"Path", fs::path(file).filename().string()}});
  EXPECT_EQ(sheets["sheets"], json({"PROFILE"}));

  // A blank setting and a folder that does not exist are refused with different messages.
  data().Settings.FeedStore = "  ";
  EXPECT_EQ(refused("POST", "/api/db/export"), "Please Select a Feed Store Folder from Home Menu First");
  data().Settings.FeedStore = (dir_ / "gone").string();
  EXPECT_EQ(refused("POST", "/api/db/export"), "Feed Store Folder is Moved or Deleted");
}

TEST_F(ProfileBookTest, CheckThenGo) {
  // "A.A" in E1 stands above "Lys" in E2 and marks that column as an amino acid. The two numbers
  // are the DM of Corn in B3 and the Lys of Wheat in E4.
  workbook("feed.xlsx", {{{2, 2}, Text("DM")},
                         {{2, 3}, Text("ME")},
                         {{2, 4}, Text("CP")},
                         {{1, 5}, Text("A.A")},
                         {{2, 5}, Text("Lys")},
                         {{3, 1}, Text("Corn")},
                         {{4, 1}, Text("Wheat")},
                         {{3, 2}, 87.5},
                         {{4, 5}, 0.31}});
  const std::string before = fileText();
  // A full copy, so it keeps the old state when the import changes the data in place.
  const model::Data kept = data();

  json check = ok("POST", "/api/db/import", importBody("feed.xlsx", "check"));
  const std::string profile = kept.Profiles[static_cast<std::size_t>(kept.ActiveProfile - 1)].Name;
  EXPECT_FALSE(profile.empty());
  // Two names in A3:A9, four in B2:E2 and one column marked A.A. The whole object is compared, so
  // a "backup" key in the reply to a check would fail here.
  EXPECT_EQ(check, json({{"ingredients", 2}, {"nutrients", 4}, {"aminoAcids", 1}, {"profile", profile}}));
  EXPECT_TRUE(copies().empty());
  EXPECT_EQ(fileText(), before);
  EXPECT_EQ(data(), kept);

  json go = ok("POST", "/api/db/import", importBody("feed.xlsx", "go"));
  const std::string backup = go["backup"];
  EXPECT_EQ(copies(), std::vector<std::string>{backup});
  EXPECT_TRUE(fs::path(backup).filename().string().starts_with("ZARN Data before profile import ")) << backup;
  {
    std::ifstream in(backup, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    // The copy must equal the data file as it was before the import, not as saved after it.
    EXPECT_EQ(s.str(), before);
  }
  EXPECT_EQ(data().Ingredients[0].Name, "Corn");
  EXPECT_EQ(data().Ingredients[1].Name, "Wheat");
  EXPECT_EQ(model::LastNamedIngredient(data()), 2);  // the names beyond lost theirs
  EXPECT_EQ(model::LastNamedNutrient(data()), 18);
  EXPECT_EQ(data().Nutrients[14].Name, "Lys");
  // Nutrient codes run four ahead of the index: Lys at index 14 has code 18, and the 87.5 for DM
  // lies under code 4. Ingredient codes run one ahead, so Corn is 1 and Wheat is 2.
  EXPECT_EQ(model::ActiveValues(data()), (model::Matrix{{1, {{4, 87.5}}}, {2, {{18, 0.31}}}}));
  EXPECT_NE(fileText(), before);  // saved
}

TEST_F(ProfileBookTest, RefusalsChangeNothing) {
  // Only the case of "dm" is wrong here, which shows that the search for DM is case-sensitive.
  workbook("lower.xlsx", {{{2, 2}, Text("dm")}, {{2, 3}, Text("ME")}, {{2, 4}, Text("CP")}, {{3, 1}, Text("Corn")}});
  std::ofstream(store() / "broken.xlsx") << "not a workbook";
  const std::string before = fileText();
  const model::Data kept = data();
  // Every case sends "go", so each refusal has to come before the copy and the change of data.
  // Only the start of a message is compared, as the reason after "opened: " can differ between
  // systems.
  struct Case {
    json body;
    std::string want;
  } cases[] = {
      {importBody("lower.xlsx", "go"), "There is no DM in Your Profile, Please Rename Dry Matter to DM First"},
      {importBody("broken.xlsx", "go"), "The file could not be opened: "},
      {importBody("../ZARN DATA/ZARN Data.zarn", "go"), "The file could not be opened: "},
      {importBody("", "go"), "Please Select an Excel File First"},
      {{{"path", "lower.xlsx"}, {"sheet", "Other"}, {"nutRange", "B2:E2"}, {"ingRange", "A3:A9"}, {"step", "go"}},
       "Please Select an Worksheet First"},
      {{{"path", "lower.xlsx"}, {"sheet", "Feed"}, {"nutRange", "2:E"}, {"ingRange", "A3:A9"}, {"step", "go"}},
       "Nutrients Range is not a range of cells (eg: C7:AC7)"},
  };
  for (const Case& c : cases) {
    std::string got = refused("POST", "/api/db/import", c.body);
    EXPECT_EQ(got.substr(0, c.want.size()), c.want) << c.body.dump();
  }
  EXPECT_TRUE(copies().empty());
  EXPECT_EQ(data(), kept);
  EXPECT_EQ(fileText(), before);
  // 30 is the length of the expected text, with its closing space.
  EXPECT_EQ(refused("POST", "/api/db/import/sheets", {{"path", "../ZARN DATA/ZARN Data.zarn"}}).substr(0, 30),
            "The file could not be opened: ");
  EXPECT_EQ(refused("POST", "/api/db/import/sheets", {{"path", " "}}), "Please Select an Excel File First");
}

#ifndef _WIN32
TEST_F(ProfileBookTest, WhatIsNoFileIsRefusedWithoutReadingIt) {
  // A pipe would hold the request until someone wrote to it; a device would
  // be read until memory ran out.
  const std::string fifo = (store() / "pipe.xlsx").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string before = fileText();
  // The pipe is tried both by its full path and by its bare name in the Feed Store, since the two
  // may be resolved differently.
  for (const std::string& path : {std::string("/dev/zero"), std::string("/dev/urandom"), fifo, std::string("pipe.xlsx")}) {
    std::string sheets = refused("POST", "/api/db/import/sheets", {{"path", path}});
    EXPECT_TRUE(sheets.starts_with("The file could not be opened: ")) << path << ": " << sheets;
    EXPECT_NE(sheets.find("not a regular file"), std::string::npos) << path << ": " << sheets;
    std::string imported = refused("POST", "/api/db/import", importBody(path, "go"));
    EXPECT_TRUE(imported.starts_with("The file could not be opened: ")) << path << ": " << imported;
  }
  EXPECT_TRUE(copies().empty());
  EXPECT_EQ(fileText(), before);
}
#endif

TEST_F(ProfileBookTest, NoCopyNoImport) {
  workbook("feed.xlsx", {{{2, 2}, Text("DM")}, {{2, 3}, Text("ME")}, {{2, 4}, Text("CP")}, {{3, 1}, Text("Corn")}});
  const model::Data kept = data();
  // A data file that cannot be read cannot be copied.
  fs::remove(dataPath());
  // A directory in place of the data file leaves the path in existence but with nothing to read as
  // a file. The workbook itself is good, so the refusal can only come from the copy.
  fs::create_directory(dataPath());
  std::string got = refused("POST", "/api/db/import", importBody("feed.xlsx", "go"));
  EXPECT_TRUE(got.starts_with("The current data could not be backed up, so nothing was imported (")) << got;
  EXPECT_TRUE(got.ends_with(").")) << got;
  EXPECT_EQ(data(), kept);
  fs::remove(dataPath());
}

}  // namespace
}  // namespace zarn::server
