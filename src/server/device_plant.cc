// The plant in use on this device and the gate that sends the screens back to
// Home when another device changed it.
#include <nlohmann/json.hpp>

#include <array>
#include <charconv>
#include <filesystem>
#include <optional>
#include <string>

#include "base/log.h"
#include "base/path.h"
#include "base/whole_file.h"
#include "model/model.h"
#include "model/text.h"
#include "server/device_plant.h"
#include "server/persist.h"
#include "store/files.h"
#include "store/paths.h"
#include "store/ration_names.h"

namespace zarn::server {

using store::Clean;
using store::FolderOf;
using store::SamePath;

std::string plantChangedText(const App& app) {
  std::string name;
  if (app.d) {
    std::int64_t n = app.d->CurrentPlant;
    const auto& plants = app.d->Plants;
    if (n >= 1 && static_cast<std::size_t>(n) <= plants.size()) name = std::string(model::Trim(plants[static_cast<std::size_t>(n - 1)].Name));
  }
  return "The plant in use was changed by ZARN on your other device.\n\nNothing was saved here. "
         "ZARN shows Home again, with the plant in use now: " +
         name + ".";
}

// Refuses requests while stale is set, which followPlant does. The listed routes must match
// exactly, method included; login matches by its beginning, so longer login routes pass too. The
// gate only reads stale and never resets it.
Status plantGate(App& app, std::string_view route) {
  if (!app.stale) return {};
  static constexpr std::string_view kPass[] = {
      "GET /api/home",          "GET /api/session",        "GET /api/fs/list",
      "GET /api/zarnfolder",    "POST /api/ping",          "POST /api/quit",
      "POST /api/close-request", "POST /api/import",       "POST /api/logout",
      "POST /api/starter",      "POST /api/zarnfolder/use", "POST /api/zarnfolder/local",
  };
  for (auto p : kPass)
    if (route == p) return {};
  if (route.starts_with("POST /api/login")) return {};
  return Unexpected(Error{ErrorKind::kPlantChanged, plantChangedText(app)});
}

namespace {

// The plant in use of the data: its number and identifier, or none.
PlantRef plantOfData(const App& app) {
  // Plant numbers count from 1, so plant 3 is Plants[2]. The test for n below 1 is needed for 0,
  // which would pass the size test and then index before the first plant.
  if (!app.d) return {};
  std::int64_t n = app.d->CurrentPlant;
  if (n < 1 || static_cast<std::size_t>(n) > app.d->Plants.size()) return {};
  return PlantRef{n, app.d->Plants[static_cast<std::size_t>(n - 1)].ID};
}

// Both parts must agree: a different plant that has moved into the same number counts as a change.
bool samePlant(const PlantRef& a, const PlantRef& b) { return a.n == b.n && a.id == b.id; }

// The plant of that number when it has that identifier and a name.
bool namedPlant(const App& app, std::int64_t n, const std::string& id) {
  if (!app.d || n < 1 || static_cast<std::size_t>(n) > app.d->Plants.size()) return false;
  const model::Plant& p = app.d->Plants[static_cast<std::size_t>(n - 1)];
  return p.ID == id && !model::Blank(p.Name);
}

}  // namespace

std::string deviceNotePath(const App& app) {
  std::string dir(model::Trim(app.deviceDir));
  if (dir.empty()) return {};
  return Utf8(FsPath(dir) / "ZARN Device.json");
}

// Reads the note leniently: no path, an unreadable file, broken JSON or a missing "plants" object
// all give an empty note, so callers have no error to handle. Key names match in any letter case,
// and a field of the wrong type is passed over, leaving its default.
DeviceNote readDeviceNote(const App& app) {
  DeviceNote note;
  std::string path = deviceNotePath(app);
  if (path.empty()) return note;
  auto bytes = platform::ReadFile(path, platform::kSettingsBytes);
  if (!bytes) return note;
  try {
    auto j = nlohmann::json::parse(*bytes);
    const nlohmann::json* plants = nullptr;
    if (j.is_object())
      for (auto it = j.begin(); it != j.end(); ++it)
        if (model::EqualFold(it.key(), "plants") && it.value().is_object()) plants = &it.value();
    if (!plants) return note;
    for (auto it = plants->begin(); it != plants->end(); ++it) {
      if (!it.value().is_object()) continue;
      DevicePlant dp;
      for (auto f = it.value().begin(); f != it.value().end(); ++f) {
        if (model::EqualFold(f.key(), "plant") && f.value().is_number_integer()) dp.Plant = f.value().get<std::int64_t>();
        if (model::EqualFold(f.key(), "id") && f.value().is_string()) dp.ID = f.value().get<std::string>();
        if (model::EqualFold(f.key(), "name") && f.value().is_string()) dp.Name = f.value().get<std::string>();
      }
      note.Plants.emplace_back(it.key(), dp);
    }
  } catch (const nlohmann::json::exception&) {
    // Entries gathered before the exception are dropped as well, so a note is never half read.
    return DeviceNote{};
  }
  return note;
}

std::string noteKey(const App& app) { return Clean(FolderOf(app.DataPath)); }

// An exact key wins over one that only names the same folder in another spelling, even when the
// other stands earlier in the note.
std::optional<DevicePlant> noteFor(const App& app, const DeviceNote& note) {
  std::string key = noteKey(app);
  for (const auto& [k, v] : note.Plants)
    if (k == key) return v;
  for (const auto& [k, v] : note.Plants)
    if (SamePath(k, key)) return v;
  return std::nullopt;
}

// Rewrites the whole note file but replaces only the entry for this data folder; entries for other
// folders are read first and written back.
void notePlant(App& app, std::int64_t n, const std::string& id) {
  std::string path = deviceNotePath(app);
  if (path.empty() || !app.d) return;
  DeviceNote note = readDeviceNote(app);
  std::string key = noteKey(app);
  // Other spellings of the folder go too, so that noteFor cannot later find an outdated entry
  // beside the new one.
  std::erase_if(note.Plants, [&](const auto& e) { return e.first == key || SamePath(e.first, key); });
  std::string name;
  if (n >= 1 && static_cast<std::size_t>(n) <= app.d->Plants.size())
    name = std::string(model::Trim(app.d->Plants[static_cast<std::size_t>(n - 1)].Name));
  note.Plants.emplace_back(key, DevicePlant{n, id, name});
  nlohmann::ordered_json plants = nlohmann::ordered_json::object();
  for (const auto& [k, v] : note.Plants) {
    nlohmann::ordered_json e{{"plant", v.Plant}, {"id", v.ID}};
    if (!v.Name.empty()) e["name"] = v.Name;
    plants[k] = e;
  }
  std::string text = nlohmann::ordered_json{{"plants", plants}}.dump(2) + "\n";
  Status s = platform::CreateFolders(Utf8(FsPath(path).parent_path()), platform::Access::kShared);
  if (s) s = WriteWhole(path, text, platform::Access::kShared, Replace::kAllow);
  // A failed write is only logged, so the caller's work goes on without the note.
  if (!s) Log("plant: the plant in use could not be noted for this device (" + s.error().Text + ")");
}

// Accepts a file whose path yields no plant number, and one of the current plant. Otherwise the
// message depends on the list: with three plants and plant 1 in use, a file of plant 2 names that
// plant, while a file of plant 4, or of a plant with a blank name, is reported as not in the list.
Status checkPlantFile(const App& app, const std::string& path) {
  auto plant = store::plantOfFile(path);
  if (!plant || !app.d || *plant == app.d->CurrentPlant) return {};
  if (*plant >= 1 && static_cast<std::size_t>(*plant) <= app.d->Plants.size()) {
    std::string name(model::Trim(app.d->Plants[static_cast<std::size_t>(*plant - 1)].Name));
    if (!name.empty())
      return Unexpected(MsgError("This ration belongs to the plant " + name +
                                 ".\nPlease select that plant in the Plant List first."));
  }
  return Unexpected(MsgError("This ration belongs to plant " + std::to_string(*plant) +
                             ", which is not in the Plant List."));
}

// Compares the data's plant with two memories: inUse, for the open work, and noted, for the device
// note. Work is dropped on any change of inUse, but stale is set only when before is true, someone
// is logged in and a plant was in use until now.
void followPlant(App& app, bool before) {
  PlantRef now = plantOfData(app);
  if (!samePlant(now, app.inUse)) {
    clearWork(app);
    // Must run before inUse is overwritten, since it asks about the previous plant.
    if (before && app.inUse.n > 0 && app.loggedIn) app.stale = true;
    app.inUse = now;
  }
  if (!samePlant(now, app.noted)) {
    if (now.n > 0 && sharedData(app)) notePlant(app, now.n, now.id);
    // Set even when nothing was written, or the write failed, so the note is not tried again until
    // the plant differs once more.
    app.noted = now;
  }
}

// Selects plant n again only if that number still carries the same identifier and a name;
// otherwise the data's current plant stays.
void keepOwnPlant(App& app, std::int64_t n, const std::string& id) {
  if (n < 1 || !app.d || n == app.d->CurrentPlant || !namedPlant(app, n, id)) return;
  (void)model::SelectPlant(*app.d, n);
}

// Puts the plant noted for this device in place of the one the data file names. If the file says
// plant 1 and the note says plant 2 with a matching identifier, plant 2 is selected.
void useDevicePlant(App& app) {
  app.noted = PlantRef{};
  if (!app.d || !sharedData(app)) return;
  auto found = noteFor(app, readDeviceNote(app));
  if (!found) return;
  // Records what the note holds, even if that plant can no longer be selected: followPlant then
  // sees a difference from the plant really in use and writes the note anew, but leaves a note
  // that already agrees alone.
  app.noted = PlantRef{found->Plant, found->ID};
  if (namedPlant(app, found->Plant, found->ID) && found->Plant != app.d->CurrentPlant)
    (void)model::SelectPlant(*app.d, found->Plant);
}

}  // namespace zarn::server
