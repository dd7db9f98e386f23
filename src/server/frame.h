// The frame around every API handler: route table, token check, answer
// envelope, application lock, login gate, guards and request bodies.
// Implementation details of the server module, shared by its source files.
#ifndef ZARN_SERVER_FRAME_H_
#define ZARN_SERVER_FRAME_H_

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "server/app.h"
#include "server/http.h"
#include "server/persist.h"

namespace zarn::server {

// Values that answers carry; keys keep the order in which they were set.
using Json = nlohmann::ordered_json;

// An API handler: reads the request, returns a value to encode (null when
// absent) or an error.
using ApiFunc = std::function<Result<Json>(App&, Request&)>;

struct Route {
  std::string Method;  // "GET" routes also answer HEAD
  std::string Path;
  ApiFunc Handler;
  bool Unlocked = false;  // runs outside the application lock (callUnlocked)
};

// The API routes whose handlers exist.
std::vector<Route> routeTable(const App& app);

// The request handler of the whole server: the API routes (plus extra ones,
// which tests use) and the screen files for every other path.
HttpHandler routes(App& app, std::vector<Route> extra = {});

// Token check, then the inner step, then the envelope.
Response answer(App& app, Request& r, const std::function<Result<Json>()>& inner);

// Run a handler under the application lock, or outside it (the handler takes
// the lock itself around its reads of the application state).
Result<Json> call(App& app, const std::string& route, const ApiFunc& h, Request& r);
Result<Json> callUnlocked(App& app, const std::string& route, const ApiFunc& h, Request& r);

// The login gate: absent when the route may run, else "Please Login First".
Status gate(const App& app, std::string_view route);

// A request body: one JSON object whose keys are matched to fields without
// regard to letter case.
struct Body {
  nlohmann::json Value;  // an object (empty for a null body)
};

// Reads and parses the request body. An empty body fails with "EOF"; a
// malformed one with the parser's text; a value other than an object or null
// with "cannot read the request: <kind> is not an object".
[[nodiscard]] Result<Body> readJSON(Request& r);

// Field readers: a missing key or null leaves out unchanged; a value of the
// wrong JSON type fails with a message naming the key.
[[nodiscard]] Status field(const Body& b, std::string_view key, std::string& out);
[[nodiscard]] Status field(const Body& b, std::string_view key, std::int64_t& out);
[[nodiscard]] Status field(const Body& b, std::string_view key, double& out);
[[nodiscard]] Status field(const Body& b, std::string_view key, std::optional<double>& out);
[[nodiscard]] Status field(const Body& b, std::string_view key, bool& out);

// The value under a key matched without regard to case (an exact match wins),
// or null when there is none.
const nlohmann::json* lookup(const Body& b, std::string_view key);

// Guards: absent, or the refusal for the user.
Status needData(const App& app);
Status needStore(const App& app);
Status dbGuard(const App& app);
// needData, then an open formulation.
Status needWork(const App& app);

// Today's local date as dd-mm-yyyy.
std::string today();

// Returns the screen file at a URL path: its bytes and content type, or a
// not-found error.
struct StaticAnswer {
  std::string_view Bytes;
  std::string ContentType;
};
[[nodiscard]] Result<StaticAnswer> StaticFile(FileTree files, std::string_view urlPath);

// The frame's own endpoints.
Result<Json> apiPing(App& app, Request& r);
Result<Json> apiQuit(App& app, Request& r);
Result<Json> apiCloseRequest(App& app, Request& r);

// Session, login and Home.
Result<Json> apiSession(App& app, Request& r);
Result<Json> apiHome(App& app, Request& r);
Result<Json> apiCurrencies(App& app, Request& r);
Result<Json> apiCurrency(App& app, Request& r);
Result<Json> apiSetFolder(App& app, Request& r);
Result<Json> apiOpenFolder(App& app, Request& r);
Result<Json> apiHomeGo(App& app, Request& r);
Result<Json> apiDBLock(App& app, Request& r);
Result<Json> apiLogout(App& app, Request& r);
Result<Json> apiLogin(App& app, Request& r);
Result<Json> apiLoginChange(App& app, Request& r);
Result<Json> apiLoginForgot(App& app, Request& r);
Result<Json> apiLoginPassword(App& app, Request& r);

// The currency of the plant in use (Pakistani rupee when it has none) and its
// answer record.
model::Currency currencyOf(const model::Data& d);
Json currencyJson(const model::Currency& c);

// The folders and files behind the screens' file picker.
Result<Json> apiFSList(App& app, Request& r);

// The formulation screen.
Result<Json> apiFormModels(App& app, Request& r);
Result<Json> apiFormLastSaved(App& app, Request& r);
Result<Json> apiFormNew(App& app, Request& r);
Result<Json> apiFormGet(App& app, Request& r);
Result<Json> apiFormEdit(App& app, Request& r);
Result<Json> apiFormulate(App& app, Request& r);
Result<Json> apiFormInfeasible(App& app, Request& r);
Result<Json> apiFormSolutions(App& app, Request& r);
Result<Json> apiFormSettings(App& app, Request& r);
Result<Json> apiFormSelect(App& app, Request& r);
Result<Json> apiFormChoices(App& app, Request& r);
Result<Json> apiFormExit(App& app, Request& r);
Result<Json> apiFormRates(App& app, Request& r);
Result<Json> apiFormRatios(App& app, Request& r);

// Everything the formulation screen shows of a work. May create the plant's
// own settings record.
Json formViewOf(App& app, const formula::Work& w);
// Opens a saved ration of the Feed Store as the current formulation and
// answers its view.
[[nodiscard]] Result<Json> openRation(App& app, const std::string& path);
// Reads a typed number: commas become points, the text is trimmed; blank
// gives no value; anything that is not a finite number gives nothing.
std::optional<model::Number> typed(std::string_view text);

// The starter data carried in the program.
[[nodiscard]] Result<model::Data> starterData(FileTree files);
// True when the program carries starter data (without unpacking it).
bool hasStarter(FileTree files);
Result<Json> apiStarter(App& app, Request& r);

// Hooks of the request path that come from persistence and the plant of the
// device.
void followPlant(App& app, bool before);
Status plantGate(App& app, std::string_view route);
std::string plantChangedText(const App& app);
void useDevicePlant(App& app);

// The device note: per shared ZARN folder, the plant this device uses.
struct DevicePlant {
  std::int64_t Plant = 0;
  std::string ID;
  std::string Name;
};
struct DeviceNote {
  std::vector<std::pair<std::string, DevicePlant>> Plants;  // key: the cleaned ZARN folder
};
std::string deviceNotePath(const App& app);
DeviceNote readDeviceNote(const App& app);
std::string noteKey(const App& app);
std::optional<DevicePlant> noteFor(const App& app, const DeviceNote& note);
void notePlant(App& app, std::int64_t n, const std::string& id);

// Saved rations and their plant. A tag is "P<plant>R<slot>" for a
// formulation and "P<plant>" for an analysis; the file name's fourth
// "»"-separated part is the tag followed by ".xlsx".
std::optional<std::pair<std::int64_t, std::int64_t>> SlotOf(std::string_view tag);
// A saved ration's file name split back into name, remarks, date and tag; a
// final ".xlsx" in any letter case is dropped first. Nothing unless there are
// exactly four parts.
std::optional<std::array<std::string, 4>> Parts(std::string_view name);
std::optional<std::int64_t> plantOfFile(const std::string& path);
// Refuses a saved ration of another plant than the plant in use.
Status checkPlantFile(const App& app, const std::string& path);
struct RationTag {
  std::string Tag;
  bool Moved = false;  // the ration was made for another plant
};
RationTag rationTag(std::string_view tag, const std::string& path, std::int64_t plant, bool analysis);

// After another device's data was read: select this device's plant again.
void keepOwnPlant(App& app, std::int64_t n, const std::string& id);

}  // namespace zarn::server

#endif  // ZARN_SERVER_FRAME_H_
