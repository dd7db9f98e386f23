// Profile workbooks: the active profile written to a one-sheet workbook in the
// Feed Store, and a profile read back from any workbook of the Feed Store (a
// row of nutrient names, a range of ingredient names and the values below the
// nutrient row) to replace the ingredient names, the nutrient names and the
// values of the active profile.
#ifndef ZARN_STORE_PROFILE_BOOK_H_
#define ZARN_STORE_PROFILE_BOOK_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "model/data.h"
#include "platform/platform.h"
#include "xlsx/book.h"
#include "xlsx/cells.h"
#include "xlsx/reader.h"

namespace zarn::store {

// Where to read a profile: a workbook of the Feed Store by its file name, the
// sheet, the row of nutrient names and the range of ingredient names
// ("C7:AC7", "B8:B50").
struct ProfileSource {
  std::string Path{};
  std::string Sheet{};
  std::string NutRange{};
  std::string IngRange{};
};

// What a read of a profile sheet yields.
struct ProfileImport {
  std::vector<std::string> Names{};  // ingredient names in range order, trailing empty ones dropped
  model::Dict<std::string> Nuts{};   // nutrient code → name
  model::Matrix Values{};            // ingredient number → nutrient code → value
  std::int64_t AA = 0;               // the number of amino-acid columns
  model::Dict<std::int64_t> Cols{};  // nutrient code → column of the sheet, for the named nutrients
};

// The first and last nutrient codes kept for amino acids.
inline constexpr std::int64_t kFirstAminoCode = 18;
inline constexpr std::int64_t kLastAminoCode = 47;

// The time text of an export: "05-03-2024 02-07-09 PM".
std::string ProfileTime(const platform::LocalTime& t);

// The sheet "PROFILE" of the active profile, dated with the time text.
xlsx::BookSheet ProfileSheet(const model::Data& d, std::string_view time);

// The Feed Store folder of the settings, trimmed; the messages "Please Select
// a Feed Store Folder from Home Menu First" when it is blank and "Feed Store
// Folder is Moved or Deleted" when it is not an existing folder.
[[nodiscard]] Result<std::string> ProfileFolder(const std::string& feedStore);

// Writes the active profile into folder as "PROFILE <time>.xlsx", or
// "PROFILE <time> (2).xlsx", (3), … when that name is taken; returns the path
// of the file. The writer's errors come back unchanged.
[[nodiscard]] Result<std::string> ExportProfile(const model::Data& d, const std::string& folder,
                                                const platform::LocalTime& now);

// The sheet names, in workbook order, of the workbook at path: a full path
// (any folder; the Feed Store is then not needed), or the name of a file in
// the Feed Store folder feedStore. Messages: "Please Select an Excel File
// First" for a blank path, the messages of ProfileFolder for a name, and "The
// file could not be opened: …" for a relative path with folder parts or a
// workbook that does not open.
[[nodiscard]] Result<std::vector<std::string>> ProfileSheets(const std::string& feedStore, std::string_view path);

// Reads a profile as ProfileSheets opens its workbook. Refusals are messages,
// checked in the order of the fields of the source, then the ranges, the
// workbook, the sheet, and DM, ME and CP in the nutrient row.
[[nodiscard]] Result<ProfileImport> ReadProfile(const std::string& feedStore, const ProfileSource& src);

// Reads a profile from a sheet: nutrient names in the first row of nut, the
// ingredient names of ing. The work is bounded by the cells the sheet holds,
// whatever the size of the ranges. Refuses a nutrient row without "DM", "ME"
// or "CP" (exactly so written) with its message.
[[nodiscard]] Result<ProfileImport> ProfileFromSheet(const xlsx::Sheet& s, xlsx::CellRange nut, xlsx::CellRange ing);

// The number of names that are not empty.
std::int64_t CountNames(const ProfileImport& p);

// Replaces the ingredient names (codes beyond the imported names lose their
// names), the nutrient names and the values of the active profile with the
// import, growing the lists only as far as the imported names need, then
// repairs the data. Units, categories and the other fields stay.
void ApplyProfile(model::Data& d, const ProfileImport& p);

}  // namespace zarn::store

#endif  // ZARN_STORE_PROFILE_BOOK_H_
