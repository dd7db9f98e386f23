/*
 * Drives the formulation routes over HTTP requests and checks the JSON replies, the state held in
 * app_ and the files written to disk. A test usually calls open(), which puts a formulation in
 * app_->work, changes it through edit() or the select route, then posts to formulate and reads the
 * view that comes back. ok() hands back the data of an accepted request and refused() the message
 * of a rejected one, while edit() and call() give the whole envelope. Several tests also write to
 * app_->work or app_->d directly to set up states that no route would produce, so they depend on
 * the field names and units of those structures. Order matters throughout: saving needs a
 * formulated result, and update needs a ration that came from or went to the Feed Store.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "model/format.h"
#include "server/api_formulation.h"
#include "server/formulation_fixture.h"
#include "store/ration_doc.h"

namespace zarn::server {
namespace {

using nlohmann::json;

using fixture::FormulationTest;
using fixture::starterText;

// The list is available before a formulation is open, and its open flag follows the state of the
// work: false at first, true after open(). The expected names, counts and market rate come from
// the starter data the fixture loads.
TEST_F(FormulationTest, ModelsListTheCurrentPlant) {
  json m = ok("GET", "/api/formulation/models");
  EXPECT_EQ(m["plant"], "Lahore Mill");
  EXPECT_EQ(m["open"], false);
  ASSERT_EQ(m["models"].size(), 3u);
  const json& first = m["models"][0];
  EXPECT_EQ(first["slot"], 1);
  EXPECT_EQ(first["name"], "Broiler Starter");
  EXPECT_EQ(first["code"], "BRS-01");
  EXPECT_EQ(first["ings"], 21);
  EXPECT_EQ(first["nuts"], 25);
  EXPECT_EQ(first["market"], 4250);
  // A model that has no saved ration leaves the key out instead of sending null or an empty text,
  // so contains() is the right test here. After a save the key carries the file name.
  EXPECT_FALSE(first.contains("lastSaved"));
  open();
  EXPECT_EQ(ok("GET", "/api/formulation/models")["open"], true);
}

TEST_F(FormulationTest, OpenFormulateAndRead) {
  json v = open();
  EXPECT_EQ(v["status"], "Set ingredient and nutrient limits, then select Formulate.");
  EXPECT_EQ(v["solved"], false);
  EXPECT_EQ(v["formulated"], false);
  EXPECT_EQ(v["driversNote"], "Formulate to see the cost driver ingredients.");
  EXPECT_EQ(v["context"]["plant"], "Lahore Mill");
  EXPECT_EQ(v["ings"].size(), 21u);
  // Before a result the inclusion rate is null, not 0. A screen can therefore tell a row that was
  // never solved from one the solver left out.
  for (const json& g : v["ings"]) EXPECT_TRUE(g["ir"].is_null()) << g.dump();

  json f = ok("POST", "/api/formulation/formulate");
  ASSERT_EQ(f["feasible"], true) << f["violations"].dump();
  EXPECT_TRUE(f["violations"].empty());
  json view = f["view"];
  EXPECT_EQ(view["status"], "Formulation completed.");
  EXPECT_EQ(view["solved"], true);
  EXPECT_EQ(view["formulated"], true);
  // Inclusion rates are percentages, so they add up to 100, and the weights add up to the batch of
  // 2000. The weight tolerance is wider because each rate is scaled up by the batch: an inclusion
  // of 5 becomes a weight of 100.
  EXPECT_NEAR(view["totalIR"].get<double>(), 100, 1e-6);
  EXPECT_NEAR(view["totalWeight"].get<double>(), 2000, 1e-3);

  // The costing agrees with the rows: material is the sum of the row costs.
  double material = 0;
  for (const json& g : view["ings"]) material += g["cost"].get<double>();
  const json& c = view["costing"];
  EXPECT_NEAR(c["material"].get<double>(), material, 1e-6);
  // Material is the cost of one bag and 50 is the bag weight, so a material cost of 3500 would
  // give 70 per kg and 140000 for the batch of 2000. The savings below compare the market rate of
  // a bag, 4250, with material plus foh.
  EXPECT_NEAR(c["perKg"].get<double>(), material / 50, 1e-9);
  EXPECT_NEAR(c["perBatch"].get<double>(), material / 50 * 2000, 1e-6);
  EXPECT_NEAR(c["savings"].get<double>(), 4250 - (c["foh"].get<double>() + material), 1e-6);
  EXPECT_EQ(view["quality"].size(), 3u);

  // Sorted by weight (the starter setting): inclusion rates fall.
  double last = 1e9;
  for (const json& g : view["ings"]) {
    // A null rate counts as 0, so rows without a rate have to come after the ones in use. The
    // starting value 1e9 lies above any percentage, which lets the first row pass.
    double ir = g["ir"].is_null() ? 0 : g["ir"].get<double>();
    EXPECT_LE(ir, last + 1e-12);
    last = ir;
  }
  // Fixed premix rows are flagged and at both limits.
  const json* premix = row(view["ings"], 43);
  // row() gives a null pointer when the code is not among the rows, so the test has to stop here
  // before the pointer is used. The value() calls below default to false, which makes an absent
  // flag fail the check instead of throwing.
  ASSERT_NE(premix, nullptr);
  EXPECT_EQ(premix->value("fixed", false), true);
  EXPECT_EQ(premix->value("minHit", false), true);
  EXPECT_EQ(premix->value("maxHit", false), true);

  // Nutrients in the nutrient order: DM, ME, CP first.
  ASSERT_GE(view["nuts"].size(), 3u);
  EXPECT_EQ(view["nuts"][0]["code"], 4);
  EXPECT_EQ(view["nuts"][1]["code"], 5);
  EXPECT_EQ(view["nuts"][2]["code"], 6);
  const json* me = row(view["nuts"], 5);
  ASSERT_NE(me, nullptr);
  // The solver may settle exactly on a limit and end up a rounding error below it, hence the small
  // slack under 2853.
  EXPECT_GE((*me)["value"].get<double>(), 2853 - 1e-6);

  // The result is kept in the work, so a later plain read gives the same status without solving
  // again.
  EXPECT_EQ(ok("GET", "/api/formulation")["status"], "Formulation completed.");
}

// No formulation is open in this test, so the routes that need one refuse with the same message. A
// slot that does not exist and a model without a saved ration get their own messages.
TEST_F(FormulationTest, Guards) {
  EXPECT_EQ(refused("GET", "/api/formulation"), "Please select a formula model first");
  EXPECT_EQ(refused("POST", "/api/formulation/formulate"), "Please select a formula model first");
  EXPECT_EQ(refused("POST", "/api/formulation/new", {{"slot", 99}}),
            "New Formulation stopped: Please select a formula model");
  EXPECT_EQ(refused("POST", "/api/formulation/lastsaved", {{"slot", 1}}), "File is Moved/Deleted or Not Compatible");
  // Logging out comes last because it changes the answer of the routes. The models route is used
  // since it needs no open formulation, so the refusal can come from the login alone.
  app_->loggedIn = false;
  EXPECT_EQ(refused("GET", "/api/formulation/models"), "Please Login First");
}

TEST_F(FormulationTest, WithoutDataEveryRouteAsksForIt) {
  // The running app is shut down and released before its data folder is removed, so nothing still
  // holds or rewrites the files. start() then brings up a new app over an empty folder.
  Shutdown(*app_);
  app_.reset();
  fs::remove_all(dir_ / "ZARN DATA");  // the file and its backup
  fs::create_directories(dir_ / "ZARN DATA");
  start();
  EXPECT_EQ(refused("GET", "/api/formulation/models"), "Please import the data of your ZARN file first.");
  // No formulation is open here either, yet the message asks for the data, so the check for data
  // comes before the check for an open formulation.
  EXPECT_EQ(refused("POST", "/api/formulation/edit"), "Please import the data of your ZARN file first.");
}

TEST_F(FormulationTest, Edits) {
  open();
  struct Case {
    std::string target;
    int code;
    std::string field, value;
    std::string refusal;  // empty: accepted
  };
  // The table covers how typed numbers are read. A comma works as a decimal point, so 1,5 is 1.5
  // and 1,5000 is also 1.5, but exactly three digits after it are refused as ambiguous. 1e999
  // overflows a double and counts as not numeric. The top rate of 10000000000 is still accepted
  // and one more is refused. Ingredient 3 and nutrient 99 are not rows of this formulation, so
  // their edits are refused whatever the value.
  const Case cases[] = {
      {"ing", 1, "min", "1,5", ""},
      {"ing", 1, "max", "abc", "Enter a numeric value."},
      {"ing", 1, "max", "1e999", "Enter a numeric value."},
      {"ing", 1, "min", "-1", "Minimum and maximum limits must be zero or greater, or blank."},
      {"ing", 1, "rate", "10000000000", ""},
      {"ing", 1, "rate", "10000000001", "This rate is outside the usual 0 to 10,000,000,000 range."},
      {"ing", 1, "rate", "-0.5", "This rate is outside the usual 0 to 10,000,000,000 range."},
      {"ing", 3, "max", "5", "The selected code is no longer available. This edit was not applied."},
      {"nut", 6, "min", " 22 ", ""},
      {"nut", 99, "min", "1", "The selected code is no longer available. This edit was not applied."},
      {"nut", 99, "rate", "1", "The selected code is no longer available. This edit was not applied."},
      {"nut", 6, "min", "x", "Enter a numeric value."},
      {"setup", 0, "batch", "-5", "Batch weight must be greater than zero."},
      {"setup", 0, "bag", "0", "Bag weight must be greater than zero."},
      {"setup", 0, "bag", "abc", "Bag weight must be a number greater than zero."},
      {"setup", 0, "batch", " ", "Batch weight must be a number greater than zero."},
      // A comma before exactly three digits reads two ways; both are shown.
      {"setup", 0, "batch", "2,000",
       "\"2,000\" can be read as 2000 or as 2. Please type it without the comma: 2000, or 2.000 with a point."},
      {"setup", 0, "market", " 5,513 ",
       "\"5,513\" can be read as 5513 or as 5.513. Please type it without the comma: 5513, or 5.513 with a point."},
      {"ing", 1, "rate", "1,250",
       "\"1,250\" can be read as 1250 or as 1.25. Please type it without the comma: 1250, or 1.250 with a point."},
      {"setup", 0, "batch", "2,5", ""},
      {"setup", 0, "market", "1,5000", ""},
      {"ing", 1, "max", "2,000",  // limits read typed numbers like every other box
       "\"2,000\" can be read as 2000 or as 2. Please type it without the comma: 2000, or 2.000 with a point."},
      {"setup", 0, "name", "  My feed ", ""},
      {"other", 0, "x", "not a number", ""},
  };
  // The cases run in order on one formulation, so an accepted value stays until a later accepted
  // one replaces it. The checks after the loop rely on this, and moving a case can change what
  // they should expect.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target + " " + std::to_string(c.code) + " " + c.field + " \"" + c.value + "\"");
    // The status is copied before the edit because a refusal has to leave it as it was. The
    // message travels in the reply and does not become the status of the formulation.
    std::string before = app_->workStatus;
    json env = edit(c.target, c.code, c.field, c.value);
    if (c.refusal.empty()) {
      EXPECT_EQ(env["ok"], true) << env.dump();
    } else {
      EXPECT_EQ(env.value("message", ""), c.refusal);
      EXPECT_EQ(app_->workStatus, before);
    }
  }
  json v = ok("GET", "/api/formulation");
  // The minimum is still 1.5 although -1 was sent afterwards, and the rate is still 1e10 after
  // three refused values: a refused edit leaves the earlier value alone.
  EXPECT_EQ((*row(v["ings"], 1))["min"], 1.5);
  EXPECT_EQ((*row(v["ings"], 1))["rate"], 1e10);
  EXPECT_EQ((*row(v["nuts"], 6))["min"], 22);
  // The last accepted batch is 2,5 and the last accepted market rate is 1,5000. The refused 2,000
  // and 5,513 came before them and left no trace.
  EXPECT_EQ(v["batch"], 2.5);
  EXPECT_EQ(v["market"], 1.5);
  // The name is stored exactly as typed, spaces included, unlike the numbers, whose surrounding
  // spaces are ignored: the nutrient minimum typed as 22 between spaces reads back as 22.
  EXPECT_EQ(v["name"], "  My feed ");
  EXPECT_EQ(v["status"], "Input accepted. Select Formulate to update the solution.");

  // A blank text clears; the weights and the market rate have their own statuses.
  EXPECT_TRUE(edit("ing", 1, "min", "  ")["data"]["ings"][0]["min"].is_null());
  EXPECT_EQ(edit("setup", 0, "bag", "25")["data"]["status"],
            "Weight applied. Select Formulate to update the solution.");
  EXPECT_EQ(edit("setup", 0, "market", "")["data"]["status"], "Market rate applied.");
  // A cleared market rate is an empty optional, not 0. Comparing with nullopt keeps the two apart,
  // since 0 would be a real price.
  EXPECT_TRUE(app_->work->Market == std::nullopt);
}

// A crude protein minimum of 45 is more than these ingredients can reach. The formulate request
// itself still succeeds: the outcome is told by feasible and the list of violations, not by an
// error.
TEST_F(FormulationTest, InfeasibleWithSolutions) {
  open();
  ASSERT_EQ(edit("nut", 6, "min", "45")["ok"], true);
  json f = ok("POST", "/api/formulation/formulate");
  EXPECT_EQ(f["feasible"], false);
  EXPECT_EQ(f["view"]["status"], "Formula is infeasible: some values violate their limits.");
  // The pointer refers to an element inside f, so f must not be reassigned while cp is in use.
  const json* cp = nullptr;
  for (const json& v : f["violations"])
    if (v["code"] == 6 && v["kind"] == "min") cp = &v;
  ASSERT_NE(cp, nullptr) << f["violations"].dump();
  EXPECT_EQ((*cp)["limit"], 45);
  EXPECT_LT((*cp)["value"].get<double>(), 45);

  // The solutions route takes the code and kind of a violation, the same pair that the loop above
  // looks for. A code that is not in the formulation is refused.
  json s = ok("POST", "/api/formulation/solutions", {{"code", 6}, {"kind", "min"}});
  EXPECT_EQ(s["solutions"]["code"], 6);
  EXPECT_EQ(s["solutions"]["more"], true);
  EXPECT_TRUE(s["solutions"]["sources"].is_array());
  EXPECT_TRUE(s["solutions"]["database"].is_array());
  EXPECT_TRUE(s["currency"].is_string());
  EXPECT_EQ(refused("POST", "/api/formulation/solutions", {{"code", 99}, {"kind", "min"}}),
            "This nutrient is no longer in the formulation.");

  // Both answers to an infeasible result are tried on the same result. Keeping it changes the
  // status, and dropping it afterwards sets the inclusion rates back to null.
  json kept = ok("POST", "/api/formulation/infeasible", {{"keep", true}});
  EXPECT_EQ(kept["status"], "Infeasible result kept.");
  json cleared = ok("POST", "/api/formulation/infeasible", {{"keep", false}});
  EXPECT_EQ(cleared["status"], "Infeasible result cleared. Change the limits, then select Formulate.");
  for (const json& g : cleared["ings"]) EXPECT_TRUE(g["ir"].is_null());
  // Clearing removes the rates but not the fact that a solve took place, so solved stays true.
  // Code that needs to know whether there is a result has to look at the rates.
  EXPECT_EQ(cleared["solved"], true);
}

TEST_F(FormulationTest, Selection) {
  open();
  // A new ingredient takes the model's limits and the price in use.
  json v = ok("POST", "/api/formulation/select", {{"kind", "ing"}, {"code", 2}, {"on", true}});
  EXPECT_EQ(v["status"], "Selection changed. Select Formulate to update the solution.");
  const json* maize = row(v["ings"], 2);
  ASSERT_NE(maize, nullptr);
  // The maximum of 20 comes from the limits stored in the model for ingredient 2, although that
  // ingredient was not a row when the model was opened.
  EXPECT_EQ((*maize)["max"], 20);
  EXPECT_TRUE((*maize)["min"].is_null());
  EXPECT_FALSE((*maize)["rate"].is_null());
  // A newly selected ingredient goes to the end of the rows, whatever the sort setting says.
  EXPECT_EQ(v["ings"].back()["code"], 2);

  // Selecting it again, or dropping what is not there, changes nothing.
  std::size_t n = v["ings"].size();
  // Selecting has to be repeatable, as a screen may send the same choice twice. A second row with
  // the same code would make lookups by code ambiguous, so the number of rows must stay at n.
  EXPECT_EQ(ok("POST", "/api/formulation/select", {{"kind", "ing"}, {"code", 2}, {"on", true}})["ings"].size(), n);
  EXPECT_EQ(ok("POST", "/api/formulation/select", {{"kind", "ing"}, {"code", 3}, {"on", false}})["ings"].size(), n);

  // A nutrient dropped and taken again comes back without limits.
  v = ok("POST", "/api/formulation/select", {{"kind", "nut"}, {"code", 10}, {"on", false}});
  EXPECT_EQ(row(v["nuts"], 10), nullptr);
  v = ok("POST", "/api/formulation/select", {{"kind", "nut"}, {"code", 10}, {"on", true}});
  ASSERT_NE(row(v["nuts"], 10), nullptr);
  // This differs from ingredients, which take the model's limits when they are selected.
  EXPECT_TRUE((*row(v["nuts"], 10))["min"].is_null());

  EXPECT_EQ(refused("POST", "/api/formulation/select", {{"kind", "nut"}, {"code", 5000}, {"on", true}}),
            "Please select a nutrient");
  EXPECT_EQ(refused("POST", "/api/formulation/select", {{"kind", "ing"}, {"code", 5000}, {"on", true}}),
            "Please select an ingredient");

  // The edit of a dropped code is refused.
  ok("POST", "/api/formulation/select", {{"kind", "ing"}, {"code", 2}, {"on", false}});
  EXPECT_EQ(edit("ing", 2, "max", "3")["message"],
            "The selected code is no longer available. This edit was not applied.");
}

TEST_F(FormulationTest, Choices) {
  open();
  json nuts = ok("GET", "/api/formulation/choices?kind=nut");
  ASSERT_FALSE(nuts.empty());
  EXPECT_EQ(nuts[0]["code"], 4);
  EXPECT_EQ(nuts[0]["on"], true);
  json ings = ok("GET", "/api/formulation/choices?kind=ing");
  int on = 0;
  for (const json& i : ings) {
    EXPECT_FALSE(i["name"].get<std::string>().empty());
    // Adding a bool adds 1 for true, so on ends up as the number of selected ingredients. It has
    // to match the 21 rows of the formulation just opened.
    on += i["on"].get<bool>();
  }
  EXPECT_EQ(on, 21);
  // Setting the flag by hand imitates a ration read from a file without saving one first.
  // Ingredient choices are then refused, while nutrient choices still answer.
  app_->work->Loaded = true;
  EXPECT_EQ(refused("GET", "/api/formulation/choices?kind=ing"), "Codes will be available after Formulation");
  EXPECT_FALSE(ok("GET", "/api/formulation/choices?kind=nut").empty());
}

TEST_F(FormulationTest, SettingsAreSaved) {
  // With no formulation open there is no view to return, so the data is null. The setting is
  // stored all the same: the next request but one still reports by Codes.
  EXPECT_TRUE(ok("POST", "/api/formulation/settings", {{"sort", "by Codes"}}).is_null());
  open();
  // An unknown sort name is ignored without failing the request. The auto setting sent along with
  // it is applied, and the earlier sort order stays.
  json v = ok("POST", "/api/formulation/settings", {{"auto", true}, {"sort", "sideways"}});
  EXPECT_EQ(v["status"], "Auto Formulate is on: Formulate runs by itself when a Min or Max limit is changed.");
  EXPECT_EQ(v["auto"], true);
  EXPECT_EQ(v["sort"], "by Codes");
  // Rounding follows the comma rule of the edit boxes, so 0,5 is read as 0.5. A word is refused,
  // and an empty text clears the value to null.
  v = ok("POST", "/api/formulation/settings", {{"sort", "Alphabetically"}, {"rounding", "0,5"}});
  EXPECT_EQ(v["status"], "Ingredient sorting: Alphabetically (applied at the next Formulate).");
  EXPECT_EQ(v["rounding"], 0.5);
  EXPECT_EQ(refused("POST", "/api/formulation/settings", {{"rounding", "half"}}),
            "Please enter a number, for example 0.5.");
  EXPECT_TRUE(ok("POST", "/api/formulation/settings", {{"rounding", ""}})["rounding"].is_null());

  // On disk as well.
  std::ifstream in(dataPath());
  std::ostringstream s;
  s << in.rdbuf();
  // The file is parsed again from disk, because the replies and app_ would show the new settings
  // even if they had never been written.
  auto d = model::Unmarshal(s.str());
  ASSERT_TRUE(d.has_value());
  EXPECT_EQ(d->Settings.FormSort, "Alphabetically");
  EXPECT_TRUE(d->Settings.AutoFormulate);
  EXPECT_FALSE(d->Settings.Rounding.has_value());

  // Alphabetical order at the next Formulate.
  v = ok("POST", "/api/formulation/formulate")["view"];
  // Neighbouring names are compared in lower case, so capitals do not affect the order. The cast
  // to unsigned char is needed because tolower is undefined for negative values, which bytes of
  // non-ASCII names can have where char is signed.
  for (std::size_t i = 1; i < v["ings"].size(); ++i) {
    std::string a = v["ings"][i - 1]["name"], b = v["ings"][i]["name"];
    for (char& ch : a) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    for (char& ch : b) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_LE(a, b);
  }
}

// Edits live in the work alone until exit is asked to save the limits. Three cases are covered: a
// changed limit is copied, an ingredient with both limits blank loses its entry, and a code that
// is not a row keeps what the model had.
TEST_F(FormulationTest, ExitWritesTheLimitsIntoTheModel) {
  open();
  edit("ing", 1, "min", "12");
  edit("ing", 43, "min", "");
  edit("ing", 43, "max", "");
  edit("nut", 6, "min", "21.5");
  // The work is gone after exit, so there is no view to send and the data is null.
  EXPECT_TRUE(ok("POST", "/api/formulation/exit", {{"saveLimits", true}}).is_null());
  EXPECT_EQ(app_->work, nullptr);
  const model::Model& m = app_->d->Plants[0].Models[0];
  ASSERT_NE(m.IngLimits.find(1), m.IngLimits.end());
  EXPECT_EQ(m.IngLimits.find(1)->second.Min, 12);
  // Both limits of ingredient 43 were blanked above. The model then holds no entry for it at all,
  // rather than an entry with two empty values.
  EXPECT_EQ(m.IngLimits.find(43), m.IngLimits.end());
  EXPECT_EQ(m.NutLimits.find(6)->second.Min, 21.5);
  EXPECT_EQ(m.IngLimits.find(2)->second.Max, 20);  // not a row: left alone

  // Without saveLimits the model stays as it was.
  open();
  edit("ing", 1, "min", "3");
  ok("POST", "/api/formulation/exit", {{"saveLimits", false}});
  // The minimum is still the 12 written by the first exit. The 3 typed in the second session was
  // dropped together with the work.
  EXPECT_EQ(app_->d->Plants[0].Models[0].IngLimits.find(1)->second.Min, 12);
}

TEST_F(FormulationTest, ReloadRatesAndRatios) {
  json v = open();
  // The rate is remembered before the edit so that the reload can be checked against the price
  // list's own value instead of a number written into the test.
  double rate = (*row(v["ings"], 1))["rate"];
  edit("ing", 1, "rate", "1");
  edit("setup", 0, "market", "10");
  // The ratios are emptied directly to give the reload something to restore. The rates route
  // brings back rates, market rate and ratios, while the ratios route further down is checked for
  // the ratios alone.
  app_->work->Ratios.clear();
  v = ok("POST", "/api/formulation/rates");
  EXPECT_EQ(v["status"], "Rates reloaded from the price list in use. Select Formulate to update the solution.");
  EXPECT_EQ((*row(v["ings"], 1))["rate"], rate);
  EXPECT_EQ(v["market"], 4250);
  EXPECT_EQ(app_->work->Ratios.size(), app_->d->Plants[0].Models[0].Ratios.size());

  app_->work->Ratios.clear();
  v = ok("POST", "/api/formulation/ratios");
  EXPECT_EQ(v["status"], "Nutrient ratios updated. Select Formulate to apply them.");
  EXPECT_EQ(app_->work->Ratios.size(), app_->d->Plants[0].Models[0].Ratios.size());
}

TEST_F(FormulationTest, ViewEdges) {
  open();
  formula::Work& w = *app_->work;
  // With the other rates removed, the total is the rate of the first row, so the test can place it
  // exactly. A total of 99.9 does not count as formulated and 100.15 does, so the check accepts a
  // little over 100. The savings appear with the formulated state.
  for (formula::Ing& g : w.Ings) g.IR.reset();
  w.Ings[0].IR = 99.9;
  json v = ok("GET", "/api/formulation");
  EXPECT_EQ(v["formulated"], false);
  EXPECT_FALSE(v["costing"].contains("savings"));
  w.Ings[0].IR = 100.15;
  v = ok("GET", "/api/formulation");
  EXPECT_EQ(v["formulated"], true);
  EXPECT_TRUE(v["costing"].contains("savings"));

  // The screen refuses a bag of 0 or none; a ration read from a file may
  // still carry one.
  for (model::Number bag : {model::Number{0}, model::Number{}}) {
    // The bag weight is the divisor of the cost per kg, and the cost per batch builds on that.
    // With 0 or no bag weight both keys are left out, so no infinite or meaningless number reaches
    // the screen.
    w.Bag = bag;
    v = ok("GET", "/api/formulation");
    EXPECT_FALSE(v["costing"].contains("perKg"));
    EXPECT_FALSE(v["costing"].contains("perBatch"));
  }

  // A loaded ration shows its stored names.
  w.Loaded = true;
  w.Ings[0].Name = "  Old maize name ";
  w.Nuts[0].Name = "Old DM";
  v = ok("GET", "/api/formulation");
  // The stored name is shown without its surrounding spaces, and it wins over the current name in
  // the ingredient list.
  EXPECT_EQ(v["ings"][0]["name"], "Old maize name");
  EXPECT_EQ((*row(v["nuts"], w.Nuts[0].Code))["name"], "Old DM");
}

TEST_F(FormulationTest, PreviousResultWhileTheNameStands) {
  open();
  // Before the first result there is nothing to compare, and no total cost.
  EXPECT_FALSE(ok("POST", "/api/formulation/formulate")["view"].contains("prev"));
  json v = ok("POST", "/api/formulation/formulate")["view"];
  ASSERT_TRUE(v.contains("prev"));
  // Nothing changed between the two runs, so the difference in cost is 0 apart from rounding.
  EXPECT_NEAR(v["prev"]["diff"].get<double>(), 0, 1e-6);
  v = edit("setup", 0, "name", "Another name")["data"];
  EXPECT_FALSE(v.contains("prev"));

  // A kept infeasible result is no ration to compare with, nor is a result
  // compared once the limits have changed under it.
  v = ok("POST", "/api/formulation/formulate")["view"];
  ASSERT_TRUE(v.contains("prev"));
  // A minimum of 60 serves two checks: the edit alone makes the old result stale, and the next
  // formulate is infeasible.
  ASSERT_EQ(edit("nut", 6, "min", "60")["ok"], true);
  v = ok("GET", "/api/formulation");
  EXPECT_EQ(v["stale"], true);
  EXPECT_FALSE(v.contains("prev"));
  ASSERT_EQ(ok("POST", "/api/formulation/formulate")["feasible"], false);
  EXPECT_FALSE(ok("POST", "/api/formulation/infeasible", {{"keep", true}}).contains("prev"));
  ASSERT_EQ(edit("nut", 6, "min", "")["ok"], true);
  // The limits can be met again here, but the result before this one was infeasible, so there is
  // still nothing to compare with.
  EXPECT_FALSE(ok("POST", "/api/formulation/formulate")["view"].contains("prev"));
}

// The result is marked stale by any change of what the solver is given, and
// only by such a change.
TEST_F(FormulationTest, StaleResult) {
  open();
  // The key is left out when a result is not stale and also when there is no result yet. The loop
  // below therefore reads it with a default of false.
  EXPECT_FALSE(ok("GET", "/api/formulation").contains("stale"));
  ok("POST", "/api/formulation/formulate");
  struct Case {
    std::string target;
    int code;
    std::string field, value;
    bool stale;
  };
  const Case cases[] = {
      {"setup", 0, "name", "Renamed", false}, {"setup", 0, "batch", "2000", false},
      {"setup", 0, "market", "6000", false},  {"nut", 6, "min", "21", true},
      {"ing", 1, "max", "30", true},          {"ing", 1, "rate", "99", true},
  };
  // Each pass ends with a formulate, so the next case starts from a fresh result. Without it, the
  // first stale edit would make the later ones look stale as well.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field + " " + c.value);
    json v = edit(c.target, c.code, c.field, c.value)["data"];
    EXPECT_EQ(v.value("stale", false), c.stale);
    EXPECT_FALSE(ok("POST", "/api/formulation/formulate")["view"].contains("stale"));
  }
  // Another price list or profile value changes the answer too.
  app_->work->Ings[0].Rate = app_->work->Ings[0].Rate.value_or(0) + 1;
  // The rate was changed in the work itself, past the edit route. Staleness thus has to come from
  // comparing the present inputs with those of the last solve, and a flag set by edit would miss
  // this.
  EXPECT_EQ(ok("GET", "/api/formulation")["stale"], true);
}

// Limits that contradict each other are named at once in the status, in the
// view, first in the not-feasible window's solutions, and never passed off as
// rounding.
TEST_F(FormulationTest, ContradictingLimits) {
  open();
  // A maximum of 20 on its own contradicts nothing, so the usual status is expected. The conflict
  // arises with the second edit, when the minimum becomes 25.
  json v = edit("nut", 6, "max", "20")["data"];
  EXPECT_EQ(v["status"], "Input accepted. Select Formulate to update the solution.");
  v = edit("nut", 6, "min", "25")["data"];
  EXPECT_EQ(v["status"], "Input accepted, but CP: Min 25 is above Max 20, so no ration can meet both.");
  ASSERT_EQ(v["conflicts"].size(), 1u);
  json f = ok("POST", "/api/formulation/formulate");
  EXPECT_EQ(f["feasible"], false);
  EXPECT_EQ(f["view"]["status"], "Formula is infeasible: CP: Min 25 is above Max 20, so no ration can meet both.");
  // The conflict is reported for the max side too, although the last edit was to the minimum. It
  // takes the place of the usual answer, so feasible is absent.
  json s = ok("POST", "/api/formulation/solutions", {{"code", 6}, {"kind", "max"}})["solutions"];
  EXPECT_EQ(s["conflict"], "CP: Min 25 is above Max 20, so no ration can meet both.");
  EXPECT_FALSE(s.contains("feasible"));
  ASSERT_EQ(edit("nut", 6, "min", "")["ok"], true);

  // An ingredient minimum beyond any ration: the ingredient is named, not the
  // nutrients that its empty result misses.
  const int oil = app_->work->Ings.back().Code;
  // The code is held instead of a position, because formulating can reorder the rows. The maximum
  // of 5 is set first so that the later minimum of 150 contradicts it.
  ASSERT_EQ(edit("ing", oil, "max", "5")["ok"], true);
  // Limits have a ceiling of 1,000,000. This value is refused before any comparison with the
  // maximum takes place.
  EXPECT_EQ(edit("ing", oil, "min", "99999999999")["message"],
            "Minimum and maximum limits must be at most 1,000,000, or blank.");
  v = edit("ing", oil, "min", "150")["data"];
  const std::string name = (*row(v["ings"], oil))["name"];
  EXPECT_EQ(v["status"],
            "Input accepted, but " + name + ": Min 150 is above Max 5, so no ration can meet both.");
  f = ok("POST", "/api/formulation/formulate");
  EXPECT_EQ(f["feasible"], false);
  ASSERT_FALSE(f["violations"].empty());
  // The code and kind of the first violation are sent back as they came. That this leads to the
  // ingredient's conflict shows that the ingredient is listed ahead of any nutrient.
  const json& first = f["violations"][0];
  s = ok("POST", "/api/formulation/solutions", {{"code", first["code"]}, {"kind", first["kind"]}})["solutions"];
  EXPECT_EQ(s["conflict"], name + ": Min 150 is above Max 5, so no ration can meet both.");
  EXPECT_TRUE(s["sources"].empty());
}

// A screen that shows another formulation than the open one (opened since in
// another tab) is refused, and told so; a request that names none goes on.
TEST_F(FormulationTest, AnotherTabOpenedAnotherFormulation) {
  // open() returns a work number that differs each time a formulation is opened. It is turned into
  // text because the request carries it in a header.
  const std::string first = std::to_string(open(1)["work"].get<std::uint64_t>());
  const std::string second = std::to_string(open(2)["work"].get<std::uint64_t>());
  ASSERT_NE(first, second);
  auto send = [&](const std::string& work) {
    json body = {{"target", "nut"}, {"code", 6}, {"field", "min"}, {"value", "23"}};
    // The lambda has the same name as the fixture's method, so this-> is needed to reach the
    // method. The number goes in the X-ZARN-Work header, and the server compares it with the open
    // formulation.
    Reply r = this->send(http::verb::post, "/api/formulation/edit", body.dump(), &app_->Token, {{"X-ZARN-Work", work}});
    return json::parse(r.body);
  };
  json env = send(first);
  EXPECT_EQ(env["message"], std::string(kOtherWork));
  // The refused edit leaves the second formulation open. An empty header, tried last, counts as
  // naming no formulation and is accepted.
  EXPECT_EQ(app_->work->Model, 2);
  EXPECT_EQ(send(second)["ok"], true);
  EXPECT_EQ(send("")["ok"], true);
}

TEST_F(FormulationTest, LastSavedOfAnotherPlant) {
  // The file name holds the formula name, remarks, date and plant, separated by the UTF-8 bytes of
  // the » sign. The literal is split before 05 because a hex escape takes in all hex digits that
  // follow, so \xbb05 would be read as one oversized character. The letters t and P are not hex
  // digits and need no split.
  app_->d->Plants[0].Models[0].LastSaved =
      "Starter\xc2\xbbtrial\xc2\xbb"
      "05-03-2024-02-07-09-PM\xc2\xbbP7R1.xlsx";
  json m = ok("GET", "/api/formulation/models");
  EXPECT_EQ(m["models"][0]["savedRemarks"], "trial");
  EXPECT_EQ(m["models"][0]["savedDate"], "05-03-2024-02-07-09-PM");
  EXPECT_EQ(refused("POST", "/api/formulation/lastsaved", {{"slot", 1}}),
            "This ration belongs to plant 7, which is not in the Plant List.");
}

TEST_F(FormulationTest, ThePlantChangingDropsTheFormulation) {
  open();
  ASSERT_NE(app_->work, nullptr);
  app_->d->CurrentPlant = 2;  // as if another device had chosen another plant
  // The next request notices that the work belongs to another plant. It sets plantChanged in the
  // envelope and drops the work, so edits cannot land in the wrong plant's model. call() is used
  // because that flag sits outside the data.
  json env = call("GET", "/api/formulation");
  EXPECT_EQ(env.value("plantChanged", false), true) << env.dump();
  EXPECT_EQ(app_->work, nullptr);
}

// Saving a formulation: refused before it is formulated and without a Feed
// Store folder; saved as a ration that reads back with the same rows; a
// second save writes a second file; update keeps the file; delete removes
// it and closes the formulation.
TEST_F(FormulationTest, SaveUpdateAndDeleteARation) {
  open();
  EXPECT_EQ(refused("POST", "/api/formulation/save"), "Saving is available after Formulation.");
  ASSERT_EQ(ok("POST", "/api/formulation/formulate")["feasible"], true);
  // The formulation is solved by now, so the missing folder is the one thing left that can stop
  // the save.
  app_->d->Settings.FeedStore = (dir_ / "no such folder").string();
  EXPECT_EQ(refused("POST", "/api/formulation/save"), "Feed Store Folder is Moved or Deleted");
  // Being formulated is not enough for an update: it needs a ration file to write over, and this
  // formulation has none yet.
  EXPECT_EQ(refused("POST", "/api/formulation/update"),
            "The ration could not be updated.\nThis formulation was not opened from the Feed Store.");

  std::filesystem::path store = dir_ / "FEED STORE";
  std::filesystem::create_directories(store);
  app_->d->Settings.FeedStore = store.string();
  // With current set, the model's Current is filled from the saved ration, as checked below. With
  // stay set, the formulation remains open, which the read that follows depends on.
  json saved = ok("POST", "/api/formulation/save", {{"model", false}, {"current", true}, {"stay", true}});
  std::string file = saved["file"];
  ASSERT_TRUE(std::filesystem::exists(store / file)) << file;
  json view = ok("GET", "/api/formulation");
  EXPECT_EQ(view["status"], "Ration saved as " + file + ". Print is available.");

  // The ration holds the work's rows; the model points at it.
  auto doc = store::Read((store / file).string());
  ASSERT_TRUE(doc.has_value()) << doc.error().Text;
  // The row counts have to agree before the loop, since it uses the same index on both sides. An
  // empty rate in the file and a null in the view are both taken as 0.
  ASSERT_EQ(doc->Ings.size(), view["ings"].size());
  for (std::size_t i = 0; i < doc->Ings.size(); ++i) {
    const json& g = view["ings"][i];
    EXPECT_EQ(doc->Ings[i].Code, g["code"]);
    EXPECT_NEAR(doc->Ings[i].IR.value_or(0), g["ir"].is_null() ? 0.0 : g["ir"].get<double>(), 1e-9);
  }
  EXPECT_EQ(doc->Nuts.size(), view["nuts"].size());
  const model::Model& m = app_->d->Plants[0].Models[0];
  EXPECT_EQ(m.LastSaved, file);
  ASSERT_TRUE(m.Current.has_value());
  EXPECT_EQ(m.Current->File, file);
  EXPECT_EQ(m.Current->Source, "Formulation Store");
  EXPECT_EQ(m.Current->Rows.size(), doc->Ings.size());

  // Last Saved opens the same ration: rows, limits, rates and values.
  json models = ok("GET", "/api/formulation/models");
  EXPECT_EQ(models["models"][0]["lastSaved"], file);
  json back = ok("POST", "/api/formulation/lastsaved", {{"slot", 1}});
  EXPECT_EQ(back["status"],
            "Previously saved formula. Formulate will apply the latest ingredient prices and nutrient values.");
  EXPECT_EQ(back["loaded"], true);
  ASSERT_EQ(back["ings"].size(), view["ings"].size());
  // Rows are compared by position and without a tolerance, so the file has to keep the row order
  // as well as the exact values.
  for (std::size_t i = 0; i < back["ings"].size(); ++i)
    for (const char* key : {"code", "ir", "min", "max", "rate"})
      EXPECT_EQ(back["ings"][i][key], view["ings"][i][key]) << i << " " << key;
  ASSERT_EQ(back["nuts"].size(), view["nuts"].size());
  for (std::size_t i = 0; i < back["nuts"].size(); ++i)
    for (const char* key : {"code", "min", "max", "value"})
      EXPECT_EQ(back["nuts"][i][key], view["nuts"][i][key]) << i << " " << key;

  // A second save carries a later date, so a second file.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  std::string second = ok("POST", "/api/formulation/save", {{"stay", true}})["file"];
  EXPECT_NE(second, file);
  EXPECT_TRUE(std::filesystem::exists(store / file));
  EXPECT_EQ(app_->d->Plants[0].Models[0].LastSaved, second);

  // Update writes over the file it was saved to, under the same name.
  EXPECT_EQ(ok("POST", "/api/formulation/update", {{"stay", true}})["file"], second);
  EXPECT_EQ(ok("GET", "/api/formulation")["status"], "Ration updated. Print is available.");

  // Delete: a file that is gone is named in the message; then the real delete.
  std::filesystem::rename(store / second, store / "kept.xlsx");
  // Renaming the file makes the delete fail. The failure must leave the formulation open, because
  // the same request succeeds once the file is back.
  EXPECT_EQ(refused("POST", "/api/formulation/delete"), "The ration could not be deleted.\nFile not found");
  std::filesystem::rename(store / "kept.xlsx", store / second);
  EXPECT_TRUE(ok("POST", "/api/formulation/delete").is_null());
  EXPECT_FALSE(std::filesystem::exists(store / second));
  EXPECT_EQ(app_->work, nullptr);
  // Deleting closed the formulation, so a repeated delete is stopped by the check for an open one
  // and does not look for the file again.
  EXPECT_EQ(refused("POST", "/api/formulation/delete"), "Please select a formula model first");
}

// Names and remarks are checked before anything is written; a name too long
// for a file name is refused with a message of its own.
// Formulating a ration opened from the Feed Store brings its rates up to the
// price list, but a rate or market price typed since it was opened is the
// user's and stays.
TEST_F(FormulationTest, ARateTypedAfterOpeningASavedRationStays) {
  const std::filesystem::path store = dir_ / "FEED STORE";
  std::filesystem::create_directories(store);
  app_->d->Settings.FeedStore = store.string();
  // The ration is formulated, saved and opened again through lastsaved, because the rule under
  // test concerns rates typed into a loaded ration.
  open();
  ASSERT_EQ(ok("POST", "/api/formulation/formulate")["feasible"], true);
  ok("POST", "/api/formulation/save", {{"model", false}, {"current", true}, {"stay", true}});

  json back = ok("POST", "/api/formulation/lastsaved", {{"slot", 1}});
  ASSERT_EQ(back["loaded"], true);
  // One row gets a typed rate and the other is left alone as a control. They are held by code,
  // since formulating may change the row order. The price list does not change during the test, so
  // the control keeps the rate it was opened with.
  const int typed = back["ings"][0]["code"], other = back["ings"][1]["code"];
  const double list = back["ings"][1]["rate"];
  ASSERT_EQ(edit("ing", typed, "rate", "44")["ok"], true);
  ASSERT_EQ(edit("setup", 0, "market", "5000")["ok"], true);
  ok("POST", "/api/formulation/formulate");
  json view = ok("GET", "/api/formulation");
  EXPECT_EQ((*row(view["ings"], typed))["rate"], 44.0);
  EXPECT_EQ((*row(view["ings"], other))["rate"], list);
  EXPECT_EQ(view["market"], 5000.0);

  // Reloading the rates takes the list's again.
  ok("POST", "/api/formulation/rates");
  // This tells the two apart only while the list price of the first ingredient is not 44.
  EXPECT_NE((*row(ok("GET", "/api/formulation")["ings"], typed))["rate"], 44.0);
}

// A name or remarks that a saved file could not carry is refused where it is
// typed, with the words of the save, and the one before it stays.
TEST_F(FormulationTest, NamesAFileCannotHoldAreRefusedWhenTyped) {
  open();
  // Formulating and setting the store first leaves the texts as the one thing that can be refused,
  // and allows the real save at the end.
  ASSERT_EQ(ok("POST", "/api/formulation/formulate")["feasible"], true);
  std::filesystem::path store = dir_ / "FEED STORE";
  std::filesystem::create_directories(store);
  app_->d->Settings.FeedStore = store.string();
  // A known good name is set so that the checks after the loop can show that none of the refused
  // names replaced it.
  ASSERT_EQ(edit("setup", 0, "name", "Broiler")["ok"], true);
  struct Case {
    std::string field, value, want;
  } cases[] = {
      {"remarks", "v1.2", "Please Remove DOT . in Remarks Column"},
      {"remarks", "a<b", "Please Remove < in Remarks Column"},
      {"name", "A/B", "Please Remove / in Formula Name"},
      {"name", "6\" inch", "The ration could not be saved.\nThe Formula Name and Remarks cannot contain \\ / or \"."},
      {"name", std::string(300, 'x'), "The Formula Name and Remarks are too long for a file name; please shorten them."},
      {"remarks", std::string(250, 'x'), "The Formula Name and Remarks are too long for a file name; please shorten them."},
  };
  // The defaults are chosen so that a reply without the expected keys fails the test. The failure
  // text is cut to 20 characters to keep the very long values out of the output.
  for (const Case& c : cases) {
    json e = edit("setup", 0, c.field, c.value);
    EXPECT_EQ(e.value("ok", true), false) << c.field << " " << c.value.substr(0, 20);
    EXPECT_EQ(e.value("message", std::string()), c.want) << c.field << " " << c.value.substr(0, 20);
  }
  EXPECT_EQ(app_->work->Name, "Broiler");
  EXPECT_EQ(app_->work->Remarks, "");
  // Refusing a typed text must not create a file, so the store is still empty at this point.
  EXPECT_TRUE(std::filesystem::is_empty(store));
  EXPECT_EQ(edit("setup", 0, "remarks", "trial 2")["ok"], true);
  // Remarks with a space are allowed. The save proves that a text accepted while typing also works
  // as part of a real file name.
  EXPECT_TRUE(std::filesystem::exists(store / ok("POST", "/api/formulation/save", {{"stay", true}})["file"].get<std::string>()));
}

}  // namespace
}  // namespace zarn::server
