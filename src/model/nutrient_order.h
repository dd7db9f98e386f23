// Rows put into the data's nutrient display order, for every screen, print
// and document that lists a ration's nutrients.
#ifndef ZARN_MODEL_NUTRIENT_ORDER_H_
#define ZARN_MODEL_NUTRIENT_ORDER_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/data.h"
#include "model/ingredients.h"

namespace zarn::model {

// Sorts the rows, stably, by the position of codeOf(row) in NutrientOrder(d);
// a code that is not in the order counts as position 0. May grow the order
// as NutrientOrder does.
template <class Row, class CodeOf>
void SortByNutrientOrder(Data& d, std::vector<Row>& rows, CodeOf codeOf) {
  const std::vector<std::int64_t> order = NutrientOrder(d);
  auto position = [&order](std::int64_t code) {
    auto it = std::find(order.begin(), order.end(), code);
    return it == order.end() ? std::size_t{0} : static_cast<std::size_t>(it - order.begin());
  };
  std::stable_sort(rows.begin(), rows.end(),
                   [&](const Row& a, const Row& b) { return position(codeOf(a)) < position(codeOf(b)); });
}

}  // namespace zarn::model

#endif  // ZARN_MODEL_NUTRIENT_ORDER_H_
