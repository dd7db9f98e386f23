/*
 * Keeps the rows of ingredients and nutrients and whatever refers to them by code in step. A code
 * is a position in its list (ingredients from 1, nutrients from 4), so a delete blanks the name
 * and leaves the row in place, and other codes stay valid. Orders are computed on demand from the
 * sort mode, and the moves write sort keys back based on such an order. Deleting goes through the
 * profiles first and then through the forget functions, which clear selections, limits and the
 * other references per plant; copying runs the same cleaning on the row it is about to fill.
 * Selection lists are kept ascending because codes are added and removed by binary search.
 */
#include "model/ingredients.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <utility>

#include "model/categories.h"
#include "model/plants.h"
#include "model/repair.h"
#include "model/text.h"

namespace zarn::model {
namespace {

// The alphabetical place of a name: numbers first by value, then other names
// by their lower-case bytes, then blank names, all equal.
struct AlphaKey {
  // Class decides before the other fields: 0 for a number, 1 for text, 2 for a blank name, which
  // is also the starting value.
  int Class = 2;
  double Number = 0;
  std::string Text;

  explicit AlphaKey(std::string_view name) {
    name = Trim(name);
    if (name.empty()) return;
    double v = 0;
    auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), v);
    // The whole trimmed name must be a finite number: "1e3" counts as 1000, while "12 kg" stops
    // early and sorts as text. The texts "nan" and "inf" do parse, but NaN compares false with
    // everything and would break the ordering that the sort needs, so both are treated as text.
    if (ec == std::errc() && end == name.data() + name.size() && std::isfinite(v)) {
      Class = 0;
      Number = v;
      return;
    }
    Class = 1;
    Text = Lower(name);
  }

  friend bool operator<(const AlphaKey& a, const AlphaKey& b) {
    if (a.Class != b.Class) return a.Class < b.Class;
    if (a.Class == 0) return a.Number < b.Number;
    // Two blank names have class 2 and empty texts, so neither is less than the other and a stable
    // sort leaves them in code order.
    return a.Text < b.Text;
  }
};

// Sorts codes (stably) by the mode: key or name of the row of each code.
template <class Row>
void sortCodes(std::vector<std::int64_t>& codes, std::string_view mode, const List<Row>& rows, std::int64_t first) {
  // The parameter first is the code of rows[0], so c - first is the index; every code passed in
  // must already have a row.
  auto row = [&](std::int64_t c) -> const Row& { return rows[static_cast<std::size_t>(c - first)]; };
  if (mode == "Custom") {
    std::stable_sort(codes.begin(), codes.end(), [&](std::int64_t a, std::int64_t b) { return row(a).Key < row(b).Key; });
  } else if (mode == "Alphabetically") {
    // The sort places are worked out once per code, so that names are not parsed and lowered again
    // in each comparison. A mode other than the two named here leaves the codes as they came,
    // which is ascending for the callers.
    std::vector<std::pair<AlphaKey, std::int64_t>> keyed;
    keyed.reserve(codes.size());
    for (std::int64_t c : codes) keyed.emplace_back(AlphaKey(row(c).Name), c);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 0; i < codes.size(); ++i) codes[i] = keyed[i].second;
  }
}

// Renumbers the keys of order 1, 2, ... and swaps the rows at position i and
// i + dir, when that is a position of the order.
template <class Row>
void move(List<Row>& rows, std::int64_t first, const std::vector<std::int64_t>& order, std::int64_t code,
          std::int64_t dir) {
  auto at = std::find(order.begin(), order.end(), code);
  if (at == order.end()) return;
  const auto i = static_cast<std::int64_t>(at - order.begin());
  // A step longer than the order can never land in it. Refusing it first also keeps i + dir from
  // overflowing for a dir near the integer limits.
  if (dir > static_cast<std::int64_t>(order.size()) || dir < -static_cast<std::int64_t>(order.size())) return;
  const std::int64_t t = i + dir;
  if (t < 0 || t >= static_cast<std::int64_t>(order.size())) return;
  auto row = [&](std::int64_t c) -> Row& { return rows[static_cast<std::size_t>(c - first)]; };
  // Renumbering comes before the swap, since old keys may have gaps or be equal. With order 2, 3,
  // 1, 4, code 1 and dir -2, i is 2 and t is 0: the rows get keys 1 to 4 in that order, then code
  // 1 takes key 1 and code 2 takes key 3, which gives 1, 3, 2, 4.
  for (std::size_t p = 0; p < order.size(); ++p) row(order[p]).Key = static_cast<std::int64_t>(p) + 1;
  row(code).Key = t + 1;
  row(order[static_cast<std::size_t>(t)]).Key = i + 1;
}

bool isNamedIngredient(const Data& d, std::int64_t code) {
  return code >= 1 && code <= static_cast<std::int64_t>(d.Ingredients.size()) &&
         !Blank(d.Ingredients[static_cast<std::size_t>(code - 1)].Name);
}

bool isNamedNutrient(const Data& d, std::int64_t code) {
  // The test for 4 comes first, so that code - 4 is neither negative nor overflowing. Code 4 is
  // index 0 and the last valid code is the list size plus 3.
  return code >= 4 && code - 4 < static_cast<std::int64_t>(d.Nutrients.size()) &&
         !Blank(d.Nutrients[static_cast<std::size_t>(code - 4)].Name);
}

// Removes the ingredient's row from every profile.
void dropIngredientValues(Data& d, std::int64_t code) {
  for (Profile& p : d.Profiles) p.Values.erase(code);
}

// Removes the nutrient's values from every profile, and rows left empty.
void dropNutrientValues(Data& d, std::int64_t code) {
  for (Profile& p : d.Profiles) {
    for (auto it = p.Values.begin(); it != p.Values.end();) {
      it->second.erase(code);
      // Erasing yields the next position, so the iterator steps forward by itself only when the
      // row stays.
      it = it->second.empty() ? p.Values.erase(it) : it + 1;
    }
  }
}

// Renames the ratio equations of every model that name from.
void renameRatios(Data& d, std::string_view from, std::string_view to) {
  // Ratios hold names and not codes, so every plant and model is searched. Both sides are tested
  // on their own, because one equation may name the nutrient twice.
  for (Plant& p : d.Plants) {
    for (Model& m : p.Models) {
      for (Ratio& r : m.Ratios) {
        if (Same(r.Dependent, from)) r.Dependent = std::string(to);
        if (Same(r.Source, from)) r.Source = std::string(to);
      }
    }
  }
}

// The addressed selection list, or null with err set.
template <class D>
auto selectionOf(D& d, SelectionKind kind, std::int64_t slot, Error& err) -> decltype(&PlantInUse(d).DefaultIngSel) {
  // The result points into d, const or not as d is, and must not be kept across a change to the
  // plant's models. A slot is compared with the model's Slot field and is not a position in the
  // list; a model with a blank name counts as missing.
  const bool ing = kind == SelectionKind::kIngredients;
  auto& p = PlantInUse(d);
  if (slot == 0) return ing ? &p.DefaultIngSel : &p.DefaultNutSel;
  for (auto& m : p.Models) {
    if (m.Slot == slot && !Blank(m.Name)) return ing ? &m.IngSel : &m.NutSel;
  }
  err = MsgError("Please select a formula model");
  return nullptr;
}

}  // namespace

const Ingredient* NamedIngredient(const Data& d, std::int64_t code) {
  return isNamedIngredient(d, code) ? &d.Ingredients[static_cast<std::size_t>(code - 1)] : nullptr;
}

const Nutrient* NamedNutrient(const Data& d, std::int64_t code) {
  return isNamedNutrient(d, code) ? &d.Nutrients[static_cast<std::size_t>(code - 4)] : nullptr;
}

std::vector<std::int64_t> NamedIngredientOrder(const Data& d) {
  std::vector<std::int64_t> codes;
  for (std::int64_t c = 1; c <= static_cast<std::int64_t>(d.Ingredients.size()); ++c)
    if (isNamedIngredient(d, c)) codes.push_back(c);
  // Blank names sort after every other, so leaving them out keeps the order
  // of the named ones.
  sortCodes(codes, d.IngSort, d.Ingredients, 1);
  return codes;
}

std::vector<std::int64_t> IngredientOrder(Data& d) {
  const std::int64_t n = LastNamedIngredient(d) + 1;
  // The row of code n must exist before the sort reads it. For the names "a", "", "c" the last
  // named code is 3, so n is 4 and the order covers the blank rows 2 and 4.
  EnsureIngredient(d, n);
  std::vector<std::int64_t> codes;
  codes.reserve(static_cast<std::size_t>(n));
  for (std::int64_t c = 1; c <= n; ++c) codes.push_back(c);
  sortCodes(codes, d.IngSort, d.Ingredients, 1);
  return codes;
}

std::vector<std::int64_t> NutrientOrder(Data& d) {
  const std::int64_t a = std::max<std::int64_t>(LastNamedNutrient(d) + 1, 7);
  EnsureNutrient(d, a);
  std::vector<std::int64_t> codes;
  for (std::int64_t c = 7; c <= a; ++c) codes.push_back(c);
  sortCodes(codes, d.NutSort, d.Nutrients, 4);
  // The three fixed codes are put in front after sorting, so their names and keys have no
  // influence on the order.
  codes.insert(codes.begin(), {4, 5, 6});
  return codes;
}

void MoveIngredient(Data& d, std::int64_t code, std::int64_t dir) {
  // The order follows the sort mode in force. When the list is shown alphabetically, the keys
  // first take over the alphabetical places and then the two rows swap.
  move(d.Ingredients, 1, IngredientOrder(d), code, dir);
}

void MoveNutrient(Data& d, std::int64_t code, std::int64_t dir) {
  if (code < 7) return;
  std::vector<std::int64_t> order = NutrientOrder(d);
  // Without the three fixed codes, position 0 is the first movable nutrient. A step up from there
  // is out of range, and the keys count from 1 at that row.
  order.erase(order.begin(), order.begin() + 3);
  move(d.Nutrients, 4, order, code, dir);
}

Result<std::int64_t> CopyIngredient(Data& d, std::int64_t code) {
  if (!isNamedIngredient(d, code)) return Unexpected(MsgError("Please select an ingredient"));
  // The fallback is one past the end; the loop replaces it with the first blank row, if there is
  // one.
  std::int64_t target = static_cast<std::int64_t>(d.Ingredients.size()) + 1;
  for (std::size_t i = 0; i < d.Ingredients.size(); ++i) {
    if (Blank(d.Ingredients[i].Name)) {
      target = static_cast<std::int64_t>(i) + 1;
      break;
    }
  }
  EnsureIngredient(d, target);
  // A free row keeps nothing of an ingredient that had its code before.
  dropIngredientValues(d, target);
  // Besides the name, the copy takes over just the values of the active profile. Prices, limits
  // and selections of the source are not carried over, so the row starts without references.
  forgetIngredient(d, target);
  d.Ingredients[static_cast<std::size_t>(target - 1)].Name =
      d.Ingredients[static_cast<std::size_t>(code - 1)].Name + " Copy";
  // ActiveProfile counts from 1. When it points at no profile, the copy is still made, but without
  // values.
  if (d.ActiveProfile >= 1 && d.ActiveProfile <= static_cast<std::int64_t>(d.Profiles.size())) {
    Matrix& values = d.Profiles[static_cast<std::size_t>(d.ActiveProfile - 1)].Values;
    if (auto src = values.find(code); src != values.end()) {
      Dict<double> row = src->second;  // a copy: inserting may move the source
      values.insert_or_assign(target, std::move(row));
    }
  }
  return target;
}

void SaveIngredient(Data& d, std::int64_t code, std::string_view name) {
  if (code < 1) return;
  // Read before the list grows, so the flag tells about the row as it was before this call.
  const bool wasNamed = isNamedIngredient(d, code);
  EnsureIngredient(d, code);
  // The delete comes before the assignment because it empties the name; the blank text given, such
  // as two spaces, is then stored as it is.
  if (wasNamed && Blank(name)) DeleteIngredient(d, code);
  d.Ingredients[static_cast<std::size_t>(code - 1)].Name = std::string(name);
}

void DeleteIngredient(Data& d, std::int64_t code) {
  if (code < 1 || code > static_cast<std::int64_t>(d.Ingredients.size())) return;
  dropIngredientValues(d, code);
  forgetIngredient(d, code);
  d.Ingredients[static_cast<std::size_t>(code - 1)].Name.clear();
}

void forgetIngredient(Data& d, std::int64_t code) {
  for (Plant& p : d.Plants) {
    removeCode(p.DefaultIngSel, code);
    for (PriceList& l : p.PriceLists) {
      l.Prices.erase(code);
      l.GST.erase(code);
      l.Dates.erase(code);
    }
    // Stock, fixed values and ration lines are keyed by the code too; left
    // behind, a new ingredient that takes the free code would inherit them.
    p.Stock.Stock.erase(code);
    if (p.Own) p.Own->FixedValues.erase(code);
    for (Model& m : p.Models) {
      removeCode(m.IngSel, code);
      m.IngLimits.erase(code);
      if (!m.Current) continue;
      List<RationLine>& rows = m.Current->Rows;
      // Split is the number of rows in the first block. It is counted before the erase, while
      // positions still match: with Split 2 and rows of codes 1, 3 and 4, removing code 1 counts
      // one row, so Split becomes 1 and code 3 remains in the first block.
      std::int64_t before = 0;  // removed rows of the first block
      for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].Code == code && static_cast<std::int64_t>(i) < m.Current->Split) ++before;
      }
      std::erase_if(rows, [code](const RationLine& r) { return r.Code == code; });
      m.Current->Split -= before;
    }
    fixModels(p);  // a model may now hold nothing
  }
}

Status SaveNutrient(Data& d, std::int64_t code, std::string_view name, std::string_view unit) {
  static constexpr std::string_view kFixed[] = {"DM", "ME", "CP"};
  if (code < 4) return {};
  // The comparison is exact, so "dm" or "CP " is refused as well. It stands before any change,
  // which keeps the data untouched on a refusal; saving the exact name again is how the unit of a
  // fixed nutrient changes.
  if (code <= 6 && name != kFixed[code - 4]) {
    return Unexpected(MsgError(std::string(kFixed[code - 4]) + " can not be renamed"));
  }
  const bool wasNamed = isNamedNutrient(d, code);
  Nutrient& n = EnsureNutrient(d, code);
  const std::string old = n.Name;
  if (wasNamed && Blank(name)) {
    // The ratios are not touched on this path, since there is no new name they could follow.
    DeleteNutrient(d, code);
  } else if (wasNamed && !Same(old, name)) {
    // Ratio equations name their nutrients; they follow a rename unless
    // another nutrient still carries the old name.
    bool shared = false;
    for (const Nutrient& other : d.Nutrients) shared = shared || (other.Code != code && Same(other.Name, old));
    if (!shared) renameRatios(d, old, Trim(name));
  }
  // The row is looked up by index again after the delete or rename, and then gets its texts
  // untrimmed, whereas the ratios received the trimmed name.
  Nutrient& row = d.Nutrients[static_cast<std::size_t>(code - 4)];
  row.Name = std::string(name);
  row.Unit = std::string(unit);
  return {};
}

void SetNutrientCategory(Data& d, std::int64_t code, std::string_view category, std::string_view sub) {
  if (code < 4) return;
  Nutrient& n = EnsureNutrient(d, code);
  n.Category = std::string(Trim(category));
  // A sub category belongs to a category, so it cannot stay when the category is empty.
  n.Sub = n.Category.empty() ? std::string() : std::string(Trim(sub));
  if (n.Category.empty()) return;
  NutCategory* c = findCategory(d, n.Category);
  if (c == nullptr) {
    d.NutCategories.push_back(NutCategory{.Name = n.Category, .CP = false, .Subs = {}});
    // The pointer is taken after the insertion, because it must address the element in the list
    // and not the temporary. The sub category is then added to this new entry.
    c = &d.NutCategories.back();
    c->Subs.Create();
  }
  if (!n.Sub.empty() && findSub(*c, n.Sub) == nullptr) c->Subs.push_back(NutSub{.Name = n.Sub, .CP = false});
}

void DeleteNutrient(Data& d, std::int64_t code) {
  // DM, ME and CP are always there.
  if (code < 7 || code - 4 >= static_cast<std::int64_t>(d.Nutrients.size())) return;
  dropNutrientValues(d, code);
  forgetNutrient(d, code);
  d.Nutrients[static_cast<std::size_t>(code - 4)].Name.clear();
}

void forgetNutrient(Data& d, std::int64_t code) {
  for (Plant& p : d.Plants) {
    removeCode(p.DefaultNutSel, code);
    // The comparison keeps its own order of nutrients, not a sorted list.
    if (p.Own) std::erase(p.Own->CompNuts, code);
    for (Model& m : p.Models) {
      removeCode(m.NutSel, code);
      m.NutLimits.erase(code);
    }
    // Runs after the loop over the models, since it can take models out of that same list.
    fixModels(p);
  }
}

Result<std::vector<std::int64_t>> Selection(const Data& d, SelectionKind kind, std::int64_t slot) {
  Error err;
  const List<std::int64_t>* codes = selectionOf(d, kind, slot, err);
  if (codes == nullptr) return Unexpected(std::move(err));
  std::vector<std::int64_t> out(codes->begin(), codes->end());
  std::sort(out.begin(), out.end());
  return out;
}

Status SetSelected(Data& d, SelectionKind kind, std::int64_t slot, std::int64_t code, bool on) {
  Error err;
  // The selection is looked up first, so a wrong slot is reported before a wrong code.
  List<std::int64_t>* codes = selectionOf(d, kind, slot, err);
  if (codes == nullptr) return Unexpected(std::move(err));
  // Removing needs no named row, so a code can be taken out whatever the state of its row.
  if (!on) {
    removeCode(*codes, code);
    return {};
  }
  if (kind == SelectionKind::kIngredients && !isNamedIngredient(d, code)) {
    return Unexpected(MsgError("Please add the ingredient in the Database first"));
  }
  if (kind == SelectionKind::kNutrients && !isNamedNutrient(d, code)) {
    return Unexpected(MsgError("Please add the nutrient in the Database first"));
  }
  addCode(*codes, code);
  return {};
}

Status SelectDefault(Data& d, SelectionKind kind, std::int64_t slot) {
  Error err;
  List<std::int64_t>* codes = selectionOf(d, kind, slot, err);
  if (codes == nullptr) return Unexpected(std::move(err));
  // For slot 0 the target is the default selection itself, so there is nothing to copy. The slot
  // was still resolved first, like any other.
  if (slot == 0) return {};
  const Plant& p = PlantInUse(d);
  *codes = kind == SelectionKind::kIngredients ? p.DefaultIngSel : p.DefaultNutSel;
  return {};
}

void addCode(List<std::int64_t>& codes, std::int64_t code) {
  // Relies on the list being ascending. Adding 3 to 1, 5 finds the place of 5 and inserts before
  // it; adding 5 finds an equal code and does nothing, so no duplicates arise.
  auto at = std::lower_bound(codes.begin(), codes.end(), code);
  if (at == codes.end() || *at != code) codes.insert(at, code);
}

void removeCode(List<std::int64_t>& codes, std::int64_t code) {
  // In a list that is not ascending the search could miss the code, so lists with an order of
  // their own must not be passed here.
  auto at = std::lower_bound(codes.begin(), codes.end(), code);
  if (at != codes.end() && *at == code) codes.erase(at);
}

}  // namespace zarn::model
