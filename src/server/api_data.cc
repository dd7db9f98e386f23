#include "server/api_data.h"

#include <string>

#include "model/repair.h"
#include "server/persist.h"
#include "store/password.h"
#include "store/plant_rations.h"

namespace zarn::server {

namespace {

struct ResetRequest {
  std::string Step{}, Password{}, Confirm{};
};
template <class F>
void Fields(ResetRequest& r, F&& f, Wire) {
  f("step", r.Step, kAlways);
  f("password", r.Password, kAlways);
  f("confirm", r.Confirm, kAlways);
}

struct ResetView {
  bool Ok = false;
  std::string Copy{}, Note{};
};
template <class F>
void Fields(const ResetView& r, F&& f, Wire) {
  f("ok", r.Ok, kOmitEmpty);
  f("copy", r.Copy, kOmitEmpty);
  f("note", r.Note, r.Ok ? kOmitEmpty : kAlways);
}

Result<ResetView> reset(App& app, const ResetRequest& r) {
  if (r.Password != r.Confirm || !store::passwordMatches(app.d->Settings.Password, r.Password))
    return Unexpected(MsgError("Please Enter Correct Password"));
  if (r.Step == "check") return ResetView{.Ok = true};
  if (Status s = save(app); !s) return Unexpected(s.error());
  // A copy under a name of its own, numbered when a copy of that second
  // exists, so that no earlier copy is ever overwritten.
  auto copy = backupCopy(app, "ZARN Data before Default Reset");
  if (!copy)
    return Unexpected(MsgError("ZARN was not reset: the data could not be copied first.\n" + copy.error().Text));
  const std::string before = app.d->Settings.FeedStore;
  model::FactoryReset(*app.d);
  clearWork(app);
  setFolders(app);
  std::string note = store::moveResetRations(before, app.d->Settings.FeedStore);
  if (Status s = save(app); !s) return Unexpected(s.error());
  return ResetView{.Copy = *copy, .Note = std::move(note)};
}

}  // namespace

std::vector<Route> DataRoutes() { return {Post("/api/reset", reset, Need::kData)}; }

}  // namespace zarn::server
