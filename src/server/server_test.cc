#include <gtest/gtest.h>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <stdexcept>
#include <vector>

#include "base/crypto.h"
#include "server/api_starter.h"
#include "server/persist.h"
#include "server/test_server.h"
#include "store/files.h"
#include "xlsx/protect.h"
#include "xlsx/template.h"
#include "xlsx/zip.h"

namespace zarn::server {
namespace {

TEST_F(ServerTest, TokenIsRequiredForEveryApiRoute) {
  start();
  std::string wrong = app_->Token;
  wrong[0] = wrong[0] == 'a' ? 'b' : 'a';
  const std::string empty;
  struct Case {
    const char* name;
    const std::string* token;
  } cases[] = {{"missing", nullptr}, {"wrong", &wrong}, {"empty", &empty}};
  for (const auto& c : cases) {
    for (const char* route : {"/api/ping", "/api/quit", "/api/close-request"}) {
      Reply r = send(http::verb::post, route, "", c.token);
      EXPECT_EQ(r.status, 403) << c.name << " " << route;
      EXPECT_EQ(r.body, "forbidden\n") << c.name << " " << route;
    }
  }
  EXPECT_FALSE(CloseAcked(*app_));
  EXPECT_EQ(app_->lastPing.load(), 0);
}

TEST_F(ServerTest, PingAnswersTheEnvelope) {
  start();
  Reply r = post("/api/ping");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.contentType, "application/json; charset=utf-8");
  EXPECT_EQ(r.cacheControl, "no-store");
  EXPECT_EQ(r.body, "{\"ok\":true,\"data\":null}\n");
  EXPECT_NE(app_->lastPing.load(), 0);
}

TEST_F(ServerTest, PingWithWatchCarriesTheDataVersion) {
  start(true);
  app_->dataVersion = 3;
  EXPECT_EQ(post("/api/ping").json(), nlohmann::json::parse(R"({"ok":true,"data":{"dataVersion":3}})"));
  app_->stale = true;
  auto j = post("/api/ping").json();
  EXPECT_EQ(j["data"]["plantChanged"], true);
  EXPECT_NE(j["data"]["message"].get<std::string>().find("changed by ZARN on your other device"), std::string::npos);
}

TEST_F(ServerTest, StaticFilesAreServedWithoutToken) {
  start();
  const std::string index = "<!doctype html>\n<title>ZARN test</title>\n";
  struct Case {
    const char* path;
    int status;
    const char* type;
    const char* body;
  } cases[] = {
      {"/", 200, "text/html; charset=utf-8", index.c_str()},
      {"/index.html", 200, "text/html; charset=utf-8", index.c_str()},
      {"/../index.html", 200, "text/html; charset=utf-8", index.c_str()},
      {"/js/../../index.html", 200, "text/html; charset=utf-8", index.c_str()},
      {"/js/app.js", 200, "text/javascript; charset=utf-8", "export {};\n"},
      {"/css/app.css", 200, "text/css; charset=utf-8", "body{}\n"},
      {"/js/missing.js", 404, "text/plain; charset=utf-8", "404 page not found\n"},
      {"/js", 404, "text/plain; charset=utf-8", "404 page not found\n"},
      {"/api/no-such-route", 404, "text/plain; charset=utf-8", "404 page not found\n"},
      {"/api/ping", 404, "text/plain; charset=utf-8", "404 page not found\n"},  // GET has no route
  };
  for (const auto& c : cases) {
    Reply r = send(http::verb::get, c.path, "", nullptr);
    EXPECT_EQ(r.status, c.status) << c.path;
    EXPECT_EQ(r.contentType, c.type) << c.path;
    EXPECT_EQ(r.body, c.body) << c.path;
    if (c.status == 200) {
      EXPECT_EQ(r.cacheControl, "no-store") << c.path;
    }
  }
  Reply head = send(http::verb::head, "/index.html", "", nullptr);
  EXPECT_EQ(head.status, 200);
  EXPECT_EQ(head.body, "");
}

TEST_F(ServerTest, ContentTypesFollowTheExtension) {
  static const EmbeddedFile files[] = {
      {"a.PNG", "x"}, {"b.svg", "x"}, {"c.ico", "x"}, {"d.json", "x"}, {"e.woff2", "x"},
      {"f.woff", "x"}, {"g.ttf", "x"}, {"h.otf", "x"}, {"i.bin", "x"}, {"dir.v1/noext", "x"},
  };
  struct Case {
    const char* name;
    const char* type;
  } cases[] = {
      {"a.PNG", "image/png"},  {"b.svg", "image/svg+xml"}, {"c.ico", "image/x-icon"},
      {"d.json", "application/json"}, {"e.woff2", "font/woff2"}, {"f.woff", "font/woff"},
      {"g.ttf", "font/ttf"},   {"h.otf", "font/otf"},      {"i.bin", "application/octet-stream"},
      {"dir.v1/noext", "application/octet-stream"},
  };
  for (const auto& c : cases) {
    auto f = StaticFile(FileTree(files), c.name);
    ASSERT_TRUE(f.has_value()) << c.name;
    EXPECT_EQ(f->ContentType, c.type) << c.name;
  }
}

TEST_F(ServerTest, UnexpectedFailureIsAnsweredAndTheServerGoesOn) {
  start();
  auto j = post("/api/test/boom").json();
  EXPECT_EQ(j["ok"], false);
  EXPECT_EQ(j["error"].get<std::string>().rfind("program error in /api/test/boom: ", 0), 0u) << j;
  // The lock was released: the next request is served.
  EXPECT_EQ(post("/api/ping").json()["ok"], true);
}

TEST_F(ServerTest, RequestBodiesAreReadWithoutRegardToCase) {
  start();
  struct Case {
    const char* name;
    const char* body;
    const char* want;  // the whole envelope
  } cases[] = {
      {"exact keys", R"({"name":"Maize","rate":42.5})", R"({"ok":true,"data":{"name":"Maize","rate":42.5}})"},
      {"other case", R"({"NAME":"Maize","Rate":1})", R"({"ok":true,"data":{"name":"Maize","rate":1.0}})"},
      {"unknown keys ignored", R"({"name":"x","other":[1,2]})", R"({"ok":true,"data":{"name":"x","rate":0.0}})"},
      {"null body", "null", R"({"ok":true,"data":{"name":"","rate":0.0}})"},
      {"empty body", "", R"({"ok":false,"error":"EOF"})"},
      {"blank body", "  \n", R"({"ok":false,"error":"EOF"})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(post("/api/test/echo", c.body).json(), nlohmann::json::parse(c.want)) << c.name;
  }
  for (const char* bad : {"{", "{\"name\":", "[1,2]", "\"text\"", R"({"rate":"12"})", R"({"name":5})", "\xff\xfe"}) {
    auto j = post("/api/test/echo", bad).json();
    EXPECT_EQ(j["ok"], false) << bad;
    EXPECT_FALSE(j["error"].get<std::string>().empty()) << bad;
  }
}

TEST_F(ServerTest, LoginGateDependsOnData) {
  start();  // no data file: every routed request passes
  EXPECT_EQ(get("/api/test/gated?x=a%20b").json(), nlohmann::json::parse(R"({"ok":true,"data":"a b"})"));
  EXPECT_EQ(get("/api/test/store").json()["message"], "Please import the data of your ZARN file first.");
  Shutdown(*app_);
  app_.reset();

  writeData(R"({"format":"ZARN data","version":4})");
  start();
  EXPECT_EQ(get("/api/test/gated").json(), nlohmann::json::parse(R"({"ok":false,"message":"Please Login First"})"));
  EXPECT_EQ(post("/api/ping").json()["ok"], true);
  EXPECT_EQ(post("/api/close-request").json()["ok"], true);
  app_->loggedIn = true;
  EXPECT_EQ(get("/api/test/gated?x=1").json()["data"], "1");
}

TEST_F(ServerTest, GateTable) {
  start();
  writeData(R"({"format":"ZARN data","version":4})");
  App& a = *app_;
  a.d = std::make_unique<model::Data>();
  struct Case {
    const char* route;
    bool allowed;
  } cases[] = {
      {"POST /api/ping", true},          {"POST /api/quit", true},        {"GET /api/session", true},
      {"POST /api/close-request", true}, {"POST /api/login", true},       {"POST /api/login/change", true},
      {"POST /api/login/forgot", true},  {"GET /api/home", false},        {"POST /api/logout", false},
      {"GET /api/login", false},         {"POST /api/formulation/new", false},
  };
  for (const auto& c : cases) EXPECT_EQ(gate(a, c.route).has_value(), c.allowed) << c.route;
}

TEST_F(ServerTest, CloseRequestIsAcknowledged) {
  start();
  EXPECT_FALSE(CloseAcked(*app_));
  EXPECT_EQ(post("/api/close-request").body, "{\"ok\":true,\"data\":null}\n");
  EXPECT_TRUE(CloseAcked(*app_));
  ResetCloseAck(*app_);
  EXPECT_FALSE(CloseAcked(*app_));
}

TEST_F(ServerTest, QuitCallsOnQuitAfterAnswering) {
  start();
  std::promise<void> quit;
  app_->OnQuit = [&quit] { quit.set_value(); };
  EXPECT_EQ(post("/api/quit").json()["ok"], true);
  EXPECT_EQ(quit.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
}

TEST_F(ServerTest, QuitIsRefusedWhileLoggedInWithData) {
  writeData(R"({"format":"ZARN data","version":4})");
  start();
  bool called = false;
  app_->OnQuit = [&called] { called = true; };
  app_->loggedIn = true;
  EXPECT_EQ(post("/api/quit").json(),
            nlohmann::json::parse(R"({"ok":false,"message":"Please use Logout to close ZARN"})"));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(called);
}

TEST_F(ServerTest, OversizedRequestsAreRefused) {
  start();
  // The body is refused from its declared length, before it is sent.
  Reply big = send(http::verb::post, "/api/test/echo", "{}", &app_->Token,
                   {{"Content-Length", std::to_string(kMaxBodyBytes + 1)}});
  EXPECT_EQ(big.status, 200);
  EXPECT_EQ(big.json(), nlohmann::json::parse(R"({"ok":false,"error":"request body too large"})"));
  // Without the token the body is never kept.
  Reply anon = send(http::verb::post, "/api/test/echo", "{}", nullptr,
                    {{"Content-Length", std::to_string(kMaxBodyBytes + 1)}});
  EXPECT_EQ(anon.status, 403);
  std::vector<std::pair<std::string, std::string>> filler;
  for (int i = 0; i < 4; ++i) filler.emplace_back("X-Filler-" + std::to_string(i), std::string(kMaxHeaderBytes / 3, 'a'));
  Reply header = send(http::verb::post, "/api/ping", "", &app_->Token, filler);
  EXPECT_EQ(header.status, 431);
  EXPECT_EQ(post("/api/ping").json()["ok"], true);
}

TEST_F(ServerTest, AStalledBodyHoldsUpNeitherPingNorShutdown) {
  start();
  net::io_context ioc;
  tcp::socket stalled(ioc);
  stalled.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), static_cast<unsigned short>(std::stoi(port_))));
  std::string head = "POST /api/formulation/settings HTTP/1.1\r\nHost: x\r\nX-ZARN-Token: " + app_->Token +
                     "\r\nContent-Length: 100\r\n\r\n{\"digits\":3,";
  net::write(stalled, net::buffer(head));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(post("/api/ping").json()["ok"], true);
  // Shutting down closes the stalled connection rather than waiting for it.
  Shutdown(*app_);
  char c;
  beast::error_code ec;
  stalled.read_some(net::buffer(&c, 1), ec);
  EXPECT_TRUE(ec == net::error::eof || ec == net::error::connection_reset) << ec.message();
}

TEST_F(ServerTest, NewWithMakesTokenAndSaveTag) {
  start();
  EXPECT_EQ(app_->Token.size(), 32u);
  EXPECT_EQ(app_->Token.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(app_->saveTag.size(), 8u);
  EXPECT_EQ(app_->BaseDir, (dir_ / "ZARN DATA").string());
  EXPECT_EQ(app_->d, nullptr);
}

// Workbooks are protected with the password of the administrator settings
// (or the default when the settings hold none that is eight digits).
TEST_F(ServerTest, NewWithTakesTheWorkbookPasswordFromTheAdministratorSettings) {
  auto sheetProtection = [] {
    xlsx::form::Template t;
    t.head = "<worksheet>";
    t.tail = "@@PROTECTION@@</worksheet>";
    auto book = xlsx::form::buildBook(t, "S", 1, 1, 1, {}, "Rs");
    EXPECT_TRUE(book.has_value());
    auto zip = xlsx::OpenZip(*book);
    std::string sheet = xlsx::ReadEntry(*zip, "xl/worksheets/sheet1.xml").value_or("");
    auto attr = [&](std::string name) {
      auto at = sheet.find(name + "=\"") + name.size() + 2;
      return sheet.substr(at, sheet.find('"', at) - at);
    };
    return std::pair{attr("hashValue"), attr("saltValue")};
  };
  auto verifies = [](const std::pair<std::string, std::string>& p, std::string_view password) {
    auto salt = Unbase64(p.second);
    return salt && xlsx::passwordHash(password, *salt, xlsx::kSpinCount) == p.first;
  };
  struct Case {
    const char* settings;
    const char* password;
  } cases[] = {
      {R"({"workbookPassword": "12345678"})", "12345678"},
      {R"({"workbookPassword": "1234"})", "52710394"},
      {"not json", "52710394"},
  };
  for (const Case& c : cases) {
    std::ofstream(dir_ / "ZARN Admin.json") << c.settings;
    Options o;
    o.DataPath = dataPath();
    o.adminFile = (dir_ / "ZARN Admin.json").string();
    auto app = NewWith(std::move(o));
    ASSERT_TRUE(app.has_value()) << app.error().Text;
    EXPECT_TRUE(verifies(sheetProtection(), c.password)) << c.settings;
  }
  xlsx::form::SetProtectionPassword(std::string(xlsx::kDefaultProtectionPassword));
}

TEST_F(ServerTest, NewWithRefusesABadDataFileAndLeavesIt) {
  struct Case {
    const char* name;
    const char* text;
    const char* want;  // a part of the error
  } cases[] = {
      {"not json", "this is not json", "ZARN Data.zarn: "},
      {"other format", R"({"format":"zarn data","version":4})", "not a ZARN data file"},
      {"newer", R"({"format":"ZARN data","version":5})", "newer version of ZARN"},
  };
  for (const auto& c : cases) {
    writeData(c.text);
    Options o;
    o.DataPath = dataPath();
    auto app = NewWith(std::move(o));
    ASSERT_FALSE(app.has_value()) << c.name;
    EXPECT_NE(app.error().Text.find(c.want), std::string::npos) << c.name << ": " << app.error().Text;
    std::ifstream in(dataPath());
    std::string back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(back, c.text) << c.name;
  }
}

TEST_F(ServerTest, ShutdownWithUnchangedDataWritesNothing) {
  writeData(R"({"format":"ZARN data","version":4})");
  start();
  ASSERT_NE(app_->d, nullptr);
  // The first save writes the repaired data once; a second finds it unchanged.
  {
    std::lock_guard lock(app_->mu);
    ASSERT_TRUE(save(*app_).has_value());
  }
  auto first = fs::last_write_time(dataPath());
  std::string written;
  {
    std::ifstream in(dataPath());
    written.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  EXPECT_TRUE(fs::exists(dataPath() + ".bak"));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  Shutdown(*app_);
  std::ifstream in(dataPath());
  std::string after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(after, written);
  EXPECT_EQ(fs::last_write_time(dataPath()), first);
  // The device-local folders were placed beside the data folder.
  EXPECT_TRUE(fs::is_directory(dir_ / "FEED STORE"));
  EXPECT_TRUE(fs::is_directory(dir_ / "BACKUP"));
}

TEST_F(ServerTest, StarterDataStartsAProgramWithoutData) {
  start();
  auto j = post("/api/starter").json();
  ASSERT_EQ(j["ok"], true) << j;
  EXPECT_EQ(j["data"], nlohmann::json::parse(R"({"ok":true})"));
  ASSERT_NE(app_->d, nullptr);
  EXPECT_FALSE(app_->loggedIn);
  ASSERT_TRUE(app_->d->Import.has_value());
  EXPECT_EQ(app_->d->Import->When.size(), 19u) << app_->d->Import->When;
  for (const auto& p : app_->d->Plants) EXPECT_EQ(p.ID.size(), 16u) << p.ID;
  // The data file was written, and the feed store placed beside its folder.
  EXPECT_TRUE(fs::exists(dataPath()));
  EXPECT_EQ(app_->d->Settings.FeedStore, (dir_ / "FEED STORE").string());
  // Now there is data: the login gate holds, and a second start is refused.
  EXPECT_EQ(post("/api/starter").json(),
            nlohmann::json::parse(R"({"ok":false,"message":"Please Login First"})"));
  app_->loggedIn = true;
  EXPECT_EQ(post("/api/starter").json(),
            nlohmann::json::parse(R"({"ok":false,"message":"ZARN already has its data."})"));
}

TEST_F(ServerTest, WaitIdleEndsOnDoneOrAfterPingsStop) {
  start();
  std::promise<void> done;
  std::shared_future<void> f = done.get_future().share();
  done.set_value();
  WaitIdle(*app_, f, std::chrono::hours(1));  // returns at once: done has fired
  // A ping long ago and a short idle span: it returns at its next look.
  std::promise<void> never;
  std::shared_future<void> notYet = never.get_future().share();
  app_->lastPing = 1;
  auto t0 = std::chrono::steady_clock::now();
  WaitIdle(*app_, notYet, std::chrono::milliseconds(1));
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(30));
  // No ping at all: a window that never came ends the wait at its bound.
  app_->lastPing = 0;
  WaitIdle(*app_, notYet, std::chrono::hours(1), std::chrono::milliseconds(1));
}

// The window's address carries a one-time code, which its page trades for
// the token: once, in time, and only the code made last.
TEST_F(ServerTest, AStartCodeIsTradedForTheTokenOnceAndInTime) {
  start();
  auto address = WindowAddress(*app_);
  ASSERT_TRUE(address.has_value()) << address.error().Text;
  const std::string prefix = "http://127.0.0.1:" + port_ + "/?c=";
  ASSERT_TRUE(address->starts_with(prefix)) << *address;
  const std::string code = address->substr(prefix.size());
  ASSERT_EQ(code.size(), 32u);
  EXPECT_EQ(address->find(app_->Token), std::string::npos);

  auto trade = [&](const std::string& c) {
    return send(http::verb::post, "/api/start", "", nullptr, {{"X-ZARN-Code", c}});
  };
  // Neither the code as a token nor the code sent to another route opens anything.
  EXPECT_EQ(send(http::verb::get, "/api/session", "", &code).status, 403);
  EXPECT_EQ(send(http::verb::get, "/api/session", "", nullptr, {{"X-ZARN-Code", code}}).status, 403);
  // A wrong code, or none, is refused and leaves the right one alive.
  for (const std::string& bad : {std::string(32, '0'), std::string(), code.substr(1), code + "0"}) {
    Reply r = trade(bad);
    EXPECT_EQ(r.status, 403) << bad;
    EXPECT_EQ(r.json()["ok"], false) << bad;
  }
  Reply ok = trade(code);
  ASSERT_EQ(ok.status, 200) << ok.body;
  EXPECT_EQ(ok.json(), (nlohmann::json{{"ok", true}, {"data", {{"token", app_->Token}}}}));
  Reply again = trade(code);
  EXPECT_EQ(again.status, 403);
  EXPECT_EQ(again.json()["message"],
            "This window's start code is not valid: it was used already or has expired. Please close this window "
            "and start ZARN again.");

  // A new address ends the code before it; a code used late dies with that use.
  auto first = WindowAddress(*app_), second = WindowAddress(*app_);
  ASSERT_TRUE(first && second);
  const std::string old = first->substr(prefix.size()), young = second->substr(prefix.size());
  const auto now = std::chrono::steady_clock::now();
  EXPECT_FALSE(TradeStartCode(*app_, old, now).has_value());
  auto late = TradeStartCode(*app_, young, now + kStartCodeLife + std::chrono::seconds(1));
  ASSERT_FALSE(late.has_value());
  EXPECT_EQ(late.error().Text, "This window's start code has expired. Please close this window and start ZARN again.");
  EXPECT_FALSE(TradeStartCode(*app_, young, now).has_value());
  auto third = WindowAddress(*app_);
  ASSERT_TRUE(third.has_value());
  auto inTime = TradeStartCode(*app_, third->substr(prefix.size()), now + kStartCodeLife - std::chrono::seconds(1));
  ASSERT_TRUE(inTime.has_value()) << inTime.error().Text;
  EXPECT_EQ(*inTime, app_->Token);
}

TEST(Today, IsDayMonthYear) {
  std::string t = store::today();
  ASSERT_EQ(t.size(), 10u) << t;
  EXPECT_EQ(t[2], '-');
  EXPECT_EQ(t[5], '-');
  EXPECT_EQ(t.find_first_not_of("0123456789-"), std::string::npos) << t;
}

TEST(StarterData, MissingOrDamaged) {
  auto none = starterData(FileTree());
  ASSERT_FALSE(none.has_value());
  EXPECT_EQ(none.error().Text, "no starter data in this program");
  static const EmbeddedFile damaged[] = {{"starter.json.gz", "\x1f\x8b\x08\x00garbage"}};
  EXPECT_FALSE(starterData(FileTree(damaged)).has_value());
}

TEST_F(ServerTest, FileListShowsFoldersAndMatchingFiles) {
  start();
  fs::path pick = dir_ / "pick";
  for (const char* d : {"b", "A", ".hidden", "$recycle"}) fs::create_directories(pick / d);
  for (const char* f : {"x.XLSM", "~$x.xlsm", "a.xlsx", "y.txt", ".z.xlsm"}) std::ofstream(pick / f) << "-";
  auto list = [&](const std::string& path, const std::string& ext) {
    std::string q = "/api/fs/list?path=" + path + "&ext=" + ext;
    return get(q).json()["data"];
  };
  nlohmann::json d = list(pick.string(), ".xlsm,.XLSX");
  EXPECT_EQ(d["dirs"], nlohmann::json({"A", "b"}));
  EXPECT_EQ(d["files"], nlohmann::json({"a.xlsx", "x.XLSM"}));
  EXPECT_EQ(d["path"], pick.string());
  EXPECT_EQ(d["parent"], dir_.string());
  EXPECT_EQ(d["programFolder"], (dir_ / "ZARN DATA").string());
  EXPECT_FALSE(d["roots"].empty());
  EXPECT_EQ(d["rootNames"].size(), d["roots"].size());

  EXPECT_TRUE(list(pick.string() + "/b/..", "")["files"].empty());  // cleaned; no files without ext
  EXPECT_EQ(list(pick.string() + "/b/..", "")["path"], pick.string());
  EXPECT_EQ(list("", "")["path"], (dir_ / "ZARN DATA").string());

  nlohmann::json missing = list((pick / "nowhere").string(), ".xlsm");
  EXPECT_EQ(missing["error"], "This folder cannot be opened.");
  EXPECT_TRUE(missing["dirs"].empty());
  EXPECT_EQ(list("/", "")["parent"], "");
}

}  // namespace
}  // namespace zarn::server
