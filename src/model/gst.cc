#include "model/gst.h"

namespace zarn::model {

void MoveGSTToLists(Data& d) {
  // Not written yet: see the header. Unmarshal already calls it at the right
  // points, so the move only has to be filled in here.
  (void)d;
}

}  // namespace zarn::model
