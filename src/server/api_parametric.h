// The parametric screen's API: what the open formulation offers as a
// parameter, and single and multiple runs and candidate comparisons on copies
// of it. The last run that ran is remembered for the screen to show again.
#ifndef ZARN_SERVER_API_PARAMETRIC_H_
#define ZARN_SERVER_API_PARAMETRIC_H_

#include <vector>

#include "server/frame.h"

namespace zarn::server {

// GET /api/parametric and POST /api/parametric/run.
std::vector<Route> ParametricRoutes();

}  // namespace zarn::server

#endif  // ZARN_SERVER_API_PARAMETRIC_H_
