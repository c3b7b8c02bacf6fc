// Not yet built.
#include "protos.h"

namespace orvik {

int precess(double *, double, int) { return 0; }

}  // namespace orvik
