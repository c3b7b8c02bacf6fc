// Not yet built.
#include "protos.h"

namespace orvik {

// Static storage shared across the program: the position vectors start at zero, and both solvers
// below return 0 without writing them.
orbit mercury, venus, earth, mars, jupiter, saturn, uranus, neptune, pluto, test;
double robject[3], obpolar[3], eapolar[3], rearth[3];
// After tabulate calls this, rearth and eapolar still hold their earlier values.
int kepler(double, orbit *, double *, double *) { return 0; }
int kepler0(double, const orbit *, double *, double *) { return 0; }

}  // namespace orvik
