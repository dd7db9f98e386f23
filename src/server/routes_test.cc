// Every endpoint the page calls is a route of the server, except the few
// named here whose screens exist before their endpoints do.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "server/frame.h"

namespace zarn::server {
namespace {

namespace fs = std::filesystem;

// Endpoints the page already calls (it says "not part of this version yet"
// when they answer 404) that no route serves yet. This list only shrinks.
const std::set<std::string> kNotBuiltYet = {};

// The paths the page's modules call: the literal first argument of call(),
// api(), callFeature() and callToEnd(), up to a query string.
std::set<std::string> pageEndpoints() {
  std::set<std::string> out;
  const std::regex call(R"(\b(call|api|callFeature|callToEnd)\(\s*'([a-z0-9/_-]+))");
  for (const auto& e : fs::directory_iterator(fs::path(ZARN_SOURCE_DIR) / "ui" / "js")) {
    if (e.path().extension() != ".js") continue;
    std::ifstream in(e.path());
    std::stringstream text;
    text << in.rdbuf();
    std::string s = text.str();
    for (std::sregex_iterator it(s.begin(), s.end(), call), end; it != end; ++it) out.insert("/api/" + (*it)[2].str());
  }
  return out;
}

TEST(Routes, EveryEndpointThePageCallsIsARoute) {
  std::set<std::string> routes;
  for (const Route& r : routeTable()) routes.insert(r.Path);
  std::set<std::string> called = pageEndpoints();
  ASSERT_GT(called.size(), 20u) << "the page's calls were not found";
  for (const std::string& path : called)
    EXPECT_TRUE(routes.count(path) || kNotBuiltYet.count(path)) << path << " is called by the page but is no route";
  for (const std::string& path : kNotBuiltYet) {
    EXPECT_FALSE(routes.count(path)) << path << " is a route now: take it off the list of endpoints not built yet";
    EXPECT_TRUE(called.count(path)) << path << " is no longer called by the page";
  }
}

// The page knows the refusal of a request for a replaced formulation by its
// text, and draws the open one again: both sides must spell it alike.
TEST(Routes, ThePageKnowsTheReplacedFormulationRefusal) {
  std::ifstream in(fs::path(ZARN_SOURCE_DIR) / "ui" / "js" / "api.js");
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("const OTHER_WORK = '" + std::string(kOtherWork) + "';"), std::string::npos);
}

TEST(Routes, EachMethodAndPathIsRegisteredOnce) {
  std::set<std::string> seen;
  for (const Route& r : routeTable()) {
    EXPECT_TRUE(r.Method == "GET" || r.Method == "POST") << r.Method << " " << r.Path;
    EXPECT_TRUE(r.Path.starts_with("/api/")) << r.Path;
    EXPECT_TRUE(seen.insert(r.Method + " " + r.Path).second) << r.Method << " " << r.Path << " twice";
  }
}

}  // namespace
}  // namespace zarn::server
