#include "model/gst.h"

#include <cmath>

namespace zarn::model {

void MoveGSTToLists(Data& d) {
  for (Ingredient& ing : d.Ingredients) {
    if (!ing.GST) continue;
    // The fraction becomes percent with at most 6 decimals, so that 0.17 is
    // stored as 17 and not as 17.000000000000004.
    const double pct = std::round(*ing.GST * 100 * 1'000'000) / 1'000'000;
    if (pct != 0 && std::isfinite(pct)) {
      for (Plant& p : d.Plants) {
        for (PriceList& l : p.PriceLists) {
          l.GST.Create();
          l.GST.insert_or_assign(ing.Code, pct);
        }
      }
    }
    ing.GST.reset();
  }
}

}  // namespace zarn::model
