// File operations of the store: new files under free numbered names, renames
// that wait out a passing lock, and the local time stamps of file names.
#ifndef ZARN_STORE_FILES_H_
#define ZARN_STORE_FILES_H_

#include <string>
#include <string_view>

#include "base/error.h"
#include "platform/platform.h"

namespace zarn::store {

// The n-th name for a new file: "name.ext", then "name (2).ext", ...
std::string numbered(const std::string& name, int n, const std::string& ext);

// Moves source into folder under name + ext, or the first free numbered name.
[[nodiscard]] Result<std::string> moveNew(const std::string& source, const std::string& folder,
                                          const std::string& name, const std::string& ext);

// Writes folder/name + ext whole with the bytes (WriteWhole), or the first
// free numbered name ("name (2).ext", ...); never overwrites.
[[nodiscard]] Result<std::string> writeNew(const std::string& folder, const std::string& name,
                                           const std::string& ext, std::string_view bytes, platform::Access access);

// Renames, retried up to 14 times 150 ms apart; a missing source fails at once.
[[nodiscard]] Status renameRetry(const std::string& from, const std::string& to);

// The local date and time as dd-mm-yyyy HH?MM?SS, with timeSep between the
// parts of the time ("-" in file names, ":" where people read it).
std::string localStamp(char timeSep);

// A time stamp for file names: dd-mm-yyyy HH-MM-SS.
inline std::string fileStamp() { return localStamp('-'); }

// Today's local date as dd-mm-yyyy.
std::string today();

}  // namespace zarn::store

#endif  // ZARN_STORE_FILES_H_
