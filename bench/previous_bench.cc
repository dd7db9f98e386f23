// The import of a full-size workbook of the previous edition: 200
// ingredients × 97 nutrients in 5 profiles, 5 plants with 30 formula models
// each (ingredient and nutrient limits, ratios, costing, selections) and 5
// price lists each. Prints the time of one import and the peak memory of the
// process ("peak_MiB", where the system tells it).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "store/previous_edition.h"
#include "xlsx/book.h"

namespace {

namespace fs = std::filesystem;
using Cells = std::map<std::pair<std::int64_t, std::int64_t>, zarn::xlsx::BookValue>;

constexpr std::int64_t kDH = 112, kDZ = 130, kDU = 125, kCB = 80, kBC = 55;

void profileValues(Cells& c, int seed) {
  for (std::int64_t ing = 1; ing <= 200; ++ing)
    for (std::int64_t nut = 4; nut <= 100; ++nut) c[{ing + 6, nut}] = 0.01 * static_cast<double>((ing * nut + seed) % 997);
}

void priceLists(Cells& c, int seed) {
  for (int k = 0; k < 5; ++k) {
    c[{5, kDH + k}] = std::int64_t{k == 0};
    c[{6, kDH + k}] = "List " + std::to_string(k + 1);
    for (std::int64_t ing = 1; ing <= 200; ++ing) {
      c[{ing + 6, kDH + k}] = 20.0 + static_cast<double>((ing * 7 + k + seed) % 300);
      c[{ing + 6, kDZ + k}] = std::string("3/15/2023");
    }
  }
}

std::string workbook() {
  std::vector<zarn::xlsx::BookSheet> sheets;
  Cells main;
  for (int slot = 1; slot <= 5; ++slot) {
    main[{slot + 29, 2}] = "Plant " + std::to_string(slot);
    main[{slot + 29, 28}] = "Profile " + std::to_string(slot);
  }
  main[{30, 3}] = std::int64_t{1};
  main[{30, 29}] = std::int64_t{1};
  sheets.push_back({"Main", std::move(main), {}});
  for (int slot = 1; slot <= 5; ++slot) {
    const std::string n = slot == 1 ? "" : std::to_string(slot);
    Cells values;
    profileValues(values, slot);
    priceLists(values, slot);
    if (slot == 1) {
      for (std::int64_t ing = 1; ing <= 200; ++ing) values[{ing + 6, 2}] = "Ingredient " + std::to_string(ing);
      for (std::int64_t nut = 4; nut <= 100; ++nut) values[{6, nut}] = "Nutrient " + std::to_string(nut);
    }
    sheets.push_back({slot == 1 ? "Codes" : "CP" + n, std::move(values), {}});
    Cells fm, f, fi, sm;
    for (int i = 1; i <= 30; ++i) {
      const std::int64_t a = 2 * i + 1, b = 2 * i + 2;
      fm[{4, a}] = "Model " + std::to_string(i);
      fm[{3, a}] = 5000.0 + i;
      for (std::int64_t ing = 1; ing <= 100; ing += 3) {
        fm[{ing + 6, a}] = 1.0;
        fm[{ing + 6, b}] = 30.0;
      }
      for (int r = 0; r < 5; ++r) {
        fm[{110 + r, a}] = "Nutrient 7";
        fm[{110 + r, b}] = "Nutrient 8";
        fm[{126 + r, a}] = 2.0;
        fm[{126 + r, b}] = std::int64_t{1};
      }
      for (std::int64_t nut = 4; nut <= 100; ++nut) {
        f[{nut + 6, a}] = 0.5;
        f[{nut + 6, b}] = 90.0;
      }
      for (std::int64_t r = 110; r <= 137; ++r) f[{r, b}] = 3.0;
      f[{i + 6, kCB}] = "15-12-2026 10:00";
      for (std::int64_t r = 7; r <= 206; r += 2) fi[{r, i + 2}] = std::int64_t{1};
      for (std::int64_t r = 10; r <= 106; r += 2) fi[{r, kBC + i - 1}] = std::int64_t{1};
      sm[{i + 110, 2}] = "Model " + std::to_string(i) + "\xc2\xbbtrial\xc2\xbb" + "15-12-2026\xc2\xbbP1R1.xlsx";
    }
    for (std::int64_t ing = 1; ing <= 200; ++ing) sm[{ing + 6, kDU}] = 100.0;
    sheets.push_back({"FM" + n, std::move(fm), {}});
    sheets.push_back({"F" + n, std::move(f), {}});
    sheets.push_back({"FI" + n, std::move(fi), {}});
    sheets.push_back({"SM" + n, std::move(sm), {}});
  }
  auto bytes = zarn::xlsx::BuildBook(sheets);
  if (!bytes) throw std::runtime_error(bytes.error().Text);
  return *bytes;
}

// The peak resident memory of this process in MiB, or 0 where unknown.
double peakMiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.starts_with("VmHWM:")) return std::stod(line.substr(6)) / 1024;
  return 0;
}

void BM_ImportFullSize(benchmark::State& state) {
  const fs::path file = fs::temp_directory_path() / "zarn-previous-bench.xlsm";
  {
    std::ofstream out(file, std::ios::binary);
    const std::string bytes = workbook();
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    state.counters["file_KiB"] = static_cast<double>(bytes.size()) / 1024;
  }
  for (auto _ : state) {
    auto d = zarn::store::Import(file.string());
    if (!d) state.SkipWithError(d.error().Text.c_str());
    benchmark::DoNotOptimize(d);
  }
  state.counters["peak_MiB"] = peakMiB();
  fs::remove(file);
}
BENCHMARK(BM_ImportFullSize)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
