// The ration comparison's API: up to three saved rations or analyses of the
// Feed Store side by side at today's prices and nutrient values, with prices,
// inclusion rates and weights typed in for the comparison only.
#ifndef ZARN_SERVER_API_COMPARISON_H_
#define ZARN_SERVER_API_COMPARISON_H_

#include <vector>

#include "model/data.h"
#include "server/comparison.h"
#include "server/frame.h"

namespace zarn::server {

// The output GST per bag of a place at price, under the GST settings of the
// plant in use. A setting that is absent (freight, discount percentage) is
// taken from the costing of the place's own formula model (cost figures 17 and
// 22), 0 for an analysis or a model the plant does not have; never from a
// formulation that happens to be open. A discount percentage applies to price.
double compOutputGST(const model::Data& d, const CompRation& r, double price);

// The routes under /api/comparison.
std::vector<Route> ComparisonRoutes();

}  // namespace zarn::server

#endif  // ZARN_SERVER_API_COMPARISON_H_
