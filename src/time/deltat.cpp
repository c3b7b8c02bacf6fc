// Not yet built.
#include "protos.h"

namespace orvik {

double TDT = 0.0;
double UT = 0.0;
const std::int16_t dt[392] = {0};
int update() { TDT = JD; UT = JD; jtocal(JD); return 0; }
double deltat(double) { return 0.0; }

}  // namespace orvik
