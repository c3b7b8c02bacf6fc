// Not yet built.
#include "protos.h"

namespace orvik {

int diurpx(double, double *, double *, double) { return 0; }

}  // namespace orvik
