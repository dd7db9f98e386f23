#include "formula/work.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "formula/internal.h"
#include "model/prices.h"
#include "model/text.h"
#include "platform/platform.h"

namespace zarn::formula {

const model::Dict<double>* profileRow(const model::Data& d, std::int64_t ing) {
  if (d.ActiveProfile < 1 || d.ActiveProfile > static_cast<std::int64_t>(d.Profiles.size())) return nullptr;
  const model::Matrix& m = d.Profiles[static_cast<std::size_t>(d.ActiveProfile - 1)].Values;
  auto it = m.find(ing);
  return it == m.end() ? nullptr : &it->second;
}

double valueIn(const model::Dict<double>* row, std::int64_t nut) {
  if (row == nullptr) return 0;
  auto it = row->find(nut);
  return it == row->end() ? 0 : finite(it->second);
}

std::string nutName(const model::Data& d, std::int64_t code) {
  if (code < 4 || code - 4 >= static_cast<std::int64_t>(d.Nutrients.size())) return {};
  return std::string(trim(d.Nutrients[static_cast<std::size_t>(code - 4)].Name));
}

const model::Ratio* firstRatio(const Work& w, std::string_view name) {
  if (trim(name).empty()) return nullptr;
  for (const model::Ratio& r : w.Ratios) {
    if (same(r.Dependent, name)) return &r;
  }
  return nullptr;
}

bool isActiveSource(const Work& w, std::string_view name) {
  if (trim(name).empty()) return false;
  return std::any_of(w.Ratios.begin(), w.Ratios.end(),
                     [&](const model::Ratio& r) { return r.Use && same(r.Source, name); });
}

std::pair<bool, double> ratioLimit(const model::Data& d, const Work& w, const model::Ratio& r) {
  if (!r.Use || same(r.Source, "Egg Mass")) return {true, 0};
  for (const Nut& n : w.Nuts) {
    if (same(nutName(d, n.Code), r.Source)) return {true, finite(n.Min.value_or(0) * r.Factor.value_or(0))};
  }
  return {false, 0};
}

double irTotal(const Work& w) {
  double t = 0;
  for (const Ing& i : w.Ings) t += i.IR.value_or(0);
  return finite(t);
}

double materialCost(const Work& w) {
  const double bag = w.Bag.value_or(0);
  double m = 0;
  for (const Ing& i : w.Ings) m += i.Rate.value_or(0) * (bag * i.IR.value_or(0) / 100);
  return finite(m);
}

bool Formulated(const Work& w) {
  const double t = irTotal(w);
  return t >= 99.95 && t <= 100.15;
}

bool ShadowReady(const Work& w) {
  if (!w.Sens || !Formulated(w)) return false;
  int changed = 0;
  for (const Ing& i : w.Ings) {
    auto it = w.Sens->IR.find(i.Code);
    const double was = it == w.Sens->IR.end() ? 0 : it->second;
    if (i.IR.value_or(0) != was && ++changed > 1) return false;
  }
  return true;
}

std::string DateStamp() {
  const platform::LocalTime t = platform::Now();
  const int h12 = t.Hour % 12 == 0 ? 12 : t.Hour % 12;
  char buf[40];
  std::snprintf(buf, sizeof buf, "%02d-%02d-%04d-%02d-%02d-%02d %s", t.Day, t.Month, t.Year, h12, t.Minute,
                t.Second, t.Hour < 12 ? "AM" : "PM");
  return buf;
}

std::string ProfileName(const model::Data& d) {
  if (d.ActiveProfile < 1 || d.ActiveProfile > static_cast<std::int64_t>(d.Profiles.size())) return {};
  return std::string(trim(d.Profiles[static_cast<std::size_t>(d.ActiveProfile - 1)].Name));
}


Result<Work> New(const model::Data& d, std::int64_t slot) {
  const model::Plant* p = model::PlantOf(d, d.CurrentPlant);
  const model::Model* m = model::ModelOf(d, d.CurrentPlant, slot);
  if (m == nullptr || model::Blank(m->Name)) return Unexpected(MsgError("Please select a formula model"));
  Work w;
  w.Tag = "P" + std::to_string(d.CurrentPlant) + "R" + std::to_string(slot);
  w.Plant = d.CurrentPlant;
  w.Model = slot;
  w.PlantName = std::string(trim(p->Name));
  w.Profile = ProfileName(d);
  w.PriceList = model::ListName(d);
  w.Name = std::string(trim(m->Name)) + "   " + std::string(trim(m->Code));
  w.Date = DateStamp();
  w.Market = m->Rate;
  w.Cost = m->Cost;
  w.Ratios.assign(m->Ratios.begin(), m->Ratios.end());
  w.Batch = m->Cost[model::kCostBatchWeight].value_or(1000);
  w.Bag = m->Cost[model::kCostBagWeight].value_or(50);
  for (std::int64_t code : m->IngSel) {
    if (model::NamedIngredient(d, code) == nullptr) continue;
    Ing g{.Code = code};
    auto lim = m->IngLimits.find(code);
    if (lim != m->IngLimits.end()) {
      g.Min = lim->second.Min;
      g.Max = lim->second.Max;
    }
    g.Rate = model::RatePerKg(d, code);
    w.Ings.push_back(std::move(g));
  }
  for (std::int64_t code : m->NutSel) {
    if (model::NamedNutrient(d, code) == nullptr) continue;
    Nut n{.Code = code};
    auto lim = m->NutLimits.find(code);
    if (lim != m->NutLimits.end()) {
      n.Min = lim->second.Min;
      n.Max = lim->second.Max;
    }
    w.Nuts.push_back(std::move(n));
  }
  std::stable_sort(w.Ings.begin(), w.Ings.end(), [](const Ing& a, const Ing& b) { return a.Code < b.Code; });
  std::stable_sort(w.Nuts.begin(), w.Nuts.end(), [](const Nut& a, const Nut& b) { return a.Code < b.Code; });
  return w;
}

void refreshSaved(const model::Data& d, Work& w) {
  for (Ing& g : w.Ings) {
    if (!g.RateTyped) g.Rate = model::RatePerKg(d, g.Code);
    g.Name.clear();
  }
  for (Nut& n : w.Nuts) {
    n.Name.clear();
    n.Saved.reset();
  }
  w.PriceList = model::ListName(d);
  const model::Model* m = model::ModelOf(d, d.CurrentPlant, w.Model);
  if (!w.MarketTyped) w.Market = m == nullptr ? std::nullopt : m->Rate;
  w.Profile = ProfileName(d);
  w.Loaded = false;
}

Work clone(const Work& w) {
  Work c = w;  // every member is a value: lists and optional numbers are copied
  c.Prev.reset();
  c.PrevMet = false;
  c.Sens.reset();
  return c;
}

}  // namespace zarn::formula
