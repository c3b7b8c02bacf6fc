// Sky events of one body at the site over a span of days of a zone: rising,
// transit, lower transit and setting; for the Sun the twilights, equinoxes
// and solstices; for the Moon its phases, perigee and apogee. Every instant
// is a root or extremum of a function of the body's place (compute_place)
// on the one search (orvik/search.h).
#include "orvik/events.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include "constants.h"
#include "events/almanac.h"
#include "events/eclipses.h"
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

constexpr int WINDOW_DAYS = EVWINDOW;               // days gathered, sorted and emitted at once
constexpr int WINDOW_EVENTS = 1024;                 // room for the events of those days
constexpr double SAME_EVENT = 60.0 / SECDAY;        // days: two finds of one event this close are one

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
    Models models;
    InstantAt instant_at;              // the TT and UT of a UT
    bool sun, moon;                    // the body is the Sun, the Moon
    double refraction_at_horizon;      // R of the observed rising and setting, degrees
    double site_radius;                // the site's distance from the Earth's centre, km
    const EventSpan *span;             // the days and the zone
    skyevent window[WINDOW_EVENTS];    // the events of the current window
    std::vector<skyevent> held;        // events found, not yet handed on, in time order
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

// Index of the window's day holding the UT instant ut, or -1.
static int window_day(const EventRun &run, double ut)
{
    for (int k = 0; k < run.ndaywin; k++)
        if (ut >= run.daystart[k] && ut < run.daystart[k + 1])
            return k;
    return -1;
}

// Puts the event name at the UT instant ut, with value, azimuth and facts
// when its search converged, into the window (while there is room); one
// that did not converge has no numbers.
static void put(EventRun &run, double ut, const char *name, double value, double azimuth,
                bool converged, const EventFacts &facts)
{
    if (run.nwindow >= WINDOW_EVENTS)
        return;
    skyevent *e = &run.window[run.nwindow++];
    e->ut = ut;
    e->tt = instant_of(run, ut).jd_tt;
    std::snprintf(e->name, sizeof e->name, "%s", name);
    e->value = converged ? value : NAN;
    e->azimuth = converged ? azimuth : NAN;
    e->converged = static_cast<std::int16_t>(converged ? 1 : 0);
    e->facts = converged ? facts : no_facts();
}

// Adds the event name at the UT instant ut with value and azimuth (NaN:
// none) to the window, when ut falls in it. An event whose search did not
// converge is placed at the start of its day, as ut cannot be trusted.
static void add(EventRun &run, double ut, const char *name, double value, double azimuth,
                int converged)
{
    int k = window_day(run, ut);
    if (k >= 0)
        put(run, converged ? ut : run.daystart[k], name, value, azimuth, converged != 0,
            no_facts());
}

// Adds a row of an eclipse or transit whose greatest phase is in the
// window: at its own instant even when that falls on a neighbouring day;
// one that did not converge at the window's start.
static void add_eclipse_row(EventRun &run, const EclipseRow &row, bool converged)
{
    put(run, converged ? row.ut : run.daystart[0], row.name, row.value, row.azimuth, converged,
        row.facts);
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

// The place of body at the UT instant ut at the site (null: the apparent
// geocentric place of date alone), or a place of no numbers after a failure.
static Place place_at_site(EventRun &run, const Body &body, const Site *site, double ut)
{
    if (run.failed)
        return no_place(ut);
    EphemerisFailure where{NAN, false};
    Result<Place> place = compute_place(*run.eph, *run.cache, body, instant_of(run, ut), site,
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

// Radii of the Sun and the Moon, km (IAU 2015 nominal solar radius; the
// Moon's mean radius).
constexpr double SUN_RADIUS_KM = 695700.0;
constexpr double MOON_RADIUS_KM = 1737.4;
constexpr double HORIZON_REFRACTION = 34.0 / 60.0;   // degrees, at 1010 mb and 10 C
constexpr double SAMPLE_STEP = 1.0 / 24.0;           // days between samples of a daily search
constexpr std::int64_t WINDOW_BUDGET = 400000;       // evaluations allowed a daily search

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
        sd = place.diameter / 2.0 / 3600.0;   // arc seconds of diameter to degrees
    }
    *threshold = -(run.refraction_at_horizon + sd);
    if (azimuth)
        *azimuth = top.azimuth;
    return h - *threshold;
}

// A bound of the rate of a body's altitude, radians a day: the Earth's
// rotation, 361 degrees a day, times the cosine of the site's latitude,
// and the body's own motion.
static double altitude_rate_bound(EventRun &run)
{
    double coslat = std::cos(reduce_at(run, run.daystart[0]).topocentric.latitude);
    if (!std::isfinite(coslat))
        coslat = 1.0;
    return (361.0 * coslat + 15.0) * DTR;
}

// The observed risings and settings of the window: the zeros of
// observed_above, sampled every SAMPLE_STEP from an hour before the
// window to an hour after it with altitude_rate_bound; a grazing pair
// between two samples is found through the bound. A touch of the threshold is a rising and a setting
// at once. A search that stops short gives a row "rise" not converged at
// the window's start.
static void observed_riseset_window(EventRun &run)
{
    double bound = altitude_rate_bound(run) * RTD;   // degrees a day
    auto f = [&run](double ut) {
        double threshold;
        return observed_above(run, ut, &threshold, nullptr);
    };
    SearchSpan span{run.daystart[0] - SAMPLE_STEP, run.daystart[run.ndaywin] + SAMPLE_STEP,
                    SAMPLE_STEP, bound, WINDOW_BUDGET};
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

// The rate of the sine of an hour angle bounded, radians a day: the
// Earth's rotation against the stars, the Sun's and the Moon's apparent
// motion slowing it, and the Moon's topocentric parallax speeding it a
// little.
constexpr double HOUR_ANGLE_RATE = 7.0;
constexpr std::int64_t TRANSIT_BUDGET = 100;   // evaluations a day for the transits

// The transits and lower transits of the window: the zeros of the sine of
// the body's hour angle, rising through zero at a transit and falling at a
// lower transit, sampled every SAMPLE_STEP from an hour before the window
// to an hour after it, within TRANSIT_BUDGET evaluations a day. Each has
// the refracted topocentric altitude and the azimuth there. A search that
// stops short, or meets an hour angle faster than HOUR_ANGLE_RATE, finds
// nothing it can vouch for: each day of the window has a row "transit" not
// converged instead.
static void transit_window(EventRun &run)
{
    auto f = [&run](double ut) { return std::sin(reduce_at(run, ut).topocentric.hour_angle); };
    SearchSpan span{run.daystart[0] - SAMPLE_STEP, run.daystart[run.ndaywin] + SAMPLE_STEP,
                    SAMPLE_STEP, HOUR_ANGLE_RATE, TRANSIT_BUDGET * (run.ndaywin + 1)};
    RootSearch found = find_roots(f, span);
    if (found.status != SearchStatus::complete) {
        for (int k = 0; k < run.ndaywin && !run.failed; k++)
            add(run, run.daystart[k], "transit", NAN, NAN, 0);
        return;
    }
    for (const Root &r : found.roots) {
        if (r.direction == 0)
            continue;
        Place place = reduce_at(run, r.jd);
        add(run, r.jd, r.direction > 0 ? "transit" : "lower transit", place.topocentric.altitude,
            place.topocentric.azimuth, 1);
    }
}

// The Sun's civil, nautical and astronomical dawns and dusks of the window:
// the zeros of its geocentric airless altitude less each depth, sampled as
// the observed rising and setting are with the same rate bound; a touch of
// a depth is a dawn and a dusk at once. Each has the depth as its value and
// the topocentric azimuth. A search that stops short gives a row of its
// dawn not converged at the window's start.
static void twilight_window(EventRun &run)
{
    double bound = altitude_rate_bound(run);
    for (int i = 0; i < 3; i++) {
        Threshold depth = given_threshold(TWILIGHT_DEPTH[i]);
        auto f = [&run, &depth](double ut) { return above(run, ut, depth); };
        SearchSpan span{run.daystart[0] - SAMPLE_STEP,
                        run.daystart[run.ndaywin] + SAMPLE_STEP, SAMPLE_STEP, bound,
                        WINDOW_BUDGET};
        RootSearch found = find_roots(f, span);
        for (const Root &r : found.roots) {
            double azimuth = reduce_at(run, r.jd).topocentric.azimuth;
            if (r.direction >= 0)
                add(run, r.jd, dawn_names[i], TWILIGHT_DEPTH[i], azimuth, 1);
            if (r.direction <= 0)
                add(run, r.jd, dusk_names[i], TWILIGHT_DEPTH[i], azimuth, 1);
        }
        if (found.status != SearchStatus::complete && !run.failed)
            add(run, run.daystart[0], dawn_names[i], NAN, NAN, 0);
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
// and merges the rest with those held from the windows before; hands on,
// in time order, those earlier than the UT until (no later window can
// find one that precedes them) and holds the others. Returns the number
// handed on.
static long emit_window(EventRun &run, double until, const EventSink &emit)
{
    skyevent *window = run.window;
    std::stable_sort(window, window + run.nwindow, earlier);
    for (int i = 0; i < run.nwindow; i++) {
        bool again = false;
        for (int j = i - 1; j >= 0 && window[i].ut - window[j].ut < SAME_EVENT && !again; j--)
            again = std::strcmp(window[i].name, window[j].name) == 0 &&
                    window[i].converged == window[j].converged;
        if (!again)
            run.held.push_back(window[i]);
    }
    std::stable_sort(run.held.begin(), run.held.end(), earlier);
    std::size_t handed = 0;
    while (handed < run.held.size() && run.held[handed].ut < until)
        emit(run.held[handed++]);
    run.held.erase(run.held.begin(), run.held.begin() + static_cast<std::ptrdiff_t>(handed));
    return static_cast<long>(handed);
}

EventFacts no_facts()
{
    EventFacts f;
    f.eclipse[0] = '\0';
    f.gamma = f.magnitude = f.penumbral_magnitude = f.umbral_magnitude = NAN;
    f.obscuration = f.lat_deg = f.lon_deg = f.path_width_km = NAN;
    f.central_duration_s = f.duration_min = NAN;
    return f;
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
    case BodyKind::sun: return evdefault(body) | EV_APSIDES | EV_ECLIPSES;
    case BodyKind::moon:
        return evdefault(body) | EV_NODES | EV_EXTREMES | EV_CONJUNCTIONS | EV_ECLIPSES;
    case BodyKind::planet:
        return evdefault(body) | EV_PHENOMENA | (body.planet <= 2 ? EV_TRANSITS : 0);
    default: return evdefault(body);
    }
}

// The words of the kinds of event, in their order, and their flags; the
// last word, "all", stands for every kind.
constexpr int KIND_WORDS = 12;
static const char *const kind_words[KIND_WORDS] = {
    "riseset", "twilight", "seasons",      "phases",   "apsides",  "phenomena",
    "nodes",   "extremes", "conjunctions", "eclipses", "transits", "all"};
static const int kind_flags[KIND_WORDS] = {
    EV_RISESET,   EV_TWILIGHT,  EV_SEASONS,      EV_PHASES,   EV_APSIDES,  EV_PHENOMENA,
    EV_NODES,     EV_EXTREMES,  EV_CONJUNCTIONS, EV_ECLIPSES, EV_TRANSITS,
    EV_RISESET | EV_TWILIGHT | EV_SEASONS | EV_PHASES | EV_APSIDES | EV_PHENOMENA | EV_NODES
        | EV_EXTREMES | EV_CONJUNCTIONS | EV_ECLIPSES | EV_TRANSITS};

std::string evwords(int kinds)
{
    std::string words;
    for (int i = 0; i < KIND_WORDS - 1; i++)
        if (kinds & kind_flags[i]) {
            if (!words.empty())
                words += ", ";
            words += kind_words[i];
        }
    return words;
}

int evkinds(const char *list)
{
    int kinds = 0;
    const char *p = list;
    for (;;) {
        std::size_t len = std::strcspn(p, ",");
        int found = -1;
        for (int i = 0; i < KIND_WORDS && found < 0; i++)
            if (len == std::strlen(kind_words[i]) && std::strncmp(p, kind_words[i], len) == 0)
                found = i;
        if (found < 0)
            return -1;
        kinds |= kind_flags[found];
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
    kinds &= evapplicable(body);
    AlmanacSky sky;
    sky.place = [r](const Body &b, double ut) { return place_at_site(*r, b, nullptr, ut); };
    sky.state = [r](EphemerisItem item, double ut) { return state_at(*r, item, ut); };
    sky.tt = [r](double ut) { return instant_of(*r, ut).jd_tt; };
    sky.emrat = eph.emrat();
    AlmanacAdd add_event = [r](double ut, const char *name, double value, bool converged) {
        add(*r, ut, name, value, NAN, converged ? 1 : 0);
    };
    const int almanac_kinds = EV_SEASONS | EV_PHASES | EV_APSIDES | EV_PHENOMENA | EV_NODES
                              | EV_EXTREMES | EV_CONJUNCTIONS;
    EclipseSky eclipse_sky{sky, nullptr, site};
    if (site != nullptr)
        eclipse_sky.at_site = [r, site](const Body &b, double ut) {
            return place_at_site(*r, b, site, ut);
        };
    EclipseAdd add_row = [r](const EclipseRow &row, bool converged) {
        add_eclipse_row(*r, row, converged);
    };

    long emitted = 0;
    for (std::int32_t first = 0; first < span.ndays; first += WINDOW_DAYS) {
        run->ndaywin = static_cast<int>(std::min<std::int32_t>(WINDOW_DAYS, span.ndays - first));
        for (int k = 0; k <= run->ndaywin; k++)
            run->daystart[k] = day_start(*run, span.day0 + first + k);
        run->nwindow = 0;
        if (kinds & EV_RISESET) {
            transit_window(*run);
            observed_riseset_window(*run);
            day_rows(*run);
        }
        if (run->sun && (kinds & EV_TWILIGHT))
            twilight_window(*run);
        if ((kinds & almanac_kinds) && !run->failed)
            almanac_events(sky, body, kinds & almanac_kinds, run->daystart[0],
                           run->daystart[run->ndaywin], add_event);
        if ((kinds & EV_ECLIPSES) && !run->failed) {
            double ut0 = run->daystart[0], ut1 = run->daystart[run->ndaywin];
            if (run->moon)
                lunar_eclipses(eclipse_sky, ut0, ut1, add_row);
            else if (run->sun)
                solar_eclipses(eclipse_sky, ut0, ut1, add_row);
        }
        if ((kinds & EV_TRANSITS) && !run->failed)
            planet_transits(eclipse_sky, body, run->daystart[0], run->daystart[run->ndaywin],
                            add_row);
        if (run->failed) {
            if (failure != nullptr)
                *failure = run->failure;
            return run->error;
        }
        // A later window's eclipse may have rows up to EVLEAD days before
        // its first day; after the last window nothing can come.
        const bool last = first + WINDOW_DAYS >= span.ndays;
        emitted += emit_window(*run, last ? INFINITY : run->daystart[run->ndaywin] - EVLEAD,
                               emit);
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
