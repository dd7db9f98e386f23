// The formulation screen's API: one formulation open at a time, opened from a
// formula model or a saved ration, changed edit by edit, formulated, and
// answered as one view of everything the screen shows.
#ifndef ZARN_SERVER_API_FORMULATION_H_
#define ZARN_SERVER_API_FORMULATION_H_

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formula/analysis.h"
#include "formula/leastcost.h"
#include "formula/solutions.h"
#include "formula/costing.h"
#include "formula/work.h"
#include "model/data.h"
#include "server/app.h"
#include "server/frame.h"
#include "server/wire.h"

namespace zarn::server {

// The routes under /api/formulation.
std::vector<Route> FormulationRoutes();

// One ingredient row of the screen.
struct IngRowView {
  std::int64_t Code = 0;
  std::string Name;
  model::Number IR;
  model::Number Weight;  // kg of the batch
  model::Number Min, Max, Rate;
  double Cost = 0;  // per bag
  bool Fixed = false;
  bool MinHit = false, MaxHit = false;
};

// One nutrient row of the screen.
struct NutRowView {
  std::int64_t Code = 0;
  std::string Name, Unit;
  double Value = 0;
  model::Number Min, Max;
  std::optional<std::string> Relation;  // the ratio in use whose dependent it is
  std::optional<double> Actual;
  bool Fixed = false;
  bool MinHit = false, MaxHit = false;
};

// The costing of the dashboard, per bag, from the one cost table: the total
// cost is material plus overheads (factory, admin and selling), as the
// costing window has it; the discount and the output GST come off the price.
struct CostingView {
  double Material = 0;
  double Foh = 0;        // overheads with GST: overheads, discount and output GST
  double Overheads = 0;  // factory overheads and admin and selling
  double Total = 0;      // material + overheads
  double Discount = 0;
  double OutputGST = 0;
  double Margin = 0;  // market - discount - total
  model::Number Market;
  std::optional<double> PerKg, PerBatch;  // material per kg and per batch, when the bag weight is not 0
  std::optional<double> Savings;          // market - material - foh, when formulated
};

// The costing card of a mix from its cost table: every figure per bag as the
// table has it, and the material per kg and per batch from the work's bag
// and batch weights. Savings are left for the caller to show or not.
CostingView costingView(const formula::CostTable& t, const formula::Work& w);

struct ContextView {
  std::string Plant, Profile, PriceList;
};

struct PrevView {
  double Cost = 0;
  double Diff = 0;
};

// Everything the formulation screen shows of a work.
struct FormView {
  ContextView Context;
  std::string Name, Remarks, Date, Tag;
  model::Number Batch, Bag, Market;
  std::int64_t Model = 0;
  std::vector<IngRowView> Ings;
  std::vector<NutRowView> Nuts;
  double TotalIR = 0, TotalWeight = 0;
  CostingView Costing;
  bool Solved = false, Formulated = false;
  double Seconds = 0;
  std::string Status;
  std::vector<formula::Quality> Quality;
  std::string Sort;
  model::Number Rounding;
  std::string Currency;
  bool Auto = false, Loaded = false, Saved = false, Reformulated = false;
  std::optional<PrevView> Prev;  // while the ration keeps the name it had
  std::string DriversNote;
  std::vector<formula::Driver> Drivers;
  std::uint64_t Work = 0;              // App::workSerial of the work shown
  bool Stale = false;                  // limits or inputs changed since the last Formulate
  std::vector<std::string> Conflicts;  // limits that contradict each other
};

template <class F>
void Fields(const formula::Quality& r, F&& f, Wire) {
  f("name", r.Name, kAlways);
  f("value", r.Value, kAlways);
  f("status", r.Status, kAlways);
}
template <class F>
void Fields(const formula::Driver& r, F&& f, Wire) {
  f("code", r.Code, kAlways);
  f("name", r.Name, kAlways);
  f("max", r.Max, kAlways);
  f("saving", r.Saving, kAlways);
}
inline std::span<const Word<formula::ViolationKind>> Words(formula::ViolationKind, Wire) {
  using enum formula::ViolationKind;
  static constexpr Word<formula::ViolationKind> kWords[] = {
      {kMin, "min"}, {kMax, "max"}, {kRatio, "ratio"}, {kTotal, "total"}};
  return kWords;
}
inline std::span<const Word<formula::Lever>> Words(formula::Lever, Wire) {
  using enum formula::Lever;
  static constexpr Word<formula::Lever> kWords[] = {{kMax, "max"}, {kMin, "min"}, {kAdd, "add"}};
  return kWords;
}
inline std::span<const Word<formula::Verdict>> Words(formula::Verdict, Wire) {
  using enum formula::Verdict;
  static constexpr Word<formula::Verdict> kWords[] = {{kFeasible, "feasible"}, {kMeets, "meets"},
                                                      {kTied, "tied"},         {kNoFix, "nofix"},
                                                      {kCannot, "cannot"},     {kNoLimit, "nolimit"}};
  return kWords;
}
template <class F>
void Fields(const formula::Violation& r, F&& f, Wire) {
  f("kind", r.Kind, kAlways);
  f("code", r.Code, kOmitEmpty);
  f("name", r.Name, kAlways);
  f("limit", r.Limit, kAlways);
  f("value", r.Value, kAlways);
  f("text", r.Text, kOmitEmpty);
}
template <class F>
void Fields(const formula::Source& r, F&& f, Wire) {
  f("code", r.Code, kAlways);
  f("name", r.Name, kAlways);
  f("content", r.Content, kAlways);
  f("rate", r.Rate, kOmitEmpty);
  f("ir", r.IR, kAlways);
  f("min", r.Min, kOmitEmpty);
  f("max", r.Max, kOmitEmpty);
  f("atMax", r.AtMax, kOmitEmpty);
  f("atMin", r.AtMin, kOmitEmpty);
  f("lever", r.Lever, kAlways);
  f("fix", r.Fix, kAlways);
  f("limit", r.Limit, kOmitEmpty);
  f("need", r.Need, kOmitEmpty);
  f("newIR", r.NewIR, kOmitEmpty);
  f("cost", r.Cost, kOmitEmpty);
  f("reach", r.Reach, kOmitEmpty);
}
template <class F>
void Fields(const formula::Solutions& r, F&& f, Wire) {
  f("code", r.Code, kAlways);
  f("name", r.Name, kAlways);
  f("unit", r.Unit, kOmitEmpty);
  f("kind", r.Kind, kAlways);
  f("ratio", r.Ratio, kOmitEmpty);
  f("more", r.More, kAlways);
  f("target", r.Target, kAlways);
  f("value", r.Value, kAlways);
  f("reach", r.Reach, kOmitEmpty);
  f("reachIn", r.ReachIn, kOmitEmpty);
  f("alone", r.Alone, kOmitEmpty);
  f("others", r.Others, kOmitEmpty);
  f("tied", r.Tied, kOmitEmpty);
  f("feasible", r.Feasible, kOmitEmpty);
  f("conflict", r.Conflict, kOmitEmpty);
  f("sources", r.Sources, kAlways);
  f("holding", r.Holding, kOmitEmpty);
  f("database", r.Database, kAlways);
}
template <class F>
void Fields(const IngRowView& r, F&& f, Wire) {
  f("code", r.Code, kAlways);
  f("name", r.Name, kAlways);
  f("ir", r.IR, kAlways);
  f("weight", r.Weight, kAlways);
  f("min", r.Min, kAlways);
  f("max", r.Max, kAlways);
  f("rate", r.Rate, kAlways);
  f("cost", r.Cost, kAlways);
  f("fixed", r.Fixed, kOmitEmpty);
  f("minHit", r.MinHit, kOmitEmpty);
  f("maxHit", r.MaxHit, kOmitEmpty);
}
template <class F>
void Fields(const NutRowView& r, F&& f, Wire) {
  f("code", r.Code, kAlways);
  f("name", r.Name, kAlways);
  f("unit", r.Unit, kAlways);
  f("value", r.Value, kAlways);
  f("min", r.Min, kAlways);
  f("max", r.Max, kAlways);
  f("relation", r.Relation, kOmitEmpty);
  f("actual", r.Actual, kOmitEmpty);
  f("fixed", r.Fixed, kOmitEmpty);
  f("minHit", r.MinHit, kOmitEmpty);
  f("maxHit", r.MaxHit, kOmitEmpty);
}
template <class F>
void Fields(const CostingView& r, F&& f, Wire) {
  f("material", r.Material, kAlways);
  f("foh", r.Foh, kAlways);
  f("overheads", r.Overheads, kAlways);
  f("total", r.Total, kAlways);
  f("discount", r.Discount, kAlways);
  f("outputGST", r.OutputGST, kAlways);
  f("margin", r.Margin, kAlways);
  f("market", r.Market, kAlways);
  f("perKg", r.PerKg, kOmitEmpty);
  f("perBatch", r.PerBatch, kOmitEmpty);
  f("savings", r.Savings, kOmitEmpty);
}
template <class F>
void Fields(const ContextView& r, F&& f, Wire) {
  f("plant", r.Plant, kAlways);
  f("profile", r.Profile, kAlways);
  f("priceList", r.PriceList, kAlways);
}
template <class F>
void Fields(const PrevView& r, F&& f, Wire) {
  f("cost", r.Cost, kAlways);
  f("diff", r.Diff, kAlways);
}
template <class F>
void Fields(const FormView& r, F&& f, Wire) {
  f("context", r.Context, kAlways);
  f("name", r.Name, kAlways);
  f("remarks", r.Remarks, kAlways);
  f("date", r.Date, kAlways);
  f("tag", r.Tag, kAlways);
  f("batch", r.Batch, kAlways);
  f("bag", r.Bag, kAlways);
  f("market", r.Market, kAlways);
  f("model", r.Model, kAlways);
  f("ings", r.Ings, kAlways);
  f("nuts", r.Nuts, kAlways);
  f("totalIR", r.TotalIR, kAlways);
  f("totalWeight", r.TotalWeight, kAlways);
  f("costing", r.Costing, kAlways);
  f("solved", r.Solved, kAlways);
  f("formulated", r.Formulated, kAlways);
  f("seconds", r.Seconds, kAlways);
  f("status", r.Status, kAlways);
  f("quality", r.Quality, kAlways);
  f("sort", r.Sort, kAlways);
  f("rounding", r.Rounding, kAlways);
  f("currency", r.Currency, kAlways);
  f("auto", r.Auto, kAlways);
  f("loaded", r.Loaded, kAlways);
  f("saved", r.Saved, kAlways);
  f("reformulated", r.Reformulated, kAlways);
  f("prev", r.Prev, kOmitEmpty);
  f("driversNote", r.DriversNote, kOmitEmpty);
  f("drivers", r.Drivers, kAlways);
  f("work", r.Work, kAlways);
  f("stale", r.Stale, kOmitEmpty);
  f("conflicts", r.Conflicts, kOmitEmpty);
}
// Which rows an edit, a selection or a list of choices is about.
enum class Rows { kIng, kNut, kSetup, kOther };

// The value an edit changes.
enum class EditField { kOther, kMin, kMax, kRate, kName, kRemarks, kBatch, kBag, kMarket };

struct EditRequest {
  Rows Target = Rows::kOther;
  std::int64_t Code = 0;
  EditField Field = EditField::kOther;
  TextOrNumber Value;
};

struct SolutionsRequest {
  std::int64_t Code = 0;
  std::string Kind;  // "min", "max" or "ratio"
};

// A selection and a list of choices are about ingredients unless they name
// nutrients.
struct SelectRequest {
  Rows Kind = Rows::kIng;
  std::int64_t Code = 0;
  bool On = false;
};

struct ChoicesQuery {
  Rows Kind = Rows::kIng;
};

struct SolutionsView {
  formula::Solutions Solutions;
  std::string Currency;
};

struct ChoiceView {
  std::int64_t Code = 0;
  std::string Name, Cat;
  bool On = false;
};

inline std::span<const Word<Rows>> Words(Rows, Wire) {
  static constexpr Word<Rows> kWords[] = {{Rows::kIng, "ing"}, {Rows::kNut, "nut"}, {Rows::kSetup, "setup"}};
  return kWords;
}

inline std::span<const Word<EditField>> Words(EditField, Wire) {
  using enum EditField;
  static constexpr Word<EditField> kWords[] = {
      {kMin, "min"},         {kMax, "max"},     {kRate, "rate"}, {kName, "name"},
      {kRemarks, "remarks"}, {kBatch, "batch"}, {kBag, "bag"},   {kMarket, "market"},
  };
  return kWords;
}

template <class F>
void Fields(EditRequest& r, F&& f, Wire) {
  f("target", r.Target, kAlways);
  f("code", r.Code, kAlways);
  f("field", r.Field, kAlways);
  f("value", r.Value, kAlways);
}

template <class F>
void Fields(SolutionsRequest& r, F&& f, Wire) {
  f("code", r.Code, kAlways);
  f("kind", r.Kind, kAlways);
}

template <class F>
void Fields(SelectRequest& r, F&& f, Wire) {
  f("kind", r.Kind, kAlways);
  f("code", r.Code, kAlways);
  f("on", r.On, kAlways);
}

template <class F>
void Fields(ChoicesQuery& r, F&& f, Wire) {
  f("kind", r.Kind, kAlways);
}

template <class F>
void Fields(const SolutionsView& r, F&& f, Wire) {
  f("solutions", r.Solutions, kAlways);
  f("currency", r.Currency, kAlways);
}

template <class F>
void Fields(const ChoiceView& r, F&& f, Wire) {
  f("code", r.Code, kAlways);
  f("name", r.Name, kAlways);
  f("cat", r.Cat, kOmitEmpty);
  f("on", r.On, kAlways);
}

// The view of the work. May create the plant's own settings record.
FormView formViewOf(App& app, const formula::Work& w);
// The same with the status line given; the serial is the open formulation's.
FormView formViewOf(App& app, const formula::Work& w, std::string status);

// The operations on one work that the formulation screen and the multiblend
// share. Each answers the refusal of its screen as a message error.

// Applies one edit; answers the status line (which names a contradiction that
// an edited limit makes).
[[nodiscard]] Result<std::string> editWork(const model::Data& d, formula::Work& w, const EditRequest& e);

// Adds or removes one ingredient or nutrient row.
[[nodiscard]] Status selectWork(const model::Data& d, formula::Work& w, const SelectRequest& r);

// The database's ingredients or nutrients in display order, marked when in
// the work.
[[nodiscard]] Result<std::vector<ChoiceView>> choicesOf(model::Data& d, const formula::Work& w, Rows kind);

// Rates from the price list in use; market rate and ratios from the formula
// model while the work is of the plant in use.
void reloadRates(const model::Data& d, formula::Work& w);

// Drops an infeasible result: no inclusion rates, no sensitivity figures.
void clearResult(formula::Work& w);

// The infeasibility solutions for one violated limit.
[[nodiscard]] Result<SolutionsView> solutionsOf(const model::Data& d, const formula::Work& w,
                                                const SolutionsRequest& r);

// Opens a saved ration of the Feed Store as the current formulation and
// answers its view.
[[nodiscard]] Result<FormView> openRation(App& app, const std::string& path);

// The ingredient's trimmed name; empty when the code names no ingredient.
std::string ingName(const model::Data& d, std::int64_t code);

// The name a row of the work shows: the database's (db), or for a ration
// opened from the Feed Store the name it was saved with, when it has one.
std::string shownName(const formula::Work& w, const std::string& stored, std::string db);

// Refuses, as it is typed, a Formula Name and Remarks whose saved file's name
// (with the work's date and tag) would be longer than a file system takes.
[[nodiscard]] Status nameFits(const formula::Work& w, std::string_view name, std::string_view remarks);

}  // namespace zarn::server

#endif  // ZARN_SERVER_API_FORMULATION_H_
