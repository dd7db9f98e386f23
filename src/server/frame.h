// The frame around every API handler: the route record with the guard it
// needs, the token check, the answer envelope, the application lock, the login
// gate and the guards. Implementation details of the server module.
#ifndef ZARN_SERVER_FRAME_H_
#define ZARN_SERVER_FRAME_H_

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/embedded.h"
#include "base/error.h"
#include "server/app.h"
#include "server/http.h"
#include "server/wire.h"

namespace zarn::server {

// An API handler: reads the request, returns a value to encode (null when
// absent) or an error.
using ApiFunc = std::function<Result<Json>(App&, Request&)>;

// What a route needs before its handler runs; the frame refuses otherwise.
enum class Need {
  kNothing,
  kData,   // a data file: "Please import the data of your ZARN file first."
  kStore,  // kData and a Feed Store folder: "Please Set a Feed Store Folder First"
  kDB,     // kData and the database unlocked: "Please Enter Correct Password"
  kWork,   // kData and an open formulation: "Please select a formula model first"
  kAnal,   // kData and an open analysis: the same refusal
};

struct Route {
  std::string Method;  // "GET" routes also answer HEAD
  std::string Path;
  ApiFunc Handler;
  Need Needs = Need::kNothing;
  bool Unlocked = false;  // runs outside the application lock (callUnlocked)
  // The body keys that carry typed numbers (TypedKeys of the request record).
  std::vector<std::string> Typed{};
  bool Body = false;  // the handler reads a JSON body
};

// Routes from typed handlers. A handler takes the application and, when it
// reads one, a request record: a GET route reads it from the query string, a
// POST route from the body (after the guard).
// A handler that takes the raw Request reads it itself.
template <class V>
Route Get(std::string path, Result<V> (*h)(App&), Need need = Need::kNothing);
template <class V, class Req>
Route Get(std::string path, Result<V> (*h)(App&, const Req&), Need need = Need::kNothing);
template <class V>
Route Get(std::string path, Result<V> (*h)(App&, Request&), Need need = Need::kNothing);
template <class V>
Route Post(std::string path, Result<V> (*h)(App&), Need need = Need::kNothing);
template <class V, class Req>
Route Post(std::string path, Result<V> (*h)(App&, const Req&), Need need = Need::kNothing);
template <class V>
Route Post(std::string path, Result<V> (*h)(App&, Request&), Need need = Need::kNothing);

// Every API route: the lists of the screen APIs joined.
std::vector<Route> routeTable();

// Where a window's page trades its start code (header X-ZARN-Code, no body,
// no token) for the token.
inline constexpr std::string_view kStartPath = "/api/start";

// The request handler of the whole server: the API routes (plus extra ones,
// which tests use), the start-code trade, and the screen files for every
// other path.
HttpHandler routes(App& app, std::vector<Route> extra = {});

// Token check, then the inner step, then the envelope.
Response answer(App& app, Request& r, const std::function<Result<Json>()>& inner);

// Runs a route's handler under the application lock (re-reading a data file
// that changed, the login and plant gates, then the route's guard), or for an
// unlocked route outside it after the login gate.
Result<Json> call(App& app, const Route& route, Request& r);

// The login gate: absent when the route ("METHOD /path") may run, else
// "Please Login First".
Status gate(const App& app, std::string_view route);

// The guard: absent when the application has what the route needs, else the
// refusal for the user.
Status check(const App& app, Need need);

// The refusal of a request from a screen that shows another formulation than
// the open one (one opened since in another window or tab).
inline constexpr std::string_view kOtherWork =
    "Another formulation was opened in another window since this one was shown. The formulation open now is shown.";

// Absent when the route does not need the formulation, the request names none
// (`shown` empty) or names the open one (App::workSerial); else kOtherWork.
Status checkWork(const App& app, Need need, std::string_view shown);

// Returns the screen file at a URL path: its bytes and content type, or a
// not-found error.
struct StaticAnswer {
  std::string_view Bytes;
  std::string ContentType;
};
[[nodiscard]] Result<StaticAnswer> StaticFile(FileTree files, std::string_view urlPath);

// Implementation details follow.

namespace frame_detail {

template <class V>
Result<Json> encode(Result<V> v) {
  if (!v) return Unexpected(v.error());
  return ToJson(*v);
}

template <class V>
Route route(std::string method, std::string path, Result<V> (*h)(App&), Need need) {
  return Route{std::move(method), std::move(path), [h](App& a, Request&) { return encode(h(a)); }, need};
}

template <class V>
Route route(std::string method, std::string path, Result<V> (*h)(App&, Request&), Need need) {
  const bool body = method == "POST";
  return Route{std::move(method), std::move(path), [h](App& a, Request& r) { return encode(h(a, r)); }, need, false, {},
               body};
}

}  // namespace frame_detail

template <class V>
Route Get(std::string path, Result<V> (*h)(App&), Need need) {
  return frame_detail::route("GET", std::move(path), h, need);
}

template <class V, class Req>
Route Get(std::string path, Result<V> (*h)(App&, const Req&), Need need) {
  return Route{"GET", std::move(path),
               [h](App& a, Request& r) { return frame_detail::encode(h(a, ReadQuery<Req>(r))); }, need};
}

template <class V>
Route Get(std::string path, Result<V> (*h)(App&, Request&), Need need) {
  return frame_detail::route("GET", std::move(path), h, need);
}

template <class V>
Route Post(std::string path, Result<V> (*h)(App&), Need need) {
  return frame_detail::route("POST", std::move(path), h, need);
}

template <class V, class Req>
Route Post(std::string path, Result<V> (*h)(App&, const Req&), Need need) {
  return Route{"POST", std::move(path),
               [h](App& a, Request& r) -> Result<Json> {
                 auto req = ReadBody<Req>(r);
                 if (!req) return Unexpected(req.error());
                 return frame_detail::encode(h(a, *req));
               },
               need, false, TypedKeys<Req>(), true};
}

template <class V>
Route Post(std::string path, Result<V> (*h)(App&, Request&), Need need) {
  return frame_detail::route("POST", std::move(path), h, need);
}

}  // namespace zarn::server

#endif  // ZARN_SERVER_FRAME_H_
