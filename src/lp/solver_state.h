// Internal to the lp module: the working state of one Solve call, shared by
// the simplex (simplex.cc) and the sensitivity figures (ranging.cc). Nothing
// outside src/lp includes this header.
#ifndef ZARN_LP_SOLVER_STATE_H_
#define ZARN_LP_SOLVER_STATE_H_

#include <vector>

#include "lp/simplex.h"

namespace zarn::lp::internal {

// Columns 0..n-1 are the structural columns, n+i is the activity column of
// row i (-1 in row i), columns from n+m on are artificial (H[k] in row
// ArtRow[k]). With the activity columns the system is homogeneous: the sum of
// column times value over all columns is zero, and a row's bounds are the
// bounds of its activity column.
struct SolverState {
  int M = 0;      // rows
  int N = 0;      // structural columns
  int Total = 0;  // N + M + artificial columns

  std::vector<double> ARow;  // structural columns, row-major M x N
  std::vector<double> ACol;  // the same, column-major N x M
  std::vector<int> ArtRow;
  std::vector<double> ArtH;

  std::vector<double> Cost;  // phase-2 cost of every column (0 beyond N)
  std::vector<double> Lo, Hi, Val;

  std::vector<int> Head;    // column basic in each row position
  std::vector<int> Pos;     // row position of each column, -1 when non-basic
  std::vector<double> Inv;  // basis inverse, row-major M x M

  int Pivots = 0;
  int Iterations = 0;
  bool Fresh = false;  // inverse and values rebuilt, nothing moved since

  // Scratch, sized once so that the iteration loop never allocates.
  std::vector<double> Y, Dot, Alpha, RowAlpha, Col, Work;
  std::vector<int> Nz;
};

// Writes column j as a dense vector of M entries into out.
void Column(const SolverState& s, int j, double* out);

// alpha = inverse times column j.
void Ftran(SolverState& s, int j, double* alpha);

// y = cost of the basic columns times the inverse.
void Duals(const SolverState& s, const double* cost, double* y);

// cost[j] - y·column j for every column; entries of basic columns are
// computed too and are meaningless.
void ReducedCosts(SolverState& s, const double* cost, const double* y, double* d);

// Fills the sensitivity fields of an optimal result from the final basis.
void FillRanging(SolverState& s, const Problem& p, Result& r);

}  // namespace zarn::lp::internal

#endif  // ZARN_LP_SOLVER_STATE_H_
