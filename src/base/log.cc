#include "base/log.h"

#include <cstdio>
#include <filesystem>
#include <mutex>

#include "base/path.h"
#include "platform/platform.h"

namespace zarn {

namespace {

constexpr std::string_view kEllipsis = "\xe2\x80\xa6";

std::mutex logMu;
std::FILE* logFile = nullptr;
std::string logPath;
std::uintmax_t logSize = 0;  // bytes in the file as this process knows it

std::uintmax_t sizeOf(const std::string& path) {
  std::error_code ec;
  auto n = std::filesystem::file_size(FsPath(path), ec);
  return ec ? 0 : n;
}

// One line of a message, cut to the bound without splitting a character.
void appendBounded(std::string& out, std::string_view line) {
  if (line.size() <= kLogLineBytes) {
    out.append(line);
    return;
  }
  // A character takes at most four bytes, so at most three are given back;
  // text that is not UTF-8 is cut where it is.
  std::size_t cut = kLogLineBytes;
  for (int back = 0; back < 3 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80; ++back) --cut;
  out.append(line.substr(0, cut));
  out.append(kEllipsis);
  out.append(" (" + std::to_string(line.size()) + " bytes)");
}

// Called with logMu held, before a line that would take the file past its
// bound. Another process may hold the file open too (on Windows the rename
// then fails); the file is then left to grow for another round.
void rotate() {
  std::fclose(logFile);
  (void)platform::RenameReplace(logPath, logPath + ".1");
  logFile = platform::OpenAppend(logPath, platform::Access::kPrivate);
  logSize = 0;
}

}  // namespace

bool SetupLog(const std::string& folder) {
  std::string path = Utf8(FsPath(folder) / "ZARN.log");
  std::FILE* f = platform::OpenAppend(path, platform::Access::kPrivate);
  std::lock_guard lock(logMu);
  if (logFile) std::fclose(logFile);
  logFile = f;
  logPath = path;
  logSize = f ? sizeOf(path) : 0;
  return f != nullptr;
}

std::string LogLine(std::string_view message, int year, int month, int day, int hour, int minute,
                    int second) {
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04d/%02d/%02d %02d:%02d:%02d ", year, month, day, hour,
                minute, second);
  std::string line(stamp);
  // A message that ends in a line feed (such as a logged stack) gets no second one.
  if (message.ends_with('\n')) message.remove_suffix(1);
  // Text from outside (a request, a file) can be of any length; a line of the
  // log stays short enough to read, and a logged call stack keeps its frames.
  std::size_t lines = 0;
  for (;;) {
    std::size_t end = message.find('\n');
    if (lines == kLogLines) {
      std::size_t more = 1;
      for (char c : message) more += c == '\n';
      line += '\n';
      line.append(kEllipsis);
      line.append(" (" + std::to_string(more) + " more lines)");
      break;
    }
    if (lines > 0) line += '\n';
    appendBounded(line, message.substr(0, end));
    ++lines;
    if (end == std::string_view::npos) break;
    message.remove_prefix(end + 1);
  }
  return line;
}

void Log(std::string_view message) {
  platform::LocalTime t = platform::Now();
  std::string line = LogLine(message, t.Year, t.Month, t.Day, t.Hour, t.Minute, t.Second);
  line += '\n';
  std::lock_guard lock(logMu);
  if (logFile && logSize > 0 && logSize + line.size() > kLogFileBytes) rotate();
  std::FILE* out = logFile ? logFile : stderr;
  std::fwrite(line.data(), 1, line.size(), out);
  std::fflush(out);
  if (logFile) logSize += line.size();
}

}  // namespace zarn
