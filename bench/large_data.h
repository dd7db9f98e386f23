// The large data file that the benchmarks work on: 1,000 ingredients, 97
// nutrients, 5 full profiles (a value for every ingredient and nutrient), 5
// plants with 5 price lists each and 40 formula models per plant.
#ifndef ZARN_BENCH_LARGE_DATA_H_
#define ZARN_BENCH_LARGE_DATA_H_

#include "model/model.h"

namespace zarn::model {

// The same large data every time (fixed seed); made once per process.
const Data& Large();

}  // namespace zarn::model

#endif  // ZARN_BENCH_LARGE_DATA_H_
