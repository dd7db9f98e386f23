// The plant and profile lists and the formula-model library against the
// starter data: one plant (Lahore Mill) in five slots, one profile in five,
// three models.
#include <gtest/gtest.h>

#include <filesystem>
#include <ctime>
#include <fstream>

#include "model/plants.h"
#include "server/api_data.h"
#include "server/api_models.h"
#include "server/api_plants.h"
#include "server/api_ratios.h"
#include "server/api_selection.h"
#include "server/formulation_fixture.h"

namespace zarn::server {
namespace {

using fixture::FormulationTest;
using nlohmann::json;

// Drives the plant, profile, model, ratio, selection and reset endpoints and checks both the JSON
// answers and the data held by the app. Requests made with call or act return the whole envelope,
// from which message takes the refusal text, while ok hands back the data inside it. data()
// reaches the app's own data, to prepare a case or to see what a request really stored. Within a
// test the steps build on one another: slots, names and values left by one request are what the
// next expects, so their order matters.
class ListsTest : public FormulationTest {
 protected:
  json act(const std::string& list, json body) { return call("POST", "/api/" + list + "/action", body); }
  // Without a message the whole envelope is returned, so a failed comparison prints what came
  // back.
  static std::string message(const json& env) { return env.value("message", env.dump()); }
  model::Data& data() { return *app_->d; }
};

TEST_F(ListsTest, Plants) {
  json v = ok("GET", "/api/plants");
  EXPECT_EQ(v["current"], 1);
  EXPECT_EQ(v["free"], 2);
  EXPECT_EQ(v["count"], 1);
  // The list shows the one named plant and the first free slot, not all five slots.
  ASSERT_EQ(v["rows"].size(), 2u);
  EXPECT_EQ(v["rows"][0], json({{"n", 1}, {"name", "Lahore Mill"}, {"id", "5a7e2c0d9b41f368"}}));
  // The free slot is an existing blank plant: it carries that plant's id.
  EXPECT_EQ(v["rows"][1], json({{"n", 2}, {"name", ""}, {"id", "plant2"}}));

  // Refusals are the operation's messages and change nothing.
  struct Case {
    json body;
    std::string want;
  } cases[] = {
      {{{"action", "select"}, {"n", 3}}, "Please add the plant first"},
      {{{"action", "rename"}, {"n", 9}, {"name", "X"}}, "Please select a plant"},
      {{{"action", "rename"}, {"n", 1}, {"name", "  "}}, "Plant name can not be empty"},
      {{{"action", "delete"}, {"n", 1}}, "The plant in use can not be deleted"},
      {{{"action", "xyz"}, {"n", 1}}, "unknown action"},
  };
  // The cases carry no id, so each reaches the refusal of the action itself and not the check for
  // a stale list.
  for (const Case& c : cases) EXPECT_EQ(message(act("plants", c.body)), c.want) << c.body.dump();
  EXPECT_EQ(data().Plants[0].Name, "Lahore Mill");

  // A stale id: nothing is done, even a select, and the fresh list comes back.
  json stale = act("plants", {{"action", "select"}, {"n", 1}, {"id", "someone else"}});
  // A stale list is no error: the envelope says ok, and the notice travels in the data beside the
  // fresh rows.
  EXPECT_EQ(stale["ok"], true);
  EXPECT_EQ(stale["data"]["listChanged"],
            "The Plant List was changed by ZARN on your other device. Nothing was changed here: please look at "
            "the list again.");
  EXPECT_EQ(stale["data"]["rows"].size(), 2u);

  // Naming the slot past the last plant adds a sixth plant with an id of its own
  // (after looking for rations an earlier plant 6 left in the Feed Store).
  std::filesystem::create_directories(dir_ / "FEED STORE");
  data().Settings.FeedStore = (dir_ / "FEED STORE").string();
  // Slots 2 to 5 get names so that no blank plant is left and slot 6 is the one past the end.
  // Plant n is at index n - 1.
  for (int n = 2; n <= 5; ++n) data().Plants[static_cast<std::size_t>(n - 1)].Name = "Plant " + std::to_string(n);
  v = ok("POST", "/api/plants/action", {{"action", "rename"}, {"n", 6}, {"name", " Multan Mill "}, {"id", ""}});
  ASSERT_EQ(data().Plants.size(), 6u);
  EXPECT_EQ(data().Plants[5].Name, "Multan Mill");
  EXPECT_EQ(v["rows"][5]["name"], "Multan Mill");
  EXPECT_FALSE(v["rows"][5]["id"].get<std::string>().empty());
  EXPECT_EQ(v["count"], 6);
  // With all six plants named, the free slot is one past the last, 7.
  EXPECT_EQ(v["free"], 7);

  // The id comes from the answer just received, so it matches and the select goes through, unlike
  // the stale one above.
  v = ok("POST", "/api/plants/action", {{"action", "select"}, {"n", 6}, {"id", v["rows"][5]["id"]}});
  EXPECT_EQ(v["current"], 6);
  EXPECT_EQ(data().CurrentPlant, 6);
  // Plant 2 may go because plant 6 is now in use. Its slot stays with a blank name, so the later
  // plants keep their numbers and 2 is the free slot again.
  v = ok("POST", "/api/plants/action", {{"action", "delete"}, {"n", 2}});
  EXPECT_EQ(data().Plants[1].Name, "");
  EXPECT_EQ(v["free"], 2);
}

// A deleted plant's saved rations are moved aside and the answer says where.
TEST_F(ListsTest, DeletingAPlantMovesItsRations) {
  std::filesystem::path store = dir_ / "FEED STORE";
  std::filesystem::create_directories(store);
  data().Settings.FeedStore = store.string();
  data().Plants[1].Name = "Karachi Mill";
  // The formulation is opened in plant 1, so the ration saved below carries that plant's mark in
  // its file name.
  open();
  ASSERT_EQ(ok("POST", "/api/formulation/formulate")["feasible"], true);
  const std::string file = ok("POST", "/api/formulation/save", {{"stay", true}})["file"];
  ok("POST", "/api/formulation/exit", {{"saveLimits", false}});
  // The same ration, as if saved in plant 2.
  std::string moved = file;
  // The file name holds the plant as P1R, and P2R makes the copy count as plant 2's. If the mark
  // were missing, find would give npos and replace would throw.
  moved.replace(moved.find("P1R"), 3, "P2R");
  std::filesystem::copy_file(store / file, store / moved);

  json v = ok("POST", "/api/plants/action", {{"action", "delete"}, {"n", 2}});
  EXPECT_FALSE(std::filesystem::exists(store / moved));
  EXPECT_TRUE(std::filesystem::exists(store / file)) << "plant 1's ration stays";
  // Asserted first, because the next line reads the note as a string.
  ASSERT_TRUE(v.contains("note")) << v.dump();
  EXPECT_NE(v["note"].get<std::string>().find("Karachi Mill"), std::string::npos) << v["note"];
}

TEST_F(ListsTest, Profiles) {
  json v = ok("GET", "/api/profiles");
  EXPECT_EQ(v["active"], 1);
  EXPECT_EQ(v["free"], 2);
  // As with the plants, only the filled profile and the first free slot are listed.
  EXPECT_EQ(v["rows"], json({{{"n", 1}, {"name", "Feed Tables (as fed)"}}, {{"n", 2}, {"name", ""}}}));

  // Paste copies the active profile into slot n, so the active profile itself is refused as the
  // target.
  EXPECT_EQ(message(act("profiles", {{"action", "paste"}, {"n", 1}})), "Please select another profile");
  EXPECT_EQ(message(act("profiles", {{"action", "select"}, {"n", 3}})), "Please add the profile first");
  EXPECT_EQ(message(act("profiles", {{"action", "delete"}, {"n", 1}})), "The profile in use can not be deleted");
  EXPECT_EQ(message(act("profiles", {{"action", "xyz"}, {"n", 1}})), "unknown action");

  const std::string changed =
      "The Profile List was changed by ZARN on your other device. Nothing was changed here: please look at the "
      "list again.";
  // Either guard alone is enough to stop the paste: here active says 3 while profile 1 is in use,
  // and in the next request expect does not match the name of slot 2.
  EXPECT_EQ(ok("POST", "/api/profiles/action", {{"action", "paste"}, {"n", 2}, {"active", 3}})["listChanged"], changed);
  EXPECT_EQ(ok("POST", "/api/profiles/action", {{"action", "paste"}, {"n", 2}, {"expect", "Other"}})["listChanged"],
            changed);
  EXPECT_TRUE(data().Profiles[1].Values.empty()) << "nothing was pasted";

  // Both guards now agree with the data: slot 2 has a blank name and profile 1 is active.
  v = ok("POST", "/api/profiles/action", {{"action", "paste"}, {"n", 2}, {"expect", ""}, {"active", 1}});
  EXPECT_FALSE(v.contains("listChanged"));
  EXPECT_EQ(data().Profiles[1].Values, data().Profiles[0].Values);
  EXPECT_EQ(v["rows"][1]["name"], "Copied Profile");
  // The spaces around the expected name do not count as a difference.
  v = ok("POST", "/api/profiles/action",
         {{"action", "rename"}, {"n", 2}, {"name", "Summer"}, {"expect", " Copied Profile "}});
  EXPECT_EQ(v["rows"][1]["name"], "Summer");
  // Profile 2 has to be active before profile 1 can be deleted.
  v = ok("POST", "/api/profiles/action", {{"action", "select"}, {"n", 2}});
  EXPECT_EQ(v["active"], 2);
  v = ok("POST", "/api/profiles/action", {{"action", "delete"}, {"n", 1}});
  // The first row is now slot 2, so a row's n, not its position, tells which profile it is.
  EXPECT_EQ(v["rows"][0]["n"], 2);
}

TEST_F(ListsTest, ModelLibrary) {
  json v = ok("GET", "/api/models");
  // count is the number of models, freeSlot the lowest unused slot and lastSlot the highest used
  // one; the gap made below pulls the three apart.
  EXPECT_EQ(v["count"], 3);
  EXPECT_EQ(v["freeSlot"], 4);
  EXPECT_EQ(v["lastSlot"], 3);
  ASSERT_EQ(v["captions"].size(), 24u);
  // Places are counted from 0 here, so index 21 is the 22nd caption.
  EXPECT_EQ(v["captions"][21], "2.11 Discount / Comission");
  EXPECT_EQ(v["models"][0]["rate"], 4250);
  EXPECT_EQ(v["models"][0]["rateDate"], "29-Nov-2020");

  // Slots 1, 2 and 4: the free slot is 3.
  ok("POST", "/api/models/action", {{"action", "name"}, {"slot", 4}, {"name", " Layer "}, {"code", " L-1 "}});
  ok("POST", "/api/models/action", {{"action", "delete"}, {"slot", 3}});
  v = ok("GET", "/api/models");
  EXPECT_EQ(v["freeSlot"], 3);
  EXPECT_EQ(v["lastSlot"], 4);
  EXPECT_EQ(v["count"], 3);
  // The list has no holes: slot 4 is at index 2. A model that was never given a rate answers null
  // and an empty date.
  EXPECT_EQ(v["models"][2],
            json({{"slot", 4}, {"name", "Layer"}, {"code", "L-1"}, {"rate", nullptr}, {"rateDate", ""}}));

  // This hides the fixture's message within the test, which is why the qualified name is used to
  // reach the other one.
  auto message = [&](json body) { return ListsTest::message(call("POST", "/api/models/action", body)); };
  EXPECT_EQ(message({{"action", "name"}, {"slot", 0}, {"name", "X"}}), "Please select a formula model");
  EXPECT_EQ(message({{"action", "name"}, {"slot", 4}, {"name", " "}}), "Formula Model name can not be empty");
  // The same empty name that is refused for the model in slot 4 is accepted for a free slot, where
  // there is nothing to rename.
  EXPECT_TRUE(call("POST", "/api/models/action", {{"action", "name"}, {"slot", 9}, {"name", ""}})["ok"]);
  EXPECT_EQ(ok("GET", "/api/models")["models"].size(), 3u) << "an empty name on a free slot adds nothing";
  EXPECT_EQ(message({{"action", "rate"}, {"slot", 9}, {"value", "1"}}), "Please select a formula model");
  EXPECT_EQ(message({{"action", "rate"}, {"slot", 1}, {"value", "abc"}}), "Only Numbers Allowed");
  // 1e400 is beyond the largest double, about 1.8e308, and is refused like text that is no number.
  EXPECT_EQ(message({{"action", "cost"}, {"slot", 1}, {"index", 0}, {"value", "1e400"}}), "Only Numbers Allowed");
  EXPECT_EQ(message({{"action", "rate"}, {"slot", 1}, {"value", "-2"}}),
            "This rate is outside the usual 0 to 10,000,000,000 range.");
  EXPECT_EQ(message({{"action", "cost"}, {"slot", 9}, {"index", 0}, {"value", "1"}}), "Please select a formula model");
  EXPECT_EQ(message({{"action", "usedefault"}, {"slot", 9}}), "Please select a formula model");
  EXPECT_EQ(message({{"action", "copy"}, {"slot", 9}}), "Please select a formula model");
  EXPECT_EQ(message({{"action", "xyz"}}), "unknown action");
  // The 24 places run from 0 to 23, so 24 is the first one outside; it is answered with null and
  // not with a refusal.
  EXPECT_TRUE(
      ok("POST", "/api/models/action", {{"action", "cost"}, {"slot", 1}, {"index", 24}, {"value", "1"}}).is_null());

  // The rate: typing moves no date, leaving the field does; an empty value clears the rate only.
  json r = ok("POST", "/api/models/action", {{"action", "rate"}, {"slot", 1}, {"value", "4300,5"}, {"dated", false}});
  EXPECT_EQ(r["rateDate"], "29-Nov-2020");
  r = ok("POST", "/api/models/action", {{"action", "rate"}, {"slot", 1}, {"value", "4300,5"}, {"dated", true}});
  EXPECT_NE(r["rateDate"], "29-Nov-2020");
  // The date is taken from the answer and not from the clock; the next request must leave it as it
  // is although it clears the rate.
  const std::string today = r["rateDate"];
  r = ok("POST", "/api/models/action", {{"action", "rate"}, {"slot", 1}, {"value", ""}, {"dated", true}});
  EXPECT_EQ(r["rateDate"], today);
  EXPECT_FALSE(model::PlantInUse(data()).Models[0].Rate.has_value());

  // Cost figures: the batch weight of the default changes no sums.
  json def = ok("GET", "/api/models/cost?slot=default");
  // Index 22 is the batch weight. The 1000 stored here is also what shows further down that
  // usedefault copied the default.
  json c = ok("POST", "/api/models/action", {{"action", "cost"}, {"default", true}, {"index", 22}, {"value", "1000"}});
  EXPECT_EQ(c["values"][22], 1000.0);
  EXPECT_EQ(c["foh"], def["foh"]);
  EXPECT_EQ(c["admin"], def["admin"]);
  // An empty value clears the figure to null, which is not the same as storing 0.
  c = ok("POST", "/api/models/action", {{"action", "cost"}, {"slot", 2}, {"index", 0}, {"value", ""}});
  EXPECT_TRUE(c["values"][0].is_null());
  json one = ok("GET", "/api/models/cost?slot=1");
  // Admin and selling is places 12 to 21; the discount (place 22) stands apart.
  double foh = 0, admin = 0;
  // Indexes 0 to 10 add up to foh and 11 to 20 to admin. The loop stops before 21, the discount,
  // and 22, the batch weight; a null counts as 0.
  for (int k = 0; k < 21; ++k)
    (k < 11 ? foh : admin) += one["values"][k].is_null() ? 0 : one["values"][k].get<double>();
  EXPECT_DOUBLE_EQ(one["foh"].get<double>(), foh);
  EXPECT_DOUBLE_EQ(one["admin"].get<double>(), admin);
  EXPECT_EQ(one["discount"], one["values"][21].is_null() ? json(0.0) : one["values"][21]);
  EXPECT_DOUBLE_EQ(one["perBag"].get<double>(), foh + admin);
  // A request that names no action gets the same answer as one with an unknown action.
  EXPECT_EQ(message({}), "unknown action");
  EXPECT_EQ(ListsTest::message(call("GET", "/api/models/cost?slot=x")), "Please select a formula model");
  c = ok("POST", "/api/models/action", {{"action", "usedefault"}, {"slot", 2}});
  EXPECT_EQ(c["values"][22], 1000.0);

  // The copy lands in slot 3, the lowest free one since the delete above, and not after the last
  // model.
  json copy = ok("POST", "/api/models/action", {{"action", "copy"}, {"slot", 1}});
  EXPECT_EQ(copy["slot"], 3);
  EXPECT_EQ(copy["name"], model::PlantInUse(data()).Models[0].Name + " COPY");
}

TEST_F(ListsTest, Ratios) {
  json v = ok("GET", "/api/ratios");
  // The ratios key has three states: absent when no valid slot is asked for, null for a model
  // without ratios, and otherwise a list.
  EXPECT_FALSE(v.contains("ratios"));
  ASSERT_EQ(v["models"].size(), 3u);
  EXPECT_EQ(v["models"][0]["slot"], 1);
  EXPECT_EQ(v["nutrients"][0], "DM");
  // Refers to the stored model, so the checks below see what each request did to it. No request in
  // this test adds or removes a model.
  model::Model& two = model::PlantInUse(data()).Models[1];
  two.Ratios.Drop();
  EXPECT_TRUE(ok("GET", "/api/ratios?slot=2")["ratios"].is_null()) << "a model without ratios";
  EXPECT_FALSE(ok("GET", "/api/ratios?slot=9").contains("ratios"));
  EXPECT_FALSE(ok("GET", "/api/ratios?slot=x").contains("ratios"));

  json rows = json::array({
      {{"use", true}, {"dependent", " Ca "}, {"relation", 1}, {"source", "Av. P"}, {"factor", "0,5"}},
      {{"use", false}, {"dependent", ""}, {"relation", 0}, {"source", ""}, {"factor", ""}},  // carries nothing
      {{"use", true}},                                                                       // kept
      {{"use", false}, {"dependent", "Lys"}, {"relation", 3}, {"source", "CP"}, {"factor", 0.06}},
  });
  // Four rows are sent and three kept. inUse counts the ticked ones, the first and the third, so
  // it is 2.
  json saved = ok("POST", "/api/ratios/save", {{"slot", 2}, {"ratios", rows}});
  EXPECT_EQ(saved["inUse"], 2);
  ASSERT_EQ(two.Ratios.size(), 3u);
  EXPECT_EQ(two.Ratios[0].Dependent, "Ca");
  // The text \"0,5\" was sent: the comma is read as the decimal sign.
  EXPECT_EQ(two.Ratios[0].Factor, 0.5);
  // Index 2 is the fourth row sent, since the second was dropped.
  EXPECT_EQ(two.Ratios[2].Relation, 0) << "relation 3 is none";
  EXPECT_EQ(two.Ratios[2].Factor, 0.06);
  json back = ok("GET", "/api/ratios?slot=2")["ratios"];
  ASSERT_EQ(back.size(), 3u);
  EXPECT_EQ(back[0]["factor"], 0.5);
  // The row that came with use alone has no factor, and the key is left out instead of being sent
  // as 0.
  EXPECT_FALSE(back[1].contains("factor"));

  // Taken by value, so it keeps the state before the refused saves.
  const auto before = two.Ratios;
  // The other rows are still good, so this shows that one bad factor refuses the whole save.
  rows[0]["factor"] = "abc";
  EXPECT_EQ(message(call("POST", "/api/ratios/save", {{"slot", 2}, {"ratios", rows}})), "Only Numbers Allowed");
  rows[0]["factor"] = "1e400";
  EXPECT_EQ(message(call("POST", "/api/ratios/save", {{"slot", 2}, {"ratios", rows}})), "Only Numbers Allowed");
  EXPECT_EQ(two.Ratios, before) << "nothing changed";
  EXPECT_EQ(message(call("POST", "/api/ratios/save", {{"slot", 9}, {"ratios", json::array()}})),
            "Please select a formula model");
  // Text in place of the list fails with an error in the envelope, where the refusals above carry
  // a message.
  EXPECT_NE(call("POST", "/api/ratios/save", {{"slot", 2}, {"ratios", "none"}}).value("error", ""), "");

  // The pairs are a model copied onto itself, a target slot without a model, and slot 0, which is
  // no model here.
  for (json bad : {json{{"from", 2}, {"to", 2}}, json{{"from", 2}, {"to", 9}}, json{{"from", 0}, {"to", 1}}})
    EXPECT_EQ(message(call("POST", "/api/ratios/copy", bad)), "Please select a formula model") << bad.dump();
  // All three rows are copied, ticked or not; inUse again counts the two that are ticked.
  json c = ok("POST", "/api/ratios/copy", {{"from", 2}, {"to", 3}});
  EXPECT_EQ(c, json({{"inUse", 2}, {"count", 3}}));
  EXPECT_EQ(model::PlantInUse(data()).Models[2].Ratios, two.Ratios);
}

TEST_F(ListsTest, Selections) {
  json ing = ok("GET", "/api/selection?kind=nutrients");
  EXPECT_EQ(ing["kind"], "ing") << "anything but nut is the ingredients";
  EXPECT_EQ(ing["models"][0]["count"], 21);
  EXPECT_EQ(ing["items"][0], json({{"code", 1}, {"name", "Maize"}, {"cat", "Macro"}}));
  json nut = ok("GET", "/api/selection?kind=nut");
  EXPECT_EQ(nut["kind"], "nut");
  EXPECT_EQ(nut["items"][0]["name"], "DM");

  EXPECT_EQ(message(call("GET", "/api/selection/get?slot=x&kind=ing")), "Please select a formula model");
  EXPECT_EQ(message(call("GET", "/api/selection/get?slot=9&kind=ing")), "Please select a formula model");
  const json defaults = ok("GET", "/api/selection/get?slot=0&kind=ing")["codes"];
  EXPECT_EQ(defaults.size(), ing["defaultCount"].get<std::size_t>());

  // Hides the fixture's act within this test, because selections have a route of their own. It
  // returns the envelope, so the answers are read under data.
  auto act = [&](json body) { return call("POST", "/api/selection/action", body); };
  // Slot 0 is the plant's default.
  json t = act({{"action", "tick"}, {"kind", "ing"}, {"slot", 0}, {"code", 2}, {"on", false}});
  // The answer is compared with a fresh read, which shows that the tick was stored and not just
  // echoed.
  EXPECT_EQ(t["data"]["codes"], ok("GET", "/api/selection/get?slot=0&kind=ing")["codes"]);
  EXPECT_EQ(std::count(t["data"]["codes"].begin(), t["data"]["codes"].end(), 2), 0);
  // Default on slot 0 changes nothing and answers the default.
  EXPECT_EQ(act({{"action", "default"}, {"kind", "ing"}, {"slot", 0}})["data"]["codes"], t["data"]["codes"]);

  // A set stops at the first code that is no named ingredient.
  auto& sel = model::PlantInUse(data()).Models[0].IngSel;
  // Emptied first, so that what is in it afterwards can only have come from the set below.
  sel.clear();
  EXPECT_EQ(message(act({{"action", "set"}, {"kind", "ing"}, {"slot", 1}, {"codes", {3, 99, 5}}, {"on", true}})),
            "Please add the ingredient in the Database first");
  // Code 3 was stored before 99 was refused, and 5 was never reached; the refusal does not take
  // back what came before it.
  EXPECT_EQ(std::vector<std::int64_t>(sel.begin(), sel.end()), (std::vector<std::int64_t>{3}));
  EXPECT_EQ(message(act({{"action", "tick"}, {"kind", "nut"}, {"slot", 1}, {"code", 999}, {"on", true}})),
            "Please add the nutrient in the Database first");
  EXPECT_EQ(message(act({{"action", "xyz"}, {"kind", "ing"}, {"slot", 1}})), "unknown action");
  json d = act({{"action", "default"}, {"kind", "ing"}, {"slot", 1}});
  // The model gets the default as it stands now, without code 2, in place of its own selection of
  // code 3.
  EXPECT_EQ(d["data"]["codes"], t["data"]["codes"]);
}

// The default reset: the password twice, a copy of the data that never
// overwrites an earlier one, the plants' saved rations moved aside.
TEST_F(ListsTest, DefaultReset) {
  std::filesystem::path store = dir_ / "FEED STORE";
  std::filesystem::create_directories(store);
  data().Settings.FeedStore = store.string();
  open();
  ASSERT_EQ(ok("POST", "/api/formulation/formulate")["feasible"], true);
  const std::string ration = ok("POST", "/api/formulation/save", {{"stay", true}})["file"];
  // A file in the store that is no ration, to show that the reset moves only the rations.
  std::ofstream(store / "notes.txt") << "not a ration";

  struct Case {
    // The pairs cover a wrong password given twice, a confirmation that differs, and nothing
    // entered.
    const char *password, *confirm;
  } refused[] = {{"wrong", "wrong"}, {"zarn2020", "zarn2021"}, {"", ""}};
  for (const Case& c : refused)
    EXPECT_EQ(
        message(call("POST", "/api/reset", {{"step", "check"}, {"password", c.password}, {"confirm", c.confirm}})),
        "Please Enter Correct Password")
        << c.password;
  const json pw = {{"password", "zarn2020"}, {"confirm", "zarn2020"}};
  // The step makes the difference: with check only the password is tested, while pw without a step
  // carries out the reset.
  json check = pw;
  check["step"] = "check";
  EXPECT_EQ(ok("POST", "/api/reset", check), json({{"ok", true}}));
  EXPECT_EQ(data().Plants[0].Name, "Lahore Mill") << "a check changes nothing";

  json first = ok("POST", "/api/reset", pw);
  // Copies already named for this second and the next few: the second reset
  // must write beside them, not over them.
  const std::filesystem::path folder = std::filesystem::path(first["copy"].get<std::string>()).parent_path();
  std::vector<std::filesystem::path> earlier;
  // Covers the current second and the four after it, so a second reset within that time finds its
  // plain name already taken.
  for (int later = 0; later < 5; ++later) {
    const std::time_t t = std::time(nullptr) + later;
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%d-%m-%Y %H-%M-%S", std::localtime(&t));
    earlier.push_back(folder / ("ZARN Data before Default Reset " + std::string(stamp) + ".zarn"));
    // A name that exists already, such as the first reset's copy, is left alone so that real data
    // is not overwritten by the test.
    if (!std::filesystem::exists(earlier.back())) std::ofstream(earlier.back()) << "an earlier copy";
  }
  json second = ok("POST", "/api/reset", pw);
  // The reset also closes the formulation that was open.
  EXPECT_EQ(app_->work, nullptr);
  const std::string a = first["copy"], b = second["copy"];
  EXPECT_NE(a, b);
  EXPECT_TRUE(std::filesystem::exists(a)) << a;
  EXPECT_TRUE(std::filesystem::exists(b)) << b;
  EXPECT_NE(std::filesystem::path(a).filename().string().find("ZARN Data before Default Reset "), std::string::npos);
  for (const auto& p : earlier) {
    // The first reset's own copy can be among these names. It holds data and not the marker text,
    // so it is skipped.
    if (p == std::filesystem::path(a)) continue;
    std::ifstream in(p);
    std::string text;
    std::getline(in, text);
    // The marker text still being there proves that the second reset wrote to another name.
    EXPECT_EQ(text, "an earlier copy") << p;
  }
  EXPECT_NE(data().Plants[0].Name, "Lahore Mill");
  // The saved ration has left the store while the notes stay, and the first answer's note speaks
  // of the reset.
  EXPECT_FALSE(std::filesystem::exists(store / ration));
  EXPECT_TRUE(std::filesystem::exists(store / "notes.txt"));
  EXPECT_NE(first["note"].get<std::string>().find("Default Reset"), std::string::npos) << first["note"];
}

}  // namespace
}  // namespace zarn::server
