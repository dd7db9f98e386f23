/*
 * Compares, cleans and shortens paths, mostly as text and with the disk only where text cannot
 * decide. Clean is the common ground: SamePath, within, under and FolderOf pass their paths
 * through it first. The checks grow in cost, from relativeInside and within, which read only the
 * text, to under, which asks for file identities and follows links. The cloud functions treat
 * ".name.icloud" as standing for "name".
 */
#include "store/paths.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <vector>

#include "base/path.h"
#include "model/text.h"
#include "platform/platform.h"

namespace zarn::store {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kSep = " \xe2\x80\xba ";  // " › "

std::vector<std::string> splitParts(std::string_view s, std::string_view seps) {
  std::vector<std::string> parts;
  std::size_t i = 0;
  // Empty parts are dropped, so "/a//b/" gives "a" and "b". After the last part i becomes size +
  // 1, which ends the loop.
  while (i <= s.size()) {
    std::size_t j = s.find_first_of(seps, i);
    if (j == std::string_view::npos) j = s.size();
    if (j > i) parts.emplace_back(s.substr(i, j - i));
    i = j + 1;
  }
  return parts;
}

std::string joinParts(const std::vector<std::string>& parts, std::size_t from) {
  std::string out;
  for (std::size_t i = from; i < parts.size(); ++i) {
    if (!out.empty()) out += kSep;
    out += parts[i];
  }
  return out;
}

}  // namespace

std::string Join(const std::string& folder, const std::string& name) { return Utf8(FsPath(folder) / FsPath(name)); }

std::optional<std::string> StoreFile(const std::string& folder, std::string_view name) {
  if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\:") != std::string_view::npos)
    return std::nullopt;
  return Join(folder, std::string(name));
}

std::string Clean(const std::string& path) {
  if (path.empty()) return ".";
  // lexically_normal keeps a trailing separator ("a/b/../" becomes "a/"), so it is taken off
  // below. The root "/" and a drive root such as "C:\" must keep theirs, or they would name
  // something else.
  std::string s = Utf8(FsPath(path).lexically_normal());
  while (s.size() > 1 && (s.back() == '/' || s.back() == '\\') && !(s.size() == 3 && s[1] == ':')) s.pop_back();
  return s.empty() ? "." : s;
}

std::string FolderOf(const std::string& dataPath) {
  // Cleaning first matters: with a trailing slash the first parent_path would only drop the slash.
  // "/m/ZARN/DATA/x" gives "/m/ZARN".
  fs::path p = FsPath(Clean(dataPath));
  return Utf8(p.parent_path().parent_path());
}

bool SamePath(const std::string& a, const std::string& b) {
  if (model::Blank(a) || model::Blank(b)) return false;
  std::string ca = Clean(a), cb = Clean(b);
  if (ca == cb || model::Lower(ca) == model::Lower(cb)) return true;
  // The disk is asked only when the texts differ; a path without an identity matches nothing.
  auto ia = platform::FileIdentity(ca), ib = platform::FileIdentity(cb);
  return ia && ib && *ia == *ib;
}

std::string relativeInside(const std::string& path, const std::string& base) {
  fs::path rel = FsPath(path).lexically_relative(FsPath(base));
  std::string r = Utf8(rel);
  // The slash in the tests keeps names like "..x", which lie inside base, while "../x" is refused.
  if (r.empty() || r == "." || r == ".." || rel.is_absolute() || r.starts_with("../") || r.starts_with("..\\"))
    return {};
  return r;
}

bool within(const std::string& path, const std::string& base) {
  if (model::Blank(path) || model::Blank(base)) return false;
  std::string p = model::Lower(Clean(path)), b = model::Lower(Clean(base));
  // Both sides are lower-cased because relativeInside minds letter case. Equality is tested apart,
  // since relativeInside answers empty for base itself.
  return p == b || !relativeInside(p, b).empty();
}

namespace {

// True when p or a folder above it is the file id.
bool aboveIs(fs::path p, const platform::FileID& id) {
  for (;;) {
    if (auto here = platform::FileIdentity(Utf8(p)); here && *here == id) return true;
    fs::path up = p.parent_path();
    // The parent of a root is the root itself, and a relative path ends in an empty one; either
    // stops the walk.
    if (up.empty() || up == p) return false;
    p = std::move(up);
  }
}

}  // namespace

bool under(const std::string& path, const std::string& base) {
  if (within(path, base)) return true;
  if (model::Blank(path) || model::Blank(base)) return false;
  auto id = platform::FileIdentity(Clean(base));
  if (!id) return false;
  fs::path p = FsPath(Clean(path));
  if (aboveIs(p, *id)) return true;
  // A link on the way may lead into base from anywhere.
  std::error_code ec;
  // weakly_canonical resolves the part that exists and appends the rest, so a path not yet created
  // can be judged too. When nothing changed, a second walk would find the same.
  fs::path real = fs::weakly_canonical(p, ec);
  return !ec && real != p && aboveIs(real, *id);
}

std::string Display(std::string_view path) {
  std::string p(path);
  std::replace(p.begin(), p.end(), '\\', '/');
  struct Marker {
    std::string_view text, label;
    bool account;
  };
  // The order counts: "/OneDrive" also occurs in "/Library/CloudStorage/OneDrive-Personal", so the
  // longer marker must come first or "-Personal" would show as a part.
  static constexpr Marker kMarkers[] = {
      {"/Mobile Documents/com~apple~CloudDocs", "iCloud Drive", false},
      {"/Library/CloudStorage/OneDrive-", "OneDrive", true},
      {"/Library/CloudStorage/GoogleDrive-", "Google Drive", true},
      {"/OneDrive", "OneDrive", false},
      {"/iCloudDrive", "iCloud Drive", false},
  };
  for (const Marker& m : kMarkers) {
    std::size_t at = p.find(m.text);
    if (at == std::string::npos) continue;
    std::string rest = p.substr(at + m.text.size());
    // The account name runs up to the next slash and is not shown: "Personal/Feed/ZARN" becomes
    // "/Feed/ZARN".
    if (m.account) {
      std::size_t slash = rest.find('/');
      rest = slash == std::string::npos ? std::string() : rest.substr(slash);
    }
    std::vector<std::string> parts = splitParts(rest, "/");
    parts.insert(parts.begin(), std::string(m.label));
    return joinParts(parts, 0);
  }
  std::vector<std::string> parts = splitParts(path, "/\\");
  return joinParts(parts, parts.size() > 3 ? parts.size() - 3 : 0);
}

std::pair<std::string, bool> cloudName(std::string_view name) {
  constexpr std::string_view kSuffix = ".icloud";
  // The shortest placeholder, "." + one character + ".icloud", has 9.
  if (name.size() < 9 || !name.starts_with('.') || !name.ends_with(kSuffix)) return {std::string(name), false};
  // ".away.zarn.icloud" has 17 characters; 17 - 1 - 7 leaves the 9 of "away.zarn".
  return {std::string(name.substr(1, name.size() - 1 - kSuffix.size())), true};
}

std::string cloudPlaceholder(std::string_view name) { return "." + std::string(name) + ".icloud"; }

bool existsOrCloud(const std::string& path) {
  std::error_code ec;
  if (fs::exists(FsPath(path), ec)) return true;
  fs::path p = FsPath(path);
  return fs::exists(p.parent_path() / FsPath(cloudPlaceholder(Utf8(p.filename()))), ec);
}

bool cloudOnly(const std::string& path) {
  std::error_code ec;
  return !fs::exists(FsPath(path), ec) && existsOrCloud(path);
}

}  // namespace zarn::store
