// The desktop shortcut on freedesktop systems: a launcher (Desktop Entry of
// type Application) on the Desktop named by the XDG user folders.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/path.h"
#include "platform/platform.h"
#include "platform/shortcut.h"

namespace zarn::platform {

namespace fs = std::filesystem;

const std::string_view kLinkExtension = ".desktop";

namespace {

constexpr std::string_view kAccessDenied = "the system did not allow writing on the Desktop (access denied)";
constexpr std::string_view kGroup = "[Desktop Entry]";

std::string trimmed(std::string_view s) {
  const std::size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string_view::npos) return {};
  return std::string(s.substr(b, s.find_last_not_of(" \t\r") - b + 1));
}

// The value of a shell assignment as xdg-user-dirs writes it: "…" with
// backslash escapes, or a bare word.
std::string shellValue(std::string_view v) {
  if (v.empty() || v.front() != '"') return std::string(v.substr(0, v.find_first_of(" \t#")));
  std::string out;
  for (std::size_t i = 1; i < v.size() && v[i] != '"'; ++i) {
    if (v[i] == '\\' && i + 1 < v.size()) ++i;
    out += v[i];
  }
  return out;
}

// XDG_DESKTOP_DIR of user-dirs.dirs with $HOME put in; empty when the file
// names none (or names a relative path, which the format does not allow).
std::string xdgDesktop(const std::string& home) {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::string folder = config && config[0] == '/' ? std::string(config) : home + "/.config";
  auto text = ReadFile(folder + "/user-dirs.dirs", kSettingsBytes);
  if (!text) return {};
  std::string found;
  std::size_t at = 0;
  while (at < text->size()) {
    std::size_t end = text->find('\n', at);
    if (end == std::string::npos) end = text->size();
    std::string line = trimmed(std::string_view(*text).substr(at, end - at));
    at = end + 1;
    constexpr std::string_view kKey = "XDG_DESKTOP_DIR=";
    if (!line.starts_with(kKey)) continue;
    std::string v = shellValue(std::string_view(line).substr(kKey.size()));
    if (v == "$HOME" || v.starts_with("$HOME/")) {
      found = home + v.substr(5);
    } else if (v.starts_with('/')) {
      found = v;
    }
  }
  return found;
}

// A value of type string in a Desktop Entry: backslash, newline, tab and
// carriage return escaped, and a leading space, which a reader would trim.
std::string entryString(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\t')
      out += "\\t";
    else if (c == '\r')
      out += "\\r";
    else if (c == ' ' && out.empty())
      out += "\\s";
    else
      out += c;
  }
  return out;
}

std::string readEntryString(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 == s.size()) {
      out += s[i];
      continue;
    }
    switch (s[++i]) {
      case 's':
        out += ' ';
        break;
      case 'n':
        out += '\n';
        break;
      case 't':
        out += '\t';
        break;
      case 'r':
        out += '\r';
        break;
      case '\\':
        out += '\\';
        break;
      default:
        out += '\\';
        out += s[i];
    }
  }
  return out;
}

// One argument of an Exec line, quoted by its rules: inside double quotes
// the characters " ` $ \ take a backslash, and a percent sign is doubled
// (it would start a field code).
std::string execArgument(std::string_view arg) {
  std::string out = "\"";
  for (char c : arg) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
    if (c == '%') out += '%';
    out += c;
  }
  return out + "\"";
}

// The program of an Exec line (its general escapes already read): the first
// argument, unquoted; an error when there is none.
Result<std::string> execProgram(std::string_view line, const std::string& path) {
  std::string plain;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '%' && i + 1 < line.size() && line[i + 1] == '%') ++i;
    plain += line[i];
  }
  std::string_view s = plain;
  const std::size_t b = s.find_first_not_of(" \t");
  if (b == std::string_view::npos) return Unexpected(Fail(path + ": the launcher names no program"));
  s.remove_prefix(b);
  std::string out;
  if (s.front() != '"') return std::string(s.substr(0, s.find_first_of(" \t")));
  for (std::size_t i = 1; i < s.size(); ++i) {
    if (s[i] == '"') return out;
    if (s[i] == '\\' && i + 1 < s.size() && std::string_view("\"`$\\").find(s[i + 1]) != std::string_view::npos) ++i;
    out += s[i];
  }
  return Unexpected(Fail(path + ": the launcher's command has no closing quote"));
}

// The icon beside the program ("zarn.png" or "zarn.svg" for "zarn"), if any.
std::string iconOf(const fs::path& program) {
  for (const char* ext : {".png", ".svg"}) {
    fs::path icon = program.parent_path() / (program.stem().string() + ext);
    std::error_code ec;
    if (fs::is_regular_file(icon, ec)) return Utf8(icon);
  }
  return {};
}

std::string launcher(const std::string& target, const std::string& name) {
  const fs::path program = FsPath(target);
  std::string out = std::string(kGroup) + "\n";
  out += "Type=Application\n";
  out += "Version=1.0\n";
  out += "Name=" + entryString(name) + "\n";
  out += "Comment=" + entryString(kShortcutDescription) + "\n";
  out += "Exec=" + entryString(execArgument(target)) + "\n";
  out += "Path=" + entryString(Utf8(program.parent_path())) + "\n";
  if (std::string icon = iconOf(program); !icon.empty()) out += "Icon=" + entryString(icon) + "\n";
  out += "Terminal=false\n";
  return out;
}

// Sets the mode of the file at path, which must be the file itself, not a link.
Status setMode(const std::string& path, mode_t mode) {
  int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return Unexpected(Fail("chmod " + path + ": " + std::strerror(errno)));
  int rc = fchmod(fd, mode);
  int err = errno;
  close(fd);
  if (rc != 0) return Unexpected(Fail("chmod " + path + ": " + std::strerror(err)));
  return {};
}

// A name beside the launcher for writing it first, new for each attempt.
std::string scratchName(const std::string& folder) {
  static std::atomic<unsigned> counter{0};
  return folder + "/.zarn-shortcut-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + ".tmp";
}

}  // namespace

Result<std::string> desktopDir() {
  const std::string home = HomeDir();
  if (home.empty()) return Unexpected(Fail("the home folder is not known"));
  std::string xdg = xdgDesktop(home);
  return xdg.empty() ? home + "/Desktop" : xdg;
}

Result<std::string> readLink(const std::string& path) {
  auto text = ReadFile(path, kSettingsBytes);
  if (!text) return Unexpected(text.error());
  bool inEntry = false, seenGroup = false;
  std::size_t at = 0;
  while (at < text->size()) {
    std::size_t end = text->find('\n', at);
    if (end == std::string::npos) end = text->size();
    std::string_view line = std::string_view(*text).substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      // The Desktop Entry group comes first in a launcher.
      if (!seenGroup && line != kGroup) break;
      inEntry = !seenGroup;
      seenGroup = true;
      continue;
    }
    if (!inEntry) continue;
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) break;
    if (trimmed(line.substr(0, eq)) != "Exec") continue;
    return execProgram(readEntryString(trimmed(line.substr(eq + 1))), path);
  }
  return Unexpected(Fail(path + ": not a launcher of a program"));
}

Status writeLink(const std::string& path, const std::string& target, const std::string& name) {
  const std::string folder = Utf8(FsPath(path).parent_path());
  const std::string text = launcher(target, name);
  // Written under a new name first (which refuses a link in its place), then
  // renamed over the launcher's name, which replaces a link there rather than
  // writing through it.
  std::string scratch;
  Status made;
  for (int attempt = 0; attempt < 100; ++attempt) {
    scratch = scratchName(folder);
    made = CreateFileExclusive(scratch, text, Access::kShared);
    if (made || !made.error().Is(ErrorKind::kExists)) break;
  }
  if (made) made = setMode(scratch, 0755);
  if (made) made = RenameReplace(scratch, path);
  if (made) return {};
  unlink(scratch.c_str());
  if (!FolderWritable(folder)) return Unexpected(Fail(std::string(kAccessDenied)));
  return Unexpected(Fail("the shortcut could not be written (" + made.error().Text + ")"));
}

}  // namespace zarn::platform
