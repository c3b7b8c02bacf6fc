// Diurnal aberration, from the observer's velocity due to the Earth's rotation.
#include <cmath>
#include "constants.h"
#include "topo/topo.h"

namespace orvik {

// |cos dec| below this means the direction is at a celestial pole: the
// declination nearest pi/2 in double precision has a cosine of 6.1e-17,
// never exactly 0.
constexpr double pole_cosine = 1e-15;

// diurab: corrects the right ascension *ra and declination *dec (radians)
// for diurnal aberration at the site of geocentric latitude
// geocentric_latitude (degrees) and distance distance from the Earth's
// centre (equatorial radii), given the local apparent sidereal time last
// (radians): with H = last - ra and k = DIURNAL_ABERRATION distance cos(lat),
//     dra = k cos H / cos dec (0 at a pole, |cos dec| < 1e-15),
//     ddec = k sin H sin dec.
// The two changes (radians) go to *dra_out and *ddec_out. Returns 0. Pure.
int diurab(double last, double geocentric_latitude, double distance, double *ra, double *dec,
           double *dra_out, double *ddec_out)
{
    double phi = geocentric_latitude * DTR;
    double H = last - *ra;
    double k = DIURNAL_ABERRATION * distance * std::cos(phi);
    double cosd = std::cos(*dec);
    double dra = std::fabs(cosd) < pole_cosine ? 0.0 : k * std::cos(H) / cosd;
    *ra += dra;
    double ddec = k * std::sin(H) * std::sin(*dec);
    *dec += ddec;
    *dra_out = dra;
    *ddec_out = ddec;
    return 0;
}

}  // namespace orvik
