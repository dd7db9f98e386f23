// Price lists of the plant in use and the price arithmetic: the rounding of
// prices, the rate without GST that formulation takes, and saving a price with
// its GST rate.
//
// Prices are kept including GST; rates are prices without GST. List positions
// are 0-based. Every operation expects a repaired Data (see Ensure) and leaves
// one that Ensure would not change; refusals are message errors
// (ErrorKind::kMessage) that leave the data unchanged.
#ifndef ZARN_MODEL_PRICES_H_
#define ZARN_MODEL_PRICES_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "base/error.h"
#include "model/data.h"

namespace zarn::model {

// x rounded to n decimals, halves away from zero. A product x * 10^n within
// 1e-7 of a half counts as the half, so that representation error does not
// round it down: RoundFmt(2, 1.005) is 1.01.
double RoundFmt(int n, double x);

// The first price list of the plant in use that is in use, or null.
const PriceList* ListInUse(const Data& d);

// The price of ingredient code in list k of the plant in use, divided by
// (1 + GST/100) with the list's GST rate for the code (none for a list without
// GST). No rate when k is not a list, the list has no price for the code, or
// the rate is 0 or not finite.
Number ListRate(const Data& d, std::int64_t k, std::int64_t code);

// The rate of ingredient code in the list in use: what formulation pays per
// kg. No rate when no list is in use (or as for ListRate).
Number RatePerKg(const Data& d, std::int64_t code);

// The trimmed name of the list in use; empty when none is.
std::string ListName(const Data& d);

// Marks list k in use and every other list of the plant not in use. Does
// nothing when k is not a list.
void UseList(Data& d, std::int64_t k);

// Stores the price of code in list k rounded to 2 decimals (no price removes
// it) and stamps today's date (2024-03-05) for the code; stores the GST rate
// the same way when it is given, not 0 and the list carries GST, else removes
// it. Grows the ingredient list to code. Fails with "GST (%) must be a
// percentage below 100, e.g. 17 for 17 %." for a rate below 0 or from 100 up,
// with "Please select a price list" when k is not a list, and with a plain
// error for a value that is not finite. Codes below 1 are ignored.
[[nodiscard]] Status SavePrice(Data& d, std::int64_t k, std::int64_t code, Number price, Number gst);

// Copies the named list k (prices, GST rates, dates, the no-GST flag) under
// the name "<name> COPY" (or "COPY 2", 3, ...) into the first free list that
// is not in use, else a new one at the end. Returns its position; fails with
// "Please select a price list".
[[nodiscard]] Result<std::int64_t> CopyList(Data& d, std::int64_t k);

// Empties list k unless it is in use (then returns false and changes
// nothing); trailing free lists beyond 5 are removed. Returns true otherwise,
// also when k is not a list.
bool DeleteList(Data& d, std::int64_t k);

// Names list k (0 ... lists) with the trimmed name; k = number of lists
// appends a list, or does nothing with an empty name. Fails with "Please
// select a price list" for another k and "Price List name cannot be empty"
// when a named list would lose its name.
[[nodiscard]] Status NameList(Data& d, std::int64_t k, std::string_view name);

}  // namespace zarn::model

#endif  // ZARN_MODEL_PRICES_H_
