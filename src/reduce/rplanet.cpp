// Not yet built.
#include "protos.h"

namespace orvik {

int doplanet() { return 0; }
int reduce(orbit *, double *, double *) { return 0; }

}  // namespace orvik
