// The Earth's heliocentric and barycentric vectors from the ephemeris
// file's items.
#include "ephem/ephem.h"

namespace orvik {

// earth_of_barycentre: the Earth from the Earth-Moon barycentre (pemb,
// vemb, barycentric), the geocentric Moon (pm, vm) and the Sun (psun, vsun,
// barycentric) and the Earth/Moon mass ratio: heliocentric into ph, vh and
// barycentric into pb, vb (au, au/day, J2000 equator).
void earth_of_barycentre(const double pemb[3], const double vemb[3], const double pm[3],
                         const double vm[3], const double psun[3], const double vsun[3],
                         double mass_ratio, double ph[3], double vh[3], double pb[3],
                         double vb[3])
{
    double ratio = 1.0 / (mass_ratio + 1.0);
    for (int k = 0; k < 3; k++) {
        ph[k] = pemb[k] - psun[k];
        vh[k] = vemb[k] - vsun[k];
        ph[k] -= pm[k] * ratio;
        vh[k] -= vm[k] * ratio;
        pb[k] = ph[k] + psun[k];
        vb[k] = vh[k] + vsun[k];
    }
}

}  // namespace orvik
