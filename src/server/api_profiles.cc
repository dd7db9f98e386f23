/*
 * Serves three POST routes that move a nutrient profile between the data in memory and a workbook.
 * Each handler passes the Feed Store setting to the store functions and turns a failure into an
 * error reply. An import takes two requests with the same fields: a step other than "go" reads the
 * workbook and returns the counts, while "go" reads it again, copies the data, applies the profile
 * and saves. Nothing is kept between the two, so the second request does not depend on the first.
 */
#include "server/api_profiles.h"

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "server/persist.h"
#include "store/profile_book.h"

namespace zarn::server {

namespace {

// ---- requests ----

struct ProfileIn {
  std::string Path{}, Sheet{}, NutRange{}, IngRange{}, Step{};
};
struct PathIn {
  std::string Path{};
};

template <class F>
void Fields(ProfileIn& r, F&& f, Wire) {
  f("path", r.Path, kAlways);
  f("sheet", r.Sheet, kAlways);
  f("nutRange", r.NutRange, kAlways);
  f("ingRange", r.IngRange, kAlways);
  f("step", r.Step, kAlways);
}
template <class F>
void Fields(PathIn& r, F&& f, Wire) {
  f("path", r.Path, kAlways);
}

// ---- views ----

struct ExportView {
  std::string File{};
};
struct SheetsView {
  std::vector<std::string> Sheets{};
};
struct ImportView {
  std::int64_t Ingredients = 0, Nutrients = 0, AminoAcids = 0;
  std::string Profile{};
  std::string Backup{};  // the copy of the data, once imported
};

template <class F>
void Fields(const ExportView& r, F&& f, Wire) {
  f("file", r.File, kAlways);
}
template <class F>
void Fields(const SheetsView& r, F&& f, Wire) {
  f("sheets", r.Sheets, kAlways);
}
template <class F>
void Fields(const ImportView& r, F&& f, Wire) {
  f("ingredients", r.Ingredients, kAlways);
  f("nutrients", r.Nutrients, kAlways);
  f("aminoAcids", r.AminoAcids, kAlways);
  f("profile", r.Profile, kAlways);
  // Stays empty until an import has been made, so the reply to a check has no such key.
  f("backup", r.Backup, kOmitEmpty);
}

// ---- handlers ----

std::string activeProfileName(const model::Data& d) {
  const std::int64_t k = d.ActiveProfile;
  // ActiveProfile counts from 1, so 1 picks Profiles[0]; 0 or a number past the end gives an empty
  // name instead of a bad index.
  return k >= 1 && k <= static_cast<std::int64_t>(d.Profiles.size()) ? d.Profiles[static_cast<std::size_t>(k - 1)].Name
                                                                     : std::string();
}

Result<ExportView> apiDBExport(App& app) {
  auto folder = store::ProfileFolder(app.d->Settings.FeedStore);
  if (!folder) return Unexpected(folder.error());
  auto file = store::ExportProfile(*app.d, *folder, platform::Now());
  if (!file) return Unexpected(MsgError("The profile could not be exported: " + file.error().Text));
  return ExportView{*file};
}

Result<SheetsView> apiDBImportSheets(App& app, const PathIn& r) {
  auto sheets = store::ProfileSheets(app.d->Settings.FeedStore, r.Path);
  if (!sheets) return Unexpected(sheets.error());
  return SheetsView{*sheets};
}

Result<ImportView> apiDBImport(App& app, const ProfileIn& r) {
  auto p = store::ReadProfile(app.d->Settings.FeedStore, {r.Path, r.Sheet, r.NutRange, r.IngRange});
  if (!p) return Unexpected(p.error());
  ImportView out{.Ingredients = store::CountNames(*p),
                 .Nutrients = static_cast<std::int64_t>(p->Nuts.size()),
                 .AminoAcids = p->AA,
                 .Profile = activeProfileName(*app.d)};
  // Any step but exactly "go" ends here, before the copy is made or the data changes.
  if (r.Step != "go") return out;
  // The copy must come before ApplyProfile and save, as it has to hold the data from before the
  // import; when it fails, neither has run.
  auto copy = backupCopy(app, "ZARN Data before profile import");
  if (!copy)
    return Unexpected(
        MsgError("The current data could not be backed up, so nothing was imported (" + copy.error().Text + ")."));
  store::ApplyProfile(*app.d, *p);
  if (Status s = save(app); !s) return Unexpected(s.error());
  out.Backup = *copy;
  return out;
}

}  // namespace

std::vector<Route> ProfileBookRoutes() {
  return {
      Post("/api/db/export", apiDBExport, Need::kDB),
      Post("/api/db/import/sheets", apiDBImportSheets, Need::kDB),
      Post("/api/db/import", apiDBImport, Need::kDB),
  };
}

}  // namespace zarn::server
