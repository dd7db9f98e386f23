#include "server/api_plants.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/plants.h"
#include "model/text.h"
#include "server/persist.h"
#include "store/plant_rations.h"

namespace zarn::server {

namespace {

constexpr char kPlantsChanged[] =
    "The Plant List was changed by ZARN on your other device. Nothing was changed here: please look at the list "
    "again.";
constexpr char kProfilesChanged[] =
    "The Profile List was changed by ZARN on your other device. Nothing was changed here: please look at the list "
    "again.";

enum class ListAction { kOther, kSelect, kRename, kDelete, kPaste };

struct PlantRequest {
  ListAction Action = ListAction::kOther;
  std::int64_t N = 0;
  std::string Name{};
  std::optional<std::string> ID{};
};
struct ProfileRequest {
  ListAction Action = ListAction::kOther;
  std::int64_t N = 0;
  std::string Name{};
  std::optional<std::string> Expect{};
  std::optional<std::int64_t> Active{};
};

std::span<const Word<ListAction>> Words(ListAction, Wire) {
  using enum ListAction;
  static constexpr Word<ListAction> kWords[] = {
      {kSelect, "select"}, {kRename, "rename"}, {kDelete, "delete"}, {kPaste, "paste"}};
  return kWords;
}

template <class F>
void Fields(PlantRequest& r, F&& f, Wire) {
  f("action", r.Action, kAlways);
  f("n", r.N, kAlways);
  f("name", r.Name, kAlways);
  f("id", r.ID, kAlways);
}
template <class F>
void Fields(ProfileRequest& r, F&& f, Wire) {
  f("action", r.Action, kAlways);
  f("n", r.N, kAlways);
  f("name", r.Name, kAlways);
  f("expect", r.Expect, kAlways);
  f("active", r.Active, kAlways);
}

struct SlotRow {
  std::int64_t N = 0;
  std::string Name{}, ID{};
};
// The plant list or the profile list, with what an action has to say.
struct SlotsView {
  std::int64_t Current = 0;  // the plant in use, or the active profile
  std::int64_t Free = 0, Count = 0;
  std::vector<SlotRow> Rows{};
  std::string Note{}, ListChanged{};
};
// The plant list calls its slot in use "current", the profile list "active".
struct PlantsView {
  SlotsView V{};
};
struct ProfilesView {
  SlotsView V{};
};

template <class F>
void Fields(const SlotRow& r, F&& f, Wire) {
  f("n", r.N, kAlways);
  f("name", r.Name, kAlways);
  f("id", r.ID, kOmitEmpty);
}
template <class F>
void slotFields(const SlotsView& r, std::string_view current, F& f) {
  f(current, r.Current, kAlways);
  f("free", r.Free, kAlways);
  f("count", r.Count, kAlways);
  f("rows", r.Rows, kAlways);
  f("note", r.Note, kOmitEmpty);
  f("listChanged", r.ListChanged, kOmitEmpty);
}
template <class F>
void Fields(const PlantsView& r, F&& f, Wire) {
  slotFields(r.V, "current", f);
}
template <class F>
void Fields(const ProfilesView& r, F&& f, Wire) {
  slotFields(r.V, "active", f);
}

std::string trimmed(std::string_view s) { return std::string(model::Trim(s)); }

PlantsView plants(const model::Data& d) {
  PlantsView out{{.Current = d.CurrentPlant, .Free = model::FreePlantSlot(d), .Count = model::CountPlants(d)}};
  const auto slots = static_cast<std::int64_t>(d.Plants.size());
  for (std::int64_t n = 1; n <= slots; ++n) {
    const model::Plant& p = d.Plants[static_cast<std::size_t>(n - 1)];
    if (!model::Blank(p.Name)) out.V.Rows.push_back({n, trimmed(p.Name), p.ID});
  }
  SlotRow free{.N = out.V.Free};
  if (free.N >= 1 && free.N <= slots) free.ID = d.Plants[static_cast<std::size_t>(free.N - 1)].ID;
  out.V.Rows.push_back(std::move(free));
  return out;
}

ProfilesView profiles(const model::Data& d) {
  ProfilesView out{{.Current = d.ActiveProfile, .Free = model::FreeProfileSlot(d), .Count = model::CountProfiles(d)}};
  for (std::size_t k = 0; k < d.Profiles.size(); ++k)
    if (!model::Blank(d.Profiles[k].Name))
      out.V.Rows.push_back({static_cast<std::int64_t>(k + 1), trimmed(d.Profiles[k].Name), {}});
  out.V.Rows.push_back({.N = out.V.Free});
  return out;
}

Result<PlantsView> listPlants(App& app) { return plants(*app.d); }
Result<ProfilesView> listProfiles(App& app) { return profiles(*app.d); }

// The plant's id in slot n; empty when there is no such slot.
std::string plantID(const model::Data& d, std::int64_t n) {
  return n >= 1 && n <= static_cast<std::int64_t>(d.Plants.size()) ? d.Plants[static_cast<std::size_t>(n - 1)].ID
                                                                   : std::string();
}

Result<PlantsView> plantAction(App& app, const PlantRequest& r) {
  model::Data& d = *app.d;
  if (r.ID && *r.ID != plantID(d, r.N)) {
    PlantsView out = plants(d);
    out.V.ListChanged = kPlantsChanged;
    return out;
  }
  std::string note, deleted;
  Status done;
  switch (r.Action) {
    case ListAction::kSelect:
      done = model::SelectPlant(d, r.N);
      break;
    case ListAction::kRename:
      if (store::newPlantSlot(d, r.N, r.Name)) {
        auto cleared = store::clearPlantSlot(d, r.N);
        if (!cleared) return Unexpected(cleared.error());
        note = *cleared;
      }
      done = model::RenamePlant(d, r.N, r.Name);
      break;
    case ListAction::kDelete:
      if (r.N >= 1 && r.N <= static_cast<std::int64_t>(d.Plants.size()))
        deleted = trimmed(d.Plants[static_cast<std::size_t>(r.N - 1)].Name);
      done = model::DeletePlant(d, r.N);
      break;
    default:
      return Unexpected(MsgError("unknown action"));
  }
  if (!done) return Unexpected(MsgError(done.error().Text));
  if (Status s = save(app); !s) return Unexpected(s.error());
  if (r.Action == ListAction::kDelete) note = store::moveDeletedRations(d, r.N, deleted);
  PlantsView out = plants(d);
  out.V.Note = note;
  return out;
}

// The trimmed name of profile n; empty when there is no such slot.
std::string profileName(const model::Data& d, std::int64_t n) {
  return n >= 1 && n <= static_cast<std::int64_t>(d.Profiles.size())
             ? trimmed(d.Profiles[static_cast<std::size_t>(n - 1)].Name)
             : std::string();
}

Result<ProfilesView> profileAction(App& app, const ProfileRequest& r) {
  model::Data& d = *app.d;
  if ((r.Expect && trimmed(*r.Expect) != profileName(d, r.N)) || (r.Active && *r.Active != d.ActiveProfile)) {
    ProfilesView out = profiles(d);
    out.V.ListChanged = kProfilesChanged;
    return out;
  }
  Status done;
  switch (r.Action) {
    case ListAction::kSelect:
      done = model::SelectProfile(d, r.N);
      break;
    case ListAction::kRename:
      done = model::RenameProfile(d, r.N, r.Name);
      break;
    case ListAction::kPaste:
      done = model::PasteProfile(d, r.N);
      break;
    case ListAction::kDelete:
      done = model::DeleteProfile(d, r.N);
      break;
    default:
      return Unexpected(MsgError("unknown action"));
  }
  if (!done) return Unexpected(MsgError(done.error().Text));
  if (Status s = save(app); !s) return Unexpected(s.error());
  return profiles(d);
}

}  // namespace

std::vector<Route> PlantRoutes() {
  return {
      Get("/api/plants", listPlants, Need::kData),
      Post("/api/plants/action", plantAction, Need::kData),
      Get("/api/profiles", listProfiles, Need::kData),
      Post("/api/profiles/action", profileAction, Need::kData),
  };
}

}  // namespace zarn::server
