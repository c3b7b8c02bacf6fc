// Sky events of one body at the site over a span of days of a zone: rising,
// transit, lower transit and setting; for the Sun the twilights, equinoxes
// and solstices; for the Moon its phases, perigee and apogee. Every instant
// comes from the body's place (compute_place) at trial instants, and is
// refined until it changes by less than a second.
#include "orvik/events.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include "constants.h"
#include "events/almanac.h"
#include "orvik/search.h"
#include "time/timescales.h"
#include "topo/topo.h"
#include "orvik/body.h"
#include "orvik/errors.h"
#include "orvik/librations.h"
#include "orvik/riseset.h"
#include "orvik/ephemeris.h"
#include "orvik/models.h"
#include "orvik/place.h"
#include "orvik/site.h"
#include "orvik/time.h"

namespace orvik {

constexpr double EVENT_TOLERANCE = 1.0 / SECDAY;    // refinement of every instant, days
constexpr int ROOT_PASSES = 60;                     // passes allowed to a bracketed refinement
constexpr int LOWER_PASSES = 20;                    // passes allowed to a lower-transit search
constexpr int WINDOW_DAYS = EVWINDOW;               // days gathered, sorted and emitted at once
constexpr int WINDOW_EVENTS = 1024;                 // room for the events of those days
constexpr double SEARCH_MARGIN = 0.75;              // days: transits searched beyond the window
constexpr double SAME_EVENT = 60.0 / SECDAY;        // days: two finds of one event this close are one
constexpr double NEXT_TRANSIT = 1.0;                // days from a transit to the next one's search

static const char *const dawn_names[3] = {"civil dawn", "nautical dawn", "astronomical dawn"};
static const char *const dusk_names[3] = {"civil dusk", "nautical dusk", "astronomical dusk"};

// The body's place at a UT Julian date, or the Error that stopped its
// reduction with *failure saying which evaluation of the file it was.
using BodyPlaceAt = std::function<Result<Place>(double ut, EphemerisFailure *failure)>;

// One run of events: the body and where its places come from, the zone,
// the window of days being searched with the events found in it, and the
// first failure of the ephemeris file, which ends the run's searches.
struct EventRun {
    const Ephemeris *eph;
    EphemerisCache *cache;
    const BodyPlaceAt *place_at;       // the body's place at a UT
    PlaceAt trials;                    // the same for the searches, keeping a failure
    Models models;
    InstantAt instant_at;              // the TT and UT of a UT
    bool sun, moon;                    // the body is the Sun, the Moon
    Threshold own;                     // the body's own threshold
    double refraction_at_horizon;      // R of the observed rising and setting, degrees
    double site_radius;                // the site's distance from the Earth's centre, km
    const EventSpan *span;             // the days and the zone
    skyevent window[WINDOW_EVENTS];    // the events of the current window
    int nwindow;                       // events held in window
    double daystart[WINDOW_DAYS + 1];  // UT of the start of each day of the window
    int ndaywin;                       // days in the window
    bool failed;                       // an evaluation of the file failed
    Error error;                       // the first one's
    EphemerisFailure failure;          // which, and at which date
};

// UT Julian date of 0h of the zone's date whose own Julian date of 0h is
// local: local less the zone's offset at that instant, found by iteration
// so that an offset that changes with the date is taken at the right UT.
static double day_start(const EventRun &run, double local)
{
    const EventSpan &span = *run.span;
    if (!span.offset)
        return local - span.zone;
    double ut = local - span.offset(local);
    for (int pass = 0; pass < 3; pass++)
        ut = local - span.offset(ut);
    return ut;
}

// The instant of the UT Julian date ut, with the run's Delta T or Earth
// orientation.
static Instant instant_of(const EventRun &run, double ut)
{
    return run.instant_at(ut);
}

// Julian date of 0h UT of the day of the UT Julian date ut.
static double day_of(double ut)
{
    return std::floor(ut - 0.5) + 0.5;
}

// Index of the window's day holding the UT instant ut, or -1.
static int window_day(const EventRun &run, double ut)
{
    for (int k = 0; k < run.ndaywin; k++)
        if (ut >= run.daystart[k] && ut < run.daystart[k + 1])
            return k;
    return -1;
}

// Adds the event name at the UT instant ut with value and azimuth (NaN:
// none) to the window, when ut falls in it. An event whose search did not
// converge is placed at the start of its day, as ut cannot be trusted.
static void add(EventRun &run, double ut, const char *name, double value, double azimuth,
                int converged)
{
    int k = window_day(run, ut);
    if (k < 0 || run.nwindow >= WINDOW_EVENTS)
        return;
    skyevent *e = &run.window[run.nwindow++];
    e->ut = converged ? ut : run.daystart[k];
    e->tt = instant_of(run, e->ut).jd_tt;
    std::snprintf(e->name, sizeof e->name, "%s", name);
    e->value = converged ? value : NAN;
    e->azimuth = converged ? azimuth : NAN;
    e->converged = static_cast<std::int16_t>(converged ? 1 : 0);
}

// Keeps the first failure of the run: error, with where it happened.
static void fail(EventRun &run, const Error &error, const EphemerisFailure &where)
{
    if (run.failed)
        return;
    run.failed = true;
    run.error = error;
    run.failure = where;
}

// A place of no numbers, which the searches of a failed run come to an end on.
static Place no_place(double ut)
{
    Place place{};
    place.kind = BodyKind::star;
    place.longitude = NAN;
    Topocentric &top = place.topocentric;
    top.ut = ut;
    top.hour_angle = top.declination = top.latitude = NAN;
    top.altitude = top.azimuth = NAN;
    return place;
}

// The body's place at the UT instant ut; after a failure (this one or an
// earlier one) a place of no numbers.
static Place reduce_at(EventRun &run, double ut)
{
    if (run.failed)
        return no_place(ut);
    EphemerisFailure where{NAN, false};
    Result<Place> place = (*run.place_at)(ut, &where);
    if (place.has_value())
        return place.value();
    fail(run, place.error(), where);
    return no_place(ut);
}

// The geocentric place of body at the UT instant ut (apparent, of date),
// or a place of no numbers after a failure.
static Place geocentric_at(EventRun &run, const Body &body, double ut)
{
    if (run.failed)
        return no_place(ut);
    EphemerisFailure where{NAN, false};
    Result<Place> place = compute_place(*run.eph, *run.cache, body, instant_of(run, ut), nullptr,
                                        run.models, &where);
    if (place.has_value())
        return place.value();
    fail(run, place.error(), where);
    return no_place(ut);
}

// The ephemeris file's item at the TT of the UT instant ut, with
// velocity; NaN numbers after a failure (this one or an earlier one).
static ItemState state_at(EventRun &run, EphemerisItem item, double ut)
{
    ItemState none{{NAN, NAN, NAN}, {NAN, NAN, NAN}};
    if (run.failed)
        return none;
    double tt = instant_of(run, ut).jd_tt;
    Result<ItemState> state = run.eph->evaluate(*run.cache, tt, item);
    if (!state.has_value()) {
        fail(run, state.error(),
             EphemerisFailure{tt, run.eph->covers(tt) && run.eph->carries(item)});
        return none;
    }
    return state.value();
}

// The body's geocentric airless altitude less the threshold (radians) at
// the UT instant ut.
static double above(EventRun &run, double ut, const Threshold &threshold)
{
    RiseSetEstimate e = estimate_riseset(reduce_at(run, ut), threshold);
    return e.altitude - e.threshold;
}

// Zero of the function f of a UT instant between the instants a and b,
// where it has the values fa and fb of opposite signs: regula falsi with
// the Illinois halving, until two successive estimates differ by at most
// EVENT_TOLERANCE. Returns false when that has not happened within
// ROOT_PASSES passes.
template <class Function>
static bool refine(Function f, double a, double b, double fa, double fb, double *root)
{
    int side = 0;
    double c = a;
    for (int pass = 0; pass < ROOT_PASSES; pass++) {
        double prev = c;
        c = b - fb * (b - a) / (fb - fa);
        double fc = f(c);
        if (fc == 0.0 || (pass > 0 && std::fabs(c - prev) <= EVENT_TOLERANCE) ||
            b - a <= EVENT_TOLERANCE) {
            *root = c;
            return true;
        }
        if ((fc < 0.0) == (fb < 0.0)) {
            b = c;
            fb = fc;
            if (side == -1)
                fa *= 0.5;
            side = -1;
        } else {
            a = c;
            fa = fc;
            if (side == 1)
                fb *= 0.5;
            side = 1;
        }
    }
    *root = c;
    return false;
}

// The lower transit estimated from the body's place: a UT Julian date
// (the threshold, which the estimate needs, does not move it).
static double lower_estimate(const Place &place)
{
    RiseSetEstimate e = estimate_riseset(place, own_threshold(true));
    return day_of(place.topocentric.ut) + e.lower / TWOPI;
}

// The lower transit nearest to the UT instant start: repeated reductions at
// the lower transit estimated by each, until two agree within
// EVENT_TOLERANCE. *when receives it, *alt and *az the refracted
// topocentric altitude and the azimuth there (degrees). Returns false when
// the search did not settle.
static bool lower_transit(EventRun &run, double start, double *when, double *alt,
                          double *az)
{
    double t1 = lower_estimate(reduce_at(run, start));
    double t0 = t1;
    bool ok = false;
    for (int pass = 0; pass < LOWER_PASSES && !ok; pass++) {
        t0 = t1;
        t1 = lower_estimate(reduce_at(run, t0));
        ok = std::fabs(t1 - t0) <= EVENT_TOLERANCE;
    }
    *when = t1;
    Place place = reduce_at(run, t1);
    *alt = place.topocentric.altitude;
    *az = place.topocentric.azimuth;
    return ok;
}

// The time between two upper transits: from the transit a to about the next
// one, b, and the instant of its lowest altitude above the body's own
// threshold (NaN until it is needed).
struct night {
    double a, b, low;
};

// The lowest point of the night n, found by golden-section search to within
// EVENT_TOLERANCE (bounded by ROOT_PASSES) the first time it is asked for:
// the lowest of the body's altitude above its own threshold. It lies
// near the lower transit, but away from it when the declination changes
// fast, and the body's only dip below a threshold of that night, if any,
// encloses it.
static double night_low(EventRun &run, night *n)
{
    constexpr double INVPHI = 0.6180339887498949;   // golden section, (sqrt 5 - 1) / 2
    if (!std::isnan(n->low))
        return n->low;
    double a = n->a, b = n->b;
    double x1 = b - INVPHI * (b - a), x2 = a + INVPHI * (b - a);
    double f1 = above(run, x1, run.own), f2 = above(run, x2, run.own);
    for (int pass = 0; pass < ROOT_PASSES && b - a > EVENT_TOLERANCE; pass++) {
        if (f1 < f2) {
            b = x2;
            x2 = x1;
            f2 = f1;
            x1 = b - INVPHI * (b - a);
            f1 = above(run, x1, run.own);
        } else {
            a = x1;
            x1 = x2;
            f1 = f2;
            x2 = a + INVPHI * (b - a);
            f2 = above(run, x2, run.own);
        }
    }
    n->low = 0.5 * (a + b);
    return n->low;
}

// A rising or setting between the UT instants a and b (a transit and the
// lowest point of a night next to it) where the search found none or did not
// settle: the body's geocentric altitude less the threshold changes sign
// between them once when there is one, and that crossing is refined.
// Returns found with the crossing in *t, none when there is none,
// not_converged when it did not settle.
static EventStatus bracketed_crossing(EventRun &run, double a, double b,
                                      const Threshold &threshold, double *t)
{
    auto f = [&run, &threshold](double ut) { return above(run, ut, threshold); };
    double fa = f(a), fb = f(b);
    if ((fa < 0.0) == (fb < 0.0))
        return EventStatus::none;
    return refine(f, a, b, fa, fb, t) ? EventStatus::found : EventStatus::not_converged;
}

// Adds a rising (before the transit T, in the night before, n) or a setting
// (after it, in the night n after) that the search for the threshold found
// at t with outcome status, when it falls in the window. An outcome other
// than found, or a crossing found outside that night (the search, started
// near 0h, can settle on the next day's crossing), is looked for again
// between the transit and the night's lowest point (above the body's own
// threshold). Its value is the threshold h0 (degrees) for the Sun,
// planets, orbits and stars and for twilight; the Moon's own follows its
// distance and is taken at the event, as is the topocentric azimuth.
static void add_crossing(EventRun &run, double t, EventStatus status, bool rising, double T,
                         night *n, const char *name, double h0, const Threshold &threshold)
{
    bool beside_transit = rising ? t >= n->a && t <= T : t >= T && t <= n->b;
    if (status == EventStatus::found && !beside_transit)
        status = EventStatus::not_converged;
    if (status != EventStatus::found && n->b > run.daystart[0] &&
        n->a < run.daystart[run.ndaywin]) {
        double low = night_low(run, n);
        status = rising ? bracketed_crossing(run, low, T, threshold, &t)
                        : bracketed_crossing(run, T, low, threshold, &t);
    }
    bool found = status == EventStatus::found;
    if ((!found && status != EventStatus::not_converged) || window_day(run, t) < 0)
        return;
    double azimuth = NAN;
    if (found) {
        Place place = reduce_at(run, t);
        azimuth = place.topocentric.azimuth;
        if (!threshold.given && run.moon)
            h0 = estimate_riseset(place, threshold).threshold * RTD;
    }
    add(run, t, name, h0, azimuth, found);
}

// Radii of the Sun and the Moon, km (IAU 2015 nominal solar radius; the
// Moon's mean radius).
constexpr double SUN_RADIUS_KM = 695700.0;
constexpr double MOON_RADIUS_KM = 1737.4;
constexpr double HORIZON_REFRACTION = 34.0 / 60.0;   // degrees, at 1010 mb and 10 C
constexpr double OBSERVED_STEP = 1.0 / 24.0;         // days between samples of the altitude
constexpr std::int64_t OBSERVED_BUDGET = 400000;     // evaluations allowed to a window

// The airless topocentric altitude of the body's centre less the observed
// threshold -(R + SD), degrees, at the UT instant ut (NaN after a
// failure); the threshold goes to *threshold and the azimuth (when not
// null) to *azimuth. SD is the topocentric semidiameter from the body's
// distance from the site and its radius (the Sun, the Moon), or half the
// diameter the reduction gives (planets, orbits), 0 for a star; the
// distance from the site is d' = sqrt(d^2 - rho^2 cos^2 h) - rho sin h
// for the geocentric distance d, the site's distance rho from the Earth's
// centre and the altitude h.
static double observed_above(EventRun &run, double ut, double *threshold, double *azimuth)
{
    Place place = reduce_at(run, ut);
    const Topocentric &top = place.topocentric;
    double h = top.altitude - (std::isfinite(top.refraction) ? top.refraction : 0.0);
    double sd = 0.0;
    if (place.kind == BodyKind::sun || place.kind == BodyKind::moon) {
        double d = place.distance * au, rho = run.site_radius, sh = std::sin(h * DTR);
        double dsite = std::sqrt(d * d - rho * rho * (1.0 - sh * sh)) - rho * sh;
        double radius = place.kind == BodyKind::sun ? SUN_RADIUS_KM : MOON_RADIUS_KM;
        sd = std::asin(radius / dsite) * RTD;
    } else if (std::isfinite(place.diameter)) {
        sd = place.diameter / 7200.0;
    }
    *threshold = -(run.refraction_at_horizon + sd);
    if (azimuth)
        *azimuth = top.azimuth;
    return h - *threshold;
}

// The observed risings and settings of the window: the zeros of
// observed_above, sampled every OBSERVED_STEP from an hour before the
// window to an hour after it with the rate bound of an altitude (the
// Earth's rotation, 361 degrees a day, times the cosine of the latitude,
// and the body's own motion); a grazing pair between two samples is found
// through the bound. A touch of the threshold is a rising and a setting
// at once. A search that stops short gives a row "rise" not converged at
// the window's start.
static void observed_riseset_window(EventRun &run)
{
    double coslat = std::cos(reduce_at(run, run.daystart[0]).topocentric.latitude);
    if (!std::isfinite(coslat))
        coslat = 1.0;
    double bound = 361.0 * coslat + 15.0;   // degrees a day
    auto f = [&run](double ut) {
        double threshold;
        return observed_above(run, ut, &threshold, nullptr);
    };
    SearchSpan span{run.daystart[0] - OBSERVED_STEP, run.daystart[run.ndaywin] + OBSERVED_STEP,
                    OBSERVED_STEP, bound, OBSERVED_BUDGET};
    RootSearch found = find_roots(f, span);
    for (const Root &r : found.roots) {
        double threshold, azimuth;
        observed_above(run, r.jd, &threshold, &azimuth);
        if (r.direction >= 0)
            add(run, r.jd, "rise", threshold, azimuth, 1);
        if (r.direction <= 0)
            add(run, r.jd, "set", threshold, azimuth, 1);
    }
    if (found.status != SearchStatus::complete && !run.failed)
        add(run, run.daystart[0], "rise", NAN, NAN, 0);
}

// Transits and lower transits (and for the Sun the twilights) whose
// instants fall in the window: the program's own search, started a day
// after each transit found, from before the window to after it; a twilight
// it does not settle, or finds none of, is looked for between the transit
// and the lowest point of the night next to it. Rising and setting as
// observed are observed_riseset_window's.
static void riseset_window(EventRun &run, int kinds)
{
    bool rs = (kinds & EV_RISESET) != 0;
    bool tw = run.sun && (kinds & EV_TWILIGHT) != 0;
    double ws = run.daystart[0], we = run.daystart[run.ndaywin];
    double last = ws - 10.0;
    night before = {0.0, 0.0, NAN}, after = {0.0, 0.0, NAN};
    double t = ws - SEARCH_MARGIN;
    for (int guard = 0; t < we + SEARCH_MARGIN && guard < 4 * (WINDOW_DAYS + 4) && !run.failed;
         guard++) {
        Result<RiseSet> search = search_riseset(run.trials, reduce_at(run, t), run.own,
                                                EVENT_TOLERANCE);
        if (!search.has_value())
            return;
        const RiseSet &found = search.value();
        if (found.transit_status != EventStatus::found) {
            if (rs)
                add(run, t, "transit", NAN, NAN, 0);
            t += NEXT_TRANSIT;
            continue;
        }
        double T = found.transit;
        if (T < last + 0.5) {   // the search came back to a transit already found
            t += 0.5 * NEXT_TRANSIT;
            continue;
        }

        // The nights on either side: the one before is the last one's
        // after, unless a transit was missed in between; each reaches to
        // twice the lower transit's distance from the transit.
        double lower, alt, az;
        bool lower_ok = lower_transit(run, T + 0.5, &lower, &alt, &az);
        if (T - after.a < 1.5 && after.b > T - 0.25) {
            before = after;
            before.b = T;
        } else {
            before = {T - (lower_ok ? 2.0 * (lower - T) : NEXT_TRANSIT), T, NAN};
        }
        after = {T, T + (lower_ok ? 2.0 * (lower - T) : NEXT_TRANSIT), NAN};
        last = T;

        if (rs) {
            if (window_day(run, T) >= 0) {
                Place place = reduce_at(run, T);
                add(run, T, "transit", place.topocentric.altitude, place.topocentric.azimuth, 1);
            }
            add(run, lower, "lower transit", alt, az, lower_ok);
        }
        for (int i = 0; tw && i < 3; i++) {
            Threshold depth = given_threshold(TWILIGHT_DEPTH[i]);
            Result<RiseSet> twilight_search =
                search_riseset(run.trials, reduce_at(run, T), depth, EVENT_TOLERANCE);
            if (!twilight_search.has_value())
                return;
            const RiseSet &twilight = twilight_search.value();
            add_crossing(run, twilight.rise, twilight.rise_status, true, T, &before,
                         dawn_names[i], TWILIGHT_DEPTH[i], depth);
            add_crossing(run, twilight.set, twilight.set_status, false, T, &after,
                         dusk_names[i], TWILIGHT_DEPTH[i], depth);
        }
        t = T + NEXT_TRANSIT;
    }
}

// The days of the window with no rising and no setting: one row at the
// day's start, "circumpolar" when the body is above the observed threshold
// then (and so all day), else "never rises".
static void day_rows(EventRun &run)
{
    const skyevent *window = run.window;
    const double *daystart = run.daystart;
    int count = run.nwindow;
    for (int k = 0; k < run.ndaywin; k++) {
        bool crossing = false;
        for (int i = 0; i < count && !crossing; i++)
            crossing = (std::strcmp(window[i].name, "rise") == 0 ||
                        std::strcmp(window[i].name, "set") == 0) &&
                       window[i].ut >= daystart[k] && window[i].ut < daystart[k + 1];
        if (crossing)
            continue;
        double threshold;
        double above = observed_above(run, daystart[k], &threshold, nullptr);
        add(run, daystart[k], above > 0.0 ? "circumpolar" : "never rises", NAN, NAN, 1);
    }
}

// Time order of two events.
static bool earlier(const skyevent &x, const skyevent &y)
{
    return x.ut < y.ut;
}

// Sorts the window's events by time, drops a second find of the same event,
// and hands each to emit. Returns the number handed on.
static long emit_window(EventRun &run, const EventSink &emit)
{
    skyevent *window = run.window;
    std::stable_sort(window, window + run.nwindow, earlier);
    long emitted = 0;
    for (int i = 0; i < run.nwindow; i++) {
        bool again = false;
        for (int j = i - 1; j >= 0 && window[i].ut - window[j].ut < SAME_EVENT && !again; j--)
            again = std::strcmp(window[i].name, window[j].name) == 0 &&
                    window[i].converged == window[j].converged;
        if (!again) {
            emit(window[i]);
            emitted++;
        }
    }
    return emitted;
}

int evdefault(const Body &body)
{
    if (body.kind == BodyKind::sun)
        return EV_RISESET | EV_TWILIGHT | EV_SEASONS;
    if (body.kind == BodyKind::moon)
        return EV_RISESET | EV_PHASES | EV_APSIDES;
    return EV_RISESET;
}

int evapplicable(const Body &body)
{
    switch (body.kind) {
    case BodyKind::sun: return evdefault(body) | EV_APSIDES;
    case BodyKind::moon: return evdefault(body) | EV_NODES | EV_EXTREMES | EV_CONJUNCTIONS;
    case BodyKind::planet: return evdefault(body) | EV_PHENOMENA;
    default: return evdefault(body);
    }
}

int evkinds(const char *list)
{
    constexpr int nwords = 10;
    static const char *const words[nwords] = {"riseset", "twilight",  "seasons", "phases",
                                              "apsides", "phenomena", "nodes",   "extremes",
                                              "conjunctions", "all"};
    static const int flags[nwords] = {EV_RISESET,   EV_TWILIGHT,  EV_SEASONS,      EV_PHASES,
                                      EV_APSIDES,   EV_PHENOMENA, EV_NODES,        EV_EXTREMES,
                                      EV_CONJUNCTIONS,
                                      EV_RISESET | EV_TWILIGHT | EV_SEASONS | EV_PHASES
                                          | EV_APSIDES | EV_PHENOMENA | EV_NODES | EV_EXTREMES
                                          | EV_CONJUNCTIONS};
    int kinds = 0;
    const char *p = list;
    for (;;) {
        std::size_t len = std::strcspn(p, ",");
        int found = -1;
        for (int i = 0; i < nwords && found < 0; i++)
            if (len == std::strlen(words[i]) && std::strncmp(p, words[i], len) == 0)
                found = i;
        if (found < 0)
            return -1;
        kinds |= flags[found];
        if (p[len] == '\0')
            return kinds;
        p += len + 1;
    }
}

// The events of body over span, its places from place_at (see events in
// orvik/events.h).
static Result<long> run_events(const Ephemeris &eph, EphemerisCache &cache, const Body &body,
                               const BodyPlaceAt &place_at, const Models &models,
                               const InstantAt &instant_at, const EventSpan &span, int kinds,
                               const EventSink &emit, EphemerisFailure *failure,
                               const Site *site)
{
    auto run = std::make_unique<EventRun>();
    run->eph = &eph;
    run->cache = &cache;
    run->place_at = &place_at;
    run->models = models;
    run->instant_at = instant_at;
    run->sun = body.kind == BodyKind::sun;
    run->moon = body.kind == BodyKind::moon;
    run->own = own_threshold(models.refraction != Refraction::none);
    // R = 34' (P / 1010) (283 / (273 + T)) of the site's weather; 34'
    // itself without a site (place_at); none without refraction.
    run->refraction_at_horizon =
        models.refraction == Refraction::none ? 0.0
        : site ? HORIZON_REFRACTION * (site->pressure / 1010.0)
                     * (283.0 / (273.0 + site->temperature))
               : HORIZON_REFRACTION;
    run->site_radius = (site ? site->distance : 1.0) * radearth;
    run->span = &span;
    run->failed = false;
    run->failure = EphemerisFailure{NAN, false};
    EventRun *r = run.get();
    run->trials = [r](double ut) -> Result<Place> {
        Place place = reduce_at(*r, ut);
        if (r->failed)
            return r->error;
        return place;
    };
    kinds &= evapplicable(body);
    AlmanacSky sky;
    sky.place = [r](const Body &b, double ut) { return geocentric_at(*r, b, ut); };
    sky.state = [r](EphemerisItem item, double ut) { return state_at(*r, item, ut); };
    sky.tt = [r](double ut) { return instant_of(*r, ut).jd_tt; };
    sky.emrat = eph.emrat();
    AlmanacAdd add_event = [r](double ut, const char *name, double value, bool converged) {
        add(*r, ut, name, value, NAN, converged ? 1 : 0);
    };
    const int almanac_kinds = EV_SEASONS | EV_PHASES | EV_APSIDES | EV_PHENOMENA | EV_NODES
                              | EV_EXTREMES | EV_CONJUNCTIONS;

    long emitted = 0;
    for (std::int32_t first = 0; first < span.ndays; first += WINDOW_DAYS) {
        run->ndaywin = static_cast<int>(std::min<std::int32_t>(WINDOW_DAYS, span.ndays - first));
        for (int k = 0; k <= run->ndaywin; k++)
            run->daystart[k] = day_start(*run, span.day0 + first + k);
        run->nwindow = 0;
        if (kinds & (EV_RISESET | EV_TWILIGHT))
            riseset_window(*run, kinds);
        if (kinds & EV_RISESET) {
            observed_riseset_window(*run);
            day_rows(*run);
        }
        if ((kinds & almanac_kinds) && !run->failed)
            almanac_events(sky, body, kinds & almanac_kinds, run->daystart[0],
                           run->daystart[run->ndaywin], add_event);
        if (run->failed) {
            if (failure != nullptr)
                *failure = run->failure;
            return run->error;
        }
        emitted += emit_window(*run, emit);
    }
    return emitted;
}

Result<long> events(const Ephemeris &eph, EphemerisCache &cache, const Body &body,
                    const Site &site, const Models &models, const DeltaTPolicy &deltat,
                    const EventSpan &span, int kinds, const EventSink &emit,
                    EphemerisFailure *failure)
{
    const InstantAt instant_at = [&deltat](double ut) {
        return make_instant(ut, TimeScale::ut, deltat);
    };
    return events(eph, cache, body, site, models, instant_at, span, kinds, emit, failure);
}

Result<long> events(const Ephemeris &eph, EphemerisCache &cache, const Body &body,
                    const Site &site, const Models &models, const InstantAt &instant_at,
                    const EventSpan &span, int kinds, const EventSink &emit,
                    EphemerisFailure *failure)
{
    BodyPlaceAt place_at = [&](double ut, EphemerisFailure *where) {
        return compute_place(eph, cache, body, instant_at(ut), &site, models, where);
    };
    return run_events(eph, cache, body, place_at, models, instant_at, span, kinds, emit, failure,
                      &site);
}

Result<long> events(const Ephemeris &eph, EphemerisCache &cache, const Body &body,
                    const PlaceAt &place_at, const Models &models, const DeltaTPolicy &deltat,
                    const EventSpan &span, int kinds, const EventSink &emit,
                    EphemerisFailure *failure)
{
    BodyPlaceAt caller = [&place_at](double ut, EphemerisFailure *) { return place_at(ut); };
    const InstantAt instant_at = [&deltat](double ut) {
        return make_instant(ut, TimeScale::ut, deltat);
    };
    return run_events(eph, cache, body, caller, models, instant_at, span, kinds, emit, failure,
                      nullptr);
}

}  // namespace orvik
