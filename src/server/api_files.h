// The folders and files behind the screens' own file picker, and the desktop
// shortcut of the program.
#ifndef ZARN_SERVER_API_FILES_H_
#define ZARN_SERVER_API_FILES_H_

#include <vector>

#include "server/frame.h"

namespace zarn::server {

// GET /api/fs/list?path=&ext=: the places to start from, and the folders and
// the files with one of the endings (comma-separated) in the folder.
// POST /api/shortcut {mode: "" | "replace" | "both"}: the program's shortcut
// on the Desktop (platform::Make), answered as done, name, path, updated,
// exists, target.
std::vector<Route> FileRoutes();

}  // namespace zarn::server

#endif  // ZARN_SERVER_API_FILES_H_
