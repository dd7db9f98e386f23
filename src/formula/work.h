// The record of a ration in progress: a least-cost formulation of one formula
// model, or a formula analysis. Formulation, analysis, multiblend, parametric
// runs and the tool windows all work on a Work.
//
// Units: inclusion rates (IR) and ingredient limits are percent of the batch;
// a rate is money per kg without GST; weights are kg; a nutrient value is the
// mean of the ingredients' profile values weighted by IR.
#ifndef ZARN_FORMULA_WORK_H_
#define ZARN_FORMULA_WORK_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"
#include "lp/ranging.h"
#include "model/data.h"
#include "model/plants.h"
#include "model/text.h"

namespace zarn::formula {

using model::Number;

// One selected ingredient. JSON keys: code, min, max, rate, ir, name (all but
// code left out when empty).
struct Ing {
  std::int64_t Code = 0;
  Number Min{};   // % of the batch
  Number Max{};   // % of the batch
  Number Rate{};  // per kg, GST excluded
  Number IR{};    // key "ir": the result, or the entered value in an analysis
  std::string Name{};  // as stored in a saved ration; empty otherwise
  // The rate was typed after a saved ration was opened: bringing the ration
  // up to date keeps it rather than the price list's.
  bool RateTyped = false;

  friend bool operator==(const Ing&, const Ing&) = default;
};

// One selected nutrient. JSON keys: code, min, max, name, saved.
struct Nut {
  std::int64_t Code = 0;
  Number Min{};
  Number Max{};
  std::string Name{};  // as stored in a saved ration
  Number Saved{};      // value as stored in a saved ration

  friend bool operator==(const Nut&, const Nut&) = default;
};

// JSON keys: code, name, ir (left out when empty).
struct PrevRow {
  std::int64_t Code = 0;
  std::string Name{};
  Number IR{};  // key "ir"

  friend bool operator==(const PrevRow&, const PrevRow&) = default;
};

// The ration as it stood before the last formulation. JSON keys: name, cost,
// ir, rows (left out when empty).
struct Prev {
  std::string Name{};
  double Cost = 0;            // material cost per bag
  model::Dict<double> IR{};   // key "ir": every ingredient that had an IR
  std::vector<PrevRow> Rows{};

  friend bool operator==(const Prev&, const Prev&) = default;
};

// Figures of the last optimal formulation. JSON keys: ir, ings, max, min.
// Cost figures are money per 50 kg per 1 % of inclusion.
struct Sens {
  model::Dict<double> IR{};         // key "ir": IR just after that formulation, 0 for none
  model::Dict<lp::VarRow> Ings{};   // by ingredient code
  model::Dict<lp::ConRow> Max{};    // by nutrient code: the maximum side
  model::Dict<lp::ConRow> Min{};    // by nutrient code: the minimum side
};

// Which limit a result does not meet: a nutrient's minimum or maximum, a
// ratio, or the total of 100 %.
enum class ViolationKind { kMin, kMax, kRatio, kTotal };

// A limit that a result does not meet.
struct Violation {
  ViolationKind Kind = ViolationKind::kMin;
  std::int64_t Code = 0;
  std::string Name{};
  double Limit = 0;
  double Value = 0;
  std::string Text{};

  friend bool operator==(const Violation&, const Violation&) = default;
};

// The result of one formulation. JSON keys: feasible, violations (left out
// when empty), seconds.
struct Outcome {
  bool Feasible = false;
  std::vector<Violation> Violations{};
  double Seconds = 0;
};

// A pelleting factor. JSON keys: name, value, status.
struct Quality {
  std::string Name{};
  double Value = 0;
  std::string Status{};

  friend bool operator==(const Quality&, const Quality&) = default;
};

// An ingredient whose maximum holds the cost up. JSON keys: code, name, max,
// saving.
struct Driver {
  std::int64_t Code = 0;
  std::string Name{};
  double Max = 0;
  double Saving = 0;  // cost saved per 50 kg by allowing 1 % more of it

  friend bool operator==(const Driver&, const Driver&) = default;
};

// One candidate ingredient of a comparison. JSON keys: code, rate (written
// even when empty), min, max.
struct Cand {
  std::int64_t Code = 0;
  Number Rate{};
  Number Min{};
  Number Max{};
};

// JSON keys: the field names with a lower-case first letter.
struct Work {
  std::string Tag{};  // "P1R3" for a formulation, "P1" for an analysis
  std::int64_t Plant = 0;
  std::int64_t Model = 0;  // formula model slot; 0 for an analysis
  std::string PlantName{};
  std::string Profile{};
  std::string PriceList{};
  std::string Name{};
  std::string Remarks{};
  std::string Date{};  // 05-03-2024-02-07-09 PM
  Number Batch{};
  Number Bag{};
  Number Market{};  // market price per bag
  bool MarketTyped = false;  // typed after a saved ration was opened (as Ing::RateTyped)
  std::vector<Ing> Ings{};
  std::vector<Nut> Nuts{};
  std::vector<model::Ratio> Ratios{};
  model::CostProfile Cost{};
  bool Solved = false;
  std::uint64_t SolvedKey = 0;  // what the last Formulate solved (InputsKey)
  double Seconds = 0;
  std::optional<formula::Prev> Prev{};
  bool PrevMet = false;  // Prev holds a ration that met its limits (an optimal Formulate)
  std::optional<formula::Sens> Sens{};
  std::string SavedFile{};
  bool Loaded = false;
  bool Reformulated = false;
  bool Analysis = false;
};

// The current local date and time as rations carry it: "05-03-2024-02-07-09 PM".
std::string DateStamp();

// The trimmed name of the active value profile; empty when there is none.
std::string ProfileName(const model::Data& d);

// A fresh formulation of the current plant's formula model with this slot.
// Fails with the message "Please select a formula model" when the plant has no
// such model or its name is blank.
[[nodiscard]] Result<Work> New(const model::Data& d, std::int64_t slot);

// Brings a loaded ration up to date with the current data: rates, price list,
// market price and profile name from the data (a rate or market price typed
// since the ration was opened stays); saved names and values cleared; Loaded
// false.
void refreshSaved(const model::Data& d, Work& w);

// An independent copy without Prev and Sens.
Work clone(const Work& w);

// The nutrient's name, trimmed; empty when the code names no nutrient.
std::string nutName(const model::Data& d, std::int64_t code);

// The first ratio of the work, in use or not, whose dependent equals the name
// after trimming, without regard to letter case; none for a blank name.
const model::Ratio* firstRatio(const Work& w, std::string_view name);

// The IR total (absent = 0) lies between 99.95 and 100.15 inclusive.
bool Formulated(const Work& w);

// The sensitivity figures still describe the ration: Sens is present, the
// ration is formulated, and at most one ingredient's IR differs from the IR
// Sens recorded for it.
bool ShadowReady(const Work& w);

// The IR total, absent counting 0.
double irTotal(const Work& w);

// Sum over ingredients of rate x (bag x IR / 100), absent values 0.
double materialCost(const Work& w);

}  // namespace zarn::formula

#endif  // ZARN_FORMULA_WORK_H_
