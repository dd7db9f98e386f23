// The Feed Store folder as the store screens see it: the names of its
// workbooks, which of them belong to the plant in use, their filters, and the
// check of a file name that a request sends. Everything here reads file names
// only; no workbook is opened.
#ifndef ZARN_STORE_FEED_STORE_H_
#define ZARN_STORE_FEED_STORE_H_

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace zarn::store {

// The refusals of storePath.
inline constexpr std::string_view kNoRation = "Please select a ration first.";
inline constexpr std::string_view kBadRationName = "The name of the selected ration file is not valid.";

// The path of the Feed Store file a request names: folder (trailing slashes
// and backslashes removed) joined with name. A blank name is refused with
// kNoRation. So is with kBadRationName any name that could reach another
// place than a file directly in the folder on some system: one holding a
// slash, a backslash, a colon (a drive or a Windows data stream) or a control
// character, "." and "..", and one that ends in a blank or a dot (Windows
// drops those, so the name would stand for another file).
[[nodiscard]] Result<std::string> storePath(std::string_view folder, std::string_view name);

// The workbooks in the folder: the entries that are not folders whose name
// ends in ".xlsx" in any letter case, a cloud placeholder under the name it
// stands for; sorted by the upper-cased name, then by the exact name. A folder
// that cannot be read gives an empty list.
std::vector<std::string> storeListing(const std::string& folder);

// True when folder holds the file name itself or its cloud placeholder.
bool storeFileThere(const std::string& folder, const std::string& name);

// A row of the store lists: the file name and its four parts (the fourth
// with the extension).
struct StoreRow {
  std::string File{}, Name{}, Remarks{}, Date{}, Suffix{};
  std::int64_t Slot = 0;  // a ration's model slot; 0 for analyses and current rations
  bool Current = false;
};

// The row of a file name; the parts are empty unless the name has four.
StoreRow storeRow(std::string_view file);

// An empty search matches every row; otherwise the lower-cased search must
// be found in the lower-cased form of one of the four parts.
bool searchMatches(const StoreRow& row, std::string_view search);

// Equal as numbers when both texts read as numbers, else as exact texts.
bool cellEqual(std::string_view a, std::string_view b);

// 1 to 12 for "Jan" to "Dec"; 0 for any other text ("All" included).
int monthNumber(std::string_view month);

// The saved rations of plant among the listed names: four parts whose last is
// exactly "P<plant>R<slot>.xlsx" with slot above 0, the slot on, the search
// matched. Rows carry the slot; Current is left false.
std::vector<StoreRow> rationRows(const std::vector<std::string>& files, std::int64_t plant,
                                 const std::function<bool(std::int64_t)>& slotOn, std::string_view search);

// The saved analyses of plant: four parts, the last exactly "P<plant>.xlsx";
// with a month (a name "Jan" to "Dec") or a year, the date "dd-mm-yyyy ..."
// must match them (cellEqual on the month and the year's first word); then the
// search. Current is left false.
std::vector<StoreRow> analysisRows(const std::vector<std::string>& files, std::int64_t plant, std::string_view month,
                                   std::string_view year, std::string_view search);

}  // namespace zarn::store

#endif  // ZARN_STORE_FEED_STORE_H_
