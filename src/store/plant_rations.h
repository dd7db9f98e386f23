// Saved rations of plants: when a plant's slot is reused, when a plant is
// deleted and at the default reset, its saved rations are moved out of the
// Feed Store into a folder of their own, so that they never show under
// another plant.
#ifndef ZARN_STORE_PLANT_RATIONS_H_
#define ZARN_STORE_PLANT_RATIONS_H_

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "model/data.h"

namespace zarn::store {

// What a move of saved rations did.
struct RationsMove {
  std::string Folder;  // base name of the folder they went into; empty when none was moved
  int Moved = 0;
  int Left = 0;  // matching files still in the Feed Store afterwards
};

// Moves the saved rations directly in feedStore whose plant (plantOfFile of
// the name, a cloud placeholder read as the name it stands for) the test
// accepts into a new folder feedStore/folderName (numbered when that name is
// taken). Files and placeholders are moved as they are; three-part names and
// other files without a plant never are. When nothing was moved the new
// folder is removed again and Folder is empty. A file that cannot be moved is
// logged and counted in Left; so are all of them when no folder can be made.
// Fails only when the Feed Store cannot be read.
[[nodiscard]] Result<RationsMove> movePlantRations(const std::string& feedStore,
                                                   const std::function<bool(std::int64_t)>& which,
                                                   const std::string& folderName);

// Creates the folder parent/name (rwxr-xr-x at most, the parent must exist),
// or when that name is taken the first free of "name (2)" ... "name (999)".
// Answers its path. Any failure other than a taken name is returned at once;
// when all names are taken: "no free folder name".
[[nodiscard]] Result<std::string> newFolder(const std::string& parent, const std::string& name);

// The text made fit to be part of a folder name: control characters and
// < > : " / \ | ? * become blanks, runs of white space one blank, at most 40
// characters, no blanks or dots at either end. May be empty.
std::string folderSafe(std::string_view text);

// True when naming slot with name adds a new plant: the name is not blank and
// the slot is one past the last plant, or holds a plant with a blank name that
// is not the plant in use.
bool newPlantSlot(const model::Data& d, std::int64_t slot, std::string_view name);

// Before a new plant is added in slot: moves the saved rations that an
// earlier plant of that number left in the Feed Store into the folder
// "Earlier plant <slot> - <today>". Answers the note for the user (empty when
// there was nothing to move). Refuses (a message for the user) when the Feed
// Store folder is not set, cannot be read, or some of those rations could not
// be moved; the plant must not be added then.
[[nodiscard]] Result<std::string> clearPlantSlot(const model::Data& d, std::int64_t slot);

// After the plant of slot, named name, was deleted: moves its saved rations
// into "Deleted plant - <name> - <today>". Answers the note for the user
// (empty when there was nothing to say); never fails.
std::string moveDeletedRations(const model::Data& d, std::int64_t slot, const std::string& name);

// At the default reset: moves every saved ration with a plant out of the
// Feed Store folder used before the reset and the one used after it (once
// when they are the same) into "Default Reset - <today>". Answers the note
// for the user, possibly empty.
std::string moveResetRations(const std::string& before, const std::string& after);

}  // namespace zarn::store

#endif  // ZARN_STORE_PLANT_RATIONS_H_
