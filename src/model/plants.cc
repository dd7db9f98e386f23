/*
 * Keeps plants, profiles and formula models in numbered slots and carries out the changes a user
 * makes to them. CurrentPlant, ActiveProfile and a plant's Profile are list positions counted from
 * 1, so deleting a plant or profile blanks its slot and trims only the end of the list, while
 * models carry their slot number and may have gaps. The active profile and the profile of the
 * plant in use are set together in SelectPlant and SelectProfile and have to stay equal.
 * Operations check first and write afterwards, so a refusal changes nothing.
 */
#include "model/plants.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "model/repair.h"
#include "model/text.h"
#include "platform/platform.h"

namespace zarn::model {
namespace {

constexpr std::size_t kMinSlots = 5;

// slot >= 1 is tested first, so a negative number is never turned into a huge unsigned one and
// compared.
bool InRange(std::int64_t slot, std::size_t count) {
  return slot >= 1 && static_cast<std::uint64_t>(slot) <= count;
}

// Needs a slot of 1 or more; 0 would wrap to the largest size_t.
std::size_t Index(std::int64_t slot) { return static_cast<std::size_t>(slot - 1); }

std::int64_t Count(std::size_t n) { return static_cast<std::int64_t>(n); }

// A fresh plant as the repair would leave it in a slot: it points at the
// active profile, so a later repair finds nothing to change.
Plant freshPlant(const Data& d) {
  Plant p = newPlant();
  init(p);
  p.Profile = d.ActiveProfile;
  return p;
}

bool bySlot(const Model& a, const Model& b) { return a.Slot < b.Slot; }

std::string rateDate() {
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  platform::LocalTime t = platform::Now();
  char buf[32];
  // The clamp keeps the index inside the twelve names even for a month outside 1 to 12.
  std::snprintf(buf, sizeof buf, "%02d-%s-%04d", t.Day, kMonths[std::clamp(t.Month, 1, 12) - 1], t.Year);
  return buf;
}

// The first slot whose name is blank, or one past the end.
template <class Slot>
std::int64_t firstFree(const List<Slot>& slots) {
  auto it = std::find_if(slots.begin(), slots.end(), [](const Slot& s) { return Blank(s.Name); });
  return Count(static_cast<std::size_t>(it - slots.begin())) + 1;
}

template <class Slot>
std::int64_t countNamed(const List<Slot>& slots) {
  return std::count_if(slots.begin(), slots.end(), [](const Slot& s) { return !Blank(s.Name); });
}

// The pointer leads into p.Models, so it must not be used after the list grows, shrinks or is
// sorted.
Model* findModel(Plant& p, std::int64_t slot) {
  auto it = std::find_if(p.Models.begin(), p.Models.end(), [slot](const Model& m) { return m.Slot == slot; });
  return it == p.Models.end() ? nullptr : &*it;
}

// Removes the model in slot when it holds nothing, as the repair would.
void dropIfEmpty(Plant& p, std::int64_t slot) {
  std::erase_if(p.Models, [slot](const Model& m) { return m.Slot == slot && !holdsSomething(m); });
}

}  // namespace

Plant& PlantInUse(Data& d) { return d.Plants[Index(d.CurrentPlant)]; }

const Plant& PlantInUse(const Data& d) {
  // Static, because a reference to it is returned and has to outlive the call.
  static const Plant kNone;
  return InRange(d.CurrentPlant, d.Plants.size()) ? d.Plants[Index(d.CurrentPlant)] : kNone;
}

const Plant* PlantOf(const Data& d, std::int64_t n) {
  if (n < 1 || n > static_cast<std::int64_t>(d.Plants.size())) return nullptr;
  return &d.Plants[static_cast<std::size_t>(n - 1)];
}

const Model* ModelOf(const Data& d, std::int64_t plant, std::int64_t slot) {
  const Plant* p = PlantOf(d, plant);
  if (p == nullptr) return nullptr;
  for (const Model& m : p->Models)
    if (m.Slot == slot) return &m;
  return nullptr;
}

Model* ModelOf(Data& d, std::int64_t plant, std::int64_t slot) {
  // The search is written once, for const Data; const may be cast away because d came in
  // non-const.
  return const_cast<Model*>(ModelOf(static_cast<const Data&>(d), plant, slot));
}

PlantSettings& Own(Data& d) {
  Plant& p = PlantInUse(d);
  if (!p.Own) p.Own.emplace();
  return *p.Own;
}

const PlantSettings& Own(const Data& d) {
  static const PlantSettings kNone;
  const Plant& p = PlantInUse(d);
  return p.Own ? *p.Own : kNone;
}

const Matrix& ActiveValues(const Data& d) {
  static const Matrix kNone;
  return InRange(d.ActiveProfile, d.Profiles.size()) ? d.Profiles[Index(d.ActiveProfile)].Values : kNone;
}

std::int64_t FreePlantSlot(const Data& d) { return firstFree(d.Plants); }

std::int64_t CountPlants(const Data& d) { return countNamed(d.Plants); }

Status SelectPlant(Data& d, std::int64_t slot) {
  if (!InRange(slot, d.Plants.size()) || Blank(d.Plants[Index(slot)].Name)) {
    return Unexpected(MsgError("Please add the plant first"));
  }
  d.CurrentPlant = slot;
  Plant& p = d.Plants[Index(slot)];
  // Settles the plant's profile before it becomes the active one; the other way round,
  // ActiveProfile could end on a slot without a usable profile.
  if (!profileOK(d, p.Profile)) p.Profile = d.ActiveProfile;
  d.ActiveProfile = p.Profile;
  if (!p.Own) p.Own.emplace();
  return {};
}

Status RenamePlant(Data& d, std::int64_t slot, std::string_view name) {
  name = Trim(name);
  if (slot < 1 || slot > Count(d.Plants.size()) + 1) return Unexpected(MsgError("Please select a plant"));
  if (slot == Count(d.Plants.size()) + 1) {
    if (name.empty()) return {};
    // Comes before p is taken below, since push_back may move the plants.
    d.Plants.push_back(freshPlant(d));
  }
  Plant& p = d.Plants[Index(slot)];
  if (!Blank(p.Name) && name.empty()) return Unexpected(MsgError("Plant name can not be empty"));
  // A blank plant in use is only given the name and keeps its contents; another blank slot is
  // replaced, so leftovers such as old models do not come back under the new name.
  if (Blank(p.Name) && !name.empty() && slot != d.CurrentPlant) {
    p = freshPlant(d);
    if (const auto& own = PlantInUse(std::as_const(d)).Own) {
      p.Own->CurrencyCode = own->CurrencyCode;
      p.Own->CurrencySymbol = own->CurrencySymbol;
    }
  }
  p.Name = std::string(name);
  return {};
}

Status DeletePlant(Data& d, std::int64_t slot) {
  if (slot == d.CurrentPlant) return Unexpected(MsgError("The plant in use can not be deleted"));
  if (!InRange(slot, d.Plants.size()) || Blank(d.Plants[Index(slot)].Name)) {
    return Unexpected(MsgError("Please select a plant"));
  }
  d.Plants[Index(slot)] = freshPlant(d);
  // With 7 plants, slot 6 already blank and slot 7 just freed, both go and 5 remain. The loop also
  // stops at the plant in use, even when its name is blank.
  while (d.Plants.size() > kMinSlots && d.CurrentPlant != Count(d.Plants.size()) &&
         Blank(d.Plants.back().Name)) {
    d.Plants.pop_back();
  }
  return {};
}

std::int64_t FreeProfileSlot(const Data& d) { return firstFree(d.Profiles); }

std::int64_t CountProfiles(const Data& d) { return countNamed(d.Profiles); }

Status SelectProfile(Data& d, std::int64_t slot) {
  if (!profileOK(d, slot)) return Unexpected(MsgError("Please add the profile first"));
  d.ActiveProfile = slot;
  PlantInUse(d).Profile = slot;
  return {};
}

std::vector<std::string> ProfileUsers(const Data& d, std::int64_t slot) {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < d.Plants.size(); ++i) {
    const Plant& p = d.Plants[i];
    // The plant in use is left out because DeleteProfile refuses the active profile before it asks
    // for users.
    if (Count(i) + 1 == d.CurrentPlant || Blank(p.Name) || p.Profile != slot) continue;
    names.emplace_back(Trim(p.Name));
  }
  return names;
}

Status ensureProfileSlot(Data& d, std::int64_t slot) {
  if (slot < 1 || slot > Count(d.Profiles.size()) + 1) return Unexpected(MsgError("Please select a profile"));
  if (slot == Count(d.Profiles.size()) + 1) {
    Profile p;
    p.Values.Create();
    d.Profiles.push_back(std::move(p));
  }
  return {};
}

Status RenameProfile(Data& d, std::int64_t slot, std::string_view name) {
  name = Trim(name);
  // Has to come before ensureProfileSlot, which would append a profile for an empty name.
  if (slot == Count(d.Profiles.size()) + 1 && name.empty()) return {};
  if (Status s = ensureProfileSlot(d, slot); !s) return s;
  Profile& p = d.Profiles[Index(slot)];
  if (!Blank(p.Name) && name.empty()) return Unexpected(MsgError("Profile name can not be empty"));
  p.Name = std::string(name);
  return {};
}

Status PasteProfile(Data& d, std::int64_t slot) {
  if (slot == d.ActiveProfile) return Unexpected(MsgError("Please select another profile"));
  if (Status s = ensureProfileSlot(d, slot); !s) return s;
  Matrix values = ActiveValues(d);  // a deep copy: the target shares nothing with the source
  values.Create();
  // Taken after ensureProfileSlot, whose push_back may move the profiles.
  Profile& p = d.Profiles[Index(slot)];
  p.Values = std::move(values);
  if (Blank(p.Name)) p.Name = "Copied Profile";
  return {};
}

Status DeleteProfile(Data& d, std::int64_t slot) {
  if (slot == d.ActiveProfile) return Unexpected(MsgError("The profile in use can not be deleted"));
  if (!profileOK(d, slot)) return Unexpected(MsgError("Please select a profile"));
  std::vector<std::string> users = ProfileUsers(d, slot);
  if (!users.empty()) {
    std::string names;
    for (const std::string& n : users) names += (names.empty() ? "" : ", ") + n;
    return Unexpected(MsgError("This profile is in use in the plant " + names +
                               ".\nPlease select another profile for that plant first"));
  }
  Profile& p = d.Profiles[Index(slot)];
  p.Name.clear();
  p.Values.clear();
  p.Values.Create();
  // Free plant slots may still point at it; they follow the active profile,
  // as the repair would make them.
  for (Plant& pl : d.Plants) {
    if (pl.Profile == slot) pl.Profile = d.ActiveProfile;
  }
  // The highest slot still pointed at, worked out after the loop above has moved plants off the
  // freed slot. With 7 profiles and a plant on slot 6, deleting 7 cuts the list to 6 and stops
  // there.
  std::int64_t m = d.ActiveProfile;
  for (const Plant& pl : d.Plants) m = std::max(m, pl.Profile);
  while (d.Profiles.size() > kMinSlots && m < Count(d.Profiles.size()) && Blank(d.Profiles.back().Name)) {
    d.Profiles.pop_back();
  }
  return {};
}

std::int64_t CountModels(const Plant& p) { return countNamed(p.Models); }

void SetModelName(Plant& p, std::int64_t slot, std::string_view name, std::string_view code) {
  if (slot < 1) return;
  // EnsureModel may add a model for this slot; dropIfEmpty takes it out again when it is left
  // holding nothing. The reference m must not be used after that.
  Model& m = EnsureModel(p, slot);
  m.Name = std::string(name);
  m.Code = std::string(code);
  dropIfEmpty(p, slot);
}

Result<std::int64_t> CopyModel(Plant& p, std::int64_t slot) {
  const Model* source = findModel(p, slot);
  if (source == nullptr || Blank(source->Name)) return Unexpected(MsgError("Please select a formula model"));
  // A full copy, because source points into the list that push_back may move.
  Model copy = *source;
  // Trimmed again after the cut: 49 letters, a blank and a further letter cut to 50 characters end
  // in the blank.
  std::string_view base = Trim(FirstChars(Trim(source->Name), 50));
  copy.Name = copyName(base, [&p](const std::string& n) {
    return std::any_of(p.Models.begin(), p.Models.end(), [&n](const Model& m) { return Same(m.Name, n); });
  });
  std::int64_t free = 1;
  while (findModel(p, free) != nullptr) ++free;
  copy.Slot = free;
  copy.LastSaved.clear();
  copy.Current.reset();
  copy.Share.reset();
  copy.IngLimits.Create();
  copy.NutLimits.Create();
  p.Models.push_back(std::move(copy));
  // The free slot may be a gap, so the appended copy has to be sorted into place: slots 1, 3, 2
  // become 1, 2, 3.
  std::stable_sort(p.Models.begin(), p.Models.end(), bySlot);
  return free;
}

void DeleteModel(Plant& p, std::int64_t slot) {
  auto it = std::find_if(p.Models.begin(), p.Models.end(), [slot](const Model& m) { return m.Slot == slot; });
  if (it != p.Models.end()) p.Models.erase(it);
}

void SetRate(Plant& p, std::int64_t slot, Number rate, bool stamp) {
  // Returns before EnsureModel, so an ignored call leaves no new model behind.
  if (slot < 1 || (rate && !std::isfinite(*rate))) return;
  Model& m = EnsureModel(p, slot);
  m.Rate = rate;
  if (stamp && rate) m.RateDate = rateDate();
  dropIfEmpty(p, slot);
}

}  // namespace zarn::model
