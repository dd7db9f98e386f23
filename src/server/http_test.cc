#include "server/http.h"

#include <gtest/gtest.h>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"

namespace zarn::server {
namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace fs = std::filesystem;
using tcp = net::ip::tcp;

constexpr const char* kToken = "secret";

// A server whose one handler answers the path, the body's size and whether
// the body arrived whole; the path /forbidden is answered 403.
struct Served {
  HttpServerPtr srv;
  std::string port;

  explicit Served(HttpLimits limits = {}) {
    HttpOptions o;
    o.limits = limits;
    o.token = kToken;
    auto s = Listen("127.0.0.1:0", [](Request& r) {
      Response res;
      res.ContentType = "text/plain";
      res.Body = r.Path + " " + std::to_string(r.Body.size()) + (r.Received ? " whole" : " " + r.Received.error().Text);
      if (r.Path == "/forbidden") res.Status = 403;
      return res;
    }, o);
    EXPECT_TRUE(s.has_value()) << s.error().Text;
    srv = std::move(*s);
    std::string addr = ListenAddress(*srv);
    port = addr.substr(addr.rfind(':') + 1);
  }
};

// The clients' context: they only block, it never runs, and one for all keeps
// the clients' descriptors to one each.
net::io_context& clientContext() {
  static net::io_context ioc;
  return ioc;
}

// A client connection that can send whole requests or raw bytes.
struct Client {
  tcp::socket sock{clientContext()};
  beast::flat_buffer buf;

  explicit Client(const std::string& port) {
    sock.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), static_cast<unsigned short>(std::stoi(port))));
  }
  void raw(std::string_view bytes) { net::write(sock, net::buffer(bytes)); }
  void send(const std::string& path, const std::string& body, const char* token = kToken) {
    http::request<http::string_body> req{http::verb::post, path, 11};
    req.set(http::field::host, "127.0.0.1");
    if (token) req.set("X-ZARN-Token", token);
    req.body() = body;
    req.prepare_payload();
    http::write(sock, req);
  }
  http::response<http::string_body> read() {
    http::response<http::string_body> res;
    http::read(sock, buf, res);
    return res;
  }
  // True when the server has closed the connection.
  bool closedByServer() {
    char c;
    beast::error_code ec;
    sock.read_some(net::buffer(&c, 1), ec);
    return ec == net::error::eof || ec == net::error::connection_reset;
  }
};

// Waits (without a time assertion: a hang fails by the test's time-out) until
// the condition holds.
template <class F>
void waitFor(F f) {
  while (!f()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

TEST(Http, BodiesAreReadBeforeTheAnswerAndKeepTheConnection) {
  Served s;
  struct Case {
    const char* name;
    std::string body;
    const char* token;
    std::string want;
  } cases[] = {
      {"no body", "", kToken, "/a 0 whole"},
      {"the screens' {}", "{}", kToken, "/a 2 whole"},
      {"10 MB that the route ignores", std::string(10 << 20, 'x'), kToken, "/a 10485760 whole"},
      {"without the token", "{\"a\":1}", nullptr, "/a 0 request body not read: no token"},
  };
  for (const auto& c : cases) {
    Client cl(s.port);
    // Two requests on one connection: the first answer keeps it open.
    for (int i = 0; i < 2; ++i) {
      cl.send("/a", c.body, c.token);
      auto res = cl.read();
      EXPECT_EQ(res.result_int(), 200) << c.name;
      EXPECT_EQ(res.body(), c.want) << c.name;
      EXPECT_TRUE(res.keep_alive()) << c.name;
    }
  }
}

TEST(Http, BodiesOverTheLimitAreAnsweredThenClosed) {
  HttpLimits limits;
  limits.bodyBytes = 1000;
  Served s(limits);
  {
    // Declared too large: answered without reading it.
    Client cl(s.port);
    cl.raw("POST /a HTTP/1.1\r\nHost: x\r\nX-ZARN-Token: secret\r\nContent-Length: 5000\r\n\r\n");
    auto res = cl.read();
    EXPECT_EQ(res.body(), "/a 0 request body too large");
    EXPECT_FALSE(res.keep_alive());
  }
  {
    // Chunked, and found too large on the way, while the client still sends.
    Client cl(s.port);
    cl.raw("POST /a HTTP/1.1\r\nHost: x\r\nX-ZARN-Token: secret\r\nTransfer-Encoding: chunked\r\n\r\n");
    std::string chunk = "200\r\n" + std::string(0x200, 'y') + "\r\n";
    for (int i = 0; i < 3; ++i) cl.raw(chunk);
    auto res = cl.read();
    EXPECT_EQ(res.body(), "/a 0 request body too large");
    EXPECT_FALSE(res.keep_alive());
    EXPECT_TRUE(cl.closedByServer());
  }
}

TEST(Http, AStalledClientHoldsUpNoOneAndIsToldWhy) {
  HttpLimits limits;
  limits.gap = std::chrono::milliseconds(300);
  Served s(limits);
  Client stalled(s.port);
  stalled.raw("POST /slow HTTP/1.1\r\nHost: x\r\nX-ZARN-Token: secret\r\nContent-Length: 100\r\n\r\n{\"model\":12,");
  // Others are answered meanwhile, on new connections.
  for (int i = 0; i < 3; ++i) {
    Client other(s.port);
    other.send("/fast", "{}");
    EXPECT_EQ(other.read().body(), "/fast 2 whole");
  }
  auto res = stalled.read();
  EXPECT_EQ(res.result_int(), 408);
  EXPECT_EQ(res.body(), "{\"ok\":false,\"error\":\"the request did not arrive in time\"}\n");
  EXPECT_FALSE(res.keep_alive());

  // Headers cut short are told the same; a connection left idle is closed.
  limits.header = std::chrono::milliseconds(300);
  Served quick(limits);
  Client halfQuick(quick.port), idleQuick(quick.port);
  halfQuick.raw("POST /x HTTP/1.1\r\nHost");
  EXPECT_EQ(halfQuick.read().result_int(), 408);
  EXPECT_TRUE(idleQuick.closedByServer());
}

TEST(Http, CloseDoesNotWaitForStalledClients) {
  Served s;  // limits of half a minute
  Client stalled(s.port), idle(s.port);
  stalled.raw("POST /slow HTTP/1.1\r\nHost: x\r\nX-ZARN-Token: secret\r\nContent-Length: 100\r\n\r\n{");
  waitFor([&] { return Counts(*s.srv).open == 2; });
  Close(*s.srv);
  EXPECT_TRUE(stalled.closedByServer());
  EXPECT_TRUE(idle.closedByServer());
}

TEST(Http, ConnectionsBeyondTheCapAreRefused) {
  HttpLimits limits;
  limits.connections = 3;
  Served s(limits);
  // Every place is held by a connection that has been answered, so none is
  // given up for a newcomer.
  std::vector<std::unique_ptr<Client>> held;
  for (int i = 0; i < 3; ++i) {
    held.push_back(std::make_unique<Client>(s.port));
    held.back()->send("/held", "");
    EXPECT_EQ(held.back()->read().result_int(), 200);
  }
  Client extra(s.port);
  auto res = extra.read();
  EXPECT_EQ(res.result_int(), 503);
  EXPECT_EQ(res.body(), "{\"ok\":false,\"error\":\"too many connections\"}\n");
  EXPECT_EQ(Counts(*s.srv).refused, 1u);
  // One goes away: the next is served.
  held.pop_back();
  waitFor([&] { return Counts(*s.srv).open == 2; });
  Client next(s.port);
  next.send("/b", "");
  EXPECT_EQ(next.read().body(), "/b 0 whole");
}

TEST(Http, ANewcomerTakesThePlaceOfTheOldestSilentConnection) {
  HttpLimits limits;
  limits.connections = 2;
  Served s(limits);
  Client oldest(s.port);
  waitFor([&] { return Counts(*s.srv).open == 1; });
  Client younger(s.port);
  waitFor([&] { return Counts(*s.srv).open == 2; });
  Client newcomer(s.port);
  newcomer.send("/new", "");
  EXPECT_EQ(newcomer.read().body(), "/new 0 whole");
  EXPECT_TRUE(oldest.closedByServer());
  younger.send("/younger", "");
  EXPECT_EQ(younger.read().body(), "/younger 0 whole");
  HttpCounts n = Counts(*s.srv);
  EXPECT_EQ(n.evicted, 1u);
  EXPECT_EQ(n.refused, 0u);
}

// Which connections keep their place while newcomers keep arriving after all
// places are taken.
TEST(Http, NewcomersDisplaceOnlyConnectionsTheScreensDoNotUse) {
  struct Case {
    const char* name;
    std::string sent;  // before the newcomers
    bool answered;     // sent is a whole request, read before the newcomers
    bool kept;
    std::string more;  // what a kept connection sends afterwards
    std::string want;  // and the answer it then gets
  } cases[] = {
      {"silent", "", false, false, "", ""},
      {"halfway through its headers", "POST /h HTTP/1.1\r\nHo", false, false, "", ""},
      {"halfway through a body with the token",
       "POST /b HTTP/1.1\r\nHost: x\r\nX-ZARN-Token: secret\r\nContent-Length: 4\r\n\r\n{}", false, true, "{}",
       "/b 4 whole"},
      {"answered 403", "POST /forbidden HTTP/1.1\r\nHost: x\r\nX-ZARN-Token: secret\r\nContent-Length: 0\r\n\r\n", true,
       false, "", ""},
      {"answered without the token", "POST /a HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n", true, false, "", ""},
      {"answered with the token", "POST /a HTTP/1.1\r\nHost: x\r\nX-ZARN-Token: secret\r\nContent-Length: 0\r\n\r\n",
       true, true, "POST /again HTTP/1.1\r\nHost: x\r\nX-ZARN-Token: secret\r\nContent-Length: 0\r\n\r\n",
       "/again 0 whole"},
  };
  constexpr std::size_t kPlaces = std::size(cases);
  HttpLimits limits;
  limits.connections = kPlaces;
  // No time limit closes anyone here: a connection kept by mistake is waited
  // for until the test's time-out.
  limits.firstByte = limits.header = std::chrono::hours(1);
  Served s(limits);
  std::vector<std::unique_ptr<Client>> clients;
  for (const auto& c : cases) {
    clients.push_back(std::make_unique<Client>(s.port));
    if (!c.sent.empty()) clients.back()->raw(c.sent);
    if (c.answered) clients.back()->read();
  }
  waitFor([&] { return Counts(*s.srv).open == kPlaces; });
  // Twice as many newcomers as places, each silent once it has its place.
  std::vector<std::unique_ptr<Client>> newcomers;
  for (std::size_t i = 0; i < 2 * kPlaces; ++i) {
    newcomers.push_back(std::make_unique<Client>(s.port));
    waitFor([&] {
      HttpCounts n = Counts(*s.srv);
      return n.accepted + n.refused == kPlaces + i + 1;
    });
  }
  for (std::size_t i = 0; i < kPlaces; ++i) {
    const Case& c = cases[i];
    if (!c.kept) {
      EXPECT_TRUE(clients[i]->closedByServer()) << c.name;
      continue;
    }
    clients[i]->raw(c.more);
    auto res = clients[i]->read();
    EXPECT_EQ(res.result_int(), 200) << c.name;
    EXPECT_EQ(res.body(), c.want) << c.name;
  }
  EXPECT_EQ(Counts(*s.srv).refused, 0u);
  EXPECT_EQ(Counts(*s.srv).evicted, 2 * kPlaces);
}

TEST(Http, OnlyANewConnectionMustSpeakWithinTheFirstByteLimit) {
  HttpLimits limits;
  limits.firstByte = std::chrono::milliseconds(300);
  limits.header = std::chrono::hours(1);  // only the first-byte limit closes anyone here
  Served s(limits);
  Client silent(s.port), slow(s.port), kept(s.port);
  slow.raw("POST /slow HTTP/1.1\r\n");
  kept.send("/kept", "");
  EXPECT_EQ(kept.read().body(), "/kept 0 whole");
  EXPECT_TRUE(silent.closedByServer());
  // Past the first-byte limit: one that began in time finishes its headers,
  // a keep-alive connection idle since its answer asks again.
  std::this_thread::sleep_for(2 * limits.firstByte);
  slow.raw("Host: x\r\nX-ZARN-Token: secret\r\nContent-Length: 0\r\n\r\n");
  EXPECT_EQ(slow.read().body(), "/slow 0 whole");
  kept.send("/again", "");
  EXPECT_EQ(kept.read().body(), "/again 0 whole");
}

// Descriptors this process has open, or -1 where the system does not list them.
int openDescriptors() {
  std::error_code ec;
  if (!fs::is_directory("/proc/self/fd", ec)) return -1;
  int n = 0;
  for (fs::directory_iterator it("/proc/self/fd", ec), end; !ec && it != end; it.increment(ec)) ++n;
  return n;
}

TEST(Http, AnIdleConnectionCostsTheServerOneDescriptor) {
  Served s;
  if (openDescriptors() < 0) GTEST_SKIP() << "the system does not list open descriptors";
  int before = openDescriptors();
  constexpr int kIdle = 200;
  std::vector<std::unique_ptr<Client>> idle;
  for (int i = 0; i < kIdle; ++i) idle.push_back(std::make_unique<Client>(s.port));
  waitFor([&] { return Counts(*s.srv).open == kIdle; });
  // Each connection is two descriptors here: the client's and the server's.
  double serverSide = static_cast<double>(openDescriptors() - before - kIdle) / kIdle;
  std::printf("descriptors of the server per idle connection: %.2f\n", serverSide);
  EXPECT_LE(serverSide, 1.0);
}

TEST(Http, AcceptingGoesOnAfterDescriptorsRunOut) {
  Served s;
  // The clients' context takes its own descriptors with its first socket:
  // before they run out.
  tcp::socket{clientContext()};
  auto limit = platform::OpenFileLimit();
  int open = openDescriptors();
  if (!limit || open < 0) GTEST_SKIP() << "the descriptor limit cannot be lowered here";
  ASSERT_TRUE(platform::SetOpenFileLimit(static_cast<std::uint64_t>(open) + 50));
  // Every descriptor taken but one; a client takes that one, so the
  // connection is made but the server has none left to accept it with.
  std::vector<std::FILE*> files;
  while (std::FILE* f = std::fopen("/dev/null", "r")) files.push_back(f);
  std::fclose(files.back());
  files.pop_back();
  Client waiting(s.port);
  waitFor([&] { return Counts(*s.srv).acceptFailures > 0; });
  for (std::FILE* f : files) std::fclose(f);
  ASSERT_TRUE(platform::SetOpenFileLimit(*limit));
  // With descriptors free again the waiting connection is taken and served.
  waiting.send("/late", "");
  EXPECT_EQ(waiting.read().body(), "/late 0 whole");
  // Two thousand connections come and go; then the server still answers.
  for (int round = 0; round < 20; ++round) {
    std::vector<std::unique_ptr<Client>> batch;
    for (int i = 0; i < 100; ++i) batch.push_back(std::make_unique<Client>(s.port));
    waitFor([&] { return Counts(*s.srv).open >= 100; });
    batch.clear();
    waitFor([&] { return Counts(*s.srv).open == 0; });
  }
  Client c(s.port);
  c.send("/ping", "");
  EXPECT_EQ(c.read().body(), "/ping 0 whole");
  HttpCounts n = Counts(*s.srv);
  std::printf("accepted %zu, failed accepts %zu\n", n.accepted, n.acceptFailures);
  EXPECT_GE(n.accepted, 2000u);
}

TEST(Http, AnEmptyHostIsTheLoopback) {
  auto s = Listen(":0", [](Request&) { return Response{}; });
  ASSERT_TRUE(s.has_value()) << s.error().Text;
  EXPECT_TRUE(ListenAddress(**s).starts_with("127.0.0.1:")) << ListenAddress(**s);
}

}  // namespace
}  // namespace zarn::server
