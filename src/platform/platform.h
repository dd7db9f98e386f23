// Everything that differs between operating systems. The rest of the program
// reaches the system only through these functions; each has a POSIX and a
// Windows implementation.
#ifndef ZARN_PLATFORM_PLATFORM_H_
#define ZARN_PLATFORM_PLATFORM_H_

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace zarn::platform {

// A broken-down local date and time.
struct LocalTime {
  int Year = 0;
  int Month = 0;  // 1..12
  int Day = 0;    // 1..31
  int Hour = 0;   // 0..23
  int Minute = 0;
  int Second = 0;
};

// The current local date and time of this computer.
LocalTime Now();

// Full path of the running program file.
[[nodiscard]] Result<std::string> ProgramPath();

// The user's home folder, or empty when it is not known.
std::string HomeDir();

// The user's Documents folder (home + "Documents" where the system names none),
// or empty when it is not known.
std::string DocumentsDir();

// The per-user cache folder (on Windows the local application-data folder),
// or empty when it is not known.
std::string CacheDir();

// A place where the file picker starts: a path and its label.
struct FileRoot {
  std::string Path;
  std::string Label;
};

// The places the file picker offers, those that exist as folders: the drives
// (on Windows C: to Z:, elsewhere the root folder), then the iCloud Drive
// folder in the home folder, Desktop, Documents and Downloads.
std::vector<FileRoot> FileRoots();

// The separator of path elements that the user sees.
std::string_view PathSeparator();

// True when this process may create files in the folder.
bool FolderWritable(const std::string& folder);

// Result of claiming the single-instance lock of a data file.
enum class InstanceLock { kAcquired, kHeldElsewhere, kFailed };

// The folder that holds the single-instance lock file: the user's runtime
// folder ($XDG_RUNTIME_DIR) when it is a folder of this user that nobody else
// may change, else the data file's folder. Windows keeps no lock file: empty.
std::string InstanceLockFolder(const std::string& dataFolder);

// Claims the process-wide lock named by the 32-bit hash of a data path. The lock
// lives until the process ends. POSIX: an advisory lock on the file
// ".ZARN-<hash>.lock" in InstanceLockFolder(dataFolder), held per open file,
// so a second claim from this process is refused too; Windows: the named
// mutex "Local\ZARN-<hash>", which is per user session.
InstanceLock ClaimInstance(std::uint32_t hash, const std::string& dataFolder);

// Restores and brings forward the top-level window with exactly this title.
// Returns false when there is no such window.
bool RaiseWindow(std::string_view title);

// Asks the process that holds the single-instance lock of this hash (see
// ClaimInstance) to show its window again. POSIX: the holder's process id,
// which the lock file holds once the holder listens (OnWake), gets SIGUSR1,
// and only when it is a process of this same program; Windows has no such
// request (the window is raised by its title): false. False when nothing was
// asked.
bool WakeInstance(std::uint32_t hash, const std::string& dataFolder);

// Calls wake on a thread of its own each time another start asks this
// process to show its window again (WakeInstance); from then on the lock
// files this process holds name it. Set once.
void OnWake(std::function<void()> wake);

// Shows a modal error message box titled "ZARN" (POSIX: writes to stderr).
void ShowError(std::string_view text);

// Asks the system for per-monitor DPI awareness where it offers it.
void SetDpiAware();

// Blocks the calling thread until the process is asked to stop (Ctrl+C,
// SIGINT, SIGTERM, or the console closing).
void WaitForInterrupt();

// The call stack of the calling thread as text, one frame a line; empty when
// the system cannot give it.
std::string StackTrace();

// Identity of a file on disk: two paths name the same file when both parts are
// equal (POSIX: device and inode; Windows: volume serial and file index).
struct FileID {
  std::uint64_t Volume = 0;
  std::uint64_t Index = 0;
  friend bool operator==(const FileID&, const FileID&) = default;
};

// The identity of the file at path, or nothing when it cannot be looked up.
std::optional<FileID> FileIdentity(const std::string& path);

// The file attributes of the cloud drive's pin state. Windows only: on POSIX
// reading gives nothing and setting fails.
std::optional<std::uint32_t> ReadAttributes(const std::string& path);
[[nodiscard]] Status WriteAttributes(const std::string& path, std::uint32_t attributes);

// Who may read a file or folder that the program creates. POSIX: kShared
// leaves it to the user's umask (documents meant to be passed on), kPrivate
// makes it the owner's alone (rw------- for files, rwx------ for folders),
// kOwnerWrites lets everyone read it and only the owner change it (rw-r--r--
// for files, rwxr-xr-x for folders; the umask may take more away).
// Windows: a new file or folder takes the permissions of the folder above it
// either way.
enum class Access { kShared, kPrivate, kOwnerWrites };

// Opens a file for appending, creating it when missing; a link in its place
// is not followed (POSIX). Returns null when it cannot be opened.
std::FILE* OpenAppend(const std::string& path, Access access);

// The number of files this process may have open at once (its soft limit),
// or nothing where the system sets no such number.
std::optional<std::uint64_t> OpenFileLimit();
// Sets that number, up to the hard limit; false when it cannot be set.
bool SetOpenFileLimit(std::uint64_t n);

// Wakes a thread blocked in WaitForInterrupt, as an interrupt would.
void Interrupt();

// Shows a folder in the system's file manager (Windows: explorer.exe with the
// folder as its one argument; elsewhere xdg-open), without waiting for it.
// The folder is passed as one argument, never through a shell.
[[nodiscard]] Status OpenFolder(const std::string& folder);

// Starts a program without waiting for it. Each argument reaches it as one
// argument, never through a shell. A program named without a folder is looked
// for on the search path.
[[nodiscard]] Status StartProgram(const std::string& program, const std::vector<std::string>& args);

// The browser that shows the application window, or empty when there is none.
// Windows: Microsoft Edge (Microsoft\Edge\Application\msedge.exe under
// "ProgramFiles(x86)", then under "ProgramFiles"); elsewhere the first of the
// Chromium-family browsers found on the search path.
std::string AppWindowBrowser();

// The browser profile folder of the application window: on Windows the local
// application-data folder + ZARN\EdgeApp, elsewhere the cache folder +
// ZARN/AppWindow. Empty when neither folder is known.
std::string AppWindowProfile();

// Opens an address in the user's default browser, without waiting for it.
[[nodiscard]] Status OpenInBrowser(const std::string& url);

// The most bytes ReadFile takes from a file unless the caller names a bound.
inline constexpr std::uint64_t kReadBytes = std::uint64_t{256} << 20;

// The bound for the small settings and note files the program keeps beside
// its data (a few hundred bytes each).
inline constexpr std::uint64_t kSettingsBytes = std::uint64_t{1} << 20;

// Reads a whole file, which must be a regular file of at most maxBytes bytes.
// Anything else (a folder, a pipe, a device) fails at once, without waiting
// for a writer, and so does a file that holds more than maxBytes, whatever
// size it gives for itself: the reading stops one byte past the bound. A
// missing file fails with ErrorKind::kNotFound.
[[nodiscard]] Result<std::string> ReadFile(const std::string& path, std::uint64_t maxBytes = kReadBytes);

// Creates or truncates the file, writes the bytes and flushes them to the disk
// before closing.
[[nodiscard]] Status WriteFileSync(const std::string& path, std::string_view bytes,
                                   Access access = Access::kShared);

// Creates the file only when nothing of that name exists, not even a link
// (ErrorKind::kExists otherwise), writes the bytes, flushes and closes it. A
// write that fails removes the file it made.
[[nodiscard]] Status CreateFileExclusive(const std::string& path, std::string_view bytes, Access access);

// Renames from over to, replacing an existing file in one step. A missing
// source fails with ErrorKind::kNotFound.
[[nodiscard]] Status RenameReplace(const std::string& from, const std::string& to);

// Renames from to a name that must be free: when anything has that name the
// call fails with ErrorKind::kExists and both stay as they are. A missing
// source fails with ErrorKind::kNotFound. (A POSIX volume that offers neither
// such a rename nor links, such as FAT, gets the name checked just before.)
[[nodiscard]] Status RenameNew(const std::string& from, const std::string& to);

// Creates the folder and the folders above it that are missing; a folder that
// exists is left as it is. With kPrivate the folder itself, when this call
// makes it, is the owner's alone; the folders above it are made kShared.
[[nodiscard]] Status CreateFolders(const std::string& path, Access access);

// Takes every access of group and others away from a file or folder that
// belongs to this user; a link, a missing path and anything of another user
// are left alone. Windows: nothing to do.
[[nodiscard]] Status MakePrivate(const std::string& path);

// Sets the access and the modification time of the file or folder at path to
// modified. A link at path is not followed (POSIX: the link's own times;
// Windows: the link itself).
[[nodiscard]] Status SetFileTimes(const std::string& path, std::chrono::system_clock::time_point modified);

// Flushes a written file, or a folder's entries, to the disk.
[[nodiscard]] Status SyncFile(const std::string& path);
[[nodiscard]] Status SyncFolder(const std::string& folder);

}  // namespace zarn::platform

#endif  // ZARN_PLATFORM_PLATFORM_H_
