// Diurnal parallax: the geocentric place carried to the observer's place.
#include <cmath>
#include "de200cd.h"
#include "protos.h"

namespace orvik {

// Earth equatorial radii in one au of the ephemeris file; recomputed at
// every call that applies parallax.
static double DISFAC;
// Geocentric distances beyond this (au) get no parallax correction.
constexpr double parallax_limit = 1758.8;

// diurpx: carries the right ascension *ra and declination *dec (radians) of
// an object at geocentric distance dist (au) to the site (geocentric
// latitude tlat, distance trho in Earth radii), given the local apparent
// sidereal time last (radians). With printing on shows the change as the
// "diurnal parallax" correction line. Returns -1 for dist > 1758.8 au
// (nothing changed, nothing printed), otherwise 0. A place at the observer
// (zero topocentric vector) keeps its declination.
int diurpx(double last, double *ra, double *dec, double dist)
{
    if (dist > parallax_limit)
        return -1;
    DISFAC = deinfo.au / (0.001 * aearth);
    double D = dist * DISFAC;
    double cosd = std::cos(*dec);
    double p[3] = {D * cosd * std::cos(*ra), D * cosd * std::sin(*ra), D * std::sin(*dec)};
    double phi = tlat * DTR;
    double q[3] = {-trho * std::cos(phi) * std::cos(last), -trho * std::cos(phi) * std::sin(last),
                   -trho * std::sin(phi)};
    double t[3];
    for (int i = 0; i < 3; i++)
        t[i] = p[i] + q[i];
    *ra = zatan2(t[0], t[1]);
    double r = std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]);
    if (r > 0.0)
        *dec = std::asin(t[2] / r);
    showcor("diurnal parallax", p, q);
    return 0;
}

}  // namespace orvik
