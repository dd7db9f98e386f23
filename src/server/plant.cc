// The plant in use on this device and the gate that sends the screens back to
// Home when another device changed it.
#include <string>

#include "model/text.h"
#include "server/frame.h"

namespace zarn::server {

namespace {

}  // namespace

std::string plantChangedText(const App& app) {
  std::string name;
  if (app.d) {
    std::int64_t n = app.d->CurrentPlant;
    const auto& plants = app.d->Plants;
    if (n >= 1 && static_cast<std::size_t>(n) <= plants.size()) name = std::string(model::Trim(plants[static_cast<std::size_t>(n - 1)].Name));
  }
  return "The plant in use was changed by ZARN on your other device.\n\nNothing was saved here. "
         "ZARN shows Home again, with the plant in use now: " +
         name + ".";
}

Status plantGate(App& app, std::string_view route) {
  if (!app.stale) return {};
  static constexpr std::string_view kPass[] = {
      "GET /api/home",          "GET /api/session",        "GET /api/fs/list",
      "GET /api/zarnfolder",    "POST /api/ping",          "POST /api/quit",
      "POST /api/close-request", "POST /api/import",       "POST /api/logout",
      "POST /api/starter",      "POST /api/zarnfolder/use", "POST /api/zarnfolder/local",
  };
  for (auto p : kPass)
    if (route == p) return {};
  if (route.starts_with("POST /api/login")) return {};
  return Unexpected(Error{ErrorKind::kPlantChanged, plantChangedText(app)});
}

// The device note and the following of the plant in use are not written yet;
// until then every request keeps the plant that the data names.
void followPlant(App&, bool) {}
void useDevicePlant(App&) {}

}  // namespace zarn::server
