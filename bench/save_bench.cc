// The cost of save on the large data file (large_data.h): when nothing
// changed (the data is encoded and hashed, nothing is written) and when one
// value changed (encoded, written to a temporary file, flushed and renamed).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <mutex>

#include "base/crypto.h"
#include "base/path.h"
#include "large_data.h"
#include "server/app.h"
#include "server/persist.h"

namespace zarn::server {
namespace {

namespace fs = std::filesystem;

struct Fixture {
  fs::path dir;
  std::unique_ptr<App> app;

  Fixture() {
    dir = fs::temp_directory_path() / ("zarn-save-bench-" + RandomHex(4).value_or("x"));
    fs::create_directories(dir / "ZARN DATA");
    Options o;
    o.DataPath = Utf8(dir / "ZARN DATA" / "ZARN Data.zarn");
    o.watch = true;
    app = std::move(*NewWith(std::move(o)));
    app->d = std::make_unique<model::Data>(model::Large());
    setFolders(*app);
    (void)save(*app);
  }
  ~Fixture() {
    app.reset();
    fs::remove_all(dir);
  }
};

void BM_SaveUnchanged(benchmark::State& state) {
  Fixture f;
  std::lock_guard lock(f.app->mu);
  for (auto _ : state) {
    if (!save(*f.app)) state.SkipWithError("save failed");
  }
  state.counters["MB"] = static_cast<double>(f.app->sig.size) / 1e6;
}
BENCHMARK(BM_SaveUnchanged)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SaveOneValueChanged(benchmark::State& state) {
  Fixture f;
  std::lock_guard lock(f.app->mu);
  long n = 0;
  for (auto _ : state) {
    f.app->d->Settings.RegisteredName = "Benchmark Feeds " + std::to_string(++n);
    if (!save(*f.app)) state.SkipWithError("save failed");
  }
  state.counters["MB"] = static_cast<double>(f.app->sig.size) / 1e6;
}
BENCHMARK(BM_SaveOneValueChanged)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace zarn::server

BENCHMARK_MAIN();
