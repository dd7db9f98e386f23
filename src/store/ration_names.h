// Saved rations and their plant. A saved ration's file name is
// "name»remarks»date»tag.xlsx"; the tag is "P<plant>R<slot>" for a
// formulation and "P<plant>" for an analysis.
#ifndef ZARN_STORE_RATION_NAMES_H_
#define ZARN_STORE_RATION_NAMES_H_

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace zarn::store {

// The plant and formula model slot of a formulation's tag ("P2R7", any letter
// case, a sign allowed before the numbers); nothing for another text or a
// slot below 1.
std::optional<std::pair<std::int64_t, std::int64_t>> SlotOf(std::string_view tag);

// A saved ration's file name split back into name, remarks, date and tag; a
// final ".xlsx" in any letter case is dropped first. Nothing unless there are
// exactly four parts.
std::optional<std::array<std::string, 4>> Parts(std::string_view name);

// The plant a saved ration's file (path or name) was made for, read from its
// tag written exactly ("P2R7" or "P2"); nothing when the name has no such tag.
std::optional<std::int64_t> plantOfFile(const std::string& path);

struct RationTag {
  std::string Tag;
  bool Moved = false;  // the ration was made for another plant
};

// The tag a ration gets when it is saved for the plant: an analysis "P<plant>";
// a formulation keeps its slot ("P<plant>R<slot>") from its own tag or else
// from its file's tag of the same plant; any other tag stays as it is.
RationTag rationTag(std::string_view tag, const std::string& path, std::int64_t plant, bool analysis);

}  // namespace zarn::store

#endif  // ZARN_STORE_RATION_NAMES_H_
