// POST /api/shortcut against the real server, with the Desktop in a home
// folder of the test's own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "server/test_server.h"

namespace zarn::server {
namespace {

using nlohmann::json;

// Points $HOME at a folder of the test and unsets $XDG_CONFIG_HOME; both are
// put back at the end.
class ShortcutTest : public ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    save("HOME", (dir_ / "home").string());
    save("XDG_CONFIG_HOME", std::nullopt);
    fs::create_directories(desktop());
    start();
  }
  void TearDown() override {
    ServerTest::TearDown();
    for (auto& [name, value] : saved_)
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
  }
  void save(const std::string& name, const std::optional<std::string>& value) {
    const char* v = std::getenv(name.c_str());
    saved_.push_back({name, v ? std::optional<std::string>(v) : std::nullopt});
    if (value)
      setenv(name.c_str(), value->c_str(), 1);
    else
      unsetenv(name.c_str());
  }

  fs::path desktop() const { return dir_ / "home" / "Desktop"; }
  json shortcut(const std::string& mode) { return post("/api/shortcut", json{{"mode", mode}}.dump()).json(); }

  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(ShortcutTest, UnknownChoiceIsRefused) {
  json env = shortcut("overwrite");
  EXPECT_EQ(env, json({{"ok", false}, {"message", "Unknown choice: overwrite"}}));
  EXPECT_TRUE(fs::is_empty(desktop()));
}

TEST_F(ShortcutTest, MadeThenMadeAgainThenBesideAnother) {
  // The test program stands in for ZARN: the shortcut takes its name.
  const std::string name = "api_files_test";
  const fs::path link = desktop() / (name + ".desktop");
  Reply r = post("/api/shortcut", R"({"mode":""})");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.contentType, "application/json; charset=utf-8");
  EXPECT_EQ(r.json(), json({{"ok", true}, {"data", {{"done", true}, {"name", name}, {"path", link.string()}}}}));
  EXPECT_TRUE(fs::is_regular_file(link));

  json again = shortcut("");
  EXPECT_EQ(again["data"], json({{"done", true}, {"name", name}, {"path", link.string()}, {"updated", true}}));

  // Another program's launcher of that name: asked about, not touched.
  std::ofstream(link, std::ios::trunc) << "[Desktop Entry]\nType=Application\nExec=/usr/bin/other\n";
  json asked = shortcut("");
  EXPECT_EQ(
      asked["data"],
      json({{"done", false}, {"name", name}, {"path", link.string()}, {"exists", true}, {"target", "/usr/bin/other"}}));
  json both = shortcut("both");
  const fs::path second = desktop() / (name + " (2).desktop");
  EXPECT_EQ(both["data"], json({{"done", true}, {"name", name + " (2)"}, {"path", second.string()}}));
  EXPECT_TRUE(fs::is_regular_file(second));
}

TEST_F(ShortcutTest, NoDesktopIsRefused) {
  fs::remove(desktop());
  json env = shortcut("");
  EXPECT_EQ(env.value("ok", true), false);
  EXPECT_EQ(
      env.value("message", std::string()),
      "The shortcut could not be made on the Desktop:\nthe Desktop folder was not found (" + desktop().string() + ")");
}

}  // namespace
}  // namespace zarn::server
