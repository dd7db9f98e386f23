#include "server/http.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <chrono>
#include <limits>
#include <list>
#include <mutex>
#include <optional>
#include <thread>

#include "base/log.h"

namespace zarn::server {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;

namespace {

constexpr auto kHeaderTimeout = std::chrono::seconds(10);

// One accepted connection. Its socket lives on an io_context of its own that
// only the connection's thread runs, so the thread can wait on reads with a
// time limit and Close can reach it by posting to that context.
struct Conn {
  net::io_context ioc;
  std::optional<beast::tcp_stream> stream;
  std::thread thread;
  bool done = false;  // guarded by HttpServer::mu
};

}  // namespace

struct HttpServer {
  net::io_context ioc;  // runs the acceptor
  tcp::acceptor acceptor{ioc};
  std::thread acceptThread;
  HttpHandler handler;
  std::mutex mu;
  std::list<std::shared_ptr<Conn>> conns;
  bool closed = false;
};

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Runs one asynchronous operation on the connection's own context to its end.
template <class Start>
beast::error_code runOne(Conn& c, Start start) {
  beast::error_code result = net::error::operation_aborted;
  bool finished = false;
  start([&](beast::error_code ec, std::size_t) {
    result = ec;
    finished = true;
  });
  c.ioc.restart();
  while (!finished && c.ioc.run_one() > 0) {
  }
  return result;
}

void writeResponse(beast::tcp_stream& stream, const Response& r, bool head, bool keepAlive,
                   unsigned version, beast::error_code& ec) {
  if (head) {
    http::response<http::empty_body> res{static_cast<http::status>(r.Status), version};
    if (!r.ContentType.empty()) res.set(http::field::content_type, r.ContentType);
    res.set(http::field::cache_control, "no-store");
    res.content_length(r.Body.size());
    res.keep_alive(keepAlive);
    http::response_serializer<http::empty_body> sr{res};
    sr.split(true);
    http::write_header(stream, sr, ec);
    return;
  }
  http::response<http::string_body> res{static_cast<http::status>(r.Status), version};
  if (!r.ContentType.empty()) res.set(http::field::content_type, r.ContentType);
  res.set(http::field::cache_control, "no-store");
  res.body() = r.Body;
  res.keep_alive(keepAlive);
  res.prepare_payload();
  http::write(stream, res, ec);
}

Response limitAnswer(std::string_view text) {
  Response r;
  r.ContentType = "application/json; charset=utf-8";
  r.Body = std::string("{\"ok\":false,\"error\":\"") + std::string(text) + "\"}\n";
  return r;
}

void serveConn(HttpServer& s, Conn& c) {
  beast::flat_buffer buf;
  beast::tcp_stream& stream = *c.stream;
  for (;;) {
    http::request_parser<http::string_body> parser;
    parser.header_limit(kMaxHeaderBytes);
    // The body's size is judged after the headers (and so the token) are
    // known; see ReadBody.
    parser.body_limit(std::numeric_limits<std::uint64_t>::max());
    stream.expires_after(kHeaderTimeout);
    beast::error_code ec = runOne(c, [&](auto done) {
      http::async_read_header(stream, buf, parser, std::move(done));
    });
    if (ec == http::error::header_limit) {
      Response r = limitAnswer("request header too large");
      r.Status = 431;
      writeResponse(stream, r, false, false, 11, ec);
      break;
    }
    if (ec) break;  // closed, timed out or garbled: nothing to answer
    stream.expires_never();

    auto& hdr = parser.get();
    Request req;
    req.Method = std::string(hdr.method_string());
    std::string_view target(hdr.target().data(), hdr.target().size());
    std::string_view rawPath = target.substr(0, target.find('?'));
    req.Path = PercentDecode(rawPath, false);
    if (auto q = target.find('?'); q != std::string_view::npos) req.Query = ParseQuery(target.substr(q + 1));
    if (auto it = hdr.find("X-ZARN-Token"); it != hdr.end()) req.Token = std::string(it->value());

    bool bodyRead = false;
    bool bodyFailed = false;
    req.ReadBody = [&]() -> Status {
      if (bodyRead) return {};
      bodyRead = true;
      if (parser.content_length() && *parser.content_length() > kMaxBodyBytes) {
        bodyFailed = true;
        return Unexpected(Fail("request body too large"));
      }
      parser.body_limit(kMaxBodyBytes);
      beast::error_code bec = runOne(c, [&](auto done) {
        http::async_read(stream, buf, parser, std::move(done));
      });
      if (bec == http::error::body_limit) {
        bodyFailed = true;
        return Unexpected(Fail("request body too large"));
      }
      if (bec) {
        bodyFailed = true;
        return Unexpected(Fail(bec.message()));
      }
      req.Body = std::move(parser.get().body());
      return {};
    };

    Response res = s.handler(req);
    // A body left unread (a refused request) or cut short leaves the stream
    // out of step, so such a connection is closed after the answer.
    bool hasBody = parser.chunked() || (parser.content_length() && *parser.content_length() > 0);
    bool keepAlive = hdr.keep_alive() && !bodyFailed && (bodyRead || !hasBody);
    writeResponse(stream, res, hdr.method() == http::verb::head, keepAlive, hdr.version(), ec);
    if (ec || !keepAlive) break;
  }
  // A lingering close: the answer is sent, then whatever the client is still
  // sending (a refused body or header) is read and dropped for a moment, so
  // that closing with unread data does not reset the connection and lose the
  // answer on its way.
  beast::error_code ignored;
  stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
  stream.expires_after(std::chrono::seconds(2));
  std::size_t drained = 0;
  char sink[16384];
  while (drained < kMaxHeaderBytes * 16) {
    std::size_t n = 0;
    beast::error_code rec = runOne(c, [&](auto done) {
      stream.async_read_some(net::buffer(sink), [&n, done = std::move(done)](beast::error_code e, std::size_t k) mutable {
        n = k;
        done(e, k);
      });
    });
    if (rec) break;
    drained += n;
  }
  stream.socket().close(ignored);
}

void acceptNext(HttpServer& s) {
  auto c = std::make_shared<Conn>();
  s.acceptor.async_accept(c->ioc, [&s, c](beast::error_code ec, tcp::socket sock) {
    if (ec) {
      if (ec != net::error::operation_aborted) Log("server: " + ec.message());
      if (!s.acceptor.is_open()) return;
      acceptNext(s);
      return;
    }
    {
      std::lock_guard lock(s.mu);
      if (s.closed) return;
      // Forget connections whose threads have ended.
      for (auto it = s.conns.begin(); it != s.conns.end();) {
        if ((*it)->done) {
          (*it)->thread.join();
          it = s.conns.erase(it);
        } else {
          ++it;
        }
      }
      c->stream.emplace(std::move(sock));
      s.conns.push_back(c);
      c->thread = std::thread([&s, c] {
        try {
          serveConn(s, *c);
        } catch (const std::exception& e) {
          Log(std::string("server: ") + e.what());
        }
        std::lock_guard done(s.mu);
        c->done = true;
      });
    }
    acceptNext(s);
  });
}

}  // namespace

std::string Request::Param(std::string_view key) const {
  auto it = Query.find(std::string(key));
  return it == Query.end() ? std::string() : it->second;
}

std::string PercentDecode(std::string_view s, bool plus) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    char ch = s[i];
    if (ch == '%' && i + 2 < s.size()) {
      int hi = hexValue(s[i + 1]), lo = hexValue(s[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += (plus && ch == '+') ? ' ' : ch;
  }
  return out;
}

std::multimap<std::string, std::string> ParseQuery(std::string_view query) {
  std::multimap<std::string, std::string> out;
  while (!query.empty()) {
    std::size_t amp = query.find('&');
    std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    if (pair.empty()) continue;
    std::size_t eq = pair.find('=');
    std::string key = PercentDecode(pair.substr(0, eq), true);
    std::string value = eq == std::string_view::npos ? std::string() : PercentDecode(pair.substr(eq + 1), true);
    out.emplace(std::move(key), std::move(value));
  }
  return out;
}

Result<HttpServerPtr> Listen(const std::string& address, HttpHandler handler) {
  std::string host = "127.0.0.1", port = "0";
  if (!address.empty()) {
    std::size_t colon = address.rfind(':');
    if (colon == std::string::npos) return Unexpected(Fail("listen tcp " + address + ": missing port in address"));
    host = address.substr(0, colon);
    port = address.substr(colon + 1);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    if (host.empty()) host = "0.0.0.0";
  }
  HttpServerPtr s(new HttpServer());
  s->handler = std::move(handler);
  beast::error_code ec;
  tcp::resolver resolver(s->ioc);
  auto results = resolver.resolve(host, port, tcp::resolver::passive | tcp::resolver::numeric_service, ec);
  if (ec || results.empty()) return Unexpected(Fail("listen tcp " + address + ": " + (ec ? ec.message() : "no address")));
  tcp::endpoint ep = results.begin()->endpoint();
  s->acceptor.open(ep.protocol(), ec);
#if !defined(_WIN32)
  // On POSIX this only lets a restarted program take its port back while old
  // connections linger; on Windows the same option would let two programs
  // share a port, so it stays off there.
  if (!ec) s->acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
#endif
  if (!ec) s->acceptor.bind(ep, ec);
  if (!ec) s->acceptor.listen(net::socket_base::max_listen_connections, ec);
  if (ec) return Unexpected(Fail("listen tcp " + address + ": " + ec.message()));
  acceptNext(*s);
  HttpServer* raw = s.get();
  s->acceptThread = std::thread([raw] {
    try {
      raw->ioc.run();
    } catch (const std::exception& e) {
      Log(std::string("server: ") + e.what());
    }
  });
  return s;
}

std::string ListenAddress(const HttpServer& s) {
  beast::error_code ec;
  tcp::endpoint ep = s.acceptor.local_endpoint(ec);
  if (ec) return {};
  std::string host = ep.address().to_string();
  if (ep.address().is_v6()) host = "[" + host + "]";
  return host + ":" + std::to_string(ep.port());
}

void HttpServerDeleter::operator()(HttpServer* s) const {
  Close(*s);
  delete s;
}

void Close(HttpServer& s) {
  {
    std::lock_guard lock(s.mu);
    if (s.closed) return;
    s.closed = true;
  }
  net::post(s.ioc, [&s] {
    beast::error_code ignored;
    s.acceptor.close(ignored);
  });
  if (s.acceptThread.joinable()) s.acceptThread.join();
  std::list<std::shared_ptr<Conn>> conns;
  {
    std::lock_guard lock(s.mu);
    conns.swap(s.conns);
  }
  for (auto& c : conns) {
    // Runs on the connection's own thread when it next waits on its socket.
    net::post(c->ioc, [c] {
      beast::error_code ignored;
      c->stream->socket().shutdown(tcp::socket::shutdown_both, ignored);
      c->stream->socket().close(ignored);
    });
  }
  for (auto& c : conns) {
    c->thread.join();
    // A close posted after the thread had ended is still queued and holds the
    // connection; running it now lets the connection go.
    c->ioc.restart();
    c->ioc.poll();
  }
}

}  // namespace zarn::server
