// The local API server: the application object that holds the whole state of
// a running program, its creation and start, and the host operations.
#ifndef ZARN_SERVER_APP_H_
#define ZARN_SERVER_APP_H_

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/embedded.h"
#include "base/error.h"
#include "formula/parametric.h"
#include "formula/work.h"
#include "model/data.h"
#include "platform/platform.h"
#include "server/comparison.h"
#include "server/http.h"
#include "store/data_file.h"

namespace zarn::server {

// The folder callbacks that the host gives the server (what the desktop
// start-up puts in each is decided there). Absent callbacks are empty.
struct FolderHooks {
  std::string Device;     // how this device is named in messages
  std::string Local;      // the device's own ZARN folder
  std::string LocalData;  // the device's own data file; empty: Local/ZARN DATA/ZARN Data.zarn
  bool LocalFixed = false;
  std::function<Result<std::string>()> Choose;
  std::function<Status(const std::string& folder)> Use;
  std::function<std::string(const std::string& path)> Name;
  std::function<void(const std::string& path)> Fetch;
  std::function<std::pair<std::string, std::string>()> Cloud;
  std::function<std::string()> Kept;
  std::function<std::function<Status()>()> Snapshot;
  std::function<void(const std::string& folder)> Opened;
};

// The start options that the host hands to NewWith.
struct Options {
  std::string DataPath;  // absolute path of the data file
  FileTree ui;           // the screen files
  bool fixedFolders = false;
  bool watch = false;
  std::shared_ptr<FolderHooks> folders;  // null: no ZARN FOLDER features
  std::string note;
  std::string deviceDir;
  // The administrator settings of the forgotten-password path (JSON with
  // "salt" and "key"); without the file that path accepts nothing.
  std::string adminFile;
};

// The plant in use as last seen.
struct PlantRef {
  std::int64_t n = 0;  // plant number from 1; 0 = none
  std::string id;
};

// A parametric run or a candidate comparison as the screen asked for it.
struct ParamRequest {
  std::string Mode;  // "single", "multiple" or "evaluation"
  std::vector<formula::Param> Params;
  std::vector<formula::Cand> Cands;
};

// One formulation of the multiblend.
struct MultiItem {
  formula::Work w;
  std::optional<formula::Outcome> out;  // its last formulation in the multiblend
  bool dirty = false;                   // rows, rates or ratios changed since then
  std::string profile;                  // the active profile at that formulation
  std::string saved;                    // file name of its last save from the multiblend
  std::string at;                       // time of that save, "2:07 PM"
  std::string status;                   // the message its column shows
};

// Several formulas of the plant in use, side by side, with one batch and one
// bag weight.
struct Multiblend {
  std::vector<MultiItem> items;
  double seconds = 0;  // the last formulation of all items
};

// The application object. One per process; every field other than the atomics
// is touched only while mu is held.
struct App {
  std::mutex mu;
  std::unique_ptr<model::Data> d;  // null while there is no data file yet
  std::string DataPath;
  std::string BaseDir;
  std::string Token;
  FileTree ui;
  HttpServerPtr srv;
  std::function<void()> OnQuit;
  bool dbOpen = false;
  bool loggedIn = false;
  bool pwChange = false;
  std::atomic<bool> closeAck{false};
  std::atomic<std::int64_t> lastPing{0};
  bool fixedFolders = false;
  bool watch = false;
  store::FileSig sig;
  std::atomic<std::int64_t> dataVersion{0};
  std::shared_ptr<FolderHooks> folders;
  std::string note;
  // The random tag of the next save's temporary file "<data>.<tag>.tmp"; each
  // save takes a fresh one.
  std::string saveTag;
  std::string sigFolders[2];
  std::int64_t sigPlant[2] = {0, 0};
  PlantRef inUse;
  PlantRef noted;
  bool stale = false;
  std::string deviceDir;
  bool newer = false;
  std::string adminFile;
  std::unique_ptr<formula::Work> work;  // the open formulation
  // Counts the formulations opened in this run: a screen that names another
  // than the open one (X-ZARN-Work) shows an old one, and its request is
  // refused rather than applied to the formulation opened since.
  std::uint64_t workSerial = 0;
  std::string workStatus;                 // the message its screen shows
  std::unique_ptr<formula::Work> anal;    // the open formula analysis
  std::string analStatus;                 // the message its screen shows
  std::optional<Comparison> comp;         // the ration comparison
  std::unique_ptr<Multiblend> multi;      // the open multiblend
  std::optional<ParamRequest> lastParam;  // the last parametric run that ran

  // The one-time start code of the window's address, while it lives: the
  // page trades it once for the token, so that the token never appears on a
  // command line. Guarded by codeMu, not mu: the trade must not wait for a
  // long request.
  std::mutex codeMu;
  std::string startCode;
  std::chrono::steady_clock::time_point startCodeEnd;

  App();
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;
};

// Builds the application object: takes the options, makes the token and the
// save tag from the secure random source, and reads the data file. Fails when
// the random source or the data file fails.
[[nodiscard]] Result<std::unique_ptr<App>> NewWith(Options opts);

// Listens on the address ("host:port"; empty means 127.0.0.1:0) and serves in
// the background. Returns the start address "http://host:port/?t=<token>".
[[nodiscard]] Result<std::string> Start(App& app, const std::string& address);

// How long a start code may wait for its page.
inline constexpr std::chrono::seconds kStartCodeLife{60};

// Makes a fresh one-time start code (any earlier one dies) and gives the
// window's address "http://host:port/?c=<code>". The server must be started.
[[nodiscard]] Result<std::string> WindowAddress(App& app);

// Trades a start code for the token: only the code made last, once, and
// before kStartCodeLife has passed since it was made (now is the steady
// clock's time of the request). Any use of a live code, right or wrong in
// time, ends it; a wrong code leaves it as it is. The error is a message for
// the page.
[[nodiscard]] Result<std::string> TradeStartCode(App& app, std::string_view code,
                                                 std::chrono::steady_clock::time_point now);

// Saves the data (or keeps an unsaved copy when that fails) and closes the
// HTTP server. Waits for requests in flight. Safe to call more than once.
void Shutdown(App& app);

// Drops whatever the screens have open: the formulation and every other work.
void clearWork(App& app);

// Drops the formulation screen's work only; a multiblend stays open.
void closeFormulation(App& app);

// Does nothing in this program: a development hook for screen tests.
void AutoLogin(App& app);

bool CloseAcked(const App& app);
void ResetCloseAck(App& app);

// Blocks until done is ready, or until a ping has been seen and more than idle
// has passed since the last one, or, when no ping has come at all, until
// firstPing has passed since the call.
void WaitIdle(App& app, std::shared_future<void> done, std::chrono::nanoseconds idle,
              std::chrono::nanoseconds firstPing = std::chrono::nanoseconds::max());

}  // namespace zarn::server

#endif  // ZARN_SERVER_APP_H_
