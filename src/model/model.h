// The data store: the records of the data file (data.h), their JSON document
// (format.h), defaults and repair (repair.h), the moves between layouts
// (gst.h), plants, profiles and formula models (plants.h), price lists
// (prices.h), ingredients, nutrients and selections (ingredients.h) and
// nutrient categories (categories.h) and the nutrient notebook (notebook.h). Include this header to use the module.
#ifndef ZARN_MODEL_MODEL_H_
#define ZARN_MODEL_MODEL_H_

#include "model/categories.h"   // IWYU pragma: export
#include "model/currencies.h"  // IWYU pragma: export
#include "model/data.h"    // IWYU pragma: export
#include "model/format.h"  // IWYU pragma: export
#include "model/gst.h"     // IWYU pragma: export
#include "model/ingredients.h"  // IWYU pragma: export
#include "model/notebook.h"  // IWYU pragma: export
#include "model/plants.h"  // IWYU pragma: export
#include "model/prices.h"  // IWYU pragma: export
#include "model/repair.h"  // IWYU pragma: export
#include "model/text.h"    // IWYU pragma: export

#endif  // ZARN_MODEL_MODEL_H_
