// Formula analysis: a Work with Analysis set whose inclusion rates are entered
// by the user, never optimised; and the two row orderings that analyses and
// formulations share.
#ifndef ZARN_FORMULA_ANALYSIS_H_
#define ZARN_FORMULA_ANALYSIS_H_

#include <cstdint>
#include <string_view>

#include "base/error.h"
#include "formula/work.h"
#include "model/data.h"

namespace zarn::formula {

// An analysis of the current plant's formula model with this slot: tag "P" +
// plant, no limits, each ingredient's IR the plant's fixed value when above 0.
// Fails like New ("Please select a formula model").
[[nodiscard]] Result<Work> NewAnalysis(const model::Data& d, std::int64_t slot);

// Sets the IR of the first ingredient with the code (none clears it), then
// SortByIR. False, and nothing changed, when the code is not in the work.
bool SetIR(Work& w, std::int64_t code, Number value);

// Sets the IR from a weight in kg: weight / batch x 100 (0 without a batch
// weight); none clears it. Then SortByIR. False when the code is not found.
bool SetWeight(Work& w, std::int64_t code, Number weight);

// Appends the ingredient and sets every rate from the price list in use.
// Fails with "This Ingredient is Already Selected" or "Please select an
// ingredient" (the work is then unchanged).
[[nodiscard]] Status AddAnalysisIngredient(const model::Data& d, Work& w, std::int64_t code);

// Removes every row with the code, then sorts by code and by IR.
void RemoveAnalysisIngredient(Work& w, std::int64_t code);

// Appends the nutrient. Fails with "This Nutrient is Already Selected" or
// "Please select a nutrient".
[[nodiscard]] Status AddAnalysisNutrient(const model::Data& d, Work& w, std::int64_t code);

// Removes every nutrient row with the code.
void RemoveAnalysisNutrient(Work& w, std::int64_t code);

// Stable: rows with an IR first, larger IR first; rows without keep their
// order at the end.
void SortByIR(Work& w);

// Stable sort by the ingredient sorting setting: "Alphabetically" (trimmed
// lower-case database name, byte order), "by Codes", anything else by IR
// largest first (absent counting 0).
void SortRows(const model::Data& d, Work& w, std::string_view order);

// The totals of an analysed mix, the one source of its screen, its print and
// its saved workbook.
struct MixTotal {
  double IR = 0;       // the inclusion rates added up, absent counting 0
  double Weight = 0;   // kg in a batch: batch weight x IR / 100 added up
  bool Whole = false;  // the rates make a whole batch, as Formulated has it
};

// The totals of the work's mix; a work without a batch weight weighs 0 kg.
MixTotal TotalOf(const Work& w);

}  // namespace zarn::formula

#endif  // ZARN_FORMULA_ANALYSIS_H_
