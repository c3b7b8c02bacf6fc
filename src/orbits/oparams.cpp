// Not yet built.
#include "protos.h"

namespace orvik {

const double masses[9] = {0};
int oparams(const double *, const double *, double, double, int, orbit *) { return 0; }

}  // namespace orvik
