// File operations of the store: new files under free numbered names, renames
// that wait out a passing lock, and the local time stamps of file names.
#include "store/files.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "base/path.h"
#include "base/whole_file.h"
#include "platform/platform.h"
#include "store/paths.h"

namespace zarn::store {

namespace fs = std::filesystem;

std::string numbered(const std::string& name, int n, const std::string& ext) {
  return n == 1 ? name + ext : name + " (" + std::to_string(n) + ")" + ext;
}

std::string localStamp(char timeSep) {
  platform::LocalTime t = platform::Now();
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d-%02d-%04d %02d%c%02d%c%02d", t.Day, t.Month, t.Year, t.Hour, timeSep, t.Minute,
                timeSep, t.Second);
  return buf;
}

std::string today() {
  platform::LocalTime t = platform::Now();
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", t.Day, t.Month, t.Year);
  return buf;
}


Result<std::string> moveNew(const std::string& source, const std::string& folder, const std::string& name,
                            const std::string& ext) {
  for (int n = 1; n <= 999; ++n) {
    std::string path = Join(folder, numbered(name, n, ext));
    std::error_code ec;
    if (fs::exists(fs::symlink_status(FsPath(path), ec))) continue;
    if (Status s = renameRetry(source, path); !s) return Unexpected(s.error());
    return path;
  }
  return Unexpected(Fail("no free file name"));
}

Result<std::string> writeNew(const std::string& folder, const std::string& name, const std::string& ext,
                             std::string_view bytes, platform::Access access) {
  for (int n = 1; n <= 998; ++n) {
    std::string path = Join(folder, numbered(name, n, ext));
    // A name seen taken is passed over without writing; one taken meanwhile
    // is refused by the write itself.
    std::error_code ec;
    if (fs::exists(fs::symlink_status(FsPath(path), ec))) continue;
    Status s = WriteWhole(path, bytes, access, Replace::kNever);
    if (s) return path;
    if (!s.error().Is(ErrorKind::kExists)) return Unexpected(s.error());
  }
  return Unexpected(Fail("no free file name"));
}

Status renameRetry(const std::string& from, const std::string& to) {
  Status s;
  for (int attempt = 1; attempt <= 14; ++attempt) {
    s = platform::RenameReplace(from, to);
    if (s || s.error().Is(ErrorKind::kNotFound)) return s;
    if (attempt < 14) std::this_thread::sleep_for(std::chrono::milliseconds(150));
  }
  return s;
}

}  // namespace zarn::store
