// The nutrient-ratio screen: the ratio equations of a formula model, saved as
// a whole list, and copied from one model to another.
#ifndef ZARN_SERVER_API_RATIOS_H_
#define ZARN_SERVER_API_RATIOS_H_

#include <vector>

#include "server/frame.h"

namespace zarn::server {

// GET /api/ratios; POST /api/ratios/save, /api/ratios/copy.
std::vector<Route> RatioRoutes();

}  // namespace zarn::server

#endif  // ZARN_SERVER_API_RATIOS_H_
