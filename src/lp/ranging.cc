#include "lp/ranging.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "lp/solver_state.h"
#include "lp/tolerances.h"

namespace zarn::lp {

namespace internal {
namespace {

Bound position(const SolverState& s, int j) {
  if (s.Pos[j] >= 0) return Bound::kBasic;
  if (s.Lo[j] == s.Hi[j]) return Bound::kFixed;
  if (s.Val[j] >= s.Hi[j] - kPrimalFeasibilityTolerance && s.Val[j] > s.Lo[j] + kPrimalFeasibilityTolerance) {
    return Bound::kUpper;
  }
  return Bound::kLower;
}

double cleaned(double d) { return std::abs(d) < kReportedDualTolerance ? 0.0 : d; }

enum Sit : unsigned char { kFree, kLower, kUpper };

// Cost ranges of the basic structural columns: how far each cost may move
// before some non-basic candidate's reduced cost changes sign.
void basicCostRanges(SolverState& s, const Problem& p, const double* d, Result& r) {
  const int m = s.M, n = s.N;
  // Only the row positions of basic structural columns are read.
  int* rows = s.Idx.data();
  int nr = 0;
  for (int l = 0; l < m; ++l) {
    if (s.Head[l] < n) rows[nr++] = l;
  }
  if (nr == 0) return;
  std::vector<int>& cand = s.Cand;
  cand.clear();
  for (int j = 0; j < n + m; ++j) {
    if (s.Pos[j] >= 0) continue;
    if (j >= n) {
      const size_t i = static_cast<size_t>(j - n);
      const bool split = i < p.Split.size() && p.Split[i];
      if (s.Lo[j] == s.Hi[j] && !split) continue;
    }
    cand.push_back(j);
  }
  const int nc = static_cast<int>(cand.size());
  s.Sit.resize(nc);
  s.Dk.resize(nc);
  // alpha of every candidate in the rows read, stored by row so that one
  // basic column's scan reads contiguous memory.
  s.CandAlpha.resize(static_cast<size_t>(nr) * nc);
  double* alpha = s.CandAlpha.data();
  for (int c = 0; c < nc; ++c) {
    const int k = cand[c];
    Ftran(s, k, s.Alpha.data());
    for (int t = 0; t < nr; ++t) alpha[static_cast<size_t>(t) * nc + c] = s.Alpha[rows[t]];
    const double lo = s.Lo[k], hi = s.Hi[k], v = s.Val[k];
    s.Dk[c] = d[k];
    if (lo == hi) {
      if (k < n) {
        s.Sit[c] = kLower;
        s.Dk[c] = std::abs(d[k]);
      } else {
        s.Sit[c] = d[k] < 0 ? kUpper : kLower;
      }
    } else if (std::isinf(lo) && std::isinf(hi)) {
      s.Sit[c] = kFree;
    } else if (v >= hi - kPrimalFeasibilityTolerance && !(v <= lo + kPrimalFeasibilityTolerance)) {
      s.Sit[c] = kUpper;
    } else {
      s.Sit[c] = kLower;
    }
  }
  for (int t = 0; t < nr; ++t) {
    const int j = s.Head[rows[t]];
    double inc = kInf, dec = kInf;
    const double* a = alpha + static_cast<size_t>(t) * nc;
    for (int c = 0; c < nc; ++c) {
      const double u = a[c];
      if (std::abs(u) < kZeroTolerance) continue;
      const double dc = s.Dk[c];
      switch (s.Sit[c]) {
        case kFree:
          inc = 0;
          dec = 0;
          break;
        case kUpper:
          if (u < 0) {
            inc = std::min(inc, std::max(0.0, -dc) / -u);
          } else {
            dec = std::min(dec, std::max(0.0, -dc) / u);
          }
          break;
        case kLower:
          if (u > 0) {
            inc = std::min(inc, std::max(0.0, dc) / u);
          } else {
            dec = std::min(dec, std::max(0.0, dc) / -u);
          }
          break;
      }
    }
    r.CostRange[j] = Range{inc, dec};
  }
}

// Bound range of a binding row i: how far its bound may move before a basic
// column reaches one of its bounds.
Range bindingRowRange(const SolverState& s, int i) {
  const int m = s.M;
  double inc = kInf, dec = kInf;
  const double* col = s.Inv.data() + static_cast<size_t>(i) * m;
  for (int l = 0; l < m; ++l) {
    const double a = col[l];
    if (std::abs(a) < kZeroTolerance) continue;
    const int b = s.Head[l];
    const double lo = s.Lo[b], hi = s.Hi[b], v = s.Val[b];
    if (a > 0) {
      if (std::isfinite(hi)) inc = std::min(inc, std::max(0.0, hi - v) / a);
      if (std::isfinite(lo)) dec = std::min(dec, std::max(0.0, v - lo) / a);
    } else {
      if (std::isfinite(lo)) inc = std::min(inc, std::max(0.0, v - lo) / -a);
      if (std::isfinite(hi)) dec = std::min(dec, std::max(0.0, hi - v) / -a);
    }
  }
  return Range{inc, dec};
}

}  // namespace

void FillRanging(SolverState& s, const Problem& p, Result& r) {
  const int m = s.M, n = s.N;
  Duals(s, s.Cost.data(), s.Y.data());
  ReducedCosts(s, s.Cost.data(), s.Y.data(), s.Dot.data());
  const double* d = s.Dot.data();

  r.ReducedCost.assign(n, 0.0);
  r.VarBound.resize(n);
  r.CostRange.assign(n, Range{});
  for (int j = 0; j < n; ++j) {
    const Bound b = position(s, j);
    r.VarBound[j] = b;
    if (b == Bound::kBasic) continue;
    r.ReducedCost[j] = cleaned(d[j]);
    switch (b) {
      case Bound::kLower:
        r.CostRange[j] = Range{kInf, std::max(0.0, d[j])};
        break;
      case Bound::kUpper:
        r.CostRange[j] = Range{std::max(0.0, -d[j]), kInf};
        break;
      default:
        r.CostRange[j] = Range{kInf, std::abs(d[j])};
        break;
    }
  }
  basicCostRanges(s, p, d, r);

  r.RowDual.assign(m, 0.0);
  r.RowBound.resize(m);
  r.RHSRange.assign(m, Range{});
  for (int i = 0; i < m; ++i) {
    const Bound b = position(s, n + i);
    r.RowBound[i] = b;
    if (b != Bound::kBasic) {
      r.RowDual[i] = cleaned(d[n + i]);
      r.RHSRange[i] = bindingRowRange(s, i);
      continue;
    }
    const double act = r.RowAct[i], lo = p.RowLo[i], hi = p.RowHi[i];
    if (std::isfinite(lo) && !std::isfinite(hi)) {
      r.RHSRange[i] = Range{std::max(0.0, act - lo), kInf};
    } else if (!std::isfinite(lo) && std::isfinite(hi)) {
      r.RHSRange[i] = Range{kInf, std::max(0.0, hi - act)};
    }
  }
}

}  // namespace internal

double Clamp(double v) {
  if (std::isinf(v) || v >= kUnlimited) return kUnlimited;
  if (v < 0) return 0;
  return v;
}

VarRow Var(const Result& r, const Problem& p, int i) {
  assert(i >= 0 && static_cast<size_t>(i) < p.C.size() && r.Status == Status::kOptimal);
  const Range& cr = r.CostRange[i];
  return VarRow{r.X[i], r.ReducedCost[i], p.C[i], Clamp(cr.Increase), Clamp(cr.Decrease)};
}

std::array<ConRow, 2> Sides(const Result& r, const Problem& p, int i) {
  assert(i >= 0 && static_cast<size_t>(i) < p.A.size() && r.Status == Status::kOptimal);
  const double s = r.RowAct[i], lo = p.RowLo[i], hi = p.RowHi[i], y = r.RowDual[i];
  const Bound b = r.RowBound[i];
  const Range& rr = r.RHSRange[i];
  ConRow max{s, 0, hi, kUnlimited, Clamp(hi - s)};
  ConRow min{s, 0, lo, Clamp(s - lo), kUnlimited};
  if (b == Bound::kUpper || (b == Bound::kFixed && y < 0)) {
    max.Shadow = y;
    max.Inc = Clamp(rr.Increase);
    max.Dec = Clamp(std::min(rr.Decrease, hi - lo));
  } else if (b == Bound::kLower || (b == Bound::kFixed && y > 0)) {
    min.Shadow = y;
    min.Inc = Clamp(std::min(rr.Increase, hi - lo));
    min.Dec = Clamp(rr.Decrease);
  }
  return {max, min};
}

}  // namespace zarn::lp
