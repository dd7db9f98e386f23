/*
 * Takes one unmet nutrient of a formulation the solver calls infeasible and tests single changes
 * that could bring it to its limit. Run solves the unchanged problem, stops early on a conflict or
 * a feasible answer, then settles the direction and builds a list of contexts, from the full
 * problem to versions with more rows set aside. Those members must be filled before changeLimit
 * and add run, because both walk the contexts in order and take their verdict from the first one
 * that solves. The rounding and ranking helpers turn raw solver numbers into limits and short
 * lists for the user.
 */
#include "formula/solutions.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "formula/internal.h"
#include "formula/leastcost.h"
#include "model/prices.h"
#include "model/text.h"

namespace zarn::formula {

// The 1e-7 pushes a value already on the grid to the next step, so the new limit lies strictly
// above what the solver needed: 25 gives ceil(2500.00001) = 2501 steps, hence 25.01. The outer
// round to three decimals removes the binary noise of multiplying by the step.
double up(double x) {
  const double step = x >= 10 ? 0.01 : 0.001;
  const double v = std::round(std::ceil((x + 1e-7) / step) * step * 1000) / 1000;
  return std::min(finite(v), 100.0);
}

// Mirror of up: 25 becomes 24.99 and 10.0004 becomes 10. At x = 0 the floor yields -0.001, which
// the final max brings back to 0.
double down(double x) {
  const double step = x >= 10 ? 0.01 : 0.001;
  const double v = std::round(std::floor((x - 1e-7) / step) * step * 1000) / 1000;
  return std::max(finite(v), 0.0);
}

// Sorts indexes instead of the sources, so the original order can be restored after the cut. With
// verdicts cannot, feasible, nolimit, meets, nofix, tied and n = 4, the ranked indexes are 1, 3,
// 5, 4; keepOrder turns them into 1, 3, 4, 5. Ranking relies on Verdict being declared best first.
std::vector<Source> pick(std::vector<Source> list, std::size_t n, bool keepOrder) {
  std::vector<std::size_t> idx(list.size());
  for (std::size_t i = 0; i < idx.size(); ++i) idx[i] = i;
  std::stable_sort(idx.begin(), idx.end(), [&](std::size_t a, std::size_t b) { return list[a].Fix < list[b].Fix; });
  if (idx.size() > n) idx.resize(n);
  if (keepOrder) std::sort(idx.begin(), idx.end());
  std::vector<Source> out;
  out.reserve(idx.size());
  for (std::size_t i : idx) out.push_back(std::move(list[i]));
  return out;
}

// Columns keep their positions, so X can still be read by ingredient index. The rows after a
// removed one move up, so a row number of p must not be used on the result.
lp::Problem without(const lp::Problem& p, const std::vector<int>& rows) {
  lp::Problem q;
  q.C = p.C;
  q.LB = p.LB;
  q.UB = p.UB;
  for (std::size_t i = 0; i < p.A.size(); ++i) {
    if (std::find(rows.begin(), rows.end(), static_cast<int>(i)) != rows.end()) continue;
    q.A.push_back(p.A[i]);
    q.RowLo.push_back(p.RowLo[i]);
    q.RowHi.push_back(p.RowHi[i]);
    // Split may be shorter than A; a missing entry counts as false.
    q.Split.push_back(i < p.Split.size() && p.Split[i]);
  }
  return q;
}

// The new column goes last, at index p.C.size(), which leaves the existing column numbers valid.
// Rows beyond the end of the given column get 0.
lp::Problem withColumn(const lp::Problem& p, const std::vector<double>& column, double cost, double lower,
                       double upper) {
  lp::Problem q = p;
  q.C.push_back(cost);
  q.LB.push_back(lower);
  q.UB.push_back(upper);
  for (std::size_t i = 0; i < q.A.size(); ++i) q.A[i].push_back(i < column.size() ? column[i] : 0);
  return q;
}

namespace {

// One way of judging a change: the problem with some rows set aside, and the
// verdict that success in it earns.
struct Context {
  lp::Problem P;
  // Row numbers of the full problem, not of P, so add can apply them to its own extended copy.
  std::vector<int> Removed;
  formula::Verdict Verdict;
};

// The solution of p with its costs replaced by obj, when optimal.
std::optional<lp::Result> solveFor(lp::Problem p, std::vector<double> obj) {
  p.C = std::move(obj);
  auto r = lp::Solve(p);
  if (!r || r->Status != lp::Status::kOptimal) return std::nullopt;
  return std::move(*r);
}

// Keeps the problem's own costs, so the result is the least-cost formula; solver errors and
// non-optimal endings both come back as nullopt.
std::optional<lp::Result> solveOptimal(const lp::Problem& p) {
  auto r = lp::Solve(p);
  if (!r || r->Status != lp::Status::kOptimal) return std::nullopt;
  return std::move(*r);
}

// As an objective for the minimising solver, v = 1 asks for the least of column j and v = -1 for
// the most.
std::vector<double> unit(std::size_t n, std::size_t j, double v) {
  std::vector<double> e(n, 0);
  e[j] = v;
  return e;
}

// Stops at the shorter vector. A solution with an added column is thus summed over the original
// columns, and add supplies the last term itself.
double dot(const std::vector<double>& a, const std::vector<double>& x) {
  double s = 0;
  for (std::size_t j = 0; j < a.size() && j < x.size(); ++j) s += a[j] * x[j];
  return finite(s);
}

// Must match the step chosen in up and down, since changeLimit uses it to move to the next rounded
// value.
double stepOf(double x) { return x >= 10 ? 0.01 : 0.001; }

// Good for a single Run: ctx_ is appended to and not cleared. It holds references, so the data and
// the work must outlive it.
class Finder {
 public:
  Finder(const model::Data& d, const Work& w) : d_(d), w_(w) {}

  Result<Solutions> Run(std::int64_t code, std::string_view kind);

 private:
  void formSource(Source& s, std::size_t j, double content) const;
  void changeLimit(Source& s, std::size_t j, bool raise) const;
  void add(Source& s, double lower, double upper) const;
  void costed(Source& s, const lp::Result& r, std::size_t j, double addedRate) const;
  std::vector<int> dependents(std::int64_t code) const;
  // The nutrient's value (row_ of the work's problem) at x.
  double nutrientAt(const std::vector<double>& x) const { return dot(p_.A[static_cast<std::size_t>(row_)], x); }

  const model::Data& d_;
  const Work& w_;
  lp::Problem p_;
  lp::Result r_;
  // Nutrient k of the work sits in row k + 1, because row 0 is the total of the inclusions.
  int row_ = 0;
  double sign_ = 1;  // +1 when the nutrient must fall, -1 when it must rise
  // The nutrient's row times sign_, so minimising it drives the nutrient in the wanted direction.
  std::vector<double> obj_;
  std::vector<Context> ctx_;
  std::vector<int> setAside_;  // the last context's rows and the target row
};

// Returns the rows of nutrients whose first ratio is in use, has relation 1 or 2 and names this
// nutrient as its source. Ties are followed one level deep, and the match is by name, not by code.
std::vector<int> Finder::dependents(std::int64_t code) const {
  std::vector<int> out;
  const std::string name = nutName(d_, code);
  for (std::size_t k = 0; k < w_.Nuts.size(); ++k) {
    if (w_.Nuts[k].Code == code) continue;
    const model::Ratio* r = firstRatio(w_, nutName(d_, w_.Nuts[k].Code));
    if (r != nullptr && r->Use && (r->Relation == 1 || r->Relation == 2) && same(r->Source, name)) {
      out.push_back(static_cast<int>(k + 1));
    }
  }
  return out;
}

void Finder::formSource(Source& s, std::size_t j, double content) const {
  const Ing& g = w_.Ings[j];
  s.Code = g.Code;
  s.Content = content;
  s.Rate = g.Rate;
  // Solver noise around zero is shown as exactly 0.
  s.IR = std::abs(r_.X[j]) < 1e-9 ? 0 : r_.X[j];
  const model::Ingredient* ing = model::NamedIngredient(d_, g.Code);
  s.Name = ing == nullptr ? "" : std::string(trim(ing->Name));
  const double lo = p_.LB[j], hi = p_.UB[j];
  // AtMin and AtMax stay false when there is no real bound, which lets Run skip ingredients that
  // no limit is holding.
  if (lo > 0) {
    s.Min = lo;
    s.AtMin = s.IR <= lo + 1e-7;
  }
  if (hi < 100) {
    s.Max = hi;
    s.AtMax = s.IR >= hi - 1e-7;
  }
}

// The cost is rebuilt from the rates because the objective is not on a per-bag scale. With A at 75
// % and rate 10, B at 25 % and rate 30, and a bag of 50, it is (750 + 750) x 50 / 100 = 750. A
// missing rate or bag counts as 0.
void Finder::costed(Source& s, const lp::Result& r, std::size_t j, double addedRate) const {
  const double bag = w_.Bag.value_or(0);
  s.NewIR = finite(r.X[j]);
  double cost = 0;
  for (std::size_t i = 0; i < w_.Ings.size(); ++i) cost += w_.Ings[i].Rate.value_or(0) * (r.X[i] * bag / 100);
  // An index past the work's ingredients means the column appended by add, whose rate is not in
  // Ings.
  if (j >= w_.Ings.size()) cost += addedRate * r.X[j] * bag / 100;
  s.Cost = finite(cost);
}

// raiseMax (Lever::kMax) and lowerMin (Lever::kMin) mirror each other: the
// bound is opened fully (maximum 100, minimum 0) and the least (or most)
// inclusion of the column that each context allows becomes the new limit.
void Finder::changeLimit(Source& s, std::size_t j, bool raise) const {
  s.Lever = raise ? Lever::kMax : Lever::kMin;
  const double a = raise ? p_.UB[j] : p_.LB[j];
  if (raise ? a >= 99.999999999 : a <= 1e-9) {
    s.Fix = Verdict::kNoLimit;
    return;
  }
  auto open = [&](lp::Problem& q) { (raise ? q.UB : q.LB)[j] = raise ? 100 : 0; };
  auto round = [&](double x) { return raise ? up(x) : down(x); };
  const double dir = raise ? 1 : -1;  // the direction in which the limit moves
  const std::size_t n = p_.C.size();
  for (std::size_t c = 0; c < ctx_.size(); ++c) {
    lp::Problem q = ctx_[c].P;
    open(q);
    // Raising asks for the least inclusion that works and lowering for the most, so the limit
    // moves no further than needed.
    auto r = solveFor(std::move(q), unit(n, j, dir));
    if (!r) continue;
    double u = r->X[j];
    // The answer does not pass the present limit. In the full problem, already known to be
    // infeasible, that is rounding, so the limit is nudged just past its old value. With the other
    // unmet rows set aside it means the nutrient gets there without this change, hence kNoFix. In
    // the tied context the search ends at kCannot.
    if (dir * (u - a) <= 1e-7) {
      if (c == 0) {
        u = a + dir * 0.0005;
      } else if (ctx_[c].Verdict == Verdict::kMeets) {
        s.Fix = Verdict::kNoFix;
        return;
      } else {
        break;
      }
    }
    s.Limit = round(u);
    s.Fix = ctx_[c].Verdict;
    if (s.Fix == Verdict::kFeasible) {
      // The rounded limit is checked with the real costs. If that solve fails, the limit moves one
      // step on, such as 25.01 to 25.02, for up to three attempts; NewIR and Cost stay empty if
      // none succeeds.
      for (int k = 0; k < 3; ++k) {
        lp::Problem real = p_;
        (raise ? real.UB : real.LB)[j] = *s.Limit;
        if (auto best = solveOptimal(real)) {
          costed(s, *best, j, 0);
          break;
        }
        s.Limit = round(*s.Limit + dir * stepOf(*s.Limit) / 2);
      }
    }
    return;
  }
  s.Fix = Verdict::kCannot;
  // The target's own row must go as well, or the problem would stay infeasible and give no best
  // value.
  lp::Problem q = without(p_, setAside_);
  open(q);
  if (auto r = solveFor(std::move(q), obj_)) s.Reach = nutrientAt(r->X);
}

void Finder::add(Source& s, double lower, double upper) const {
  s.Lever = Lever::kAdd;
  const model::Dict<double>* values = profileRow(d_, s.Code);
  std::vector<double> column(p_.A.size(), 0);
  // One unit of inclusion adds 1 to the total row and a hundredth of the profile value to each
  // nutrient row.
  column[0] = 1;
  for (std::size_t i = 0; i < w_.Nuts.size(); ++i) column[i + 1] = valueIn(values, w_.Nuts[i].Code) / 100;
  const double rate = finite(s.Rate.value_or(0));
  const lp::Problem ext = withColumn(p_, column, 0.5 * rate, lower, upper);
  const std::size_t k = p_.C.size();
  for (std::size_t c = 0; c < ctx_.size(); ++c) {
    lp::Problem q = without(ext, ctx_[c].Removed);
    auto r = solveFor(q, unit(k + 1, k, 1));
    Number limit;
    // The ingredient cannot do the job within its own maximum, so it is tried fully open and a
    // higher maximum is proposed. With a maximum of 5 and a need of 6.6667 the limit becomes
    // 6.667.
    if (!r && upper < 100) {
      q.UB[k] = 100;
      r = solveFor(std::move(q), unit(k + 1, k, 1));
      if (r) limit = up(std::max(r->X[k], upper + 0.0005));
    }
    if (!r) continue;
    double need = r->X[k];
    if (need <= 1e-7) {
      if (c == 0) {
        need = 0;
      } else if (ctx_[c].Verdict == Verdict::kMeets) {
        s.Fix = Verdict::kNoFix;
        return;
      } else {
        break;
      }
    }
    s.Fix = ctx_[c].Verdict;
    s.Limit = limit;
    s.Need = finite(need);
    // Without a price the column would enter at no cost and distort the least-cost formula. NewIR
    // may exceed Need: an ingredient needed at 6.667 % can settle at 11.11 % when it also
    // displaces a dearer source.
    if (s.Fix == Verdict::kFeasible && rate > 0) {
      lp::Problem real = ext;
      if (limit) real.UB[k] = *limit;
      if (auto best = solveOptimal(real)) costed(s, *best, k, rate);
    }
    return;
  }
  s.Fix = Verdict::kCannot;
  lp::Problem q = without(ext, setAside_);
  q.UB[k] = 100;
  std::vector<double> obj = obj_;
  // The objective needs an entry for the added column too, with the same sign as the rest.
  obj.push_back(sign_ * column[static_cast<std::size_t>(row_)]);
  if (auto r = solveFor(std::move(q), std::move(obj))) {
    s.Reach = finite(nutrientAt(r->X) + column[static_cast<std::size_t>(row_)] * r->X[k]);
  }
}

Result<Solutions> Finder::Run(std::int64_t code, std::string_view kind) {
  if (w_.Ings.empty()) return Unexpected(MsgError("Please select ingredients first"));
  if (w_.Loaded) return Unexpected(MsgError("Please select Formulate first"));
  auto pos = std::find_if(w_.Nuts.begin(), w_.Nuts.end(), [&](const Nut& n) { return n.Code == code; });
  if (pos == w_.Nuts.end()) return Unexpected(MsgError("This nutrient is no longer in the formulation."));
  row_ = static_cast<int>(pos - w_.Nuts.begin()) + 1;
  const auto row = static_cast<std::size_t>(row_);

  Solutions out;
  out.Code = code;
  out.Name = nutName(d_, code);
  if (const model::Nutrient* n = model::NamedNutrient(d_, code)) out.Unit = std::string(trim(n->Unit));
  out.Kind = std::string(kind);

  // A contradiction is named before anything is solved: the solver's end
  // point says nothing useful while the limits cannot all hold.
  std::string ings;
  // The target's own contradiction ends the run at once. Ingredient conflicts are gathered and
  // reported further down if the solver finds no optimum; those of other nutrients are passed over
  // here.
  for (const Conflict& c : Conflicts(d_, w_)) {
    if (c.Kind == Conflict::On::kNut && c.Code == code) {
      out.Conflict = c.Text;
      return out;
    }
    if (c.Kind != Conflict::On::kNut) ings += (ings.empty() ? "" : " ") + c.Text;
  }
  p_ = problem(d_, w_);
  auto solved = lp::Solve(p_);
  if (!solved) return Unexpected(solved.error());
  r_ = std::move(*solved);
  out.Value = finite(r_.RowAct[row]);
  if (!ings.empty() && r_.Status != lp::Status::kOptimal) {
    out.Conflict = ings;
    return out;
  }
  if (r_.Status == lp::Status::kOptimal) {
    out.Feasible = true;
    return out;
  }
  if (r_.Status != lp::Status::kInfeasible) {
    return Unexpected(MsgError("The solutions could not be worked out (" + std::string(lp::String(r_.Status)) + ")."));
  }

  const double lo = p_.RowLo[row], hi = p_.RowHi[row];
  const model::Ratio* ratio = firstRatio(w_, out.Name);
  if (kind == "max") {
    out.More = false;
  } else if (kind == "min") {
    out.More = true;
  } else if (kind == "ratio") {
    out.More = !(ratio != nullptr && ratio->Relation == 2);
    if (ratio != nullptr) out.Ratio = RelationText(*ratio);
  } else {
    out.More = lo > out.Value;
  }
  // When the chosen side has no limit, the direction is taken from the end point instead;
  // otherwise Target would be the "no limit" marker.
  if ((out.More && lo <= kNoMin) || (!out.More && hi >= kNoMax)) out.More = lo > out.Value;
  out.Target = out.More ? lo : hi;
  sign_ = out.More ? -1 : 1;
  obj_ = p_.A[row];
  for (double& c : obj_) c *= sign_;

  // The limits that stand in the way: the other unmet nutrients (with the
  // nutrients their ratios tie to them), then the target's own tied ones.
  std::vector<int> inSet{row_}, others, tied;
  auto has = [&](int r) { return std::find(inSet.begin(), inSet.end(), r) != inSet.end(); };
  // Check reads inclusions from a Work, so the solver's end point is written into a clone and the
  // caller's work stays as it was.
  Work end = clone(w_);
  for (std::size_t j = 0; j < end.Ings.size(); ++j) {
    end.Ings[j].IR = r_.X[j] > 1e-9 ? Number(r_.X[j]) : std::nullopt;
  }
  for (const Violation& v : Check(d_, end)) {
    if (v.Code == code) continue;
    auto at = std::find_if(w_.Nuts.begin(), w_.Nuts.end(), [&](const Nut& n) { return n.Code == v.Code; });
    if (at == w_.Nuts.end()) continue;
    const int r = static_cast<int>(at - w_.Nuts.begin()) + 1;
    if (has(r)) continue;
    inSet.push_back(r);
    others.push_back(r);
    out.Others.push_back(v.Name);
    for (int dep : dependents(v.Code)) {
      if (has(dep)) continue;
      inSet.push_back(dep);
      others.push_back(dep);
    }
  }
  // The total is named for the user but not added to others, so every context keeps row 0.
  if (!r_.RowViolation.empty() && r_.RowViolation[0] > 1e-6) out.Others.push_back("TOTAL IR %");
  for (int dep : dependents(code)) {
    if (has(dep)) continue;
    inSet.push_back(dep);
    tied.push_back(dep);
    out.Tied.push_back(nutName(d_, w_.Nuts[static_cast<std::size_t>(dep - 1)].Code));
  }

  // Order matters: each later context drops more rows, and the first that solves gives the
  // verdict.
  ctx_.push_back({p_, {}, Verdict::kFeasible});
  if (!others.empty()) ctx_.push_back({without(p_, others), others, Verdict::kMeets});
  if (!tied.empty()) {
    std::vector<int> both = others;
    both.insert(both.end(), tied.begin(), tied.end());
    ctx_.push_back({without(p_, both), both, Verdict::kTied});
  }
  setAside_ = ctx_.back().Removed;
  setAside_.push_back(row_);

  // Finds how far the nutrient gets with its own limit lifted and no ingredient limit moved. With
  // B (5) held to 10 % and the rest A (1), that is 0.9 + 0.5 = 1.4. Reach stays empty if no
  // context solves.
  for (std::size_t c = 0; c < ctx_.size(); ++c) {
    std::vector<int> rows = ctx_[c].Removed;
    rows.push_back(row_);
    if (auto r = solveFor(without(p_, rows), obj_)) {
      out.Reach = nutrientAt(r->X);
      out.Alone = c == 0;
      if (c > 0) out.ReachIn = ctx_[c].Verdict;
      break;
    }
  }

  // Ingredients of the formula.
  std::vector<std::pair<std::size_t, double>> richer, poorer;
  // Contents within 1e-9 of the target go in neither list.
  for (std::size_t j = 0; j < w_.Ings.size(); ++j) {
    const double c = valueIn(profileRow(d_, w_.Ings[j].Code), code);
    if (c > out.Target + 1e-9) richer.emplace_back(j, c);
    if (c < out.Target - 1e-9) poorer.emplace_back(j, c);
  }
  std::stable_sort(richer.begin(), richer.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  std::stable_sort(poorer.begin(), poorer.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
  for (const auto& [j, c] : richer) {
    Source s;
    formSource(s, j, c);
    // A richer ingredient needs a higher maximum when the nutrient must rise and a lower minimum
    // when it must fall; for the poorer ones below it is the reverse.
    changeLimit(s, j, out.More);
    out.Sources.push_back(std::move(s));
  }
  for (const auto& [j, c] : poorer) {
    Source s;
    formSource(s, j, c);
    // A poorer ingredient is of interest when it is pressed against the bound that keeps it from
    // giving way.
    if (out.More ? !s.AtMin : !s.AtMax) continue;
    changeLimit(s, j, !out.More);
    if (s.Fix <= Verdict::kTied) out.Holding.push_back(std::move(s));
  }
  // The verdict decides which sources survive the cut, but they are listed by content; Holding is
  // listed by verdict.
  out.Sources = pick(std::move(out.Sources), 10, true);
  out.Holding = pick(std::move(out.Holding), 4, false);

  // Ingredients of the database.
  std::vector<std::pair<std::int64_t, double>> cands;
  for (std::int64_t c : model::NamedIngredientOrder(d_)) {
    if (std::any_of(w_.Ings.begin(), w_.Ings.end(), [&](const Ing& g) { return g.Code == c; })) continue;
    if (model::NamedIngredient(d_, c) == nullptr) continue;
    const double v = valueIn(profileRow(d_, c), code);
    if ((out.More && v > out.Target + 1e-9) || (!out.More && v < out.Target - 1e-9)) cands.emplace_back(c, v);
  }
  std::stable_sort(cands.begin(), cands.end(),
                   [&](const auto& a, const auto& b) { return out.More ? a.second > b.second : a.second < b.second; });
  // Each candidate costs several solves, so the list is cut by content before any verdict is
  // known.
  if (cands.size() > 30) cands.resize(30);
  const model::Model* m = model::ModelOf(d_, d_.CurrentPlant, w_.Model);
  for (const auto& [c, v] : cands) {
    Source s;
    s.Code = c;
    s.Name = std::string(trim(model::NamedIngredient(d_, c)->Name));
    s.Content = v;
    s.Rate = model::RatePerKg(d_, c);
    double lower = 0, upper = 100;
    if (m != nullptr) {
      auto lim = m->IngLimits.find(c);
      if (lim != m->IngLimits.end()) {
        lower = finite(lim->second.Min.value_or(0));
        // A maximum below the minimum is ignored and the column stays open to 100, so its bounds
        // do not cross.
        if (lim->second.Max && !(lim->second.Min && *lim->second.Min > *lim->second.Max))
          upper = finite(*lim->second.Max);
      }
    }
    if (lower > 0) s.Min = lower;
    if (upper < 100) s.Max = upper;
    add(s, lower, upper);
    // When the nutrient must rise, failed additions may be listed with their Reach; when it must
    // fall, those that do not help are dropped.
    if (out.More || s.Fix <= Verdict::kTied) out.Database.push_back(std::move(s));
  }
  out.Database = pick(std::move(out.Database), 10, true);
  return out;
}

}  // namespace

Result<Solutions> FindSolutions(const model::Data& d, const Work& w, std::int64_t code, std::string_view kind) {
  return Finder(d, w).Run(code, kind);
}

}  // namespace zarn::formula
