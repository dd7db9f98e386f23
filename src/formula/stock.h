// The stock plan of the plant in use: the formula models it rests on, its
// batches per day, and how much of the daily production the current rations
// of those models cover. Screen and print of the stock projection take these
// figures from here.
#ifndef ZARN_FORMULA_STOCK_H_
#define ZARN_FORMULA_STOCK_H_

#include <vector>

#include "model/data.h"

namespace zarn::formula {

// The formula models of the plan: the models of the plant in use whose name
// is not blank, in the order of its model list. The pointers live as long as
// the plant's model list is not changed.
std::vector<const model::Model*> PlanModels(const model::Data& d);

// Batches per day: production (absent counting 0) x bag weight / batch
// weight; none unless the bag and batch weights are both not 0.
model::Number TotalBatches(const model::StockPlan& p);

// How much of the production the plan counts. Percentages are rounded half
// away from zero to two decimals.
struct Coverage {
  double Shares = 0;   // the shares of the plan's models added up, absent counting 0
  double Covered = 0;  // the shares of the models that have a current ration
  // The models with a share above 0 but no current ration, in plan order.
  std::vector<const model::Model*> Uncovered{};
};

// The coverage of the plan of the plant in use; its models as PlanModels.
Coverage PlanCoverage(const model::Data& d);

// The projection counts the whole production once: the shares total 100 and
// every model with a share has a current ration.
bool CoversAll(const Coverage& c);

}  // namespace zarn::formula

#endif  // ZARN_FORMULA_STOCK_H_
