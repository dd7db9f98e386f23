// Fuzz target for the compressed containers and records of a macro project:
// decompression fails only with its own two errors and stays within its
// bound, and what it gives, compressed again by the test compressor,
// decompresses to the same. The "dir" records, a label's caption, text in
// Windows-1252, clean and the login pattern take any bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/utf8.h"
#include "xlsx/cfb_testing.h"
#include "xlsx/vba.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zarn::xlsx;
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  zarn::Result<std::string> out = vba::ovbaDecompress(in);
  if (!out) {
    check(out.error().Text == "not a compressed container" || out.error().Text == "bad copy token");
  } else {
    // A chunk of 6 bytes can give 4099: one literal and a copy of 4098.
    check(out->size() <= 700 * in.size());
    if (out->size() <= 2048) {
      zarn::Result<std::string> back = vba::ovbaDecompress(testing::OvbaCompress(*out));
      check(back && *back == *out);
    }
    for (const vba::VbaModule& m : vba::vbaModules(*out)) check(m.Name.size() <= 3 * out->size());
  }
  const std::string text = vba::decodeCP1252(in);
  check(text.size() <= 3 * in.size());
  const std::string caption = vba::clean(vba::labelCaption(in));
  std::size_t chars = 0;
  for (std::size_t i = 0; i < caption.size(); ++chars) {
    const char32_t c = zarn::NextCodePoint(caption, i);
    check(c >= 0x20 || c == '\t');
  }
  check(chars <= 60);
  const std::string user = vba::loginUserIn(text);
  check(user.find('"') == std::string::npos && (user.empty() || text.find(user) != std::string::npos));
  return 0;
}
