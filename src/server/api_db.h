// The database screen's API: the ingredient and nutrient lists with their
// orders, the nutrient values of the active profile typed in the notebook
// (with the derived nutrients and the follow-up corrections), the pellet
// factors, the nutrient categories, and the data of the database prints.
// Every route needs the database unlocked.
#ifndef ZARN_SERVER_API_DB_H_
#define ZARN_SERVER_API_DB_H_

#include <optional>
#include <string_view>
#include <vector>

#include "model/data.h"
#include "server/frame.h"

namespace zarn::server {

// GET /api/db, /api/db/values, /api/db/print; POST /api/db/ingredient,
// /api/db/eq-all, /api/db/nutrient, /api/db/sort, /api/db/notebook,
// /api/db/pellet, /api/db/categories.
std::vector<Route> DbRoutes();

}  // namespace zarn::server

#endif  // ZARN_SERVER_API_DB_H_
