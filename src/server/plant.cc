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
#include "model/model.h"
#include "model/text.h"
#include "server/paths.h"
#include "server/frame.h"

namespace zarn::server {

namespace {

}  // namespace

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
  if (!app.d) return {};
  std::int64_t n = app.d->CurrentPlant;
  if (n < 1 || static_cast<std::size_t>(n) > app.d->Plants.size()) return {};
  return PlantRef{n, app.d->Plants[static_cast<std::size_t>(n - 1)].ID};
}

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

DeviceNote readDeviceNote(const App& app) {
  DeviceNote note;
  std::string path = deviceNotePath(app);
  if (path.empty()) return note;
  auto bytes = platform::ReadFile(path);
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
    return DeviceNote{};
  }
  return note;
}

std::string noteKey(const App& app) { return Clean(FolderOf(app.DataPath)); }

std::optional<DevicePlant> noteFor(const App& app, const DeviceNote& note) {
  std::string key = noteKey(app);
  for (const auto& [k, v] : note.Plants)
    if (k == key) return v;
  for (const auto& [k, v] : note.Plants)
    if (SamePath(k, key)) return v;
  return std::nullopt;
}

void notePlant(App& app, std::int64_t n, const std::string& id) {
  std::string path = deviceNotePath(app);
  if (path.empty() || !app.d) return;
  DeviceNote note = readDeviceNote(app);
  std::string key = noteKey(app);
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
  std::error_code ec;
  std::filesystem::create_directories(FsPath(path).parent_path(), ec);
  std::string tmp = path + "." + app.saveTag + ".tmp";
  Status s = ec ? Status(Unexpected(Fail("mkdir: " + ec.message()))) : platform::WriteFileSync(tmp, text);
  if (s) s = renameRetry(tmp, path);
  if (!s) {
    std::filesystem::remove(FsPath(tmp), ec);
    Log("plant: the plant in use could not be noted for this device (" + s.error().Text + ")");
  }
}

namespace {

// An integer written exactly as that integer ("7", not "07" or "+7").
std::optional<std::int64_t> exactInt(std::string_view s) {
  std::int64_t v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size() || std::to_string(v) != s) return std::nullopt;
  return v;
}

std::optional<std::int64_t> anyInt(std::string_view s) {
  std::int64_t v = 0;
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return v;
}

std::string upper(std::string_view s) {
  std::string out(model::Trim(s));
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// A text split at every "»".
std::vector<std::string> splitNames(std::string_view s) {
  std::vector<std::string> parts;
  std::size_t i = 0;
  constexpr std::string_view sep = "\xc2\xbb";  // »
  for (;;) {
    std::size_t j = s.find(sep, i);
    parts.emplace_back(s.substr(i, j == std::string_view::npos ? std::string_view::npos : j - i));
    if (j == std::string_view::npos) break;
    i = j + sep.size();
  }
  return parts;
}

// The fourth part of a saved ration's name without ".xlsx", or nothing.
std::optional<std::string> tagOfFile(const std::string& path) {
  std::vector<std::string> parts = splitNames(Utf8(FsPath(path).filename()));
  if (parts.size() != 4) return std::nullopt;
  std::string tag = upper(parts[3]);
  if (!tag.ends_with(".XLSX")) return std::nullopt;
  return tag.substr(0, tag.size() - 5);
}

}  // namespace

std::optional<std::array<std::string, 4>> Parts(std::string_view name) {
  if (name.size() >= 5 && model::EqualFold(name.substr(name.size() - 5), ".xlsx")) name.remove_suffix(5);
  std::vector<std::string> parts = splitNames(name);
  if (parts.size() != 4) return std::nullopt;
  return std::array<std::string, 4>{parts[0], parts[1], parts[2], parts[3]};
}

std::optional<std::pair<std::int64_t, std::int64_t>> SlotOf(std::string_view tag) {
  std::string t = upper(tag);
  if (t.size() < 3 || t[0] != 'P') return std::nullopt;
  std::size_t r = t.find('R', 2);
  if (r == std::string::npos) return std::nullopt;
  auto plant = anyInt(std::string_view(t).substr(1, r - 1));
  auto slot = anyInt(std::string_view(t).substr(r + 1));
  if (!plant || !slot || *slot <= 0) return std::nullopt;
  return std::pair{*plant, *slot};
}

std::optional<std::int64_t> plantOfFile(const std::string& path) {
  auto tag = tagOfFile(path);
  if (!tag) return std::nullopt;
  if (auto ps = SlotOf(*tag); ps && *tag == "P" + std::to_string(ps->first) + "R" + std::to_string(ps->second))
    return ps->first;
  if (tag->size() > 1 && (*tag)[0] == 'P') return exactInt(std::string_view(*tag).substr(1));
  return std::nullopt;
}

Status checkPlantFile(const App& app, const std::string& path) {
  auto plant = plantOfFile(path);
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

RationTag rationTag(std::string_view tag, const std::string& path, std::int64_t plant, bool analysis) {
  if (analysis) {
    std::string t = upper(tag);
    std::optional<std::int64_t> had;
    if (t.size() > 1 && t[0] == 'P') had = anyInt(std::string_view(t).substr(1));
    if (!had)
      if (auto ps = SlotOf(t)) had = ps->first;
    return {"P" + std::to_string(plant), had && *had != plant};
  }
  if (auto ps = SlotOf(tag))
    return {"P" + std::to_string(plant) + "R" + std::to_string(ps->second), ps->first != plant};
  if (auto fileTag = tagOfFile(path)) {
    if (auto ps = SlotOf(*fileTag); ps && ps->first == plant)
      return {"P" + std::to_string(plant) + "R" + std::to_string(ps->second), false};
  }
  return {std::string(tag), false};
}

void followPlant(App& app, bool before) {
  PlantRef now = plantOfData(app);
  if (!samePlant(now, app.inUse)) {
    clearWork(app);
    if (before && app.inUse.n > 0 && app.loggedIn) app.stale = true;
    app.inUse = now;
  }
  if (!samePlant(now, app.noted)) {
    if (now.n > 0 && sharedData(app)) notePlant(app, now.n, now.id);
    app.noted = now;
  }
}

void keepOwnPlant(App& app, std::int64_t n, const std::string& id) {
  if (n < 1 || !app.d || n == app.d->CurrentPlant || !namedPlant(app, n, id)) return;
  (void)model::SelectPlant(*app.d, n);
}

void useDevicePlant(App& app) {
  app.noted = PlantRef{};
  if (!app.d || !sharedData(app)) return;
  auto found = noteFor(app, readDeviceNote(app));
  if (!found) return;
  app.noted = PlantRef{found->Plant, found->ID};
  if (namedPlant(app, found->Plant, found->ID) && found->Plant != app.d->CurrentPlant)
    (void)model::SelectPlant(*app.d, found->Plant);
}

}  // namespace zarn::server
