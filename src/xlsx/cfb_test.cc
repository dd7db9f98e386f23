/*
 * Tests the compound file reader on files that WriteCfb builds in memory and on two fixtures kept
 * on disk. The round-trip tests flatten an opened file into paths, kinds and contents with Walk
 * and compare that with what Expected works out from the items written. The damage tests write a
 * good file, find the bytes of a table or entry through the CfbLayout the writer fills in,
 * overwrite them, and look for the expected text in the error OpenCfb gives. A layout describes
 * the bytes as written, so it has to come from the same WriteCfb call as the string being changed.
 */
#include "xlsx/cfb.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "xlsx/cfb_testing.h"

namespace zarn::xlsx {
namespace {

using namespace testing;
namespace fs = std::filesystem;

const fs::path kData = fs::path(ZARN_SOURCE_DIR) / "src" / "xlsx" / "testdata" / "vba";

// A file that cannot be opened records a failure but does not end the test: the caller gets an
// empty string and goes on, so a second failure usually follows from whatever uses it.
std::string Slurp(const fs::path& p) {
  // Binary mode keeps line ends as they are on disk, which matters for the exact comparison with a
  // listing as much as for the binary fixtures.
  std::ifstream in(p, std::ios::binary);
  EXPECT_TRUE(in.good()) << "missing " << p;
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Reads a little-endian number from its highest byte down, shifting up as the lower bytes come in:
// 07 01 00 00 gives 0x0107. The index is not checked, so at + 3 must lie inside b.
std::uint32_t Get32(const std::string& b, std::size_t at) {
  std::uint32_t v = 0;
  // Where char is signed, a byte such as 0xFF would widen to -1 without the cast and set all the
  // bits above it.
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
  return v;
}

// Test content in which a misplaced sector shows. i * 29 alone repeats after 256 bytes, so all
// 512-byte sectors would look alike; i / 64 adds one more for each mini sector. With seed 1 the
// first mini sector starts with byte 101 and the second with 166. The seed shifts the values so
// that streams differ from one another.
std::string Pattern(std::size_t n, unsigned seed) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 29 + seed * 101 + i / 64) & 0xFF);
  return s;
}

// Joins the storages and the name with slashes, as in "Outer/Inner/leaf". Expected and the keys of
// CfbLayout::Ids use the same form, so the results can be compared directly.
std::string PathOf(const CfbFile& f, const CfbEntry& e) {
  std::string out;
  for (const std::string& s : StoragePath(f, e)) out += s + "/";
  return out + e.Name;
}

// What a walk should give for items written by WriteCfb: the entries in the
// order the writer numbers them (a storage when an item first names it).
struct Seen {
  std::string Path;
  bool Stream;
  // Stays empty for a storage, and also for a stream that Walk could not read.
  std::string Content;
  bool operator==(const Seen&) const = default;
};
// Mirrors the numbering in WriteCfb and must change with it. The items "VBA/dir" and "VBA/Module1"
// give VBA, VBA/dir, VBA/Module1: the storage appears once, just before the first item inside it.
std::vector<Seen> Expected(const std::vector<CfbItem>& items) {
  std::vector<Seen> out;
  for (const CfbItem& item : items) {
    std::string path;
    for (const std::string& s : item.Path) {
      path += s;
      // The search compares the kind as well as the path, so a stream with the same path does not
      // pass for the storage. WriteCfb makes the same distinction when it looks for an existing
      // storage.
      if (std::find(out.begin(), out.end(), Seen{path, false, ""}) == out.end()) out.push_back({path, false, ""});
      path += "/";
    }
    out.push_back({path + item.Name, !item.Storage, item.Content});
  }
  return out;
}

// Lists the entries in the order of f.Entries, reading each stream as it goes. A failed read is
// reported here and leaves the content empty, so the walk still covers the remaining entries.
std::vector<Seen> Walk(const CfbFile& f) {
  std::vector<Seen> out;
  for (const CfbEntry& e : f.Entries) {
    Seen s{PathOf(f, e), e.Stream, ""};
    if (e.Stream) {
      Result<std::string> content = ReadStream(f, e);
      EXPECT_TRUE(content) << s.Path << ": " << content.error().Text;
      if (content) s.Content = *content;
      // Checked apart from the content, because Size comes from the directory entry while the
      // content comes from following the sector chain.
      EXPECT_EQ(e.Size, s.Content.size()) << s.Path;
    }
    out.push_back(s);
  }
  return out;
}

TEST(CfbTest, SamplesReadBackInDirectoryOrder) {
  for (const CfbSample& sample : CfbSamples()) {
    SCOPED_TRACE(sample.Name);
    Result<CfbFile> f = OpenCfb(WriteCfb(sample.Items, sample.Options));
    ASSERT_TRUE(f) << f.error().Text;
    EXPECT_EQ(f->Version, sample.Options.Version);
    EXPECT_EQ(f->SectorSize, sample.Options.Version == 3 ? 512u : 4096u);
    EXPECT_EQ(Walk(*f), Expected(sample.Items));
    // The writer gives the root id 0 and links all other entries into the tree, so the ids run 1,
    // 2, 3 without a gap. This would not hold for a file with unlinked entries, such as the one
    // the cut link makes in a test below.
    for (std::size_t i = 0; i < f->Entries.size(); ++i) EXPECT_EQ(f->Entries[i].Id, i + 1);
  }
}

// Two macro projects that a spreadsheet program wrote: our walk is the one
// olefile gives (stream ids, paths, sizes and a checksum of every stream).
TEST(CfbTest, FixturesWalkAsOlefileLists) {
  for (const char* name : {"xlsxwriter", "excel_writer_xlsx"}) {
    SCOPED_TRACE(name);
    Result<CfbFile> f = OpenCfb(Slurp(kData / (std::string(name) + ".bin")));
    ASSERT_TRUE(f) << f.error().Text;
    EXPECT_EQ(f->Version, 3);
    EXPECT_EQ(Listing(*f), Slurp(kData / (std::string(name) + ".entries")));
    // Their directory order is not the order of names: "VBA" (id 1) comes
    // before "PROJECT" (the last id).
    EXPECT_EQ(f->Entries.front().Name, "VBA");
    EXPECT_EQ(f->Entries.back().Name, "PROJECT");
  }
}

TEST(CfbTest, WalkGivesPathsAndSkipsWhatNoStorageLinksTo) {
  CfbLayout l;
  // Ids follow first mention: Outer 1, Inner 2, leaf 3, sibling 4, top 5. An entry's position in
  // Entries is one less than its id, hence index 2 for leaf.
  std::string b = WriteCfb({Item("Outer/Inner/leaf", "abc"), Item("Outer/sibling", "de"), Item("top", "f")}, {}, &l);
  Result<CfbFile> f = OpenCfb(b);
  ASSERT_TRUE(f) << f.error().Text;
  ASSERT_EQ(f->Entries.size(), 5u);
  // A reference into the vector held by f, so it must not be used once f is assigned again further
  // down.
  const CfbEntry& leaf = f->Entries[2];
  EXPECT_EQ(leaf.Name, "leaf");
  EXPECT_EQ(StoragePath(*f, leaf), (std::vector<std::string>{"Outer", "Inner"}));
  EXPECT_TRUE(StoragePath(*f, f->Entries[0]).empty());
  // Entries[0] is the storage Outer; asking for its content has to give an error, not an empty
  // string.
  Result<std::string> storage = ReadStream(*f, f->Entries[0]);
  ASSERT_FALSE(storage);
  EXPECT_EQ(storage.error().Text, "cfb: \"Outer\" is a storage, not a stream");

  // Inner's child link cut: leaf is still in the directory but in no
  // storage, so the walk leaves it out.
  Put32(b, DirEntryOffset(l, l.Ids.at("Outer/Inner")) + 76, 0xFFFFFFFF);
  f = OpenCfb(b);
  ASSERT_TRUE(f) << f.error().Text;
  std::vector<std::string> names;
  for (const CfbEntry& e : f->Entries) names.push_back(PathOf(*f, e));
  EXPECT_EQ(names, (std::vector<std::string>{"Outer", "Outer/Inner", "Outer/sibling", "top"}));
}

// Things real writers do that break no rule the reader needs.
TEST(CfbTest, ToleratesHarmlessOddities) {
  // One stream for each way of storing content: Small lies in the mini stream, Large has sectors
  // of its own, and Empty has neither. Large is the last stream with sectors of its own, so its
  // final sector ends the file, which the truncating case relies on.
  const std::vector<CfbItem> items = {Item("Small", Pattern(100, 1)), Item("Large", Pattern(9000, 2)), Item("Empty")};
  struct Case {
    const char* Name;
    std::function<void(std::string&, const CfbLayout&)> Change;
  };
  // Each change must leave the walk as it was. In the truncating case 9000 % 512 is 296, so the
  // last sector carries 216 bytes of padding, and just those are cut. In the last case the length
  // field says 64 bytes although "Small" and its terminator take 12; the zero bytes after the name
  // still have to end it.
  const std::vector<Case> cases = {
      {"high half of a version 3 size",
       [](std::string& b, const CfbLayout& l) { Put32(b, DirEntryOffset(l, l.Ids.at("Small")) + 124, 7); }},
      {"empty stream starting at sector 0",
       [](std::string& b, const CfbLayout& l) { Put32(b, DirEntryOffset(l, l.Ids.at("Empty")) + 116, 0); }},
      {"siblings of the root", [](std::string& b, const CfbLayout& l) { Put32(b, DirEntryOffset(l, 0) + 68, 2); }},
      {"last sector cut after the stream's end",
       [](std::string& b, const CfbLayout&) { b.resize(b.size() - (512 - 9000 % 512)); }},
      {"name without terminator within its length",
       [](std::string& b, const CfbLayout& l) { Put16(b, DirEntryOffset(l, l.Ids.at("Small")) + 64, 64); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Written afresh for each case, so that one case's change cannot leak into the next.
    CfbLayout l;
    std::string b = WriteCfb(items, {}, &l);
    c.Change(b, l);
    Result<CfbFile> f = OpenCfb(b);
    ASSERT_TRUE(f) << f.error().Text;
    EXPECT_EQ(Walk(*f), Expected(items));
  }
}

// Damaged and hostile files, each refused with its reason. The base file
// (version 3) has ids VBA 1, VBA/dir 2, VBA/Module1 3, Small 4, Big2 5,
// Empty 6, and an unused entry 7.
TEST(CfbTest, RefusesDamagedFiles) {
  // The sizes fix the numbers used below. VBA/dir takes mini sectors 0 to 4 and Small takes 5 and
  // 6, so mini sector 9 lies past the mini stream. Module1 takes 10 sectors and Big2 takes 18, the
  // last of them at the end of the file. Seven entries of 128 bytes need two 512-byte directory
  // sectors, which leaves entry 7 unused.
  const std::vector<CfbItem> items = {Item("VBA/dir", Pattern(300, 1)), Item("VBA/Module1", Pattern(5000, 2)),
                                      Item("Small", Pattern(100, 3)), Item("Big2", Pattern(9000, 4)), Item("Empty")};
  using Change = std::function<void(std::string&, const CfbLayout&)>;
  // Makes v the successor of sector in its chain, or ends or breaks the chain when v is one of the
  // marker values.
  auto fat = [](std::string& b, const CfbLayout& l, std::uint32_t sector, std::uint32_t v) {
    Put32(b, FatEntryOffset(l, sector), v);
  };
  // The same for the mini FAT. Here sector and v are mini sector numbers, which count 64-byte
  // pieces of the mini stream and not sectors of the file.
  auto miniFat = [](std::string& b, const CfbLayout& l, std::uint32_t sector, std::uint32_t v) {
    Put32(b, MiniFatEntryOffset(l, sector), v);
  };
  auto entry = [](const CfbLayout& l, const char* path) { return DirEntryOffset(l, l.Ids.at(path)); };
  // Gives sector numbers for a stream of 4096 bytes or more and mini sector numbers for a smaller
  // one, so the result has to go with fat or miniFat accordingly. An empty stream has no chain,
  // and at() throws for it.
  auto chain = [](const CfbLayout& l, const char* path) { return l.Chains.at(path); };
  struct Case {
    const char* Name;
    Change Apply;
    // A part of the expected message. Where a sector number would follow, the text stops before
    // it, so these cases do not depend on the exact layout.
    const char* Error;
  };
  // Each case breaks one rule and names the complaint that must come first. The two cuts at the
  // end of Big2 show how close cases differ: 300 bytes take the 216 bytes of padding and 84 of
  // content, so the last sector is there but too short; 1000 bytes take the whole last sector, so
  // the chain itself points past the file. For a FAT listed twice the count at 44 is raised to 2
  // and the second slot of the header's list, at 80, is filled.
  const std::vector<Case> cases = {
      // The header.
      {"too short", [](std::string& b, const CfbLayout&) { b.resize(300); }, "cfb: not a compound file (too short)"},
      {"no signature", [](std::string& b, const CfbLayout&) { b[0] = 'P'; }, "cfb: not a compound file (no signature)"},
      {"byte order", [](std::string& b, const CfbLayout&) { Put16(b, 28, 0xFEFF); }, "cfb: the byte order mark"},
      {"version 5", [](std::string& b, const CfbLayout&) { Put16(b, 26, 5); }, "cfb: unsupported version 5"},
      {"4096-byte sectors in version 3", [](std::string& b, const CfbLayout&) { Put16(b, 30, 12); },
       "cfb: sector shift 12 does not fit version 3"},
      {"absurd sector shift", [](std::string& b, const CfbLayout&) { Put16(b, 26, 4), Put16(b, 30, 40); },
       "cfb: sector shift 40 does not fit version 4"},
      {"mini sector shift", [](std::string& b, const CfbLayout&) { Put16(b, 32, 9); },
       "cfb: mini sector shift 9 is not 6"},
      {"mini stream cutoff", [](std::string& b, const CfbLayout&) { Put32(b, 56, 8192); },
       "cfb: mini stream cutoff 8192 is not 4096"},
      {"FAT count beyond the file", [](std::string& b, const CfbLayout&) { Put32(b, 44, 0x7FFFFFFF); },
       "cfb: the header counts 2147483647 FAT sectors, more than the file holds"},
      {"DIFAT count beyond the file", [](std::string& b, const CfbLayout&) { Put32(b, 72, 1000000); },
       "cfb: the header counts 1000000 DIFAT sectors"},
      {"mini FAT count beyond the file", [](std::string& b, const CfbLayout&) { Put32(b, 64, 0xFFFFFFFF); },
       "cfb: the header counts 4294967295 mini FAT sectors"},
      {"no FAT", [](std::string& b, const CfbLayout&) { Put32(b, 44, 0); }, "cfb: the file has no FAT"},
      // The FAT and its list.
      {"FAT sector past the file", [](std::string& b, const CfbLayout&) { Put32(b, 76, 5000); },
       "cfb: FAT sector 5000 lies past the file"},
      {"FAT sector listed twice",
       [](std::string& b, const CfbLayout& l) { Put32(b, 44, 2), Put32(b, 80, l.FatSectors[0]); },
       "is listed twice as a FAT sector"},
      {"FAT sector that is a directory sector",
       [](std::string& b, const CfbLayout& l) { Put32(b, 44, 2), Put32(b, 80, l.DirSectors[0]); },
       "cfb: the FAT and the directory share sector"},
      {"more FAT sectors than the header lists", [](std::string& b, const CfbLayout&) { Put32(b, 44, 3); },
       "cfb: the DIFAT ends before it lists all 3 FAT sectors"},
      // Chains of large streams.
      {"chain loops",
       [&](std::string& b, const CfbLayout& l) { fat(b, l, chain(l, "VBA/Module1")[1], chain(l, "VBA/Module1")[0]); },
       "cfb: the sector chain of stream \"VBA/Module1\" loops"},
      {"chain loops on itself",
       [&](std::string& b, const CfbLayout& l) { fat(b, l, chain(l, "Big2")[0], chain(l, "Big2")[0]); },
       "cfb: the sector chain of stream \"Big2\" loops"},
      {"chain runs past the file", [&](std::string& b, const CfbLayout& l) { fat(b, l, chain(l, "Big2")[3], 100000); },
       "cfb: the sector chain of stream \"Big2\" runs past the file"},
      {"chain broken by a free sector",
       [&](std::string& b, const CfbLayout& l) { fat(b, l, chain(l, "Big2")[0], 0xFFFFFFFF); },
       "cfb: the sector chain of stream \"Big2\" is broken"},
      {"chain shorter than the size",
       [&](std::string& b, const CfbLayout& l) { fat(b, l, chain(l, "Big2")[0], 0xFFFFFFFE); },
       "cfb: stream \"Big2\" is longer than its sector chain"},
      {"two streams share a sector",
       [&](std::string& b, const CfbLayout& l) { fat(b, l, chain(l, "Big2")[0], chain(l, "VBA/Module1")[1]); },
       "cfb: stream \"VBA/Module1\" and stream \"Big2\" share sector"},
      {"a stream runs into the directory",
       [&](std::string& b, const CfbLayout& l) { fat(b, l, chain(l, "VBA/Module1").back(), l.DirSectors[0]); },
       "cfb: the directory and stream \"VBA/Module1\" share sector"},
      {"a stream runs into the FAT",
       [&](std::string& b, const CfbLayout& l) { fat(b, l, chain(l, "VBA/Module1").back(), l.FatSectors[0]); },
       "cfb: the FAT and stream \"VBA/Module1\" share sector"},
      {"directory chain loops",
       [&](std::string& b, const CfbLayout& l) { fat(b, l, l.DirSectors[1], l.DirSectors[0]); },
       "cfb: the sector chain of the directory loops"},
      {"mini stream chain into the mini FAT",
       [&](std::string& b, const CfbLayout& l) { fat(b, l, l.MiniStreamSectors[0], l.MiniFatSectors[0]); },
       "cfb: the mini FAT and the mini stream share sector"},
      {"file cut inside a stream", [](std::string& b, const CfbLayout&) { b.resize(b.size() - 300); },
       "cfb: stream \"Big2\" runs past the file"},
      {"file cut before a stream's last sector", [](std::string& b, const CfbLayout&) { b.resize(b.size() - 1000); },
       "cfb: the sector chain of stream \"Big2\" runs past the file"},
      // Chains of small streams in the mini stream.
      {"mini chain loops",
       [&](std::string& b, const CfbLayout& l) { miniFat(b, l, chain(l, "VBA/dir")[4], chain(l, "VBA/dir")[1]); },
       "cfb: the mini sector chain of stream \"VBA/dir\" loops"},
      {"mini sectors shared",
       [&](std::string& b, const CfbLayout& l) { miniFat(b, l, chain(l, "Small")[0], chain(l, "VBA/dir")[2]); },
       "cfb: stream \"VBA/dir\" and stream \"Small\" share mini sector"},
      {"mini chain runs past the mini stream",
       [&](std::string& b, const CfbLayout& l) { miniFat(b, l, chain(l, "Small")[0], 9); },
       "cfb: the mini sector chain of stream \"Small\" runs past the mini stream"},
      // Sizes.
      {"stream size beyond the file",
       [&](std::string& b, const CfbLayout& l) { Put32(b, entry(l, "VBA/Module1") + 120, 0xFFFFFFF0); },
       "cfb: stream \"VBA/Module1\" claims 4294967280 bytes, more than the file holds"},
      {"mini stream size beyond the file",
       [](std::string& b, const CfbLayout& l) { Put32(b, DirEntryOffset(l, 0) + 120, 0x10000000); },
       "cfb: the mini stream claims 268435456 bytes"},
      {"small stream longer than its mini chain",
       [&](std::string& b, const CfbLayout& l) { Put32(b, entry(l, "Small") + 120, 1000); },
       "cfb: stream \"Small\" is longer than its sector chain"},
      // The directory tree.
      {"sibling link to itself",
       [&](std::string& b, const CfbLayout& l) { Put32(b, entry(l, "Small") + 68, l.Ids.at("Small")); },
       "cfb: directory entry 4 is reached twice (the tree loops)"},
      {"child link back to the root", [&](std::string& b, const CfbLayout& l) { Put32(b, entry(l, "VBA") + 76, 0); },
       "cfb: directory entry 0 is reached twice"},
      {"two storages share a child",
       [&](std::string& b, const CfbLayout& l) {
         // Empty becomes a storage whose child is VBA's first child.
         b[entry(l, "Empty") + 66] = 1;
         // VBA's children sort as dir, Module1, and the writer puts the upper middle one on top,
         // so the link copied here is 3, Module1. Which of the two storages meets it second
         // depends on the walk, so the expected text leaves out the id.
         Put32(b, entry(l, "Empty") + 76, Get32(b, entry(l, "VBA") + 76));
       },
       "is reached twice"},
      {"link past the directory", [&](std::string& b, const CfbLayout& l) { Put32(b, entry(l, "VBA") + 76, 1000); },
       "cfb: a directory link points past the directory, to entry 1000"},
      {"link to an unused entry", [&](std::string& b, const CfbLayout& l) { Put32(b, entry(l, "VBA") + 76, 7); },
       "cfb: a directory link points to unused entry 7"},
      {"stream with a child", [&](std::string& b, const CfbLayout& l) { Put32(b, entry(l, "Empty") + 76, 7); },
       "cfb: stream \"Empty\" has children"},
      {"unknown entry type", [&](std::string& b, const CfbLayout& l) { b[entry(l, "Small") + 66] = 3; },
       "cfb: directory entry 4 has type 3"},
      {"a second root", [&](std::string& b, const CfbLayout& l) { b[entry(l, "Small") + 66] = 5; },
       "cfb: directory entry 4 has type 5"},
      {"no root", [](std::string& b, const CfbLayout& l) { b[DirEntryOffset(l, 0) + 66] = 1; },
       "cfb: the first directory entry is not the root"},
      {"name too long", [&](std::string& b, const CfbLayout& l) { Put16(b, entry(l, "Small") + 64, 66); },
       "cfb: directory entry 4 has a name of 66 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    CfbLayout l;
    std::string b = WriteCfb(items, {}, &l);
    // Shows that the file opens before the change, so the refusal below can be put down to the
    // change alone. OpenCfb takes its bytes by value, which leaves b intact for Apply. A failed
    // ASSERT ends the whole test, not just this case.
    ASSERT_TRUE(OpenCfb(b));
    c.Apply(b, l);
    Result<CfbFile> f = OpenCfb(b);
    ASSERT_FALSE(f);
    EXPECT_NE(f.error().Text.find(c.Error), std::string::npos) << f.error().Text;
  }
}

// FAT sectors past the first 109 are listed in a chain of DIFAT sectors,
// here three of them.
TEST(CfbTest, RefusesDamagedDifat) {
  // One goes to the mini stream and Two to sectors of its own, 26 sectors in all with the
  // directory and the mini FAT. The long FAT comes from the writer's option, not from the content.
  const std::vector<CfbItem> items = {Item("One", Pattern(3000, 1)), Item("Two", Pattern(9000, 2))};
  struct Case {
    const char* Name;
    std::function<void(std::string&, const CfbLayout&)> Apply;
    const char* Error;
  };
  // Offset of the link to the next DIFAT sector: the last of 128 four-byte slots, at 127 * 4 =
  // 508. This holds for 512-byte sectors only, so the files here must be version 3.
  auto next = [](const CfbLayout& l, std::size_t d) { return SectorOffset(l, l.DifatSectors.at(d)) + 508; };
  // The link cases change the last slot of a DIFAT sector, while "counted short" leaves the chain
  // alone and lowers the header's count at 72 from 3 to 1. The last case overwrites the first slot
  // of the second DIFAT sector, which lists FAT sector number 109 + 127 = 236, counting from 0.
  const std::vector<Case> cases = {
      {"loops", [&](std::string& b, const CfbLayout& l) { Put32(b, next(l, 1), l.DifatSectors[0]); },
       "cfb: the DIFAT loops"},
      {"ends early", [&](std::string& b, const CfbLayout& l) { Put32(b, next(l, 0), 0xFFFFFFFE); },
       "cfb: the DIFAT ends before it lists all"},
      {"counted short", [](std::string& b, const CfbLayout&) { Put32(b, 72, 1); }, "cfb: the DIFAT ends before"},
      {"runs past the file", [&](std::string& b, const CfbLayout& l) { Put32(b, next(l, 0), 70000); },
       "cfb: the DIFAT runs past the file"},
      {"lists a FAT sector twice",
       [&](std::string& b, const CfbLayout& l) { Put32(b, SectorOffset(l, l.DifatSectors[1]), l.FatSectors[0]); },
       "is listed twice as a FAT sector"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    CfbLayout l;
    // Version 3 with 400 FAT sectors more than needed. The writer settles on 404; the header lists
    // 109 and the other 295 need three DIFAT sectors of 127 each.
    std::string b = WriteCfb(items, {3, 400}, &l);
    // The cases index the DIFAT sectors directly, so a change in the writer's arithmetic should
    // stop the test here and not show up as a puzzling error text.
    ASSERT_EQ(l.DifatSectors.size(), 3u);
    ASSERT_TRUE(OpenCfb(b));
    c.Apply(b, l);
    Result<CfbFile> f = OpenCfb(b);
    ASSERT_FALSE(f);
    EXPECT_NE(f.error().Text.find(c.Error), std::string::npos) << f.error().Text;
  }
}

TEST(CfbTest, NestingIsBounded) {
  // Puts one leaf inside depth storages, s0/s1/ and so on, so the leaf itself lies at depth + 1.
  auto nested = [](int depth) {
    std::string path;
    for (int i = 0; i < depth; ++i) path += "s" + std::to_string(i) + "/";
    return WriteCfb({Item(path + "leaf", "x")});
  };
  Result<CfbFile> ok = OpenCfb(nested(63));  // the leaf at depth 64
  ASSERT_TRUE(ok) << ok.error().Text;
  // The leaf is the last entry written and so has the highest id, which makes it the last in
  // Entries.
  EXPECT_EQ(StoragePath(*ok, ok->Entries.back()).size(), 63u);
  // One storage more puts the leaf at depth 65, just past the limit, so the two calls pin the
  // boundary from both sides.
  Result<CfbFile> deep = OpenCfb(nested(64));
  ASSERT_FALSE(deep);
  EXPECT_EQ(deep.error().Text, "cfb: entries are nested more than 64 deep");
}

TEST(CfbTest, DecodesUtf16) {
  struct Case {
    std::string In, Want;
  };
  // The lengths are given because the inputs contain zero bytes, at which a plain literal would
  // end. Some literals are split because a hex escape takes in all hex digits after it: "\xD8"
  // followed directly by A would be read as one escape. The pair D83D DE00 gives 0x10000 + (0x3D
  // << 10) + 0x200 = U+1F600, four bytes in UTF-8.
  const std::vector<Case> cases = {
      {EncodeUtf16("Root Entry"), "Root Entry"},
      {std::string("\x3D\xD8\x00\xDE", 4), "\xF0\x9F\x98\x80"},  // a surrogate pair
      {std::string("\x3D\xD8"
                   "A\0",
                   4),
       "\xEF\xBF\xBD"
       "A"},  // a high surrogate alone
      {std::string("\x00\xDE"
                   "B\0",
                   4),
       "\xEF\xBF\xBD"
       "B"},                                             // a low surrogate alone
      {std::string("B\0\x3D\xD8", 4), "B\xEF\xBF\xBD"},  // a high surrogate at the end
      {std::string("\xE9\0\xAC\x20"
                   "C",
                   5),
       "\xC3\xA9\xE2\x82\xAC"},  // an odd last byte is dropped
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeUtf16(c.In), c.Want);
}

}  // namespace
}  // namespace zarn::xlsx
