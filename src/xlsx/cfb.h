// Compound files (the OLE2 container of a workbook's macro project): reading
// one held in memory. Versions 3 (512-byte sectors) and 4 (4096-byte
// sectors); streams below 4096 bytes live in the mini stream. Read only:
// nothing here writes an entry.
#ifndef ZARN_XLSX_CFB_H_
#define ZARN_XLSX_CFB_H_

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace zarn::xlsx {

// The Parent of an entry that lies directly in the root storage.
inline constexpr std::size_t kCfbTop = std::numeric_limits<std::size_t>::max();

// One storage or stream of a compound file.
struct CfbEntry {
  std::uint32_t Id = 0;          // stream id: the entry's position in the directory
  std::string Name;              // UTF-8, decoded from the entry's UTF-16 name
  bool Stream = false;           // a stream; otherwise a storage
  std::size_t Parent = kCfbTop;  // position in CfbFile::Entries of the storage holding it
  std::uint64_t Size = 0;        // a stream's size in bytes; 0 for a storage
  std::uint32_t Start = 0;       // a stream's first sector, or first mini sector below 4096 bytes
};

// An opened compound file: its bytes and its checked tables.
struct CfbFile {
  std::string Bytes;
  int Version = 3;                     // 3 or 4
  std::uint32_t SectorSize = 512;      // 512 for version 3, 4096 for version 4
  std::vector<std::uint32_t> Fat;      // the sector allocation table, whole
  std::vector<std::uint32_t> MiniFat;  // the mini sector allocation table
  std::string MiniStream;              // the root's stream, which holds the small streams
  // Every entry reachable from the root, in directory order: by ascending
  // stream id, the order of the entries in the directory (not the order of
  // names). The root itself is left out; unused entries and entries that no
  // storage links to are not entries.
  std::vector<CfbEntry> Entries;
};

// Opens the compound file in bytes and checks all of it up front: the
// header, the FAT (with its DIFAT), the mini FAT, the directory tree, and the
// sector chain of every stream reachable from the root. Fails (text starting
// "cfb: ") on bytes that are not a compound file, versions other than 3 and
// 4, a sector size that does not fit the version, a mini sector size other
// than 64 bytes or a mini stream cutoff other than 4096, FAT, DIFAT or mini
// FAT counts beyond what the file holds, a sector chain that loops, runs past
// the file (or past the mini stream), breaks off early or shares a sector
// with another chain or table, a stream shorter than its size says, a size
// beyond the file, a directory link out of the directory or to an unused
// entry, a directory tree that loops or reaches an entry twice, a stream
// with children, an unknown entry type, a name longer than 32 UTF-16 code
// units with its terminator, and entries nested more than 64 deep (in 64
// storages or more).
// Opening takes time and memory within a small multiple of the file's size;
// no chain or link is followed twice.
[[nodiscard]] Result<CfbFile> OpenCfb(std::string bytes);

// The names of the storages that hold entry, outermost first, the root left
// out; empty for an entry in the root storage.
std::vector<std::string> StoragePath(const CfbFile& file, const CfbEntry& entry);

// The whole content of a stream of file (an entry of file.Entries): Size
// bytes. Fails on a storage; a stream of a file that OpenCfb gave always
// reads.
[[nodiscard]] Result<std::string> ReadStream(const CfbFile& file, const CfbEntry& entry);

// UTF-16 little endian to UTF-8: size / 2 code units, an odd last byte
// ignored, an unpaired surrogate becoming U+FFFD.
std::string DecodeUtf16(std::string_view bytes);

}  // namespace zarn::xlsx

#endif  // ZARN_XLSX_CFB_H_
