// The multiblend and parametric endpoints as the screens call them, without
// the HTTP transport: Formulate All of a multiblend of ten formula models (the
// starter's three copied into slots 4 to 10), answered with the whole view;
// and fifty parametric steps (ten runs of five) on the open formulation.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "base/crypto.h"
#include "base/path.h"
#include "model/format.h"
#include "server/app.h"
#include "server/frame.h"

namespace zarn::server {
namespace {

namespace fs = std::filesystem;

struct Fixture {
  fs::path dir;
  std::unique_ptr<App> app;
  std::vector<Route> routes = routeTable();

  Fixture() {
    dir = fs::temp_directory_path() / ("zarn-multi-bench-" + RandomHex(4).value_or("x"));
    fs::create_directories(dir / "ZARN DATA");
    Options o;
    o.DataPath = Utf8(dir / "ZARN DATA" / "ZARN Data.zarn");
    app = std::move(*NewWith(std::move(o)));
    std::ifstream in(ZARN_SOURCE_DIR "/data/starter.json", std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    app->d = std::make_unique<model::Data>(std::move(*model::Unmarshal(s.str())));
    model::Plant& plant = app->d->Plants[static_cast<std::size_t>(app->d->CurrentPlant - 1)];
    const std::size_t base = plant.Models.size();
    for (std::int64_t slot = static_cast<std::int64_t>(base) + 1; slot <= 10; ++slot) {
      model::Model m = plant.Models[static_cast<std::size_t>(slot - 1) % base];
      m.Slot = slot;
      m.Name += " " + std::to_string(slot);
      m.NutLimits[6].Min = 18 + static_cast<double>(slot % 5);
      plant.Models.push_back(std::move(m));
    }
  }
  ~Fixture() {
    app.reset();
    fs::remove_all(dir);
  }

  // Runs the handler of a route; stops the program on a refusal.
  Json run(const std::string& method, const std::string& path, const std::string& body) {
    for (const Route& r : routes) {
      if (r.Method != method || r.Path != path) continue;
      Request req{.Method = method, .Path = path, .Body = body};
      auto out = r.Handler(*app, req);
      if (!out) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), out.error().Text.c_str());
        std::exit(1);
      }
      return *out;
    }
    std::fprintf(stderr, "no route %s\n", path.c_str());
    std::exit(1);
  }
};

void BM_MultiFormulateAll(benchmark::State& state) {
  Fixture f;
  f.run("POST", "/api/multi/open", R"({"slots":[1,2,3,4,5,6,7,8,9,10]})");
  std::size_t bytes = 0;
  for (auto _ : state) {
    Json out = f.run("POST", "/api/multi/formulate", R"({"all":true})");
    bytes = out.dump().size();
  }
  state.counters["formulas"] = static_cast<double>(f.app->multi->items.size());
  state.counters["answerKB"] = static_cast<double>(bytes) / 1e3;
}
BENCHMARK(BM_MultiFormulateAll)->Unit(benchmark::kMillisecond);

void BM_ParametricRuns50Steps(benchmark::State& state) {
  Fixture f;
  f.run("POST", "/api/formulation/new", R"({"slot":1})");
  f.run("POST", "/api/formulation/formulate", "{}");
  const std::string runs[] = {
      R"({"mode":"single","params":[{"kind":"nut","code":6,"bound":"min","start":"19","step":"0.25"}]})",
      R"({"mode":"single","params":[{"kind":"rate","code":1,"start":"40","step":"5"}]})",
      R"({"mode":"single","params":[{"kind":"ing","code":1,"bound":"max","start":"70","step":"-2"}]})",
      R"({"mode":"single","params":[{"kind":"nut","code":5,"bound":"min","start":"2800","step":"50"}]})",
      R"({"mode":"multiple","params":[{"kind":"nut","code":6,"bound":"min","start":"19","step":"0.2"},)"
      R"({"kind":"rate","code":10,"start":"90","step":"-4"}]})",
  };
  std::size_t steps = 0;
  for (auto _ : state) {
    steps = 0;
    for (int twice = 0; twice < 2; ++twice)
      for (const std::string& body : runs) steps += f.run("POST", "/api/parametric/run", body)["steps"].size();
  }
  state.counters["steps"] = static_cast<double>(steps);
}
BENCHMARK(BM_ParametricRuns50Steps)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zarn::server

BENCHMARK_MAIN();
