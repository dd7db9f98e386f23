// The choice of the shortcut's name and what to do about one already there;
// the systems' own parts write and read the shortcut itself.
#include "platform/shortcut.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "base/path.h"

namespace zarn::platform {

namespace fs = std::filesystem;

namespace {

// The highest number of a numbered name "name (n)".
constexpr int kLastNumber = 99;

// Anything of that name, a dangling link included.
bool taken(const std::string& path) {
  std::error_code ec;
  return fs::symlink_status(FsPath(path), ec).type() != fs::file_type::not_found && !ec;
}

std::string cleaned(std::string_view p) {
  fs::path c = FsPath(p).lexically_normal();
  // "a/b/" names the folder "a/b"; a root keeps its separator.
  if (!c.has_filename() && c.has_relative_path()) c = c.parent_path();
  return Utf8(c);
}

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool samePath(std::string_view a, std::string_view b) {
  if (a.empty() || b.empty()) return false;
  const std::string x = cleaned(a), y = cleaned(b);
  if (x.size() != y.size()) return false;
  for (std::size_t i = 0; i < x.size(); ++i)
    if (lowerAscii(x[i]) != lowerAscii(y[i])) return false;
  return true;
}

bool sameTarget(const std::string& path, const std::string& target) {
  auto t = readLink(path);
  return t && samePath(*t, target);
}

Result<ShortcutResult> Make(const std::string& target, const std::string& name, ShortcutMode mode) {
  auto desktop = desktopDir();
  if (!desktop) return Unexpected(Fail("the Desktop folder was not found (" + desktop.error().Text + ")"));
  std::error_code ec;
  if (!fs::is_directory(FsPath(*desktop), ec))
    return Unexpected(Fail("the Desktop folder was not found (" + *desktop + ")"));
  auto pathOf = [&](const std::string& n) { return Utf8(FsPath(*desktop) / FsPath(n + std::string(kLinkExtension))); };

  ShortcutResult r{.Name = name, .Path = pathOf(name)};
  if (mode == ShortcutMode::kBoth) {
    bool found = false;
    for (int n = 2; n <= kLastNumber && !found; ++n) {
      r.Name = name + " (" + std::to_string(n) + ")";
      r.Path = pathOf(r.Name);
      found = !taken(r.Path) || sameTarget(r.Path, target);
    }
    if (!found) return Unexpected(Fail("there are too many shortcuts of this name on the Desktop"));
  }
  if (taken(r.Path)) {
    // A shortcut that cannot be read opens nothing that the user could be shown.
    std::string there = readLink(r.Path).value_or("");
    if (samePath(there, target)) {
      r.Updated = true;
    } else if (mode == ShortcutMode::kFirst) {
      r.Exists = true;
      r.Target = there;
      return r;
    }
  }
  if (Status s = writeLink(r.Path, target, r.Name); !s) return Unexpected(s.error());
  r.Done = true;
  return r;
}

}  // namespace zarn::platform
