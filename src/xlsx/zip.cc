/*
 * Reads and writes ZIP packages held in memory as one string. OpenZip finds the end record, walks
 * the central directory and then checks each entry against its local header and the size limits,
 * without unpacking anything. ReadEntry later relies on the offsets and sizes proved there,
 * unpacks a single entry and compares its length and CRC-32. For writing, AddEntry appends the
 * entry to Out and its directory record to Central, and FinishZip joins the two and adds the end
 * record. ZIP64, encryption, several disks and methods other than stored and Deflate are refused.
 */
#include "xlsx/zip.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "xlsx/le.h"

namespace zarn::xlsx {
namespace {

// ZIP stores numbers with the low byte first, so this value is the bytes "PK" 03 04 in the
// package.
constexpr std::uint32_t kLocalSig = 0x04034b50;
constexpr std::uint32_t kCentralSig = 0x02014b50;
constexpr std::uint32_t kEndSig = 0x06054b50;
constexpr std::uint32_t kZip64LocatorSig = 0x07064b50;
// Sizes of the records up to their first variable part (name, extra field or comment); the lengths
// of those parts are read from inside the fixed part.
constexpr std::size_t kLocalFixed = 30;
constexpr std::size_t kCentralFixed = 46;
constexpr std::size_t kEndFixed = 22;
constexpr std::size_t kMaxComment = 65535;
constexpr std::uint16_t kFlagEncrypted = 1u << 0;
// With this bit the CRC and sizes follow the data in a descriptor, and the fields of the local
// header need not hold them.
constexpr std::uint16_t kFlagDescriptor = 1u << 3;
constexpr std::uint16_t kFlagUtf8 = 1u << 11;
constexpr std::uint16_t kZip64ExtraId = 0x0001;
constexpr std::uint16_t kVersion = 20;  // 2.0: Deflate
// Deflate cannot do better than about 1032 to 1; a recorded size beyond that
// is a lie, and refusing it early keeps allocations near the input's size.
constexpr std::uint64_t kMaxRatio = 1032;

using le::get16;
using le::get32;
using le::put16;
using le::put32;

Error fail(std::string text) { return Fail("zip: " + std::move(text)); }

// Takes off one slash only: "/a/b" becomes "a/b", but "//a" becomes "/a". The reader's index, the
// lookups and the writer's duplicate check all go through it, so "/a" and "a" are the same entry
// everywhere.
std::string_view stripSlash(std::string_view name) {
  if (!name.empty() && name.front() == '/') name.remove_prefix(1);
  return name;
}

// The position of the end of central directory record: the last signature
// within reach of the end whose comment ends inside the bytes.
Result<std::size_t> findEnd(std::string_view b) {
  if (b.size() < kEndFixed) return Unexpected(fail("not a ZIP package (no end of central directory)"));
  // The comment has at most 65535 bytes, so the record starts within 22 + 65535 bytes of the end.
  // For 100000 bytes the search stops at 100000 - 22 - 65535 = 34443.
  std::size_t lowest = b.size() - kEndFixed > kMaxComment ? b.size() - kEndFixed - kMaxComment : 0;
  // at starts one too high because the condition lowers it after comparing: the body sees size -
  // 22 first and lowest last. This counts down to 0 without the unsigned value wrapping inside the
  // body.
  for (std::size_t at = b.size() - kEndFixed + 1; at-- > lowest;) {
    if (get32(b, at) == kEndSig && at + kEndFixed + get16(b, at + 20) <= b.size()) return at;
  }
  return Unexpected(fail("not a ZIP package (no end of central directory)"));
}

// Each field is a two-byte id, a two-byte length and that many bytes of data. A length that points
// past the end just ends the loop, and fewer than four bytes left over are ignored.
bool hasZip64Extra(std::string_view extra) {
  for (std::size_t at = 0; at + 4 <= extra.size();) {
    if (get16(extra, at) == kZip64ExtraId) return true;
    at += 4 + get16(extra, at + 2);
  }
  return false;
}

// Reads the central directory entry at `at` (inside [at, end)) into e and
// returns the position of the next one.
Result<std::size_t> readCentral(std::string_view b, std::size_t at, std::size_t end, ZipEntry& e,
                                std::uint32_t& localOffset, std::uint16_t& flags) {
  // at is never beyond end, since a next position past it is refused below, so the difference
  // cannot wrap.
  if (end - at < kCentralFixed || get32(b, at) != kCentralSig)
    return Unexpected(fail("the central directory is damaged"));
  flags = get16(b, at + 8);
  std::uint16_t method = get16(b, at + 10);
  e.Crc = get32(b, at + 16);
  e.CompressedSize = get32(b, at + 20);
  e.Size = get32(b, at + 24);
  std::size_t nameLen = get16(b, at + 28), extraLen = get16(b, at + 30), commentLen = get16(b, at + 32);
  localOffset = get32(b, at + 42);
  std::size_t next = at + kCentralFixed + nameLen + extraLen + commentLen;
  // Must come before the name and extra field are taken, so that both lie inside the directory.
  if (next > end) return Unexpected(fail("the central directory is damaged"));
  std::string_view rawName = b.substr(at + kCentralFixed, nameLen);
  e.Name = std::string(stripSlash(rawName));
  // A field with all bits set means that the real value stands in a ZIP64 extra field. Refusing it
  // here also keeps Size + 1 within 32 bits, which inflateEntry needs.
  if (e.CompressedSize == 0xffffffff || e.Size == 0xffffffff || localOffset == 0xffffffff ||
      get16(b, at + 34) == 0xffff || hasZip64Extra(b.substr(at + kCentralFixed + nameLen, extraLen)))
    return Unexpected(fail("ZIP64 packages are not supported"));
  // Also catches an entry called just "/", as the slash is already gone.
  if (e.Name.empty()) return Unexpected(fail("an entry has no name"));
  if (flags & kFlagEncrypted) return Unexpected(fail("entry " + e.Name + " is encrypted"));
  if (method != static_cast<std::uint16_t>(ZipMethod::kStored) &&
      method != static_cast<std::uint16_t>(ZipMethod::kDeflated))
    return Unexpected(fail("entry " + e.Name + " uses unsupported compression method " + std::to_string(method)));
  // Cast only after the check above, so Method holds one of the two known values and ReadEntry may
  // treat everything not stored as Deflate.
  e.Method = static_cast<ZipMethod>(method);
  return next;
}

// Checks the local header at localOffset against the central entry e and sets
// where the entry's data starts. The data must end before cdStart.
Status checkLocal(std::string_view b, std::size_t cdStart, std::uint32_t localOffset, std::uint16_t flags,
                  ZipEntry& e) {
  std::size_t at = localOffset;
  // The first comparison guards the subtraction in the second, which would wrap for an offset
  // beyond the directory.
  if (at > cdStart || cdStart - at < kLocalFixed || get32(b, at) != kLocalSig)
    return Unexpected(fail("the local header of entry " + e.Name + " is missing"));
  std::uint16_t lflags = get16(b, at + 6);
  std::size_t nameLen = get16(b, at + 26), extraLen = get16(b, at + 28);
  std::size_t data = at + kLocalFixed + nameLen + extraLen;
  // From here on the name lies before the directory and cdStart - data, used below, cannot wrap.
  if (data > cdStart) return Unexpected(fail("the local header of entry " + e.Name + " is damaged"));
  // Readers that trust the local header and those that trust the directory must see the same
  // entry, so name, method and the two flags that change how the data is read have to agree.
  bool same = stripSlash(b.substr(at + kLocalFixed, nameLen)) == e.Name &&
              get16(b, at + 8) == static_cast<std::uint16_t>(e.Method) &&
              (lflags & (kFlagEncrypted | kFlagDescriptor)) == (flags & (kFlagEncrypted | kFlagDescriptor));
  // With a descriptor the local CRC and sizes are not compared, and the values of the directory
  // alone count.
  if (same && !(flags & kFlagDescriptor)) {
    if (get32(b, at + 18) == 0xffffffff || get32(b, at + 22) == 0xffffffff)
      return Unexpected(fail("ZIP64 packages are not supported"));
    same = get32(b, at + 14) == e.Crc && get32(b, at + 18) == e.CompressedSize && get32(b, at + 22) == e.Size;
  }
  if (!same) return Unexpected(fail("entry " + e.Name + " does not match its local header"));
  if (e.CompressedSize > cdStart - data) return Unexpected(fail("the data of entry " + e.Name + " runs past its end"));
  e.DataOffset = data;
  return {};
}

Status checkSizes(const ZipEntry& e, const ZipLimits& limits, std::uint64_t& total) {
  if (e.Method == ZipMethod::kStored && e.CompressedSize != e.Size)
    return Unexpected(fail("stored entry " + e.Name + " has two different sizes"));
  // The product is formed in 64 bits, and the one added byte leaves room for tiny entries: 10
  // compressed bytes may claim up to 1032 * 11 = 11352.
  if (e.Method == ZipMethod::kDeflated && e.Size > kMaxRatio * (std::uint64_t{e.CompressedSize} + 1))
    return Unexpected(fail("entry " + e.Name + " claims an impossible compression ratio"));
  if (e.Size > limits.EntryBytes)
    return Unexpected(fail("entry " + e.Name + " is larger than " + std::to_string(limits.EntryBytes) + " bytes"));
  // total is carried from entry to entry by OpenZip. At most 65535 sizes below 4 GiB are added, so
  // it cannot overflow.
  total += e.Size;
  if (total > limits.TotalBytes)
    return Unexpected(fail("the package unpacks to more than " + std::to_string(limits.TotalBytes) + " bytes"));
  return {};
}

Result<std::string> inflateEntry(const ZipEntry& e, std::string_view data) {
  z_stream zs{};
  // Negative window bits tell zlib to expect raw Deflate data, as ZIP has it, without zlib's
  // header and checksum.
  if (inflateInit2(&zs, -MAX_WBITS) != Z_OK) return Unexpected(fail("cannot start inflating"));
  // One byte more than recorded, so that a stream longer than its recorded
  // size is caught without inflating any further.
  std::string out(std::size_t{e.Size} + 1, '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  // The spare byte also keeps avail_out above zero when the output has just its recorded size,
  // even 0, so the loop can go on to Z_STREAM_END. Otherwise it ends on an error, on input that
  // runs out or on a full buffer.
  int rc = Z_OK;
  while (rc == Z_OK && zs.avail_out > 0) rc = inflate(&zs, Z_NO_FLUSH);
  std::size_t produced = zs.total_out;
  const char* msg = zs.msg;
  inflateEnd(&zs);
  // Asked first because a full buffer can leave rc at Z_OK, which the next line would report as
  // cut short. A stream that ends too early passes here and is caught by the size check in
  // ReadEntry.
  if (produced > e.Size) return Unexpected(fail("entry " + e.Name + " is longer than its recorded size"));
  if (rc == Z_BUF_ERROR || rc == Z_OK) return Unexpected(fail("the data of entry " + e.Name + " is cut short"));
  if (rc != Z_STREAM_END)
    return Unexpected(fail("the data of entry " + e.Name + " is damaged (" + (msg ? msg : "invalid deflate data") + ")"));
  out.resize(produced);
  return out;
}

// These are the ranges that fit the packed DOS fields: the year has seven bits from 1980, so 2107
// is the last. A larger value would spill into its neighbour's bits.
bool validTime(const ZipTime& t) {
  return t.Year >= 1980 && t.Year <= 2107 && t.Month >= 1 && t.Month <= 12 && t.Day >= 1 && t.Day <= 31 &&
         t.Hour >= 0 && t.Hour <= 23 && t.Minute >= 0 && t.Minute <= 59 && t.Second >= 0 && t.Second <= 59;
}

Result<std::string> deflateBytes(std::string_view bytes) {
  z_stream zs{};
  if (deflateInit2(&zs, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    return Unexpected(fail("cannot start deflating"));
  // deflateBound gives the most the output can need, so one call with Z_FINISH does the whole
  // work, and any result but Z_STREAM_END is a failure.
  std::string out(deflateBound(&zs, static_cast<uLong>(bytes.size())), '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  zs.avail_in = static_cast<uInt>(bytes.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  int rc = deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  if (rc != Z_STREAM_END) return Unexpected(fail("deflating failed"));
  return out;
}

}  // namespace

Result<ZipReader> OpenZip(std::string bytes, ZipLimits limits) {
  ZipReader zip;
  // The reader owns the bytes, and entries hold offsets into them rather than pointers, so the
  // reader can be returned and moved.
  zip.Bytes = std::move(bytes);
  std::string_view b = zip.Bytes;
  Result<std::size_t> end = findEnd(b);
  if (!end) return Unexpected(end.error());
  std::size_t e = *end;
  // The ZIP64 locator has 20 bytes and stands directly before the end record.
  if (e >= 20 && get32(b, e - 20) == kZip64LocatorSig) return Unexpected(fail("ZIP64 packages are not supported"));
  std::uint16_t disk = get16(b, e + 4), cdDisk = get16(b, e + 6);
  std::uint16_t onDisk = get16(b, e + 8), count = get16(b, e + 10);
  std::uint32_t cdSize = get32(b, e + 12), cdOffset = get32(b, e + 16);
  // 65535 entries fit the count exactly; only the other fields at their
  // maximum, or the locator above, mean ZIP64.
  if (cdSize == 0xffffffff || cdOffset == 0xffffffff) return Unexpected(fail("ZIP64 packages are not supported"));
  if (disk != 0 || cdDisk != 0 || onDisk != count) return Unexpected(fail("packages on several disks are not supported"));
  // Compared in this order so that e - cdOffset cannot wrap. The directory has to end at or before
  // the end record.
  if (cdOffset > e || cdSize > e - cdOffset) return Unexpected(fail("the central directory runs past its end"));

  // What the second pass needs from the directory but the finished reader does not; pending[i]
  // belongs to Directory[i].
  struct Pending {
    std::uint32_t LocalOffset;
    std::uint16_t Flags;
  };
  std::vector<Pending> pending;
  zip.Directory.reserve(count);
  std::size_t at = cdOffset, cdEnd = std::size_t{cdOffset} + cdSize;
  for (std::uint16_t i = 0; i < count; ++i) {
    ZipEntry entry;
    Pending p{};
    Result<std::size_t> next = readCentral(b, at, cdEnd, entry, p.LocalOffset, p.Flags);
    if (!next) return Unexpected(next.error());
    at = *next;
    // Needs the position before the push and the name before the move, so it stands ahead of both.
    if (!zip.Index.emplace(entry.Name, zip.Directory.size()).second)
      return Unexpected(fail("entry " + entry.Name + " appears twice"));
    zip.Directory.push_back(std::move(entry));
    pending.push_back(p);
  }
  // The counted entries must fill the directory exactly; bytes left over mean that count and size
  // disagree.
  if (at != cdEnd) return Unexpected(fail("the central directory is damaged"));

  std::uint64_t total = 0;
  for (std::size_t i = 0; i < zip.Directory.size(); ++i) {
    ZipEntry& entry = zip.Directory[i];
    if (Status s = checkLocal(b, cdOffset, pending[i].LocalOffset, pending[i].Flags, entry); !s)
      return Unexpected(s.error());
    if (Status s = checkSizes(entry, limits, total); !s) return Unexpected(s.error());
  }
  return zip;
}

// Names come in directory order and without a leading slash.
std::vector<std::string> Entries(const ZipReader& zip) {
  std::vector<std::string> names;
  names.reserve(zip.Directory.size());
  for (const ZipEntry& e : zip.Directory) names.push_back(e.Name);
  return names;
}

bool HasEntry(const ZipReader& zip, std::string_view name) {
  return zip.Index.contains(std::string(stripSlash(name)));
}

Result<std::string> ReadEntry(const ZipReader& zip, std::string_view name) {
  auto it = zip.Index.find(std::string(stripSlash(name)));
  // Built without fail so that it carries kNotFound, which lets a caller tell an absent entry from
  // a damaged package.
  if (it == zip.Index.end())
    return Unexpected(Error{ErrorKind::kNotFound, "zip: no entry " + std::string(name)});
  const ZipEntry& e = zip.Directory[it->second];
  // checkLocal has shown that this range ends before the directory.
  std::string_view data = std::string_view(zip.Bytes).substr(e.DataOffset, e.CompressedSize);
  std::string out;
  if (e.Method == ZipMethod::kStored) {
    out.assign(data);
  } else {
    Result<std::string> inflated = inflateEntry(e, data);
    if (!inflated) return Unexpected(inflated.error());
    out = std::move(*inflated);
  }
  if (out.size() != e.Size) return Unexpected(fail("entry " + e.Name + " is shorter than its recorded size"));
  std::uint32_t crc = static_cast<std::uint32_t>(
      crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(out.data()), static_cast<uInt>(out.size())));
  if (crc != e.Crc) return Unexpected(fail("entry " + e.Name + " is damaged (CRC-32 mismatch)"));
  return out;
}

// All checks come before the first append, so a refused entry leaves the writer as it was and
// others can still be added.
Status AddEntry(ZipWriter& zip, std::string_view name, std::string_view bytes, ZipTime when, ZipMethod method) {
  if (stripSlash(name).empty() || name.size() > 0xffff)
    return Unexpected(fail("an entry name must have 1 to 65535 bytes"));
  // Names are compared as a reader sees them, without a leading "/".
  std::string key(stripSlash(name));
  if (zip.Names.contains(key)) return Unexpected(fail("entry " + key + " appears twice"));
  if (zip.Names.size() >= 0xffff) return Unexpected(fail("a package holds at most 65535 entries"));
  if (!validTime(when)) return Unexpected(fail("the time of entry " + std::string(name) + " is out of range"));
  constexpr std::uint64_t kMax = 0xffffffff;
  if (bytes.size() >= kMax) return Unexpected(fail("entry " + std::string(name) + " reaches 4 GiB"));

  // Owns the compressed bytes that data points to, so it has to live until they are appended.
  std::string stored;
  std::string_view data = bytes;
  if (method == ZipMethod::kDeflated) {
    Result<std::string> d = deflateBytes(bytes);
    if (!d) return Unexpected(d.error());
    stored = std::move(*d);
    data = stored;
  }
  // Everything up to the end record must stay addressable with 32 bits.
  std::uint64_t after = std::uint64_t{zip.Out.size()} + kLocalFixed + name.size() + data.size() +
                        zip.Central.size() + kCentralFixed + name.size() + kEndFixed;
  if (after >= kMax) return Unexpected(fail("the package would reach 4 GiB"));

  // The CRC is of the bytes before compression, as ReadEntry checks it after inflating.
  auto crc = static_cast<std::uint32_t>(
      crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
  std::uint16_t flags = std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })
                            ? kFlagUtf8
                            : 0;
  // Seconds are kept in steps of two: 13:45:30 and 13:45:31 both give 13 << 11 | 45 << 5 | 15 =
  // 28079.
  auto dosTime = static_cast<std::uint16_t>(when.Hour << 11 | when.Minute << 5 | when.Second / 2);
  auto dosDate = static_cast<std::uint16_t>((when.Year - 1980) << 9 | when.Month << 5 | when.Day);
  // Taken before anything is appended, as the directory has to point at the local header's
  // signature.
  auto offset = static_cast<std::uint32_t>(zip.Out.size());
  auto csize = static_cast<std::uint32_t>(data.size());
  auto size = static_cast<std::uint32_t>(bytes.size());

  // These 26 bytes are the same in both headers, so writing them in one place keeps the pair
  // equal, as checkLocal demands.
  auto common = [&](std::string& out) {
    put16(out, kVersion);  // version needed to extract
    put16(out, flags);
    put16(out, static_cast<std::uint16_t>(method));
    put16(out, dosTime);
    put16(out, dosDate);
    put32(out, crc);
    put32(out, csize);
    put32(out, size);
    put16(out, static_cast<std::uint32_t>(name.size()));
    put16(out, 0);  // extra field length
  };
  put32(zip.Out, kLocalSig);
  common(zip.Out);
  zip.Out.append(name);
  zip.Out.append(data);

  put32(zip.Central, kCentralSig);
  put16(zip.Central, kVersion);  // version made by: MS-DOS, 2.0
  common(zip.Central);
  put16(zip.Central, 0);  // comment length
  put16(zip.Central, 0);  // disk number
  put16(zip.Central, 0);  // internal attributes
  put32(zip.Central, 0);  // external attributes
  put32(zip.Central, offset);
  zip.Central.append(name);
  // Last, because key is moved away and the size of Names serves as the entry count in FinishZip.
  zip.Names.insert(std::move(key));
  return {};
}

std::string FinishZip(ZipWriter& zip) {
  std::string out = std::move(zip.Out);
  // Read before Central is appended, when the length of out is still where the directory will
  // start.
  auto cdOffset = static_cast<std::uint32_t>(out.size());
  auto cdSize = static_cast<std::uint32_t>(zip.Central.size());
  auto count = static_cast<std::uint32_t>(zip.Names.size());
  out.append(zip.Central);
  put32(out, kEndSig);
  put16(out, 0);  // this disk
  put16(out, 0);  // disk of the central directory
  put16(out, count);
  put16(out, count);
  put32(out, cdSize);
  put32(out, cdOffset);
  put16(out, 0);  // comment length
  // Leaves an empty writer that can begin another package. Finishing one without entries gives
  // just the 22-byte end record, which OpenZip accepts.
  zip = ZipWriter{};
  return out;
}

}  // namespace zarn::xlsx
