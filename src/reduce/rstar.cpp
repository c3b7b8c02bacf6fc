// Not yet built.
#include "protos.h"

namespace orvik {

int dostar() { return 0; }
int rstar(star *) { return 0; }

}  // namespace orvik
