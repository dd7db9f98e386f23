// Moving GST rates from the ingredients into the price lists.
#ifndef ZARN_MODEL_GST_H_
#define ZARN_MODEL_GST_H_

#include "model/data.h"

namespace zarn::model {

// Moves the GST rate that documents before version 3 keep on each ingredient
// (Ingredient::GST, a fraction) into the price lists of the plants, and
// removes it from the ingredients.
//
// NOT YET WRITTEN: for now this leaves d unchanged, so an older document keeps
// its ingredient rates (and writes them back) until the move is built.
void MoveGSTToLists(Data& d);

}  // namespace zarn::model

#endif  // ZARN_MODEL_GST_H_
