/*
 * Finds the cheapest mix within the limits and explains the result. Formulate turns the work into
 * a linear programme with problem, solves it, writes the rates back and then judges them with
 * Check. Ingredient j is column j and nutrient i is row i + 1 of that programme, and sensitivity
 * and Drivers rely on the same numbering. InputsKey hashes the programme, so Stale can tell
 * whether the inputs have changed since the solve. Conflicts looks for contradictory limits
 * without solving, while Drivers solves again to price the maximums that hold the cost up.
 */
#include "formula/leastcost.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "formula/internal.h"
#include "lp/ranging.h"
#include "model/prices.h"
#include "model/text.h"
#include "model/typed.h"

namespace zarn::formula {

// Starts from the nutrient's own limits, then lets a ratio in use replace them, and finally pins a
// nutrient that is the source of an active ratio. The order matters, because the pin uses the
// minimum left by the earlier steps.
std::pair<double, double> NutBounds(const model::Data& d, const Work& w, std::size_t row) {
  const Nut& n = w.Nuts[row];
  double lo = n.Min.value_or(kNoMin);
  double hi = n.Max.value_or(kNoMax);
  // Crossed limits keep the minimum and drop the maximum: Min 20 with Max 18 becomes 20 with no
  // upper limit.
  if (n.Min && n.Max && *n.Min > *n.Max) hi = kNoMax;
  const std::string name = nutName(d, n.Code);
  const model::Ratio* r = firstRatio(w, name);
  if (r != nullptr && r->Use && r->Relation == 1) {
    auto [found, v] = ratioLimit(d, w, *r);
    if (found) lo = v;
  }
  // A ratio limit is the source's minimum times the factor, which is right only if the source ends
  // exactly at that minimum. With a minimum of 1 and a factor of 2 the dependent needs 2, but a
  // source at 1.2 would call for 2.4.
  if (isActiveSource(w, name)) return {lo, lo};
  if (r != nullptr && r->Use && r->Relation == 2) {
    auto [found, v] = ratioLimit(d, w, *r);
    if (found) hi = v;
  } else if (r != nullptr && r->Use && r->Relation == 1) {
    // A lower ratio replaces the nutrient's own maximum as well, even when no limit was found for
    // it.
    hi = kNoMax;
  }
  return {lo, hi};
}

lp::Problem problem(const model::Data& d, const Work& w) {
  // Columns beyond the ingredients keep bounds of 0 to 0 and no cost, so they pad the programme
  // without adding to the mix.
  const std::size_t n = std::max(kMinColumns, w.Ings.size());
  const std::size_t m = w.Nuts.size() + 1;
  lp::Problem p;
  p.C.assign(n, 0);
  p.LB.assign(n, 0);
  p.UB.assign(n, 0);
  p.A.assign(m, std::vector<double>(n, 0));
  p.RowLo.resize(m);
  p.RowHi.resize(m);
  p.Split.assign(m, true);
  p.Split[0] = false;
  std::fill(p.A[0].begin(), p.A[0].end(), 1.0);
  // Row 0 makes the rates add up to exactly 100 %.
  p.RowLo[0] = p.RowHi[0] = 100;
  for (std::size_t j = 0; j < w.Ings.size(); ++j) {
    const Ing& g = w.Ings[j];
    // The work's Bag does not enter the objective, so savings read from it do not scale with the
    // bag weight. A rate of 10 at 60 % contributes 300.
    p.C[j] = finite(g.Rate.value_or(0) * 0.5);
    p.LB[j] = finite(g.Min.value_or(0));
    // Without a maximum, or with one below the minimum, the upper bound is 100: Min 30 with Max 20
    // allows 30 to 100.
    p.UB[j] = g.Max && !(g.Min && *g.Min > *g.Max) ? finite(*g.Max) : 100;
    const model::Dict<double>* values = profileRow(d, g.Code);
    if (values == nullptr) continue;
    // Rates are percentages, so dividing by 100 gives each row in the nutrient's own unit: a value
    // of 20 at 60 % adds 12.
    for (std::size_t i = 0; i < w.Nuts.size(); ++i) p.A[i + 1][j] = valueIn(values, w.Nuts[i].Code) / 100;
  }
  for (std::size_t i = 0; i < w.Nuts.size(); ++i) {
    auto [lo, hi] = NutBounds(d, w, i);
    p.RowLo[i + 1] = finite(lo);
    p.RowHi[i + 1] = finite(hi);
  }
  return p;
}

// Needs the rates already written to the work, and its rows in the order they had when p was
// built. If a code occurs twice, the later row replaces the earlier one.
Sens sensitivity(const Work& w, const lp::Problem& p, const lp::Result& r) {
  Sens s;
  for (std::size_t j = 0; j < w.Ings.size(); ++j) {
    const std::int64_t code = w.Ings[j].Code;
    s.IR.insert_or_assign(code, w.Ings[j].IR.value_or(0));
    s.Ings.insert_or_assign(code, lp::Var(r, p, static_cast<int>(j)));
  }
  for (std::size_t i = 0; i < w.Nuts.size(); ++i) {
    auto sides = lp::Sides(r, p, static_cast<int>(i + 1));
    s.Max.insert_or_assign(w.Nuts[i].Code, sides[0]);
    s.Min.insert_or_assign(w.Nuts[i].Code, sides[1]);
  }
  return s;
}

double nutrientSum(const model::Data& d, const Work& w, std::int64_t code) {
  double v = 0;
  for (const Ing& g : w.Ings) {
    if (!g.IR) continue;
    v += valueIn(profileRow(d, g.Code), code) * *g.IR / 100;
  }
  return finite(v);
}

// A loaded ration answers with its saved figure where it has one, so the result can differ from
// the sum over its rows. Only the first row with the code is asked.
double Value(const model::Data& d, const Work& w, std::int64_t code) {
  if (w.Loaded) {
    for (const Nut& n : w.Nuts) {
      if (n.Code == code) {
        if (n.Saved) return finite(*n.Saved);
        break;
      }
    }
  }
  return nutrientSum(d, w, code);
}

// A source that is missing or has a value of 0 gives 0, not a division by zero, and a lower ratio
// with a positive factor then counts as missed.
double ActualRatio(const model::Data& d, const Work& w, const model::Ratio& r) {
  double a = 0, b = 0;
  for (const Nut& n : w.Nuts) {
    const std::string name = nutName(d, n.Code);
    if (same(name, r.Source)) a = Value(d, w, n.Code);
    if (same(name, r.Dependent)) b = Value(d, w, n.Code);
  }
  return a == 0 ? 0 : finite(b / a);
}

std::string RelationText(const model::Ratio& r) {
  const char* sign = r.Relation == 1 ? "=>" : r.Relation == 2 ? "<=" : "=";
  char factor[64];
  std::snprintf(factor, sizeof factor, "%.4f", finite(r.Factor.value_or(0)));
  return std::string(sign) + " " + std::string(trim(r.Source)) + " x " + factor;
}

// A nutrient with a ratio in use is judged by that ratio alone, and its own Min and Max are
// skipped. A relation other than 1 or 2 gives no violation.
std::vector<Violation> Check(const model::Data& d, const Work& w) {
  std::vector<Violation> out;
  for (const Nut& n : w.Nuts) {
    const double v = Value(d, w, n.Code);
    const std::string name = nutName(d, n.Code);
    const model::Ratio* r = firstRatio(w, name);
    if (r != nullptr && r->Use) {
      // The factor is rounded to the four decimals that RelationText shows, so the check agrees
      // with the text.
      const double g = model::RoundFmt(4, finite(r->Factor.value_or(0)));
      const double q = ActualRatio(d, w, *r);
      // The tolerance of 1e-5 absorbs solver rounding: for a factor of 2, a lower ratio passes at
      // 1.999995 and is missed at 1.99995.
      const bool missed = (r->Relation == 1 && q - g + 1e-5 < 0) || (r->Relation == 2 && q - g - 1e-5 > 0);
      if (missed) out.push_back({ViolationKind::kRatio, n.Code, name, g, q, RelationText(*r)});
      continue;
    }
    // A minimum of 18 is met by 17.9995 but not by 17.998.
    if (n.Min && *n.Min > v + 0.001) out.push_back({ViolationKind::kMin, n.Code, name, *n.Min, v, ""});
    if (n.Max && *n.Max < v - 0.001) out.push_back({ViolationKind::kMax, n.Code, name, *n.Max, v, ""});
  }
  return out;
}

namespace {

// FNV-1a over the problem's numbers; the sizes go in first so that moving a
// value from one row to the next changes the key.
std::uint64_t key(const lp::Problem& p) {
  // Split is left out because problem derives it from the number of rows alone. The hash works on
  // bytes, so even the smallest change in a number gives another key.
  std::uint64_t h = 1469598103934665603ull;
  auto mix = [&h](const void* data, std::size_t n) {
    const auto* b = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  };
  auto vec = [&](const std::vector<double>& v) {
    const std::size_t n = v.size();
    mix(&n, sizeof n);
    if (n != 0) mix(v.data(), n * sizeof(double));
  };
  vec(p.C);
  vec(p.LB);
  vec(p.UB);
  vec(p.RowLo);
  vec(p.RowHi);
  for (const auto& row : p.A) vec(row);
  return h;
}

}  // namespace

std::uint64_t InputsKey(const model::Data& d, const Work& w) {
  // The rows in code order: sorting the ration for the screen after a
  // Formulate changes no input.
  Work c = clone(w);
  std::stable_sort(c.Ings.begin(), c.Ings.end(), [](const Ing& a, const Ing& b) { return a.Code < b.Code; });
  std::stable_sort(c.Nuts.begin(), c.Nuts.end(), [](const Nut& a, const Nut& b) { return a.Code < b.Code; });
  return key(problem(d, c));
}

bool Stale(const model::Data& d, const Work& w) {
  // A work that has not been solved has no key to compare with, so it does not count as stale.
  return w.Solved && !w.Ings.empty() && InputsKey(d, w) != w.SolvedKey;
}

std::string LimitText(double v) { return model::PlainNumber(v); }

std::vector<Conflict> Conflicts(const model::Data& d, const Work& w) {
  std::vector<Conflict> out;
  const std::string both = ", so no ration can meet both.";
  for (const Nut& n : w.Nuts) {
    if (!n.Min || !n.Max || !(*n.Min > *n.Max)) continue;
    const std::string name = nutName(d, n.Code);
    // Check ignores the own limits of such a nutrient, so crossing them is no conflict.
    if (const model::Ratio* r = firstRatio(w, name); r != nullptr && r->Use) continue;
    out.push_back({Conflict::On::kNut, n.Code,
                   name + ": Min " + LimitText(*n.Min) + " is above Max " + LimitText(*n.Max) + both});
  }
  double mins = 0, maxes = 0;
  bool single = false;
  for (const Ing& g : w.Ings) {
    std::string name = std::string(trim(g.Name));
    // A loaded ration shows the name stored in its row; otherwise the database name comes first
    // and the row's name is the fallback.
    if (name.empty() || !w.Loaded) {
      const model::Ingredient* ing = model::NamedIngredient(d, g.Code);
      if (ing != nullptr) name = std::string(trim(ing->Name));
    }
    const double lo = std::max(0.0, finite(g.Min.value_or(0)));
    const bool crossed = g.Min && g.Max && *g.Min > *g.Max;
    if (crossed) {
      out.push_back({Conflict::On::kIng, g.Code,
                     name + ": Min " + LimitText(*g.Min) + " is above Max " + LimitText(*g.Max) + both});
    } else if (lo > 100) {
      out.push_back({Conflict::On::kIng, g.Code, name + ": Min " + LimitText(*g.Min) + " is above 100 %."});
    }
    // A single minimum above 100 already makes the total impossible and has been reported in its
    // own row, so the message about the sum is held back.
    single = single || lo > 100;
    mins += lo;
    // A crossed maximum counts as 100, the same bound that problem uses. Maximums of 30 and 40
    // alone add up to 70 and are reported; one more row without a maximum lifts the sum to 170.
    maxes += g.Max && !crossed ? std::clamp(finite(*g.Max), 0.0, 100.0) : 100.0;
  }
  if (mins > 100 + 1e-9 && !single) {
    out.push_back(
        {Conflict::On::kTotal, 0, "The ingredient minimums add up to " + LimitText(mins) + " %, more than 100 %."});
  }
  if (!w.Ings.empty() && maxes < 100 - 1e-9) {
    out.push_back(
        {Conflict::On::kTotal, 0, "The ingredient maximums add up to " + LimitText(maxes) + " %, less than 100 %."});
  }
  return out;
}

// An empty work is refused before anything changes. After that the previous mix is recorded first,
// because the solve overwrites the rates it is made of.
Result<Outcome> Formulate(const model::Data& d, Work& w) {
  const auto start = std::chrono::steady_clock::now();
  if (w.Ings.empty()) return Unexpected(MsgError("Please select ingredients first"));

  formula::Prev prev;
  prev.Name = w.Name;
  prev.Cost = materialCost(w);
  prev.Rows.reserve(w.Ings.size());
  for (const Ing& g : w.Ings) {
    if (g.IR) prev.IR.insert_or_assign(g.Code, *g.IR);
    std::string name = g.Name;
    if (name.empty()) {
      const model::Ingredient* ing = model::NamedIngredient(d, g.Code);
      if (ing != nullptr) name = ing->Name;
    }
    prev.Rows.push_back({g.Code, std::string(trim(name)), g.IR});
  }

  w.Prev = std::move(prev);
  // A saved ration was a result when it was saved; otherwise only an optimal
  // solve (which leaves its sensitivity figures) met the limits.
  w.PrevMet = (w.Sens.has_value() || w.Loaded) && Formulated(w);
  // Comes before problem so that the solve and the key both see the refreshed work.
  if (w.Loaded) refreshSaved(d, w);
  const lp::Problem p = problem(d, w);
  auto r = lp::Solve(p);
  // On this path the rates and the old key are kept, but Prev and PrevMet have already been
  // replaced.
  if (!r) return Unexpected(r.error());
  w.SolvedKey = InputsKey(d, w);
  for (std::size_t j = 0; j < w.Ings.size(); ++j) {
    // An amount of 1e-9 or less is solver noise; the ingredient is left without a rate, so it does
    // not appear as part of the mix.
    const double x = r->X[j];
    w.Ings[j].IR = x > 1e-9 ? Number(x) : std::nullopt;
  }
  w.Solved = true;
  if (!w.SavedFile.empty() && !w.Analysis) w.Reformulated = true;
  w.Sens.reset();
  // Runs after the rates are written, since it copies them. A result that is not optimal leaves
  // Sens empty, so no old figures stay beside the new rates.
  if (r->Status == lp::Status::kOptimal) w.Sens = sensitivity(w, p, *r);

  Outcome o;
  o.Violations = Check(d, w);
  // The rates can meet every nutrient limit while the solve still failed, for instance on the
  // total. Without this entry such a mix would be reported as feasible.
  if (r->Status != lp::Status::kOptimal && o.Violations.empty()) {
    o.Violations.push_back({ViolationKind::kTotal, 0, "TOTAL IR %", 100, irTotal(w),
                            "The ingredient limits do not allow a total of 100 %"});
  }
  o.Feasible = o.Violations.empty();
  o.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  w.Seconds = o.Seconds;
  return o;
}

// Each factor is a sum weighted by the rates, with an absent factor counting 0. PQF 4 at 60 % and
// 5 at 40 % give 2.4 + 2.0 = 4.4, which is "Poor". The divisor is 100 and not the actual total, so
// an incomplete mix scores lower.
std::array<Quality, 3> Qualities(const model::Data& d, const Work& w) {
  double pqf = 0, pcf = 0, af = 0;
  for (const Ing& g : w.Ings) {
    const model::Ingredient* ing = model::NamedIngredient(d, g.Code);
    if (!g.IR || ing == nullptr) continue;
    pqf += ing->PQF.value_or(0) * *g.IR / 100;
    pcf += ing->PCF.value_or(0) * *g.IR / 100;
    af += ing->AF.value_or(0) * *g.IR / 100;
  }
  pqf = finite(pqf), pcf = finite(pcf), af = finite(af);
  return {{
      {"Pellet Quality Factor", pqf,
       pqf < 4.5    ? "Poor"
       : pqf <= 4.7 ? "Marg"
                    : "Satisf"},
      {"Press Capacity Factor", pcf, pcf < 5 ? "Low" : "Satisf"},
      {"Abrassiveness Factor", af, af < 5 ? "Non-Abbr" : "Abbr"},
  }};
}

// The tolerance grows with the numbers but does not shrink below 1e-8: around 50 it is 5e-7.
bool AtLimit(double a, double b) { return std::abs(a - b) <= 1e-8 * std::max({std::abs(a), std::abs(b), 1.0}); }

std::vector<Driver> Drivers(const model::Data& d, const Work& w) {
  std::vector<Driver> out;
  if (!ShadowReady(w)) return out;
  // The reduced cost is the saving at the margin only: it holds as far as the
  // basis does, which near a hard limit can be a small part of 1 %. What one
  // further percent saves is therefore worked out by solving again with that
  // maximum raised; the base is solved afresh so that both figures come from
  // the same programme.
  lp::Problem p;
  double base = 0;
  for (std::size_t j = 0; j < w.Ings.size(); ++j) {
    const Ing& g = w.Ings[j];
    if (!g.Max) continue;
    auto it = w.Sens->Ings.find(g.Code);
    if (it == w.Sens->Ings.end()) continue;
    const lp::VarRow& v = it->second;
    // Keeps ingredients that are in the mix, sit at a maximum of at least 1 and have a negative
    // reduced cost, meaning that more of them would lower the cost.
    if (v.Final == 0 || !AtLimit(v.Final, *g.Max) || !(v.Reduced < 0) || *g.Max < 1) continue;
    // With equal limits the rate is fixed on purpose, so its maximum is not offered as something
    // to raise.
    if (g.Min && *g.Min == *g.Max) continue;
    // The base is solved once, at the first candidate; with no candidate nothing is solved.
    if (p.C.empty()) {
      p = problem(d, w);
      auto r = lp::Solve(p);
      if (!r || r->Status != lp::Status::kOptimal) return out;
      base = r->Obj;
    }
    const double was = p.UB[j];
    p.UB[j] = std::min(100.0, was + 1);
    auto r = lp::Solve(p);
    // Puts the bound back, so that each candidate is measured against the same base with only its
    // own maximum raised.
    p.UB[j] = was;
    // If the second solve fails, the reduced cost serves as the estimate for one percent.
    const double saving = r && r->Status == lp::Status::kOptimal ? base - r->Obj : -v.Reduced;
    // Drops savings that are only rounding: with a base of 700 they must exceed 7e-7. A maximum of
    // 100 cannot be raised and drops out here too.
    if (!(saving > 1e-9 * std::max(1.0, std::abs(base)))) continue;
    const model::Ingredient* ing = model::NamedIngredient(d, g.Code);
    out.push_back({g.Code, ing == nullptr ? "" : std::string(trim(ing->Name)), *g.Max, saving});
  }
  std::stable_sort(out.begin(), out.end(), [](const Driver& a, const Driver& b) { return a.Saving > b.Saving; });
  return out;
}

}  // namespace zarn::formula
