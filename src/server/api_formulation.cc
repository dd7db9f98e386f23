// The formulation screen: one formulation open at a time, opened from a
// formula model or a saved ration, changed edit by edit, formulated, and
// answered as one view of everything the screen shows.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "formula/analysis.h"
#include "formula/costing.h"
#include "formula/leastcost.h"
#include "formula/solutions.h"
#include "formula/work.h"
#include "model/model.h"
#include "model/text.h"
#include "server/frame.h"
#include "server/paths.h"

namespace zarn::server {

namespace {

using formula::Work;

constexpr std::string_view kAccepted = "Input accepted. Select Formulate to update the solution.";
constexpr std::string_view kNotNumber = "Enter a numeric value.";
constexpr std::string_view kMissingFile = "File is Moved/Deleted or Not Compatible";
constexpr std::string_view kSortChoices[] = {"by Codes", "by Weight", "Alphabetically"};

Json num(const model::Number& n) { return n ? Json(*n) : Json(nullptr); }

// A number that may be absent counts 0 in sums.
double zero(const model::Number& n) { return n.value_or(0); }

std::string trimmed(std::string_view s) { return std::string(model::Trim(s)); }

std::string activeProfileName(const model::Data& d) {
  std::int64_t p = d.ActiveProfile;
  if (p < 1 || static_cast<std::size_t>(p) > d.Profiles.size()) return {};
  return trimmed(d.Profiles[static_cast<std::size_t>(p - 1)].Name);
}

std::string ingName(const model::Data& d, std::int64_t code) {
  const model::Ingredient* i = formula::namedIngredient(d, code);
  return i ? trimmed(i->Name) : std::string();
}

// The name a row shows: the stored one of a loaded ration, else the
// database's.
std::string shownName(const Work& w, const std::string& stored, std::string db) {
  if (w.Loaded && !model::Blank(stored)) return trimmed(stored);
  return db;
}

Json ingRow(const model::Data& d, const Work& w, const formula::Ing& g) {
  Json row{{"code", g.Code},
           {"name", shownName(w, g.Name, ingName(d, g.Code))},
           {"ir", num(g.IR)},
           {"weight", g.IR ? Json(zero(w.Batch) * *g.IR / 100) : Json(nullptr)},
           {"min", num(g.Min)},
           {"max", num(g.Max)},
           {"rate", num(g.Rate)},
           {"cost", zero(g.Rate) * zero(w.Bag) * zero(g.IR) / 100}};
  if (g.Min && g.Max && *g.Min == *g.Max) row["fixed"] = true;
  if (w.Solved && g.IR) {
    if (g.Min && formula::AtLimit(*g.IR, *g.Min)) row["minHit"] = true;
    if (g.Max && formula::AtLimit(*g.IR, *g.Max)) row["maxHit"] = true;
  }
  return row;
}

Json nutRow(const model::Data& d, const Work& w, const formula::Nut& n) {
  std::string name = shownName(w, n.Name, formula::nutName(d, n.Code));
  const model::Nutrient* db = formula::namedNutrient(d, n.Code);
  double value = formula::Value(d, w, n.Code);
  Json row{{"code", n.Code},
           {"name", name},
           {"unit", db ? trimmed(db->Unit) : std::string()},
           {"value", value},
           {"min", num(n.Min)},
           {"max", num(n.Max)}};
  if (const model::Ratio* r = formula::firstRatio(w, name); r && r->Use) {
    row["relation"] = formula::RelationText(*r);
    row["actual"] = formula::ActualRatio(d, w, *r);
  }
  if (n.Min && n.Max && *n.Min == *n.Max) row["fixed"] = true;
  if (w.Solved) {
    if (n.Min && value <= *n.Min + 0.0001 * *n.Min) row["minHit"] = true;
    if (n.Max && value >= *n.Max - 0.0001 * *n.Max) row["maxHit"] = true;
  }
  return row;
}

Json violationJson(const formula::Violation& v) {
  Json j{{"kind", v.Kind}};
  if (v.Code != 0) j["code"] = v.Code;
  j["name"] = v.Name;
  j["limit"] = v.Limit;
  j["value"] = v.Value;
  if (!v.Text.empty()) j["text"] = v.Text;
  return j;
}

Json sourceJson(const formula::Source& s) {
  Json j{{"code", s.Code}, {"name", s.Name}, {"content", s.Content}};
  if (s.Rate) j["rate"] = *s.Rate;
  j["ir"] = s.IR;
  if (s.Min) j["min"] = *s.Min;
  if (s.Max) j["max"] = *s.Max;
  if (s.AtMax) j["atMax"] = true;
  if (s.AtMin) j["atMin"] = true;
  j["lever"] = s.Lever;
  j["fix"] = s.Fix;
  if (s.Limit) j["limit"] = *s.Limit;
  if (s.Need) j["need"] = *s.Need;
  if (s.NewIR) j["newIR"] = *s.NewIR;
  if (s.Cost) j["cost"] = *s.Cost;
  if (s.Reach) j["reach"] = *s.Reach;
  return j;
}

Json sourcesJson(const std::vector<formula::Source>& list) {
  Json out = Json::array();
  for (const formula::Source& s : list) out.push_back(sourceJson(s));
  return out;
}

Json solutionsJson(const formula::Solutions& s) {
  Json j{{"code", s.Code}, {"name", s.Name}};
  if (!s.Unit.empty()) j["unit"] = s.Unit;
  j["kind"] = s.Kind;
  if (!s.Ratio.empty()) j["ratio"] = s.Ratio;
  j["more"] = s.More;
  j["target"] = s.Target;
  j["value"] = s.Value;
  if (s.Reach) j["reach"] = *s.Reach;
  if (!s.ReachIn.empty()) j["reachIn"] = s.ReachIn;
  if (s.Alone) j["alone"] = true;
  if (!s.Others.empty()) j["others"] = s.Others;
  if (!s.Tied.empty()) j["tied"] = s.Tied;
  if (s.Feasible) j["feasible"] = true;
  j["sources"] = sourcesJson(s.Sources);
  if (!s.Holding.empty()) j["holding"] = sourcesJson(s.Holding);
  j["database"] = sourcesJson(s.Database);
  return j;
}

Json modelRow(const model::Data& d, const model::Model& m) {
  std::int64_t ings = 0, nuts = 0, ratios = 0;
  for (std::int64_t c : m.IngSel)
    if (formula::namedIngredient(d, c)) ++ings;
  for (std::int64_t c : m.NutSel)
    if (formula::namedNutrient(d, c)) ++nuts;
  for (const model::Ratio& r : m.Ratios)
    if (r.Use) ++ratios;
  Json row{{"slot", m.Slot}, {"name", trimmed(m.Name)}, {"code", trimmed(m.Code)},
           {"ings", ings},   {"nuts", nuts},             {"ratios", ratios},
           {"market", num(m.Rate)}};
  if (!m.LastSaved.empty()) {
    row["lastSaved"] = m.LastSaved;
    if (auto parts = Parts(m.LastSaved)) {
      if (!(*parts)[2].empty()) row["savedDate"] = (*parts)[2];
      if (!(*parts)[1].empty()) row["savedRemarks"] = (*parts)[1];
    }
  }
  return row;
}

// The formula model with this slot in plant n (from 1), or nullptr.
model::Model* modelIn(model::Data& d, std::int64_t plant, std::int64_t slot) {
  if (plant < 1 || static_cast<std::size_t>(plant) > d.Plants.size()) return nullptr;
  for (model::Model& m : d.Plants[static_cast<std::size_t>(plant - 1)].Models)
    if (m.Slot == slot) return &m;
  return nullptr;
}

// Writes the limits of the work back into its formula model.
void saveModelLimits(model::Data& d, const Work& w) {
  model::Model* m = modelIn(d, w.Plant, w.Model);
  if (!m) return;
  m->IngLimits.Create();
  m->NutLimits.Create();
  auto put = [](model::Dict<model::Limit>& table, std::int64_t code, const model::Number& min,
                const model::Number& max) {
    if (min || max)
      table.insert_or_assign(code, model::Limit{min, max});
    else
      table.erase(code);
  };
  for (const formula::Ing& g : w.Ings) put(m->IngLimits, g.Code, g.Min, g.Max);
  for (const formula::Nut& n : w.Nuts) put(m->NutLimits, n.Code, n.Min, n.Max);
}

Result<Json> viewOf(App& app) { return formViewOf(app, *app.work); }

// The value of a body field that travels as text; a number is taken as its
// text. Absent keys leave out unchanged.
Status textField(const Body& b, std::string_view key, std::string& out, bool& present) {
  const nlohmann::json* v = lookup(b, key);
  present = v && !v->is_null();
  if (!present) return {};
  if (v->is_number()) {
    out = v->dump();
    return {};
  }
  return field(b, key, out);
}

Status edit(Work& w, const std::string& target, std::int64_t code, const std::string& fieldName,
            const std::string& value) {
  if (target == "ing" || target == "nut") {
    auto v = typed(value);
    if (!v) return Unexpected(MsgError(std::string(kNotNumber)));
    bool limit = fieldName == "min" || fieldName == "max";
    if (limit && *v && **v < 0)
      return Unexpected(MsgError("Minimum and maximum limits must be zero or greater, or blank."));
    if (target == "ing" && fieldName == "rate" && *v && (**v < 0 || **v > 1e10))
      return Unexpected(MsgError("This rate is outside the usual 0 to 10,000,000,000 range."));
    bool found = false;
    if (target == "ing") {
      for (formula::Ing& g : w.Ings) {
        if (g.Code != code) continue;
        found = true;
        if (fieldName == "min") g.Min = *v;
        if (fieldName == "max") g.Max = *v;
        if (fieldName == "rate") g.Rate = *v;
      }
    } else {
      for (formula::Nut& n : w.Nuts) {
        if (n.Code != code) continue;
        found = true;
        if (fieldName == "min") n.Min = *v;
        if (fieldName == "max") n.Max = *v;
      }
    }
    if (!found)
      return Unexpected(MsgError("The selected code is no longer available. This edit was not applied."));
    w.Status = kAccepted;
    return {};
  }
  if (target == "setup") {
    if (fieldName == "name" || fieldName == "remarks") {
      (fieldName == "name" ? w.Name : w.Remarks) = value;
      w.Status = kAccepted;
      return {};
    }
    if (fieldName == "batch" || fieldName == "bag" || fieldName == "market") {
      auto v = typed(value);
      if (!v) return Unexpected(MsgError(std::string(kNotNumber)));
      if (fieldName == "market") {
        w.Market = *v;
        w.Status = "Market rate applied.";
      } else {
        (fieldName == "batch" ? w.Batch : w.Bag) = *v;
        w.Status = "Weight applied. Select Formulate to update the solution.";
      }
      return {};
    }
  }
  w.Status = kAccepted;
  return {};
}

void sortAsSet(App& app, Work& w) { formula::SortRows(*app.d, w, app.d->Settings.FormSort); }

}  // namespace

std::optional<model::Number> typed(std::string_view text) {
  std::string s(text);
  for (char& c : s)
    if (c == ',') c = '.';
  std::string_view t = model::Trim(s);
  if (t.empty()) return model::Number{};
  if (t.front() == '+') {
    t.remove_prefix(1);
    if (t.empty() || t.front() == '-' || t.front() == '+') return std::nullopt;
  }
  double v = 0;
  auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (ec != std::errc() || p != t.data() + t.size() || !std::isfinite(v)) return std::nullopt;
  return model::Number{v};
}

Json formViewOf(App& app, const Work& w) {
  model::Data& d = *app.d;
  Json ings = Json::array();
  for (const formula::Ing& g : w.Ings) ings.push_back(ingRow(d, w, g));

  // Nutrient rows in the database's nutrient order: a stable insertion sort
  // by the position of the code, an unknown code counting as position 0.
  std::vector<std::int64_t> order = model::NutrientOrder(d);
  auto position = [&order](std::int64_t code) -> std::size_t {
    for (std::size_t i = 0; i < order.size(); ++i)
      if (order[i] == code) return i;
    return 0;
  };
  std::vector<std::pair<std::size_t, Json>> nutRows;
  for (const formula::Nut& n : w.Nuts) {
    std::pair<std::size_t, Json> row{position(n.Code), nutRow(d, w, n)};
    auto at = nutRows.end();
    while (at != nutRows.begin() && std::prev(at)->first > row.first) --at;
    nutRows.insert(at, std::move(row));
  }
  Json nuts = Json::array();
  for (auto& r : nutRows) nuts.push_back(std::move(r.second));

  double material = formula::materialCost(w);
  double foh = formula::OverheadsWithGST(w, model::Own(d).GST);
  double total = formula::irTotal(w);
  bool formulated = formula::Formulated(w);
  Json costing{{"material", material}, {"foh", foh}, {"market", num(w.Market)}};
  if (zero(w.Bag) != 0) {
    double perKg = material / *w.Bag;
    costing["perKg"] = perKg;
    costing["perBatch"] = perKg * zero(w.Batch);
  }
  if (formulated) costing["savings"] = zero(w.Market) - (foh + material);

  Json quality = Json::array();
  for (const formula::Quality& q : formula::Qualities(d, w))
    quality.push_back(Json{{"name", q.Name}, {"value", q.Value}, {"status", q.Status}});
  Json drivers = Json::array();
  std::vector<formula::Driver> list = formula::Drivers(d, w);
  for (const formula::Driver& dr : list)
    drivers.push_back(Json{{"code", dr.Code}, {"name", dr.Name}, {"max", dr.Max}, {"saving", dr.Saving}});

  Json view{{"context", Json{{"plant", w.PlantName}, {"profile", activeProfileName(d)}, {"priceList", model::ListName(d)}}},
            {"name", w.Name},
            {"remarks", w.Remarks},
            {"date", w.Date},
            {"tag", w.Tag},
            {"batch", num(w.Batch)},
            {"bag", num(w.Bag)},
            {"market", num(w.Market)},
            {"model", w.Model},
            {"ings", std::move(ings)},
            {"nuts", std::move(nuts)},
            {"totalIR", total},
            {"totalWeight", total * zero(w.Batch) / 100},
            {"costing", std::move(costing)},
            {"solved", w.Solved},
            {"formulated", formulated},
            {"seconds", w.Seconds},
            {"status", w.Status},
            {"quality", std::move(quality)},
            {"sort", d.Settings.FormSort},
            {"rounding", num(d.Settings.Rounding)},
            {"currency", currencyOf(d).Symbol},
            {"auto", d.Settings.AutoFormulate},
            {"loaded", w.Loaded},
            {"saved", !w.SavedFile.empty()},
            {"reformulated", w.Reformulated}};
  if (w.Solved && w.Prev && w.Prev->Name == w.Name)
    view["prev"] = Json{{"cost", w.Prev->Cost}, {"diff", w.Prev->Cost - material}};
  if (!w.Solved || !w.Sens)
    view["driversNote"] = "Formulate to see the cost driver ingredients.";
  else if (list.empty())
    view["driversNote"] = "No maximum limit of 1% or more is limiting the cost.";
  view["drivers"] = std::move(drivers);
  return view;
}

Result<Json> openRation(App& app, const std::string& path) {
  if (auto s = checkPlantFile(app, path); !s) return Unexpected(s.error());
  // Saved rations are workbooks; until this program reads them back, every
  // one of them is answered as not compatible.
  return Unexpected(MsgError(std::string(kMissingFile)));
}

Result<Json> apiFormModels(App& app, Request&) {
  if (auto s = needData(app); !s) return Unexpected(s.error());
  const model::Data& d = *app.d;
  const model::Plant* plant = formula::currentPlant(d);
  Json models = Json::array();
  if (plant)
    for (const model::Model& m : plant->Models)
      if (!model::Blank(m.Name)) models.push_back(modelRow(d, m));
  return Json{{"plant", plant ? trimmed(plant->Name) : std::string()},
              {"profile", activeProfileName(d)},
              {"priceList", model::ListName(d)},
              {"models", std::move(models)},
              {"open", app.work != nullptr},
              {"currency", currencyOf(d).Symbol}};
}

Result<Json> apiFormNew(App& app, Request& r) {
  if (auto s = needData(app); !s) return Unexpected(s.error());
  auto b = readJSON(r);
  if (!b) return Unexpected(b.error());
  std::int64_t slot = 0;
  if (auto s = field(*b, "slot", slot); !s) return Unexpected(s.error());
  auto w = formula::New(*app.d, slot);
  if (!w) return Unexpected(MsgError("New Formulation stopped: " + w.error().Text));
  w->Status = "Set ingredient and nutrient limits, then select Formulate.";
  app.work = std::make_unique<Work>(std::move(*w));
  return viewOf(app);
}

Result<Json> apiFormLastSaved(App& app, Request& r) {
  if (auto s = needData(app); !s) return Unexpected(s.error());
  auto b = readJSON(r);
  if (!b) return Unexpected(b.error());
  std::int64_t slot = 0;
  if (auto s = field(*b, "slot", slot); !s) return Unexpected(s.error());
  const model::Model* m = formula::modelOf(formula::currentPlant(*app.d), slot);
  if (!m || m->LastSaved.empty()) return Unexpected(MsgError(std::string(kMissingFile)));
  return openRation(app, Join(app.d->Settings.FeedStore, m->LastSaved));
}

Result<Json> apiFormGet(App& app, Request&) {
  if (auto s = needWork(app); !s) return Unexpected(s.error());
  return viewOf(app);
}

Result<Json> apiFormEdit(App& app, Request& r) {
  if (auto s = needWork(app); !s) return Unexpected(s.error());
  auto b = readJSON(r);
  if (!b) return Unexpected(b.error());
  std::string target, fieldName, value;
  std::int64_t code = 0;
  bool present = false;
  if (auto s = field(*b, "target", target); !s) return Unexpected(s.error());
  if (auto s = field(*b, "code", code); !s) return Unexpected(s.error());
  if (auto s = field(*b, "field", fieldName); !s) return Unexpected(s.error());
  if (auto s = textField(*b, "value", value, present); !s) return Unexpected(s.error());
  if (auto s = edit(*app.work, target, code, fieldName, value); !s) return Unexpected(s.error());
  return viewOf(app);
}

Result<Json> apiFormulate(App& app, Request&) {
  if (auto s = needWork(app); !s) return Unexpected(s.error());
  Work& w = *app.work;
  auto out = formula::Formulate(*app.d, w);
  if (!out) return Unexpected(MsgError(out.error().Text));
  if (out->Feasible) {
    sortAsSet(app, w);
    w.Status = "Formulation completed.";
  } else {
    w.Status = "Formula is infeasible: some values violate their limits.";
  }
  Json violations = Json::array();
  for (const formula::Violation& v : out->Violations) violations.push_back(violationJson(v));
  return Json{{"feasible", out->Feasible}, {"violations", std::move(violations)}, {"view", formViewOf(app, w)}};
}

Result<Json> apiFormInfeasible(App& app, Request& r) {
  if (auto s = needWork(app); !s) return Unexpected(s.error());
  auto b = readJSON(r);
  if (!b) return Unexpected(b.error());
  bool keep = false;
  if (auto s = field(*b, "keep", keep); !s) return Unexpected(s.error());
  Work& w = *app.work;
  if (keep) {
    sortAsSet(app, w);
    w.Status = "Infeasible result kept.";
  } else {
    for (formula::Ing& g : w.Ings) g.IR.reset();
    w.Sens.reset();
    w.Status = "Infeasible result cleared. Change the limits, then select Formulate.";
  }
  return viewOf(app);
}

Result<Json> apiFormSolutions(App& app, Request& r) {
  if (auto s = needWork(app); !s) return Unexpected(s.error());
  auto b = readJSON(r);
  if (!b) return Unexpected(b.error());
  std::int64_t code = 0;
  std::string kind;
  if (auto s = field(*b, "code", code); !s) return Unexpected(s.error());
  if (auto s = field(*b, "kind", kind); !s) return Unexpected(s.error());
  auto found = formula::FindSolutions(*app.d, *app.work, code, kind);
  if (!found) return Unexpected(MsgError(found.error().Text));
  return Json{{"solutions", solutionsJson(*found)}, {"currency", currencyOf(*app.d).Symbol}};
}

Result<Json> apiFormSettings(App& app, Request& r) {
  if (auto s = needData(app); !s) return Unexpected(s.error());
  auto b = readJSON(r);
  if (!b) return Unexpected(b.error());
  model::Settings& set = app.d->Settings;
  if (const nlohmann::json* v = lookup(*b, "auto"); v && !v->is_null()) {
    bool on = false;
    if (auto s = field(*b, "auto", on); !s) return Unexpected(s.error());
    set.AutoFormulate = on;
    if (app.work)
      app.work->Status = on ? "Auto Formulate is on: Formulate runs by itself when a Min or Max limit is changed."
                            : "Auto Formulate is off: select Formulate after changing the limits.";
  }
  std::string sort;
  if (auto s = field(*b, "sort", sort); !s) return Unexpected(s.error());
  for (std::string_view choice : kSortChoices) {
    if (sort != choice) continue;
    set.FormSort = sort;
    if (app.work) app.work->Status = "Ingredient sorting: " + sort + " (applied at the next Formulate).";
  }
  std::string rounding;
  bool present = false;
  if (auto s = textField(*b, "rounding", rounding, present); !s) return Unexpected(s.error());
  if (present) {
    auto v = typed(rounding);
    if (!v) return Unexpected(MsgError("Please enter a number, for example 0.5."));
    set.Rounding = *v;
  }
  if (auto s = save(app); !s) return Unexpected(s.error());
  if (!app.work) return Json(nullptr);
  return viewOf(app);
}

Result<Json> apiFormSelect(App& app, Request& r) {
  if (auto s = needWork(app); !s) return Unexpected(s.error());
  auto b = readJSON(r);
  if (!b) return Unexpected(b.error());
  std::string kind;
  std::int64_t code = 0;
  bool on = false;
  if (auto s = field(*b, "kind", kind); !s) return Unexpected(s.error());
  if (auto s = field(*b, "code", code); !s) return Unexpected(s.error());
  if (auto s = field(*b, "on", on); !s) return Unexpected(s.error());
  model::Data& d = *app.d;
  Work& w = *app.work;
  auto lastWith = [code](auto& rows) {
    auto found = rows.end();
    for (auto it = rows.begin(); it != rows.end(); ++it)
      if (it->Code == code) found = it;
    return found;
  };
  if (kind == "nut") {
    auto row = lastWith(w.Nuts);
    if (on && row == w.Nuts.end()) {
      if (!formula::namedNutrient(d, code)) return Unexpected(MsgError("Please select a nutrient"));
      w.Nuts.push_back(formula::Nut{.Code = code});
    } else if (!on && row != w.Nuts.end()) {
      w.Nuts.erase(row);
    }
  } else {
    auto row = lastWith(w.Ings);
    if (on && row == w.Ings.end()) {
      if (!formula::namedIngredient(d, code)) return Unexpected(MsgError("Please select an ingredient"));
      formula::Ing g{.Code = code, .Rate = model::RatePerKg(d, code)};
      if (const model::Model* m = formula::modelOf(formula::currentPlant(d), w.Model)) {
        if (auto lim = m->IngLimits.find(code); lim != m->IngLimits.end()) {
          g.Min = lim->second.Min;
          g.Max = lim->second.Max;
        }
      }
      w.Ings.push_back(std::move(g));
    } else if (!on && row != w.Ings.end()) {
      w.Ings.erase(row);
      w.Sens.reset();
    }
  }
  w.Status = "Selection changed. Select Formulate to update the solution.";
  return viewOf(app);
}

Result<Json> apiFormChoices(App& app, Request& r) {
  if (auto s = needWork(app); !s) return Unexpected(s.error());
  model::Data& d = *app.d;
  const Work& w = *app.work;
  bool nut = r.Param("kind") == "nut";
  if (!nut && w.Loaded) return Unexpected(MsgError("Codes will be available after Formulation"));
  auto item = [](std::int64_t code, const std::string& name, const std::string& cat, bool on) {
    Json j{{"code", code}, {"name", trimmed(name)}};
    if (!cat.empty()) j["cat"] = cat;
    j["on"] = on;
    return j;
  };
  Json out = Json::array();
  if (nut) {
    for (std::int64_t code : model::NutrientOrder(d)) {
      const model::Nutrient* n = formula::namedNutrient(d, code);
      if (!n) continue;
      bool on = std::any_of(w.Nuts.begin(), w.Nuts.end(), [code](const formula::Nut& x) { return x.Code == code; });
      out.push_back(item(code, n->Name, n->Category, on));
    }
  } else {
    for (std::int64_t code : model::IngredientOrder(d)) {
      const model::Ingredient* g = formula::namedIngredient(d, code);
      if (!g) continue;
      bool on = std::any_of(w.Ings.begin(), w.Ings.end(), [code](const formula::Ing& x) { return x.Code == code; });
      out.push_back(item(code, g->Name, g->Category, on));
    }
  }
  return out;
}

Result<Json> apiFormExit(App& app, Request& r) {
  if (auto s = needWork(app); !s) return Unexpected(s.error());
  auto b = readJSON(r);
  if (!b) return Unexpected(b.error());
  bool saveLimits = false;
  if (auto s = field(*b, "saveLimits", saveLimits); !s) return Unexpected(s.error());
  if (saveLimits) {
    saveModelLimits(*app.d, *app.work);
    if (auto s = save(app); !s) return Unexpected(s.error());
  }
  app.work.reset();
  return Json(nullptr);
}

Result<Json> apiFormRates(App& app, Request&) {
  if (auto s = needWork(app); !s) return Unexpected(s.error());
  model::Data& d = *app.d;
  Work& w = *app.work;
  for (formula::Ing& g : w.Ings) g.Rate = model::RatePerKg(d, g.Code);
  if (w.Plant == d.CurrentPlant) {
    if (const model::Model* m = formula::modelOf(formula::currentPlant(d), w.Model)) {
      w.Market = m->Rate;
      w.Ratios.assign(m->Ratios.begin(), m->Ratios.end());
    }
  }
  w.Status = "Rates reloaded from the price list in use. Select Formulate to update the solution.";
  return viewOf(app);
}

Result<Json> apiFormRatios(App& app, Request&) {
  if (auto s = needWork(app); !s) return Unexpected(s.error());
  Work& w = *app.work;
  if (const model::Model* m = modelIn(*app.d, w.Plant, w.Model)) w.Ratios.assign(m->Ratios.begin(), m->Ratios.end());
  w.Status = "Nutrient ratios updated. Select Formulate to apply them.";
  return viewOf(app);
}

}  // namespace zarn::server
