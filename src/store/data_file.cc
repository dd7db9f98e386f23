// Reading the data file: its bytes, parsed and repaired, with the signature
// that tells a later change apart.
#include "store/data_file.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>
#include <tuple>
#include <vector>

#include "base/crypto.h"
#include "base/path.h"
#include "model/format.h"
#include "platform/platform.h"
#include "store/password.h"
#include "store/paths.h"

namespace zarn::store {

namespace fs = std::filesystem;

namespace {

// The temporary files of saves beside the data file, by name.
std::vector<fs::path> temporariesOf(const fs::path& data) {
  std::string dataName = Utf8(data.filename());
  fs::path folder = data.has_parent_path() ? data.parent_path() : fs::path(".");
  std::vector<fs::path> out;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (isTemporaryOf(Utf8(it->path().filename()), dataName)) out.push_back(it->path());
  return out;
}

// A save stamp as Marshal writes it: "YYYY-MM-DD HH:MM:SS".
bool wellFormedStamp(std::string_view s) {
  constexpr std::string_view kShape = "dddd-dd-dd dd:dd:dd";
  if (s.size() != kShape.size()) return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    bool digit = s[i] >= '0' && s[i] <= '9';
    if (kShape[i] == 'd' ? !digit : s[i] != kShape[i]) return false;
  }
  return true;
}

// The file at p as a kept version, when it reads as data. A stamp of another
// shape counts as none, so that it cannot rank above every real one.
std::optional<KeptVersion> keptVersion(const fs::path& p) {
  std::string path = Utf8(p);
  auto bytes = readDataBytes(path);
  if (!bytes) return std::nullopt;
  auto d = model::Unmarshal(*bytes);
  if (!d) return std::nullopt;
  std::error_code ec;
  KeptVersion k{path, wellFormedStamp(d->Saved) ? d->Saved : std::string(), 0};
  k.mod = modNanos(p, ec);
  return k;
}

}  // namespace

std::int64_t modNanos(const fs::path& p, std::error_code& ec) {
  auto t = fs::last_write_time(p, ec);
  return ec ? 0 : std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

std::string linkTarget(const std::string& dataPath) {
  fs::path p = FsPath(dataPath);
  bool followed = false;
  // A loop of links ends after as many steps as the system itself would take.
  for (int step = 0; step < 40; ++step) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(p, ec)) || ec) break;
    fs::path to = fs::read_symlink(p, ec);
    if (ec) break;
    p = to.is_absolute() ? to : p.parent_path() / to;
    followed = true;
  }
  if (!followed) return dataPath;
  // The folder part of a relative link may itself pass through links or "..";
  // the system resolves it, not the text.
  std::error_code ec;
  fs::path folder = fs::weakly_canonical(p.parent_path(), ec);
  return Utf8(ec ? p : folder / p.filename());
}

std::string temporaryPath(const std::string& dataPath, const std::string& tag) { return dataPath + "." + tag + ".tmp"; }

bool isTemporaryOf(std::string_view name, std::string_view dataName) {
  constexpr std::string_view kExt = ".tmp";
  return name.size() > dataName.size() + 1 + kExt.size() && name.starts_with(dataName) &&
         name[dataName.size()] == '.' && name.ends_with(kExt);
}

std::optional<KeptVersion> wholeBackup(const std::string& dataPath) { return keptVersion(FsPath(dataPath + ".bak")); }

std::vector<KeptVersion> survivors(const std::string& dataPath) {
  std::vector<KeptVersion> out;
  for (const fs::path& p : temporariesOf(FsPath(dataPath)))
    if (auto k = keptVersion(p)) out.push_back(std::move(*k));
  if (auto bak = wholeBackup(dataPath)) out.push_back(std::move(*bak));
  // The data's own stamp says which save came last, whatever has touched the
  // files since; two saves within one second are told apart by their times.
  std::stable_sort(out.begin(), out.end(), [](const KeptVersion& a, const KeptVersion& b) {
    return std::tie(a.saved, a.mod) > std::tie(b.saved, b.mod);
  });
  return out;
}

std::vector<std::string> removeStaleTemporaries(const std::string& dataPath, std::chrono::seconds minAge) {
  auto now = fs::file_time_type::clock::now();
  std::vector<std::string> removed;
  for (const fs::path& p : temporariesOf(FsPath(dataPath))) {
    std::error_code ec;
    if (!fs::is_regular_file(fs::symlink_status(p, ec))) continue;
    auto t = fs::last_write_time(p, ec);
    if (ec || now - t < minAge) continue;
    if (fs::remove(p, ec)) removed.push_back(Utf8(p));
  }
  return removed;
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

Result<std::string> readDataBytes(const std::string& path) { return platform::ReadFile(path, kMaxDataBytes); }

Result<ReadResult> readDataFile(const std::string& path) {
  auto bytes = readDataBytes(path);
  if (!bytes && bytes.error().Is(ErrorKind::kNotFound) && cloudOnly(path)) {
    auto start = std::chrono::steady_clock::now();
    while (!bytes && bytes.error().Is(ErrorKind::kNotFound) &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(45)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      bytes = readDataBytes(path);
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
