#include "base/log.h"

#include <cstdio>
#include <mutex>

#include "base/path.h"
#include "platform/platform.h"

namespace zarn {

namespace {

std::mutex logMu;
std::FILE* logFile = nullptr;

}  // namespace

bool SetupLog(const std::string& folder) {
  std::string path = Utf8(FsPath(folder) / "ZARN.log");
  std::FILE* f = platform::OpenAppend(path);
  std::lock_guard lock(logMu);
  if (logFile) std::fclose(logFile);
  logFile = f;
  return f != nullptr;
}

std::string LogLine(std::string_view message, int year, int month, int day, int hour, int minute,
                    int second) {
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04d/%02d/%02d %02d:%02d:%02d ", year, month, day, hour,
                minute, second);
  std::string line(stamp);
  line.append(message);
  // A message that ends in a line feed (such as a logged stack) gets no second one.
  if (!line.empty() && line.back() == '\n') line.pop_back();
  return line;
}

void Log(std::string_view message) {
  platform::LocalTime t = platform::Now();
  std::string line = LogLine(message, t.Year, t.Month, t.Day, t.Hour, t.Minute, t.Second);
  line += '\n';
  std::lock_guard lock(logMu);
  std::FILE* out = logFile ? logFile : stderr;
  std::fwrite(line.data(), 1, line.size(), out);
  std::fflush(out);
}

}  // namespace zarn
