// The currencies a plant may price in: ISO 4217 codes with their names and
// the symbols the forms show.
#ifndef ZARN_MODEL_CURRENCIES_H_
#define ZARN_MODEL_CURRENCIES_H_

#include <span>
#include <string_view>

#include "model/data.h"

namespace zarn::model {

// Every currency, in the order of their names.
std::span<const Currency> Currencies();

// The currency of exactly this code, or null.
const Currency* FindCurrency(std::string_view code);

}  // namespace zarn::model

#endif  // ZARN_MODEL_CURRENCIES_H_
