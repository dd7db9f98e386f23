// The frame's own endpoints: ping, quit and the close request.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>

#include "server/api_frame.h"
#include "server/device_plant.h"

namespace zarn::server {

namespace {

std::int64_t nowNanos() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// What a ping answers while the data file is watched for other devices'
// changes.
struct PingView {
  std::int64_t DataVersion = 0;
  bool PlantChanged = false;
  std::string Message;  // with PlantChanged
};

template <class F> void Fields(const PingView& r, F&& f, Wire) {
  f("dataVersion", r.DataVersion, kAlways);
  f("plantChanged", r.PlantChanged, kOmitEmpty);
  f("message", r.Message, kOmitEmpty);
}

// Null when nothing is watched.
Result<std::optional<PingView>> ping(App& app) {
  app.lastPing.store(nowNanos());
  if (!app.watch) return std::nullopt;
  PingView v{.DataVersion = app.dataVersion.load()};
  if (app.stale) {
    v.PlantChanged = true;
    v.Message = plantChangedText(app);
  }
  return v;
}

Result<Json> closeRequest(App& app) {
  app.closeAck.store(true);
  return Json();
}

Result<Json> quit(App& app) {
  if (app.d && app.loggedIn) return Unexpected(MsgError("Please use Logout to close ZARN"));
  if (app.OnQuit) {
    // OnQuit shuts the application down, which needs the lock this request
    // holds; it runs later, after this answer has gone out.
    std::thread([quit = app.OnQuit] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      quit();
    }).detach();
  }
  return Json();
}

}  // namespace

std::vector<Route> FrameRoutes() {
  return {
      Post("/api/ping", ping),
      Post("/api/quit", quit),
      Post("/api/close-request", closeRequest),
  };
}

}  // namespace zarn::server
