// Not yet built.
#include "protos.h"

namespace orvik {

int librations() { return 0; }

}  // namespace orvik
