// Saved analyses: the analysis form's cells, written through the analysis
// template, read back from the same places, and merged into a saved file.
#include "store/analysis_doc.h"

#include <cstdio>
#include <string>
#include <utility>

#include "model/prices.h"
#include "model/text.h"
#include "xlsx/cells.h"

namespace zarn::store {

using namespace cells;

namespace {

namespace form = xlsx::form;

constexpr std::string_view kMarker = "ANZARNSHEET";
// Stands in A44 when a list is longer than the form. AnalysisFromSheet reads the rows below only
// if it finds this text there and a matching signature in K44.
constexpr std::string_view kRowsMarker = "ZARN EXE ROWS";
constexpr std::string_view kSheetName = "Analysis";
// In place of the figures of a whole batch when the rates do not make one.
constexpr std::string_view kIncomplete = "Incomplete mix";

constexpr std::int64_t kFirstRow = 8;  // first ingredient and nutrient row
constexpr std::int64_t kTotalsRow = 38;
// Rows 42 and 43 lie between this row and the overflow marker; an update keeps what the old file
// has there.
constexpr std::int64_t kLastOwnedRow = 41;  // the last row an update replaces
constexpr std::int64_t kRowsMarkRow = 44;

constexpr std::int64_t kColA = 1, kColB = 2, kColC = 3, kColD = 4, kColF = 6, kColG = 7, kColH = 8, kColI = 9;
constexpr std::int64_t kColK = 11, kColL = 12, kColM = 13;

// Fixed texts of every analysis sheet.
constexpr std::pair<std::string_view, std::string_view> kLabels[] = {
    {"A1", "Plant"},
    {"I1", "Batch Weight"},
    {"K1", "Profile"},
    {"A2", "Formula"},
    {"I2", "Bag Weight"},
    {"K2", "Price"},
    {"A3", "Remarks"},
    {"F3", "\xc2\xbb"},
    {"I3", "Cost/Kg"},
    {"A4", "Date"},
    {"I4", "Cost/Batch"},
    {"A6", "Ration Ingredients"},
    {"H6", "Ration Cost"},
    {"K6", "Ration Nutrition"},
    {"A7", "Codes"},
    {"B7", "Name"},
    {"C7", "IR %"},
    {"D7", "Weight"},
    {"H7", "Rates/Kg"},
    {"I7", "Cost/Bag"},
    {"K7", "Codes"},
    {"L7", "Name"},
    {"M7", "Values"},
    {"B38", "Total"},
    {"H38", "Cost / Bag"},
    {"A39", "Factor"},
    {"C39", "Standard"},
    {"D39", "Status  Value"},
    {"H39", "FOH+GST"},
    {"A40", "Pellet Quality Factor"},
    {"C40", ">4.7"},
    {"H40", "Market Rate"},
    {"A41", "Press Capacity Factor"},
    {"C41", ">5.0"},
    {"H41", "Savings"},
};

// The header places an update replaces besides rows 8 to 41.
constexpr std::string_view kOwnedHeader[] = {"B1", "B2", "B3", "B4", "F3", "H1", "H2", "H3", "H4"};

// A blank value erases the cell instead of storing a blank one. UpdateAnalysis relies on this to
// clear cells that the new analysis no longer fills.
void put(form::Sheet& s, std::int64_t row, std::int64_t col, form::Value v) {
  if (v.kind == form::Kind::kBlank)
    s.cells.erase({row, col});
  else
    s.cells[{row, col}] = std::move(v);
}

// The row of the k-th ingredient or nutrient (from 0): the form's rows, then
// the rows below the overflow marker.
std::int64_t rowOf(std::size_t k) {
  // Both lists break at kAnIngRows, so the k-th ingredient and the k-th nutrient share a row. The
  // first one past the form, k = kAnIngRows, lands in row 45, just below the marker.
  const auto i = static_cast<std::int64_t>(k);
  return k < kAnIngRows ? kFirstRow + i : kRowsMarkRow + 1 + (i - kAnIngRows);
}

// Sums over all ingredients, those below the overflow marker included; Cells writes them to row 38
// once its ingredient loop is done.
struct Totals {
  double rates = 0, weights = 0, cost = 0;
};

// The ingredient's cells in row r, added into the totals.
void putIng(form::Sheet& s, std::int64_t r, const AnIng& g, double batch, double bag, Totals& t) {
  const double ir = g.IR.value_or(0);
  // IR is a percentage of the batch: a batch of 1000 at 12.5 gives a weight of 125.
  const double weight = batch * ir / 100;
  put(s, r, kColA, num(static_cast<double>(g.Code)));
  put(s, r, kColB, text(g.Name));
  put(s, r, kColC, num(g.IR));
  if (weight != 0) put(s, r, kColD, num(weight));
  if (g.Fixed && *g.Fixed > 0) put(s, r, kColG, num(g.Fixed));
  put(s, r, kColH, num(g.Rate));
  // The cost in one bag: a rate of 80, a bag of 50 and an IR of 12.5 give 80 * 50 * 12.5 / 100 =
  // 500. Without a bag weight the cell shows the error, and the check below keeps it out of the
  // total.
  form::Value cost = bag == 0 ? form::ErrorCell("#DIV/0!") : num(g.Rate.value_or(0) * bag * ir / 100);
  t.rates += ir;
  t.weights += weight;
  if (cost.kind == form::Kind::kNumber) t.cost += cost.Num;
  put(s, r, kColI, std::move(cost));
}

void putNut(form::Sheet& s, std::int64_t r, const AnNut& n) {
  put(s, r, kColK, num(static_cast<double>(n.Code)));
  put(s, r, kColL, text(n.Name));
  put(s, r, kColM, num(n.Value));
}

// A note for people who open the file; reading back checks A44 and K44 but not this sentence.
std::string rowsSentence() {
  char buf[128];
  std::snprintf(buf, sizeof buf, "Rows %d+ of this analysis (ZARN shows the first %d ingredients and %d nutrients)",
                kAnIngRows + 1, kAnIngRows, kAnNutRows);
  return buf;
}

// One row holds an ingredient on the left and a nutrient on the right, each read on its own. A
// code below 1 skips that half, which is how the zero fillers that Cells puts in unused rows stay
// out of the lists.
void readRow(const xlsx::Sheet& s, std::int64_t r, Analysis& a) {
  if (const std::int64_t code = codeOf(xlsx::At(s, r, kColA)); code >= 1)
    a.Ings.push_back(AnIng{code, textAt(s, r, kColB), numAt(s, r, kColC), numAt(s, r, kColD), numAt(s, r, kColG),
                           numAt(s, r, kColH)});
  if (const std::int64_t code = codeOf(xlsx::At(s, r, kColK)); code >= 1)
    a.Nuts.push_back(AnNut{code, textAt(s, r, kColL), numAt(s, r, kColM).value_or(0)});
}

// A stored cell as a value of the cell table; nothing for an empty text.
form::Value fromXLSX(const xlsx::Value& v) {
  switch (v.kind) {
    case xlsx::Kind::kNumber:
    case xlsx::Kind::kBool:
      return num(v.Num);
    case xlsx::Kind::kText:
      return text(xlsx::Chars(v));
    case xlsx::Kind::kError:
      return form::ErrorCell(std::string(xlsx::Chars(v)));
    case xlsx::Kind::kBlank:
      break;
  }
  return {};
}

}  // namespace

std::string FileName(const Analysis& a) { return fileName(a); }

// Both limits belong to the middle grade: 4.5 and 4.7 are "Marg.", 4.71 is "Satisf".
std::string pqfStatus(double value) { return value < 4.5 ? "Poor" : value <= 4.7 ? "Marg." : "Satisf"; }
std::string pcfStatus(double value) { return value < 5 ? "Low" : "Satisf"; }

std::string qualityText(std::string_view status, double value) {
  double r = model::RoundFmt(2, value);
  // Negative zero compares equal to 0, so a tiny negative value that rounds to it prints as "0.00"
  // and not "-0.00".
  if (r == 0) r = 0;  // no negative zero
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", r);
  return std::string(status) + std::string(9, ' ') + buf + " ";
}

// Ties the overflow rows to the rows of the form. It covers the codes and IR of the form's
// ingredients and the codes of its nutrients, as "code:IR;" pairs, a bar, then "code;" items.
// Editing one of these in the file makes the check fail on reading, while changed names, rates or
// nutrient values do not. Rows past the form are left out, because the reader has not read them
// yet when it compares.
std::string signature(const Analysis& a) {
  std::string text;
  for (std::size_t k = 0; k < a.Ings.size() && k < kAnIngRows; ++k)
    text += std::to_string(a.Ings[k].Code) + ":" + fmtNum(a.Ings[k].IR) + ";";
  text += "|";
  for (std::size_t k = 0; k < a.Nuts.size() && k < kAnNutRows; ++k) text += std::to_string(a.Nuts[k].Code) + ";";
  return "an" + checkHash(text);
}

xlsx::form::Sheet Cells(const Analysis& a) {
  form::Sheet s;
  for (const auto& [ref, label] : kLabels) form::set(s, ref, form::TextCell(std::string(label)));

  const double batch = a.Batch.value_or(0), bag = a.Bag.value_or(0), market = a.Market.value_or(0);
  form::set(s, "E1", form::TextCell(std::string(kMarker)));
  put(s, 1, kColB, text(a.Plant));
  put(s, 1, kColF, text(a.Tag));
  put(s, 1, kColH, num(a.Batch));
  put(s, 1, kColL, text(a.Profile));
  put(s, 2, kColB, text(a.Name));
  put(s, 2, kColH, num(a.Bag));
  put(s, 2, kColL, text(a.PriceList));
  put(s, 3, kColB, text(a.Remarks));
  put(s, 4, kColB, text(a.Date));
  const std::string file = FileName(a);
  // Drops the last five characters, the length of ".xlsx".
  put(s, 4, kColF, text(file.substr(0, file.size() - 5)));

  Totals t;
  // Runs to the end of the list or of the form, whichever is later: a short list leaves filler
  // costs in the remaining rows, a long one goes on below the marker and still counts in the
  // totals.
  for (std::size_t k = 0; k < a.Ings.size() || k < kAnIngRows; ++k) {
    const std::int64_t r = rowOf(k);
    if (k < a.Ings.size())
      putIng(s, r, a.Ings[k], batch, bag, t);
    else
      put(s, r, kColI, bag == 0 ? form::ErrorCell("#DIV/0!") : form::NumberCell(0));
  }
  for (std::size_t k = 0; k < a.Nuts.size() || k < kAnNutRows; ++k) {
    if (k < a.Nuts.size())
      putNut(s, rowOf(k), a.Nuts[k]);
    else
      put(s, rowOf(k), kColM, form::NumberCell(0));
  }
  if (a.Ings.size() > kAnIngRows || a.Nuts.size() > kAnNutRows) {
    put(s, kRowsMarkRow, kColA, form::TextCell(std::string(kRowsMarker)));
    put(s, kRowsMarkRow, kColB, form::TextCell(rowsSentence()));
    put(s, kRowsMarkRow, kColK, form::TextCell(signature(a)));
  }

  put(s, kTotalsRow, kColC, num(t.rates));
  put(s, kTotalsRow, kColD, num(t.weights));
  put(s, kTotalsRow, kColI, num(t.cost));
  put(s, 39, kColI, num(a.FOH));
  put(s, 40, kColI, num(a.Market));
  // Savings: a market rate of 5000, a cost of 4200 and an FOH of 300 leave 500. A missing market
  // rate counts as 0 here.
  put(s, 41, kColI, a.Incomplete ? text(kIncomplete) : num(market - (t.cost + a.FOH)));
  put(s, 40, kColD, form::TextCell(qualityText(pqfStatus(a.PQF), a.PQF)));
  put(s, 41, kColD, form::TextCell(qualityText(pcfStatus(a.PCF), a.PCF)));

  // Cost per kilogram, from which the batch cost follows: 4200 for a bag of 50 is 84, and a batch
  // of 1000 then costs 84000. An error is carried into the batch cell as it is. The value is moved
  // into H3 last because the batch cell still needs it.
  form::Value perKg = divided(t.cost, bag);
  if (a.Incomplete) {
    put(s, 4, kColH, text(kIncomplete));
    put(s, kTotalsRow, kColB, text("Total, incomplete mix"));
  } else {
    put(s, 4, kColH, perKg.kind == form::Kind::kError ? perKg : num(perKg.Num * batch));
  }
  put(s, 3, kColH, std::move(perKg));
  return s;
}

Result<std::string> BuildAnalysis(const Analysis& a, std::string_view currency) {
  return form::buildForm(form::kAnalysisLayout, Cells(a), currency);
}

// The bytes are built first, so a failed build leaves the file at path untouched.
Status WriteAnalysis(const std::string& path, const Analysis& a, std::string_view currency) {
  auto bytes = BuildAnalysis(a, currency);
  if (!bytes) return Unexpected(bytes.error());
  return form::writeFile(path, *bytes);
}

// Rebuilds the file from three sources: old cells above the marker row within the form's columns,
// fresh cells over the places an update owns, and a fresh overflow block. Nothing is written until
// the merged sheet has been built.
Status UpdateAnalysis(const std::string& path, const Analysis& a, std::string_view currency) {
  auto old = namedSheet(path, kSheetName);
  if (!old) return Unexpected(old.error());
  if (!hasMarker(*old, kMarker)) return Unexpected(MsgError(std::string(kNotCompatible)));

  // Only the form's columns are kept: the template writes none further right,
  // and a sheet with a huge used range costs no more than the form itself.
  form::Sheet merged;
  for (const auto& [key, v] : old->cells) {
    // The key packs the row above the low 16 bits and the column into them: 524291 is 8 * 65536 +
    // 3, row 8, column 3.
    const auto r = static_cast<std::int64_t>(key >> 16), c = static_cast<std::int64_t>(key & 0xffff);
    // Keys ascend by row, so the first row from 44 on ends the copy. Old overflow rows are dropped
    // this way and cannot outlive a list that became shorter. A column too far right only skips
    // its cell, as later rows may follow.
    if (r > kRowsMarkRow - 1) break;
    if (c > form::kAnalysisLayout.lastCol) continue;
    put(merged, r, c, fromXLSX(v));
  }

  const form::Sheet fresh = Cells(a);
  // Copies the fresh cell, or clears the place when there is none, so that remarks the user
  // emptied do not come back from the old file.
  auto take = [&](std::int64_t r, std::int64_t c) {
    auto it = fresh.cells.find({r, c});
    put(merged, r, c, it == fresh.cells.end() ? form::Value{} : it->second);
  };
  // F1, F4, L1 and L2 are not in this list, so the old file's tag, file name, profile and price
  // list stay even if the analysis has others.
  for (std::string_view ref : kOwnedHeader) {
    auto p = xlsx::ParseRef(ref);
    take(p->row, p->col);
  }
  for (std::int64_t r = kFirstRow; r <= kLastOwnedRow; ++r)
    for (std::int64_t c = kColA; c <= kColM; ++c) take(r, c);
  // The merged sheet has no cells from row 44 on at this point, so the new block, if there is one,
  // goes in whole.
  for (const auto& [at, v] : fresh.cells)
    if (at.first >= kRowsMarkRow) merged.cells[at] = v;

  auto bytes = form::buildForm(form::kAnalysisLayout, merged, currency);
  if (!bytes) return Unexpected(bytes.error());
  return form::writeFile(path, *bytes);
}

Result<Analysis> AnalysisFromSheet(const xlsx::Sheet& s) {
  if (!hasMarker(s, kMarker)) return Unexpected(MsgError(std::string(kNotCompatible)));
  Analysis a;
  readHeader(s, a);
  a.FOH = numAt(s, 39, kColI).value_or(0);
  a.Market = numAt(s, 40, kColI);
  // Taken from the stored total, not summed again from the ingredients.
  a.Cost = numAt(s, kTotalsRow, kColI).value_or(0);
  for (std::int64_t r = kFirstRow; r < kFirstRow + kAnIngRows; ++r) readRow(s, r, a);

  // The signature is computed from the rows just read, so this check must come after the loop
  // above and before further rows are added. If it does not match, the rows below are left unread.
  if (model::Trim(textAt(s, kRowsMarkRow, kColA)) == kRowsMarker && textAt(s, kRowsMarkRow, kColK) == signature(a)) {
    a.Extra = true;
    // Ends at the first row where both code columns are blank; the longer of the two lists keeps
    // it going.
    for (std::int64_t r = kRowsMarkRow + 1;
         !xlsx::IsBlank(xlsx::At(s, r, kColA)) || !xlsx::IsBlank(xlsx::At(s, r, kColK)); ++r)
      readRow(s, r, a);
  }
  return a;
}

Result<Analysis> ReadAnalysis(const std::string& path) {
  auto sheet = namedSheet(path, kSheetName);
  if (!sheet) return Unexpected(sheet.error());
  return AnalysisFromSheet(*sheet);
}

}  // namespace zarn::store
