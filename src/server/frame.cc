#include "server/frame.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <exception>
#include <map>
#include <memory>

#include "base/crypto.h"
#include "base/log.h"
#include "model/text.h"
#include "platform/platform.h"

namespace zarn::server {

namespace {

constexpr std::string_view kJSONType = "application/json; charset=utf-8";

std::string encodeEnvelope(const Json& envelope) {
  return envelope.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

const char* kindOf(const nlohmann::json& v) {
  switch (v.type()) {
    case nlohmann::json::value_t::array: return "array";
    case nlohmann::json::value_t::string: return "string";
    case nlohmann::json::value_t::boolean: return "bool";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float: return "number";
    case nlohmann::json::value_t::object: return "object";
    default: return "null";
  }
}

Status wrongType(std::string_view key, const nlohmann::json& v, std::string_view want) {
  return Unexpected(Fail("cannot read the request: " + std::string(kindOf(v)) + " in field \"" +
                         std::string(key) + "\" where " + std::string(want) + " is expected"));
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

}  // namespace

std::vector<Route> routeTable(const App&) {
  return {
      {"POST", "/api/ping", apiPing},
      {"POST", "/api/quit", apiQuit},
      {"POST", "/api/close-request", apiCloseRequest},
      {"GET", "/api/session", apiSession},
      {"GET", "/api/home", apiHome},
      {"GET", "/api/currencies", apiCurrencies},
      {"POST", "/api/currency", apiCurrency},
      {"POST", "/api/folder", apiSetFolder},
      {"POST", "/api/open-folder", apiOpenFolder},
      {"POST", "/api/home/go", apiHomeGo},
      {"POST", "/api/home/db-lock", apiDBLock},
      {"POST", "/api/logout", apiLogout},
      {"POST", "/api/login", apiLogin},
      {"POST", "/api/login/change", apiLoginChange},
      {"POST", "/api/login/forgot", apiLoginForgot},
      {"POST", "/api/login/password", apiLoginPassword},
      {"POST", "/api/starter", apiStarter},
      {"GET", "/api/fs/list", apiFSList},
      {"GET", "/api/formulation/models", apiFormModels},
      {"POST", "/api/formulation/lastsaved", apiFormLastSaved},
      {"POST", "/api/formulation/new", apiFormNew},
      {"GET", "/api/formulation", apiFormGet},
      {"POST", "/api/formulation/edit", apiFormEdit},
      {"POST", "/api/formulation/formulate", apiFormulate},
      {"POST", "/api/formulation/infeasible", apiFormInfeasible},
      {"POST", "/api/formulation/solutions", apiFormSolutions},
      {"POST", "/api/formulation/settings", apiFormSettings},
      {"POST", "/api/formulation/select", apiFormSelect},
      {"GET", "/api/formulation/choices", apiFormChoices},
      {"POST", "/api/formulation/exit", apiFormExit},
      {"POST", "/api/formulation/rates", apiFormRates},
      {"POST", "/api/formulation/ratios", apiFormRatios},
  };
}

HttpHandler routes(App& app, std::vector<Route> extra) {
  auto table = std::make_shared<std::map<std::string, Route>>();
  auto add = [&](Route r) {
    std::string key = r.Method + " " + r.Path;
    (*table)[key] = std::move(r);
  };
  for (auto& r : routeTable(app)) add(std::move(r));
  for (auto& r : extra) add(std::move(r));

  return [&app, table](Request& r) -> Response {
    std::string method = r.Method == "HEAD" ? "GET" : r.Method;
    auto it = table->find(method + " " + r.Path);
    if (it == table->end()) return staticAnswer(app, r);
    const Route& route = it->second;
    std::string text = route.Method + " " + route.Path;
    return answer(app, r, [&]() -> Result<Json> {
      return route.Unlocked ? callUnlocked(app, text, route.Handler, r)
                            : call(app, text, route.Handler, r);
    });
  };
}

Response answer(App& app, Request& r, const std::function<Result<Json>()>& inner) {
  Response res;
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

Result<Json> call(App& app, const std::string& route, const ApiFunc& h, Request& r) {
  std::lock_guard lock(app.mu);
  return guarded(r.Path, [&]() -> Result<Json> {
    if (app.watch) refresh(app);
    followPlant(app, true);
    // The plant tracking after the request runs on every way out, also when
    // the handler fails unexpectedly.
    struct After {
      App& a;
      ~After() {
        try {
          followPlant(a, false);
        } catch (...) {
        }
      }
    } after{app};
    if (auto g = gate(app, route); !g) return Unexpected(g.error());
    if (auto g = plantGate(app, route); !g) return Unexpected(g.error());
    return h(app, r);
  });
}

Result<Json> callUnlocked(App& app, const std::string& route, const ApiFunc& h, Request& r) {
  {
    std::lock_guard lock(app.mu);
    if (auto g = gate(app, route); !g) return Unexpected(g.error());
  }
  return guarded(r.Path, [&] { return h(app, r); });
}

Status gate(const App& app, std::string_view route) {
  static constexpr std::string_view kAlways[] = {"POST /api/ping", "POST /api/quit", "GET /api/session",
                                                 "POST /api/close-request"};
  for (auto a : kAlways)
    if (route == a) return {};
  if (route.starts_with("POST /api/login") || !app.d || app.loggedIn) return {};
  return Unexpected(MsgError("Please Login First"));
}

Result<Body> readJSON(Request& r) {
  if (auto s = r.ReadBody ? r.ReadBody() : Status{}; !s) return Unexpected(s.error());
  if (r.Body.find_first_not_of(" \t\r\n") == std::string::npos) return Unexpected(Fail("EOF"));
  Body b;
  try {
    b.Value = nlohmann::json::parse(r.Body);
  } catch (const nlohmann::json::exception& e) {
    return Unexpected(Fail(e.what()));
  }
  if (b.Value.is_null()) b.Value = nlohmann::json::object();
  if (!b.Value.is_object())
    return Unexpected(Fail(std::string("cannot read the request: ") + kindOf(b.Value) + " is not an object"));
  return b;
}

const nlohmann::json* lookup(const Body& b, std::string_view key) {
  const nlohmann::json* found = nullptr;
  for (auto it = b.Value.begin(); it != b.Value.end(); ++it) {
    if (it.key() == key) return &it.value();
    if (!found && model::EqualFold(it.key(), key)) found = &it.value();
  }
  return found;
}

Status field(const Body& b, std::string_view key, std::string& out) {
  const nlohmann::json* v = lookup(b, key);
  if (!v || v->is_null()) return {};
  if (!v->is_string()) return wrongType(key, *v, "a text");
  out = v->get<std::string>();
  return {};
}

Status field(const Body& b, std::string_view key, std::int64_t& out) {
  const nlohmann::json* v = lookup(b, key);
  if (!v || v->is_null()) return {};
  if (v->is_number_integer()) {
    out = v->get<std::int64_t>();
    return {};
  }
  if (v->is_number_unsigned() && v->get<std::uint64_t>() <= static_cast<std::uint64_t>(INT64_MAX)) {
    out = static_cast<std::int64_t>(v->get<std::uint64_t>());
    return {};
  }
  return wrongType(key, *v, "a whole number");
}

Status field(const Body& b, std::string_view key, double& out) {
  const nlohmann::json* v = lookup(b, key);
  if (!v || v->is_null()) return {};
  if (!v->is_number()) return wrongType(key, *v, "a number");
  out = v->get<double>();
  return {};
}

Status field(const Body& b, std::string_view key, std::optional<double>& out) {
  const nlohmann::json* v = lookup(b, key);
  if (!v) return {};
  if (v->is_null()) {
    out.reset();
    return {};
  }
  if (!v->is_number()) return wrongType(key, *v, "a number");
  out = v->get<double>();
  return {};
}

Status field(const Body& b, std::string_view key, bool& out) {
  const nlohmann::json* v = lookup(b, key);
  if (!v || v->is_null()) return {};
  if (!v->is_boolean()) return wrongType(key, *v, "true or false");
  out = v->get<bool>();
  return {};
}

Status needData(const App& app) {
  if (!app.d) return Unexpected(MsgError("Please import the data of your ZARN file first."));
  return {};
}

Status needStore(const App& app) {
  if (auto s = needData(app); !s) return s;
  const std::string& fs = app.d->Settings.FeedStore;
  if (model::Blank(fs))
    return Unexpected(MsgError("Please Set a Feed Store Folder First"));
  return {};
}

Status dbGuard(const App& app) {
  if (auto s = needData(app); !s) return s;
  if (!app.dbOpen) return Unexpected(MsgError("Please Enter Correct Password"));
  return {};
}

Status needWork(const App& app) {
  if (auto s = needData(app); !s) return s;
  if (!app.work) return Unexpected(MsgError("Please select a formula model first"));
  return {};
}

std::string today() {
  platform::LocalTime t = platform::Now();
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", t.Day, t.Month, t.Year);
  return buf;
}

}  // namespace zarn::server
