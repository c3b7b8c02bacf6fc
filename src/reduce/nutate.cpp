// Not yet built.
#include "protos.h"

namespace orvik {

double jdnut = -1.0, nutl = 0.0, nuto = 0.0;
const std::int16_t nt[945] = {0};
double ss[5][8], cc[5][8];
int nutlo(double) { return 0; }
int nutate(double, double *) { return 0; }

}  // namespace orvik
