// The macro project of a macro-enabled workbook (its part
// "xl/vbaProject.bin", a compound file): the two settings that the previous
// edition kept only there. The registered name is the caption of a label on
// its login form; the login user is the name its login code compares the
// typed name against. Nothing here fails loudly: a missing, damaged or
// unusual project gives empty texts.
#ifndef ZARN_XLSX_VBA_H_
#define ZARN_XLSX_VBA_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace zarn::xlsx::vba {

// The registered name: the caption (labelCaption, then clean) of the first
// stream, in directory order, named exactly "o" whose storages end with one
// named "Loginscreen" (in any letter case) and then one named exactly "i14".
// "" when the bytes are no compound file, there is no such stream, or it
// does not read.
std::string registeredName(std::string_view project);

// The login user: the name between the double quotes in the first line of
// the module "loginscreen" (in any letter case) that, after white space,
// reads If TextBox1 = "name" Then (loginUserIn). "" when there is none or
// anything on the way fails.
std::string loginUser(std::string_view project);

// The first match in source of the multi-line pattern
//   ^\s*If\s+TextBox1\s*=\s*"([^"]*)"\s+Then
// with \s any of tab, line feed, form feed, carriage return and space (so
// the white space after a line's start may run over several lines), case
// sensitive: the text between the quotes, or "" without a match.
std::string loginUserIn(std::string_view source);

// The source text of the named module (names compared without regard to
// letter case): the module's stream in the storage "VBA" (any letter case),
// decompressed from the module's text offset on and decoded from
// Windows-1252. "" when the bytes are no compound file, the "dir" stream
// does not decompress, there is no such module or stream, its offset is not
// inside the stream, or the source does not decompress.
std::string vbaModuleSource(std::string_view project, std::string_view module);

// A module as the "dir" stream lists it.
struct VbaModule {
  std::string Name;              // decoded from Windows-1252
  std::string StreamName;        // decoded from Windows-1252; "" when not given
  std::uint32_t TextOffset = 0;  // where the compressed source starts in the stream
};

// The modules of a decompressed "dir" stream, in the order of its records.
// Reading stops at the terminator record, at a record that runs past the
// end, or when fewer than 6 bytes are left. The version record is taken as
// 6 bytes long, whatever its size field says.
std::vector<VbaModule> vbaModules(std::string_view dir);

// Decompresses a compressed container of the macro project format: the
// byte 0x01, then chunks of at most 4096 decompressed bytes, raw or made of
// literal and copy tokens. Fails with "not a compressed container" when the
// first byte is not 0x01, and with "bad copy token" when a copy token
// reaches back before the start of its chunk. A copy token cut off by the
// end of the input ends the output there, without error. The output is at
// most 700 times the input's size (a chunk of 6 bytes can give 4099).
[[nodiscard]] Result<std::string> ovbaDecompress(std::string_view container);

// Windows-1252 to UTF-8. The five bytes that code page leaves unassigned
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) become the code points of the same value.
std::string decodeCP1252(std::string_view bytes);

// The caption of the Label control whose record starts the stream: "" when
// the record is shorter than 8 bytes, its major version is not 2, it has no
// caption, or the caption runs past the record. A caption marked compressed
// is one byte per character in Windows-1252; otherwise it is UTF-16 (an odd
// last byte ignored, unpaired surrogates becoming U+FFFD).
std::string labelCaption(std::string_view stream);

// The text without white space at either end; "" instead when it then holds
// a character below U+0020 other than a tab, or more than 60 characters.
std::string clean(std::string_view text);

}  // namespace zarn::xlsx::vba

#endif  // ZARN_XLSX_VBA_H_
