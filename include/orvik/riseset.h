// Meridian transit, rising and setting: the estimate from one place, and the
// search that refines it by reducing the body again at each estimate.
#ifndef ORVIK_RISESET_H
#define ORVIK_RISESET_H

#include <functional>
#include "orvik/errors.h"
#include "orvik/place.h"

namespace orvik {

// PlaceAt: the place of the body searched for at a UT Julian date, or the
// Error that stopped its reduction (for example compute_place at the
// instant of that UT).
using PlaceAt = std::function<Result<Place>(double ut)>;

// Threshold: the geocentric airless altitude of the body's centre at which
// it rises and sets.
//   given      true: degrees is the altitude; false: the body's own
//              standard altitude (threshold_sine)
//   degrees    the given altitude, degrees
//   refracted  the body's own altitude allows for 34' of refraction at the
//              horizon (false for an airless horizon)
struct Threshold {
    bool given;
    double degrees;
    bool refracted;
};

// The body's own threshold, with or without the horizon's refraction.
constexpr Threshold own_threshold(bool refracted)
{
    return {false, 0.0, refracted};
}

// The ends of civil, nautical and astronomical twilight: the altitude of
// the Sun's centre (geocentric, airless), degrees.
constexpr double TWILIGHT_DEPTH[3] = {-6.0, -12.0, -18.0};

// A threshold of the given altitude (degrees), the twilights' for the Sun.
constexpr Threshold given_threshold(double degrees)
{
    return {true, degrees, true};
}

// threshold_sine: the sine of the threshold altitude h0 for the body of
// place.
//
// Given:
//   threshold  given degrees, or the body's own
//   place      the body's place: its kind, and for the Moon its geometric
//              distance true_distance (au)
// Returned: sin h0. The body's own h0 is -50' for the Sun's centre (34' of
// refraction and 16' of semidiameter), -34' for planets, orbits and stars,
// and for the Moon 0.7274924 of its horizontal parallax less 34' and a
// further 3.874e-7 radians; airless, the 34' is left out of each.
//
// Reference: Meeus, Astronomical Algorithms (1991), chapter 15.
double threshold_sine(const Threshold &threshold, const Place &place);

// RiseSetEstimate: transit, rising and setting from one place, the body
// taken to move uniformly. Times are angles of the UT day of the place
// (0 is 0h, 2 pi is 24h; they may lie outside that range).
//   transit     the upper transit nearest to the place's instant
//   lower       the lower transit nearest to it
//   crosses     true when the body crosses the threshold that day
//   circumpolar when it does not: true above the threshold all day, false
//               below it
//   rise, set   the rising before and the setting after the transit,
//               corrected for the motion in declination; -10 when the
//               body does not cross
//   rise_gap, set_gap
//               radians of the day from the instant to the rising and the
//               setting before that correction (when it crosses)
//   altitude    geocentric airless altitude at the instant, radians
//   threshold   the threshold altitude h0, radians
struct RiseSetEstimate {
    double transit, lower;
    bool crosses, circumpolar;
    double rise, set;
    double rise_gap, set_gap;
    double altitude, threshold;
};

// estimate_riseset: the transit, rising and setting of a body from its hour
// angle and declination at one instant.
//
// Given:
//   ut        UT Julian date of the instant
//   lha       local hour angle, radians (any range)
//   dec       declination, radians
//   ra_rate, dec_rate
//             rates of right ascension and declination, radians per day
//   latitude  geodetic latitude of the site, radians
//   sin_h0    sine of the threshold altitude
// Returned: the estimate. At a pole, or for a body at one, the altitude
// does not change and the body does not cross. Pure.
//
// Reference: Meeus, Astronomical Algorithms (1991), chapter 15.
RiseSetEstimate estimate_riseset(double ut, double lha, double dec, double ra_rate,
                                 double dec_rate, double latitude, double sin_h0);

// The estimate from a reduced place: its topocentric instant, hour angle,
// declination, rates and latitude, for the threshold.
RiseSetEstimate estimate_riseset(const Place &place, const Threshold &threshold);

// The outcome of a search for one event.
//   found          the search settled; its time is valid
//   none           there is no such event in the span searched
//   circumpolar    the body stays above its threshold: no rising or setting
//   never_rises    the body stays below it
//   not_converged  the search did not settle; its time is not valid
enum class EventStatus { found, none, circumpolar, never_rises, not_converged };

// RiseSet: the refined transit, rising and setting (UT Julian dates) with
// the outcome of each search. The rising and setting are searched for only
// when the transit was found and the body crosses its threshold then; when
// the transit was not found they are not_converged. threshold is the
// threshold altitude (radians) of the last trial reduction.
struct RiseSet {
    double transit, rise, set;
    EventStatus transit_status, rise_status, set_status;
    double threshold;
};

// search_riseset: the transit nearest to the instant of a reduced place,
// the rising before it and the setting after it, each refined by reducing
// the body again at its estimate until two successive trials agree within
// the tolerance (at most 20 trials each). A rising or setting search ends
// unconverged when the body ceases to cross the threshold during it.
//
// Given:
//   place_at   the body's place at each trial instant
//   start      its place at the instant the search starts from
//   threshold  the altitude of rising and setting
//   tolerance  days
// Returned: the times and their outcomes, or the Error of a trial
// reduction that failed.
Result<RiseSet> search_riseset(const PlaceAt &place_at, const Place &start,
                               const Threshold &threshold, double tolerance);

// search_riseset_day: the transit, rising and setting that fall within
// one UT day: the searches of search_riseset from the day's noon and from
// a day either side of the transit found there, each event taken from
// whichever of them found it within the day (the first, when two do).
//
// Given:
//   place_at   the body's place at each trial instant
//   day        UT Julian date of the day's 0h
//   threshold  the altitude of rising and setting
//   tolerance  days
// Returned: the events of the day, or the Error of a reduction that
// failed. An event none of the searches found in the day is none (the
// Moon misses a transit or a rising on some days); not_converged when one
// of those searches of it did not settle; and for a rising or setting
// circumpolar or never_rises when the search from noon found the body
// above or below its threshold all day.
Result<RiseSet> search_riseset_day(const PlaceAt &place_at, double day,
                                   const Threshold &threshold, double tolerance);

}  // namespace orvik

#endif
