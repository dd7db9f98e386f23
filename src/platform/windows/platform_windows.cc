// The Windows side of the platform layer, on the Win32 API.
#include "platform/platform.h"
#include "platform/windows/wide.h"

#include <windows.h>
#include <dbghelp.h>
#include <knownfolders.h>
#include <shlobj.h>
#include <shellapi.h>

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace zarn::platform {

// Serves file, folder, process, shell and console requests through the wide-character Windows
// calls. Callers speak UTF-8: text is widened on the way in and turned back by utf8() on the way
// out. When a file call fails, its last-error code goes through fileError, which sets the kind a
// caller can test and the text a user can read. Saving leans on flushes in writeWith and SyncFile
// and on write-through renames. Console stops and Interrupt() meet in one shared event, on which
// WaitForInterrupt blocks.
std::wstring wide(std::string_view s) {
  if (s.empty()) return {};
  // The first call measures, the second fills. The length is passed explicitly, so no terminator
  // is counted: the two bytes of "é" give n = 1, a four-byte character gives n = 2. Zero length
  // would make the call fail, hence the test above.
  int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
  return w;
}

std::string utf8(std::wstring_view w) {
  if (w.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  std::string s(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
  return s;
}

namespace {

std::string systemMessage(DWORD code) {
  wchar_t* buf = nullptr;
  // With ALLOCATE_BUFFER the call stores its own allocation in buf, hence the cast and the
  // LocalFree below. IGNORE_INSERTS leaves marks such as %1 alone, since no arguments are passed
  // to fill them.
  DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, code, 0, reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
  std::string text = n ? utf8(std::wstring_view(buf, n)) : "error " + std::to_string(code);
  if (buf) LocalFree(buf);
  // The text goes inside longer messages: "Access is denied.\r\n" becomes "Access is denied".
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
    text.pop_back();
  return text;
}

// The caller must have read the code before another Windows call can replace it.
// CreateFileExclusive relies on kExists to tell a taken name from a failed write.
Error fileError(const std::string& what, const std::string& path, DWORD code) {
  ErrorKind kind = ErrorKind::kPlain;
  if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) kind = ErrorKind::kNotFound;
  if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS) kind = ErrorKind::kExists;
  return Error{kind, what + " " + path + ": " + systemMessage(code)};
}

std::string knownFolder(REFKNOWNFOLDERID id) {
  PWSTR p = nullptr;
  std::string out;
  if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &p)) && p) out = utf8(p);
  if (p) CoTaskMemFree(p);
  return out;
}

// Flushes the data to disk before reporting success. The disposition decides about a taken name:
// CREATE_ALWAYS empties that file, CREATE_NEW fails. Empty bytes skip the loop and leave an empty
// file.
Status writeWith(const std::string& path, std::string_view bytes, DWORD disposition) {
  HANDLE h = CreateFileW(wide(path).c_str(), GENERIC_WRITE, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return Unexpected(fileError("open", path, GetLastError()));
  while (!bytes.empty()) {
    // WriteFile takes a 32-bit count, so large data goes in pieces of at most 1 GiB: 2.5 GiB is
    // sent as 1, 1 and 0.5.
    DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    if (!WriteFile(h, bytes.data(), chunk, &written, nullptr)) {
      // Read before CloseHandle, which may set a last error of its own.
      DWORD code = GetLastError();
      CloseHandle(h);
      return Unexpected(fileError("write", path, code));
    }
    bytes.remove_prefix(written);
  }
  if (!FlushFileBuffers(h)) {
    DWORD code = GetLastError();
    CloseHandle(h);
    return Unexpected(fileError("sync", path, code));
  }
  CloseHandle(h);
  return {};
}

// Created at the first call, manual-reset and unset. Once set it stays set, so a stop that comes
// before WaitForInterrupt begins to wait is not lost.
HANDLE stopEvent() {
  static HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  return event;
}

// Windows runs this on a thread of its own. Returning TRUE marks a Ctrl+C as handled; otherwise
// the default handler would end the process.
BOOL WINAPI onConsoleStop(DWORD) {
  SetEvent(stopEvent());
  return TRUE;
}

}  // namespace

LocalTime Now() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  return {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond};
}

Result<std::string> ProgramPath() {
  std::vector<wchar_t> buf(MAX_PATH);
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return Unexpected(Fail("cannot locate the program: " + systemMessage(GetLastError())));
    // A result that fills the buffer means the path was cut. The buffer then doubles, 260, 520,
    // 1040 and so on, until the path fits.
    if (n < buf.size()) return utf8(std::wstring_view(buf.data(), n));
    buf.resize(buf.size() * 2);
  }
}

std::string HomeDir() {
  std::string home = knownFolder(FOLDERID_Profile);
  if (!home.empty()) return home;
  wchar_t buf[MAX_PATH];
  DWORD n = GetEnvironmentVariableW(L"USERPROFILE", buf, MAX_PATH);
  // When the buffer is too small the call returns the size it needs, not a length, so n must be
  // below MAX_PATH before buf is read.
  return n > 0 && n < MAX_PATH ? utf8(std::wstring_view(buf, n)) : std::string();
}

std::string DocumentsDir() { return knownFolder(FOLDERID_Documents); }

std::string CacheDir() { return knownFolder(FOLDERID_LocalAppData); }

std::vector<FileRoot> FileRoots() {
  std::vector<FileRoot> out;
  std::error_code ec;
  for (char drive = 'C'; drive <= 'Z'; ++drive) {
    std::string root = std::string(1, drive) + ":\\";
    if (std::filesystem::is_directory(std::filesystem::path(wide(root)), ec)) out.push_back({root, root});
  }
  std::string home = HomeDir();
  // An empty path stands for a folder that was not found and is dropped below. Without the home
  // test the first entry would become "\iCloudDrive" on the current drive.
  const std::pair<std::string, std::string> known[] = {
      {home.empty() ? std::string() : home + "\\iCloudDrive", "iCloud Drive"},
      {knownFolder(FOLDERID_Desktop), "Desktop"},
      {knownFolder(FOLDERID_Documents), "Documents"},
      {knownFolder(FOLDERID_Downloads), "Downloads"},
  };
  for (const auto& [path, label] : known)
    if (!path.empty() && std::filesystem::is_directory(std::filesystem::path(wide(path)), ec)) out.push_back({path, label});
  return out;
}

std::string_view PathSeparator() { return "\\"; }

bool FolderWritable(const std::string& folder) {
  std::wstring probe = wide(folder) + L"\\.zarn-write-probe";
  // Creating a file is the test, as attributes do not show what access rules allow.
  // DELETE_ON_CLOSE makes CloseHandle remove the probe.
  HANDLE h = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  CloseHandle(h);
  return true;
}

// The lock is a named mutex of this user's session, not a file.
std::string InstanceLockFolder(const std::string&) { return {}; }

// Claims by existence, not ownership: the mutex is created unowned, and whoever finds it already
// there is the later instance. A hash of 0x1a2b gives "Local\ZARN-00001a2b", 19 characters in a
// buffer of 32.
InstanceLock ClaimInstance(std::uint32_t hash, const std::string&) {
  wchar_t name[32];
  swprintf(name, 32, L"Local\\ZARN-%08x", hash);
  // The handle is never closed: the mutex lives as long as the process.
  HANDLE h = CreateMutexW(nullptr, FALSE, name);
  // An existing mutex still yields a valid handle; the last error alone tells the two cases apart,
  // so it is read straight after the call.
  DWORD code = GetLastError();
  if (h && code == ERROR_ALREADY_EXISTS) return InstanceLock::kHeldElsewhere;
  return h ? InstanceLock::kAcquired : InstanceLock::kFailed;
}

bool RaiseWindow(std::string_view title) {
  HWND w = FindWindowW(nullptr, wide(title).c_str());
  if (!w) return false;
  // Bringing a minimized window to the front does not open it up, so it is restored first.
  if (IsIconic(w)) ShowWindow(w, SW_RESTORE);
  SetForegroundWindow(w);
  return true;
}

void ShowError(std::string_view text) {
  MessageBoxW(nullptr, wide(text).c_str(), L"ZARN", MB_ICONERROR);
}

// The function is looked up at run time because older Windows versions lack it, and linking to it
// directly would keep the program from starting there.
void SetDpiAware() {
  using SetContext = BOOL(WINAPI*)(HANDLE);
  HMODULE user = GetModuleHandleW(L"user32.dll");
  if (!user) return;
  auto fn = reinterpret_cast<SetContext>(reinterpret_cast<void*>(GetProcAddress(user, "SetProcessDpiAwarenessContext")));
  if (fn) fn(reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-4)));  // per monitor, version 2
}

void WaitForInterrupt() {
  SetConsoleCtrlHandler(onConsoleStop, TRUE);
  WaitForSingleObject(stopEvent(), INFINITE);
}

// Sockets and files have no per-process count to run out of here.
std::optional<std::uint64_t> OpenFileLimit() { return std::nullopt; }

bool SetOpenFileLimit(std::uint64_t) { return false; }

void Interrupt() { SetEvent(stopEvent()); }

Status OpenFolder(const std::string& folder) {
  // The folder is quoted as one argument; a folder name cannot hold a quote.
  std::wstring arg = L"\"" + wide(folder) + L"\"";
  // ShellExecuteW returns a number in the form of a handle; above 32 means success.
  auto rc = reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open", L"explorer.exe", arg.c_str(), nullptr, SW_SHOWNORMAL));
  if (rc <= 32) return Unexpected(Fail("explorer.exe: " + systemMessage(GetLastError())));
  return {};
}

namespace {

// One argument as the C runtime's command-line splitting reads it back:
// quoted when it holds a blank or a quote, backslashes doubled before a quote.
void appendArgument(std::wstring& line, const std::wstring& arg) {
  if (!line.empty()) line += L' ';
  // An empty argument goes on to the quoted form and becomes "", or it would vanish from the list.
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += arg;
    return;
  }
  line += L'"';
  std::size_t backslashes = 0;
  // Backslashes are held back until the next character shows whether they need doubling; before a
  // plain character they go out as they came.
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Two for each held backslash, plus one to escape the quote: a\"b has one before the quote, so
    // three are written, giving "a\\\"b".
    if (c == L'"') backslashes = backslashes * 2 + 1;
    line.append(backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, L'\\');
  line += L'"';
}

std::string environment(const wchar_t* name) {
  wchar_t buf[32768];
  DWORD n = GetEnvironmentVariableW(name, buf, 32768);
  return n > 0 && n < 32768 ? utf8(std::wstring_view(buf, n)) : std::string();
}

}  // namespace

Status StartProgram(const std::string& program, const std::vector<std::string>& args) {
  std::wstring line;
  appendArgument(line, wide(program));
  for (const std::string& a : args) appendArgument(line, wide(a));
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  // The program's own path is given apart from the line, so that nothing in
  // the arguments can change which program starts.
  const bool named = program.find_first_of("\\/") != std::string::npos;
  // For a bare name null is passed, and Windows searches for the first word of the line.
  // CreateProcessW may write into the line, so it gets a local, writable string.
  if (!CreateProcessW(named ? wide(program).c_str() : nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &si, &pi))
    return Unexpected(Fail(program + ": " + systemMessage(GetLastError())));
  // Closing the handles does not end the new process; nothing here waits for it.
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return {};
}

std::string AppWindowBrowser() {
  for (const wchar_t* root : {L"ProgramFiles(x86)", L"ProgramFiles"}) {
    std::string folder = environment(root);
    if (folder.empty()) continue;
    std::string edge = folder + "\\Microsoft\\Edge\\Application\\msedge.exe";
    std::error_code ec;
    if (std::filesystem::is_regular_file(std::filesystem::path(wide(edge)), ec)) return edge;
  }
  return {};
}

std::string AppWindowProfile() {
  std::string local = CacheDir();
  // An empty folder stays empty, or the path would begin at the root of the current drive.
  return local.empty() ? std::string() : local + "\\ZARN\\EdgeApp";
}

Status OpenInBrowser(const std::string& url) {
  auto rc = reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open", wide(url).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  if (rc <= 32) return Unexpected(Fail("the browser could not be opened: " + systemMessage(GetLastError())));
  return {};
}

bool WakeInstance(std::uint32_t, const std::string&) { return false; }

void OnWake(std::function<void()>) {}

// A new log takes the permissions of its folder.
std::FILE* OpenAppend(const std::string& path, Access) { return _wfopen(wide(path).c_str(), L"ab"); }

// Lists the calling thread's stack, innermost frame first, at most 62 lines. The DbgHelp functions
// are not thread-safe, so the lock covers both the one-time SymInitialize and the lookups.
std::string StackTrace() {
  static std::mutex mu;
  std::lock_guard lock(mu);
  HANDLE process = GetCurrentProcess();
  static bool ready = SymInitialize(process, nullptr, TRUE);
  void* frames[62];
  USHORT n = CaptureStackBackTrace(0, 62, frames, nullptr);
  std::string out;
  // SYMBOL_INFO ends in a one-character name array; the extra 256 bytes hold longer names, and
  // MaxNameLen must stay within them.
  alignas(SYMBOL_INFO) char buf[sizeof(SYMBOL_INFO) + 256];
  for (USHORT i = 0; i < n; ++i) {
    char line[400];
    auto* sym = reinterpret_cast<SYMBOL_INFO*>(buf);
    sym->SizeOfStruct = sizeof(SYMBOL_INFO);
    sym->MaxNameLen = 255;
    DWORD64 addr = reinterpret_cast<DWORD64>(frames[i]);
    // Address 0x1040 in a function at 0x1000 prints as its name and +0x40; without a symbol the
    // bare address remains.
    if (ready && SymFromAddr(process, addr, nullptr, sym))
      std::snprintf(line, sizeof line, "%s+0x%llx\n", sym->Name, static_cast<unsigned long long>(addr - sym->Address));
    else
      std::snprintf(line, sizeof line, "0x%llx\n", static_cast<unsigned long long>(addr));
    out += line;
  }
  return out;
}

// Links are followed, so two paths to one file give equal results. Access 0 asks for no right to
// the contents, and BACKUP_SEMANTICS lets a folder be opened.
std::optional<FileID> FileIdentity(const std::string& path) {
  HANDLE h = CreateFileW(wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info;
  BOOL ok = GetFileInformationByHandle(h, &info);
  CloseHandle(h);
  if (!ok) return std::nullopt;
  return FileID{info.dwVolumeSerialNumber, (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

std::optional<std::uint32_t> ReadAttributes(const std::string& path) {
  DWORD a = GetFileAttributesW(wide(path).c_str());
  if (a == INVALID_FILE_ATTRIBUTES) return std::nullopt;
  return static_cast<std::uint32_t>(a);
}

Status WriteAttributes(const std::string& path, std::uint32_t attributes) {
  if (!SetFileAttributesW(wide(path).c_str(), attributes))
    return Unexpected(fileError("set attributes of", path, GetLastError()));
  return {};
}

namespace {

// Make it after the INVALID_HANDLE_VALUE test. In a return statement the error is built first, so
// GetLastError is read before the handle closes.
struct HandleCloser {
  HANDLE h;
  ~HandleCloser() { CloseHandle(h); }
};

// "256 MiB" for a whole number of mebibytes, else the bytes.
std::string sizeText(std::uint64_t bytes) {
  if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  return std::to_string(bytes) + " bytes";
}

Error tooLarge(const std::string& path, std::uint64_t maxBytes) {
  return Fail("read " + path + ": the file is too large (more than " + sizeText(maxBytes) + ")");
}

}  // namespace

Result<std::string> ReadFile(const std::string& path, std::uint64_t maxBytes) {
  HANDLE h = CreateFileW(wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return Unexpected(fileError("open", path, GetLastError()));
  HandleCloser closer{h};
  // A pipe or a device (CON, COM1, ...) is refused before anything is read.
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileType(h) != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return Unexpected(Fail("read " + path + ": not a regular file"));
  LARGE_INTEGER size;
  if (!GetFileSizeEx(h, &size)) return Unexpected(fileError("read", path, GetLastError()));
  if (size.QuadPart < 0 || static_cast<std::uint64_t>(size.QuadPart) > maxBytes)
    return Unexpected(tooLarge(path, maxBytes));
  std::string out;
  out.reserve(static_cast<std::size_t>(size.QuadPart));
  // The size is only what the file held a moment ago: the reading itself
  // stops one byte past the bound.
  char buf[65536];
  for (;;) {
    // The check below keeps out within maxBytes, so this cannot wrap. With a bound of 100000 the
    // first full read takes 65536, room is then 34464 and the next asks for 34465. If that extra
    // byte arrives the file is over the bound; exactly 100000 bytes pass.
    std::uint64_t room = maxBytes - out.size();
    DWORD want = room >= sizeof buf ? static_cast<DWORD>(sizeof buf) : static_cast<DWORD>(room) + 1;
    DWORD n = 0;
    // The leading :: picks the Windows function; the bare name would mean this one.
    if (!::ReadFile(h, buf, want, &n, nullptr)) return Unexpected(fileError("read", path, GetLastError()));
    if (n == 0) break;
    out.append(buf, n);
    if (out.size() > maxBytes) return Unexpected(tooLarge(path, maxBytes));
  }
  return out;
}

Status WriteFileSync(const std::string& path, std::string_view bytes, Access) {
  return writeWith(path, bytes, CREATE_ALWAYS);
}

Status CreateFileExclusive(const std::string& path, std::string_view bytes, Access) {
  // CREATE_NEW fails on any name that is taken, a link's included.
  Status s = writeWith(path, bytes, CREATE_NEW);
  // Clears away what a failed write left. With kExists the file was there before the call and must
  // stay.
  if (!s && !s.error().Is(ErrorKind::kExists)) DeleteFileW(wide(path).c_str());
  return s;
}

// Sets the access and write times and leaves the creation time alone. OPEN_REPARSE_POINT applies
// them to a link itself, not its target; BACKUP_SEMANTICS admits folders.
Status SetFileTimes(const std::string& path, std::chrono::system_clock::time_point modified) {
  HANDLE h = CreateFileW(wide(path).c_str(), FILE_WRITE_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return Unexpected(fileError("set the times of", path, GetLastError()));
  HandleCloser closer{h};
  // FILETIME counts 100-nanosecond steps from 1601-01-01.
  constexpr std::int64_t kFrom1601 = 116444736000000000;
  // One second past the 1970 epoch is 10000000 steps, which gives 116444736010000000.
  auto steps = std::chrono::duration_cast<std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>>(
                   modified.time_since_epoch())
                   .count() +
               kFrom1601;
  ULARGE_INTEGER u;
  u.QuadPart = static_cast<ULONGLONG>(steps);
  FILETIME ft{u.LowPart, u.HighPart};
  if (!SetFileTime(h, nullptr, &ft, &ft)) return Unexpected(fileError("set the times of", path, GetLastError()));
  return {};
}

// Write-through holds the call back until the move is on disk. Copying is not allowed by the
// flags, so a file cannot be moved to another volume this way.
Status RenameReplace(const std::string& from, const std::string& to) {
  if (!MoveFileExW(wide(from).c_str(), wide(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return Unexpected(fileError("rename", from, GetLastError()));
  return {};
}

Status RenameNew(const std::string& from, const std::string& to) {
  // Without MOVEFILE_REPLACE_EXISTING a taken name fails with ERROR_ALREADY_EXISTS.
  if (!MoveFileExW(wide(from).c_str(), wide(to).c_str(), MOVEFILE_WRITE_THROUGH))
    return Unexpected(fileError("rename " + from + " to", to, GetLastError()));
  return {};
}

Status CreateFolders(const std::string& path, Access) {
  std::error_code ec;
  std::filesystem::path p(wide(path));
  if (std::filesystem::is_directory(p, ec)) return {};
  std::filesystem::create_directories(p, ec);
  if (ec) return Unexpected(Fail("mkdir " + path + ": " + ec.message()));
  return {};
}

// Files and folders take the permissions of the user's own folders.
Status MakePrivate(const std::string&) { return {}; }

Status SyncFile(const std::string& path) {
  // FlushFileBuffers needs a handle with write access, though nothing is written here.
  HANDLE h = CreateFileW(wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return Unexpected(fileError("sync", path, GetLastError()));
  BOOL ok = FlushFileBuffers(h);
  DWORD code = GetLastError();
  CloseHandle(h);
  if (!ok) return Unexpected(fileError("sync", path, code));
  return {};
}

// Folder entries reach the disk with the renames themselves (write-through);
// Windows offers no flush of a folder.
Status SyncFolder(const std::string&) { return {}; }

}  // namespace zarn::platform
