// Saved rations: the ration form's cells, written through the ration
// template and read back from the same places.
#include "store/ration_doc.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

#include "formula/costing.h"
#include "model/text.h"
#include "xlsx/cells.h"

namespace zarn::store {

using namespace cells;

namespace {

namespace form = xlsx::form;

// Turns a ration record into sheet cells and turns such a sheet back into a record. On the way
// out, Write calls Build, which calls Cells to lay out labels, values and computed totals before
// the template makes the workbook bytes. On the way in, Read opens the sheet and FromSheet takes
// the header, the summary, the costing figures and then the rows. Both directions share the row
// and column constants and signature(), so a place changed on one side must change on the other.
constexpr std::string_view kMarker = "PRZARNSHEET";
constexpr std::string_view kRowsMarker = "ZARN EXE ROWS";
constexpr std::string_view kSheetName = "Formula";

// Ingredient k of the form sits in row 8 + k, so 50 of them fill rows 8 to 57 and the totals row
// follows directly at 58. These numbers must agree with the cell references in kLabels.
constexpr std::int64_t kFirstRow = 8;  // first ingredient and nutrient row
constexpr std::int64_t kTotalsRow = 58;
constexpr std::int64_t kRowsMarkRow = 70;
constexpr std::int64_t kOldIngRows = 30;

// Columns count from 1, so A is 1 and W is 23.
constexpr std::int64_t kColA = 1, kColB = 2, kColC = 3, kColD = 4, kColF = 6, kColG = 7, kColH = 8, kColI = 9;
constexpr std::int64_t kColK = 11, kColL = 12, kColM = 13, kColN = 14, kColO = 15, kColQ = 17, kColR = 18;
constexpr std::int64_t kColV = 22, kColW = 23;

// Fixed texts of every ration sheet.
constexpr std::pair<std::string_view, std::string_view> kLabels[] = {
    {"A1", "Plant"},
    {"I1", "Batch Weight"},
    {"K1", "Profile"},
    {"A2", "Formula"},
    {"I2", "Bag Weight"},
    {"K2", "Price List"},
    {"A3", "Remarks"},
    {"F3", "\xc2\xbb"},
    {"I3", "Cost/Kg"},
    {"A4", "Date"},
    {"I4", "Cost/Batch"},
    {"A6", "Ration Ingredients"},
    {"F6", "Limits"},
    {"H6", "Ration Cost"},
    {"K6", "Ration Nutrition"},
    {"Q6", "Ratios"},
    {"T6", "Costing Table"},
    {"A7", "Codes"},
    {"B7", " Name"},
    {"C7", "IR %"},
    {"D7", "Weight"},
    {"F7", "Min"},
    {"G7", "Max"},
    {"H7", "Rates/Kg"},
    {"I7", "Cost/Bag"},
    {"K7", "Codes"},
    {"L7", " Name"},
    {"M7", "Values"},
    {"N7", "Min"},
    {"O7", "Max"},
    {"Q7", "Target"},
    {"R7", "Obtained"},
    {"T7", "  Material Cost"},
    {"T8", " Factory Overhead (FOH)"},
    {"U9", "Salary & Wages"},
    {"U10", "Electricity Cost"},
    {"U11", "Cost of Steam"},
    {"U12", "Cost of Dryer"},
    {"U13", "Rent of Plant & Machinery"},
    {"U14", "Depreciation"},
    {"U15", "Repair & Maintenance"},
    {"U16", "PP Bags Cost"},
    {"U17", "Laboratory Expense"},
    {"U18", "Diesel Cost"},
    {"U19", "Misc. Expense"},
    {"T20", " Total Factory Overhead"},
    {"T21", " Total Prime Cost (FOH+Material)"},
    {"T22", " Admin & Selling Cost"},
    {"U23", "Salaries & Benefits"},
    {"U24", "Telephone & Postage"},
    {"U25", "Office, Admin & Medical"},
    {"U26", "Vehicle Running Expense"},
    {"U27", "EOBI & Social Security "},
    {"U28", "Carriage Outward (Feed)"},
    {"U29", "Loading & Unloading"},
    {"U30", "Banking Charges"},
    {"U31", "Canteen / Mess Exp."},
    {"U32", "Misc. Expense"},
    {"T33", "Total Admin & Selling Cost"},
    {"T34", "Total Cost (Prime + Admin)"},
    {"T35", "Discount / Commission"},
    {"T36", "Net Selling Price"},
    {"T37", "Net Margin per Bag"},
    {"B58", "Total"},
    {"K39", "Cost / Bag"},
    {"K40", "FOH+GST"},
    {"K41", "Market Rate"},
    {"K42", "Savings"},
    {"F63", "Price List"},
    {"H63", "Cost/Bag"},
    {"I63", "Saving"},
};

// Cost figures by place: factory overheads in rows 9 to 19, admin and
// selling items in rows 23 to 32.
constexpr int kFactoryFirst = 0, kFactoryCount = 11, kFactoryRow = 9;
// Admin figures follow the factory ones without a gap: places 11 to 20, leaving 21 for
// kDiscountFigure.
constexpr int kAdminFirst = 11, kAdminCount = 10, kAdminRow = 23;

// A cell already at that place is replaced, so the last put wins.
void put(form::Sheet& s, std::int64_t row, std::int64_t col, form::Value v) { s.cells[{row, col}] = std::move(v); }

// The ingredient's cells in row r; its weight and cost per bag are returned
// for the totals.
std::pair<double, double> putIng(form::Sheet& s, std::int64_t r, const Ing& g, double batch, double bag) {
  // An absent rate or inclusion counts as 0 in the arithmetic, while its own cell is still written
  // from the optional. With a batch of 1000, a bag of 50, 20 percent inclusion and a price of 60,
  // the weight is 1000 * 20 / 100 = 200 and the cost per bag 60 * 50 * 20 / 100 = 600.
  const double ir = g.IR.value_or(0);
  const double weight = batch * ir / 100;
  const double cost = g.Rate.value_or(0) * bag * ir / 100;
  put(s, r, kColA, num(static_cast<double>(g.Code)));
  put(s, r, kColB, text(g.Name));
  put(s, r, kColC, num(g.IR));
  put(s, r, kColD, num(weight));
  put(s, r, kColF, num(g.Min));
  put(s, r, kColG, num(g.Max));
  put(s, r, kColH, num(g.Rate));
  put(s, r, kColI, num(cost));
  return {weight, cost};
}

// The ratio columns Q and R are filled only for a nutrient with a relation, and readNut applies
// the same condition to R.
void putNut(form::Sheet& s, std::int64_t r, const Nut& n) {
  put(s, r, kColK, num(static_cast<double>(n.Code)));
  put(s, r, kColL, text(n.Name));
  put(s, r, kColM, num(n.Value));
  put(s, r, kColN, num(n.Min));
  put(s, r, kColO, num(n.Max));
  if (!n.Relation.empty()) {
    put(s, r, kColQ, text(n.Relation));
    put(s, r, kColR, num(n.Obtained));
  }
}

// The costing table in columns V (amount per bag) and W (its share of the
// market rate), with the figures of the one cost table.
void putCosting(form::Sheet& s, const Doc& d, double material) {
  const double market = d.Market.value_or(0);
  // The share is a fraction, not a percentage: 300 against a market rate of 3000 gives 0.1. An
  // absent market rate divides by 0, so W then shows the error value.
  auto amount = [&](std::int64_t r, double x, bool withShare) {
    put(s, r, kColV, num(x));
    if (withShare) put(s, r, kColW, divided(x, market));
  };
  // Writes count figures from place first into consecutive rows. An absent figure writes no cell,
  // unlike a present 0, so its row stays free for the template and the figures below it keep their
  // rows.
  auto figures = [&](int first, int count, std::int64_t row) {
    for (int k = 0; k < count; ++k)
      if (const model::Number& f = d.Cost[static_cast<std::size_t>(first + k)]) amount(row + k, *f, true);
  };
  const formula::CostTable t = formula::Costs(material, d.Cost, d.Market, {});
  // For a zero material cost the amount is still written but the share is left out; the admin and
  // grand totals below follow the same pattern.
  amount(7, t.Material, t.Material != 0);
  figures(kFactoryFirst, kFactoryCount, kFactoryRow);
  amount(20, t.Factory, true);
  amount(21, t.Prime, true);
  figures(kAdminFirst, kAdminCount, kAdminRow);
  amount(33, t.Admin, t.Admin != 0);
  amount(34, t.Total, t.Total != 0);

  // Each figure beside its label: the discount, the price net of it, and
  // what is left of that price after the total cost.
  if (d.Cost[kDiscountFigure]) amount(35, t.Discount, true);
  amount(36, t.Net, true);
  amount(37, t.Margin, true);
}

std::string rowsSentence() {
  char buf[128];
  std::snprintf(buf, sizeof buf, "Rows %d+ of this ration (ZARN shows the first %d ingredients and %d nutrients)",
                kIngRows + 1, kIngRows, kNutRows);
  return buf;
}

// The ingredient of row r, if its code is a row code.
void readIng(const xlsx::Sheet& s, std::int64_t r, Doc& d) {
  const std::int64_t code = codeOf(xlsx::At(s, r, kColA));
  if (code < 1) return;
  d.Ings.push_back(
      Ing{code, textAt(s, r, kColB), numAt(s, r, kColC), numAt(s, r, kColF), numAt(s, r, kColG), numAt(s, r, kColH)});
}

void readNut(const xlsx::Sheet& s, std::int64_t r, Doc& d) {
  const std::int64_t code = codeOf(xlsx::At(s, r, kColK));
  if (code < 1) return;
  // Value is a plain number, so a cell without one becomes 0, while the limits stay absent.
  Nut n{code,
        textAt(s, r, kColL),
        numAt(s, r, kColM).value_or(0),
        numAt(s, r, kColN),
        numAt(s, r, kColO),
        textAt(s, r, kColQ),
        0};
  // Without a relation, whatever stands in column R is ignored and Obtained stays 0.
  if (!n.Relation.empty()) n.Obtained = numAt(s, r, kColR).value_or(0);
  d.Nuts.push_back(std::move(n));
}

// The cost figures of the costing table, taken only when its totals agree
// with its items and the market rate as putCosting writes them, so that a
// sheet edited by hand or laid out otherwise gives none.
void readCosting(const xlsx::Sheet& s, Doc& d) {
  // d.Market must be set before this runs, since the net price is checked against it. On an early
  // return d.Cost and d.Costed are left as they were.
  const auto v = [&](std::int64_t r) { return numAt(s, r, kColV); };
  const model::Number factory = v(20), prime = v(21), admin = v(33), total = v(34), net = v(36), margin = v(37);
  if (!factory || !prime || !admin || !total || !net || !margin) return;
  // The tolerance grows with the larger value but does not fall below 1e-9: around 2500 a
  // difference of 0.0000025 passes. Exact equality would fail on rounding, since the sums are
  // formed again here.
  const auto close = [](double a, double b) {
    return std::abs(a - b) <= 1e-9 * std::max({1.0, std::abs(a), std::abs(b)});
  };
  // Figures are gathered here first and reach d.Cost only once the checks below have passed, so a
  // rejected table leaves no partial figures.
  model::CostProfile c{};
  // Does two jobs: stores the figures in c and returns their sum. An absent figure stays absent in
  // c and adds 0.
  const auto items = [&](int first, int count, std::int64_t row) {
    double sum = 0;
    for (int k = 0; k < count; ++k) {
      c[static_cast<std::size_t>(first + k)] = v(row + k);
      sum += c[static_cast<std::size_t>(first + k)].value_or(0);
    }
    return sum;
  };
  c[kDiscountFigure] = v(35);
  const double market = d.Market.value_or(0);
  // The items calls fill c as a side effect. A failed check stops the chain early, but then c is
  // discarded; when the copy below is reached, both groups have been read. For example, a market
  // rate of 3000 and a discount of 50 need a net price of 2950, and with a total cost of 2700 a
  // margin of 250.
  if (!close(items(kFactoryFirst, kFactoryCount, kFactoryRow), *factory) ||
      !close(items(kAdminFirst, kAdminCount, kAdminRow), *admin) || !close(*prime + *admin, *total) ||
      !close(market - c[kDiscountFigure].value_or(0), *net) || !close(*net - *total, *margin))
    return;
  // Copies places 0 to 21, hence the + 1; later places of d.Cost keep their values.
  std::copy_n(c.begin(), kDiscountFigure + 1, d.Cost.begin());
  d.Costed = true;
}

}  // namespace

std::string FileName(const Doc& d) { return fileName(d); }

// Covers codes, inclusion rates and their order, but not names, limits or prices, so editing those
// in the form's rows does not detach the rows below. Two nutrients with codes 5 and 9 end the text
// with "|5;9;". FromSheet compares the result with the stored value, so changing this text would
// make the further rows of existing files unreadable.
std::string signature(const Doc& d) {
  std::string text;
  for (std::size_t k = 0; k < d.Ings.size() && k < kIngRows; ++k)
    text += std::to_string(d.Ings[k].Code) + ":" + fmtNum(d.Ings[k].IR) + ";";
  text += "|";
  for (std::size_t k = 0; k < d.Nuts.size() && k < kNutRows; ++k) text += std::to_string(d.Nuts[k].Code) + ";";
  return checkHash(text);
}

xlsx::form::Sheet Cells(const Doc& d) {
  form::Sheet s;
  for (const auto& [ref, label] : kLabels) form::set(s, ref, form::TextCell(std::string(label)));
  form::set(s, "P38", form::NumberCell(0));

  // Absent numbers count as 0 in the calculations only; the cells below are written from the
  // optionals themselves.
  const double batch = d.Batch.value_or(0), bag = d.Bag.value_or(0), market = d.Market.value_or(0);
  form::set(s, "E1", form::TextCell(std::string(kMarker)));
  form::set(s, "B1", text(d.Plant));
  form::set(s, "F1", text(d.Tag));
  form::set(s, "H1", num(d.Batch));
  form::set(s, "B2", text(d.Name));
  form::set(s, "H2", num(d.Bag));
  form::set(s, "B3", text(d.Remarks));
  form::set(s, "B4", text(d.Date));
  std::string file = FileName(d);
  // Drops the five characters of ".xlsx", so F4 holds the file name without its extension.
  form::set(s, "F4", text(file.substr(0, file.size() - 5)));
  form::set(s, "L1", text(d.Profile));
  form::set(s, "L2", text(d.PriceList));

  // Ingredients: the form's rows, then every further one below row 70.
  double rates = 0, weights = 0, material = 0;
  const bool overflow = d.Ings.size() > kIngRows || d.Nuts.size() > kNutRows;
  // Runs over at least the 50 form rows, and further if there are more ingredients. Index 49 lands
  // in row 57 and index 50 jumps to row 71, past the totals and the marker row. Unused form rows
  // get a zero weight and cost.
  for (std::size_t k = 0; k < d.Ings.size() || k < kIngRows; ++k) {
    const std::int64_t r = k < kIngRows ? kFirstRow + static_cast<std::int64_t>(k)
                                        : kRowsMarkRow + 1 + static_cast<std::int64_t>(k - kIngRows);
    if (k >= d.Ings.size()) {
      put(s, r, kColD, form::NumberCell(0));
      put(s, r, kColI, form::NumberCell(0));
      continue;
    }
    auto [weight, cost] = putIng(s, r, d.Ings[k], batch, bag);
    rates += d.Ings[k].IR.value_or(0);
    weights += weight;
    material += cost;
  }
  put(s, kTotalsRow, kColC, num(rates));
  put(s, kTotalsRow, kColD, num(weights));

  // The same scheme for nutrients: index 29 is row 37, index 30 is row 71. Further nutrients thus
  // share rows with further ingredients, in columns of their own, and either side may end first.
  for (std::size_t k = 0; k < d.Nuts.size() || k < kNutRows; ++k) {
    const std::int64_t r = k < kNutRows ? kFirstRow + static_cast<std::int64_t>(k)
                                        : kRowsMarkRow + 1 + static_cast<std::int64_t>(k - kNutRows);
    if (k < d.Nuts.size())
      putNut(s, r, d.Nuts[k]);
    else
      put(s, r, kColM, form::NumberCell(0));
  }
  if (overflow) {
    put(s, kRowsMarkRow, kColA, form::TextCell(std::string(kRowsMarker)));
    put(s, kRowsMarkRow, kColB, form::TextCell(rowsSentence()));
    put(s, kRowsMarkRow, kColK, form::TextCell(signature(d)));
  }

  // Cost per kg and per batch, the summary and the costing table.
  form::Value perKg = divided(material, bag);
  // H4 has to be written before H3, because H3 takes perKg by move. With a zero bag weight, perKg
  // is an error and is repeated here rather than multiplied by the batch.
  form::set(s, "H4", perKg.kind == form::Kind::kError ? perKg : num(perKg.Num * batch));
  form::set(s, "H3", std::move(perKg));
  form::set(s, "L39", num(material));
  form::set(s, "L40", num(d.FOH));
  form::set(s, "L41", num(d.Market));
  // The saving is what the market rate leaves after overheads and material: 3000 - (300 + 2400) =
  // 300. Without a market rate it is the negated cost, while L41 stays blank.
  form::set(s, "L42", num(market - (d.FOH + material)));
  putCosting(s, d, material);

  for (std::size_t p = 0; p < d.Compare.size(); ++p) {
    if (!d.Compare[p]) continue;
    // The row comes from the slot, so slots 0 to 4 keep rows 64 to 68 even when an earlier slot is
    // empty.
    const std::int64_t r = 64 + static_cast<std::int64_t>(p);
    const CompareRow& c = *d.Compare[p];
    put(s, r, kColF, text(c.List));
    if (!c.Missing.empty()) {
      // No cost and no saving on a list that lacks prices: it names them instead.
      std::string names;
      for (const std::string& n : c.Missing) names += (names.empty() ? "" : ", ") + n;
      put(s, r, kColH, text("No price for " + names));
      continue;
    }
    put(s, r, kColH, num(c.Cost));
    put(s, r, kColI, num(c.Saving));
  }
  return s;
}

Result<std::string> Build(const Doc& d, std::string_view currency) {
  return form::buildForm(form::kRationLayout, Cells(d), currency);
}

// The bytes are complete before the path is touched; a failed build returns its error without
// calling writeFile.
Status Write(const std::string& path, const Doc& d, std::string_view currency) {
  auto bytes = Build(d, currency);
  if (!bytes) return Unexpected(bytes.error());
  return form::writeFile(path, *bytes);
}

// The order of steps matters: the market rate is read before readCosting uses it, and the form's
// rows before signature() is computed from them.
Result<Doc> FromSheet(const xlsx::Sheet& s) {
  if (!hasMarker(s, kMarker)) return Unexpected(MsgError(std::string(kNotCompatible)));
  Doc d;
  readHeader(s, d);
  d.Old = model::Trim(textAt(s, 38, kColB)) == "Total";
  d.K40 = textAt(s, 40, kColK);

  // The older form kept its summary in column I below 30 ingredient rows.
  const std::int64_t summaryCol = d.Old ? kColI : kColL;
  // Three values stand one below the other: cost per bag, overheads and market rate. They are in
  // L39 to L41, or in I38 to I40 on the older form.
  const std::int64_t summaryRow = d.Old ? 38 : 39;
  d.StoredBag = numAt(s, summaryRow, summaryCol).value_or(0);
  d.FOH = numAt(s, summaryRow + 1, summaryCol).value_or(0);
  d.Market = numAt(s, summaryRow + 2, summaryCol);

  if (!d.Old) readCosting(s, d);

  // The older form's ingredients end at row 37, directly above its total in row 38; reading 50
  // rows there would run into the summary.
  const std::int64_t ingRows = d.Old ? kOldIngRows : kIngRows;
  for (std::int64_t r = kFirstRow; r < kFirstRow + ingRows; ++r) readIng(s, r, d);
  for (std::int64_t r = kFirstRow; r < kFirstRow + kNutRows; ++r) readNut(s, r, d);

  // At this point d holds just the form's rows, and its signature must equal the one stored in
  // K70. On a mismatch the ration is still returned, with Extra false and without the further
  // rows.
  if (!d.Old && model::Trim(textAt(s, kRowsMarkRow, kColA)) == kRowsMarker &&
      textAt(s, kRowsMarkRow, kColK) == signature(d)) {
    d.Extra = true;
    // Stops at the first row where both code cells are blank, so the longer list is read to its
    // end: 52 ingredients and 33 nutrients use rows 71 to 73, the last with a nutrient alone. A
    // row with an unusable code is passed over without ending the loop.
    for (std::int64_t r = kRowsMarkRow + 1;
         !xlsx::IsBlank(xlsx::At(s, r, kColA)) || !xlsx::IsBlank(xlsx::At(s, r, kColK)); ++r) {
      readIng(s, r, d);
      readNut(s, r, d);
    }
  }
  return d;
}

// An error from opening the file or finding the sheet is passed on unchanged; the marker check
// follows in FromSheet.
Result<Doc> Read(const std::string& path) {
  auto sheet = namedSheet(path, kSheetName);
  if (!sheet) return Unexpected(sheet.error());
  return FromSheet(*sheet);
}

}  // namespace zarn::store
