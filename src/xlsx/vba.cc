#include "xlsx/vba.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "base/utf8.h"
#include "xlsx/cfb.h"
#include "xlsx/le.h"

namespace zarn::xlsx::vba {
namespace {

using le::get16;
using le::get32;

// Windows-1252 from 0x80 to 0x9F; the unassigned bytes stand for themselves.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// The lower case of the letters of Windows-1252 (ASCII, Latin-1 and the
// pairs Š, Œ, Ž, Ÿ); names in a macro project are written in that code
// page. Other characters stay as they are.
char32_t lowerOf(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 32;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  if (c == 0x160 || c == 0x152 || c == 0x17D) return c + 1;
  if (c == 0x178) return 0xFF;
  return c;
}

std::string lower(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    std::size_t start = i;
    char32_t c = NextCodePoint(s, i);
    if (c == 0xFFFD && i == start + 1 && static_cast<unsigned char>(s[start]) >= 0x80) {
      out += s[start];  // a broken byte stays as it is
    } else {
      AppendUtf8(out, lowerOf(c));
    }
  }
  return out;
}

bool sameFold(std::string_view a, std::string_view b) { return lower(a) == lower(b); }

// \s of the login pattern.
bool isBlank(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

// White space as Unicode counts it, which clean trims.
bool isSpace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

}  // namespace

std::string decodeCP1252(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char ch : bytes) {
    auto c = static_cast<unsigned char>(ch);
    AppendUtf8(out, c >= 0x80 && c <= 0x9F ? char32_t{kHigh[c - 0x80]} : char32_t{c});
  }
  return out;
}

Result<std::string> ovbaDecompress(std::string_view in) {
  if (in.empty() || in[0] != '\x01') return Unexpected(Fail("not a compressed container"));
  std::string out;
  std::size_t pos = 1;
  while (in.size() - pos >= 3) {
    const std::uint16_t header = get16(in, pos);
    const std::size_t chunkEnd = std::min(in.size(), pos + 3 + (header & 0x0FFF));
    pos += 2;
    if (!(header & 0x8000)) {
      // A raw chunk: 4096 bytes as they are, whatever its size field says.
      const std::size_t n = std::min<std::size_t>(4096, in.size() - pos);
      out.append(in.substr(pos, n));
      pos += n;
      continue;
    }
    const std::size_t chunkStart = out.size();
    while (pos < chunkEnd) {
      const auto flags = static_cast<unsigned char>(in[pos++]);
      for (int k = 0; k < 8 && pos < chunkEnd; ++k) {
        if (!((flags >> k) & 1)) {
          out += in[pos++];
          continue;
        }
        if (in.size() - pos < 2) return out;
        const std::uint16_t token = get16(in, pos);
        pos += 2;
        // The split of the token between offset and length follows how far
        // into the chunk the output is.
        const std::size_t done = out.size() - chunkStart;
        int bits = 4;
        while (bits < 12 && (std::size_t{1} << bits) < done) ++bits;
        const std::size_t offset = (token >> (16 - bits)) + 1u;
        const std::size_t length = (token & (0xFFFFu >> bits)) + 3u;
        if (offset > done) return Unexpected(Fail("bad copy token"));
        // Byte by byte: a copy may overlap what it writes.
        for (std::size_t i = 0; i < length; ++i) out += out[out.size() - offset];
      }
    }
  }
  return out;
}

std::vector<VbaModule> vbaModules(std::string_view dir) {
  std::vector<VbaModule> modules;
  std::size_t pos = 0;
  while (dir.size() - pos >= 6) {
    const std::uint16_t id = get16(dir, pos);
    std::uint64_t size = get32(dir, pos + 2);
    if (id == 0x0009) size = 6;  // the project version: its size field is known to lie
    if (size > dir.size() - pos - 6) break;
    const std::string_view data = dir.substr(pos + 6, static_cast<std::size_t>(size));
    pos += 6 + static_cast<std::size_t>(size);
    switch (id) {
      case 0x0010:  // terminator
        return modules;
      case 0x0019:  // module name
        modules.push_back(VbaModule{decodeCP1252(data), "", 0});
        break;
      case 0x001A:  // module stream name
        if (!modules.empty()) modules.back().StreamName = decodeCP1252(data);
        break;
      case 0x0031:  // module text offset
        if (!modules.empty() && data.size() >= 4) modules.back().TextOffset = get32(data, 0);
        break;
      default:
        break;
    }
  }
  return modules;
}

std::string vbaModuleSource(std::string_view project, std::string_view module) {
  Result<CfbFile> file = OpenCfb(std::string(project));
  if (!file) return "";
  std::unordered_map<std::string, std::string> streams;
  for (const CfbEntry& e : file->Entries) {
    if (!e.Stream || e.Parent == kCfbTop || !sameFold(file->Entries[e.Parent].Name, "VBA")) continue;
    Result<std::string> content = ReadStream(*file, e);
    if (content) streams[lower(e.Name)] = std::move(*content);
  }
  auto dir = streams.find("dir");
  if (dir == streams.end()) return "";
  Result<std::string> listing = ovbaDecompress(dir->second);
  if (!listing) return "";
  const std::vector<VbaModule> modules = vbaModules(*listing);
  auto wanted =
      std::find_if(modules.begin(), modules.end(), [&](const VbaModule& m) { return sameFold(m.Name, module); });
  if (wanted == modules.end()) return "";
  auto stream = streams.find(lower(wanted->StreamName));
  if (stream == streams.end() || wanted->TextOffset >= stream->second.size()) return "";
  Result<std::string> source = ovbaDecompress(std::string_view(stream->second).substr(wanted->TextOffset));
  if (!source) return "";
  return decodeCP1252(*source);
}

std::string loginUserIn(std::string_view s) {
  std::size_t p = 0;
  auto word = [&](std::string_view w) {
    if (s.substr(p, w.size()) != w) return false;
    p += w.size();
    return true;
  };
  auto blanks = [&] {
    const std::size_t from = p;
    while (p < s.size() && isBlank(s[p])) ++p;
    return p - from;
  };
  for (std::size_t lineStart = 0;;) {
    p = lineStart;
    blanks();
    const std::size_t text = p;
    if (word("If") && blanks() > 0 && word("TextBox1") && (blanks(), word("=")) && (blanks(), word("\""))) {
      const std::size_t close = s.find('"', p);
      // Without a closing quote here, no later line has one either.
      if (close == std::string_view::npos) return "";
      const std::string_view name = s.substr(p, close - p);
      p = close + 1;
      if (blanks() > 0 && word("Then")) return std::string(name);
    }
    // Every line start up to `text` skips to the same place and fails the
    // same way; the next one to try follows the next line feed.
    const std::size_t feed = s.find('\n', text);
    if (feed == std::string_view::npos) return "";
    lineStart = feed + 1;
  }
}

std::string loginUser(std::string_view project) { return loginUserIn(vbaModuleSource(project, "loginscreen")); }

std::string labelCaption(std::string_view stream) {
  if (stream.size() < 8 || stream[1] != '\x02') return "";
  // The record is as long as its size field says, within the stream.
  const std::size_t end = std::min<std::size_t>(stream.size(), 4 + std::size_t{get16(stream, 2)});
  if (end < 8) return "";
  const std::uint32_t mask = get32(stream, 4);
  const std::string_view block = stream.substr(8, end - 8);
  // The data block's fields by mask bit: their sizes (bit 5, the size, has
  // its field in the extra data block).
  constexpr int kSizes[13] = {4, 4, 4, 4, 4, 0, 1, 4, 2, 2, 2, 2, 2};
  std::size_t pos = 0;
  bool hasLength = false;
  std::uint32_t length = 0;
  for (int bit = 0; bit < 13; ++bit) {
    const auto size = static_cast<std::size_t>(kSizes[bit]);
    if (!((mask >> bit) & 1) || size == 0) continue;
    if (size > 1) pos = (pos + size - 1) / size * size;
    if (pos + size > block.size()) break;
    if (bit == 3) {
      length = get32(block, pos);
      hasLength = true;
    }
    pos += size;
  }
  pos = (pos + 3) / 4 * 4;  // the extra data block, the caption first
  if (!hasLength) return "";
  const std::size_t size = length & 0x7FFFFFFF;
  if (pos > block.size() || size > block.size() - pos) return "";
  const std::string_view caption = block.substr(pos, size);
  return (length & 0x80000000) ? decodeCP1252(caption) : DecodeUtf16(caption);
}

std::string registeredName(std::string_view project) {
  Result<CfbFile> file = OpenCfb(std::string(project));
  if (!file) return "";
  for (const CfbEntry& e : file->Entries) {
    if (!e.Stream || e.Name != "o") continue;
    const std::vector<std::string> path = StoragePath(*file, e);
    if (path.size() < 2 || path.back() != "i14" || !sameFold(path[path.size() - 2], "Loginscreen")) continue;
    Result<std::string> content = ReadStream(*file, e);
    if (!content) return "";
    return clean(labelCaption(*content));
  }
  return "";
}

std::string clean(std::string_view text) {
  // The trimmed text, found one code point at a time.
  std::size_t begin = text.size(), end = 0;
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t at = i;
    const char32_t c = NextCodePoint(text, i);
    if (isSpace(c)) continue;
    begin = std::min(begin, at);
    end = i;
  }
  if (begin >= end) return "";
  const std::string_view kept = text.substr(begin, end - begin);
  for (std::size_t i = 0; i < kept.size();) {
    const char32_t c = NextCodePoint(kept, i);
    if ((c < 0x20 && c != '\t') || ++chars > 60) return "";
  }
  return std::string(kept);
}

}  // namespace zarn::xlsx::vba
