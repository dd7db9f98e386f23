/*
 * Builds compound files, and the parts of a macro project that go into them, as byte strings for
 * tests. WriteCfb turns a flat list of items into a directory tree, decides how many sectors each
 * table and stream needs, numbers the sectors, and then fills in the bytes. It can hand back a
 * CfbLayout, which the offset functions use to find a table slot or directory entry that a test
 * wants to overwrite. OvbaCompress, OvbaStore, DirStream and LabelRecord make stream contents;
 * LoginItems puts them together, and LoginProject and CfbSamples build on that.
 */
#include "xlsx/cfb_testing.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "base/utf8.h"

namespace zarn::xlsx::testing {
namespace {

// The four markers are the highest 32-bit values, so they cannot be mistaken for the number of a
// sector in a file of any size written here.
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kFreeSect = 0xFFFFFFFF;
constexpr std::uint32_t kFatSect = 0xFFFFFFFD;
constexpr std::uint32_t kDifSect = 0xFFFFFFFC;
// The same value as kFreeSect but used in another place: it fills directory links, not allocation
// table slots.
constexpr std::uint32_t kNoStream = 0xFFFFFFFF;
// Streams below this size go to the mini stream and the rest get sectors of their own: 4095 bytes
// is still small, 4096 is not.
constexpr std::uint64_t kMiniCutoff = 4096;
constexpr std::uint32_t kMiniSector = 64;

// Writes the low byte first. Bits above the lowest 16 are dropped without notice, so callers have
// to pass a value that fits.
void append16(std::string& b, std::uint32_t v) {
  b.push_back(static_cast<char>(v & 0xFF));
  b.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void append32(std::string& b, std::uint32_t v) {
  append16(b, v & 0xFFFF);
  append16(b, v >> 16);
}

// Ends the process, so WriteCfb can return a plain string and needs no error result for options or
// names it cannot write.
void die(const char* what) {
  std::fprintf(stderr, "cfb_testing: %s\n", what);
  std::abort();
}

// Rounds up, so that a partly filled sector counts: 300 bytes in 64-byte mini sectors give 363 /
// 64 = 5. Zero gives zero, which is how an empty table comes to have no sectors.
std::uint32_t ceilDiv(std::uint64_t a, std::uint64_t b) { return static_cast<std::uint32_t>((a + b - 1) / b); }

// An entry's id is its position in the vector of nodes, and all links are such ids. Kids keeps the
// children in the order they were added; Left, Right and Child hold the search tree built from
// them later. Start keeps its default for an empty stream.
struct Node {
  std::string Name;
  bool Stream = false;
  std::string Content;
  std::string PathText;
  std::vector<std::uint32_t> Kids;
  std::uint32_t Left = kNoStream, Right = kNoStream, Child = kNoStream;
  bool Red = false;
  std::uint32_t Start = kEndOfChain;
};

// Directory order of siblings: shorter names first, then by code units in
// upper case (ASCII letters only are folded here).
bool before(const Node& a, const Node& b) {
  std::string ua = EncodeUtf16(a.Name), ub = EncodeUtf16(b.Name);
  // Length decides before any letter is looked at, so "dir" comes before "Module1" and also before
  // "Able".
  if (ua.size() != ub.size()) return ua.size() < ub.size();
  for (std::size_t i = 0; i + 1 < ua.size(); i += 2) {
    auto unit = [](const std::string& s, std::size_t at) {
      std::uint32_t u = static_cast<unsigned char>(s[at]) | static_cast<unsigned char>(s[at + 1]) << 8;
      return u >= 'a' && u <= 'z' ? u - 32 : u;
    };
    if (unit(ua, i) != unit(ub, i)) return unit(ua, i) < unit(ub, i);
  }
  // Names that are equal after folding compare as neither before the other, which the sort
  // requires; being stable, it then keeps them in the order they were added.
  return false;
}

// A balanced tree of the sorted ids[lo, hi); nodes on its deepest level are
// red (unless that level is the top), which keeps every path's count of
// black nodes the same.
std::uint32_t buildTree(std::vector<Node>& nodes, const std::vector<std::uint32_t>& ids, std::size_t lo, std::size_t hi,
                        int depth, int deepest) {
  if (lo >= hi) return kNoStream;
  // The upper middle of an even range: of two ids the second goes on top and the first becomes its
  // left child. Five ids put index 2 on top, 1 and 4 below it, and 0 and 3 on the deepest level,
  // in red.
  std::size_t mid = lo + (hi - lo) / 2;
  Node& n = nodes[ids[mid]];
  n.Red = depth == deepest && depth > 0;
  std::uint32_t left = buildTree(nodes, ids, lo, mid, depth + 1, deepest);
  std::uint32_t right = buildTree(nodes, ids, mid + 1, hi, depth + 1, deepest);
  nodes[ids[mid]].Left = left;
  nodes[ids[mid]].Right = right;
  return ids[mid];
}

// Finds the fewest levels whose full tree holds n nodes and returns the last one, counted from 0:
// 1 gives 0, 3 gives 1, 4 gives 2. For n = 0 the result is -1, which does no harm because
// buildTree returns before it uses the value.
int deepestLevel(std::size_t n) {
  int levels = 0;
  while ((std::size_t{1} << levels) - 1 < n) ++levels;
  return levels - 1;
}

}  // namespace

// Splits at the slashes: "A/B/c" gives the path A, B and the name c, and a text without a slash
// gives an entry directly in the root. A name therefore cannot contain a slash. WriteCfb ignores
// the content of an item marked as a storage.
CfbItem Item(std::string_view path, std::string content, bool storage) {
  CfbItem item;
  std::size_t at = 0;
  for (std::size_t slash; (slash = path.find('/', at)) != std::string_view::npos; at = slash + 1)
    item.Path.emplace_back(path.substr(at, slash - at));
  item.Name = std::string(path.substr(at));
  item.Content = std::move(content);
  item.Storage = storage;
  return item;
}

// Overwrites bytes in place and does not check the index, so at + 1 must lie inside b. Put32 and
// Put64 are built on it and need 4 and 8 bytes there.
void Put16(std::string& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& b, std::size_t at, std::uint32_t v) {
  Put16(b, at, v & 0xFFFF);
  Put16(b, at + 2, v >> 16);
}
void Put64(std::string& b, std::size_t at, std::uint64_t v) {
  Put32(b, at, static_cast<std::uint32_t>(v));
  Put32(b, at + 4, static_cast<std::uint32_t>(v >> 32));
}

// No terminator is added; a caller that needs one has to allow for it, as the directory writer
// does with its + 2. The loop has no step of its own and relies on NextCodePoint to move i
// forward.
std::string EncodeUtf16(std::string_view utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t cp = NextCodePoint(utf8, i);
    if (cp >= 0x10000) {
      // Splits a code point above U+FFFF into a surrogate pair. U+1F600 leaves 0xF600, whose upper
      // bits give 0xD83D and whose lower ten give 0xDE00.
      cp -= 0x10000;
      append16(out, 0xD800 + (cp >> 10));
      append16(out, 0xDC00 + (cp & 0x3FF));
    } else {
      append16(out, cp);
    }
  }
  return out;
}

// The header takes up the space of one whole sector, so sector 0 starts at byte 512 in version 3
// and at 4096 in version 4.
std::size_t SectorOffset(const CfbLayout& l, std::uint32_t sector) { return (std::size_t{sector} + 1) * l.SectorSize; }

// A sector holds 4 entries in version 3 and 32 in version 4. In version 3, id 5 is the second
// entry of the second directory sector. An id past the directory throws from at().
std::size_t DirEntryOffset(const CfbLayout& l, std::uint32_t id) {
  std::uint32_t per = l.SectorSize / 128;
  return SectorOffset(l, l.DirSectors.at(id / per)) + (id % per) * 128;
}

// A version 3 sector holds 128 slots, so the slot of sector 130 is number 2 in the second FAT
// sector, 8 bytes in.
std::size_t FatEntryOffset(const CfbLayout& l, std::uint32_t sector) {
  std::uint32_t per = l.SectorSize / 4;
  return SectorOffset(l, l.FatSectors.at(sector / per)) + (sector % per) * 4;
}

std::size_t MiniFatEntryOffset(const CfbLayout& l, std::uint32_t miniSector) {
  std::uint32_t per = l.SectorSize / 4;
  return SectorOffset(l, l.MiniFatSectors.at(miniSector / per)) + (miniSector % per) * 4;
}

std::string WriteCfb(const std::vector<CfbItem>& items, const CfbWriteOptions& options, CfbLayout* layout) {
  // Checked before anything else, because the sector size and all the counts below follow from the
  // version.
  if (options.Version != 3 && options.Version != 4) die("version must be 3 or 4");
  const std::uint32_t ss = options.Version == 3 ? 512 : 4096;
  CfbLayout lay;
  lay.SectorSize = ss;

  // The tree of entries; node 0 is the root.
  std::vector<Node> nodes(1);
  nodes[0].Name = "Root Entry";
  for (const CfbItem& item : items) {
    std::uint32_t at = 0;
    for (const std::string& storage : item.Path) {
      // This reference is good only until nodes grows: push_back may move the nodes. That is why
      // the new id is added through nodes[at] again further down and not through kids.
      auto& kids = nodes[at].Kids;
      auto found = std::find_if(kids.begin(), kids.end(),
                                [&](std::uint32_t k) { return !nodes[k].Stream && nodes[k].Name == storage; });
      if (found != kids.end()) {
        at = *found;
        continue;
      }
      Node n;
      n.Name = storage;
      // Children of the root get no leading slash, so the paths match the text given to Item.
      n.PathText = (at == 0 ? "" : nodes[at].PathText + "/") + storage;
      nodes.push_back(std::move(n));
      auto id = static_cast<std::uint32_t>(nodes.size() - 1);
      nodes[at].Kids.push_back(id);
      at = id;
    }
    // The last part of an item makes a new entry without a search for an existing one. Items
    // should therefore have distinct paths, since lay.Ids and lay.Chains are keyed by path.
    Node n;
    n.Name = item.Name;
    n.Stream = !item.Storage;
    n.Content = item.Content;
    n.PathText = (at == 0 ? "" : nodes[at].PathText + "/") + item.Name;
    nodes.push_back(std::move(n));
    nodes[at].Kids.push_back(static_cast<std::uint32_t>(nodes.size() - 1));
  }
  // The name field has 64 bytes and two of them are for the terminator, which leaves 62, or 31
  // code units.
  for (Node& n : nodes)
    if (EncodeUtf16(n.Name).size() > 62) die("a name longer than 31 UTF-16 code units");
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    // Sorts a copy, so that ids and Kids stay in the order of the items and only the tree links
    // follow the order of names. An entry without children gets kNoStream as its Child.
    std::vector<std::uint32_t> kids = nodes[i].Kids;
    std::stable_sort(kids.begin(), kids.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return before(nodes[a], nodes[b]); });
    nodes[i].Child = buildTree(nodes, kids, 0, kids.size(), 0, deepestLevel(kids.size()));
  }

  // The mini stream and the sizes of everything.
  std::string mini;
  std::vector<std::uint32_t> miniFat;
  std::uint32_t largeSectors = 0;
  for (std::size_t i = 1; i < nodes.size(); ++i) {
    Node& n = nodes[i];
    // An empty stream takes no sector of either kind, keeps kEndOfChain as its start, and has no
    // entry in lay.Chains.
    if (!n.Stream || n.Content.empty()) continue;
    if (n.Content.size() < kMiniCutoff) {
      // Exact, because mini is padded to whole mini sectors after each stream. miniFat has one
      // slot per mini sector and grows in step, so first is also the index of the next slot
      // pushed.
      auto first = static_cast<std::uint32_t>(mini.size() / kMiniSector);
      std::uint32_t count = ceilDiv(n.Content.size(), kMiniSector);
      n.Start = first;
      std::vector<std::uint32_t>& chain = lay.Chains[n.PathText];
      for (std::uint32_t k = 0; k < count; ++k) {
        miniFat.push_back(k + 1 < count ? first + k + 1 : kEndOfChain);
        chain.push_back(first + k);
      }
      mini += n.Content;
      // Pads to the next boundary: a first stream of 300 bytes takes 5 mini sectors and brings
      // mini to 320 bytes.
      mini.resize(std::size_t{first + count} * kMiniSector, '\0');
    } else {
      // Only counted for now. Sector numbers have to wait until the sizes of the tables that come
      // first are known.
      largeSectors += ceilDiv(n.Content.size(), ss);
    }
  }
  const std::uint32_t perSector = ss / 4;
  const std::uint32_t miniFatSectors = ceilDiv(miniFat.size() * 4, ss);
  const std::uint32_t dirSectors = ceilDiv(nodes.size() * 128, ss);
  const std::uint32_t miniSectors = ceilDiv(mini.size(), ss);
  const std::uint32_t others = miniFatSectors + dirSectors + miniSectors + largeSectors;
  std::uint32_t fatSectors = 1, difatSectors = 0;
  // The FAT needs slots for its own sectors and for the DIFAT, so its size depends on itself; the
  // loop repeats until both counts stay the same. With 26 other sectors and 400 extra, version 3
  // goes from 1 and 0 to 401 and 3, then to 404 and 3, where it settles.
  for (;;) {
    std::uint32_t fat = ceilDiv(std::uint64_t{others} + fatSectors + difatSectors, perSector) + options.ExtraFatSectors;
    // The header has room for 109 FAT sectors. A DIFAT sector lists one fewer than its slots, 127
    // in version 3, because the last slot links to the next DIFAT sector.
    std::uint32_t difat = fat > 109 ? ceilDiv(fat - 109, perSector - 1) : 0;
    if (fat == fatSectors && difat == difatSectors) break;
    fatSectors = fat;
    difatSectors = difat;
  }

  // Sectors in order, and the FAT.
  std::uint32_t next = 0;
  // Hands out consecutive sector numbers. The order of the calls is the order in the file: tables
  // first and large streams last, so that cutting the end of the file damages the last large
  // stream, as tests do.
  auto take = [&](std::uint32_t count, std::vector<std::uint32_t>& into) {
    for (std::uint32_t k = 0; k < count; ++k) into.push_back(next++);
  };
  take(difatSectors, lay.DifatSectors);
  take(fatSectors, lay.FatSectors);
  take(miniFatSectors, lay.MiniFatSectors);
  take(dirSectors, lay.DirSectors);
  take(miniSectors, lay.MiniStreamSectors);
  // Starts with all slots free, so those beyond the sectors in use, including whole extra FAT
  // sectors, need no further step.
  std::vector<std::uint32_t> fat(std::size_t{fatSectors} * perSector, kFreeSect);
  auto chainUp = [&](const std::vector<std::uint32_t>& sectors) {
    for (std::size_t k = 0; k < sectors.size(); ++k)
      fat[sectors[k]] = k + 1 < sectors.size() ? sectors[k + 1] : kEndOfChain;
  };
  // DIFAT and FAT sectors carry a marker in place of a successor: they are found through the
  // header's list and not by following a FAT chain.
  for (std::uint32_t s : lay.DifatSectors) fat[s] = kDifSect;
  for (std::uint32_t s : lay.FatSectors) fat[s] = kFatSect;
  chainUp(lay.MiniFatSectors);
  chainUp(lay.DirSectors);
  chainUp(lay.MiniStreamSectors);
  // Holds pointers into nodes, so no node may be added from here until the contents have been
  // copied.
  std::vector<std::pair<std::uint32_t, const std::string*>> large;  // first sector, content
  for (std::size_t i = 1; i < nodes.size(); ++i) {
    Node& n = nodes[i];
    if (!n.Stream || n.Content.size() < kMiniCutoff) continue;
    std::vector<std::uint32_t>& chain = lay.Chains[n.PathText];
    take(ceilDiv(n.Content.size(), ss), chain);
    chainUp(chain);
    n.Start = chain.front();
    large.emplace_back(n.Start, &n.Content);
  }
  const std::uint32_t total = next;

  // One sector more than were numbered, for the header. Starting from zeros also supplies the
  // padding after short contents and the fields that are not written below.
  std::string out(std::size_t{total + 1} * ss, '\0');
  // The header.
  const unsigned char sig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  for (int i = 0; i < 8; ++i) out[static_cast<std::size_t>(i)] = static_cast<char>(sig[i]);
  Put16(out, 24, 0x3E);
  Put16(out, 26, static_cast<std::uint32_t>(options.Version));
  Put16(out, 28, 0xFFFE);
  // The shift is the power of two of the sector size: 1 << 9 is 512 and 1 << 12 is 4096. The mini
  // sector shift of 6 gives 64 in the same way.
  Put16(out, 30, options.Version == 3 ? 9 : 12);
  Put16(out, 32, 6);
  // Version 3 files store 0 here, so a reader has to follow the directory's chain to learn its
  // length.
  Put32(out, 40, options.Version == 3 ? 0 : dirSectors);
  Put32(out, 44, fatSectors);
  Put32(out, 48, lay.DirSectors.front());
  Put32(out, 56, kMiniCutoff);
  Put32(out, 60, miniFatSectors ? lay.MiniFatSectors.front() : kEndOfChain);
  Put32(out, 64, miniFatSectors);
  Put32(out, 68, difatSectors ? lay.DifatSectors.front() : kEndOfChain);
  Put32(out, 72, difatSectors);
  for (std::uint32_t i = 0; i < 109; ++i) Put32(out, 76 + 4 * i, i < fatSectors ? lay.FatSectors[i] : kFreeSect);
  // The DIFAT sectors list the FAT sectors past the first 109.
  for (std::uint32_t d = 0; d < difatSectors; ++d) {
    std::size_t at = SectorOffset(lay, lay.DifatSectors[d]);
    for (std::uint32_t k = 0; k + 1 < perSector; ++k) {
      // Continues after the header's 109: in version 3 the second DIFAT sector starts with FAT
      // sector number 109 + 127 = 236, counting from 0.
      std::uint32_t which = 109 + d * (perSector - 1) + k;
      Put32(out, at + 4 * k, which < fatSectors ? lay.FatSectors[which] : kFreeSect);
    }
    Put32(out, at + 4 * (perSector - 1), d + 1 < difatSectors ? lay.DifatSectors[d + 1] : kEndOfChain);
  }
  for (std::size_t i = 0; i < fat.size(); ++i)
    Put32(out, SectorOffset(lay, lay.FatSectors[i / perSector]) + (i % perSector) * 4, fat[i]);
  for (std::size_t i = 0; i < std::size_t{miniFatSectors} * perSector; ++i)
    Put32(out, MiniFatEntryOffset(lay, static_cast<std::uint32_t>(i)), i < miniFat.size() ? miniFat[i] : kFreeSect);
  // The directory; unused entries fill its last sector.
  nodes[0].Start = mini.empty() ? kEndOfChain : lay.MiniStreamSectors.front();
  for (std::uint32_t id = 0; id < dirSectors * (ss / 128); ++id) {
    std::size_t at = DirEntryOffset(lay, id);
    // The remaining slots keep type 0, but their links must be set: a zero would read as a link to
    // the root.
    if (id >= nodes.size()) {
      Put32(out, at + 68, kNoStream);
      Put32(out, at + 72, kNoStream);
      Put32(out, at + 76, kNoStream);
      continue;
    }
    const Node& n = nodes[id];
    std::string name = EncodeUtf16(n.Name);
    out.replace(at, name.size(), name);
    // The stored length is in bytes and includes the terminator, whose two zero bytes are already
    // in the buffer. "Small" gives 12.
    Put16(out, at + 64, static_cast<std::uint32_t>(name.size() + 2));
    out[at + 66] = static_cast<char>(id == 0 ? 5 : n.Stream ? 2 : 1);
    out[at + 67] = static_cast<char>(n.Red ? 0 : 1);
    Put32(out, at + 68, n.Left);
    Put32(out, at + 72, n.Right);
    Put32(out, at + 76, n.Child);
    // For the root this is the length of the whole mini stream, padding included; a storage has
    // size 0.
    std::uint64_t size = id == 0 ? mini.size() : n.Stream ? n.Content.size() : 0;
    Put32(out, at + 116, id == 0 || n.Stream ? n.Start : 0);
    Put64(out, at + 120, size);
    lay.Ids[id == 0 ? "" : n.PathText] = id;
  }
  // The last piece may be shorter than a sector, and replacing just its own length leaves the
  // zeros after it.
  for (std::size_t k = 0; k < lay.MiniStreamSectors.size(); ++k) {
    std::string_view part = std::string_view(mini).substr(k * ss, ss);
    out.replace(SectorOffset(lay, lay.MiniStreamSectors[k]), part.size(), part);
  }
  // A single copy per stream is enough because take gave its sectors consecutive numbers.
  for (const auto& [first, content] : large) out.replace(SectorOffset(lay, first), content->size(), *content);
  if (layout) *layout = std::move(lay);
  return out;
}

// Compresses in chunks of 4096 bytes after a leading 0x01. A flag byte goes before each group of
// up to eight tokens, and a set bit k means that token k is a two-byte copy and not a literal.
// Matches are searched for within the chunk only, so each chunk can be unpacked by itself.
std::string OvbaCompress(std::string_view bytes) {
  std::string out(1, '\x01');
  for (std::size_t chunkStart = 0; chunkStart < bytes.size(); chunkStart += 4096) {
    const std::size_t chunkEnd = std::min(bytes.size(), chunkStart + 4096);
    std::string data;
    for (std::size_t at = chunkStart; at < chunkEnd;) {
      std::size_t flagAt = data.size();
      data.push_back('\0');
      for (int k = 0; k < 8 && at < chunkEnd; ++k) {
        const std::size_t d = at - chunkStart;
        // The split of a copy token depends on the position in the chunk: enough offset bits to
        // reach back to its start, but at least 4. At 16 bytes in that is 4 bits, at 17 it is 5.
        // The remaining bits hold the length, so the longest match shrinks from 4098 at 4 bits to
        // 18 at 12.
        int bits = 4;
        while (bits < 12 && (std::size_t{1} << bits) < d) ++bits;
        const std::size_t maxLen = (0xFFFFu >> bits) + 3, maxOffset = std::size_t{1} << bits;
        std::size_t bestLen = 0, bestOffset = 0;
        // Tries the nearest position first and replaces it only for a longer match. A match may
        // run on into the bytes it produces: after "abc", nine more bytes of the same repetition
        // are one copy with offset 3 and length 9. At the start of a chunk nothing is tried and a
        // literal follows.
        for (std::size_t from = at; from-- > chunkStart && at - from <= maxOffset;) {
          std::size_t len = 0;
          while (len < maxLen && at + len < chunkEnd && bytes[from + len] == bytes[at + len]) ++len;
          if (len > bestLen) bestLen = len, bestOffset = at - from;
        }
        // Lengths are stored less 3 and offsets less 1, so a shorter match cannot be expressed.
        // The copy above becomes (2 << 12) | 6 = 0x2006.
        if (bestLen >= 3) {
          data[flagAt] = static_cast<char>(data[flagAt] | (1 << k));
          append16(data, static_cast<std::uint32_t>((bestOffset - 1) << (16 - bits) | (bestLen - 3)));
          at += bestLen;
        } else {
          data.push_back(bytes[at++]);
        }
      }
    }
    // The low 12 bits hold the chunk's size with its header, less 3, so ten bytes of data give
    // 0xB009. More than 4096 bytes would not fit those bits, and the chunk is stored raw instead;
    // 4096 literals would take 4608 with their flag bytes.
    if (data.size() <= 4096) {
      append16(out, 0x8000 | 0x3000 | static_cast<std::uint32_t>(data.size() + 2 - 3));
      out += data;
    } else {
      append16(out, 0x3FFF);
      std::string raw(bytes.substr(chunkStart, 4096));
      // Extends a short last chunk with zeros to the fixed length of a raw chunk, so unpacking
      // gives those zeros as well.
      raw.resize(4096, '\0');
      out += raw;
    }
  }
  return out;
}

// Stores all chunks raw, whatever their content. The last chunk keeps its own length and is not
// padded, unlike the raw chunks of OvbaCompress.
std::string OvbaStore(std::string_view bytes) {
  std::string out(1, '\x01');
  for (std::size_t at = 0; at < bytes.size(); at += 4096) {
    append16(out, 0x3FFF);
    out += bytes.substr(at, 4096);
  }
  return out;
}

std::string DirStream(const std::vector<DirModule>& modules) {
  std::string out;
  // A record is a two-byte id, a four-byte size and that many bytes of data. The size is taken
  // from the data, so the version record, whose size field differs from its length, has to be
  // written by hand.
  auto record = [&](std::uint32_t id, std::string_view data) {
    append16(out, id);
    append32(out, static_cast<std::uint32_t>(data.size()));
    out += data;
  };
  auto u32 = [](std::uint32_t v) {
    std::string s;
    append32(s, v);
    return s;
  };
  auto u16 = [](std::uint32_t v) {
    std::string s;
    append16(s, v);
    return s;
  };
  record(0x0001, u32(1));       // system kind: 32-bit Windows
  record(0x004A, u32(3));       // compatible version
  record(0x0002, u32(0x0409));  // LCID
  record(0x0014, u32(0x0409));  // LCID for invoking
  record(0x0003, u16(1252));    // code page
  record(0x0004, "VBAProject");
  record(0x0005, "");
  record(0x0040, "");
  record(0x0006, "");
  record(0x003D, "");
  record(0x0007, u32(0));
  record(0x0008, u32(0));
  // The version record's size field says 4, yet 6 bytes follow it.
  append16(out, 0x0009);
  append32(out, 4);
  out += u32(1424473473) + u16(26);
  record(0x000C, "");
  record(0x003C, "");
  // One reference, as every project has: the standard library.
  record(0x0016, "stdole");
  record(0x003E, EncodeUtf16("stdole"));
  std::string libid =
      "*\\G{00020430-0000-0000-C000-000000000046}#2.0#0#C:\\Windows\\System32\\stdole2.tlb#OLE Automation";
  record(0x000D, u32(static_cast<std::uint32_t>(libid.size())) + libid + u32(0) + u16(0));
  // The count must match the groups of module records that follow, so both come from modules.
  record(0x000F, u16(static_cast<std::uint32_t>(modules.size())));
  record(0x0013, u16(0xFFFF));
  for (const DirModule& m : modules) {
    record(0x0019, m.Name);
    record(0x0047, EncodeUtf16(m.Name));
    record(0x001A, m.StreamName);
    record(0x0032, EncodeUtf16(m.StreamName));
    record(0x001C, "");
    record(0x0048, "");
    // Where the compressed source starts in the module's stream; the bytes before it are to be
    // skipped.
    record(0x0031, u32(m.Offset));
    record(0x001E, u32(0));
    record(0x002C, u16(0xFFFF));
    record(0x0021, "");
    record(0x002B, "");
  }
  record(0x0010, "");
  return out;
}

std::string LabelRecord(std::string_view captionBytes, bool compressed, std::uint32_t mask) {
  // Bit 3 stands for the caption's length, without which the caption could not be found, so it is
  // set whatever the caller passes.
  mask |= 1u << 3;
  std::string data;
  auto align = [&](std::size_t n) {
    while (data.size() % n) data.push_back('\0');
  };
  // Writes a value only if its bit is set, after padding to the value's own size. The calls must
  // stay in this order, since a field's position depends on the ones before it. With mask 0x1FDF
  // the single byte of bit 6 lands at 20 and bit 7 moves on to 24.
  auto field = [&](int bit, int size, std::uint32_t value) {
    if (!(mask & (1u << bit))) return;
    if (size > 1) align(static_cast<std::size_t>(size));
    if (size == 4) append32(data, value);
    if (size == 2) append16(data, value);
    if (size == 1) data.push_back(static_cast<char>(value));
  };
  // The top bit marks a caption stored as one byte per character; the rest is the length in bytes,
  // not in characters.
  auto length = static_cast<std::uint32_t>(captionBytes.size()) | (compressed ? 0x80000000u : 0);
  field(0, 4, 0x80000012);  // fore colour
  field(1, 4, 0x8000000F);  // back colour
  field(2, 4, 0x0080001B);  // property bits
  field(3, 4, length);
  field(4, 4, 0x00070001);  // picture position
  field(6, 1, 0);           // mouse pointer
  field(7, 4, 0x80000006);  // border colour
  for (int bit = 8; bit <= 12; ++bit) field(bit, 2, static_cast<std::uint32_t>(bit));
  align(4);
  data += captionBytes;
  align(4);
  if (mask & (1u << 5)) {
    append32(data, 2540);  // width, in HIMETRIC
    append32(data, 635);   // height
  }
  std::string out;
  out.push_back('\0');  // minor version
  out.push_back('\x02');
  // The size covers the four bytes of the mask as well as the data. Mask 0x1FDF with an 11-byte
  // caption gives 52 bytes of data, so 56 is written.
  append16(out, static_cast<std::uint32_t>(data.size() + 4));
  append32(out, mask);
  return out + data;
}

std::vector<CfbItem> LoginItems(const LoginForm& form) {
  // Both module streams begin with bytes of cached compiled code, which the
  // offset in "dir" skips.
  const std::string cache(37, '\xCC');
  const std::string book =
      "Attribute VB_Name = \"ThisWorkbook\"\r\nAttribute VB_Base = \"0{00020819-0000-0000-C000-000000000046}\"\r\n";
  std::string login = "Attribute VB_Name = \"Loginscreen\"\r\n" + form.Source;
  // The offsets have to equal the length of the cache put before each module below. The second
  // stream is named "Loginscreen" here but stored as "loginscreen", so looking it up takes a
  // comparison that ignores case.
  std::string dir = DirStream({{"ThisWorkbook", "ThisWorkbook", static_cast<std::uint32_t>(cache.size())},
                               {"Loginscreen", "Loginscreen", static_cast<std::uint32_t>(cache.size())}});
  const std::string& v = form.VbaStorage;
  const std::string& f = form.FormStorage;
  // The order of the items sets the stream ids. Contents with zero bytes inside are given with
  // their length, since a plain literal would end at the first one.
  std::vector<CfbItem> items = {
      Item("PROJECT",
           "ID=\"{5E0E0A6D-6A8C-4A5B-9D4E-2B0A3D0C7F11}\"\r\nDocument=ThisWorkbook/&H00000000\r\n"
           "Package={AC9F2F90-E877-11CE-9F68-00AA00574A4F}\r\nBaseClass=Loginscreen\r\nName=\"VBAProject\"\r\n"),
      Item("PROJECTwm", std::string("ThisWorkbook\0T\0h\0i\0s\0W\0o\0r\0k\0b\0o\0o\0k\0\0\0\0", 41)),
      Item(v + "/_VBA_PROJECT", std::string("\xCC\x61\xFF\xFF\x00\x03\x00", 7)),
      Item(v + "/dir", OvbaCompress(dir)),
      Item(v + "/ThisWorkbook", cache + OvbaCompress(book)),
      Item(v + "/loginscreen", cache + (form.StoredChunks ? OvbaStore(login) : OvbaCompress(login))),
      Item(f + "/\x01"
               "CompObj",
           std::string(97, '\x01')),
      Item(f + "/f", std::string(60, '\x00')),
  };
  // Without a label the nested storage i14 is left out altogether, not written empty.
  if (!form.Label.empty()) {
    items.push_back(Item(f + "/i14/f", std::string(40, '\x00')));
    items.push_back(Item(f + "/i14/o", form.Label));
  }
  items.push_back(Item(f + "/o", std::string(16, '\x00')));
  return items;
}

std::string LoginProject(const LoginForm& form) {
  CfbWriteOptions options;
  options.Version = form.Version;
  return WriteCfb(LoginItems(form), options);
}

std::vector<CfbSample> CfbSamples() {
  // Content that differs from sector to sector, so that a sector read in
  // the wrong place shows.
  auto pattern = [](std::size_t n, unsigned seed) {
    std::string s(n, '\0');
    // i * 131 repeats after 256 bytes, so without i / 512 all sectors of a stream would be equal.
    // With seed 1, sector 0 starts with 7 and sector 1 with 8.
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + seed * 7 + i / 512) & 0xFF);
    return s;
  };
  LoginForm login;
  login.Source =
      "Private Sub CommandButton1_Click()\r\n    If TextBox1 = \"mill\" Then\r\n        Unload Me\r\n    End If\r\nEnd "
      "Sub\r\n";
  login.Label = LabelRecord(EncodeUtf16("Green Valley Feeds"), false);
  // Same source as the first form, but in a version 4 file and with a one-byte caption. Its mask
  // leaves out bit 5, so the record ends without a width and height.
  LoginForm login4 = login;
  login4.Version = 4;
  login4.Label = LabelRecord("Caf\xE9 \x80 Mill", true, 0x1FDF);

  // Covers the edges of the writer: sizes on both sides of the 4096 cutoff, an empty stream and an
  // empty storage, names outside ASCII, one of the full 31 units, and one that starts with a
  // control character.
  std::vector<CfbItem> shapes = {
      Item("Big", pattern(10000, 1)),
      Item("Exactly4096", pattern(4096, 2)),
      Item("Just4095", pattern(4095, 3)),
      Item("Empty"),
      Item("Hollow", {}, true),
      Item("A/B/C/deep", pattern(70, 4)),
      Item("A/B/other", pattern(5000, 5)),
      Item("A/Pr\xC3\xBC"
           "fung \xE2\x82\xAC",
           pattern(1, 6)),
      Item("\x05SummaryInformation", pattern(200, 7)),
      Item("ThirtyOneCharactersLongNameHere", pattern(64, 8)),
  };
  // Since 7 and 20 share no factor, i * 7 % 20 gives each number from 0 to 19 once, in the order
  // 0, 7, 14, 1 and so on. The siblings thus arrive unsorted, and their sizes run from 0 to 703
  // bytes.
  for (int i = 0; i < 20; ++i)
    shapes.push_back(Item("Many/s" + std::to_string(i * 7 % 20),
                          pattern(static_cast<std::size_t>(i * 37), static_cast<unsigned>(i))));

  // With 120 extra FAT sectors the writer settles on 122, so 13 spill over from the header into a
  // single DIFAT sector.
  std::vector<CfbItem> difat = {Item("One", pattern(3000, 9)), Item("Two", pattern(9000, 10))};
  return {
      {"small_v3", {Item("VBA/dir", pattern(100, 11)), Item("A/B/c", "x"), Item("Empty")}, {3, 0}},
      {"tiny_v4", {Item("Store/Large", pattern(4096, 12))}, {4, 0}},
      {"login_v3", LoginItems(login), {3, 0}},
      {"login_v4", LoginItems(login4), {4, 0}},
      {"shapes_v3", shapes, {3, 0}},
      {"shapes_v4", shapes, {4, 0}},
      {"difat_v3", difat, {3, 120}},
  };
}

}  // namespace zarn::xlsx::testing
