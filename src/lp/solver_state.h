// Internal to the lp module: the working state of one Solve call, shared by
// the simplex (simplex.cc), the basis arithmetic (basis.cc) and the
// sensitivity figures (ranging.cc). Nothing outside src/lp includes this
// header.
#ifndef ZARN_LP_SOLVER_STATE_H_
#define ZARN_LP_SOLVER_STATE_H_

#include <vector>

#include "lp/simplex.h"

namespace zarn::lp::internal {

// Columns 0..n-1 are the structural columns, n+i is the activity column of
// row i (-1 in row i), columns from n+m on are artificial (ArtH[k] in row
// ArtRow[k]). With the activity columns the system is homogeneous: the sum of
// column times value over all columns is zero, and a row's bounds are the
// bounds of its activity column.
//
// Solve keeps one state per thread and sets every field up afresh for each
// call, so that the vectors keep their memory but no value carries over.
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

  std::vector<int> Head;  // column basic in each row position
  std::vector<int> Pos;   // row position of each column, -1 when non-basic

  // Basis inverse, column-major: Inv[k * M + r] is row r, column k. Most of
  // its columns hold a single entry (the column of a row whose activity or
  // artificial column is basic), so each column keeps its count of non-zero
  // entries (InvNz) and, when that count is 1, the row of the entry (InvAt);
  // products skip the zeros this tells of.
  std::vector<double> Inv;
  std::vector<int> InvNz, InvAt;

  // Per column, 1 when pricing may move it up (Up) or down (Down), else 0:
  // both 0 for basic and fixed columns, both 1 for free ones. Kept up to
  // date inside a run.
  std::vector<double> Up, Down;

  int Pivots = 0;
  int Iterations = 0;
  bool Fresh = false;  // inverse and values rebuilt, nothing moved since

  // Scratch, sized at set-up so that the iterations never allocate.
  std::vector<double> Y, Dot, Alpha, RowAlpha, Col, Work, Phase1, Coef;
  std::vector<int> Nz, Idx;
  // Scratch of the cost ranges.
  std::vector<int> Cand;
  std::vector<unsigned char> Sit;
  std::vector<double> Dk, CandAlpha;
};

// Writes column j as a dense vector of M entries into out.
void Column(const SolverState& s, int j, double* out);

// alpha = inverse times column j.
void Ftran(SolverState& s, int j, double* alpha);

// y = cost of the basic columns times the inverse.
void Duals(SolverState& s, const double* cost, double* y);

// cost[j] - y·column j for every column; entries of basic columns are
// computed too and are meaningless.
void ReducedCosts(SolverState& s, const double* cost, const double* y, double* d);

// Makes column q basic in row position r; alpha is the inverse times q.
void Pivot(SolverState& s, int r, int q, const double* alpha);

// Rebuilds the inverse from the basic columns, then the basic values from
// the non-basic ones. A singular basis leaves the old inverse and values.
void Reinvert(SolverState& s);

// Fills the sensitivity fields of an optimal result from the final basis.
void FillRanging(SolverState& s, const Problem& p, Result& r);

}  // namespace zarn::lp::internal

#endif  // ZARN_LP_SOLVER_STATE_H_
