// The one reference apparent place of the tests, built from the independent
// JPL reader (ref_state) and ERFA, not from orvik's routines. Every test that
// wants an apparent place of a body or a star takes it from here.
//
// The model is the classical geocentric apparent place, with the time
// argument of the ephemeris taken to be TDT (no TDB correction):
//   1. light time, iterated to convergence: tau = (P + D) / c with P the
//      distance from the Earth at t to the body at t - tau and, when the
//      Sun's gravity is on, D the Sun's relativistic (Shapiro) delay
//      2GM/c^2 ln((E + P + Q) / (E - P + Q)), E the Sun-Earth and Q the
//      Sun-body distance;
//   2. when the Sun's gravity is on, deflection of light by the Sun (eraLd,
//      mass scaled so that 2GM/c^2 = 1.974e-8 au);
//   3. annual aberration (eraAb) with the Earth's barycentric velocity;
//   4. IAU 1976 precession (eraPmat76) and IAU 1980 nutation (eraNut80,
//      eraObl80, eraNumat) to the true equator and equinox of date.
// A DE body is reduced on barycentric vectors. A body on Keplerian elements
// is heliocentric by nature; its light-time equation is solved on
// heliocentric vectors (Earth and body both relative to the Sun, the Sun at
// rest during the light travel), while aberration still uses the Earth's
// barycentric velocity. A fixed star has no light time; its space motion
// and parallax come from eraPmpx.
//
// Vectors are rectangular, mean equator and equinox of J2000 unless stated,
// in au; dates are Julian dates in TDT.
#ifndef ORVIK_TEST_APPARENT_H
#define ORVIK_TEST_APPARENT_H

namespace orviktest {

// Constants of the DE200 ephemeris that the reference uses.
constexpr double REF_AU_KM = 149597870.66;                 // astronomical unit, km
constexpr double REF_C_AUD = 299792.458 * 86400.0 / REF_AU_KM;  // speed of light, au/day
constexpr double REF_SUN_GRAV_RADIUS2 = 1.974e-8;          // 2GM/c^2 of the Sun, au
constexpr double REF_B1950 = 2433282.42345905;             // Julian date of B1950.0

// Reader numbering of the bodies the reference reduces.
constexpr int REF_MOON = 10, REF_SUN = 11;

// What the Sun's gravity does to the light of a reference place.
enum class Gravity {
    sun,    // its delay in the light time and its deflection (planets, orbits, stars)
    none,   // neither (the Sun itself and the Moon, reduced without them)
};

// Elliptic heliocentric orbit; angles referred to the mean ecliptic and
// equinox of the date `equinox`.
struct Elements {
    double epoch;     // Julian date (TDT) at which M holds
    double i;         // inclination, degrees
    double W;         // longitude of the ascending node, degrees
    double w;         // argument of perihelion, degrees
    double a;         // semi-major axis, au
    double dm;        // daily motion, degrees per day; 0: from a and Gauss' constant
    double ecc;       // eccentricity, 0 <= ecc < 1
    double M;         // mean anomaly at epoch, degrees
    double equinox;   // Julian date of the ecliptic and equinox of i, W, w
};

// Heliocentric position (J2000 equator, au) of the orbit el at TDT t, from
// Kepler's equation solved to machine precision.
void elements_position(const Elements &el, double t, double pos[3]);

// Every stage of one reduction.
struct Place {
    double helio[3];          // body relative to the Sun at t (geometric)
    double helio_ret[3];      // body relative to the Sun at t - tau
    double earth_helio[3];    // Earth relative to the Sun at t
    double tau;               // light time, days
    double geometric_dist;    // |helio - earth_helio|, au (no light time)
    double dist;              // light path: Earth (t) to body (t - tau), au
    double retarded_dist;     // body relative to the Earth, both at t - tau, au
    double sun_body_dist;     // |helio_ret|, au
    double phase_cos;         // cosine of the Sun-body-Earth angle (1: full phase)
    double elongation;        // angle Sun-Earth-body, radians
    double astrometric[3];    // unit vector Earth to body, light time only, J2000
    double ra, dec;           // apparent place, true equator and equinox of t, radians
    double lon, lat;          // the same on the true ecliptic and equinox of t, radians
};

// Apparent place of DE body `body` (ref_state numbering: 1 Mercury ... 9
// Pluto, 10 the Moon, 11 the Sun) at TDT t. The Sun is reduced only with
// Gravity::none (its own delay has no meaning). Returns false when a date
// falls outside the file.
bool apparent_de_body(double t, int body, Place *out, Gravity gravity = Gravity::sun);

// Apparent place of a body on the elements el at TDT t (heliocentric
// light-time equation, see above). Returns false outside the file.
bool apparent_elements(double t, const Elements &el, Place *out,
                       Gravity gravity = Gravity::sun);

// A catalogue star, FK5 equator and equinox J2000 at epoch J2000.
struct Star {
    double ra, dec;       // radians
    double mura, mudec;   // proper motion, radians per Julian century (mura as the rate of RA)
    double px;            // parallax, arc seconds
    double v;             // radial velocity, km/s
};

// A star as the reference sees it.
struct StarPlace {
    double astrometric[3];   // unit vector, J2000, space motion and parallax to t
    double ra, dec;          // apparent place, true equator and equinox of t, radians
};

// Apparent place of the star s at TDT t: space motion and parallax from the
// Earth's heliocentric position (eraPmpx), then the steps 2 to 4 above.
// Returns false outside the file.
bool apparent_star(double t, const Star &s, StarPlace *out, Gravity gravity = Gravity::sun);

// Right ascension (0 to 2 pi) and declination, radians, of the vector v.
void ra_dec(const double v[3], double *ra, double *dec);

// Ecliptic longitude (0 to 2 pi) and latitude, radians, of the J2000
// vector v referred to the mean ecliptic and equinox of the date t.
void ecliptic_of_date(const double v[3], double t, double *lon, double *lat);

// The J2000 vector v referred to the mean equator and equinox of the date t
// (IAU 1976 precession).
void precess_from_j2000(const double v[3], double t, double out[3]);

}  // namespace orviktest

#endif
