#include "server/api_data.h"

#include <string>

#include "model/repair.h"
#include "model/text.h"
#include "server/persist.h"
#include "store/password.h"
#include "store/plant_rations.h"
#include "store/previous_edition.h"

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

struct ImportRequest {
  std::string Path{};
};
template <class F>
void Fields(ImportRequest& r, F&& f, Wire) {
  f("path", r.Path, kAlways);
}

struct ImportView {
  std::vector<std::string> Notes{};
  std::string Backup{};  // the copy of the data it replaced; empty when there was none
};
template <class F>
void Fields(const ImportView& r, F&& f, Wire) {
  f("notes", r.Notes, kAlways);
  f("backup", r.Backup, kAlways);
}

// The workbook of the previous edition becomes the data, once the data it
// replaces is copied aside. The screens log in again afterwards.
Result<ImportView> importWorkbook(App& app, const ImportRequest& r) {
  if (model::Blank(r.Path)) return Unexpected(MsgError("Please Select ZARN File First"));
  auto d = store::Import(r.Path);
  if (!d) return Unexpected(MsgError(d.error().Text));
  // The workbook keeps the password in plain text; from here on only its
  // digest exists, in memory as on disk.
  if (Status s = store::securePassword(*d); !s) return Unexpected(MsgError(s.error().Text));
  std::string backup;
  if (app.d) {
    auto copy = backupCopy(app, "ZARN Data before import");
    if (!copy)
      return Unexpected(MsgError("The current data could not be backed up, so nothing was imported (" +
                                 copy.error().Text + ")."));
    backup = *copy;
  }
  for (model::Plant& p : d->Plants) p.ID = model::newPlantID();
  ImportView out{.Backup = backup};
  if (d->Import) out.Notes = d->Import->Notes;

  std::unique_ptr<model::Data> before = std::move(app.d);
  const bool dbOpen = app.dbOpen, loggedIn = app.loggedIn;
  app.d = std::make_unique<model::Data>(std::move(*d));
  clearWork(app);
  setFolders(app);
  app.dbOpen = app.loggedIn = false;
  if (Status s = save(app); !s) {
    // Nothing was imported: the data stays as it was.
    app.d = std::move(before);
    if (app.d) setFolders(app);
    app.dbOpen = dbOpen;
    app.loggedIn = loggedIn;
    return Unexpected(s.error());
  }
  return out;
}

}  // namespace

std::vector<Route> DataRoutes() {
  return {Post("/api/reset", reset, Need::kData), Post("/api/import", importWorkbook)};
}

}  // namespace zarn::server
