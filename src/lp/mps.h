// Reader of linear programmes in MPS form, fixed or free.
//
// Sections: NAME, ROWS (N, E, L, G), COLUMNS, RHS, RANGES, BOUNDS (UP, LO,
// FX, FR, MI, PL, BV; LI and UI are read as LO and UP), ENDATA. The first N
// row is the objective; further N rows are dropped. Integer markers in
// COLUMNS are ignored. An RHS entry on the objective row is kept in
// ObjectiveRhs and not added to the objective.
#ifndef ZARN_LP_MPS_H_
#define ZARN_LP_MPS_H_

#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "lp/simplex.h"

namespace zarn::lp {

enum class MpsFormat {
  // Fields found by blanks. A missing RHS, RANGES or BOUNDS set name is
  // recognised by the number of fields, so most fixed files read too.
  kFree,
  // Fields in columns 2-3, 5-12, 15-22, 25-36, 40-47 and 50-61; names may
  // hold blanks.
  kFixed,
};

struct MpsModel {
  std::string Name;
  std::string ObjectiveName;
  std::vector<std::string> RowNames;  // constraint rows in file order
  std::vector<std::string> ColNames;
  double ObjectiveRhs = 0;
  ::zarn::lp::Problem Problem;  // Split is left empty
};

// Reads an MPS text. Errors are "mps: line N: <what is wrong>", e.g. an
// unknown row or column, a bad number or bound type, a duplicate name, or a
// missing objective row.
[[nodiscard]] ::zarn::Result<MpsModel> ParseMps(std::string_view text, MpsFormat format);

// Reads an MPS file given by its UTF-8 path; a file that cannot be read gives
// "mps: cannot read <path>".
[[nodiscard]] ::zarn::Result<MpsModel> ReadMpsFile(std::string_view path, MpsFormat format);

}  // namespace zarn::lp

#endif  // ZARN_LP_MPS_H_
