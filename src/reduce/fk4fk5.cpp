// Not yet built.
#include "protos.h"

namespace orvik {

int fk4fk5(double *, double *, star *) { return 0; }

}  // namespace orvik
