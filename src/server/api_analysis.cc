// The formula analysis screen: the analysis record held by the application,
// its edits, selections and settings, its view, and the plant's fixed values.
// The saved analysis and the print have files of their own.
#include "server/api_analysis.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "formula/analysis.h"
#include "formula/costing.h"
#include "formula/leastcost.h"
#include "model/ingredients.h"
#include "model/nutrient_order.h"
#include "model/plants.h"
#include "model/prices.h"
#include "model/text.h"
#include "model/typed.h"
#include "server/api_analysis_parts.h"
#include "server/api_formulation.h"
#include "server/api_session.h"
#include "server/api_tools.h"
#include "server/persist.h"
#include "store/ration_doc.h"

namespace zarn::server {
namespace analysis {
namespace {

// Answers the analysis screen's requests: AnalysisRoutes ties paths to handlers, which read or
// change the record in app.anal and mostly reply with a fresh view from analView. Handlers that
// use the record dereference app.anal without a test, so their routes must keep Need::kAnal;
// apiAnalNew fills it and apiAnalExit empties it. Edits to the record stay in memory here, while
// settings and fixed values belong to app.d and go through save(). Requests and views are
// described to the wire by the Words and Fields overloads.
constexpr std::string_view kUpdated = "Analysis updated.";
// These texts are both what a request sends and what Settings.AnalysisSort stores. analView
// compares against the same literals, so a change of wording must be made in both places.
constexpr std::string_view kSortChoices[] = {"by Codes", "by Weight", "Alphabetically"};
// The ranges a typed value must keep to.
constexpr double kMaxRate = 1e10;
// Both ends are allowed. The message in editIng spells the numbers out and must change with them.
constexpr double kMinWeight = -50000, kMaxWeight = 500000;

// ---- requests ----

enum class EditTarget { kOther, kSetup, kIng };
// kOther has no word in the table below. It is the starting value of a request, and the default
// branches of editSetup and editIng refuse it.
enum class EditField { kOther, kName, kRemarks, kBatch, kBag, kMarket, kIR, kRate, kWeight };
enum class RowKind { kIng, kNut };

struct SlotRequest {
  std::int64_t Slot = 0;
};
// One changed cell. Code matters for ingredient edits alone, and Force is read for kRate alone,
// where it waives the range.
struct EditRequest {
  EditTarget Target = EditTarget::kOther;
  std::int64_t Code = 0;
  EditField Field = EditField::kOther;
  TextOrNumber Value;
  bool Force = false;
};
struct ChoicesQuery {
  RowKind Kind = RowKind::kIng;
};
struct SelectRequest {
  RowKind Kind = RowKind::kIng;
  std::int64_t Code = 0;
  bool On = false;
};
// Both members may be absent, which leaves that setting as it is. A rounding that is present but
// blank is different: it clears the stored one.
struct SettingsRequest {
  std::optional<std::string> Sort;
  TextOrNumber Rounding;
};
struct ToolQuery {
  std::string Name;
};
struct FixedRequest {
  std::int64_t Code = 0;
  TextOrNumber Value;
};

// The first parameter serves to pick the overload by enum type; its value is not used. The table
// is static because the returned span points into it after the call ends.
std::span<const Word<EditTarget>> Words(EditTarget, Wire) {
  static constexpr Word<EditTarget> kWords[] = {{EditTarget::kSetup, "setup"}, {EditTarget::kIng, "ing"}};
  return kWords;
}
std::span<const Word<EditField>> Words(EditField, Wire) {
  using enum EditField;
  static constexpr Word<EditField> kWords[] = {{kName, "name"}, {kRemarks, "remarks"}, {kBatch, "batch"},
                                               {kBag, "bag"},   {kMarket, "market"},   {kIR, "ir"},
                                               {kRate, "rate"}, {kWeight, "weight"}};
  return kWords;
}
std::span<const Word<RowKind>> Words(RowKind, Wire) {
  static constexpr Word<RowKind> kWords[] = {{RowKind::kIng, "ing"}, {RowKind::kNut, "nut"}};
  return kWords;
}

// Hands f the wire key and a reference to the member, so a visitor can fill the request in place.
// The keys are part of the exchange with the screen and can be changed only together with it.
template <class F>
void Fields(SlotRequest& r, F&& f, Wire) {
  f("slot", r.Slot, kAlways);
}
template <class F>
void Fields(EditRequest& r, F&& f, Wire) {
  f("target", r.Target, kAlways);
  f("code", r.Code, kAlways);
  f("field", r.Field, kAlways);
  f("value", r.Value, kAlways);
  f("force", r.Force, kAlways);
}
template <class F>
void Fields(ChoicesQuery& r, F&& f, Wire) {
  f("kind", r.Kind, kAlways);
}
template <class F>
void Fields(SelectRequest& r, F&& f, Wire) {
  f("kind", r.Kind, kAlways);
  f("code", r.Code, kAlways);
  f("on", r.On, kAlways);
}
template <class F>
void Fields(SettingsRequest& r, F&& f, Wire) {
  f("sort", r.Sort, kAlways);
  f("rounding", r.Rounding, kAlways);
}
template <class F>
void Fields(ToolQuery& r, F&& f, Wire) {
  f("name", r.Name, kAlways);
}
template <class F>
void Fields(FixedRequest& r, F&& f, Wire) {
  f("code", r.Code, kAlways);
  f("value", r.Value, kAlways);
}
// The keys of the analysis print choice, for the request that sets it and
// the print data that gives it back.
// ---- views ----

struct ChoiceRow {
  std::int64_t Code = 0;
  std::string Name{};
  bool On = false;
};
struct FixedRow {
  std::int64_t Code = 0;
  std::string Name{};
  // Blank means no fixed value is set, which is not the same as a value of 0.
  Number Value{};
};

// Views are taken by const reference, as f just reads them, unlike the requests above.
template <class F>
void Fields(const ChoiceRow& r, F&& f, Wire) {
  f("code", r.Code, kAlways);
  f("name", r.Name, kAlways);
  f("on", r.On, kAlways);
}
template <class F>
void Fields(const FixedRow& r, F&& f, Wire) {
  f("code", r.Code, kAlways);
  f("name", r.Name, kAlways);
  f("value", r.Value, kAlways);
}

// ---- the analysis record ----

ANut nutRow(const model::Data& d, const Work& w, const formula::Nut& n) {
  // Null when the plant data has no named nutrient for this code; the row is still made, with a
  // blank unit.
  const model::Nutrient* db = model::NamedNutrient(d, n.Code);
  ANut row{.Code = n.Code,
           .Name = shownName(w, n.Name, formula::nutName(d, n.Code)),
           .Unit = db ? trimmed(db->Unit) : std::string(),
           .Value = formula::Value(d, w, n.Code)};
  // The ratio is looked up by the row's shown name, not by its code. One that is switched off
  // leaves Relation and Actual at their defaults.
  if (const model::Ratio* r = formula::firstRatio(w, row.Name); r && r->Use) {
    row.Relation = formula::RelationText(*r);
    row.Actual = formula::ActualRatio(d, w, *r);
  }
  return row;
}

// A name of "Grower " and a code of "G1" give "Grower   G1". Empty when the model is not found.
std::string modelName(const model::Data& d, const Work& w) {
  const model::Model* m = model::ModelOf(d, d.CurrentPlant, w.Model);
  if (!m) return {};
  return trimmed(m->Name) + "   " + trimmed(m->Code);
}

}  // namespace

// The statuses go by position in the array, so the order in which formula::Qualities returns its
// three entries matters. For the third, 4.9 reads "Non-Abbr" and 5 reads "Abbr.".
std::vector<formula::Quality> qualities(const model::Data& d, const Work& w) {
  std::array<formula::Quality, 3> q = formula::Qualities(d, w);
  q[0].Status = store::pqfStatus(q[0].Value);
  q[1].Status = store::pcfStatus(q[1].Value);
  q[2].Status = q[2].Value < 5 ? "Non-Abbr" : "Abbr.";
  return {q.begin(), q.end()};
}

double overheads(model::Data& d, const Work& w) { return formula::OverheadsWithGST(w, model::Own(d).GST); }

// Rows are made in the record's order and then put into the data's nutrient order by code.
std::vector<ANut> nutRows(model::Data& d, const Work& w) {
  std::vector<ANut> rows;
  for (const formula::Nut& n : w.Nuts) rows.push_back(nutRow(d, w, n));
  model::SortByNutrientOrder(d, rows, [](const ANut& r) { return r.Code; });
  return rows;
}

// Works the whole screen out anew from the record and the data, so a handler has to finish its
// changes, the status text included, before calling it.
AnalView analView(App& app) {
  model::Data& d = *app.d;
  const Work& w = *app.anal;
  AnalView v{.Context = {w.PlantName, activeProfileName(d), model::ListName(d)},
             .Name = w.Name,
             .Remarks = w.Remarks,
             .Date = w.Date,
             .Batch = w.Batch,
             .Bag = w.Bag,
             .Market = w.Market,
             .Model = w.Model,
             .ModelName = modelName(d, w),
             .Tag = w.Tag};
  for (const formula::Ing& g : w.Ings) {
    // Cost is for one bag: a rate of 30, a bag of 50 and an inclusion of 20 percent give 30 * 50 *
    // 20 / 100 = 300.
    AIng row{.Code = g.Code,
             .Name = shownName(w, g.Name, ingName(d, g.Code)),
             .IR = g.IR,
             .Rate = g.Rate,
             .Cost = zero(g.Rate) * zero(w.Bag) * zero(g.IR) / 100};
    // A batch of 1000 at 12.5 percent gives 125. Without an inclusion rate, or with a product of
    // zero, the weight stays blank instead of showing 0.
    if (const double weight = zero(w.Batch) * zero(g.IR) / 100; g.IR && weight != 0) row.Weight = weight;
    v.Ings.push_back(std::move(row));
  }
  const formula::MixTotal total = formula::TotalOf(w);
  v.TotalIR = total.IR;
  v.TotalWeight = total.Weight;
  v.Complete = total.Whole;
  // Only the view's rows are sorted, not the record. Equal keys keep the record's order, and names
  // compare without regard to case. Any other setting leaves the rows as the record holds them.
  const std::string& sort = d.Settings.AnalysisSort;
  if (sort == "by Codes")
    std::ranges::stable_sort(v.Ings, {}, &AIng::Code);
  else if (sort == "Alphabetically")
    std::ranges::stable_sort(v.Ings, {}, [](const AIng& r) { return model::Lower(r.Name); });
  v.Nuts = nutRows(d, w);

  const formula::CostTable t = formula::Costs(w, model::Own(d).GST);
  v.Costing = costingView(t, w);
  // Must follow the line above, which replaces the whole of v.Costing.
  v.Costing.Savings = t.Savings;
  v.Quality = qualities(d, w);
  // A stored text that matches neither sorted order is reported as "by Weight", in line with the
  // unsorted rows.
  v.Sort = sort == "by Codes" || sort == "Alphabetically" ? sort : "by Weight";
  v.Rounding = d.Settings.Rounding;
  v.Currency = currencyOf(d).Symbol;
  v.Status = app.analStatus;
  // Tells that the record has a file name, not that its latest edits are in that file.
  v.Saved = !w.SavedFile.empty();
  v.Available = v.TotalIR != 0;
  return v;
}

void closeAnalysis(App& app) {
  app.anal.reset();
  app.analStatus.clear();
}

namespace {

// Changes a name, remark, market, batch or bag of the record passed in. apiAnalEdit passes a copy,
// so an early return needs no undoing.
Status editSetup(Work& w, const EditRequest& e) {
  switch (e.Field) {
    case EditField::kName:
    case EditField::kRemarks: {
      // Refused here, where it is typed, with the words the save would use.
      const bool naming = e.Field == EditField::kName;
      // The pair is checked as it would stand after the edit: a new name with the old remarks, or
      // the old name with new remarks.
      const std::string_view name = naming ? std::string_view(e.Value.Text) : w.Name;
      const std::string_view remarks = naming ? w.Remarks : std::string_view(e.Value.Text);
      if (Status s = checkAnalysis(name, remarks); !s) return Unexpected(s.error());
      if (Status s = nameFits(w, name, remarks); !s) return Unexpected(s.error());
      (naming ? w.Name : w.Remarks) = e.Value.Text;
      return {};
    }
    case EditField::kMarket: {
      auto v = typedNumber(e.Value, "Enter a numeric value, or leave this field blank.");
      if (!v) return Unexpected(v.error());
      // v holds a result around a number that may be blank: *v asks whether something was entered,
      // **v is the entry. A blank market skips the range and clears the field.
      if (*v)
        if (auto out = model::OutOfRange(model::Range::kRate, **v)) return Unexpected(MsgError(*out));
      w.Market = *v;
      return {};
    }
    case EditField::kBatch:
    case EditField::kBag: {
      const std::string what = e.Field == EditField::kBatch ? "Batch" : "Bag";
      auto v = typedNumber(e.Value, what + " weight must be a number greater than zero.");
      if (!v) return Unexpected(v.error());
      // Unlike the market, batch and bag may not be blank.
      if (!*v) return Unexpected(MsgError(what + " weight must be a number greater than zero."));
      if (auto out = model::OutOfRange(model::Range::kWeight, **v, what)) return Unexpected(MsgError(*out));
      (e.Field == EditField::kBatch ? w.Batch : w.Bag) = *v;
      return {};
    }
    default:
      return Unexpected(MsgError("This Analysis cell cannot be edited from the dashboard."));
  }
}

Status editIng(Work& w, const EditRequest& e) {
  auto v = typedNumber(e.Value, "Enter a number, or leave the ingredient field blank.");
  if (!v) return Unexpected(v.error());
  // The ingredient may have been taken off the selection since the screen was drawn.
  if (std::ranges::none_of(w.Ings, [&](const formula::Ing& g) { return g.Code == e.Code; }))
    return Unexpected(MsgError("This ingredient is no longer selected. Select an ingredient and try again."));
  switch (e.Field) {
    case EditField::kIR:
      // 0 and 100 are allowed, and a blank passes, to clear the rate of inclusion.
      if (*v && (**v < 0 || **v > 100))
        return Unexpected(MsgError("Inclusion rate must be between 0 and 100 percent."));
      formula::SetIR(w, e.Code, *v);
      return {};
    case EditField::kRate:
      // A rate of -1 is refused at first and stored when the same edit comes with Force. The other
      // fields have no such way round their ranges.
      if (*v && !e.Force && (**v < 0 || **v > kMaxRate))
        return Unexpected(MsgError("This rate is outside the worksheet's usual range of 0 to 10,000,000,000."));
      for (formula::Ing& g : w.Ings)
        if (g.Code == e.Code) g.Rate = *v;
      return {};
    case EditField::kWeight:
      if (*v && (**v < kMinWeight || **v > kMaxWeight))
        return Unexpected(MsgError("Ingredient weight must be between -50,000 and 500,000 kg."));
      formula::SetWeight(w, e.Code, *v);
      return {};
    default:
      return Unexpected(MsgError("This ingredient field cannot be edited."));
  }
}

// ---- handlers ----

Result<AnalView> apiAnalNew(App& app, const SlotRequest& r) {
  // On failure the analysis that is already open stays, since app.anal is replaced after this
  // check.
  auto w = formula::NewAnalysis(*app.d, r.Slot);
  if (!w) return Unexpected(MsgError("Formula Analysis stopped: " + w.error().Text));
  app.anal = std::make_unique<Work>(std::move(*w));
  app.analStatus = "Enter the IR % or Weight Kg of the ingredients.";
  return analView(app);
}

Result<AnalView> apiAnalGet(App& app) { return analView(app); }

Result<AnalView> apiAnalEdit(App& app, const EditRequest& r) {
  // A refused edit leaves the record as it was: the edit runs on a copy.
  Work w = *app.anal;
  Status s = r.Target == EditTarget::kSetup ? editSetup(w, r)
             : r.Target == EditTarget::kIng
                 ? editIng(w, r)
                 : Status(Unexpected(MsgError("This Analysis cell cannot be edited from the dashboard.")));
  // Returning before the move keeps both the record and the status text of the last good change.
  if (!s) return Unexpected(s.error());
  *app.anal = std::move(w);
  app.analStatus = kUpdated;
  return analView(app);
}

Result<std::vector<ChoiceRow>> apiAnalChoices(App& app, const ChoicesQuery& q) {
  model::Data& d = *app.d;
  const Work& w = *app.anal;
  // Works for nutrients and ingredients alike, as it asks no more of a row than its Code.
  auto has = [](const auto& rows, std::int64_t code) {
    return std::ranges::any_of(rows, [code](const auto& x) { return x.Code == code; });
  };
  std::vector<ChoiceRow> out;
  if (q.Kind == RowKind::kNut) {
    for (std::int64_t code : model::NutrientOrder(d))
      if (const model::Nutrient* n = model::NamedNutrient(d, code))
        out.push_back({code, trimmed(n->Name), has(w.Nuts, code)});
  } else {
    for (std::int64_t code : model::IngredientOrder(d))
      if (const model::Ingredient* g = model::NamedIngredient(d, code))
        out.push_back({code, trimmed(g->Name), has(w.Ings, code)});
  }
  return out;
}

Result<AnalView> apiAnalSelect(App& app, const SelectRequest& r) {
  model::Data& d = *app.d;
  Work& w = *app.anal;
  // A default Status is a success, which is what the two removals leave here, as they report
  // nothing.
  Status s;
  if (r.Kind == RowKind::kNut) {
    if (r.On)
      s = formula::AddAnalysisNutrient(d, w, r.Code);
    else
      formula::RemoveAnalysisNutrient(w, r.Code);
  } else {
    if (r.On)
      s = formula::AddAnalysisIngredient(d, w, r.Code);
    else
      formula::RemoveAnalysisIngredient(w, r.Code);
  }
  if (!s) return Unexpected(MsgError(s.error().Text));
  app.analStatus = "Selection updated.";
  return analView(app);
}

Result<AnalView> apiAnalSettings(App& app, const SettingsRequest& r) {
  model::Settings& set = app.d->Settings;
  if (r.Sort && std::ranges::find(kSortChoices, *r.Sort) == std::end(kSortChoices))
    return Unexpected(MsgError("Unknown order"));
  // The outer optional tells whether the request gave a rounding, the inner one whether it was
  // blank.
  std::optional<Number> rounding;
  if (r.Rounding.Present) {
    auto v = typedNumber(r.Rounding, "Only Numbers Allowed");
    if (!v) return Unexpected(v.error());
    if (*v)
      if (auto out = model::OutOfRange(model::Range::kPercent, **v, "The rounding")) return Unexpected(MsgError(*out));
    rounding = *v;
  }
  // Both values have been checked by now, so a bad rounding cannot let a new sort order through on
  // its own.
  if (r.Sort) set.AnalysisSort = *r.Sort;
  if (rounding) set.Rounding = *rounding;
  if (Status s = save(app); !s) return Unexpected(s.error());
  return analView(app);
}

// Its route needs no open analysis, so leaving twice does no harm: resetting an empty pointer does
// nothing.
Result<Json> apiAnalExit(App& app) {
  app.anal.reset();
  app.analStatus.clear();
  return Json(nullptr);
}

Result<AnalView> apiAnalRatios(App& app) {
  Work& w = *app.anal;
  if (const model::Model* m = model::ModelOf(*app.d, w.Plant, w.Model))
    w.Ratios.assign(m->Ratios.begin(), m->Ratios.end());
  app.analStatus = "Nutrient ratios updated.";
  return analView(app);
}

Result<Json> apiAnalTool(App& app, const ToolQuery& q) { return sharedTool(*app.d, *app.anal, q.Name); }

Result<std::vector<FixedRow>> apiFixedValues(App& app) {
  model::Data& d = *app.d;
  const model::Dict<double>& fixed = model::Own(d).FixedValues;
  std::vector<FixedRow> out;
  for (std::int64_t code : model::IngredientOrder(d)) {
    const model::Ingredient* g = model::NamedIngredient(d, code);
    if (!g) continue;
    // Ingredients without a fixed value are listed too, with a blank, so that one can be entered
    // for them.
    FixedRow row{code, trimmed(g->Name), std::nullopt};
    if (auto it = fixed.find(code); it != fixed.end()) row.Value = it->second;
    out.push_back(std::move(row));
  }
  return out;
}

Result<Json> apiFixedValueSet(App& app, const FixedRequest& r) {
  model::Data& d = *app.d;
  if (!model::NamedIngredient(d, r.Code)) return Unexpected(MsgError("Please Select an Ingredient First"));
  auto v = typedNumber(r.Value, "Only Numbers Allowed");
  if (!v) return Unexpected(v.error());
  if (*v)
    if (auto out = model::OutOfRange(model::Range::kValue, **v)) return Unexpected(MsgError(*out));
  model::Dict<double>& fixed = model::Own(d).FixedValues;
  // Tests for an entry, not for a nonzero one: 0 is stored as a fixed value of 0, while a blank
  // removes the entry.
  if (*v) {
    // The dictionary is created ahead of the write; the erase below does without it.
    fixed.Create();
    fixed[r.Code] = **v;
  } else {
    fixed.erase(r.Code);
  }
  if (Status s = save(app); !s) return Unexpected(s.error());
  return Json(nullptr);
}

}  // namespace
}  // namespace analysis

// Joins the routes of this screen with those of the saved analysis and the print. The Need value
// names what must be there before a handler runs: new needs no open analysis because it makes one,
// and the fixed values work on the data alone.
std::vector<Route> AnalysisRoutes() {
  using namespace analysis;
  std::vector<Route> all = {
      Post("/api/analysis/new", apiAnalNew, Need::kStore),
      Get("/api/analysis", apiAnalGet, Need::kAnal),
      Post("/api/analysis/edit", apiAnalEdit, Need::kAnal),
      Get("/api/analysis/choices", apiAnalChoices, Need::kAnal),
      Post("/api/analysis/select", apiAnalSelect, Need::kAnal),
      Post("/api/analysis/settings", apiAnalSettings, Need::kAnal),
      Post("/api/analysis/exit", apiAnalExit, Need::kData),
      Post("/api/analysis/ratios", apiAnalRatios, Need::kAnal),
      Get("/api/analysis/tool", apiAnalTool, Need::kAnal),
      Get("/api/fixedvalues", apiFixedValues, Need::kData),
      Post("/api/fixedvalues", apiFixedValueSet, Need::kData),
  };
  // Both names are functions called once here; the routes are moved out of the lists they return.
  for (auto list : {fileRoutes, printRoutes})
    for (Route& r : list()) all.push_back(std::move(r));
  return all;
}

}  // namespace zarn::server
