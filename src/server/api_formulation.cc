// The formulation screen: one formulation open at a time, opened from a
// formula model or a saved ration, changed edit by edit, formulated, and
// answered as one view of everything the screen shows.
#include "server/api_formulation.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "formula/analysis.h"
#include "formula/costing.h"
#include "formula/leastcost.h"
#include "formula/shadow.h"
#include "formula/solutions.h"
#include "model/model.h"
#include "model/nutrient_order.h"
#include "model/text.h"
#include "model/typed.h"
#include "server/api_saving.h"
#include "server/api_session.h"
#include "server/device_plant.h"
#include "server/persist.h"
#include "store/paths.h"
#include "store/ration_doc.h"
#include "store/ration_names.h"

namespace zarn::server {

namespace {

using formula::Work;

constexpr std::string_view kAccepted = "Input accepted. Select Formulate to update the solution.";
constexpr std::string_view kNotNumber = "Enter a numeric value.";
// One message for a model never saved, a slot without a model and a file that is not found in the
// store.
constexpr std::string_view kMissingFile = "File is Moved/Deleted or Not Compatible";
// These words are stored in the settings as they stand and handed to formula::SortRows, so a
// change here must match what is already saved.
constexpr std::string_view kSortChoices[] = {"by Codes", "by Weight", "Alphabetically"};

// ---- requests ----

struct SlotRequest {
  std::int64_t Slot = 0;
};

struct KeepRequest {
  bool Keep = false;
};

// Each part may be left out: an absent Auto, a Sort outside kSortChoices or a Rounding that is not
// Present leaves its setting alone.
struct SettingsRequest {
  std::optional<bool> Auto;
  std::string Sort;
  TextOrNumber Rounding;
};

struct ExitRequest {
  bool SaveLimits = false;
};

// ---- views ----

struct ModelRowView {
  // Ings, Nuts and Ratios are counts worked out by modelRow; the saved date and remarks are read
  // from the file name in LastSaved.
  std::int64_t Slot = 0;
  std::string Name, Code;
  std::int64_t Ings = 0, Nuts = 0, Ratios = 0;
  model::Number Market;
  std::string LastSaved, SavedDate, SavedRemarks;
};

struct ModelsView {
  std::string Plant, Profile, PriceList;
  std::vector<ModelRowView> Models;
  bool Open = false;
  std::string Currency;
};

// An infeasible result comes with its view too, so the screen can show it and then ask whether to
// keep or clear it (see infeasible).
struct FormulateView {
  bool Feasible = false;
  std::vector<formula::Violation> Violations;
  FormView View;
};

// ---- the wire ----

template <class F>
void Fields(SlotRequest& r, F&& f, Wire) {
  f("slot", r.Slot, kAlways);
}
template <class F>
void Fields(KeepRequest& r, F&& f, Wire) {
  f("keep", r.Keep, kAlways);
}
template <class F>
void Fields(SettingsRequest& r, F&& f, Wire) {
  f("auto", r.Auto, kAlways);
  f("sort", r.Sort, kAlways);
  f("rounding", r.Rounding, kAlways);
}
template <class F>
void Fields(ExitRequest& r, F&& f, Wire) {
  f("saveLimits", r.SaveLimits, kAlways);
}

template <class F>
void Fields(const ModelRowView& r, F&& f, Wire) {
  f("slot", r.Slot, kAlways);
  f("name", r.Name, kAlways);
  f("code", r.Code, kAlways);
  f("ings", r.Ings, kAlways);
  f("nuts", r.Nuts, kAlways);
  f("ratios", r.Ratios, kAlways);
  f("market", r.Market, kAlways);
  f("lastSaved", r.LastSaved, kOmitEmpty);
  f("savedDate", r.SavedDate, kOmitEmpty);
  f("savedRemarks", r.SavedRemarks, kOmitEmpty);
}
template <class F>
void Fields(const ModelsView& r, F&& f, Wire) {
  f("plant", r.Plant, kAlways);
  f("profile", r.Profile, kAlways);
  f("priceList", r.PriceList, kAlways);
  f("models", r.Models, kAlways);
  f("open", r.Open, kAlways);
  f("currency", r.Currency, kAlways);
}
template <class F>
void Fields(const FormulateView& r, F&& f, Wire) {
  f("feasible", r.Feasible, kAlways);
  f("violations", r.Violations, kAlways);
  f("view", r.View, kAlways);
}

// A number that may be absent counts 0 in sums.
double zero(const model::Number& n) { return n.value_or(0); }

std::string trimmed(std::string_view s) { return std::string(model::Trim(s)); }

IngRowView ingRow(const model::Data& d, const Work& w, const formula::Ing& g) {
  // IR is a percentage of the mix and the rate is per kg, so Cost is per bag: a rate of 2, a bag
  // of 50 and an IR of 30 give 2 * 50 * 30 / 100 = 30. Any absent number makes it 0.
  IngRowView row{.Code = g.Code,
                 .Name = shownName(w, g.Name, ingName(d, g.Code)),
                 .IR = g.IR,
                 .Min = g.Min,
                 .Max = g.Max,
                 .Rate = g.Rate,
                 .Cost = zero(g.Rate) * zero(w.Bag) * zero(g.IR) / 100};
  // The share of the batch: 30 percent of 1000 is 300. Without a result the weight stays absent,
  // while the cost above shows 0.
  if (g.IR) row.Weight = zero(w.Batch) * *g.IR / 100;
  // Min equal to Max leaves the solver no room, so the row counts as fixed.
  row.Fixed = g.Min && g.Max && *g.Min == *g.Max;
  // Before a solve the figures are not an answer to the limits, so no limit is marked as reached.
  if (w.Solved && g.IR) {
    row.MinHit = g.Min && formula::AtLimit(*g.IR, *g.Min);
    row.MaxHit = g.Max && formula::AtLimit(*g.IR, *g.Max);
  }
  return row;
}

NutRowView nutRow(const model::Data& d, const Work& w, const formula::Nut& n) {
  // Null when the code no longer names a nutrient; the unit is then empty.
  const model::Nutrient* db = model::NamedNutrient(d, n.Code);
  NutRowView row{.Code = n.Code,
                 .Name = shownName(w, n.Name, formula::nutName(d, n.Code)),
                 .Unit = db ? trimmed(db->Unit) : std::string(),
                 .Value = formula::Value(d, w, n.Code),
                 .Min = n.Min,
                 .Max = n.Max};
  // The ratio is looked up by the name shown in the row, not by the code, so row.Name must be set
  // first. A ratio switched off is left out.
  if (const model::Ratio* r = formula::firstRatio(w, row.Name); r && r->Use) {
    row.Relation = formula::RelationText(*r);
    row.Actual = formula::ActualRatio(d, w, *r);
  }
  row.Fixed = n.Min && n.Max && *n.Min == *n.Max;
  if (w.Solved) {
    // The slack is 0.01 percent of the limit: with a Min of 20, a value up to 20.002 counts as at
    // the limit, and with a Max of 20, one from 19.998. A value beyond the limit is marked as
    // well.
    row.MinHit = n.Min && row.Value <= *n.Min + 0.0001 * *n.Min;
    row.MaxHit = n.Max && row.Value >= *n.Max - 0.0001 * *n.Max;
  }
  return row;
}

ModelRowView modelRow(const model::Data& d, const model::Model& m) {
  ModelRowView row{.Slot = m.Slot, .Name = trimmed(m.Name), .Code = trimmed(m.Code), .Market = m.Rate};
  // Selections whose code no longer names an ingredient are not counted, nor are such nutrients
  // below, so the numbers can be lower than the stored lists are long.
  for (std::int64_t c : m.IngSel)
    if (model::NamedIngredient(d, c)) ++row.Ings;
  for (std::int64_t c : m.NutSel)
    if (model::NamedNutrient(d, c)) ++row.Nuts;
  for (const model::Ratio& r : m.Ratios)
    if (r.Use) ++row.Ratios;
  row.LastSaved = m.LastSaved;
  // The parts of the file name stand in the order name, remarks, date. A name that cannot be split
  // leaves both fields empty, and they are omitted from the answer.
  if (auto parts = store::Parts(m.LastSaved)) {
    row.SavedDate = (*parts)[2];
    row.SavedRemarks = (*parts)[1];
  }
  return row;
}

// Uses app.work without a test: only for handlers whose route has Need::kWork, or that have just
// set it.
Result<FormView> viewOf(App& app) { return formViewOf(app, *app.work); }

// The status after an accepted limit: the contradiction it makes, if any (the
// edited row's own first, else the first of all), so that it is named at once.
std::string withConflict(const model::Data& d, const Work& w, std::string_view status, std::int64_t code, Rows target) {
  // Looks at all the limits after the edit, so the contradiction named may also be an older one
  // elsewhere.
  const std::vector<formula::Conflict> all = formula::Conflicts(d, w);
  if (all.empty()) return std::string(status);
  const formula::Conflict* pick = &all.front();
  for (const formula::Conflict& c : all) {
    // An ingredient and a nutrient can have the same code, so the kind must agree too. A conflict
    // of the total is not kNut and would pass for an ingredient's; the last test keeps it out.
    const bool own = c.Code == code && ((target == Rows::kNut) == (c.Kind == formula::Conflict::On::kNut)) &&
                     c.Kind != formula::Conflict::On::kTotal;
    if (own) {
      pick = &c;
      break;
    }
  }
  return "Input accepted, but " + pick->Text;
}

// Applies one edit; answers the screen's message.
Result<std::string_view> edit(Work& w, const EditRequest& e) {
  // Each value is checked before anything is assigned, so a refused edit leaves the formulation as
  // it was.
  if (e.Target == Rows::kIng || e.Target == Rows::kNut) {
    auto v = typedNumber(e.Value, kNotNumber);
    if (!v) return Unexpected(v.error());
    // Limits and rates have different ranges. An absent number skips the range check and, when
    // assigned below, clears the limit or rate.
    const bool limit = e.Field == EditField::kMin || e.Field == EditField::kMax;
    const bool rate = e.Target == Rows::kIng && e.Field == EditField::kRate;
    if (*v && (limit || rate))
      if (auto out = model::OutOfRange(limit ? model::Range::kLimit : model::Range::kRate, **v))
        return Unexpected(MsgError(*out));
    bool found = false;
    if (e.Target == Rows::kIng) {
      // The loop does not stop at the first match: rows that share a code all take the value.
      for (formula::Ing& g : w.Ings) {
        if (g.Code != e.Code) continue;
        found = true;
        if (e.Field == EditField::kMin) g.Min = *v;
        if (e.Field == EditField::kMax) g.Max = *v;
        if (e.Field == EditField::kRate) {
          g.Rate = *v;
          // Marks the rate as typed by hand; reloadRates puts the price list's rate back and
          // clears the mark.
          g.RateTyped = true;
        }
      }
    } else {
      for (formula::Nut& n : w.Nuts) {
        if (n.Code != e.Code) continue;
        found = true;
        if (e.Field == EditField::kMin) n.Min = *v;
        if (e.Field == EditField::kMax) n.Max = *v;
      }
    }
    // The row may have been deselected since the screen was drawn.
    if (!found) return Unexpected(MsgError("The selected code is no longer available. This edit was not applied."));
    return kAccepted;
  }
  if (e.Target == Rows::kSetup) {
    if (e.Field == EditField::kName || e.Field == EditField::kRemarks) {
      // Refused here, where it is typed, with the words the save would use.
      const bool naming = e.Field == EditField::kName;
      // Name and remarks go into one file name, so the new text is checked together with the other
      // one as it stands.
      const std::string_view name = naming ? std::string_view(e.Value.Text) : w.Name;
      const std::string_view remarks = naming ? w.Remarks : std::string_view(e.Value.Text);
      if (Status s = checkRation(name, remarks); !s) return Unexpected(s.error());
      if (Status s = nameFits(w, name, remarks); !s) return Unexpected(s.error());
      (naming ? w.Name : w.Remarks) = e.Value.Text;
      return kAccepted;
    }
    if (e.Field == EditField::kBatch || e.Field == EditField::kBag || e.Field == EditField::kMarket) {
      if (e.Field == EditField::kMarket) {
        auto v = typedNumber(e.Value, kNotNumber);
        if (!v) return Unexpected(v.error());
        if (*v)
          if (auto out = model::OutOfRange(model::Range::kRate, **v)) return Unexpected(MsgError(*out));
        // An absent number is allowed here and clears the market rate; the two weights below must
        // have a value.
        w.Market = *v;
        w.MarketTyped = true;
        return "Market rate applied.";
      }
      // A weight of 0 or less gives negative kilograms and costs divided by
      // nothing; the analysis screen refuses them with the same words.
      const std::string what = e.Field == EditField::kBatch ? "Batch" : "Bag";
      auto v = typedNumber(e.Value, what + " weight must be a number greater than zero.");
      if (!v) return Unexpected(v.error());
      if (!*v) return Unexpected(MsgError(what + " weight must be a number greater than zero."));
      if (auto out = model::OutOfRange(model::Range::kWeight, **v, what)) return Unexpected(MsgError(*out));
      (e.Field == EditField::kBatch ? w.Batch : w.Bag) = *v;
      return "Weight applied. Select Formulate to update the solution.";
    }
  }
  return kAccepted;
}

// Called only once a result stands, feasible or kept, so rows do not move while limits are being
// typed.
void sortAsSet(App& app, Work& w) { formula::SortRows(*app.d, w, app.d->Settings.FormSort); }

// ---- handlers ----

Result<ModelsView> models(App& app) {
  const model::Data& d = *app.d;
  // Without a current plant the answer is still a success, with an empty list.
  const model::Plant* plant = model::PlantOf(d, d.CurrentPlant);
  ModelsView out{.Plant = plant ? trimmed(plant->Name) : std::string(),
                 .Profile = activeProfileName(d),
                 .PriceList = model::ListName(d),
                 .Open = app.work != nullptr,
                 .Currency = currencyOf(d).Symbol};
  // Slots with a blank name are skipped, so a model's place in this list is not its slot; the
  // screen must send back the row's Slot.
  if (plant)
    for (const model::Model& m : plant->Models)
      if (!model::Blank(m.Name)) out.Models.push_back(modelRow(d, m));
  return out;
}

Result<FormView> openNew(App& app, const SlotRequest& r) {
  // Built before app.work is touched: if it fails, the formulation already open stays open.
  auto w = formula::New(*app.d, r.Slot);
  if (!w) return Unexpected(MsgError("New Formulation stopped: " + w.error().Text));
  app.work = std::make_unique<Work>(std::move(*w));
  // Goes out as Work in the view and changes with each formulation opened, so that two in a row
  // can be told apart even if they look alike.
  ++app.workSerial;
  app.workStatus = "Set ingredient and nutrient limits, then select Formulate.";
  return viewOf(app);
}

Result<FormView> openLastSaved(App& app, const SlotRequest& r) {
  // The slot is looked up in the current plant; the path of the ration comes from the feed store
  // in the settings.
  const model::Model* m = model::ModelOf(*app.d, app.d->CurrentPlant, r.Slot);
  if (!m || m->LastSaved.empty()) return Unexpected(MsgError(std::string(kMissingFile)));
  auto path = store::StoreFile(app.d->Settings.FeedStore, m->LastSaved);
  if (!path) return Unexpected(MsgError(std::string(kMissingFile)));
  return openRation(app, *path);
}

Result<FormView> current(App& app) { return viewOf(app); }

Result<FormView> editOne(App& app, const EditRequest& r) {
  // A refusal returns before workStatus is set, so the earlier status stays.
  auto status = editWork(*app.d, *app.work, r);
  if (!status) return Unexpected(status.error());
  app.workStatus = std::move(*status);
  return viewOf(app);
}

Result<FormulateView> formulate(App& app) {
  Work& w = *app.work;
  // An error here means no result at all. Infeasible is not an error: it is answered with the
  // violations.
  auto out = formula::Formulate(*app.d, w);
  if (!out) return Unexpected(MsgError(out.error().Text));
  // An infeasible result is not sorted yet; that happens in infeasible() if the user keeps it.
  if (out->Feasible) {
    sortAsSet(app, w);
    app.workStatus = "Formulation completed.";
  } else {
    app.workStatus = "Formula is infeasible: some values violate their limits.";
  }
  // A contradiction between limits says more than the general text, so the first one replaces it,
  // even after a feasible result.
  if (auto c = formula::Conflicts(*app.d, w); !c.empty())
    app.workStatus = (out->Feasible ? "Formulation completed, but " : "Formula is infeasible: ") + c.front().Text;
  // The view comes last because it copies app.workStatus and the row order settled above.
  return FormulateView{out->Feasible, std::move(out->Violations), formViewOf(app, w)};
}

Result<FormView> infeasible(App& app, const KeepRequest& r) {
  Work& w = *app.work;
  if (r.Keep) {
    sortAsSet(app, w);
    app.workStatus = "Infeasible result kept.";
  } else {
    // Takes the result away but leaves the limits, so that they can be changed and tried again.
    clearResult(w);
    app.workStatus = "Infeasible result cleared. Change the limits, then select Formulate.";
  }
  return viewOf(app);
}

Result<SolutionsView> solutions(App& app, const SolutionsRequest& r) { return solutionsOf(*app.d, *app.work, r); }

Result<Json> settings(App& app, const SettingsRequest& r) {
  model::Settings& set = app.d->Settings;
  if (r.Auto) {
    set.AutoFormulate = *r.Auto;
    // The route needs only data, so settings can change with no formulation open; there is then no
    // status to write.
    if (app.work)
      app.workStatus = *r.Auto ? "Auto Formulate is on: Formulate runs by itself when a Min or Max limit is changed."
                               : "Auto Formulate is off: select Formulate after changing the limits.";
  }
  // A word that is not in the list, the empty one included, changes nothing and is not refused.
  for (std::string_view choice : kSortChoices) {
    if (r.Sort != choice) continue;
    set.FormSort = r.Sort;
    if (app.work) app.workStatus = "Ingredient sorting: " + r.Sort + " (applied at the next Formulate).";
  }
  // Present tells a rounding that was sent empty, which clears the setting, from one that was not
  // sent.
  if (r.Rounding.Present) {
    auto v = typedNumber(r.Rounding, "Please enter a number, for example 0.5.");
    if (!v) return Unexpected(v.error());
    if (*v)
      if (auto out = model::OutOfRange(model::Range::kPercent, **v, "The rounding")) return Unexpected(MsgError(*out));
    set.Rounding = *v;
  }
  if (auto s = save(app); !s) return Unexpected(s.error());
  // With no formulation open there is no view to answer, only null.
  if (!app.work) return Json(nullptr);
  return ToJson(formViewOf(app, *app.work));
}

Result<FormView> selectRow(App& app, const SelectRequest& r) {
  if (Status s = selectWork(*app.d, *app.work, r); !s) return Unexpected(s.error());
  app.workStatus = "Selection changed. Select Formulate to update the solution.";
  return viewOf(app);
}

Result<std::vector<ChoiceView>> choices(App& app, const ChoicesQuery& q) {
  return choicesOf(*app.d, *app.work, q.Kind);
}

Result<Json> exitWork(App& app, const ExitRequest& r) {
  // Saved before closing: if the save fails, the formulation stays open and the limits are not
  // lost.
  if (r.SaveLimits) {
    saveModelLimits(*app.d, *app.work);
    if (auto s = save(app); !s) return Unexpected(s.error());
  }
  closeFormulation(app);
  return Json(nullptr);
}

Result<FormView> rates(App& app) {
  reloadRates(*app.d, *app.work);
  app.workStatus = "Rates reloaded from the price list in use. Select Formulate to update the solution.";
  return viewOf(app);
}

Result<FormView> ratios(App& app) {
  Work& w = *app.work;
  // Looks in the plant the formulation belongs to, which need not be the current one. The ratios
  // are copied, so later changes to the model reach the formulation only through this call or
  // reloadRates.
  if (const model::Model* m = model::ModelOf(*app.d, w.Plant, w.Model))
    w.Ratios.assign(m->Ratios.begin(), m->Ratios.end());
  app.workStatus = "Nutrient ratios updated. Select Formulate to apply them.";
  return viewOf(app);
}

}  // namespace

std::string ingName(const model::Data& d, std::int64_t code) {
  // An unknown code gives an empty name, not an error; shownName may still have a stored one.
  const model::Ingredient* i = model::NamedIngredient(d, code);
  return i ? trimmed(i->Name) : std::string();
}

Status nameFits(const Work& w, std::string_view name, std::string_view remarks) {
  // Gives fileName the four parts that make up a ration's file name. Date and tag take room too,
  // so how long the name and remarks may be depends on them.
  struct {
    std::string Name, Remarks, Date, Tag;
  } file{std::string(name), std::string(remarks), w.Date, w.Tag};
  if (store::cells::fileName(file).size() > store::cells::kMaxFileName)
    return Unexpected(MsgError("The Formula Name and Remarks are too long for a file name; please shorten them."));
  return {};
}

std::string shownName(const Work& w, const std::string& stored, std::string db) {
  // A loaded ration keeps the names saved with it, even if the ingredient or nutrient has been
  // renamed since. Blank stored names, and formulations not loaded from a file, take the
  // database's name.
  if (w.Loaded && !model::Blank(stored)) return trimmed(stored);
  return db;
}

Result<std::string> editWork(const model::Data& d, Work& w, const EditRequest& e) {
  auto status = edit(w, e);
  if (!status) return Unexpected(status.error());
  // Only a Min or Max can bring two limits into contradiction, so other edits skip the search and
  // keep their plain message.
  if ((e.Target == Rows::kIng || e.Target == Rows::kNut) && (e.Field == EditField::kMin || e.Field == EditField::kMax))
    return withConflict(d, w, *status, e.Code, e.Target);
  return std::string(*status);
}

Status selectWork(const model::Data& d, Work& w, const SelectRequest& r) {
  // Finds the last row with the code, or end() if there is none. Deselecting therefore removes one
  // row, the last, if a code occurs twice.
  auto lastWith = [code = r.Code](auto& rows) {
    auto found = rows.end();
    for (auto it = rows.begin(); it != rows.end(); ++it)
      if (it->Code == code) found = it;
    return found;
  };
  if (r.Kind == Rows::kNut) {
    auto row = lastWith(w.Nuts);
    // Selecting what is already there, or deselecting what is not, does nothing and counts as a
    // success.
    if (r.On && row == w.Nuts.end()) {
      if (!model::NamedNutrient(d, r.Code)) return Unexpected(MsgError("Please select a nutrient"));
      // A nutrient starts without limits, whereas an ingredient below takes its rate and its
      // model's limits.
      w.Nuts.push_back(formula::Nut{.Code = r.Code});
    } else if (!r.On && row != w.Nuts.end()) {
      w.Nuts.erase(row);
    }
  } else {
    auto row = lastWith(w.Ings);
    if (r.On && row == w.Ings.end()) {
      if (!model::NamedIngredient(d, r.Code)) return Unexpected(MsgError("Please select an ingredient"));
      formula::Ing g{.Code = r.Code, .Rate = model::RatePerKg(d, r.Code)};
      // The limits come from the current plant's model of the same number. Without such a model or
      // entry the row starts unlimited.
      if (const model::Model* m = model::ModelOf(d, d.CurrentPlant, w.Model)) {
        if (auto lim = m->IngLimits.find(r.Code); lim != m->IngLimits.end()) {
          g.Min = lim->second.Min;
          g.Max = lim->second.Max;
        }
      }
      w.Ings.push_back(std::move(g));
    } else if (!r.On && row != w.Ings.end()) {
      w.Ings.erase(row);
      // The sensitivities were worked out with the removed ingredient in the mix. Without them
      // formViewOf asks for a new Formulate instead of naming cost drivers.
      w.Sens.reset();
    }
  }
  return {};
}

Result<std::vector<ChoiceView>> choicesOf(model::Data& d, const Work& w, Rows kind) {
  bool nut = kind == Rows::kNut;
  // Only the ingredient list is held back for a loaded ration; nutrients can be chosen at once.
  if (!nut && w.Loaded) return Unexpected(MsgError("Codes will be available after Formulation"));
  auto has = [](const auto& rows, std::int64_t code) {
    return std::any_of(rows.begin(), rows.end(), [code](const auto& x) { return x.Code == code; });
  };
  std::vector<ChoiceView> out;
  if (nut) {
    // Listed in the user's nutrient order; codes that no longer name a nutrient are passed over.
    // The last field tells whether the code is in the formulation now.
    for (std::int64_t code : model::NutrientOrder(d))
      if (const model::Nutrient* n = model::NamedNutrient(d, code))
        out.push_back({code, trimmed(n->Name), n->Category, has(w.Nuts, code)});
  } else {
    for (std::int64_t code : model::IngredientOrder(d))
      if (const model::Ingredient* g = model::NamedIngredient(d, code))
        out.push_back({code, trimmed(g->Name), g->Category, has(w.Ings, code)});
  }
  return out;
}

void reloadRates(const model::Data& d, Work& w) {
  // Typed rates are overwritten too, and a code without a price gets whatever RatePerKg answers
  // for it.
  for (formula::Ing& g : w.Ings) {
    g.Rate = model::RatePerKg(d, g.Code);
    g.RateTyped = false;
  }
  w.MarketTyped = false;
  // Market rate and ratios belong to a plant's model, so they are renewed only while the
  // formulation's plant is the one in use; otherwise the present values stay.
  if (w.Plant == d.CurrentPlant) {
    if (const model::Model* m = model::ModelOf(d, w.Plant, w.Model)) {
      w.Market = m->Rate;
      w.Ratios.assign(m->Ratios.begin(), m->Ratios.end());
    }
  }
}

Result<SolutionsView> solutionsOf(const model::Data& d, const Work& w, const SolutionsRequest& r) {
  auto found = formula::FindSolutions(d, w, r.Code, r.Kind);
  if (!found) return Unexpected(MsgError(found.error().Text));
  return SolutionsView{std::move(*found), currencyOf(d).Symbol};
}

void clearResult(Work& w) {
  // Limits, rates and the Solved mark stay; only the shares and the sensitivities go.
  for (formula::Ing& g : w.Ings) g.IR.reset();
  w.Sens.reset();
}

// Passes a copy of the app's status, so the other overload can move it into the view without
// emptying app.workStatus. That overload also serves callers with a status of their own.
FormView formViewOf(App& app, const Work& w) { return formViewOf(app, w, app.workStatus); }

CostingView costingView(const formula::CostTable& t, const Work& w) {
  CostingView c{.Material = t.Material,
                .Foh = t.WithGST,
                .Overheads = t.Overheads,
                .Total = t.Total,
                .Discount = t.Discount,
                .OutputGST = t.Output,
                .Margin = t.Margin,
                .Market = w.Market};
  // Material is the cost of one bag: 1500 for a bag of 50 gives 30 per kg, and 30000 for a batch
  // of 1000. An absent or zero bag weight would divide by nothing, so both figures stay absent.
  if (zero(w.Bag) != 0) {
    c.PerKg = t.Material / *w.Bag;
    c.PerBatch = *c.PerKg * zero(w.Batch);
  }
  return c;
}

FormView formViewOf(App& app, const Work& w, std::string status) {
  model::Data& d = *app.d;
  FormView view{.Context = {w.PlantName, activeProfileName(d), model::ListName(d)},
                .Name = w.Name,
                .Remarks = w.Remarks,
                .Date = w.Date,
                .Tag = w.Tag,
                .Batch = w.Batch,
                .Bag = w.Bag,
                .Market = w.Market,
                .Model = w.Model};
  // Ingredients keep the formulation's own order, which only sortAsSet changes.
  for (const formula::Ing& g : w.Ings) view.Ings.push_back(ingRow(d, w, g));

  for (const formula::Nut& n : w.Nuts) view.Nuts.push_back(nutRow(d, w, n));
  // Sorts the view's rows only; the formulation keeps the order in which its nutrients were
  // selected.
  model::SortByNutrientOrder(d, view.Nuts, [](const NutRowView& r) { return r.Code; });

  // One table serves the costing, the savings and the difference from the previous result. That
  // difference is the earlier cost less t.Material: 1500 before and 1450 now give 50, so a
  // positive figure is a fall in cost.
  const formula::CostTable t = formula::Costs(w, model::Own(d).GST);
  view.TotalIR = formula::irTotal(w);
  // The total share may differ from 100 while limits are being changed: 98.5 percent of a batch of
  // 1000 gives 985.
  view.TotalWeight = view.TotalIR * zero(w.Batch) / 100;
  view.Formulated = formula::Formulated(w);
  view.Costing = costingView(t, w);
  // Savings are left out until there is a result to compare.
  if (view.Formulated) view.Costing.Savings = t.Savings;

  for (const formula::Quality& q : formula::Qualities(d, w)) view.Quality.push_back(q);
  // The engine's savings are per 50 kg of feed; the screen shows them per bag.
  view.Drivers = formula::Drivers(d, w);
  for (formula::Driver& dr : view.Drivers) dr.Saving = formula::PerBag(w, dr.Saving);
  view.Solved = w.Solved;
  view.Seconds = w.Seconds;
  view.Status = std::move(status);
  view.Sort = d.Settings.FormSort;
  view.Rounding = d.Settings.Rounding;
  view.Currency = currencyOf(d).Symbol;
  view.Auto = d.Settings.AutoFormulate;
  view.Loaded = w.Loaded;
  view.Saved = !w.SavedFile.empty();
  view.Reformulated = w.Reformulated;
  view.Work = app.workSerial;
  // Tells the screen that the result shown no longer answers the present limits or data; the
  // difference from the previous result is then held back too.
  view.Stale = formula::Stale(d, w);
  for (formula::Conflict& c : formula::Conflicts(d, w)) view.Conflicts.push_back(std::move(c.Text));
  // A difference only between two real results: the one before met its
  // limits, and this one is a feasible answer to the limits as they stand.
  if (w.Solved && w.Prev && w.Prev->Name == w.Name && w.PrevMet && view.Formulated && !view.Stale &&
      formula::Check(d, w).empty())
    view.Prev = PrevView{w.Prev->Cost, w.Prev->Cost - t.Material};
  // The two notes keep apart a list that is empty because nothing was worked out from one that is
  // empty because no limit holds the cost up.
  if (!w.Solved || !w.Sens)
    view.DriversNote = "Formulate to see the cost driver ingredients.";
  else if (view.Drivers.empty())
    view.DriversNote = "No maximum limit of 1% or more is limiting the cost.";
  return view;
}

Result<FormView> openRation(App& app, const std::string& path) {
  // The checks and the reading come before app.work is replaced, so a file that is refused leaves
  // the open formulation alone.
  if (auto s = checkPlantFile(app, path); !s) return Unexpected(s.error());
  auto doc = store::Read(path);
  if (!doc) return Unexpected(doc.error());
  model::Data& d = *app.d;
  store::RationTag tag = store::rationTag(doc->Tag, path, d.CurrentPlant, false);
  // The tag must be settled before FromRation builds the formulation from the document.
  doc->Tag = tag.Tag;
  Work w = FromRation(d, *doc, path);
  // A ration moved to the current plant must show that plant's name, not the one it was saved
  // under.
  if (tag.Moved) w.PlantName = std::string(model::Trim(model::PlantInUse(d).Name));
  app.work = std::make_unique<Work>(std::move(w));
  ++app.workSerial;
  app.workStatus = "Previously saved formula. Formulate will apply the latest ingredient prices and nutrient values.";
  return formViewOf(app, *app.work);
}

// Handlers that use app.work without testing it are listed with Need::kWork. The others need only
// data: models and settings test for an open formulation themselves, and the two that open one
// create it. A new handler must follow the same split, or it would use a null pointer.
std::vector<Route> FormulationRoutes() {
  return {
      Get("/api/formulation/models", models, Need::kData),
      Post("/api/formulation/lastsaved", openLastSaved, Need::kData),
      Post("/api/formulation/new", openNew, Need::kData),
      Get("/api/formulation", current, Need::kWork),
      Post("/api/formulation/edit", editOne, Need::kWork),
      Post("/api/formulation/formulate", formulate, Need::kWork),
      Post("/api/formulation/infeasible", infeasible, Need::kWork),
      Post("/api/formulation/solutions", solutions, Need::kWork),
      Post("/api/formulation/settings", settings, Need::kData),
      Post("/api/formulation/select", selectRow, Need::kWork),
      Get("/api/formulation/choices", choices, Need::kWork),
      Post("/api/formulation/exit", exitWork, Need::kWork),
      Post("/api/formulation/rates", rates, Need::kWork),
      Post("/api/formulation/ratios", ratios, Need::kWork),
  };
}

}  // namespace zarn::server
