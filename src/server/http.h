// The HTTP layer under the frame: requests in, responses out, one thread per
// connection. Implementation details of the server module.
#ifndef ZARN_SERVER_HTTP_H_
#define ZARN_SERVER_HTTP_H_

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
  std::string Body;   // filled by ReadBody

  // Reads the body into Body. Fails when it is larger than kMaxBodyBytes or
  // the connection breaks. Reading twice is harmless.
  std::function<Status()> ReadBody;

  // The first value of a query parameter, or empty.
  std::string Param(std::string_view key) const;
};

struct Response {
  int Status = 200;
  std::string ContentType;
  std::string Body;
};

using HttpHandler = std::function<Response(Request&)>;

struct HttpServer;
struct HttpServerDeleter {
  void operator()(HttpServer* s) const;  // closes the server, then frees it
};
using HttpServerPtr = std::unique_ptr<HttpServer, HttpServerDeleter>;

// Listens on host:port and serves every connection on a thread of its own.
// Reading a request's headers may take at most 10 seconds.
[[nodiscard]] Result<HttpServerPtr> Listen(const std::string& address,
                                      HttpHandler handler);

// The actual listening address as host:port.
std::string ListenAddress(const HttpServer& s);

// Stops accepting, closes every connection and waits for their threads.
void Close(HttpServer& s);

// Splits a query string into its decoded keys and values.
std::multimap<std::string, std::string> ParseQuery(std::string_view query);

// Decodes %XX escapes (and "+" as a blank when plus is true). Malformed escapes
// are kept as they are.
std::string PercentDecode(std::string_view s, bool plus);

}  // namespace zarn::server

#endif  // ZARN_SERVER_HTTP_H_
