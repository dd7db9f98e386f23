// Every route that takes a typed number reads it the same way: the route
// table says which body keys carry typed numbers, and each of them gets the
// same texts here. A route with a typed key that this table does not know
// fails the test, so a new route cannot skip the rule.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "model/typed.h"
#include "server/formulation_fixture.h"

namespace zarn::server {
namespace {

using fixture::FormulationTest;
using nlohmann::json;

// How to reach the number on a route: the rest of a body that passes the
// route's other checks, under the route's path or, for one key only, under
// "path key". A key "list.key" is set in the first element of the list. The
// codes "$ing" and "$nut" stand for the first ingredient and nutrient of the
// open formulation.
struct Reach {
  json body;
  bool accepts = true;   // a number in range ("2,5") is taken
  bool refuses = true;   // a text that is no number ("abc") is refused
};

const std::map<std::string, Reach>& reaches() {
  static const std::map<std::string, Reach> table = {
      {"/api/formulation/edit", {{{"target", "nut"}, {"code", "$nut"}, {"field", "min"}}}},
      {"/api/formulation/settings", {json::object()}},
      // The change may lie outside the range the shadow price holds for.
      {"/api/formulation/shadowcalc", {{{"kind", "nut"}, {"index", 0}}, false}},
      // The GST window leaves a box that is no number as it was, unrefused.
      {"/api/formulation/gst", {{{"field", "market"}}, true, false}},
      {"/api/multi/edit", {{{"i", 0}, {"target", "ing"}, {"code", "$ing"}, {"field", "max"}}}},
      {"/api/multi/weights", {{{"field", "batch"}}}},
      {"/api/prices/action", {{{"action", "save"}, {"k", 0}, {"code", 1}, {"inc", "100"}, {"gst", "0"}}}},
      {"/api/models/action", {{{"action", "rate"}, {"slot", 1}}}},
      {"/api/ratios/save", {{{"slot", 1}, {"ratios", {{{"use", false}, {"dependent", "Ca"}, {"source", "Av. P"}}}}}}},
      {"/api/db/notebook", {{{"step", "check"}, {"ing", 1}, {"nut", 4}}}},
      {"/api/db/pellet", {{{"code", 1}, {"field", "pqf"}}}},
      {"/api/analysis/edit", {{{"target", "setup"}, {"field", "market"}}}},
      {"/api/analysis/settings", {json::object()}},
      {"/api/fixedvalues", {{{"code", 1}}}},
      {"/api/comparison/edit", {{{"field", "batch"}, {"n", 1}}}},
      {"/api/stock/edit", {{{"target", "setting"}, {"field", "production"}}}},
      {"/api/stock/cfp", {{{"field", "batch"}}}},
      // A run may still be refused by the engine for its own reasons.
      {"/api/parametric/run",
       {{{"mode", "single"},
         {"params", {{{"kind", "nut"}, {"code", "$nut"}, {"bound", "min"}, {"start", "1"}, {"step", "1"}}}}},
        false}},
      {"/api/parametric/run cands.rate",
       {{{"mode", "evaluation"}, {"cands", {{{"code", "$ing"}, {"rate", "1"}, {"min", "0"}, {"max", "10"}}}}}, false}},
      {"/api/parametric/run cands.min",
       {{{"mode", "evaluation"}, {"cands", {{{"code", "$ing"}, {"rate", "1"}, {"min", "0"}, {"max", "10"}}}}}, false}},
      {"/api/parametric/run cands.max",
       {{{"mode", "evaluation"}, {"cands", {{{"code", "$ing"}, {"rate", "1"}, {"min", "0"}, {"max", "10"}}}}}, false}},
  };
  return table;
}

class TypedRoutesTest : public FormulationTest {
 protected:
  void SetUp() override {
    FormulationTest::SetUp();
    const fs::path store = dir_ / "FEED STORE";
    fs::create_directories(store);
    app_->d->Settings.FeedStore = store.string();
    app_->dbOpen = true;
    json view = open();
    ing_ = view["ings"][0]["code"].get<int>();
    nut_ = view["nuts"][0]["code"].get<int>();
    ok("POST", "/api/formulation/formulate");
    ok("POST", "/api/analysis/new", {{"slot", 1}});
    ok("POST", "/api/multi/open", {{"slots", {1}}, {"saved", false}});
    ok("POST", "/api/comparison/start");
  }

  // The body of a route with the typed key set to text.
  json bodyFor(const Reach& reach, const std::string& key, const json& text) const {
    json body = reach.body;
    for (auto& [k, v] : body.items()) {
      if (v == "$ing") v = ing_;
      if (v == "$nut") v = nut_;
      if (v.is_array())
        for (json& e : v)
          for (auto& [ek, ev] : e.items()) {
            if (ev == "$ing") ev = ing_;
            if (ev == "$nut") ev = nut_;
          }
    }
    const std::size_t dot = key.find('.');
    if (dot == std::string::npos) {
      body[key] = text;
    } else {
      json& list = body[key.substr(0, dot)];
      if (!list.is_array() || list.empty()) list = json::array({json::object()});
      list[0][key.substr(dot + 1)] = text;
    }
    return body;
  }

  int ing_ = 0, nut_ = 0;
};

TEST_F(TypedRoutesTest, EveryTypedNumberReadsAlike) {
  const std::string twice = model::ReadTyped("2,950").error().Text;
  const std::string commas = model::ReadTyped("1,234,567").error().Text;
  int checked = 0;
  for (const Route& route : routeTable()) {
    for (const std::string& key : route.Typed) {
      auto reach = reaches().find(route.Path + " " + key);
      if (reach == reaches().end()) reach = reaches().find(route.Path);
      if (reach == reaches().end()) {
        ADD_FAILURE() << route.Method << " " << route.Path << " takes the typed number \"" << key
                      << "\": add the route to this test's table";
        continue;
      }
      SCOPED_TRACE(route.Path + " " + key);
      EXPECT_EQ(refused("POST", route.Path, bodyFor(reach->second, key, "2,950")), twice);
      EXPECT_EQ(refused("POST", route.Path, bodyFor(reach->second, key, "1,234,567")), commas);
      if (reach->second.refuses) {
        EXPECT_NE(refused("POST", route.Path, bodyFor(reach->second, key, "abc")), "");
      }
      json env = call("POST", route.Path, bodyFor(reach->second, key, "2,5"));
      if (reach->second.accepts) {
        EXPECT_EQ(env.value("ok", false), true) << env.dump();
      }
      EXPECT_NE(env.value("message", std::string()), twice);
      ++checked;
    }
  }
  // The table names no route that has since lost its typed numbers.
  for (const auto& [name, reach] : reaches()) {
    bool found = false;
    for (const Route& route : routeTable())
      for (const std::string& key : route.Typed)
        if (name == route.Path || name == route.Path + " " + key) found = true;
    EXPECT_TRUE(found) << name << " takes no typed number any more: take it off the table";
  }
  EXPECT_GE(checked, 20);
}

// A body nested without end is refused while it is read, before any of it is
// copied, on every route that reads a body; the server goes on answering.
TEST_F(TypedRoutesTest, EveryRouteRefusesBodiesNestedTooDeep) {
  const std::string deep = std::string(131000, '[') + std::string(131000, ']');
  const std::string refusal =
      "cannot read the request: it is nested more than " + std::to_string(kMaxBodyDepth) + " levels deep";
  int sent = 0;
  for (const Route& route : routeTable()) {
    if (!route.Body) continue;
    // Every key a handler reads as a list or a value gets the deep value.
    const std::string key = route.Typed.empty() ? "slots" : route.Typed.front().substr(0, route.Typed.front().find('.'));
    Reply r = post(route.Path, "{\"" + key + "\":" + deep + "}");
    ASSERT_EQ(r.status, 200) << route.Path;
    const json env = json::parse(r.body);
    EXPECT_EQ(env.value("ok", true), false) << route.Path;
    // The update reads its optional body itself and goes on without it.
    if (route.Path != "/api/formulation/update") {
      EXPECT_EQ(env.value("error", std::string()), refusal) << route.Path;
    }
    ++sent;
  }
  EXPECT_GT(sent, 40);
  // A body of ordinary depth is read.
  const std::string edge = std::string(kMaxBodyDepth - 2, '[') + std::string(kMaxBodyDepth - 2, ']');
  EXPECT_NE(call("POST", "/api/multi/open", json::parse("{\"slots\":" + edge + "}")).value("error", std::string()),
            refusal);
  EXPECT_EQ(call("POST", "/api/ping").value("ok", false), true);
}

}  // namespace
}  // namespace zarn::server
