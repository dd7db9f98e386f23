// Fuzz target for reading ZIP packages: any bytes must give a package or an
// error, never a crash; every entry of a package must read or fail cleanly;
// and the entries that read must write into a package that reads back to the
// same names and contents.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "xlsx/zip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zarn::xlsx;
  // Small limits keep each execution fast; a bomb is cut off just the same.
  const ZipLimits limits{1 << 20, 4 << 20};
  zarn::Result<ZipReader> zip = OpenZip(std::string(reinterpret_cast<const char*>(data), size), limits);
  if (!zip) return 0;
  std::vector<std::pair<std::string, std::string>> good;
  for (const std::string& name : Entries(*zip)) {
    if (!HasEntry(*zip, name)) std::abort();
    zarn::Result<std::string> content = ReadEntry(*zip, name);
    if (content) good.emplace_back(name, std::move(*content));
  }
  ZipWriter w;
  for (const auto& [name, content] : good) {
    // A name that still starts with "/" had two; one is taken off again.
    std::string written = name.starts_with('/') ? "/" + name : name;
    if (!AddEntry(w, written, content, ZipTime{}, content.size() % 2 ? ZipMethod::kStored : ZipMethod::kDeflated))
      std::abort();
  }
  zarn::Result<ZipReader> back = OpenZip(FinishZip(w), limits);
  if (!back || Entries(*back).size() != good.size()) std::abort();
  for (const auto& [name, content] : good) {
    zarn::Result<std::string> again = ReadEntry(*back, name);
    if (!again || *again != content) std::abort();
  }
  return 0;
}
