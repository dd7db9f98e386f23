// The process-wide log: one text file, or the standard error stream.
#ifndef ZARN_BASE_LOG_H_
#define ZARN_BASE_LOG_H_

#include <string>
#include <string_view>

namespace zarn {

// Points the log at "ZARN.log" in the folder, appending to it and creating it
// when missing. When the file cannot be opened, lines go to stderr and the
// function returns false.
bool SetupLog(const std::string& folder);

// Appends one line: the local date (year/month/day), the time
// (hours:minutes:seconds), a blank and the message. Safe from any thread.
void Log(std::string_view message);

// The line Log would write for the message at the given moment, without the
// line feed.
std::string LogLine(std::string_view message, int year, int month, int day, int hour, int minute,
                    int second);

}  // namespace zarn

#endif  // ZARN_BASE_LOG_H_
