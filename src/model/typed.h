// Numbers typed on a screen or pasted into a grid: the one reading of them for
// the whole program, and the one check of the range each kind of value may
// take. Every route that takes a typed number reads it here, so that "2,5"
// and "2,950" mean the same on every screen.
#ifndef ZARN_MODEL_TYPED_H_
#define ZARN_MODEL_TYPED_H_

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "model/data.h"

namespace zarn::model {

// Why a typed text was refused.
enum class TypedFault {
  kNotNumber,  // letters, not-a-number, infinities, beyond the double range
  kCommas,     // commas that can be read in more than one way
};

struct TypedRefusal {
  TypedFault Fault = TypedFault::kNotNumber;
  std::string Text;  // for kCommas the message for the user; empty otherwise
};

// Reads a typed number. The text is trimmed; a blank text is no value. One
// comma is the decimal mark ("2,5" is 2.5), except where it may as well
// separate thousands: a comma after one to three digits (the first not 0)
// followed by exactly three digits ("2,950", "-1,500") is refused with both
// readings. Several commas, or a comma and a point together ("1,234,567",
// "1,234.5", "1.234,5"), are refused the same way. A leading "+" is taken;
// anything else that is not a finite number is refused as kNotNumber.
[[nodiscard]] std::expected<Number, TypedRefusal> ReadTyped(std::string_view text);

// ReadTyped with the refusal as a message for the user: the comma refusal's
// own text, or notNumber for a text that is not a number.
[[nodiscard]] std::expected<Number, std::string> ReadTyped(std::string_view text, std::string_view notNumber);

// The kinds of typed value, each with its range.
enum class Range {
  kRate,      // a price, a rate, a market rate, an amount of money: 0 to 10,000,000,000
  kWeight,    // a batch or bag weight, a quantity in kg: above 0, at most 1,000,000
  kLimit,     // a lower or upper limit: 0 or more, at most 1,000,000
  kQuantity,  // an amount of stock, bags or days: 0 to 1,000,000,000
  kPercent,   // a share or a value in %: 0 to 100
  kValue,     // any other value (balances may be negative): -1,000,000 to 1,000,000
};

// The largest magnitude of a value that is not money.
inline constexpr double kMaxMagnitude = 1e6;

// Nothing when v lies in the range of its kind, else the message for the
// user. `what` names the value in the message where the kind's words need a
// name ("Batch" gives "Batch weight must be greater than zero."); it may be
// empty.
[[nodiscard]] std::optional<std::string> OutOfRange(Range kind, double v, std::string_view what = {});

// The range of a nutrient's values from its unit: kPercent for "%", kValue
// for any other unit.
Range NutrientRange(std::string_view unit);

// A number's plain text for messages: at most four decimals, no trailing
// zeros, "0" for negative zero; %g beyond 1e15.
std::string PlainNumber(double v);

}  // namespace zarn::model

#endif  // ZARN_MODEL_TYPED_H_
