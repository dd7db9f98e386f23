// The saved analysis of the formula analysis screen: saving, updating and
// deleting it as a workbook of the Feed Store, opening one, and the record
// that goes into the workbook.
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "base/path.h"
#include "formula/analysis.h"
#include "formula/leastcost.h"
#include "model/ingredients.h"
#include "model/plants.h"
#include "model/prices.h"
#include "model/text.h"
#include "server/api_analysis.h"
#include "server/api_analysis_parts.h"
#include "server/api_saving.h"
#include "server/api_session.h"
#include "server/device_plant.h"
#include "store/paths.h"
#include "store/ration_doc.h"
#include "store/ration_names.h"

namespace zarn::server {
namespace analysis {
namespace {

constexpr std::string_view kNotSaved = "The analysis could not be saved.\n";
constexpr std::string_view kNotUpdated = "The analysis could not be updated.\n";
constexpr std::string_view kNotDeleted = "The analysis could not be deleted.\n";
constexpr std::string_view kNotFromStore = "This analysis was not opened from the Feed Store.";

struct OpenRequest {
  std::string File;
};

template <class F>
void Fields(OpenRequest& r, F&& f, Wire) {
  f("file", r.File, kAlways);
}

struct FileView {
  std::string File{};
};

template <class F>
void Fields(const FileView& r, F&& f, Wire) {
  f("file", r.File, kAlways);
}

Result<FileView> apiAnalSave(App& app) {
  model::Data& d = *app.d;
  Work& w = *app.anal;
  if (formula::irTotal(w) == 0)
    return Unexpected(MsgError("Select ingredients and enter quantities before saving the analysis."));
  // The date is checked with the rest: a refused save leaves the record as it was.
  const std::string date = w.SavedFile.empty() ? w.Date : formula::DateStamp();
  if (!feedStoreOK(d.Settings.FeedStore)) return Unexpected(MsgError(std::string(kStoreMissing)));
  if (Status s = checkAnalysis(w.Name, w.Remarks); !s) return Unexpected(s.error());
  w.Date = date;
  store::Analysis doc = analysisDoc(d, w);
  const std::string file = store::FileName(doc);
  if (file.size() > store::cells::kMaxFileName)
    return Unexpected(MsgError(std::string(kNotSaved) +
                               "The Formula Name and Remarks are too long for a file name; please shorten them."));
  const std::string path = store::Join(d.Settings.FeedStore, file);
  std::error_code ec;
  if (std::filesystem::exists(FsPath(path), ec))
    return Unexpected(
        MsgError(std::string(kNotSaved) +
                 "The Feed Store already has an analysis with this Formula Name, Remarks and Date & Time."));
  if (Status s = store::WriteAnalysis(path, doc, currencyOf(d).Symbol); !s)
    return Unexpected(MsgError(std::string(kNotSaved) + s.error().Text));
  closeAnalysis(app);
  return FileView{file};
}

Result<FileView> apiAnalUpdate(App& app) {
  const Work& w = *app.anal;
  if (w.SavedFile.empty()) return Unexpected(MsgError(std::string(kNotUpdated) + std::string(kNotFromStore)));
  std::error_code ec;
  if (!std::filesystem::is_regular_file(FsPath(w.SavedFile), ec))
    return Unexpected(MsgError("File is Moved or Deleted"));
  store::Analysis doc = analysisDoc(*app.d, w);
  if (Status s = store::UpdateAnalysis(w.SavedFile, doc, currencyOf(*app.d).Symbol); !s)
    return Unexpected(MsgError(std::string(kNotUpdated) + s.error().Text));
  FileView out{Utf8(FsPath(w.SavedFile).filename())};
  closeAnalysis(app);
  return out;
}

Result<Json> apiAnalDelete(App& app) {
  const Work& w = *app.anal;
  if (w.SavedFile.empty()) return Unexpected(MsgError(std::string(kNotDeleted) + std::string(kNotFromStore)));
  std::error_code ec;
  if (!std::filesystem::remove(FsPath(w.SavedFile), ec))
    return Unexpected(MsgError(std::string(kNotDeleted) + (ec ? ec.message() : std::string("File not found"))));
  closeAnalysis(app);
  return Json(nullptr);
}

}  // namespace
}  // namespace analysis

using analysis::analView;
using analysis::ANut;
using analysis::nutRows;
using analysis::overheads;
using analysis::qualities;
using analysis::trimmed;
using formula::Work;

Status openAnalysisFile(App& app, const std::string& path) {
  model::Data& d = *app.d;
  if (Status s = checkPlantFile(app, path); !s) return Unexpected(s.error());
  auto doc = store::ReadAnalysis(path);
  if (!doc) return Unexpected(doc.error());
  store::RationTag tag = store::rationTag(doc->Tag, path, d.CurrentPlant, true);
  doc->Tag = tag.Tag;
  Work w = FromAnalysis(d, *doc, path);
  if (tag.Moved) w.PlantName = trimmed(model::PlantInUse(d).Name);
  app.anal = std::make_unique<Work>(std::move(w));
  app.analStatus = "Saved analysis opened from the Feed Store.";
  return {};
}

Result<Json> openAnalysis(App& app, const std::string& path) {
  if (Status s = openAnalysisFile(app, path); !s) return Unexpected(s.error());
  return ToJson(analView(app));
}

namespace analysis {
namespace {

Result<AnalView> apiAnalOpen(App& app, const OpenRequest& r) {
  model::Data& d = *app.d;
  if (!feedStoreOK(d.Settings.FeedStore)) return Unexpected(MsgError(std::string(kStoreMissing)));
  // Only the file's own name counts: a folder part is ignored, and a name
  // such as ".." cannot reach outside the Feed Store.
  const std::size_t cut = r.File.find_last_of("/\\");
  auto path = store::StoreFile(d.Settings.FeedStore, cut == std::string::npos ? r.File : r.File.substr(cut + 1));
  if (!path) return Unexpected(MsgError(std::string(store::kNotCompatible)));
  if (Status s = openAnalysisFile(app, *path); !s) return Unexpected(s.error());
  return analView(app);
}

}  // namespace

std::vector<Route> fileRoutes() {
  return {
      Post("/api/analysis/save", apiAnalSave, Need::kAnal),
      Post("/api/analysis/update", apiAnalUpdate, Need::kAnal),
      Post("/api/analysis/delete", apiAnalDelete, Need::kAnal),
      Post("/api/analysis/open", apiAnalOpen, Need::kData),
  };
}

}  // namespace analysis

Status checkAnalysis(std::string_view name, std::string_view remarks) {
  auto removeMessage = [](char c, std::string_view where) {
    return "Please Remove " + (c == '.' ? std::string("DOT .") : std::string(1, c)) + " in " + std::string(where);
  };
  for (char c : std::string_view("<>?[].:|*"))
    if (remarks.find(c) != std::string_view::npos) return Unexpected(MsgError(removeMessage(c, "Remarks Column")));
  for (char c : std::string_view("<>?[].:|*"))
    if (name.find(c) != std::string_view::npos) return Unexpected(MsgError(removeMessage(c, "Formula Name")));
  for (std::string_view text : {name, remarks})
    for (char c : text)
      if (c == '\\' || c == '/' || c == '"' || (static_cast<unsigned char>(c) < 32))
        return Unexpected(
            MsgError("The analysis could not be saved.\nThe Formula Name and Remarks cannot contain \\ / or \"."));
  return {};
}

store::Analysis analysisDoc(model::Data& d, const Work& w) {
  store::Analysis a{.Plant = w.PlantName,
                    .Name = w.Name,
                    .Remarks = w.Remarks,
                    .Date = w.Date,
                    .Tag = w.Tag,
                    .Batch = w.Batch,
                    .Bag = w.Bag,
                    .Profile = activeProfileName(d),
                    .PriceList = model::ListName(d),
                    .Market = w.Market};
  const model::Dict<double>& fixed = model::Own(d).FixedValues;
  for (const formula::Ing& g : w.Ings) {
    store::AnIng row{.Code = g.Code, .IR = g.IR, .Rate = g.Rate};
    if (const model::Ingredient* db = model::NamedIngredient(d, g.Code)) {
      row.Name = db->Name;
      if (auto it = fixed.find(g.Code); it != fixed.end()) row.Fixed = it->second;
    }
    a.Ings.push_back(std::move(row));
  }
  for (const ANut& n : nutRows(d, w)) {
    const model::Nutrient* db = model::NamedNutrient(d, n.Code);
    a.Nuts.push_back(store::AnNut{n.Code, db ? db->Name : n.Name, n.Value});
  }
  a.FOH = overheads(d, w);
  const std::vector<formula::Quality> q = qualities(d, w);
  a.PQF = q[0].Value;
  a.PCF = q[1].Value;
  a.Incomplete = !formula::TotalOf(w).Whole;
  return a;
}

formula::Work FromAnalysis(const model::Data& d, const store::Analysis& a, const std::string& path) {
  Work w;
  w.Tag = a.Tag;
  w.Name = a.Name;
  w.Remarks = a.Remarks;
  w.Date = a.Date;
  w.PlantName = trimmed(a.Plant);
  w.Plant = d.CurrentPlant;
  w.Profile = formula::ProfileName(d);
  w.PriceList = model::ListName(d);
  w.Market = a.Market;
  w.SavedFile = path;
  w.Analysis = true;
  w.Batch = a.Batch && *a.Batch > 0 ? *a.Batch : 1000;
  w.Bag = a.Bag && *a.Bag > 0 ? *a.Bag : 50;
  if (const model::Plant* p = model::PlantOf(d, d.CurrentPlant)) w.Cost = p->DefaultCost;
  for (const store::AnIng& g : a.Ings) w.Ings.push_back(formula::Ing{.Code = g.Code, .Rate = g.Rate, .IR = g.IR});
  for (const store::AnNut& n : a.Nuts) w.Nuts.push_back(formula::Nut{.Code = n.Code});
  return w;
}

}  // namespace zarn::server
