/*
 * Turns the bytes of a workbook package into lookups by sheet and cell. Opening unpacks the zip,
 * then reads the relationships, the workbook part and the shared strings; a worksheet is parsed
 * when SheetNamed first asks for it and is then kept in the Workbook. The shared strings must be
 * loaded before any sheet, because cells refer to them by index. A parsed sheet is a vector sorted
 * by cell key, which At searches by halving, and Text, Float and IsBlank interpret the value
 * found.
 */
#include "xlsx/reader.h"

#include <algorithm>
#include <filesystem>

#include "base/path.h"
#include "platform/platform.h"
#include "xlsx/cells.h"
#include "xlsx/xml.h"

namespace zarn::xlsx {

namespace {

constexpr std::uintmax_t kMaxFileBytes = 256u << 20;
constexpr std::string_view kWorkbook = "xl/workbook.xml";

// The result is a view into the same characters, so it must not outlive them.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

Error notFound(std::string_view name) { return Error{ErrorKind::kNotFound, "xlsx: part " + std::string(name) + " not found"}; }

// A relationship target as a part path: absolute targets from the package's
// root, others from the xl folder; "." and ".." resolved in both.
std::string partOf(std::string_view target) {
  // The stack of folders starts with "xl" for a relative target: "worksheets/a.xml" gives
  // "xl/worksheets/a.xml", while "../b/a.xml" pops "xl" and gives "b/a.xml".
  std::vector<std::string> parts;
  if (target.starts_with('/')) target.remove_prefix(1);
  else parts.emplace_back("xl");
  while (!target.empty()) {
    std::size_t slash = target.find('/');
    std::string_view piece = target.substr(0, slash);
    // Without the npos case slash + 1 would wrap to 0, the target would never shrink and the loop
    // would not end.
    target = slash == std::string_view::npos ? std::string_view() : target.substr(slash + 1);
    if (piece.empty() || piece == ".") continue;
    if (piece == "..") {
      // A ".." at the root is ignored, so "../../s.xml" gives "s.xml".
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.emplace_back(piece);
  }
  std::string out;
  for (const auto& p : parts) out += (out.empty() ? "" : "/") + p;
  return out;
}

// Relationship id → part path of the workbook's relationships, when present.
Result<std::map<std::string, std::string>> relationships(const Workbook& wb) {
  std::map<std::string, std::string> out;
  auto bytes = ReadEntry(wb.zip, "xl/_rels/workbook.xml.rels");
  if (!bytes) {
    // A package without this part gives an empty map, so the workbook still opens and its sheets
    // are listed without a part.
    if (bytes.error().Is(ErrorKind::kNotFound)) return out;
    return Unexpected(bytes.error());
  }
  XmlReader r = NewXmlReader(*bytes);
  XmlToken t;
  for (;;) {
    if (Status s = Next(r, t); !s) return Unexpected(s.error());
    if (t.Kind == XmlKind::kEof) return out;
    if (t.Kind == XmlKind::kStart && t.Local == "Relationship")
      out[std::string(Attr(t, "Id"))] = partOf(Attr(t, "Target"));
  }
}

Status readWorkbook(Workbook& wb) {
  // The relationships come first because each sheet element is resolved to its part as soon as it
  // is met.
  auto rels = relationships(wb);
  if (!rels) return Unexpected(rels.error());
  auto bytes = ReadEntry(wb.zip, kWorkbook);
  if (!bytes) return Unexpected(bytes.error().Is(ErrorKind::kNotFound) ? notFound(kWorkbook) : bytes.error());
  XmlReader r = NewXmlReader(*bytes);
  XmlToken t;
  bool inNames = false;
  std::string name, formula;
  bool inName = false, hidden = false, local = false;
  for (;;) {
    if (Status s = Next(r, t); !s) return s;
    if (t.Kind == XmlKind::kEof) return {};
    if (t.Kind == XmlKind::kStart) {
      if (t.Local == "sheet") {
        std::string sheet(Attr(t, "name"));
        // The name is listed even if its relationship is unknown; it then gets no sheetPath entry
        // and SheetNamed reports it as not found.
        wb.SheetNames.push_back(sheet);
        // The relationship id is the "id" attribute of the relationships
        // namespace, written with its prefix.
        for (const XmlAttr& a : t.Attrs)
          if (a.Local == "id" && a.QName != a.Local)
            if (auto it = rels->find(std::string(a.Value)); it != rels->end()) wb.sheetPath[sheet] = it->second;
      } else if (t.Local == "definedNames") {
        inNames = true;
      } else if (inNames && t.Local == "definedName") {
        inName = true;
        name = std::string(Attr(t, "name"));
        formula.clear();
        local = FindAttr(t, "localSheetId") != nullptr;
        std::string_view h = Attr(t, "hidden");
        hidden = h == "1" || h == "true";
      }
    } else if (t.Kind == XmlKind::kText && inName) {
      formula += t.Text;
    } else if (t.Kind == XmlKind::kEnd) {
      if (t.Local == "definedNames") inNames = false;
      if (inName && t.Local == "definedName") {
        inName = false;
        // A name limited to one sheet is dropped, so it cannot replace a global name spelled the
        // same.
        if (!local) {
          wb.DefinedNames[name] = formula;
          if (hidden) wb.HiddenNames[name] = true;
        }
      }
    }
  }
}

Status readShared(Workbook& wb) {
  auto bytes = ReadEntry(wb.zip, "xl/sharedStrings.xml");
  // A missing part leaves the list empty; a cell that refers to a shared string then reads as
  // blank.
  if (!bytes) return bytes.error().Is(ErrorKind::kNotFound) ? Status{} : Unexpected(bytes.error());
  XmlReader r = NewXmlReader(*bytes);
  XmlToken t;
  std::string cur;
  // Text counts only inside <t> and outside <rPh>, so the runs "Soy" and " meal" join to "Soy
  // meal" and phonetic text is left out. The checks for > 0 at the end tags keep a stray one from
  // driving a counter negative.
  int inT = 0, inPhonetic = 0;
  for (;;) {
    if (Status s = Next(r, t); !s) return s;
    switch (t.Kind) {
      case XmlKind::kEof:
        return {};
      case XmlKind::kStart:
        if (t.Local == "si") cur = {};
        if (t.Local == "t") ++inT;
        if (t.Local == "rPh") ++inPhonetic;
        break;
      case XmlKind::kEnd:
        if (t.Local == "t" && inT > 0) --inT;
        if (t.Local == "rPh" && inPhonetic > 0) --inPhonetic;
        // An empty item is added too, since cells refer to strings by position and a gap would
        // shift the later ones.
        if (t.Local == "si") wb.shared.push_back(std::make_shared<const std::string>(std::move(cur)));
        break;
      case XmlKind::kText:
        if (inT > 0 && inPhonetic == 0) cur += t.Text;
        break;
    }
  }
}

// held: whether the cell has its value element (<is> for an inline string,
// <v> otherwise); a cell without one is blank whatever its type says.
Value valueOf(const Workbook& wb, std::string_view type, bool held, std::string value, std::string inlineText) {
  Value v;
  if (!held) return v;
  if (type == "b") {
    std::string_view b = trim(value);
    if (b.empty()) return v;
    v.kind = Kind::kBool;
    // Anything but "1" that is not empty counts as false.
    v.Num = b == "1" ? 1 : 0;
  } else if (type == "e") {
    v.kind = Kind::kError;
    v.Own = std::move(value);
  } else if (type == "s") {
    std::string_view i = trim(value);
    std::size_t n = 0;
    // With at most nine digits the index stays below 1,000,000,000, so the sum cannot overflow. A
    // malformed index, or one past the end of the list, leaves the cell blank.
    if (i.empty() || i.size() > 9 || i.find_first_not_of("0123456789") != std::string_view::npos) return v;
    for (char c : i) n = n * 10 + static_cast<std::size_t>(c - '0');
    if (n >= wb.shared.size()) return v;
    v.kind = Kind::kText;
    // The value takes a share in the string, so it stays readable after the workbook is closed.
    v.Shared = wb.shared[n];
  } else if (type == "str") {
    v.kind = Kind::kText;
    v.Own = std::move(value);
  } else if (type == "inlineStr") {
    v.kind = Kind::kText;
    v.Own = std::move(inlineText);
  } else {
    if (value.empty()) return v;
    // Text that does not parse as a number, such as "1e400", is kept as text. A number keeps its
    // digits as well: "00123" has Num 123 and Own "00123".
    if (auto d = ParseNumber(value)) {
      v.kind = Kind::kNumber;
      v.Num = *d;
    } else {
      v.kind = Kind::kText;
    }
    v.Own = std::move(value);
  }
  return v;
}

// True when an element's local name is the one letter c (the common names of
// sheet data, compared without a call).
bool is(std::string_view local, char c) { return local.size() == 1 && local[0] == c; }

// Streams the part once, gathering a cell's reference, type and text between its tags and
// converting them with valueOf at the end tag. Formula text is passed over, since it lies outside
// <v> and <is>.
Result<Sheet> readSheet(const Workbook& wb, const std::string& name, const std::string& part) {
  auto bytes = ReadEntry(wb.zip, part);
  if (!bytes) return Unexpected(bytes.error().Is(ErrorKind::kNotFound) ? notFound(part) : bytes.error());
  Sheet sh;
  sh.Name = name;
  // About one cell for every 32 bytes of an ordinary sheet.
  sh.cells.reserve(std::min<std::size_t>(bytes->size() / 32, 1 << 20));
  XmlReader r = NewXmlReader(*bytes);
  XmlToken t;
  // The in flags say where the reader stands now; hasV and hasIs remember that the cell had the
  // element at all. That tells an empty <v></v>, which is empty text in a "str" cell, from a
  // missing one, which is blank.
  bool inCell = false, inV = false, inIs = false, inT = false, hasV = false, hasIs = false;
  std::string ref, type, value, inlineText;
  std::uint64_t text = 0;  // of the cells so far
  for (;;) {
    if (Status s = Next(r, t); !s) return Unexpected(s.error());
    if (t.Kind == XmlKind::kEof) break;
    if (t.Kind == XmlKind::kStart) {
      if (is(t.Local, 'c')) {
        inCell = true;
        // One pass over the attributes for the two a cell needs.
        ref.clear();
        type.clear();
        bool haveRef = false, haveType = false;
        for (const XmlAttr& a : t.Attrs) {
          // A namespace declaration xmlns:r also has the local name "r" and would otherwise be
          // taken for the reference.
          if (!haveRef && is(a.Local, 'r') && a.QName != "xmlns:r") {
            ref.assign(a.Value);
            haveRef = true;
          } else if (!haveType && is(a.Local, 't') && a.QName != "xmlns:t") {
            type.assign(a.Value);
            haveType = true;
          }
        }
        value.clear();
        inlineText.clear();
        hasV = hasIs = false;
      } else if (inCell && is(t.Local, 'v')) {
        inV = hasV = true;
      } else if (inCell && t.Local == "is") {
        inIs = hasIs = true;
      } else if (inIs && is(t.Local, 't')) {
        inT = true;
      }
    } else if (t.Kind == XmlKind::kText) {
      if (inV) value += t.Text;
      if (inT) inlineText += t.Text;
    } else if (t.Kind == XmlKind::kEnd) {
      if (is(t.Local, 'v')) inV = false;
      if (t.Local == "is") inIs = false;
      if (is(t.Local, 't')) inT = false;
      if (is(t.Local, 'c') && inCell) {
        inCell = false;
        auto at = ParseRef(ref);
        // A cell without a usable reference is dropped; what it gathered is cleared when the next
        // cell starts.
        if (!at) continue;
        Value v = valueOf(wb, type, type == "inlineStr" ? hasIs : hasV, std::move(value), std::move(inlineText));
        // A moved-from string has unspecified content, so both are emptied before they are used
        // again.
        value.clear();
        inlineText.clear();
        if (v.kind == Kind::kBlank) continue;
        text += Chars(v).size();
        // Tested before the cell is stored, so reading stops at the first cell that passes the
        // limit.
        if (text > kMaxSheetText)
          return Unexpected(Fail("xlsx: sheet \"" + name + "\" holds more than " +
                                 std::to_string(kMaxSheetText >> 20) + " MiB of text"));
        sh.cells.emplace_back(cellKey(at->row, at->col), std::move(v));
        sh.MaxR = std::max(sh.MaxR, at->row);
        sh.MaxC = std::max(sh.MaxC, at->col);
      }
    }
  }
  // Cells come in order in any ordinary file; a file that repeats a cell
  // keeps its last value.
  auto before = [](const auto& a, const auto& b) { return a.first < b.first; };
  // Equal neighbours match too, so a repeated cell leads to the sort below even when the order is
  // otherwise right.
  auto notAfter = [](const auto& a, const auto& b) { return a.first >= b.first; };
  if (std::adjacent_find(sh.cells.begin(), sh.cells.end(), notAfter) == sh.cells.end()) return sh;
  // A stable sort keeps repeated cells in file order, and unique, run from the back, keeps the
  // last of them: D9 written as 4 and then 5 keeps 5. The survivors gather at the end of the
  // vector, still ascending, and last.base() is the first of them, so the erase removes the front.
  std::stable_sort(sh.cells.begin(), sh.cells.end(), before);
  auto last = std::unique(sh.cells.rbegin(), sh.cells.rend(),
                          [](const auto& a, const auto& b) { return a.first == b.first; });
  sh.cells.erase(sh.cells.begin(), last.base());
  return sh;
}

// Lives as long as the program, so At can return a reference to it when no cell is found.
const Value kBlank{};

}  // namespace

Result<Workbook> OpenBytes(std::string bytes) {
  Workbook wb;
  auto zip = OpenZip(std::move(bytes));
  if (!zip) return Unexpected(zip.error());
  // The zip must be in place before the two reads below, which take their parts from it.
  wb.zip = std::move(*zip);
  if (Status s = readWorkbook(wb); !s) return Unexpected(s.error());
  if (Status s = readShared(wb); !s) return Unexpected(s.error());
  return wb;
}

Result<Workbook> Open(const std::string& path) {
  std::error_code ec;
  auto size = std::filesystem::file_size(FsPath(path), ec);
  // When the size cannot be had, the check is passed over and the read below reports any failure.
  if (!ec && size > kMaxFileBytes)
    return Unexpected(Fail("xlsx: " + path + " is too large for a workbook (" + std::to_string(size >> 20) + " MiB)"));
  auto bytes = platform::ReadFile(path, kMaxFileBytes);
  if (!bytes) return Unexpected(bytes.error());
  return OpenBytes(std::move(*bytes));
}

// This drops the cached sheets too, so pointers from SheetNamed are no longer valid. A Sheet moved
// or copied out before stays usable.
void Close(Workbook& wb) { wb = Workbook{}; }

Result<std::string> ReadFile(const Workbook& wb, std::string_view name) {
  auto bytes = ReadEntry(wb.zip, name);
  if (!bytes && bytes.error().Is(ErrorKind::kNotFound)) return Unexpected(notFound(name));
  return bytes;
}

bool HasFile(const Workbook& wb, std::string_view name) { return HasEntry(wb.zip, name); }

Result<const Sheet*> SheetNamed(Workbook& wb, const std::string& name) {
  // Entries of a std::map do not move when others are added, so a returned pointer stays valid
  // while more sheets are read. A failed read is not kept and is tried again at the next call.
  if (auto it = wb.sheets.find(name); it != wb.sheets.end()) return &it->second;
  auto path = wb.sheetPath.find(name);
  if (path == wb.sheetPath.end()) return Unexpected(Error{ErrorKind::kNotFound, "xlsx: sheet \"" + name + "\" not found"});
  auto sh = readSheet(wb, name, path->second);
  if (!sh) return Unexpected(sh.error());
  return &wb.sheets.emplace(name, std::move(*sh)).first->second;
}

const Value& At(const Sheet& s, std::int64_t row, std::int64_t col) {
  // The column has the low 16 bits and must stay below 65536: row 3, column 28 gives 3 * 65536 +
  // 28 = 196636.
  std::uint64_t key = cellKey(row, col);
  auto it = std::lower_bound(s.cells.begin(), s.cells.end(), key,
                             [](const auto& cell, std::uint64_t k) { return cell.first < k; });
  return it != s.cells.end() && it->first == key ? it->second : kBlank;
}

const Value& At(const Sheet& s, std::string_view ref) {
  auto at = ParseRef(ref);
  return at ? At(s, at->row, at->col) : kBlank;
}

std::string Text(const Value& v) {
  switch (v.kind) {
    case Kind::kNumber:
      // Formats Num and not the stored digits, so "00123" shows as "123"; Chars gives the digits
      // as stored.
      return FormatGeneral(v.Num);
    case Kind::kText:
    case Kind::kError:
      return std::string(Chars(v));
    case Kind::kBool:
      return v.Num != 0 ? "TRUE" : "FALSE";
    default:
      return {};
  }
}

// Errors and blanks give nothing, as does text that is not a number; a boolean gives 1 or 0.
std::optional<double> Float(const Value& v) {
  switch (v.kind) {
    case Kind::kNumber:
    case Kind::kBool:
      return v.Num;
    case Kind::kText:
      return ParseNumber(Chars(v));
    default:
      return std::nullopt;
  }
}

// A zero or a FALSE is not blank, and neither is an error.
bool IsBlank(const Value& v) { return v.kind == Kind::kBlank || (v.kind == Kind::kText && Chars(v).empty()); }

}  // namespace zarn::xlsx
