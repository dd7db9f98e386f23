// Saved rations of plants: when a plant's slot is reused, when a plant is
// deleted and at the default reset, its saved rations are moved out of the
// Feed Store into a folder of their own, so that they never show under
// another plant.
#ifndef ZARN_SERVER_PLANT_RATIONS_H_
#define ZARN_SERVER_PLANT_RATIONS_H_

#include "server/frame.h"

namespace zarn::server {}  // namespace zarn::server

#endif  // ZARN_SERVER_PLANT_RATIONS_H_
