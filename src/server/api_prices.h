// The price-list screen's API: the lists of the plant in use, the prices of
// one list with and without GST, the actions on a list (name, use, copy,
// price, no GST, compare, delete), the side-by-side comparison of all named
// lists, and the price-list print with its remembered option.
#ifndef ZARN_SERVER_API_PRICES_H_
#define ZARN_SERVER_API_PRICES_H_

#include <vector>

#include "server/frame.h"

namespace zarn::server {

// GET /api/prices, /api/prices/list, /api/prices/compare, /api/prices/print;
// POST /api/prices/action, /api/prices/printchoice.
std::vector<Route> PriceRoutes();

}  // namespace zarn::server

#endif  // ZARN_SERVER_API_PRICES_H_
