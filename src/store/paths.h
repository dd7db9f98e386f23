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

// True when both are not blank and path is base or lies inside it, compared
// as written: the cleaned, lower-cased paths are equal, or the relative path
// from base to path goes down (it is neither "." nor "..", not absolute, and
// does not begin with "../" or "..\"). Links are not looked at.
bool within(const std::string& path, const std::string& base);

// True when path lies within base, or else base exists and path or one of
// the folders above it, up to the root, is the same file as base: as written,
// and again after the links on the way are followed. So a link to base, or to
// a folder inside it, counts as lying under base.
bool under(const std::string& path, const std::string& base);

// The relative path from base down to path when path lies strictly inside
// base (not base itself), taking both as written (letter case counts);
// empty otherwise.
std::string relativeInside(const std::string& path, const std::string& base);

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

// The name of the cloud placeholder of a file named name: "." + name + ".icloud".
std::string cloudPlaceholder(std::string_view name);

// True when the file at path exists, or its cloud placeholder does.
bool existsOrCloud(const std::string& path);

// True when the file at path does not exist and its cloud placeholder does:
// the cloud client has not brought it to this device yet.
bool cloudOnly(const std::string& path);

}  // namespace zarn::store

#endif  // ZARN_STORE_PATHS_H_
