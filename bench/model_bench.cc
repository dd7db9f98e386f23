// Encoding and decoding speed of the large data file (large_data.h).
#include <benchmark/benchmark.h>

#include <string>

#include "large_data.h"
#include "model/model.h"

namespace zarn::model {
namespace {

void BM_Marshal(benchmark::State& state) {
  Data d = Large();
  std::size_t bytes = 0;
  for (auto _ : state) {
    Result<std::string> text = Marshal(d);
    if (!text) state.SkipWithError(text.error().Text.c_str());
    bytes = text->size();
    benchmark::DoNotOptimize(text->data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_Marshal)->Unit(benchmark::kMillisecond);

void BM_Unmarshal(benchmark::State& state) {
  Data d = Large();
  std::string text = *Marshal(d);
  for (auto _ : state) {
    Result<Data> back = Unmarshal(text);
    if (!back) state.SkipWithError(back.error().Text.c_str());
    benchmark::DoNotOptimize(back->Plants.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
}
BENCHMARK(BM_Unmarshal)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zarn::model

BENCHMARK_MAIN();
