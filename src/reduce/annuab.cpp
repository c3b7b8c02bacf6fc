// Not yet built.
#include "protos.h"

namespace orvik {

int annuab(double *) { return 0; }

}  // namespace orvik
