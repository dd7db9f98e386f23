#include "formula/costing.h"

#include "formula/internal.h"
#include "model/prices.h"

namespace zarn::formula {
namespace {

double slots(const Work& w, int from, int to) {
  double s = 0;
  for (int i = from; i <= to; ++i) s += w.Cost[static_cast<std::size_t>(i)].value_or(0);
  return finite(s);
}

}  // namespace

CostTable Costs(const Work& w) {
  CostTable t;
  t.Material = materialCost(w);
  t.Factory = slots(w, 0, 10);
  t.Prime = t.Material + t.Factory;
  t.Admin = slots(w, 11, 20);
  t.Total = t.Prime + t.Admin;
  t.Price = finite(w.Market.value_or(0));
  t.Discount = slots(w, kCostDiscount, kCostDiscount);
  t.Net = t.Price - t.Discount;
  t.Margin = t.Net - t.Total;
  return t;
}

std::optional<double> Share(double figure, double price) {
  if (price == 0) return std::nullopt;
  return finite(figure / price);
}

OutputFigures Output(const Work& w, const model::GSTSettings& g) {
  OutputFigures o;
  const double price = w.Market.value_or(0);
  o.Discount = finite(g.Discount ? *g.Discount * price / 100 : w.Cost[kCostDiscount].value_or(0));
  o.Freight = finite(g.Freight ? *g.Freight : w.Cost[kCostFreight].value_or(0));
  o.Net = finite(price - o.Discount - o.Freight - g.MiscLess.value_or(0) + g.MiscAdd.value_or(0));
  const double pct = g.OutputPct.value_or(0);
  if (!(pct > -100)) {
    o.NetWO = o.Net;
    return o;
  }
  o.NetWO = finite(o.Net / (1 + pct / 100));
  o.Output = finite(pct * o.NetWO / 100);
  return o;
}

double OutputGST(const Work& w, const model::GSTSettings& g) { return Output(w, g).Output; }

double Overheads(const Work& w) { return slots(w, 0, kCostDiscount); }

double OverheadsWithGST(const Work& w, const model::GSTSettings& g) { return Overheads(w) + OutputGST(w, g); }

model::GSTSettings plantGST(const model::Data& d) {
  const model::Plant* p = model::PlantOf(d, d.CurrentPlant);
  return p != nullptr && p->Own ? p->Own->GST : model::GSTSettings{};
}

std::vector<ListCost> CompareLists(const model::Data& d, const Work& w, const model::GSTSettings& g) {
  std::vector<ListCost> out;
  const model::Plant* p = model::PlantOf(d, d.CurrentPlant);
  if (p == nullptr) return out;
  const double bag = w.Bag.value_or(0);
  const double overheads = OverheadsWithGST(w, g);
  const double price = finite(w.Market.value_or(0));
  const std::string_view own = trim(w.PriceList);
  for (std::size_t k = 0; k < p->PriceLists.size() && k < 5; ++k) {
    const model::PriceList& list = p->PriceLists[k];
    if (!list.Compare) continue;
    const std::string_view name = trim(list.Name);
    double cost = 0;
    if (!own.empty() && name == own) {
      cost = materialCost(w);
    } else {
      for (const Ing& i : w.Ings) {
        const double rate = model::ListRate(d, static_cast<std::int64_t>(k), i.Code).value_or(0);
        cost += bag * (rate * i.IR.value_or(0) / 100);
      }
      cost = finite(cost);
    }
    out.push_back({std::string(name), cost, finite(price - (cost + overheads))});
  }
  return out;
}

GSTBalance Balance(const model::Data& d, const Work& w, const model::GSTSettings& g) {
  GSTBalance b;
  const double bag = w.Bag.value_or(0);
  for (const Ing& i : w.Ings) {
    if (!i.IR) continue;
    GSTRow r{i.Code, GSTPct(d, i.Code), 0, 0};
    const double rate = i.Rate.value_or(0);
    r.PerKg = finite(r.Pct * rate / 100);
    r.RateGST = finite(rate + r.PerKg);
    b.CostGST += r.RateGST * *i.IR / 100 * bag;
    b.Input += *i.IR / 100 * bag * r.PerKg;
    b.Rows.push_back(r);
  }
  b.CostGST = finite(b.CostGST);
  b.Input = finite(b.Input);
  b.Overheads = Overheads(w);
  b.Output = OutputGST(w, g);
  b.Payable = b.Output - b.Input;
  b.Savings = finite(w.Market.value_or(0) - b.CostGST - b.Overheads - b.Payable);
  b.Sign = b.Savings > 0 ? 1 : b.Savings < 0 ? -1 : 0;
  return b;
}

double GSTPct(const model::Data& d, std::int64_t code) {
  const model::PriceList* inUse = model::ListInUse(d);
  if (inUse == nullptr || inUse->NoGST) return 0;
  auto it = inUse->GST.find(code);
  return it == inUse->GST.end() ? 0 : finite(it->second);
}

}  // namespace zarn::formula
