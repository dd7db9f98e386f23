#include "server/api_tools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "formula/costing.h"
#include "formula/work.h"
#include "model/plants.h"
#include "model/prices.h"
#include "server/api_formulation.h"
#include "server/formulation_fixture.h"
#include "store/sheet_cells.h"
#include "xlsx/reader.h"

namespace zarn::server {
namespace {

using fixture::FormulationTest;
using nlohmann::json;

TEST(FmtFix, NumberTexts) {
  struct Case {
    int n;
    double x;
    const char* want;
  } cases[] = {
      {4, std::numeric_limits<double>::quiet_NaN(), "#DIV/0!"},
      {4, -std::numeric_limits<double>::infinity(), "#DIV/0!"},
      {4, 1.23456, "1.2346"},
      {2, 1.005, "1.01"},  // half away from zero on the decimal form
      {0, 2.5, "3"},
      {0, -2.5, "-3"},
      {4, -0.00001, "0.0000"},  // no negative zero
      {4, 0, "0.0000"},
      {3, 999999999999999.0, "999999999999999.000"},
      // From 1e15 on: 15 significant digits, then zeros.
      {4, 1e15, "1000000000000000.0000"},
      {2, -1.2345678901234567e16, "-12345678901234600.00"},
      {0, 3e20, "300000000000000000000"},
  };
  for (const Case& c : cases) EXPECT_EQ(fmtFix(c.n, c.x), c.want) << c.x;
}

// The tool windows against the starter data.
class ToolsTest : public FormulationTest {
 protected:
  json tool(const std::string& name) { return ok("GET", "/api/formulation/tool?name=" + name); }
  std::string refusedTool(const std::string& name) { return refused("GET", "/api/formulation/tool?name=" + name); }
  json formulated(int slot = 1) {
    open(slot);
    json f = ok("POST", "/api/formulation/formulate");
    EXPECT_EQ(f["feasible"], true);
    return f["view"];
  }
  // Sets the inclusion rates by hand: the first ingredient gets total, the
  // others none, so that the total is exactly what a test needs.
  void totalIR(double total) {
    auto& ings = app_->work->Ings;
    for (auto& g : ings) g.IR.reset();
    ings[0].IR = total;
  }
  std::string dataBytes() {
    std::ifstream in(dataPath(), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

TEST_F(ToolsTest, WindowsOpenOnlyWhenTheyApply) {
  EXPECT_EQ(refusedTool("costing"), "Please select a formula model first");
  open();
  // Before any formulation.
  EXPECT_TRUE(tool("costing").is_object());
  EXPECT_TRUE(tool("profile").is_object());
  EXPECT_EQ(refusedTool("previous"), "Not Available");
  EXPECT_EQ(refusedTool("matrix"), "Not Available");
  EXPECT_EQ(refusedTool("shadow"), "Shadow Prices are not Available");
  EXPECT_EQ(refusedTool("gst"), "Not Available");
  EXPECT_EQ(refusedTool("xyz"), "Unknown window");
  EXPECT_EQ(refusedTool(""), "Unknown window");

  // The edges of the inclusion rates' total.
  struct Case {
    const char* name;
    double total;
    bool opens;
  } cases[] = {{"matrix", 90, false}, {"matrix", 90.01, true}, {"gst", 94.9, false}, {"gst", 95, true}};
  for (const Case& c : cases) {
    totalIR(c.total);
    if (c.opens)
      EXPECT_TRUE(tool(c.name).is_object()) << c.name << " " << c.total;
    else
      EXPECT_EQ(refusedTool(c.name), "Not Available") << c.name << " " << c.total;
  }
}

TEST_F(ToolsTest, CostingWindow) {
  json view = formulated();
  json c = tool("costing");
  const double m = view["costing"]["material"], p = view["market"];
  EXPECT_EQ(c["name"], view["name"]);
  // Cost slots carry their numbers as the formula models list them; totals none.
  EXPECT_EQ(c["material"]["no"], "");
  EXPECT_DOUBLE_EQ(c["material"]["amount"].get<double>(), m);
  EXPECT_DOUBLE_EQ(c["material"]["pct"].get<double>(), m / p);
  ASSERT_EQ(c["foh"].size(), 11u);
  EXPECT_EQ(c["foh"][0]["no"], "1.01");
  EXPECT_EQ(c["foh"][10]["name"], "Misc Expenses");
  ASSERT_EQ(c["admin"].size(), 10u);
  EXPECT_EQ(c["admin"][9]["no"], "2.10");
  EXPECT_EQ(c["sales"][1]["no"], "2.11");
  double foh = 0, admin = 0;
  for (const json& l : c["foh"]) foh += l["amount"].is_null() ? 0 : l["amount"].get<double>();
  for (const json& l : c["admin"]) admin += l["amount"].is_null() ? 0 : l["amount"].get<double>();
  EXPECT_NEAR(c["fohTotal"]["amount"].get<double>(), foh, 1e-9);
  EXPECT_NEAR(c["adminTotal"]["amount"].get<double>(), admin, 1e-9);
  const double total = m + foh + admin;
  EXPECT_NEAR(c["totalCost"]["amount"].get<double>(), total, 1e-9);
  ASSERT_EQ(c["sales"].size(), 4u);
  const double d = c["sales"][1]["amount"].is_null() ? 0 : c["sales"][1]["amount"].get<double>();
  EXPECT_NEAR(c["sales"][2]["amount"].get<double>(), p - d, 1e-9);
  EXPECT_TRUE(c["sales"][2]["pct"].is_null());
  EXPECT_NEAR(c["margin"]["amount"].get<double>(), p - d - total, 1e-9);
  EXPECT_EQ(c["quality"].size(), 3u);
  EXPECT_EQ(c["currency"], view["currency"]);
  // The list in use is costed with the work's own rates.
  ASSERT_FALSE(c["compare"].empty());
  for (const json& row : c["compare"])
    if (row["list"] == view["context"]["priceList"]) {
      EXPECT_NEAR(row["cost"].get<double>(), m, 1e-9);
    }

  // A slot set to 0 has a share of 0, an absent one none; without a market
  // price there are no shares and the margin is -T - D.
  app_->work->Cost[0] = 0.0;
  app_->work->Cost[1].reset();
  c = tool("costing");
  EXPECT_EQ(c["foh"][0]["amount"], 0.0);
  EXPECT_EQ(c["foh"][0]["pct"], 0.0);
  EXPECT_TRUE(c["foh"][1]["amount"].is_null());
  EXPECT_TRUE(c["foh"][1]["pct"].is_null());
  app_->work->Market.reset();
  c = tool("costing");
  const double t = c["totalCost"]["amount"];
  EXPECT_NEAR(c["margin"]["amount"].get<double>(), -t - d, 1e-9);
  for (const char* key : {"material", "fohTotal", "adminTotal", "totalCost", "margin"})
    EXPECT_TRUE(c[key]["pct"].is_null()) << key;
  for (const char* key : {"foh", "admin", "total", "sales"})
    for (const json& l : c[key]) EXPECT_TRUE(l["pct"].is_null()) << key << " " << l["name"];
}

TEST_F(ToolsTest, PreviousRationAndRename) {
  json view = formulated();
  json prev = tool("previous");
  EXPECT_EQ(prev["name"], view["name"]);
  ASSERT_FALSE(prev["rows"].empty());
  int count = 0;
  for (const json& r : prev["rows"]) {
    // The ration before the first formulation had no rates.
    EXPECT_TRUE(r["old"].is_null());
    if (!r["new"].is_null()) {
      ++count;
      EXPECT_NEAR(r["change"].get<double>(), r["new"].get<double>(), 1e-12);
      EXPECT_NEAR(std::round(r["new"].get<double>() * 1e4) / 1e4, r["new"].get<double>(), 1e-12);
    } else {
      EXPECT_TRUE(r["change"].is_null());
    }
  }
  EXPECT_EQ(prev["count"], count);
  EXPECT_GT(count, 0);
  // Formulated again unchanged: nothing moved.
  ok("POST", "/api/formulation/formulate");
  json same = tool("previous");
  for (const json& r : same["rows"]) EXPECT_TRUE(r["change"].is_null()) << r.dump();
  edit("setup", 0, "name", "Renamed");
  EXPECT_EQ(refusedTool("previous"), "Not Available");
}

TEST_F(ToolsTest, MatrixAndProfile) {
  json view = formulated();
  json mx = tool("matrix");
  ASSERT_EQ(mx["ings"].size(), view["ings"].size());
  ASSERT_EQ(mx["nuts"].size(), view["nuts"].size());
  // Nutrients in the screen's (display) order, with the ration's values.
  for (std::size_t i = 0; i < mx["nuts"].size(); ++i) {
    EXPECT_EQ(mx["nuts"][i]["code"], view["nuts"][i]["code"]);
    EXPECT_NEAR(mx["nuts"][i]["value"].get<double>(), view["nuts"][i]["value"].get<double>(), 1e-9);
  }
  // Each value is the mean of the contents weighted by IR.
  ASSERT_EQ(mx["content"].size(), mx["ings"].size());
  for (std::size_t k = 0; k < mx["nuts"].size(); ++k) {
    double sum = 0;
    for (std::size_t i = 0; i < mx["ings"].size(); ++i) {
      ASSERT_EQ(mx["content"][i].size(), mx["nuts"].size());
      const json& ir = mx["ings"][i]["ir"];
      sum += mx["content"][i][k].get<double>() * (ir.is_null() ? 0 : ir.get<double>()) / 100;
    }
    EXPECT_NEAR(sum, mx["nuts"][k]["value"].get<double>(), 1e-9) << mx["nuts"][k]["name"];
  }

  // The profile lists every named nutrient, selected or not.
  const formula::Nut dropped = app_->work->Nuts.back();
  app_->work->Nuts.pop_back();
  json pr = tool("profile");
  EXPECT_NE(row(pr["rows"], static_cast<int>(dropped.Code)), nullptr);
  for (const json& n : view["nuts"]) {
    const json* r = row(pr["rows"], n["code"]);
    ASSERT_NE(r, nullptr) << n["name"];
    if (n["value"] == 0.0)
      EXPECT_TRUE((*r)["value"].is_null());
    else
      EXPECT_NEAR((*r)["value"].get<double>(), n["value"].get<double>(), 1e-9);
  }
  const json& print = pr["print"];
  EXPECT_EQ(print["ings"].size(), view["ings"].size());
  EXPECT_EQ(print["nuts"].size(), pr["rows"].size());
  for (std::size_t i = 1; i < print["nuts"].size(); ++i)
    EXPECT_LT(print["nuts"][i - 1]["code"].get<int>(), print["nuts"][i]["code"].get<int>());
  EXPECT_NEAR(print["totalIR"].get<double>(), 100, 0.15);
  EXPECT_EQ(print["head"]["name"], view["name"]);
}

TEST_F(ToolsTest, ShadowPricesAndCalculator) {
  json view = formulated();
  json s = tool("shadow");
  EXPECT_EQ(s["name"], view["name"]);
  const std::string currency = view["currency"];
  EXPECT_EQ(s["cost"], fmtFix(2, view["costing"]["material"].get<double>()) + " " + currency);
  for (const char* key : {"rejected", "maxRows", "minRows", "ranges", "nuts"}) EXPECT_TRUE(s[key].is_array()) << key;
  ASSERT_FALSE(s["ranges"].empty());
  for (const json& r : s["ranges"]) EXPECT_TRUE(r.contains("c")) << r.dump();
  ASSERT_FALSE(s["nuts"].empty());
  for (const json& n : s["nuts"]) {
    EXPECT_TRUE(n["name"].get<std::string>().ends_with(" Values"));
    // A side without a limit has no end: "∞", never a 31-digit number.
    for (const char* key : {"low", "high"}) {
      const std::string end = n[key];
      EXPECT_TRUE(end.size() < 16 || end == "∞" || end == "-∞") << n["name"] << " " << key << " " << end;
    }
  }

  auto calc = [&](const std::string& kind, int index, const std::string& value) {
    return call("POST", "/api/formulation/shadowcalc", {{"kind", kind}, {"index", index}, {"value", value}});
  };
  auto message = [](const json& env) { return env.value("message", env.dump()); };
  EXPECT_EQ(calc("nut", 0, "  ")["data"], json({{"none", true}}));
  EXPECT_EQ(message(calc("nut", 0, "abc")), "Only Numbers Allowed");
  EXPECT_EQ(message(calc("nut", 0, "1e400")), "Only Numbers Allowed");
  EXPECT_EQ(message(calc("nut", 999, "1")), "Please select a nutrient");
  EXPECT_EQ(message(calc("nut", -1, "1")), "Please select a nutrient");
  EXPECT_EQ(message(calc("max", 999, "1")), "Please select an ingredient");
  EXPECT_EQ(message(calc("min", 999, "1")), "Please select an ingredient");
  EXPECT_EQ(message(calc("xyz", 0, "1")), "Unknown list");
  EXPECT_EQ(message(calc("nut", 0, s["nuts"][0]["set"])), "No Change Found in Set Limit");

  // A limit moved a little within its range: the calculator's new cost is the
  // cost of the ration formulated with that limit.
  std::size_t k = s["nuts"].size();
  double largest = 0;
  for (std::size_t i = 0; i < s["nuts"].size(); ++i) {
    const double rate = std::stod(s["nuts"][i]["rate"].get<std::string>());
    if (s["nuts"][i]["property"] == "Min Limit" && rate > largest) k = i, largest = rate;
  }
  ASSERT_LT(k, s["nuts"].size()) << "a nutrient minimum holds the cost";
  const json& n = s["nuts"][k];
  const double set = std::stod(n["set"].get<std::string>());
  const double high = std::stod(n["high"].get<std::string>());
  const double moved = set + std::min(0.01, (high - set) / 2);
  char text[32];
  std::snprintf(text, sizeof text, "%.6f", moved);
  json a = calc("nut", static_cast<int>(k), text)["data"];
  EXPECT_EQ(a["old"], fmtFix(4, view["costing"]["material"].get<double>()));
  EXPECT_EQ(a["trend"], "up");
  std::string name = n["name"];
  name.resize(name.size() - std::string(" Values").size());
  int code = 0;
  for (const json& v : view["nuts"])
    if (v["name"] == name) code = v["code"];
  ASSERT_NE(code, 0) << name;
  edit("nut", code, "min", text);
  json again = ok("POST", "/api/formulation/formulate")["view"];
  EXPECT_NEAR(std::stod(a["new"].get<std::string>()), again["costing"]["material"].get<double>(), 2e-4);
  // A ration whose rates add up to 100.2 has no shadow prices.
  EXPECT_TRUE(tool("shadow").is_object());
  app_->work->Ings[0].IR = app_->work->Ings[0].IR.value_or(0) + 0.2;
  EXPECT_EQ(refusedTool("shadow"), "Shadow Prices are not Available");
  EXPECT_EQ(message(calc("nut", 0, "1")), "Shadow Prices are not Available");
}

// An ingredient held at a limit: each per cent past it saves "a" per bag, as
// the calculator says and a new formulation confirms.
TEST_F(ToolsTest, CalculatorOfAnIngredientLimit) {
  int tried = 0;
  for (int slot : {1, 2, 3}) {
    for (std::string kind : {"max", "min"}) {
      formulated(slot);
      json s = tool("shadow");
      if (s[kind + "Rows"].empty()) continue;
      SCOPED_TRACE(std::to_string(slot) + " " + kind);
      ++tried;
      const json r = s[kind + "Rows"][0];
      const double a = std::stod(r["a"].get<std::string>()), b = std::stod(r["b"].get<std::string>());
      // Past the limit: more of an ingredient held at its maximum, less of one held at its minimum.
      const double step = kind == "max" ? 0.1 : -0.1;
      char text[32];
      std::snprintf(text, sizeof text, "%.4f", b + step);
      json calc = ok("POST", "/api/formulation/shadowcalc", {{"kind", kind}, {"index", 0}, {"value", text}});
      EXPECT_EQ(calc["diff"], fmtFix(4, -a * 0.1));
      EXPECT_EQ(calc["trend"], "down");
      EXPECT_EQ(refused("POST", "/api/formulation/shadowcalc", {{"KIND", kind}, {"Index", 0}, {"value", r["b"]}}),
                "No Change Found in Set Limit");
      const double old = formula::materialCost(*app_->work);
      edit("ing", r["code"], kind, text);
      json again = ok("POST", "/api/formulation/formulate")["view"];
      EXPECT_NEAR(std::stod(calc["new"].get<std::string>()), again["costing"]["material"].get<double>(), 2e-4);
      EXPECT_NEAR(old - again["costing"]["material"].get<double>(), a * 0.1, 2e-4);
    }
  }
  EXPECT_GE(tried, 2) << "the starter rations hold ingredients at their limits";
}

// The dashboard's cost drivers are savings per bag, as the shadow prices say.
TEST_F(ToolsTest, CostDriversPerBag) {
  json view = formulated();
  const json* most = nullptr;
  for (const json& g : view["ings"])
    if (!g["ir"].is_null() && (!most || g["ir"] > (*most)["ir"])) most = &g;
  ASSERT_NE(most, nullptr);
  const int code = (*most)["code"];
  edit("ing", code, "max", fmtFix(0, (*most)["ir"].get<double>() - 5));
  std::map<double, double> saving;  // by bag weight
  for (double bag : {50.0, 25.0}) {
    edit("setup", 0, "bag", fmtFix(0, bag));
    view = ok("POST", "/api/formulation/formulate")["view"];
    ASSERT_FALSE(view["drivers"].empty());
    EXPECT_EQ(view["drivers"][0]["code"], code);
    json s = tool("shadow");
    const json* held = row(s["maxRows"], code);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(fmtFix(4, view["drivers"][0]["saving"].get<double>()), (*held)["a"]);
    saving[bag] = view["drivers"][0]["saving"];
  }
  EXPECT_NEAR(saving[25] * 2, saving[50], 1e-9);
}

TEST_F(ToolsTest, GSTViewAndItsSettings) {
  formulated();
  // The worked example: 3,000 with 17 % output GST and nothing deducted.
  for (auto& slot : app_->work->Cost) slot.reset();
  model::Own(*app_->d).GST = {};
  app_->work->Market = 3000.0;
  json g = ok("POST", "/api/formulation/gst", {{"field", "outputPct"}, {"value", "17"}});
  EXPECT_EQ(g["taken"], true);
  EXPECT_EQ(g["calc"]["netWO"], "2564.103");
  EXPECT_EQ(g["calc"]["output"], "435.897");
  EXPECT_EQ(g["calc"]["outputPct"], "17.000");
  EXPECT_EQ(g["calc"]["discount"], "");
  EXPECT_EQ(app_->d->Plants[0].Own->GST.OutputPct, 17.0);
  EXPECT_NE(dataBytes().find("\"outputPct\""), std::string::npos) << "saved";

  // The savings: seven lines, the last with its sign, as the engine's balance.
  ASSERT_EQ(g["savings"].size(), 7u);
  EXPECT_EQ(g["savings"][0]["name"], "Cost/Bag INC GST");
  EXPECT_EQ(g["savings"][6]["name"], "Savings");
  const formula::GSTBalance b = formula::Balance(*app_->d, *app_->work, app_->d->Plants[0].Own->GST);
  EXPECT_EQ(g["savings"][6]["value"], fmtFix(3, b.Savings));
  EXPECT_EQ(g["savings"][6]["sign"], b.Sign);
  EXPECT_EQ(g["totals"]["costBag"], fmtFix(3, b.CostGST));
  EXPECT_EQ(g["rows"].size(), b.Rows.size());
  EXPECT_EQ(g["print"]["rows"].size(), app_->work->Ings.size());
  ASSERT_EQ(g["print"]["calc"].size(), 10u);
  EXPECT_TRUE(g["print"]["calc"][1].is_null()) << "no discount percentage";

  // The market price is the work's only: nothing is written.
  const std::string before = dataBytes();
  g = ok("POST", "/api/formulation/gst", {{"field", "market"}, {"value", "3100"}});
  EXPECT_EQ(g["calc"]["market"], "3100.000");
  EXPECT_EQ(dataBytes(), before);

  struct Case {
    const char* field;
    const char* value;
    bool taken;
    std::optional<double> stored;
  } cases[] = {
      {"discount", "12,5", true, 12.5},        {"freight", "1e400", false, std::nullopt},
      {"miscAdd", "abc", false, std::nullopt}, {"miscLess", "20", true, 20.0},
      {"miscLess", "", true, std::nullopt},  // blank clears
  };
  for (const Case& c : cases) {
    json v = ok("POST", "/api/formulation/gst", {{"field", c.field}, {"value", c.value}});
    EXPECT_EQ(v["taken"], c.taken) << c.field << " " << c.value;
  }
  const model::GSTSettings& set = app_->d->Plants[0].Own->GST;
  EXPECT_EQ(set.Discount, 12.5);
  EXPECT_FALSE(set.Freight.has_value());
  EXPECT_FALSE(set.MiscAdd.has_value());
  EXPECT_FALSE(set.MiscLess.has_value());
  EXPECT_EQ(refused("POST", "/api/formulation/gst", {{"field", "xyz"}, {"value", "1"}}), "Unknown box");
}

TEST_F(ToolsTest, PrintDataAndChoice) {
  open();
  EXPECT_EQ(ok("GET", "/api/formulation/print"), json({{"empty", true}}));
  json view = ok("POST", "/api/formulation/formulate")["view"];
  json p = ok("GET", "/api/formulation/print");
  EXPECT_EQ(p["name"], view["name"]);
  EXPECT_EQ(p["ings"].size(), view["ings"].size());
  ASSERT_EQ(p["nuts"].size(), view["nuts"].size());
  for (std::size_t i = 0; i < p["nuts"].size(); ++i) EXPECT_EQ(p["nuts"][i]["code"], view["nuts"][i]["code"]);
  ASSERT_EQ(p["costTable"].size(), 32u);
  EXPECT_EQ(p["costTable"][0]["label"], "  Material Cost");
  EXPECT_EQ(p["costTable"][20]["label"], "EOBI & Social Security ");
  EXPECT_EQ(p["costTable"][31]["label"], "Net Margin per Bag");
  EXPECT_EQ(p["costTable"][31]["kind"], "margin");
  const double m = view["costing"]["material"], market = view["market"];
  EXPECT_NEAR(p["tiles"]["material"].get<double>(), m, 1e-9);
  EXPECT_NEAR(p["tiles"]["savings"].get<double>(), market - (p["tiles"]["foh"].get<double>() + m), 1e-9);
  EXPECT_NEAR(p["costKg"].get<double>(), m / view["bag"].get<double>(), 1e-9);
  EXPECT_TRUE(p.contains("shadow"));
  EXPECT_EQ(p["categories"], json({"Macro", "Micro", "Liquid"}));
  EXPECT_FALSE(p.contains("reformulated"));
  for (const json& i : p["ings"]) {
    if (i["ir"].is_null()) continue;
    EXPECT_NEAR(i["cost"].get<double>(),
                i["rate"].get<double>() * view["bag"].get<double>() * i["ir"].get<double>() / 100, 1e-9);
  }

  // No market price: no shares anywhere.
  edit("setup", 0, "market", "");
  json noMarket = ok("GET", "/api/formulation/print");
  for (const json& l : noMarket["costTable"]) EXPECT_TRUE(l["pct"].is_null()) << l["label"];

  // The total's window: 99.9 is not a ration to print, 100.15 is.
  totalIR(99.9);
  EXPECT_EQ(ok("GET", "/api/formulation/print"), json({{"empty", true}}));
  totalIR(100.15);
  EXPECT_FALSE(ok("GET", "/api/formulation/print").contains("empty"));

  // The choice replaces the last one; an area outside 0 to 3 becomes 0.
  json choice = {{"area", 7},          {"prodPct", true},           {"prodPellet", false}, {"costPct", true},
                 {"costTable", true},  {"nutRatios", true},         {"nutCosting", false}, {"nutLimits", true},
                 {"byCategory", true}, {"cats", {"Macro", "Other"}}};
  EXPECT_TRUE(ok("POST", "/api/formulation/printchoice", choice).is_null());
  const model::PrintChoice& c = app_->d->Settings.Print;
  EXPECT_EQ(c.Area, 0);
  EXPECT_TRUE(c.ProdPct && c.CostTable && c.NutLimits && c.ByCategory);
  EXPECT_FALSE(c.ProdPellet || c.NutCosting);
  EXPECT_EQ(static_cast<const std::vector<std::string>&>(c.Cats), (std::vector<std::string>{"Macro", "Other"}));
  json again = ok("GET", "/api/formulation/print");
  EXPECT_EQ(again["choice"]["cats"], json({"Macro", "Other"}));
  EXPECT_EQ(again["choice"]["area"], 0);
  choice["area"] = 2;
  ok("POST", "/api/formulation/printchoice", choice);
  EXPECT_EQ(app_->d->Settings.Print.Area, 2);
  choice["cats"] = "Macro";
  EXPECT_NE(call("POST", "/api/formulation/printchoice", choice).value("error", ""), "");
}

// A saved ration that was formulated again says so in its print data.
TEST_F(ToolsTest, PrintOfAReformulatedRation) {
  formulated();
  std::filesystem::path store = dir_ / "FEED STORE";
  std::filesystem::create_directories(store);
  app_->d->Settings.FeedStore = store.string();
  std::string file = ok("POST", "/api/formulation/save", {{"stay", true}})["file"];
  EXPECT_FALSE(ok("GET", "/api/formulation/print").contains("reformulated"));
  ok("POST", "/api/formulation/formulate");
  json p = ok("GET", "/api/formulation/print");
  EXPECT_EQ(p["reformulated"], true);
  EXPECT_EQ(p["file"], file);
}

// A price list without prices for some of the ration's ingredients is no
// cheaper for it: the costing window and the saved ration name those
// ingredients and give that list no cost and no saving. The starter's two
// quotes price only part of the mill's ingredients.
TEST_F(ToolsTest, ComparisonListsWithoutSomePricesNameThemAndGiveNoSaving) {
  formulated();
  std::filesystem::path store = dir_ / "FEED STORE";
  std::filesystem::create_directories(store);
  app_->d->Settings.FeedStore = store.string();
  const model::Data& d = *app_->d;
  const formula::Work& w = *app_->work;
  const std::string inUse = model::ListName(d);

  // What each ticked list lacks, from the data itself.
  struct Want {
    std::size_t place;
    std::string list;
    std::vector<std::string> missing;
  };
  std::vector<Want> want;
  const auto& lists = model::PlantInUse(d).PriceLists;
  for (std::size_t k = 0; k < 5 && k < lists.size(); ++k) {
    if (!lists[k].Compare) continue;
    Want c{k, std::string(model::Trim(lists[k].Name)), {}};
    for (const formula::Ing& g : w.Ings) {
      const bool own = c.list == inUse;
      if (g.IR.value_or(0) > 0 && !(own ? g.Rate : model::ListRate(d, static_cast<std::int64_t>(k), g.Code)))
        c.missing.push_back(ingName(d, g.Code));
    }
    want.push_back(std::move(c));
  }
  ASSERT_GE(want.size(), 3u);
  ASSERT_TRUE(std::ranges::any_of(want, [](const Want& c) { return !c.missing.empty(); })) << "the starter's quotes";

  const json compare = tool("costing")["compare"];
  ASSERT_EQ(compare.size(), want.size());
  const std::string file = ok("POST", "/api/formulation/save", {{"stay", true}})["file"];
  auto sheet = store::cells::namedSheet((store / std::filesystem::u8path(file)).string(), "Formula");
  ASSERT_TRUE(sheet.has_value());
  for (std::size_t i = 0; i < want.size(); ++i) {
    const Want& c = want[i];
    const json& row = compare[i];
    SCOPED_TRACE(c.list);
    EXPECT_EQ(row["list"], c.list);
    EXPECT_EQ(row["missing"], json(c.missing));
    EXPECT_EQ(row["cost"].is_null(), !c.missing.empty());
    EXPECT_EQ(row["saving"].is_null(), !c.missing.empty());
    // The saved ration: a row per list place from row 64.
    const std::int64_t r = 64 + static_cast<std::int64_t>(c.place);
    EXPECT_EQ(xlsx::Text(xlsx::At(*sheet, r, 6)), c.list);
    if (c.missing.empty()) {
      EXPECT_NEAR(xlsx::At(*sheet, r, 8).Num, row["cost"].get<double>(), 1e-6);
      EXPECT_NEAR(xlsx::At(*sheet, r, 9).Num, row["saving"].get<double>(), 1e-6);
      continue;
    }
    std::string names;
    for (const std::string& n : c.missing) names += (names.empty() ? "" : ", ") + n;
    EXPECT_EQ(xlsx::Text(xlsx::At(*sheet, r, 8)), "No price for " + names);
    EXPECT_TRUE(xlsx::IsBlank(xlsx::At(*sheet, r, 9)));
  }
}

}  // namespace
}  // namespace zarn::server
