// The plant list and the profile list: the numbered slots with their names,
// and select, rename (which also creates), delete and, for profiles, paste.
// An action carries what the screen believed the slot held; when another
// device changed the list in the meantime nothing is done and the fresh list
// comes back with a notice.
#ifndef ZARN_SERVER_API_PLANTS_H_
#define ZARN_SERVER_API_PLANTS_H_

#include <vector>

#include "server/frame.h"

namespace zarn::server {

// GET /api/plants, /api/profiles; POST /api/plants/action, /api/profiles/action.
std::vector<Route> PlantRoutes();

}  // namespace zarn::server

#endif  // ZARN_SERVER_API_PLANTS_H_
