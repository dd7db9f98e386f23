// Starting a program without data from the starter data carried inside it.
#include "base/gzip.h"
#include "model/format.h"
#include "model/repair.h"
#include "server/api_starter.h"
#include "store/password.h"
#include "server/persist.h"
#include "store/files.h"

namespace zarn::embedded {
FileTree Starter();
}

namespace zarn::server {

bool hasStarter(FileTree files) {
  for (const EmbeddedFile& f : files)
    if (f.Name == "starter.json.gz") return true;
  return false;
}

// Stops at the first file of that name. An error from unpacking or parsing goes back to the caller
// as it is.
Result<model::Data> starterData(FileTree files) {
  for (const EmbeddedFile& f : files) {
    if (f.Name != "starter.json.gz") continue;
    auto json = Gunzip(f.Bytes);
    if (!json) return Unexpected(json.error());
    return model::Unmarshal(*json);
  }
  return Unexpected(Fail("no starter data in this program"));
}

namespace {

Result<OkView> starter(App& app) {
  if (app.d) return Unexpected(MsgError("ZARN already has its data."));
  auto d = starterData(embedded::Starter());
  if (!d) return Unexpected(MsgError("The starter data of ZARN could not be read (" + d.error().Text + ")."));
  // The next line writes into Import, so it must exist even when the starter data has none.
  if (!d->Import) d->Import = model::ImportInfo{.File = "ZARN starter data"};
  d->Import->When = store::localStamp(':');
  // The plant IDs carried in the starter data are replaced on each start from it.
  for (model::Plant& p : d->Plants) p.ID = model::newPlantID();
  // Has to come before the save, so that the file receives the digest and not the plain password.
  if (auto s = store::securePassword(*d); !s) return Unexpected(MsgError("The starter data of ZARN could not be read (" + s.error().Text + ")."));
  app.d = std::make_unique<model::Data>(std::move(*d));
  clearWork(app);
  setFolders(app);
  app.dbOpen = app.loggedIn = false;
  if (Status s = save(app); !s) {
    // Drops the data that could not be saved. Otherwise the check at the top would refuse the next
    // try.
    app.d.reset();
    return Unexpected(s.error());
  }
  return OkView{};
}

}  // namespace

std::vector<Route> StarterRoutes() { return {Post("/api/starter", starter)}; }

}  // namespace zarn::server
