// Path rules of the store: the ZARN folder of a data file, comparing, joining
// and cleaning paths, display names and cloud placeholders.
#ifndef ZARN_STORE_PATHS_H_
#define ZARN_STORE_PATHS_H_

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace zarn::store {

// The ZARN folder of a data file: the parent of the data file's folder.
std::string FolderOf(const std::string& dataPath);

// True when both are not blank and name the same place: the cleaned paths are
// equal, equal without regard to letter case, or the same file on disk.
bool SamePath(const std::string& a, const std::string& b);

// The path of name inside folder.
std::string Join(const std::string& folder, const std::string& name);

// The path of a file of the Feed Store named by the data (a formula model's
// last saved or current ration), or nothing when the name is not a plain
// file name: empty, "." or "..", or holding a folder separator (either
// slash), a drive or any other colon. The data file can be edited by hand or
// imported, so such a name must not reach a file outside the folder.
std::optional<std::string> StoreFile(const std::string& folder, std::string_view name);

// The lexically cleaned form of a path (no "." or "..", no repeated or
// trailing separators).
std::string Clean(const std::string& path);

// The display name of a folder: for a folder on a cloud drive the drive's
// label and the parts below it, otherwise its last three parts, joined with
// " › ".
std::string Display(std::string_view path);

// The name a cloud placeholder stands for. A file that the cloud client has
// not brought to this device is represented by "." + its name + ".icloud";
// for such a name this returns the name without the leading "." and the
// trailing ".icloud", and true. Any other name comes back unchanged, with
// false.
std::pair<std::string, bool> cloudName(std::string_view name);

}  // namespace zarn::store

#endif  // ZARN_STORE_PATHS_H_
