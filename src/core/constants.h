// The constants of orvik, each defined once, with its unit and where it
// comes from. Tables of a single routine (the nutation series, the FK4 to
// FK5 matrix, the precession polynomials, the Delta T table) stay with that
// routine; the coefficients of a formula stay in the formula.
#ifndef ORVIK_CONSTANTS_H
#define ORVIK_CONSTANTS_H

namespace orvik {

// Angles.
constexpr double PI = 3.141592653589793;
constexpr double TWOPI = 6.283185307179586;     // radians in a full turn
constexpr double DTR = 1.7453292519943295e-2;   // radians per degree
constexpr double RTD = 57.29577951308232;       // degrees per radian
constexpr double RTS = 206264.80624709636;      // arc seconds per radian
constexpr double STR = 4.84813681109536e-6;     // radians per arc second
constexpr double TURNAS = 1296000.0;            // arc seconds in a full turn

// Time.
constexpr double J2000 = 2451545.0;             // Julian day of J2000.0
constexpr double B1950 = 2433282.42345905;      // Julian day of B1950.0
constexpr double J1900 = 2415020.0;             // Julian day of J1900.0
constexpr double SECDAY = 86400.0;              // seconds in a day
constexpr double MINDAY = 1440.0;               // minutes in a day
constexpr double JYEAR = 365.25;                // days in a Julian year
constexpr double JCENTURY = 36525.0;            // days in a Julian century
constexpr double JMILLENNIUM = 365250.0;        // days in a Julian millennium
constexpr double SECDEG = 240.0;                // seconds of time per degree
constexpr double ARCSEC_PER_TIMESEC = 15.0;     // arc seconds per second of time (degrees per hour)
// Sidereal revolutions of the Earth per UT day, as the rise and set
// estimate takes them (the IAU 1982 ratio of the mean sidereal to the UT1
// day is 1.002737909350795 at J2000).
constexpr double SIDEREAL_RATE = 1.00273790934;

// The Earth. Three equatorial radii, each where it belongs:
// the geodetic ellipsoid (GRS 80, as WGS 84), for the site's geocentric place;
constexpr double aearth = 6378137.0;            // equatorial radius of the ellipsoid, metres
constexpr double EARTH_INVFLAT = 298.257222;    // inverse flattening of the ellipsoid
// DE200's radius, km (the file's RE), for the Earth radii of the Moon's
// distance and parallax and for Rearthau;
constexpr double radearth = 6378.14;
// and the au in Earth radii behind the Moon's horizontal parallax in the
// rise and set threshold: DE200's au over its radius, rounded.
constexpr double EARTH_RADII_PER_AU = 23454.78;

// DE200's astronomical unit, Earth/Moon mass ratio and speed of light (the
// JPL header constants AU, EMRAT, CLIGHT), used for a file without a JPL
// header; a file's own header overrides them.
constexpr double au = 149597870.66;             // astronomical unit, km
constexpr double emrat = 81.300587;             // Earth/Moon mass ratio
constexpr double clight = 299792.458;           // speed of light, km/s

// Gravitation.
constexpr double kgauss = 0.01720209895;        // Gaussian gravitational constant, au^1.5/day
// GM of the Sun, au^3/day^2: DE200's GMS (k^2, one unit in the last place
// above kgauss * kgauss in double precision).
constexpr double GM_SUN = 0.0002959122082855911;
// The Sun's 2GM/c^2, au, in the two forms the reductions use on purpose:
// the relativistic delay of the light-time equation (three figures) and
// the gravitational deflection of light (four figures; 2GM/c^2 is
// 1.97412e-8 au).
constexpr double SUN_DELAY = 1.97e-8;
constexpr double SUN_DEFLECTION = 1.974e-8;

// Velocity.
constexpr double AUCY = 21.094952663;           // au per Julian century at 1 km/s
// Diurnal aberration at the equator, radians: the ratio of the equator's
// rotational speed to the speed of light (0.3191"; omega a / c is 1.5514e-6
// with today's constants).
constexpr double DIURNAL_ABERRATION = 1.5472e-06;

}  // namespace orvik

#endif
