// Not yet built.
#include "protos.h"

namespace orvik {

double jdeps = -1.0, eps = 0.0, coseps = 0.0, sineps = 0.0;
int epsiln(double) { return 0; }

}  // namespace orvik
