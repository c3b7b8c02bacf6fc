// Not yet built.
#include "protos.h"

namespace orvik {

double sidrlt(double, double) { return 0.0; }

}  // namespace orvik
