#include "xlsx/cfb.h"

#include <algorithm>
#include <utility>

#include "base/utf8.h"
#include "xlsx/le.h"

namespace zarn::xlsx {
namespace {

// Special sector numbers; every number above kMaxRegSect is one of them.
constexpr std::uint32_t kMaxRegSect = 0xFFFFFFFA;
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kFreeSect = 0xFFFFFFFF;
constexpr std::uint32_t kNoStream = 0xFFFFFFFF;

constexpr std::size_t kHeaderSize = 512;
constexpr std::size_t kHeaderDifat = 109;  // FAT sector numbers held by the header
constexpr std::size_t kDirEntrySize = 128;
constexpr std::uint32_t kMiniSectorSize = 64;
constexpr std::uint64_t kMiniCutoff = 4096;
constexpr std::uint32_t kMaxDepth = 64;
constexpr unsigned char kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

enum EntryType : std::uint8_t { kUnused = 0, kStorage = 1, kStreamType = 2, kRoot = 5 };

// Who holds a sector (or a mini sector): nobody, one of the tables, or the
// stream of directory entry (owner - kFirstStream).
enum Owner : std::uint32_t {
  kNobody = 0,
  kFatOwner,
  kDifatOwner,
  kMiniFatOwner,
  kDirOwner,
  kMiniStreamOwner,
  kFirstStream
};

using le::get16;
using le::get32;
using le::get64;

Error fail(std::string text) { return Fail("cfb: " + std::move(text)); }

std::string num(std::uint64_t v) { return std::to_string(v); }

// The sectors needed for size bytes.
std::uint64_t sectorsFor(std::uint64_t size, std::uint32_t sectorSize) { return (size + sectorSize - 1) / sectorSize; }

// The state of an opening: the bytes, the geometry and who holds each sector.
struct Opening {
  std::string_view B;
  std::uint32_t SectorSize = 512;
  std::uint32_t Sectors = 0;              // in the file, a last one cut short included
  std::vector<std::uint32_t> Owners;      // by sector
  std::vector<std::uint32_t> MiniOwners;  // by mini sector
  std::vector<std::string> Names;         // by directory entry, for messages
  std::vector<std::size_t> ParentOf;      // by directory entry: the storage's id, 0 for the root
};

// The bytes of sector s from `from` on, count of them, or nothing when they
// do not lie inside the file.
bool sectorBytes(std::string_view b, std::uint32_t sectorSize, std::uint32_t s, std::size_t from, std::size_t count,
                 std::string_view& out) {
  std::uint64_t at = (std::uint64_t{s} + 1) * sectorSize + from;
  if (at > b.size() || count > b.size() - at) return false;
  out = b.substr(static_cast<std::size_t>(at), count);
  return true;
}

// The path of directory entry id as a message names it: "VBA/dir".
std::string pathName(const Opening& o, std::uint32_t id) {
  std::vector<std::uint32_t> ids;
  for (std::size_t at = id; at != 0 && ids.size() <= kMaxDepth; at = o.ParentOf[at])
    ids.push_back(static_cast<std::uint32_t>(at));
  std::string out;
  for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
    if (!out.empty()) out += '/';
    out += o.Names[*it];
  }
  return out;
}

std::string ownerName(const Opening& o, std::uint32_t owner) {
  switch (owner) {
    case kFatOwner:
      return "the FAT";
    case kDifatOwner:
      return "the DIFAT";
    case kMiniFatOwner:
      return "the mini FAT";
    case kDirOwner:
      return "the directory";
    case kMiniStreamOwner:
      return "the mini stream";
    default:
      return "stream \"" + pathName(o, owner - kFirstStream) + "\"";
  }
}

// Follows the chain from start through table, claiming every sector for
// owner in owners; limit is the number of sectors there are. Each sector can
// be claimed once, so all the chains of a file together take at most one
// step per sector.
Result<std::vector<std::uint32_t>> follow(const Opening& o, const std::vector<std::uint32_t>& table,
                                          std::uint32_t start, std::uint32_t limit, std::vector<std::uint32_t>& owners,
                                          std::uint32_t owner, bool mini) {
  std::vector<std::uint32_t> chain;
  const char* kind = mini ? "mini sector" : "sector";
  for (std::uint32_t s = start; s != kEndOfChain;) {
    if (s > kMaxRegSect)
      return Unexpected(fail("the " + std::string(kind) + " chain of " + ownerName(o, owner) + " is broken"));
    if (s >= limit || s >= table.size())
      return Unexpected(fail("the " + std::string(kind) + " chain of " + ownerName(o, owner) + " runs past the " +
                             (mini ? "mini stream" : "file")));
    if (owners[s] == owner)
      return Unexpected(fail("the " + std::string(kind) + " chain of " + ownerName(o, owner) + " loops"));
    if (owners[s] != kNobody)
      return Unexpected(
          fail(ownerName(o, owners[s]) + " and " + ownerName(o, owner) + " share " + kind + " " + num(s)));
    owners[s] = owner;
    chain.push_back(s);
    s = table[s];
  }
  return chain;
}

// Reads the FAT sectors listed by the header and the DIFAT.
Result<std::vector<std::uint32_t>> readFat(Opening& o) {
  std::string_view b = o.B;
  std::uint32_t fatCount = get32(b, 44), difatCount = get32(b, 72), difatStart = get32(b, 68);
  if (fatCount > o.Sectors)
    return Unexpected(fail("the header counts " + num(fatCount) + " FAT sectors, more than the file holds"));
  if (difatCount > o.Sectors)
    return Unexpected(fail("the header counts " + num(difatCount) + " DIFAT sectors, more than the file holds"));
  if (fatCount == 0) return Unexpected(fail("the file has no FAT"));

  std::vector<std::uint32_t> fatSectors;
  fatSectors.reserve(fatCount);
  for (std::size_t i = 0; i < kHeaderDifat && fatSectors.size() < fatCount; ++i)
    fatSectors.push_back(get32(b, 76 + 4 * i));
  const std::size_t perDifat = o.SectorSize / 4 - 1;  // the last number links to the next DIFAT sector
  for (std::uint32_t s = difatStart, followed = 0; fatSectors.size() < fatCount; ++followed) {
    if (s > kMaxRegSect || followed == difatCount)
      return Unexpected(fail("the DIFAT ends before it lists all " + num(fatCount) + " FAT sectors"));
    if (s >= o.Sectors) return Unexpected(fail("the DIFAT runs past the file"));
    if (o.Owners[s] == kDifatOwner) return Unexpected(fail("the DIFAT loops"));
    std::string_view sector;
    if (!sectorBytes(b, o.SectorSize, s, 0, o.SectorSize, sector))
      return Unexpected(fail("DIFAT sector " + num(s) + " is cut short"));
    o.Owners[s] = kDifatOwner;
    for (std::size_t i = 0; i < perDifat && fatSectors.size() < fatCount; ++i)
      fatSectors.push_back(get32(sector, 4 * i));
    s = get32(sector, 4 * perDifat);
  }

  std::vector<std::uint32_t> fat;
  fat.reserve(std::size_t{fatCount} * (o.SectorSize / 4));
  for (std::uint32_t s : fatSectors) {
    if (s > kMaxRegSect)
      return Unexpected(fail("the DIFAT ends before it lists all " + num(fatCount) + " FAT sectors"));
    if (s >= o.Sectors) return Unexpected(fail("FAT sector " + num(s) + " lies past the file"));
    if (o.Owners[s] == kFatOwner) return Unexpected(fail("sector " + num(s) + " is listed twice as a FAT sector"));
    if (o.Owners[s] != kNobody)
      return Unexpected(fail(ownerName(o, o.Owners[s]) + " and the FAT share sector " + num(s)));
    std::string_view sector;
    if (!sectorBytes(b, o.SectorSize, s, 0, o.SectorSize, sector))
      return Unexpected(fail("FAT sector " + num(s) + " is cut short"));
    o.Owners[s] = kFatOwner;
    for (std::size_t i = 0; i < o.SectorSize / 4; ++i) fat.push_back(get32(sector, 4 * i));
  }
  return fat;
}

// The bytes of a stream whose chain has been checked: size bytes from the
// sectors of chain, each sectorSize long, taken from `from` (the file after
// its header, or the mini stream). False when they are not all there.
bool gather(std::string_view from, std::size_t firstAt, std::uint32_t sectorSize,
            const std::vector<std::uint32_t>& table, std::uint32_t start, std::uint64_t size, std::string& out) {
  out.clear();
  if (size > from.size()) return false;
  out.reserve(static_cast<std::size_t>(size));
  std::uint32_t s = start;
  for (std::uint64_t left = size; left > 0;) {
    if (s >= table.size()) return false;
    std::uint64_t at = firstAt + std::uint64_t{s} * sectorSize;
    std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, sectorSize));
    if (at > from.size() || n > from.size() - at) return false;
    out.append(from.substr(static_cast<std::size_t>(at), n));
    left -= n;
    s = table[s];
  }
  return true;
}

// A name field: at most 32 code units with the terminator, read up to it.
Result<std::string> entryName(std::string_view entry, std::uint32_t id) {
  std::uint16_t len = get16(entry, 64);
  if (len > 64) return Unexpected(fail("directory entry " + num(id) + " has a name of " + num(len) + " bytes"));
  std::size_t units = len / 2;
  if (units > 0) --units;  // the terminator
  for (std::size_t i = 0; i < units; ++i) {
    if (get16(entry, 2 * i) == 0) {
      units = i;
      break;
    }
  }
  return DecodeUtf16(entry.substr(0, 2 * units));
}

}  // namespace

std::string DecodeUtf16(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  const std::size_t units = bytes.size() / 2;
  for (std::size_t i = 0; i < units; ++i) {
    char32_t u = get16(bytes, 2 * i);
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
      char32_t low = get16(bytes, 2 * i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
        ++i;
        continue;
      }
    }
    AppendUtf8(out, u >= 0xD800 && u <= 0xDFFF ? char32_t{0xFFFD} : u);
  }
  return out;
}

Result<CfbFile> OpenCfb(std::string bytes) {
  CfbFile file;
  file.Bytes = std::move(bytes);
  std::string_view b = file.Bytes;
  if (b.size() < kHeaderSize) return Unexpected(fail("not a compound file (too short)"));
  if (!std::equal(std::begin(kSignature), std::end(kSignature), b.begin(),
                  [](unsigned char want, char got) { return want == static_cast<unsigned char>(got); }))
    return Unexpected(fail("not a compound file (no signature)"));
  if (get16(b, 28) != 0xFFFE) return Unexpected(fail("the byte order mark is not 0xFFFE"));
  std::uint16_t version = get16(b, 26), shift = get16(b, 30), miniShift = get16(b, 32);
  if (version != 3 && version != 4) return Unexpected(fail("unsupported version " + num(version)));
  if (shift != (version == 3 ? 9 : 12))
    return Unexpected(fail("sector shift " + num(shift) + " does not fit version " + num(version)));
  if (miniShift != 6) return Unexpected(fail("mini sector shift " + num(miniShift) + " is not 6"));
  if (get32(b, 56) != kMiniCutoff) return Unexpected(fail("mini stream cutoff " + num(get32(b, 56)) + " is not 4096"));
  file.Version = version;
  file.SectorSize = std::uint32_t{1} << shift;

  Opening o;
  o.B = b;
  o.SectorSize = file.SectorSize;
  // Sector 0 follows the header, which takes a whole sector of version 4.
  if (b.size() < o.SectorSize) return Unexpected(fail("not a compound file (too short)"));
  std::uint64_t sectors = sectorsFor(b.size() - o.SectorSize, o.SectorSize);
  if (sectors > kMaxRegSect) return Unexpected(fail("the file is too large"));
  o.Sectors = static_cast<std::uint32_t>(sectors);
  o.Owners.assign(o.Sectors, kNobody);

  Result<std::vector<std::uint32_t>> fat = readFat(o);
  if (!fat) return Unexpected(fat.error());
  file.Fat = std::move(*fat);

  // The mini FAT.
  std::uint32_t miniFatCount = get32(b, 64);
  if (miniFatCount > o.Sectors)
    return Unexpected(fail("the header counts " + num(miniFatCount) + " mini FAT sectors, more than the file holds"));
  // Some writers mark a missing mini FAT as a free sector.
  std::uint32_t miniFatStart = get32(b, 60) == kFreeSect ? kEndOfChain : get32(b, 60);
  Result<std::vector<std::uint32_t>> miniFatChain =
      follow(o, file.Fat, miniFatStart, o.Sectors, o.Owners, kMiniFatOwner, false);
  if (!miniFatChain) return Unexpected(miniFatChain.error());
  for (std::uint32_t s : *miniFatChain) {
    std::string_view sector;
    if (!sectorBytes(b, o.SectorSize, s, 0, o.SectorSize, sector))
      return Unexpected(fail("mini FAT sector " + num(s) + " is cut short"));
    for (std::size_t i = 0; i < o.SectorSize / 4; ++i) file.MiniFat.push_back(get32(sector, 4 * i));
  }

  // The directory: its entries' fixed fields first.
  Result<std::vector<std::uint32_t>> dirChain =
      follow(o, file.Fat, get32(b, 48), o.Sectors, o.Owners, kDirOwner, false);
  if (!dirChain) return Unexpected(dirChain.error());
  if (dirChain->empty()) return Unexpected(fail("the directory is empty"));
  const std::size_t perSector = o.SectorSize / kDirEntrySize;
  const std::size_t count = dirChain->size() * perSector;
  std::vector<std::string_view> raw(count);
  for (std::size_t i = 0; i < dirChain->size(); ++i) {
    std::string_view sector;
    if (!sectorBytes(b, o.SectorSize, (*dirChain)[i], 0, o.SectorSize, sector))
      return Unexpected(fail("directory sector " + num((*dirChain)[i]) + " is cut short"));
    for (std::size_t k = 0; k < perSector; ++k)
      raw[i * perSector + k] = sector.substr(k * kDirEntrySize, kDirEntrySize);
  }
  auto type = [&](std::size_t id) { return static_cast<std::uint8_t>(raw[id][66]); };
  if (type(0) != kRoot) return Unexpected(fail("the first directory entry is not the root"));

  // The tree: each storage's children hang off its child link as a tree of
  // siblings. Every entry may be reached once; the root's own sibling links
  // mean nothing and are not followed.
  o.Names.assign(count, std::string());
  o.ParentOf.assign(count, 0);
  std::vector<std::uint32_t> depth(count, 0);
  std::vector<bool> reached(count, false);
  reached[0] = true;
  struct Link {
    std::uint32_t Id;
    std::uint32_t Parent;
  };
  std::vector<Link> todo{{get32(raw[0], 76), 0}};
  while (!todo.empty()) {
    Link l = todo.back();
    todo.pop_back();
    if (l.Id == kNoStream) continue;
    if (l.Id >= count) return Unexpected(fail("a directory link points past the directory, to entry " + num(l.Id)));
    std::string_view e = raw[l.Id];
    if (type(l.Id) == kUnused) return Unexpected(fail("a directory link points to unused entry " + num(l.Id)));
    if (reached[l.Id]) return Unexpected(fail("directory entry " + num(l.Id) + " is reached twice (the tree loops)"));
    reached[l.Id] = true;
    if (type(l.Id) != kStorage && type(l.Id) != kStreamType)
      return Unexpected(fail("directory entry " + num(l.Id) + " has type " + num(type(l.Id))));
    depth[l.Id] = depth[l.Parent] + 1;
    if (depth[l.Id] > kMaxDepth) return Unexpected(fail("entries are nested more than " + num(kMaxDepth) + " deep"));
    o.ParentOf[l.Id] = l.Parent;
    Result<std::string> name = entryName(e, l.Id);
    if (!name) return Unexpected(name.error());
    o.Names[l.Id] = std::move(*name);
    todo.push_back({get32(e, 68), l.Parent});
    todo.push_back({get32(e, 72), l.Parent});
    if (type(l.Id) == kStorage) {
      todo.push_back({get32(e, 76), l.Id});
    } else if (get32(e, 76) != kNoStream) {
      return Unexpected(fail("stream \"" + pathName(o, l.Id) + "\" has children"));
    }
  }

  // Version 3 keeps sizes in 32 bits; the high half may hold anything.
  auto sizeOf = [&](std::size_t id) {
    std::uint64_t size = get64(raw[id], 120);
    return file.Version == 3 ? size & 0xFFFFFFFF : size;
  };

  // The mini stream: the root's stream.
  std::uint64_t miniSize = sizeOf(0);
  if (miniSize > b.size())
    return Unexpected(fail("the mini stream claims " + num(miniSize) + " bytes, more than the file holds"));
  if (miniSize > 0) {
    Result<std::vector<std::uint32_t>> chain =
        follow(o, file.Fat, get32(raw[0], 116), o.Sectors, o.Owners, kMiniStreamOwner, false);
    if (!chain) return Unexpected(chain.error());
    if (chain->size() < sectorsFor(miniSize, o.SectorSize))
      return Unexpected(fail("the mini stream is longer than its sector chain"));
    if (!gather(b, o.SectorSize, o.SectorSize, file.Fat, get32(raw[0], 116), miniSize, file.MiniStream))
      return Unexpected(fail("the mini stream runs past the file"));
  }
  const std::uint64_t miniSectors = sectorsFor(miniSize, kMiniSectorSize);
  o.MiniOwners.assign(static_cast<std::size_t>(miniSectors), kNobody);

  // The entries in directory order, each stream's chain checked.
  std::vector<std::size_t> position(count, kCfbTop);
  for (std::uint32_t id = 1; id < count; ++id) {
    if (!reached[id]) continue;
    position[id] = file.Entries.size();
    CfbEntry entry;
    entry.Id = id;
    entry.Name = o.Names[id];
    entry.Stream = type(id) == kStreamType;
    if (entry.Stream) {
      entry.Size = sizeOf(id);
      entry.Start = get32(raw[id], 116);
    }
    file.Entries.push_back(std::move(entry));
  }
  for (CfbEntry& entry : file.Entries) {
    entry.Parent = position[o.ParentOf[entry.Id]];
    if (!entry.Stream || entry.Size == 0) continue;
    const std::uint32_t owner = kFirstStream + entry.Id;
    if (entry.Size > b.size())
      return Unexpected(fail(ownerName(o, owner) + " claims " + num(entry.Size) + " bytes, more than the file holds"));
    const bool mini = entry.Size < kMiniCutoff;
    Result<std::vector<std::uint32_t>> chain =
        mini ? follow(o, file.MiniFat, entry.Start, static_cast<std::uint32_t>(miniSectors), o.MiniOwners, owner, true)
             : follow(o, file.Fat, entry.Start, o.Sectors, o.Owners, owner, false);
    if (!chain) return Unexpected(chain.error());
    const std::uint32_t unit = mini ? kMiniSectorSize : o.SectorSize;
    if (chain->size() < sectorsFor(entry.Size, unit))
      return Unexpected(fail(ownerName(o, owner) + " is longer than its sector chain"));
    // The last sector used may be cut short by the end of the file (or of
    // the mini stream), but not before the stream ends.
    const std::uint64_t used = sectorsFor(entry.Size, unit);
    const std::uint64_t lastEnd = std::uint64_t{(*chain)[used - 1]} * unit + (entry.Size - (used - 1) * unit);
    std::uint64_t available = mini ? file.MiniStream.size() : b.size() - o.SectorSize;
    if (lastEnd > available)
      return Unexpected(fail(ownerName(o, owner) + " runs past the " + (mini ? "mini stream" : "file")));
  }
  return file;
}

std::vector<std::string> StoragePath(const CfbFile& file, const CfbEntry& entry) {
  std::vector<std::string> path;
  for (std::size_t at = entry.Parent; at < file.Entries.size() && path.size() <= kMaxDepth;
       at = file.Entries[at].Parent)
    path.push_back(file.Entries[at].Name);
  std::reverse(path.begin(), path.end());
  return path;
}

Result<std::string> ReadStream(const CfbFile& file, const CfbEntry& entry) {
  if (!entry.Stream) return Unexpected(fail("\"" + entry.Name + "\" is a storage, not a stream"));
  std::string out;
  bool ok = entry.Size < kMiniCutoff
                ? gather(file.MiniStream, 0, kMiniSectorSize, file.MiniFat, entry.Start, entry.Size, out)
                : gather(file.Bytes, file.SectorSize, file.SectorSize, file.Fat, entry.Start, entry.Size, out);
  if (!ok) return Unexpected(fail("stream \"" + entry.Name + "\" runs past its sectors"));
  return out;
}

}  // namespace zarn::xlsx
