#include "model/notebook.h"

#include <algorithm>
#include <cmath>

#include "model/categories.h"
#include "model/plants.h"
#include "model/repair.h"
#include "model/text.h"

namespace zarn::model {

const std::array<Equation, kEquations> kNotebookEquations = {{
    {"Moisture", "DM", "100-DM"},
    {"NFE", "DM, CP, EE, CF, Ash", "DM-(CP+EE+CF+Ash)"},
    {"Gly Eq", "D. Gly, D. Ser", "D. Gly+(0.7143xD. Ser)"},
    {"DEB", "Na, K, Cl", "(434.97xNa)+(255.76xK)-(282.08xCl)"},
    {"DCAB", "Na, K, Cl, S", "(434.97xNa)+(255.76xK)-(282.08xCl)-(625xS)"},
    {"NE", "ME, CP, EE", "(0.808xME)-(0.017xCP)+(0.031xEE)"},
    {"Av. P", "Total P, Phytin P", "Total P-Phytin P"},
    {"Phytate", "Phytin P", "Phytin Px3.456"},
    {"D. Gly+D. Ser", "D. Gly, D. Ser", "D. Gly + D. Ser"},
}};

namespace {

// The code of the first nutrient named name (without regard to case), or 0.
std::int64_t codeNamed(const Data& d, std::string_view name) {
  for (const Nutrient& n : d.Nutrients) {
    if (EqualFold(n.Name, name)) return n.Code;
  }
  return 0;
}

Number at(const std::vector<Number>& row, std::int64_t code) {
  if (code < 4 || static_cast<std::size_t>(code - 4) >= row.size()) return std::nullopt;
  return row[static_cast<std::size_t>(code - 4)];
}

Number oldValue(const Data& d, std::int64_t ing, std::int64_t nut) {
  const Matrix& values = ActiveValues(d);
  auto row = values.find(ing);
  if (row == values.end()) return std::nullopt;
  auto v = row->second.find(nut);
  if (v == row->second.end()) return std::nullopt;
  return v->second;
}

// A relative change that asks a question: the old value is there and not 0,
// and the new one (no value as 0) differs from it.
bool changes(Number old, Number now) {
  if (!old || *old == 0) return false;
  return (now.value_or(0) - *old) / *old * 100 != 0;
}

// x scaled by c percent, no value as 0; 0 becomes no value.
Number scaled(Number x, double c) {
  double v = x.value_or(0) + x.value_or(0) * c / 100;
  return v == 0 ? Number() : Number(v);
}

}  // namespace

Number evalEquation(const Data& d, int index, const std::vector<Number>& row) {
  auto in = [&](std::string_view name) { return at(row, codeNamed(d, name)).value_or(0); };
  switch (index) {
    case 0: {
      double dm = in("DM");
      if (dm == 0) return std::nullopt;
      return 100 - dm;
    }
    case 1:
      return in("DM") - (in("Ash") + (in("CP") + in("EE") + in("CF")));
    case 2:
      return in("D. Gly") + in("D. Ser") * 0.7143;
    case 3:
      return in("Na") * 434.977403 + in("K") * 255.767558 - in("Cl") * 282.087447;
    case 4:
      return in("Na") * 434.977403 + in("K") * 255.767558 - in("Cl") * 282.087447 - in("S") * 625;
    case 5:
      return in("ME") * 0.808 - in("CP") * 0.017 + in("EE") * 0.031;
    case 6:
      return in("Total P") - in("Phytin P");
    case 7:
      return in("Phytin P") * 3.456;
    case 8:
      return in("D. Gly") + in("D. Ser");
    default:
      return std::nullopt;
  }
}

NotebookPrompts NotebookCheck(const Data& d, std::int64_t ing, std::int64_t nut, Number value) {
  NotebookPrompts p;
  if (nut < 4) return p;
  const bool change = changes(oldValue(d, ing, nut), value);
  const bool isEE = nut - 4 < static_cast<std::int64_t>(d.Nutrients.size()) &&
                    d.Nutrients[static_cast<std::size_t>(nut - 4)].Name == "EE";
  p.DM = nut == 4 && change;
  p.EE = isEE && change;
  p.CP = nut == 6 && change;
  return p;
}

namespace {

// The answers to the three questions.
struct Answers {
  bool DM = false, EE = false, CP = false;
};

// The ingredient's row as a save stores it, by nutrient code (element 0 is
// code 4), over codes 4 to the highest nutrient or nut, whichever is higher;
// no value where the row holds none. Nutrients and ingredients past the ends
// of their lists count as blank ones: no name, no category, no equation on.
std::vector<Number> savedRow(const Data& d, std::int64_t ing, std::int64_t nut, Number value, Answers yes) {
  const std::size_t listed = d.Nutrients.size();
  const std::size_t width = std::max(listed, static_cast<std::size_t>(nut - 3));
  // A stored 0 counts as no value.
  std::vector<Number> old(width);
  if (auto row = ActiveValues(d).find(ing); row != ActiveValues(d).end()) {
    for (const auto& [code, v] : row->second) {
      if (code >= 4 && static_cast<std::size_t>(code - 4) < width && v != 0)
        old[static_cast<std::size_t>(code - 4)] = v;
    }
  }
  std::vector<Number> work = old;
  auto slot = [&work](std::int64_t code) -> Number& { return work[static_cast<std::size_t>(code - 4)]; };
  slot(nut) = value;

  if (ing <= static_cast<std::int64_t>(d.Ingredients.size())) {
    const Ingredient& ingredient = d.Ingredients[static_cast<std::size_t>(ing - 1)];
    for (int i = 0; i < kEquations; ++i) {
      if (!ingredient.Eq[static_cast<std::size_t>(i)]) continue;
      std::int64_t target = codeNamed(d, kNotebookEquations[static_cast<std::size_t>(i)].Target);
      if (target == 0) continue;
      slot(target) = evalEquation(d, i, work);
    }
  }

  // The carry-overs come after the equations: derived values are scaled with
  // the others, not computed again.
  if (nut == 4 && yes.DM && old[0]) {
    const double c = (work[0].value_or(0) - *old[0]) / *old[0] * 100;
    for (std::size_t k = 1; k < width; ++k) work[k] = scaled(work[k], c);
  }
  const std::int64_t ee = codeNamed(d, "EE");
  const bool typedEE =
      static_cast<std::size_t>(nut - 4) < listed && d.Nutrients[static_cast<std::size_t>(nut - 4)].Name == "EE";
  if (yes.EE && typedEE && ee != 0 && at(old, ee)) {
    const double e0 = *at(old, ee), e1 = at(work, ee).value_or(0);
    const double f = work[1].value_or(0);
    const double me = f + (e1 - e0) / e0 * 100 * 0.25 * f / 100;
    work[1] = me == 0 ? Number() : Number(me);
  }
  if (nut == 6 && yes.CP && old[2]) {
    const double c = (work[2].value_or(0) - *old[2]) / *old[2] * 100;
    for (std::size_t k = 3; k < listed; ++k) {
      if (ScalesWithCP(d, static_cast<std::int64_t>(k) + 4)) work[k] = scaled(work[k], c);
    }
  }
  // What cannot be kept is never stored.
  for (Number& v : work)
    if (v && !std::isfinite(*v)) v.reset();
  return work;
}

// Whether the save can run at all: the codes are in range, the value is kept
// and there is an active profile.
bool saves(const Data& d, std::int64_t ing, std::int64_t nut, Number value) {
  if (ing < 1 || nut < 4 || (value && !std::isfinite(*value))) return false;
  return d.ActiveProfile >= 1 && d.ActiveProfile <= static_cast<std::int64_t>(d.Profiles.size());
}

// The values of the row that the answer Yes (given by yes) stores otherwise
// than the answer No.
std::vector<NotebookChange> changesOf(const Data& d, std::int64_t ing, std::int64_t nut, Number value, Answers yes) {
  const std::vector<Number> no = savedRow(d, ing, nut, value, {});
  const std::vector<Number> with = savedRow(d, ing, nut, value, yes);
  std::vector<NotebookChange> out;
  for (std::size_t k = 0; k < with.size(); ++k) {
    const auto code = static_cast<std::int64_t>(k) + 4;
    if (with[k] != no[k]) out.push_back({code, oldValue(d, ing, code), with[k]});
  }
  return out;
}

}  // namespace

NotebookChanges NotebookPreview(const Data& d, std::int64_t ing, std::int64_t nut, Number value,
                                const NotebookPrompts& asked) {
  NotebookChanges out;
  if (!saves(d, ing, nut, value)) return out;
  if (asked.DM) out.DM = changesOf(d, ing, nut, value, {.DM = true});
  if (asked.EE) out.EE = changesOf(d, ing, nut, value, {.EE = true});
  if (asked.CP) out.CP = changesOf(d, ing, nut, value, {.CP = true});
  return out;
}

void NotebookSave(Data& d, std::int64_t ing, std::int64_t nut, Number value, bool yesDM, bool yesEE, bool yesCP) {
  if (!saves(d, ing, nut, value)) return;
  EnsureIngredient(d, ing);
  EnsureNutrient(d, nut);
  const std::vector<Number> work = savedRow(d, ing, nut, value, {yesDM, yesEE, yesCP});
  Matrix& values = d.Profiles[static_cast<std::size_t>(d.ActiveProfile - 1)].Values;
  Dict<double>& row = values[ing];
  for (std::size_t k = 0; k < work.size(); ++k) {
    const auto code = static_cast<std::int64_t>(k) + 4;
    if (work[k]) {
      row.insert_or_assign(code, *work[k]);
    } else {
      row.erase(code);
    }
  }
  if (row.empty()) values.erase(ing);
}

}  // namespace zarn::model
