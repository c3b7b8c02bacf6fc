// Meridian transit, rising and setting: the one-shot estimate from an hour
// angle and declination (estimate_riseset), its refinement by reductions at
// trial times (search_riseset, over any routine that gives the body's place
// at a UT), and the events of one UT day (search_riseset_day).
#include <cmath>
#include <functional>
#include "orvik/riseset.h"
#include "constants.h"
#include "orvik/body.h"
#include "orvik/errors.h"
#include "orvik/place.h"

namespace orvik {

constexpr double NO_EVENT = -10.0;                      // rise, set when there is none
// The standard altitudes h0 of rising and setting (Meeus, Astronomical
// Algorithms, 1991, chapter 15): -50' for the Sun's centre (34' of
// refraction at the horizon and 16' of semidiameter), -34' for a point,
// and for the Moon 0.7275 of its horizontal parallax less 34' (here
// 0.7274924, and a further 3.874e-7 radians, 0.08", that the program has
// always subtracted; their source is not recorded). Airless, without the
// 34' of refraction, they are the Sun's -16' of semidiameter, 0 for a
// point, and the Moon's share of parallax less that offset.
constexpr double SIN_H0_SUN = -0.014543897651582658;    // sine of -50 arc minutes
constexpr double SIN_H0_STAR = -0.009890037858741148;   // sine of -34 arc minutes
constexpr double H0_REFRACTION = -0.009890199094634533; // -34 arc minutes, radians
constexpr double H0_SUN_AIRLESS = -0.004654211338651545; // -16 arc minutes, radians
constexpr double MOON_PX_FACTOR = 0.7274924;            // share of the Moon's parallax in h0
constexpr double MOON_H0_OFFSET = 3.874e-07;            // radians, subtracted from the Moon's h0
constexpr double LHA_REDUCE_LIMIT = 64.0 * PI;          // radians; beyond it reduce by fmod
constexpr int MAX_PASSES = 20;                          // passes allowed to each search

double threshold_sine(const Threshold &threshold, const Place &place)
{
    if (threshold.given)
        return std::sin(threshold.degrees * DTR);
    bool airless = !threshold.refracted;
    if (place.kind == BodyKind::sun)
        return airless ? std::sin(H0_SUN_AIRLESS) : SIN_H0_SUN;
    if (place.kind == BodyKind::moon) {
        double px = std::asin(1.0 / (EARTH_RADII_PER_AU * place.true_distance));
        double h0_refraction = airless ? 0.0 : H0_REFRACTION;
        return std::sin(MOON_PX_FACTOR * px + h0_refraction - MOON_H0_OFFSET);
    }
    return airless ? 0.0 : SIN_H0_STAR;
}

RiseSetEstimate estimate_riseset(double ut, double lha, double dec, double ra_rate,
                                 double dec_rate, double latitude, double sin_h0)
{
    RiseSetEstimate e;
    e.crosses = false;
    e.circumpolar = false;
    e.rise = NO_EVENT;
    e.set = NO_EVENT;
    e.rise_gap = e.set_gap = NAN;
    e.threshold = std::asin(sin_h0);
    double x = (ut - 0.5 - std::floor(ut - 0.5)) * TWOPI;

    if (std::fabs(lha) > LHA_REDUCE_LIMIT)
        lha = std::fmod(lha, TWOPI);
    while (lha < -PI)
        lha += TWOPI;
    while (lha > PI)
        lha -= TWOPI;

    double n = SIDEREAL_RATE - ra_rate / TWOPI;
    e.transit = x - lha / n;
    e.lower = x - (lha > 0.0 ? lha - PI : lha + PI) / n;

    double cosphi = std::cos(latitude);
    double cosdec = std::cos(dec);
    double sinphi = std::sin(latitude);
    double sindec = std::sin(dec);
    e.altitude = std::asin(std::fmax(-1.0, std::fmin(1.0, sinphi * sindec + cosphi * cosdec *
                                                                             std::cos(lha))));
    if (cosphi == 0.0 || cosdec == 0.0) {
        // At a pole, or for a body at one: the altitude does not change.
        e.circumpolar = sinphi * sindec > sin_h0;
        return e;
    }
    double cosH0 = (sin_h0 - sinphi * sindec) / (cosphi * cosdec);
    // Below h0 all day (cos H0 >= 1), above it all day (cos H0 <= -1), or no
    // usable threshold at all (NaN): no rising and setting.
    if (!(cosH0 < 1.0 && cosH0 > -1.0)) {
        e.circumpolar = cosH0 <= -1.0;
        return e;
    }
    e.crosses = true;

    double z = -dec_rate * (sinphi + SIN_H0_STAR * sindec) /
               (TWOPI * cosphi * cosdec * cosdec) / std::sqrt(1.0 - cosH0 * cosH0);
    double H0 = std::acos(cosH0);
    e.rise_gap = (lha + H0) / n;
    e.set_gap = (lha - H0) / n;
    e.rise = x - (lha + H0) * (1.0 + z) / n;
    e.set = x - (lha - H0) * (1.0 - z) / n;
    return e;
}

RiseSetEstimate estimate_riseset(const Place &place, const Threshold &threshold)
{
    const Topocentric &top = place.topocentric;
    return estimate_riseset(top.ut, top.hour_angle, top.declination, top.ra_rate, top.dec_rate,
                            top.latitude, threshold_sine(threshold, place));
}

// The estimate from a trial reduction of the body at the UT t, with the UT
// the trial was reduced at.
struct Trial {
    RiseSetEstimate estimate;
    double ut;
};

// The trial at t into *out; false, with the reduction's error in *error,
// when it failed.
static bool trial(const PlaceAt &place_at, double t, const Threshold &threshold, Trial *out,
                  Error *error)
{
    Result<Place> place = place_at(t);
    if (!place.has_value()) {
        *error = place.error();
        return false;
    }
    *out = {estimate_riseset(place.value(), threshold), place.value().topocentric.ut};
    return true;
}

// Brings the day angle v (radians) into 0 ... 2 pi with its base date d
// (Julian date of 0h UT), at most one day each way.
static void into_range(double *v, double *date)
{
    if (*v < 0.0) {
        *v += TWOPI;
        *date -= 1.0;
    }
    if (*v > TWOPI) {
        *v -= TWOPI;
        *date += 1.0;
    }
}

// A rising or setting search has settled when two successive trials t0, t1
// agree within the tolerance and the trial lies close to the event: the
// event as estimated from the trial's own UT (ut), before the correction
// for the motion in declination (gap, radians of the day, from that UT to
// the event), must fall within twice the tolerance of t0. The second test
// keeps a search from stopping where the declination-rate factor of the
// estimate nears zero, as it does when the object barely reaches the
// threshold: there successive trials agree while both are far from the
// event.
static bool settled(double t0, double t1, double ut, double gap, double tolerance)
{
    double event = ut - gap / TWOPI;
    return std::fabs(t1 - t0) <= tolerance && std::fabs(event - t0) <= 2.0 * tolerance;
}

// Refines the rising (side -1, the one before the transit at transit) or
// the setting (side +1, the one after it) of the estimate *e, the last
// trial's, whose day angles count from date (a Julian date of 0h UT), by
// trial reductions at each estimate until the search settles within
// MAX_PASSES passes. An estimate on the wrong side of the transit is moved
// by a day. *e is left as the last trial's; the time found, a UT Julian
// date, goes into *t. Returns found, or not_converged when the search did
// not settle or the object ceased to cross the threshold during it, or the
// error of a trial that failed.
static Result<EventStatus> refine_crossing(const PlaceAt &place_at, const Threshold &threshold,
                                           double tolerance, int side, RiseSetEstimate *e,
                                           double date, double transit, double *t)
{
    double event = side < 0 ? e->rise : e->set;
    into_range(&event, &date);
    double t1 = date + event / TWOPI;
    bool ok = false;
    for (int pass = 0; pass < MAX_PASSES && !ok; pass++) {
        double t0 = t1;
        Trial trial_at;
        Error error;
        if (!trial(place_at, t0, threshold, &trial_at, &error))
            return error;
        *e = trial_at.estimate;
        if (!e->crosses)
            break;
        t1 = date + (side < 0 ? e->rise : e->set) / TWOPI;
        if (side < 0 ? t1 > transit : t1 < transit) {
            date += side;
            t1 = date + (side < 0 ? e->rise : e->set) / TWOPI;
        }
        ok = settled(t0, t1, trial_at.ut, side < 0 ? e->rise_gap : e->set_gap, tolerance);
    }
    *t = t1;
    return ok ? EventStatus::found : EventStatus::not_converged;
}

Result<RiseSet> search_riseset(const PlaceAt &place_at, const Place &start,
                               const Threshold &threshold, double tolerance)
{
    RiseSet result;
    Trial trial_at;
    Error error;

    // Transit.
    RiseSetEstimate e = estimate_riseset(start, threshold);
    double date = std::floor(start.topocentric.ut - 0.5) + 0.5;
    double angle = e.transit;
    into_range(&angle, &date);
    double t1 = date + angle / TWOPI;
    double date_save = date;
    double t0 = t1;
    bool transit_ok = false;
    for (int pass = 0; pass < MAX_PASSES && !transit_ok; pass++) {
        date = date_save;
        t0 = t1;
        if (!trial(place_at, t0, threshold, &trial_at, &error))
            return error;
        e = trial_at.estimate;
        angle = e.transit;
        into_range(&angle, &date);
        t1 = date + angle / TWOPI;
        transit_ok = std::fabs(t1 - t0) <= tolerance;
    }
    result.transit = t1;
    result.transit_status = transit_ok ? EventStatus::found : EventStatus::not_converged;
    result.rise = result.set = NAN;

    if (!transit_ok) {
        result.rise_status = result.set_status = EventStatus::not_converged;
    } else if (!e.crosses) {
        result.rise_status = result.set_status =
            e.circumpolar ? EventStatus::circumpolar : EventStatus::never_rises;
    } else {
        // The rising and setting estimates of the last trial are angles of
        // that trial's own UT day, which is the day of the transit except
        // when the last two trials lie on either side of 0h UT.
        double date_transit = std::floor(t0 - 0.5) + 0.5;
        RiseSetEstimate at_transit = e;
        Result<EventStatus> rise = refine_crossing(place_at, threshold, tolerance, -1, &e,
                                                   date_transit, result.transit, &result.rise);
        if (!rise.has_value())
            return rise.error();
        result.rise_status = rise.value();
        e = at_transit;
        Result<EventStatus> set = refine_crossing(place_at, threshold, tolerance, 1, &e,
                                                  date_transit, result.transit, &result.set);
        if (!set.has_value())
            return set.error();
        result.set_status = set.value();
    }
    result.threshold = e.threshold;
    return result;
}

// One kind of event of the searches' outcomes: the first found within the
// UT day [day, day + 1), into *time and *status; otherwise none, or
// not_converged when a search of it did not settle, or the state (other
// than found or not_converged) of the first search when it has one.
static void within_day(const RiseSet *searches, int count, double day,
                       double RiseSet::*time_of, EventStatus RiseSet::*status_of, double *time,
                       EventStatus *status)
{
    *time = NAN;
    *status = EventStatus::none;
    bool unsettled = false;
    for (int i = 0; i < count; i++) {
        const RiseSet &s = searches[i];
        double t = s.*time_of;
        if (s.*status_of == EventStatus::found && t >= day && t < day + 1.0 &&
            !(t >= *time)) {
            *time = t;
            *status = EventStatus::found;
        }
        unsettled |= s.*status_of == EventStatus::not_converged;
    }
    if (*status == EventStatus::found)
        return;
    EventStatus first = searches[0].*status_of;
    if (unsettled)
        *status = EventStatus::not_converged;
    else if (first == EventStatus::circumpolar || first == EventStatus::never_rises)
        *status = first;
}

Result<RiseSet> search_riseset_day(const PlaceAt &place_at, double day,
                                   const Threshold &threshold, double tolerance)
{
    RiseSet searches[3];
    int count = 0;
    // From the day's noon, then from a day either side of the transit found
    // there: a day after a transit the nearest one is the next (the Moon's
    // come some 50 minutes later each day).
    const double offset[3] = {0.0, -1.0, 1.0};
    for (int k = 0; k < 3; k++) {
        if (k > 0 && searches[0].transit_status != EventStatus::found)
            break;
        Result<Place> start = place_at(k == 0 ? day + 0.5 : searches[0].transit + offset[k]);
        if (!start.has_value())
            return start.error();
        Result<RiseSet> found = search_riseset(place_at, start.value(), threshold, tolerance);
        if (!found.has_value())
            return found.error();
        searches[count++] = found.value();
    }

    RiseSet result;
    within_day(searches, count, day, &RiseSet::transit, &RiseSet::transit_status,
               &result.transit, &result.transit_status);
    within_day(searches, count, day, &RiseSet::rise, &RiseSet::rise_status, &result.rise,
               &result.rise_status);
    within_day(searches, count, day, &RiseSet::set, &RiseSet::set_status, &result.set,
               &result.set_status);
    result.threshold = searches[0].threshold;
    return result;
}

}  // namespace orvik
