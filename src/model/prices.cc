/*
 * Reads and edits the price lists of whichever plant PlantInUse returns; no list is held
 * elsewhere, so each operation looks its list up again by position. Rates flow from a stored price
 * through rateOf, which takes the GST out, whether the caller names a list or asks for the one in
 * use. The editing functions check their arguments before they write, so a refusal leaves the data
 * as it was. A free slot is a list with a blank name that is not in use: CopyList fills such slots
 * and DeleteList makes them.
 */
#include "model/prices.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "model/plants.h"
#include "model/repair.h"
#include "model/text.h"
#include "platform/platform.h"

namespace zarn::model {
namespace {

// DeleteList stops trimming at this size, which matches the five slots the repair would otherwise
// add back.
constexpr std::size_t kMinLists = 5;

// Null for a position outside the list. The sign is tested before the cast, since -1 as an
// unsigned number would be huge.
const PriceList* listAt(const Data& d, std::int64_t k) {
  const List<PriceList>& lists = PlantInUse(d).PriceLists;
  return k >= 0 && static_cast<std::uint64_t>(k) < lists.size() ? &lists[static_cast<std::size_t>(k)] : nullptr;
}

PriceList* listAt(Data& d, std::int64_t k) {
  return const_cast<PriceList*>(listAt(std::as_const(d), k));
}

// An empty list with its dictionaries, as the repair leaves a free slot.
PriceList emptyList() {
  PriceList l;
  l.Prices.Create();
  l.GST.Create();
  l.Dates.Create();
  return l;
}

std::string priceDate() {
  platform::LocalTime t = platform::Now();
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", t.Year, t.Month, t.Day);
  return buf;
}

}  // namespace

double RoundFmt(int n, double x) {
  const double scale = std::pow(10.0, n);
  const double y = x * scale;
  const double whole = std::trunc(y);
  double r = std::round(y);
  // 1.005 * 100 comes out just below 100.5, so std::round alone would give 100; its distance from
  // whole is within 1e-7 of 0.5, so it becomes 101 and the result 1.01. The sign comes from y
  // because whole is 0 for both 0.5 and -0.5. NaN fails the comparison and passes through.
  if (std::abs(std::abs(y - whole) - 0.5) < 1e-7) r = y > 0 ? whole + 1 : whole - 1;
  return r / scale;
}

const PriceList* ListInUse(const Data& d) {
  for (const PriceList& l : PlantInUse(d).PriceLists) {
    if (l.InUse) return &l;
  }
  return nullptr;
}

namespace {

// A price of 117 with GST 17 gives 117 / 1.17 = 100. A missing GST entry counts as 0 %, so the
// price is returned undivided.
Number rateOf(const PriceList& l, std::int64_t code) {
  auto price = l.Prices.find(code);
  if (price == l.Prices.end()) return std::nullopt;
  double gst = 0;
  if (!l.NoGST) {
    if (auto g = l.GST.find(code); g != l.GST.end()) gst = g->second;
  }
  double rate = price->second / (1 + gst / 100);
  if (rate == 0 || !std::isfinite(rate)) return std::nullopt;
  return rate;
}

}  // namespace

Number ListRate(const Data& d, std::int64_t k, std::int64_t code) {
  const PriceList* l = listAt(d, k);
  return l ? rateOf(*l, code) : std::nullopt;
}

Number RatePerKg(const Data& d, std::int64_t code) {
  const PriceList* l = ListInUse(d);
  return l ? rateOf(*l, code) : std::nullopt;
}

std::string ListName(const Data& d) {
  const PriceList* l = ListInUse(d);
  return l ? std::string(Trim(l->Name)) : std::string();
}

void UseList(Data& d, std::int64_t k) {
  // Must come before the loop, which for an unknown k would clear every flag and leave no list in
  // use.
  if (listAt(d, k) == nullptr) return;
  List<PriceList>& lists = PlantInUse(d).PriceLists;
  for (std::size_t i = 0; i < lists.size(); ++i) lists[i].InUse = static_cast<std::int64_t>(i) == k;
}

Status SavePrice(Data& d, std::int64_t k, std::int64_t code, Number price, Number gst) {
  // NaN passes this test because both comparisons are false; the finiteness test below catches it.
  if (gst && (*gst < 0 || *gst >= 100)) {
    return Unexpected(MsgError("GST (%) must be a percentage below 100, e.g. 17 for 17 %."));
  }
  if ((price && !std::isfinite(*price)) || (gst && !std::isfinite(*gst))) {
    return Unexpected(Fail("a price must be a finite number"));
  }
  PriceList* l = listAt(d, k);
  if (l == nullptr) return Unexpected(MsgError("Please select a price list"));
  // Checked after the list, so an unknown list is reported even for a code that would be ignored.
  if (code < 1) return {};
  l->GST.Create();
  // Rounding to 3 decimals first keeps a price typed as 1.0049999 from
  // landing on the wrong side of the 2-decimal half.
  if (price) {
    l->Prices.insert_or_assign(code, RoundFmt(2, RoundFmt(3, *price)));
  } else {
    l->Prices.erase(code);
  }
  // The date is stamped for a removed price too, so it marks the last change and not the presence
  // of a price.
  l->Dates.insert_or_assign(code, priceDate());
  if (gst && *gst != 0 && !l->NoGST) {
    l->GST.insert_or_assign(code, RoundFmt(2, RoundFmt(3, *gst)));
  } else {
    l->GST.erase(code);
  }
  EnsureIngredient(d, code);  // last: it may grow the list, never the plants
  return {};
}

Result<std::int64_t> CopyList(Data& d, std::int64_t k) {
  const PriceList* source = listAt(d, k);
  if (source == nullptr || Blank(source->Name)) return Unexpected(MsgError("Please select a price list"));
  List<PriceList>& lists = PlantInUse(d).PriceLists;
  // The copy is completed before the list is touched, because source points into that same list
  // and push_back may move its elements. InUse and Compare are not carried over.
  PriceList copy = emptyList();
  copy.Name = copyName(Trim(FirstChars(Trim(source->Name), 30)), [&lists](const std::string& n) {
    for (const PriceList& l : lists) {
      if (Same(l.Name, n)) return true;
    }
    return false;
  });
  copy.NoGST = source->NoGST;
  copy.Prices = source->Prices;
  copy.GST = source->GST;
  copy.Dates = source->Dates;
  // The assignments replaced the dictionaries made by emptyList, so they are created again in case
  // the source lacked one.
  copy.Prices.Create();
  copy.GST.Create();
  copy.Dates.Create();
  for (std::size_t i = 0; i < lists.size(); ++i) {
    if (Blank(lists[i].Name) && !lists[i].InUse) {
      lists[i] = std::move(copy);
      return static_cast<std::int64_t>(i);
    }
  }
  lists.push_back(std::move(copy));
  return static_cast<std::int64_t>(lists.size()) - 1;
}

bool DeleteList(Data& d, std::int64_t k) {
  PriceList* l = listAt(d, k);
  if (l == nullptr) return true;
  if (l->InUse) return false;
  *l = emptyList();
  // The slot was emptied in place, so later lists keep their positions; only blank, unused lists
  // at the very end are dropped.
  List<PriceList>& lists = PlantInUse(d).PriceLists;
  while (lists.size() > kMinLists && Blank(lists.back().Name) && !lists.back().InUse) lists.pop_back();
  return true;
}

Status NameList(Data& d, std::int64_t k, std::string_view name) {
  name = Trim(name);
  List<PriceList>& lists = PlantInUse(d).PriceLists;
  const auto count = static_cast<std::int64_t>(lists.size());
  if (k < 0 || k > count) return Unexpected(MsgError("Please select a price list"));
  if (k == count) {
    if (name.empty()) return {};
    lists.push_back(emptyList());
  }
  PriceList& l = lists[static_cast<std::size_t>(k)];
  // Only a list that has a name is refused an empty one; a free slot may stay nameless.
  if (!Blank(l.Name) && name.empty()) return Unexpected(MsgError("Price List name cannot be empty"));
  l.Name = std::string(name);
  return {};
}

}  // namespace zarn::model
