#include "lp/testing/glpk_solve.h"

#include <glpk.h>

#include <cmath>
#include <limits>

namespace zarn::lp::testing {
namespace {

int boundType(double lo, double hi) {
  const bool hasLo = std::isfinite(lo), hasHi = std::isfinite(hi);
  if (hasLo && hasHi) return lo == hi ? GLP_FX : GLP_DB;
  if (hasLo) return GLP_LO;
  if (hasHi) return GLP_UP;
  return GLP_FR;
}

}  // namespace

GlpkAnswer SolveWithGlpk(const Problem& p, bool ranges) {
  const int m = static_cast<int>(p.A.size()), n = static_cast<int>(p.C.size());
  glp_prob* lp = glp_create_prob();
  glp_set_obj_dir(lp, GLP_MIN);
  if (m > 0) glp_add_rows(lp, m);
  if (n > 0) glp_add_cols(lp, n);
  for (int i = 0; i < m; ++i) {
    glp_set_row_bnds(lp, i + 1, boundType(p.RowLo[i], p.RowHi[i]), std::isfinite(p.RowLo[i]) ? p.RowLo[i] : 0,
                     std::isfinite(p.RowHi[i]) ? p.RowHi[i] : 0);
  }
  for (int j = 0; j < n; ++j) {
    glp_set_obj_coef(lp, j + 1, p.C[j]);
    glp_set_col_bnds(lp, j + 1, boundType(p.LB[j], p.UB[j]), std::isfinite(p.LB[j]) ? p.LB[j] : 0,
                     std::isfinite(p.UB[j]) ? p.UB[j] : 0);
  }
  std::vector<int> ia{0}, ja{0};
  std::vector<double> ar{0};
  for (int i = 0; i < m; ++i) {
    for (int j = 0; j < n; ++j) {
      if (p.A[i][j] == 0) continue;
      ia.push_back(i + 1);
      ja.push_back(j + 1);
      ar.push_back(p.A[i][j]);
    }
  }
  glp_load_matrix(lp, static_cast<int>(ar.size()) - 1, ia.data(), ja.data(), ar.data());
  glp_smcp parm;
  glp_init_smcp(&parm);
  parm.msg_lev = GLP_MSG_OFF;
  GlpkAnswer a;
  const int rc = glp_simplex(lp, &parm);
  const int st = rc == 0 ? glp_get_status(lp) : -1;
  a.Status = st == GLP_OPT                          ? Status::kOptimal
             : st == GLP_NOFEAS || st == GLP_INFEAS ? Status::kInfeasible
             : st == GLP_UNBND                      ? Status::kUnbounded
                                                    : Status::kIterationLimit;
  a.Obj = glp_get_obj_val(lp);
  a.Iterations = glp_get_it_cnt(lp);
  a.X.resize(n);
  for (int j = 0; j < n; ++j) a.X[j] = glp_get_col_prim(lp, j + 1);
  if (ranges && a.Status == Status::kOptimal) {
    if (!glp_bf_exists(lp)) glp_factorize(lp);
    for (int i = 0; i < m; ++i) {
      a.RowDual.push_back(glp_get_row_dual(lp, i + 1));
      a.RowStat.push_back(glp_get_row_stat(lp, i + 1));
    }
    for (int j = 0; j < n; ++j) {
      a.ColDual.push_back(glp_get_col_dual(lp, j + 1));
      a.ColStat.push_back(glp_get_col_stat(lp, j + 1));
      // glp_analyze_coef takes basic columns only; a non-basic column keeps
      // its place until its reduced cost is used up on the side it may move.
      const double c = p.C[j], d = a.ColDual.back(), big = std::numeric_limits<double>::max();
      double lo = -big, hi = big;
      if (a.ColStat.back() == GLP_BS) {
        double value = 0;
        int var = 0;
        glp_analyze_coef(lp, m + j + 1, &lo, &var, &value, &hi, &var, &value);
      } else if (a.ColStat.back() == GLP_NL) {
        lo = c - d;
      } else if (a.ColStat.back() == GLP_NU) {
        hi = c - d;
      }
      a.CoefLo.push_back(lo);
      a.CoefHi.push_back(hi);
    }
  }
  glp_delete_prob(lp);
  return a;
}

}  // namespace zarn::lp::testing
