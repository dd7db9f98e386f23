/*
 * Builds and edits an analysis, a Work whose inclusion rates come from a plant's fixed values or
 * from the user, not from the solver. NewAnalysis supplies the Work and the other functions change
 * it in place. Setting a rate or a weight and removing an ingredient end in SortByIR, so a row
 * index or reference into Ings can point at another ingredient afterwards. Adding a row appends it
 * and leaves the order alone. TotalOf reads the rows as they stand.
 */
#include "formula/analysis.h"

#include <algorithm>
#include <string>

#include "formula/internal.h"
#include "model/prices.h"
#include "model/text.h"

namespace zarn::formula {

Result<Work> NewAnalysis(const model::Data& d, std::int64_t slot) {
  auto w = New(d, slot);
  if (!w) return w;
  w->Tag = "P" + std::to_string(d.CurrentPlant);
  w->Analysis = true;
  // A plant without own settings has no fixed values; the data is only read
  // here, so the missing record is not created.
  const model::Plant* p = model::PlantOf(d, d.CurrentPlant);
  const model::Dict<double>* fixed = p != nullptr && p->Own ? &p->Own->FixedValues : nullptr;
  for (Ing& g : w->Ings) {
    g.Min.reset();
    g.Max.reset();
    g.IR.reset();
    if (fixed == nullptr) continue;
    auto it = fixed->find(g.Code);
    // A fixed value of 0 or less leaves the rate absent, not at 0 %, so the row sorts among those
    // without a rate.
    if (it != fixed->end() && it->second > 0) g.IR = finite(it->second);
  }
  for (Nut& n : w->Nuts) {
    n.Min.reset();
    n.Max.reset();
  }
  return w;
}

void SortByIR(Work& w) {
  std::stable_sort(w.Ings.begin(), w.Ings.end(), [](const Ing& a, const Ing& b) {
    if (a.IR && b.IR) return *a.IR > *b.IR;
    // Two absent rates compare false both ways, so they count as equal and the stable sort keeps
    // their order.
    return a.IR.has_value() && !b.IR.has_value();
  });
}

bool SetIR(Work& w, std::int64_t code, Number value) {
  auto it = std::find_if(w.Ings.begin(), w.Ings.end(), [&](const Ing& g) { return g.Code == code; });
  if (it == w.Ings.end()) return false;
  // A NaN or infinite value is stored as a rate of 0, which still counts as set; only an absent
  // value clears the rate.
  it->IR = value ? Number(finite(*value)) : std::nullopt;
  SortByIR(w);
  return true;
}

bool SetWeight(Work& w, std::int64_t code, Number weight) {
  if (!weight) return SetIR(w, code, std::nullopt);
  const double batch = w.Batch.value_or(0);
  // With a batch of 1000 kg, 25 kg gives 25 / 1000 x 100 = 2.5 %. The test for 0 avoids a division
  // by zero.
  return SetIR(w, code, batch == 0 ? 0 : *weight / batch * 100);
}

Status AddAnalysisIngredient(const model::Data& d, Work& w, std::int64_t code) {
  if (std::any_of(w.Ings.begin(), w.Ings.end(), [&](const Ing& g) { return g.Code == code; })) {
    return Unexpected(MsgError("This Ingredient is Already Selected"));
  }
  if (model::NamedIngredient(d, code) == nullptr) return Unexpected(MsgError("Please select an ingredient"));
  w.Ings.push_back(Ing{.Code = code});
  // The older rows are priced again too, so the whole mix uses one price list state; a rate
  // changed by hand is overwritten.
  for (Ing& g : w.Ings) g.Rate = model::RatePerKg(d, g.Code);
  return {};
}

void RemoveAnalysisIngredient(Work& w, std::int64_t code) {
  std::erase_if(w.Ings, [&](const Ing& g) { return g.Code == code; });
  // Sorting by code first makes the code decide between equal or absent rates, because SortByIR is
  // stable.
  std::stable_sort(w.Ings.begin(), w.Ings.end(), [](const Ing& a, const Ing& b) { return a.Code < b.Code; });
  SortByIR(w);
}

Status AddAnalysisNutrient(const model::Data& d, Work& w, std::int64_t code) {
  if (std::any_of(w.Nuts.begin(), w.Nuts.end(), [&](const Nut& n) { return n.Code == code; })) {
    return Unexpected(MsgError("This Nutrient is Already Selected"));
  }
  if (model::NamedNutrient(d, code) == nullptr) return Unexpected(MsgError("Please select a nutrient"));
  w.Nuts.push_back(Nut{.Code = code});
  return {};
}

void RemoveAnalysisNutrient(Work& w, std::int64_t code) {
  std::erase_if(w.Nuts, [&](const Nut& n) { return n.Code == code; });
}

void SortRows(const model::Data& d, Work& w, std::string_view order) {
  if (order == "Alphabetically") {
    std::vector<std::pair<std::string, Ing>> keyed;
    keyed.reserve(w.Ings.size());
    for (Ing& g : w.Ings) {
      const model::Ingredient* ing = model::NamedIngredient(d, g.Code);
      // The row is moved out here and moved back in sorted order below, so w.Ings holds moved-from
      // rows in between. An unknown code gets an empty key and sorts first.
      keyed.emplace_back(ing == nullptr ? "" : model::Lower(trim(ing->Name)), std::move(g));
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 0; i < keyed.size(); ++i) w.Ings[i] = std::move(keyed[i].second);
  } else if (order == "by Codes") {
    std::stable_sort(w.Ings.begin(), w.Ings.end(), [](const Ing& a, const Ing& b) { return a.Code < b.Code; });
  } else {
    std::stable_sort(w.Ings.begin(), w.Ings.end(),
                     [](const Ing& a, const Ing& b) { return a.IR.value_or(0) > b.IR.value_or(0); });
  }
}

MixTotal TotalOf(const Work& w) {
  MixTotal t{.IR = irTotal(w), .Whole = Formulated(w)};
  const double batch = w.Batch.value_or(0);
  for (const Ing& g : w.Ings) t.Weight += batch * g.IR.value_or(0) / 100;
  return t;
}

}  // namespace zarn::formula
