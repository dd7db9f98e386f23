// ZIP packages, the container of a workbook: reading one held in memory and
// writing a new one. Only what workbooks use: one disk, no ZIP64, no
// encryption, entries Stored or Deflated.
#ifndef ZARN_XLSX_ZIP_H_
#define ZARN_XLSX_ZIP_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/error.h"

namespace zarn::xlsx {

// How much a package may unpack to. A package over either limit is refused
// when opened; an entry is never inflated past its recorded size.
struct ZipLimits {
  std::uint64_t EntryBytes = std::uint64_t{256} << 20;  // one entry, uncompressed
  std::uint64_t TotalBytes = std::uint64_t{1} << 30;    // all entries, uncompressed
};

enum class ZipMethod : std::uint16_t { kStored = 0, kDeflated = 8 };

// One entry of the central directory, as recorded there.
struct ZipEntry {
  std::string Name;  // without a leading "/"
  ZipMethod Method = ZipMethod::kStored;
  std::uint32_t Crc = 0;
  std::uint32_t CompressedSize = 0;
  std::uint32_t Size = 0;
  std::size_t DataOffset = 0;  // of the entry's data in the package bytes
};

// An opened package: its bytes and its checked central directory.
struct ZipReader {
  std::string Bytes;
  std::vector<ZipEntry> Directory;  // in directory order
  std::unordered_map<std::string, std::size_t> Index;  // name -> position in Directory
};

// Opens the package in bytes. The central directory is read and checked
// against the local headers; every entry's data must lie inside the bytes and
// its recorded size within the limits. Fails (text starting "zip: ") on bytes
// that are not a ZIP package, a damaged or cut-short one, ZIP64, several
// disks, duplicate entry names, encrypted entries, compression methods other
// than Stored and Deflate, and packages over the limits. Names are only
// names: nothing here turns one into a path.
[[nodiscard]] Result<ZipReader> OpenZip(std::string bytes, ZipLimits limits = {});

// The names of the entries in directory order.
std::vector<std::string> Entries(const ZipReader& zip);

// True when the package has an entry of exactly this name (a leading "/" of
// name is ignored, as it is in the package).
bool HasEntry(const ZipReader& zip, std::string_view name);

// The uncompressed content of the named entry. Fails with kind kNotFound when
// there is no such entry; fails when its data is damaged, does not inflate to
// exactly its recorded size or does not match its CRC-32.
[[nodiscard]] Result<std::string> ReadEntry(const ZipReader& zip, std::string_view name);

// MS-DOS time of an entry, in local time: years 1980 to 2107, seconds rounded
// down to even.
struct ZipTime {
  int Year = 1980, Month = 1, Day = 1, Hour = 0, Minute = 0, Second = 0;
};

// A package being written; start with an empty one.
struct ZipWriter {
  std::string Out;      // local headers and data so far
  std::string Central;  // central directory entries so far
  std::unordered_set<std::string> Names;
};

// Appends an entry, its name stored as given. Fails, leaving the writer as it
// was, on a name that is empty (or only "/") or longer than 65535 bytes, a
// name already added (a leading "/" ignored, as a reader ignores it), a time
// out of range, a 65536th entry, or a package that would reach 4 GiB.
[[nodiscard]] Status AddEntry(ZipWriter& zip, std::string_view name, std::string_view bytes, ZipTime when,
                              ZipMethod method = ZipMethod::kDeflated);

// The whole package: the entries added, their central directory and its end
// record. The writer is empty afterwards.
std::string FinishZip(ZipWriter& zip);

}  // namespace zarn::xlsx

#endif  // ZARN_XLSX_ZIP_H_
