// The costing arithmetic of a ration: cost table, output GST, overheads with
// GST, price-list comparison and GST balance. Every screen, print and
// document that shows these figures takes them from here. All figures are
// per bag; absent numbers count 0.
//
// The 24 cost slots (Work::Cost, 0-based here): 0-10 factory overhead,
// 11-20 administration and selling, 21 discount / commission per bag, 16 also
// the default freight, 22 batch weight, 23 bag weight.
#ifndef ZARN_FORMULA_COSTING_H_
#define ZARN_FORMULA_COSTING_H_

#include <optional>
#include <string>
#include <vector>

#include "formula/work.h"
#include "model/data.h"

namespace zarn::formula {

inline constexpr int kCostDiscount = 21;  // slot 22
inline constexpr int kCostFreight = 16;   // slot 17

struct CostTable {
  double Material = 0;  // sum of rate x (bag x IR / 100)
  double Factory = 0;   // slots 1-11
  double Prime = 0;     // Material + Factory
  double Admin = 0;     // slots 12-21
  double Total = 0;     // Material + Factory + Admin
  double Price = 0;     // the market price
  double Discount = 0;  // slot 22
  double Net = 0;       // Price - Discount
  double Margin = 0;    // Price - Discount - Total
};

CostTable Costs(const Work& w);

// A figure's share of the selling price as a fraction; none when the price is 0.
std::optional<double> Share(double figure, double price);

// The figures of the output GST per bag under the plant's GST settings.
struct OutputFigures {
  double Discount = 0;  // the settings' percentage of the market price, else slot 22
  double Freight = 0;   // the settings' freight, else slot 17
  double Net = 0;       // net price including GST: price - discount - freight - misc less + misc add
  double NetWO = 0;     // net price without GST
  double Output = 0;    // output GST
};

// An output percentage of -100 or below would divide by zero or flip the sign
// of the net price: it counts as absent (output GST 0, net without GST equal
// to the net price).
OutputFigures Output(const Work& w, const model::GSTSettings& g);

// The output GST per bag: Output(w, g).Output.
double OutputGST(const Work& w, const model::GSTSettings& g);

// The sum of slots 1 to 22.
double Overheads(const Work& w);

// Overheads plus the output GST: the overhead figure of saved rations.
double OverheadsWithGST(const Work& w, const model::GSTSettings& g);

// One row of the price-list comparison.
struct ListCost {
  std::string Name{};  // the list's trimmed name
  double Cost = 0;     // material cost per bag at that list's rates
  double Saving = 0;   // market price - (Cost + overheads with GST)
};

// The current plant's first five lists that are ticked for comparison, in
// order. The list named like the work's price list costs with the work's own
// rates.
std::vector<ListCost> CompareLists(const model::Data& d, const Work& w, const model::GSTSettings& g);

// GST of one ingredient of the GST view.
struct GSTRow {
  std::int64_t Code = 0;
  double Pct = 0;      // its GST % in the list in use (0 when none applies)
  double PerKg = 0;    // GST per kg
  double RateGST = 0;  // rate including GST
};

struct GSTBalance {
  std::vector<GSTRow> Rows{};  // the ingredients that have an IR
  double CostGST = 0;          // cost per bag including GST
  double Input = 0;            // input GST per bag
  double Overheads = 0;        // slots 1-22
  double Output = 0;           // output GST
  double Payable = 0;          // Output - Input
  double Savings = 0;          // Price - CostGST - Overheads - Payable
  int Sign = 0;                // sign of Savings: 1, 0 or -1
};

GSTBalance Balance(const model::Data& d, const Work& w, const model::GSTSettings& g);

// The ingredient's GST % in the price list in use; 0 when the list has none
// for it or charges no GST.
double GSTPct(const model::Data& d, std::int64_t code);

// The current plant's GST settings, empty when it has none.
model::GSTSettings plantGST(const model::Data& d);

}  // namespace zarn::formula

#endif  // ZARN_FORMULA_COSTING_H_
