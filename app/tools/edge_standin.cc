// A stand-in for Microsoft Edge in the window test under wine, which has no
// Edge: put where the program looks for msedge.exe, it records its command
// line, opens the start address as the window's page would (the page, the
// trade of the start code for the token, then pings), tries the code a second
// time, and ends after its pings, as a closed window does. What it saw goes
// to edge_standin.txt beside it, one fact a line.
// Usage (by the program): msedge.exe --app=<address> [other arguments]
// Environment: STANDIN_PINGS, the number of pings, one a second (default 3).
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>

namespace http = boost::beast::http;
using tcp = boost::asio::ip::tcp;

namespace {

struct Answer {
  int status = 0;
  std::string body;
};

Answer request(const std::string& port, http::verb verb, const std::string& target, const std::string& header,
               const std::string& value) {
  boost::asio::io_context ioc;
  tcp::resolver resolver(ioc);
  boost::beast::tcp_stream stream(ioc);
  stream.connect(resolver.resolve("127.0.0.1", port));
  http::request<http::string_body> req{verb, target, 11};
  req.set(http::field::host, "127.0.0.1:" + port);
  if (!header.empty()) req.set(header, value);
  if (verb == http::verb::post) req.body() = "{}";
  req.prepare_payload();
  http::write(stream, req);
  boost::beast::flat_buffer buf;
  http::response<http::string_body> res;
  http::read(stream, buf, res);
  boost::beast::error_code ec;
  stream.socket().shutdown(tcp::socket::shutdown_both, ec);
  return {static_cast<int>(res.result_int()), res.body()};
}

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path self = std::filesystem::absolute(argv[0]);
  std::ofstream out(self.parent_path() / "edge_standin.txt", std::ios::app);
  std::string line;
  for (int i = 1; i < argc; ++i) line += std::string(i > 1 ? " " : "") + argv[i];
  out << "args " << line << std::endl;

  std::smatch m;
  static const std::regex app(R"(--app=http://127\.0\.0\.1:(\d+)/\?c=([0-9a-f]+))");
  if (!std::regex_search(line, m, app)) {
    out << "no start address" << std::endl;
    return 1;
  }
  const std::string port = m[1], code = m[2];
  try {
    Answer page = request(port, http::verb::get, "/", "", "");
    out << "page " << page.status << (page.body.find("<title>ZARN</title>") != std::string::npos ? " ZARN" : "")
        << std::endl;
    Answer trade = request(port, http::verb::post, "/api/start", "X-ZARN-Code", code);
    std::smatch t;
    static const std::regex tokenRe(R"re("token":"([0-9a-f]+)")re");
    if (trade.status != 200 || !std::regex_search(trade.body, t, tokenRe)) {
      out << "trade " << trade.status << " " << trade.body << std::endl;
      return 1;
    }
    const std::string token = t[1];
    out << "trade 200" << std::endl;
    out << "token in command line " << (line.find(token) != std::string::npos ? "yes" : "no") << std::endl;
    Answer twice = request(port, http::verb::post, "/api/start", "X-ZARN-Code", code);
    out << "second trade " << twice.status << std::endl;
    const char* n = std::getenv("STANDIN_PINGS");
    const int pings = n ? std::atoi(n) : 3;
    for (int i = 0; i < pings; ++i) {
      Answer ping = request(port, http::verb::post, "/api/ping", "X-ZARN-Token", token);
      out << "ping " << ping.status << std::endl;
      std::this_thread::sleep_for(std::chrono::seconds(1));
    }
  } catch (const std::exception& e) {
    out << "failed " << e.what() << std::endl;
    return 1;
  }
  out << "closed" << std::endl;
  return 0;
}
