// Not yet built.
#include "protos.h"

namespace orvik {

double SE, SO, EO, pq, ep, qe;
int angles(const double *, const double *, const double *) { return 0; }

}  // namespace orvik
