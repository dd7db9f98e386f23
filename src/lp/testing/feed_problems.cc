#include "lp/testing/feed_problems.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace zarn::lp::testing {
namespace {

// splitmix64: small, fast and the same on every platform, unlike the
// distributions of the standard library.
class Rng {
 public:
  explicit Rng(std::uint64_t seed) : s_(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (s_ += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
  }
  double Uniform(double lo, double hi) {
    return lo + (hi - lo) * static_cast<double>(Next() >> 11) * 0x1.0p-53;
  }
  int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }

 private:
  std::uint64_t s_;
};

constexpr int kBase = 13;  // DM, ME, CP, fat, fibre, ash, Ca, P, Na, Lys, Met, Thr, Trp

struct Ingredient {
  double Price;  // money per kg
  std::array<double, kBase> Value;
};

// Typical as-fed values (ME in kcal/kg, the rest in % of the ingredient).
constexpr Ingredient kLibrary[] = {
    {22, {88, 3300, 8.5, 3.8, 2.2, 1.3, 0.02, 0.28, 0.02, 0.26, 0.18, 0.30, 0.06}},    // maize
    {24, {88, 3150, 12.0, 1.8, 2.7, 1.8, 0.05, 0.35, 0.03, 0.35, 0.20, 0.35, 0.15}},   // wheat
    {21, {88, 3250, 10.0, 3.0, 2.5, 1.6, 0.03, 0.30, 0.03, 0.23, 0.17, 0.33, 0.10}},   // sorghum
    {19, {89, 2650, 11.5, 2.0, 5.0, 2.5, 0.07, 0.36, 0.03, 0.40, 0.18, 0.36, 0.14}},   // barley
    {18, {90, 2800, 13.0, 14.0, 11.0, 10.0, 0.07, 1.60, 0.03, 0.55, 0.26, 0.45, 0.14}}, // rice bran
    {15, {89, 1600, 15.0, 4.0, 10.0, 5.5, 0.13, 1.00, 0.05, 0.60, 0.23, 0.48, 0.22}},  // wheat bran
    {45, {89, 2450, 46.0, 1.5, 6.0, 6.5, 0.30, 0.65, 0.02, 2.85, 0.63, 1.80, 0.62}},   // soybean meal
    {55, {90, 3300, 37.0, 18.0, 5.0, 5.0, 0.25, 0.55, 0.02, 2.30, 0.53, 1.45, 0.50}},  // full-fat soya
    {32, {90, 2400, 40.0, 7.0, 12.0, 7.0, 0.20, 1.00, 0.05, 1.35, 0.42, 1.20, 0.45}},  // groundnut cake
    {28, {91, 1900, 36.0, 1.5, 12.0, 7.0, 0.65, 1.00, 0.05, 1.95, 0.70, 1.55, 0.45}},  // rapeseed meal
    {26, {91, 2000, 40.0, 1.5, 13.0, 6.5, 0.20, 1.10, 0.05, 1.65, 0.55, 1.30, 0.50}},  // cottonseed meal
    {38, {90, 2900, 60.0, 3.0, 1.5, 3.0, 0.05, 0.45, 0.10, 1.00, 1.40, 2.00, 0.30}},   // maize gluten meal
    {30, {90, 2800, 28.0, 9.0, 7.5, 5.0, 0.05, 0.80, 0.25, 0.80, 0.55, 1.05, 0.22}},   // DDGS
    {95, {92, 2900, 62.0, 9.0, 0.5, 18.0, 4.50, 2.80, 0.60, 4.80, 1.75, 2.60, 0.65}},  // fish meal
    {60, {94, 2400, 50.0, 10.0, 2.5, 30.0, 10.0, 5.00, 0.70, 2.60, 0.70, 1.70, 0.30}}, // meat and bone meal
    {120, {99, 8800, 0, 99.0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},                             // soya oil
    {3, {99, 0, 0, 0, 0, 98.0, 38.0, 0.02, 0.05, 0, 0, 0, 0}},                         // limestone
    {55, {97, 0, 0, 0, 0, 95.0, 23.0, 18.0, 0.05, 0, 0, 0, 0}},                        // dicalcium phosphate
    {6, {99, 0, 0, 0, 0, 99.0, 0, 0, 39.0, 0, 0, 0, 0}},                               // salt
    {40, {99, 0, 0, 0, 0, 99.0, 0, 0, 27.0, 0, 0, 0, 0}},                              // sodium bicarbonate
    {180, {98, 4600, 95.0, 0, 0, 1.0, 0, 0, 0, 78.0, 0, 0, 0}},                        // L-lysine HCl
    {260, {99, 5000, 58.0, 0, 0, 0.5, 0, 0, 0, 0, 99.0, 0, 0}},                        // DL-methionine
    {230, {99, 3500, 72.0, 0, 0, 0.5, 0, 0, 0, 0, 0, 98.0, 0}},                        // L-threonine
    {35, {90, 2750, 22.0, 10.0, 1.0, 6.5, 0.60, 0.80, 0.80, 0.60, 0.30, 0.45, 0.20}},  // bakery meal
};
constexpr int kLibrarySize = static_cast<int>(std::size(kLibrary));

}  // namespace

Problem FeedProblem(const FeedOptions& o) {
  Rng rng(o.Seed * 0x2545f4914f6cdd1dull + 7);
  const int n = o.Ingredients, m = o.Nutrients + 1;

  // Ingredients: the library first, then further lots of library items with
  // their values and prices moved a little, as a mill's list of suppliers.
  std::vector<double> price(n);
  std::vector<std::array<double, kBase>> base(n);
  for (int j = 0; j < n; ++j) {
    const Ingredient& ing = kLibrary[j < kLibrarySize ? j : rng.Below(kLibrarySize)];
    const double spread = j < kLibrarySize ? 0.03 : 0.12;
    price[j] = ing.Price * rng.Uniform(1 - spread, 1 + spread);
    for (int k = 0; k < kBase; ++k) base[j][k] = ing.Value[k] * rng.Uniform(1 - spread, 1 + spread);
  }

  // Further nutrients (more amino acids, minerals, fatty acids, ...) are
  // mixtures of the base ones with noise, so they correlate as real ones do.
  std::vector<std::vector<double>> value(o.Nutrients, std::vector<double>(n));
  for (int k = 0; k < o.Nutrients; ++k) {
    if (k < kBase) {
      for (int j = 0; j < n; ++j) value[k][j] = base[j][k];
      continue;
    }
    const int a = rng.Below(kBase), b = rng.Below(kBase);
    const double wa = rng.Uniform(0.01, 0.3), wb = rng.Uniform(0.0, 0.1);
    for (int j = 0; j < n; ++j) {
      const double v = (wa * base[j][a] + wb * base[j][b]) * rng.Uniform(0.7, 1.3);
      value[k][j] = rng.Uniform(0, 1) < 0.15 ? 0.0 : v;
    }
  }

  // A reference mix that the limits are drawn around, so that the problem
  // is feasible unless asked otherwise.
  std::vector<double> mix(n, 0.0);
  double sum = 0;
  const int used = std::min(n, 8 + rng.Below(6));
  for (int t = 0; t < used; ++t) {
    const int j = rng.Below(n);
    const double w = t < 3 ? rng.Uniform(10, 40) : rng.Uniform(0.2, 6);
    mix[j] += w;
    sum += w;
  }
  for (double& x : mix) x *= 100 / sum;

  Problem p;
  p.C.resize(n);
  p.LB.assign(n, 0.0);
  p.UB.assign(n, 100.0);
  for (int j = 0; j < n; ++j) {
    p.C[j] = price[j] * 0.5;
    const double r = rng.Uniform(0, 1);
    if (r < 0.25) {
      p.UB[j] = std::max(mix[j], 0.0) * rng.Uniform(1.0, 1.5) + rng.Uniform(0.5, 8);
    } else if (r < 0.32 && mix[j] > 0.5) {
      p.LB[j] = mix[j] * rng.Uniform(0.3, 0.9);
    } else if (r < 0.34) {
      p.LB[j] = 0;
      p.UB[j] = 0;  // an ingredient kept out of this formula
      if (mix[j] > 0) p.UB[j] = p.LB[j] = mix[j];
    }
  }
  p.A.assign(m, std::vector<double>(n, 1.0));
  p.RowLo.assign(m, 100.0);
  p.RowHi.assign(m, 100.0);
  p.Split.assign(m, true);
  p.Split[0] = false;
  for (int k = 0; k < o.Nutrients; ++k) {
    std::vector<double>& row = p.A[k + 1];
    double level = 0;
    for (int j = 0; j < n; ++j) {
      row[j] = value[k][j] / 100;
      level += row[j] * mix[j];
    }
    const double kind = rng.Uniform(0, 1);
    double lo = -2000, hi = 55000;
    if (kind < 0.45) {
      lo = level * rng.Uniform(0.9, 1.0);
    } else if (kind < 0.7) {
      hi = level * rng.Uniform(1.0, 1.15) + 1e-3;
    } else if (kind < 0.9) {
      lo = level * rng.Uniform(0.93, 1.0);
      hi = level * rng.Uniform(1.0, 1.08) + 1e-3;
    }
    p.RowLo[k + 1] = lo;
    p.RowHi[k + 1] = hi;
  }
  if (o.Infeasible && o.Nutrients > 0) {
    const int k = 1 + rng.Below(o.Nutrients);
    double top = 0;
    for (int j = 0; j < n; ++j) top = std::max(top, p.A[k][j] * 100);
    p.RowLo[k] = top * 1.05 + 0.01;
    p.RowHi[k] = std::max(p.RowHi[k], p.RowLo[k]);
  }
  return p;
}

}  // namespace zarn::lp::testing
