#include "formula/stock.h"

#include "model/plants.h"
#include "model/prices.h"
#include "model/text.h"

namespace zarn::formula {

std::vector<const model::Model*> PlanModels(const model::Data& d) {
  std::vector<const model::Model*> out;
  for (const model::Model& m : model::PlantInUse(d).Models)
    if (!model::Blank(m.Name)) out.push_back(&m);
  return out;
}

model::Number TotalBatches(const model::StockPlan& p) {
  if (p.Bag.value_or(0) == 0 || p.Batch.value_or(0) == 0) return std::nullopt;
  return p.Production.value_or(0) * *p.Bag / *p.Batch;
}

Coverage PlanCoverage(const model::Data& d) {
  Coverage c;
  for (const model::Model* m : PlanModels(d)) {
    const double share = m->Share.value_or(0);
    c.Shares += share;
    if (m->Current)
      c.Covered += share;
    else if (share > 0)
      c.Uncovered.push_back(m);
  }
  // Shares typed as thirds (33.333 each) add up to 99.999: the whole production.
  c.Shares = model::RoundFmt(2, c.Shares);
  c.Covered = model::RoundFmt(2, c.Covered);
  return c;
}

bool CoversAll(const Coverage& c) { return c.Covered == 100 && c.Shares == 100; }

}  // namespace zarn::formula
