#include "app/window.h"

#include <atomic>
#include <future>
#include <memory>
#include <thread>

#include "base/log.h"
#include "platform/platform.h"

namespace zarn::window {

namespace {

// What the user reads when no browser can show the screens.
#ifdef _WIN32
constexpr const char* kNoBrowser =
    "ZARN needs the Microsoft Edge WebView2 Runtime.\n\nPlease install it from Microsoft (search: \"WebView2 Runtime "
    "download\") and start ZARN again.";
#else
constexpr const char* kNoBrowser =
    "ZARN needs Chromium, Google Chrome or Microsoft Edge to show its window.\n\nPlease install one of them and "
    "start ZARN again.";
#endif

// Opens a window on a fresh start code: the browser's application window,
// or where there is no such browser (not on Windows) the default browser.
// The error is the user's message.
Status openWindow(server::App& app, const std::string& browser) {
  auto address = server::WindowAddress(app);
  if (!address) return Unexpected(Fail("ZARN could not open its window: " + address.error().Text));
  if (browser.empty()) {
#ifdef _WIN32
    // Every Windows that ZARN runs on comes with Edge: without it the user
    // is told what to install rather than shown the screens in a tab.
    Log("window: Microsoft Edge was not found");
    return Unexpected(Fail(kNoBrowser));
#else
    Log("window: no browser for the application window; the default browser opens the screens");
    if (Status s = platform::OpenInBrowser(*address); !s) {
      Log("window: " + s.error().Text);
      return Unexpected(Fail(kNoBrowser));
    }
    return {};
#endif
  }
  const std::string profile = platform::AppWindowProfile();
  if (!profile.empty())
    if (Status s = platform::CreateFolders(profile, platform::Access::kPrivate); !s) Log("window: " + s.error().Text);
  if (Status s = platform::StartProgram(browser, BrowserArguments(*address, profile)); !s) {
    Log("window: " + s.error().Text);
    return Unexpected(Fail("ZARN could not open its window: " + s.error().Text));
  }
  Log("window: " + browser);
  return {};
}

}  // namespace

std::vector<std::string> BrowserArguments(const std::string& address, const std::string& profile) {
  std::vector<std::string> args = {"--app=" + address};
  // Its own profile makes the window a browser of its own, which lives as
  // long as the window, whatever other windows of that browser are open.
  if (!profile.empty()) args.push_back("--user-data-dir=" + profile);
  args.insert(args.end(), {"--window-size=1280,760", "--start-maximized", "--no-first-run",
                           "--no-default-browser-check"});
  return args;
}

void runWindow(server::App& app) {
  // The page's quit or logout ends the wait at once.
  auto done = std::make_shared<std::promise<void>>();
  auto fired = std::make_shared<std::atomic<bool>>(false);
  std::shared_future<void> ended = done->get_future().share();
  auto quit = [done, fired] {
    if (!fired->exchange(true)) done->set_value();
  };
  app.OnQuit = quit;
  // The system's request to stop (a signal, the session ending) ends the
  // program as the page's quit does, so that the data is saved.
  std::thread([quit] {
    platform::WaitForInterrupt();
    quit();
  }).detach();

  const std::string browser = platform::AppWindowBrowser();
  // Another start on the same data file asks for the window again (the user
  // closed it, or lost it behind others): a new one opens.
  auto serving = std::make_shared<std::atomic<bool>>(true);
  platform::OnWake([&app, browser, serving] {
    if (!serving->load()) return;
    Log("window: another start asked for the window");
    if (Status s = openWindow(app, browser); !s) Log("window: " + s.error().Text);
  });
  if (Status s = openWindow(app, browser); !s) {
    serving->store(false);
    platform::ShowError(s.error().Text);
    return;
  }
  server::WaitIdle(app, ended, kIdleLimit, kFirstPingLimit);
  serving->store(false);
  if (app.lastPing.load() == 0) Log("window: no window asked for the screens; ZARN ends");
}

}  // namespace zarn::window
