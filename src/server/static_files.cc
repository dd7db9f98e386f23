/*
 * Answers a URL path with the bytes and MIME type of a file held in a table. The path is reduced
 * to a relative name, which has to equal a table entry exactly, and the type comes from that same
 * name's extension. A name without an entry becomes a not-found error.
 */
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "server/frame.h"

namespace zarn::server {

namespace {

// Cleans a "/"-rooted path: repeated slashes, "." and ".." are resolved
// without ever climbing above the root.
std::string cleanRooted(std::string_view p) {
  std::vector<std::string_view> parts;
  std::size_t i = 0;
  while (i <= p.size()) {
    std::size_t j = p.find('/', i);
    if (j == std::string_view::npos) j = p.size();
    std::string_view part = p.substr(i, j - i);
    if (part == "..") {
      // With nothing left to pop, ".." is dropped: "/a/../../b" gives "/b".
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = j + 1;
  }
  std::string out;
  for (auto part : parts) {
    out += '/';
    out += part;
  }
  return out.empty() ? "/" : out;
}

std::string contentType(std::string_view name) {
  std::size_t dot = name.rfind('.');
  std::size_t slash = name.rfind('/');
  // A dot before the last slash belongs to a folder, so "v1.2/readme" has no extension.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && slash > dot))
    return "application/octet-stream";
  std::string ext(name.substr(dot));
  // Lowercasing lets "A.PNG" find ".png"; the unsigned char parameter keeps bytes above 127 from
  // reaching tolower as negative values, which is undefined.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  static const std::pair<std::string_view, std::string_view> kTypes[] = {
      {".html", "text/html; charset=utf-8"}, {".js", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},   {".png", "image/png"},
      {".svg", "image/svg+xml"},             {".ico", "image/x-icon"},
      {".json", "application/json"},         {".woff2", "font/woff2"},
      {".woff", "font/woff"},                {".ttf", "font/ttf"},
      {".otf", "font/otf"},
  };
  for (auto [e, t] : kTypes)
    if (ext == e) return std::string(t);
  return "application/octet-stream";
}

}  // namespace

Result<StaticAnswer> StaticFile(FileTree files, std::string_view urlPath) {
  // The cleaned path starts with "/", so substr(1) is valid even for the root, which leaves an
  // empty name.
  std::string name = cleanRooted("/" + std::string(urlPath)).substr(1);
  if (name.empty()) name = "index.html";
  for (const EmbeddedFile& f : files) {
    if (f.Name == name) return StaticAnswer{f.Bytes, contentType(name)};
  }
  return Unexpected(Error{ErrorKind::kNotFound, "open " + name + ": file does not exist"});
}

}  // namespace zarn::server
