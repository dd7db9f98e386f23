// Formulate through the real server, as the formulation screen calls it: the
// starter data, its first formula model open, and 1 or 8 clients that each
// keep one connection (opening a new one whenever the server closes it) and
// send POST /api/formulation/formulate back to back for a few seconds, with the
// "{}" body the screens send and without a body. Prints requests per second,
// the 50th and 99th percentile of the answer time, and how many connections
// were opened.
//   http_bench [seconds per run]
#include <utility>  // before Asio, which needs std::exchange

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/crypto.h"
#include "base/path.h"
#include "server/app.h"

namespace {

using namespace zarn;
namespace fs = std::filesystem;
namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;

struct Target {
  std::string port;
  std::string token;
};

// One client's keep-alive connection; reconnects when the server closed it.
struct Client {
  const Target& t;
  net::io_context ioc;
  beast::tcp_stream stream{ioc};
  beast::flat_buffer buf;
  bool open = false;
  int connects = 0;

  explicit Client(const Target& target) : t(target) {}

  std::string post(const std::string& path, const std::string* body) {
    if (!open) {
      tcp::resolver resolver(ioc);
      stream.connect(resolver.resolve("127.0.0.1", t.port));
      buf.clear();
      open = true;
      ++connects;
    }
    http::request<http::string_body> req{http::verb::post, path, 11};
    req.set(http::field::host, "127.0.0.1");
    req.set("X-ZARN-Token", t.token);
    if (body) {
      req.set(http::field::content_type, "application/json");
      req.body() = *body;
    }
    req.prepare_payload();
    http::write(stream, req);
    http::response<http::string_body> res;
    http::read(stream, buf, res);
    if (!res.keep_alive()) {
      beast::error_code ec;
      stream.socket().shutdown(tcp::socket::shutdown_both, ec);
      stream.socket().close(ec);
      open = false;
    }
    return res.body();
  }
};

struct Figures {
  std::size_t requests = 0;
  double perSecond = 0;
  double p50 = 0, p99 = 0;  // milliseconds
  int connects = 0;
};

Figures run(const Target& t, int clients, bool withBody, double seconds) {
  std::vector<std::vector<double>> times(static_cast<std::size_t>(clients));
  std::vector<int> connects(static_cast<std::size_t>(clients));
  std::atomic<bool> failed{false};
  auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  std::vector<std::thread> threads;
  for (int i = 0; i < clients; ++i) {
    threads.emplace_back([&, i] {
      Client c(t);
      const std::string body = "{}";
      try {
        while (Clock::now() < end) {
          auto t0 = Clock::now();
          std::string answer = c.post("/api/formulation/formulate", withBody ? &body : nullptr);
          times[static_cast<std::size_t>(i)].push_back(
              std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
          if (answer.find("\"ok\":true") == std::string::npos) {
            std::fprintf(stderr, "http_bench: unexpected answer: %.200s\n", answer.c_str());
            failed = true;
            return;
          }
        }
      } catch (const std::exception& e) {
        std::fprintf(stderr, "http_bench: %s\n", e.what());
        failed = true;
      }
      connects[static_cast<std::size_t>(i)] = c.connects;
    });
  }
  for (auto& th : threads) th.join();
  if (failed) std::exit(1);
  std::vector<double> all;
  Figures f;
  for (std::size_t i = 0; i < times.size(); ++i) {
    all.insert(all.end(), times[i].begin(), times[i].end());
    f.connects += connects[i];
  }
  std::sort(all.begin(), all.end());
  f.requests = all.size();
  f.perSecond = static_cast<double>(all.size()) / seconds;
  if (!all.empty()) {
    f.p50 = all[all.size() / 2];
    f.p99 = all[std::min(all.size() - 1, all.size() * 99 / 100)];
  }
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
  if (seconds <= 0) seconds = 3.0;
  fs::path dir = fs::temp_directory_path() / ("zarn-http-bench-" + RandomHex(4).value_or("x"));
  fs::create_directories(dir / "ZARN DATA");
  fs::path data = dir / "ZARN DATA" / "ZARN Data.zarn";
  {
    std::ifstream in(ZARN_SOURCE_DIR "/data/starter.json", std::ios::binary);
    std::ofstream(data, std::ios::binary) << in.rdbuf();
  }
  server::Options o;
  o.DataPath = Utf8(data);
  auto app = server::NewWith(std::move(o));
  if (!app) {
    std::fprintf(stderr, "http_bench: %s\n", app.error().Text.c_str());
    return 1;
  }
  server::App& a = **app;
  a.loggedIn = true;
  auto address = server::Start(a, "127.0.0.1:0");
  if (!address) {
    std::fprintf(stderr, "http_bench: %s\n", address.error().Text.c_str());
    return 1;
  }
  std::string hostPort = address->substr(7, address->find('/', 7) - 7);
  Target t{hostPort.substr(hostPort.rfind(':') + 1), a.Token};
  {
    Client c(t);
    std::string slot = R"({"slot":1})";
    std::string opened = c.post("/api/formulation/new", &slot);
    if (opened.find("\"ok\":true") == std::string::npos) {
      std::fprintf(stderr, "http_bench: the formula model did not open: %.300s\n", opened.c_str());
      return 1;
    }
  }
  std::printf("%-8s %-8s %10s %10s %9s %9s %9s\n", "clients", "body", "requests", "per second", "p50 ms", "p99 ms",
              "connects");
  for (int clients : {1, 8}) {
    for (bool body : {true, false}) {
      Figures f = run(t, clients, body, seconds);
      std::printf("%-8d %-8s %10zu %10.0f %9.3f %9.3f %9d\n", clients, body ? "{}" : "none", f.requests, f.perSecond,
                  f.p50, f.p99, f.connects);
    }
  }
  server::Shutdown(a);
  app->reset();
  fs::remove_all(dir);
  return 0;
}
