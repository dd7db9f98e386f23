#include "server/api_stock.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "model/ingredients.h"
#include "model/plants.h"
#include "model/text.h"
#include "server/api_formulation.h"
#include "server/formulation_fixture.h"
#include "store/ration_doc.h"

namespace zarn::server {
namespace {

namespace fs = std::filesystem;
using fixture::json;

TEST(StockNeed, RoundsUpToAStepThatGrowsWithTheDemand) {
  struct Case {
    double demand, want;
  } cases[] = {
      {100, 100}, {101, 110},     {1001, 1050}, {2000.5, 2100}, {100001, 110000},     {3, 5},
      {0.5, 5},   {50001, 55000}, {1000, 1000}, {2000, 2000},   {99.9999999999, 100},  // a multiple within 1e-9 stays
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(stockNeed(c.demand), c.want) << c.demand;
  EXPECT_DOUBLE_EQ(excelCeiling(-7, 5), -5);
  EXPECT_DOUBLE_EQ(excelCeiling(-10, 5), -10);
}

TEST(StockDaily, TwoBlocksCountAnIngredientTwice) {
  model::Model m{.Slot = 1, .Name = "Broiler"};
  m.Current = model::CurrentRation{.File = "x.xlsx"};
  // 40 rows without split: code 1 in rows 1 and 35, code 2 twice in the first block.
  for (int i = 0; i < 40; ++i) m.Current->Rows.push_back({100 + i, 1});
  m.Current->Rows[0] = {1, 10};
  m.Current->Rows[34] = {1, 5};
  m.Current->Rows[3] = {2, 4};
  m.Current->Rows[4] = {2, 6};
  const std::vector<const model::Model*> models = {&m};
  auto twice = [](const model::Model&) -> std::optional<double> { return 2; };
  EXPECT_DOUBLE_EQ(stockDaily(models, 1, 1000, twice), (100 + 50) * 2);
  EXPECT_DOUBLE_EQ(stockDaily(models, 2, 1000, twice), 40 * 2);
  // A split of 35 puts both rows of code 1 in the first block.
  m.Current->Split = 35;
  EXPECT_DOUBLE_EQ(stockDaily(models, 1, 1000, twice), 100 * 2);
  EXPECT_DOUBLE_EQ(stockDaily(models, 1, 1000, [](const model::Model&) { return std::optional<double>(); }), 0);
}

// The stock screen against the starter data, plant 1's models 1 to 3.
class StockTest : public fixture::FormulationTest {
 protected:
  void SetUp() override {
    FormulationTest::SetUp();
    store_ = dir_ / "FEED STORE";
    fs::create_directories(store_);
    app_->d->Settings.FeedStore = store_.string();
    model::PlantInUse(*app_->d).Stock = {};
    for (model::Model& m : model::PlantInUse(*app_->d).Models) m.Current.reset(), m.Share.reset();
  }
  json edit(const std::string& target, const std::string& field, int slot, int code, const std::string& value) {
    return call("POST", "/api/stock/edit",
                {{"target", target}, {"field", field}, {"slot", slot}, {"code", code}, {"value", value}});
  }
  std::string ration(const std::string& name, int slot, std::vector<std::pair<int, double>> ings) {
    store::Doc doc{.Plant = "Plant",
                   .Name = name,
                   .Date = "15-03-2025 10-00-00 AM",
                   .Tag = "P1R" + std::to_string(slot),
                   .Batch = 1000,
                   .Bag = 50};
    for (auto [code, ir] : ings) doc.Ings.push_back(store::Ing{.Code = code, .IR = ir});
    const std::string file = store::FileName(doc);
    EXPECT_TRUE(store::Write((store_ / fs::u8path(file)).string(), doc, "Rs"));
    return file;
  }
  static const json* row(const json& rows, int code) {
    for (const json& r : rows)
      if (r["code"] == code) return &r;
    return nullptr;
  }
  fs::path store_;
};

TEST_F(StockTest, PlanFromCurrentRationsSharesAndStock) {
  const std::string a = ration("Starter", 1, {{1, 60}, {9, 40}});
  json env = call("POST", "/api/stock/load", {{"slot", 1}, {"kind", "ration"}, {"file", a}});
  ASSERT_TRUE(env["ok"].get<bool>()) << env.dump();
  EXPECT_EQ(env["data"]["status"], "Ration 1 is now Starter.");
  const model::CurrentRation& cur = *model::ModelOf(*app_->d, 1, 1)->Current;
  EXPECT_EQ(cur.Source, "Formulation Store");
  EXPECT_EQ(cur.Date, "15-03-2025 10-00-00 AM");
  EXPECT_EQ(cur.Rows.size(), 2u);

  // Without weights nothing is consumed and there are no batches.
  json v = ok("GET", "/api/stock");
  EXPECT_FALSE(v.contains("totalBatches"));
  EXPECT_EQ(row(v["rows"], 1)->at("daily"), 0);
  EXPECT_FALSE(row(v["rows"], 1)->contains("days"));

  for (auto [field, value] : {std::pair{"batch", "1000"}, {"bag", "50"}, {"production", "400"}, {"days", "30"}})
    EXPECT_TRUE(edit("setting", field, 0, 0, value)["ok"].get<bool>()) << field;
  EXPECT_EQ(edit("share", "", 1, 0, "50")["data"]["status"], "Share of Ration 1 is now 50.");
  env = edit("stock", "", 0, 1, "1250");
  EXPECT_EQ(env["data"]["status"], "Stock of " + ingName(*app_->d, 1) + " is now 1250.");
  v = env["data"];
  EXPECT_EQ(v["totalBatches"], 20);  // 400 bags of 50 kg in batches of 1000 kg
  EXPECT_EQ(v["demandHead"], "FOR 30 DAYS");
  EXPECT_EQ(v["slots"][0]["batches"], 10);
  EXPECT_EQ(v["slots"][0]["label"], "Broiler Starter  BRS-01");
  // Maize: 600 kg a batch, 10 batches a day.
  const json& maize = *row(v["rows"], 1);
  EXPECT_EQ(maize["daily"], 6000);
  EXPECT_EQ(maize["stock"], 1250);
  EXPECT_NEAR(maize["days"].get<double>(), 1250.0 / 6000, 1e-12);
  EXPECT_EQ(maize["demand"], 6000 * 30 - 1250);
  EXPECT_EQ(maize["need"], 180000);
  // A blank stock removes it.
  EXPECT_EQ(edit("stock", "", 0, 1, " ")["data"]["status"], "Stock of " + ingName(*app_->d, 1) + " is now blank.");
  EXPECT_FALSE(model::PlantInUse(*app_->d).Stock.Stock.contains(1));

  json p = ok("GET", "/api/stock/print");
  ASSERT_EQ(p["rows"].size(), 2u);
  EXPECT_EQ(p["demandHead"], "FOR 30 DAYS");

  // Removing the ration clears the share too.
  EXPECT_EQ(ok("POST", "/api/stock/remove", {{"slot", 1}})["status"], "Ration 1 removed.");
  EXPECT_FALSE(model::ModelOf(*app_->d, 1, 1)->Share.has_value());
  EXPECT_TRUE(ok("GET", "/api/stock/print")["rows"].empty());
}

TEST_F(StockTest, Refusals) {
  struct Case {
    std::string target, field;
    int slot, code;
    std::string value, want;
  } cases[] = {
      {"share", "", 1, 0, "lots", "Only Numbers Allowed"},
      {"share", "", 99, 0, "5", "This formula model is not in use."},
      {"stock", "", 0, 9999, "5", "Please select an ingredient."},
      {"setting", "colour", 0, 0, "5", "This box cannot be typed."},
      {"other", "", 0, 0, "5", "This box cannot be typed."},
  };
  for (const Case& c : cases) EXPECT_EQ(edit(c.target, c.field, c.slot, c.code, c.value)["message"], c.want);
  EXPECT_EQ(refused("POST", "/api/stock/load", {{"slot", 99}, {"file", "x.xlsx"}}),
            "This formula model is not in use.");
  EXPECT_EQ(refused("POST", "/api/stock/load", {{"slot", 1}, {"file", "../x.xlsx"}}),
            "The name of the selected ration file is not valid.");
  EXPECT_EQ(refused("POST", "/api/stock/load", {{"slot", 1}, {"file", "gone.xlsx"}}),
            "File is Moved/Deleted or Not Compatible");
  EXPECT_EQ(refused("POST", "/api/stock/cfp", {{"field", "rate"}, {"value", "1"}}), "This box cannot be typed.");
  app_->d->Settings.FeedStore = "";
  EXPECT_EQ(refused("POST", "/api/stock/load", {{"slot", 1}, {"file", "x.xlsx"}}),
            "Please Set a Feed Store Folder First");
}

// The projection counts only the models with a current ration; the view and
// the print say how much of the production that is and what is left out.
TEST_F(StockTest, CoverageOfThePlan) {
  const std::string none;
  struct Case {
    std::string name;
    std::optional<double> shares[3];  // of Broiler Starter, Grower and Finisher
    bool ration[3];
    double coverage, total;
    std::string warning;  // empty: none
  } cases[] = {
      {"finisher without ration",
       {20, 45, 35},
       {true, true, false},
       65,
       100,
       "The projection covers only 65 % of the production: Broiler Finisher (35 %) has no current ration."},
      {"all covered", {20, 45, 35}, {true, true, true}, 100, 100, none},
      {"no rations",
       {20, 45, 35},
       {false, false, false},
       0,
       100,
       "The projection covers only 0 % of the production: Broiler Starter (20 %), Broiler Grower (45 %) and Broiler "
       "Finisher (35 %) have no current ration."},
      {"shares short",
       {20, 45, {}},
       {true, true, false},
       65,
       65,
       "The projection covers only 65 % of the production: the shares of the formula models total 65 %."},
      {"shares over",
       {60, 45, 35},
       {true, true, false},
       105,
       140,
       "The projection covers 105 % of the production: Broiler Finisher (35 %) has no current ration; the shares of "
       "the formula models total 140 %."},
      {"thirds", {33.333, 33.333, 33.333}, {true, true, true}, 100, 100, none},
      {"a model without share", {50, 50, 0}, {true, true, false}, 100, 100, none},
  };
  model::Plant& plant = model::PlantInUse(*app_->d);
  plant.Stock = {.Production = 1000, .Days = 10, .Batch = 2000, .Bag = 50};
  for (const Case& c : cases) {
    for (int k = 0; k < 3; ++k) {
      model::Model& m = *model::ModelOf(*app_->d, 1, k + 1);
      m.Share = c.shares[k];
      m.Current.reset();
      if (c.ration[k]) m.Current = model::CurrentRation{.File = m.Name + ".xlsx", .Rows = {{1, 50}}};
    }
    json v = ok("GET", "/api/stock");
    EXPECT_NEAR(v["coverage"].get<double>(), c.coverage, 1e-9) << c.name;
    EXPECT_NEAR(v["shares"].get<double>(), c.total, 1e-9) << c.name;
    EXPECT_EQ(v.value("warning", none), c.warning) << c.name;
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(v["slots"][k]["current"], c.ration[k]) << c.name << " " << k;
      EXPECT_EQ(v["slots"][k]["share"], c.shares[k] ? json(*c.shares[k]) : json(nullptr)) << c.name << " " << k;
    }
    // Maize, 50 % of each counted ration: 25 batches a day share by share.
    double daily = 0;
    for (int k = 0; k < 3; ++k)
      if (c.ration[k]) daily += c.shares[k].value_or(0) * 25 / 100 * 1000;
    EXPECT_NEAR(row(v["rows"], 1)->at("daily").get<double>(), daily, 1e-6) << c.name;

    // The print states the plan it rests on.
    json p = ok("GET", "/api/stock/print");
    EXPECT_EQ(p["slots"], v["slots"]) << c.name;
    EXPECT_EQ(p["coverage"], v["coverage"]) << c.name;
    EXPECT_EQ(p.value("warning", none), c.warning) << c.name;
    EXPECT_EQ(p["totalBatches"], 25) << c.name;
    EXPECT_EQ(p["production"], 1000) << c.name;
  }
}

TEST_F(StockTest, CurrentFormulationsPrint) {
  call("POST", "/api/stock/load", {{"slot", 1}, {"file", ration("Starter", 1, {{1, 60}, {9, 40}})}});
  call("POST", "/api/stock/load", {{"slot", 2}, {"file", ration("Grower", 2, {{9, 30}, {1, 70}, {2, 0}})}});
  EXPECT_EQ(ok("POST", "/api/stock/cfp", {{"field", "batch"}, {"value", "2000"}})["batch"], 2000);
  json p = ok("POST", "/api/stock/cfpprint", {{"slots", {2}}});
  ASSERT_EQ(p["cols"].size(), 1u);
  EXPECT_EQ(p["cols"][0],
            (json{{"slot", 2}, {"code", "BRG-02"}, {"date", "15-03-2025"}, {"time", "10-00-00 AM"}, {"batch", 2000}}));
  // Maize (60 + 70) before soybean meal (40 + 30); code 2 has no rate above 0.
  ASSERT_EQ(p["rows"].size(), 2u);
  EXPECT_EQ(p["rows"][0]["code"], 1);
  EXPECT_EQ(p["rows"][0]["vals"], json::array({1400}));
  EXPECT_EQ(p["rows"][1]["code"], 9);
}

}  // namespace
}  // namespace zarn::server
