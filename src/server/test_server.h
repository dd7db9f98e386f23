// A test server: the real App on 127.0.0.1 port 0 with a temporary data
// folder, real HTTP requests, and a few routes that only tests have.
#ifndef ZARN_SERVER_TEST_SERVER_H_
#define ZARN_SERVER_TEST_SERVER_H_

#include <gtest/gtest.h>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/crypto.h"
#include "server/app.h"
#include "server/frame.h"
#include "server/http.h"

namespace zarn::embedded {
FileTree TestUI();
}

namespace zarn::server {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace fs = std::filesystem;
using tcp = net::ip::tcp;

struct Reply {
  int status = 0;
  std::string contentType;
  std::string cacheControl;
  std::string body;
  // Parses the body anew on each call and throws if it is not valid JSON, as with an empty body.
  nlohmann::json json() const { return nlohmann::json::parse(body); }
};

// A test server: the real App on 127.0.0.1 port 0 with a temporary data
// folder, plus a few routes that only tests have.
class ServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test name and a random suffix keep tests running at once apart; if no random text comes,
    // "x" takes its place and remove_all clears what an earlier run left.
    dir_ = fs::temp_directory_path() / ("zarn-server-" +
                                        std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                                        "-" + RandomHex(4).value_or("x"));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "ZARN DATA");
  }
  void TearDown() override {
    // app_ is null when a test never called start() or it failed early. The app is shut down and
    // destroyed before its folder is deleted.
    if (app_) Shutdown(*app_);
    app_.reset();
    fs::remove_all(dir_);
  }

  std::string dataPath() const { return (dir_ / "ZARN DATA" / "ZARN Data.zarn").string(); }

  // Replaces the whole file; the temporary stream closes at the end of the statement, so the text
  // is written out before this returns.
  void writeData(const std::string& text) { std::ofstream(dataPath()) << text; }

  // A failed ASSERT leaves only this function, and the calling test goes on unless it checks for
  // the failure itself.
  void start(bool watch = false) {
    Options o;
    o.DataPath = dataPath();
    o.ui = embedded::TestUI();
    o.watch = watch;
    auto app = NewWith(std::move(o));
    ASSERT_TRUE(app.has_value()) << app.error().Text;
    app_ = std::move(*app);
    std::vector<Route> extra = {
        {"POST", "/api/test/boom", [](App&, Request&) -> Result<Json> {
           // at(3) on an empty vector throws std::out_of_range, so this handler ends in an
           // exception instead of a Result.
           std::vector<int> v;
           return Json(v.at(3));
         }},
        {"POST", "/api/test/echo", [](App&, Request& r) -> Result<Json> {
           auto b = readJSON(r);
           if (!b) return Unexpected(b.error());
           std::string name;
           double rate = 0;
           if (auto s = field(*b, "name", name); !s) return Unexpected(s.error());
           if (auto s = field(*b, "rate", rate); !s) return Unexpected(s.error());
           return Json{{"name", name}, {"rate", rate}};
         }},
        {"GET", "/api/test/gated", [](App&, Request& r) -> Result<Json> { return Json(r.Param("x")); }},
        {"GET", "/api/test/store", [](App&, Request&) -> Result<Json> { return Json("ok"); }, Need::kStore},
    };
    HttpOptions serving;
    serving.token = app_->Token;
    auto s = Listen("127.0.0.1:0", routes(*app_, std::move(extra)), std::move(serving));
    ASSERT_TRUE(s.has_value()) << s.error().Text;
    app_->srv = std::move(*s);
    std::string addr = ListenAddress(*app_->srv);
    port_ = addr.substr(addr.rfind(':') + 1);
  }

  // Makes one blocking request on a connection of its own; connect, write and read errors throw. A
  // null token leaves the token header out.
  Reply send(http::verb method, const std::string& target, const std::string& body, const std::string* token,
             std::vector<std::pair<std::string, std::string>> headers = {}) {
    net::io_context ioc;
    tcp::resolver resolver(ioc);
    beast::tcp_stream stream(ioc);
    stream.connect(resolver.resolve("127.0.0.1", port_));
    http::request<http::string_body> req{method, target, 11};
    req.set(http::field::host, "127.0.0.1");
    if (token) req.set("X-ZARN-Token", *token);
    req.body() = body;
    // Derives Content-Length from the body, so it has to follow the assignment of the body.
    req.prepare_payload();
    // Set last, so a caller's header replaces one set above, even the host or the token.
    for (auto& [k, v] : headers) req.set(k, v);
    http::write(stream, req);
    beast::flat_buffer buf;
    http::response_parser<http::string_body> res;
    // 1 << 20 is 1048576 bytes; a longer body makes the read throw.
    res.body_limit(1 << 20);
    // An answer to HEAD may state a Content-Length but carries no body; without skip the read
    // would wait for one.
    if (method == http::verb::head) res.skip(true);
    http::read(stream, buf, res);
    Reply r;
    r.status = res.get().result_int();
    r.contentType = std::string(res.get()[http::field::content_type]);
    r.cacheControl = std::string(res.get()[http::field::cache_control]);
    r.body = res.get().body();
    // Taking the error code keeps shutdown from throwing when the server has already closed the
    // connection.
    beast::error_code ec;
    stream.socket().shutdown(tcp::socket::shutdown_both, ec);
    return r;
  }
  Reply post(const std::string& target, const std::string& body = "") {
    return send(http::verb::post, target, body, &app_->Token);
  }
  Reply get(const std::string& target) { return send(http::verb::get, target, "", &app_->Token); }

  fs::path dir_;
  // Null until start() succeeds in making the app; get() and post() dereference it for the token,
  // so start() comes first.
  std::unique_ptr<App> app_;
  std::string port_;
};

}  // namespace zarn::server

#endif  // ZARN_SERVER_TEST_SERVER_H_
