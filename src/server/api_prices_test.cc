#include "server/api_prices.h"

#include <gtest/gtest.h>

#include <string>

#include "model/plants.h"
#include "model/prices.h"
#include "server/formulation_fixture.h"

namespace zarn::server {
namespace {

using fixture::FormulationTest;
using nlohmann::json;

// The price-list screen against the starter data: five named lists, the
// first in use.
class PricesTest : public FormulationTest {
 protected:
  json action(json body) { return call("POST", "/api/prices/action", body); }
  static std::string message(const json& env) { return env.value("message", env.dump()); }
  std::vector<model::PriceList>& lists() { return model::PlantInUse(*app_->d).PriceLists; }
  std::string dataBytes() {
    std::ifstream in(dataPath(), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

TEST_F(PricesTest, ListsAndTheNewListEntry) {
  json v = ok("GET", "/api/prices");
  EXPECT_EQ(v["active"], "Nov 2020 Market");
  ASSERT_EQ(v["lists"].size(), 6u);
  EXPECT_EQ(v["lists"][0],
            json({{"k", 0}, {"name", "Nov 2020 Market"}, {"inUse", true}, {"compare", true}, {"noGST", false}}));
  EXPECT_EQ(v["lists"][5], json({{"k", 5}, {"name", ""}, {"inUse", false}, {"compare", false}, {"noGST", false}}));

  // Naming position 5 appends a sixth list; position 7 is no list.
  EXPECT_TRUE(action({{"action", "name"}, {"k", 5}, {"name", "  Jan 2021  "}})["ok"]);
  EXPECT_EQ(lists().size(), 6u);
  EXPECT_EQ(lists()[5].Name, "Jan 2021");
  EXPECT_EQ(message(action({{"action", "name"}, {"k", 7}, {"name", "x"}})), "Please select a price list");
  EXPECT_EQ(message(action({{"action", "name"}, {"k", 0}, {"name", "  "}})), "Price List name cannot be empty");

  // With the second list blank, the new-list entry is its position.
  lists()[1].Name = "";
  v = ok("GET", "/api/prices");
  ASSERT_EQ(v["lists"].size(), 6u);
  EXPECT_EQ(v["lists"][0]["k"], 0);
  EXPECT_EQ(v["lists"][1]["k"], 2);
  EXPECT_EQ(v["lists"].back()["k"], 1);
}

TEST_F(PricesTest, SavingPrices) {
  auto rowOf = [&](int k, int code) {
    json rows = ok("GET", "/api/prices/list?k=" + std::to_string(k));
    for (const json& r : rows)
      if (r["code"] == code) return r;
    return json();
  };
  // A list with GST: the typed price includes it.
  EXPECT_TRUE(action({{"action", "save"}, {"k", 1}, {"code", 27}, {"inc", "117"}, {"gst", "17"}})["ok"]);
  json r = rowOf(1, 27);
  EXPECT_DOUBLE_EQ(r["wo"].get<double>(), 100);
  EXPECT_EQ(r["gst"], 17.0);
  EXPECT_EQ(r["inc"], 117.0);
  EXPECT_EQ(r["date"].get<std::string>().size(), 10u);
  EXPECT_EQ(r["date"].get<std::string>()[4], '-');

  struct Case {
    json inc, gst;
    std::string want;  // the message; empty: taken
  } cases[] = {
      {"12,5", "", ""},
      {"abc", "", "Only Numbers Allowed"},
      {"10", "x", "Only Numbers Allowed"},
      {"1e400", "", "Only Numbers Allowed"},
      {"-5", "", "This rate is outside the usual 0 to 10,000,000,000 range."},
      {"2,000", "", "\"2,000\" can be read as 2000 or as 2. Please type it without the comma: 2000, or 2.000 with a point."},
      {"10", "100", "GST (%) must be a percentage below 100, e.g. 17 for 17 %."},
      {"10", "-1", "GST (%) must be a percentage below 100, e.g. 17 for 17 %."},
      {"", "", ""},  // removes the price, stamps the date
  };
  for (const Case& c : cases) {
    const std::string before = dataBytes();
    json env = action({{"action", "save"}, {"k", 2}, {"code", 3}, {"inc", c.inc}, {"gst", c.gst}});
    if (c.want.empty()) {
      EXPECT_TRUE(env["ok"]) << c.inc << " " << env.dump();
    } else {
      EXPECT_EQ(message(env), c.want) << c.inc << " " << c.gst;
      EXPECT_EQ(dataBytes(), before) << "nothing stored";
    }
    if (c.inc == "12,5") {
      EXPECT_EQ(rowOf(2, 3)["inc"], 12.5);
    }
  }
  r = rowOf(2, 3);
  EXPECT_TRUE(r["inc"].is_null());
  EXPECT_TRUE(r["wo"].is_null());
  EXPECT_FALSE(r["date"].get<std::string>().empty());

  EXPECT_EQ(message(action({{"action", "save"}, {"k", 2}, {"code", 9999}, {"inc", "1"}})),
            "Please Select an Ingredient First");
  EXPECT_EQ(message(action({{"action", "save"}, {"k", 9}, {"code", 3}, {"inc", "1"}})), "Please select a price list");
  EXPECT_EQ(message(call("GET", "/api/prices/list?k=x")), "Please select a price list");
  EXPECT_EQ(message(call("GET", "/api/prices/list?k=5")), "Please select a price list");
  EXPECT_EQ(message(call("GET", "/api/prices/list?k=-1")), "Please select a price list");

  // A list without GST keeps its rates but shows and charges none.
  EXPECT_TRUE(action({{"action", "nogst"}, {"k", 1}, {"on", true}})["ok"]);
  r = rowOf(1, 27);
  EXPECT_TRUE(r["gst"].is_null());
  EXPECT_EQ(r["wo"], 117.0);
  ASSERT_NE(lists()[1].GST.find(27), lists()[1].GST.end());
  EXPECT_EQ(lists()[1].GST.find(27)->second, 17);
}

TEST_F(PricesTest, UseCopyCompareDelete) {
  EXPECT_EQ(message(action({{"action", "xyz"}, {"k", 0}})), "unknown action");
  EXPECT_EQ(message(action({{"action", "use"}, {"k", 9}})), "Please select a price list");
  lists()[2].Name = " ";
  EXPECT_EQ(message(action({{"action", "use"}, {"k", 2}})), "Please select a price list");
  EXPECT_EQ(message(action({{"action", "nogst"}, {"k", 2}, {"on", true}})), "Please select a price list");

  EXPECT_TRUE(action({{"action", "use"}, {"k", 1}})["ok"]);
  EXPECT_FALSE(lists()[0].InUse);
  EXPECT_TRUE(lists()[1].InUse);
  EXPECT_EQ(ok("GET", "/api/prices")["active"], "Oct 2020 Market");
  EXPECT_EQ(message(action({{"action", "delete"}, {"k", 1}})),
            "Price List selected for formulation can not be deleted");

  // The copy goes into the first free position.
  json copy = action({{"action", "copy"}, {"k", 1}})["data"];
  EXPECT_EQ(copy, json({{"k", 2}, {"name", "Oct 2020 Market COPY"}}));
  EXPECT_EQ(lists()[2].Prices, lists()[1].Prices);

  EXPECT_TRUE(action({{"action", "compare"}, {"k", 4}, {"on", false}})["ok"]);
  EXPECT_FALSE(lists()[4].Compare);
  // The comparison shows every named list, whatever its flag.
  json cmp = ok("GET", "/api/prices/compare");
  ASSERT_EQ(cmp["lists"].size(), 5u);
  EXPECT_EQ(cmp["lists"][4], "Dec 2020 Budget");
  ASSERT_FALSE(cmp["rows"].empty());
  const json& first = cmp["rows"][0];
  ASSERT_EQ(first["prices"].size(), 5u);
  const auto& oct = lists()[1].Prices;
  auto price = oct.find(first["code"].get<std::int64_t>());
  EXPECT_EQ(first["prices"][1], price == oct.end() ? json() : json(price->second));

  EXPECT_TRUE(action({{"action", "delete"}, {"k", 2}})["ok"]);
  EXPECT_TRUE(lists()[2].Name.empty());
  EXPECT_TRUE(lists()[2].Prices.empty());
  EXPECT_EQ(lists().size(), 5u);
  // A sixth list deleted goes away.
  action({{"action", "name"}, {"k", 5}, {"name", "Extra"}});
  ASSERT_EQ(lists().size(), 6u);
  EXPECT_TRUE(action({{"action", "delete"}, {"k", 5}})["ok"]);
  EXPECT_EQ(lists().size(), 5u);
}

TEST_F(PricesTest, PrintAndItsOption) {
  app_->d->Settings.PricePrint = 0;
  json p = ok("GET", "/api/prices/print?k=0");
  EXPECT_EQ(p["list"], "Nov 2020 Market");
  EXPECT_EQ(p["option"], 1);
  ASSERT_FALSE(p["rows"].empty());
  // Selected: in a formula model of the plant.
  const auto& sel = model::PlantInUse(*app_->d).Models[0].IngSel;
  int selected = 0;
  for (const json& r : p["rows"]) {
    const bool in = std::find(sel.begin(), sel.end(), r["code"].get<std::int64_t>()) != sel.end();
    if (in) {
      EXPECT_TRUE(r["selected"]) << r["name"];
    }
    selected += r["selected"].get<bool>();
  }
  EXPECT_GT(selected, 0);
  EXPECT_LT(selected, static_cast<int>(p["rows"].size()));

  EXPECT_EQ(message(call("POST", "/api/prices/printchoice", {{"option", 4}})), "Please select an option");
  EXPECT_EQ(message(call("POST", "/api/prices/printchoice", {{"option", 0}})), "Please select an option");
  EXPECT_TRUE(call("POST", "/api/prices/printchoice", {{"option", 3}})["ok"]);
  EXPECT_EQ(app_->d->Settings.PricePrint, 3);
  EXPECT_EQ(ok("GET", "/api/prices/print?k=0")["option"], 3);

  lists()[3].Name = "";
  EXPECT_EQ(message(call("GET", "/api/prices/print?k=3")), "Please select a price list");
  EXPECT_EQ(message(call("GET", "/api/prices/print?k=abc")), "Please select a price list");
}

}  // namespace
}  // namespace zarn::server
