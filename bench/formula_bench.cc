// Speed of the formulation engine on the starter data: Formulate of each
// model, FindSolutions on an infeasible model with all 200 ingredient slots
// of the database filled (every lever and 30 database candidates tried in
// every context), a parametric run of five formulations, Formulate All of a
// multiblend of ten models, and fifty parametric steps.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "formula/analysis.h"
#include "formula/leastcost.h"
#include "formula/parametric.h"
#include "formula/solutions.h"
#include "model/format.h"
#include "model/prices.h"
#include "model/text.h"

namespace zarn::formula {
namespace {

model::Data Starter() {
  std::ifstream in(ZARN_SOURCE_DIR "/data/starter.json", std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  auto d = model::Unmarshal(s.str());
  if (!d) {
    std::fprintf(stderr, "starter data: %s\n", d.error().Text.c_str());
    std::exit(1);
  }
  return std::move(*d);
}

constexpr std::int64_t kCP = 6;

// The starter data with every free ingredient slot named, each a richer copy
// of a named ingredient with its own price.
model::Data Full() {
  model::Data d = Starter();
  std::vector<std::int64_t> named;
  for (std::size_t k = 0; k < d.Ingredients.size(); ++k) {
    if (!model::Blank(d.Ingredients[k].Name)) named.push_back(static_cast<std::int64_t>(k + 1));
  }
  model::Matrix& values = d.Profiles[static_cast<std::size_t>(d.ActiveProfile - 1)].Values;
  model::PriceList& list = *const_cast<model::PriceList*>(model::ListInUse(d));
  for (std::size_t k = 0; k < d.Ingredients.size(); ++k) {
    if (!model::Blank(d.Ingredients[k].Name)) continue;
    const auto code = static_cast<std::int64_t>(k + 1);
    const std::int64_t from = named[k % named.size()];
    d.Ingredients[k].Name = "Filler " + std::to_string(code);
    const double scale = 1 + static_cast<double>(k % 7) * 0.15;
    auto row = values.find(from);
    if (row != values.end()) {
      model::Dict<double> copy = row->second;
      for (auto& [nut, v] : copy) v *= scale;
      values[code] = std::move(copy);
    }
    list.Prices[code] = 50 + static_cast<double>(k % 13) * 7;
  }
  return d;
}

void BM_Formulate(benchmark::State& state) {
  const model::Data d = Starter();
  auto w = New(d, state.range(0));
  if (!w) {
    state.SkipWithError(w.error().Text.c_str());
    return;
  }
  for (auto _ : state) {
    Work c = *w;
    auto o = Formulate(d, c);
    if (!o || !o->Feasible) state.SkipWithError("not formulated");
    benchmark::DoNotOptimize(c.Ings.data());
  }
  state.counters["ingredients"] = static_cast<double>(w->Ings.size());
  state.counters["nutrients"] = static_cast<double>(w->Nuts.size());
}
BENCHMARK(BM_Formulate)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

void BM_FindSolutions(benchmark::State& state) {
  const model::Data d = Full();
  Work w = *New(d, 1);
  // Crude protein out of reach: every richer ingredient and 30 database
  // ingredients are tried, with the other missed limits set aside in turn.
  for (Nut& n : w.Nuts) {
    if (n.Code == kCP) n.Min = 40;
  }
  auto o = Formulate(d, w);
  if (!o || o->Feasible) {
    state.SkipWithError("the model must be infeasible");
    return;
  }
  Solutions last;
  for (auto _ : state) {
    auto s = FindSolutions(d, w, kCP, "min");
    if (!s) {
      state.SkipWithError(s.error().Text.c_str());
      return;
    }
    last = std::move(*s);
  }
  state.counters["sources"] = static_cast<double>(last.Sources.size());
  state.counters["database"] = static_cast<double>(last.Database.size());
  state.counters["others"] = static_cast<double>(last.Others.size());
  state.counters["tied"] = static_cast<double>(last.Tied.size());
}
BENCHMARK(BM_FindSolutions)->Unit(benchmark::kMillisecond);

void BM_Parametric(benchmark::State& state) {
  const model::Data d = Starter();
  const Work w = *New(d, 1);
  const std::vector<Param> params{{"nut", kCP, "min", 20, 0.5}, {"rate", w.Ings[0].Code, "", 50, 5}};
  for (auto _ : state) {
    auto steps = Parametric(d, w, params);
    if (!steps) {
      state.SkipWithError(steps.error().Text.c_str());
      return;
    }
    benchmark::DoNotOptimize(steps->data());
  }
}
BENCHMARK(BM_Parametric)->Unit(benchmark::kMillisecond);

// Formulate All of a multiblend of ten formula models: the starter's three
// models copied into slots 4 to 10, each copy with its own protein minimum,
// formulated one after another and sorted as the screen sorts them.
void BM_MultiblendAll(benchmark::State& state) {
  model::Data d = Starter();
  model::Plant& plant = d.Plants[static_cast<std::size_t>(d.CurrentPlant - 1)];
  const std::size_t base = plant.Models.size();
  for (std::int64_t slot = static_cast<std::int64_t>(base) + 1; slot <= 10; ++slot) {
    model::Model m = plant.Models[static_cast<std::size_t>(slot - 1) % base];
    m.Slot = slot;
    m.Name += " " + std::to_string(slot);
    m.NutLimits[kCP].Min = 18 + static_cast<double>(slot % 5);
    plant.Models.push_back(std::move(m));
  }
  std::vector<Work> works;
  for (std::int64_t slot = 1; slot <= 10; ++slot) {
    auto w = New(d, slot);
    if (!w) {
      state.SkipWithError(w.error().Text.c_str());
      return;
    }
    works.push_back(std::move(*w));
  }
  for (auto _ : state) {
    for (const Work& w : works) {
      Work c = clone(w);
      auto o = Formulate(d, c);
      if (!o) state.SkipWithError(o.error().Text.c_str());
      SortRows(d, c, d.Settings.FormSort);
      benchmark::DoNotOptimize(c.Ings.data());
    }
  }
  state.counters["formulas"] = static_cast<double>(works.size());
}
BENCHMARK(BM_MultiblendAll)->Unit(benchmark::kMillisecond);

// Fifty parametric steps: ten single runs of five steps each (a run always
// has five), over nutrient minimums, ingredient maximums and rates.
void BM_Parametric50Steps(benchmark::State& state) {
  const model::Data d = Starter();
  const Work w = *New(d, 1);
  std::vector<Param> runs;
  for (int k = 0; k < 10; ++k) {
    if (k % 3 == 0) runs.push_back({"nut", kCP, "min", 19 + 0.1 * k, 0.25});
    if (k % 3 == 1) runs.push_back({"rate", w.Ings[static_cast<std::size_t>(k) % w.Ings.size()].Code, "", 40, 5});
    if (k % 3 == 2) runs.push_back({"ing", w.Ings[0].Code, "max", 70 - k, -2});
  }
  std::size_t steps = 0;
  for (auto _ : state) {
    steps = 0;
    for (const Param& p : runs) {
      auto r = Parametric(d, w, {p});
      if (!r) {
        state.SkipWithError(r.error().Text.c_str());
        return;
      }
      steps += r->size();
      benchmark::DoNotOptimize(r->data());
    }
  }
  state.counters["steps"] = static_cast<double>(steps);
}
BENCHMARK(BM_Parametric50Steps)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zarn::formula

BENCHMARK_MAIN();
