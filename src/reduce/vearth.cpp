// Not yet built.
#include "protos.h"

namespace orvik {

int velearth(double) { return 0; }

}  // namespace orvik
