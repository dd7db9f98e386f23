/*
 * Works out what one bag costs and what is left of its price. Costs is the centre: it adds up the
 * material cost and ranges of the cost slots, takes the output GST from outputOf, and derives
 * margin and savings. CompareLists and Balance take their overhead, GST and savings figures from
 * the same table, so that their results agree with it. The functions read the data and the work
 * without changing either.
 */
#include "formula/costing.h"

#include "formula/internal.h"
#include "model/prices.h"

namespace zarn::formula {
namespace {

// Both ends of the range are included. The guard applies to the sum, so one NaN or infinite slot
// turns the whole range into 0.
double slots(const model::CostProfile& c, int from, int to) {
  double s = 0;
  for (int i = from; i <= to; ++i) s += c[static_cast<std::size_t>(i)].value_or(0);
  return finite(s);
}

// With a price of 1000, a 5 % discount, freight of 30 and an output percentage of 10, the net
// price is 1000 - 50 - 30 = 920. The price contains the GST, so it is divided out: 920 / 1.1 =
// 836.36, and the GST is 83.64.
OutputFigures outputOf(const model::CostProfile& c, double price, const model::GSTSettings& g) {
  OutputFigures o;
  // A setting of 0 counts as given and overrides the slot; only an absent setting falls back to
  // it.
  o.Discount = finite(g.Discount ? *g.Discount * price / 100 : c[kCostDiscount].value_or(0));
  o.Freight = finite(g.Freight ? *g.Freight : c[kCostFreight].value_or(0));
  o.Net = finite(price - o.Discount - o.Freight - g.MiscLess.value_or(0) + g.MiscAdd.value_or(0));
  const double pct = g.OutputPct.value_or(0);
  // Written as a negation so that a NaN percentage also ends here, with Output left at 0.
  if (!(pct > -100)) {
    o.NetWO = o.Net;
    return o;
  }
  o.NetWO = finite(o.Net / (1 + pct / 100));
  o.Output = finite(pct * o.NetWO / 100);
  return o;
}

}  // namespace

CostTable Costs(double material, const model::CostProfile& c, const model::Number& market,
                const model::GSTSettings& g) {
  CostTable t;
  t.Material = finite(material);
  t.Factory = slots(c, 0, 10);
  t.Prime = t.Material + t.Factory;
  t.Admin = slots(c, 11, 20);
  t.Overheads = t.Factory + t.Admin;
  t.Total = t.Prime + t.Admin;
  t.Price = finite(market.value_or(0));
  // This is the slot amount even when the settings give a percentage discount; that percentage
  // affects the output GST alone.
  t.Discount = slots(c, kCostDiscount, kCostDiscount);
  t.Net = t.Price - t.Discount;
  t.Margin = t.Net - t.Total;
  t.Output = outputOf(c, t.Price, g).Output;
  t.WithGST = t.Overheads + t.Discount + t.Output;
  t.Savings = t.Price - (t.Material + t.WithGST);
  return t;
}

CostTable Costs(const Work& w, const model::GSTSettings& g) { return Costs(materialCost(w), w.Cost, w.Market, g); }

CostTable Costs(const Work& w) { return Costs(w, {}); }

std::optional<double> Share(double figure, double price) {
  if (price == 0) return std::nullopt;
  return finite(figure / price);
}

OutputFigures Output(const Work& w, const model::GSTSettings& g) {
  return outputOf(w.Cost, finite(w.Market.value_or(0)), g);
}

double OutputGST(const Work& w, const model::GSTSettings& g) { return Output(w, g).Output; }

// This sum includes the discount, unlike CostTable::Overheads: with slot k holding k it is 253
// against 231.
double Overheads(const Work& w) { return slots(w.Cost, 0, kCostDiscount); }

double OverheadsWithGST(const Work& w, const model::GSTSettings& g) { return Costs(w, g).WithGST; }

model::GSTSettings plantGST(const model::Data& d) {
  const model::Plant* p = model::PlantOf(d, d.CurrentPlant);
  return p != nullptr && p->Own ? p->Own->GST : model::GSTSettings{};
}

std::array<std::optional<ListCost>, 5> CompareLists(const model::Data& d, const Work& w, std::string_view priceList,
                                                    const model::GSTSettings& g) {
  std::array<std::optional<ListCost>, 5> out;
  const model::Plant* p = model::PlantOf(d, d.CurrentPlant);
  if (p == nullptr) return out;
  const double bag = w.Bag.value_or(0);
  const CostTable t = Costs(w, g);
  const std::string_view own = trim(priceList);
  // k is the list's place in the plant, the index in the result and the number passed to ListRate,
  // so skipped lists must leave their place empty.
  for (std::size_t k = 0; k < p->PriceLists.size() && k < out.size(); ++k) {
    const model::PriceList& list = p->PriceLists[k];
    if (!list.Compare) continue;
    ListCost row{.Name = std::string(trim(list.Name))};
    const bool ownRates = !own.empty() && row.Name == own;
    double cost = 0;
    for (const Ing& i : w.Ings) {
      const double ir = i.IR.value_or(0);
      // The work's own list uses the rates in the rows, which may differ from the stored prices,
      // so its cost matches the work's material cost.
      const model::Number rate = ownRates ? i.Rate : model::ListRate(d, static_cast<std::int64_t>(k), i.Code);
      // An ingredient that is not in the mix needs no price.
      if (ir > 0 && !rate) row.Missing.push_back(i.Code);
      cost += rate.value_or(0) * (bag * ir / 100);  // as the material cost adds up
    }
    // The sum counted missing prices as 0, so it is too low and is dropped when a price is
    // missing.
    if (row.Missing.empty()) {
      row.Cost = finite(cost);
      row.Saving = finite(t.Price - (*row.Cost + t.WithGST));
    }
    out[k] = std::move(row);
  }
  return out;
}

GSTBalance Balance(const model::Data& d, const Work& w, const model::GSTSettings& g) {
  GSTBalance b;
  const double bag = w.Bag.value_or(0);
  for (const Ing& i : w.Ings) {
    // A row with a rate of 0 is still listed, with amounts of 0.
    if (!i.IR) continue;
    GSTRow r{i.Code, GSTPct(d, i.Code), 0, 0};
    const double rate = i.Rate.value_or(0);
    // A rate of 10 with 10 % GST gives 1 per kg and 11 with GST. At 60 % of a 50 kg bag that adds
    // 330 to CostGST and 30 to Input.
    r.PerKg = finite(r.Pct * rate / 100);
    r.RateGST = finite(rate + r.PerKg);
    b.CostGST += r.RateGST * *i.IR / 100 * bag;
    b.Input += *i.IR / 100 * bag * r.PerKg;
    b.Rows.push_back(r);
  }
  b.CostGST = finite(b.CostGST);
  b.Input = finite(b.Input);
  const CostTable t = Costs(w, g);
  // The discount is added because the table's Overheads leaves it out.
  b.Overheads = t.Overheads + t.Discount;
  b.Output = t.Output;
  b.Payable = b.Output - b.Input;
  // Price - cost with GST - overheads - payable adds up to the cost table's savings.
  b.Savings = t.Savings;
  b.Sign = b.Savings > 0 ? 1 : b.Savings < 0 ? -1 : 0;
  return b;
}

double GSTPct(const model::Data& d, std::int64_t code) {
  const model::PriceList* inUse = model::ListInUse(d);
  // NoGST wins over percentages that the list still holds.
  if (inUse == nullptr || inUse->NoGST) return 0;
  auto it = inUse->GST.find(code);
  return it == inUse->GST.end() ? 0 : finite(it->second);
}

}  // namespace zarn::formula
