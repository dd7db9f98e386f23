#include "platform/platform.h"

#include <execinfo.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

namespace zarn::platform {

namespace {

std::string envOr(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

Status errnoStatus(const std::string& what) {
  return Unexpected(Fail(what + ": " + std::strerror(errno)));
}

}  // namespace

LocalTime Now() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

Result<std::string> ProgramPath() {
  std::vector<char> buf(4096);
  ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n < 0) return Unexpected(Fail(std::string("cannot locate the program: ") + std::strerror(errno)));
  return std::string(buf.data(), static_cast<size_t>(n));
}

std::string HomeDir() {
  std::string home = envOr("HOME");
  if (!home.empty()) return home;
  if (passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return {};
}

std::string DocumentsDir() {
  std::string home = HomeDir();
  return home.empty() ? std::string() : home + "/Documents";
}

std::string CacheDir() {
  std::string xdg = envOr("XDG_CACHE_HOME");
  if (!xdg.empty() && xdg.front() == '/') return xdg;
  std::string home = HomeDir();
  return home.empty() ? std::string() : home + "/.cache";
}

std::vector<FileRoot> FileRoots() {
  std::vector<FileRoot> out{{"/", "/"}};
  std::string home = HomeDir();
  if (home.empty()) return out;
  const std::pair<const char*, const char*> known[] = {
      {"iCloudDrive", "iCloud Drive"}, {"Desktop", "Desktop"}, {"Documents", "Documents"}, {"Downloads", "Downloads"}};
  std::error_code ec;
  for (const auto& [name, label] : known) {
    std::string path = home + "/" + name;
    if (std::filesystem::is_directory(path, ec)) out.push_back({path, label});
  }
  return out;
}

std::string_view PathSeparator() { return "/"; }

bool FolderWritable(const std::string& folder) { return access(folder.c_str(), W_OK | X_OK) == 0; }

namespace {

// A folder that only this user may change: a folder itself (not a link to
// one), owned by this user, writable by neither group nor others.
bool privateFolder(const std::string& path) {
  struct stat st {};
  if (path.empty() || path.front() != '/' || lstat(path.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace

std::string InstanceLockFolder(const std::string& dataFolder) {
  std::string runtime = envOr("XDG_RUNTIME_DIR");
  return privateFolder(runtime) ? runtime : dataFolder;
}

namespace {

std::string instanceLockPath(std::uint32_t hash, const std::string& dataFolder) {
  char name[64];
  std::snprintf(name, sizeof name, ".ZARN-%08x.lock", hash);
  std::string folder = InstanceLockFolder(dataFolder);
  return folder.empty() ? std::string(name) : folder + "/" + name;
}

// The lock files this process holds, and whether it answers a wake yet: its
// process id stands in them only from then on, so that a start that comes
// earlier is told that ZARN is open rather than signalling a process that
// would die of it.
std::mutex wakeMu;
std::vector<int> heldLocks;
bool wakeReady = false;

void writeHolder(int fd) {
  const std::string pid = std::to_string(getpid()) + "\n";
  ssize_t ignored = pwrite(fd, pid.data(), pid.size(), 0);
  (void)ignored;
}

// The program file of a process, or empty (Linux names it in /proc).
std::string programOf(const std::string& pid) {
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/" + pid + "/exe", ec);
  return ec ? std::string() : p.string();
}

}  // namespace

InstanceLock ClaimInstance(std::uint32_t hash, const std::string& dataFolder) {
  const std::string path = instanceLockPath(hash, dataFolder);
  // The file is readable by all: another user who shares the data folder,
  // and so the data file, may open someone else's lock file only for reading,
  // which is enough for flock on local disks (network file systems want write
  // access for an exclusive lock). A link put in its place is not followed.
  constexpr int kFlags = O_CREAT | O_NOFOLLOW | O_CLOEXEC;
  int fd = open(path.c_str(), O_RDWR | kFlags, 0644);
  if (fd < 0 && errno == EACCES) fd = open(path.c_str(), O_RDONLY | kFlags, 0644);
  if (fd < 0) return InstanceLock::kFailed;
  // The descriptor is left open on purpose: the lock lives as long as the process.
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
    // A number left by an earlier holder names nobody now.
    if (ftruncate(fd, 0) == 0) {
      std::lock_guard lock(wakeMu);
      heldLocks.push_back(fd);
      if (wakeReady) writeHolder(fd);
    }
    return InstanceLock::kAcquired;
  }
  int err = errno;
  close(fd);
  return err == EWOULDBLOCK ? InstanceLock::kHeldElsewhere : InstanceLock::kFailed;
}

bool RaiseWindow(std::string_view) { return false; }

bool WakeInstance(std::uint32_t hash, const std::string& dataFolder) {
  int fd = open(instanceLockPath(hash, dataFolder).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  char buf[32] = {};
  ssize_t n = read(fd, buf, sizeof buf - 1);
  close(fd);
  if (n <= 0) return false;
  std::string pid(buf, static_cast<std::size_t>(n));
  while (!pid.empty() && (pid.back() == '\n' || pid.back() == ' ')) pid.pop_back();
  if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos || pid.size() > 9) return false;
  // Only a process of this program: a number left in the file by an earlier
  // holder may name anything by now.
  const std::string self = programOf("self");
  if (self.empty() || programOf(pid) != self) return false;
  return kill(static_cast<pid_t>(std::stol(pid)), SIGUSR1) == 0;
}

namespace {

int wakePipe[2] = {-1, -1};

void onWake(int) {
  char c = 1;
  ssize_t ignored = write(wakePipe[1], &c, 1);
  (void)ignored;
}

}  // namespace

void OnWake(std::function<void()> wake) {
  if (wakePipe[0] >= 0 || pipe(wakePipe) != 0) return;
  struct sigaction sa {};
  sa.sa_handler = onWake;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGUSR1, &sa, nullptr);
  {
    std::lock_guard lock(wakeMu);
    wakeReady = true;
    for (int fd : heldLocks) writeHolder(fd);
  }
  std::thread([wake = std::move(wake)] {
    char c;
    for (;;) {
      ssize_t n = read(wakePipe[0], &c, 1);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      wake();
    }
  }).detach();
}

void ShowError(std::string_view text) { std::cerr << "ZARN: " << text << std::endl; }

void SetDpiAware() {}

namespace {

int interruptPipe[2] = {-1, -1};
std::once_flag interruptOnce;

void makeInterruptPipe() {
  if (pipe(interruptPipe) != 0) interruptPipe[0] = interruptPipe[1] = -1;
}

void onInterrupt(int) {
  char c = 1;
  ssize_t ignored = write(interruptPipe[1], &c, 1);
  (void)ignored;
}

}  // namespace

void WaitForInterrupt() {
  // A signal may land on any thread; the handler only wakes this one through
  // a pipe, which is safe to write from a signal handler.
  std::call_once(interruptOnce, makeInterruptPipe);
  if (interruptPipe[0] < 0) {
    pause();
    return;
  }
  struct sigaction sa {};
  sa.sa_handler = onInterrupt;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  char c;
  while (read(interruptPipe[0], &c, 1) < 0 && errno == EINTR) {
  }
}

std::optional<std::uint64_t> OpenFileLimit() {
  rlimit r{};
  if (getrlimit(RLIMIT_NOFILE, &r) != 0 || r.rlim_cur == RLIM_INFINITY) return std::nullopt;
  return static_cast<std::uint64_t>(r.rlim_cur);
}

bool SetOpenFileLimit(std::uint64_t n) {
  rlimit r{};
  if (getrlimit(RLIMIT_NOFILE, &r) != 0) return false;
  r.rlim_cur = static_cast<rlim_t>(n);
  if (r.rlim_max != RLIM_INFINITY && r.rlim_cur > r.rlim_max) r.rlim_cur = r.rlim_max;
  return setrlimit(RLIMIT_NOFILE, &r) == 0;
}

void Interrupt() {
  std::call_once(interruptOnce, makeInterruptPipe);
  if (interruptPipe[1] >= 0) onInterrupt(0);
}

Status StartProgram(const std::string& program, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // The program's own output (a browser's is plentiful) stays out of ours.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return Unexpected(Fail(program + ": " + std::strerror(rc)));
  // Reaped on a thread of its own so that no zombie is left behind.
  std::thread([pid] {
    int status = 0;
    waitpid(pid, &status, 0);
  }).detach();
  return {};
}

Status OpenFolder(const std::string& folder) { return StartProgram("xdg-open", {folder}); }

Status OpenInBrowser(const std::string& url) { return StartProgram("xdg-open", {url}); }

std::string AppWindowBrowser() {
  // The "-stable" names are how the vendors' own packages install them.
  static const char* const names[] = {"chromium", "chromium-browser", "google-chrome", "google-chrome-stable",
                                      "microsoft-edge", "microsoft-edge-stable"};
  const std::string path = envOr("PATH");
  for (const char* name : names) {
    std::size_t start = 0;
    while (start <= path.size()) {
      std::size_t end = path.find(':', start);
      if (end == std::string::npos) end = path.size();
      std::string dir = path.substr(start, end - start);
      start = end + 1;
      if (dir.empty() || dir.front() != '/') continue;  // a relative entry names nothing fixed
      std::string candidate = dir + "/" + name;
      struct stat st {};
      if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0)
        return candidate;
    }
  }
  return {};
}

std::string AppWindowProfile() {
  std::string cache = CacheDir();
  return cache.empty() ? std::string() : cache + "/ZARN/AppWindow";
}

namespace {

// The permissions a new file or folder asks for; the umask takes its part
// from the shared ones.
mode_t fileMode(Access access) {
  return access == Access::kPrivate ? 0600 : access == Access::kOwnerWrites ? 0644 : 0666;
}
mode_t folderMode(Access access) {
  return access == Access::kPrivate ? 0700 : access == Access::kOwnerWrites ? 0755 : 0777;
}

}  // namespace

std::FILE* OpenAppend(const std::string& path, Access access) {
  int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, fileMode(access));
  if (fd < 0) return nullptr;
  std::FILE* f = fdopen(fd, "a");
  if (!f) close(fd);
  return f;
}

std::string StackTrace() {
  void* frames[64];
  int n = backtrace(frames, 64);
  char** names = backtrace_symbols(frames, n);
  if (!names) return {};
  std::string out;
  for (int i = 0; i < n; ++i) {
    out += names[i];
    out += '\n';
  }
  std::free(names);
  return out;
}

std::optional<FileID> FileIdentity(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return std::nullopt;
  return FileID{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

std::optional<std::uint32_t> ReadAttributes(const std::string&) { return std::nullopt; }

Status WriteAttributes(const std::string&, std::uint32_t) {
  return Unexpected(Fail("file attributes are not supported on this system"));
}

namespace {

Error fileError(const std::string& what, const std::string& path, int err) {
  ErrorKind kind = err == ENOENT ? ErrorKind::kNotFound : err == EEXIST ? ErrorKind::kExists : ErrorKind::kPlain;
  return Error{kind, what + " " + path + ": " + std::strerror(err)};
}

Status writeAll(int fd, const std::string& path, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return Unexpected(fileError("write", path, errno));
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  if (fsync(fd) != 0) return Unexpected(fileError("sync", path, errno));
  return {};
}

Status writeWith(const std::string& path, std::string_view bytes, int flags, Access access) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | flags, fileMode(access));
  if (fd < 0) return Unexpected(fileError("open", path, errno));
  Status s = writeAll(fd, path, bytes);
  if (close(fd) != 0 && s) return Unexpected(fileError("close", path, errno));
  return s;
}

// "256 MiB" for a whole number of mebibytes, else the bytes.
std::string sizeText(std::uint64_t bytes) {
  if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  return std::to_string(bytes) + " bytes";
}

Error tooLarge(const std::string& path, std::uint64_t maxBytes) {
  return Fail("read " + path + ": the file is too large (more than " + sizeText(maxBytes) + ")");
}

struct FdCloser {
  int fd;
  ~FdCloser() { close(fd); }
};

}  // namespace

Result<std::string> ReadFile(const std::string& path, std::uint64_t maxBytes) {
  // Opening a pipe for reading would wait for a writer, and the caller may
  // hold the application's lock: the file is opened without waiting and looked
  // at through its handle before a byte is read.
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return Unexpected(fileError("open", path, errno));
  FdCloser closer{fd};
  struct stat st {};
  if (fstat(fd, &st) != 0) return Unexpected(fileError("read", path, errno));
  if (!S_ISREG(st.st_mode)) return Unexpected(Fail("read " + path + ": not a regular file"));
  if (static_cast<std::uint64_t>(st.st_size) > maxBytes) return Unexpected(tooLarge(path, maxBytes));
  // A regular file reads alike either way; a network file system might
  // answer EAGAIN all the same.
  if (int flags = fcntl(fd, F_GETFL); flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  std::string out;
  out.reserve(static_cast<std::size_t>(st.st_size));
  // The size is only what the file held a moment ago (and files of the
  // system give none): the reading itself stops one byte past the bound.
  char buf[65536];
  for (;;) {
    std::uint64_t room = maxBytes - out.size();
    std::size_t want = room >= sizeof buf ? sizeof buf : static_cast<std::size_t>(room) + 1;
    ssize_t n = read(fd, buf, want);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Unexpected(fileError("read", path, errno));
    }
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
    if (out.size() > maxBytes) return Unexpected(tooLarge(path, maxBytes));
  }
  return out;
}

Status WriteFileSync(const std::string& path, std::string_view bytes, Access access) {
  return writeWith(path, bytes, O_TRUNC, access);
}

Status CreateFileExclusive(const std::string& path, std::string_view bytes, Access access) {
  // O_EXCL refuses a link in the file's place as well; O_NOFOLLOW says so twice.
  Status s = writeWith(path, bytes, O_EXCL | O_NOFOLLOW, access);
  if (!s && !s.error().Is(ErrorKind::kExists)) unlink(path.c_str());
  return s;
}

Status RenameReplace(const std::string& from, const std::string& to) {
  if (rename(from.c_str(), to.c_str()) != 0) return Unexpected(fileError("rename", from, errno));
  return {};
}

Status RenameNew(const std::string& from, const std::string& to) {
#ifdef RENAME_NOREPLACE
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
    return Unexpected(fileError("rename " + from + " to", to, errno));
#endif
  // A file system without that rename: a second name, which is refused when
  // taken, then the first name goes.
  if (link(from.c_str(), to.c_str()) == 0) {
    unlink(from.c_str());
    return {};
  }
  if (errno != EPERM && errno != ENOTSUP && errno != ENOSYS)
    return Unexpected(fileError("rename " + from + " to", to, errno));
  // Nor links (a FAT or SMB volume): the name is checked, then taken, which
  // leaves a moment in between.
  struct stat st {};
  if (lstat(to.c_str(), &st) == 0) return Unexpected(fileError("rename " + from + " to", to, EEXIST));
  if (rename(from.c_str(), to.c_str()) != 0) return Unexpected(fileError("rename", from, errno));
  return {};
}

Status CreateFolders(const std::string& path, Access access) {
  std::filesystem::path p = std::filesystem::path(path).lexically_normal();
  if (!p.has_filename()) p = p.parent_path();
  std::error_code ec;
  if (std::filesystem::is_directory(p, ec)) return {};
  if (p.has_parent_path() && p.parent_path() != p) {
    std::filesystem::create_directories(p.parent_path(), ec);
    if (ec) return Unexpected(Fail("mkdir " + p.parent_path().string() + ": " + ec.message()));
  }
  if (mkdir(p.c_str(), folderMode(access)) != 0 && errno != EEXIST) return errnoStatus("mkdir " + path);
  if (!std::filesystem::is_directory(p, ec)) return Unexpected(Fail("mkdir " + path + ": not a folder"));
  return {};
}

Status MakePrivate(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT || errno == ELOOP) return {};
    return errnoStatus("chmod " + path);
  }
  FdCloser closer{fd};
  struct stat st {};
  if (fstat(fd, &st) != 0) return errnoStatus("chmod " + path);
  if (st.st_uid != geteuid() || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))) return {};
  if ((st.st_mode & (S_IRWXG | S_IRWXO)) == 0) return {};
  if (fchmod(fd, st.st_mode & S_IRWXU) != 0) return errnoStatus("chmod " + path);
  return {};
}

Status SetFileTimes(const std::string& path, std::chrono::system_clock::time_point modified) {
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(modified.time_since_epoch()).count();
  constexpr std::int64_t kBillion = 1'000'000'000;
  timespec t{};
  t.tv_sec = static_cast<time_t>(ns / kBillion);
  t.tv_nsec = static_cast<long>(ns % kBillion);
  if (t.tv_nsec < 0) {  // a time before 1970
    t.tv_sec -= 1;
    t.tv_nsec += kBillion;
  }
  const timespec times[2] = {t, t};
  if (utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
    return Unexpected(fileError("set the times of", path, errno));
  return {};
}

Status SyncFile(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errnoStatus("sync " + path);
  int rc = fsync(fd);
  int err = errno;
  close(fd);
  if (rc != 0) {
    errno = err;
    return errnoStatus("sync " + path);
  }
  return {};
}

Status SyncFolder(const std::string& folder) {
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errnoStatus("sync " + folder);
  fsync(fd);  // some file systems refuse fsync on folders; the rename is still done
  close(fd);
  return {};
}

}  // namespace zarn::platform
