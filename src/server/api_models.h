// The formula-model library of the plant in use: the models with their
// selling rates, their cost figures and the plant's default cost figures;
// name (which also creates), copy, rate, cost, use the default, delete.
#ifndef ZARN_SERVER_API_MODELS_H_
#define ZARN_SERVER_API_MODELS_H_

#include <vector>

#include "server/frame.h"

namespace zarn::server {

// GET /api/models, /api/models/cost; POST /api/models/action.
std::vector<Route> ModelRoutes();

}  // namespace zarn::server

#endif  // ZARN_SERVER_API_MODELS_H_
