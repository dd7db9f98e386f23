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

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formula/work.h"
#include "model/data.h"

namespace zarn::formula {

inline constexpr int kCostDiscount = 21;  // slot 22
inline constexpr int kCostFreight = 16;   // slot 17

// The cost table of one bag. Two figures answer "what is left of the price",
// and screens label them apart: Margin is the price net of the discount less
// the total cost; Savings also takes off the output GST owed on the sale.
struct CostTable {
  double Material = 0;   // sum of rate x (bag x IR / 100)
  double Factory = 0;    // slots 1-11
  double Prime = 0;      // Material + Factory
  double Admin = 0;      // slots 12-21
  double Overheads = 0;  // Factory + Admin: what the bag costs beside its material
  double Total = 0;      // Material + Factory + Admin: the total cost per bag
  double Price = 0;      // the market price
  double Discount = 0;   // slot 22
  double Net = 0;        // Price - Discount
  double Margin = 0;     // Price - Discount - Total
  double Output = 0;     // output GST under the plant's GST settings
  double WithGST = 0;    // Factory + Admin + Discount + Output: the overheads with GST
  double Savings = 0;    // Price - (Material + WithGST) = Margin - Output
};

// The cost table of a mix whose material cost per bag is material, with the
// cost slots c, the market price (absent = 0) and the GST settings g. Every
// total per bag that a screen, print or saved file shows comes from here.
CostTable Costs(double material, const model::CostProfile& c, const model::Number& market, const model::GSTSettings& g);

// The cost table of the work: Costs(materialCost(w), w.Cost, w.Market, g).
CostTable Costs(const Work& w, const model::GSTSettings& g);

// The cost table of the work without output GST (Output 0, WithGST the sum
// of slots 1 to 22, Savings equal to Margin): for tables that show no GST.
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

// Overheads plus the output GST: the overhead figure of saved rations;
// Costs(w, g).WithGST.
double OverheadsWithGST(const Work& w, const model::GSTSettings& g);

// One row of the price-list comparison. A list that has no price for an
// ingredient of the mix gives no cost and no saving: a missing price is not
// free.
struct ListCost {
  std::string Name{};                   // the list's trimmed name
  std::optional<double> Cost{};         // material cost per bag at that list's rates
  std::optional<double> Saving{};       // market price - (Cost + overheads with GST)
  std::vector<std::int64_t> Missing{};  // codes with an IR above 0 and no price on the list, in row order
};

// The comparison rows at the places of the current plant's first five lists
// (places of lists not ticked for comparison, or beyond the plant's lists,
// stay empty). The list whose trimmed name equals priceList (when not empty)
// costs with the work's own rates; the savings use the overheads with GST
// under g.
std::array<std::optional<ListCost>, 5> CompareLists(const model::Data& d, const Work& w, std::string_view priceList,
                                                    const model::GSTSettings& g);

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
