// Moving GST rates from the ingredients into the price lists.
#ifndef ZARN_MODEL_GST_H_
#define ZARN_MODEL_GST_H_

#include "model/data.h"

namespace zarn::model {

// Moves the GST rate that documents before version 3 keep on each ingredient
// (Ingredient::GST, a fraction) into the price lists of the plants, and
// removes it from the ingredients. A rate becomes percent with at most 6
// decimals and is stored under the ingredient's code in every list of every
// plant (lists without GST included); a rate of 0 is dropped.
void MoveGSTToLists(Data& d);

}  // namespace zarn::model

#endif  // ZARN_MODEL_GST_H_
