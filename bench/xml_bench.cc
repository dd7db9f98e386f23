// Tokenizing speed of the XML reader over the parts of a large workbook: a
// worksheet of 100,000 numeric and shared-string cells, and a shared-strings
// part of 100,000 entries with references and non-ASCII text.
#include <benchmark/benchmark.h>

#include <string>

#include "xlsx/xml.h"

namespace zarn::xlsx {
namespace {

std::string Worksheet() {
  std::string doc =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
  for (int row = 1; row <= 10000; ++row) {
    doc += "<row r=\"" + std::to_string(row) + "\" spans=\"1:10\">";
    for (int col = 0; col < 10; ++col) {
      doc += "<c r=\"" + std::string(1, static_cast<char>('A' + col)) + std::to_string(row) + "\" s=\"1\"" +
             (col % 3 == 0 ? " t=\"s\"" : "") + "><v>" + std::to_string(row * 10 + col) + ".25</v></c>";
    }
    doc += "</row>";
  }
  return doc + "</sheetData></worksheet>";
}

std::string SharedStrings() {
  std::string doc = "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
  for (int i = 0; i < 100000; ++i) doc += "<si><t>Maize &amp; soy " + std::to_string(i) + " caf\xC3\xA9</t></si>";
  return doc + "</sst>";
}

void tokenize(benchmark::State& state, const std::string& doc) {
  XmlToken tok;
  for (auto _ : state) {
    XmlReader r = NewXmlReader(doc);
    std::size_t n = 0;
    for (;;) {
      Status st = Next(r, tok);
      if (!st) {
        state.SkipWithError(st.error().Text.c_str());
        break;
      }
      if (tok.Kind == XmlKind::kEof) break;
      ++n;
    }
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
}

void BM_XmlWorksheet(benchmark::State& state) { tokenize(state, Worksheet()); }
BENCHMARK(BM_XmlWorksheet)->Unit(benchmark::kMillisecond);

void BM_XmlSharedStrings(benchmark::State& state) { tokenize(state, SharedStrings()); }
BENCHMARK(BM_XmlSharedStrings)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zarn::xlsx

BENCHMARK_MAIN();
