// Saved formula analyses: the record of an analysis kept in the Feed Store
// folder, the cells of its one-sheet workbook (sheet "Analysis", built from
// the analysis template), reading it back, and updating a saved file in place.
//
// The sheet shows the first 30 ingredients and 30 nutrients. Longer analyses
// continue below the form from row 45, tied to the rows above by a check value
// in K44, as saved rations are.
#ifndef ZARN_STORE_ANALYSIS_DOC_H_
#define ZARN_STORE_ANALYSIS_DOC_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "model/data.h"
#include "store/sheet_cells.h"
#include "xlsx/reader.h"
#include "xlsx/template.h"

namespace zarn::store {

// An ingredient row; the inclusion rate in percent.
struct AnIng {
  std::int64_t Code = 0;
  std::string Name{};
  model::Number IR{};
  model::Number Weight{};  // kg; filled only on reading
  model::Number Fixed{};   // the plant's fixed value for the ingredient
  model::Number Rate{};    // price per kg
};

struct AnNut {
  std::int64_t Code = 0;
  std::string Name{};
  double Value = 0;
};

struct Analysis {
  std::string Plant{};
  std::string Name{};  // formula name
  std::string Remarks{};
  std::string Date{};     // "15-12-2026 03-04-05 PM", as the caller wrote it
  std::string Tag{};      // "P2": the plant
  model::Number Batch{};  // batch weight, kg
  model::Number Bag{};    // bag weight, kg
  std::string Profile{};
  std::string PriceList{};
  std::vector<AnIng> Ings{};
  std::vector<AnNut> Nuts{};
  double FOH = 0;          // overheads per bag with output GST
  model::Number Market{};  // selling rate per bag
  double PQF = 0;          // pellet quality factor
  double PCF = 0;          // press capacity factor
  // The rates do not make a whole batch; set by the writer's caller.
  bool Incomplete = false;

  // Set by reading only.
  bool Extra = false;  // rows below the form were found and accepted
  double Cost = 0;     // the total cost per bag the file holds
};

inline constexpr int kAnIngRows = 30;  // ingredients the form shows
inline constexpr int kAnNutRows = 30;  // nutrients the form shows

// "Name»Remarks»Date»Tag.xlsx", as for saved rations.
std::string FileName(const Analysis& a);

// The status of the pellet quality factor: "Poor" below 4.5, "Marg." up to
// 4.7, else "Satisf"; of the press capacity factor: "Low" below 5, else
// "Satisf".
std::string pqfStatus(double value);
std::string pcfStatus(double value);

// The status, nine blanks, the value rounded half away from zero to two
// decimals and written with exactly two (never "-0.00"), and one blank.
std::string qualityText(std::string_view status, double value);

// The cells of the analysis sheet: labels, the document's values and what is
// computed from them. A cost per bag is rate x bag x IR / 100, "#DIV/0!" only
// when the bag weight is 0; the total cost counts the costs that are numbers.
// Rows 44 onwards appear only for more than 30 ingredients or nutrients. An
// Incomplete analysis says so in B38 ("Total, incomplete mix"), and its cost
// per batch (H4) and savings (I41) read "Incomplete mix" instead of figures
// that would stand for a whole batch.
xlsx::form::Sheet Cells(const Analysis& a);

// The bytes of the analysis workbook, with the currency symbol in the amount
// formats.
[[nodiscard]] Result<std::string> BuildAnalysis(const Analysis& a, std::string_view currency);

// Builds the workbook and puts it at path whole, replacing a file that is
// there; on failure the file at path is untouched.
[[nodiscard]] Status WriteAnalysis(const std::string& path, const Analysis& a, std::string_view currency);

// Rewrites the saved analysis at path with the document, keeping the cells of
// rows 1 to 43 (columns A to M) that the document does not own: the tag in
// F1, the name text in F4, profile and price list in L1 and L2, rows 42 and 43
// and whatever else a spreadsheet program put there. The document owns B1 to
// B4, F3, H1 to H4 and rows 8 to 41; rows 44 onwards are its own. The same
// refusals as ReadAnalysis; the file is untouched on any failure.
[[nodiscard]] Status UpdateAnalysis(const std::string& path, const Analysis& a, std::string_view currency);

// The saved analysis at path. A file that is not a workbook, or a sheet that
// is not a saved analysis, gives the message error kNotCompatible; a workbook
// without an "Analysis" sheet gives kSelectCompatible.
[[nodiscard]] Result<Analysis> ReadAnalysis(const std::string& path);

// The saved analysis an "Analysis" sheet holds, or kNotCompatible when E1
// does not hold the analysis marker.
[[nodiscard]] Result<Analysis> AnalysisFromSheet(const xlsx::Sheet& s);

// "an" and the check value of the form rows: as for rations, over the first
// 30 ingredients (code and IR) and the first 30 nutrients (code).
std::string signature(const Analysis& a);

}  // namespace zarn::store

#endif  // ZARN_STORE_ANALYSIS_DOC_H_
