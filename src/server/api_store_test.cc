#include "server/api_store.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "model/ingredients.h"
#include "model/plants.h"
#include "model/text.h"
#include "server/formulation_fixture.h"
#include "store/analysis_doc.h"
#include "store/ration_doc.h"

namespace zarn::server {
namespace {

namespace fs = std::filesystem;
using fixture::json;

std::string urlEncode(const std::string& s) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// The Feed Store screen against the starter data (plant 1 with models 1 to 3),
// with a Feed Store folder that the tests fill with workbooks.
class StoreTest : public fixture::FormulationTest {
 protected:
  void SetUp() override {
    FormulationTest::SetUp();
    store_ = dir_ / "FEED STORE";
    fs::create_directories(store_);
    app_->d->Settings.FeedStore = store_.string();
  }

  // A saved ration of maize (code 1) and soybean meal (code 9), 1000 kg batch.
  std::string ration(const std::string& name, const std::string& date, const std::string& tag,
                     const std::string& remarks = "") {
    store::Doc doc{
        .Plant = "Plant", .Name = name, .Remarks = remarks, .Date = date, .Tag = tag, .Batch = 1000, .Bag = 50};
    doc.Ings = {store::Ing{.Code = 1, .Name = "stored maize", .IR = 60, .Rate = 50},
                store::Ing{.Code = 9, .Name = "stored soy", .IR = 40, .Rate = 120}};
    doc.Market = 4000;
    const std::string file = store::FileName(doc);
    EXPECT_TRUE(store::Write((store_ / fs::u8path(file)).string(), doc, "Rs"));
    return file;
  }
  std::string analysis(const std::string& name, const std::string& date, const std::string& tag = "P1") {
    store::Analysis a{.Plant = "Plant", .Name = name, .Date = date, .Tag = tag, .Batch = 2000, .Bag = 50};
    a.Ings = {store::AnIng{.Code = 1, .IR = 70, .Rate = 50}, store::AnIng{.Code = 9, .IR = 30, .Rate = 120}};
    a.Market = 3500;
    const std::string file = store::FileName(a);
    EXPECT_TRUE(store::WriteAnalysis((store_ / fs::u8path(file)).string(), a, "Rs"));
    return file;
  }
  static std::vector<std::string> names(const json& list) {
    std::vector<std::string> out;
    for (const json& r : list["rows"]) out.push_back(r["name"]);
    return out;
  }
  std::string dbName(std::int64_t code) {
    return std::string(model::Trim(model::NamedIngredient(*app_->d, code)->Name));
  }

  fs::path store_;
};

TEST_F(StoreTest, Guards) {
  app_->d->Settings.FeedStore = "  ";
  for (const char* path : {"/api/store/formulations", "/api/store/analyses", "/api/store/preview"})
    EXPECT_EQ(refused("GET", path), "Please Set a Feed Store Folder First") << path;
  EXPECT_EQ(refused("POST", "/api/store/delete", {{"file", "x.xlsx"}}), "Please Set a Feed Store Folder First");
  app_->d->Settings.FeedStore = store_.string();
  EXPECT_EQ(refused("GET", "/api/store/preview?file=%20"), "Please select a ration first.");
  for (const char* file : {"../x.xlsx", "a\\b.xlsx", "C:x.xlsx", "x.xlsx.", ".."}) {
    EXPECT_EQ(refused("POST", "/api/store/open", {{"file", file}}),
              "The name of the selected ration file is not valid.")
        << file;
    EXPECT_EQ(refused("POST", "/api/store/delete", {{"file", file}}),
              "The name of the selected ration file is not valid.")
        << file;
  }
}

TEST_F(StoreTest, RationListFiltersAndMarksTheCurrentRations) {
  const std::string broiler = ration("Broiler", "15-03-2025 10-00-00 AM", "P1R1", "summer");
  ration("Grower", "16-03-2025 10-00-00 AM", "P1R2");
  ration("Finisher", "17-03-2025 10-00-00 AM", "P1R3");
  ration("Elsewhere", "17-03-2025 10-00-00 AM", "P2R1");
  ration("Zero", "17-03-2025 10-00-00 AM", "P01R1");
  analysis("Mix", "15-03-2025 11-00-00 AM");
  // Odd entries never spoil the list.
  std::ofstream(store_ / "junk.xlsx") << "not a workbook";
  fs::create_directories(store_ / "a folder.xlsx");
  model::PlantInUse(*app_->d).Models[1].Current = model::CurrentRation{.File = " " + broiler + " "};

  json list = ok("GET", "/api/store/formulations");
  EXPECT_EQ(names(list), (std::vector<std::string>{"Broiler", "Finisher", "Grower"}));
  EXPECT_EQ(list["models"].size(), 3u);
  EXPECT_EQ(list["models"][0], (json{{"slot", 1}, {"name", "Broiler Starter"}, {"code", "BRS-01"}, {"on", true}}));
  EXPECT_EQ(list["rows"][0], (json{{"file", broiler},
                                   {"name", "Broiler"},
                                   {"remarks", "summer"},
                                   {"date", "15-03-2025 10-00-00 AM"},
                                   {"suffix", "P1R1.xlsx"},
                                   {"slot", 1},
                                   {"current", true}}));
  EXPECT_FALSE(list["rows"][1].contains("current"));

  // Unticking a model hides its rations and is kept with the plant.
  list = ok("POST", "/api/store/formulations", {{"slot", 3}, {"on", false}});
  EXPECT_EQ(names(list), (std::vector<std::string>{"Broiler", "Grower"}));
  EXPECT_FALSE(list["models"][2]["on"].get<bool>());
  list = ok("POST", "/api/store/formulations", {{"search", "-03-2025 10"}});
  EXPECT_EQ(names(list), (std::vector<std::string>{"Broiler", "Grower"}));
  EXPECT_EQ(model::Own(*app_->d).StoreSearch, "-03-2025 10");
  list = ok("POST", "/api/store/formulations", {{"all", true}, {"search", "summer"}});
  EXPECT_EQ(names(list), (std::vector<std::string>{"Broiler"}));
  list = ok("POST", "/api/store/formulations", {{"search", ""}, {"all", false}});
  EXPECT_TRUE(list["rows"].empty());
  ok("POST", "/api/store/formulations", {{"all", true}});

  // The current rations that are there, without slot.
  list = ok("POST", "/api/store/formulations", {{"current", true}});
  ASSERT_EQ(list["rows"].size(), 1u);
  EXPECT_EQ(list["rows"][0]["file"], broiler);
  EXPECT_FALSE(list["rows"][0].contains("slot"));
  fs::remove(store_ / fs::u8path(broiler));
  EXPECT_TRUE(ok("POST", "/api/store/formulations", {{"current", true}})["rows"].empty());
}

TEST_F(StoreTest, AnalysisListByMonthAndYear) {
  analysis("March", "15-03-2025 11-00-00 AM");
  analysis("March short", "15-3-2025 11-00-00 AM");
  analysis("April", "15-04-2024 11-00-00 AM");
  analysis("Other plant", "15-03-2025 11-00-00 AM", "P2");
  ration("Ration", "15-03-2025 10-00-00 AM", "P1R1");
  json list = ok("GET", "/api/store/analyses");
  // Sorted by the whole upper-cased file name: a blank comes before the separator.
  EXPECT_EQ(names(list), (std::vector<std::string>{"April", "March short", "March"}));
  EXPECT_EQ(list["month"], "All");
  EXPECT_EQ(list["months"].size(), 13u);
  EXPECT_EQ(names(ok("POST", "/api/store/analyses", {{"month", "Mar"}})),
            (std::vector<std::string>{"March short", "March"}));
  EXPECT_EQ(names(ok("POST", "/api/store/analyses", {{"month", "All"}, {"year", "2024"}})),
            (std::vector<std::string>{"April"}));
  EXPECT_EQ(names(ok("POST", "/api/store/analyses", {{"year", ""}, {"search", "SHORT"}})),
            (std::vector<std::string>{"March short"}));
  EXPECT_EQ(model::Own(*app_->d).AnalysisSearch, "SHORT");
}

TEST_F(StoreTest, PreviewNamesFromTodaysDatabase) {
  const std::string file = ration("Broiler", "15-03-2025 10-00-00 AM", "P1R1");
  json p = ok("GET", "/api/store/preview?file=" + urlEncode(file));
  ASSERT_EQ(p["rows"].size(), 2u);
  EXPECT_EQ(p["rows"][0], (json{{"code", 1}, {"name", dbName(1)}, {"ir", 60}, {"weight", 600}}));
  EXPECT_EQ(p["totalIR"], 100);
  EXPECT_EQ(p["totalWeight"], 1000);

  const std::string mix = analysis("Mix", "15-03-2025 11-00-00 AM");
  p = ok("GET", "/api/store/preview?kind=analysis&file=" + urlEncode(mix));
  EXPECT_EQ(p["rows"][1]["name"], dbName(9));
  EXPECT_EQ(p["totalWeight"], 2000);

  // A ration read as an analysis, a file that is not a workbook, a vanished one.
  std::ofstream(store_ / "junk.xlsx") << "x";
  EXPECT_EQ(refused("GET", "/api/store/preview?kind=analysis&file=" + urlEncode(file)),
            "Please Select a ZARN Compatible File");
  EXPECT_EQ(refused("GET", "/api/store/preview?file=junk.xlsx"), "File is Moved/Deleted or Not Compatible");
  EXPECT_EQ(refused("GET", "/api/store/preview?file=gone.xlsx"), "File is Moved/Deleted or Not Compatible");
}

#ifndef _WIN32
TEST_F(StoreTest, APipeNamedLikeAWorkbookIsRefusedWithoutWaiting) {
  // Opened for reading, a pipe with no writer would hold the request, and the
  // whole program with its lock, until someone wrote to it.
  ASSERT_EQ(mkfifo((store_ / "x.xlsx").c_str(), 0600), 0);
  struct Case {
    const char* method;
    std::string target;
    json body;
  } cases[] = {
      {"GET", "/api/store/preview?file=x.xlsx", json::object()},
      {"GET", "/api/store/preview?kind=analysis&file=x.xlsx", json::object()},
      {"POST", "/api/store/open", {{"kind", "ration"}, {"file", "x.xlsx"}}},
      {"POST", "/api/store/open", {{"kind", "analysis"}, {"file", "x.xlsx"}}},
  };
  for (const Case& c : cases) EXPECT_FALSE(refused(c.method, c.target, c.body).empty()) << c.target << c.body.dump();
  EXPECT_EQ(refused("GET", "/api/store/preview?file=x.xlsx"), "File is Moved/Deleted or Not Compatible");
  ok("GET", "/api/store/formulations");
}
#endif

TEST_F(StoreTest, OpenIntoTheFormulationOrTheAnalysis) {
  const std::string file = ration("Broiler", "15-03-2025 10-00-00 AM", "P1R1");
  json v = ok("POST", "/api/store/open", {{"kind", "ration"}, {"file", file}});
  EXPECT_TRUE(v["saved"].get<bool>());
  EXPECT_EQ(ok("GET", "/api/formulation")["saved"], true);
  const std::string mix = analysis("Mix", "15-03-2025 11-00-00 AM");
  v = ok("POST", "/api/store/open", {{"kind", "analysis"}, {"file", mix}});
  EXPECT_EQ(v["status"], "Saved analysis opened from the Feed Store.");
  EXPECT_EQ(v["name"], "Mix");
  const std::string other = ration("Elsewhere", "15-03-2025 10-00-00 AM", "P2R1");
  EXPECT_EQ(refused("POST", "/api/store/open", {{"file", other}}).substr(0, 27), "This ration belongs to plan");
}

TEST_F(StoreTest, DeleteInOrderAndTheOpenFormulationLosesItsFile) {
  const std::string file = ration("Broiler", "15-03-2025 10-00-00 AM", "P1R1");
  const std::string other = ration("Elsewhere", "15-03-2025 10-00-00 AM", "P2R1");
  EXPECT_EQ(refused("POST", "/api/store/delete", {{"file", other}}).substr(0, 27), "This ration belongs to plan");
  EXPECT_TRUE(fs::exists(store_ / fs::u8path(other)));

  ok("POST", "/api/store/open", {{"file", file}});
  json d = ok("POST", "/api/store/delete", {{"file", file}});
  EXPECT_EQ(d, (json{{"deleted", file}}));
  EXPECT_FALSE(fs::exists(store_ / fs::u8path(file)));
  // The formulation stays open but can no longer be updated.
  EXPECT_FALSE(ok("GET", "/api/formulation")["saved"].get<bool>());
  // A file that is not there counts as deleted; a folder is refused.
  EXPECT_EQ(ok("POST", "/api/store/delete", {{"file", file}})["deleted"], file);
  fs::create_directories(store_ / "dir.xlsx");
  EXPECT_EQ(refused("POST", "/api/store/delete", {{"file", "dir.xlsx"}}),
            "The ration file path is not available or cannot be changed.");

  app_->d->Settings.FeedStore = (dir_ / "gone").string();
  EXPECT_EQ(refused("POST", "/api/store/delete", {{"file", "x.xlsx"}}),
            "The selected Feed Store Folder is not available.\nSelect the folder again from Home before deleting a "
            "ration.");
}

}  // namespace
}  // namespace zarn::server
