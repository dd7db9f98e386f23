#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "formula/leastcost.h"
#include "formula/parametric.h"
#include "lp/testing/glpk_solve.h"
#include "server/formulation_fixture.h"

namespace zarn::server {
namespace {

using fixture::FormulationTest;
using nlohmann::json;

json param(const std::string& kind, int code, const std::string& bound, json start, json step) {
  return {{"kind", kind}, {"code", code}, {"bound", bound}, {"start", start}, {"step", step}};
}

class ParametricTest : public FormulationTest {
 protected:
  json run(const json& body) { return ok("POST", "/api/parametric/run", body); }

  // Every step against GLPK's solve of the same programme: the open work with
  // the step's values put in. A step is feasible exactly when GLPK finds an
  // optimum, and then costs what that optimum costs.
  void checkWithGlpk(const json& result, const std::vector<formula::Param>& params) {
    const model::Data& d = *app_->d;
    const double bag = app_->work->Bag.value_or(0);
    ASSERT_EQ(result["steps"].size(), 5u);
    for (std::size_t k = 0; k < 5; ++k) {
      SCOPED_TRACE("step " + std::to_string(k));
      const json& step = result["steps"][k];
      formula::Work w = formula::clone(*app_->work);
      for (std::size_t i = 0; i < params.size(); ++i) formula::apply(w, params[i], step["values"][i].get<double>());
      const auto glpk = lp::testing::SolveWithGlpk(formula::problem(d, w));
      EXPECT_EQ(step["feasible"].get<bool>(), glpk.Status == lp::Status::kOptimal) << step.dump();
      if (glpk.Status != lp::Status::kOptimal) continue;
      EXPECT_NEAR(step["material"].get<double>(), glpk.Obj * bag / 50, 1e-6 * std::max(1.0, std::abs(glpk.Obj)));
      EXPECT_NEAR(step["total"].get<double>(), 100, 1e-6);
    }
  }
};

TEST_F(ParametricTest, SetupListsWhatCanBeStepped) {
  EXPECT_EQ(refused("GET", "/api/parametric"), "Please select a formula model first");
  open();
  json s = ok("GET", "/api/parametric");
  EXPECT_EQ(s["steps"], 5);
  EXPECT_EQ(s["candMax"], 5);
  EXPECT_TRUE(s["last"].is_null());
  EXPECT_EQ(s["solved"], false);
  EXPECT_TRUE(s["cost"].is_null());
  EXPECT_EQ(s["model"]["model"], "Broiler Starter");
  EXPECT_EQ(s["model"].count("cost"), 0u);
  ASSERT_EQ(s["ings"].size(), app_->work->Ings.size());
  for (std::size_t i = 1; i < s["ings"].size(); ++i) EXPECT_LT(s["ings"][i - 1]["code"], s["ings"][i]["code"]);
  EXPECT_EQ(s["nuts"].size(), app_->work->Nuts.size());
  const json* me = row(s["nuts"], 5);
  ASSERT_NE(me, nullptr);
  EXPECT_EQ((*me)["min"], 2853);
  EXPECT_TRUE((*me)["max"].is_null());
  // Every named ingredient of the database, with the price list's rate; those
  // of the formula carry its limits.
  EXPECT_GT(s["all"].size(), s["ings"].size());
  for (const json& a : s["all"]) EXPECT_FALSE(a["name"].get<std::string>().empty());
  const json* maize = row(s["all"], 1);
  ASSERT_NE(maize, nullptr);
  EXPECT_TRUE(maize->contains("listRate"));
  const json* salt = row(s["all"], 43);
  ASSERT_NE(salt, nullptr);
  EXPECT_EQ((*salt)["min"], 0.1);

  ok("POST", "/api/formulation/formulate");
  s = ok("GET", "/api/parametric");
  EXPECT_EQ(s["solved"], true);
  EXPECT_TRUE(s["cost"].is_number());
  EXPECT_EQ(s["model"]["formulated"], true);
}

TEST_F(ParametricTest, RefusalsLeaveTheLastRunAsItWas) {
  open();
  const std::string two =
      "Multiple Parametric Analysis needs two or three parameters.\nPlease fill Parameter 1 and Parameter 2 (and "
      "Parameter 3 if you need it).";
  const json me = param("nut", 5, "min", 2800, 10);
  const json rate = param("rate", 1, "", 50, 1);
  struct Case {
    json body;
    std::string want;
  } cases[] = {
      {{{"mode", "single"}, {"params", json::array()}}, "Please select the parameter"},
      {{{"mode", "single"}, {"params", {me, rate}}}, "Please select the parameter"},
      {{{"mode", "multiple"}, {"params", {me}}}, two},
      {{{"mode", "multiple"}, {"params", {me, rate, param("nut", 6, "min", 20, 1), param("nut", 7, "max", 5, 1)}}},
       two},
      {{{"mode", "sideways"}, {"params", {me}}}, "Please select Single or Multiple Parametric Analysis"},
      {{{"mode", "single"}, {"params", {param("nut", 5, "min", 2800, 0)}}}, "The Step Value cannot be 0"},
      {{{"mode", "single"}, {"params", {param("nut", 5, "min", "2800", "0,0")}}}, "The Step Value cannot be 0"},
      {{{"mode", "single"}, {"params", {param("nut", 5, "min", "abc", 1)}}},
       "Please enter the Start Value and the Step Value"},
      {{{"mode", "single"}, {"params", {param("nut", 5, "min", 2800, "1e400")}}},
       "Please enter the Start Value and the Step Value"},
      {{{"mode", "single"}, {"params", {param("nut", 5, "min", "", 1)}}},
       "Please enter the Start Value and the Step Value"},
      {{{"mode", "single"}, {"params", {param("ing", 1, "max", 90, 5)}}},
       "Maize - Maximum: an ingredient limit is a percentage from 0 to 100 (the values go to 110)"},
      {{{"mode", "multiple"}, {"params", {me, param("nut", 5, "min", 1, 1)}}},
       "Parameter 2 is the same as Parameter 1 (ME - Minimum)"},
      {{{"mode", "single"}, {"params", {param("ing", 2, "max", 1, 1)}}}, "Ingredient 2 is not in the formulation"},
      {{{"mode", "evaluation"}, {"cands", {{{"code", 2}, {"rate", 40}}}}},
       "Please select at least two ingredients to compare (at most 5)"},
      {{{"mode", "evaluation"}, {"cands", json::array({{{"code", 2}, {"rate", 40}}, {{"code", 3}, {"rate", "abc"}}})}},
       "Rice Broken: \"abc\" is not a number. Please enter the Rate / Kg, Minimum and Maximum as numbers."},
  };
  const json first = run({{"mode", "single"}, {"params", {me}}});
  for (const Case& c : cases) EXPECT_EQ(refused("POST", "/api/parametric/run", c.body), c.want) << c.body.dump();
  json six = json::array();
  for (int code : {2, 3, 4, 5, 6, 7}) six.push_back({{"code", code}, {"rate", 10}});
  EXPECT_EQ(refused("POST", "/api/parametric/run", {{"mode", "evaluation"}, {"cands", six}}),
            "At most 5 ingredients can be compared");
  json last = ok("GET", "/api/parametric")["last"];
  EXPECT_EQ(last["mode"], "single");
  EXPECT_EQ(last["params"][0]["start"], 2800);
  EXPECT_EQ(first["params"][0]["label"], "ME - Minimum");
}

TEST_F(ParametricTest, SingleRunStepsExactlyAndAgreesWithGlpk) {
  open();
  ok("POST", "/api/formulation/formulate");
  // Decimal steps land on their decimals: 2, 2.1, ... not 2.0999999.
  json r = run({{"mode", "single"}, {"params", {param("ing", 1, "min", "2", "0,1")}}});
  const double want[] = {2, 2.1, 2.2, 2.3, 2.4};
  for (std::size_t k = 0; k < 5; ++k) EXPECT_EQ(r["steps"][k]["values"][0].get<double>(), want[k]);
  EXPECT_EQ(r["params"][0]["stop"], 2.4);
  EXPECT_EQ(r["params"][0]["label"], "Maize - Minimum");

  // The energy minimum pushed up until the formula cannot follow.
  const formula::Param me{.Kind = "nut", .Code = 5, .Bound = "min", .Start = 2800, .Step = 150};
  r = run({{"mode", "single"}, {"params", {param("nut", 5, "min", 2800, 150)}}});
  EXPECT_EQ(r["mode"], "single");
  EXPECT_EQ(r["params"][0]["unit"], "kcal/kg");
  EXPECT_EQ(r["params"][0]["current"], 2853);
  EXPECT_EQ(r["params"][0]["stop"], 3400);
  ASSERT_TRUE(r["base"].is_object());
  EXPECT_EQ(r["base"]["values"][0], 2853);
  EXPECT_EQ(r["base"]["feasible"], true);
  checkWithGlpk(r, {me});
  EXPECT_EQ(r["steps"][0]["feasible"], true);
  // The cost never falls as the minimum rises.
  for (std::size_t k = 1; k < 5; ++k) {
    if (r["steps"][k]["feasible"] == true) {
      EXPECT_GE(r["steps"][k]["material"].get<double>(), r["steps"][k - 1]["material"].get<double>() - 1e-9);
    }
  }
  EXPECT_GE(r["seconds"].get<double>(), 0);
  // The work itself is not changed by a run.
  for (const formula::Nut& n : app_->work->Nuts) {
    if (n.Code == 5) {
      EXPECT_EQ(n.Min, 2853);
    }
  }

  // A downward step from 10 by 2.5 stops at 0.
  r = run({{"mode", "single"}, {"params", {param("rate", 9, "", 10, -2.5)}}});
  EXPECT_EQ(r["params"][0]["stop"], 0);
  EXPECT_EQ(r["params"][0]["label"], "SBM 44 - Rate / Kg");
  checkWithGlpk(r, {formula::Param{.Kind = "rate", .Code = 9, .Start = 10, .Step = -2.5}});

  json last = ok("GET", "/api/parametric")["last"];
  EXPECT_EQ(last["params"][0]["kind"], "rate");
  EXPECT_EQ(last.count("cands"), 0u);
}

TEST_F(ParametricTest, MultipleRunAgreesWithGlpkAndSortsRowsByPeak) {
  open();
  const std::vector<formula::Param> params = {
      {.Kind = "rate", .Code = 1, .Start = 30, .Step = 10},
      {.Kind = "ing", .Code = 10, .Bound = "max", .Start = 40, .Step = -8},
      {.Kind = "nut", .Code = 5, .Bound = "min", .Start = 2900, .Step = 20},
  };
  json body = {{"mode", "multiple"}, {"params", json::array()}};
  for (const formula::Param& p : params)
    body["params"].push_back(param(p.Kind, static_cast<int>(p.Code), p.Bound, p.Start, p.Step));
  json r = run(body);
  EXPECT_TRUE(r["base"].is_null());  // not formulated yet
  ASSERT_EQ(r["params"].size(), 3u);
  checkWithGlpk(r, params);
  // Rows: every ingredient of the formula, largest peak first; those never
  // used are last and say so.
  ASSERT_EQ(r["ings"].size(), app_->work->Ings.size());
  bool unused = false;
  for (const json& g : r["ings"]) {
    if (!g.value("used", false))
      unused = true;
    else
      EXPECT_FALSE(unused) << "a used row after an unused one: " << r["ings"].dump();
  }
  EXPECT_EQ(r["nuts"].size(), app_->work->Nuts.size());
  EXPECT_EQ(r["nuts"][0]["used"], true);
}

TEST_F(ParametricTest, ComparisonListsCandidatesAfterTheFormula) {
  open();
  ok("POST", "/api/formulation/formulate");
  // Wheat (2) and Sorghum (8) are not in the formula: they come after its
  // own ingredients before the rows are sorted by peak.
  json r = run({{"mode", "evaluation"},
                {"cands", json::array({{{"code", 2}, {"rate", "30"}, {"max", 20}},
                                       {{"code", 8}, {"rate", 1e6}, {"min", ""}, {"max", "10"}}})}});
  ASSERT_EQ(r["params"].size(), 2u);
  EXPECT_EQ(r["params"][0]["kind"], "cand");
  EXPECT_EQ(r["params"][0]["label"], "Wheat");
  EXPECT_EQ(r["params"][0]["inFormula"], false);
  EXPECT_TRUE(r["params"][1]["min"].is_null());
  EXPECT_EQ(r["params"][1]["max"], 10);
  EXPECT_TRUE(r["params"][0]["listRate"].is_number());
  ASSERT_EQ(r["steps"].size(), 2u);
  EXPECT_EQ(r["steps"][0]["values"][0], 30);
  ASSERT_EQ(r["ings"].size(), app_->work->Ings.size() + 2);
  // Sorghum at a price nobody pays is never used: an unused row at the end.
  const json& lastRow = r["ings"].back();
  EXPECT_EQ(lastRow.value("used", false), false);
  bool seenSorghum = false;
  for (const json& g : r["ings"])
    if (g["code"] == 8) seenSorghum = true;
  EXPECT_TRUE(seenSorghum);
  EXPECT_TRUE(r["base"].is_object());
  EXPECT_EQ(r["base"]["values"].size(), 0u);
  EXPECT_EQ(ok("GET", "/api/parametric")["last"]["cands"].size(), 2u);
}

}  // namespace
}  // namespace zarn::server
