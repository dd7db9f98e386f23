// The Feed Store screen: the lists, the preview, opening and deleting.
#include "server/api_store.h"

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "base/path.h"
#include "model/plants.h"
#include "model/text.h"
#include "server/api_analysis.h"
#include "server/api_formulation.h"
#include "server/device_plant.h"
#include "server/persist.h"
#include "store/analysis_doc.h"
#include "store/feed_store.h"
#include "store/paths.h"
#include "store/ration_doc.h"

namespace zarn::server {

namespace {

namespace fs = std::filesystem;
using store::StoreRow;

constexpr std::string_view kRationSource = "Formulation Store";
constexpr std::string_view kAnalysisSource = "Analysis Store";
constexpr std::string_view kNotDeleted = "The ration file could not be deleted.\n";
constexpr std::string_view kMonths[] = {"All", "Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::string trimmed(std::string_view s) { return std::string(model::Trim(s)); }

// ---- requests ----

struct RationListRequest {
  std::optional<std::string> Search;
  std::int64_t Slot = 0;
  std::optional<bool> On, All;
  bool Current = false;
};
struct AnalysisListRequest {
  std::optional<std::string> Search, Month, Year;
  bool Current = false;
};
struct FileQuery {
  std::string File, Kind;
};
struct DeleteRequest {
  std::string File;
};

template <class F>
void Fields(RationListRequest& r, F&& f, Wire) {
  f("search", r.Search, kAlways);
  f("slot", r.Slot, kAlways);
  f("on", r.On, kAlways);
  f("all", r.All, kAlways);
  f("current", r.Current, kAlways);
}
template <class F>
void Fields(AnalysisListRequest& r, F&& f, Wire) {
  f("search", r.Search, kAlways);
  f("month", r.Month, kAlways);
  f("year", r.Year, kAlways);
  f("current", r.Current, kAlways);
}
template <class F>
void Fields(FileQuery& r, F&& f, Wire) {
  f("file", r.File, kAlways);
  f("kind", r.Kind, kAlways);
}
template <class F>
void Fields(DeleteRequest& r, F&& f, Wire) {
  f("file", r.File, kAlways);
}

// ---- views ----

struct ModelRow {
  std::int64_t Slot = 0;
  std::string Name{}, Code{};
  bool On = false;
};
struct RationList {
  std::string Plant{}, Folder{};
  std::vector<ModelRow> Models{};
  std::string Search{};
  bool Current = false;
  std::vector<StoreRow> Rows{};
};
struct AnalysisList {
  std::string Plant{}, Folder{}, Search{}, Month{};
  std::vector<std::string> Months{std::begin(kMonths), std::end(kMonths)};
  std::string Year{};
  bool Current = false;
  std::vector<StoreRow> Rows{};
};
struct PreviewRow {
  std::int64_t Code = 0;
  std::string Name{};
  model::Number IR{}, Weight{};
};
struct Preview {
  std::vector<PreviewRow> Rows{};
  double TotalIR = 0, TotalWeight = 0;
};
struct Deleted {
  std::string File{};
};

}  // namespace

template <class F>
void Fields(const StoreRow& r, F&& f, Wire) {
  f("file", r.File, kAlways);
  f("name", r.Name, kAlways);
  f("remarks", r.Remarks, kAlways);
  f("date", r.Date, kAlways);
  f("suffix", r.Suffix, kAlways);
  f("slot", r.Slot, kOmitEmpty);
  f("current", r.Current, kOmitEmpty);
}

namespace {

template <class F>
void Fields(const ModelRow& r, F&& f, Wire) {
  f("slot", r.Slot, kAlways);
  f("name", r.Name, kAlways);
  f("code", r.Code, kAlways);
  f("on", r.On, kAlways);
}
template <class F>
void Fields(const RationList& r, F&& f, Wire) {
  f("plant", r.Plant, kAlways);
  f("folder", r.Folder, kAlways);
  f("models", r.Models, kAlways);
  f("search", r.Search, kAlways);
  f("current", r.Current, kAlways);
  f("rows", r.Rows, kAlways);
}
template <class F>
void Fields(const AnalysisList& r, F&& f, Wire) {
  f("plant", r.Plant, kAlways);
  f("folder", r.Folder, kAlways);
  f("search", r.Search, kAlways);
  f("month", r.Month, kAlways);
  f("months", r.Months, kAlways);
  f("year", r.Year, kAlways);
  f("current", r.Current, kAlways);
  f("rows", r.Rows, kAlways);
}
template <class F>
void Fields(const PreviewRow& r, F&& f, Wire) {
  f("code", r.Code, kAlways);
  f("name", r.Name, kAlways);
  f("ir", r.IR, kAlways);
  f("weight", r.Weight, kAlways);
}
template <class F>
void Fields(const Preview& r, F&& f, Wire) {
  f("rows", r.Rows, kAlways);
  f("totalIR", r.TotalIR, kAlways);
  f("totalWeight", r.TotalWeight, kAlways);
}
template <class F>
void Fields(const Deleted& r, F&& f, Wire) {
  f("deleted", r.File, kAlways);
}

// ---- lists ----

bool ofSource(const model::CurrentRation& c, std::string_view source) {
  const std::string_view s = model::Trim(c.Source);
  return s == source || (s.empty() && source == kRationSource);
}

// The current files of the plant in use from one store that are there.
std::vector<StoreRow> currentRows(const model::Data& d, std::string_view source) {
  std::vector<StoreRow> out;
  for (const model::Model& m : model::PlantInUse(d).Models) {
    if (!m.Current || !ofSource(*m.Current, source)) continue;
    const std::string file = trimmed(m.Current->File);
    if (file.empty() || !store::storeFileThere(d.Settings.FeedStore, file)) continue;
    StoreRow row = store::storeRow(file);
    row.Current = true;
    out.push_back(std::move(row));
  }
  return out;
}

void markCurrent(const model::Data& d, std::vector<StoreRow>& rows) {
  for (StoreRow& r : rows) r.Current = isCurrentFile(d, r.File);
}

bool named(const model::Model& m) { return !model::Blank(m.Name); }

RationList rationList(model::Data& d, bool current) {
  const model::PlantSettings& own = model::Own(d);
  RationList out{.Plant = trimmed(model::PlantInUse(d).Name),
                 .Folder = d.Settings.FeedStore,
                 .Search = own.StoreSearch,
                 .Current = current};
  auto on = [&own](std::int64_t slot) {
    auto it = own.StoreModels.find(slot);
    return it == own.StoreModels.end() || it->second;
  };
  for (const model::Model& m : model::PlantInUse(d).Models)
    if (named(m)) out.Models.push_back({m.Slot, trimmed(m.Name), trimmed(m.Code), on(m.Slot)});
  if (current) {
    out.Rows = currentRows(d, kRationSource);
  } else {
    out.Rows = store::rationRows(store::storeListing(d.Settings.FeedStore), d.CurrentPlant, on, own.StoreSearch);
    markCurrent(d, out.Rows);
  }
  return out;
}

Result<RationList> apiStoreFormulations(App& app, const RationListRequest& r) {
  model::Data& d = *app.d;
  model::PlantSettings& own = model::Own(d);
  if (r.Search) own.StoreSearch = *r.Search;
  own.StoreModels.Create();
  if (r.On && r.Slot > 0) own.StoreModels[r.Slot] = *r.On;
  if (r.All)
    for (const model::Model& m : model::PlantInUse(d).Models)
      if (named(m)) own.StoreModels[m.Slot] = *r.All;
  if (r.Search || (r.On && r.Slot > 0) || r.All)
    if (Status s = save(app); !s) return Unexpected(s.error());
  return rationList(d, r.Current);
}

Result<RationList> apiStoreFormulationsGet(App& app) { return rationList(*app.d, false); }

AnalysisList analysisList(model::Data& d, bool current) {
  const model::PlantSettings& own = model::Own(d);
  AnalysisList out{.Plant = trimmed(model::PlantInUse(d).Name),
                   .Folder = d.Settings.FeedStore,
                   .Search = own.AnalysisSearch,
                   .Month = own.AnalysisMonth.empty() ? std::string("All") : own.AnalysisMonth,
                   .Year = own.AnalysisYear,
                   .Current = current};
  if (current) {
    out.Rows = currentRows(d, kAnalysisSource);
  } else {
    out.Rows = store::analysisRows(store::storeListing(d.Settings.FeedStore), d.CurrentPlant, own.AnalysisMonth,
                                   own.AnalysisYear, own.AnalysisSearch);
    markCurrent(d, out.Rows);
  }
  return out;
}

Result<AnalysisList> apiStoreAnalyses(App& app, const AnalysisListRequest& r) {
  model::Data& d = *app.d;
  model::PlantSettings& own = model::Own(d);
  if (r.Search) own.AnalysisSearch = *r.Search;
  if (r.Month) own.AnalysisMonth = *r.Month;
  if (r.Year) own.AnalysisYear = *r.Year;
  if (r.Search || r.Month || r.Year)
    if (Status s = save(app); !s) return Unexpected(s.error());
  return analysisList(d, r.Current);
}

Result<AnalysisList> apiStoreAnalysesGet(App& app) { return analysisList(*app.d, false); }

// ---- preview, open, delete ----

Result<Preview> apiStorePreview(App& app, const FileQuery& q) {
  model::Data& d = *app.d;
  auto path = store::storePath(d.Settings.FeedStore, q.File);
  if (!path) return Unexpected(path.error());
  Preview out;
  auto add = [&](std::int64_t code, const model::Number& ir, const model::Number& weight) {
    out.Rows.push_back({code, ingName(d, code), ir, weight});
    out.TotalIR += ir.value_or(0);
    out.TotalWeight += weight.value_or(0);
  };
  if (q.Kind == "analysis") {
    auto doc = store::ReadAnalysis(*path);
    if (!doc) return Unexpected(doc.error());
    for (const store::AnIng& g : doc->Ings) add(g.Code, g.IR, g.Weight.value_or(0));
  } else {
    auto doc = store::Read(*path);
    if (!doc) return Unexpected(doc.error());
    for (const store::Ing& g : doc->Ings) add(g.Code, g.IR, g.IR.value_or(0) * doc->Batch.value_or(0) / 100);
  }
  return out;
}

Result<Json> apiStoreOpen(App& app, const FileQuery& r) {
  auto path = store::storePath(app.d->Settings.FeedStore, r.File);
  if (!path) return Unexpected(path.error());
  if (r.Kind == "analysis") return openAnalysis(app, *path);
  auto view = openRation(app, *path);
  if (!view) return Unexpected(view.error());
  return ToJson(*view);
}

Status removeFile(const std::string& path) {
  const fs::path p = FsPath(path);
  std::error_code ec;
  if (!fs::exists(p, ec)) return {};
  if (fs::is_directory(p, ec))
    return Unexpected(MsgError("The ration file path is not available or cannot be changed."));
  if (!fs::remove(p, ec) && ec) {
    if (ec == std::errc::permission_denied || ec == std::errc::operation_not_permitted ||
        ec == std::errc::device_or_resource_busy)
      return Unexpected(
          MsgError("The ration file could not be deleted because access was denied or the file is open."));
    return Unexpected(MsgError(std::string(kNotDeleted) + ec.message()));
  }
  if (fs::exists(p, ec))
    return Unexpected(MsgError(std::string(kNotDeleted) + "The ration file still exists after the delete operation."));
  return {};
}

Result<Deleted> apiStoreDelete(App& app, const DeleteRequest& r) {
  auto path = storeFile(app, r.File);
  if (!path) return Unexpected(path.error());
  std::error_code ec;
  if (!fs::is_directory(FsPath(app.d->Settings.FeedStore), ec))
    return Unexpected(MsgError(
        "The selected Feed Store Folder is not available.\nSelect the folder again from Home before deleting a "
        "ration."));
  if (Status s = removeFile(*path); !s) return Unexpected(s.error());
  // The open formulation and analysis can no longer be updated or deleted.
  for (formula::Work* w : {app.work.get(), app.anal.get()})
    if (w && !w->SavedFile.empty() && model::EqualFold(store::Clean(w->SavedFile), store::Clean(*path)))
      w->SavedFile.clear();
  return Deleted{r.File};
}

}  // namespace

Result<std::string> storeFile(const App& app, const std::string& name) {
  auto path = store::storePath(app.d->Settings.FeedStore, name);
  if (!path) return Unexpected(path.error());
  if (Status s = checkPlantFile(app, *path); !s) return Unexpected(s.error());
  return *path;
}

bool isCurrentFile(const model::Data& d, std::string_view file) {
  const std::string_view f = model::Trim(file);
  for (const model::Plant& p : d.Plants)
    for (const model::Model& m : p.Models)
      if (m.Current && model::EqualFold(model::Trim(m.Current->File), f)) return true;
  return false;
}

std::vector<Route> StoreRoutes() {
  return {
      Get("/api/store/formulations", apiStoreFormulationsGet, Need::kStore),
      Post("/api/store/formulations", apiStoreFormulations, Need::kStore),
      Get("/api/store/analyses", apiStoreAnalysesGet, Need::kStore),
      Post("/api/store/analyses", apiStoreAnalyses, Need::kStore),
      Get("/api/store/preview", apiStorePreview, Need::kStore),
      Post("/api/store/open", apiStoreOpen, Need::kStore),
      Post("/api/store/delete", apiStoreDelete, Need::kStore),
  };
}

}  // namespace zarn::server
