// The selection screen: which ingredients and nutrients each formula model of
// the plant in use works with, and the plant's default selection (slot 0).
#ifndef ZARN_SERVER_API_SELECTION_H_
#define ZARN_SERVER_API_SELECTION_H_

#include <vector>

#include "server/frame.h"

namespace zarn::server {

// GET /api/selection, /api/selection/get; POST /api/selection/action.
std::vector<Route> SelectionRoutes();

}  // namespace zarn::server

#endif  // ZARN_SERVER_API_SELECTION_H_
