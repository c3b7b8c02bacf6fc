// The Earth's barycentric velocity and position, kept current for a date.
#include "protos.h"

namespace orvik {

// velearth: makes vearth (au/day) and pearthb (au), J2000 equator, hold the
// Earth at the dynamical-time Julian date J. When J equals jvearth in every
// bit nothing is evaluated; otherwise the Earth is evaluated at J through
// kepler, which also overwrites the Sun and object globals of the ephemeris
// access. Returns 0.
int velearth(double J)
{
    if (J == jvearth)
        return 0;
    jvearth = J;
    double rect[3], polar[3];
    kepler(J, &earth, rect, polar);
    return 0;
}

}  // namespace orvik
