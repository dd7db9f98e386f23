// Plants, profiles and formula models: the numbered slots of the data, how
// they are filled, named, selected, copied and freed, and the plant in use
// with its own settings.
//
// Every operation expects a repaired Data (see Ensure) and leaves one that
// Ensure would not change. Refusals are message errors (ErrorKind::kMessage)
// whose text is meant for the user; they leave the data unchanged.
#ifndef ZARN_MODEL_PLANTS_H_
#define ZARN_MODEL_PLANTS_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "model/data.h"

namespace zarn::model {

// The plant in use. Precondition: 1 <= d.CurrentPlant <= number of plants,
// which holds for every repaired Data.
Plant& PlantInUse(Data& d);
// The plant in use, or an empty plant when CurrentPlant is out of range.
const Plant& PlantInUse(const Data& d);

// The plant in slot n (from 1), or nullptr when there is none. The plant in
// use is PlantOf(d, d.CurrentPlant).
const Plant* PlantOf(const Data& d, std::int64_t n);

// The formula model with this slot in plant n (from 1), or nullptr.
Model* ModelOf(Data& d, std::int64_t plant, std::int64_t slot);
const Model* ModelOf(const Data& d, std::int64_t plant, std::int64_t slot);

// The own settings of the plant in use, created empty when it has none (same
// precondition as PlantInUse).
PlantSettings& Own(Data& d);
// The own settings of the plant in use, or empty settings when there are none.
const PlantSettings& Own(const Data& d);

// The nutrient values of the active profile; an empty table when
// ActiveProfile is out of range.
const Matrix& ActiveValues(const Data& d);

// Plants (slots from 1).

// The first slot whose plant has a blank name, or the number of plants + 1.
std::int64_t FreePlantSlot(const Data& d);

// The number of plants with a name.
std::int64_t CountPlants(const Data& d);

// Makes the named plant in slot the plant in use; its profile becomes the
// active one (the active profile is kept when the plant's is not usable).
// Fails with "Please add the plant first" when the slot holds no named plant.
[[nodiscard]] Status SelectPlant(Data& d, std::int64_t slot);

// Names the plant in slot (1 ... plants + 1) with the trimmed name. A name for
// a free slot other than the plant in use makes a fresh plant there (new id,
// the currency of the plant in use); slot plants + 1 with an empty name does
// nothing. Fails with "Please select a plant" for another slot and with "Plant
// name can not be empty" when a named plant would lose its name.
[[nodiscard]] Status RenamePlant(Data& d, std::int64_t slot, std::string_view name);

// Frees the slot of a named plant other than the plant in use: a fresh plant
// takes it, and trailing free slots beyond 5 are removed. Fails with "The
// plant in use can not be deleted" or "Please select a plant".
[[nodiscard]] Status DeletePlant(Data& d, std::int64_t slot);

// Profiles (slots from 1).

// The first slot whose profile has a blank name, or the number of profiles + 1.
std::int64_t FreeProfileSlot(const Data& d);

// The number of profiles with a name.
std::int64_t CountProfiles(const Data& d);

// Makes the named profile in slot the active one and the profile of the plant
// in use. Fails with "Please add the profile first".
[[nodiscard]] Status SelectProfile(Data& d, std::int64_t slot);

// The trimmed names, in slot order, of the named plants other than the plant
// in use whose profile is slot.
std::vector<std::string> ProfileUsers(const Data& d, std::int64_t slot);

// Names the profile in slot (1 ... profiles + 1) with the trimmed name; slot
// profiles + 1 with an empty name does nothing. Fails with "Please select a
// profile" for another slot and "Profile name can not be empty" when a named
// profile would lose its name.
[[nodiscard]] Status RenameProfile(Data& d, std::int64_t slot, std::string_view name);

// Replaces the values of the profile in slot (1 ... profiles + 1, not the
// active one) with a copy of the active profile's; a target without a name is
// named "Copied Profile". Fails with "Please select another profile" or
// "Please select a profile".
[[nodiscard]] Status PasteProfile(Data& d, std::int64_t slot);

// Frees a named profile that no plant uses: name and values are emptied, and
// trailing free slots beyond 5 that no plant points at are removed. Free
// plant slots that pointed at it take the active profile. Fails with "The
// profile in use can not be deleted", "Please select a profile" or "This
// profile is in use in the plant %s.\nPlease select another profile for that
// plant first" (the users' names joined by ", ").
[[nodiscard]] Status DeleteProfile(Data& d, std::int64_t slot);

// Formula models of a plant (keyed by slot, 1 or more).

// The number of models with a name.
std::int64_t CountModels(const Plant& p);

// Sets name and code of the model in slot, creating it when missing; a model
// left holding nothing is removed. Slots below 1 are ignored.
void SetModelName(Plant& p, std::int64_t slot, std::string_view name, std::string_view code);

// Copies the named model in slot into the smallest free slot under the name
// "<name> COPY" (or "<name> COPY 2", 3 ... when taken), without its saved
// ration, current ration and share. Returns the new slot; fails with "Please
// select a formula model".
[[nodiscard]] Result<std::int64_t> CopyModel(Plant& p, std::int64_t slot);

// Removes the model in slot, if any.
void DeleteModel(Plant& p, std::int64_t slot);

// Sets the selling rate of the model in slot (no value clears it; a value
// that is not finite is ignored). With stamp and a value, the rate date
// becomes today (05-Mar-2024). Creates the model when missing and removes it
// when it is left holding nothing. Slots below 1 are ignored.
void SetRate(Plant& p, std::int64_t slot, Number rate, bool stamp);

// Used within the data store.

// The slot must be 1 ... profiles + 1 ("Please select a profile"); the slot
// one past the end is appended as an empty profile.
[[nodiscard]] Status ensureProfileSlot(Data& d, std::int64_t slot);

// "<base> COPY", or "<base> COPY 2", 3, ... : the first that taken() refuses.
template <class Taken>
std::string copyName(std::string_view base, Taken taken) {
  std::string name = std::string(base) + " COPY";
  for (int n = 2; taken(name); ++n) name = std::string(base) + " COPY " + std::to_string(n);
  return name;
}

}  // namespace zarn::model

#endif  // ZARN_MODEL_PLANTS_H_
