// The frame's own endpoints: ping, quit and the close request.
#ifndef ZARN_SERVER_API_FRAME_H_
#define ZARN_SERVER_API_FRAME_H_

#include <vector>

#include "server/frame.h"

namespace zarn::server {

// POST /api/ping (the page is alive; answers the data version and a plant
// change), /api/quit (refused while logged in) and /api/close-request.
std::vector<Route> FrameRoutes();

}  // namespace zarn::server

#endif  // ZARN_SERVER_API_FRAME_H_
