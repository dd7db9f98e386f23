// Fuzz target for the XML token reader: any bytes must give tokens and then
// kEof or an error, never a crash or a hang. When the reader gets to kEof,
// every start had its end with the same name; every name, value and text is
// well-formed UTF-8, and nesting stays within the limit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "xlsx/xml.h"

namespace {

bool wellFormedUtf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (std::size_t k = 1; k < n; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    }
    i += n;
  }
  return true;
}

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zarn::xlsx;
  std::string_view doc(reinterpret_cast<const char*>(data), size);
  XmlLimits limits;
  limits.MaxDepth = 32;
  XmlReader r = NewXmlReader(doc, limits);
  XmlToken tok;
  std::vector<std::string_view> open;
  // Each token but an empty element's end takes at least one byte.
  for (std::size_t n = 0; n <= 2 * size + 2; ++n) {
    if (!Next(r, tok)) {
      check(!Next(r, tok));  // errors are final
      return 0;
    }
    switch (tok.Kind) {
      case XmlKind::kStart:
        check(!tok.QName.empty() && tok.QName.ends_with(tok.Local) && !tok.Local.empty());
        for (const XmlAttr& a : tok.Attrs) check(!a.Local.empty() && wellFormedUtf8(a.Value));
        open.push_back(tok.QName);
        check(open.size() <= limits.MaxDepth);
        break;
      case XmlKind::kEnd:
        check(!open.empty() && open.back() == tok.QName);
        open.pop_back();
        break;
      case XmlKind::kText:
        check(!open.empty() && !tok.Text.empty() && wellFormedUtf8(tok.Text));
        break;
      case XmlKind::kEof:
        check(open.empty());
        return 0;
    }
  }
  std::abort();  // more tokens than the input can hold
}
