/*
 * Builds a one-sheet xlsx file in memory by joining fixed template text with a sparse table of
 * values. A caller fills a Sheet through set and hands it to buildForm, which gets the parsed
 * template from loadTemplateDir and passes both to buildBook. There the protections are hashed,
 * sheetData turns formats and values into row XML and a shared string table, the template's marks
 * are replaced, and the parts go into a zip whose bytes are returned. The protection password and
 * the template cache are the shared state, each guarded by its own mutex. Text that reaches the
 * small part builders must already be XML-escaped, because they paste it in as it stands.
 */
#include "xlsx/template.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "base/whole_file.h"
#include "platform/platform.h"
#include "xlsx/cells.h"
#include "xlsx/protect.h"
#include "xlsx/zip.h"

namespace zarn::embedded {
// The tree has to be sorted by Name, since findFile looks names up by binary search.
FileTree Templates();
}

namespace zarn::xlsx::form {

namespace {

// Starts the parts written out in code. Styles, theme, drawing and worksheet come from the
// template and are written without adding it.
constexpr std::string_view kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
constexpr std::string_view kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr std::string_view kDocRels = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr std::string_view kPkgRels = "http://schemas.openxmlformats.org/package/2006/relationships";

// The protection password and the template cache, each behind its lock.
std::mutex passwordMu;
// Holds the default until SetProtectionPassword replaces it. buildBook takes a copy under the
// lock, so a change reaches later builds but not one that has already copied it.
std::string password(kDefaultProtectionPassword);

std::mutex cacheMu;
// Entries are not erased or replaced here, so the pointers loadTemplateDir gives out stay valid.
// std::less<> lets find take a string_view without building a string first.
std::map<std::string, std::unique_ptr<const Template>, std::less<>> cache;

// Binary search by full path. The result points into the tree's own storage, or is null when no
// entry has exactly this name; lower_bound alone would give the next larger name.
const std::string_view* findFile(FileTree files, std::string_view name) {
  auto it = std::lower_bound(files.begin(), files.end(), name,
                             [](const EmbeddedFile& f, std::string_view n) { return f.Name < n; });
  if (it == files.end() || it->Name != name) return nullptr;
  return &it->Bytes;
}

// Replaces the first occurrence of mark in s.
std::string replaceFirst(std::string s, std::string_view mark, std::string_view with) {
  // A mark that does not occur leaves the text unchanged and reports nothing, so a template
  // without its mark simply lacks the inserted element.
  auto at = s.find(mark);
  if (at != std::string::npos) s.replace(at, mark.size(), with);
  return s;
}

// The search resumes behind the inserted text, so a replacement that itself contains the mark is
// not expanded again and the loop ends. The mark must not be empty, since an empty one matches at
// every position.
std::string replaceAll(std::string s, std::string_view mark, std::string_view with) {
  for (auto at = s.find(mark); at != std::string::npos; at = s.find(mark, at + with.size()))
    s.replace(at, mark.size(), with);
  return s;
}

// Compares with four ASCII characters only, so the bytes of a multi-byte UTF-8 symbol such as the
// euro sign are not trimmed away.
bool blank(char ch) { return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r'; }

// The currency symbol as the number formats take it.
std::string currencyText(std::string_view currency) {
  // Quotes go first because the symbol sits inside a quoted literal of the number format, where a
  // further quote would end it. Trimming follows, so blanks that stood inside the quotes go too: a
  // blank, a quote and a blank become two blanks, then nothing, then "Rs". Escaping comes last, so
  // that its own characters are not touched by the earlier steps.
  std::string c;
  for (char ch : currency)
    if (ch != '"') c += ch;
  while (!c.empty() && blank(c.back())) c.pop_back();
  std::size_t start = 0;
  while (start < c.size() && blank(c[start])) ++start;
  c.erase(0, start);
  if (c.empty()) c = "Rs";
  return xmlEsc(c);
}

// XML readers may drop blanks at the ends of an element's text; sheetData uses this to decide
// which strings need xml:space="preserve".
bool edgeBlank(const std::string& s) { return !s.empty() && (blank(s.front()) || blank(s.back())); }

// The current time in UTC as the document properties write it.
std::string utcStamp() {
  using namespace std::chrono;
  // Cutting to whole seconds first, then to whole days, leaves a remainder of 0 to 86399 seconds
  // for the clock part: 3725 seconds give 01:02:05. The finished text has 20 characters for a
  // four-digit year, well within the buffer.
  auto now = floor<seconds>(system_clock::now());
  auto day = floor<days>(now);
  year_month_day ymd{day};
  hh_mm_ss hms{now - day};
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                static_cast<int>(hms.hours().count()), static_cast<int>(hms.minutes().count()),
                static_cast<int>(hms.seconds().count()));
  return buf;
}

// Must agree with the parts buildBook adds. The two defaults cover the .rels parts by extension;
// the other parts are named one by one, the drawing only when it is written.
std::string contentTypes(bool drawing) {
  std::string x(kDecl);
  auto over = [&](std::string_view part, std::string_view type) {
    x += "<Override PartName=\"";
    x += part;
    x += "\" ContentType=\"";
    x += type;
    x += "\"/>";
  };
  x += "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
       "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
       "<Default Extension=\"xml\" ContentType=\"application/xml\"/>";
  over("/xl/workbook.xml", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml");
  over("/xl/worksheets/sheet1.xml", "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml");
  over("/xl/theme/theme1.xml", "application/vnd.openxmlformats-officedocument.theme+xml");
  over("/xl/styles.xml", "application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml");
  over("/xl/sharedStrings.xml", "application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml");
  if (drawing) over("/xl/drawings/drawing1.xml", "application/vnd.openxmlformats-officedocument.drawing+xml");
  over("/docProps/core.xml", "application/vnd.openxmlformats-package.core-properties+xml");
  over("/docProps/app.xml", "application/vnd.openxmlformats-officedocument.extended-properties+xml");
  x += "</Types>";
  return x;
}

// Relationships from (id, type below the officeDocument namespace or a full
// type, target).
std::string relationships(std::initializer_list<std::array<std::string_view, 3>> rels) {
  std::string x(kDecl);
  x += "<Relationships xmlns=\"";
  x += kPkgRels;
  x += "\">";
  for (const auto& [id, type, target] : rels) {
    x += "<Relationship Id=\"";
    x += id;
    x += "\" Type=\"";
    // A short type such as "styles" gets kDocRels and a slash in front. The core properties type
    // belongs to another namespace, so buildBook passes it in full and it is copied unchanged.
    if (!type.starts_with("http:")) {
      x += kDocRels;
      x += '/';
    }
    x += type;
    x += "\" Target=\"";
    x += target;
    x += "\"/>";
  }
  x += "</Relationships>";
  return x;
}

// The sheet name must come escaped. The counts in the headings and titles are fixed for a workbook
// of one worksheet.
std::string appProps(const std::string& sheet) {
  std::string x(kDecl);
  x += "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\" "
       "xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\">"
       "<Application>ZARN</Application><DocSecurity>0</DocSecurity><ScaleCrop>false</ScaleCrop>"
       "<HeadingPairs><vt:vector size=\"2\" baseType=\"variant\"><vt:variant><vt:lpstr>Worksheets</vt:lpstr>"
       "</vt:variant><vt:variant><vt:i4>1</vt:i4></vt:variant></vt:vector></HeadingPairs>"
       "<TitlesOfParts><vt:vector size=\"1\" baseType=\"lpstr\"><vt:lpstr>" +
       sheet +
       "</vt:lpstr></vt:vector></TitlesOfParts><LinksUpToDate>false</LinksUpToDate>"
       "<SharedDoc>false</SharedDoc><HyperlinksChanged>false</HyperlinksChanged>"
       "<AppVersion>16.0300</AppVersion></Properties>";
  return x;
}

std::string coreProps() {
  // Read once, so that the created and modified times are identical even if the clock ticks while
  // the text is put together.
  std::string when = utcStamp();
  std::string x(kDecl);
  x += "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
       "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
       "xmlns:dcmitype=\"http://purl.org/dc/dcmitype/\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
       "<dc:creator>ZARN</dc:creator><cp:lastModifiedBy>ZARN</cp:lastModifiedBy>"
       "<dcterms:created xsi:type=\"dcterms:W3CDTF\">" +
       when + "</dcterms:created><dcterms:modified xsi:type=\"dcterms:W3CDTF\">" + when +
       "</dcterms:modified></cp:coreProperties>";
  return x;
}

// The sheet name must come escaped. Its rId1 has to be the id that buildBook gives the worksheet
// in xl/_rels/workbook.xml.rels. The spin count written here must be the one the hash was made
// with, or the password would not verify.
std::string workbookPart(const std::string& sheet, const Protection& p) {
  std::string x(kDecl);
  x += "<workbook xmlns=\"" + std::string(kMain) + "\" xmlns:r=\"" + std::string(kDocRels) +
       "\"><workbookPr defaultThemeVersion=\"166925\"/>"
       "<workbookProtection workbookAlgorithmName=\"SHA-512\" workbookHashValue=\"" +
       p.hash + "\" workbookSaltValue=\"" + p.salt + "\" workbookSpinCount=\"" + std::to_string(kSpinCount) +
       "\" lockStructure=\"1\"/>"
       "<bookViews><workbookView xWindow=\"0\" yWindow=\"0\" windowWidth=\"28800\" windowHeight=\"15600\"/>"
       "</bookViews><sheets><sheet name=\"" +
       sheet + "\" sheetId=\"1\" r:id=\"rId1\"/></sheets><calcPr calcId=\"191029\"/></workbook>";
  return x;
}

// The rows of the sheet data and the shared strings they use.
struct SheetData {
  std::string rows;
  std::string sst;
};

// Walks the candidate rows in ascending order and the columns from 1 to lastCol, writing a cell
// where there is a format or a value. The set both removes duplicates and gives the row order that
// a worksheet requires.
SheetData sheetData(const Template& t, std::int64_t lastCol, std::int64_t lastRow, std::int64_t templateRows,
                    std::int64_t styleRow, const Sheet& cells) {
  // The rows that may be written: the template's and those holding a value.
  std::set<std::int64_t> rows;
  for (const auto& [r, attrs] : t.rowAttrs)
    if (r >= 1 && r <= lastRow) rows.insert(r);
  for (const auto& [at, fmt] : t.style)
    if (at.second <= lastCol && at.first <= lastRow) rows.insert(at.first);
  // A blank value does not bring its row in, although buildBook counts it when it works out the
  // last row of the dimension.
  for (const auto& [at, v] : cells.cells)
    if (v.kind != Kind::kBlank && at.second >= 1 && at.second <= lastCol) rows.insert(at.first);

  // Both containers refer to strings inside cells instead of copying them, so cells must stay
  // unchanged until the string table is written. A text's position in texts is its shared string
  // index.
  std::vector<const std::string*> texts;
  std::unordered_map<std::string_view, std::size_t> index;
  std::string out;
  // An estimate of 24 bytes a cell, which only saves reallocations. The cast relies on lastCol
  // being at least 1, as buildBook's clamp ensures.
  out.reserve(rows.size() * static_cast<std::size_t>(lastCol) * 24);
  static const Value blank;
  for (std::int64_t r : rows) {
    std::string rowNum = std::to_string(r);
    std::string body;
    for (std::int64_t c = 1; c <= lastCol; ++c) {
      auto fmt = t.style.find({r, c});
      auto cell = cells.cells.find({r, c});
      const Value& v = cell == cells.cells.end() ? blank : cell->second;
      // A blank value is skipped only where the template has no format; a formatted empty cell is
      // still written, so borders and fills survive.
      if (fmt == t.style.end() && v.kind == Kind::kBlank) continue;
      int s = 0;
      if (fmt != t.style.end()) {
        s = fmt->second;
      } else if (r > templateRows) {
        auto row9 = t.style.find({styleRow, c});
        if (row9 != t.style.end()) s = row9->second;
      }
      body += "<c r=\"" + ColLetters(c) + rowNum + "\"";
      // Format 0 is what a cell without the attribute has, so it is left out.
      if (s != 0) body += " s=\"" + std::to_string(s) + "\"";
      Kind kind = v.kind;
      std::string_view error = v.Str;
      // NaN and infinity have no numeric form in a cell, so they become an error cell. Working on
      // copies of kind and text leaves the caller's table unchanged.
      if (kind == Kind::kNumber && !std::isfinite(v.Num)) {
        kind = Kind::kError;
        error = "#NUM!";
      }
      switch (kind) {
        case Kind::kBlank:
          body += "/>";
          break;
        case Kind::kNumber:
          body += "><v>" + ShortestNumber(v.Num) + "</v></c>";
          break;
        case Kind::kText: {
          // The next free index is offered and kept only if the text is new. The texts "same", "
          // x", "same" therefore get 0, 1, 0 and leave two entries.
          auto [it, fresh] = index.try_emplace(v.Str, texts.size());
          if (fresh) texts.push_back(&v.Str);
          body += " t=\"s\"><v>" + std::to_string(it->second) + "</v></c>";
          break;
        }
        case Kind::kError:
          body += " t=\"e\"><v>" + xmlEsc(error) + "</v></c>";
          break;
      }
    }
    auto attrs = t.rowAttrs.find(r);
    if (body.empty() && attrs == t.rowAttrs.end()) continue;
    out += "<row r=\"" + rowNum + "\" ";
    // The template's attribute text is pasted in as it stands. A row without any, such as a row of
    // values below the form, gets just a span over the written columns.
    out += attrs != t.rowAttrs.end() ? attrs->second : "spans=\"1:" + std::to_string(lastCol) + "\"";
    if (body.empty()) {
      out += "/>";
    } else {
      out += ">" + body + "</row>";
    }
  }

  std::string n = std::to_string(texts.size());
  std::string sst(kDecl);
  sst += "<sst xmlns=\"" + std::string(kMain) + "\" count=\"" + n + "\" uniqueCount=\"" + n + "\">";
  for (const std::string* s : texts) {
    sst += edgeBlank(*s) ? "<si><t xml:space=\"preserve\">" : "<si><t>";
    sst += xmlEsc(*s) + "</t></si>";
  }
  sst += "</sst>";
  return {std::move(out), std::move(sst)};
}

// Local time for the archive entries, whereas the document properties carry UTC.
ZipTime zipNow() {
  platform::LocalTime t = platform::Now();
  return ZipTime{t.Year, t.Month, t.Day, t.Hour, t.Minute, t.Second};
}

}  // namespace

void set(Sheet& s, std::string_view ref, Value v) {
  auto at = ParseRef(ref);
  if (!at) {
    std::fprintf(stderr, "ration: bad cell %.*s\n", static_cast<int>(ref.size()), ref.data());
    std::abort();
  }
  // The key is (row, column), so the map sorts by row first; buildBook relies on that to find the
  // last row. Setting the same reference again replaces the earlier value.
  s.cells[{at->row, at->col}] = std::move(v);
}

// Reads the template's files, then decodes cells.json into row attributes and cell formats. Values
// of the wrong type fail the load, while keys that are no valid row or cell are skipped.
Result<Template> parseTemplate(FileTree files, std::string_view dir) {
  Template t;
  auto read = [&](std::string_view name, std::string& into, bool optional) -> Status {
    std::string path = std::string(dir) + "/" + std::string(name);
    const std::string_view* bytes = findFile(files, path);
    if (!bytes) {
      // A missing optional file leaves its string empty, which buildBook takes to mean that there
      // is no drawing.
      if (optional) return {};
      return Unexpected(Error{ErrorKind::kNotFound, "template: " + path + " is missing"});
    }
    // Copies the bytes, so the Template does not depend on the tree after this call.
    into.assign(*bytes);
    return {};
  };
  std::string json;
  // The braces run all the reads, left to right, before the loop looks at a result; the error
  // returned is the first in this order.
  for (Status s : {read("styles.xml", t.styles, false), read("theme1.xml", t.theme, false),
                   read("drawing1.xml", t.drawing, true), read("sheet_head.xml", t.head, false),
                   read("sheet_tail.xml", t.tail, false), read("cells.json", json, false)})
    if (!s) return Unexpected(s.error());

  // The last argument turns exceptions off; a syntax error gives a discarded value, checked below.
  auto j = nlohmann::json::parse(json, nullptr, false);
  auto bad = [&](const std::string& why) {
    return Unexpected(Fail("template: " + std::string(dir) + "/cells.json " + why));
  };
  if (j.is_discarded() || !j.is_object()) return bad("is not a JSON object");
  if (auto rows = j.find("rows"); rows != j.end()) {
    if (!rows->is_object()) return bad("has rows that are not an object");
    for (const auto& [key, attrs] : rows->items()) {
      if (!attrs.is_string()) return bad("has row " + key + " without attribute text");
      char* end = nullptr;
      long long r = std::strtoll(key.c_str(), &end, 10);
      // The whole key must be a number from 1 to kMaxRows: "x" and "12a" are skipped. A number too
      // large for strtoll comes back as the largest long long and fails the range check.
      if (key.empty() || *end != '\0' || r < 1 || r > kMaxRows) continue;
      t.rowAttrs[r] = attrs.get<std::string>();
    }
  }
  if (auto styles = j.find("styles"); styles != j.end()) {
    if (!styles->is_object()) return bad("has styles that are not an object");
    for (const auto& [key, fmt] : styles->items()) {
      // The type is tested first, because get on a string would throw. Thus "3" and 1.5 fail by
      // type, -1 and 65536 by range.
      if (!fmt.is_number_integer() || fmt.get<long long>() < 0 || fmt.get<long long>() > 65535)
        return bad("has a style of " + key + " that is not a format number");
      auto at = ParseRef(key);
      if (!at) continue;
      t.style[{at->row, at->col}] = static_cast<int>(fmt.get<long long>());
    }
  }
  return t;
}

Result<const Template*> loadTemplateDir(std::string_view dir) {
  // Held through the parsing too, so threads that meet at the first use wait for one load instead
  // of parsing twice. A failed load returns before emplace, so the next call tries again.
  std::lock_guard lock(cacheMu);
  if (auto it = cache.find(dir); it != cache.end()) return it->second.get();
  auto t = parseTemplate(embedded::Templates(), dir);
  if (!t) return Unexpected(t.error());
  auto [it, fresh] = cache.emplace(std::string(dir), std::make_unique<const Template>(std::move(*t)));
  return it->second.get();
}

void SetProtectionPassword(std::string pw) {
  std::lock_guard lock(passwordMu);
  password = std::move(pw);
}

Result<std::string> buildBook(const Template& t, std::string_view sheetName, std::int64_t lastCol,
                              std::int64_t templateRows, std::int64_t styleRow, const Sheet& cells,
                              std::string_view currency) {
  lastCol = std::clamp<std::int64_t>(lastCol, 1, kMaxCols);
  std::int64_t lastRow = std::max<std::int64_t>(templateRows, 1);
  // Keys sort by row first, so the last key holds the highest row, blank values included. With 4
  // template rows and a blank set at B80, the last row is 80.
  if (!cells.cells.empty()) lastRow = std::max(lastRow, cells.cells.rbegin()->first.first);
  lastRow = std::min<std::int64_t>(lastRow, kMaxRows);

  // Copied so that the slow hashing runs without the lock and both protections use the same
  // password even if it is changed meanwhile.
  std::string pw;
  {
    std::lock_guard lock(passwordMu);
    pw = password;
  }
  // The two protections take most of the time; they are hashed side by side.
  auto sheetLockLater = std::async(std::launch::async, [&pw] { return protection(pw); });
  auto bookLock = protection(pw);
  auto sheetLock = sheetLockLater.get();
  if (!sheetLock) return Unexpected(sheetLock.error());
  if (!bookLock) return Unexpected(bookLock.error());

  SheetData data = sheetData(t, lastCol, lastRow, templateRows, styleRow, cells);
  std::string dimension = "<dimension ref=\"A1:" + ColLetters(lastCol) + std::to_string(lastRow) + "\"/>";
  std::string sheetLockXml = "<sheetProtection algorithmName=\"SHA-512\" hashValue=\"" + sheetLock->hash +
                             "\" saltValue=\"" + sheetLock->salt + "\" spinCount=\"" + std::to_string(kSpinCount) +
                             "\" sheet=\"1\" objects=\"1\" scenarios=\"1\"/>";
  // The sheetData element is added here, so head must end before it and tail begin after it.
  std::string worksheet = replaceFirst(t.head, "@@DIMENSION@@", dimension);
  worksheet += "<sheetData>";
  worksheet += data.rows;
  worksheet += "</sheetData>";
  worksheet += replaceFirst(t.tail, "@@PROTECTION@@", sheetLockXml);

  // Escaped once here for the two parts that show it; escaping again there would turn & into
  // &amp;amp;.
  std::string name = xmlEsc(sheetName);
  bool drawing = !t.drawing.empty();
  ZipWriter zip;
  ZipTime when = zipNow();
  Status s;
  // After the first failure s keeps that error and later calls add nothing, so one check at the
  // end is enough.
  auto add = [&](std::string_view entry, std::string_view bytes) {
    if (s) s = AddEntry(zip, entry, bytes, when);
  };
  add("[Content_Types].xml", contentTypes(drawing));
  add("_rels/.rels", relationships({{"rId3", "extended-properties", "docProps/app.xml"},
                                    {"rId2", "http://schemas.openxmlformats.org/package/2006/relationships/"
                                             "metadata/core-properties",
                                     "docProps/core.xml"},
                                    {"rId1", "officeDocument", "xl/workbook.xml"}}));
  add("docProps/app.xml", appProps(name));
  add("docProps/core.xml", coreProps());
  add("xl/workbook.xml", workbookPart(name, *bookLock));
  add("xl/_rels/workbook.xml.rels", relationships({{"rId3", "styles", "styles.xml"},
                                                   {"rId2", "theme", "theme/theme1.xml"},
                                                   {"rId1", "worksheet", "worksheets/sheet1.xml"},
                                                   {"rId4", "sharedStrings", "sharedStrings.xml"}}));
  // Several number formats may carry the mark, hence replaceAll here and replaceFirst for the
  // single marks of the worksheet.
  add("xl/styles.xml", replaceAll(t.styles, "@@CURRENCY@@", currencyText(currency)));
  add("xl/theme/theme1.xml", t.theme);
  add("xl/sharedStrings.xml", data.sst);
  add("xl/worksheets/sheet1.xml", worksheet);
  // The relationship and the drawing are written together or not at all, matching contentTypes. A
  // drawing element in the template's worksheet text has to use the id rId1.
  if (drawing) {
    add("xl/worksheets/_rels/sheet1.xml.rels",
        relationships({{"rId1", "drawing", "../drawings/drawing1.xml"}}));
    add("xl/drawings/drawing1.xml", t.drawing);
  }
  if (!s) return Unexpected(s.error());
  return FinishZip(zip);
}

Result<std::string> buildForm(const Layout& layout, const Sheet& cells, std::string_view currency) {
  auto t = loadTemplateDir(layout.dir);
  if (!t) return Unexpected(t.error());
  // layout.rows becomes templateRows: with kRationLayout a value in row 72 lies below row 68 and
  // takes the formats of row 9.
  return buildBook(**t, layout.sheet, layout.lastCol, layout.rows, layout.styleRow, cells, currency);
}

Status writeFile(const std::string& path, std::string_view bytes) {
  return WriteWhole(path, bytes, platform::Access::kShared, Replace::kAllow);
}

}  // namespace zarn::xlsx::form
