#include "server/http.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <limits>
#include <mutex>
#include <optional>
#include <map>
#include <thread>
#include <vector>

#include "base/crypto.h"
#include "base/log.h"

namespace zarn::server {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

// What is read of a connection after its last answer, before it is closed.
constexpr std::size_t kLingerBytes = 1024 * 1024;
constexpr auto kLingerTime = std::chrono::seconds(2);
// Connections answered 503 at one time; beyond this they are just closed.
constexpr std::size_t kMaxRefusing = 64;
// What a new connection's first read takes at most.
constexpr std::size_t kFirstRead = 1024;

// A request body that is counted and dropped: the body of a request that
// carries no token is read past, never kept.
struct DroppedBody {
  using value_type = std::uint64_t;

  struct reader {
    value_type& n;
    template <bool isRequest, class Fields>
    reader(http::header<isRequest, Fields>&, value_type& v) : n(v) {}
    void init(const boost::optional<std::uint64_t>&, beast::error_code& ec) { ec = {}; }
    template <class Buffers>
    std::size_t put(const Buffers& buffers, beast::error_code& ec) {
      ec = {};
      std::size_t k = net::buffer_size(buffers);
      n += k;
      return k;
    }
    void finish(beast::error_code& ec) { ec = {}; }
  };
};

// Threads for the handlers: one is started whenever a request finds none
// idle, so a handler that waits (for the application lock, for a dialog)
// never keeps another request waiting for a thread. There are never more
// than the requests in flight, that is the open connections.
struct Workers {
  std::mutex mu;
  std::condition_variable cv;
  std::deque<std::function<void()>> jobs;
  std::vector<std::thread> threads;
  std::size_t idle = 0;  // threads waiting for a job that no job has claimed
  bool stopping = false;
};

void workLoop(Workers& w) {
  std::unique_lock lock(w.mu);
  for (;;) {
    ++w.idle;
    w.cv.wait(lock, [&] { return !w.jobs.empty() || w.stopping; });
    if (w.stopping) return;
    std::function<void()> job = std::move(w.jobs.front());
    w.jobs.pop_front();
    lock.unlock();
    job();
    job = nullptr;
    lock.lock();
  }
}

// Runs the job on an idle thread or a new one; false once the server stops.
bool submit(Workers& w, std::function<void()> job) {
  std::lock_guard lock(w.mu);
  if (w.stopping) return false;
  if (w.idle > 0) {
    --w.idle;
    w.jobs.push_back(std::move(job));
    w.cv.notify_one();
    return true;
  }
  w.threads.emplace_back([&w, job = std::move(job)]() mutable {
    job();
    job = nullptr;
    workLoop(w);
  });
  return true;
}

struct Conn;

}  // namespace

struct HttpServer {
  HttpHandler handler;
  HttpOptions options;
  // Open connections by their number, oldest first; on the I/O thread only.
  std::map<std::uint64_t, std::weak_ptr<Conn>> conns;
  std::uint64_t lastSerial = 0;
  std::size_t refusing = 0;
  bool pausing = false;  // accepting paused after a failure
  std::chrono::milliseconds pause{0};
  std::atomic<std::size_t> open{0}, accepted{0}, refused{0}, evicted{0}, acceptFailures{0};
  net::io_context ioc;
  tcp::acceptor acceptor{ioc};
  net::steady_timer retry{ioc};
  std::optional<net::executor_work_guard<net::io_context::executor_type>> guard;
  std::thread ioThread;
  Workers workers;
  std::mutex mu;
  bool closed = false;   // guarded by mu
  bool closing = false;  // on the I/O thread
};

namespace {

// One connection, driven on the I/O thread: headers, body, a handler on a
// worker, the answer, and again while the client keeps the connection.
struct Conn : std::enable_shared_from_this<Conn> {
  HttpServer& s;
  tcp::socket sock;
  net::steady_timer timer;
  std::uint64_t serial = 0;  // its key in s.conns: the order of acceptance
  Clock::time_point since;   // when it was accepted
  // Which connections keep their place when all are taken; see makeRoom.
  bool tokenOk = false;     // the current request carries the token, or the server has none
  bool proven = false;      // a request with the token has been answered other than 401/403
  bool busy = false;        // a body with the token is read, or a handler's answer is on its way
  std::uint64_t armed = 0;  // which time limit is current; see arm
  bool timedOut = false;
  bool closed = false;
  bool refusing = false;  // answers 503 and closes
  beast::flat_buffer buf;
  std::optional<http::request_parser<http::empty_body>> head;
  std::optional<http::request_parser<http::string_body>> kept;
  std::optional<http::request_parser<DroppedBody>> dropped;
  Clock::time_point bodyEnd;
  Request req;
  bool keepAlive = false;
  bool isHead = false;
  unsigned version = 11;
  std::optional<http::response<http::string_body>> res;
  std::optional<http::response<http::empty_body>> headRes;
  std::array<char, 16384> sink{};
  std::size_t drained = 0;

  Conn(HttpServer& server, tcp::socket socket) : s(server), sock(std::move(socket)), timer(s.ioc) {}
};

using ConnPtr = std::shared_ptr<Conn>;

void readHeader(const ConnPtr& c, Clock::duration limit);
void linger(const ConnPtr& c);

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

Response limitAnswer(int status, std::string_view text) {
  Response r;
  r.Status = status;
  r.ContentType = "application/json; charset=utf-8";
  r.Body = std::string("{\"ok\":false,\"error\":\"") + std::string(text) + "\"}\n";
  return r;
}

// Starts the time limit of the next operation: when it passes, the operation
// is cancelled and ends with timedOut set.
// A limit that passed just as it was replaced may still run; it then finds
// itself out of date and does nothing.
void arm(const ConnPtr& c, Clock::duration d) {
  c->timedOut = false;
  std::uint64_t mine = ++c->armed;
  c->timer.expires_after(d);
  c->timer.async_wait([c, mine](beast::error_code ec) {
    if (ec || mine != c->armed) return;  // cancelled or replaced
    c->timedOut = true;
    beast::error_code ignored;
    c->sock.cancel(ignored);
  });
}

void disarm(const ConnPtr& c) {
  ++c->armed;
  c->timer.cancel();
}

void closeConn(const ConnPtr& c) {
  if (c->closed) return;
  c->closed = true;
  disarm(c);
  beast::error_code ignored;
  c->sock.close(ignored);
  c->s.conns.erase(c->serial);
  if (c->refusing)
    --c->s.refusing;
  else
    --c->s.open;
}

void write(const ConnPtr& c, Response r) {
  if (c->closed) return;
  if (c->s.closing) {
    closeConn(c);
    return;
  }
  auto done = [c](beast::error_code ec, std::size_t) {
    disarm(c);
    c->busy = false;
    c->res.reset();
    c->headRes.reset();
    if (ec) {
      closeConn(c);
    } else if (c->keepAlive) {
      readHeader(c, c->s.options.limits.header);
    } else {
      linger(c);
    }
  };
  arm(c, c->s.options.limits.write);
  auto fill = [&](auto& m) {
    if (!r.ContentType.empty()) m.set(http::field::content_type, r.ContentType);
    m.set(http::field::cache_control, "no-store");
    m.keep_alive(c->keepAlive);
  };
  if (c->isHead) {
    c->headRes.emplace(static_cast<http::status>(r.Status), c->version);
    fill(*c->headRes);
    c->headRes->content_length(r.Body.size());
    http::async_write(c->sock, *c->headRes, std::move(done));
    return;
  }
  c->res.emplace(static_cast<http::status>(r.Status), c->version);
  fill(*c->res);
  c->res->body() = std::move(r.Body);
  c->res->prepare_payload();
  http::async_write(c->sock, *c->res, std::move(done));
}

// An answer of the connection's own (a limit, a time-out) after which the
// connection is closed.
void answerAndClose(const ConnPtr& c, int status, std::string_view text) {
  c->keepAlive = false;
  write(c, limitAnswer(status, text));
}

// Runs the handler on a worker and sends its answer from the I/O thread.
void dispatch(const ConnPtr& c) {
  disarm(c);
  c->busy = true;
  bool started = submit(c->s.workers, [c] {
    Response r;
    try {
      r = c->s.handler(c->req);
    } catch (const std::exception& e) {
      Log(std::string("server: ") + e.what());
      r = limitAnswer(500, "program error");
    } catch (...) {
      Log("server: unknown failure");
      r = limitAnswer(500, "program error");
    }
    net::post(c->s.ioc, [c, r = std::move(r)]() mutable {
      if (c->tokenOk && r.Status != 401 && r.Status != 403) c->proven = true;
      write(c, std::move(r));
    });
  });
  if (!started) closeConn(c);
}

template <class Parser>
void readBody(const ConnPtr& c, Parser& p) {
  auto left = c->bodyEnd - Clock::now();
  if (left <= Clock::duration::zero()) {
    answerAndClose(c, 408, "the request did not arrive in time");
    return;
  }
  arm(c, std::min<Clock::duration>(c->s.options.limits.gap, left));
  http::async_read_some(c->sock, c->buf, p, [c, &p](beast::error_code ec, std::size_t) {
    disarm(c);
    if (ec && c->timedOut) {
      answerAndClose(c, 408, "the request did not arrive in time");
      return;
    }
    if (ec == http::error::body_limit) {
      c->req.Received = Unexpected(Fail("request body too large"));
      c->keepAlive = false;
      dispatch(c);
      return;
    }
    if (ec) {
      closeConn(c);
      return;
    }
    if (!p.is_done()) {
      readBody(c, p);
      return;
    }
    if constexpr (std::is_same_v<Parser, http::request_parser<http::string_body>>) {
      c->req.Body = std::move(p.get().body());
    } else {
      c->req.Received = Unexpected(Fail("request body not read: no token"));
    }
    dispatch(c);
  });
}

void onHeader(const ConnPtr& c, beast::error_code ec) {
  disarm(c);
  if (ec == http::error::header_limit) {
    answerAndClose(c, 431, "request header too large");
    return;
  }
  if (ec && c->timedOut) {
    // A connection left idle is closed quietly; one that stopped half-way
    // through its headers is told why.
    if (c->buf.size() > 0)
      answerAndClose(c, 408, "the request did not arrive in time");
    else
      closeConn(c);
    return;
  }
  if (ec) {
    // Closed by the client, or garbled: nothing to answer.
    if (ec == http::error::end_of_stream || ec == net::error::eof || ec == net::error::operation_aborted)
      closeConn(c);
    else
      linger(c);
    return;
  }
  auto& hdr = c->head->get();
  Request& req = c->req;
  req.Method = std::string(hdr.method_string());
  std::string_view target(hdr.target().data(), hdr.target().size());
  req.Path = PercentDecode(target.substr(0, target.find('?')), false);
  if (auto q = target.find('?'); q != std::string_view::npos) req.Query = ParseQuery(target.substr(q + 1));
  if (auto it = hdr.find("X-ZARN-Token"); it != hdr.end()) req.Token = std::string(it->value());
  if (auto it = hdr.find("X-ZARN-Work"); it != hdr.end()) req.Work = std::string(it->value());
  if (auto it = hdr.find("X-ZARN-Code"); it != hdr.end()) req.Code = std::string(it->value());
  c->isHead = hdr.method() == http::verb::head;
  c->version = hdr.version();
  c->keepAlive = hdr.keep_alive();
  const std::string& token = c->s.options.token;
  c->tokenOk = token.empty() || ConstantTimeEqual(req.Token, token);

  const HttpLimits& limits = c->s.options.limits;
  if (c->head->is_done()) {
    dispatch(c);
    return;
  }
  if (c->head->content_length() && *c->head->content_length() > limits.bodyBytes) {
    // Refused from its declared length, unread: the connection cannot be
    // used again.
    req.Received = Unexpected(Fail("request body too large"));
    c->keepAlive = false;
    dispatch(c);
    return;
  }
  c->bodyEnd = Clock::now() + limits.body;
  if (c->tokenOk) {
    c->busy = true;
    c->kept.emplace(std::move(*c->head));
    c->head.reset();
    c->kept->body_limit(limits.bodyBytes);
    readBody(c, *c->kept);
  } else {
    c->dropped.emplace(std::move(*c->head));
    c->head.reset();
    c->dropped->body_limit(limits.bodyBytes);
    readBody(c, *c->dropped);
  }
}

// Reads the next request's headers, which are due within the given time.
void readHeader(const ConnPtr& c, Clock::duration limit) {
  if (c->s.closing) {
    closeConn(c);
    return;
  }
  c->req = Request{};
  c->tokenOk = false;
  c->kept.reset();
  c->dropped.reset();
  c->head.emplace();
  c->head->header_limit(kMaxHeaderBytes);
  // The body's size is judged once the headers are read.
  c->head->body_limit(std::numeric_limits<std::uint64_t>::max());
  arm(c, std::max<Clock::duration>(limit, Clock::duration::zero()));
  http::async_read_header(c->sock, c->buf, *c->head, [c](beast::error_code ec, std::size_t) { onHeader(c, ec); });
}

// A new connection: its first bytes are due within the first-byte limit, a
// connection that stays silent longer is closed without a word; the headers
// are then due within the header limit counted from the connection.
void readFirst(const ConnPtr& c) {
  const HttpLimits& limits = c->s.options.limits;
  arm(c, std::min(limits.firstByte, limits.header));
  c->sock.async_read_some(c->buf.prepare(kFirstRead), [c](beast::error_code ec, std::size_t n) {
    disarm(c);
    if (ec) {
      // Silent too long, closed by the client, or closed by the server.
      closeConn(c);
      return;
    }
    c->buf.commit(n);
    readHeader(c, c->s.options.limits.header - (Clock::now() - c->since));
  });
}

// Makes a place for a new connection when all are taken: the oldest
// connection that has not been answered a request with the token and is not
// in the middle of one is closed. A page's keep-alive connection thus keeps
// its place however many others connect and stay silent or trickle their
// headers, and a newcomer is not shut out by them. False when there is no
// such connection.
bool makeRoom(HttpServer& s) {
  for (auto& [serial, weak] : s.conns) {
    ConnPtr c = weak.lock();
    if (!c || c->closed || c->refusing || c->proven || c->busy) continue;
    ++s.evicted;
    closeConn(c);  // erases this entry: the loop ends here
    return true;
  }
  return false;
}

// A lingering close: the answer is sent, then whatever the client is still
// sending (a refused body or header) is read and dropped for a moment, so
// that closing with unread data does not reset the connection and lose the
// answer on its way.
void drain(const ConnPtr& c) {
  c->sock.async_read_some(net::buffer(c->sink), [c](beast::error_code ec, std::size_t n) {
    c->drained += n;
    if (ec || c->drained >= kLingerBytes || c->s.closing) {
      closeConn(c);
      return;
    }
    drain(c);
  });
}

void linger(const ConnPtr& c) {
  if (c->closed) return;
  beast::error_code ignored;
  c->sock.shutdown(tcp::socket::shutdown_send, ignored);
  c->drained = c->buf.size();
  c->buf.clear();
  arm(c, kLingerTime);
  drain(c);
}

void acceptNext(HttpServer& s);

// An accept failed: most often the process is out of descriptors. Accepting
// pauses and is tried again, longer pauses while it keeps failing; the log
// says so once and again when connections are taken again.
void acceptFailed(HttpServer& s, beast::error_code ec) {
  ++s.acceptFailures;
  if (!s.pausing) {
    Log("server: cannot take a connection now (" + ec.message() + "); trying again");
    s.pausing = true;
    s.pause = std::chrono::milliseconds(50);
  } else {
    s.pause = std::min(s.pause * 2, std::chrono::milliseconds(1000));
  }
  s.retry.expires_after(s.pause);
  s.retry.async_wait([&s](beast::error_code wec) {
    if (wec || s.closing) return;
    acceptNext(s);
  });
}

void acceptNext(HttpServer& s) {
  s.acceptor.async_accept([&s](beast::error_code ec, tcp::socket sock) {
    if (s.closing || !s.acceptor.is_open()) return;
    if (ec) {
      if (ec == net::error::operation_aborted) return;
      acceptFailed(s, ec);
      return;
    }
    if (s.pausing) {
      Log("server: taking connections again");
      s.pausing = false;
    }
    auto c = std::make_shared<Conn>(s, std::move(sock));
    c->serial = ++s.lastSerial;
    c->since = Clock::now();
    if (s.open >= s.options.limits.connections && !makeRoom(s)) {
      ++s.refused;
      if (s.refusing >= kMaxRefusing) {
        beast::error_code ignored;
        c->sock.close(ignored);
      } else {
        ++s.refusing;
        c->refusing = true;
        s.conns.emplace(c->serial, c);
        answerAndClose(c, 503, "too many connections");
      }
    } else {
      ++s.open;
      ++s.accepted;
      s.conns.emplace(c->serial, c);
      readFirst(c);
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

Result<HttpServerPtr> Listen(const std::string& address, HttpHandler handler, HttpOptions options) {
  std::string host = "127.0.0.1", port = "0";
  if (!address.empty()) {
    std::size_t colon = address.rfind(':');
    if (colon == std::string::npos) return Unexpected(Fail("listen tcp " + address + ": missing port in address"));
    host = address.substr(0, colon);
    port = address.substr(colon + 1);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    // Other programs on the network never reach the server unless a host
    // is named on purpose.
    if (host.empty()) host = "127.0.0.1";
  }
  HttpServerPtr s(new HttpServer());
  s->handler = std::move(handler);
  s->options = std::move(options);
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
  s->guard.emplace(s->ioc.get_executor());
  acceptNext(*s);
  HttpServer* raw = s.get();
  s->ioThread = std::thread([raw] {
    // A failure escaping one connection's step is logged and serving goes on.
    for (;;) {
      try {
        raw->ioc.run();
        return;
      } catch (const std::exception& e) {
        Log(std::string("server: ") + e.what());
      } catch (...) {
        Log("server: unknown failure");
      }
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

HttpCounts Counts(const HttpServer& s) {
  return HttpCounts{.open = s.open.load(),
                    .accepted = s.accepted.load(),
                    .refused = s.refused.load(),
                    .evicted = s.evicted.load(),
                    .acceptFailures = s.acceptFailures.load()};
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
  // Every connection is closed at once, whatever it was waiting for.
  net::post(s.ioc, [&s] {
    s.closing = true;
    beast::error_code ignored;
    s.acceptor.close(ignored);
    s.retry.cancel();
    for (auto& [serial, weak] : s.conns)
      if (auto c = weak.lock()) c->sock.close(ignored);
  });
  // The handlers still running finish; their answers find the connection
  // closed. Requests that had not started are dropped on the I/O thread.
  std::vector<std::thread> threads;
  std::deque<std::function<void()>> queued;
  {
    std::lock_guard lock(s.workers.mu);
    s.workers.stopping = true;
    threads.swap(s.workers.threads);
    queued.swap(s.workers.jobs);
  }
  s.workers.cv.notify_all();
  net::post(s.ioc, [queued = std::move(queued)] {});
  for (auto& t : threads) {
    if (t.get_id() == std::this_thread::get_id())
      t.detach();  // a handler that closes the server cannot wait for itself
    else
      t.join();
  }
  s.guard.reset();
  if (s.ioThread.joinable()) s.ioThread.join();
}

}  // namespace zarn::server
