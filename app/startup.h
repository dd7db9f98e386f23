// What the desktop start-up decides before the server runs: the command line,
// the data path, the single-instance check, the folder setting beside the data
// file and the start options of the server.
#ifndef ZARN_APP_STARTUP_H_
#define ZARN_APP_STARTUP_H_

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "server/app.h"

namespace zarn::startup {

struct Flags {
  std::string serve;
  std::string data;
  bool autologin = false;
};

// Outcome of reading the command line.
struct FlagResult {
  Flags flags;
  enum Outcome { kOK, kHelp, kError };
  Outcome status = kOK;
  std::string error;  // for kError: e.g. "flag provided but not defined: -x"
};

// Reads the arguments after the program name by the usual flag rules: "-name
// value", "-name=value", two dashes as well as one, a boolean flag alone is
// true, "--" or the first argument that is not a flag ends the flags.
// Arguments that begin with "-psn_" are dropped first.
FlagResult ParseFlags(const std::vector<std::string>& args);

// The usage text: "Usage of zarn:" and one entry per flag.
std::string Usage();

// The 32-bit FNV-1a hash of the lower-cased UTF-8 path.
std::uint32_t PathHash(std::string_view path);

// True when this process may go on: no other copy works on the data file. When
// one does, a line is logged and its window is brought forward; when there is
// no window to bring forward, an error message says that ZARN is already open
// on this data file.
bool singleInstance(const std::string& dataPath);

// The uninstaller that the Windows installer (scripts/installer.nsi) puts
// beside the program: a program with it beside was installed.
inline constexpr const char* kUninstaller = "Uninstall.exe";

// The default data file: "ZARN Data.zarn" in the program's folder, or, when
// this process cannot write there or the program was installed,
// Documents/ZARN/ZARN DATA/ZARN Data.zarn.
[[nodiscard]] Result<std::string> defaultDataPath(const std::string& programPath);

// Makes what ZARN keeps of the user's data this user's alone where files made
// before were open to others to read: the data file (the one a link names)
// and its ".bak", the log beside it and, when the data file lies in a folder
// "ZARN DATA", that folder and the "BACKUP" folder beside it. Files and
// folders of other users, and links, are left as they are. POSIX only.
void keepDataPrivate(const std::string& dataPath);

// The folder setting "ZARN Folder.json" beside the data file.
std::string folderSettingPath(const std::string& dataPath);
std::string readFolderSetting(const std::string& dataPath);
[[nodiscard]] Status writeFolderSetting(const std::string& dataPath, const std::string& folder);

// Captures the setting file now; the callback puts it back as it was (removes
// it when it did not exist).
std::function<Status()> snapshotSetting(const std::string& settingPath);

// The iCloud Drive root of this user, or empty.
std::string cloudRoot();
// True when the path lies strictly inside the cloud root.
bool inCloudDrive(const std::string& path);
// The "ZARN DATA" and "FEED STORE" folders of a ZARN folder in the cloud drive.
std::vector<std::string> keptFolders(const std::string& folder);
// Marks the kept folders and everything in them "Always keep on this device".
void keepOnDevice(const std::string& folder);
// The friendly name of a folder.
std::string winFolderName(const std::string& path);

// The start options for the data path, with the folder callbacks; reads the
// folder setting and uses the ZARN FOLDER's data when it can.
server::Options serverOptions(const std::string& dataPath);

}  // namespace zarn::startup

#endif  // ZARN_APP_STARTUP_H_
