/*
 * Checks the package writer and reader against each other, and the reader alone against bytes the
 * writer would not produce. Valid packages come from Pack or from direct AddEntry and FinishZip
 * calls, then go through OpenZip and ReadEntry for comparison with what went in. Damaged ones
 * start as a valid package whose header fields are overwritten in place, with the offset helpers
 * finding those fields from the end record backwards. Those helpers hold only while the end record
 * is the last 22 bytes, so the test that assembles a package with a trailing comment does not use
 * them. Refusals are matched by a piece of their error text, which makes that wording part of what
 * is tested.
 */
#include "xlsx/zip.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace zarn::xlsx {
namespace {

// The second is even because the format keeps only two-second steps: 58 is stored as 29 and loses
// nothing.
constexpr ZipTime kWhen{2024, 3, 9, 14, 30, 58};

// An entry to pack. Method comes last with a default, so most lists can give just a name and
// content.
struct File {
  std::string Name;
  std::string Bytes;
  ZipMethod Method = ZipMethod::kDeflated;
};

// Packs the files in list order, so index i here is also entry i for Central and Local. The check
// is an EXPECT because a gtest ASSERT cannot be used in a function that returns a value; a refused
// file is reported and the package is finished without it.
std::string Pack(const std::vector<File>& files) {
  ZipWriter w;
  for (const File& f : files) EXPECT_TRUE(AddEntry(w, f.Name, f.Bytes, kWhen, f.Method)) << f.Name;
  return FinishZip(w);
}

// Reads four little-endian bytes, highest first, so 50 4b 01 02 gives 0x02014b50. The cast to
// unsigned char stops bytes of 0x80 and above from being sign-extended over the rest of the value.
// There is no bounds check: at + 3 must lie inside b.
std::uint32_t Get32(const std::string& b, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
  return v;
}
std::uint16_t Get16(const std::string& b, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}
// Overwrites two bytes without changing the length, so offsets found earlier stay valid. Bits
// above the low 16 are dropped.
void Put16(std::string& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<char>(v & 0xff);
  b[at + 1] = static_cast<char>((v >> 8) & 0xff);
}
void Put32(std::string& b, std::size_t at, std::uint32_t v) {
  Put16(b, at, v & 0xffff);
  Put16(b, at + 2, v >> 16);
}

// Positions in a package written without comments.
std::size_t EndRecord(const std::string& b) { return b.size() - 22; }
// Finds central header i by walking from the directory start, which the end record holds at offset
// 16. A header is 46 fixed bytes plus the name, extra field and comment whose lengths are at 28,
// 30 and 32; with the name a.xml and nothing else, the next one starts 51 bytes on. The walk
// trusts the current bytes, so changing a length in one entry moves the result for later entries.
// i must be below the number of entries.
std::size_t Central(const std::string& b, int i) {
  std::size_t at = Get32(b, EndRecord(b) + 16);
  for (; i > 0; --i) at += 46 + Get16(b, at + 28) + Get16(b, at + 30) + Get16(b, at + 32);
  return at;
}
// Follows the local header offset stored at 42 in the central header, so once that field is
// patched this no longer finds the real header.
std::size_t Local(const std::string& b, int i) { return Get32(b, Central(b, i) + 42); }

// Sets a 16- or 32-bit field at the same offset in both headers of entry i:
// offsets are those of the local header; the central one is 2 bytes further.
void Put16Both(std::string& b, int i, std::size_t localField, std::uint32_t v) {
  Put16(b, Local(b, i) + localField, v);
  Put16(b, Central(b, i) + localField + 2, v);
}
void Put32Both(std::string& b, int i, std::size_t localField, std::uint32_t v) {
  Put32(b, Local(b, i) + localField, v);
  Put32(b, Central(b, i) + localField + 2, v);
}

// Negative window bits make zlib emit a bare deflate stream, the form ZIP stores, without the zlib
// header and checksum.
std::string RawDeflate(const std::string& bytes) {
  z_stream zs{};
  EXPECT_EQ(deflateInit2(&zs, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
  // deflateBound gives room for the worst case, which lets the single Z_FINISH call below reach
  // Z_STREAM_END. The surplus is cut off afterwards using total_out.
  std::string out(deflateBound(&zs, static_cast<uLong>(bytes.size())), '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  zs.avail_in = static_cast<uInt>(bytes.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

std::uint32_t Crc(const std::string& s) {
  return static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(s.data()), static_cast<uInt>(s.size())));
}

// Opens the package and reads every entry; the first error, if any.
Status OpenAndReadAll(std::string bytes, ZipLimits limits = {}) {
  // Opening and reading are separate steps because some damage, such as a wrong CRC, shows only
  // when the content is unpacked. Errors are passed on unchanged so that callers can match their
  // text.
  Result<ZipReader> zip = OpenZip(std::move(bytes), limits);
  if (!zip) return Unexpected(zip.error());
  for (const std::string& name : Entries(*zip)) {
    Result<std::string> content = ReadEntry(*zip, name);
    if (!content) return Unexpected(content.error());
  }
  return {};
}

TEST(ZipTest, RoundTrip) {
  std::string binary;
  // 70000 bytes is more than a 16-bit size or deflate's 32 KiB window can hold. The values repeat
  // after 251 bytes, and the largest product, 69999 * 7919, still fits in an int.
  for (int i = 0; i < 70000; ++i) binary.push_back(static_cast<char>((i * 7919) % 251));
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "<row r=\"" + std::to_string(i) + "\"><c t=\"n\"><v>1.5</v></c></row>";
  // The order matters: entries 0 and 1 are checked by position below as the compressed text and
  // the stored binary. Empty content is tried with both methods. The four-byte content is given
  // its length because it starts with a NUL, which would otherwise end it at once.
  const std::vector<File> files = {
      {"[Content_Types].xml", text, ZipMethod::kDeflated},
      {"xl/stored.bin", binary, ZipMethod::kStored},
      {"xl/deflated.bin", binary, ZipMethod::kDeflated},
      {"empty-deflated", "", ZipMethod::kDeflated},
      {"empty-stored", "", ZipMethod::kStored},
      {"xl/with\0nul.bin", std::string("\0\x01\xff\0", 4), ZipMethod::kDeflated},
      {"docs/Ünïcode naïve.xml", "ü", ZipMethod::kStored},
  };
  Result<ZipReader> zip = OpenZip(Pack(files));
  ASSERT_TRUE(zip) << zip.error().Text;
  std::vector<std::string> names;
  for (const File& f : files) names.push_back(f.Name);
  EXPECT_EQ(Entries(*zip), names);
  for (const File& f : files) {
    EXPECT_TRUE(HasEntry(*zip, f.Name)) << f.Name;
    Result<std::string> content = ReadEntry(*zip, f.Name);
    ASSERT_TRUE(content) << f.Name << ": " << content.error().Text;
    EXPECT_EQ(*content, f.Bytes) << f.Name;
  }
  // Deflate did compress the text.
  EXPECT_LT(zip->Directory[0].CompressedSize, zip->Directory[0].Size / 4);
  // Stored data is kept byte for byte, so both sizes are the same.
  EXPECT_EQ(zip->Directory[1].CompressedSize, binary.size());
}

TEST(ZipTest, ManyEntries) {
  ZipWriter w;
  for (int i = 0; i < 3000; ++i)
    ASSERT_TRUE(AddEntry(w, "e/" + std::to_string(i), std::string(static_cast<std::size_t>(i % 50), 'x'), kWhen));
  Result<ZipReader> zip = OpenZip(FinishZip(w));
  ASSERT_TRUE(zip) << zip.error().Text;
  ASSERT_EQ(Entries(*zip).size(), 3000u);
  EXPECT_EQ(Entries(*zip)[2999], "e/2999");
  // 1049 % 50 is 49, hence the 49 letters expected below.
  Result<std::string> content = ReadEntry(*zip, "e/1049");
  ASSERT_TRUE(content);
  EXPECT_EQ(*content, std::string(49, 'x'));
  // The writer is empty after FinishZip and can start a new package.
  EXPECT_TRUE(w.Out.empty() && w.Central.empty() && w.Names.empty());
}

TEST(ZipTest, NamesAreLookedUpExactly) {
  std::string bytes = Pack({{"/xl/workbook.xml", "w"}, {"..\\evil", "e"}, {"C:x", "c"}, {"Dir/A", "a"}});
  Result<ZipReader> zip = OpenZip(bytes);
  ASSERT_TRUE(zip) << zip.error().Text;
  // The leading slash given to Pack is gone from the first name, while the backslash and
  // drive-like names come back unchanged.
  EXPECT_EQ(Entries(*zip), (std::vector<std::string>{"xl/workbook.xml", "..\\evil", "C:x", "Dir/A"}));
  EXPECT_TRUE(HasEntry(*zip, "xl/workbook.xml"));
  EXPECT_TRUE(HasEntry(*zip, "/xl/workbook.xml"));
  // Only one leading slash is ignored, so this looks for "/xl/workbook.xml", which is not a name
  // in the directory.
  EXPECT_FALSE(HasEntry(*zip, "//xl/workbook.xml"));
  EXPECT_FALSE(HasEntry(*zip, "dir/a"));
  EXPECT_FALSE(HasEntry(*zip, "xl\\workbook.xml"));
  EXPECT_TRUE(ReadEntry(*zip, "..\\evil"));
  Result<std::string> missing = ReadEntry(*zip, "xl/missing.xml");
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().Is(ErrorKind::kNotFound));
  EXPECT_EQ(missing.error().Text.rfind("zip: ", 0), 0u);
}

TEST(ZipTest, TimeIsWrittenAsDosTime) {
  // The first local header starts at offset 0 of the package, so its time and date are at 10 and
  // 12. The central header has the same fields 2 bytes further on.
  std::string bytes = Pack({{"a", "x"}});
  // 14:30:58 -> 14<<11 | 30<<5 | 29; 2024-03-09 -> 44<<9 | 3<<5 | 9.
  EXPECT_EQ(Get16(bytes, 10), 14 << 11 | 30 << 5 | 29);
  EXPECT_EQ(Get16(bytes, 12), 44 << 9 | 3 << 5 | 9);
  EXPECT_EQ(Get16(bytes, Central(bytes, 0) + 12), 14 << 11 | 30 << 5 | 29);
}

TEST(ZipTest, WriterRefuses) {
  ZipWriter w;
  ASSERT_TRUE(AddEntry(w, "a.xml", "1", kWhen));
  // Name labels a failure, and Error is a fragment the message must contain. The cases with a bad
  // time use the unused name "b", so a duplicate name cannot be the cause of the refusal.
  struct Case {
    const char* Name;
    std::string Entry;
    ZipTime When;
    const char* Error;
  } cases[] = {
      {"duplicate", "a.xml", kWhen, "appears twice"},
      {"duplicate but for a slash", "/a.xml", kWhen, "appears twice"},
      {"only a slash", "/", kWhen, "1 to 65535 bytes"},
      {"empty name", "", kWhen, "1 to 65535 bytes"},
      {"long name", std::string(65536, 'n'), kWhen, "1 to 65535 bytes"},
      {"year 1979", "b", {1979, 12, 31, 0, 0, 0}, "out of range"},
      {"year 2108", "b", {2108, 1, 1, 0, 0, 0}, "out of range"},
      {"month 13", "b", {2000, 13, 1, 0, 0, 0}, "out of range"},
      {"hour 24", "b", {2000, 1, 1, 24, 0, 0}, "out of range"},
  };
  for (const Case& c : cases) {
    Status s = AddEntry(w, c.Entry, "2", c.When);
    ASSERT_FALSE(s) << c.Name;
    EXPECT_EQ(s.error().Text.rfind("zip: ", 0), 0u) << c.Name;
    EXPECT_NE(s.error().Text.find(c.Error), std::string::npos) << c.Name << ": " << s.error().Text;
  }
  // The refused entries left nothing behind.
  Result<ZipReader> zip = OpenZip(FinishZip(w));
  ASSERT_TRUE(zip);
  EXPECT_EQ(Entries(*zip), std::vector<std::string>{"a.xml"});
}

// The end record counts entries in 16 bits, so 65535 is the most it can express. That count is
// 0xffff, and the reader must take it as a real number of entries here. The extra entry has a new
// name and a valid time, leaving the count as the reason to refuse it.
TEST(ZipTest, WriterRefusesEntry65536) {
  ZipWriter w;
  for (int i = 0; i < 65535; ++i) ASSERT_TRUE(AddEntry(w, std::to_string(i), "", kWhen, ZipMethod::kStored));
  Status s = AddEntry(w, "one too many", "", kWhen);
  ASSERT_FALSE(s);
  EXPECT_NE(s.error().Text.find("65535 entries"), std::string::npos) << s.error().Text;
  Result<ZipReader> zip = OpenZip(FinishZip(w));
  ASSERT_TRUE(zip) << zip.error().Text;
  EXPECT_EQ(Entries(*zip).size(), 65535u);
}

// A package written by hand as writers that stream do: general purpose bit 3
// set, zero CRC and sizes in the local headers, and a data descriptor (with
// and without its optional signature) after each entry's data.
TEST(ZipTest, DataDescriptors) {
  const std::string text = std::string(5000, 'a') + "the end";
  // Data holds the bytes as they lie in the package, Content what they unpack to. Signature tells
  // whether the data descriptor starts with its optional marker, making it 16 bytes instead of 12.
  struct Raw {
    std::string Name, Content, Data;
    std::uint16_t Method;
    bool Signature;
  } raws[] = {{"deflated.xml", text, RawDeflate(text), 8, true}, {"stored.txt", "plain", "plain", 0, false}};
  auto p16 = [](std::string& s, std::uint32_t v) {
    s.push_back(static_cast<char>(v & 0xff));
    s.push_back(static_cast<char>(v >> 8 & 0xff));
  };
  auto p32 = [&](std::string& s, std::uint32_t v) {
    p16(s, v & 0xffff);
    p16(s, v >> 16);
  };
  std::string out, central;
  for (const Raw& r : raws) {
    // Taken before the header is appended, because the central entry must point at the start of
    // the local header.
    auto offset = static_cast<std::uint32_t>(out.size());
    auto csize = static_cast<std::uint32_t>(r.Data.size());
    auto size = static_cast<std::uint32_t>(r.Content.size());
    p32(out, 0x04034b50);
    p16(out, 20);
    p16(out, 8);  // bit 3
    p16(out, r.Method);
    p32(out, 0);  // time and date
    p32(out, 0);  // CRC
    p32(out, 0);  // compressed size
    p32(out, 0);  // size
    p16(out, static_cast<std::uint32_t>(r.Name.size()));
    // The reader has to take this length from the local header to find the data. For deflated.xml
    // the data starts 30 + 12 + 4 = 46 bytes after the header; with the central extra length of 0
    // it would be looked for 4 bytes too early.
    p16(out, 4);  // an extra field the central directory does not have
    out += r.Name;
    // An extra field with an id and a zero length. The explicit 4 keeps the two NUL bytes.
    out += std::string("\xfe\xca\0\0", 4);
    out += r.Data;
    if (r.Signature) p32(out, 0x08074b50);
    p32(out, Crc(r.Content));
    p32(out, csize);
    p32(out, size);

    p32(central, 0x02014b50);
    p16(central, 20);
    p16(central, 20);
    p16(central, 8);
    p16(central, r.Method);
    p32(central, 0);
    // The real CRC and sizes stand here and in the descriptor, while the local header holds zeros.
    // Bit 3 in both flag fields is what permits that difference.
    p32(central, Crc(r.Content));
    p32(central, csize);
    p32(central, size);
    p16(central, static_cast<std::uint32_t>(r.Name.size()));
    p16(central, 0);
    p16(central, 0);
    p16(central, 0);
    p16(central, 0);
    p32(central, 0);
    p32(central, offset);
    central += r.Name;
  }
  auto cdOffset = static_cast<std::uint32_t>(out.size());
  out += central;
  p32(out, 0x06054b50);
  // Two 16-bit disk numbers, both 0, written at once. The two counts after them are the entries on
  // this disk and in total.
  p32(out, 0);
  p16(out, 2);
  p16(out, 2);
  p32(out, static_cast<std::uint32_t>(central.size()));
  p32(out, cdOffset);
  // The comment length must equal the 7 bytes appended next. With it the end record starts 29
  // bytes before the end, so a reader that looked only at the last 22 would miss it.
  p16(out, 7);
  out += "comment";

  Result<ZipReader> zip = OpenZip(out);
  ASSERT_TRUE(zip) << zip.error().Text;
  for (const Raw& r : raws) {
    Result<std::string> content = ReadEntry(*zip, r.Name);
    ASSERT_TRUE(content) << r.Name << ": " << content.error().Text;
    EXPECT_EQ(*content, r.Content);
  }
}

// A package from another writer that streams its output, so that data
// descriptors follow the data and the local headers hold zeros.
TEST(ZipTest, ReadsAnotherWritersStreamedPackage) {
  // Binary mode keeps the bytes as they are on platforms that translate line ends. ZARN_SOURCE_DIR
  // must be a string literal for the path to join up.
  std::ifstream in(ZARN_SOURCE_DIR "/fuzz/corpus/zip/streamed.zip", std::ios::binary);
  ASSERT_TRUE(in);
  Result<ZipReader> zip = OpenZip(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
  ASSERT_TRUE(zip) << zip.error().Text;
  EXPECT_EQ(Entries(*zip), (std::vector<std::string>{"xl/workbook.xml", "stored.txt"}));
  Result<std::string> workbook = ReadEntry(*zip, "xl/workbook.xml");
  ASSERT_TRUE(workbook) << workbook.error().Text;
  EXPECT_EQ(*workbook, "<workbook><sheets><sheet name=\"S\"/></sheets></workbook>");
  Result<std::string> text = ReadEntry(*zip, "stored.txt");
  ASSERT_TRUE(text) << text.error().Text;
  EXPECT_EQ(*text, "plain text");
}

TEST(ZipTest, HostilePackages) {
  const std::string text(3000, 'z');
  // The patches below depend on this layout: both names are 5 bytes long, a.xml is deflated from
  // 3000 bytes and b.xml is stored with 12. Sizes such as 2999, 3001, 11 and 13 are therefore
  // wrong by exactly one.
  const std::string base = Pack({{"a.xml", text}, {"b.xml", "hello, world", ZipMethod::kStored}});
  // Shows that the unpatched package is accepted, so a refusal below comes from the patch.
  ASSERT_TRUE(OpenAndReadAll(base));
  const std::string zeros(1 << 20, '\0');
  // 65536 bytes for one entry and 102400 for the package. An entry of 65 KiB breaks the first
  // limit; two of 60 KiB each pass it but add up to 122880 and break the second.
  const ZipLimits small{64 << 10, 100 << 10};

  struct Case {
    const char* Name;
    // Receives a private copy of base, which it may edit in place or replace with another package.
    std::function<void(std::string&)> Patch;
    const char* Error;
    // The default allows 256 MiB for an entry, so the case that records 200 MiB stays below it and
    // is left to the ratio check.
    ZipLimits Limits = {};
  } cases[] = {
      {"empty input", [](std::string& b) { b.clear(); }, "no end of central directory"},
      {"end record missing", [](std::string& b) { b.resize(b.size() - 22); }, "no end of central directory"},
      {"truncated", [](std::string& b) { b.resize(b.size() / 2); }, "no end of central directory"},
      {"end record signature damaged", [](std::string& b) { b[EndRecord(b)] = 'X'; }, "no end of central directory"},
      {"comment runs past the end", [](std::string& b) { Put16(b, EndRecord(b) + 20, 5); },
       "no end of central directory"},
      {"ZIP64 directory offset", [](std::string& b) { Put32(b, EndRecord(b) + 16, 0xffffffff); },
       "ZIP64 packages are not supported"},
      {"ZIP64 directory size", [](std::string& b) { Put32(b, EndRecord(b) + 12, 0xffffffff); },
       "ZIP64 packages are not supported"},
      {"ZIP64 extra field",
       [](std::string& b) {
         // b.xml is the last entry, so bytes inserted after its name move no other central header.
         std::size_t at = Central(b, 1);
         Put16(b, at + 30, 12);
         std::string extra(12, '\0');
         // Id 1 marks a ZIP64 extra field. Its 4-byte header and 8 bytes of payload make up the 12
         // bytes.
         Put16(extra, 0, 1);
         Put16(extra, 2, 8);
         b.insert(at + 46 + 5, extra);
         // The end record has moved by 12, and EndRecord finds it again from the new length. The
         // directory size must grow by the same 12 to stay consistent with the inserted bytes.
         Put32(b, EndRecord(b) + 12, Get32(b, EndRecord(b) + 12) + 12);
       },
       "ZIP64 packages are not supported"},
      {"ZIP64 entry size", [](std::string& b) { Put32(b, Central(b, 0) + 20, 0xffffffff); },
       "ZIP64 packages are not supported"},
      {"ZIP64 locator",
       [](std::string& b) {
         // The locator goes between the directory and the end record, so the recorded directory
         // offset and size remain true.
         std::string locator(20, '\0');
         Put32(locator, 0, 0x07064b50);
         b.insert(EndRecord(b), locator);
       },
       "ZIP64 packages are not supported"},
      {"several disks", [](std::string& b) { Put16(b, EndRecord(b) + 4, 1); }, "several disks"},
      {"directory offset past the end", [](std::string& b) { Put32(b, EndRecord(b) + 16, static_cast<std::uint32_t>(b.size())); },
       "central directory runs past its end"},
      {"directory size past the end", [](std::string& b) { Put32(b, EndRecord(b) + 12, 1000); },
       "central directory runs past its end"},
      {"more entries than the directory holds",
       [](std::string& b) { Put16(b, EndRecord(b) + 8, 3); Put16(b, EndRecord(b) + 10, 3); },
       "central directory is damaged"},
      {"fewer entries than the directory holds",
       [](std::string& b) { Put16(b, EndRecord(b) + 8, 1); Put16(b, EndRecord(b) + 10, 1); },
       "central directory is damaged"},
      {"name length past the directory", [](std::string& b) { Put16(b, Central(b, 1) + 28, 200); },
       "central directory is damaged"},
      {"duplicate names", [](std::string& b) { b[Central(b, 1) + 46] = 'a'; }, "entry a.xml appears twice"},
      {"duplicate names but for a slash",
       [](std::string& b) {
         b = Pack({{"a.xml", "1"}, {"/b.xml", "2"}});
         // Offset 46 is the slash and 47 the first letter, so the central name becomes "/a.xml".
         // The local header still says "/b.xml", yet the duplicate is the error expected.
         b[Central(b, 1) + 47] = 'a';
       },
       "entry a.xml appears twice"},
      {"local header offset wrong", [](std::string& b) { Put32(b, Central(b, 1) + 42, 3); }, "local header of entry b.xml is missing"},
      {"local header name differs", [](std::string& b) { b[Local(b, 1) + 30] = 'c'; },
       "entry b.xml does not match its local header"},
      {"local header method differs", [](std::string& b) { Put16(b, Local(b, 0) + 8, 0); },
       "entry a.xml does not match its local header"},
      {"local header size differs", [](std::string& b) { Put32(b, Local(b, 1) + 22, 13); },
       "entry b.xml does not match its local header"},
      {"local header claims a data descriptor", [](std::string& b) { Put16(b, Local(b, 1) + 6, 8); },
       "entry b.xml does not match its local header"},
      {"data past the end", [](std::string& b) { Put32Both(b, 1, 18, 100000); Put32Both(b, 1, 22, 100000); },
       "data of entry b.xml runs past its end"},
      {"CRC flipped", [](std::string& b) { Put32Both(b, 0, 14, Get32(b, Local(b, 0) + 14) ^ 1); },
       "entry a.xml is damaged (CRC-32 mismatch)"},
      {"stored data changed", [](std::string& b) { b[Local(b, 1) + 30 + 5] ^= 0x20; }, "entry b.xml is damaged (CRC-32"},
      {"deflate data damaged", [](std::string& b) { b[Local(b, 0) + 30 + 5] = '\xff'; b[Local(b, 0) + 30 + 6] = '\xff'; },
       "data of entry a.xml is damaged"},
      {"deflate data cut short", [](std::string& b) { Put32Both(b, 0, 18, 3); }, "data of entry a.xml is"},
      {"encrypted", [](std::string& b) { Put16Both(b, 1, 6, 1); }, "entry b.xml is encrypted"},
      {"unsupported method", [](std::string& b) { Put16Both(b, 1, 8, 12); }, "unsupported compression method 12"},
      {"stored sizes differ", [](std::string& b) { Put32Both(b, 1, 22, 11); }, "stored entry b.xml has two different sizes"},
      {"recorded size shorter than the data", [](std::string& b) { Put32Both(b, 0, 22, 2999); },
       "entry a.xml is longer than its recorded size"},
      {"recorded size longer than the data", [](std::string& b) { Put32Both(b, 0, 22, 3001); },
       "entry a.xml is shorter than its recorded size"},
      {"impossible ratio", [](std::string& b) { Put32Both(b, 0, 22, 200 << 20); }, "impossible compression ratio"},
      {"entry over the limit", [](std::string& b) { b = Pack({{"big", std::string(65 << 10, 'x')}}); },
       "entry big is larger than 65536 bytes", small},
      {"package over the limit",
       [](std::string& b) { b = Pack({{"1", std::string(60 << 10, 'x')}, {"2", std::string(60 << 10, 'y')}}); },
       "the package unpacks to more than 102400 bytes", small},
      {"bomb: 1 MiB of zeros recorded as 1000 bytes",
       [&](std::string& b) {
         b = Pack({{"bomb", zeros}});
         // The recorded 1000 bytes pass both limits, so the 1 MiB has to be caught while
         // inflating. Both headers are changed so that they still agree.
         Put32Both(b, 0, 22, 1000);
       },
       "entry bomb is longer than its recorded size", small},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case keeps patches from adding up.
    std::string bytes = base;
    c.Patch(bytes);
    Status s = OpenAndReadAll(bytes, c.Limits);
    // Stops the whole test, because s.error() below needs a failed status.
    ASSERT_FALSE(s) << c.Name;
    EXPECT_EQ(s.error().Text.rfind("zip: ", 0), 0u) << c.Name << ": " << s.error().Text;
    EXPECT_NE(s.error().Text.find(c.Error), std::string::npos) << c.Name << ": " << s.error().Text;
  }
}

}  // namespace
}  // namespace zarn::xlsx
