// Independent searches for the events of the sky: transit, rising and
// setting by root finding on an altitude (or hour-angle) function of time,
// the quarters of the Sun and the Moon and the Moon's apsides, all on the
// reference places of apparent.h; and reading back the date lines orvik
// prints for those events.
#ifndef ORVIK_RISESET_REF_H
#define ORVIK_RISESET_REF_H

#include <functional>
#include <string>
#include <vector>

namespace orviktest {

// Root of f in [a, b] by bisection, f(a) and f(b) of opposite signs (or one
// of them zero); to tol in t (1e-10 unless given).
double bisect(const std::function<double(double)> &f, double a, double b, double tol = 1e-10);

// The least of f on [a, b] by golden section, to a millisecond of t in days.
double golden_minimum(const std::function<double(double)> &f, double a, double b);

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

// Topocentric azimuth (from north through east, 0 to 2 pi) and airless
// altitude (radians) of place p seen from the site (east longitude and
// geodetic latitude in degrees, height in metres on the WGS84 ellipsoid) at
// UT ut and TT tt: the site's geocentric position (eraGd2gc) taken from the
// place's geocentric vector, then the horizon coordinates of eraHd2ae.
void topocentric_at(const RaDec &p, double ut, double tt, double tlong, double glat,
                    double height, double *az, double *el);

// The place p seen from the site (east longitude and geodetic latitude in
// degrees, height in metres on the WGS84 ellipsoid) at UT ut and TT tt:
// right ascension and declination (radians) of the topocentric vector and
// its length, the distance from the site (au).
RaDec topocentric_place(const RaDec &p, double ut, double tt, double tlong, double glat,
                        double height);

// A threshold of the daily events: the altitude of the centre (radians) for
// a place, and the names of its upward and downward crossings. With
// topocentric the altitude is the airless one seen from the site at height
// 0 and h0 is given the topocentric place; otherwise the geometric
// geocentric altitude and the geocentric place.
struct Threshold {
    std::function<double(const RaDec &)> h0;
    std::string up, down;
    bool topocentric = false;
};

// One daily event: its name and UT Julian date.
struct RefEvent {
    std::string name;
    double ut;
};

// Transits ("transit", hour angle 0), lower transits ("lower transit", hour
// angle 12h) and the crossings of each threshold by the geometric altitude
// of place(tt) at the site (east longitude and geodetic latitude, degrees)
// in the UT span [a, b), with TT = UT + dt days: the place sampled every
// step days, each event bisected to 1e-10 day. Sorted by time.
std::vector<RefEvent> ref_daily_events(const std::function<RaDec(double)> &place, double dt,
                                       double a, double b, double step, double tlong,
                                       double glat, const std::vector<Threshold> &thresholds);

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
