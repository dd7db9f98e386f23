// Stock planning and the current formulations print: the daily consumption of
// each ingredient from the current rations of the plant's formula models and
// their shares of the production, the stock on hand and the purchase need,
// and the current rations side by side as kilograms per batch.
#ifndef ZARN_SERVER_API_STOCK_H_
#define ZARN_SERVER_API_STOCK_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "model/data.h"
#include "server/frame.h"

namespace zarn::server {

// The spreadsheet CEILING of value to a positive step.
double excelCeiling(double value, double step);

// The purchase need of a demand: rounded up to a step that grows with it
// (above 100000 to 10000, above 50000 to 5000, above 2000 to 100, above 1000
// to 50, above 100 to 10, else 5).
double stockNeed(double demand);

// The kilograms of code per day: over the models that count (factor given),
// each current ration's rows split in two blocks (the first `split` rows, or
// the first 30 when split is outside 1 to the row count, and the rest); the
// first row of the code in each block adds rate × batch / 100 × factor.
double stockDaily(const std::vector<const model::Model*>& models, std::int64_t code, double batch,
                  const std::function<std::optional<double>(const model::Model&)>& factor);

// The routes under /api/stock.
std::vector<Route> StockRoutes();

}  // namespace zarn::server

#endif  // ZARN_SERVER_API_STOCK_H_
