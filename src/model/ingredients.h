// Ingredients and nutrients: the three list orders, moving a row in the
// custom order, copying, saving and deleting rows together with every
// reference to their codes, and the selections of a plant and its formula
// models.
//
// Every operation expects a repaired Data (see Ensure) and leaves one that
// Ensure would not change. Codes outside the lists make an operation do
// nothing unless it says otherwise. Refusals meant for the user are message
// errors (ErrorKind::kMessage) and leave the data unchanged.
#ifndef ZARN_MODEL_INGREDIENTS_H_
#define ZARN_MODEL_INGREDIENTS_H_

#include <cstdint>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "model/data.h"

namespace zarn::model {

// The ingredient with this code when its name is not blank, else nullptr.
const Ingredient* NamedIngredient(const Data& d, std::int64_t code);

// The nutrient with this code when its name is not blank, else nullptr.
const Nutrient* NamedNutrient(const Data& d, std::int64_t code);

// The codes of the named ingredients in display order: IngredientOrder
// without its blank rows.
std::vector<std::int64_t> NamedIngredientOrder(const Data& d);

// The ingredient codes 1 ... last named + 1 in display order (IngSort:
// "Custom" by key, "Alphabetically" by name, otherwise by code); the list
// grows to the last code, so one blank row follows the named ones.
std::vector<std::int64_t> IngredientOrder(Data& d);

// 4, 5, 6 (DM, ME, CP) and then the codes 7 ... max(last named + 1, 7) in the
// order of NutSort; the list grows to the last code.
std::vector<std::int64_t> NutrientOrder(Data& d);

// Moves an ingredient one step (dir -1 up, +1 down, or more) in the custom
// order: the keys of the order are renumbered 1, 2, ... and the two rows
// swap places. Nothing happens when the code or its target is not in the
// order.
void MoveIngredient(Data& d, std::int64_t code, std::int64_t dir);

// The same for nutrients from code 7 up; DM, ME and CP never move.
void MoveNutrient(Data& d, std::int64_t code, std::int64_t dir);

// Copies the named ingredient code into the first blank row (or a new row at
// the end) as "<name> Copy" with the source's values of the active profile.
// Returns the code of the copy; fails with "Please select an ingredient" for
// a code that is not a named ingredient.
[[nodiscard]] Result<std::int64_t> CopyIngredient(Data& d, std::int64_t code);

// Sets the name of ingredient code (1 or more; the list grows to it) as
// given. A name that leaves a named row blank deletes the ingredient's
// values and references as DeleteIngredient does.
void SaveIngredient(Data& d, std::int64_t code, std::string_view name);

// Frees the row of ingredient code: its values in every profile and every
// reference to the code (prices, GST rates, price dates, selections, limits,
// stock, fixed values, current ration lines) are removed and its name
// emptied. Key, category, equation switches and pellet factors stay.
void DeleteIngredient(Data& d, std::int64_t code);

// Sets name and unit of nutrient code (4 or more; the list grows to it) as
// given. DM, ME and CP keep their names: another name fails with "%s can not
// be renamed" (the fixed name in place of %s). Renaming a named nutrient
// renames the ratio equations that name it; a name that leaves a named row
// blank deletes the nutrient's values and references as DeleteNutrient does.
[[nodiscard]] Status SaveNutrient(Data& d, std::int64_t code, std::string_view name, std::string_view unit);

// Sets the category and sub category of nutrient code (4 or more; the list
// grows to it) to the trimmed texts; an empty category empties the sub too.
// A category or sub category that does not exist yet is added.
void SetNutrientCategory(Data& d, std::int64_t code, std::string_view category, std::string_view sub);

// Frees the row of nutrient code (7 or more): its values in every profile
// and every reference to the code (selections, limits, the nutrients of the
// ration comparison) are removed and its name emptied; unit and categories
// stay. Ratio equations name nutrients by text and are kept.
void DeleteNutrient(Data& d, std::int64_t code);

// Which selection: the ingredients or the nutrients of a formula.
enum class SelectionKind { kIngredients, kNutrients };

// The selection of that kind of the plant in use: slot 0 addresses the
// plant's default selection, another slot that named formula model's.

// A sorted copy of the selection. Fails with "Please select a formula model".
[[nodiscard]] Result<std::vector<std::int64_t>> Selection(const Data& d, SelectionKind kind, std::int64_t slot);

// Adds code to the selection (on) or removes it. Adding needs a named row:
// "Please add the ingredient in the Database first" or "Please add the
// nutrient in the Database first". Fails as Selection does.
[[nodiscard]] Status SetSelected(Data& d, SelectionKind kind, std::int64_t slot, std::int64_t code, bool on);

// Replaces the model's selection with the plant's default selection; slot 0
// changes nothing. Fails as Selection does.
[[nodiscard]] Status SelectDefault(Data& d, SelectionKind kind, std::int64_t slot);

// Used within the data store.

// Removes ingredient code from everything that refers to it except the
// profiles (see DeleteIngredient).
void forgetIngredient(Data& d, std::int64_t code);

// Removes nutrient code from everything that refers to it except the
// profiles (see DeleteNutrient).
void forgetNutrient(Data& d, std::int64_t code);

// Inserts code into the ascending list in its place; nothing when present.
void addCode(List<std::int64_t>& codes, std::int64_t code);

// Removes code from the ascending list; nothing when absent.
void removeCode(List<std::int64_t>& codes, std::int64_t code);

}  // namespace zarn::model

#endif  // ZARN_MODEL_INGREDIENTS_H_
