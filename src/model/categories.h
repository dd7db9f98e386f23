// Nutrient categories and their sub categories, with the flags that make
// their nutrients change with crude protein.
//
// Names are matched without regard to letter case. Refusals are message
// errors (ErrorKind::kMessage) that leave the data unchanged; nutrient values
// are never touched.
#ifndef ZARN_MODEL_CATEGORIES_H_
#define ZARN_MODEL_CATEGORIES_H_

#include <cstdint>
#include <string_view>

#include "base/error.h"
#include "model/data.h"

namespace zarn::model {

// Whether the values of nutrient code change with CP: its category is
// flagged, or else its sub category is. False for a code that is not a
// nutrient or a nutrient without a known category.
bool ScalesWithCP(const Data& d, std::int64_t code);

// Adds the category name (category empty) or the sub category name of
// category, with the name trimmed. Fails with "Please type a name", "Please
// select a category first", "This category already exists" or "This sub
// category already exists".
[[nodiscard]] Status AddCategory(Data& d, std::string_view category, std::string_view name);

// Renames category (sub empty) or its sub category to the trimmed name, and
// the nutrients that carry the old name with it. Fails with "Please type a
// name", "Please select a category first", "Please select a sub category
// first", "This category already exists" or "This sub category already
// exists".
[[nodiscard]] Status RenameCategory(Data& d, std::string_view category, std::string_view sub, std::string_view name);

// Removes category (sub empty: its nutrients lose category and sub) or its
// sub category (its nutrients lose the sub). Unknown names change nothing.
void DeleteCategory(Data& d, std::string_view category, std::string_view sub);

// Sets the CP flag of category (sub empty) or of its sub category. Unknown
// names change nothing.
void SetCategoryCP(Data& d, std::string_view category, std::string_view sub, bool on);

// Used within the data store: the category or sub category of that name, or
// null.
NutCategory* findCategory(Data& d, std::string_view name);
const NutCategory* findCategory(const Data& d, std::string_view name);
NutSub* findSub(NutCategory& c, std::string_view name);

}  // namespace zarn::model

#endif  // ZARN_MODEL_CATEGORIES_H_
