/*
 * Builds the application object and takes it step by step to a serving program with a window
 * address. NewWith copies the options, makes the random values and then loads the data. Start
 * serves with that token and sets srv, without which WindowAddress fails. The start code that
 * WindowAddress makes and TradeStartCode spends has its own lock, codeMu, so neither function
 * waits for mu. WaitIdle holds no lock while it blocks; it polls the atomic lastPing.
 */
#include "server/app.h"

#include <chrono>
#include <filesystem>
#include <thread>

#include "base/crypto.h"
#include "base/log.h"
#include "base/path.h"
#include "server/device_plant.h"
#include "server/frame.h"
#include "server/http.h"
#include "server/persist.h"
#include "xlsx/protect.h"
#include "xlsx/template.h"

namespace zarn::server {

App::App() = default;

App::~App() = default;

Result<std::unique_ptr<App>> NewWith(Options opts) {
  auto app = std::make_unique<App>();
  app->DataPath = opts.DataPath;
  app->BaseDir = Utf8(FsPath(opts.DataPath).parent_path());
  app->ui = opts.ui;
  app->fixedFolders = opts.fixedFolders;
  app->watch = opts.watch;
  app->folders = std::move(opts.folders);
  app->note = std::move(opts.note);
  app->deviceDir = std::move(opts.deviceDir);
  app->adminFile = std::move(opts.adminFile);
  // Every workbook the program writes is protected with the installation's password.
  if (!app->adminFile.empty()) xlsx::form::SetProtectionPassword(xlsx::ProtectionPassword(app->adminFile));

  auto token = RandomHex(16);
  if (!token) return Unexpected(token.error());
  app->Token = std::move(*token);
  auto tag = RandomHex(4);
  if (!tag) return Unexpected(tag.error());
  app->saveTag = std::move(*tag);

  // The load comes first because useDevicePlant picks among the plants it reads. The mutex lives
  // inside the heap object, so it is still there when the lock is released after app has moved
  // into the result.
  std::lock_guard lock(app->mu);
  if (auto s = load(*app); !s) return Unexpected(s.error());
  useDevicePlant(*app);
  return app;
}

Result<std::string> Start(App& app, const std::string& address) {
  HttpOptions o;
  o.token = app.Token;
  auto s = Listen(address, routes(app), std::move(o));
  if (!s) return Unexpected(s.error());
  app.srv = std::move(*s);
  return "http://" + ListenAddress(*app.srv) + "/?t=" + app.Token;
}

Result<std::string> WindowAddress(App& app) {
  if (!app.srv) return Unexpected(Fail("the server is not started"));
  auto code = RandomHex(16);
  if (!code) return Unexpected(code.error());
  std::lock_guard lock(app.codeMu);
  app.startCode = *code;
  app.startCodeEnd = std::chrono::steady_clock::now() + kStartCodeLife;
  return "http://" + ListenAddress(*app.srv) + "/?c=" + *code;
}

Result<std::string> TradeStartCode(App& app, std::string_view code, std::chrono::steady_clock::time_point now) {
  std::lock_guard lock(app.codeMu);
  // A spent or never made code is stored as empty text, so without the empty test an empty code
  // from the page would match it.
  if (app.startCode.empty() || !ConstantTimeEqual(code, app.startCode))
    return Unexpected(MsgError("This window's start code is not valid: it was used already or has expired. "
                              "Please close this window and start ZARN again."));
  // Cleared before the time test, so a late code is spent too: at 61 seconds it gets the expiry
  // message, and a second try gets the not valid one.
  app.startCode.clear();
  if (now > app.startCodeEnd)
    return Unexpected(MsgError("This window's start code has expired. Please close this window and start ZARN again."));
  return app.Token;
}

void clearWork(App& app) {
  app.work.reset();
  app.workStatus.clear();
  app.anal.reset();
  app.analStatus.clear();
  app.comp.reset();
  app.multi.reset();
}

void closeFormulation(App& app) {
  app.work.reset();
  app.workStatus.clear();
}

void AutoLogin(App&) {}

bool CloseAcked(const App& app) { return app.closeAck.load(); }

void ResetCloseAck(App& app) { app.closeAck.store(false); }

void WaitIdle(App& app, std::shared_future<void> done, std::chrono::nanoseconds idle,
              std::chrono::nanoseconds firstPing) {
  const auto since = std::chrono::steady_clock::now();
  for (;;) {
    if (done.wait_for(std::chrono::seconds(2)) == std::future_status::ready) return;
    std::int64_t last = app.lastPing.load();
    if (last == 0) {
      // With the default firstPing, the largest duration, this is never true: until a ping comes,
      // only done ends the wait.
      if (std::chrono::steady_clock::now() - since > firstPing) return;
      continue;
    }
    std::int64_t now =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    // Tested about every two seconds, so the return can come that much late: with idle at 5 s and
    // the last ping at 100 s, a check at 104 s goes on and the one at 106 s returns.
    if (now - last > idle.count()) return;
  }
}

}  // namespace zarn::server
