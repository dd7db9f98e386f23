// The desktop shortcut of the program: a shell link (".lnk") on the Windows
// Desktop, a launcher (".desktop", freedesktop Desktop Entry) on the Desktop
// of other systems. A shortcut of the same name that opens something else is
// never replaced unless the caller asks for it.
#ifndef ZARN_PLATFORM_SHORTCUT_H_
#define ZARN_PLATFORM_SHORTCUT_H_

#include <functional>
#include <string>
#include <string_view>

#include "base/error.h"

namespace zarn::platform {

// What to do about a shortcut of the same name that opens something else:
// kFirst answers Exists and writes nothing, kReplace overwrites it, kBoth
// keeps it and takes the first free name "name (n)", n = 2..99.
enum class ShortcutMode { kFirst, kReplace, kBoth };

// What Make did.
struct ShortcutResult {
  bool Done = false;     // the shortcut was written
  std::string Name;      // the name used, without the extension
  std::string Path;      // the shortcut's full path
  bool Updated = false;  // a shortcut of that name that opened this program was written again
  bool Exists = false;   // nothing written: a shortcut of that name opens something else
  std::string Target;    // with Exists: what it opens (empty when it cannot be read)
};

// Puts a shortcut to the program file `target` on the user's Desktop under
// `name`. Errors: "the Desktop folder was not found (…)" when the Desktop
// cannot be found or is no folder; "there are too many shortcuts of this name
// on the Desktop" when kBoth finds the names 2 to 99 all taken by shortcuts of
// other programs; a refusal to write ("… did not allow writing on the Desktop
// (access denied)") or the system's error otherwise.
[[nodiscard]] Result<ShortcutResult> Make(const std::string& target, const std::string& name, ShortcutMode mode);

// Implementation details follow: each system gives desktopDir, readLink,
// writeLink and kLinkExtension; shortcut.cc holds the rest, shared.

// The file-name ending of a shortcut: ".lnk" on Windows, ".desktop" elsewhere.
extern const std::string_view kLinkExtension;

// The description a shortcut carries (the program's name and full title).
inline constexpr std::string_view kShortcutDescription = "ZARN - least-cost feed formulation and analysis";

// The user's Desktop folder as the system names it (Windows: the known folder
// Desktop; elsewhere XDG_DESKTOP_DIR of user-dirs.dirs, else $HOME/Desktop).
// It may not exist; an error when the system names none.
[[nodiscard]] Result<std::string> desktopDir();

// The program that the shortcut at path opens. An error when the file cannot
// be read or is no shortcut.
[[nodiscard]] Result<std::string> readLink(const std::string& path);

// Writes the shortcut at path (replacing whatever file has that name, never
// writing through a link in its place) so that it opens the program `target`
// in the program's folder, with its first icon and kShortcutDescription. A
// launcher also carries `name`, which its desktop shows; a shell link's name
// is its file name.
[[nodiscard]] Status writeLink(const std::string& path, const std::string& target, const std::string& name);

// True when the shortcut at path can be read and opens target (samePath).
bool sameTarget(const std::string& path, const std::string& target);

// True when a and b are both not empty and equal after cleaning (".", "..",
// doubled and trailing separators; on Windows "/" reads as "\"), without
// regard to the letter case of A to Z.
bool samePath(std::string_view a, std::string_view b);

#ifdef _WIN32
// Runs work on a fresh thread with COM initialised as a single-threaded
// apartment and gives its outcome; "Windows COM could not start (…)" when COM
// cannot be initialised there.
[[nodiscard]] Status onComThread(const std::function<Status()>& work);
#endif

}  // namespace zarn::platform

#endif  // ZARN_PLATFORM_SHORTCUT_H_
