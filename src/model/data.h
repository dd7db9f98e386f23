// The records of the data file: the whole master data of the program, held in
// memory as one Data value and written to disk as one JSON document. The
// records are plain values; the operations on them are free functions in the
// other headers of this module (model.h includes them all).
//
// Fields are declared in the order in which the document writes them; every
// field has an initializer, so designated initializers may leave any out. The
// comment on a field gives its JSON key where the key is not the field name
// with a lower-case first letter.
#ifndef ZARN_MODEL_DATA_H_
#define ZARN_MODEL_DATA_H_

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <tuple>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zarn::model {

inline constexpr std::string_view kFormat = "ZARN data";
inline constexpr std::int64_t kVersion = 4;

// A list that may not exist at all. The document writes a list that does not
// exist as null and an existing empty one as []; the difference matters only
// in the written bytes, so everything else uses a List as a std::vector.
// A list with elements always exists; an empty one exists once Create() was
// called on it or it was read from []. A default List does not exist.
template <class T>
class List : public std::vector<T> {
 public:
  using std::vector<T>::vector;
  List() = default;
  List(std::vector<T> v) : std::vector<T>(std::move(v)), made_(true) {}  // NOLINT: implicit on purpose

  bool Exists() const { return made_ || !this->empty(); }
  // Makes the list exist, keeping its elements.
  void Create() { made_ = true; }
  // Empties the list and makes it not exist.
  void Drop() {
    this->clear();
    made_ = false;
  }

  friend bool operator==(const List& a, const List& b) {
    return a.Exists() == b.Exists() &&
           static_cast<const std::vector<T>&>(a) == static_cast<const std::vector<T>&>(b);
  }

 private:
  bool made_ = false;
};

// A code dictionary: values keyed by an integer code (an ingredient code, a
// nutrient code or a model slot), iterated in ascending order of the code. It
// may not exist, exactly like a List.
//
// It has the interface of a std::map, but keeps its entries in one sorted
// vector, which makes reading, writing and walking large dictionaries (the
// profiles) fast. As with a vector, inserting or erasing an entry invalidates
// iterators and references to the other entries; do not change a key
// through an iterator.
template <class T>
class Dict {
 public:
  using key_type = std::int64_t;
  using mapped_type = T;
  using value_type = std::pair<std::int64_t, T>;
  using Entries = std::vector<value_type>;
  using iterator = typename Entries::iterator;
  using const_iterator = typename Entries::const_iterator;
  using reverse_iterator = typename Entries::reverse_iterator;
  using const_reverse_iterator = typename Entries::const_reverse_iterator;
  using size_type = std::size_t;

  Dict() = default;
  Dict(std::initializer_list<value_type> entries) : Dict(Entries(entries)) {}
  // Entries in any order; of repeated keys the last one counts.
  explicit Dict(Entries entries) : e_(std::move(entries)) {
    auto byKey = [](const value_type& a, const value_type& b) { return a.first < b.first; };
    if (!std::is_sorted(e_.begin(), e_.end(), byKey)) std::stable_sort(e_.begin(), e_.end(), byKey);
    KeepLastOfEqualKeys();
  }

  bool Exists() const { return made_ || !e_.empty(); }
  void Create() { made_ = true; }
  void Drop() {
    e_.clear();
    made_ = false;
  }

  iterator begin() { return e_.begin(); }
  iterator end() { return e_.end(); }
  const_iterator begin() const { return e_.begin(); }
  const_iterator end() const { return e_.end(); }
  const_iterator cbegin() const { return e_.begin(); }
  const_iterator cend() const { return e_.end(); }
  reverse_iterator rbegin() { return e_.rbegin(); }
  reverse_iterator rend() { return e_.rend(); }
  const_reverse_iterator rbegin() const { return e_.rbegin(); }
  const_reverse_iterator rend() const { return e_.rend(); }
  size_type size() const { return e_.size(); }
  bool empty() const { return e_.empty(); }
  void clear() { e_.clear(); }
  void reserve(size_type n) { e_.reserve(n); }

  iterator lower_bound(key_type k) {
    return std::lower_bound(e_.begin(), e_.end(), k, [](const value_type& a, key_type b) { return a.first < b; });
  }
  const_iterator lower_bound(key_type k) const {
    return std::lower_bound(e_.begin(), e_.end(), k, [](const value_type& a, key_type b) { return a.first < b; });
  }
  iterator find(key_type k) {
    iterator it = lower_bound(k);
    return it != e_.end() && it->first == k ? it : e_.end();
  }
  const_iterator find(key_type k) const {
    const_iterator it = lower_bound(k);
    return it != e_.end() && it->first == k ? it : e_.end();
  }
  bool contains(key_type k) const { return find(k) != end(); }
  size_type count(key_type k) const { return contains(k) ? 1 : 0; }

  // The value of k, inserted as T{} when missing.
  T& operator[](key_type k) { return try_emplace(k).first->second; }

  template <class... Args>
  std::pair<iterator, bool> try_emplace(key_type k, Args&&... args) {
    // Appending in ascending order is the common case and costs no search.
    if (e_.empty() || e_.back().first < k) {
      e_.emplace_back(std::piecewise_construct, std::forward_as_tuple(k),
                      std::forward_as_tuple(std::forward<Args>(args)...));
      return {e_.end() - 1, true};
    }
    iterator it = lower_bound(k);
    if (it != e_.end() && it->first == k) return {it, false};
    it = e_.emplace(it, std::piecewise_construct, std::forward_as_tuple(k),
                    std::forward_as_tuple(std::forward<Args>(args)...));
    return {it, true};
  }
  template <class... Args>
  std::pair<iterator, bool> emplace(key_type k, Args&&... args) {
    return try_emplace(k, std::forward<Args>(args)...);
  }
  std::pair<iterator, bool> insert(value_type entry) {
    return try_emplace(entry.first, std::move(entry.second));
  }
  template <class V>
  std::pair<iterator, bool> insert_or_assign(key_type k, V&& v) {
    auto [it, inserted] = try_emplace(k, std::forward<V>(v));
    if (!inserted) it->second = std::forward<V>(v);
    return {it, inserted};
  }

  size_type erase(key_type k) {
    iterator it = find(k);
    if (it == e_.end()) return 0;
    e_.erase(it);
    return 1;
  }
  iterator erase(const_iterator it) { return e_.erase(it); }
  iterator erase(const_iterator first, const_iterator last) { return e_.erase(first, last); }

  // The entries as a sorted vector.
  const Entries& entries() const { return e_; }

  friend bool operator==(const Dict& a, const Dict& b) {
    return a.Exists() == b.Exists() && a.e_ == b.e_;
  }

 private:
  void KeepLastOfEqualKeys() {
    std::size_t out = 0;
    for (std::size_t i = 0; i < e_.size(); ++i) {
      if (i + 1 < e_.size() && e_[i + 1].first == e_[i].first) continue;
      if (out != i) e_[out] = std::move(e_[i]);
      ++out;
    }
    e_.resize(out);
  }

  Entries e_;
  bool made_ = false;
};

// An optional number: no value is different from 0 everywhere and counts as 0
// in sums.
using Number = std::optional<double>;

// The nutrient values of a profile: ingredient code -> nutrient code -> value.
// A missing entry is "no value"; an ingredient without any value has no entry.
using Matrix = Dict<Dict<double>>;

// The 24 figures of a costing table, by place (0-based here): places 0 to 10
// are factory overheads, 11 to 21 administrative costs (amounts per bag), 22
// the batch weight and 23 the bag weight.
using CostProfile = std::array<Number, 24>;
inline constexpr int kCostBatchWeight = 22;
inline constexpr int kCostBagWeight = 23;

// Number of nutrient equations an ingredient can switch on.
inline constexpr int kEquations = 9;

struct GSTSettings {
  Number Discount{};   // %
  Number Freight{};    // freight outward, an amount
  Number MiscLess{};   // miscellaneous deduction, an amount
  Number MiscAdd{};    // miscellaneous addition, an amount
  Number OutputPct{};  // output GST, %

  friend bool operator==(const GSTSettings&, const GSTSettings&) = default;
};

// Last choice on the formulation print panel.
struct PrintChoice {
  std::int64_t Area = 0;  // 1 production, 2 costing, 3 nutrition, 0 none yet
  bool ProdPct = false;
  bool ProdPellet = false;
  bool CostPct = false;
  bool CostTable = false;
  bool NutRatios = false;
  bool NutCosting = false;
  bool NutLimits = false;
  bool ByCategory = false;
  List<std::string> Cats{};

  friend bool operator==(const PrintChoice&, const PrintChoice&) = default;
};

// Last choice on the analysis print panel.
struct AnalysisPrintChoice {
  bool Production = false;
  bool Costing = false;
  bool Nutrition = false;
  bool ProdPct = false;
  bool ProdPellet = false;
  bool CostTable = false;
  bool NutRatios = false;
  bool NutCosting = false;
  bool ByCategory = false;
  List<std::string> Cats{};

  friend bool operator==(const AnalysisPrintChoice&, const AnalysisPrintChoice&) = default;
};

// Settings that are not per plant. The members marked "older layout" are only
// read; the repair moves them into every plant's own settings and clears them.
struct Settings {
  std::string RegisteredName{};
  std::string Password{};  // salted digest (plain text in older documents)
  std::string LoginUser{};
  std::string CurrencyCode{};    // older layout
  std::string CurrencySymbol{};  // older layout
  std::string FeedStore{};
  std::string Backup{};
  std::string LastHome{};
  std::string FormSort{};  // "by Weight", "by Codes" or "Alphabetically"
  Number Rounding{};
  GSTSettings GST{};  // key "gst"; older layout
  PrintChoice Print{};
  std::int64_t PricePrint = 0;
  std::string AnalysisSort{};
  AnalysisPrintChoice AnalysisPrint{};
  std::string StoreSearch{};           // older layout
  Dict<bool> StoreModels{};            // older layout
  std::string AnalysisSearch{};        // older layout
  std::string AnalysisMonth{};         // older layout
  std::string AnalysisYear{};          // older layout
  Number CompBatch{};                  // older layout
  Number CompBag{};                    // older layout
  List<std::int64_t> CompNuts{};       // older layout
  Number CFPBatch{};                   // key "cfpBatch"; older layout
  Number CFPBag{};                     // key "cfpBag"; older layout
  bool AutoFormulate = false;

  friend bool operator==(const Settings&, const Settings&) = default;
};

struct Ingredient {
  std::int64_t Code = 0;  // position + 1
  std::string Name{};       // blank: a free row
  std::string Category{};   // "Macro", "Micro", "Liquid" or empty
  std::array<bool, kEquations> Eq{};
  Number GST{};  // key "gst"; older layout: a rate as a fraction
  Number PQF{};  // key "pqf"; pellet quality factor 0..10
  Number PCF{};  // key "pcf"; press capacity factor 0..10
  Number AF{};   // key "af"; abrasiveness factor 0..10
  Number FixedValue{};  // older layout
  std::int64_t Key = 0;  // place in the custom order

  friend bool operator==(const Ingredient&, const Ingredient&) = default;
};

struct Nutrient {
  std::int64_t Code = 0;  // position + 4
  std::string Name{};       // blank: a free row
  std::string Unit{};
  std::string Category{};
  std::string Sub{};
  bool AminoAcid = false;  // exactly for codes 18 to 47
  std::int64_t Key = 0;

  friend bool operator==(const Nutrient&, const Nutrient&) = default;
};

struct NutSub {
  std::string Name{};
  bool CP = false;  // key "cp"

  friend bool operator==(const NutSub&, const NutSub&) = default;
};

struct NutCategory {
  std::string Name{};
  bool CP = false;  // key "cp"
  List<NutSub> Subs{};

  friend bool operator==(const NutCategory&, const NutCategory&) = default;
};

struct Profile {
  std::string Name{};  // blank: a free slot
  Matrix Values{};

  friend bool operator==(const Profile&, const Profile&) = default;
};

struct PlantSettings {
  GSTSettings GST{};  // key "gst"
  Dict<double> FixedValues{};
  std::string StoreSearch{};
  Dict<bool> StoreModels{};
  std::string AnalysisSearch{};
  std::string AnalysisMonth{};
  std::string AnalysisYear{};
  Number CompBatch{};
  Number CompBag{};
  List<std::int64_t> CompNuts{};
  Number CFPBatch{};  // key "cfpBatch"
  Number CFPBag{};    // key "cfpBag"
  std::string CurrencyCode{};
  std::string CurrencySymbol{};

  friend bool operator==(const PlantSettings&, const PlantSettings&) = default;
};

struct PriceList {
  std::string Name{};  // blank: a free slot
  bool InUse = false;
  bool Compare = false;
  bool NoGST = false;           // key "noGST"
  Dict<double> Prices{};          // including GST
  Dict<double> GST{};             // key "gst"; rates in percent, only non-zero ones
  Dict<std::string> Dates{};      // 2024-03-05

  friend bool operator==(const PriceList&, const PriceList&) = default;
};

struct Limit {
  Number Min{};
  Number Max{};

  friend bool operator==(const Limit&, const Limit&) = default;
};

// One ratio equation: Dependent compared with Source x Factor.
struct Ratio {
  bool Use = false;
  std::string Dependent{};
  std::int64_t Relation = 0;  // 1: >=, 2: <=, 0: not chosen yet
  std::string Source{};
  Number Factor{};

  friend bool operator==(const Ratio&, const Ratio&) = default;
};

struct RationLine {
  std::int64_t Code = 0;  // ingredient code
  double IR = 0;          // key "ir"; inclusion rate, %

  friend bool operator==(const RationLine&, const RationLine&) = default;
};

// A ration that is in production.
struct CurrentRation {
  std::string File{};
  std::string Date{};
  std::string Plant{};
  std::string Name{};
  std::string Remarks{};
  std::string Source{};  // "Formulation Store" or "Analysis Store"
  List<RationLine> Rows{};
  std::int64_t Split = 0;

  friend bool operator==(const CurrentRation&, const CurrentRation&) = default;
};

// A formula model of a plant.
struct Model {
  std::int64_t Slot = 0;
  std::string Name{};
  std::string Code{};
  Number Rate{};
  std::string RateDate{};  // 05-Mar-2024
  CostProfile Cost{};
  Dict<Limit> IngLimits{};
  Dict<Limit> NutLimits{};
  List<Ratio> Ratios{};
  List<std::int64_t> IngSel{};
  List<std::int64_t> NutSel{};
  std::string LastSaved{};
  std::optional<CurrentRation> Current{};
  Number Share{};

  friend bool operator==(const Model&, const Model&) = default;
};

struct StockPlan {
  Number Production{};
  Number Days{};
  Number Batch{};
  Number Bag{};
  Dict<double> Stock{};

  friend bool operator==(const StockPlan&, const StockPlan&) = default;
};

struct Plant {
  std::string ID{};  // key "id"
  std::string Name{};  // blank: a free slot
  List<PriceList> PriceLists{};
  List<Model> Models{};  // ascending by Slot
  CostProfile DefaultCost{};
  List<std::int64_t> DefaultIngSel{};
  List<std::int64_t> DefaultNutSel{};
  StockPlan Stock{};
  std::int64_t Profile = 0;  // slot of the profile this plant uses
  std::optional<PlantSettings> Own{};

  friend bool operator==(const Plant&, const Plant&) = default;
};

// Where the data came from.
struct ImportInfo {
  std::string File{};
  std::string When{};  // 05-03-2024 14:07:09
  List<std::string> Notes{};
  bool Waiting = false;

  friend bool operator==(const ImportInfo&, const ImportInfo&) = default;
};

// The whole data file.
struct Data {
  std::string Format{};
  std::int64_t Version = 0;
  std::string Saved{};  // 2024-03-05 14:07:09
  model::Settings Settings{};
  List<Ingredient> Ingredients{};
  List<Nutrient> Nutrients{};
  List<Profile> Profiles{};
  std::int64_t ActiveProfile = 0;
  List<Plant> Plants{};
  std::int64_t CurrentPlant = 0;
  std::string IngSort{};  // "Codes", "Alphabetically" or "Custom"
  std::string NutSort{};
  List<bool> OldCompare{};  // key "compareLists"; older layout
  List<NutCategory> NutCategories{};
  std::string LastExport{};
  std::optional<ImportInfo> Import{};  // key "import"

  friend bool operator==(const Data&, const Data&) = default;
};

// An entry of the table of currencies; not stored in the data file.
struct Currency {
  std::string Code{};  // ISO 4217, e.g. "PKR"
  std::string Name{};
  std::string Symbol{};

  friend bool operator==(const Currency&, const Currency&) = default;
};

// The answer of the notebook check; not stored in the data file.
struct NotebookPrompts {
  bool DM = false;  // key "dm"
  bool EE = false;  // key "ee"
  bool CP = false;  // key "cp"

  friend bool operator==(const NotebookPrompts&, const NotebookPrompts&) = default;
};

}  // namespace zarn::model

#endif  // ZARN_MODEL_DATA_H_
