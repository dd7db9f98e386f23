// The HTTP layer under the frame: requests in, responses out. One thread
// carries every connection's reading and writing; handlers run on worker
// threads, so a slow client never holds up another's request. Implementation
// details of the server module.
#ifndef ZARN_SERVER_HTTP_H_
#define ZARN_SERVER_HTTP_H_

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "base/error.h"

namespace zarn::server {

// Limits that keep a local process without the token from exhausting memory.
inline constexpr std::size_t kMaxHeaderBytes = 64 * 1024;
inline constexpr std::size_t kMaxBodyBytes = 64 * 1024 * 1024;

struct Request {
  std::string Method;  // "GET", "POST", "HEAD", ...
  std::string Path;    // the URL path, percent-decoded
  std::multimap<std::string, std::string> Query;
  std::string Token;  // the X-ZARN-Token header
  // The X-ZARN-Code header: the one-time start code of a window's address,
  // which the page trades for the token.
  std::string Code;
  // The X-ZARN-Work header: the formulation a screen shows (App::workSerial),
  // empty when the screen names none.
  std::string Work;
  std::string Body;   // the whole body, read before the handler runs
  // Whether the body arrived whole: an error when it was larger than the
  // limit, or when it was dropped unread because the token was wrong.
  Status Received;

  // The first value of a query parameter, or empty.
  std::string Param(std::string_view key) const;
};

struct Response {
  int Status = 200;
  std::string ContentType;
  std::string Body;
};

using HttpHandler = std::function<Response(Request&)>;

// How long a client may take and how many may be connected at once.
struct HttpLimits {
  // From the connection to its first bytes: a connection that stays silent
  // longer is closed without an answer.
  std::chrono::milliseconds firstByte{std::chrono::seconds(5)};
  // From the connection (or the previous answer) to the end of the headers.
  std::chrono::milliseconds header{std::chrono::seconds(10)};
  // From the end of the headers to the end of the body.
  std::chrono::milliseconds body{std::chrono::seconds(30)};
  // The longest pause between two pieces of a body.
  std::chrono::milliseconds gap{std::chrono::seconds(10)};
  // For the answer to be taken by the client.
  std::chrono::milliseconds write{std::chrono::seconds(30)};
  // Open connections. When all are taken, a new connection takes the place
  // of the oldest one that has not been answered a request with the token
  // (see HttpOptions) and is not in the middle of one; where there is none,
  // the new one is answered 503 and closed.
  std::size_t connections = 256;
  std::size_t bodyBytes = kMaxBodyBytes;
};

struct HttpOptions {
  HttpLimits limits;
  // The body of a request whose X-ZARN-Token differs from this one is read
  // and dropped, never kept. Empty: every body is kept.
  std::string token;
};

// What the server has seen, for tests and the log.
struct HttpCounts {
  std::size_t open = 0;            // connections open now
  std::size_t accepted = 0;        // connections taken since the start
  std::size_t refused = 0;         // connections answered 503: too many open
  std::size_t evicted = 0;         // connections closed to make room for newer ones
  std::size_t acceptFailures = 0;  // failed accepts (out of descriptors, ...)
};

struct HttpServer;
struct HttpServerDeleter {
  void operator()(HttpServer* s) const;  // closes the server, then frees it
};
using HttpServerPtr = std::unique_ptr<HttpServer, HttpServerDeleter>;

// Listens on host:port (an empty host is 127.0.0.1) and serves in the
// background. Every request's body is read (or dropped, see HttpOptions)
// before its handler runs, so the connection stays usable after any answer;
// a client that does not keep within the limits gets an error and is closed.
// An accept that fails (no descriptors left) is retried after a pause.
[[nodiscard]] Result<HttpServerPtr> Listen(const std::string& address, HttpHandler handler,
                                           HttpOptions options = {});

// The actual listening address as host:port.
std::string ListenAddress(const HttpServer& s);

HttpCounts Counts(const HttpServer& s);

// Stops accepting, closes every connection at once and waits for the handlers
// still running.
void Close(HttpServer& s);

// Splits a query string into its decoded keys and values.
std::multimap<std::string, std::string> ParseQuery(std::string_view query);

// Decodes %XX escapes (and "+" as a blank when plus is true). Malformed escapes
// are kept as they are.
std::string PercentDecode(std::string_view s, bool plus);

}  // namespace zarn::server

#endif  // ZARN_SERVER_HTTP_H_
