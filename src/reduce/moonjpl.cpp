// Not yet built.
#include "protos.h"

namespace orvik {

int domoon() { return 0; }
int moonll(double, double *) { return 0; }

}  // namespace orvik
