// The previous edition's workbook, cell by cell, into a new data set. Every
// address below is where that workbook kept the value; a sheet it lacks, or a
// cell of the wrong kind, leaves the value empty.
#include "store/previous_edition.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>

#include "base/path.h"
#include "model/model.h"
#include "store/files.h"
#include "store/ration_names.h"
#include "store/sheet_cells.h"
#include "xlsx/cells.h"
#include "xlsx/vba.h"

namespace zarn::store {

namespace {

using model::Data;
using model::Number;

constexpr std::int64_t kIngredients = 200;  // codes 1..200 in rows 7..206
constexpr std::int64_t kLastNutrient = 100;  // codes 4..100
// The sheets keep ingredient code c in row c + 6, so code 1 is in row 7 and code 200 in row 206.
// The row arithmetic further down relies on this.
constexpr std::int64_t kFirstIngRow = 7;
constexpr int kSlots = 5;
constexpr int kModelSlots = 30;

// Column numbers of the letters, A = 1.
std::int64_t col(std::string_view letters) { return xlsx::ColNumber(letters); }

// One sheet of the workbook, or none.
using SheetP = const xlsx::Sheet*;

// A null sheet reads as blank in every cell, so the readers built on this need no test of their
// own for a missing sheet. The blank value is static because a reference to it is returned.
const xlsx::Value& at(SheetP s, std::int64_t r, std::int64_t c) {
  static const xlsx::Value blank{};
  return s ? xlsx::At(*s, r, c) : blank;
}

// The cell's text as a spreadsheet shows it, untrimmed; "" for an error.
std::string rawText(SheetP s, std::int64_t r, std::int64_t c) {
  const xlsx::Value& v = at(s, r, c);
  return v.kind == xlsx::Kind::kError ? std::string() : xlsx::Text(v);
}
std::string text(SheetP s, std::int64_t r, std::int64_t c) { return std::string(model::Trim(rawText(s, r, c))); }
Number num(SheetP s, std::int64_t r, std::int64_t c) { return numOf(at(s, r, c)); }
// The number must be exactly 1 to count as a mark; a cell holding 2 or -1 is not flagged.
bool flag(SheetP s, std::int64_t r, std::int64_t c) { return xlsx::Float(at(s, r, c)) == 1.0; }
// A number with its fraction dropped.
std::optional<std::int64_t> whole(SheetP s, std::int64_t r, std::int64_t c) {
  Number x = num(s, r, c);
  // The bound keeps the cast below inside the range of a 64-bit integer. The fraction is cut
  // towards zero: 4.9 gives 4 and -4.9 gives -4.
  if (!x || std::fabs(*x) > 1e15) return std::nullopt;
  return static_cast<std::int64_t>(std::trunc(*x));
}

std::string indexed(std::string_view name, int slot) { return std::string(name) + std::to_string(slot); }

// ---- dates ----

bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
// The month must be 1 to 12, since it indexes the table; readDate tests the month before it calls
// this.
int daysIn(int y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leap(y) ? 29 : kDays[m - 1];
}

struct Ymd {
  int y = 0, m = 0, d = 0;
};

std::string ymdText(const Ymd& t) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", t.y, t.m, t.d);
  return buf;
}

// Days since 1 March of year 0 and back (the civil calendar of every era).
Ymd fromDays(std::int64_t z) {
  // The argument counts days from 1 January 1970. The shift makes it count from 1 March of year 0,
  // which puts a leap day at the very end of a counted year.
  z += 719468;
  // An era is 400 years, or 146097 days. The correction for negative values makes the division
  // round down, so that the day within the era is not negative.
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months are counted from March as 0, five of them taking 153 days. For argument 0: era 4, day
  // 135080 of the era, year 369, day 306 of that year, mp 10, which gives 1 January; January and
  // February belong to the next year, so 4 * 400 + 369 + 1 = 1970.
  const std::int64_t mp = (5 * doy + 2) / 153;
  const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  return {static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0)), m, d};
}

// Reads a run of digits: exactly `exact` of them, or one or two when exact is 0.
bool digits(std::string_view& s, int exact, int& out) {
  // Taking stops at the wanted width even when more digits follow. Of "20245" read with width 4,
  // the 5 stays behind, and the caller's next separator or end test then refuses the date. On
  // failure the view is not moved.
  std::size_t n = 0;
  while (n < s.size() && s[n] >= '0' && s[n] <= '9' && n < (exact ? static_cast<std::size_t>(exact) : 2)) ++n;
  if (n == 0 || (exact && n != static_cast<std::size_t>(exact))) return false;
  out = 0;
  for (std::size_t i = 0; i < n; ++i) out = out * 10 + (s[i] - '0');
  s.remove_prefix(n);
  return true;
}

bool sep(std::string_view& s, char c) {
  if (s.empty() || s.front() != c) return false;
  s.remove_prefix(1);
  return true;
}

enum class Order { kMonthDayYear, kYearMonthDay, kDayMonthYear };

// The text is taken by value, so each attempt by ymdOf starts from the full string. The && chains
// consume it from left to right and stop at the first part that does not fit.
std::optional<Ymd> readDate(std::string_view s, Order order, char mark, int width) {
  Ymd t;
  bool ok = false;
  switch (order) {
    case Order::kMonthDayYear:
      ok = digits(s, width, t.m) && sep(s, mark) && digits(s, width, t.d) && sep(s, mark) && digits(s, 4, t.y);
      break;
    case Order::kYearMonthDay:
      ok = digits(s, 4, t.y) && sep(s, mark) && digits(s, width, t.m) && sep(s, mark) && digits(s, width, t.d);
      break;
    case Order::kDayMonthYear:
      ok = digits(s, width, t.d) && sep(s, mark) && digits(s, width, t.m) && sep(s, mark) && digits(s, 4, t.y);
      break;
  }
  // Text left over after the last part refuses the date. The month test must stand before daysIn.
  // "31-04-2024" read day first fails here, as April has 30 days.
  if (!ok || !s.empty() || t.m < 1 || t.m > 12 || t.d < 1 || t.d > daysIn(t.y, t.m)) return std::nullopt;
  return t;
}

std::optional<Ymd> ymdOf(const xlsx::Value& v) {
  if (v.kind == xlsx::Kind::kNumber) {
    // Serial 2958465 is 31 December 9999, so the year of an accepted number fits the four digits
    // that the text buffers are sized for.
    if (v.Num < 1 || v.Num > 2958465) return std::nullopt;
    // Serial day 1 is 31 December 1899 counted from 30 December; the fraction
    // is the time of day.
    constexpr std::int64_t kDay0 = -25569;  // 30 December 1899 from 1 January 1970
    // Example: 45292.75 is floored to 45292, less 25569 is 19723 days after 1 January 1970, which
    // is 1 January 2024.
    return fromDays(kDay0 + static_cast<std::int64_t>(std::floor(v.Num)));
  }
  if (v.kind != xlsx::Kind::kText) return std::nullopt;
  const std::string_view s = model::Trim(xlsx::Chars(v));
  // The order settles ambiguous texts: "01-02-2024" is 2 January because month first is tried
  // before day first, while "13-02-2024" has no month 13 and falls through to the last attempt as
  // 13 February. With slashes there is no day-first attempt, so "13/2/2024" gives no date.
  if (auto t = readDate(s, Order::kMonthDayYear, '-', 2)) return t;
  if (auto t = readDate(s, Order::kMonthDayYear, '/', 0)) return t;
  if (auto t = readDate(s, Order::kYearMonthDay, '-', 2)) return t;
  return readDate(s, Order::kDayMonthYear, '-', 2);
}

// ---- the workbook ----

struct Book {
  // Held by reference and not owned: the workbook must stay open for as long as the Book is used.
  xlsx::Workbook& wb;
  std::map<std::string, SheetP> cache;

  // The sheet of that name, or null when the workbook has none or it cannot
  // be read.
  SheetP sheet(const std::string& name) {
    if (auto it = cache.find(name); it != cache.end()) return it->second;
    auto s = xlsx::SheetNamed(wb, name);
    // A failed lookup is stored as null too, so a missing or unreadable sheet is looked up once
    // and later requests get null from the cache.
    return cache[name] = s ? *s : nullptr;
  }
};

// The 24 cost places of a costing column.
model::CostProfile costPlaces(SheetP s, std::int64_t c) {
  model::CostProfile out{};
  // Rows 110 to 120 fill places 0 to 10 and rows 122 to 132 fill places 11 to 21; row 121 is
  // passed over. The two weights further down have rows of their own.
  for (int i = 0; i < 11; ++i) out[static_cast<std::size_t>(i)] = num(s, 110 + i, c);
  for (int i = 0; i < 11; ++i) out[static_cast<std::size_t>(11 + i)] = num(s, 122 + i, c);
  out[model::kCostBatchWeight] = num(s, 136, c);
  out[model::kCostBagWeight] = num(s, 137, c);
  return out;
}

// Codes row - 6 of the rows whose cell in column c has the flag.
model::List<std::int64_t> flagged(SheetP s, std::int64_t first, std::int64_t last, std::int64_t c) {
  model::List<std::int64_t> out;
  out.Create();
  // The same offset serves both kinds of code: rows 7 to 206 give ingredients 1 to 200, and rows
  // 10 to 106 give nutrients 4 to 100.
  for (std::int64_t r = first; r <= last; ++r)
    if (flag(s, r, c)) out.push_back(r - 6);
  return out;
}

void settingsFromMain(Book& b, Data& d) {
  SheetP main = b.sheet("Main");
  model::Settings& s = d.Settings;
  s.FeedStore = text(main, 40, col("AF"));
  s.Backup = text(main, 38, col("AF"));
  // A blank cell leaves the password that the new data set came with, whereas the two folders
  // above are overwritten even by an empty text.
  if (!xlsx::IsBlank(at(main, 5, col("J")))) s.Password = text(main, 5, col("J"));
  // Entry 0 belongs to row 35 and entry 14 to row 49, so the list must keep its 15 places. The
  // empty entries hold the places of rows 42 and 47, whose flags are ignored.
  static constexpr std::string_view kHome[] = {"database", "prices", "models", "ratios", "plants",
                                              "ingredients", "nutrients", "", "formulation", "analysis",
                                              "feedstore", "comparison", "", "stock", "reset"};
  // When several rows are flagged, the lowest one on the sheet wins, because each match overwrites
  // the one before.
  for (std::int64_t r = 35; r <= 49; ++r)
    if (!kHome[r - 35].empty() && flag(main, r, 1)) s.LastHome = std::string(kHome[r - 35]);
}

// The defined name holds a code and, after a bar, an optional symbol, possibly as a quoted
// formula. For ="usd|US$" the code becomes USD and the symbol US$, provided the currency table
// knows USD.
void currencyFromName(const xlsx::Workbook& wb, Data& d) {
  auto it = wb.DefinedNames.find("ZARNCurrency");
  std::string f(model::Trim(it == wb.DefinedNames.end() ? std::string() : it->second));
  if (f.starts_with('=')) f.erase(0, 1);
  if (f.size() >= 2 && f.front() == '"' && f.back() == '"') {
    std::string unq;
    // The loop leaves out the outer quotes and turns a doubled quote inside into one. The bound on
    // i + 2 keeps the closing quote from being taken as the second of a pair.
    for (std::size_t i = 1; i + 1 < f.size(); ++i) {
      unq += f[i];
      if (f[i] == '"' && f[i + 1] == '"' && i + 2 < f.size()) ++i;
    }
    f = unq;
  }
  // Without a bar the position is npos, and substr then yields the whole text as the code.
  const std::size_t bar = f.find('|');
  std::string code(model::Trim(std::string_view(f).substr(0, bar)));
  for (char& c : code)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  const std::string symbol =
      bar == std::string::npos ? std::string() : std::string(model::Trim(std::string_view(f).substr(bar + 1)));
  const model::Currency* cur = model::FindCurrency(code);
  // A code the table does not know sets nothing: the plants then have none.
  d.Settings.CurrencyCode = cur ? cur->Code : std::string();
  // A symbol given in the workbook goes before the one in the table, which fills in when the
  // workbook names none.
  d.Settings.CurrencySymbol = cur ? (symbol.empty() ? cur->Symbol : symbol) : std::string();
}

void ingredientsAndNutrients(Book& b, Data& d) {
  SheetP codes = b.sheet("Codes");
  model::EnsureIngredient(d, kIngredients);
  model::EnsureNutrient(d, kLastNutrient);
  // These two helpers index without a bounds check: ingredient codes must be 1 to 200 and nutrient
  // codes 4 to 100. Code 1 is at index 0 of the ingredients, code 4 at index 0 of the nutrients.
  auto ing = [&](std::int64_t code) -> model::Ingredient& { return d.Ingredients[static_cast<std::size_t>(code - 1)]; };
  auto nut = [&](std::int64_t code) -> model::Nutrient& { return d.Nutrients[static_cast<std::size_t>(code - 4)]; };
  for (std::int64_t code = 1; code <= kIngredients; ++code) {
    ing(code).Name = text(codes, code + 6, 2);
    // The code serves as the key until the IDB sheet, read further down, supplies another one.
    ing(code).Key = code;
  }
  for (std::int64_t code = 4; code <= kLastNutrient; ++code) {
    nut(code).Name = text(codes, 6, code);
    // Code 7 starts with key 1 and code 100 with key 94. Codes 4 to 6 are given no key here, nor
    // from column P below.
    if (code > 6) nut(code).Key = code - 6;
  }
  if (SheetP idb = b.sheet("IDB")) {
    // Each row names its own nutrient in column L, so the rows may stand in any order. A row whose
    // code is missing or out of range is skipped, which also protects the indexing in nut.
    for (std::int64_t r = 9; r <= 105; ++r) {
      auto code = whole(idb, r, col("L"));
      if (!code || *code < 4 || *code > kLastNutrient) continue;
      nut(*code).Category = text(idb, r, col("N"));
      nut(*code).Unit = text(idb, r, col("O"));
      if (*code > 6)
        if (auto key = whole(idb, r, col("P"))) nut(*code).Key = *key;
    }
    // Here too the code comes from the row itself, in column AF, and a key is taken over when both
    // cells hold usable numbers. The equation flags below are found by position instead, at row
    // code + 6.
    for (std::int64_t r = kFirstIngRow; r < kFirstIngRow + kIngredients; ++r) {
      auto code = whole(idb, r, col("AF"));
      auto key = whole(idb, r, col("AH"));
      if (code && *code >= 1 && *code <= kIngredients && key) ing(*code).Key = *key;
    }
    // Case does not matter, and any text other than the two known ones, including an empty cell,
    // means sorting by codes.
    auto sortOf = [&](std::int64_t r) -> std::string {
      const std::string t = model::Lower(text(idb, r, col("AH")));
      return t == "custom" ? "Custom" : t == "alphabetically" ? "Alphabetically" : "Codes";
    };
    d.NutSort = sortOf(1);
    d.IngSort = sortOf(2);
    for (std::int64_t code = 1; code <= kIngredients; ++code)
      for (int k = 0; k < model::kEquations; ++k)
        ing(code).Eq[static_cast<std::size_t>(k)] = flag(idb, code + 6, col("AL") + k);
  }
  if (SheetP pc = b.sheet("PC")) {
    for (std::int64_t code = 1; code <= kIngredients; ++code) {
      const std::int64_t r = code + 6;
      ing(code).GST = num(pc, r, col("AD"));
      ing(code).PQF = num(pc, r, col("H"));
      ing(code).PCF = num(pc, r, col("I"));
      ing(code).AF = num(pc, r, col("J"));
      ing(code).FixedValue = num(pc, r, col("K"));
    }
  }
  d.LastExport = text(codes, 3, 2);
  // This must run after IDB has filled the categories. Names that differ in case count as one, so
  // "Minerals" followed by "minerals" adds a single entry, in the spelling of the lower code.
  for (std::int64_t code = 4; code <= kLastNutrient; ++code) {
    const std::string& cat = nut(code).Category;
    if (cat.empty()) continue;
    bool known = false;
    for (const model::NutCategory& c : d.NutCategories) known = known || model::EqualFold(c.Name, cat);
    if (!known) d.NutCategories.push_back(model::NutCategory{.Name = cat, .CP = true, .Subs = {}});
  }
}

// Each block runs when its sheet can be read; without the sheet, the settings it would fill keep
// the values of the new data set.
void otherSettings(Book& b, Data& d) {
  model::Settings& s = d.Settings;
  if (SheetP ssr = b.sheet("SSR")) {
    const std::string t = text(ssr, 12, col("AS"));
    // The two other choices must match exactly, case included; anything else becomes "by Weight".
    s.FormSort = t == "by Codes" || t == "Alphabetically" ? t : "by Weight";
  }
  if (SheetP f = b.sheet("Formula")) s.Rounding = num(f, 1, col("AW"));
  if (SheetP pc = b.sheet("PC")) {
    s.GST = {.Discount = num(pc, 21, col("CN")),
             .Freight = num(pc, 23, col("CO")),
             .MiscLess = num(pc, 24, col("CN")),
             .MiscAdd = num(pc, 26, col("CN")),
             .OutputPct = num(pc, 30, col("CN"))};
  }
  if (SheetP p = b.sheet("Print")) {
    const std::int64_t w = col("W");
    s.Print = model::PrintChoice{.Area = 0,
                                 .ProdPct = flag(p, 12, w),
                                 .ProdPellet = flag(p, 17, w),
                                 .CostPct = flag(p, 13, w),
                                 .CostTable = flag(p, 18, w),
                                 .NutRatios = flag(p, 14, w),
                                 .NutCosting = flag(p, 19, w),
                                 .NutLimits = flag(p, 20, w),
                                 .ByCategory = false,
                                 .Cats = {}};
    // Counting down lets the smallest flagged number win: with rows 8 and 10 marked, Area is set
    // to 3 and then to 1. With none marked it stays 0.
    for (int a = 3; a >= 1; --a)
      if (flag(p, 7 + a, w)) s.Print.Area = a;
  }
  if (SheetP p = b.sheet("PrintAnal")) {
    const std::int64_t w = col("W");
    s.AnalysisPrint = model::AnalysisPrintChoice{.Production = flag(p, 8, w),
                                                 .Costing = flag(p, 9, w),
                                                 .Nutrition = flag(p, 10, w),
                                                 .ProdPct = flag(p, 12, w),
                                                 .ProdPellet = flag(p, 17, w),
                                                 .CostTable = flag(p, 13, w),
                                                 .NutRatios = flag(p, 18, w),
                                                 .NutCosting = flag(p, 19, w),
                                                 .ByCategory = false,
                                                 .Cats = {}};
    // The same countdown over rows 65 to 67, but with no mark PricePrint keeps the value it had.
    for (int a = 3; a >= 1; --a)
      if (flag(p, 64 + a, col("AF"))) s.PricePrint = a;
  }
  if (SheetP pc = b.sheet("PC")) {
    s.StoreModels.Create();
    for (std::int64_t slot = 1; slot <= kModelSlots; ++slot) s.StoreModels[slot] = flag(pc, slot + 29, col("E"));
  }
  if (SheetP fi = b.sheet("FI")) {
    // The text is not trimmed, so blanks in the search texts survive; the month alone is trimmed
    // below.
    auto shown = [&](std::int64_t r, std::int64_t c) { return xlsx::Text(at(fi, r, c)); };
    s.StoreSearch = shown(1, col("AQ"));
    s.AnalysisSearch = shown(5, col("AL"));
    s.AnalysisMonth = std::string(model::Trim(shown(4, col("AL"))));
    s.AnalysisYear = shown(1, col("AL"));
  }
  if (SheetP cmp = b.sheet("Comparison")) {
    s.CompBatch = num(cmp, 40, col("E"));
    s.CompBag = num(cmp, 41, col("E"));
    s.CompNuts.Create();
    // Just positive whole numbers are taken, in row order and with repeats. A cell with 12.5 is
    // skipped, not cut to 12, and the upper bound keeps the cast in range.
    for (std::int64_t r = 9; r <= 38; ++r)
      if (Number x = num(cmp, r, 1); x && *x > 0 && std::floor(*x) == *x && *x < 1e15)
        s.CompNuts.push_back(static_cast<std::int64_t>(*x));
  }
  if (SheetP sm = b.sheet("SM")) {
    s.CFPBatch = num(sm, 2, col("FW"));
    s.CFPBag = num(sm, 3, col("FW"));
  }
  if (SheetP ic = b.sheet("IC")) {
    // The list starts from an empty vector, so it ends with exactly five entries, one for each
    // row, whatever it held before.
    d.OldCompare = model::List<bool>(std::vector<bool>{});
    for (std::int64_t r = 1; r <= 5; ++r) d.OldCompare.push_back(flag(ic, r, col("V")));
  }
}

// The slot of the last flagged row of rows 30..34 in column c of Main, or
// nothing when none is flagged.
std::optional<int> lastFlagged(SheetP main, std::int64_t c) {
  std::optional<int> out;
  // Slot n is in row n + 29. With rows 31 and 33 flagged, slot 2 is overwritten by slot 4.
  for (int slot = 1; slot <= kSlots; ++slot)
    if (flag(main, slot + 29, c)) out = slot;
  return out;
}

void profiles(Book& b, Data& d, model::List<std::string>& notes) {
  SheetP main = b.sheet("Main");
  for (int slot = 1; slot <= kSlots; ++slot) d.Profiles[static_cast<std::size_t>(slot - 1)].Name = text(main, slot + 29, col("AB"));
  auto active = lastFlagged(main, col("AC"));
  if (!active) notes.push_back("No active profile was marked; profile 1 is used.");
  d.ActiveProfile = active.value_or(1);
  for (int slot = 1; slot <= kSlots; ++slot) {
    // The active profile's values are on Codes and the others on CP1 to CP5, so ActiveProfile must
    // be settled before this loop.
    SheetP s = b.sheet(slot == d.ActiveProfile ? "Codes" : indexed("CP", slot));
    model::Matrix& values = d.Profiles[static_cast<std::size_t>(slot - 1)].Values;
    if (!s) continue;
    for (std::int64_t ing = 1; ing <= kIngredients; ++ing) {
      for (std::int64_t nut = 4; nut <= kLastNutrient; ++nut) {
        // The sheet is laid over the values the new data set already has: a number replaces or
        // adds one, and a cell without a number removes what was there. A sheet that is missing
        // leaves them untouched.
        if (Number x = num(s, ing + 6, nut)) {
          values[ing][nut] = *x;
        } else if (auto row = values.find(ing); row != values.end()) {
          row->second.erase(nut);
          // Dropping the emptied row at once keeps an ingredient without values out of the matrix.
          if (row->second.empty()) values.erase(row);
        }
      }
    }
  }
}

// The ration of model slot i that is in production, from its row of SM.
std::optional<model::CurrentRation> currentRation(SheetP sm, int i) {
  const std::int64_t r = i + 110;
  model::CurrentRation cur;
  cur.File = text(sm, r, 2);
  cur.Source = "Formulation Store";
  // Column B names a file of the Formulation Store and goes first; column C is looked at when B is
  // empty. With both empty the slot has no ration in production.
  if (cur.File.empty()) {
    cur.File = text(sm, r, 3);
    cur.Source = "Analysis Store";
  }
  if (cur.File.empty()) return std::nullopt;
  cur.Date = text(sm, r, 4);
  if (auto parts = Parts(cur.File)) {
    cur.Name = (*parts)[0];
    cur.Remarks = (*parts)[1];
    // The date in the file name is a fallback for an empty date cell; the cell wins when both are
    // there.
    if (cur.Date.empty()) cur.Date = (*parts)[2];
  }
  // Column E can overrule the source guessed from the columns above, but just with one of the two
  // exact names.
  if (const std::string e = text(sm, r, 5); e == "Formulation Store" || e == "Analysis Store") cur.Source = e;
  // Each slot takes four columns, with the code in the first and the amount in the third: slot 1
  // uses columns 1 and 3, slot 2 uses 5 and 7, slot 30 uses 117 and 119.
  const std::int64_t c = 4 * i - 3;
  auto lines = [&](std::int64_t first, std::int64_t last) {
    for (std::int64_t row = first; row <= last; ++row) {
      Number code = num(sm, row, c);
      if (!code || *code <= 0 || *code > 1e15) continue;
      // A line with a code but no amount is kept with amount 0, so it still counts towards Split.
      cur.Rows.push_back({static_cast<std::int64_t>(std::trunc(*code)), num(sm, row, c + 2).value_or(0)});
    }
  };
  cur.Rows.Create();
  lines(8, 37);
  // Split must be taken between the two calls: it is the number of lines from rows 8 to 37, and so
  // the index in Rows where the lines of rows 208 to 227 begin.
  cur.Split = static_cast<std::int64_t>(cur.Rows.size());
  lines(208, 227);
  return cur;
}

// The sheets one plant is read from. Any of them may be null, so the code that uses them tests
// first or reads blanks.
struct PlantSheets {
  SheetP fm, l, f, fi, sm;
};

void models(Book& b, model::Plant& p, const PlantSheets& s) {
  p.Models.clear();
  p.Models.Create();
  SheetP print = b.sheet("Print");
  for (int i = 1; i <= kModelSlots; ++i) {
    // Each model has a pair of columns: slot 1 has 3 and 4, slot 30 has 61 and 62.
    const std::int64_t a = 2 * i + 1, bc = 2 * i + 2;
    model::Model m;
    m.Slot = i;
    m.Name = text(s.fm, 4, a);
    m.Code = text(s.fm, 4, bc);
    m.Rate = num(s.fm, 3, a);
    m.IngLimits.Create();
    m.NutLimits.Create();
    for (std::int64_t code = 1; code <= 100; ++code) {
      model::Limit lim{num(s.fm, code + 6, a), num(s.fm, code + 6, bc)};
      // A limit is stored when either end is filled in. An end of 0 counts as filled, since the
      // test asks whether there is a number and not what it is.
      if (lim.Min || lim.Max) m.IngLimits[code] = lim;
    }
    if (s.f) {
      for (std::int64_t code = 4; code <= kLastNutrient; ++code) {
        model::Limit lim{num(s.f, code + 6, a), num(s.f, code + 6, bc)};
        if (lim.Min || lim.Max) m.NutLimits[code] = lim;
      }
      m.Cost = costPlaces(s.f, bc);
    }
    m.Ratios.Create();
    // One ratio is spread over three blocks of rows. For r = 2 the names are in row 112, factor
    // and relation in row 128 and the use flag in row 143.
    for (int r = 0; r < 15; ++r) {
      model::Ratio ratio;
      ratio.Source = text(s.fm, 110 + r, a);
      ratio.Dependent = text(s.fm, 110 + r, bc);
      ratio.Factor = num(s.fm, 126 + r, a);
      const Number rel = num(s.fm, 126 + r, bc);
      // A blank cell or a number other than 1 and 2 gives relation 0, which counts as not set in
      // the test below.
      ratio.Relation = rel == 1.0 ? 1 : rel == 2.0 ? 2 : 0;
      ratio.Use = flag(s.fm, 141 + r, a);
      if (!ratio.Dependent.empty() || !ratio.Source.empty() || ratio.Factor || ratio.Use || ratio.Relation)
        m.Ratios.push_back(std::move(ratio));
    }
    if (s.fi) {
      m.IngSel = flagged(s.fi, 7, 206, i + 2);
      m.NutSel = flagged(s.fi, 10, 106, col("BC") + i - 1);
    }
    // A slot without a name gets no saved date, ration or share, even if the sheets still hold
    // some; its limits and ratios are read all the same.
    if (!m.Name.empty()) {
      if (s.f) m.LastSaved = text(s.f, i + 6, col("CB"));
      if (s.sm) {
        m.Current = currentRation(s.sm, i);
        m.Share = num(s.sm, i + 70, 3);
      }
    }
    if (print) {
      if (auto t = ymdOf(at(print, i + 7, col("BE")))) {
        static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
        char buf[16];
        // The result looks like "02-Jan-2024". It takes 11 characters, which fit the buffer
        // because ymdOf yields four-digit years.
        std::snprintf(buf, sizeof buf, "%02d-%s-%04d", t->d, kMonths[t->m - 1], t->y);
        m.RateDate = buf;
      }
    }
    // Slots that hold nothing are left out, so a model's position in the list can differ from its
    // slot number; Slot is what identifies it.
    if (model::holdsSomething(m)) p.Models.push_back(std::move(m));
  }
}

void plants(Book& b, Data& d, model::List<std::string>& notes) {
  SheetP main = b.sheet("Main");
  for (int slot = 1; slot <= kSlots; ++slot) d.Plants[static_cast<std::size_t>(slot - 1)].Name = text(main, slot + 29, 2);
  auto current = lastFlagged(main, 3);
  if (!current) notes.push_back("No current plant was marked; plant 1 is used.");
  d.CurrentPlant = current.value_or(1);
  SheetP codes = b.sheet("Codes");
  SheetP currentSM = b.sheet("SM");
  for (int slot = 1; slot <= kSlots; ++slot) {
    model::Plant& p = d.Plants[static_cast<std::size_t>(slot - 1)];
    const bool own = slot == d.CurrentPlant;
    // The current plant is on the sheets without a number, the others on FM2, F2 and so on. The
    // second sheet, Codes or CP with a number, is also where profiles reads its values; here it
    // supplies the prices.
    const PlantSheets s{b.sheet(own ? "FM" : indexed("FM", slot)), b.sheet(own ? "Codes" : indexed("CP", slot)),
                        b.sheet(own ? "F" : indexed("F", slot)), b.sheet(own ? "FI" : indexed("FI", slot)),
                        b.sheet(own ? "SM" : indexed("SM", slot))};
    if (s.l) {
      while (p.PriceLists.size() < kSlots) p.PriceLists.push_back(model::PriceList{});
      for (int k = 0; k < kSlots; ++k) {
        model::PriceList& list = p.PriceLists[static_cast<std::size_t>(k)];
        // Price list k has its prices in column DH + k and the dates in column DZ + k, on the same
        // rows.
        const std::int64_t pc = col("DH") + k, dc = col("DZ") + k;
        list.Name = text(s.l, 6, pc);
        list.InUse = flag(s.l, 5, pc);
        for (std::int64_t code = 1; code <= kIngredients; ++code) {
          // The codes above 100 were kept once, on the current sheet.
          SheetP from = code > 100 ? codes : s.l;
          if (Number x = num(from, code + 6, pc)) list.Prices[code] = *x;
          if (auto t = ymdOf(at(from, code + 6, dc))) list.Dates[code] = ymdText(*t);
        }
      }
    }
    if (s.fm) models(b, p, s);
    if (s.sm) {
      p.Stock.Production = num(s.sm, 48, 2);
      p.Stock.Days = num(s.sm, 49, 2);
      p.Stock.Batch = num(s.sm, 50, 2);
      p.Stock.Bag = num(s.sm, 51, 2);
      p.Stock.Stock.Create();
      for (std::int64_t code = 1; code <= kIngredients; ++code) {
        // Stock of the codes above 100 is likewise read from the current SM sheet for every plant;
        // if there is none, the plant's own sheet is used.
        SheetP from = code > 100 && currentSM ? currentSM : s.sm;
        if (Number x = num(from, code + 6, col("DU"))) p.Stock.Stock[code] = *x;
      }
    }
    if (s.fi && p.Own) {
      // The search text keeps its blanks, as in otherSettings, while the month is trimmed.
      p.Own->AnalysisSearch = rawText(s.fi, 5, col("AL"));
      p.Own->AnalysisMonth = text(s.fi, 4, col("AL"));
    }
    if (s.fi) {
      // The defaults sit in the column right after the thirty model columns: slot 30 ends at AF
      // for ingredients and CF for nutrients, so AG and CG follow.
      p.DefaultIngSel = flagged(s.fi, 7, 206, col("AG"));
      p.DefaultNutSel = flagged(s.fi, 10, 106, col("CG"));
    }
    if (s.f) p.DefaultCost = costPlaces(s.f, 2);
  }
}

}  // namespace

namespace previous {

// Gives the date as year-month-day, for example "2024-01-02", or an empty text when the value
// cannot be read as a date.
std::string dateOf(const xlsx::Value& v) {
  auto t = ymdOf(v);
  return t ? ymdText(*t) : std::string();
}

}  // namespace previous

// Starts from a new data set and lets each step overwrite what the workbook supplies. It fails
// when one of three sheet names is missing; other gaps leave values empty or as they were, and a
// missing active mark adds a note.
Result<Data> Import(xlsx::Workbook& wb, std::string_view file) {
  for (const char* need : {"Main", "Codes", "FM"})
    if (std::find(wb.SheetNames.begin(), wb.SheetNames.end(), need) == wb.SheetNames.end())
      return Unexpected(Fail("this file is not a ZARN file"));
  Book b{wb, {}};
  Data d = model::New();
  model::List<std::string> notes;
  notes.Create();
  bool waiting = false;

  settingsFromMain(b, d);
  currencyFromName(wb, d);
  if (xlsx::HasFile(wb, "xl/vbaProject.bin"))
    if (auto project = xlsx::ReadFile(wb, "xl/vbaProject.bin")) {
      // Both names come out of the macro project. When the workbook has none or it cannot be read,
      // they are left as they were and the import goes on.
      d.Settings.RegisteredName = xlsx::vba::registeredName(*project);
      d.Settings.LoginUser = xlsx::vba::loginUser(*project);
    }
  if (SheetP s = b.sheet("Sheet"); s && num(s, 3, col("AJ")).value_or(0) != 0) {
    notes.push_back(std::string(model::kWaitingNote));
    waiting = true;
  }
  ingredientsAndNutrients(b, d);
  otherSettings(b, d);
  profiles(b, d, notes);
  // The order matters here: the steps before it fill Settings, and plants comes after it because
  // it writes into the plants' own settings where those exist.
  model::SpreadSettings(d, true);
  plants(b, d, notes);

  // The notes are copied in at this point, so every step that may add one has to come before.
  d.Import = model::ImportInfo{.File = std::string(file), .When = localStamp(':'), .Notes = notes, .Waiting = waiting};
  model::Ensure(d);
  model::MoveGSTToLists(d);
  // The identifiers follow the position in the list, from "plant1" on, and replace any that were
  // set earlier.
  for (std::size_t i = 0; i < d.Plants.size(); ++i) d.Plants[i].ID = "plant" + std::to_string(i + 1);
  return d;
}

Result<Data> Import(const std::string& path) {
  auto wb = xlsx::Open(path);
  if (!wb) return Unexpected(Fail("the file could not be opened: " + wb.error().Text));
  auto d = Import(*wb, Utf8(FsPath(path).filename()));
  // The import reads its sheets through the open workbook, so closing has to wait until it has
  // returned. This line is reached after a failed import as well.
  xlsx::Close(*wb);
  return d;
}

}  // namespace zarn::store
