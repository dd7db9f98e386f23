/*
 * Brings a Data into the regular form that the rest of the model expects: minimum numbers of
 * slots, codes that follow from positions, non-zero keys, existing dictionaries, and settings held
 * by each plant. Ensure runs the steps in an order they depend on: ingredients get their codes
 * before fixed values are filed under them, and plants exist before settings are spread to them.
 * New and FactoryReset set up their own values and leave the rest to Ensure. The functions that
 * grow a list on demand give new rows the same codes and keys as the repair would. Slots are
 * 1-based throughout, while list indexes are 0-based.
 */
#include "model/repair.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <limits>
#include <utility>

#include "base/crypto.h"
#include "model/text.h"

namespace zarn::model {
namespace {

// The smallest number of profiles, of plants and of price lists in each plant.
constexpr std::size_t kMinSlots = 5;


// The number after n, staying at the largest value instead of overflowing.
std::int64_t After(std::int64_t n) { return n == std::numeric_limits<std::int64_t>::max() ? n : n + 1; }

// The result is 0 for an empty list, so the first key handed out after it is 1.
template <class Row>
std::int64_t LargestKey(const List<Row>& rows) {
  std::int64_t largest = 0;
  for (const Row& r : rows) largest = std::max(largest, r.Key);
  return largest;
}

// Both ends belong to the range. As nutrient codes start at 4, these are the nutrients at indexes
// 14 to 43.
bool IsAminoAcid(std::int64_t code) { return code >= 18 && code <= 47; }

// Matches names without regard to case and returns the first match. The pointer goes into the
// list, so it must not be used after the list has grown.
template <class T, class Name>
T* FindByName(List<T>& items, std::string_view name, Name nameOf) {
  for (T& t : items) {
    if (EqualFold(nameOf(t), name)) return &t;
  }
  return nullptr;
}

// The settings every plant receives from the older global ones.
PlantSettings commonPlantSettings(const Data& d) {
  const Settings& s = d.Settings;
  PlantSettings c;
  c.GST = s.GST;
  c.StoreSearch = s.StoreSearch;
  c.StoreModels = s.StoreModels;
  c.AnalysisSearch = s.AnalysisSearch;
  c.AnalysisMonth = s.AnalysisMonth;
  c.AnalysisYear = s.AnalysisYear;
  c.CompBatch = s.CompBatch;
  c.CompBag = s.CompBag;
  c.CompNuts = s.CompNuts;
  c.CFPBatch = s.CFPBatch;
  c.CFPBag = s.CFPBag;
  c.CurrencyCode = s.CurrencyCode;
  c.CurrencySymbol = s.CurrencySymbol;
  // Fixed values are filed by ingredient code, so the codes must already agree with the positions
  // when this runs.
  for (const Ingredient& ing : d.Ingredients) {
    if (ing.FixedValue) c.FixedValues[ing.Code] = *ing.FixedValue;
  }
  return c;
}

// A code is the position plus one and is rewritten on each repair, whereas a key once given stays
// with its row. Keys 4, 0, 0 become 4, 5, 6: new ones continue from the largest, so they do not
// repeat a key further down the list.
void ensureIngredients(Data& d) {
  std::int64_t next = LargestKey(d.Ingredients);
  for (std::size_t i = 0; i < d.Ingredients.size(); ++i) {
    Ingredient& ing = d.Ingredients[i];
    ing.Code = static_cast<std::int64_t>(i) + 1;
    if (ing.Key == 0) ing.Key = next = After(next);
  }
}

void ensureNutrients(Data& d) {
  while (d.Nutrients.size() < 3) d.Nutrients.push_back(Nutrient{});
  static constexpr std::array<std::string_view, 3> kFixed = {"DM", "ME", "CP"};
  for (std::size_t i = 0; i < kFixed.size(); ++i) {
    // Only an empty name is filled in; a name already present in one of the first three places is
    // kept.
    if (d.Nutrients[i].Name.empty()) d.Nutrients[i].Name = kFixed[i];
  }
  std::int64_t next = LargestKey(d.Nutrients);
  for (std::size_t i = 0; i < d.Nutrients.size(); ++i) {
    Nutrient& n = d.Nutrients[i];
    // Codes start at 4, so the three fixed nutrients have codes 4, 5 and 6.
    n.Code = static_cast<std::int64_t>(i) + 4;
    n.AminoAcid = IsAminoAcid(n.Code);
    // DM, ME and CP are never reordered and may keep key 0.
    if (n.Key == 0 && n.Code > 6) n.Key = next = After(next);
  }
}

// Creates the categories and sub categories that nutrients name.
void ensureCategories(Data& d) {
  for (const Nutrient& n : d.Nutrients) {
    if (n.Category.empty()) continue;
    NutCategory* c = FindByName(d.NutCategories, n.Category, [](const NutCategory& x) -> const std::string& { return x.Name; });
    if (c == nullptr) {
      d.NutCategories.push_back(NutCategory{.Name = n.Category, .CP = false, .Subs = {}});
      // Taken again after the push, which may have moved the categories; the sub category below is
      // added through this pointer.
      c = &d.NutCategories.back();
    }
    if (!n.Sub.empty() && FindByName(c->Subs, n.Sub, [](const NutSub& x) -> const std::string& { return x.Name; }) == nullptr) {
      c->Subs.push_back(NutSub{.Name = n.Sub, .CP = false});
    }
  }
  // Done after the loop, so that the lists exist even when no nutrient names a category or sub
  // category.
  d.NutCategories.Create();
  for (NutCategory& c : d.NutCategories) c.Subs.Create();
}

void ensurePlants(Data& d) {
  while (d.Plants.size() < kMinSlots) d.Plants.push_back(Plant{});
  for (std::size_t i = 0; i < d.Plants.size(); ++i) {
    Plant& p = d.Plants[i];
    init(p);
    if (p.ID.empty()) p.ID = "plant" + std::to_string(i + 1);
  }
  // An old comparison flag belonged to a list position for all plants at once, so flag e marks
  // list e in each of them. This follows init, which guarantees the first five lists. The flags
  // are then dropped, so a later repair cannot set a mark again that was cleared since.
  for (std::size_t e = 0; e < d.OldCompare.size(); ++e) {
    if (!d.OldCompare[e]) continue;
    for (Plant& p : d.Plants) {
      if (e < p.PriceLists.size()) p.PriceLists[e].Compare = true;
    }
  }
  d.OldCompare.Drop();
}

// True for a 1-based slot among count entries; slot - 1 is then a valid index.
bool InRange(std::int64_t slot, std::size_t count) {
  return slot >= 1 && static_cast<std::uint64_t>(slot) <= count;
}

}  // namespace

Data New() {
  Data d;
  d.Format = std::string(kFormat);
  d.Version = kVersion;
  d.ActiveProfile = 1;
  d.CurrentPlant = 1;
  d.Settings.CurrencyCode = "PKR";
  d.Settings.CurrencySymbol = "Rs";
  // The currency is set before this call, which moves it from the global settings into each plant.
  // The names are set after it, as the repair leaves the slots nameless; with no profile named
  // yet, each plant falls back to profile 1.
  Ensure(d);
  d.Plants[0].Name = "ZARN Plant";
  d.Profiles[0].Name = "ZARN Profile";
  return d;
}

// Running it a second time changes nothing more, which other functions rely on when they promise
// to leave repaired data.
void Ensure(Data& d) {
  if (d.Format.empty()) d.Format = std::string(kFormat);
  d.Version = kVersion;
  ensureIngredients(d);
  ensureNutrients(d);
  ensureCategories(d);
  if (d.Import && !d.Import->Waiting &&
      std::find(d.Import->Notes.begin(), d.Import->Notes.end(), kWaitingNote) != d.Import->Notes.end()) {
    d.Import->Waiting = true;
  }
  if (d.IngSort.empty()) d.IngSort = "Codes";
  if (d.Settings.FormSort.empty()) d.Settings.FormSort = "by Weight";
  if (d.NutSort.empty()) d.NutSort = "Codes";

  while (d.Profiles.size() < kMinSlots) d.Profiles.push_back(Profile{});
  for (Profile& p : d.Profiles) p.Values.Create();
  ensurePlants(d);

  // Both slots are corrected before they are used: CurrentPlant becomes an index below, and
  // ActiveProfile is handed to plants without a usable profile.
  if (!InRange(d.ActiveProfile, d.Profiles.size())) d.ActiveProfile = 1;
  if (!InRange(d.CurrentPlant, d.Plants.size())) d.CurrentPlant = 1;
  SpreadSettings(d, false);

  // Plants without a usable profile take the one in use. When the current
  // plant's own profile is usable, that is the one in use; taking it first
  // keeps a second repair from moving those plants again.
  Plant& current = d.Plants[static_cast<std::size_t>(d.CurrentPlant - 1)];
  // With profile 2 active, a current plant on a usable profile 3 and another plant on an unusable
  // one, the active profile becomes 3 first and the other plant then takes 3 as well.
  if (profileOK(d, current.Profile)) d.ActiveProfile = current.Profile;
  for (Plant& p : d.Plants) {
    if (!profileOK(d, p.Profile)) p.Profile = d.ActiveProfile;
  }
  d.ActiveProfile = current.Profile;
}

// Moves the global settings into the plants. Without all, a plant that has its own settings keeps
// them, apart from a missing currency. With all, each plant is overwritten and also takes the
// active profile, so the globals must be filled in beforehand: an earlier call has emptied them.
void SpreadSettings(Data& d, bool all) {
  // Collected before the globals and the ingredients' fixed values are cleared further down.
  const PlantSettings common = commonPlantSettings(d);
  for (Plant& p : d.Plants) {
    if (all || !p.Own) {
      p.Own = common;  // a deep copy: no two plants share storage
    } else if (p.Own->CurrencyCode.empty() && !common.CurrencyCode.empty()) {
      // Code and symbol are taken together, so that a plant does not show one currency's symbol
      // with another's code.
      p.Own->CurrencyCode = common.CurrencyCode;
      p.Own->CurrencySymbol = common.CurrencySymbol;
    }
    if (all) p.Profile = d.ActiveProfile;
  }
  Settings& s = d.Settings;
  s.CurrencyCode.clear();
  s.CurrencySymbol.clear();
  s.GST = GSTSettings{};
  s.StoreSearch.clear();
  s.StoreModels.Drop();
  s.AnalysisSearch.clear();
  s.AnalysisMonth.clear();
  s.AnalysisYear.clear();
  s.CompBatch.reset();
  s.CompBag.reset();
  s.CompNuts.Drop();
  s.CFPBatch.reset();
  s.CFPBag.reset();
  for (Ingredient& ing : d.Ingredients) ing.FixedValue.reset();
}

void FactoryReset(Data& d) {
  // What plant 1 keeps from the current plant's settings.
  PlantSettings kept;
  // Copied out now because all plants are replaced further down. GST and the store search and
  // models are left out, so these start afresh.
  if (InRange(d.CurrentPlant, d.Plants.size())) {
    if (const auto& own = d.Plants[static_cast<std::size_t>(d.CurrentPlant - 1)].Own) {
      kept.FixedValues = own->FixedValues;
      kept.AnalysisSearch = own->AnalysisSearch;
      kept.AnalysisMonth = own->AnalysisMonth;
      kept.AnalysisYear = own->AnalysisYear;
      kept.CompBatch = own->CompBatch;
      kept.CompBag = own->CompBag;
      kept.CompNuts = own->CompNuts;
      kept.CFPBatch = own->CFPBatch;
      kept.CFPBag = own->CFPBag;
      kept.CurrencyCode = own->CurrencyCode;
      kept.CurrencySymbol = own->CurrencySymbol;
    }
  }

  // Ingredients stay in the list with their names, codes and keys; only these values are cleared.
  for (Ingredient& ing : d.Ingredients) {
    ing.Eq = {};
    ing.GST.reset();
    ing.PQF.reset();
    ing.PCF.reset();
    ing.AF.reset();
  }

  if (d.Profiles.size() > kMinSlots) d.Profiles.resize(kMinSlots);
  for (Profile& p : d.Profiles) {
    p.Name.clear();
    p.Values.clear();
    p.Values.Create();
  }
  if (!d.Profiles.empty()) d.Profiles[0].Name = "ZARN Profile";
  d.ActiveProfile = 1;

  if (d.Plants.size() > kMinSlots) d.Plants.resize(kMinSlots);
  // Each new plant arrives with blank settings of its own, so the repair at the end does not treat
  // it as one still waiting for the global settings.
  for (Plant& p : d.Plants) p = newPlant();
  if (!d.Plants.empty()) {
    Plant& first = d.Plants[0];
    first.Own = std::move(kept);
    first.Profile = 1;
    first.Name = "ZARN Plant";
    // Index 0 exists because newPlant makes five price lists.
    first.PriceLists[0].Name = "Price 1";
    first.PriceLists[0].InUse = true;
  }
  d.CurrentPlant = 1;
  d.OldCompare.Drop();

  Settings& s = d.Settings;
  s.FeedStore.clear();
  s.Backup.clear();
  s.GST = GSTSettings{};
  s.Print = PrintChoice{};
  s.AnalysisPrint = AnalysisPrintChoice{};
  s.StoreSearch.clear();
  s.StoreModels.Drop();

  // Comes last: newPlant makes the price lists without their dictionaries, and the repair creates
  // them, clears the remaining global settings and settles the profiles.
  Ensure(d);
}

// Adds nutrients until code exists and returns it; a code below 4 is treated as 4. With three
// nutrients (codes 4 to 6), asking for 9 adds 7, 8 and 9. The reference holds only until the
// nutrient list grows again.
Nutrient& EnsureNutrient(Data& d, std::int64_t code) {
  code = std::max<std::int64_t>(code, 4);
  std::int64_t next = LargestKey(d.Nutrients);
  while (static_cast<std::int64_t>(d.Nutrients.size()) + 4 <= code) {
    Nutrient n;
    n.Code = static_cast<std::int64_t>(d.Nutrients.size()) + 4;
    n.Key = next = After(next);
    n.AminoAcid = IsAminoAcid(n.Code);
    d.Nutrients.push_back(std::move(n));
  }
  return d.Nutrients[static_cast<std::size_t>(code - 4)];
}

// Ingredient codes start at 1, so the list needs as many entries as the code. A code of 0 or less,
// or one already present, adds nothing.
void EnsureIngredient(Data& d, std::int64_t code) {
  std::int64_t next = LargestKey(d.Ingredients);
  while (static_cast<std::int64_t>(d.Ingredients.size()) < code) {
    Ingredient ing;
    ing.Code = static_cast<std::int64_t>(d.Ingredients.size()) + 1;
    ing.Key = next = After(next);
    d.Ingredients.push_back(std::move(ing));
  }
}

// Returns the model in the slot, adding an empty one in slot order if there is none. The new model
// holds nothing yet, so fixModels would remove it again unless it is filled first.
Model& EnsureModel(Plant& p, std::int64_t slot) {
  auto bySlot = [slot](const Model& m) { return m.Slot == slot; };
  if (auto it = std::find_if(p.Models.begin(), p.Models.end(), bySlot); it != p.Models.end()) {
    return *it;
  }
  Model m;
  m.Slot = slot;
  p.Models.push_back(std::move(m));
  std::stable_sort(p.Models.begin(), p.Models.end(),
                   [](const Model& a, const Model& b) { return a.Slot < b.Slot; });
  // Searched for again, since the sort may have moved the new model away from the end.
  return *std::find_if(p.Models.begin(), p.Models.end(), bySlot);
}

bool HasFormulaModel(const Data& d) {
  if (!InRange(d.CurrentPlant, d.Plants.size())) return false;
  const Plant& p = d.Plants[static_cast<std::size_t>(d.CurrentPlant - 1)];
  return std::any_of(p.Models.begin(), p.Models.end(),
                     [](const Model& m) { return !Blank(m.Name) || !Blank(m.Code); });
}

bool IsWaiting(const Data& d) { return d.Import && d.Import->Waiting; }

// Searches from the end, so blank rows between named ones still count towards the result. The
// position found is also the ingredient's code, and 0 means that none is named.
std::int64_t LastNamedIngredient(const Data& d) {
  for (std::size_t i = d.Ingredients.size(); i > 0; --i) {
    if (!Blank(d.Ingredients[i - 1].Name)) return static_cast<std::int64_t>(i);
  }
  return 0;
}

std::int64_t LastNamedNutrient(const Data& d) {
  for (std::size_t i = d.Nutrients.size(); i > 0; --i) {
    // i is one more than the index and codes start at 4, so the code is i + 3. With no name at all
    // the result is 3, just below the first code.
    if (!Blank(d.Nutrients[i - 1].Name)) return static_cast<std::int64_t>(i) + 3;
  }
  return 3;
}

// Safe to repeat: it adds only missing price lists and dictionaries, then tidies the models.
void init(Plant& p) {
  while (p.PriceLists.size() < kMinSlots) p.PriceLists.push_back(PriceList{});
  for (PriceList& l : p.PriceLists) {
    l.Prices.Create();
    l.Dates.Create();
    l.GST.Create();
  }
  fixModels(p);
}

Plant newPlant() {
  Plant p;
  p.ID = newPlantID();
  p.Own = PlantSettings{};
  p.PriceLists.resize(kMinSlots);
  return p;
}

std::string newPlantID() {
  // The fallback from the clock starts with "t", which is no hex digit, so it cannot equal a
  // random ID.
  if (Result<std::string> hex = RandomHex(8)) return *hex;
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                std::chrono::system_clock::now().time_since_epoch())
                .count();
  char buf[40];
  std::snprintf(buf, sizeof buf, "t%llx", static_cast<unsigned long long>(ns));
  return buf;
}

// The slot number alone does not count as content, nor does a name or code made up of blanks.
bool holdsSomething(const Model& m) {
  return !Blank(m.Name) || !Blank(m.Code) || m.Rate || !m.IngLimits.empty() ||
         !m.NutLimits.empty() || !m.Ratios.empty() || !m.IngSel.empty() || !m.NutSel.empty() ||
         std::any_of(m.Cost.begin(), m.Cost.end(), [](const Number& n) { return n.has_value(); });
}

// Closes the gaps in place: kept is the next position to write and never runs ahead of i, so no
// model is overwritten before it has been looked at.
void fixModels(Plant& p) {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < p.Models.size(); ++i) {
    if (!holdsSomething(p.Models[i])) continue;
    Model& m = p.Models[kept++];
    // With no gap so far, both are the same object, and moving a model onto itself could lose its
    // contents.
    if (&m != &p.Models[i]) m = std::move(p.Models[i]);
    // The slot comes from the position before the gaps were closed: a model at index 2 behind two
    // empty ones gets slot 3, not 1.
    if (m.Slot == 0) m.Slot = static_cast<std::int64_t>(i) + 1;
  }
  p.Models.resize(kept);
  // Stable, so models that share a slot keep their order and EnsureModel goes on finding the same
  // one first.
  std::stable_sort(p.Models.begin(), p.Models.end(),
                   [](const Model& a, const Model& b) { return a.Slot < b.Slot; });
}

// A profile without a name counts as unusable. The range test comes first because it guards the
// index.
bool profileOK(const Data& d, std::int64_t slot) {
  return InRange(slot, d.Profiles.size()) &&
         !Blank(d.Profiles[static_cast<std::size_t>(slot - 1)].Name);
}

}  // namespace zarn::model
