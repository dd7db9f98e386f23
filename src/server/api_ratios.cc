/*
 * Reads, saves and copies the ratio lists of the models of the plant in use. The handlers find a
 * model by its slot through one lookup, which searches that plant alone. Reading returns a view
 * that points into the live data, while saving and copying replace a model's whole list, save the
 * data and answer with the number of ratios in use. A save checks every row before it replaces the
 * list, so one refused row leaves the old list whole.
 */
#include "server/api_ratios.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/ingredients.h"
#include "model/plants.h"
#include "model/text.h"
#include "model/typed.h"
#include "server/api_formulation.h"
#include "server/persist.h"

namespace zarn::server {

namespace {

constexpr char kSelectModel[] = "Please select a formula model";

struct SlotQuery {
  std::string Slot{};
};
// One ratio as the screen sends it: the factor as typed.
struct RatioRow {
  bool Use = false;
  std::string Dependent{};
  std::int64_t Relation = 0;
  std::string Source{};
  TextOrNumber Factor{};
};
struct SaveRequest {
  std::int64_t Slot = 0;
  std::vector<RatioRow> Ratios{};
};
struct CopyRequest {
  std::int64_t From = 0, To = 0;
};

template <class F>
void Fields(SlotQuery& r, F&& f, Wire) {
  f("slot", r.Slot, kAlways);
}
template <class F>
void Fields(RatioRow& r, F&& f, Wire) {
  f("use", r.Use, kAlways);
  f("dependent", r.Dependent, kAlways);
  f("relation", r.Relation, kAlways);
  f("source", r.Source, kAlways);
  f("factor", r.Factor, kAlways);
}
template <class F>
void Fields(SaveRequest& r, F&& f, Wire) {
  f("slot", r.Slot, kAlways);
  f("ratios", r.Ratios, kAlways);
}
template <class F>
void Fields(CopyRequest& r, F&& f, Wire) {
  f("from", r.From, kAlways);
  f("to", r.To, kAlways);
}

struct ModelRef {
  std::int64_t Slot = 0;
  std::string Name{}, Code{};
};
struct RatioView {
  // Borrowed from the model's list, so the view must be written out before that list changes.
  const model::Ratio* R = nullptr;
};
struct RatiosView {
  std::vector<ModelRef> Models{};
  std::vector<std::string> Nutrients{};
  // Present when a model was asked for; holding nothing when it has no list.
  std::optional<std::optional<std::vector<RatioView>>> Ratios{};
};
struct InUseView {
  std::int64_t InUse = 0;
  // Set by a copy, which gives the length of the list as well; a save leaves it out.
  std::optional<std::int64_t> Count{};
};

template <class F>
void Fields(const ModelRef& r, F&& f, Wire) {
  f("slot", r.Slot, kAlways);
  f("name", r.Name, kAlways);
  f("code", r.Code, kAlways);
}
template <class F>
void Fields(const RatioView& r, F&& f, Wire) {
  f("use", r.R->Use, kAlways);
  f("dependent", r.R->Dependent, kAlways);
  f("relation", r.R->Relation, kAlways);
  f("source", r.R->Source, kAlways);
  f("factor", r.R->Factor, kOmitEmpty);
}
template <class F>
void Fields(const RatiosView& r, F&& f, Wire) {
  f("models", r.Models, kAlways);
  f("nutrients", r.Nutrients, kAlways);
  // The outer optional decides whether the key is written at all; the inner one tells a model
  // without a list from one whose list is empty.
  if (r.Ratios) f("ratios", *r.Ratios, kAlways);
}
template <class F>
void Fields(const InUseView& r, F&& f, Wire) {
  f("inUse", r.InUse, kAlways);
  f("count", r.Count, kOmitEmpty);
}

// Returns a pointer into the data, or null when no model has the slot. Models with a blank name
// are found too, so a caller that does not want them must check.
model::Model* entry(model::Data& d, std::int64_t slot) {
  for (model::Model& m : model::PlantInUse(d).Models)
    if (m.Slot == slot) return &m;
  return nullptr;
}

std::int64_t inUse(const std::vector<model::Ratio>& rows) {
  return std::count_if(rows.begin(), rows.end(), [](const model::Ratio& r) { return r.Use; });
}

Result<RatiosView> ratios(App& app, const SlotQuery& q) {
  model::Data& d = *app.d;
  RatiosView out;
  for (const model::Model& m : model::PlantInUse(d).Models)
    if (!model::Blank(m.Name)) out.Models.push_back({m.Slot, m.Name, m.Code});
  for (std::int64_t code : model::NutrientOrder(d))
    if (const model::Nutrient* n = model::NamedNutrient(d, code)) out.Nutrients.push_back(n->Name);
  const std::string_view t = model::Trim(q.Slot);
  std::int64_t slot = 0;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), slot);
  // The whole trimmed text must be a number: " 3 " asks for slot 3, while "3x" stops before the x
  // and counts as no model asked for. That is no error; the models and nutrients are still
  // returned.
  if (!t.empty() && ec == std::errc() && end == t.data() + t.size()) {
    if (const model::Model* m = entry(d, slot)) {
      out.Ratios.emplace();
      // Without a list the inner optional stays empty, which differs from a list with no rows.
      if (m->Ratios.Exists()) {
        std::vector<RatioView> rows;
        for (const model::Ratio& r : m->Ratios) rows.push_back({&r});
        *out.Ratios = std::move(rows);
      }
    }
  }
  return out;
}

Result<InUseView> saveRatios(App& app, const SaveRequest& r) {
  model::Model* m = entry(*app.d, r.Slot);
  if (!m) return Unexpected(MsgError(kSelectModel));
  std::vector<model::Ratio> rows;
  for (const RatioRow& in : r.Ratios) {
    // The result has two layers: an error when the text is not a number, and an empty optional
    // when no factor was typed. Only a typed factor is checked against the range.
    auto factor = typedNumber(in.Factor, "Only Numbers Allowed");
    if (!factor) return Unexpected(factor.error());
    if (*factor)
      if (auto out = model::OutOfRange(model::Range::kValue, **factor)) return Unexpected(MsgError(*out));
    model::Ratio row{.Use = in.Use,
                     .Dependent = std::string(model::Trim(in.Dependent)),
                     .Relation = in.Relation == 1 || in.Relation == 2 ? in.Relation : 0,
                     .Source = std::string(model::Trim(in.Source)),
                     .Factor = *factor};
    // Drops rows left wholly blank. The test runs on the cleaned row, so one with relation 7 and
    // nothing else has become 0 and is dropped, while a row with only Use ticked is kept.
    if (row.Dependent.empty() && row.Source.empty() && !row.Factor && !row.Use && row.Relation == 0) continue;
    rows.push_back(std::move(row));
  }
  // Copied rather than moved, because the reply still counts rows.
  m->Ratios = rows;
  if (Status s = save(app); !s) return Unexpected(s.error());
  return InUseView{inUse(rows)};
}

Result<InUseView> copyRatios(App& app, const CopyRequest& r) {
  model::Data& d = *app.d;
  const model::Model* from = entry(d, r.From);
  model::Model* to = entry(d, r.To);
  // The null tests must stay first, as the names are read through both pointers. A model cannot be
  // copied onto itself.
  if (!from || !to || model::Blank(from->Name) || model::Blank(to->Name) || r.From == r.To)
    return Unexpected(MsgError(kSelectModel));
  to->Ratios = from->Ratios;
  if (Status s = save(app); !s) return Unexpected(s.error());
  return InUseView{inUse(to->Ratios), static_cast<std::int64_t>(to->Ratios.size())};
}

}  // namespace

std::vector<Route> RatioRoutes() {
  return {
      Get("/api/ratios", ratios, Need::kData),
      Post("/api/ratios/save", saveRatios, Need::kData),
      Post("/api/ratios/copy", copyRatios, Need::kData),
  };
}

}  // namespace zarn::server
