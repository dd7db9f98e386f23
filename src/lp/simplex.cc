#include "lp/simplex.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <string>

#include "lp/solver_state.h"

namespace zarn::lp {

namespace internal {

void Column(const SolverState& s, int j, double* out) {
  const int m = s.M;
  if (j < s.N) {
    std::copy_n(s.ACol.data() + static_cast<size_t>(j) * m, m, out);
    return;
  }
  std::fill_n(out, m, 0.0);
  if (j < s.N + m) {
    out[j - s.N] = -1;
  } else {
    const int k = j - s.N - m;
    out[s.ArtRow[k]] = s.ArtH[k];
  }
}

namespace {

// out[r] = row r of the inverse · v, summed in index order over the entries
// listed in nz (the others are zero and add nothing). Four rows at a time so
// that four independent sums are in flight.
void invTimes(const SolverState& s, const double* v, const int* nz, int nnz, double* out) {
  const int m = s.M;
  const double* inv = s.Inv.data();
  int r = 0;
  for (; r + 4 <= m; r += 4) {
    const double* i0 = inv + static_cast<size_t>(r) * m;
    const double* i1 = i0 + m;
    const double* i2 = i1 + m;
    const double* i3 = i2 + m;
    double a0 = 0, a1 = 0, a2 = 0, a3 = 0;
    for (int t = 0; t < nnz; ++t) {
      const int k = nz[t];
      const double x = v[k];
      a0 += i0[k] * x;
      a1 += i1[k] * x;
      a2 += i2[k] * x;
      a3 += i3[k] * x;
    }
    out[r] = a0;
    out[r + 1] = a1;
    out[r + 2] = a2;
    out[r + 3] = a3;
  }
  for (; r < m; ++r) {
    const double* ir = inv + static_cast<size_t>(r) * m;
    double a = 0;
    for (int t = 0; t < nnz; ++t) a += ir[nz[t]] * v[nz[t]];
    out[r] = a;
  }
}

}  // namespace

void Ftran(SolverState& s, int j, double* alpha) {
  const int m = s.M;
  if (j >= s.N) {
    // A unit column: the product is one column of the inverse, scaled by ±1,
    // which is exact.
    int row;
    double h;
    if (j < s.N + m) {
      row = j - s.N;
      h = -1;
    } else {
      row = s.ArtRow[j - s.N - m];
      h = s.ArtH[j - s.N - m];
    }
    for (int r = 0; r < m; ++r) alpha[r] = s.Inv[static_cast<size_t>(r) * m + row] * h;
    return;
  }
  const double* col = s.ACol.data() + static_cast<size_t>(j) * m;
  int nnz = 0;
  for (int k = 0; k < m; ++k) {
    if (col[k] != 0) s.Nz[nnz++] = k;
  }
  invTimes(s, col, s.Nz.data(), nnz, alpha);
}

void Duals(const SolverState& s, const double* cost, double* y) {
  const int m = s.M;
  std::fill_n(y, m, 0.0);
  for (int r = 0; r < m; ++r) {
    const double c = cost[s.Head[r]];
    if (c == 0) continue;
    const double* row = s.Inv.data() + static_cast<size_t>(r) * m;
    for (int k = 0; k < m; ++k) y[k] += c * row[k];
  }
}

void ReducedCosts(SolverState& s, const double* cost, const double* y, double* d) {
  const int m = s.M, n = s.N;
  // y·column j for all structural columns at once, row by row, so that each
  // sum still runs over the rows in order while the loop over columns is
  // straight vector arithmetic. Rows with a zero dual add nothing.
  std::fill_n(d, n, 0.0);
  for (int i = 0; i < m; ++i) {
    const double yi = y[i];
    if (yi == 0) continue;
    const double* row = s.ARow.data() + static_cast<size_t>(i) * n;
    for (int j = 0; j < n; ++j) d[j] += yi * row[j];
  }
  for (int j = 0; j < n; ++j) d[j] = cost[j] - d[j];
  for (int i = 0; i < m; ++i) d[n + i] = cost[n + i] - -y[i];
  for (int k = 0; k + n + m < s.Total; ++k) {
    d[n + m + k] = cost[n + m + k] - s.ArtH[k] * y[s.ArtRow[k]];
  }
}

}  // namespace internal

namespace {

using internal::SolverState;

constexpr int kReinvertEvery = 60;
constexpr int kDegenerateBeforeBland = 50;
constexpr double kBlandPivotRatio = 0.01;

std::string indexText(const char* name, size_t i) {
  return std::string(name) + "[" + std::to_string(i) + "]";
}

// Refuses values the arithmetic cannot work with: NaN anywhere, and an
// infinite cost or coefficient (bounds may be infinite: that is an open side).
::zarn::Status checkValues(const Problem& p) {
  auto bad = [](const std::string& where, double v, bool allowInf) -> ::zarn::Status {
    if (std::isnan(v)) return Unexpected(Fail("lp: " + where + " is not a number"));
    if (!allowInf && std::isinf(v)) return Unexpected(Fail("lp: " + where + " is infinite"));
    return {};
  };
  for (size_t j = 0; j < p.C.size(); ++j) {
    if (auto st = bad(indexText("C", j), p.C[j], false); !st) return st;
    if (auto st = bad(indexText("LB", j), p.LB[j], true); !st) return st;
    if (auto st = bad(indexText("UB", j), p.UB[j], true); !st) return st;
  }
  for (size_t i = 0; i < p.A.size(); ++i) {
    if (auto st = bad(indexText("RowLo", i), p.RowLo[i], true); !st) return st;
    if (auto st = bad(indexText("RowHi", i), p.RowHi[i], true); !st) return st;
    for (size_t j = 0; j < p.A[i].size(); ++j) {
      if (std::isnan(p.A[i][j]) || std::isinf(p.A[i][j])) {
        auto st = bad("A[" + std::to_string(i) + "][" + std::to_string(j) + "]", p.A[i][j], false);
        if (!st) return st;
      }
    }
  }
  return {};
}

Result crossedResult(size_t n, size_t m) {
  Result r;
  r.Status = Status::kInfeasible;
  r.X.assign(n, 0.0);
  r.RowAct.assign(m, 0.0);
  r.RowViolation.assign(m, 0.0);
  return r;
}

void setUp(SolverState& s, const Problem& p) {
  const int m = static_cast<int>(p.A.size());
  const int n = static_cast<int>(p.C.size());
  s.M = m;
  s.N = n;
  s.ARow.resize(static_cast<size_t>(m) * n);
  s.ACol.resize(static_cast<size_t>(m) * n);
  for (int i = 0; i < m; ++i) {
    for (int j = 0; j < n; ++j) {
      s.ARow[static_cast<size_t>(i) * n + j] = p.A[i][j];
      s.ACol[static_cast<size_t>(j) * m + i] = p.A[i][j];
    }
  }
  s.Cost.assign(p.C.begin(), p.C.end());
  s.Lo.assign(p.LB.begin(), p.LB.end());
  s.Hi.assign(p.UB.begin(), p.UB.end());
  s.Val.resize(n);
  for (int j = 0; j < n; ++j) {
    s.Val[j] = std::isfinite(p.LB[j]) ? p.LB[j] : std::isfinite(p.UB[j]) ? p.UB[j] : 0.0;
  }
  s.Cost.resize(n + m, 0.0);
  s.Lo.insert(s.Lo.end(), p.RowLo.begin(), p.RowLo.end());
  s.Hi.insert(s.Hi.end(), p.RowHi.begin(), p.RowHi.end());
  s.Val.resize(n + m, 0.0);
  s.Head.assign(m, -1);
  s.Inv.assign(static_cast<size_t>(m) * m, 0.0);

  std::vector<double> artVal;
  for (int i = 0; i < m; ++i) {
    const double* row = s.ARow.data() + static_cast<size_t>(i) * n;
    double act = 0;
    for (int j = 0; j < n; ++j) act += row[j] * s.Val[j];
    if (p.RowLo[i] - 1e-9 <= act && act <= p.RowHi[i] + 1e-9) {
      s.Head[i] = n + i;
      s.Val[n + i] = act;
      s.Inv[static_cast<size_t>(i) * m + i] = -1;
      continue;
    }
    const double f = act > p.RowHi[i] ? p.RowHi[i] : p.RowLo[i];
    const double h = f - act < 0 ? -1.0 : 1.0;
    s.Val[n + i] = f;
    s.ArtRow.push_back(i);
    s.ArtH.push_back(h);
    artVal.push_back(std::abs(f - act));
    s.Head[i] = n + m + static_cast<int>(s.ArtRow.size()) - 1;
    s.Inv[static_cast<size_t>(i) * m + i] = 1 / h;
  }
  const int nart = static_cast<int>(s.ArtRow.size());
  s.Total = n + m + nart;
  s.Cost.resize(s.Total, 0.0);
  s.Lo.resize(s.Total, 0.0);
  s.Hi.resize(s.Total, kInf);
  s.Val.insert(s.Val.end(), artVal.begin(), artVal.end());
  s.Pos.assign(s.Total, -1);
  for (int i = 0; i < m; ++i) s.Pos[s.Head[i]] = i;

  s.Y.resize(m);
  s.Dot.resize(s.Total);
  s.Alpha.resize(m);
  s.RowAlpha.resize(s.Total);
  s.Col.resize(m);
  s.Nz.resize(m);
  s.Work.resize(static_cast<size_t>(m) * 2 * m);
}

void pivot(SolverState& s, int r, int q, const double* alpha) {
  const int m = s.M;
  double* inv = s.Inv.data();
  double* pr = inv + static_cast<size_t>(r) * m;
  const double piv = alpha[r];
  for (int k = 0; k < m; ++k) pr[k] /= piv;
  for (int i = 0; i < m; ++i) {
    const double a = alpha[i];
    if (i == r || a == 0) continue;
    double* pi = inv + static_cast<size_t>(i) * m;
    for (int k = 0; k < m; ++k) pi[k] -= a * pr[k];
  }
  s.Pos[s.Head[r]] = -1;
  s.Head[r] = q;
  s.Pos[q] = r;
  ++s.Pivots;
}

// Rebuilds the inverse from the basic columns by Gauss-Jordan elimination with
// partial pivoting, then the basic values from the non-basic ones. A singular
// basis leaves the old inverse and values in place.
void reinvert(SolverState& s) {
  const int m = s.M, w = 2 * m;
  double* W = s.Work.data();
  std::fill(s.Work.begin(), s.Work.end(), 0.0);
  for (int j = 0; j < m; ++j) {
    internal::Column(s, s.Head[j], s.Col.data());
    for (int i = 0; i < m; ++i) W[static_cast<size_t>(i) * w + j] = s.Col[i];
    W[static_cast<size_t>(j) * w + m + j] = 1;
  }
  for (int i = 0; i < m; ++i) {
    int p = i;
    double best = std::abs(W[static_cast<size_t>(i) * w + i]);
    for (int k = i + 1; k < m; ++k) {
      const double v = std::abs(W[static_cast<size_t>(k) * w + i]);
      if (v > best) {
        best = v;
        p = k;
      }
    }
    if (best < 1e-14) {
      s.Pivots = 0;
      return;
    }
    double* wi = W + static_cast<size_t>(i) * w;
    if (p != i) std::swap_ranges(wi, wi + w, W + static_cast<size_t>(p) * w);
    // Columns left of i are already zero in this row, so the work starts at i.
    const double piv = wi[i];
    for (int c = i; c < w; ++c) wi[c] /= piv;
    for (int k = 0; k < m; ++k) {
      if (k == i) continue;
      double* wk = W + static_cast<size_t>(k) * w;
      const double f = wk[i];
      if (f == 0) continue;
      for (int c = i; c < w; ++c) wk[c] -= f * wi[c];
    }
  }
  for (int i = 0; i < m; ++i) {
    std::copy_n(W + static_cast<size_t>(i) * w + m, m, s.Inv.data() + static_cast<size_t>(i) * m);
  }

  // Right-hand side: minus the sum of column times value over the non-basic
  // columns, accumulated in column order.
  double* rhs = s.Col.data();
  std::fill_n(rhs, m, 0.0);
  for (int j = 0; j < s.N; ++j) {
    const double v = s.Val[j];
    if (s.Pos[j] >= 0 || v == 0) continue;
    const double* col = s.ACol.data() + static_cast<size_t>(j) * m;
    for (int i = 0; i < m; ++i) rhs[i] -= col[i] * v;
  }
  for (int i = 0; i < m; ++i) {
    const double v = s.Val[s.N + i];
    if (s.Pos[s.N + i] < 0 && v != 0) rhs[i] -= -1.0 * v;
  }
  for (int k = 0; k + s.N + m < s.Total; ++k) {
    const int j = s.N + m + k;
    if (s.Pos[j] < 0 && s.Val[j] != 0) rhs[s.ArtRow[k]] -= s.ArtH[k] * s.Val[j];
  }
  for (int k = 0; k < m; ++k) s.Nz[k] = k;
  internal::invTimes(s, rhs, s.Nz.data(), m, s.Alpha.data());
  for (int r = 0; r < m; ++r) s.Val[s.Head[r]] = s.Alpha[r];
  s.Pivots = 0;
  s.Fresh = true;
}

// One simplex run with the given cost vector, until no column improves, an
// unbounded direction appears or the iteration limit is reached.
Status run(SolverState& s, const double* cost) {
  const int m = s.M;
  int degenerate = 0;
  double* y = s.Y.data();
  double* d = s.Dot.data();
  double* alpha = s.Alpha.data();
  while (s.Iterations < kIterationLimit) {
    if (s.Pivots >= kReinvertEvery) reinvert(s);
    internal::Duals(s, cost, y);
    internal::ReducedCosts(s, cost, y, d);

    // Pricing: largest |d| (first on ties), or the first eligible column in
    // Bland mode.
    const bool bland = degenerate > kDegenerateBeforeBland;
    int q = -1;
    double dir = 0, best = 0;
    for (int j = 0; j < s.Total; ++j) {
      if (s.Pos[j] >= 0) continue;
      const double lo = s.Lo[j], hi = s.Hi[j];
      if (lo == hi) continue;
      const double dj = d[j];
      const bool free = std::isinf(lo) && std::isinf(hi);
      double dirj = 0;
      if (dj < -1e-9 && (free || s.Val[j] < hi - 1e-9)) {
        dirj = 1;
      } else if (dj > 1e-9 && (free || s.Val[j] > lo + 1e-9)) {
        dirj = -1;
      } else {
        continue;
      }
      if (bland) {
        q = j;
        dir = dirj;
        break;
      }
      if (q < 0 || std::abs(dj) > best) {
        q = j;
        dir = dirj;
        best = std::abs(dj);
      }
    }
    if (q < 0) {
      // Judge optimality on a fresh inverse: the updated one may have
      // drifted enough to hide an improving column.
      if (s.Pivots > 0) {
        reinvert(s);
        continue;
      }
      return Status::kOptimal;
    }

    internal::Ftran(s, q, alpha);

    // Ratio test; a row only tying with the bound-flip distance leaves the
    // flip in place.
    double theta = std::isinf(s.Lo[q]) || std::isinf(s.Hi[q]) ? kInf : s.Hi[q] - s.Lo[q];
    int leave = -1;
    double leaveU = 0;
    for (int r = 0; r < m; ++r) {
      const double u = -dir * alpha[r];
      if (std::abs(u) < 1e-11) continue;
      const int b = s.Head[r];
      double lim;
      if (u < 0) {
        if (std::isinf(s.Lo[b])) continue;
        lim = (s.Val[b] - s.Lo[b]) / -u;
      } else {
        if (std::isinf(s.Hi[b])) continue;
        lim = (s.Hi[b] - s.Val[b]) / u;
      }
      if (lim < 0) lim = 0;
      bool take = lim < theta - 1e-12;
      if (!take && leave >= 0 && lim <= theta + 1e-12) {
const double ar = std::abs(alpha[r]), al = std::abs(alpha[leave]);
        if (bland) {
          // Smaller column index first, but never for a pivot a hundred times
          // smaller than the other: on degenerate vertices the plain rule
          // walks into nearly singular bases from which the inverse does
          // not recover.
          take = (b < s.Head[leave] && ar >= kBlandPivotRatio * al) || al < kBlandPivotRatio * ar;
        } else {
          take = ar > al;
        }
      }
      if (take) {
        leave = r;
        theta = lim;
        leaveU = u;
      }
    }
    if (std::isinf(theta)) return Status::kUnbounded;

    const double step = theta * dir;
    s.Val[q] += step;
    for (int r = 0; r < m; ++r) {
      if (alpha[r] != 0) s.Val[s.Head[r]] -= step * alpha[r];
    }
    if (leave < 0) {
      s.Val[q] = dir > 0 ? s.Hi[q] : s.Lo[q];
    } else {
      const int b = s.Head[leave];
      s.Val[b] = leaveU > 0 ? s.Hi[b] : s.Lo[b];
      pivot(s, leave, q, alpha);
    }
    s.Fresh = false;
    ++s.Iterations;
    degenerate = theta <= 1e-12 ? degenerate + 1 : 0;

  }
  return Status::kIterationLimit;
}

// How far a basic value may lie beyond its bound before the final check
// counts it as out of bounds: a little more than the drift of the updates.
double outside(double bound) { return 1e-9 * std::max(1.0, std::abs(bound)); }

// The row position whose basic column lies furthest outside its bounds, or
// -1 when every basic value is within them; *bound gets the bound it misses.
int worstBasic(const SolverState& s, double* bound) {
  int worst = -1;
  double most = 0;
  for (int r = 0; r < s.M; ++r) {
    const int b = s.Head[r];
    const double v = s.Val[b], lo = s.Lo[b], hi = s.Hi[b];
    double miss, f;
    if (v < lo - outside(lo)) {
      miss = lo - v;
      f = lo;
    } else if (v > hi + outside(hi)) {
      miss = v - hi;
      f = hi;
    } else {
      continue;
    }
    if (miss > most) {
      most = miss;
      worst = r;
      *bound = f;
    }
  }
  return worst;
}

// One dual simplex step: the basic column of row position r leaves at the
// bound f it misses, and the column entering is the one whose reduced cost
// reaches zero first, so that every reduced cost keeps its sign. False when
// no column can move the basic column toward f.
bool dualStep(SolverState& s, const double* cost, int r, double f) {
  const int m = s.M;
  double* y = s.Y.data();
  double* d = s.Dot.data();
  double* a = s.RowAlpha.data();
  internal::Duals(s, cost, y);
  internal::ReducedCosts(s, cost, y, d);
  const double* rho = s.Inv.data() + static_cast<size_t>(r) * m;
  const int b = s.Head[r];
  const double need = f > s.Val[b] ? 1.0 : -1.0;  // the way b must move

  // Row r of the inverse times every column that may move in the way that
  // carries b toward f; 0 for the others.
  double biggest = 0;
  for (int j = 0; j < s.Total; ++j) {
    a[j] = 0;
    if (s.Pos[j] >= 0 || s.Lo[j] == s.Hi[j]) continue;
    double v;
    if (j < s.N) {
      const double* col = s.ACol.data() + static_cast<size_t>(j) * m;
      v = 0;
      for (int k = 0; k < m; ++k) v += rho[k] * col[k];
    } else {
      internal::Column(s, j, s.Col.data());
      const int row = j < s.N + m ? j - s.N : s.ArtRow[j - s.N - m];
      v = rho[row] * s.Col[row];
    }
    // b changes by -v per unit increase of column j.
    const bool up = -v * need > 0;
    const bool free = std::isinf(s.Lo[j]) && std::isinf(s.Hi[j]);
    if (v == 0 || !(free || (up ? s.Val[j] < s.Hi[j] - 1e-9 : s.Val[j] > s.Lo[j] + 1e-9))) continue;
    a[j] = v;
    biggest = std::max(biggest, std::abs(v));
  }
  // The smallest ratio of reduced cost to pivot among pivots not tiny beside
  // the largest; on ties the larger pivot.
  int q = -1;
  double best = kInf;
  for (int j = 0; j < s.Total; ++j) {
    const double v = std::abs(a[j]);
    if (v == 0 || v < 1e-7 * biggest) continue;
    const bool up = -a[j] * need > 0;
    const double ratio = std::max(0.0, up ? d[j] : -d[j]) / v;
    if (ratio < best - 1e-12 || (ratio <= best + 1e-12 && v > std::abs(a[q]))) {
      q = j;
      best = ratio;
    }
  }
  if (q < 0) return false;

  double* alpha = s.Alpha.data();
  internal::Ftran(s, q, alpha);
  const double step = (s.Val[b] - f) / alpha[r];
  s.Val[q] += step;
  for (int l = 0; l < m; ++l) {
    if (alpha[l] != 0) s.Val[s.Head[l]] -= step * alpha[l];
  }
  s.Val[b] = f;
  pivot(s, r, q, alpha);
  s.Fresh = false;
  ++s.Iterations;
  return true;
}

constexpr int kSettleRounds = 8;

// A run whose "optimal" end is checked on the fresh inverse it ends with:
// reduced costs are already priced there, and a basic value that drifted
// outside its bounds is brought back by dual steps, after which the run
// goes on.
Status settle(SolverState& s, const double* cost) {
  for (int round = 0;; ++round) {
    const Status st = run(s, cost);
    if (st != Status::kOptimal || round == kSettleRounds) return st;
    double f = 0;
    int r = worstBasic(s, &f);
    bool moved = false;
    for (int step = 0; r >= 0 && step < s.M && s.Iterations < kIterationLimit; ++step) {
      if (!dualStep(s, cost, r, f)) break;
      moved = true;
      r = worstBasic(s, &f);
    }
    if (!moved) return st;
  }
}

Result assemble(SolverState& s, const Problem& p, Status status) {
  // Reinverting a basis that was just reinverted, with no move since, gives
  // the same inverse and values again; skip the work.
  if (!s.Fresh) reinvert(s);
  const int m = s.M, n = s.N;
  Result r;
  r.Status = status;
  r.X.resize(n);
  for (int j = 0; j < n; ++j) r.X[j] = std::abs(s.Val[j]) < 1e-12 ? 0.0 : s.Val[j];
  double obj = 0;
  for (int j = 0; j < n; ++j) obj += r.X[j] * p.C[j];
  r.Obj = obj;
  r.RowAct.resize(m);
  for (int i = 0; i < m; ++i) {
    const double* row = s.ARow.data() + static_cast<size_t>(i) * n;
    double act = 0;
    for (int j = 0; j < n; ++j) act += row[j] * r.X[j];
    r.RowAct[i] = act;
  }
  r.Iterations = s.Iterations;
  if (status == Status::kInfeasible) {
    r.RowViolation.resize(m);
    for (int i = 0; i < m; ++i) {
      const double a = r.RowAct[i];
      r.RowViolation[i] = a < p.RowLo[i] - 1e-7   ? p.RowLo[i] - a
                          : a > p.RowHi[i] + 1e-7 ? a - p.RowHi[i]
                                                  : 0.0;
    }
  } else if (status == Status::kOptimal) {
    internal::FillRanging(s, p, r);
  }
  return r;
}

}  // namespace

std::string_view String(Status s) {
  switch (s) {
    case Status::kOptimal:
      return "optimal";
    case Status::kInfeasible:
      return "infeasible";
    case Status::kUnbounded:
      return "unbounded";
    case Status::kIterationLimit:
      return "iteration limit";
  }
  assert(false && "lp::Status out of range");
  return "";
}

::zarn::Result<Result> Solve(const Problem& p) {
  const size_t m = p.A.size(), n = p.C.size();
  if (p.RowLo.size() != m || p.RowHi.size() != m || p.LB.size() != n || p.UB.size() != n) {
    return Unexpected(Fail("lp: inconsistent sizes"));
  }
  for (const auto& row : p.A) {
    if (row.size() != n) return Unexpected(Fail("lp: row size"));
  }
  if (auto st = checkValues(p); !st) return Unexpected(st.error());

  // A lower bound of +inf or an upper bound of -inf admits no value at all,
  // so it counts as crossing too.
  for (size_t j = 0; j < n; ++j) {
    if (p.LB[j] > p.UB[j] + 1e-9 || p.LB[j] == kInf || p.UB[j] == -kInf) return crossedResult(n, m);
  }
  bool crossed = false;
  for (size_t i = 0; i < m; ++i) {
    if (p.RowLo[i] > p.RowHi[i] + 1e-9 || p.RowLo[i] == kInf || p.RowHi[i] == -kInf) crossed = true;
  }
  if (crossed) {
    Result r = crossedResult(n, m);
    for (size_t i = 0; i < m; ++i) {
      if (p.RowLo[i] > p.RowHi[i]) r.RowViolation[i] = p.RowLo[i] - p.RowHi[i];
      if (std::isnan(r.RowViolation[i]) || p.RowLo[i] == kInf || p.RowHi[i] == -kInf) {
        r.RowViolation[i] = kInf;
      }
    }
    return r;
  }

  SolverState s;
  setUp(s, p);
  const int n1 = static_cast<int>(n) + static_cast<int>(m);
  if (s.Total > n1) {
    std::vector<double> phase1(s.Total, 0.0);
    std::fill(phase1.begin() + n1, phase1.end(), 1.0);
    const Status st = settle(s, phase1.data());
    if (st == Status::kIterationLimit) return assemble(s, p, st);
    double left = 0, scale = 1;
    for (int j = n1; j < s.Total; ++j) left += s.Val[j];
    for (size_t j = 0; j < n; ++j) {
      if (std::isfinite(s.Val[j])) scale = std::max(scale, std::abs(s.Val[j]));
    }
    if (left > 1e-7 * scale) return assemble(s, p, Status::kInfeasible);
    for (int j = n1; j < s.Total; ++j) {
      s.Hi[j] = 0;
      s.Val[j] = 0;
    }
    s.Fresh = false;
  }
  return assemble(s, p, settle(s, s.Cost.data()));
}

}  // namespace zarn::lp
