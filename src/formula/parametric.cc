/*
 * Answers what-if questions by formulating copies of a work again and again. One kind of run moves
 * one or more limits or rates through a series of values; the other puts competing ingredients
 * into the ration one at a time. Both validate the whole request before the first solve, prepare
 * one starting copy and give each run its own clone of it, so the caller's work stays as it was
 * and no run depends on the one before. An infeasible run is a result with violations, while a
 * solver error ends the series.
 */
#include "formula/parametric.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "formula/internal.h"
#include "formula/leastcost.h"
#include "model/text.h"

namespace zarn::formula {
namespace {

// Returns a pointer into w.Ings, valid only until that vector is changed or replaced; nullptr when
// the code is not in the work.
Ing* ingOf(Work& w, std::int64_t code) {
  auto it = std::find_if(w.Ings.begin(), w.Ings.end(), [&](const Ing& g) { return g.Code == code; });
  return it == w.Ings.end() ? nullptr : &*it;
}

Nut* nutOf(Work& w, std::int64_t code) {
  auto it = std::find_if(w.Nuts.begin(), w.Nuts.end(), [&](const Nut& n) { return n.Code == code; });
  return it == w.Nuts.end() ? nullptr : &*it;
}

// The field of the work that a parameter moves, or nullptr.
Number* fieldOf(Work& w, const Param& p) {
  if (p.Kind == "nut") {
    Nut* n = nutOf(w, p.Code);
    // A bound other than "max" is read as the minimum. Before a run, check has already refused
    // other texts.
    return n == nullptr ? nullptr : p.Bound == "max" ? &n->Max : &n->Min;
  }
  if (p.Kind == "ing" || p.Kind == "rate") {
    Ing* g = ingOf(w, p.Code);
    if (g == nullptr) return nullptr;
    // A rate has no minimum or maximum side, so Bound is ignored.
    if (p.Kind == "rate") return &g->Rate;
    return p.Bound == "max" ? &g->Max : &g->Min;
  }
  return nullptr;
}

// The figures of a work after (or without) a formulation.
ParamStep stepOf(const model::Data& d, const Work& w, std::vector<Number> values) {
  // Feasible and Violations are left for the caller, who knows whether the figures come from a
  // solve.
  ParamStep s;
  s.Values = std::move(values);
  for (const Ing& g : w.Ings) {
    // Ingredients without an IR get no entry, so a reader can tell "left out" from a rate of 0.
    if (g.IR) s.IR.insert_or_assign(g.Code, *g.IR);
  }
  for (const Nut& n : w.Nuts) s.Nut.insert_or_assign(n.Code, Value(d, w, n.Code));
  s.Material = materialCost(w);
  s.Total = irTotal(w);
  return s;
}

// A copy of the work on which runs start: a loaded ration takes the current
// rates first.
Work base(const model::Data& d, const Work& w) {
  Work c = clone(w);
  // This must come before a run sets its own rate, because the refresh takes the rates from the
  // database and would overwrite it.
  if (c.Loaded) refreshSaved(d, c);
  return c;
}

// The format must hold exactly one %lld and no other conversion; text beyond 159 characters is cut
// off.
std::string withNumber(const char* format, long long a) {
  char buf[160];
  std::snprintf(buf, sizeof buf, format, a);
  return buf;
}

}  // namespace

// Halves go away from zero: roundTo(1, 0.25) is 0.3 and roundTo(1, -0.25) is -0.3.
double roundTo(int n, double x) {
  const double f = std::pow(10.0, n);
  return std::round(x * f) / f;
}

std::string g(double x) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.6f", x);
  std::string s = buf;
  // Zeros may be dropped only after a decimal point: 12.500000 becomes 12.5 and 3.000000 becomes
  // 3, but a text without a point must keep its zeros.
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  // A tiny negative such as -0.0000001 prints as -0.000000 and would otherwise show as "-0".
  return s == "-0" ? "0" : s;
}

std::string Label(const model::Data& d, const Param& p) {
  std::string name;
  if (p.Kind == "nut") {
    name = nutName(d, p.Code);
  } else if (const model::Ingredient* i = model::NamedIngredient(d, p.Code)) {
    name = std::string(trim(i->Name));
  }
  if (p.Kind == "rate") return name + " - Rate / Kg";
  return name + (p.Bound == "max" ? " - Maximum" : " - Minimum");
}

Result<std::array<double, kSteps>> Values(const Param& p) {
  if (!std::isfinite(p.Start) || !std::isfinite(p.Step)) {
    return Unexpected(MsgError("Please enter the Start Value and the Step Value"));
  }
  if (p.Step == 0) return Unexpected(MsgError("The Step Value cannot be 0"));
  std::array<double, kSteps> v{};
  // Each value is worked out from the start, not from its neighbour, so errors do not add up.
  // Rounding to ten decimals removes binary residue: 3 x 0.1 gives 0.3, not 0.30000000000000004.
  for (int k = 0; k < kSteps; ++k) v[static_cast<std::size_t>(k)] = finite(roundTo(10, p.Start + k * p.Step));
  return v;
}

Status check(const model::Data& d, const Work& w, const Param& p, const std::array<double, kSteps>& values) {
  auto hasIng = std::any_of(w.Ings.begin(), w.Ings.end(), [&](const Ing& i) { return i.Code == p.Code; });
  auto hasNut = std::any_of(w.Nuts.begin(), w.Nuts.end(), [&](const Nut& n) { return n.Code == p.Code; });
  if (p.Kind == "ing" || p.Kind == "rate") {
    if (!hasIng) return Unexpected(MsgError(withNumber("Ingredient %lld is not in the formulation", p.Code)));
  } else if (p.Kind == "nut") {
    if (!hasNut) return Unexpected(MsgError(withNumber("Nutrient %lld is not in the formulation", p.Code)));
  } else {
    return Unexpected(MsgError("Please select the parameter: Ingredient Limit, Nutrient Limit or Ingredient Rate"));
  }
  if (p.Kind != "rate" && p.Bound != "min" && p.Bound != "max") {
    return Unexpected(MsgError("Please select Change Minimum or Change Maximum"));
  }
  // The message names where the run ends, so that the user sees how far the
  // values would go.
  const std::string last = g(values.back());
  for (double v : values) {
    // Only ingredient limits and rates have a range here; a nutrient limit may take any value of
    // the series.
    if (p.Kind == "ing" && (v < 0 || v > 100)) {
      return Unexpected(
          MsgError(Label(d, p) + ": an ingredient limit is a percentage from 0 to 100 (the values go to " + last + ")"));
    }
    if (p.Kind == "rate" && v < 0) {
      return Unexpected(MsgError(Label(d, p) + ": a rate cannot be negative (the values go to " + last + ")"));
    }
  }
  return {};
}

Number Current(const Work& w, const Param& p) {
  Number* f = fieldOf(const_cast<Work&>(w), p);  // only read
  // Empty has two meanings: the work lacks the ingredient or nutrient, or the field is there but
  // not set.
  return f == nullptr ? std::nullopt : *f;
}

void apply(Work& w, const Param& p, Number value) {
  // A parameter that matches nothing in the work is skipped silently, so ParamPlan has to confirm
  // beforehand that it exists. An empty value clears the field.
  if (Number* f = fieldOf(w, p)) *f = value;
}

Result<std::vector<std::vector<double>>> ParamPlan(const model::Data& d, const Work& w,
                                                   const std::vector<Param>& params) {
  if (params.empty()) return Unexpected(MsgError("Please select a parameter"));
  if (w.Ings.empty()) return Unexpected(MsgError("Please select ingredients first"));
  // One row per step, one column per parameter: the parameters move together and are not combined
  // with each other. Starts 10 and 5 with steps 1 and -1 give the rows {10, 5}, {11, 4} and so on.
  std::vector<std::vector<double>> plan(kSteps);
  for (std::size_t i = 0; i < params.size(); ++i) {
    const Param& p = params[i];
    for (std::size_t q = 0; q < i; ++q) {
      const Param& e = params[q];
      // Two parameters on the same field would overwrite each other in every step. The minimum and
      // the maximum of one ingredient are different fields and may move together; for a rate the
      // bound does not matter.
      if (e.Kind == p.Kind && e.Code == p.Code && (p.Kind == "rate" || e.Bound == p.Bound)) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "Parameter %zu is the same as Parameter %zu (", i + 1, q + 1);
        return Unexpected(MsgError(buf + Label(d, p) + ")"));
      }
    }
    auto wrap = [&](Error e) {
      // The number is added only when there are several parameters to tell apart.
      if (params.size() > 1) e.Text = withNumber("Parameter %lld: ", static_cast<long long>(i + 1)) + e.Text;
      return Unexpected(std::move(e));
    };
    auto values = Values(p);
    if (!values) return wrap(values.error());
    if (auto ok = check(d, w, p, *values); !ok) return wrap(ok.error());
    for (int k = 0; k < kSteps; ++k) plan[static_cast<std::size_t>(k)].push_back((*values)[static_cast<std::size_t>(k)]);
  }
  return plan;
}

Result<std::vector<ParamStep>> Parametric(const model::Data& d, const Work& w, const std::vector<Param>& params) {
  auto plan = ParamPlan(d, w, params);
  if (!plan) return Unexpected(plan.error());
  const Work start = base(d, w);
  std::vector<ParamStep> out;
  for (const std::vector<double>& row : *plan) {
    // A fresh copy per step keeps the rates and the previous ration of one step out of the next.
    Work c = clone(start);
    std::vector<Number> values;
    for (std::size_t i = 0; i < params.size(); ++i) {
      apply(c, params[i], row[i]);
      values.emplace_back(row[i]);
    }
    auto o = Formulate(d, c);
    // A solver error discards the steps already done; an infeasible step does not come this way
    // and stays in the list.
    if (!o) return Unexpected(o.error());
    ParamStep s = stepOf(d, c, std::move(values));
    s.Feasible = o->Feasible;
    s.Violations = std::move(o->Violations);
    out.push_back(std::move(s));
  }
  return out;
}

ParamStep ParamBase(const model::Data& d, const Work& w, const std::vector<Param>& params) {
  std::vector<Number> values;
  for (const Param& p : params) values.push_back(Current(w, p));
  // Nothing is solved or refreshed here, so a loaded ration shows its saved values as the point of
  // comparison.
  ParamStep s = stepOf(d, w, std::move(values));
  s.Violations = Check(d, w);
  // A work that was never formulated is not feasible, even if no limit happens to be missed.
  s.Feasible = Formulated(w) && s.Violations.empty();
  return s;
}

Status CandCheck(const model::Data& d, const std::vector<Cand>& cands) {
  if (cands.size() < 2) {
    return Unexpected(MsgError(withNumber("Please select at least two ingredients to compare (at most %lld)",
                                          static_cast<long long>(kMaxCands))));
  }
  if (cands.size() > kMaxCands) {
    return Unexpected(
        MsgError(withNumber("At most %lld ingredients can be compared", static_cast<long long>(kMaxCands))));
  }
  for (std::size_t k = 0; k < cands.size(); ++k) {
    const Cand& c = cands[k];
    const model::Ingredient* ing = model::NamedIngredient(d, c.Code);
    if (ing == nullptr) {
      // There is no name to show, so the message gives the position in the list, counted from 1.
      return Unexpected(
          MsgError(withNumber("Ingredient %lld: please select an ingredient", static_cast<long long>(k + 1))));
    }
    const std::string name(trim(ing->Name));
    for (std::size_t q = 0; q < k; ++q) {
      if (cands[q].Code == c.Code) return Unexpected(MsgError(name + " is in the list twice"));
    }
    if (!c.Rate) return Unexpected(MsgError(name + ": please enter its Rate / Kg"));
    if (*c.Rate < 0) return Unexpected(MsgError(name + ": a rate cannot be negative"));
    // An empty limit passes, since limits are optional; the rate is not.
    auto outside = [](const Number& v) { return v && (*v < 0 || *v > 100); };
    if (outside(c.Min) || outside(c.Max)) {
      return Unexpected(MsgError(name + ": a limit is a percentage from 0 to 100"));
    }
  }
  return {};
}

Result<std::vector<ParamStep>> Evaluate(const model::Data& d, const Work& w, const std::vector<Cand>& cands) {
  if (w.Ings.empty()) return Unexpected(MsgError("Please select ingredients first"));
  if (auto ok = CandCheck(d, cands); !ok) return Unexpected(ok.error());
  const Work start = base(d, w);
  std::vector<ParamStep> out;
  for (const Cand& cand : cands) {
    Work c = clone(start);
    std::vector<Ing> ings;
    bool in = false;
    // Builds this run's list: the candidate keeps its place with its own rate and limits, the
    // rival candidates are taken out, and the rest stay. With A, B, C in the work and B and D
    // compared, the runs use A, B, C and then A, C, D.
    for (const Ing& g : start.Ings) {
      if (g.Code == cand.Code) {
        Ing kept = g;
        kept.Rate = cand.Rate;
        kept.Min = cand.Min;
        kept.Max = cand.Max;
        ings.push_back(std::move(kept));
        in = true;
      } else if (std::none_of(cands.begin(), cands.end(), [&](const Cand& o) { return o.Code == g.Code; })) {
        ings.push_back(g);
      }
    }
    // A candidate that is new to the work goes to the end of the list.
    if (!in) ings.push_back(Ing{.Code = cand.Code, .Min = cand.Min, .Max = cand.Max, .Rate = cand.Rate});
    c.Ings = std::move(ings);
    auto o = Formulate(d, c);
    if (!o) return Unexpected(o.error());
    ParamStep s = stepOf(d, c, {cand.Rate});
    s.Feasible = o->Feasible;
    s.Violations = std::move(o->Violations);
    out.push_back(std::move(s));
  }
  return out;
}

}  // namespace zarn::formula
