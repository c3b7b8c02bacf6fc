// Sky events of one body at a site over a span of days of a zone: rising,
// transits and setting; for the Sun the twilights, equinoxes and solstices;
// for the Moon its phases, perigee and apogee.
#ifndef ORVIK_EVENTS_H
#define ORVIK_EVENTS_H

#include <cstdint>
#include <functional>
#include <string>
#include "orvik/body.h"
#include "orvik/errors.h"
#include "orvik/riseset.h"

namespace orvik {

class Ephemeris;
class EphemerisCache;
struct DeltaTPolicy;
struct Instant;
struct EphemerisFailure;
struct Models;
struct Site;

// The kinds of event, as flags.
constexpr int EV_RISESET = 1;    // rise, transit, lower transit, set; circumpolar, never rises
constexpr int EV_TWILIGHT = 2;   // the Sun's civil, nautical and astronomical dawn and dusk
constexpr int EV_SEASONS = 4;    // equinoxes and solstices
constexpr int EV_PHASES = 8;     // the Moon's phases
constexpr int EV_APSIDES = 16;   // the Moon's perigee and apogee; the Earth's perihelion and aphelion
constexpr int EV_PHENOMENA = 32;     // a planet's conjunctions, opposition, elongations, stations, apsides
constexpr int EV_NODES = 64;         // the Moon's ascending and descending nodes
constexpr int EV_EXTREMES = 128;     // the Moon's northernmost and southernmost declinations
constexpr int EV_CONJUNCTIONS = 256; // the Moon's conjunctions in right ascension with the planets
constexpr int EV_ECLIPSES = 512;     // eclipses of the Moon; of the Sun, with the site's circumstances
constexpr int EV_TRANSITS = 1024;    // transits of Mercury and Venus across the Sun
constexpr int EVNAME = 32;       // event names: up to 31 characters
constexpr int EVWINDOW = 32;     // days whose events are found, sorted and handed on at once
constexpr double EVLEAD = 0.5;   // days: how far an event may precede its window's first day
                                 // (the first contacts of an eclipse or transit)

constexpr int ECLIPSE_TYPE = 12; // eclipse types: up to 11 characters

// EventFacts: what an eclipse or a transit row says beyond its time, value
// and azimuth; NaN (an empty type) where a fact does not apply.
//   eclipse      "penumbral", "partial", "total" (the Moon); "partial",
//                "annular", "total", "hybrid" (the Sun: the eclipse's type
//                on greatest eclipse rows, the type seen from the site on
//                the local circumstances')
//   gamma        least distance of the Moon's centre from the shadow axis
//                (the Moon), of the shadow axis from the Earth's centre
//                (the Sun), Earth equatorial radii, positive north
//   magnitude    the fraction of the Sun's diameter covered; for central
//                eclipses at greatest eclipse the ratio of the Moon's
//                apparent diameter to the Sun's
//   penumbral_magnitude, umbral_magnitude
//                the fractions of the Moon's diameter in the penumbra and
//                the umbra at greatest eclipse
//   obscuration  the fraction of the Sun's disc covered, at the site
//   lat_deg, lon_deg  the point of greatest eclipse, degrees north and east
//   path_width_km     the width of the path of a central eclipse there, km
//   central_duration_s  the duration of totality or annularity there, s
//   duration_min the duration of the phase a row begins (P1-P4, U1-U4,
//                U2-U3), minutes
struct EventFacts {
    char eclipse[ECLIPSE_TYPE];
    double gamma;
    double magnitude;
    double penumbral_magnitude, umbral_magnitude;
    double obscuration;
    double lat_deg, lon_deg;
    double path_width_km;
    double central_duration_s;
    double duration_min;
};

// no_facts: facts of no eclipse: an empty type and NaN numbers.
EventFacts no_facts();

// skyevent: one event.
//   ut, tt     its instant, UT and TT Julian dates; a day's row, or an
//              event whose search did not converge: the day's start
//   name       "rise", "set", "transit", "lower transit", "civil dawn" ...
//              "astronomical dusk", "March equinox" ... "December
//              solstice", "new moon" ... "last quarter", "perigee",
//              "apogee", "perihelion", "aphelion", "conjunction",
//              "inferior conjunction", "superior conjunction",
//              "opposition", "greatest elongation east", "greatest
//              elongation west", "retrograde begins", "retrograde ends",
//              "ascending node", "descending node", "northernmost",
//              "southernmost", "conjunction with Mercury" ... "conjunction
//              with Pluto", "penumbral eclipse begins", "partial eclipse
//              begins", "total eclipse begins", "annular eclipse begins",
//              "greatest eclipse", "maximum eclipse", "total eclipse
//              ends", "annular eclipse ends", "partial eclipse ends",
//              "penumbral eclipse ends", "transit contact I" ... "transit
//              contact IV", "greatest transit", and the day rows
//              "circumpolar", "never rises"
//   value      rise and set: the threshold -(R + SD) of the airless
//              topocentric altitude of the centre at the event, degrees
//              (see events); twilight: its depth, degrees;
//              transits: the refracted topocentric altitude, degrees;
//              seasons and phases: the multiple of 90 degrees; perigee
//              and apogee: the Moon's geocentric distance, km;
//              perihelion and aphelion: the distance, au; conjunctions
//              with the Sun and opposition: the planet's apparent
//              ecliptic latitude less the Sun's, degrees; greatest
//              elongations: the elongation, degrees; stations and nodes:
//              the apparent ecliptic longitude of date, degrees; the
//              Moon's extremes: its declination, degrees; its
//              conjunctions: its declination less the planet's, degrees;
//              lunar eclipses: the Moon's refracted topocentric
//              altitude, degrees; solar eclipses: the Sun's, at the
//              point of greatest eclipse on greatest eclipse rows, at the
//              site on the others; transits: the separation of the
//              centres of the planet and the Sun, arc seconds; NaN: none
//   azimuth    topocentric azimuth, degrees from north through east, at
//              risings, settings, transits, twilights and eclipses seen
//              from the site; NaN: none
//   converged  0: the search for the event named did not converge (its
//              instant, value and azimuth are not known)
struct skyevent {
    double ut;
    double tt;
    char name[EVNAME];
    double value;
    double azimuth;
    std::int16_t converged;
    EventFacts facts;
};

// evkinds: the flags of a comma-separated list of kinds of event
// ("riseset", "twilight", "seasons", "phases", "apsides", "phenomena",
// "nodes", "extremes", "conjunctions", "eclipses", "transits", or "all"
// for every kind). Returned:
// the flags, or -1 when a word is none of these or the list has an empty
// word.
int evkinds(const char *list);

// evwords: the words of the kinds among the flags kinds, in the order
// evkinds lists them, separated by ", " ("" for none).
std::string evwords(int kinds);

// evapplicable: every kind of event body has: those of evdefault, and
// for the Sun its apsides (the Earth's perihelion and aphelion) and
// eclipses, for the Moon its nodes, extremes, conjunctions with the planets
// and eclipses, for Mercury to Pluto their phenomena, for Mercury and Venus
// their transits.
int evapplicable(const Body &body);

// evdefault: the kinds of event that apply to body: for the Sun rising and
// setting, twilight and the seasons; for the Moon rising and setting,
// phases and apsides; for any other body rising and setting.
int evdefault(const Body &body);

// EventSpan: the days searched, on the clock of a zone.
//   day0     Julian date of 0h of the first day on the zone's clock (x.5)
//   ndays    the number of days
//   zone     the zone's offset from UT, days, east positive (when offset
//            is empty)
//   offset   the zone's offset (days) at a UT instant, for a zone whose
//            offset changes; empty: zone
struct EventSpan {
    double day0;
    std::int32_t ndays;
    double zone;
    std::function<double(double ut)> offset;
};

// EventSink: what is handed each event, once, in time order.
using EventSink = std::function<void(const skyevent &event)>;

// events: the events of body at the site, of the kinds given, over the
// days of span.
//
// Each instant is a root or extremum of a function of the body's place
// (or of the ephemeris file's positions) found by the search of
// orvik/search.h to a millisecond: transits and lower transits the zeros
// of the sine of the hour angle, rising and falling; the twilights those
// of the Sun's geocentric airless altitude less their depths
// (TWILIGHT_DEPTH); rising and setting as observed, those of the airless
// topocentric altitude of the centre less -(R + SD), R = 34' (P / 1010)
// (283 / (273 + T)) of the site's pressure P (mb) and temperature T (C),
// 34' without a site, and SD the semidiameter seen from the site (the
// Sun's and the Moon's from their radii, half a planet's diameter, 0 for a
// star). Of the geocentric apparent place (or of the ephemeris file's
// positions) are the seasons and phases, the passages of the Sun's
// apparent longitude, or the Moon's less the Sun's, through multiples of
// 90 degrees; perigee and apogee, perihelion and aphelion, the zeros of
// the rate of a geometric distance; the phenomena, nodes, extremes and the
// Moon's conjunctions as evkinds lists them. Eclipses and transits come
// from the geocentric apparent places of the Sun, the Moon and the planet
// (the local circumstances of a solar eclipse from the topocentric ones):
// an eclipse or transit belongs to the day of its greatest phase, and all
// its rows come with it, those of contacts on a neighbouring day
// included. A day on which the body neither rises nor sets gets a
// "circumpolar" or "never rises" row at its start, and a search that does
// not converge a row with converged 0 at the start of its day. The days
// are searched in windows of EVWINDOW days from day0, each on its own, so
// that the same days asked for in pieces of whole windows give the same
// events; a caller that asks for them in pieces and merges them keeps
// their time order by holding back those within EVLEAD days of the next
// piece's first day until it has that piece's.
//
// Given:
//   eph, cache  the ephemeris file and the caller's record cache (filled)
//   body        the body
//   site        the observer
//   models      the Earth's orientation and the refraction; the altitudes
//               are refracted by its model, and R of rising and setting
//               is 0 under Refraction::none
//   deltat      the Delta T policy: each trial's TT is that of its UT
//   span        the days, on the zone's clock
//   kinds       flags EV_...; those that do not apply to the body
//               (evapplicable) are left out
//   emit        handed each event
// Returned: the number of events handed on, or the Error of the first
// evaluation of the ephemeris file that failed (a date outside the file,
// a damaged record; the file must cover the span with two days to spare
// on each side), with *failure (when not null) saying which and at which
// date; the events of the window under way are then not handed on.
// Reads no global state and keeps none.
Result<long> events(const Ephemeris &eph, EphemerisCache &cache, const Body &body,
                    const Site &site, const Models &models, const DeltaTPolicy &deltat,
                    const EventSpan &span, int kinds, const EventSink &emit,
                    EphemerisFailure *failure = nullptr);

// InstantAt: the instant (TT and UT, Delta T, the pole) of a UT Julian day.
using InstantAt = std::function<Instant(double ut)>;

// The same with each trial's TT and UT and the pole from instant_at (as an
// IERS table of UT1 - UTC and the pole gives them) instead of a Delta T.
Result<long> events(const Ephemeris &eph, EphemerisCache &cache, const Body &body,
                    const Site &site, const Models &models, const InstantAt &instant_at,
                    const EventSpan &span, int kinds, const EventSink &emit,
                    EphemerisFailure *failure = nullptr);

// The same with the body's place at each trial instant from place_at (for
// example compute_place at the instant of that UT, at the site), which
// must be body's; the Sun's and the Moon's places for the seasons, phases
// and apsides still come from eph. An Error of place_at is returned as it
// is, *failure then left {NaN, false}.
Result<long> events(const Ephemeris &eph, EphemerisCache &cache, const Body &body,
                    const PlaceAt &place_at, const Models &models, const DeltaTPolicy &deltat,
                    const EventSpan &span, int kinds, const EventSink &emit,
                    EphemerisFailure *failure = nullptr);

}  // namespace orvik

#endif
