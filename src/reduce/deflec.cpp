// Not yet built.
#include "protos.h"

namespace orvik {

int relativity(double *, const double *, const double *) { return 0; }

}  // namespace orvik
