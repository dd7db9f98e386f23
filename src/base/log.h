// The process-wide log: one text file, or the standard error stream.
#ifndef ZARN_BASE_LOG_H_
#define ZARN_BASE_LOG_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zarn {

// Before "ZARN.log" would grow beyond this size it becomes "ZARN.log.1"
// (replacing the one before) and a new "ZARN.log" is begun.
inline constexpr std::uintmax_t kLogFileBytes = 4u << 20;

// Bounds of one logged message: each of its lines is cut to at most
// kLogLineBytes bytes, and lines after the first kLogLines are left out.
inline constexpr std::size_t kLogLineBytes = 500;
inline constexpr std::size_t kLogLines = 80;

// Points the log at "ZARN.log" in the folder, appending to it and creating it
// when missing (the owner's alone: it names the user's files). When the file cannot be opened, lines go to stderr and the
// function returns false.
bool SetupLog(const std::string& folder);

// Appends one line: the local date (year/month/day), the time
// (hours:minutes:seconds), a blank and the message. Safe from any thread.
void Log(std::string_view message);

// The line Log would write for the message at the given moment, without the
// line feed. A line of the message longer than kLogLineBytes is cut at the
// last whole UTF-8 character that fits and ends in "… (<n> bytes)", n being
// its length before the cut; lines beyond kLogLines give way to one line
// "… (<n> more lines)".
std::string LogLine(std::string_view message, int year, int month, int day, int hour, int minute,
                    int second);

}  // namespace zarn

#endif  // ZARN_BASE_LOG_H_
