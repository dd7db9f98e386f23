#include "server/api_comparison.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "model/plants.h"
#include "model/prices.h"
#include "server/api_formulation.h"
#include "server/formulation_fixture.h"
#include "store/analysis_doc.h"
#include "store/ration_doc.h"
#include "store/sheet_cells.h"
#include "xlsx/reader.h"

namespace zarn::server {
namespace {

namespace fs = std::filesystem;
using fixture::json;

// The comparison against the starter data, with saved rations in a Feed Store
// folder. Plant 1 gets an output GST of 10 % without freight or discount
// settings; its model 1 has a freight (cost figure 17) of 100 and no discount.
class ComparisonTest : public fixture::FormulationTest {
 protected:
  void SetUp() override {
    FormulationTest::SetUp();
    store_ = dir_ / "FEED STORE";
    fs::create_directories(store_);
    model::Data& d = *app_->d;
    d.Settings.FeedStore = store_.string();
    model::Own(d).GST = model::GSTSettings{.OutputPct = 10};
    model::Own(d).CompBatch.reset();  // the defaults: 1000 and 50 kg
    model::Own(d).CompBag.reset();
    model::Model& m = *model::ModelOf(d, 1, 1);
    m.Cost[16] = 100;
    m.Cost[21] = std::nullopt;
  }

  // A saved ration of model slot: the ingredients (code, ir), nutrients, a
  // market rate of 4000 and an overhead with output GST of 500.
  std::string ration(const std::string& name, int slot, std::vector<std::pair<int, double>> ings,
                     std::vector<int> nuts) {
    store::Doc doc{.Plant = "Plant",
                   .Name = name,
                   .Date = "15-03-2025 10-00-00 AM",
                   .Tag = "P1R" + std::to_string(slot),
                   .Batch = 2000,
                   .Bag = 50};
    for (auto [code, ir] : ings) doc.Ings.push_back(store::Ing{.Code = code, .Name = "stored", .IR = ir});
    for (int code : nuts) doc.Nuts.push_back(store::Nut{.Code = code, .Name = "stored", .Value = 999});
    doc.Market = 4000;
    doc.FOH = 500;
    const std::string file = store::FileName(doc);
    EXPECT_TRUE(store::Write((store_ / fs::u8path(file)).string(), doc, "Rs"));
    return file;
  }
  json load(int n, const std::string& file, const std::string& kind = "ration") {
    return call("POST", "/api/comparison/load", {{"n", n}, {"kind", kind}, {"file", file}});
  }
  json edit(const std::string& field, int n, int index, const std::string& value) {
    return call("POST", "/api/comparison/edit", {{"field", field}, {"n", n}, {"index", index}, {"value", value}});
  }
  double rate(std::int64_t code) { return *model::RatePerKg(*app_->d, code); }

  fs::path store_;
};

TEST_F(ComparisonTest, PlacesAreChosenUnloadedAndRefused) {
  const std::string a = ration("Starter", 1, {{1, 60}, {9, 40}}, {4, 6});
  json s = ok("POST", "/api/comparison/start");
  EXPECT_EQ(s["ready"], 0);
  EXPECT_EQ(s["rations"].size(), 3u);
  for (int n : {0, 4}) {
    EXPECT_EQ(load(n, a)["message"], "Unknown ration");
    EXPECT_EQ(refused("POST", "/api/comparison/unload", {{"n", n}}), "Unknown ration");
  }
  EXPECT_EQ(load(1, "../" + a)["message"], "The name of the selected ration file is not valid.");
  EXPECT_EQ(load(1, "")["message"], "Please select a ration first.");
  EXPECT_EQ(load(1, "gone.xlsx")["message"], "File is Moved/Deleted or Not Compatible");
  EXPECT_EQ(load(1, a, "analysis")["message"], "Please Select a ZARN Compatible File");
  const std::string other = ration("Other", 1, {{1, 100}}, {});
  fs::rename(store_ / fs::u8path(other), store_ / "Other»»15-03-2025»P2R1.xlsx");
  EXPECT_EQ(load(1, "Other»»15-03-2025»P2R1.xlsx")["message"].get<std::string>().substr(0, 27),
            "This ration belongs to plan");

  s = load(2, a)["data"];
  EXPECT_EQ(s["ready"], 1);
  EXPECT_EQ(s["rations"][1], (json{{"loaded", true},
                                   {"kind", "ration"},
                                   {"name", "Starter"},
                                   {"remarks", ""},
                                   {"date", "15-03-2025 10-00-00 AM"}}));
  s = ok("POST", "/api/comparison/unload", {{"n", 2}});
  EXPECT_EQ(s["ready"], 0);
  // Unloaded, its contents stay, and the view still lists them.
  EXPECT_TRUE(ok("GET", "/api/comparison/view")["rations"][1]["shown"].get<bool>());
  EXPECT_EQ(ok("POST", "/api/comparison/start")["rations"][1]["loaded"], false);
  EXPECT_FALSE(ok("GET", "/api/comparison/view")["rations"][1]["shown"].get<bool>());
}

TEST_F(ComparisonTest, ViewAtTodaysPricesAndValues) {
  const std::string a = ration("Starter", 1, {{1, 60}, {9, 40}}, {4, 6});
  const std::string b = ration("Grower", 2, {{2, 0}, {1, 70}, {9, 30}}, {6, 7});
  load(1, a);
  load(2, b);
  json v = ok("GET", "/api/comparison/view");
  EXPECT_EQ(v["batch"], 1000);
  EXPECT_EQ(v["bag"], 50);
  const json& r1 = v["rations"][0];
  EXPECT_TRUE(r1["shown"].get<bool>());
  EXPECT_EQ(r1["totalIR"], 100);
  EXPECT_EQ(r1["totalWeight"], 1000);
  const double material = (rate(1) * 60 + rate(9) * 40) * 50 / 100;
  EXPECT_NEAR(r1["material"].get<double>(), material, 1e-6);
  // The stored overhead includes the GST of the stored market rate: unchanged
  // price, unchanged overhead.
  EXPECT_NEAR(r1["foh"].get<double>(), 500, 1e-9);
  EXPECT_NEAR(r1["margin"].get<double>(), 4000 - 500 - material, 1e-6);
  EXPECT_FALSE(v["rations"][2]["shown"].get<bool>());
  EXPECT_TRUE(v["rations"][2]["foh"].is_null());

  // The used ingredients first, each group in order of first appearance.
  ASSERT_EQ(v["ings"].size(), 3u);
  EXPECT_EQ(v["ings"][0]["code"], 1);
  EXPECT_EQ(v["ings"][1]["code"], 9);
  EXPECT_EQ(v["ings"][2]["code"], 2);
  EXPECT_FALSE(v["ings"][2]["used"].get<bool>());
  EXPECT_TRUE(v["ings"][2]["r"][0].is_null());
  EXPECT_EQ(v["ings"][0]["r"][1]["index"], 1);
  EXPECT_EQ(v["ings"][0]["r"][1]["ir"], 70);

  // The nutrients are the last loaded file's, valued from today's profile.
  ASSERT_EQ(v["nuts"].size(), 2u);
  EXPECT_EQ(v["nuts"][0]["code"], 6);
  EXPECT_NE(v["nuts"][0]["v"][0], 999);
  EXPECT_TRUE(v["nuts"][0]["v"][2].is_null());

  // A place whose rates are all cleared is no longer shown; its ingredients
  // leave the list unless another shown place has them.
  for (int i : {0, 1, 2}) EXPECT_TRUE(edit("ir", 2, i, "")["ok"].get<bool>());
  v = ok("GET", "/api/comparison/view");
  EXPECT_FALSE(v["rations"][1]["shown"].get<bool>());
  ASSERT_EQ(v["ings"].size(), 2u);
  EXPECT_TRUE(v["ings"][0]["r"][1].is_null());
}

TEST_F(ComparisonTest, TypedValues) {
  load(1, ration("Starter", 1, {{1, 60}, {9, 40}}, {4}));
  struct Case {
    std::string field;
    int n, index;
    std::string value, want;  // the status, or the refusal
    bool ok;
  } cases[] = {
      {"price", 1, 0, "1250", "Price of Ration 1 is now 1250.", true},
      {"price", 1, 0, " ", "Price of Ration 1 cleared.", true},
      {"price", 1, 0, "-1", "Type the price of Ration 1 as a number (or leave it empty).", false},
      {"price", 1, 0, "cheap", "Type the price of Ration 1 as a number (or leave it empty).", false},
      {"price", 4, 0, "1", "Unknown ration", false},
      {"ir", 1, 1, "35", "IR % of " + ingName(*app_->d, 9) + " in Ration 1 is now 35.", true},
      {"ir", 1, 1, "", "IR % of " + ingName(*app_->d, 9) + " in Ration 1 cleared.", true},
      {"ir", 1, 2, "5", "This ingredient is not in Ration 1.", false},
      {"ir", 1, -1, "5", "This ingredient is not in Ration 1.", false},
      {"ir", 1, 0, "100.5", "Type an IR % from 0 to 100 (or leave it empty).", false},
      {"ir", 0, 0, "5", "Unknown ration", false},
      {"batch", 0, 0, "2000", "Batch Weight is now 2000 Kg.", true},
      {"bag", 0, 0, "0", "Type a weight above zero (Kg) for Bag Weight.", false},
      {"bag", 0, 0, "", "Type a weight above zero (Kg) for Bag Weight.", false},
      {"bag", 0, 0, "25", "Bag Weight is now 25 Kg.", true},
      {"name", 1, 0, "x", "This cell cannot be typed.", false},
  };
  for (const Case& c : cases) {
    json env = edit(c.field, c.n, c.index, c.value);
    ASSERT_EQ(env["ok"].get<bool>(), c.ok) << c.field << " " << c.value << ": " << env.dump();
    EXPECT_EQ(c.ok ? env["data"]["status"] : env["message"], c.want) << c.field << " " << c.value;
  }
  EXPECT_EQ(model::Own(*app_->d).CompBatch, 2000);
  EXPECT_EQ(model::Own(*app_->d).CompBag, 25);
  json v = ok("GET", "/api/comparison/view");
  EXPECT_EQ(v["batch"], 2000);
  EXPECT_EQ(v["rations"][0]["totalIR"], 60);
  // Without a price the overhead shows and the margin is negative.
  EXPECT_TRUE(v["rations"][0]["price"].is_null());
  EXPECT_LT(v["rations"][0]["margin"].get<double>(), 0);
}

TEST_F(ComparisonTest, OutputGSTIsThePlacesOwnNotTheOpenFormulations) {
  load(1, ration("Starter", 1, {{1, 60}, {9, 40}}, {4}));
  const double before = ok("GET", "/api/comparison/view")["rations"][0]["foh"];
  // A formulation of another model with a large freight is opened.
  open(2);
  app_->work->Cost[16] = 900;
  app_->work->Cost[21] = 300;
  EXPECT_DOUBLE_EQ(ok("GET", "/api/comparison/view")["rations"][0]["foh"].get<double>(), before);
  // A new price: the GST follows it with the freight of model 1 (100).
  json v = edit("price", 1, 0, "5100")["data"];
  EXPECT_NEAR(v["rations"][0]["foh"].get<double>() - before, (5000.0 - 3900.0) / 1.1 * 0.1, 1e-9);

  // Settings win over the model's figures; a discount percentage is of the price.
  model::Own(*app_->d).GST = model::GSTSettings{.Discount = 10, .Freight = 0, .OutputPct = 10};
  CompRation r{.Slot = 1};
  EXPECT_NEAR(compOutputGST(*app_->d, r, 1100), (1100 - 110) / 1.1 * 0.1, 1e-9);
  r.Slot = 0;  // an analysis: no model, no freight
  model::Own(*app_->d).GST = model::GSTSettings{.OutputPct = 10};
  EXPECT_NEAR(compOutputGST(*app_->d, r, 1100), 100, 1e-9);
}

// One ration, one total cost per bag: the dashboard, the costing window, the
// print, Formula Models (with the ration's material cost) and the comparison
// of the saved ration at today's list agree; so do the slot numbers of the
// costing window and the model's captions. The model has a discount of 50,
// which comes off the selling price and is no part of the total.
TEST_F(ComparisonTest, OneTotalCostPerBagOnEveryScreen) {
  model::Model& m = *model::ModelOf(*app_->d, 1, 1);
  m.Cost[21] = 50;
  open(1);
  const json view = ok("POST", "/api/formulation/formulate")["view"];
  ASSERT_TRUE(view["formulated"].get<bool>());
  const double material = view["costing"]["material"];
  double factory = 0, admin = 0;
  for (std::size_t k = 0; k < 11; ++k) factory += m.Cost[k].value_or(0);
  for (std::size_t k = 11; k < 21; ++k) admin += m.Cost[k].value_or(0);
  const double total = material + factory + admin;

  const json costing = ok("GET", "/api/formulation/tool?name=costing");
  const json print = ok("GET", "/api/formulation/print");
  const json models = ok("GET", "/api/models");
  const json cost = ok("GET", "/api/models/cost?slot=1");
  const std::string file = ok("POST", "/api/formulation/save", {{"stay", true}})["file"];
  auto sheet = store::cells::namedSheet((store_ / fs::u8path(file)).string(), "Formula");
  ASSERT_TRUE(sheet.has_value());
  load(1, file);
  const json compared = ok("GET", "/api/comparison/view")["rations"][0];
  EXPECT_FALSE(compared["repriced"].get<bool>()) << "saved at today's prices";
  EXPECT_EQ(compared["savedList"], view["context"]["priceList"]);

  struct Case {
    const char* where;
    double got, want;
  } cases[] = {
      {"dashboard total", view["costing"]["total"], total},
      {"dashboard overheads", view["costing"]["overheads"], factory + admin},
      {"dashboard discount", view["costing"]["discount"], 50},
      {"costing window total", costing["totalCost"]["amount"], total},
      {"costing window admin & selling", costing["adminTotal"]["amount"], admin},
      {"costing window discount", costing["sales"][1]["amount"], 50},
      {"print total", print["tiles"]["total"], total},
      {"print table total", print["costTable"][27]["amount"], total},
      {"formula models: material + per bag", material + cost["perBag"].get<double>(), total},
      {"formula models admin & selling", cost["admin"], admin},
      {"formula models discount", cost["discount"], 50},
      {"saved ration's costing table", xlsx::At(*sheet, "V34").Num, total},
      {"comparison total", compared["total"], total},
      {"comparison overheads", compared["overheads"], factory + admin},
      // The savings take the discount and the output GST off the margin.
      {"dashboard savings", view["costing"]["savings"], costing["savings"]["amount"]},
      {"comparison savings", compared["margin"], view["costing"]["savings"]},
      {"margin less output GST",
       costing["margin"]["amount"].get<double>() - costing["outputGST"]["amount"].get<double>(),
       view["costing"]["savings"]},
  };
  for (const Case& c : cases) EXPECT_NEAR(c.got, c.want, 1e-6) << c.where;
  EXPECT_GT(costing["outputGST"]["amount"].get<double>(), 0) << "the fixture's output GST of 10 %";

  // The numbers of the cost slots are the captions' numbers.
  const auto number = [&](int place) { return models["captions"][place].get<std::string>().substr(0, 4); };
  EXPECT_EQ(costing["foh"][0]["no"], number(0));
  EXPECT_EQ(costing["foh"][10]["no"], number(10));
  EXPECT_EQ(costing["admin"][0]["no"], number(11));
  EXPECT_EQ(costing["sales"][1]["no"], number(21));

  // Today's list prices one of the ration's ingredients anew: the comparison
  // says so and costs it at today's price; a price gone leaves no total.
  const std::int64_t code = view["ings"][0]["code"];
  model::PriceList& list =
      *std::ranges::find_if(model::PlantInUse(*app_->d).PriceLists, [](const model::PriceList& l) { return l.InUse; });
  list.Prices[code] *= 2;
  json r = ok("GET", "/api/comparison/view")["rations"][0];
  EXPECT_TRUE(r["repriced"].get<bool>());
  EXPECT_GT(r["total"].get<double>(), total);
  list.Prices.erase(code);
  r = ok("GET", "/api/comparison/view")["rations"][0];
  EXPECT_EQ(r["missing"], json::array({ingName(*app_->d, code)}));
  EXPECT_TRUE(r["total"].is_null());
  EXPECT_TRUE(r["margin"].is_null());
}

TEST_F(ComparisonTest, NutrientChoice) {
  load(1, ration("Starter", 1, {{1, 100}}, {4, 6}));
  json c = ok("GET", "/api/comparison/nutrients");
  ASSERT_EQ(c["chosen"].size(), 2u);
  EXPECT_EQ(c["chosen"][1]["code"], 6);
  EXPECT_EQ(refused("POST", "/api/comparison/nutrients", {{"code", 6}, {"on", true}}),
            "This Nutrient is Already Selected");
  EXPECT_EQ(refused("POST", "/api/comparison/nutrients", {{"code", 9999}, {"on", true}}), "Please select a nutrient");
  c = ok("POST", "/api/comparison/nutrients", {{"code", 7}, {"on", true}});
  EXPECT_EQ(c["chosen"].size(), 3u);
  c = ok("POST", "/api/comparison/nutrients", {{"code", 4}, {"on", false}});
  ASSERT_EQ(c["chosen"].size(), 2u);
  EXPECT_EQ(c["chosen"][0]["code"], 6);
  EXPECT_EQ(ok("GET", "/api/comparison/view")["nuts"].size(), 2u);
}

}  // namespace
}  // namespace zarn::server
