// Not yet built.
#include "protos.h"

namespace orvik {

std::int16_t defd = 0;
char defile[80] = "";
double JDb = 2305424.5;
double pobjb[3], vobjb[3], pobjh[3], vobjh[3], psunb[3], vsunb[3], pearthb[3], vearth[3];
double jvearth = -1.0;
int jpl(double, int, double *, double *) { return -1; }
void swapend(double *) {}
int kepjpl(double, const orbit *, double *, double *) { return 0; }

}  // namespace orvik
