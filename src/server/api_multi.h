// The multiblend: several formula models of the plant in use opened side by
// side with one batch and one bag weight, edited, formulated, saved and
// printed together with the operations of the formulation screen.
#ifndef ZARN_SERVER_API_MULTI_H_
#define ZARN_SERVER_API_MULTI_H_

#include <vector>

#include "server/frame.h"

namespace zarn::server {

// The routes under /api/multi.
std::vector<Route> MultiRoutes();

}  // namespace zarn::server

#endif  // ZARN_SERVER_API_MULTI_H_
