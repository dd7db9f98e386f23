// The multiblend screen: its items are ordinary formulation works, changed,
// formulated and saved with the formulation screen's operations; this module
// adds the items' own state, the shared weights and the one-for-all actions.
#include "server/api_multi.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/path.h"
#include "formula/analysis.h"
#include "formula/leastcost.h"
#include "model/model.h"
#include "model/text.h"
#include "model/typed.h"
#include "server/api_formulation.h"
#include "server/api_saving.h"
#include "server/api_session.h"
#include "server/api_tools.h"
#include "server/device_plant.h"
#include "server/persist.h"
#include "store/paths.h"
#include "store/ration_doc.h"
#include "store/ration_names.h"

namespace zarn::server {

namespace {

using formula::Work;
using model::Number;

constexpr std::string_view kNoMulti = "Please open the Multiblend from the Formulation models first.";
constexpr std::string_view kBadItem = "Please select a formula of the Multiblend.";
// A slot list longer than this is refused before it is looked at: no plant
// has that many formula models.
constexpr std::size_t kMaxSlots = 1000;

// ---- requests ----

struct OpenRequest {
  // The order given here becomes the order of the items; a repeated slot is skipped.
  std::vector<std::int64_t> Slots;
  bool Saved = false;
};

struct AddRequest {
  std::int64_t Slot = 0;
  bool Saved = false;
};

struct ItemRequest {
  // Starts at -1, which multiAt refuses, so a request without a position cannot fall on the first
  // item.
  std::int64_t I = -1;
};

struct MultiEditRequest {
  std::int64_t I = -1;
  EditRequest Edit;
};

struct WeightsRequest {
  // Only the batch and bag fields are accepted; setWeights refuses the starting value kOther.
  EditField Field = EditField::kOther;
  TextOrNumber Value;
};

struct FormulateRequest {
  std::int64_t I = -1;
  bool All = false;
};

struct MultiSolutionsRequest {
  std::int64_t I = -1;
  SolutionsRequest Find;
};

struct SaveRequest {
  // Positions in the multiblend, not slots. New forces a new file even for an item that already
  // has one; Model and Current are handed to saveWork.
  std::vector<std::int64_t> Items;
  bool Model = false, Current = false, New = false;
};

struct MultiSelectRequest {
  std::int64_t I = -1;
  SelectRequest Select;
};

// Queries carry text: the position is read from it.
struct ItemQuery {
  std::string I;
};

struct MultiChoicesQuery {
  std::string I;
  Rows Kind = Rows::kIng;
};

struct CloseRequest {
  bool SaveLimits = false;
};

// ---- views ----

// What an item's view has beyond the formulation view.
struct ItemExtra {
  std::int64_t I = 0, Slot = 0;
  std::string ModelName, ModelCode, State;
  // Unset while the item has no result from a formulation made in this multiblend.
  std::optional<std::vector<formula::Violation>> Violations;
  std::string SavedAs, SavedAt;
  bool NeedSave = false;
  std::string File;
};

struct MultiView {
  ContextView Context;
  // Stays empty while the rest is encoded; multiView moves the items into the encoded answer
  // afterwards.
  std::vector<Json> Items;
  std::vector<std::int64_t> IngOrder, NutOrder;
  double Seconds = 0;
  std::string Sort;
  Number Rounding;
  bool Auto = false;
  std::string Currency;
  Json PrintChoice;
  Number Batch, Bag;
  std::string Note;
};

// One line of a formulate or save answer.
struct MultiResult {
  std::int64_t I = 0;
  bool OK = false, Feasible = false;
  std::int64_t Violations = 0;
  std::string File, Message;
};

struct ResultsView {
  std::vector<MultiResult> Results;
  std::optional<double> Seconds;
  Json View;  // filled in after the rest is encoded (answerOf)
};

// ---- the wire ----

template <class F>
void Fields(OpenRequest& r, F&& f, Wire) {
  f("slots", r.Slots, kAlways);
  f("saved", r.Saved, kAlways);
}
template <class F>
void Fields(AddRequest& r, F&& f, Wire) {
  f("slot", r.Slot, kAlways);
  f("saved", r.Saved, kAlways);
}
template <class F>
void Fields(ItemRequest& r, F&& f, Wire) {
  f("i", r.I, kAlways);
}
// The nested edit is flat on the wire: its target, code, field and value stand beside the
// position. The solutions and select requests do the same.
template <class F>
void Fields(MultiEditRequest& r, F&& f, Wire) {
  f("i", r.I, kAlways);
  f("target", r.Edit.Target, kAlways);
  f("code", r.Edit.Code, kAlways);
  f("field", r.Edit.Field, kAlways);
  f("value", r.Edit.Value, kAlways);
}
template <class F>
void Fields(WeightsRequest& r, F&& f, Wire) {
  f("field", r.Field, kAlways);
  f("value", r.Value, kAlways);
}
template <class F>
void Fields(FormulateRequest& r, F&& f, Wire) {
  f("i", r.I, kAlways);
  f("all", r.All, kAlways);
}
template <class F>
void Fields(MultiSolutionsRequest& r, F&& f, Wire) {
  f("i", r.I, kAlways);
  f("code", r.Find.Code, kAlways);
  f("kind", r.Find.Kind, kAlways);
}
template <class F>
void Fields(SaveRequest& r, F&& f, Wire) {
  f("items", r.Items, kAlways);
  f("model", r.Model, kAlways);
  f("current", r.Current, kAlways);
  f("new", r.New, kAlways);
}
template <class F>
void Fields(MultiSelectRequest& r, F&& f, Wire) {
  f("i", r.I, kAlways);
  f("kind", r.Select.Kind, kAlways);
  f("code", r.Select.Code, kAlways);
  f("on", r.Select.On, kAlways);
}
template <class F>
void Fields(ItemQuery& r, F&& f, Wire) {
  f("i", r.I, kAlways);
}
template <class F>
void Fields(MultiChoicesQuery& r, F&& f, Wire) {
  f("i", r.I, kAlways);
  f("kind", r.Kind, kAlways);
}
template <class F>
void Fields(CloseRequest& r, F&& f, Wire) {
  f("saveLimits", r.SaveLimits, kAlways);
}

template <class F>
void Fields(const ItemExtra& r, F&& f, Wire) {
  f("i", r.I, kAlways);
  f("slot", r.Slot, kAlways);
  f("modelName", r.ModelName, kOmitEmpty);
  f("modelCode", r.ModelCode, kOmitEmpty);
  f("state", r.State, kAlways);
  f("violations", r.Violations, kOmitEmpty);
  f("savedAs", r.SavedAs, kAlways);
  f("savedAt", r.SavedAt, kAlways);
  f("needSave", r.NeedSave, kAlways);
  f("file", r.File, kOmitEmpty);
}
template <class F>
void Fields(const MultiView& r, F&& f, Wire) {
  f("context", r.Context, kAlways);
  f("items", r.Items, kAlways);
  f("ingOrder", r.IngOrder, kAlways);
  f("nutOrder", r.NutOrder, kAlways);
  f("seconds", r.Seconds, kAlways);
  f("sort", r.Sort, kAlways);
  f("rounding", r.Rounding, kAlways);
  f("auto", r.Auto, kAlways);
  f("currency", r.Currency, kAlways);
  f("printChoice", r.PrintChoice, kAlways);
  f("batch", r.Batch, kAlways);
  f("bag", r.Bag, kAlways);
  f("note", r.Note, kOmitEmpty);
}
template <class F>
void Fields(const MultiResult& r, F&& f, Wire) {
  f("i", r.I, kAlways);
  f("ok", r.OK, kAlways);
  f("feasible", r.Feasible, kOmitEmpty);
  f("violations", r.Violations, kOmitEmpty);
  f("file", r.File, kOmitEmpty);
  f("message", r.Message, kOmitEmpty);
}
template <class F>
void Fields(const ResultsView& r, F&& f, Wire) {
  f("results", r.Results, kAlways);
  f("seconds", r.Seconds, kOmitEmpty);
  f("view", r.View, kAlways);
}

// ---- the multiblend's own operations ----

std::string trimmed(std::string_view s) { return std::string(model::Trim(s)); }

// A multiblend without items counts as none. Code that takes items.front(), such as multiView and
// add, relies on this check having passed.
Status needMulti(const App& app) {
  if (!app.multi || app.multi->items.empty()) return Unexpected(MsgError(std::string(kNoMulti)));
  return {};
}

// The common gate for handlers that work on one item: it checks that a multiblend is open, then
// that the position is in range. The pointer leads into the items vector, so it must not be used
// after an item is added or removed.
Result<MultiItem*> multiAt(App& app, std::int64_t i) {
  if (Status s = needMulti(app); !s) return Unexpected(s.error());
  if (i < 0 || i >= static_cast<std::int64_t>(app.multi->items.size()))
    return Unexpected(MsgError(std::string(kBadItem)));
  return &app.multi->items[static_cast<std::size_t>(i)];
}

// A position given as query text.
std::int64_t position(std::string_view text) {
  // Unreadable, empty, fractional or huge text gives -1, which multiAt then refuses: "2" gives 2
  // and "2.5" gives -1. The size test comes before the cast so that the value fits the integer.
  auto v = model::ReadTyped(text);
  if (!v || !*v || std::abs(**v) > 1e9 || **v != std::trunc(**v)) return -1;
  return static_cast<std::int64_t>(**v);
}

double irTotalOf(const MultiItem& m) { return formula::irTotal(m.w); }

// The order of the tests decides. A zero total is "new" even when the item is marked dirty. Next
// comes "changed", for an edit since the last formulation or for a result made under another
// profile: an item formulated under profile A turns "changed" once B is active. Without a result,
// a loaded ration is "saved"; with one, feasibility chooses between "ok" and "bad".
std::string multiState(const model::Data& d, const MultiItem& m) {
  if (irTotalOf(m) == 0) return "new";
  if (m.dirty || (!m.profile.empty() && m.profile != activeProfileName(d))) return "changed";
  if (!m.out) return m.w.Loaded ? "saved" : "ok";
  return m.out->Feasible ? "ok" : "bad";
}

// The codes in the display order first, then the others in ascending order.
std::vector<std::int64_t> inOrder(const std::vector<std::int64_t>& order, std::set<std::int64_t> used) {
  std::vector<std::int64_t> out;
  // Erasing from the set both tests and consumes a code, so a code repeated in the order comes out
  // once and one that no item uses is left out. The order 7, 3, 9, 3 with the used codes 2, 3, 7
  // gives 7, 3, 2.
  for (std::int64_t code : order)
    if (used.erase(code)) out.push_back(code);
  out.insert(out.end(), used.begin(), used.end());
  return out;
}

// The view as it is answered. The formulas' views are large: they are moved
// into the answer rather than copied.
Json multiView(App& app, std::string note = {}) {
  model::Data& d = *app.d;
  const Multiblend& mb = *app.multi;
  const model::Plant* plant = model::PlantOf(d, d.CurrentPlant);
  MultiView v{.Context = {plant ? trimmed(plant->Name) : std::string(), activeProfileName(d), model::ListName(d)},
              .Seconds = mb.seconds,
              .Sort = d.Settings.FormSort,
              .Rounding = d.Settings.Rounding,
              .Auto = d.Settings.AutoFormulate,
              .Currency = currencyOf(d).Symbol,
              .PrintChoice = printChoiceOf(d),
              .Note = std::move(note)};
  // The codes of all items together, so that the screen can line up every formula on one common
  // list of rows.
  std::set<std::int64_t> ings, nuts;
  std::vector<Json> items;
  for (std::size_t k = 0; k < mb.items.size(); ++k) {
    const MultiItem& m = mb.items[k];
    for (const formula::Ing& g : m.w.Ings) ings.insert(g.Code);
    for (const formula::Nut& n : m.w.Nuts) nuts.insert(n.Code);
    ItemExtra extra{.I = static_cast<std::int64_t>(k),
                    .Slot = m.w.Model,
                    .State = multiState(d, m),
                    .SavedAs = m.saved,
                    .SavedAt = m.at,
                    .NeedSave = m.w.Reformulated && !m.w.SavedFile.empty()};
    // Looked up by the item's own plant, which need not be the current one. Without a model the
    // name and code stay empty.
    if (const model::Model* mod = model::ModelOf(d, m.w.Plant, m.w.Model)) {
      extra.ModelName = trimmed(mod->Name);
      extra.ModelCode = trimmed(mod->Code);
    }
    if (m.out) extra.Violations = m.out->Violations;
    if (!m.w.SavedFile.empty()) extra.File = Utf8(FsPath(m.w.SavedFile).filename());
    // The item starts as the ordinary formulation view and the multiblend's keys are laid over it;
    // a key present in both takes the value from extra.
    Json item = ToJson(formViewOf(app, m.w, m.status));
    const Json more = ToJson(extra);
    for (const auto& [key, value] : more.items()) item[key] = value;
    items.push_back(std::move(item));
  }
  v.IngOrder = inOrder(model::IngredientOrder(d), std::move(ings));
  v.NutOrder = inOrder(model::NutrientOrder(d), std::move(nuts));
  // The first item speaks for all, because open, add and setWeights spread both weights over the
  // items. The list must not be empty here.
  v.Batch = mb.items.front().w.Batch;
  v.Bag = mb.items.front().w.Bag;
  Json out = ToJson(v);
  Json& list = out["items"];
  for (Json& item : items) list.push_back(std::move(item));
  return out;
}

// A new item and why it is not what was asked for, when it is not.
struct NewItem {
  MultiItem item;
  std::string note;
};

// One item's work: the saved ration of the model when asked and readable,
// else a new formulation; the note says why the saved one was not opened.
Result<NewItem> multiWork(App& app, std::int64_t slot, bool saved) {
  model::Data& d = *app.d;
  std::string note;
  // Null when the saved ration was not asked for or the slot has no model; either way the code
  // falls through to a new formulation without a note.
  const model::Model* m = saved ? model::ModelOf(d, d.CurrentPlant, slot) : nullptr;
  if (m) {
    const std::string name = trimmed(m->Name);
    auto path = store::StoreFile(d.Settings.FeedStore, m->LastSaved);
    // The tests run from the plainest reason to the last: no file named, a file that fails the
    // plant check, a file that cannot be read. Each leaves its own note and falls through to the
    // new formulation, so a bad file does not stop the multiblend.
    if (model::Blank(m->LastSaved)) {
      note = name + " has no saved formulation: its New Formulation is opened.";
    } else if (!path || !checkPlantFile(app, *path)) {
      note = name + ": its saved formulation (" + m->LastSaved +
             ") belongs to another plant: its New Formulation is opened.";
    } else if (auto doc = store::Read(*path); doc) {
      // The tag is settled before FromRation builds the work from the document. When it was moved,
      // the work also takes the name of the plant in use.
      store::RationTag tag = store::rationTag(doc->Tag, *path, d.CurrentPlant, false);
      doc->Tag = tag.Tag;
      MultiItem item{.w = FromRation(d, *doc, *path)};
      if (tag.Moved) item.w.PlantName = trimmed(model::PlantInUse(d).Name);
      item.status = "Previously saved formula. Formulate will apply the latest ingredient prices and nutrient values.";
      return NewItem{std::move(item), {}};
    } else {
      note = name + ": its saved formulation (" + m->LastSaved +
             ") is moved, deleted or not compatible: its New Formulation is opened.";
    }
  }
  // Reached for every case but a loaded ration. A failure here is an error for the caller, not a
  // note.
  auto w = formula::New(d, slot);
  if (!w) return Unexpected(w.error());
  return NewItem{MultiItem{.w = std::move(*w), .status = "Set ingredient and nutrient limits, then select Formulate."},
                 std::move(note)};
}

// Two unset weights are the same; a set and an unset one differ.
bool sameWeight(const Number& a, const Number& b) { return a.has_value() == b.has_value() && (!a || *a == *b); }

// The value most items have; on a tie the one met first.
Number mostUsed(const std::vector<MultiItem>& items, Number Work::*field) {
  Number best;
  std::size_t bestCount = 0;
  for (const MultiItem& m : items) {
    std::size_t n = 0;
    for (const MultiItem& o : items) n += sameWeight(m.w.*field, o.w.*field);
    // Strictly greater, so the first of equally frequent values stays: 50, 40, 40, 50 gives 50. An
    // unset weight counts as a value too, so two unset and one 50 give unset. No items give an
    // unset weight.
    if (n > bestCount) {
      best = m.w.*field;
      bestCount = n;
    }
  }
  return best;
}

// One batch and one bag weight for all; true when any item had another.
bool unifyWeights(std::vector<MultiItem>& items) {
  // Batch and bag are settled separately, so the pair chosen may be one that no single item had.
  // Each item is compared before it is overwritten, otherwise no difference would ever be seen.
  bool changed = false;
  for (Number Work::*field : {&Work::Batch, &Work::Bag}) {
    const Number v = mostUsed(items, field);
    for (MultiItem& m : items) {
      changed = changed || !sameWeight(m.w.*field, v);
      m.w.*field = v;
    }
  }
  return changed;
}

std::string clockTime() {
  const platform::LocalTime t = platform::Now();
  char buf[16];
  // Twelve-hour time: hour 0 shows as 12 AM, hour 12 as 12 PM, and 13:05 as 1:05 PM.
  std::snprintf(buf, sizeof buf, "%d:%02d %s", t.Hour % 12 == 0 ? 12 : t.Hour % 12, t.Minute,
                t.Hour < 12 ? "AM" : "PM");
  return buf;
}

// An item with nothing formulated has no result that could go out of date, so it is not marked.
void touch(MultiItem& m) {
  if (irTotalOf(m) != 0) m.dirty = true;
}

// The answer of formulate and save: the lines, then the view moved in.
Json answerOf(App& app, const ResultsView& r) {
  // The view is built here, after the handler has changed the items, so the lines and the view
  // show the same state.
  Json out = ToJson(r);
  out["view"] = multiView(app);
  return out;
}

// ---- handlers ----

Result<Json> open(App& app, const OpenRequest& r) {
  if (r.Slots.size() > kMaxSlots)
    return Unexpected(
        MsgError("Please select at most " + std::to_string(kMaxSlots) + " formula models for the Multiblend."));
  // Built aside and put into app.multi only after every check has passed; a failure on the way
  // leaves the multiblend already open as it was.
  auto mb = std::make_unique<Multiblend>();
  std::vector<std::string> notes;
  std::set<std::int64_t> seen;
  for (std::int64_t slot : r.Slots) {
    // The second and later mentions of a slot are dropped silently, so each model gets one item.
    if (!seen.insert(slot).second) continue;
    auto item = multiWork(app, slot, r.Saved);
    // One slot that cannot even get a new formulation stops the whole opening, while notes only
    // add to the answer.
    if (!item) return Unexpected(MsgError("Multiblend stopped: " + item.error().Text));
    if (!item->note.empty()) notes.push_back(std::move(item->note));
    mb->items.push_back(std::move(item->item));
  }
  if (mb->items.empty()) return Unexpected(MsgError("Please select the formula models for the Multiblend."));
  if (unifyWeights(mb->items))
    notes.emplace_back(
        "The formula models have different Batch / Bag Weights: the Multiblend uses one Batch Weight and one Bag "
        "Weight for all formulas.");
  app.multi = std::move(mb);
  std::string note;
  for (const std::string& n : notes) note += (note.empty() ? "" : "\n") + n;
  return multiView(app, std::move(note));
}

Result<Json> current(App& app) {
  if (Status s = needMulti(app); !s) return Unexpected(s.error());
  return multiView(app);
}

// The batch or bag weight set on every item; the first refusal stops.
Status setWeights(App& app, EditField field, const TextOrNumber& value) {
  // The callers make sure that a multiblend is open; this function looks only at the field.
  if (field != EditField::kBatch && field != EditField::kBag)
    return Unexpected(MsgError("Please select the Batch Weight or the Bag Weight."));
  // Each item goes through the same edit as on the formulation screen. The dirty flag is left
  // alone, so a weight by itself does not mark an item as changed.
  for (MultiItem& m : app.multi->items) {
    auto s = editWork(*app.d, m.w, EditRequest{.Target = Rows::kSetup, .Field = field, .Value = value});
    if (!s) return Unexpected(s.error());
    m.status = "Weight applied to every formula of the Multiblend.";
  }
  return {};
}

Result<Json> edit(App& app, const MultiEditRequest& r) {
  auto m = multiAt(app, r.I);
  if (!m) return Unexpected(m.error());
  const EditRequest& e = r.Edit;
  // A weight edited on one item goes to all of them, which keeps the weights shared. The position
  // is still checked first, although the edit is not limited to it.
  if (e.Target == Rows::kSetup && (e.Field == EditField::kBatch || e.Field == EditField::kBag)) {
    if (Status s = setWeights(app, e.Field, e.Value); !s) return Unexpected(s.error());
    return multiView(app);
  }
  auto status = editWork(*app.d, (*m)->w, e);
  if (!status) return Unexpected(status.error());
  (*m)->status = std::move(*status);
  // Limits and other row edits put the result out of date; setup edits do not mark the item.
  if (e.Target == Rows::kIng || e.Target == Rows::kNut) (*m)->dirty = true;
  return multiView(app);
}

Result<Json> weights(App& app, const WeightsRequest& r) {
  if (Status s = needMulti(app); !s) return Unexpected(s.error());
  if (Status s = setWeights(app, r.Field, r.Value); !s) return Unexpected(s.error());
  return multiView(app);
}

Result<Json> formulate(App& app, const FormulateRequest& r) {
  if (Status s = needMulti(app); !s) return Unexpected(s.error());
  std::vector<std::size_t> which;
  if (r.All) {
    for (std::size_t k = 0; k < app.multi->items.size(); ++k) which.push_back(k);
  } else {
    // Called only for its check; the position itself is used below, so that both ways fill the
    // same list.
    if (auto m = multiAt(app, r.I); !m) return Unexpected(m.error());
    which.push_back(static_cast<std::size_t>(r.I));
  }
  model::Data& d = *app.d;
  const auto start = std::chrono::steady_clock::now();
  ResultsView out;
  for (std::size_t k : which) {
    MultiItem& m = app.multi->items[k];
    MultiResult line{.I = static_cast<std::int64_t>(k)};
    auto o = formula::Formulate(d, m.w);
    // A failed item gets the message in its line, keeps its earlier result, status and dirty flag,
    // and does not stop the items after it.
    if (!o) {
      line.Message = o.error().Text;
    } else {
      formula::SortRows(d, m.w, d.Settings.FormSort);
      m.dirty = false;
      // Remembered so that multiState can tell when another profile has become active since.
      m.profile = activeProfileName(d);
      m.status = o->Feasible ? "Formulation completed." : "Formula is infeasible: some values violate their limits.";
      // OK means that the formulation ran; an infeasible formula is OK too, with Feasible false
      // and its violations counted.
      line.OK = true;
      line.Feasible = o->Feasible;
      line.Violations = static_cast<std::int64_t>(o->Violations.size());
      // Last, because the move empties o, which the lines above still read.
      m.out = std::move(*o);
    }
    out.Results.push_back(std::move(line));
  }
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Only a run over all items sets the time that the view keeps showing; the time of a single item
  // is in this answer alone. It is set before answerOf, which builds the view from it.
  if (r.All) app.multi->seconds = took;
  out.Seconds = took;
  return answerOf(app, out);
}

Result<Json> infeasible(App& app, const ItemRequest& r) {
  auto m = multiAt(app, r.I);
  if (!m) return Unexpected(m.error());
  // The result is held in two places, the work and the item's own outcome, and both must go. With
  // the outcome and the dirty flag cleared, multiState no longer reports "bad" for the old result.
  clearResult((*m)->w);
  (*m)->out.reset();
  (*m)->dirty = false;
  (*m)->status = "Infeasible result cleared. Change the limits, then select Formulate.";
  return multiView(app);
}

Result<SolutionsView> solutions(App& app, const MultiSolutionsRequest& r) {
  auto m = multiAt(app, r.I);
  if (!m) return Unexpected(m.error());
  return solutionsOf(*app.d, (*m)->w, r.Find);
}

// Every position is checked before anything is written, so that a bad one
// cannot leave files behind that no formula model knows. Each item is saved
// once; each says in its line what happened, and the data file is saved
// whenever a file was written or a formula model changed.
Result<Json> saveItems(App& app, const SaveRequest& r) {
  if (Status s = needMulti(app); !s) return Unexpected(s.error());
  if (r.Items.empty()) return Unexpected(MsgError("Please select the formulas to save."));
  std::vector<std::size_t> which;
  for (std::int64_t i : r.Items) {
    if (auto m = multiAt(app, i); !m) return Unexpected(m.error());
    const auto k = static_cast<std::size_t>(i);
    // A repeated position is kept once, in the order first named: 2, 0, 2 saves items 2 and 0.
    if (std::find(which.begin(), which.end(), k) == which.end()) which.push_back(k);
  }
  ResultsView out;
  bool touched = false;
  for (std::size_t k : which) {
    MultiItem& m = app.multi->items[k];
    MultiResult line{.I = static_cast<std::int64_t>(k)};
    // An item without a file always gets a new one; otherwise its file is updated unless New asks
    // for another.
    const bool fresh = m.w.SavedFile.empty() || r.New;
    auto file = fresh ? saveWork(app, m.w, r.Model, r.Current) : updateWork(app, m.w);
    // With Model set, a fresh save counts even when it failed, since the formula model may have
    // changed before the failure. An update through updateWork does not count.
    touched = touched || (fresh && (file || r.Model));
    if (!file) {
      line.Message = file.error().Text;
    } else {
      m.saved = *file;
      m.at = clockTime();
      m.status = "Ration saved as " + *file + ".";
      line.OK = true;
      line.File = *file;
    }
    out.Results.push_back(std::move(line));
  }
  // One write after the loop covers all items. When it fails, its error is answered in place of
  // the lines.
  if (touched)
    if (Status s = save(app); !s) return Unexpected(s.error());
  return answerOf(app, out);
}

Result<Json> print(App& app, const ItemQuery& q) {
  auto m = multiAt(app, position(q.I));
  if (!m) return Unexpected(m.error());
  return printOf(*app.d, (*m)->w);
}

Result<Json> add(App& app, const AddRequest& r) {
  if (Status s = needMulti(app); !s) return Unexpected(s.error());
  std::vector<MultiItem>& items = app.multi->items;
  // A model is recognised by slot and plant together, so the same slot number in another plant is
  // not a duplicate.
  for (const MultiItem& m : items)
    if (m.w.Model == r.Slot && m.w.Plant == app.d->CurrentPlant)
      return Unexpected(MsgError("This formula model is already in the Multiblend."));
  auto item = multiWork(app, r.Slot, r.Saved);
  if (!item) return Unexpected(MsgError(item.error().Text));
  // The newcomer takes the weights in use instead of a new vote by unifyWeights, so adding a
  // formula cannot change the weights of the others.
  item->item.w.Batch = items.front().w.Batch;
  item->item.w.Bag = items.front().w.Bag;
  items.push_back(std::move(item->item));
  return multiView(app, std::move(item->note));
}

Result<Json> remove(App& app, const ItemRequest& r) {
  auto m = multiAt(app, r.I);
  if (!m) return Unexpected(m.error());
  std::vector<MultiItem>& items = app.multi->items;
  // Refusing the last one keeps the list from becoming empty, which needMulti would treat as no
  // multiblend at all.
  if (items.size() == 1)
    return Unexpected(MsgError("The Multiblend keeps at least one formula.\nUse Home to close the Multiblend."));
  // The position was checked by multiAt. Later items move down by one, so positions from an
  // earlier view no longer fit, and m must not be used from here on.
  items.erase(items.begin() + r.I);
  return multiView(app);
}

Result<Json> select(App& app, const MultiSelectRequest& r) {
  auto m = multiAt(app, r.I);
  if (!m) return Unexpected(m.error());
  // A refused selection returns before the flag and the status are touched.
  if (Status s = selectWork(*app.d, (*m)->w, r.Select); !s) return Unexpected(s.error());
  (*m)->dirty = true;
  (*m)->status = "Selection changed. Select Formulate to update the solution.";
  return multiView(app);
}

Result<std::vector<ChoiceView>> choices(App& app, const MultiChoicesQuery& q) {
  auto m = multiAt(app, position(q.I));
  if (!m) return Unexpected(m.error());
  return choicesOf(*app.d, (*m)->w, q.Kind);
}

Result<Json> rates(App& app) {
  if (Status s = needMulti(app); !s) return Unexpected(s.error());
  // Every item is given the new rates, but touch marks only those with a formulation as changed;
  // the others stay "new".
  for (MultiItem& m : app.multi->items) {
    reloadRates(*app.d, m.w);
    m.status = "Rates reloaded from the price list in use. Select Formulate to update the solution.";
    touch(m);
  }
  return multiView(app);
}

Result<Json> ratios(App& app) {
  if (Status s = needMulti(app); !s) return Unexpected(s.error());
  for (MultiItem& m : app.multi->items) {
    // The ratios are taken from the model of the item's own plant. If that model is gone, the item
    // keeps the ratios it has.
    if (const model::Model* mod = model::ModelOf(*app.d, m.w.Plant, m.w.Model))
      m.w.Ratios.assign(mod->Ratios.begin(), mod->Ratios.end());
    m.status = "Nutrient ratios updated. Select Formulate to apply them.";
    touch(m);
  }
  return multiView(app);
}

Result<Json> close(App& app, const CloseRequest& r) {
  if (Status s = needMulti(app); !s) return Unexpected(s.error());
  // The limits are stored before the multiblend is dropped, and a failed write returns early, so
  // the multiblend stays open and closing can be tried again.
  if (r.SaveLimits) {
    for (const MultiItem& m : app.multi->items) saveModelLimits(*app.d, m.w);
    if (Status s = save(app); !s) return Unexpected(s.error());
  }
  app.multi.reset();
  return Json(nullptr);
}

}  // namespace

// The handlers use *app.d without testing it, and each route is registered with Need::kData. Names
// such as open, close and select are the functions above: lookup finds them in this namespace
// before any global ones.
std::vector<Route> MultiRoutes() {
  return {
      Post("/api/multi/open", open, Need::kData),           Get("/api/multi", current, Need::kData),
      Post("/api/multi/edit", edit, Need::kData),           Post("/api/multi/weights", weights, Need::kData),
      Post("/api/multi/formulate", formulate, Need::kData), Post("/api/multi/infeasible", infeasible, Need::kData),
      Post("/api/multi/solutions", solutions, Need::kData), Post("/api/multi/save", saveItems, Need::kData),
      Get("/api/multi/print", print, Need::kData),          Post("/api/multi/add", add, Need::kData),
      Post("/api/multi/remove", remove, Need::kData),       Post("/api/multi/select", select, Need::kData),
      Get("/api/multi/choices", choices, Need::kData),      Post("/api/multi/rates", rates, Need::kData),
      Post("/api/multi/ratios", ratios, Need::kData),       Post("/api/multi/close", close, Need::kData),
  };
}

}  // namespace zarn::server
