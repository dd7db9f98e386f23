#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/crypto.h"
#include "base/path.h"
#include "model/model.h"
#include "server/app.h"
#include "server/device_plant.h"
#include "server/frame.h"
#include "server/persist.h"

namespace zarn::server {
namespace {

namespace fs = std::filesystem;

std::string doc(int current, const char* idB) {
  return std::string(R"({"format":"ZARN data","version":4,"currentPlant":)") + std::to_string(current) +
         R"(,"plants":[{"id":"aaaa","name":"Mill A"},{"id":")" + idB + R"(","name":"Mill B"}]})";
}

// Shared data: the data file lies in a ZARN folder that is not this device's
// own place, and the device keeps its note in a folder of its own.
class DevicePlantTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("zarn-plant-" + RandomHex(4).value_or("x"));
    fs::create_directories(root_ / "cloud" / "ZARN DATA");
    fs::create_directories(root_ / "local");
    data_ = root_ / "cloud" / "ZARN DATA" / "ZARN Data.zarn";
  }
  void TearDown() override {
    app_.reset();
    fs::remove_all(root_);
  }
  void write(const std::string& text) { std::ofstream(data_) << text; }
  void open(bool shared = true) {
    Options o;
    o.DataPath = Utf8(data_);
    o.watch = true;
    o.deviceDir = Utf8(root_ / "device" / "ZARN");
    if (shared) {
      auto hooks = std::make_shared<FolderHooks>();
      hooks->Local = Utf8(root_ / "local");
      o.folders = hooks;
    }
    auto a = NewWith(std::move(o));
    ASSERT_TRUE(a.has_value()) << a.error().Text;
    app_ = std::move(*a);
  }
  nlohmann::json note() {
    std::ifstream in(root_ / "device" / "ZARN" / "ZARN Device.json");
    if (!in) return nullptr;
    std::stringstream ss;
    ss << in.rdbuf();
    return nlohmann::json::parse(ss.str());
  }

  fs::path root_, data_;
  std::unique_ptr<App> app_;
};

TEST_F(DevicePlantTest, EachDeviceKeepsItsOwnPlant) {
  write(doc(1, "bbbb"));
  open();
  ASSERT_TRUE(save(*app_).has_value());  // the repaired document, written once
  followPlant(*app_, true);
  std::string key = Utf8(root_ / "cloud");
  EXPECT_EQ(note()["plants"][key], nlohmann::json::parse(R"({"plant":1,"id":"aaaa","name":"Mill A"})"));

  // This device selects plant 2; the note follows after the request.
  ASSERT_TRUE(model::SelectPlant(*app_->d, 2).has_value());
  followPlant(*app_, false);
  EXPECT_EQ(note()["plants"][key]["plant"], 2);
  EXPECT_FALSE(app_->stale);
  // Selecting a plant alone does not write the shared file.
  EXPECT_TRUE(unchanged(*app_));

  // Another device saves with its own plant 1: this device keeps plant 2.
  write(doc(1, "bbbb") + " ");
  refresh(*app_);
  EXPECT_EQ(app_->d->CurrentPlant, 2);
  followPlant(*app_, true);
  EXPECT_FALSE(app_->stale);

  // A new start on this device takes the plant from its note.
  app_.reset();
  open();
  EXPECT_EQ(app_->d->CurrentPlant, 2);
  EXPECT_EQ(app_->noted.n, 2);
}

TEST_F(DevicePlantTest, APlantChangedElsewhereSendsTheScreensHome) {
  write(doc(2, "bbbb"));
  open();
  app_->loggedIn = true;
  followPlant(*app_, true);
  EXPECT_EQ(app_->inUse.n, 2);
  // The other device reset the data: plant 2 is another plant now.
  write(doc(1, "cccc"));
  refresh(*app_);
  EXPECT_EQ(app_->d->CurrentPlant, 1) << "a plant with another identifier is not taken back";
  followPlant(*app_, true);
  EXPECT_TRUE(app_->stale);
  auto refused = plantGate(*app_, "GET /api/models");
  ASSERT_FALSE(refused.has_value());
  EXPECT_TRUE(refused.error().Is(ErrorKind::kPlantChanged));
  EXPECT_NE(refused.error().Text.find("with the plant in use now: Mill A."), std::string::npos);
  for (const char* route : {"GET /api/home", "GET /api/session", "POST /api/ping", "POST /api/login/change"})
    EXPECT_TRUE(plantGate(*app_, route).has_value()) << route;
}

TEST_F(DevicePlantTest, LocalDataLeavesNoNote) {
  write(doc(2, "bbbb"));
  open(false);
  followPlant(*app_, true);
  EXPECT_TRUE(note().is_null());
  EXPECT_EQ(app_->inUse.n, 2);
}

TEST(SavedRations, ARationOfAnotherPlantIsRefused) {
  const std::string sep = "\xc2\xbb";
  auto name = [&](const std::string& tag) { return "/fs/Starter" + sep + "remarks" + sep + "05-03-2024" + sep + tag; };
  App app;
  app.d = std::make_unique<model::Data>(*model::Unmarshal(doc(1, "bbbb")));
  EXPECT_TRUE(checkPlantFile(app, name("P1R3.xlsx")).has_value());
  EXPECT_TRUE(checkPlantFile(app, "/fs/other.xlsx").has_value());
  EXPECT_EQ(checkPlantFile(app, name("P2R3.xlsx")).error().Text,
            "This ration belongs to the plant Mill B.\nPlease select that plant in the Plant List first.");
  EXPECT_EQ(checkPlantFile(app, name("P9.xlsx")).error().Text,
            "This ration belongs to plant 9, which is not in the Plant List.");

}

}  // namespace
}  // namespace zarn::server
