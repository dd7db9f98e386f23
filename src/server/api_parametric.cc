// The parametric screen: the set-up lists of the open formulation, and runs
// of the engine on copies of it answered as one table of steps.
#include "server/api_parametric.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "formula/parametric.h"
#include "model/model.h"
#include "model/nutrient_order.h"
#include "model/text.h"
#include "model/typed.h"
#include "server/api_formulation.h"
#include "server/api_session.h"

namespace zarn::server {

// The remembered request travels back to the screen; its records are not
// this module's own, so their field lists stand outside it.
template <class F>
void Fields(const formula::Param& r, F&& f, Wire) {
  f("kind", r.Kind, kAlways);
  f("code", r.Code, kAlways);
  f("bound", r.Bound, kAlways);
  f("start", r.Start, kAlways);
  f("step", r.Step, kAlways);
}
template <class F>
void Fields(const formula::Cand& r, F&& f, Wire) {
  f("code", r.Code, kAlways);
  f("rate", r.Rate, kAlways);
  f("min", r.Min, kAlways);
  f("max", r.Max, kAlways);
}
template <class F>
void Fields(const ParamRequest& r, F&& f, Wire) {
  f("mode", r.Mode, kAlways);
  f("params", r.Params, kAlways);
  f("cands", r.Cands, kOmitEmpty);
}

namespace {

using formula::Work;
using model::Number;

constexpr int kCandMax = static_cast<int>(formula::kMaxCands);

// ---- requests ----

// A parameter as typed: the start and step come as text or numbers.
struct ParamIn {
  std::string Kind, Bound;
  std::int64_t Code = 0;
  TextOrNumber Start, Step;
};

struct CandIn {
  std::int64_t Code = 0;
  TextOrNumber Rate, Min, Max;
};

struct RunRequest {
  std::string Mode;
  std::vector<ParamIn> Params;
  std::vector<CandIn> Cands;
};

// ---- views ----

// A row of the set-up lists.
struct ItemView {
  std::int64_t Code = 0;
  std::string Name, Unit;
  Number Min, Max, Rate, IR, ListRate;
};

struct ModelView {
  std::string Name, Plant, Profile, PriceList;
  Number Batch, Bag;
  std::int64_t Ings = 0, Nuts = 0;
  std::string Currency, Date;
  std::int64_t Ratios = 0;
  std::string Model, Code;  // the formula model, when the plant has it
  std::optional<double> Cost;
  std::optional<bool> Formulated;
};

struct SetupView {
  std::vector<ItemView> Ings, Nuts, All;
  Number Cost;
  ModelView Model;
  std::int64_t CandMax = kCandMax;
  std::string Name;
  ContextView Context;
  std::string Currency;
  std::int64_t Steps = formula::kSteps;
  std::optional<ParamRequest> Last;
  bool Solved = false;
};

// A parameter of a run as the result shows it.
struct ParamView {
  std::string Kind;
  std::int64_t Code = 0;
  std::string Bound, Label, Unit;
  double Start = 0, Step = 0, Stop = 0;
  Number Current;
};

// A candidate of a comparison as the result shows it.
struct CandView {
  std::string Kind = "cand";
  std::int64_t Code = 0;
  std::string Label;
  Number Rate, Min, Max;
  bool InFormula = false;
  Number ListRate;
};

struct StepView {
  std::vector<Number> Values;
  bool Feasible = false;
  std::vector<formula::Violation> Violations;
  Json IR, Nut;  // code -> value
  double Material = 0, Total = 0;
};

struct RowView {
  std::int64_t Code = 0;
  std::string Name, Unit;
  bool Used = false;
  double Peak = 0;  // not sent
};

struct ResultView {
  std::string Mode;
  std::vector<Json> Params;
  std::vector<StepView> Steps;
  std::optional<StepView> Base;
  std::vector<RowView> Ings, Nuts;
  ModelView Model;
  std::string Currency;
  Number Bag, Batch;
  std::string Date;
  double Seconds = 0;
  Number Rounding;
};

// ---- the wire ----

template <class F>
void Fields(ParamIn& r, F&& f, Wire) {
  f("kind", r.Kind, kAlways);
  f("code", r.Code, kAlways);
  f("bound", r.Bound, kAlways);
  f("start", r.Start, kAlways);
  f("step", r.Step, kAlways);
}
template <class F>
void Fields(CandIn& r, F&& f, Wire) {
  f("code", r.Code, kAlways);
  f("rate", r.Rate, kAlways);
  f("min", r.Min, kAlways);
  f("max", r.Max, kAlways);
}
template <class F>
void Fields(RunRequest& r, F&& f, Wire) {
  f("mode", r.Mode, kAlways);
  f("params", r.Params, kAlways);
  f("cands", r.Cands, kAlways);
}

template <class F>
void Fields(const ItemView& r, F&& f, Wire) {
  f("code", r.Code, kAlways);
  f("name", r.Name, kAlways);
  f("unit", r.Unit, kOmitEmpty);
  f("min", r.Min, kAlways);
  f("max", r.Max, kAlways);
  f("rate", r.Rate, kOmitEmpty);
  f("ir", r.IR, kOmitEmpty);
  f("listRate", r.ListRate, kOmitEmpty);
}
template <class F>
void Fields(const ModelView& r, F&& f, Wire) {
  f("name", r.Name, kAlways);
  f("plant", r.Plant, kAlways);
  f("profile", r.Profile, kAlways);
  f("priceList", r.PriceList, kAlways);
  f("batch", r.Batch, kAlways);
  f("bag", r.Bag, kAlways);
  f("ings", r.Ings, kAlways);
  f("nuts", r.Nuts, kAlways);
  f("currency", r.Currency, kAlways);
  f("date", r.Date, kAlways);
  f("ratios", r.Ratios, kAlways);
  f("model", r.Model, kOmitEmpty);
  f("code", r.Code, kOmitEmpty);
  f("cost", r.Cost, kOmitEmpty);
  f("formulated", r.Formulated, kOmitEmpty);
}
template <class F>
void Fields(const SetupView& r, F&& f, Wire) {
  f("ings", r.Ings, kAlways);
  f("nuts", r.Nuts, kAlways);
  f("all", r.All, kAlways);
  f("cost", r.Cost, kAlways);
  f("model", r.Model, kAlways);
  f("candMax", r.CandMax, kAlways);
  f("name", r.Name, kAlways);
  f("context", r.Context, kAlways);
  f("currency", r.Currency, kAlways);
  f("steps", r.Steps, kAlways);
  f("last", r.Last, kAlways);
  f("solved", r.Solved, kAlways);
}
template <class F>
void Fields(const ParamView& r, F&& f, Wire) {
  f("kind", r.Kind, kAlways);
  f("code", r.Code, kAlways);
  f("bound", r.Bound, kAlways);
  f("label", r.Label, kAlways);
  f("unit", r.Unit, kAlways);
  f("start", r.Start, kAlways);
  f("step", r.Step, kAlways);
  f("stop", r.Stop, kAlways);
  f("current", r.Current, kAlways);
}
template <class F>
void Fields(const CandView& r, F&& f, Wire) {
  f("kind", r.Kind, kAlways);
  f("code", r.Code, kAlways);
  f("label", r.Label, kAlways);
  f("rate", r.Rate, kAlways);
  f("min", r.Min, kAlways);
  f("max", r.Max, kAlways);
  f("inFormula", r.InFormula, kAlways);
  f("listRate", r.ListRate, kAlways);
}
template <class F>
void Fields(const StepView& r, F&& f, Wire) {
  f("values", r.Values, kAlways);
  f("feasible", r.Feasible, kAlways);
  f("violations", r.Violations, kOmitEmpty);
  f("ir", r.IR, kAlways);
  f("nut", r.Nut, kAlways);
  f("material", r.Material, kAlways);
  f("total", r.Total, kAlways);
}
template <class F>
void Fields(const RowView& r, F&& f, Wire) {
  f("code", r.Code, kAlways);
  f("name", r.Name, kAlways);
  f("unit", r.Unit, kOmitEmpty);
  f("used", r.Used, kOmitEmpty);
}
template <class F>
void Fields(const ResultView& r, F&& f, Wire) {
  f("mode", r.Mode, kAlways);
  f("params", r.Params, kAlways);
  f("steps", r.Steps, kAlways);
  f("base", r.Base, kAlways);
  f("ings", r.Ings, kAlways);
  f("nuts", r.Nuts, kAlways);
  f("model", r.Model, kAlways);
  f("currency", r.Currency, kAlways);
  f("bag", r.Bag, kAlways);
  f("batch", r.Batch, kAlways);
  f("date", r.Date, kAlways);
  f("seconds", r.Seconds, kAlways);
  f("rounding", r.Rounding, kAlways);
}

// ---- small operations ----

std::string trimmed(std::string_view s) { return std::string(model::Trim(s)); }

std::string nutUnit(const model::Data& d, std::int64_t code) {
  const model::Nutrient* n = model::NamedNutrient(d, code);
  return n ? trimmed(n->Unit) : std::string();
}

bool solvedOrLoaded(const Work& w) { return w.Solved || w.Loaded; }

// The work's nutrients in the nutrient display order.
std::vector<formula::Nut> paramNuts(model::Data& d, const Work& w) {
  std::vector<formula::Nut> nuts = w.Nuts;
  model::SortByNutrientOrder(d, nuts, [](const formula::Nut& n) { return n.Code; });
  return nuts;
}

ModelView paramModel(model::Data& d, const Work& w) {
  ModelView v{.Name = w.Name,
              .Plant = w.PlantName,
              .Profile = activeProfileName(d),
              .PriceList = model::ListName(d),
              .Batch = w.Batch,
              .Bag = w.Bag,
              .Ings = static_cast<std::int64_t>(w.Ings.size()),
              .Nuts = static_cast<std::int64_t>(w.Nuts.size()),
              .Currency = currencyOf(d).Symbol,
              .Date = w.Date};
  for (const model::Ratio& r : w.Ratios)
    if (r.Use) ++v.Ratios;
  if (const model::Model* m = model::ModelOf(d, d.CurrentPlant, w.Model)) {
    v.Model = trimmed(m->Name);
    v.Code = trimmed(m->Code);
  }
  if (solvedOrLoaded(w)) {
    v.Cost = formula::materialCost(w);
    const double total = formula::irTotal(w);
    v.Formulated = total >= 99.95 && total <= 100.15;
  }
  return v;
}

// A typed start or step; a text that is not a number becomes a value that the
// engine refuses with its own words. Commas that read two ways are refused.
Result<double> typedReal(const TextOrNumber& t) {
  auto v = model::ReadTyped(t.Text);
  if (!v && v.error().Fault == model::TypedFault::kCommas) return Unexpected(MsgError(v.error().Text));
  if (!v || !*v) return std::numeric_limits<double>::quiet_NaN();
  return **v;
}

Json codeMap(const model::Dict<double>& values) {
  Json out = Json::object();
  for (const auto& [code, v] : values) out[std::to_string(code)] = v;
  return out;
}

StepView stepView(formula::ParamStep s) {
  return StepView{.Values = std::move(s.Values),
                  .Feasible = s.Feasible,
                  .Violations = std::move(s.Violations),
                  .IR = codeMap(s.IR),
                  .Nut = codeMap(s.Nut),
                  .Material = s.Material,
                  .Total = s.Total};
}

double seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The rows, steps and figures that every run answers.
ResultView resultOf(App& app, const std::string& mode, std::vector<formula::ParamStep> steps,
                    std::optional<formula::ParamStep> base, const std::vector<formula::Cand>& cands) {
  model::Data& d = *app.d;
  const Work& w = *app.work;
  ResultView out{.Mode = mode,
                 .Model = paramModel(d, w),
                 .Currency = currencyOf(d).Symbol,
                 .Bag = w.Bag,
                 .Batch = w.Batch,
                 .Date = formula::DateStamp(),
                 .Rounding = d.Settings.Rounding};
  std::vector<std::int64_t> codes;
  for (const formula::Ing& g : w.Ings) codes.push_back(g.Code);
  for (const formula::Cand& c : cands)
    if (std::find(codes.begin(), codes.end(), c.Code) == codes.end()) codes.push_back(c.Code);
  for (std::int64_t code : codes) {
    double peak = 0;
    for (const formula::ParamStep& s : steps)
      if (auto it = s.IR.find(code); it != s.IR.end()) peak = std::max(peak, it->second);
    if (base)
      if (auto it = base->IR.find(code); it != base->IR.end()) peak = std::max(peak, it->second);
    out.Ings.push_back(RowView{.Code = code, .Name = ingName(d, code), .Used = peak > 5e-7, .Peak = peak});
  }
  std::stable_sort(out.Ings.begin(), out.Ings.end(),
                   [](const RowView& a, const RowView& b) { return a.Peak > b.Peak; });
  for (const formula::Nut& n : paramNuts(d, w))
    out.Nuts.push_back(
        RowView{.Code = n.Code, .Name = formula::nutName(d, n.Code), .Unit = nutUnit(d, n.Code), .Used = true});
  for (formula::ParamStep& s : steps) out.Steps.push_back(stepView(std::move(s)));
  if (base) out.Base = stepView(std::move(*base));
  return out;
}

Result<formula::Cand> candOf(const model::Data& d, const CandIn& in, std::size_t k) {
  formula::Cand c{.Code = in.Code};
  const TextOrNumber* texts[] = {&in.Rate, &in.Min, &in.Max};
  Number* values[] = {&c.Rate, &c.Min, &c.Max};
  for (std::size_t i = 0; i < 3; ++i) {
    auto v = model::ReadTyped(texts[i]->Text);
    if (!v && v.error().Fault == model::TypedFault::kCommas) return Unexpected(MsgError(v.error().Text));
    if (!v) {
      std::string who = ingName(d, in.Code);
      if (who.empty()) who = "Ingredient " + std::to_string(k + 1);
      return Unexpected(MsgError(who + ": \"" + trimmed(texts[i]->Text) +
                                 "\" is not a number. Please enter the Rate / Kg, Minimum and Maximum as numbers."));
    }
    if (*v)
      if (auto out = model::OutOfRange(i == 0 ? model::Range::kRate : model::Range::kLimit, **v))
        return Unexpected(MsgError(*out));
    *values[i] = *v;
  }
  return c;
}

// ---- handlers ----

Result<SetupView> setup(App& app) {
  model::Data& d = *app.d;
  const Work& w = *app.work;
  if (w.Ings.empty()) return Unexpected(MsgError("Please select ingredients first"));
  SetupView out{.Model = paramModel(d, w),
                .Name = w.Name,
                .Context = {w.PlantName, activeProfileName(d), model::ListName(d)},
                .Currency = currencyOf(d).Symbol,
                .Last = app.lastParam,
                .Solved = solvedOrLoaded(w)};
  auto itemOf = [&](const formula::Ing& g) {
    return ItemView{.Code = g.Code, .Name = ingName(d, g.Code), .Min = g.Min, .Max = g.Max, .Rate = g.Rate, .IR = g.IR};
  };
  for (const formula::Ing& g : w.Ings) out.Ings.push_back(itemOf(g));
  std::stable_sort(out.Ings.begin(), out.Ings.end(),
                   [](const ItemView& a, const ItemView& b) { return a.Code < b.Code; });
  for (const formula::Nut& n : paramNuts(d, w))
    out.Nuts.push_back(ItemView{
        .Code = n.Code, .Name = formula::nutName(d, n.Code), .Unit = nutUnit(d, n.Code), .Min = n.Min, .Max = n.Max});
  for (std::size_t k = 0; k < d.Ingredients.size(); ++k) {
    const auto code = static_cast<std::int64_t>(k + 1);
    if (model::Blank(d.Ingredients[k].Name)) continue;
    const Number list = model::RatePerKg(d, code);
    auto in = std::find_if(w.Ings.begin(), w.Ings.end(), [code](const formula::Ing& g) { return g.Code == code; });
    ItemView item = in != w.Ings.end() ? itemOf(*in) : ItemView{.Code = code, .Name = ingName(d, code), .Rate = list};
    item.ListRate = list;
    out.All.push_back(std::move(item));
  }
  if (solvedOrLoaded(w)) out.Cost = formula::materialCost(w);
  return out;
}

Result<ResultView> evaluation(App& app, const RunRequest& r, std::chrono::steady_clock::time_point start) {
  model::Data& d = *app.d;
  const Work& w = *app.work;
  // Too many is refused before any of them is read, with the engine's words.
  if (r.Cands.size() > formula::kMaxCands)
    return Unexpected(formula::CandCheck(d, std::vector<formula::Cand>(r.Cands.size())).error());
  std::vector<formula::Cand> cands;
  for (std::size_t k = 0; k < r.Cands.size(); ++k) {
    auto c = candOf(d, r.Cands[k], k);
    if (!c) return Unexpected(c.error());
    cands.push_back(*c);
  }
  auto steps = formula::Evaluate(d, w, cands);
  if (!steps) return Unexpected(MsgError(steps.error().Text));
  app.lastParam = ParamRequest{.Mode = r.Mode, .Cands = cands};
  std::optional<formula::ParamStep> base;
  if (solvedOrLoaded(w)) base = formula::ParamBase(d, w, {});
  ResultView out = resultOf(app, r.Mode, std::move(*steps), std::move(base), cands);
  for (const formula::Cand& c : cands) {
    const bool in = std::any_of(w.Ings.begin(), w.Ings.end(), [&](const formula::Ing& g) { return g.Code == c.Code; });
    out.Params.push_back(ToJson(CandView{.Code = c.Code,
                                         .Label = ingName(d, c.Code),
                                         .Rate = c.Rate,
                                         .Min = c.Min,
                                         .Max = c.Max,
                                         .InFormula = in,
                                         .ListRate = model::RatePerKg(d, c.Code)}));
  }
  out.Seconds = seconds(start);
  return out;
}

Result<ResultView> run(App& app, const RunRequest& r) {
  const auto start = std::chrono::steady_clock::now();
  if (r.Mode == "evaluation") return evaluation(app, r, start);
  if (r.Mode == "single" && r.Params.size() != 1) return Unexpected(MsgError("Please select the parameter"));
  if (r.Mode == "multiple" && (r.Params.size() < 2 || r.Params.size() > 3))
    return Unexpected(
        MsgError("Multiple Parametric Analysis needs two or three parameters.\nPlease fill Parameter 1 and Parameter 2 "
                 "(and Parameter 3 if you need it)."));
  if (r.Mode != "single" && r.Mode != "multiple")
    return Unexpected(MsgError("Please select Single or Multiple Parametric Analysis"));
  model::Data& d = *app.d;
  const Work& w = *app.work;
  std::vector<formula::Param> params;
  for (const ParamIn& p : r.Params) {
    auto first = typedReal(p.Start);
    if (!first) return Unexpected(first.error());
    auto step = typedReal(p.Step);
    if (!step) return Unexpected(step.error());
    params.push_back(formula::Param{.Kind = p.Kind, .Code = p.Code, .Bound = p.Bound, .Start = *first, .Step = *step});
  }
  auto steps = formula::Parametric(d, w, params);
  if (!steps) return Unexpected(MsgError(steps.error().Text));
  app.lastParam = ParamRequest{.Mode = r.Mode, .Params = params};
  std::optional<formula::ParamStep> base;
  if (solvedOrLoaded(w)) base = formula::ParamBase(d, w, params);
  ResultView out = resultOf(app, r.Mode, std::move(*steps), std::move(base), {});
  for (const formula::Param& p : params)
    out.Params.push_back(ToJson(ParamView{.Kind = p.Kind,
                                          .Code = p.Code,
                                          .Bound = p.Bound,
                                          .Label = formula::Label(d, p),
                                          .Unit = p.Kind == "nut" ? nutUnit(d, p.Code) : std::string(),
                                          .Start = p.Start,
                                          .Step = p.Step,
                                          .Stop = formula::roundTo(10, p.Start + 4 * p.Step),
                                          .Current = formula::Current(w, p)}));
  out.Seconds = seconds(start);
  return out;
}

}  // namespace

std::vector<Route> ParametricRoutes() {
  return {
      Get("/api/parametric", setup, Need::kWork),
      Post("/api/parametric/run", run, Need::kWork),
  };
}

}  // namespace zarn::server
