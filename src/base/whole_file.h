// Files written whole: a kill, a crash or a full disk leaves the file as it
// was or the new one, never a part of it under its name.
#ifndef ZARN_BASE_WHOLE_FILE_H_
#define ZARN_BASE_WHOLE_FILE_H_

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "platform/platform.h"

namespace zarn {

// Whether a file written whole may take the place of one that is there.
enum class Replace { kAllow, kNever };

// How old a temporary file of a write must be before it counts as left by a
// write that did not finish. A write in progress, in this process or in
// another on the same folder, renews its file's time as it goes and renames
// it seconds later.
inline constexpr std::chrono::seconds kStaleWrite = std::chrono::hours(1);

// Writes the bytes to a new temporary file ".zarn-<random>.tmp" in path's
// folder (created exclusively, never through a link), flushes it and renames
// it to path. With Replace::kNever a file that has that name is left alone
// and the call fails with ErrorKind::kExists. A failed call leaves no
// temporary file. Afterwards the temporary files of writes that did not
// finish, kStaleWrite old, are removed from the folder.
[[nodiscard]] Status WriteWhole(const std::string& path, std::string_view bytes, platform::Access access,
                                Replace replace);

// True for the name of a temporary file of WriteWhole (and of the ration saves
// of earlier versions, ".zarn-ration-<random>.tmp").
bool IsWholeWriteTemporary(std::string_view name);

// Removes the temporary files of whole writes in the folder that were last
// changed at least minAge ago; links and folders of such names are left.
// Answers the paths removed.
std::vector<std::string> RemoveStaleWrites(const std::string& folder, std::chrono::seconds minAge = kStaleWrite);

}  // namespace zarn

#endif  // ZARN_BASE_WHOLE_FILE_H_
