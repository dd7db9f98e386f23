// Saved rations: the record of a ration kept in the Feed Store folder, the
// cells of its one-sheet workbook (sheet "Formula", built from the ration
// template), and reading a saved ration back from those cells.
//
// The sheet shows the first 50 ingredients and 30 nutrients in the form's
// rows. Longer rations continue below the form from row 71, tied to the rows
// above by a check value in K70: when someone edits the form's rows in a
// spreadsheet program, the rows below no longer match and are not read.
#ifndef ZARN_STORE_RATION_DOC_H_
#define ZARN_STORE_RATION_DOC_H_

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "model/data.h"
#include "store/sheet_cells.h"
#include "xlsx/reader.h"
#include "xlsx/template.h"

namespace zarn::store {

// An ingredient row; limits and the inclusion rate in percent.
struct Ing {
  std::int64_t Code = 0;
  std::string Name;
  model::Number IR;    // inclusion rate
  model::Number Min;   // lower limit
  model::Number Max;   // upper limit
  model::Number Rate;  // price per kg
};

// A nutrient row.
struct Nut {
  std::int64_t Code = 0;
  std::string Name;
  double Value = 0;
  model::Number Min;
  model::Number Max;
  std::string Relation;  // the ratio that governs the nutrient; empty when none
  double Obtained = 0;   // that ratio's actual value
};

// The cost of the same mix on another price list. A list without a price for
// an ingredient of the mix has no cost and no saving; Missing names those
// ingredients.
struct CompareRow {
  std::string List;    // the list's name
  model::Number Cost;  // cost per bag on that list
  model::Number Saving;
  std::vector<std::string> Missing{};
};

struct Doc {
  std::string Plant;
  std::string Name;  // formula name
  std::string Remarks;
  std::string Date;     // "15-12-2026 03-04-05 PM", as the caller wrote it
  std::string Tag;      // "P2R7": plant and formula model slot
  model::Number Batch;  // batch weight, kg
  model::Number Bag;    // bag weight, kg
  std::string Profile;
  std::string PriceList;
  std::vector<Ing> Ings;
  std::vector<Nut> Nuts;
  // Per bag, 0-based here: 0-10 factory overheads, 11-20 admin and selling,
  // 21 discount or commission; the rest is not shown.
  model::CostProfile Cost{};
  double FOH = 0;        // overheads per bag with output GST
  model::Number Market;  // selling rate per bag
  std::array<std::optional<CompareRow>, 5> Compare{};

  // Set by reading only.
  bool Old = false;      // the older 30-row layout
  bool Extra = false;    // rows below the form were found and accepted
  double StoredBag = 0;  // the total cost per bag the file holds
  std::string K40;       // the text of K40
  // The costing table's figures were read into Cost (places 0 to 21): the
  // file is of the current layout and its totals agree with its items.
  bool Costed = false;
};

inline constexpr int kIngRows = 50;         // ingredients the form shows
inline constexpr int kNutRows = 30;         // nutrients the form shows
inline constexpr int kDiscountFigure = 21;  // place of the discount in Doc::Cost

// The saved ration's file name: "Name»Remarks»Date»Tag.xlsx", the texts as
// they are (callers refuse names a file system cannot hold).
std::string FileName(const Doc& d);

// The cells of the ration sheet: labels, the document's values and what is
// computed from them (weights, costs, totals, the costing table). A number
// that is not finite is the error "#NUM!", a division by 0 "#DIV/0!", an
// absent number or an empty text a blank cell. Rows 71 onwards, the marker in
// A70, the sentence in B70 and the check value in K70 appear only for more
// than 50 ingredients or more than 30 nutrients; every ingredient counts in
// the totals.
xlsx::form::Sheet Cells(const Doc& d);

// The bytes of the ration workbook, with the currency symbol in the amount
// formats. Fails when the template or the random source is not available.
[[nodiscard]] Result<std::string> Build(const Doc& d, std::string_view currency);

// Builds the workbook and puts it at path whole, replacing a file that is
// there; on failure the file at path is untouched.
[[nodiscard]] Status Write(const std::string& path, const Doc& d, std::string_view currency);

// The saved ration at path. A file that is not a workbook, or a sheet that is
// not a saved ration, gives the message error kNotCompatible; a workbook
// without a "Formula" sheet gives kSelectCompatible.
[[nodiscard]] Result<Doc> Read(const std::string& path);

// The saved ration a "Formula" sheet holds, or the message error
// kNotCompatible when E1 does not hold the ration marker. Reads ingredients,
// nutrients, header, FOH, market rate and stored total; not the cost figures,
// the price list comparison or the costing table.
[[nodiscard]] Result<Doc> FromSheet(const xlsx::Sheet& s);

// The check value of the document's form rows: checkHash of
// "code:IR;" for each of the first 50 ingredients (IR by fmtNum), "|", and
// "code;" for each of the first 30 nutrients.
std::string signature(const Doc& d);

}  // namespace zarn::store

#endif  // ZARN_STORE_RATION_DOC_H_
