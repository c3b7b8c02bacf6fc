// Not yet built.
#include "protos.h"

namespace orvik {

int diurab(double, double *, double *) { return 0; }

}  // namespace orvik
