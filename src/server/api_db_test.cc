/*
 * Sends requests to an app started on fixture data and checks the outcome in up to three places:
 * the answer, the model in memory and the bytes of the data file. Accepted changes are read back
 * through the model or a second request, while refusals are compared with the file as it was just
 * before the call. Each test starts from a fresh setup, but inside a test the requests build on
 * one another, so rows, sort modes and values set early decide what later lines expect. Reordering
 * or inserting a request therefore usually means working out the later figures again.
 */
#include "server/api_db.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "model/plants.h"
#include "model/text.h"
#include "server/formulation_fixture.h"

namespace zarn::server {
namespace {

using fixture::FormulationTest;
using nlohmann::json;

// The starter data: 200 ingredient rows of which 1 to 47 are named (Maize
// first), nutrient rows 4 to 100 of which 4 to 29 are named except 17, and
// the database unlocked.
class DbTest : public FormulationTest {
 protected:
  // The base setup has to run first because it provides app_. The lock is then opened by setting
  // the flag directly, so the tests need no password.
  void SetUp() override {
    FormulationTest::SetUp();
    app_->dbOpen = true;
  }

  // Binary mode keeps the bytes as they are on disk, so that two reads can be compared exactly,
  // without any translation of line ends.
  std::string dataBytes() {
    std::ifstream in(dataPath(), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // This refers to the live model of the running app. A test that replaces app_ must call it again
  // afterwards, and a write through it changes memory without going through a route.
  model::Data& data() { return *app_->d; }
  // Ingredient codes count from 1, so code 48 is index 47. A code outside the list makes at()
  // throw instead of reading past the end.
  const model::Ingredient& ing(int code) { return data().Ingredients.at(static_cast<std::size_t>(code - 1)); }
  // Nutrient codes start at 4: code 4 is index 0 and code 100 is index 96, which is why the
  // starter list has 97 rows.
  const model::Nutrient& nut(int code) { return data().Nutrients.at(static_cast<std::size_t>(code - 4)); }
  std::size_t ingRows() { return data().Ingredients.size(); }
  std::size_t nutRows() { return data().Nutrients.size(); }

  // The refusal of a call, checked to leave the data file as it was.
  std::string refusedUnsaved(const std::string& method, const std::string& path, const json& body = json::object()) {
    // The snapshot is taken right before the call, so changes saved earlier in the same test do
    // not count against the refusal.
    const std::string before = dataBytes();
    std::string message = refused(method, path, body);
    // A non-fatal check is needed here, since the fatal ones of the test library cannot be used in
    // a function that returns a value.
    EXPECT_EQ(dataBytes(), before) << path << " " << body.dump() << ": the data file changed on a refusal";
    return message;
  }

  // The step is "save" unless extra brings its own, such as "check". The value stays JSON so that
  // a test can send text with a decimal comma, an empty text or a plain number. extra is taken by
  // value because it is completed here into the request body.
  json notebook(int ingCode, int nutCode, const json& value, json extra = json::object()) {
    extra["step"] = extra.value("step", "save");
    extra["ing"] = ingCode;
    extra["nut"] = nutCode;
    extra["value"] = value;
    return ok("POST", "/api/db/notebook", extra);
  }
  // The unit is sent as "%", which puts later values of this nutrient under the 0 to 100 range. No
  // category is sent.
  void nameNutrient(int code, const std::string& name) {
    ok("POST", "/api/db/nutrient", {{"action", "save"}, {"code", code}, {"name", name}, {"unit", "%"}});
  }
};

// The same list of routes is run twice, once with the database locked and once unlocked but
// without data, so a new route needs just one more entry here.
TEST_F(DbTest, EveryRouteNeedsDataAndTheUnlockedDatabase) {
  const std::vector<std::pair<std::string, std::string>> routes = {
      {"GET", "/api/db"},
      {"GET", "/api/db/values?ing=1"},
      {"POST", "/api/db/ingredient"},
      {"POST", "/api/db/eq-all"},
      {"POST", "/api/db/nutrient"},
      {"POST", "/api/db/sort"},
      {"POST", "/api/db/notebook"},
      {"POST", "/api/db/pellet"},
      {"POST", "/api/db/categories"},
      {"GET", "/api/db/print?what=all"},
  };
  // The data is loaded at this point, so the lock alone can be the reason for the refusals that
  // follow.
  app_->dbOpen = false;
  // One body serves all the routes. It would be a valid rename of ingredient 1 and a valid "switch
  // all on", so a route that acted before checking the lock would leave a trace in the file.
  for (const auto& [method, path] : routes)
    EXPECT_EQ(refusedUnsaved(method, path, {{"action", "save"}, {"code", 1}, {"name", "x"}, {"on", true}}),
              "Please Enter Correct Password")
        << path;
  EXPECT_EQ(ing(1).Name, "Maize");

  // Without a data file.
  Shutdown(*app_);
  // The old app is shut down and destroyed before its folder is removed, and the new one starts on
  // an empty folder, so it has nothing to load.
  app_.reset();
  fs::remove_all(dir_ / "ZARN DATA");  // the file and its backup
  fs::create_directories(dir_ / "ZARN DATA");
  start();
  // start() makes a new app, so the flag must be set again. Otherwise a refusal for the lock could
  // stand in for the one about missing data.
  app_->dbOpen = true;
  // The plain refusal helper is used because there is no data file left to compare.
  for (const auto& [method, path] : routes)
    EXPECT_EQ(refused(method, path), "Please import the data of your ZARN file first.") << path;
}

// In the order by codes a row's index follows from its code: code - 1 for ingredients and code - 4
// for nutrients. The fixed indexes below rest on that and on both lists still being sorted by
// "Codes".
TEST_F(DbTest, Overview) {
  json v = ok("GET", "/api/db");
  EXPECT_EQ(v["profile"], "Feed Tables (as fed)");
  EXPECT_EQ(v["ingSort"], "Codes");
  EXPECT_EQ(v["nutSort"], "Codes");

  // The named ingredients and one blank row to type a new one into.
  ASSERT_EQ(v["ingredients"].size(), 48u);
  // The whole object is compared, so an added or missing field fails as well. The nine switches
  // are off, and a pellet factor that was not entered is null, not 0.
  EXPECT_EQ(v["ingredients"][0], json({{"code", 1},
                                       {"name", "Maize"},
                                       {"category", "Macro"},
                                       {"eq", json(std::vector<bool>(9, false))},
                                       {"pqf", nullptr},
                                       {"pcf", nullptr},
                                       {"af", nullptr}}));
  EXPECT_EQ(v["ingredients"][47]["code"], 48);
  EXPECT_EQ(v["ingredients"][47]["name"], "");

  // DM, ME, CP first, the named ones up to 29 (17 blank in between) and one
  // blank row.
  ASSERT_EQ(v["nutrients"].size(), 27u);
  EXPECT_EQ(v["nutrients"][2],
            json({{"code", 6}, {"name", "CP"}, {"unit", "%"}, {"category", "Proximate"}, {"sub", ""}, {"cp", false}}));
  // Row 17 has no name but is listed, because it lies before the last named row. Codes 4 to 29 are
  // 26 rows, and the blank row 30 makes 27.
  EXPECT_EQ(v["nutrients"][13]["code"], 17);
  EXPECT_EQ(v["nutrients"][14]["name"], "Lys");
  EXPECT_EQ(v["nutrients"][14]["cp"], true) << "amino acids change with CP";
  EXPECT_EQ(v["nutrients"][26]["code"], 30);

  ASSERT_EQ(v["equations"].size(), 9u);
  // "found" tells whether the nutrient that the equation fills exists by name. Moisture is not in
  // the starter list, while Av. P is; naming a row "Moisture" turns the first one to true, as
  // NutrientActions shows.
  EXPECT_EQ(v["equations"][0],
            json({{"nutrient", "Moisture"}, {"involved", "DM"}, {"equation", "100-DM"}, {"found", false}}));
  EXPECT_EQ(v["equations"][6]["nutrient"], "Av. P");
  EXPECT_EQ(v["equations"][6]["found"], true);
  // The text for the screen carries shortened factors. The calculation uses longer ones, such as
  // 434.977403 for Na, so expected values must not be worked out from this text.
  EXPECT_EQ(v["equations"][3]["equation"], "(434.97xNa)+(255.76xK)-(282.08xCl)");

  EXPECT_EQ(v["ingCats"], json({"Macro", "Micro", "Liquid"}));
  ASSERT_EQ(v["nutCats"].size(), 5u);
  EXPECT_EQ(v["nutCats"][4],
            json({{"name", "Amino Acids"},
                  {"cp", true},
                  {"subs", {{{"name", "Total"}, {"cp", false}}, {{"name", "Digestible"}, {"cp", false}}}}}));

  // The values of every named ingredient, as their own request gives them, so
  // that the grid opens with this one answer.
  ASSERT_EQ(v["values"].size(), 47u);
  // The values are keyed by the ingredient code written as text, and inside each entry by the
  // nutrient code, also as text.
  EXPECT_EQ(v["values"]["1"], ok("GET", "/api/db/values?ing=1"));
  EXPECT_EQ(v["values"]["47"], ok("GET", "/api/db/values?ing=47"));
  EXPECT_FALSE(v["values"].contains("48")) << "the blank row";
}

// A nutrient without a value is left out of the answer altogether, so callers test for the key and
// not for null. An ingredient without values, or a code beyond the list, gives an empty object and
// not a refusal.
TEST_F(DbTest, ValuesOfAnIngredient) {
  json maize = ok("GET", "/api/db/values?ing=1");
  EXPECT_EQ(maize["4"], 86.3);
  EXPECT_EQ(maize["5"], 3090.0);
  EXPECT_FALSE(maize.contains("17"));
  EXPECT_EQ(ok("GET", "/api/db/values?ing=48"), json::object());
  EXPECT_EQ(ok("GET", "/api/db/values?ing=1000000"), json::object()) << "reading grows no list";

  // Text, zero, negative numbers, an empty code and fractions are refused, and so is 1000001, one
  // above the highest code that reading accepts.
  for (const char* code : {"abc", "0", "-1", "", "1.5", "1000001"})
    EXPECT_EQ(refused("GET", std::string("/api/db/values?ing=") + code), "Please Select an Ingredient First") << code;
  EXPECT_EQ(ingRows(), 200u);
}

// The rows are used up in order: 48 and 49 are named first, so the copy must land in 50, and 51 is
// still blank when it is tried as a source.
TEST_F(DbTest, IngredientActions) {
  auto post = [&](json body) { return ok("POST", "/api/db/ingredient", body); };

  // A new ingredient in the blank row, then its category and a switch.
  EXPECT_EQ(post({{"action", "save"}, {"code", 48}, {"name", " Oats "}}), json::object());
  // The spaces around the name survive here, unlike those around a nutrient's category or a new
  // category's name, which are trimmed.
  EXPECT_EQ(ing(48).Name, " Oats ") << "stored as sent";
  EXPECT_EQ(post({{"action", "category"}, {"code", 48}, {"name", "Micro"}}), json::object());
  EXPECT_EQ(ing(48).Category, "Micro");
  // Switches are numbered from 0, so 8 is the last of the nine.
  EXPECT_EQ(post({{"action", "eq"}, {"code", 48}, {"eq", 8}, {"on", true}}), json::object());
  EXPECT_TRUE(ing(48).Eq[8]);
  // Two ingredients may share a name.
  post({{"action", "save"}, {"code", 49}, {"name", "Maize"}});
  EXPECT_EQ(ing(49).Name, "Maize");

  // A copy takes the first blank row, with the values of the active profile.
  json copy = post({{"action", "copy"}, {"code", 1}});
  EXPECT_EQ(copy, json({{"code", 50}}));
  EXPECT_EQ(ing(50).Name, "Maize Copy");
  EXPECT_EQ(ok("GET", "/api/db/values?ing=50"), ok("GET", "/api/db/values?ing=1"));
  // Row 51 exists in the list but has no name, and a blank row cannot be copied.
  EXPECT_EQ(refusedUnsaved("POST", "/api/db/ingredient", {{"action", "copy"}, {"code", 51}}),
            "Please Select an Ingredient First");

  // Moving only works in the custom order.
  post({{"action", "move"}, {"code", 2}, {"dir", -1}});
  // The move is answered without an error although it has no effect, so a caller cannot tell from
  // the answer whether the order changed.
  EXPECT_EQ(ok("GET", "/api/db")["ingredients"][0]["code"], 1);
  ok("POST", "/api/db/sort", {{"list", "ing"}, {"mode", "Custom"}});
  // A direction of -1 moves the row one place up, which puts code 2 before code 1.
  post({{"action", "move"}, {"code", 2}, {"dir", -1}});
  json order = ok("GET", "/api/db")["ingredients"];
  EXPECT_EQ(order[0]["code"], 2);
  EXPECT_EQ(order[1]["code"], 1);

  // Deleting frees the row and its prices; a blank name does the same.
  post({{"action", "delete"}, {"code", 50}});
  // The row itself stays in the list with an empty name, so the codes of the rows after it do not
  // shift.
  EXPECT_EQ(ing(50).Name, "");
  EXPECT_EQ(ok("GET", "/api/db/values?ing=50"), json::object());
  // A name made of spaces counts as blank although names are otherwise stored untrimmed. It
  // therefore deletes Maize with its values and its price in the first price list.
  post({{"action", "save"}, {"code", 1}, {"name", "   "}});
  EXPECT_EQ(ok("GET", "/api/db/values?ing=1"), json::object());
  EXPECT_FALSE(model::PlantInUse(data()).PriceLists[0].Prices.contains(1));

  // What was done above reached the data file.
  EXPECT_NE(dataBytes().find("\" Oats \""), std::string::npos);
}

TEST_F(DbTest, IngredientRefusals) {
  // The code limits come from two rules: a code must lie between 1 and 1000000, and a change may
  // reach at most two rows past the list. With 200 rows, 203 is the first one refused by the
  // second rule. A field of the wrong type is refused even if the action has no use for it, as
  // with "dir" in a save.
  struct Case {
    json body;
    std::string want;
  } cases[] = {
      {{{"action", "save"}, {"code", 0}, {"name", "x"}}, "Please Select an Ingredient First"},
      {{{"action", "save"}, {"code", -5}, {"name", "x"}}, "Please Select an Ingredient First"},
      {{{"action", "save"}, {"code", 1000001}, {"name", "x"}}, "Please Select an Ingredient First"},
      {{{"action", "category"}, {"code", 999999}, {"name", "Macro"}}, "Please Select an Ingredient First"},
      {{{"action", "eq"}, {"code", 203}, {"eq", 0}, {"on", true}}, "Please Select an Ingredient First"},
      {{{"action", "save"}, {"code", 1}, {"name", "x"}, {"dir", "up"}},
       "cannot read the request: string in field \"dir\" where a whole number is expected"},
      {{{"action", "rename"}, {"code", 1}, {"name", "x"}}, "unknown action"},
      {{{"code", 1}, {"name", "x"}}, "unknown action"},
      {{{"action", "save"}, {"code", 1}, {"name", std::string(81, 'x')}}, "A name can have at most 80 characters."},
  };
  for (const Case& c : cases) EXPECT_EQ(refusedUnsaved("POST", "/api/db/ingredient", c.body), c.want) << c.body.dump();
  // Characters are counted, not bytes: 80 two-byte letters are a name.
  std::string umlauts;
  // Each letter takes two bytes in UTF-8, so the accepted name is 160 bytes long but 80
  // characters. One more "x" makes 81 and is refused.
  for (int i = 0; i < 80; ++i) umlauts += "\xc3\xbc";
  ok("POST", "/api/db/ingredient", {{"action", "save"}, {"code", 2}, {"name", umlauts}});
  EXPECT_EQ(ing(2).Name, umlauts);
  EXPECT_EQ(refusedUnsaved("POST", "/api/db/nutrient", {{"action", "save"}, {"code", 7}, {"name", umlauts + "x"}}),
            "A name can have at most 80 characters.");
  EXPECT_EQ(ingRows(), 200u) << "no refusal grows the list";
  EXPECT_EQ(ing(1).Name, "Maize");
}

// Codes may reach two rows past the end of the list, no further: a stray
// code must not fill the data file with blank rows.
TEST_F(DbTest, CodesGrowTheListsByAtMostTwoRows) {
  // The limit moves with the list. At 200 rows it is 202; once 202 is taken, 204 comes into reach.
  refusedUnsaved("POST", "/api/db/ingredient", {{"action", "save"}, {"code", 203}, {"name", "Far"}});
  EXPECT_EQ(ingRows(), 200u);
  ok("POST", "/api/db/ingredient", {{"action", "save"}, {"code", 202}, {"name", "Barley"}});
  ASSERT_EQ(ingRows(), 202u);
  // Row 201 was created on the way to 202 and stays blank, so there are no gaps between codes and
  // indexes.
  EXPECT_EQ(ing(201).Name, "");
  EXPECT_EQ(ing(202).Name, "Barley");
  // A pellet factor can be stored in a row without a name and grows the list like a save does. The
  // notebook, in contrast, refuses an ingredient without a name.
  ok("POST", "/api/db/pellet", {{"code", 204}, {"field", "pqf"}, {"value", "5"}});
  EXPECT_EQ(ingRows(), 204u);
  EXPECT_EQ(ing(204).PQF, 5.0);

  // The last nutrient code is 100, so 103 is three past the end and 102 is the highest one
  // allowed.
  refusedUnsaved("POST", "/api/db/nutrient", {{"action", "save"}, {"code", 103}, {"name", "Far"}});
  refusedUnsaved("POST", "/api/db/notebook", {{"ing", 1}, {"nut", 103}, {"value", "1"}});
  EXPECT_EQ(nutRows(), 97u);
  nameNutrient(102, "Biotin");
  ASSERT_EQ(nutRows(), 99u);
  EXPECT_EQ(nut(101).Name, "");
  EXPECT_EQ(nut(102).Name, "Biotin");
  // For the nutrient no name is required: 104 is two past 102, so the list grows to codes 4 to
  // 104, which are 101 rows.
  notebook(1, 104, "2");
  EXPECT_EQ(nutRows(), 101u);
  EXPECT_EQ(ok("GET", "/api/db/values?ing=1")["104"], 2.0);

  // A million requests would be needed to reach the highest code.
  refusedUnsaved("POST", "/api/db/pellet", {{"code", 999999}, {"field", "af"}, {"value", "1"}});
  // A delete is held to the same limit as a save and does not create the row it is asked to empty.
  refusedUnsaved("POST", "/api/db/nutrient", {{"action", "delete"}, {"code", 999999}});
  EXPECT_EQ(ingRows(), 204u);
  EXPECT_EQ(nutRows(), 101u);
}

// Every change is saved: a fresh start from the data file finds it.
TEST_F(DbTest, ChangesReachTheDataFile) {
  // The order of these requests matters. The ingredient needs a name before the notebook takes a
  // value for it, Moisture must exist and its switch be on before DM is typed, and the custom
  // order must be set before the move.
  ok("POST", "/api/db/ingredient", {{"action", "save"}, {"code", 48}, {"name", "Oats"}});
  ok("POST", "/api/db/ingredient", {{"action", "category"}, {"code", 48}, {"name", "Liquid"}});
  ok("POST", "/api/db/ingredient", {{"action", "eq"}, {"code", 48}, {"eq", 0}, {"on", true}});
  ok("POST", "/api/db/eq-all", {{"on", true}});
  ok("POST", "/api/db/nutrient", {{"action", "save"}, {"code", 30}, {"name", "Moisture"}, {"category", "Water"}});
  ok("POST", "/api/db/sort", {{"list", "nut"}, {"mode", "Custom"}});
  ok("POST", "/api/db/nutrient", {{"action", "move"}, {"code", 9}, {"dir", -1}});
  notebook(48, 4, "87,5");
  ok("POST", "/api/db/pellet", {{"code", 48}, {"field", "pcf"}, {"value", "4"}});
  ok("POST", "/api/db/categories", {{"action", "cp"}, {"cat", "Minerals"}, {"on", true}});
  // This is a copy and not a reference, because the model it comes from goes away with the app
  // below.
  const model::Data before = data();
  // Moisture was never typed: with switch 0 on, saving DM as "87,5" derives 100 - 87.5 = 12.5 and
  // stores it in row 30.
  EXPECT_EQ(before.Profiles[0].Values.find(48)->second.find(30)->second, 12.5);

  Shutdown(*app_);
  app_.reset();
  // No route is called after the restart, so the database can stay locked; the model is read
  // directly.
  start();
  const model::Data& after = data();
  EXPECT_EQ(after.Ingredients, before.Ingredients);
  EXPECT_EQ(after.Nutrients, before.Nutrients);
  EXPECT_EQ(after.NutCategories, before.NutCategories);
  EXPECT_EQ(after.NutSort, "Custom");
  EXPECT_EQ(after.Profiles, before.Profiles);
}

TEST_F(DbTest, EquationSwitches) {
  // A switch number outside 0 ... 8 answers nothing and saves nothing.
  const std::string before = dataBytes();
  // call gives the whole envelope, so the test can see that the request counts as successful and
  // yet carries no data.
  json env = call("POST", "/api/db/ingredient", {{"action", "eq"}, {"code", 1}, {"eq", 9}, {"on", true}});
  EXPECT_EQ(env["ok"], true);
  EXPECT_TRUE(!env.contains("data") || env["data"].is_null()) << env.dump();
  call("POST", "/api/db/ingredient", {{"action", "eq"}, {"code", 1}, {"eq", -1}, {"on", true}});
  EXPECT_EQ(dataBytes(), before);
  EXPECT_EQ(ing(1).Eq, (std::array<bool, 9>{}));

  // Blank rows are switched too, so an ingredient named later in one of them starts with the
  // equations on.
  ok("POST", "/api/db/eq-all", {{"on", true}});
  for (const model::Ingredient& g : data().Ingredients)
    EXPECT_EQ(g.Eq, (std::array<bool, 9>{true, true, true, true, true, true, true, true, true})) << g.Code;
  ok("POST", "/api/db/ingredient", {{"action", "eq"}, {"code", 3}, {"eq", 4}, {"on", false}});
  // The neighbouring switch is checked as well, to show that one number changes one equation and
  // nothing beside it.
  EXPECT_FALSE(ing(3).Eq[4]);
  EXPECT_TRUE(ing(3).Eq[3]);
  ok("POST", "/api/db/eq-all", {{"on", false}});
  EXPECT_EQ(ing(200).Eq, (std::array<bool, 9>{}));
}

TEST_F(DbTest, NutrientActions) {
  auto post = [&](json body) { return call("POST", "/api/db/nutrient", body); };

  // DM, ME and CP keep their names but take a new unit and category.
  EXPECT_EQ(post({{"action", "save"}, {"code", 6}, {"name", "CP"}, {"unit", "g/kg"}, {"category", " Energy "}})["ok"],
            true);
  // The category was sent with spaces around it and is stored trimmed, so that it matches the name
  // in the category list.
  EXPECT_EQ(nut(6).Unit, "g/kg");
  EXPECT_EQ(nut(6).Category, "Energy");
  struct Fixed {
    int code;
    std::string name, want;
  } fixed[] = {{4, "Dry matter", "DM can not be renamed"},
               {5, "me", "ME can not be renamed"},
               {6, "Protein", "CP can not be renamed"}};
  // The comparison is exact: even "me" for ME counts as a rename, although it differs in case
  // alone.
  for (const Fixed& f : fixed)
    EXPECT_EQ(refusedUnsaved("POST", "/api/db/nutrient", {{"action", "save"}, {"code", f.code}, {"name", f.name}}),
              f.want);
  EXPECT_EQ(nut(6).Name, "CP");

  // An empty category empties the sub category too.
  post({{"action", "save"}, {"code", 18}, {"name", "Lys"}, {"unit", "%"}, {"category", ""}, {"sub", "Total"}});
  // A sub category has no meaning without its category, so "Total" is dropped although it was
  // sent.
  EXPECT_EQ(nut(18).Category, "");
  EXPECT_EQ(nut(18).Sub, "");
  post({{"action", "save"}, {"code", 19}, {"name", "Met"}, {"category", "Amino Acids"}, {"sub", " Digestible "}});
  EXPECT_EQ(nut(19).Sub, "Digestible");

  // A new nutrient in the blank row.
  post({{"action", "save"}, {"code", 30}, {"name", "Moisture"}, {"unit", "%"}, {"category", "Proximate"}});
  EXPECT_EQ(nut(30).Name, "Moisture");
  EXPECT_EQ(ok("GET", "/api/db")["equations"][0]["found"], true);

  // Moving needs the custom order; DM, ME and CP stay first.
  post({{"action", "move"}, {"code", 8}, {"dir", -1}});
  // Under the order by codes the move is ignored, and index 3 is still code 7.
  EXPECT_EQ(ok("GET", "/api/db")["nutrients"][3]["code"], 7);
  ok("POST", "/api/db/sort", {{"list", "nut"}, {"mode", "Custom"}});
  // The first move puts 8 before 7. The second would carry it past CP, and the three fixed
  // nutrients hold it at index 3.
  post({{"action", "move"}, {"code", 8}, {"dir", -1}});
  post({{"action", "move"}, {"code", 8}, {"dir", -1}});
  json order = ok("GET", "/api/db")["nutrients"];
  EXPECT_EQ(order[2]["code"], 6);
  EXPECT_EQ(order[3]["code"], 8);
  EXPECT_EQ(order[4]["code"], 7);

  // Deleting removes the values of every ingredient.
  post({{"action", "delete"}, {"code", 7}});
  // The row is emptied but kept, and its unit reads "%", so it can take a new nutrient under the
  // same code.
  EXPECT_EQ(nut(7).Name, "");
  EXPECT_EQ(nut(7).Unit, "%");
  EXPECT_FALSE(ok("GET", "/api/db/values?ing=1").contains("7"));

  // Codes 0 and 3 lie below the first nutrient row, 103 is three past the last, and 1000001 is
  // above the highest code.
  for (int code : {0, 3, 103, 1000001})
    EXPECT_EQ(refusedUnsaved("POST", "/api/db/nutrient", {{"action", "save"}, {"code", code}, {"name", "x"}}),
              "Please Select a Nutrient First")
        << code;
  EXPECT_EQ(refusedUnsaved("POST", "/api/db/nutrient", {{"action", "rename"}, {"code", 8}}), "unknown action");
}

// A mode must match exactly, including its case; anything else falls back to "Codes". Just "nut"
// addresses the nutrients, and any other list name in the table, known or not, sets the order of
// the ingredients.
TEST_F(DbTest, SortModes) {
  struct Case {
    std::string list, mode, wantIng, wantNut;
  } cases[] = {
      {"ing", "Alphabetically", "Alphabetically", "Codes"},
      {"ing", "alphabetically", "Codes", "Codes"},
      {"nut", "Custom", "Codes", "Custom"},
      {"nut", "", "Codes", "Codes"},
      {"other", "Custom", "Custom", "Codes"},
      {"", "Codes", "Codes", "Codes"},
  };
  for (const Case& c : cases) {
    // Both modes are reset in memory before each case, so that a row of the table does not depend
    // on the ones before it.
    data().IngSort = data().NutSort = "Codes";
    ok("POST", "/api/db/sort", {{"list", c.list}, {"mode", c.mode}});
    EXPECT_EQ(data().IngSort, c.wantIng) << c.list << " " << c.mode;
    EXPECT_EQ(data().NutSort, c.wantNut) << c.list << " " << c.mode;
  }

  // Alphabetically: names that read as numbers first, blank rows last.
  ok("POST", "/api/db/ingredient", {{"action", "save"}, {"code", 48}, {"name", "10"}});
  ok("POST", "/api/db/ingredient", {{"action", "save"}, {"code", 49}, {"name", "9"}});
  ok("POST", "/api/db/sort", {{"list", "ing"}, {"mode", "Alphabetically"}});
  json v = ok("GET", "/api/db");
  EXPECT_EQ(v["ingSort"], "Alphabetically");
  json rows = v["ingredients"];
  ASSERT_EQ(rows.size(), 50u);
  EXPECT_EQ(rows[0]["name"], "9");
  EXPECT_EQ(rows[1]["name"], "10");
  // The loop starts with the second name that is not a number and stops before the last row, which
  // is the blank one. Case is ignored in the comparison, as in the sort.
  for (std::size_t i = 3; i + 1 < rows.size(); ++i)
    EXPECT_LE(model::Lower(rows[i - 1]["name"].get<std::string>()), model::Lower(rows[i]["name"].get<std::string>()));
  EXPECT_EQ(rows.back()["name"], "");

  // A stored mode the program does not know reads as codes.
  data().NutSort = "Random";
  EXPECT_EQ(ok("GET", "/api/db")["nutSort"], "Codes");
}


TEST_F(DbTest, NotebookRefusals) {
  // The bodies mostly leave out the step and are checked as strictly as those that send "check".
  // "1e400" is too large for a double and counts as no number, while "1e308" can be read and fails
  // the range of ME instead.
  struct Case {
    json body;
    std::string want;
  } cases[] = {
      {{{"ing", 0}, {"nut", 4}, {"value", "1"}}, "Please Select an Ingredient First"},
      {{{"ing", 48}, {"nut", 4}, {"value", "1"}}, "Please Select an Ingredient First"},
      {{{"ing", 999999}, {"nut", 4}, {"value", "1"}}, "Please Select an Ingredient First"},
      {{{"ing", 1}, {"nut", 3}, {"value", "1"}}, "Please Select a Nutrient First"},
      {{{"ing", 1}, {"nut", 1000000}, {"value", "1"}}, "Please Select a Nutrient First"},
      {{{"ing", 1}, {"nut", 4}, {"value", "abc"}}, "Please enter a number"},
      {{{"ing", 1}, {"nut", 4}, {"value", "1e400"}}, "Please enter a number"},
      {{{"ing", 1}, {"nut", 4}, {"value", "NaN"}}, "Please enter a number"},
      {{{"ing", 1}, {"nut", 4}, {"value", "8,6,3"}},
       "\"8,6,3\" has more than one comma. Please type it with one point as the decimal mark and no thousands "
       "separators."},
      // Each kind of value has its range: a value in % lies within 0 to 100,
      // any other within a million either way (balances may be negative).
      {{{"ing", 1}, {"nut", 7}, {"value", "-5"}}, "EE must lie between 0 and 100."},
      {{{"ing", 1}, {"nut", 7}, {"value", "100.5"}, {"step", "check"}}, "EE must lie between 0 and 100."},
      {{{"ing", 1}, {"nut", 5}, {"value", "1e308"}}, "This value is outside the usual -1,000,000 to 1,000,000 range."},
      {{{"ing", 1}, {"nut", 4}, {"value", "abc"}, {"step", "check"}}, "Please enter a number"},
  };
  for (const Case& c : cases) EXPECT_EQ(refusedUnsaved("POST", "/api/db/notebook", c.body), c.want) << c.body.dump();
  EXPECT_EQ(ok("GET", "/api/db/values?ing=1")["4"], 86.3);
}

TEST_F(DbTest, NotebookCheckAsksTheFollowUpQuestions) {
  // Oats starts without any values, which gives the last case an ingredient with no earlier DM to
  // compare with.
  ok("POST", "/api/db/ingredient", {{"action", "save"}, {"code", 48}, {"name", "Oats"}});
  struct Case {
    int ing, nut;
    json value;
    // These tell which question is expected. DM asks when the number really changes, so "86,3"
    // against the stored 86.3 asks nothing. Removing DM asks too, but a first DM does not, since
    // there is no old value to scale from.
    bool dm, ee, cp;
  } cases[] = {
      {1, 4, "88", true, false, false},     // DM changes
      {1, 4, "86,3", false, false, false},  // DM as it was
      {1, 4, "", true, false, false},       // DM removed
      {1, 7, "4", false, true, false},      // EE
      {1, 6, 9.5, false, false, true},      // CP, sent as a number
      {1, 8, "9", false, false, false},     // CF asks nothing
      {48, 4, "88", false, false, false},   // no DM before
  };
  // Taken after Oats was saved, so the comparison at the end covers the checks alone.
  const std::string before = dataBytes();
  for (const Case& c : cases) {
    json v = notebook(c.ing, c.nut, c.value, {{"step", "check"}});
    EXPECT_EQ(v["prompts"], json({{"dm", c.dm}, {"ee", c.ee}, {"cp", c.cp}})) << c.nut << " " << c.value;
    EXPECT_EQ(v["ingredient"], c.ing == 1 ? "Maize" : "Oats");
  }
  EXPECT_EQ(dataBytes(), before) << "a check changes nothing";
}

// For each question the figures announced by the check are compared with the row that the save
// returns, so the two steps cannot drift apart unnoticed.
TEST_F(DbTest, NotebookCheckShowsTheFiguresThatYesSaves) {
  // Maize: DM 86.3, ME 3090, CP 7.6, EE 3.6; Lys (18) changes with CP.
  struct Case {
    const char* name;
    int nut;
    json value;
    const char* prompt;  // the question asked, "" for none
    const char* answer;  // the answer sent with the save
  } cases[] = {
      {"EE", 7, "4,5", "ee", "yesEE"},
      {"DM", 4, "88", "dm", "yesDM"},
      {"CP", 6, "8.36", "cp", "yesCP"},
      {"CF asks nothing", 8, "3", "", ""},
  };
  for (const Case& c : cases) {
    // Read again for each case, because the saves of the earlier cases have already changed the
    // values of Maize.
    const json before = ok("GET", "/api/db/values?ing=1");
    const json check = notebook(1, c.nut, c.value, {{"step", "check"}});
    const json& changes = check["changes"];
    // Exactly the group of the question asked may hold figures. With an empty prompt, the three
    // groups must all be empty.
    for (const char* k : {"dm", "ee", "cp"})
      EXPECT_EQ(changes[k].empty(), std::string(k) != c.prompt) << c.name << " " << k << " " << check.dump();
    if (!*c.prompt) {
      // The save takes place even without a question, so the following steps start from the new
      // value.
      notebook(1, c.nut, c.value);
      continue;
    }
    const json row = notebook(1, c.nut, c.value, {{c.answer, true}});
    // A value that is missing before or after is shown as null in the figures, while the row
    // simply lacks its key. Both forms are brought together here.
    for (const json& x : changes[c.prompt]) {
      const std::string code = std::to_string(x["code"].get<int>());
      EXPECT_EQ(x["old"], before.contains(code) ? before[code] : json(nullptr)) << c.name << " " << x.dump();
      EXPECT_EQ(x["new"], row.contains(code) ? row[code] : json(nullptr)) << c.name << " " << x.dump();
    }
  }
  // The figures name their nutrient and unit: EE moves ME alone.
  notebook(1, 7, "3.6");
  const json ee = notebook(1, 7, "7,2", {{"step", "check"}})["changes"]["ee"];
  ASSERT_EQ(ee.size(), 1u) << ee.dump();
  EXPECT_EQ(ee[0]["name"], "ME");
  EXPECT_EQ(ee[0]["unit"], ok("GET", "/api/db")["nutrients"][1]["unit"]);
  EXPECT_DOUBLE_EQ(ee[0]["new"].get<double>(), ee[0]["old"].get<double>() * 1.25);
}

TEST_F(DbTest, NotebookSavesWithTheFollowUpCorrections) {
  // Maize: DM 86.3, ME 3090, CP 7.6, EE 3.6, CF 2.3, Lys 0.23.
  json row = notebook(1, 8, "12,5");
  EXPECT_EQ(row["8"], 12.5);
  EXPECT_EQ(row, ok("GET", "/api/db/values?ing=1")) << "the answer is the row after the change";

  // DM with yes: every other value scales with it.
  row = notebook(1, 4, "88", {{"yesDM", true}});
  // ME goes from 3090 to about 3150.87, the factor being the new DM divided by the old one.
  EXPECT_NEAR(row["5"].get<double>(), 3090 * 88 / 86.3, 1e-9);
  EXPECT_NEAR(row["6"].get<double>(), 7.6 * 88 / 86.3, 1e-9);
  // DM without: nothing else moves.
  row = notebook(1, 4, "90");
  // DM is now 90, but ME still stands at the figure scaled for 88, because the answer was not
  // sent.
  EXPECT_NEAR(row["5"].get<double>(), 3090 * 88 / 86.3, 1e-9);

  // EE with yes: ME moves by a quarter of EE's relative change.
  notebook(2, 5, "3000");
  notebook(2, 7, "4");
  row = notebook(2, 7, "5", {{"yesEE", true}});
  EXPECT_DOUBLE_EQ(row["5"].get<double>(), 3187.5);

  // CP with yes: only the nutrients that change with CP.
  json before = ok("GET", "/api/db/values?ing=1");
  // The values are read afresh, since the DM correction above has already scaled them.
  const double lys = before["18"], cf = before["8"], cp = before["6"];
  row = notebook(1, 6, cp * 1.1, {{"yesCP", true}});
  EXPECT_NEAR(row["18"].get<double>(), lys * 1.1, 1e-9);
  // CF is compared exactly and not within a tolerance, because a value that was left alone must be
  // the same number.
  EXPECT_EQ(row["8"].get<double>(), cf);

  // An empty value removes it.
  row = notebook(1, 8, "");
  EXPECT_FALSE(row.contains("8"));
}

// The nine equations, each with its inputs typed into a new ingredient.
TEST_F(DbTest, NotebookEquations) {
  // The equations find their nutrients by name, so the names must be typed exactly like this. Row
  // 17 is the blank one of the starter data, and Av. P, the result in row 12, already exists and
  // is not listed.
  const std::vector<std::pair<int, std::string>> names = {
      {17, "Moisture"}, {30, "NFE"},           {31, "Gly Eq"}, {32, "DEB"},    {33, "DCAB"}, {34, "NE"},
      {35, "Phytate"},  {36, "D. Gly+D. Ser"}, {37, "D. Gly"}, {38, "D. Ser"}, {39, "S"},    {40, "Phytin P"}};
  for (const auto& [code, name] : names) nameNutrient(code, name);
  const json overview = ok("GET", "/api/db");
  for (const json& e : overview["equations"]) EXPECT_EQ(e["found"], true) << e["nutrient"];

  ok("POST", "/api/db/ingredient", {{"action", "save"}, {"code", 48}, {"name", "Test Mix"}});
  const std::vector<std::pair<int, double>> inputs = {{4, 90},   {6, 20},   {7, 5},    {8, 4},    {9, 6},
                                                      {37, 1},   {38, 0.7}, {13, 0.2}, {15, 0.8}, {14, 0.3},
                                                      {39, 0.1}, {5, 3000}, {11, 0.6}, {40, 0.25}};
  // The numbers are sent as text with six decimals, for example "90.000000", which takes them
  // through the same reading as typed values.
  for (const auto& [code, value] : inputs) notebook(48, code, std::to_string(value));
  EXPECT_FALSE(ok("GET", "/api/db/values?ing=48").contains("17")) << "switches off: nothing derived";

  ok("POST", "/api/db/eq-all", {{"on", true}});
  // DM is saved with the value it already has. That is enough to bring the nine derived values
  // into the answer, so the changed number is not what starts the calculation.
  json row = notebook(48, 4, "90");
  // Na adds 86.9954806, K adds 204.6140464 and Cl takes away 84.6262341, which leaves 206.9832929.
  const double deb = 0.2 * 434.977403 + 0.8 * 255.767558 - 0.3 * 282.087447;
  // Some results feed others: DCAB starts from the derived DEB and subtracts 0.1 x 625 = 62.5, so
  // DEB has to be calculated before it. NFE comes to 90 - 35 = 55 and NE to 2424 - 0.34 + 0.155 =
  // 2423.815.
  struct Case {
    int code;
    double want;
  } cases[] = {
      {17, 10},                     // 100 - DM
      {30, 90 - (6 + 20 + 5 + 4)},  // DM - (CP + EE + CF + Ash)
      {31, 1 + 0.7 * 0.7143},
      {32, deb},
      {33, deb - 0.1 * 625},
      {34, 3000 * 0.808 - 20 * 0.017 + 5 * 0.031},
      {12, 0.6 - 0.25},
      {35, 0.25 * 3.456},
      {36, 1.7},
  };
  for (const Case& c : cases) {
    // The key is checked first and fatally, because reading a missing key would put a null into
    // the row and the conversion to a number would then throw.
    ASSERT_TRUE(row.contains(std::to_string(c.code))) << c.code << " " << row.dump();
    EXPECT_NEAR(row[std::to_string(c.code)].get<double>(), c.want, 1e-9) << c.code;
  }
  EXPECT_NEAR(deb, 206.9832929, 1e-7);

  // Clearing DM removes Moisture; switching one equation off keeps its last
  // value while the others follow.
  ok("POST", "/api/db/ingredient", {{"action", "eq"}, {"code", 48}, {"eq", 1}, {"on", false}});
  row = notebook(48, 4, "");
  EXPECT_FALSE(row.contains("17"));
  EXPECT_NEAR(row["30"].get<double>(), 55, 1e-9);
  // Na rises from 0.2 to 0.4, so DEB grows by 0.2 x 434.977403, about 87. DEB does not use DM and
  // is still calculated although DM is gone.
  row = notebook(48, 13, "0,4");
  EXPECT_NEAR(row["32"].get<double>(), deb + 0.2 * 434.977403, 1e-9);
}

TEST_F(DbTest, PelletFactors) {
  struct Case {
    std::string field;
    json value;
    // The state of the three factors after the request. An empty pair of braces means no value,
    // and each row carries on from the one before.
    model::Number pqf, pcf, af;
  } cases[] = {
      {"pqf", "7,5", 7.5, {}, {}},   {"pcf", " 3 ", 7.5, 3.0, {}},
      {"af", 12, 7.5, 3.0, 12.0},                                  // the screen's range 0 to 10 is not enforced
      {"pqf", "", {}, 3.0, 12.0},    {"PQF", "1", {}, 3.0, 12.0},  // no such field: nothing changes
      {"other", "1", {}, 3.0, 12.0},
  };
  for (const Case& c : cases) {
    json env = call("POST", "/api/db/pellet", {{"code", 2}, {"field", c.field}, {"value", c.value}});
    EXPECT_EQ(env["ok"], true) << c.field << env.dump();
    // The three factors are checked after each request, so a value stored in the wrong one would
    // show.
    EXPECT_EQ(ing(2).PQF, c.pqf) << c.field << " " << c.value;
    EXPECT_EQ(ing(2).PCF, c.pcf) << c.field << " " << c.value;
    EXPECT_EQ(ing(2).AF, c.af) << c.field << " " << c.value;
  }
  // The answer is the factor as read and stored, which the box then shows.
  EXPECT_EQ(ok("POST", "/api/db/pellet", {{"code", 2}, {"field", "pcf"}, {"value", " 3,25 "}}), 3.25);
  EXPECT_TRUE(ok("POST", "/api/db/pellet", {{"code", 2}, {"field", "pcf"}, {"value", "3"}}).is_number());
  for (const char* bad : {"abc", "1e400", "NaN", "--1"})
    EXPECT_EQ(refusedUnsaved("POST", "/api/db/pellet", {{"code", 2}, {"field", "af"}, {"value", bad}}),
              "Please enter a number")
        << bad;
  EXPECT_EQ(refusedUnsaved("POST", "/api/db/pellet", {{"code", 0}, {"field", "af"}, {"value", "1"}}),
            "Please Select an Ingredient First");
  EXPECT_EQ(ing(2).AF, 12.0);
  EXPECT_EQ(ok("GET", "/api/db")["ingredients"][1]["af"], 12.0);
}

// The steps share one list: Trace is added under Minerals before it is switched, and Energy
// becomes ENERGY before the refusals look it up under its old spelling.
TEST_F(DbTest, Categories) {
  auto post = [&](json body) { return ok("POST", "/api/db/categories", body); };
  auto names = [](const json& cats) {
    std::vector<std::string> out;
    for (const json& c : cats) out.push_back(c["name"]);
    return out;
  };

  json cats = post({{"action", "add"}, {"name", "  Vitamins "}});
  // The name is trimmed, and a new category goes to the end of the list.
  EXPECT_EQ(names(cats),
            (std::vector<std::string>{"Proximate", "Energy", "Minerals", "Fatty Acids", "Amino Acids", "Vitamins"}));
  // Categories and sub categories are looked up without regard to case, so "minerals" finds
  // Minerals and "trace" below finds Trace.
  cats = post({{"action", "add"}, {"cat", "minerals"}, {"name", "Trace"}});
  EXPECT_EQ(cats[2]["subs"], json({{{"name", "Trace"}, {"cp", false}}}));
  cats = post({{"action", "cp"}, {"cat", "Minerals"}, {"sub", "trace"}, {"on", true}});
  EXPECT_EQ(cats[2]["subs"][0]["cp"], true);
  // The switch of the sub category is separate from that of its category, which stays off.
  EXPECT_EQ(cats[2]["cp"], false);
  // A category may take its own name in another case. Against other categories the comparison
  // ignores case, so adding "vitamins" beside Vitamins is refused below.
  cats = post({{"action", "rename"}, {"cat", "Energy"}, {"name", "ENERGY"}});
  EXPECT_EQ(cats[1]["name"], "ENERGY");
  EXPECT_EQ(nut(5).Category, "ENERGY") << "its nutrients follow";
  cats = post({{"action", "delete"}, {"cat", "Fatty Acids"}});
  EXPECT_EQ(cats.size(), 5u);
  // The nutrients of a deleted category stay in the list and lose their category.
  EXPECT_EQ(nut(16).Category, "");
  EXPECT_EQ(post({{"action", "other"}, {"cat", "Minerals"}}), cats) << "an unknown action changes nothing";

  struct Refusal {
    json body;
    std::string want;
  } refusals[] = {
      {{{"action", "add"}, {"name", "   "}}, "Please type a name"},
      {{{"action", "add"}, {"name", "vitamins"}}, "This category already exists"},
      {{{"action", "add"}, {"cat", "Minerals"}, {"name", "TRACE"}}, "This sub category already exists"},
      {{{"action", "add"}, {"cat", "Nowhere"}, {"name", "x"}}, "Please select a category first"},
      {{{"action", "rename"}, {"cat", "Energy"}, {"name", "Proximate"}}, "This category already exists"},
      {{{"action", "rename"}, {"cat", "Energy"}, {"name", ""}}, "Please type a name"},
      {{{"action", "rename"}, {"cat", "Minerals"}, {"sub", "None"}, {"name", "x"}},
       "Please select a sub category first"},
  };
  for (const Refusal& r : refusals)
    EXPECT_EQ(refusedUnsaved("POST", "/api/db/categories", r.body), r.want) << r.body.dump();
  // The list still equals the last accepted answer, so the refusals changed nothing in memory
  // either.
  EXPECT_EQ(ok("GET", "/api/db")["nutCats"], cats);
}

TEST_F(DbTest, PrintData) {
  // The complete profile: named nutrients, named ingredients with their
  // values and the price of the list in use.
  json all = ok("GET", "/api/db/print?what=all");
  EXPECT_EQ(all["profile"], "Feed Tables (as fed)");
  EXPECT_EQ(all["plant"], model::PlantInUse(data()).Name);
  // Codes 4 to 29 are 26 rows, and without the blank row 17 there are 25. Unlike the list for the
  // screen, the print has no blank row at the end.
  ASSERT_EQ(all["nutrients"].size(), 25u);
  EXPECT_EQ(all["nutrients"][0], json({{"code", 4}, {"name", "DM"}, {"value", nullptr}}));
  EXPECT_EQ(all["nutrients"][13]["code"], 18) << "the blank row 17 is left out";
  ASSERT_EQ(all["rows"].size(), 47u);
  json maize = all["rows"][0];
  EXPECT_EQ(maize["code"], 1);
  EXPECT_EQ(maize["name"], "Maize");
  EXPECT_EQ(maize["cost"], 42.5);
  // The values go by position, not by code: entry i belongs to entry i of the nutrient list. Each
  // row must therefore have all 25 places, including those for missing values.
  ASSERT_EQ(maize["values"].size(), 25u);
  EXPECT_EQ(maize["values"][0], 86.3);
  for (const json& r : all["rows"]) EXPECT_EQ(r["values"].size(), 25u);

  // One ingredient, one nutrient.
  ok("POST", "/api/db/ingredient", {{"action", "save"}, {"code", 1}, {"name", "  Maize  "}});
  json one = ok("GET", "/api/db/print?what=ing&code=1");
  EXPECT_EQ(one["name"], "Maize");
  ASSERT_EQ(one["rows"].size(), 25u);
  EXPECT_EQ(one["rows"][1], json({{"code", 5}, {"name", "ME"}, {"value", 3090.0}}));
  json dm = ok("GET", "/api/db/print?what=nut&code=4");
  EXPECT_EQ(dm["name"], "DM");
  ASSERT_EQ(dm["rows"].size(), 47u);
  EXPECT_EQ(dm["rows"][0], json({{"code", 1}, {"name", "Maize"}, {"value", 86.3}}));

  // Without a list in use there is no cost.
  for (model::PriceList& l : model::PlantInUse(data()).PriceLists) l.InUse = false;
  EXPECT_EQ(ok("GET", "/api/db/print?what=all")["rows"][0]["cost"], nullptr);

  struct Refusal {
    std::string query, want;
  } refusals[] = {
      {"what=ing&code=0", "Please Select an Ingredient First"},
      {"what=ing&code=48", "Please Select an Ingredient First"},
      {"what=ing&code=abc", "Please Select an Ingredient First"},
      {"what=nut&code=17", "Please Select a Nutrient First"},
      {"what=nut&code=3", "Please Select a Nutrient First"},
      {"what=xyz&code=1", "Nothing to print"},
      {"code=1", "Nothing to print"},
  };
  // Rows 48 and 17 exist but have no name, and a print of one row needs a named one. A missing
  // kind is treated like an unknown kind.
  for (const Refusal& r : refusals) EXPECT_EQ(refused("GET", "/api/db/print?" + r.query), r.want) << r.query;
}

}  // namespace
}  // namespace zarn::server
