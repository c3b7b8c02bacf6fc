// Not yet built.
#include "protos.h"

namespace orvik {

double lighttime = 0.0;
double dradt = 0.0, ddecdt = 0.0;
double dp[3];
int lightt(orbit *, double *, const double *) { return 0; }

}  // namespace orvik
