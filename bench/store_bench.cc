// The Feed Store lists come from file names only: a folder of 5,000
// workbooks (rations of 12 formula models of 3 plants and analyses), listed
// and filtered as the store screen does on every change of a filter.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "store/feed_store.h"

namespace {

namespace fs = std::filesystem;

const fs::path& folder() {
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / "zarn-store-bench";
    fs::remove_all(d);
    fs::create_directories(d);
    for (int i = 0; i < 5000; ++i) {
      const int plant = 1 + i % 3, month = 1 + i % 12;
      const std::string date = std::to_string(1 + i % 28) + "-" + (month < 10 ? "0" : "") + std::to_string(month) +
                               "-" + std::to_string(2020 + i % 6) + " 10-00-00 AM";
      const std::string tag =
          i % 4 == 0 ? "P" + std::to_string(plant) : "P" + std::to_string(plant) + "R" + std::to_string(1 + i % 12);
      std::ofstream(d / fs::u8path("Feed " + std::to_string(i) + "\xc2\xbbtrial " + std::to_string(i % 50) +
                                   "\xc2\xbb" + date + "\xc2\xbb" + tag + ".xlsx"));
    }
    return d;
  }();
  return dir;
}

void BM_RationList(benchmark::State& state) {
  const std::string dir = folder().string();
  for (auto _ : state) {
    auto rows = zarn::store::rationRows(
        zarn::store::storeListing(dir), 1, [](std::int64_t slot) { return slot != 3; }, "trial 1");
    benchmark::DoNotOptimize(rows);
  }
}
BENCHMARK(BM_RationList)->Unit(benchmark::kMillisecond);

void BM_AnalysisList(benchmark::State& state) {
  const std::string dir = folder().string();
  for (auto _ : state) {
    auto rows = zarn::store::analysisRows(zarn::store::storeListing(dir), 2, "Mar", "2024", "");
    benchmark::DoNotOptimize(rows);
  }
}
BENCHMARK(BM_AnalysisList)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
