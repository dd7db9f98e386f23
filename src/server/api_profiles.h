// Profile workbooks on the database screen: the active profile exported to a
// workbook in the Feed Store, the sheet list of a workbook, and the import of
// a profile from a workbook of the Feed Store, checked and summed up first
// and, once confirmed, made after keeping a copy of the data.
#ifndef ZARN_SERVER_API_PROFILES_H_
#define ZARN_SERVER_API_PROFILES_H_

#include <vector>

#include "server/frame.h"

namespace zarn::server {

// POST /api/db/export, /api/db/import/sheets, /api/db/import.
std::vector<Route> ProfileBookRoutes();

}  // namespace zarn::server

#endif  // ZARN_SERVER_API_PROFILES_H_
