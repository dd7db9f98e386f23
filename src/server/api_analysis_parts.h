// Implementation details of the formula analysis screen's API, shared by its
// three source files: the screen and its edits (api_analysis.cc), the saved
// analysis in the Feed Store (api_analysis_file.cc) and the print
// (api_analysis_print.cc).
#ifndef ZARN_SERVER_API_ANALYSIS_PARTS_H_
#define ZARN_SERVER_API_ANALYSIS_PARTS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formula/leastcost.h"
#include "formula/work.h"
#include "model/data.h"
#include "model/text.h"
#include "server/api_formulation.h"  // the view record of a quality factor
#include "server/api_tools.h"
#include "server/app.h"
#include "server/frame.h"
#include "server/wire.h"

namespace zarn::server::analysis {

using formula::Work;
using model::Number;

inline constexpr std::string_view kStoreMissing = "Feed Store Folder is Moved or Deleted";

inline double zero(const Number& n) { return n.value_or(0); }
inline std::string trimmed(std::string_view s) { return std::string(model::Trim(s)); }

// ---- the view of the open analysis ----

struct AIng {
  std::int64_t Code = 0;
  std::string Name{};
  Number IR{}, Weight{}, Rate{};
  double Cost = 0;
};
struct ANut {
  std::int64_t Code = 0;
  std::string Name{}, Unit{};
  double Value = 0;
  std::string Relation{};
  std::optional<double> Actual{};
};
struct AContext {
  std::string Plant{}, Profile{}, PriceList{};
};
struct AnalView {
  AContext Context{};
  std::string Name{}, Remarks{}, Date{};
  Number Batch{}, Bag{}, Market{};
  std::int64_t Model = 0;
  std::string ModelName{}, Tag{};
  std::vector<AIng> Ings{};
  std::vector<ANut> Nuts{};
  double TotalIR = 0, TotalWeight = 0;
  bool Complete = false;  // the rates make a whole batch
  CostingView Costing{};  // with the savings always
  std::vector<formula::Quality> Quality{};
  std::string Sort{};
  Number Rounding{};
  std::string Currency{}, Status{};
  bool Saved = false, Available = false;
};

template <class F>
void Fields(const AIng& r, F&& f, Wire) {
  f("code", r.Code, kAlways);
  f("name", r.Name, kAlways);
  f("ir", r.IR, kAlways);
  f("weight", r.Weight, kAlways);
  f("rate", r.Rate, kAlways);
  f("cost", r.Cost, kAlways);
}
template <class F>
void Fields(const ANut& r, F&& f, Wire) {
  f("code", r.Code, kAlways);
  f("name", r.Name, kAlways);
  f("unit", r.Unit, kAlways);
  f("value", r.Value, kAlways);
  f("relation", r.Relation, kOmitEmpty);
  f("actual", r.Actual, kOmitEmpty);
}
template <class F>
void Fields(const AContext& r, F&& f, Wire) {
  f("plant", r.Plant, kAlways);
  f("profile", r.Profile, kAlways);
  f("priceList", r.PriceList, kAlways);
}
template <class F>
void Fields(const AnalView& r, F&& f, Wire) {
  f("context", r.Context, kAlways);
  f("name", r.Name, kAlways);
  f("remarks", r.Remarks, kAlways);
  f("date", r.Date, kAlways);
  f("batch", r.Batch, kAlways);
  f("bag", r.Bag, kAlways);
  f("market", r.Market, kAlways);
  f("model", r.Model, kAlways);
  f("modelName", r.ModelName, kAlways);
  f("tag", r.Tag, kAlways);
  f("ings", r.Ings, kAlways);
  f("nuts", r.Nuts, kAlways);
  f("totalIR", r.TotalIR, kAlways);
  f("totalWeight", r.TotalWeight, kAlways);
  f("complete", r.Complete, kAlways);
  f("costing", r.Costing, kAlways);
  f("quality", r.Quality, kAlways);
  f("sort", r.Sort, kAlways);
  f("rounding", r.Rounding, kAlways);
  f("currency", r.Currency, kAlways);
  f("status", r.Status, kAlways);
  f("saved", r.Saved, kAlways);
  f("available", r.Available, kAlways);
}

// The view of the open analysis (App::anal, which must be there).
AnalView analView(App& app);

// The quality factors of the work with the analysis's statuses.
std::vector<formula::Quality> qualities(const model::Data& d, const Work& w);

// The overheads per bag with the output GST of the plant in use.
double overheads(model::Data& d, const Work& w);

// The nutrient rows of the work, in the data's nutrient order.
std::vector<ANut> nutRows(model::Data& d, const Work& w);

// Closes the open analysis.
void closeAnalysis(App& app);

// The routes of the saved analysis (save, update, delete, open) and of the
// print.
std::vector<Route> fileRoutes();
std::vector<Route> printRoutes();

}  // namespace zarn::server::analysis

#endif  // ZARN_SERVER_API_ANALYSIS_PARTS_H_
