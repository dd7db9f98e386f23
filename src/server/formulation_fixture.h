// The formulation screen's API against the starter data, logged in: a test
// server with helpers to call it and read its answers.
#ifndef ZARN_SERVER_FORMULATION_FIXTURE_H_
#define ZARN_SERVER_FORMULATION_FIXTURE_H_

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "server/test_server.h"

namespace zarn::server::fixture {

using nlohmann::json;

inline std::string starterText() {
  std::ifstream in(ZARN_SOURCE_DIR "/data/starter.json", std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The formulation screen against the starter data, logged in.
class FormulationTest : public ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    writeData(starterText());
    start();
    app_->loggedIn = true;
  }

  // The envelope of a call; fails the test on a transport or format fault.
  json call(const std::string& method, const std::string& path, const json& body = json::object()) {
    Reply r = method == "GET" ? get(path) : post(path, body.dump());
    EXPECT_EQ(r.status, 200) << r.body;
    return json::parse(r.body);
  }
  // The data of a successful call.
  json ok(const std::string& method, const std::string& path, const json& body = json::object()) {
    json env = call(method, path, body);
    EXPECT_EQ(env.value("ok", false), true) << env.dump();
    return env.value("data", json());
  }
  // The message of a refused call.
  std::string refused(const std::string& method, const std::string& path, const json& body = json::object()) {
    json env = call(method, path, body);
    EXPECT_EQ(env.value("ok", true), false) << env.dump();
    return env.value("message", env.value("error", std::string("<no message>")));
  }

  json open(int slot = 1) { return ok("POST", "/api/formulation/new", {{"slot", slot}}); }
  json edit(const std::string& target, int code, const std::string& field, const std::string& value) {
    return call("POST", "/api/formulation/edit",
                {{"target", target}, {"code", code}, {"field", field}, {"value", value}});
  }

  static const json* row(const json& rows, int code) {
    for (const json& r : rows)
      if (r["code"] == code) return &r;
    return nullptr;
  }
};

}  // namespace zarn::server::fixture

#endif  // ZARN_SERVER_FORMULATION_FIXTURE_H_
