/*
 * Checks the reading of macro projects from the inside out: first decompression, code page, label
 * record, login pattern and "dir" records on bytes made by hand, then whole projects. Most tests
 * walk a table of named inputs and wanted outputs. The project tests build compound files in
 * memory with the helpers of cfb_testing.h and hand them to the public functions, so container,
 * module list, decompression and decoding run together; the last test does the same with files
 * from disk. Damage is expected to show as an empty text, except in ovbaDecompress, whose error
 * texts are compared.
 */
#include "xlsx/vba.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "xlsx/cfb.h"
#include "xlsx/cfb_testing.h"

namespace zarn::xlsx::vba {
namespace {

using namespace xlsx::testing;
namespace fs = std::filesystem;

const fs::path kData = fs::path(ZARN_SOURCE_DIR) / "src" / "xlsx" / "testdata" / "vba";

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  // An EXPECT, since ASSERT macros can only be used in functions returning void. A missing file is
  // reported with its path and then reads as an empty string.
  EXPECT_TRUE(in.good()) << "missing " << p;
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Takes ints so that values such as 0xB0 and character literals can share one list without a
// narrowing error. Zero bytes are kept, which a string made from a plain literal would lose.
std::string Bytes(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(static_cast<char>(b));
  return s;
}

std::string Decompressed(std::string_view in) {
  Result<std::string> out = ovbaDecompress(in);
  // The streamed message is evaluated only when the check fails, so error() is not called on a
  // result that holds a value.
  EXPECT_TRUE(out) << out.error().Text;
  // A failed result must not be dereferenced; the marker makes the caller's comparison fail as
  // well.
  return out ? *out : "<error>";
}

// The examples of the published format description, compressed by its
// authors.
TEST(OvbaTest, DecompressesThePublishedExamples) {
  // The header 0xB019 has bit 15 set, so the chunk is compressed, and its low 12 bits are 25: the
  // chunk ends at 1 + 3 + 25 = 29, the end of the input. All three flag bytes are 0, so there are
  // only literals, and the chunk end cuts the last group to seven.
  EXPECT_EQ(
      Decompressed(Bytes({0x01, 0x19, 0xB0, 0x00, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x00, 0x69, 0x6A,
                          0x6B, 0x6C, 0x6D, 0x6E, 0x6F, 0x70, 0x00, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x2E})),
      "abcdefghijklmnopqrstuv.");
  // The first copy token is 0x7000 with 9 bytes done: 4 offset bits, offset 7 + 1 = 8, length 0 +
  // 3 = 3, which adds "aaa". The next is 0x3801 with 17 bytes done, where the split has moved to 5
  // bits: offset 7 + 1 = 8 again, length 1 + 3 = 4.
  EXPECT_EQ(Decompressed(Bytes({0x01, 0x2F, 0xB0, 0x00, 0x23, 0x61, 0x61, 0x61, 0x62, 0x63, 0x64, 0x65, 0x82,
                                0x66, 0x00, 0x70, 0x61, 0x67, 0x68, 0x69, 0x6A, 0x01, 0x38, 0x08, 0x61, 0x6B,
                                0x6C, 0x00, 0x30, 0x6D, 0x6E, 0x6F, 0x70, 0x06, 0x71, 0x02, 0x70, 0x04, 0x10,
                                0x72, 0x73, 0x74, 0x75, 0x76, 0x10, 0x77, 0x78, 0x79, 0x7A, 0x00, 0x3C})),
            "#aaabcdefaaaaghijaaaaaklaaamnopqaaaaaaaaaaaarstuvwxyzaaa");
}

TEST(OvbaTest, DecompressionCases) {
  // A full raw chunk: the reader takes 4096 bytes for one, or what is left of the input.
  const std::string stored(4096, 's');
  std::string seventeen = "ABCDEFGHIJKLMNOPQ";
  struct Case {
    const char* Name;
    std::string In;
    std::string Want;  // the output, or the error text after "error: "
  };
  // A header's low 12 bits are the chunk's length less 3, counted from the header: 0xB003 opens a
  // chunk of 6 bytes. The token 0x1004 after "ab" has offset 2 and length 7, so it reads bytes it
  // has just written. With 17 bytes done, 0x8000 splits at 5 bits: offset 16 + 1 = 17, length 3,
  // hence "ABC". The one-letter chunk after the full raw one shows that reading goes on at the
  // right place.
  const std::vector<Case> cases = {
      {"empty", "", "error: not a compressed container"},
      {"wrong signature", Bytes({0x02, 0x03, 0xB0, 0x00, 0x61}), "error: not a compressed container"},
      {"signature only", "\x01", ""},
      {"two bytes left: no chunk", Bytes({0x01, 0x03, 0xB0}), ""},
      {"first token a copy", Bytes({0x01, 0x03, 0xB0, 0x01, 0x00, 0x00}), "error: bad copy token"},
      {"copy reaching before the chunk",  // d = 2, offset 3
       Bytes({0x01, 0x05, 0xB0, 0x04, 'a', 'b', 0x00, 0x20}), "error: bad copy token"},
      {"a later chunk starts with a copy", Bytes({0x01, 0x01, 0xB0, 0x00, 'a', 0x03, 0xB0, 0x01, 0x00, 0x00}),
       "error: bad copy token"},
      {"overlapping copy repeats bytes",  // offset 2, length 7
       Bytes({0x01, 0x05, 0xB0, 0x04, 'a', 'b', 0x04, 0x10}), "ababababa"},
      {"copy cut off by the end of the input", Bytes({0x01, 0x05, 0xB0, 0x02, 'a', 0x00}), "a"},
      {"longest copy with 4 offset bits",  // offset 1, length 4098
       Bytes({0x01, 0x04, 0xB0, 0x02, 'a', 0xFF, 0x0F}), std::string(4099, 'a')},
      // 16 bytes done: 4 offset bits, offset 16. 17 done: 5 bits, offset 17.
      {"offset bits at 16 bytes done", Bytes({0x01, 0x15, 0xB0, 0x00, 'A', 'B', 'C', 'D', 'E', 'F',  'G',  'H',
                                              0x00, 'I',  'J',  'K',  'L', 'M', 'N', 'O', 'P', 0x01, 0x00, 0xF0}),
       "ABCDEFGHIJKLMNOPABC"},
      {"offset bits at 17 bytes done", Bytes({0x01, 0x17, 0xB0, 0x00, 'A', 'B', 'C', 'D', 'E',  'F', 'G',  'H', 0x00,
                                              'I',  'J',  'K',  'L',  'M', 'N', 'O', 'P', 0x02, 'Q', 0x00, 0x80}),
       seventeen + "ABC"},
      {"stored chunk copies 4096 bytes", "\x01\xFF\x3F" + stored + std::string("\x01\xB0\x00z", 4), stored + "z"},
      {"stored chunk whatever its size field", std::string("\x01\x00\x30", 3) + stored, stored},
      {"stored chunk cut short",
       "\x01\xFF\x3F"
       "abc",
       "abc"},
  };
  for (const Case& c : cases) {
    // The cases share the check lines below, so a failure needs the name to tell which one it was.
    SCOPED_TRACE(c.Name);
    Result<std::string> out = ovbaDecompress(c.In);
    if (c.Want.starts_with("error: ")) {
      // ASSERT rather than EXPECT, because error() on the next line needs a failed result. It ends
      // the whole test, so the cases after a failing one do not run.
      ASSERT_FALSE(out) << "gave " << out->size() << " bytes";
      // 7 is the length of the prefix "error: ".
      EXPECT_EQ(out.error().Text, c.Want.substr(7));
    } else {
      ASSERT_TRUE(out) << out.error().Text;
      EXPECT_EQ(*out, c.Want);
    }
  }
}

TEST(OvbaTest, RoundTripsThroughOurCompressor) {
  std::string text;
  for (int i = 0; i < 400; ++i) text += "    If Cells(" + std::to_string(i) + ", 2) = \"\" Then Exit Sub\r\n";
  // Two full chunks and 1000 bytes of a third, with few repeats for a compressor to use.
  std::string noise(8192 + 1000, '\0');
  std::uint32_t x = 12345;
  // The seed is fixed, so every run tests the same bytes. Unsigned arithmetic wraps without
  // undefined behaviour, and the top byte is taken because the low bits of such a generator repeat
  // after short periods.
  for (char& c : noise) c = static_cast<char>((x = x * 1103515245 + 12345) >> 24);
  // The lengths sit on both sides of a chunk's limit: 4096 bytes fill one chunk exactly, 4097 need
  // a second one.
  for (const std::string& in : {std::string(), std::string("a"), std::string(4096, 'z'), std::string(4097, 'z'), text,
                                text.substr(0, 4096), noise}) {
    EXPECT_EQ(Decompressed(OvbaCompress(in)), in) << in.size() << " bytes";
    EXPECT_EQ(Decompressed(OvbaStore(in)), in) << in.size() << " bytes, stored";
  }
  // The round trip alone would also pass with a compressor that writes nothing but literals, whose
  // output is longer than its input. Shrinking the text to a quarter takes copy tokens, so the
  // reader's copy path is tested too.
  EXPECT_LT(OvbaCompress(text).size(), text.size() / 4);
}

TEST(VbaTest, DecodesCp1252) {
  struct Case {
    std::string In, Want;
  };
  // 0x80 is looked up in the table for 0x80 to 0x9F and becomes U+20AC, three bytes in UTF-8. 0xE9
  // lies above that range and keeps its value, U+00E9, which takes two bytes. The zero byte is
  // built with an explicit length, or the string would be empty.
  const std::vector<Case> cases = {
      {"Plain", "Plain"},
      {std::string("\0", 1), std::string("\0", 1)},
      {"\x80", "\xE2\x82\xAC"},  // euro sign
      {"\x82\x8A\x9F", "\xE2\x80\x9A\xC5\xA0\xC5\xB8"},
      {"\x93"
       "x"
       "\x94",
       "\xE2\x80\x9Cx\xE2\x80\x9D"},
      {"\x81\x8D\x8F\x90\x9D", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},  // unassigned: the same value
      {"\xA0\xE9\xFF", "\xC2\xA0\xC3\xA9\xC3\xBF"},
  };
  for (const Case& c : cases) EXPECT_EQ(decodeCP1252(c.In), c.Want);
}

TEST(VbaTest, CleanTable) {
  const std::string sixty(60, 'n');
  std::string sixtyAccents;
  for (int i = 0; i < 60; ++i) sixtyAccents += "\xC3\xA9";
  struct Case {
    std::string In, Want;
  };
  // The ends are trimmed before the characters are checked, so "\nname\n" passes while "a\nb" is
  // refused. The limit applies to the trimmed text: 60 letters between spaces are kept, 61 are
  // not. Sixty accented letters are 120 bytes and still pass.
  const std::vector<Case> cases = {
      {"  Green Valley Feeds \t", "Green Valley Feeds"},
      {"\xC2\xA0\xE3\x80\x80Mill\xE2\x80\x83", "Mill"},  // no-break, ideographic and em spaces
      {"a\tb", "a\tb"},
      {"a\nb", ""},
      {"a\rb", ""},
      {std::string("a\0b", 3), ""},
      {"\nname\n", "name"},
      {sixty, sixty},
      {"  " + sixty + "  ", sixty},
      {sixty + "x", ""},
      {sixtyAccents, sixtyAccents},  // characters, not bytes, are counted
      {sixtyAccents + "\xC3\xA9", ""},
      {"   ", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(clean(c.In), c.Want) << c.In;
}

TEST(VbaTest, LabelCaptionTable) {
  const std::string utf16 = EncodeUtf16("Green Valley Feeds");
  auto withVersion = [](std::string s, char major) {
    s[1] = major;
    return s;
  };
  // Offset 8 is the start of the data block, right after the mask. The caption's length is there
  // only when the mask selects none of bits 0 to 2, whose fields would come first.
  auto withLength = [](std::string s, std::uint32_t length) {
    Put32(s, 8, length);
    return s;
  };
  // The size field counts from offset 4, so 20 ends the record at byte 24. That leaves 16 bytes of
  // data, too few for the 36 bytes of the UTF-16 name.
  auto withRecordSize = [](std::string s, std::uint32_t size) {
    Put16(s, 2, size);
    return s;
  };
  struct Case {
    const char* Name;
    std::string Stream;
    std::string Want;
  };
  // Fields are aligned to their own size and the caption to 4. Mask 0x48 gives a 4-byte length and
  // one byte, ending at 5, so the caption starts at 8. Mask 0x148 adds a 2-byte field at 6, which
  // ends at 8 without padding; 0x348 adds another one ending at 10, and the caption moves to 12.
  // In the last case the record leaves 8 data bytes, used up by bits 0 and 1 before the length is
  // reached.
  const std::vector<Case> cases = {
      {"UTF-16", LabelRecord(utf16, false), "Green Valley Feeds"},
      {"one byte per character", LabelRecord("Caf\xE9 \x80", true), "Caf\xC3\xA9 \xE2\x82\xAC"},
      {"every field before the caption", LabelRecord(utf16, false, 0x1FDF), "Green Valley Feeds"},
      {"a byte field then padding to 4", LabelRecord(utf16, false, 0x48), "Green Valley Feeds"},
      {"a byte field then a 2-byte field", LabelRecord(utf16, false, 0x148), "Green Valley Feeds"},
      {"2-byte fields ending off a multiple of 4", LabelRecord(utf16, false, 0x348), "Green Valley Feeds"},
      {"odd UTF-16 length", LabelRecord(EncodeUtf16("ab") + "c", false), "ab"},
      {"unpaired surrogate", LabelRecord(std::string("\x3D\xD8x\0", 4), false), "\xEF\xBF\xBDx"},
      {"empty caption", LabelRecord("", false), ""},
      {"major version 1", withVersion(LabelRecord(utf16, false), 1), ""},
      {"shorter than 8 bytes", LabelRecord(utf16, false).substr(0, 7), ""},
      {"caption past the stream", withLength(LabelRecord(utf16, false), 400), ""},
      {"caption past the record's own size", withRecordSize(LabelRecord(utf16, false), 20), ""},
      {"record ends before the caption's length", withRecordSize(LabelRecord(utf16, false, 0x07), 12), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(labelCaption(c.Stream), c.Want) << c.Name;
  // Without bit 3 in the mask there is no caption, whatever follows.
  std::string noBit = LabelRecord(utf16, false);
  // 0x20 is bit 5 alone, which has no field in the data block, so the reader never meets a length.
  Put32(noBit, 4, 0x20);
  EXPECT_EQ(labelCaption(noBit), "");
}

TEST(VbaTest, LoginUserInTable) {
  struct Case {
    std::string Source, Want;
  };
  // A failed line does not end the search: after the "Else" line the scan goes on behind the next
  // line feed and finds "b". The quoted name may itself hold a line feed. Nothing is asked of what
  // follows Then, so "Thenceforth" matches. An empty name gives the same result as no match.
  const std::vector<Case> cases = {
      {"If TextBox1 = \"mill\" Then", "mill"},
      {"Sub A()\r\n    If TextBox1=\"mill\" Then\r\n", "mill"},
      {"\tIf  TextBox1  =  \"a b\"  Then", "a b"},
      {"If TextBox1.Text = \"mill\" Then", ""},
      {"ElseIf TextBox1 = \"x\" Then", ""},
      {"x = 1: If TextBox1 = \"x\" Then", ""},
      {"If TextBox1 = \"x\"Then", ""},
      {"if TextBox1 = \"x\" Then", ""},
      {"If TextBox12 = \"x\" Then", ""},
      {"If TextBox1 = \"one\" Then\nIf TextBox1 = \"two\" Then", "one"},
      {"If TextBox1 = \"a\" Else\nIf TextBox1 = \"b\" Then", "b"},
      {"\n\n   \n If TextBox1 = \"z\" Then", "z"},
      {"If\nTextBox1 =\n\"n\"\r\nThen", "n"},  // \s takes line ends too
      {"If TextBox1 = \"multi\nline\" Then", "multi\nline"},
      {"If TextBox1 = \"\" Then", ""},
      {"If TextBox1 = \"abc", ""},
      {"If TextBox1 = \"a\" Thenceforth", "a"},
      {"x\rIf TextBox1 = \"c\" Then", ""},  // a lone carriage return starts no line
      {"\vIf TextBox1 = \"v\" Then", ""},   // a vertical tab is not white space here
      {"\f\rIf TextBox1 = \"f\" Then", "f"},
  };
  for (const Case& c : cases) EXPECT_EQ(loginUserIn(c.Source), c.Want) << c.Source;
}

TEST(VbaTest, ModulesOfDirStream) {
  // The names go in as Windows-1252 and come out as UTF-8. The second module's stream name differs
  // from its name in letter case, and both are kept as written; vbaModuleSource is the one that
  // ignores case.
  const std::string dir = DirStream({{"ThisWorkbook", "ThisWorkbook", 1234}, {"Caf\xE9", "CAF\xC9", 7}});
  std::vector<VbaModule> mods = vbaModules(dir);
  ASSERT_EQ(mods.size(), 2u);
  EXPECT_EQ(mods[0].Name, "ThisWorkbook");
  EXPECT_EQ(mods[0].StreamName, "ThisWorkbook");
  EXPECT_EQ(mods[0].TextOffset, 1234u);
  EXPECT_EQ(mods[1].Name, "Caf\xC3\xA9");
  EXPECT_EQ(mods[1].StreamName, "CAF\xC3\x89");
  EXPECT_EQ(mods[1].TextOffset, 7u);

  // Builds one record as vbaModules reads it: a 16-bit id, a 32-bit size, then the data. The cases
  // cut or join such records to get damaged lists.
  auto record = [](std::uint32_t id, std::string data) {
    std::string r(6, '\0');
    Put16(r, 0, id);
    Put32(r, 2, static_cast<std::uint32_t>(data.size()));
    return r + data;
  };
  const std::string name = record(0x19, "M");
  struct Case {
    const char* Name;
    std::string Dir;
    std::vector<std::string> Names;
    std::vector<std::uint32_t> Offsets;
  };
  // For the version record the size field says 0 but 6 bytes follow. Taken at its word, the next
  // record would start inside them with id 1 and size 0x20000, run past the end and leave the list
  // empty. The record cut to 8 bytes announces 4 bytes of data and has 2.
  const std::vector<Case> cases = {
      {"stream name and offset before any module are ignored",
       record(0x1A, "S") + record(0x31, std::string("\5\0\0\0", 4)) + name,
       {"M"},
       {0}},
      {"an offset shorter than 4 bytes is ignored", name + record(0x31, std::string("\5\0", 2)), {"M"}, {0}},
      {"the terminator ends the list", name + record(0x10, "") + record(0x19, "N"), {"M"}, {0}},
      {"a record past the end ends the list", name + record(0x19, "Name").substr(0, 8), {"M"}, {0}},
      {"fewer than 6 bytes left", name + std::string("\x19\0\0\0\0", 5), {"M"}, {0}},
      {"the version record is 6 bytes whatever its size says",
       record(0x09, "").substr(0, 6) + std::string("\1\0\0\0\2\0", 6) + name,
       {"M"},
       {0}},
      {"a huge size ends the list", name + std::string("\x19\0\xFF\xFF\xFF\xFF", 6) + record(0x19, "N"), {"M"}, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<std::string> names;
    std::vector<std::uint32_t> offsets;
    for (const VbaModule& m : vbaModules(c.Dir)) names.push_back(m.Name), offsets.push_back(m.TextOffset);
    EXPECT_EQ(names, c.Names);
    EXPECT_EQ(offsets, c.Offsets);
  }
}

// Only the fourth line fits the login pattern; the other quoted text, in the MsgBox line, must not
// be taken for a name.
const char kLoginSource[] =
    "Option Explicit\r\n\r\nPrivate Sub CommandButton1_Click()\r\n    If TextBox1 = \"mill\" Then\r\n"
    "        Unload Me\r\n    Else\r\n        MsgBox \"Wrong user\"\r\n    End If\r\nEnd Sub\r\n";

TEST(VbaTest, LoginFormProjects) {
  const std::string sixty(60, 'R');
  struct Case {
    const char* Name;
    LoginForm Form;
    std::string Registered, User;
  };
  auto form = [&](std::string label) {
    LoginForm f;
    f.Source = kLoginSource;
    f.Label = std::move(label);
    return f;
  };
  // Takes the form by value, so a case changes its own copy. The parameter is auto because every
  // lambda has a type of its own.
  auto with = [&](LoginForm f, auto change) {
    change(f);
    return f;
  };
  // The two settings are read independently: a caption that is too long or holds a line break
  // empties the registered name and leaves the user "mill", and in the last case it is the other
  // way round.
  const std::vector<Case> cases = {
      {"UTF-16 caption", form(LabelRecord(EncodeUtf16("  Green Valley Feeds "), false)), "Green Valley Feeds", "mill"},
      {"one-byte caption with the euro sign", form(LabelRecord("Euro \x80 Mill", true, 0x1FDF)),
       "Euro \xE2\x82\xAC Mill", "mill"},
      {"version 4 file", with(form(LabelRecord(EncodeUtf16("V4"), false)), [](LoginForm& f) { f.Version = 4; }), "V4",
       "mill"},
      {"60 characters kept", form(LabelRecord(EncodeUtf16(sixty), false)), sixty, "mill"},
      {"61 characters dropped", form(LabelRecord(EncodeUtf16(sixty + "R"), false)), "", "mill"},
      {"a line break dropped", form(LabelRecord(EncodeUtf16("Green\r\nValley"), false)), "", "mill"},
      {"no storage i14", form(""), "", "mill"},
      {"form storage in other letter case",
       with(form(LabelRecord(EncodeUtf16("Case"), false)), [](LoginForm& f) { f.FormStorage = "LOGINSCREEN"; }), "Case",
       "mill"},
      {"module storage in other letter case",
       with(form(LabelRecord(EncodeUtf16("Vba"), false)), [](LoginForm& f) { f.VbaStorage = "vba"; }), "Vba", "mill"},
      {"module source in raw chunks",
       with(form(LabelRecord(EncodeUtf16("Raw"), false)), [](LoginForm& f) { f.StoredChunks = true; }), "Raw", "mill"},
      {"comparing TextBox1.Text",
       with(form(LabelRecord(EncodeUtf16("T"), false)),
            [](LoginForm& f) { f.Source = "    If TextBox1.Text = \"mill\" Then\r\n"; }),
       "T", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string project = LoginProject(c.Form);
    EXPECT_EQ(registeredName(project), c.Registered);
    EXPECT_EQ(loginUser(project), c.User);
    // Asks for the module in yet another letter case. The Attribute line is not part of
    // kLoginSource, and finding it first shows that decompression began exactly at the module's
    // text offset.
    EXPECT_TRUE(vbaModuleSource(project, "loginSCREEN").starts_with("Attribute VB_Name = \"Loginscreen\"\r\n"));
  }
}

// The storage must be named exactly "i14", and the stream exactly "o".
TEST(VbaTest, RegisteredNameNeedsTheExactNames) {
  const std::string label = LabelRecord(EncodeUtf16("Named"), false);
  // Each path breaks one condition: the case of the inner storage, the case of the stream, the
  // name of the form storage, then a missing form storage and a missing inner one.
  for (const char* path : {"Loginscreen/I14/o", "Loginscreen/i14/O", "Other/i14/o", "i14/o", "Loginscreen/o"}) {
    EXPECT_EQ(registeredName(WriteCfb({Item(path, label)})), "") << path;
  }
  // Only the last two storages on the path count, so the form may lie deeper, and its name is
  // compared without regard to case.
  EXPECT_EQ(registeredName(WriteCfb({Item("Project/loginScreen/i14/o", label)})), "Named");
  // The first in directory order wins.
  EXPECT_EQ(registeredName(WriteCfb({Item("A/Loginscreen/i14/o", LabelRecord(EncodeUtf16("First"), false)),
                                     Item("Loginscreen/i14/o", label)})),
            "First");
}

TEST(VbaTest, DamagedProjectsGiveNothing) {
  // Builds a project that is whole except for the content of the items with the given name. A name
  // that fits no item would leave it undamaged, and the checks for empty texts would then fail.
  auto replaced = [](const std::string& name, std::string content) {
    LoginForm f;
    f.Source = kLoginSource;
    f.Label = LabelRecord(EncodeUtf16("Kept"), false);
    std::vector<CfbItem> items = LoginItems(f);
    for (CfbItem& item : items)
      if (item.Name == name) item.Content = content;
    return WriteCfb(items);
  };
  // A "dir" stream left uncompressed, whose first byte is not 0x01.
  const std::string plainDir = "\x02" + DirStream({{"Loginscreen", "Loginscreen", 0}}).substr(1);
  // Checked on its own first, so that the empty texts below can be put down to the "dir" stream
  // not decompressing.
  Result<std::string> notCompressed = ovbaDecompress(plainDir);
  ASSERT_FALSE(notCompressed);
  EXPECT_EQ(notCompressed.error().Text, "not a compressed container");
  const std::string noDir = replaced("dir", plainDir);
  EXPECT_EQ(vbaModuleSource(noDir, "Loginscreen"), "");
  EXPECT_EQ(loginUser(noDir), "");
  EXPECT_EQ(registeredName(noDir), "Kept");  // the form does not need the modules

  // The module's offset at or past the end of its stream.
  const std::string shortModule = replaced("loginscreen", std::string(37, '\xCC'));
  EXPECT_EQ(vbaModuleSource(shortModule, "Loginscreen"), "");
  // The module's source with a bad copy token.
  const std::string badSource =
      replaced("loginscreen", std::string(37, '\xCC') + Bytes({0x01, 0x03, 0xB0, 0x01, 0, 0}));
  // The token 0x0000 means offset 1, but it is the first in its chunk, with nothing yet to copy
  // from.
  EXPECT_EQ(vbaModuleSource(badSource, "Loginscreen"), "");
  // Damage in one module's stream leaves the others readable, since only the wanted module is
  // decompressed. 20 is the length of the compared prefix.
  EXPECT_EQ(vbaModuleSource(badSource, "ThisWorkbook").substr(0, 20), "Attribute VB_Name = ");
  // No such module.
  EXPECT_EQ(vbaModuleSource(badSource, "Nowhere"), "");

  // Nothing at all, the start of a zip file such as a workbook handed over whole, and a block that
  // shares only its first byte with the signature of a compound file.
  for (const std::string& junk :
       {std::string(), std::string("PK\3\4 not a compound file"), std::string(4096, '\xD0')}) {
    EXPECT_EQ(registeredName(junk), "");
    EXPECT_EQ(loginUser(junk), "");
    EXPECT_EQ(vbaModuleSource(junk, "Loginscreen"), "");
  }
}

// Macro projects that a spreadsheet program wrote and compressed: their
// "dir" streams list their modules, and every module's source reads as
// VBA text.
TEST(VbaTest, FixturesReadAsVba) {
  struct Case {
    const char* File;
    std::vector<std::string> Modules;
    const char* Greeting;
  };
  const std::vector<Case> cases = {
      {"xlsxwriter.bin", {"ThisWorkbook", "Sheet1", "Module1", "ThisWorkbook1", "Sheet2"}, "Python"},
      {"excel_writer_xlsx.bin", {"ThisWorkbook", "Sheet1", "Module1"}, "Perl"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.File);
    const std::string project = Slurp(kData / c.File);
    Result<CfbFile> file = OpenCfb(project);
    // ASSERT, because the loop below dereferences the result.
    ASSERT_TRUE(file) << file.error().Text;
    std::string dir;
    for (const CfbEntry& e : file->Entries)
      if (e.Name == "dir") dir = *ReadStream(*file, e);
    std::vector<std::string> names;
    for (const VbaModule& m : vbaModules(Decompressed(dir))) {
      names.push_back(m.Name);
      EXPECT_EQ(m.StreamName, m.Name);
      // In these files other data comes before the compressed source, so an offset of 0 would mean
      // that the offset record was missed.
      EXPECT_GT(m.TextOffset, 0u);
    }
    EXPECT_EQ(names, c.Modules);
    for (const std::string& m : c.Modules) {
      const std::string source = vbaModuleSource(project, m);
      EXPECT_TRUE(source.starts_with("Attribute VB_Name = \"" + m + "\"\r\n")) << m << ": " << source.substr(0, 40);
    }
    // Compares one source to its last byte, line ends included, and asks for it in capitals to go
    // through the lookup that ignores case.
    EXPECT_EQ(vbaModuleSource(project, "MODULE1"),
              "Attribute VB_Name = \"Module1\"\r\nSub say_hello()\r\n    MsgBox (\"Hello from " +
                  std::string(c.Greeting) + "!\")\r\nEnd Sub\r\n");
    // These projects have no login form, so ordinary macros must not be mistaken for either
    // setting.
    EXPECT_EQ(loginUser(project), "");
    EXPECT_EQ(registeredName(project), "");
  }
}

}  // namespace
}  // namespace zarn::xlsx::vba
