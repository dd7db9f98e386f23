// The ration comparison: choosing the places, typed values and the view.
#include "server/api_comparison.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>

#include "formula/costing.h"
#include "formula/leastcost.h"
#include "model/ingredients.h"
#include "model/plants.h"
#include "model/prices.h"
#include "model/text.h"
#include "model/typed.h"
#include "server/api_formulation.h"
#include "server/api_session.h"
#include "server/api_store.h"
#include "server/persist.h"
#include "store/analysis_doc.h"
#include "store/ration_doc.h"
#include "store/ration_names.h"

namespace zarn::server {

namespace {

using model::Number;

// Sent when a request names a place outside 1 to 3.
constexpr std::string_view kUnknown = "Unknown ration";
// In Kg. compView falls back on these while the plant has no batch or bag weight of its own, and
// does not write them into the settings.
constexpr double kDefaultBatch = 1000, kDefaultBag = 50;

std::string trimmed(std::string_view s) { return std::string(model::Trim(s)); }
// Counts an empty Number as 0 for sums. Where empty and 0 mean different things, as with a missing
// rate, the code tests the Number itself.
double zero(const Number& n) { return n.value_or(0); }

// Creates the comparison on first use, so a request works without a start before it. The reference
// points into app.comp and is no longer valid once apiCompStart emplaces a new one.
Comparison& needComp(App& app) {
  if (!app.comp) app.comp.emplace();
  return *app.comp;
}

// The place n (1 to 3), or nothing.
CompRation* place(App& app, std::int64_t n) {
  // The check comes before the subtraction because n is signed and comes from the request: 0 would
  // turn into a huge index after the cast. Place 3 is R[2].
  if (n < 1 || n > 3) return nullptr;
  return &needComp(app).R[static_cast<std::size_t>(n - 1)];
}

// ---- requests ----

struct PlaceRequest {
  std::int64_t N = 0;
};
// Kind selects the reader in apiCompLoad: "analysis" is read as an analysis, any other text as a
// ration.
struct LoadRequest {
  std::int64_t N = 0;
  std::string Kind{}, File{};
};
// Field is "batch", "bag", "price" or "ir". N selects the place for the last two only, and Index
// the row for "ir" only.
struct EditRequest {
  std::string Field{};
  std::int64_t N = 0, Index = 0;
  TextOrNumber Value{};
};
// On adds the nutrient to the plant's comparison list, off removes it.
struct NutRequest {
  std::int64_t Code = 0;
  bool On = false;
};

// Each Fields overload pairs the members with their wire keys for the visitor f. The quoted key is
// the contract with the client, so a member can be renamed freely but its key cannot.
template <class F>
void Fields(PlaceRequest& r, F&& f, Wire) {
  f("n", r.N, kAlways);
}
template <class F>
void Fields(LoadRequest& r, F&& f, Wire) {
  f("n", r.N, kAlways);
  f("kind", r.Kind, kAlways);
  f("file", r.File, kAlways);
}
template <class F>
void Fields(EditRequest& r, F&& f, Wire) {
  f("field", r.Field, kAlways);
  f("n", r.N, kAlways);
  f("index", r.Index, kAlways);
  f("value", r.Value, kAlways);
}
template <class F>
void Fields(NutRequest& r, F&& f, Wire) {
  f("code", r.Code, kAlways);
  f("on", r.On, kAlways);
}

// ---- views ----

struct SetupPlace {
  bool Loaded = false;
  std::string Kind{}, Name{}, Remarks{}, Date{};
};
struct Setup {
  std::vector<SetupPlace> Rations{};
  // How many places have their Loaded flag set.
  std::int64_t Ready = 0;
  std::string Folder{};
};
struct RRow {
  std::int64_t Code = 0;
  std::string Name{};
  // Weight and Cost stay empty instead of 0 when the row contributes nothing; Rate is empty when
  // the ingredient has no price today.
  Number IR{}, Weight{}, Rate{}, Cost{};
};
struct RView {
  std::vector<RRow> Rows{};
  // True when the IR values add up to something other than 0. Without it the place gets no Foh,
  // Margin or Total, and its columns in the ingredient and nutrient lines are empty.
  bool Shown = false;
  std::string Kind{}, Name{}, Remarks{}, Date{};
  // Material is TotalCost, left empty at 0. Foh is the overhead including output GST at the
  // present price. Margin is Price less both.
  Number Material{}, Foh{}, Price{}, Margin{};
  double TotalIR = 0, TotalWeight = 0, TotalCost = 0;
  // The total cost per bag as the costing window makes it (material at
  // today's prices plus the file's factory overheads and admin and selling),
  // when the file keeps its costing table and today's list prices the mix.
  Number Overheads{}, Total{};
  std::vector<std::string> Missing{};  // ingredients in the mix without a price today
  bool Repriced = false;               // today's prices differ from those the file was saved with
  std::string SavedList{};             // the list the file was saved with
};
struct Cell {
  Number IR{}, Weight{}, Cost{};
  // Position of the row in the place's Codes and IR, the number that edit expects back as
  // EditRequest::Index.
  std::int64_t Index = 0;
};
struct IngLine {
  std::int64_t Code = 0;
  std::string Name{};
  Number Rate{};
  bool Used = false;
  // One entry per place, in place order; empty when the place is not shown or lacks the
  // ingredient.
  std::vector<std::optional<Cell>> R{};
};
struct NutLine {
  std::int64_t Code = 0;
  std::string Name{}, Unit{};
  // One value per place, in place order, empty for a place that is not shown.
  std::vector<Number> V{};
};
struct CompView {
  std::vector<RView> Rations{};
  std::vector<IngLine> Ings{};
  std::vector<NutLine> Nuts{};
  std::string Profile{}, PriceList{};
  double Batch = 0, Bag = 0;
  std::string Currency{};
  Number Rounding{};
  // Filled by apiCompEdit only; kOmitEmpty applies to it when a plain view is sent.
  std::optional<std::string> Status{};
};
struct Choice {
  std::int64_t Code = 0;
  std::string Name{};
  bool On = false;
};
// All follows the plant's nutrient order and flags the selected ones; Chosen follows the order of
// CompNuts, which is also the order of the nutrient lines in the view.
struct Choices {
  std::vector<Choice> All{}, Chosen{};
};

template <class F>
void Fields(const SetupPlace& r, F&& f, Wire) {
  f("loaded", r.Loaded, kAlways);
  f("kind", r.Kind, kAlways);
  f("name", r.Name, kAlways);
  f("remarks", r.Remarks, kAlways);
  f("date", r.Date, kAlways);
}
template <class F>
void Fields(const Setup& r, F&& f, Wire) {
  f("rations", r.Rations, kAlways);
  f("ready", r.Ready, kAlways);
  f("folder", r.Folder, kAlways);
}
template <class F>
void Fields(const RRow& r, F&& f, Wire) {
  f("code", r.Code, kAlways);
  f("name", r.Name, kAlways);
  f("ir", r.IR, kAlways);
  f("weight", r.Weight, kAlways);
  f("rate", r.Rate, kAlways);
  f("cost", r.Cost, kAlways);
}
template <class F>
void Fields(const RView& r, F&& f, Wire) {
  f("rows", r.Rows, kAlways);
  f("shown", r.Shown, kAlways);
  f("kind", r.Kind, kAlways);
  f("name", r.Name, kAlways);
  f("remarks", r.Remarks, kAlways);
  f("date", r.Date, kAlways);
  f("material", r.Material, kAlways);
  f("foh", r.Foh, kAlways);
  f("price", r.Price, kAlways);
  f("margin", r.Margin, kAlways);
  f("totalIR", r.TotalIR, kAlways);
  f("totalWeight", r.TotalWeight, kAlways);
  f("totalCost", r.TotalCost, kAlways);
  f("overheads", r.Overheads, kAlways);
  f("total", r.Total, kAlways);
  f("missing", r.Missing, kAlways);
  f("repriced", r.Repriced, kAlways);
  f("savedList", r.SavedList, kAlways);
}
template <class F>
void Fields(const Cell& r, F&& f, Wire) {
  f("ir", r.IR, kAlways);
  f("weight", r.Weight, kAlways);
  f("cost", r.Cost, kAlways);
  f("index", r.Index, kAlways);
}
template <class F>
void Fields(const IngLine& r, F&& f, Wire) {
  f("code", r.Code, kAlways);
  f("name", r.Name, kAlways);
  f("rate", r.Rate, kAlways);
  f("used", r.Used, kAlways);
  f("r", r.R, kAlways);
}
template <class F>
void Fields(const NutLine& r, F&& f, Wire) {
  f("code", r.Code, kAlways);
  f("name", r.Name, kAlways);
  f("unit", r.Unit, kAlways);
  f("v", r.V, kAlways);
}
template <class F>
void Fields(const CompView& r, F&& f, Wire) {
  f("rations", r.Rations, kAlways);
  f("ings", r.Ings, kAlways);
  f("nuts", r.Nuts, kAlways);
  f("profile", r.Profile, kAlways);
  f("priceList", r.PriceList, kAlways);
  f("batch", r.Batch, kAlways);
  f("bag", r.Bag, kAlways);
  f("currency", r.Currency, kAlways);
  f("rounding", r.Rounding, kAlways);
  f("status", r.Status, kOmitEmpty);
}
template <class F>
void Fields(const Choice& r, F&& f, Wire) {
  f("code", r.Code, kAlways);
  f("name", r.Name, kAlways);
  f("on", r.On, kAlways);
}
template <class F>
void Fields(const Choices& r, F&& f, Wire) {
  f("all", r.All, kAlways);
  f("chosen", r.Chosen, kAlways);
}

// ---- setup ----

Setup setupOf(App& app) {
  Setup out{.Folder = app.d->Settings.FeedStore};
  for (const CompRation& r : needComp(app).R) {
    out.Rations.push_back({r.Loaded, r.Kind, r.Name, r.Remarks, r.Date});
    out.Ready += r.Loaded ? 1 : 0;
  }
  return out;
}

// Replaces any earlier comparison, so loaded places and typed prices and IR values are lost. Batch
// weight, bag weight and the nutrient list live in the plant settings and survive.
Result<Setup> apiCompStart(App& app) {
  app.comp.emplace();
  return setupOf(app);
}

Result<Setup> apiCompSetup(App& app) { return setupOf(app); }

Result<Setup> apiCompUnload(App& app, const PlaceRequest& r) {
  CompRation* p = place(app, r.N);
  if (!p) return Unexpected(MsgError(std::string(kUnknown)));
  p->Loaded = false;
  return setupOf(app);
}

// The formula model slot of a ration's file name in the plant in use.
std::int64_t slotOfFile(const model::Data& d, const std::string& file) {
  // A name that does not split into parts gives 0, which compOutputGST takes as having no model.
  auto parts = store::Parts(file);
  if (!parts) return 0;
  auto ps = store::SlotOf((*parts)[3]);
  // A slot number means something only within its own plant, so a file from another plant also
  // gives 0 instead of picking up an unrelated model.
  return ps && ps->first == d.CurrentPlant ? ps->second : 0;
}

// Builds the ration in next and moves it into the place only after the file has been read, so an
// unreadable file leaves the earlier ration as it was.
Result<Setup> apiCompLoad(App& app, const LoadRequest& r) {
  model::Data& d = *app.d;
  CompRation* p = place(app, r.N);
  if (!p) return Unexpected(MsgError(std::string(kUnknown)));
  auto path = storeFile(app, r.File);
  if (!path) return Unexpected(path.error());
  CompRation next{.Loaded = true, .Kind = r.Kind, .File = r.File};
  std::vector<std::int64_t> nuts;
  double foh = 0;
  // An analysis always counts as holding the overhead with GST; a ration file does so only when
  // its K40 text is "FOH+GST".
  bool withGST = true;
  if (r.Kind == "analysis") {
    auto doc = store::ReadAnalysis(*path);
    if (!doc) return Unexpected(doc.error());
    next.Name = doc->Name, next.Remarks = doc->Remarks, next.Date = doc->Date, next.Price = doc->Market;
    next.SavedList = trimmed(doc->PriceList);
    // Codes, IR and Saved run in parallel: placeView and edit use one index for them. Saved keeps
    // the file's own rates so that the view can tell when today's prices differ.
    for (const store::AnIng& g : doc->Ings)
      next.Codes.push_back(g.Code), next.IR.push_back(g.IR), next.Saved.push_back(g.Rate);
    for (const store::AnNut& n : doc->Nuts) nuts.push_back(n.Code);
    foh = doc->FOH;
  } else {
    auto doc = store::Read(*path);
    if (!doc) return Unexpected(doc.error());
    next.Name = doc->Name, next.Remarks = doc->Remarks, next.Date = doc->Date, next.Price = doc->Market;
    next.SavedList = trimmed(doc->PriceList);
    // Cost, Costed and Slot are filled for ration files only, so only these can show a total built
    // from a costing table.
    next.Cost = doc->Cost;
    next.Costed = doc->Costed;
    for (const store::Ing& g : doc->Ings)
      next.Codes.push_back(g.Code), next.IR.push_back(g.IR), next.Saved.push_back(g.Rate);
    for (const store::Nut& n : doc->Nuts) nuts.push_back(n.Code);
    foh = doc->FOH;
    withGST = model::Trim(doc->K40) == "FOH+GST";
    // Must be set before FOHBase is worked out below, because compOutputGST takes its cost
    // settings from the model in this slot.
    next.Slot = slotOfFile(d, r.File);
  }
  // Files of the current layout store the overhead with output GST.
  next.FOHBase = withGST ? foh - compOutputGST(d, next, zero(next.Price)) : foh;
  *p = std::move(next);
  model::PlantSettings& own = model::Own(d);
  // The list is shared by the three places and replaced by each load, so the file loaded last
  // decides which nutrients are compared.
  own.CompNuts.assign(nuts.begin(), nuts.end());
  own.CompNuts.Create();
  if (Status s = save(app); !s) return Unexpected(s.error());
  return setupOf(app);
}

// ---- the view ----

// Two rates are the same price when they agree to a relative 1e-9 (the file
// keeps them as decimal text).
bool samePrice(const Number& a, const Number& b) {
  // Two missing prices are equal; a missing one never equals a present one, not even 0.
  if (!a || !b) return a.has_value() == b.has_value();
  // The floor of 1.0 makes the tolerance absolute for small rates: 1e-9 at a rate of 0.2, but
  // 2.5e-7 at 250.
  return std::abs(*a - *b) <= 1e-9 * std::max({1.0, std::abs(*a), std::abs(*b)});
}

// Prices one place at today's rates, not the saved ones. It appends one cell per entry of p.Codes,
// skipping none, because compView finds a cell by the position of its code.
RView placeView(const model::Data& d, const CompRation& p, double batch, double bag, std::vector<Cell>& cells) {
  RView v{
      .Kind = p.Kind, .Name = p.Name, .Remarks = p.Remarks, .Date = p.Date, .Price = p.Price, .SavedList = p.SavedList};
  for (std::size_t i = 0; i < p.Codes.size(); ++i) {
    const std::int64_t code = p.Codes[i];
    const double ir = zero(p.IR[i]);
    v.TotalIR += ir;
    Cell c{.IR = p.IR[i], .Index = static_cast<std::int64_t>(i)};
    // IR is a percentage of the batch: 12.5 in a batch of 1000 Kg weighs 125 Kg.
    if (const double w = batch * ir / 100; w != 0) {
      c.Weight = w;
      v.TotalWeight += w;
    }
    const Number rate = model::RatePerKg(d, code);
    // An ingredient at 0 or empty IR needs no price, so it neither counts as missing nor marks the
    // ration as repriced.
    if (ir > 0 && !rate) v.Missing.push_back(ingName(d, code));
    if (ir > 0 && i < p.Saved.size() && !samePrice(rate, p.Saved[i])) v.Repriced = true;
    // Cost per bag is the cost of the batch divided by its number of bags. With batch 1000, bag
    // 50, rate 40 and IR 10, that is 1000 / 100 * 40 * 10 = 4000 over 20 bags, so 200. The zero
    // tests guard both divisions.
    if (rate && batch != 0 && bag != 0)
      if (const double cost = batch / 100 * *rate * ir / (batch / bag); cost != 0) {
        c.Cost = cost;
        v.TotalCost += cost;
      }
    // An ingredient without a name in the data still gets its row, with an empty name, so rows
    // stay in step with Codes.
    const model::Ingredient* db = model::NamedIngredient(d, code);
    v.Rows.push_back({code, db ? db->Name : std::string(), p.IR[i], c.Weight, rate, c.Cost});
    cells.push_back(c);
  }
  v.Shown = v.TotalIR != 0;
  if (v.TotalCost != 0) v.Material = v.TotalCost;
  // Worked out afresh from p.Price, so a typed price changes the overhead as well as the margin.
  if (v.Shown) v.Foh = compOutputGST(d, p, zero(p.Price)) + p.FOHBase;
  // A missing price is not free: no margin and no total on a part of the mix.
  if (v.Foh && v.Material && v.Missing.empty()) v.Margin = zero(v.Price) - *v.Foh - *v.Material;
  // Overheads is given even when a price is missing; Total is held back, since it would cover only
  // part of the mix.
  if (v.Shown && p.Costed) {
    const formula::CostTable t = formula::Costs(v.TotalCost, p.Cost, p.Price, {});
    v.Overheads = t.Overheads;
    if (v.Missing.empty()) v.Total = t.Total;
  }
  return v;
}

// Builds the whole view anew from the places and the plant settings on every call, so an edit
// needs no further update to show up.
CompView compView(App& app) {
  model::Data& d = *app.d;
  const Comparison& c = needComp(app);
  const model::PlantSettings& own = model::Own(d);
  const double batch = own.CompBatch.value_or(kDefaultBatch), bag = own.CompBag.value_or(kDefaultBag);
  CompView v{.Profile = activeProfileName(d),
             .PriceList = model::ListName(d),
             .Batch = batch,
             .Bag = bag,
             .Currency = currencyOf(d).Symbol,
             .Rounding = d.Settings.Rounding};
  std::array<std::vector<Cell>, 3> cells;
  for (std::size_t k = 0; k < 3; ++k) v.Rations.push_back(placeView(d, c.R[k], batch, bag, cells[k]));

  // Every code in order of first appearance, kept when a shown place has it.
  std::vector<std::int64_t> codes;
  for (const CompRation& p : c.R)
    for (std::int64_t code : p.Codes)
      if (std::ranges::find(codes, code) == codes.end()) codes.push_back(code);
  // Ingredients with IR above 0 in some shown place come first, then those that are at 0 or empty
  // wherever they are shown. Each group keeps the order of first appearance: code 7 at 0 and then
  // code 3 at 20 are listed as 3, 7.
  std::vector<IngLine> used, unused;
  for (std::int64_t code : codes) {
    const model::Ingredient* db = model::NamedIngredient(d, code);
    IngLine line{.Code = code, .Name = db ? db->Name : std::string(), .Rate = model::RatePerKg(d, code)};
    bool kept = false;
    for (std::size_t k = 0; k < 3; ++k) {
      std::optional<Cell> cell;
      if (v.Rations[k].Shown) {
        auto at = std::ranges::find(c.R[k].Codes, code);
        if (at != c.R[k].Codes.end()) {
          cell = cells[k][static_cast<std::size_t>(at - c.R[k].Codes.begin())];
          kept = true;
          line.Used = line.Used || zero(cell->IR) > 0;
        }
      }
      // Pushed even when empty, so that R[k] always belongs to place k.
      line.R.push_back(cell);
    }
    if (kept) (line.Used ? used : unused).push_back(std::move(line));
  }
  v.Ings = std::move(used);
  std::ranges::move(unused, std::back_inserter(v.Ings));

  for (std::int64_t code : own.CompNuts) {
    const model::Nutrient* n = model::NamedNutrient(d, code);
    // A selected code that no longer names a nutrient is left out of the view but stays in the
    // plant's list.
    if (!n) continue;
    NutLine line{.Code = code, .Name = trimmed(n->Name), .Unit = trimmed(n->Unit)};
    for (std::size_t k = 0; k < 3; ++k) {
      if (!v.Rations[k].Shown) {
        line.V.push_back(std::nullopt);
        continue;
      }
      // Nutrient values come from the IR values now in the place, including typed ones, not from
      // results stored in the file.
      formula::Work w;
      for (std::size_t i = 0; i < c.R[k].Codes.size(); ++i)
        w.Ings.push_back(formula::Ing{.Code = c.R[k].Codes[i], .IR = c.R[k].IR[i]});
      line.V.push_back(formula::Value(d, w, code));
    }
    v.Nuts.push_back(std::move(line));
  }
  return v;
}

Result<CompView> apiCompView(App& app) { return compView(app); }

// ---- typed values ----

std::string printf1(std::string_view format, std::string_view a, std::string_view b = {}, std::string_view c = {}) {
  // The formats name their values in order with %s or %d; %% is a percent sign.
  std::string out;
  std::string_view args[] = {a, b, c};
  std::size_t next = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    // A single percent sign at the very end is copied as it is. The letter after a percent sign is
    // not checked: any but another percent sign takes the next value. Inserted values are not
    // scanned again, so a percent sign in an ingredient name does no harm.
    if (format[i] == '%' && i + 1 < format.size()) {
      const char k = format[++i];
      if (k == '%')
        out += '%';
      else if (next < 3)
        out += args[next++];
      continue;
    }
    out += format[i];
  }
  return out;
}

// Checks and stores one typed value and returns the status text. Batch and bag weights belong to
// the plant and are saved at once; a price or IR changes only the place in memory, not the
// ration's file.
Result<std::string> edit(App& app, const EditRequest& r) {
  model::Data& d = *app.d;
  const std::string text = trimmed(r.Value.Text);
  auto read = model::ReadTyped(text);
  // Only the comma fault keeps the reader's own message. Other faults leave v empty, so that each
  // field can answer with its own hint.
  if (!read && read.error().Fault == model::TypedFault::kCommas) return Unexpected(MsgError(read.error().Text));
  // Two levels of empty: the outer one means the text could not be read, the inner one that it was
  // read as no value. Price and IR accept the second as clearing the cell; the weights refuse
  // both.
  const std::optional<Number> v = read ? std::optional<Number>(*read) : std::nullopt;
  const std::string n = std::to_string(r.N);
  if (r.Field == "batch" || r.Field == "bag") {
    const std::string label = r.Field == "batch" ? "Batch Weight" : "Bag Weight";
    if (!v || !*v || **v <= 0) return Unexpected(MsgError(printf1("Type a weight above zero (Kg) for %s.", label)));
    // The range message gets the first word of the label, so "Batch Weight" is passed as "Batch".
    if (auto out = model::OutOfRange(model::Range::kWeight, **v, label.substr(0, label.find(' '))))
      return Unexpected(MsgError(*out));
    (r.Field == "batch" ? model::Own(d).CompBatch : model::Own(d).CompBag) = **v;
    if (Status s = save(app); !s) return Unexpected(s.error());
    return printf1("%s is now %s Kg.", label, text);
  }
  // Only "price" and "ir" go past this point, and both need a valid place.
  if (r.Field != "price" && r.Field != "ir") return Unexpected(MsgError("This cell cannot be typed."));
  CompRation* p = place(app, r.N);
  if (!p) return Unexpected(MsgError(std::string(kUnknown)));
  if (r.Field == "price") {
    if (!v || (*v && **v < 0))
      return Unexpected(MsgError(printf1("Type the price of Ration %d as a number (or leave it empty).", n)));
    // Clearing the price skips the range check, as there is no number to test.
    if (*v)
      if (auto out = model::OutOfRange(model::Range::kRate, **v)) return Unexpected(MsgError(*out));
    p->Price = *v;
    return *v ? printf1("Price of Ration %d is now %s.", n, text) : printf1("Price of Ration %d cleared.", n);
  }
  // The sign is tested before the cast, since a negative Index would become a large unsigned
  // number. The bound on Codes also covers IR, which has the same length.
  if (r.Index < 0 || static_cast<std::size_t>(r.Index) >= p->Codes.size())
    return Unexpected(MsgError(printf1("This ingredient is not in Ration %d.", n)));
  if (!v || (*v && (**v < 0 || **v > 100)))
    return Unexpected(MsgError("Type an IR % from 0 to 100 (or leave it empty)."));
  const auto i = static_cast<std::size_t>(r.Index);
  // The row stays even when its IR is cleared, so the Index of the other rows does not shift. Each
  // IR is limited to 100 by itself; their sum is not checked.
  p->IR[i] = *v;
  const std::string name = ingName(d, p->Codes[i]);
  return *v ? printf1("IR %% of %s in Ration %d is now %s.", name, n, text)
            : printf1("IR %% of %s in Ration %d cleared.", name, n);
}

// Sends back the full view because one value can alter totals, margin, nutrient values and even
// the order of the ingredients. A refused value returns the error and no view.
Result<CompView> apiCompEdit(App& app, const EditRequest& r) {
  auto status = edit(app, r);
  if (!status) return Unexpected(status.error());
  CompView v = compView(app);
  v.Status = *status;
  return v;
}

// ---- nutrients ----

Choices choices(model::Data& d) {
  const model::PlantSettings& own = model::Own(d);
  Choices out;
  for (std::int64_t code : model::NutrientOrder(d))
    if (const model::Nutrient* n = model::NamedNutrient(d, code))
      out.All.push_back({code, trimmed(n->Name), std::ranges::find(own.CompNuts, code) != own.CompNuts.end()});
  for (std::int64_t code : own.CompNuts)
    if (const model::Nutrient* n = model::NamedNutrient(d, code)) out.Chosen.push_back({code, trimmed(n->Name), true});
  return out;
}

Result<Choices> apiCompNutrients(App& app) { return choices(*app.d); }

Result<Choices> apiCompNutrientsSet(App& app, const NutRequest& r) {
  model::Data& d = *app.d;
  model::PlantSettings& own = model::Own(d);
  if (r.On) {
    // Refusing a repeat keeps a nutrient from getting two lines in the view.
    if (std::ranges::find(own.CompNuts, r.Code) != own.CompNuts.end())
      return Unexpected(MsgError("This Nutrient is Already Selected"));
    if (!model::NamedNutrient(d, r.Code)) return Unexpected(MsgError("Please select a nutrient"));
    own.CompNuts.push_back(r.Code);
  } else {
    // Removing a code that is not in the list changes nothing and is not an error.
    std::erase(own.CompNuts, r.Code);
  }
  own.CompNuts.Create();
  if (Status s = save(app); !s) return Unexpected(s.error());
  return choices(d);
}

}  // namespace

// Output GST for a price under the current plant's settings. apiCompLoad subtracts it and
// placeView adds it, so both must go through this function: with price and settings unchanged, the
// view then gives back the overhead in the file.
double compOutputGST(const model::Data& d, const CompRation& r, double price) {
  formula::Work w;
  w.Market = price;
  // Without a slot, or with no model in it, w keeps its default cost settings.
  if (const model::Model* m = r.Slot > 0 ? model::ModelOf(d, d.CurrentPlant, r.Slot) : nullptr) w.Cost = m->Cost;
  const model::Plant* p = model::PlantOf(d, d.CurrentPlant);
  // A plant without settings of its own is worked out with default GST settings.
  return formula::OutputGST(w, p && p->Own ? p->Own->GST : model::GSTSettings{});
}

// Every handler here uses app.d without testing it, so a new route in this list needs Need::kData
// as well.
std::vector<Route> ComparisonRoutes() {
  return {
      Post("/api/comparison/start", apiCompStart, Need::kData),
      Get("/api/comparison", apiCompSetup, Need::kData),
      Post("/api/comparison/unload", apiCompUnload, Need::kData),
      Post("/api/comparison/load", apiCompLoad, Need::kData),
      Get("/api/comparison/view", apiCompView, Need::kData),
      Post("/api/comparison/edit", apiCompEdit, Need::kData),
      Get("/api/comparison/nutrients", apiCompNutrients, Need::kData),
      Post("/api/comparison/nutrients", apiCompNutrientsSet, Need::kData),
  };
}

}  // namespace zarn::server
