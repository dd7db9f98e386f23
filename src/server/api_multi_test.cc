#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "model/data.h"
#include "server/formulation_fixture.h"

namespace zarn::server {
namespace {

using fixture::FormulationTest;
using nlohmann::json;
namespace fs = std::filesystem;

const std::string kNoMulti = "Please open the Multiblend from the Formulation models first.";
const std::string kBadItem = "Please select a formula of the Multiblend.";

class MultiTest : public FormulationTest {
 protected:
  json openMulti(const json& slots, bool saved = false) {
    return ok("POST", "/api/multi/open", {{"slots", slots}, {"saved", saved}});
  }
  fs::path feedStore() {
    fs::path store = dir_ / "FEED STORE";
    fs::create_directories(store);
    app_->d->Settings.FeedStore = store.string();
    return store;
  }
  static std::size_t files(const fs::path& dir) {
    std::size_t n = 0;
    for (const auto& e : fs::directory_iterator(dir)) n += e.is_regular_file();
    return n;
  }
  std::string dataText() {
    std::ifstream in(dataPath(), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  model::Model& modelAt(std::size_t k) { return app_->d->Plants[0].Models[k]; }
};

TEST_F(MultiTest, EveryRouteNeedsAnOpenMultiblend) {
  const std::pair<std::string, std::string> routes[] = {
      {"GET", "/api/multi"},
      {"POST", "/api/multi/edit"},
      {"POST", "/api/multi/weights"},
      {"POST", "/api/multi/formulate"},
      {"POST", "/api/multi/infeasible"},
      {"POST", "/api/multi/solutions"},
      {"POST", "/api/multi/save"},
      {"GET", "/api/multi/print?i=0"},
      {"POST", "/api/multi/add"},
      {"POST", "/api/multi/remove"},
      {"POST", "/api/multi/select"},
      {"GET", "/api/multi/choices?i=0"},
      {"POST", "/api/multi/rates"},
      {"POST", "/api/multi/ratios"},
      {"POST", "/api/multi/close"},
  };
  for (const auto& [method, path] : routes) EXPECT_EQ(refused(method, path), kNoMulti) << path;

  // Bad positions, once one is open.
  openMulti({1, 2});
  const std::pair<std::string, json> bad[] = {
      {"/api/multi/edit", {{"i", 2}, {"target", "nut"}, {"code", 5}, {"field", "min"}, {"value", "1"}}},
      {"/api/multi/infeasible", {{"i", -1}}},
      {"/api/multi/solutions", {{"i", 9}, {"code", 5}, {"kind", "min"}}},
      {"/api/multi/formulate", {{"i", 2}}},
      {"/api/multi/remove", {{"i", 5}}},
      {"/api/multi/select", {{"i", 2}, {"kind", "ing"}, {"code", 2}, {"on", true}}},
      {"/api/multi/save", {{"items", {0, 2}}}},
  };
  for (const auto& [path, body] : bad) EXPECT_EQ(refused("POST", path, body), kBadItem) << path;
  for (const char* q : {"/api/multi/print?i=2", "/api/multi/print?i=abc", "/api/multi/print?i=0.5",
                        "/api/multi/choices?i=-1&kind=ing", "/api/multi/print"})
    EXPECT_EQ(refused("GET", q), kBadItem) << q;
  EXPECT_EQ(refused("POST", "/api/multi/edit", {{"i", "x"}}).rfind("cannot read the request", 0), 0u);
}

TEST_F(MultiTest, ThePlantChangingDropsTheMultiblend) {
  openMulti({1, 2});
  app_->d->CurrentPlant = 2;  // as if another device had chosen another plant
  json env = call("GET", "/api/multi");
  EXPECT_EQ(env.value("plantChanged", false), true) << env.dump();
  EXPECT_FALSE(app_->multi);
}

TEST_F(MultiTest, OpenSkipsRepeatsAndUnifiesTheWeights) {
  EXPECT_EQ(refused("POST", "/api/multi/open", {{"slots", json::array()}}),
            "Please select the formula models for the Multiblend.");
  EXPECT_EQ(refused("POST", "/api/multi/open", {{"slots", {1, 9}}}).rfind("Multiblend stopped: ", 0), 0u);
  EXPECT_FALSE(app_->multi) << "a stopped open leaves nothing open";
  json huge = json::array();
  for (int k = 0; k < 100000; ++k) huge.push_back(1);
  EXPECT_EQ(refused("POST", "/api/multi/open", {{"slots", huge}}),
            "Please select at most 1000 formula models for the Multiblend.");

  json v = openMulti({3, 1, 3});
  ASSERT_EQ(v["items"].size(), 2u);
  EXPECT_EQ(v["items"][0]["slot"], 3);
  EXPECT_EQ(v["items"][1]["slot"], 1);
  EXPECT_EQ(v["items"][1]["i"], 1);
  EXPECT_EQ(v["items"][1]["modelName"], "Broiler Starter");
  EXPECT_EQ(v["items"][0]["state"], "new");
  EXPECT_EQ(v.count("note"), 0u);
  EXPECT_FALSE(v["ingOrder"].empty());
  EXPECT_FALSE(v["nutOrder"].empty());
  EXPECT_TRUE(v["printChoice"].is_object());

  using model::kCostBagWeight;
  modelAt(0).Cost[kCostBagWeight] = 50;
  modelAt(1).Cost[kCostBagWeight] = 25;
  modelAt(2).Cost[kCostBagWeight] = 25;
  v = openMulti({1, 2, 3});
  for (const json& item : v["items"]) EXPECT_EQ(item["bag"], 25);
  EXPECT_EQ(v["bag"], 25);
  EXPECT_EQ(v["note"],
            "The formula models have different Batch / Bag Weights: the Multiblend uses one Batch Weight and one Bag "
            "Weight for all formulas.");
  // On a tie the first one wins.
  v = openMulti({1, 2});
  EXPECT_EQ(v["bag"], 50);
  EXPECT_EQ(v["items"][1]["bag"], 50);
  // The same weights everywhere: no note.
  modelAt(0).Cost[kCostBagWeight] = 25;
  EXPECT_EQ(openMulti({1, 2, 3}).count("note"), 0u);

  // A model that never saved a ration opens new, and says so.
  v = openMulti({2}, true);
  EXPECT_EQ(v["note"], "Broiler Grower has no saved formulation: its New Formulation is opened.");
  EXPECT_EQ(v["items"][0]["status"], "Set ingredient and nutrient limits, then select Formulate.");
}

TEST_F(MultiTest, AddRemoveAndClose) {
  openMulti({1, 2});
  EXPECT_EQ(refused("POST", "/api/multi/add", {{"slot", 2}}), "This formula model is already in the Multiblend.");
  ok("POST", "/api/multi/weights", {{"field", "bag"}, {"value", "25"}});
  json v = ok("POST", "/api/multi/add", {{"slot", 3}});
  ASSERT_EQ(v["items"].size(), 3u);
  EXPECT_EQ(v["items"][2]["bag"], 25) << "an added formula takes the multiblend's weights";
  v = ok("POST", "/api/multi/remove", {{"i", 0}});
  ASSERT_EQ(v["items"].size(), 2u);
  EXPECT_EQ(v["items"][0]["slot"], 2);
  EXPECT_EQ(v["items"][1]["slot"], 3);
  ok("POST", "/api/multi/remove", {{"i", 1}});
  EXPECT_EQ(refused("POST", "/api/multi/remove", {{"i", 0}}),
            "The Multiblend keeps at least one formula.\nUse Home to close the Multiblend.");

  // Close with the limits written back into the formula model.
  ok("POST", "/api/multi/edit", {{"i", 0}, {"target", "nut"}, {"code", 5}, {"field", "min"}, {"value", "2777"}});
  EXPECT_TRUE(ok("POST", "/api/multi/close", {{"saveLimits", true}}).is_null());
  EXPECT_FALSE(app_->multi);
  EXPECT_EQ(modelAt(1).NutLimits.find(5)->second.Min, 2777);
  EXPECT_NE(dataText().find("2777"), std::string::npos);
  // The formulation screen's work is another thing.
  open();
  openMulti({1});
  ok("POST", "/api/multi/close");
  EXPECT_TRUE(app_->work);
}

TEST_F(MultiTest, EditWeightsFormulateAndStates) {
  openMulti({1, 2, 3});
  EXPECT_EQ(refused("POST", "/api/multi/weights", {{"field", "market"}, {"value", "1"}}),
            "Please select the Batch Weight or the Bag Weight.");
  EXPECT_EQ(refused("POST", "/api/multi/weights", {{"field", "batch"}, {"value", "-5"}}),
            "Batch weight must be greater than zero.");
  json v = ok("POST", "/api/multi/edit",
              {{"i", 1}, {"target", "setup"}, {"code", 0}, {"field", "batch"}, {"value", "1500"}});
  for (const json& item : v["items"]) {
    EXPECT_EQ(item["batch"], 1500);
    EXPECT_EQ(item["status"], "Weight applied to every formula of the Multiblend.");
  }
  EXPECT_EQ(refused("POST", "/api/multi/edit",
                    {{"i", 0}, {"target", "nut"}, {"code", 5}, {"field", "min"}, {"value", "abc"}}),
            "Enter a numeric value.");

  json f = ok("POST", "/api/multi/formulate", {{"all", true}});
  ASSERT_EQ(f["results"].size(), 3u);
  for (const json& line : f["results"]) {
    EXPECT_EQ(line["ok"], true) << line.dump();
    EXPECT_EQ(line["feasible"], true);
  }
  EXPECT_GE(f["seconds"].get<double>(), 0);
  EXPECT_EQ(f["view"]["seconds"], f["seconds"]);
  for (const json& item : f["view"]["items"]) {
    EXPECT_EQ(item["state"], "ok");
    EXPECT_EQ(item["status"], "Formulation completed.");
    EXPECT_NEAR(item["totalIR"].get<double>(), 100, 1e-6);
  }

  // An edited limit marks its formula changed; formulating it alone clears that.
  v = ok("POST", "/api/multi/edit", {{"i", 0}, {"target", "nut"}, {"code", 6}, {"field", "min"}, {"value", "45"}});
  EXPECT_EQ(v["items"][0]["state"], "changed");
  EXPECT_EQ(v["items"][1]["state"], "ok");
  f = ok("POST", "/api/multi/formulate", {{"i", 0}});
  ASSERT_EQ(f["results"].size(), 1u);
  EXPECT_EQ(f["results"][0]["feasible"], nullptr);
  EXPECT_GT(f["results"][0]["violations"].get<int>(), 0);
  const json& bad = f["view"]["items"][0];
  EXPECT_EQ(bad["state"], "bad");
  EXPECT_FALSE(bad["violations"].empty());
  EXPECT_EQ(f["view"]["seconds"], 0.0 + app_->multi->seconds) << "one formula alone keeps the time of all";
  json s = ok("POST", "/api/multi/solutions", {{"i", 0}, {"code", 6}, {"kind", "min"}});
  EXPECT_EQ(s["solutions"]["code"], 6);
  v = ok("POST", "/api/multi/infeasible", {{"i", 0}});
  EXPECT_EQ(v["items"][0]["status"], "Infeasible result cleared. Change the limits, then select Formulate.");
  EXPECT_EQ(v["items"][0]["state"], "new");
  EXPECT_EQ(v["items"][0].count("violations"), 0u);

  // Another active profile than the one formulated with: changed.
  app_->d->Profiles[0].Name = "Another profile";
  v = ok("GET", "/api/multi");
  EXPECT_EQ(v["items"][1]["state"], "changed");

  // Rates and ratios reach every formula; a formulated one becomes changed.
  app_->d->Profiles[0].Name = "Feed Tables (as fed)";
  v = ok("POST", "/api/multi/rates");
  EXPECT_EQ(v["items"][1]["state"], "changed");
  EXPECT_EQ(v["items"][0]["state"], "new");
  v = ok("POST", "/api/multi/ratios");
  for (const json& item : v["items"])
    EXPECT_EQ(item["status"], "Nutrient ratios updated. Select Formulate to apply them.");
}

TEST_F(MultiTest, SelectionAndChoicesPerFormula) {
  openMulti({1, 2});
  json v = ok("POST", "/api/multi/select", {{"i", 1}, {"kind", "ing"}, {"code", 2}, {"on", true}});
  EXPECT_NE(row(v["items"][1]["ings"], 2), nullptr);
  EXPECT_EQ(row(v["items"][0]["ings"], 2), nullptr);
  EXPECT_EQ(refused("POST", "/api/multi/select", {{"i", 0}, {"kind", "nut"}, {"code", 999}, {"on", true}}),
            "Please select a nutrient");
  json c = ok("GET", "/api/multi/choices?i=1&kind=ing");
  const json* wheat = row(c, 2);
  ASSERT_NE(wheat, nullptr);
  EXPECT_EQ((*wheat)["on"], true);
  EXPECT_EQ((*row(ok("GET", "/api/multi/choices?i=0&kind=ing"), 2))["on"], false);
}

TEST_F(MultiTest, PrintOnlyAFormulatedFormula) {
  openMulti({1, 2});
  EXPECT_EQ(ok("GET", "/api/multi/print?i=0")["empty"], true);
  ok("POST", "/api/multi/formulate", {{"all", true}});
  json p = ok("GET", "/api/multi/print?i=1");
  EXPECT_EQ(p.count("empty"), 0u);
  EXPECT_FALSE(p["ings"].empty());
  // An IR total of 99.9 is not a formula to print.
  for (formula::Ing& g : app_->multi->items[0].w.Ings)
    if (g.IR) *g.IR *= 99.9 / 100;
  EXPECT_EQ(ok("GET", "/api/multi/print?i=0")["empty"], true);
}

TEST_F(MultiTest, SaveChecksEveryPositionFirstThenSavesAll) {
  openMulti({1, 2, 3});
  EXPECT_EQ(refused("POST", "/api/multi/save", {{"items", json::array()}}), "Please select the formulas to save.");
  const fs::path store = feedStore();
  ok("POST", "/api/multi/formulate", {{"i", 0}});
  ok("POST", "/api/multi/formulate", {{"i", 2}});

  // A bad position anywhere in the list: nothing is written.
  EXPECT_EQ(refused("POST", "/api/multi/save", {{"items", {0, 2, 7}}}), kBadItem);
  EXPECT_EQ(files(store), 0u);
  EXPECT_TRUE(modelAt(0).LastSaved.empty());

  // Item 1 is not formulated: its line says so, the others are saved, each
  // once, and the data file knows them.
  json r = ok("POST", "/api/multi/save", {{"items", {0, 1, 2, 0}}, {"current", true}});
  ASSERT_EQ(r["results"].size(), 3u);
  EXPECT_EQ(r["results"][0]["ok"], true);
  EXPECT_EQ(r["results"][1]["ok"], false);
  EXPECT_EQ(r["results"][1]["message"], "Saving is available after Formulation.");
  EXPECT_EQ(r["results"][2]["ok"], true);
  EXPECT_EQ(files(store), 2u);
  for (std::size_t k : {0u, 2u}) {
    const std::string file = r["results"][k]["file"];
    EXPECT_TRUE(fs::exists(store / file)) << file;
    EXPECT_EQ(modelAt(k).LastSaved, file);
    EXPECT_NE(dataText().find(file), std::string::npos) << "the data file knows " << file;
    const json& item = r["view"]["items"][k];
    EXPECT_EQ(item["savedAs"], file);
    EXPECT_NE(item["savedAt"].get<std::string>().find('M'), std::string::npos);
    EXPECT_EQ(item["status"], "Ration saved as " + file + ".");
    EXPECT_EQ(item["file"], file);
  }

  // Saved once, a formula is updated in place unless a new file is asked for.
  ok("POST", "/api/multi/formulate", {{"all", true}});
  json again = ok("GET", "/api/multi");
  EXPECT_EQ(again["items"][0]["needSave"], true);
  r = ok("POST", "/api/multi/save", {{"items", {0}}});
  EXPECT_EQ(r["results"][0]["file"], modelAt(0).LastSaved);
  EXPECT_EQ(files(store), 2u);
  EXPECT_EQ(r["view"]["items"][0]["needSave"], false);
  r = ok("POST", "/api/multi/save", {{"items", {1}}, {"new", true}});
  EXPECT_EQ(r["results"][0]["ok"], true) << r["results"].dump();
  EXPECT_EQ(files(store), 3u);

  // Opening them saved brings the saved rations back.
  json v = openMulti({1, 2, 3}, true);
  EXPECT_EQ(v.count("note"), 0u) << v["note"];
  for (const json& item : v["items"]) {
    EXPECT_EQ(item["loaded"], true);
    EXPECT_EQ(item["state"], "saved");
  }
}

}  // namespace
}  // namespace zarn::server
