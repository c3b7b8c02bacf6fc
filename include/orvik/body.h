// The bodies whose place orvik computes: the Sun, the Moon, the major
// planets from the ephemeris file, a catalogue star and a body of given
// orbital elements.
#ifndef ORVIK_BODY_H
#define ORVIK_BODY_H

#include "orvik/errors.h"

namespace orvik {

// Orbital elements of a solar-system body.
struct orbit {
    char obname[16];     // name, at most 15 characters
    double epoch;        // Julian date (TDT) at which M holds; perihelion date for e >= 1
    double i;            // inclination, degrees
    double W;            // longitude of the ascending node, degrees
    double w;            // argument of perihelion, degrees
    double a;            // semi-major axis, au; perihelion distance for e >= 1
    double dm;           // daily motion, degrees per day; 0: derived from a
    double ecc;          // eccentricity
    double M;            // mean anomaly at epoch, degrees
    double equinox;      // Julian date of the ecliptic and equinox of i, W, w
    double mag;          // visual magnitude at 1 au from Sun and Earth
    double sdiam;        // equatorial semidiameter at 1 au, arc seconds
    int (*oelmnt)();     // reserved, always null
    int (*celmnt)();     // reserved, always null
    double L;            // reserved, zero
    double r;            // reserved, zero
    double plat;         // reserved, zero
};

// A catalogue star.
struct star {
    char obname[32];     // name, at most 31 characters
    double epoch;        // Julian date of the epoch and equinox of the place
    double ra;           // right ascension, radians
    double dec;          // declination, radians
    double px;           // parallax, radians; 0 when not given
    double mura;         // proper motion in right ascension, radians per Julian century
    double mudec;        // proper motion in declination, radians per Julian century
    double v;            // radial velocity, km/s, positive receding
    double equinox;      // reserved
    double mag;          // visual magnitude
};

// The kinds of body, each with its own steps.
enum class BodyKind { sun, moon, planet, star, orbit };

// Body: what place() reduces.
//   kind      its kind
//   planet    Mercury 1 ... Pluto 9 (not 3: the Earth is where it is seen
//             from), for kind planet; else 0
//   elements  kind orbit: its elements; kind planet: the planet's built-in
//             record, of which the magnitude and semidiameter are used
//   catalogue_star  kind star: the star, of epoch J2000 or B1950 (a B1950
//             place is carried to FK5 at J2000 by each reduction)
//   name      "Sun", "Moon", the planet's name, or the star's or the
//             orbit's name from its catalogue entry
struct Body {
    BodyKind kind;
    int planet;
    orbit elements;
    star catalogue_star;
    char name[32];
};

// sun_body, moon_body: the Sun and the Moon.
Body sun_body();
Body moon_body();

// planet_body: the major planet number (1 Mercury, 2 Venus, 4 Mars ... 9
// Pluto). Returned: the body, or an Error for 3 (the Earth) and numbers
// outside 1 ... 9.
Result<Body> planet_body(int number);

// star_body, orbit_body: the catalogue star st, the body of elements el.
Body star_body(const star &st);
Body orbit_body(const orbit &el);

// star_from_catalogue: the star of the star catalogue line text (the
// catalogue's format: epoch year, right ascension h m s, declination d m
// s, proper motions, radial velocity, parallax, magnitude, name).
// Returned: the body, or an Error naming the line: "star catalogue line
// is not in the format of a star catalogue entry: LINE" or "star
// catalogue line holds values no star can have: LINE".
Result<Body> star_from_catalogue(const char *text);

// orbit_from_catalogue: the body of the two lines of an orbit catalogue
// entry (epoch, i, W, w, a, dm; ecc, M, equinox, mag, sdiam, name).
// Returned: the body, or an Error naming the lines as star_from_catalogue
// does ("LINE1 / LINE2").
Result<Body> orbit_from_catalogue(const char *line1, const char *line2);

}  // namespace orvik

#endif
