// Independent reference for transit, rising and setting: root finding on an
// altitude (or hour-angle) function of time, and reading back the date lines
// orvik prints for those events.
#ifndef ORVIK_RISESET_REF_H
#define ORVIK_RISESET_REF_H

#include <functional>
#include <string>
#include <vector>

namespace orviktest {

// Root of f in [a, b] by bisection, f(a) and f(b) of opposite signs (or one
// of them zero); to 1e-10 in t.
double bisect(const std::function<double(double)> &f, double a, double b);

// Crossings of zero by f in [a, b], found by scanning at the given step and
// refining each sign change by bisection. upward selects crossings from
// negative to positive, otherwise from positive to negative.
std::vector<double> crossings(const std::function<double(double)> &f, double a, double b,
                              double step, bool upward);

// One event line printed by orvik: its heading ("local meridian transit ",
// "rises ", "sets ") and the UT Julian date read from its date line with
// ERFA's calendar conversion.
struct EventLine {
    std::string heading;
    double jd;
};

// The event lines of a console text, in order. Lines that look like an event
// heading but whose date line does not parse (or does not end in "UT") are
// returned with jd = NaN.
std::vector<EventLine> event_lines(const std::string &text);

// An apparent place, true equator and equinox of date: right ascension and
// declination (radians) and geocentric distance (au), as the searches need
// it from the reference of apparent.h.
struct RaDec {
    double ra, dec, dist;
};

// Local apparent sidereal time (radians) at UT ut and TT tt for the east
// longitude tlong (degrees): IAU 1982 mean sidereal time and the 1994
// equation of the equinoxes.
double last_of(double ut, double tt, double tlong);

// Geometric altitude (radians) of place p at the site (east longitude and
// geodetic latitude in degrees) at UT ut and TT tt.
double altitude_at(const RaDec &p, double ut, double tt, double tlong, double glat);

}  // namespace orviktest

#endif
