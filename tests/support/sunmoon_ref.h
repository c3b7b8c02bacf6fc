// Reference apparent places of the Sun and the Moon, built from the
// independent JPL reader and ERFA: light time to convergence between the
// barycentric bodies, annual aberration (eraAb) with the Earth's barycentric
// velocity, IAU 1976 precession (eraPmat76) and IAU 1980 nutation
// (eraNut80, eraObl80, eraNumat). No light deflection.
#ifndef ORVIK_SUNMOON_REF_H
#define ORVIK_SUNMOON_REF_H

#include <vector>

namespace orviktest {

// An apparent geocentric place, true equator and equinox of date.
struct ApparentPlace {
    double ra;          // right ascension, radians, 0 to 2 pi
    double dec;         // declination, radians
    double lon;         // ecliptic longitude on the true ecliptic and equinox of date, radians
    double lat;         // ecliptic latitude, radians
    double lighttime;   // light time, days
    double lightpath;   // light-path length, au: body at t - lighttime to the Earth at t
    double distance;    // geocentric distance of the body at t - lighttime, au
};

// DE200's astronomical unit (km) and the speed of light in those au per day.
constexpr double ref_au_km = 149597870.66;
constexpr double ref_c_aud = 299792.458 * 86400.0 / ref_au_km;

// The Sun (reader body 11) or the Moon (10) seen from the Earth's centre at
// the TDB Julian date jd. Returns false outside the ephemeris file.
bool ref_apparent(int body, double jd, ApparentPlace *place);

// Geometric distance (km) of the Moon's centre from the Earth's at the TDB
// Julian date jd, and its rate of change (km/day), from the reader's
// geocentric position and velocity. Returns false outside the file.
bool ref_moon_distance(double jd, double *km, double *rate);

// A passage of a quarter: the TDB Julian date and which multiple of 90
// degrees (0 to 3) was passed.
struct RefQuarter {
    double jd;
    int quarter;
};

// Passages through multiples of 90 degrees in the TDB span [a, b) of the
// Sun's apparent longitude (moon false), or of the Moon's apparent longitude
// less the Sun's (moon true), on the true ecliptic and equinox of date:
// daily samples, each passage bisected to 1e-9 day.
std::vector<RefQuarter> ref_quarters(bool moon, double a, double b);

// Perigees (+1) and apogees (-1) of the Moon's geometric distance in the TDB
// span [a, b): the zeros of its rate, from daily samples by bisection.
std::vector<RefQuarter> ref_apsides(double a, double b);

}  // namespace orviktest

#endif
