// Test helpers: a small writer of compound files, a compressor of the macro
// project's compressed containers, and the pieces of a macro project with a
// login form. Only the tests and the fuzz targets use them; the program
// itself never writes a compound file.
//
// The writer lays a file out in a fixed order (DIFAT sectors, FAT sectors,
// mini FAT sectors, directory sectors, the mini stream, then the large
// streams one after the other) and tells where it put everything, so that a
// test can damage exactly one thing.
#ifndef ZARN_XLSX_CFB_TESTING_H_
#define ZARN_XLSX_CFB_TESTING_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "xlsx/cfb.h"

namespace zarn::xlsx::testing {

// The entries of a compound file one per line, in directory order, as
// tools/olefile_list.py prints another reader's view of them:
//   storage A/B
//   stream A/B/name SIZE CRC32
// with the CRC-32 of the content in 8 lower-case hexadecimal digits, and
// bytes below 0x20, 0x7F and "\" of names written as \xNN.
inline std::string Listing(const CfbFile& file) {
  auto escaped = [](std::string_view name) {
    std::string out;
    for (char c : name) {
      auto u = static_cast<unsigned char>(c);
      if (u < 0x20 || u == 0x7F || c == '\\') {
        const char* hex = "0123456789abcdef";
        out += "\\x";
        out += hex[u >> 4];
        out += hex[u & 15];
      } else {
        out += c;
      }
    }
    return out;
  };
  std::string out;
  for (const CfbEntry& e : file.Entries) {
    std::string path;
    for (const std::string& storage : StoragePath(file, e)) path += escaped(storage) + "/";
    path += escaped(e.Name);
    if (!e.Stream) {
      out += "storage " + path + "\n";
      continue;
    }
    Result<std::string> content = ReadStream(file, e);
    std::uint32_t crc = 0xFFFFFFFF;
    for (char c : content ? *content : std::string()) {
      crc ^= static_cast<unsigned char>(c);
      for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    char hex[9];
    for (int k = 0; k < 8; ++k) hex[k] = "0123456789abcdef"[(~crc >> (28 - 4 * k)) & 15];
    hex[8] = '\0';
    out += "stream " + path + " " + std::to_string(e.Size) + " " + (content ? hex : "unreadable") + "\n";
  }
  return out;
}

// A stream to write, or an empty storage. The storages on Path are made as
// the first item that names them comes; items become directory entries in
// that order, after the root.
struct CfbItem {
  std::vector<std::string> Path;  // storages, outermost first
  std::string Name;               // UTF-8, at most 31 UTF-16 code units
  std::string Content;
  bool Storage = false;
};

// "A/B/name" with content; a storage when storage is set.
CfbItem Item(std::string_view path, std::string content = {}, bool storage = false);

struct CfbWriteOptions {
  int Version = 3;  // 3: 512-byte sectors; 4: 4096-byte sectors
  // FAT sectors beyond those needed; past 109 of them, the rest of the list
  // goes into DIFAT sectors.
  std::uint32_t ExtraFatSectors = 0;
};

// Where the writer put things.
struct CfbLayout {
  std::uint32_t SectorSize = 512;
  std::vector<std::uint32_t> DifatSectors, FatSectors, MiniFatSectors, DirSectors, MiniStreamSectors;
  std::map<std::string, std::uint32_t> Ids;  // "A/B/name" -> stream id
  // "A/B/name" -> the stream's sectors, or mini sectors below 4096 bytes.
  std::map<std::string, std::vector<std::uint32_t>> Chains;
};

std::string WriteCfb(const std::vector<CfbItem>& items, const CfbWriteOptions& options = {},
                     CfbLayout* layout = nullptr);

// Offsets into a file that WriteCfb wrote with this layout.
std::size_t SectorOffset(const CfbLayout& l, std::uint32_t sector);
std::size_t DirEntryOffset(const CfbLayout& l, std::uint32_t id);
std::size_t FatEntryOffset(const CfbLayout& l, std::uint32_t sector);  // of the FAT's entry for sector
std::size_t MiniFatEntryOffset(const CfbLayout& l, std::uint32_t miniSector);

void Put16(std::string& b, std::size_t at, std::uint32_t v);
void Put32(std::string& b, std::size_t at, std::uint32_t v);
void Put64(std::string& b, std::size_t at, std::uint64_t v);

// UTF-8 to UTF-16 little endian.
std::string EncodeUtf16(std::string_view utf8);

// A compressed container of the macro project format holding bytes, found
// by a greedy search for the longest earlier match; a chunk that does not
// shrink is stored raw (the last one padded with zeros to 4096 bytes).
std::string OvbaCompress(std::string_view bytes);

// The same container with every chunk raw: 4096 bytes each, the last one as
// long as what is left.
std::string OvbaStore(std::string_view bytes);

// One module as the "dir" stream lists it.
struct DirModule {
  std::string Name;
  std::string StreamName;
  std::uint32_t Offset = 0;
};

// An uncompressed "dir" stream: the project records a spreadsheet program
// writes (the version record with its size field of 4, as it writes it),
// then the modules, then the terminator.
std::string DirStream(const std::vector<DirModule>& modules);

// The "o" stream of a form holding one Label control: the record with the
// property mask `mask` (bit 3, the caption, always set), a field for every
// bit (fore colour, back colour, ... mouse icon), then the caption bytes as
// given, padded to 4, and the size. With `compressed` the caption's length
// has its top bit set (one byte per character); otherwise the caption bytes
// should be UTF-16.
std::string LabelRecord(std::string_view captionBytes, bool compressed, std::uint32_t mask = 0x28);

// The parts of a macro project whose login form says who is registered.
struct LoginForm {
  std::string Source;  // the text of the module "Loginscreen"
  std::string Label;   // the stream Loginscreen/i14/o; without it no storage i14
  int Version = 3;
  std::string VbaStorage = "VBA";  // the name of the storage of the modules
  std::string FormStorage = "Loginscreen";
  bool StoredChunks = false;  // the module's source in raw chunks instead of compressed ones
};

// A whole macro project: PROJECT, PROJECTwm, VBA/_VBA_PROJECT, VBA/dir, the
// modules ThisWorkbook and Loginscreen (each source behind a few bytes of
// cached code, as the offset in "dir" says), and the form's storage with its
// streams and the storage i14 of the label. LoginItems gives its entries.
std::vector<CfbItem> LoginItems(const LoginForm& form);
std::string LoginProject(const LoginForm& form);

// Files of every shape the writer makes: both versions, small and large
// streams, empty streams and storages, nesting, names beyond ASCII, many
// siblings, and FAT sectors listed in DIFAT sectors.
struct CfbSample {
  std::string Name;  // a file name without extension
  std::vector<CfbItem> Items;
  CfbWriteOptions Options;
};
std::vector<CfbSample> CfbSamples();

}  // namespace zarn::xlsx::testing

#endif  // ZARN_XLSX_CFB_TESTING_H_
