// Not yet built.
#include "protos.h"

namespace orvik {

double refrac(double) { return 0.0; }

}  // namespace orvik
