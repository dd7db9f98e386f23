// Fuzz target for reading data files: any bytes must give a Data or an error,
// never a crash; a Data that was read must write, read back to an equal
// record, and be left alone by a second repair.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "model/model.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zarn::model;
  using zarn::Result;
  Result<Data> d = Unmarshal(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!d) return 0;
  Data repaired = *d;
  Ensure(repaired);
  if (!(repaired == *d)) std::abort();
  Result<std::string> text = Marshal(*d);
  if (!text) std::abort();
  Result<Data> back = Unmarshal(*text);
  if (!back || !(*back == *d)) std::abort();
  return 0;
}
