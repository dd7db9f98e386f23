// The Feed Store screen's API: the plant's saved rations and analyses listed
// from their file names with the screen's filters, a preview of a file's
// ingredients, opening a file into the formulation or analysis screen, and
// deleting a file.
#ifndef ZARN_SERVER_API_STORE_H_
#define ZARN_SERVER_API_STORE_H_

#include <string>
#include <vector>

#include "base/error.h"
#include "model/data.h"
#include "server/frame.h"

namespace zarn::server {

// The path of the Feed Store file a request names, refused as
// store::storePath refuses it, then refused when it is a saved ration of
// another plant than the plant in use.
[[nodiscard]] Result<std::string> storeFile(const App& app, const std::string& name);

// True when the file name is the current ration of a formula model of any
// plant (without regard to case, surrounding blanks ignored).
bool isCurrentFile(const model::Data& d, std::string_view file);

// The routes under /api/store.
std::vector<Route> StoreRoutes();

}  // namespace zarn::server

#endif  // ZARN_SERVER_API_STORE_H_
