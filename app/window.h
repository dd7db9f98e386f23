// The program's window: its screens in a browser's application window (no
// address bar), opened on a one-time start code rather than the token.
#ifndef ZARN_APP_WINDOW_H_
#define ZARN_APP_WINDOW_H_

#include <chrono>
#include <string>
#include <vector>

#include "server/app.h"

namespace zarn::window {

// How long the window's page may stay silent (it pings every 5 seconds)
// before the program counts the window as closed.
inline constexpr std::chrono::seconds kIdleLimit{20};

// How long a new window may take to send its first ping; a window that never
// came (the browser failed without a word) must not keep the program, and
// with it the data file, for ever.
inline constexpr std::chrono::seconds kFirstPingLimit{120};

// The browser's arguments for the application window on this address with
// this profile folder.
std::vector<std::string> BrowserArguments(const std::string& address, const std::string& profile);

// Shows the screens of the started server in an application window and
// returns when the program is to end: the page quit or logged out, or its
// pings stopped (the window was closed). Without a browser for the window the
// default browser is tried; when nothing opens, the user is told.
void runWindow(server::App& app);

}  // namespace zarn::window

#endif  // ZARN_APP_WINDOW_H_
