/*
 * Writes the open formulation to a ration file in the Feed Store, rewrites or deletes the file it
 * belongs to, and builds a formulation back from a stored ration. Saving and updating both turn
 * the work into a store document through the same function, so the two kinds of file hold the same
 * content. SavedFile ties the work to its file: saving and loading set it, and updating and
 * deleting refuse when it is empty. After a save or an update the work either stays open with a
 * status text or is closed, and a delete closes it.
 */
#include "server/api_saving.h"

#include <algorithm>
#include <filesystem>

#include "base/path.h"
#include "formula/costing.h"
#include "formula/leastcost.h"
#include "model/ingredients.h"
#include "model/nutrient_order.h"
#include "model/plants.h"
#include "model/prices.h"
#include "model/text.h"
#include "server/api_formulation.h"
#include "server/api_session.h"
#include "server/persist.h"
#include "store/paths.h"
#include "store/ration_names.h"

namespace zarn::server {

namespace {

using formula::Work;

// These three end in a line break, so the reason joined to them stands on its own line.
constexpr std::string_view kNotSaved = "The ration could not be saved.\n";
constexpr std::string_view kNotUpdated = "The ration could not be updated.\n";
constexpr std::string_view kNotDeleted = "The ration could not be deleted.\n";
constexpr std::string_view kNotFromStore = "This formulation was not opened from the Feed Store.";
// Most file systems hold names of at most 255 bytes.

struct SaveRequest {
  // Model writes the limits of the work back to its model, Current records the ration as the
  // model's current one, and Stay keeps the work open afterwards.
  bool Model = false;
  bool Current = false;
  bool Stay = false;
};
struct StayRequest {
  bool Stay = false;
};
struct FileView {
  std::string File;
};

template <class F>
void Fields(SaveRequest& r, F&& f, Wire) {
  f("model", r.Model, kAlways);
  f("current", r.Current, kAlways);
  f("stay", r.Stay, kAlways);
}
template <class F>
void Fields(StayRequest& r, F&& f, Wire) {
  f("stay", r.Stay, kAlways);
}
template <class F>
void Fields(const FileView& r, F&& f, Wire) {
  f("file", r.File, kAlways);
}

// The name a row is saved with: the data's name as stored, or for a ration
// opened from the Feed Store the name it was saved with, when it has one.
template <class Named>
std::string rowName(const Work& w, const std::string& stored, const Named* named) {
  // A loaded ration keeps the ingredient name "Corn" from its file even if the data has since
  // renamed it. A row without a stored name takes the data's name, or an empty one when its code
  // has none.
  if (w.Loaded && !stored.empty()) return stored;
  return named ? named->Name : std::string();
}

// The message for a character the text must not hold; the full stop is
// spelled out, as it is hard to see.
std::string removeMessage(char c, std::string_view where) {
  std::string what = c == '.' ? "DOT ." : std::string(1, c);
  return "Please Remove " + what + " in " + std::string(where);
}

// Merges rather than replaces: a row with either limit sets its code, a row with neither removes
// it, and codes that are not among the rows keep the limits they had.
template <class Limits, class Rows>
void writeLimits(Limits& table, const Rows& rows) {
  table.Create();
  for (const auto& row : rows) {
    if (row.Min || row.Max)
      table[row.Code] = model::Limit{row.Min, row.Max};
    else
      table.erase(row.Code);
  }
}

Result<FileView> apiFormSave(App& app, const SaveRequest& r) {
  auto file = saveWork(app, *app.work, r.Model, r.Current);
  if (!file) return Unexpected(file.error());
  if (r.Stay)
    app.workStatus = "Ration saved as " + *file + ". Print is available.";
  else
    closeFormulation(app);
  // Comes last, so that the data file takes in what saveWork changed in the data, such as the
  // model's limits, last saved file and current ration.
  if (Status s = save(app); !s) return Unexpected(s.error());
  return FileView{*file};
}

Result<FileView> apiFormUpdate(App& app, Request& req) {
  // The body is optional; one that does not decode counts as no stay.
  auto r = ReadBody<StayRequest>(req);
  bool stay = r && r->Stay;
  auto file = updateWork(app, *app.work);
  if (!file) return Unexpected(file.error());
  if (stay)
    app.workStatus = "Ration updated. Print is available.";
  else
    closeFormulation(app);
  return FileView{*file};
}

Result<Json> apiFormDelete(App& app) {
  const Work& w = *app.work;
  if (w.SavedFile.empty()) return Unexpected(MsgError(std::string(kNotDeleted) + std::string(kNotFromStore)));
  std::error_code ec;
  std::filesystem::path path = FsPath(w.SavedFile);
  // Remove returns false both on an error and when there was no file. Only the first sets ec, so a
  // missing file needs a text of its own.
  if (!std::filesystem::remove(path, ec)) {
    std::string why = ec ? ec.message() : "File not found";
    return Unexpected(MsgError(std::string(kNotDeleted) + why));
  }
  // w refers to the work itself, so closing has to wait until SavedFile has been used.
  closeFormulation(app);
  return Json(nullptr);
}

}  // namespace

Status checkRation(std::string_view name, std::string_view remarks) {
  // Remarks are checked before the name, and characters are tried in the order of the list, not of
  // the text: "a:b<c" is told to remove < first. A slash is in the list for the name only; in the
  // remarks the last loop catches it.
  for (char c : std::string_view("<>?[].:|*"))
    if (remarks.find(c) != std::string_view::npos) return Unexpected(MsgError(removeMessage(c, "Remarks Column")));
  for (char c : std::string_view("<>?[/].:|*"))
    if (name.find(c) != std::string_view::npos) return Unexpected(MsgError(removeMessage(c, "Formula Name")));
  for (std::string_view text : {name, remarks})
    for (char c : text)
      if (c == '\\' || c == '/' || c == '"' || (static_cast<unsigned char>(c) < 32))
        return Unexpected(
            MsgError("The ration could not be saved.\nThe Formula Name and Remarks cannot contain \\ / or \"."));
  return {};
}

bool feedStoreOK(const std::string& folder) {
  // A setting of blanks alone counts as no folder. With the error code, a lookup that fails gives
  // false instead of throwing.
  if (folder.find_first_not_of(" \t\r\n") == std::string::npos) return false;
  std::error_code ec;
  return std::filesystem::is_directory(FsPath(folder), ec);
}

// The model is found by the plant and number held in the work, not by the plant now in use; when
// there is none, nothing is written.
void saveModelLimits(model::Data& d, const formula::Work& w) {
  model::Model* m = model::ModelOf(d, w.Plant, w.Model);
  if (!m) return;
  writeLimits(m->IngLimits, w.Ings);
  writeLimits(m->NutLimits, w.Nuts);
}

std::array<std::optional<store::CompareRow>, 5> compareRows(const model::Data& d, const Work& w,
                                                            std::string_view priceList, const model::GSTSettings& g) {
  std::array<std::optional<store::CompareRow>, 5> rows;
  const auto lists = formula::CompareLists(d, w, priceList, g);
  for (std::size_t k = 0; k < rows.size(); ++k) {
    // A list that is absent leaves its place empty, so the others keep their positions among the
    // five.
    if (!lists[k]) continue;
    store::CompareRow row{.List = lists[k]->Name, .Cost = lists[k]->Cost, .Saving = lists[k]->Saving};
    for (std::int64_t code : lists[k]->Missing) {
      // Prefers the name the work holds for the ingredient; a code that is not in the work passes
      // an empty name along with the data's.
      auto at = std::ranges::find(w.Ings, code, &formula::Ing::Code);
      row.Missing.push_back(shownName(w, at == w.Ings.end() ? std::string() : at->Name, ingName(d, code)));
    }
    rows[k] = std::move(row);
  }
  return rows;
}

// Gathers all that a ration file holds. A loaded ration keeps the profile and price list names it
// was saved with, while a new one takes those now active in the data.
store::Doc rationDoc(model::Data& d, const Work& w) {
  store::Doc doc;
  doc.Plant = w.PlantName;
  doc.Name = w.Name;
  doc.Remarks = w.Remarks;
  doc.Date = w.Date;
  doc.Tag = w.Tag;
  doc.Batch = w.Batch;
  doc.Bag = w.Bag;
  doc.Market = w.Market;
  doc.Cost = w.Cost;
  doc.Profile = w.Loaded ? w.Profile : formula::ProfileName(d);
  doc.PriceList = w.Loaded ? w.PriceList : model::ListName(d);
  for (const formula::Ing& g : w.Ings)
    doc.Ings.push_back(
        store::Ing{g.Code, rowName(w, g.Name, model::NamedIngredient(d, g.Code)), g.IR, g.Min, g.Max, g.Rate});

  // Nutrients in the data's order (a code outside it first), keeping the
  // work's order among equals.
  std::vector<formula::Nut> nuts = w.Nuts;
  // Sorts a copy, as the order of the work's own rows must not change.
  model::SortByNutrientOrder(d, nuts, [](const formula::Nut& n) { return n.Code; });
  for (const formula::Nut& n : nuts) {
    store::Nut out{
        n.Code, rowName(w, n.Name, model::NamedNutrient(d, n.Code)), formula::Value(d, w, n.Code), n.Min, n.Max, {}, 0};
    std::string_view name = model::Trim(out.Name);
    // The first ratio whose dependent matches the name, trimmed and without regard to case, ends
    // the search. If it is not in use, the nutrient is stored with no relation and 0 obtained.
    for (const model::Ratio& r : w.Ratios) {
      if (!model::EqualFold(model::Trim(r.Dependent), name)) continue;
      if (r.Use) {
        out.Relation = formula::RelationText(r);
        out.Obtained = formula::ActualRatio(d, w, r);
      }
      break;
    }
    doc.Nuts.push_back(std::move(out));
  }

  const model::GSTSettings& gst = model::Own(d).GST;
  doc.FOH = formula::Costs(w, gst).WithGST;
  doc.Compare = compareRows(d, w, doc.PriceList, gst);
  return doc;
}

// Makes a new file from the work and returns its name without the folder. The checks of the text
// and of the path come before the write, and the work and the model are pointed to the file only
// after it.
Result<std::string> saveWork(App& app, Work& w, bool model, bool current) {
  model::Data& d = *app.d;
  double total = 0;
  // Rows without a result add 0, so a total of 0 means that there is no formulation to save yet.
  for (const formula::Ing& g : w.Ings) total += g.IR.value_or(0);
  if (total == 0) return Unexpected(MsgError("Saving is available after Formulation."));
  // A work that already has a file gets a new date, as this save makes another ration and leaves
  // the earlier file alone.
  if (!w.SavedFile.empty()) w.Date = formula::DateStamp();
  if (model) saveModelLimits(d, w);
  if (!feedStoreOK(d.Settings.FeedStore)) return Unexpected(MsgError("Feed Store Folder is Moved or Deleted"));
  if (Status s = checkRation(w.Name, w.Remarks); !s) return Unexpected(s.error());

  store::Doc doc = rationDoc(d, w);
  std::string file = store::FileName(doc);
  // The size is in bytes, not characters, so a letter that takes two bytes in UTF-8 counts twice.
  if (file.size() > store::cells::kMaxFileName)
    return Unexpected(MsgError(std::string(kNotSaved) +
                               "The Formula Name and Remarks are too long for a file name; please shorten them."));
  std::string path = store::Join(d.Settings.FeedStore, file);
  std::error_code ec;
  // Saving does not replace a ration that is already there; rewriting one in place is left to
  // updateWork.
  if (std::filesystem::exists(FsPath(path), ec))
    return Unexpected(MsgError(std::string(kNotSaved) +
                               "The Feed Store already has a ration with this Formula Name, Remarks and Date & Time."));
  if (Status s = store::Write(path, doc, currencyOf(d).Symbol); !s)
    return Unexpected(MsgError(std::string(kNotSaved) + s.error().Text));

  auto slot = store::SlotOf(w.Tag);
  // The model comes from the tag. Without a slot or a model only this record is skipped; the
  // ration still counts as saved.
  if (model::Model* m = slot ? model::ModelOf(d, w.Plant, slot->second) : nullptr) {
    m->LastSaved = file;
    if (current) {
      model::CurrentRation c{.File = file,
                             .Date = doc.Date,
                             .Plant = doc.Plant,
                             .Name = doc.Name,
                             .Remarks = doc.Remarks,
                             .Source = "Formulation Store"};
      for (const formula::Ing& g : w.Ings) c.Rows.push_back(model::RationLine{g.Code, g.IR.value_or(0)});
      m->Current = std::move(c);
    }
  }
  // The full path is kept here, whereas LastSaved and the returned text hold the file name alone.
  w.SavedFile = path;
  w.Reformulated = false;
  return file;
}

Result<std::string> updateWork(App& app, Work& w) {
  if (w.SavedFile.empty()) return Unexpected(MsgError(std::string(kNotUpdated) + std::string(kNotFromStore)));
  std::error_code ec;
  // An update only rewrites a file that is still there; one that was moved or deleted is not made
  // anew. The path and the date stay as they were.
  if (!std::filesystem::is_regular_file(FsPath(w.SavedFile), ec))
    return Unexpected(MsgError("File is Moved or Deleted"));
  store::Doc doc = rationDoc(*app.d, w);
  if (Status s = store::Write(w.SavedFile, doc, currencyOf(*app.d).Symbol); !s)
    return Unexpected(MsgError(std::string(kNotUpdated) + s.error().Text));
  w.Reformulated = false;
  return Utf8(FsPath(w.SavedFile).filename());
}

// Builds a work from a stored ration: limits, rates and results come from the file, but cost
// settings and ratios come from the model as it is now. The work belongs to the current plant, and
// the plant name from the file is kept only as text.
formula::Work FromRation(const model::Data& d, const store::Doc& doc, const std::string& path) {
  Work w;
  w.Tag = doc.Tag;
  w.Profile = doc.Profile;
  w.PriceList = doc.PriceList;
  w.Name = doc.Name;
  w.Remarks = doc.Remarks;
  w.Date = doc.Date;
  w.PlantName = std::string(model::Trim(doc.Plant));
  w.Plant = d.CurrentPlant;
  auto slot = store::SlotOf(doc.Tag);
  w.Model = slot ? slot->second : 0;
  w.Market = doc.Market;
  w.Loaded = true;
  w.SavedFile = path;
  // The model's weights go before the file's, and these before the fixed ones: with 500 in the
  // file the batch is 2000 if the model says 2000, 500 if it says nothing, and 1000 if the file
  // has none either.
  w.Batch = doc.Batch.value_or(1000);
  w.Bag = doc.Bag.value_or(50);
  if (const model::Model* m = model::ModelOf(d, d.CurrentPlant, w.Model)) {
    w.Cost = m->Cost;
    w.Ratios.assign(m->Ratios.begin(), m->Ratios.end());
    if (m->Cost[model::kCostBatchWeight]) w.Batch = m->Cost[model::kCostBatchWeight];
    if (m->Cost[model::kCostBagWeight]) w.Bag = m->Cost[model::kCostBagWeight];
  }
  for (const store::Ing& g : doc.Ings)
    w.Ings.push_back(
        formula::Ing{.Code = g.Code, .Min = g.Min, .Max = g.Max, .Rate = g.Rate, .IR = g.IR, .Name = g.Name});
  // The nutrient value from the file goes into Saved, apart from the limits.
  for (const store::Nut& n : doc.Nuts)
    w.Nuts.push_back(formula::Nut{.Code = n.Code, .Min = n.Min, .Max = n.Max, .Name = n.Name, .Saved = n.Value});
  return w;
}

// The handlers use *app.work without testing it, so each of these routes has to keep Need::kWork.
std::vector<Route> SavingRoutes() {
  return {
      Post("/api/formulation/save", apiFormSave, Need::kWork),
      Post("/api/formulation/update", apiFormUpdate, Need::kWork),
      Post("/api/formulation/delete", apiFormDelete, Need::kWork),
  };
}

}  // namespace zarn::server
