#include "store/profile_book.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <span>
#include <utility>

#include "base/path.h"
#include "model/plants.h"
#include "model/repair.h"
#include "model/text.h"
#include "store/paths.h"

namespace zarn::store {

namespace {

using xlsx::cellKey;

constexpr std::string_view kSheetName = "PROFILE";
constexpr std::string_view kAminoMark = "A.A";
constexpr char kNoFile[] = "Please Select an Excel File First";
constexpr char kNoSheet[] = "Please Select an Worksheet First";
constexpr char kNotOpened[] = "The file could not be opened: ";
// The export lists at least this many nutrient and ingredient codes.
constexpr std::int64_t kMinNutrientCode = 100;
constexpr std::int64_t kMinIngredientCode = 200;
// The first code of an ordinary imported nutrient, after DM (4), ME (5), CP (6).
constexpr std::int64_t kFirstOtherCode = 7;

bool hasText(std::string_view s) { return !model::Blank(s); }

using Cell = std::pair<std::uint64_t, xlsx::Value>;

// The cells of the sheet whose keys lie in [from, to).
std::span<const Cell> cellsBetween(const xlsx::Sheet& s, std::uint64_t from, std::uint64_t to) {
  auto byKey = [](const Cell& cell, std::uint64_t k) { return cell.first < k; };
  auto first = std::lower_bound(s.cells.begin(), s.cells.end(), from, byKey);
  auto last = std::lower_bound(first, s.cells.end(), to, byKey);
  return {first, last};
}

// The cells of row r from column c1 to c2, in column order.
std::span<const Cell> rowCells(const xlsx::Sheet& s, std::int64_t r, std::int64_t c1, std::int64_t c2) {
  return cellsBetween(s, cellKey(r, c1), cellKey(r, c2 + 1));
}

std::int64_t rowOf(std::uint64_t key) { return static_cast<std::int64_t>(key >> 16); }
std::int64_t colOf(std::uint64_t key) { return static_cast<std::int64_t>(key & 0xffff); }

// The trimmed texts of the ingredient range: across its row when it is one
// row of several columns, else down its first column. Only cells the sheet
// holds are visited, so a range of the whole sheet costs no more than its
// cells.
std::vector<std::string> ingredientNames(const xlsx::Sheet& s, xlsx::CellRange ing) {
  std::map<std::int64_t, std::string> at;  // position from 1 → name
  if (ing.r1 == ing.r2 && ing.c2 > ing.c1) {
    for (const auto& [key, v] : rowCells(s, ing.r1, ing.c1, ing.c2)) {
      std::string name(model::Trim(xlsx::Text(v)));
      if (!name.empty()) at[colOf(key) - ing.c1 + 1] = std::move(name);
    }
  } else {
    for (const auto& [key, v] : s.cells) {
      if (colOf(key) != ing.c1 || rowOf(key) < ing.r1 || rowOf(key) > ing.r2) continue;
      std::string name(model::Trim(xlsx::Text(v)));
      if (!name.empty()) at[rowOf(key) - ing.r1 + 1] = std::move(name);
    }
  }
  std::vector<std::string> names(at.empty() ? 0 : static_cast<std::size_t>(at.rbegin()->first));
  for (auto& [pos, name] : at) names[static_cast<std::size_t>(pos - 1)] = std::move(name);
  return names;
}

// The code after code among the ordinary nutrient codes: 7 … 17, 48, 49, ….
std::int64_t nextOther(std::int64_t code) {
  ++code;
  return code >= kFirstAminoCode && code <= kLastAminoCode ? kLastAminoCode + 1 : code;
}

struct Column {
  std::string header;  // the text in the nutrient row
  bool amino = false;
};

// The columns of the nutrient row that hold a header or an amino-acid mark;
// every other column of the range is an ordinary column without a name.
std::map<std::int64_t, Column> headerColumns(const xlsx::Sheet& s, std::int64_t r, std::int64_t c1, std::int64_t c2) {
  std::map<std::int64_t, Column> cols;
  for (const auto& [key, v] : rowCells(s, r, c1, c2)) cols[colOf(key)].header = xlsx::Text(v);
  if (r > 1) {
    for (const auto& [key, v] : rowCells(s, r - 1, c1, c2))
      if (v.kind == xlsx::Kind::kText && xlsx::Chars(v) == kAminoMark) cols[colOf(key)].amino = true;
  }
  return cols;
}

// The column of the last header that is exactly text, or 0.
std::int64_t lastExactly(const std::map<std::int64_t, Column>& cols, std::string_view text) {
  std::int64_t found = 0;
  for (const auto& [c, col] : cols)
    if (col.header == text) found = c;
  return found;
}

}  // namespace

std::string ProfileTime(const platform::LocalTime& t) {
  const int h12 = t.Hour % 12 == 0 ? 12 : t.Hour % 12;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%02d-%02d-%04d %02d-%02d-%02d %s", t.Day, t.Month, t.Year, h12, t.Minute, t.Second,
                t.Hour < 12 ? "AM" : "PM");
  return buf;
}

xlsx::BookSheet ProfileSheet(const model::Data& d, std::string_view time) {
  xlsx::BookSheet s{.Name = std::string(kSheetName), .Cells = {}, .Widths = {}};
  auto put = [&s](std::int64_t r, std::int64_t c, xlsx::BookValue v) { s.Cells[{r, c}] = std::move(v); };
  const std::int64_t lastNut = std::max(model::LastNamedNutrient(d), kMinNutrientCode);
  const std::int64_t lastIng = std::max(model::LastNamedIngredient(d), kMinIngredientCode);
  const std::int64_t profile = d.ActiveProfile;
  const bool hasProfile = profile >= 1 && profile <= static_cast<std::int64_t>(d.Profiles.size());

  put(1, 1, std::string("Plant:"));
  put(1, 2, model::PlantInUse(d).Name);
  put(2, 1, std::string("Profile:"));
  put(2, 2, hasProfile ? d.Profiles[static_cast<std::size_t>(profile - 1)].Name : std::string());
  put(3, 1, std::string("Date:"));
  put(3, 2, std::string(time));
  for (std::int64_t code = kFirstAminoCode; code <= kLastAminoCode; ++code) put(5, code - 1, std::string(kAminoMark));
  put(6, 1, std::string("Codes"));
  put(6, 2, std::string("Names"));
  for (const model::Nutrient& n : d.Nutrients)
    if (n.Code >= 4 && n.Code <= lastNut && hasText(n.Name)) put(6, n.Code - 1, n.Name);
  for (std::int64_t code = 1; code <= lastIng; ++code) {
    put(code + 6, 1, code);
    if (code <= static_cast<std::int64_t>(d.Ingredients.size())) {
      const std::string& name = d.Ingredients[static_cast<std::size_t>(code - 1)].Name;
      if (hasText(name)) put(code + 6, 2, name);
    }
  }
  for (const auto& [ing, row] : model::ActiveValues(d)) {
    if (ing < 1 || ing > lastIng) continue;
    for (const auto& [nut, x] : row)
      if (nut >= 4 && nut <= lastNut) put(ing + 6, nut - 1, x);
  }
  s.Widths[1] = 10;
  s.Widths[2] = 30;
  for (std::int64_t c = 3; c <= lastNut - 1; ++c) s.Widths[c] = 10;
  return s;
}

Result<std::string> ProfileFolder(const std::string& feedStore) {
  std::string folder(model::Trim(feedStore));
  if (folder.empty()) return Unexpected(MsgError("Please Select a Feed Store Folder from Home Menu First"));
  std::error_code ec;
  if (!std::filesystem::is_directory(FsPath(folder), ec))
    return Unexpected(MsgError("Feed Store Folder is Moved or Deleted"));
  return folder;
}

Result<std::string> ExportProfile(const model::Data& d, const std::string& folder, const platform::LocalTime& now) {
  const std::string time = ProfileTime(now);
  const std::string base = "PROFILE " + time;
  std::string path = Join(folder, base + ".xlsx");
  std::error_code ec;
  for (int n = 2; std::filesystem::exists(FsPath(path), ec); ++n) {
    char buf[256];
    std::snprintf(buf, sizeof buf, "%s (%d).xlsx", base.c_str(), n);
    path = Join(folder, buf);
  }
  if (Status s = xlsx::WriteBook(path, {ProfileSheet(d, time)}); !s) return Unexpected(s.error());
  return path;
}

namespace {

// The workbook at a full path (chosen with the file window: reading the
// user's own workbook is the point, and the reader's limits hold for any
// file), or named path in the Feed Store; the messages of ProfileSheets.
Result<xlsx::Workbook> openProfileBook(const std::string& feedStore, std::string_view path) {
  std::string_view name = model::Trim(path);
  if (FsPath(std::string(name)).is_absolute()) {
    auto wb = xlsx::Open(std::string(name));
    if (!wb) return Unexpected(MsgError(kNotOpened + wb.error().Text));
    return wb;
  }
  auto folder = ProfileFolder(feedStore);
  if (!folder) return Unexpected(folder.error());
  auto file = StoreFile(*folder, name);
  if (!file)
    return Unexpected(MsgError(std::string(kNotOpened) + "\"" + std::string(name) +
                               "\" is not the name of a file in the Feed Store folder"));
  auto wb = xlsx::Open(*file);
  if (!wb) return Unexpected(MsgError(kNotOpened + wb.error().Text));
  return wb;
}

}  // namespace

Result<std::vector<std::string>> ProfileSheets(const std::string& feedStore, std::string_view path) {
  if (model::Blank(path)) return Unexpected(MsgError(kNoFile));
  auto wb = openProfileBook(feedStore, path);
  if (!wb) return Unexpected(wb.error());
  return wb->SheetNames;
}

Result<ProfileImport> ReadProfile(const std::string& feedStore, const ProfileSource& src) {
  if (model::Blank(src.Path)) return Unexpected(MsgError(kNoFile));
  if (model::Blank(src.Sheet)) return Unexpected(MsgError(kNoSheet));
  if (model::Blank(src.NutRange)) return Unexpected(MsgError("Please Give Nutrient Range First"));
  if (model::Blank(src.IngRange)) return Unexpected(MsgError("Please Give an Ingredient Range First"));
  auto nut = xlsx::ParseRange(model::Trim(src.NutRange));
  if (!nut) return Unexpected(MsgError("Nutrients Range is not a range of cells (eg: C7:AC7)"));
  auto ing = xlsx::ParseRange(model::Trim(src.IngRange));
  if (!ing) return Unexpected(MsgError("Ingredients Range is not a range of cells (eg: B8:B50)"));
  auto wb = openProfileBook(feedStore, src.Path);
  if (!wb) return Unexpected(wb.error());
  const std::string sheet(model::Trim(src.Sheet));
  if (std::find(wb->SheetNames.begin(), wb->SheetNames.end(), sheet) == wb->SheetNames.end())
    return Unexpected(MsgError(kNoSheet));
  auto s = xlsx::SheetNamed(*wb, sheet);
  if (!s) return Unexpected(MsgError(kNotOpened + s.error().Text));
  return ProfileFromSheet(**s, *nut, *ing);
}

Result<ProfileImport> ProfileFromSheet(const xlsx::Sheet& s, xlsx::CellRange nut, xlsx::CellRange ing) {
  ProfileImport out;
  out.Names = ingredientNames(s, ing);

  const std::int64_t r = nut.r1;
  const std::map<std::int64_t, Column> cols = headerColumns(s, r, nut.c1, nut.c2);
  const std::int64_t dm = lastExactly(cols, "DM"), me = lastExactly(cols, "ME"), cp = lastExactly(cols, "CP");
  if (!dm) return Unexpected(MsgError("There is no DM in Your Profile, Please Rename Dry Matter to DM First"));
  if (!me)
    return Unexpected(MsgError("There is no ME in Your Profile, Please Rename Metabolizeable Energy to ME First"));
  if (!cp) return Unexpected(MsgError("There is no CP in Your Profile, Please Rename CRUDE PROTEIN to CP First"));

  // Codes: DM, ME and CP first; then the ordinary columns from left to right
  // (blank ones included, they take a code too); then the amino-acid columns,
  // and when those outgrow their 30 codes, the codes after the ordinary ones.
  // Blank columns hold nothing, so only their number matters: it is counted
  // from the gaps between the columns the row holds.
  std::map<std::int64_t, std::int64_t> codeOf = {{dm, 4}, {me, 5}, {cp, 6}};
  std::vector<std::int64_t> amino;
  std::int64_t next = kFirstOtherCode;
  auto skip = [&next](std::int64_t blanks) {
    for (; blanks > 0 && next < kFirstAminoCode; --blanks) next = nextOther(next);
    next += blanks;
  };
  std::int64_t prev = nut.c1 - 1;
  for (const auto& [c, col] : cols) {
    skip(c - prev - 1);
    prev = c;
    if (c == dm || c == me || c == cp) continue;
    if (col.amino) {
      amino.push_back(c);
      continue;
    }
    codeOf[c] = next;
    next = nextOther(next);
  }
  skip(nut.c2 - prev);
  std::int64_t aminoCode = kFirstAminoCode;
  for (std::int64_t c : amino) {
    ++out.AA;
    if (aminoCode <= kLastAminoCode) {
      codeOf[c] = aminoCode++;
    } else {
      codeOf[c] = next;
      next = nextOther(next);
    }
  }

  // Names, then the values of the h-th name from the h-th row below.
  std::map<std::int64_t, std::int64_t> named;  // column → code
  for (const auto& [c, code] : codeOf) {
    std::string name(model::Trim(cols.at(c).header));
    if (name.empty()) continue;
    out.Nuts[code] = std::move(name);
    out.Cols[code] = c;
    named[c] = code;
  }
  const auto count = static_cast<std::int64_t>(out.Names.size());
  for (const auto& [key, v] : cellsBetween(s, cellKey(r + 1, 0), cellKey(r + count + 1, 0))) {
    auto it = named.find(colOf(key));
    if (it == named.end()) continue;
    if (auto x = xlsx::Float(v)) out.Values[rowOf(key) - r][it->second] = *x;
  }
  out.Values.Create();
  return out;
}

std::int64_t CountNames(const ProfileImport& p) {
  return static_cast<std::int64_t>(
      std::count_if(p.Names.begin(), p.Names.end(), [](const std::string& n) { return !n.empty(); }));
}

void ApplyProfile(model::Data& d, const ProfileImport& p) {
  const auto count = static_cast<std::int64_t>(p.Names.size());
  model::EnsureIngredient(d, count);
  const std::int64_t last =
      std::min(std::max(count, model::LastNamedIngredient(d)), static_cast<std::int64_t>(d.Ingredients.size()));
  for (std::int64_t code = 1; code <= last; ++code)
    d.Ingredients[static_cast<std::size_t>(code - 1)].Name =
        code <= count ? p.Names[static_cast<std::size_t>(code - 1)] : "";
  for (model::Nutrient& n : d.Nutrients) n.Name.clear();
  for (const auto& [code, name] : p.Nuts) model::EnsureNutrient(d, code).Name = name;
  if (d.ActiveProfile >= 1 && d.ActiveProfile <= static_cast<std::int64_t>(d.Profiles.size()))
    d.Profiles[static_cast<std::size_t>(d.ActiveProfile - 1)].Values = p.Values;
  model::Ensure(d);
}

}  // namespace zarn::store
