// Implementation details of the formulation's tool windows and print, shared by
// their source files: the windows (api_tools.cc), the shadow prices
// (api_shadow.cc), the GST view (api_gst.cc) and the print (api_tools_print.cc).
#ifndef ZARN_SERVER_API_TOOLS_PARTS_H_
#define ZARN_SERVER_API_TOOLS_PARTS_H_

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formula/shadow.h"
#include "formula/work.h"
#include "model/data.h"
#include "model/text.h"
#include "server/api_formulation.h"
#include "server/api_tools.h"
#include "server/frame.h"
#include "server/wire.h"

namespace zarn::server::tools {

using formula::Work;
using model::Number;

inline constexpr const char kNotAvailable[] = "Not Available";
inline constexpr const char kNoShadow[] = "Shadow Prices are not Available";

inline double zero(const Number& n) { return n.value_or(0); }
inline std::string trimmed(std::string_view s) { return std::string(model::Trim(s)); }

// ---- print rows shared by the print data and the windows ----

struct PrintIng {
  std::int64_t Code = 0;
  std::string Name{}, Category{};
  Number IR{}, Weight{}, Rate{}, Cost{};
};
struct PrintNut {
  std::int64_t Code = 0;
  std::string Name{};
  double Value = 0;
  Number Min{}, Max{};
  std::string Relation{};
  std::optional<double> Actual{};
};
struct PrintVal {
  std::int64_t Code = 0;
  std::string Name{};
  Number Value{};
};
struct PrintHead {
  std::string Plant{}, Name{}, Remarks{}, Date{};
  Number Batch{}, Bag{};
  std::string Currency{};
  std::vector<formula::Quality> Quality{};
  std::optional<double> CostKg{}, CostBatch{};
};
template <class F>
void Fields(const PrintIng& r, F&& f, Wire) {
  f("code", r.Code, kAlways);
  f("name", r.Name, kAlways);
  f("category", r.Category, kOmitEmpty);
  f("ir", r.IR, kAlways);
  f("weight", r.Weight, kAlways);
  f("rate", r.Rate, kAlways);
  f("cost", r.Cost, kAlways);
}
template <class F>
void Fields(const PrintNut& r, F&& f, Wire) {
  f("code", r.Code, kAlways);
  f("name", r.Name, kAlways);
  f("value", r.Value, kAlways);
  f("min", r.Min, kAlways);
  f("max", r.Max, kAlways);
  f("relation", r.Relation, kOmitEmpty);
  f("actual", r.Actual, kOmitEmpty);
}
template <class F>
void Fields(const PrintVal& r, F&& f, Wire) {
  f("code", r.Code, kAlways);
  f("name", r.Name, kAlways);
  f("value", r.Value, kAlways);
}
template <class F>
void Fields(const PrintHead& r, F&& f, Wire) {
  f("plant", r.Plant, kAlways);
  f("name", r.Name, kAlways);
  f("remarks", r.Remarks, kAlways);
  f("date", r.Date, kAlways);
  f("batch", r.Batch, kAlways);
  f("bag", r.Bag, kAlways);
  f("currency", r.Currency, kAlways);
  f("quality", r.Quality, kAlways);
  f("costKg", r.CostKg, kOmitEmpty);
  f("costBatch", r.CostBatch, kOmitEmpty);
}

// The cost tiles of a print, per bag: material, the overheads with GST, the
// market price, the savings and the total cost of the costing table.
struct TilesView {
  double Material = 0, Foh = 0, Market = 0, Savings = 0;
  double Total = 0;  // the total cost per bag of the costing table
};
template <class F>
void Fields(const TilesView& r, F&& f, Wire) {
  f("material", r.Material, kAlways);
  f("foh", r.Foh, kAlways);
  f("market", r.Market, kAlways);
  f("savings", r.Savings, kAlways);
  f("total", r.Total, kAlways);
}

// The print rows of the work's ingredients: names as shown, weights in the
// batch and costs per bag.
std::vector<PrintIng> printIngs(const model::Data& d, const Work& w);

// The head of a print: the work's names and weights, the currency, the
// quality factors and the material cost per kg and per batch.
PrintHead printHead(const model::Data& d, const Work& w);

// ---- the shadow prices ----

// A number with the text that replaces it on screen, if any.
struct ShVal {
  double Num = 0;
  std::string Text{};

  std::string String() const { return Text.empty() ? fmtFix(4, Num) : Text; }
  // The number as shown, rounded to four decimals; none when a text stands
  // in for it.
  std::optional<double> Listed() const {
    if (!Text.empty()) return std::nullopt;
    return std::strtod(String().c_str(), nullptr);
  }
};


struct ShIngRow {
  std::int64_t Code = 0;
  std::string Name{}, A{}, B{}, C{};
  ShVal Saving{}, Limit{};
};
struct ShNutRow {
  std::string Name{}, Low{}, Set{}, High{}, Property{}, Rate{};
  ShVal LowV{}, SetV{}, HighV{}, RateV{};
  formula::ShadowKind Kind = formula::ShadowKind::kMin;
  double Source = 0;
};
struct ShadowView {
  std::string Name{}, Cost{};
  std::vector<ShIngRow> Rejected{}, MaxRows{}, MinRows{}, Ranges{};
  std::vector<ShNutRow> Nuts{};
};
template <class F>
void Fields(const ShIngRow& r, F&& f, Wire) {
  f("code", r.Code, kAlways);
  f("name", r.Name, kAlways);
  f("a", r.A, kAlways);
  f("b", r.B, kAlways);
  f("c", r.C, kOmitEmpty);
}
template <class F>
void Fields(const ShNutRow& r, F&& f, Wire) {
  f("name", r.Name, kAlways);
  f("low", r.Low, kAlways);
  f("set", r.Set, kAlways);
  f("high", r.High, kAlways);
  f("property", r.Property, kAlways);
  f("rate", r.Rate, kAlways);
}
template <class F>
void Fields(const ShadowView& r, F&& f, Wire) {
  f("name", r.Name, kAlways);
  f("cost", r.Cost, kAlways);
  f("rejected", r.Rejected, kAlways);
  f("maxRows", r.MaxRows, kAlways);
  f("minRows", r.MinRows, kAlways);
  f("ranges", r.Ranges, kAlways);
  f("nuts", r.Nuts, kAlways);
}

// The shadow prices window of a work that ShadowReady accepts.
ShadowView shadowView(model::Data& d, const Work& w);

// The GST view of the work, as a value to answer.
Json gstWindow(const model::Data& d, const Work& w);

// The routes of the shadow-price calculator, the GST view and the print.
std::vector<Route> shadowRoutes();
std::vector<Route> gstRoutes();
std::vector<Route> printRoutes();

}  // namespace zarn::server::tools

#endif  // ZARN_SERVER_API_TOOLS_PARTS_H_
