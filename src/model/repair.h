// Defaults of a new data set and the repair that every loaded document passes
// through, plus the small operations that create missing rows, plants and
// formula models on demand. None of them fails: each turns whatever it finds
// into a valid state.
#ifndef ZARN_MODEL_REPAIR_H_
#define ZARN_MODEL_REPAIR_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "model/data.h"

namespace zarn::model {

// A valid data set with defaults: DM, ME and CP, 5 profiles (the first named
// "ZARN Profile"), 5 plants (the first named "ZARN Plant") with 5 price lists
// each and their own settings in currency PKR / Rs.
Data New();

// The import note of a workbook that does not hold its data yet; the repair
// keeps such a data file waiting for the import.
inline constexpr std::string_view kWaitingNote =
    "This ZARN file is waiting for IMPORT DATA: it does not hold the data of the previous ZARN "
    "file yet.";

// The repair: restores the codes, keys and slot counts, the three fixed
// nutrients, the categories named by nutrients, existing dictionaries and
// category lists, per-plant settings and ids, and a consistent current plant
// and profile; sets the version to 4. A second call changes nothing.
void Ensure(Data& d);

// Back to defaults, keeping the ingredient and nutrient names, the categories
// and the settings that are not per plant (see FactoryReset in repair.cc for
// the list). Ends with Ensure.
void FactoryReset(Data& d);

// Moves the older global settings into the plants' own settings: into every
// plant when all is true (which also points every plant at activeProfile),
// else only into plants without own settings (and the currency into plants
// without one). Clears the global ones and the ingredients' FixedValue.
void SpreadSettings(Data& d, bool all);

// Appends blank nutrients until code exists and returns that nutrient. The
// code must be 4 or more; a smaller one is taken as 4.
Nutrient& EnsureNutrient(Data& d, std::int64_t code);

// Appends blank ingredients until code exists (nothing for a code below 1).
void EnsureIngredient(Data& d, std::int64_t code);

// The model of plant p with this slot, appended (and the models kept sorted
// by slot) when there is none.
Model& EnsureModel(Plant& p, std::int64_t slot);

// True when the current plant has a model whose name or code is not blank.
bool HasFormulaModel(const Data& d);

// True when the data came from an import that still waits for its own data.
bool IsWaiting(const Data& d);

// The highest ingredient code with a name that is not blank, or 0.
std::int64_t LastNamedIngredient(const Data& d);

// The highest nutrient code with a name that is not blank, or 3.
std::int64_t LastNamedNutrient(const Data& d);

// Used within the data store.

// The per-plant part of the repair: at least 5 price lists, each with its
// dictionaries, and fixModels.
void init(Plant& p);

// A fresh, empty plant: a new id, empty own settings, 5 empty price lists.
Plant newPlant();

// A new plant identifier: 16 lower-case hex digits from 8 secure random bytes,
// or "t" and the time in nanoseconds since 1970 in hex when there are none.
std::string newPlantID();

// Drops the models that hold nothing, gives models without a slot their
// position (from 1) and sorts them by slot, keeping the order of equal slots.
void fixModels(Plant& p);

// True when 1 <= slot <= number of profiles and that profile has a name.
bool profileOK(const Data& d, std::int64_t slot);

// True when the model holds something worth keeping.
bool holdsSomething(const Model& m);

}  // namespace zarn::model

#endif  // ZARN_MODEL_REPAIR_H_
