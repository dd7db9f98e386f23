// Workbooks: building and writing a ration form (68 rows by 23 columns, with
// the sheet and the workbook protection, 100,000 hashing rounds each), and
// reading a sheet of 100,000 cells (numbers and shared strings).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "xlsx/reader.h"
#include "xlsx/template.h"
#include "xlsx/zip.h"

namespace zarn::xlsx {
namespace {

// A ration form filled as a saved ration fills it: every cell of the form
// holds a number or a text.
form::Sheet rationCells() {
  form::Sheet s;
  for (std::int64_t r = 1; r <= 68; ++r)
    for (std::int64_t c = 1; c <= 23; ++c)
      s.cells[{r, c}] = (c % 4 == 2) ? form::TextCell("Ingredient " + std::to_string(r))
                                     : form::NumberCell(static_cast<double>(r * c) / 7.0);
  return s;
}

void BM_RationWorkbook(benchmark::State& state) {
  form::Sheet cells = rationCells();
  std::filesystem::path dir = std::filesystem::temp_directory_path() / "zarn-workbook-bench";
  std::filesystem::create_directories(dir);
  std::string path = (dir / "ration.xlsx").string();
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto book = form::buildForm(form::kRationLayout, cells, "Rs");
    if (!book) {
      state.SkipWithError(book.error().Text.c_str());
      break;
    }
    if (Status s = form::writeFile(path, *book); !s) {
      state.SkipWithError(s.error().Text.c_str());
      break;
    }
    bytes = book->size();
  }
  state.counters["workbook_bytes"] = static_cast<double>(bytes);
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_RationWorkbook)->Unit(benchmark::kMillisecond);

// A one-sheet workbook of 10,000 rows by 10 columns; every third cell a text.
std::string bigBook() {
  std::vector<EmbeddedFile> files = {
      {"t/cells.json", "{}"},
      {"t/sheet_head.xml",
       "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">@@DIMENSION@@"},
      {"t/sheet_tail.xml", "@@PROTECTION@@</worksheet>"},
      {"t/styles.xml", "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"/>"},
      {"t/theme1.xml", "<a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"/>"},
  };
  auto t = form::parseTemplate(files, "t");
  form::Sheet s;
  for (std::int64_t r = 1; r <= 10000; ++r)
    for (std::int64_t c = 1; c <= 10; ++c)
      s.cells[{r, c}] = (c % 3 == 1) ? form::TextCell("Maize grain " + std::to_string((r * 10 + c) % 5000))
                                     : form::NumberCell(static_cast<double>(r * 10 + c) * 0.25);
  auto book = form::buildBook(*t, "Data", 10, 1, 1, s, "Rs");
  return book ? *book : std::string();
}

void BM_ReadSheet100k(benchmark::State& state) {
  std::string book = bigBook();
  auto zip = OpenZip(book);
  std::size_t sheetBytes = zip ? ReadEntry(*zip, "xl/worksheets/sheet1.xml").value_or("").size() : 0;
  std::size_t cells = 0;
  for (auto _ : state) {
    auto wb = OpenBytes(book);
    if (!wb) {
      state.SkipWithError(wb.error().Text.c_str());
      break;
    }
    auto sheet = SheetNamed(*wb, "Data");
    if (!sheet) {
      state.SkipWithError(sheet.error().Text.c_str());
      break;
    }
    cells = (*sheet)->cells.size();
    benchmark::DoNotOptimize(cells);
  }
  state.counters["cells"] = static_cast<double>(cells);
  state.counters["sheet_xml_bytes"] = static_cast<double>(sheetBytes);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * sheetBytes));
}
BENCHMARK(BM_ReadSheet100k)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zarn::xlsx

BENCHMARK_MAIN();
