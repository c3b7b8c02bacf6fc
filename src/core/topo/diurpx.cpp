// Diurnal parallax: the geocentric place carried to the observer's place.
#include <cmath>
#include "constants.h"
#include "display/display.h"
#include "topo/topo.h"
#include "orvik/site.h"

namespace orvik {

// Geocentric distances beyond this (au) get no parallax correction.
constexpr double parallax_limit = 1758.8;

// diurpx: carries the right ascension *ra and declination *dec (radians) of
// an object at geocentric distance dist (au) to the site of geocentric
// latitude geocentric_latitude (degrees) and distance distance from the
// Earth's centre (equatorial radii), given the local apparent sidereal time
// last (radians) and au_km the astronomical unit of the ephemeris (km).
// geocentric receives the object's vector from the Earth's centre and site
// the Earth's centre from the site (Earth radii, equator of date), whose
// sum is the topocentric vector. Returns -1 for dist > 1758.8 au (nothing
// changed, the vectors untouched), otherwise 0. A place at the observer
// (zero topocentric vector) keeps its declination. Pure.
int diurpx(double last, double geocentric_latitude, double distance, double au_km, double *ra,
           double *dec, double dist, double geocentric[3], double site[3])
{
    if (dist > parallax_limit)
        return -1;
    // Earth equatorial radii in one au of the ephemeris file.
    const double radii_per_au = au_km / (0.001 * aearth);
    double D = dist * radii_per_au;
    double cosd = std::cos(*dec);
    double p[3] = {D * cosd * std::cos(*ra), D * cosd * std::sin(*ra), D * std::sin(*dec)};
    double phi = geocentric_latitude * DTR;
    double q[3] = {-distance * std::cos(phi) * std::cos(last), -distance * std::cos(phi) * std::sin(last),
                   -distance * std::sin(phi)};
    double t[3];
    for (int i = 0; i < 3; i++)
        t[i] = p[i] + q[i];
    *ra = zatan2(t[0], t[1]);
    double r = std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]);
    if (r > 0.0)
        *dec = std::asin(t[2] / r);
    for (int i = 0; i < 3; i++) {
        geocentric[i] = p[i];
        site[i] = q[i];
    }
    return 0;
}

}  // namespace orvik
