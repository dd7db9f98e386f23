// Reading the data file: its bytes, parsed and repaired, with the signature
// that tells a later change apart.
#include "store/data_file.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

#include "base/crypto.h"
#include "base/path.h"
#include "model/format.h"
#include "platform/platform.h"
#include "store/password.h"

namespace zarn::store {

namespace fs = std::filesystem;

namespace {

// The placeholder that a cloud client leaves for a file it has not brought
// to this device yet: "." + name + ".icloud" in the same folder.
bool cloudOnly(const std::string& path) {
  fs::path p = FsPath(path);
  fs::path placeholder = p.parent_path() / FsPath("." + Utf8(p.filename()) + ".icloud");
  std::error_code ec;
  return !fs::exists(p, ec) && fs::exists(placeholder, ec);
}

}  // namespace

std::int64_t modNanos(const fs::path& p, std::error_code& ec) {
  auto t = fs::last_write_time(p, ec);
  return ec ? 0 : std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

std::optional<std::pair<std::string, std::string>> survivor(const std::string& dataPath) {
  fs::path data = FsPath(dataPath);
  std::string prefix = Utf8(data.filename()) + ".";
  std::vector<std::pair<std::int64_t, std::string>> found;
  std::error_code ec;
  for (fs::directory_iterator it(data.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = Utf8(it->path().filename());
    if (name.size() > prefix.size() + 4 && name.starts_with(prefix) && name.ends_with(".tmp")) {
      std::error_code mec;
      found.emplace_back(modNanos(it->path(), mec), Utf8(it->path()));
    }
  }
  std::sort(found.begin(), found.end(), std::greater<>());
  found.emplace_back(0, dataPath + ".bak");
  for (const auto& [mod, path] : found) {
    auto bytes = platform::ReadFile(path);
    if (bytes && model::Unmarshal(*bytes)) return std::pair{path, std::move(*bytes)};
  }
  return std::nullopt;
}

FileSig sigOf(const std::string& path, std::string_view bytes) {
  FileSig s;
  s.sum = Sha256(bytes);
  s.size = static_cast<std::int64_t>(bytes.size());
  std::error_code ec;
  fs::path p = FsPath(path);
  auto size = fs::file_size(p, ec);
  if (!ec) {
    s.size = static_cast<std::int64_t>(size);
    s.mod = modNanos(p, ec);
    s.info = platform::FileIdentity(path);
  }
  return s;
}

Result<ReadResult> readDataFile(const std::string& path) {
  auto bytes = platform::ReadFile(path);
  if (!bytes && bytes.error().Is(ErrorKind::kNotFound) && cloudOnly(path)) {
    auto start = std::chrono::steady_clock::now();
    while (!bytes && bytes.error().Is(ErrorKind::kNotFound) &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(45)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      bytes = platform::ReadFile(path);
    }
    if (!bytes && bytes.error().Is(ErrorKind::kNotFound))
      return Unexpected(Fail(
          "ZARN's data in the ZARN FOLDER is in iCloud and has not come to this device yet.\n\nPlease check the "
          "internet connection and open ZARN again in a minute"));
  }
  if (!bytes) {
    if (bytes.error().Is(ErrorKind::kNotFound)) return ReadResult{};
    return Unexpected(bytes.error());
  }
  auto d = model::Unmarshal(*bytes);
  if (!d) return Unexpected(Wrap(path, d.error()));
  // A password that an older file, an import or the starter data carries as
  // plain text is kept as its digest from here on.
  if (auto s = securePassword(*d); !s) return Unexpected(s.error());
  ReadResult r;
  r.data = std::make_unique<model::Data>(std::move(*d));
  r.sig = sigOf(path, *bytes);
  return r;
}

Status CheckDataFile(const std::string& path) {
  auto start = std::chrono::steady_clock::now();
  for (;;) {
    auto r = readDataFile(path);
    if (!r) return Unexpected(r.error());
    if (r->data) return {};
    if (std::chrono::steady_clock::now() - start >= std::chrono::seconds(3)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  return Unexpected(Fail("its data file (ZARN DATA \xe2\x80\xba ZARN Data.zarn) is not there"));
}

}  // namespace zarn::store
