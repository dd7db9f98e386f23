#include "model/format.h"

#include <cstdio>
#include <utility>

#include "model/fields.h"
#include "model/gst.h"
#include "model/json.h"
#include "model/repair.h"
#include "platform/platform.h"

namespace zarn::model {
namespace {

// The two members read before anything else.
struct Head {
  std::string Format;
  std::int64_t Version = 0;
};

template <RecordOf<Head> R, class F>
void Fields(R& r, F&& f) {
  f("format", r.Format, kAlways);
  f("version", r.Version, kAlways);
}

// The version-1 layout, where profiles and price lists were positional.
struct V1Profile {
  std::string Name;
  // Row i holds ingredient code i+1; element j of a row nutrient code j+4.
  List<List<Number>> Values;
};

struct V1PriceList {
  std::string Name;
  bool InUse = false;
  List<Number> Prices;  // element i: ingredient code i+1
};

struct V1Plant {
  std::string Name;
  List<V1PriceList> PriceLists;
  List<Model> Models;
};

struct V1Data {
  model::Settings Settings;
  List<Ingredient> Ingredients;
  List<Nutrient> Nutrients;
  std::int64_t ActiveProfile = 0;
  std::int64_t CurrentPlant = 0;
  std::string IngSort;
  std::string NutSort;
  std::string LastExport;
  std::optional<ImportInfo> Import;
  List<V1Profile> Profiles;
  List<V1Plant> Plants;
};

template <RecordOf<V1Profile> R, class F>
void Fields(R& r, F&& f) {
  f("name", r.Name, kAlways);
  f("values", r.Values, kAlways);
}

template <RecordOf<V1PriceList> R, class F>
void Fields(R& r, F&& f) {
  f("name", r.Name, kAlways);
  f("inUse", r.InUse, kAlways);
  f("prices", r.Prices, kAlways);
}

template <RecordOf<V1Plant> R, class F>
void Fields(R& r, F&& f) {
  f("name", r.Name, kAlways);
  f("priceLists", r.PriceLists, kAlways);
  f("models", r.Models, kAlways);
}

template <RecordOf<V1Data> R, class F>
void Fields(R& r, F&& f) {
  f("settings", r.Settings, kAlways);
  f("ingredients", r.Ingredients, kAlways);
  f("nutrients", r.Nutrients, kAlways);
  f("activeProfile", r.ActiveProfile, kAlways);
  f("currentPlant", r.CurrentPlant, kAlways);
  f("ingSort", r.IngSort, kAlways);
  f("nutSort", r.NutSort, kAlways);
  f("lastExport", r.LastExport, kAlways);
  f("import", r.Import, kOmitEmpty);
  f("profiles", r.Profiles, kAlways);
  f("plants", r.Plants, kAlways);
}

template <class T>
Result<T> Read(std::string_view bytes) {
  T v{};
  json::Reader r(bytes);
  if (!r.Document(v)) return Unexpected(Fail(r.ErrorText()));
  return v;
}

std::string SavedStamp() {
  platform::LocalTime t = platform::Now();
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t.Year, t.Month, t.Day, t.Hour,
                t.Minute, t.Second);
  return buf;
}

}  // namespace

Error NewerVersionError() {
  return Error{ErrorKind::kNewerVersion,
               "this data was saved by a newer version of ZARN (on your other device). Please "
               "install the latest ZARN on this device too"};
}

Result<std::string> Encode(const Data& d) {
  json::Writer w;
  w.Value(d);
  if (w.Failed()) return Unexpected(Fail(w.ErrorText()));
  return w.Take();
}

Result<std::string> Marshal(Data& d) {
  // The new stamp goes into the text, and into d only when the text is whole.
  std::string previous = std::exchange(d.Saved, SavedStamp());
  Result<std::string> text = Encode(d);
  if (!text) d.Saved = std::move(previous);
  return text;
}

namespace {

// Reads a current document in one pass. Files of this program name format
// and version first, so the layout of profiles and plants is known before
// they come. Gives nothing for anything else (an older layout, members in
// another order, any error), which the full path then reads or refuses with
// the right error.
std::optional<Data> readCurrent(std::string_view bytes) {
  Data d;
  bool versionSeen = false;
  json::Reader r(bytes);
  bool ok = r.Object([&](std::string_view key) {
    bool layoutMember = json::Reader::SameKey(key, "profiles") || json::Reader::SameKey(key, "plants");
    if (layoutMember && (!versionSeen || d.Version < 2)) return false;
    if (json::Reader::SameKey(key, "version")) versionSeen = true;
    return r.Member(d, key);
  });
  if (!ok || !versionSeen || !r.End()) return std::nullopt;
  return d;
}

// The repair of a document of version 2 or later as it was read.
Data repaired(Data d) {
  std::int64_t version = d.Version;
  Ensure(d);
  if (version < 3) MoveGSTToLists(d);
  return d;
}

}  // namespace

Result<Data> Unmarshal(std::string_view bytes) {
  if (std::optional<Data> d = readCurrent(bytes)) {
    if (d->Format != kFormat) return Unexpected(Fail("not a ZARN data file"));
    if (d->Version > kVersion) return Unexpected(NewerVersionError());
    if (d->Version >= 2) return repaired(std::move(*d));
  }
  Result<Head> head = Read<Head>(bytes);
  if (!head) return Unexpected(head.error());
  if (head->Format != kFormat) return Unexpected(Fail("not a ZARN data file"));
  if (head->Version > kVersion) return Unexpected(NewerVersionError());
  if (head->Version < 2) {
    // A missing version reads as 0: the first layout.
    Result<Data> d = ConvertV1(bytes);
    if (d) MoveGSTToLists(*d);
    return d;
  }
  Result<Data> d = Read<Data>(bytes);
  if (!d) return d;
  return repaired(std::move(*d));
}

Result<Data> ConvertV1(std::string_view bytes) {
  Result<V1Data> v1 = Read<V1Data>(bytes);
  if (!v1) return Unexpected(v1.error());
  Data d;
  d.Format = std::string(kFormat);
  d.Version = kVersion;
  d.Settings = std::move(v1->Settings);
  d.Ingredients = std::move(v1->Ingredients);
  d.Nutrients = std::move(v1->Nutrients);
  d.ActiveProfile = v1->ActiveProfile;
  d.CurrentPlant = v1->CurrentPlant;
  d.IngSort = std::move(v1->IngSort);
  d.NutSort = std::move(v1->NutSort);
  d.LastExport = std::move(v1->LastExport);
  d.Import = std::move(v1->Import);

  if (v1->Profiles.Exists()) d.Profiles.Create();
  for (V1Profile& old : v1->Profiles) {
    Profile p;
    p.Name = std::move(old.Name);
    if (old.Values.Exists()) p.Values.Create();
    for (std::size_t i = 0; i < old.Values.size(); ++i) {
      Dict<double> row;
      for (std::size_t j = 0; j < old.Values[i].size(); ++j) {
        if (old.Values[i][j]) row.emplace(static_cast<std::int64_t>(j) + 4, *old.Values[i][j]);
      }
      if (!row.empty()) p.Values.emplace(static_cast<std::int64_t>(i) + 1, std::move(row));
    }
    d.Profiles.push_back(std::move(p));
  }

  if (v1->Plants.Exists()) d.Plants.Create();
  for (V1Plant& old : v1->Plants) {
    Plant p;
    p.Name = std::move(old.Name);
    p.Models = std::move(old.Models);
    if (old.PriceLists.Exists()) p.PriceLists.Create();
    for (V1PriceList& oldList : old.PriceLists) {
      PriceList l;
      l.Name = std::move(oldList.Name);
      l.InUse = oldList.InUse;
      if (oldList.Prices.Exists()) l.Prices.Create();
      for (std::size_t i = 0; i < oldList.Prices.size(); ++i) {
        if (oldList.Prices[i]) l.Prices.emplace(static_cast<std::int64_t>(i) + 1, *oldList.Prices[i]);
      }
      p.PriceLists.push_back(std::move(l));
    }
    d.Plants.push_back(std::move(p));
  }

  Ensure(d);
  return d;
}

}  // namespace zarn::model
