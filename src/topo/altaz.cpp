// Not yet built.
#include "protos.h"

namespace orvik {

int altaz(const double *, double) { return 0; }

}  // namespace orvik
