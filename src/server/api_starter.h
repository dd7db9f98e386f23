// Starting a program without data from the starter data carried inside it.
#ifndef ZARN_SERVER_API_STARTER_H_
#define ZARN_SERVER_API_STARTER_H_

#include <vector>

#include "base/embedded.h"
#include "base/error.h"
#include "model/data.h"
#include "server/frame.h"

namespace zarn::server {

// POST /api/starter: the starter data becomes the data file (refused when
// there is data already).
std::vector<Route> StarterRoutes();

// The starter data carried in the program.
[[nodiscard]] Result<model::Data> starterData(FileTree files);
// True when the program carries starter data (without unpacking it).
bool hasStarter(FileTree files);

}  // namespace zarn::server

#endif  // ZARN_SERVER_API_STARTER_H_
