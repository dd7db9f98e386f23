// Replacing the whole data: the default reset, which keeps a copy of the data
// first and moves the saved rations of the old plants out of the Feed Store,
// and the import of the previous edition's workbook, after a copy likewise.
#ifndef ZARN_SERVER_API_DATA_H_
#define ZARN_SERVER_API_DATA_H_

#include <vector>

#include "server/frame.h"

namespace zarn::server {

// POST /api/reset, POST /api/import.
std::vector<Route> DataRoutes();

}  // namespace zarn::server

#endif  // ZARN_SERVER_API_DATA_H_
