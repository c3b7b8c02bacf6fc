// Not yet built.
#include "protos.h"

namespace orvik {

int lonlat(const double *, double, double *, int) { return 0; }

}  // namespace orvik
