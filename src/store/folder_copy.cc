#include "store/folder_copy.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string_view>
#include <utility>
#include <vector>

#include "base/path.h"
#include "model/text.h"
#include "platform/platform.h"
#include "store/paths.h"

namespace zarn::store {

namespace fs = std::filesystem;

namespace {

constexpr platform::Access kCopyAccess = platform::Access::kOwnerWrites;

struct Entry {
  std::string name;
  fs::file_type type;  // of the entry itself: a link is a link
};

// Office keeps "~$" files beside an open workbook; "." names are the
// system's and the cloud client's own.
bool passedOver(std::string_view name) { return name.starts_with('.') || name.starts_with("~$"); }

Result<std::vector<Entry>> entriesOf(const std::string& folder) {
  std::vector<Entry> out;
  std::error_code ec;
  for (fs::directory_iterator it(FsPath(folder), ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = Utf8(it->path().filename());
    if (passedOver(name)) continue;
    std::error_code typeEc;
    fs::file_type type = it->symlink_status(typeEc).type();
    out.push_back({std::move(name), typeEc ? fs::file_type::unknown : type});
  }
  if (ec) return Unexpected(Fail("read " + folder + ": " + ec.message()));
  // std::string compares its characters as unsigned bytes.
  std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
  return out;
}

// Makes target below fence one folder at a time, so that a link met on the
// way is seen before anything goes through it.
Status makeFenced(const std::string& target, const std::string& fence) {
  const std::string t = Clean(target), f = Clean(fence);
  std::string rel;
  if (t != f) {
    rel = relativeInside(t, f);
    if (rel.empty()) return Unexpected(Fail(target + " is not inside " + fence));
  }
  if (auto s = platform::CreateFolders(f, kCopyAccess); !s) return s;
  fs::path at = FsPath(f);
  for (const fs::path& part : FsPath(rel)) {
    at /= part;
    const std::string here = Utf8(at);
    std::error_code ec;
    fs::file_status st = fs::symlink_status(at, ec);
    if (st.type() == fs::file_type::not_found) {
      if (auto s = platform::CreateFolders(here, kCopyAccess); !s) return s;
      st = fs::symlink_status(at, ec);
    }
    if (ec) return Unexpected(Fail(here + ": " + ec.message()));
    if (fs::is_symlink(st)) return Unexpected(Fail(here + " is a link: ZARN copies nothing into a link"));
    if (!fs::is_directory(st)) return Unexpected(Fail(here + " is not a folder"));
  }
  return {};
}

// True when the folder already holds an entry of that name, of any kind.
bool taken(const std::string& path) {
  std::error_code ec;
  return fs::symlink_status(FsPath(path), ec).type() != fs::file_type::not_found && !ec;
}

}  // namespace

Result<int> copyTreeIn(const std::string& source, const std::string& target, const std::string& fence, int depth) {
  if (depth > kMaxCopyDepth) return Unexpected(Fail(source + ": too many folders in folders"));
  std::error_code ec;
  if (model::Blank(source) || !fs::is_directory(FsPath(source), ec)) {
    if (auto s = makeFenced(target, fence); !s) return Unexpected(s.error());
    return 0;
  }
  if (SamePath(source, target)) return 0;
  if (under(target, source)) return Unexpected(Fail(target + " is inside " + source));
  if (auto s = makeFenced(target, fence); !s) return Unexpected(s.error());
  auto entries = entriesOf(source);
  if (!entries) return Unexpected(entries.error());
  int copied = 0;
  for (const Entry& e : *entries) {
    const std::string from = Join(source, e.name), to = Join(target, e.name);
    if (e.type == fs::file_type::directory) {
      auto n = copyTreeIn(from, to, fence, depth + 1);
      if (!n) return Unexpected(Wrap(e.name, n.error()));
      copied += *n;
    } else if (e.type == fs::file_type::regular) {
      if (taken(to)) continue;
      Status s = copyFile(from, to);
      // A file that came in meanwhile is left as it is, like one found there.
      if (!s && s.error().Is(ErrorKind::kExists)) continue;
      if (!s) return Unexpected(Wrap(e.name, s.error()));
      ++copied;
    }
  }
  return copied;
}

Status copyFile(const std::string& source, const std::string& target) {
  auto bytes = platform::ReadFile(source);
  if (!bytes) return Unexpected(bytes.error());
  std::error_code ec;
  const fs::file_time_type modified = fs::last_write_time(FsPath(source), ec);
  if (ec) return Unexpected(Fail("read " + source + ": " + ec.message()));
  if (auto s = platform::CreateFileExclusive(target, *bytes, kCopyAccess); !s) return s;
  return platform::SetFileTimes(
      target, std::chrono::time_point_cast<std::chrono::system_clock::duration>(std::chrono::file_clock::to_sys(modified)));
}

}  // namespace zarn::store
