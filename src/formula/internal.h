// Implementation details of the formula module: helpers that its source
// files share. Nothing outside src/formula includes this header.
#ifndef ZARN_FORMULA_INTERNAL_H_
#define ZARN_FORMULA_INTERNAL_H_

#include <cstdint>
#include <string_view>
#include <utility>

#include "formula/work.h"
#include "model/data.h"
#include "model/ingredients.h"
#include "model/text.h"

namespace zarn::formula {

// Equal after trimming both, without regard to letter case.
inline bool same(std::string_view a, std::string_view b) { return model::Same(a, b); }

// True when some ratio in use has a source `same` as the name (false for a
// blank name).
bool isActiveSource(const Work& w, std::string_view name);

// The limit a ratio sets on its dependent: found with value 0 for a ratio not
// in use or with the source Egg Mass; else the first selected nutrient named
// like the source gives its minimum x the factor (absent = 0); not found when
// no selected nutrient has that name.
std::pair<bool, double> ratioLimit(const model::Data& d, const Work& w, const model::Ratio& r);

// The text without leading and trailing white space.
inline std::string_view trim(std::string_view s) { return model::Trim(s); }

// The nutrient values of the active profile for one ingredient, or nullptr.
const model::Dict<double>* profileRow(const model::Data& d, std::int64_t ing);

// One value of a profile row; 0 when missing.
double valueIn(const model::Dict<double>* row, std::int64_t nut);

// A number that is finite, or 0: no result may carry NaN or infinity.
inline double finite(double x) { return x - x == 0 ? x : 0; }

}  // namespace zarn::formula

#endif  // ZARN_FORMULA_INTERNAL_H_
