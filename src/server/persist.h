// Persistence of the data file: reading, the safe write, changes made by other
// devices, and the kept copies. Implementation details of the server module;
// everything here runs with the application lock held unless it says so.
#ifndef ZARN_SERVER_PERSIST_H_
#define ZARN_SERVER_PERSIST_H_

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "model/data.h"
#include "server/app.h"
#include "store/data_file.h"
#include "store/files.h"

namespace zarn::server {

// readDataFile; for a shared data file that is missing, tries again for up to
// 3 seconds (another device may be writing it).
[[nodiscard]] Result<store::ReadResult> readData(App& app, const std::string& path);

// The first read of the data file. When the data file is missing but a whole
// earlier version survives beside it (a temporary file of an unfinished save,
// or the ".bak"), that version is put back and the user is told.
[[nodiscard]] Status load(App& app);

// Writes the data when it differs from the file. Keeps another device's newer
// version as a copy first; refuses to overwrite a newer format version.
[[nodiscard]] Status save(App& app);

// True when the data file already holds what the data would encode to.
bool unchanged(App& app);

// The bytes of the data file when another process changed it; nothing when
// it is the same.
[[nodiscard]] Result<std::optional<std::string>> changedOnDisk(App& app);

// Re-reads a data file that another device changed (before each request).
void refresh(App& app);

// Keeps another device's version of the data file before it is overwritten.
// Answers the path to which the data file itself was moved, or empty.
[[nodiscard]] Result<std::string> keepOtherDevice(App& app);

// The last resort when the final save fails: the data as a not-saved copy.
void keepUnsaved(App& app);

// Switches to another data file.
[[nodiscard]] Status reopen(App& app, const std::string& path, bool fixed, bool mustExist);

// Places the feed-store and backup folders beside the data file's folder.
void setFolders(App& app);

// A numbered copy of the data file's bytes in the backup folder, named
// prefix + " " + time stamp; empty when there is no data file.
[[nodiscard]] Result<std::string> backupCopy(App& app, const std::string& prefix);

// Captures the current ZARN FOLDER choice; the callback restores it.
std::function<void()> keepChoice(App& app);

// The folder callbacks exist and the path's ZARN folder is not this device's
// own place.
bool sharedPath(const App& app, const std::string& path);
bool sharedData(const App& app);

// The backup folder when it names an existing folder, else the data file's.
std::string backupFolder(const App& app);

}  // namespace zarn::server

#endif  // ZARN_SERVER_PERSIST_H_
