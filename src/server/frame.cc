/*
 * Turns one parsed HTTP request into one response. The function that routes returns sends a
 * request to the start-code trade, to an API route or to the screen files. An API request passes
 * the token check in answer, then call, which brings the application state up to date under
 * app.mu, runs the gates in order and then the handler. The result travels back as a Result and
 * becomes a JSON envelope in answer, so a refusal by a gate and an error from a handler take the
 * same path.
 */
#include "server/frame.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <exception>
#include <map>
#include <memory>

#include "base/crypto.h"
#include "base/log.h"
#include "model/text.h"
#include "platform/platform.h"
#include "server/device_plant.h"
#include "server/persist.h"

namespace zarn::server {

namespace {

constexpr std::string_view kJSONType = "application/json; charset=utf-8";

// Invalid UTF-8 in a text, such as an odd file name, is replaced instead of making dump throw;
// this step runs outside guarded, so a throw here would lose the envelope.
std::string encodeEnvelope(const Json& envelope) {
  return envelope.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

Response staticAnswer(App& app, const Request& r) {
  auto f = StaticFile(app.ui, r.Path);
  Response res;
  if (!f) {
    res.Status = 404;
    res.ContentType = "text/plain; charset=utf-8";
    res.Body = "404 page not found\n";
    return res;
  }
  res.ContentType = f->ContentType;
  res.Body = std::string(f->Bytes);
  return res;
}

// The one request that carries no token: a window's page trades its start
// code for the token. A refusal is a 403 whose envelope says why.
Response startAnswer(App& app, const Request& r) {
  Response res;
  res.ContentType = std::string(kJSONType);
  Json env = Json::object();
  auto token = TradeStartCode(app, r.Code, std::chrono::steady_clock::now());
  if (token) {
    env["ok"] = true;
    env["data"] = Json{{"token", *token}};
  } else {
    Log("start code refused");
    res.Status = 403;
    env["ok"] = false;
    env["message"] = token.error().Text;
  }
  res.Body = encodeEnvelope(env);
  return res;
}

}  // namespace

// The returned handler keeps a reference to app, which must outlive it. Its copies share one
// table, which is only read once built, so concurrent requests need no lock for it. An extra route
// with the same method and path replaces the built-in one.
HttpHandler routes(App& app, std::vector<Route> extra) {
  auto table = std::make_shared<std::map<std::string, Route>>();
  auto add = [&](Route r) {
    std::string key = r.Method + " " + r.Path;
    (*table)[key] = std::move(r);
  };
  for (auto& r : routeTable()) add(std::move(r));
  for (auto& r : extra) add(std::move(r));

  return [&app, table](Request& r) -> Response {
    std::string method = r.Method == "HEAD" ? "GET" : r.Method;
    // Must come before the table lookup: answer would refuse this request, as its sender has no
    // token yet.
    if (method == "POST" && r.Path == kStartPath) return startAnswer(app, r);
    auto it = table->find(method + " " + r.Path);
    if (it == table->end()) return staticAnswer(app, r);
    const Route& route = it->second;
    return answer(app, r, [&]() -> Result<Json> { return call(app, route, r); });
  };
}

Response answer(App& app, Request& r, const std::function<Result<Json>()>& inner) {
  Response res;
  // An empty application token refuses every request instead of matching a request that sends
  // none.
  if (app.Token.empty() || !ConstantTimeEqual(r.Token, app.Token)) {
    res.Status = 403;
    res.ContentType = "text/plain; charset=utf-8";
    res.Body = "forbidden\n";
    return res;
  }
  Result<Json> out = inner();
  Json env = Json::object();
  if (out) {
    env["ok"] = true;
    env["data"] = std::move(*out);
  } else {
    const Error& e = out.error();
    env["ok"] = false;
    if (e.Is(ErrorKind::kPlantChanged)) {
      env["message"] = e.Text;
      env["plantChanged"] = true;
    } else if (e.Is(ErrorKind::kMessage)) {
      env["message"] = e.Text;
    } else {
      // Only errors that are not meant as messages for the user are logged, and they travel under
      // "error" instead of "message".
      Log(r.Path + " " + e.Text);
      env["error"] = e.Text;
    }
  }
  res.ContentType = std::string(kJSONType);
  res.Body = encodeEnvelope(env);
  return res;
}

namespace {

// Runs a handler and turns an unexpected failure into an ordinary error, with
// the failure and the call stack in the log.
Result<Json> guarded(const std::string& path, const std::function<Result<Json>()>& run) {
  std::string what;
  try {
    return run();
  } catch (const std::exception& e) {
    what = e.what();
  } catch (...) {
    what = "unknown failure";
  }
  Log("panic in " + path + ": " + what + "\n" + platform::StackTrace());
  return Unexpected(Fail("program error in " + path + ": " + what));
}

}  // namespace

Result<Json> call(App& app, const Route& route, Request& r) {
  std::string text = route.Method + " " + route.Path;
  if (route.Unlocked) {
    {
      // The lock covers the gate alone, so a handler that waits does not block other requests.
      // Such a route gets no refresh, plant tracking or check of its Needs.
      std::lock_guard lock(app.mu);
      if (auto g = gate(app, text); !g) return Unexpected(g.error());
    }
    return guarded(r.Path, [&] { return route.Handler(app, r); });
  }
  std::lock_guard lock(app.mu);
  return guarded(r.Path, [&]() -> Result<Json> {
    // The order matters: refresh may bring in another device's plant, followPlant then marks the
    // session stale, and plantGate below acts on that mark.
    if (app.watch) refresh(app);
    followPlant(app, true);
    // The plant tracking after the request runs on every way out, also when
    // the handler fails unexpectedly.
    struct After {
      App& a;
      ~After() {
        // An exception leaving a destructor would end the program, so it is swallowed here.
        try {
          followPlant(a, false);
        } catch (...) {
        }
      }
    } after{app};
    if (auto g = gate(app, text); !g) return Unexpected(g.error());
    if (auto g = plantGate(app, text); !g) return Unexpected(g.error());
    if (auto g = check(app, route.Needs); !g) return Unexpected(g.error());
    if (auto g = checkWork(app, route.Needs, r.Work); !g) return Unexpected(g.error());
    return route.Handler(app, r);
  });
}

Status gate(const App& app, std::string_view route) {
  static constexpr std::string_view kOpen[] = {"POST /api/ping", "POST /api/quit", "GET /api/session",
                                               "POST /api/close-request"};
  for (auto a : kOpen)
    if (route == a) return {};
  // The prefix also admits longer paths such as "POST /api/login/change". Without a data file
  // nothing is locked, and check refuses the routes that need one.
  if (route.starts_with("POST /api/login") || !app.d || app.loggedIn) return {};
  return Unexpected(MsgError("Please Login First"));
}

Status checkWork(const App& app, Need need, std::string_view shown) {
  // The serial is compared as text: with workSerial 7, "7" passes while "6" and "07" are refused.
  if (need != Need::kWork || shown.empty() || shown == std::to_string(app.workSerial)) return {};
  return Unexpected(MsgError(std::string(kOtherWork)));
}

Status check(const App& app, Need need) {
  if (need == Need::kNothing) return {};
  // Tested before the switch because the cases build on it: kStore dereferences app.d, and kData
  // needs nothing more and ends in the default case.
  if (!app.d) return Unexpected(MsgError("Please import the data of your ZARN file first."));
  switch (need) {
    case Need::kStore:
      if (model::Blank(app.d->Settings.FeedStore)) return Unexpected(MsgError("Please Set a Feed Store Folder First"));
      break;
    case Need::kDB:
      if (!app.dbOpen) return Unexpected(MsgError("Please Enter Correct Password"));
      break;
    case Need::kWork:
      if (!app.work) return Unexpected(MsgError("Please select a formula model first"));
      break;
    case Need::kAnal:
      if (!app.anal) return Unexpected(MsgError("Please select a formula model first"));
      break;
    default:
      break;
  }
  return {};
}

}  // namespace zarn::server
