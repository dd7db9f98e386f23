// What the last formulation's sensitivity figures mean for the mill: the
// price ranges of the ingredients, the savings of the ingredient limits that
// hold the cost up, and the nutrient limits with their shadow prices.
//
// The programme's figures are money per 50 kg of feed: per 1 % of inclusion
// for an ingredient, per unit of value for a nutrient. Here they are stated as
// a nutritionist reads them: a price per kg for an ingredient's rate and its
// range, whatever the bag weight; a saving or a nutrient's rate per bag of the
// work's bag weight.
#ifndef ZARN_FORMULA_SHADOW_H_
#define ZARN_FORMULA_SHADOW_H_

#include <cstdint>
#include <string>
#include <vector>

#include "formula/work.h"
#include "model/data.h"

namespace zarn::formula {

// Feed whose cost is the programme's objective, in kg.
inline constexpr double kObjectiveKg = 50;

// Money per kg of an ingredient from a cost of 1 % of the objective's feed.
double PerKg(double per1pct);

// A figure per 50 kg of feed stated for one bag of the work (absent bag 0).
double PerBag(const Work& w, double per50kg);

// One ingredient with sensitivity figures.
struct ShadowIng {
  std::int64_t Code = 0;
  std::string Name{};  // the database name, trimmed
  double Rate = 0;     // its rate per kg (absent 0)
  // The range of its rate per kg within which the ration stays as it is.
  // Either end may be infinite or NaN when the solver gave no bound; an
  // unlimited end is at least lp::kUnlimited.
  double Low = 0, High = 0;
  double Saving = 0;  // per bag, for each 1 % further past the limit that holds it
  double Limit = 0;   // that limit, % of the batch
};

// Which limit a nutrient row is about.
enum class ShadowKind { kRatio, kMax, kMin };

// One nutrient limit with a shadow price.
struct ShadowNut {
  std::int64_t Code = 0;
  std::string Name{};  // the database name, trimmed
  bool MaxSide = false;
  ShadowKind Kind = ShadowKind::kMin;
  std::string Property{};  // "Max Limit", "Min Limit" or the ratio's relation text
  // The limit and the range it may move in without changing the ration's
  // make-up: for a ratio row as factors of the source's value, else in the
  // nutrient's unit. Low and High may be infinite or NaN.
  double Low = 0, Set = 0, High = 0;
  // Change of the cost per bag for each unit the limit rises (for a ratio
  // row, per unit of the dependent nutrient); on the minimum side its
  // magnitude.
  double Rate = 0;
  double Source = 0;  // a ratio row: the source nutrient's value
};

struct Shadow {
  std::vector<ShadowIng> Rejected;  // left out; Low is the price at which it comes in
  std::vector<ShadowIng> Ranges;    // in the solution
  std::vector<ShadowIng> MaxRows;   // held at their maximum
  std::vector<ShadowIng> MinRows;   // held at their minimum
  std::vector<ShadowNut> Nuts;      // maximum sides first, then minimum sides
};

// The shadow figures of the work. Requires ShadowReady(w). Ingredients in the
// work's order; nutrients in the data's nutrient display order. A nutrient
// that is the source of any ratio of the work, or whose shadow price is 0,
// has no row; a nutrient whose first ratio as dependent is in use has a
// ratio row. May grow the data's nutrient display order, as reading it does.
Shadow Explain(model::Data& d, const Work& w);

}  // namespace zarn::formula

#endif  // ZARN_FORMULA_SHADOW_H_
