// The planets' phenomena, the Earth's apsides and the Moon's nodes,
// extremes of declination and conjunctions with the planets, each a
// function of time with its sampling step and rate bound, and what its
// roots or extrema mean; all found by the one search of orvik/search.h.
#include "events/almanac.h"
#include <cmath>
#include <cstdio>
#include "constants.h"
#include "reduce/reduce.h"
#include "orvik/events.h"
#include "orvik/search.h"

namespace orvik {

namespace {

constexpr double DEG = 180.0 / PI;             // degrees per radian
constexpr double RATE_STEP = 0.01;             // days: half the interval of a numerical rate
constexpr std::int64_t SEARCH_BUDGET = 200000; // evaluations allowed to one search of a window

// What a definition is evaluated with: the sky and the body.
struct Context {
    const AlmanacSky &sky;
    const Body &body;
    const Body sun;
};

// Apparent ecliptic longitude and latitude of date (radians) of a place,
// from its apparent right ascension and declination and the true
// obliquity of the date tt.
void ecliptic_of(const Place &p, double tt, double *lon, double *lat)
{
    double eps = mean_obliquity(tt).angle + nutation_iau1980(tt).obliquity;
    double ce = std::cos(eps), se = std::sin(eps);
    double x = std::cos(p.dec) * std::cos(p.ra), y = std::cos(p.dec) * std::sin(p.ra);
    double z = std::sin(p.dec);
    *lon = std::atan2(y * ce + z * se, x);
    if (*lon < 0.0)
        *lon += TWOPI;
    *lat = std::asin(std::fmax(-1.0, std::fmin(1.0, z * ce - y * se)));
}

struct Ecliptic {
    double lon, lat;
};

Ecliptic ecliptic_at(const Context &c, const Body &body, double ut)
{
    Ecliptic e;
    ecliptic_of(c.sky.place(body, ut), c.sky.tt(ut), &e.lon, &e.lat);
    return e;
}

// The radial speed (au/day) and distance (au) of the position and velocity
// r, v.
double radial_speed(const double r[3], const double v[3], double *dist)
{
    *dist = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
    return (r[0] * v[0] + r[1] * v[1] + r[2] * v[2]) / *dist;
}

// The vector whose distance is extreme at perihelion and aphelion: the
// planet from the Sun for Mercury to Mars, its system's barycentre from
// the solar-system barycentre for Jupiter to Pluto (whose heliocentric
// distances take up the Sun's own motion about the barycentre); for the
// Sun the Earth's centre from the Sun.
double apsis_speed(const Context &c, double ut, double *dist)
{
    double r[3], v[3];
    ItemState sun = c.sky.state(EphemerisItem::sun, ut);
    if (c.body.kind == BodyKind::sun) {
        ItemState emb = c.sky.state(EphemerisItem::earth_moon_barycentre, ut);
        ItemState moon = c.sky.state(EphemerisItem::moon, ut);
        double share = 1.0 / (1.0 + c.sky.emrat);    // the Moon's share of the pair's mass
        for (int i = 0; i < 3; i++) {
            r[i] = emb.position[i] - share * moon.position[i] - sun.position[i];
            v[i] = emb.velocity[i] - share * moon.velocity[i] - sun.velocity[i];
        }
    } else {
        ItemState planet = c.sky.state(static_cast<EphemerisItem>(c.body.planet), ut);
        bool heliocentric = c.body.planet <= 4;
        for (int i = 0; i < 3; i++) {
            r[i] = planet.position[i] - (heliocentric ? sun.position[i] : 0.0);
            v[i] = planet.velocity[i] - (heliocentric ? sun.velocity[i] : 0.0);
        }
    }
    return radial_speed(r, v, dist);
}

// The rate of the body's apparent ecliptic longitude of date, radians/day,
// by a central difference.
double longitude_rate(const Context &c, double ut)
{
    double ahead = ecliptic_at(c, c.body, ut + RATE_STEP).lon;
    double behind = ecliptic_at(c, c.body, ut - RATE_STEP).lon;
    return std::remainder(ahead - behind, TWOPI) / (2.0 * RATE_STEP);
}

void name_to(char name[EVNAME], const char *text)
{
    std::snprintf(name, EVNAME, "%s", text);
}

// Conjunction with the Sun or opposition: sin of the difference of the
// apparent ecliptic longitudes; its value the difference of latitudes.
double conjunction_f(const Context &c, double ut)
{
    return std::sin(ecliptic_at(c, c.body, ut).lon - ecliptic_at(c, c.sun, ut).lon);
}

bool conjunction_event(const Context &c, const Root &root, char name[EVNAME], double *value)
{
    Place planet = c.sky.place(c.body, root.jd), sun = c.sky.place(c.sun, root.jd);
    double tt = c.sky.tt(root.jd), lp, bp, ls, bs;
    ecliptic_of(planet, tt, &lp, &bp);
    ecliptic_of(sun, tt, &ls, &bs);
    if (std::cos(lp - ls) < 0.0)
        name_to(name, "opposition");
    else if (c.body.planet <= 2)
        name_to(name, planet.true_distance < sun.true_distance ? "inferior conjunction"
                                                               : "superior conjunction");
    else
        name_to(name, "conjunction");
    *value = (bp - bs) * DEG;
    return root.direction != 0;
}

// Greatest elongation: maxima of the angle between the apparent places of
// date of the planet and the Sun (by the haversine formula, sound at
// small angles).
double haversine_elongation(const Context &c, double ut)
{
    Place p = c.sky.place(c.body, ut), s = c.sky.place(c.sun, ut);
    double hd = std::sin(0.5 * (p.dec - s.dec)), hr = std::sin(0.5 * (p.ra - s.ra));
    return std::fmin(1.0, hd * hd + std::cos(p.dec) * std::cos(s.dec) * hr * hr);
}

double elongation_f(const Context &c, double ut)
{
    return 2.0 * std::asin(std::sqrt(haversine_elongation(c, ut)));
}

// The rate of 1 - cos E = 2 hav E, by a central difference: zero at each
// extreme of the elongation E, falling through zero at a maximum. The
// maximum is flat, and the zero of the rate is sharper than the top of the
// angle (whose rounding alone leaves seconds of doubt); 1 - cos E, unlike E,
// stays smooth where the planet passes close to the Sun.
double elongation_rate(const Context &c, double ut)
{
    return (haversine_elongation(c, ut + RATE_STEP) - haversine_elongation(c, ut - RATE_STEP))
           / RATE_STEP;
}

bool elongation_event(const Context &c, const Root &root, char name[EVNAME], double *value)
{
    if (root.direction >= 0)
        return false;    // a least elongation, near a conjunction
    bool east = conjunction_f(c, root.jd) > 0.0;    // the planet east of the Sun: an evening sky
    name_to(name, east ? "greatest elongation east" : "greatest elongation west");
    *value = elongation_f(c, root.jd) * DEG;
    return true;
}

// Stationary points: zeros of the rate of the apparent ecliptic longitude.
bool station_event(const Context &c, const Root &root, char name[EVNAME], double *value)
{
    if (root.direction == 0)
        return false;
    name_to(name, root.direction < 0 ? "retrograde begins" : "retrograde ends");
    *value = ecliptic_at(c, c.body, root.jd).lon * DEG;
    return true;
}

// Perihelion and aphelion: zeros of the radial speed.
double apsis_f(const Context &c, double ut)
{
    double dist;
    return apsis_speed(c, ut, &dist);
}

bool apsis_event(const Context &c, const Root &root, char name[EVNAME], double *value)
{
    if (root.direction == 0)
        return false;
    name_to(name, root.direction > 0 ? "perihelion" : "aphelion");
    apsis_speed(c, root.jd, value);
    return true;
}

// The Moon's nodes: zeros of its apparent ecliptic latitude of date.
double node_f(const Context &c, double ut)
{
    return ecliptic_at(c, c.body, ut).lat;
}

bool node_event(const Context &c, const Root &root, char name[EVNAME], double *value)
{
    if (root.direction == 0)
        return false;
    name_to(name, root.direction > 0 ? "ascending node" : "descending node");
    *value = ecliptic_at(c, c.body, root.jd).lon * DEG;
    return true;
}

// The Moon's extremes of apparent declination of date.
double declination_f(const Context &c, double ut)
{
    return c.sky.place(c.body, ut).dec;
}

bool extreme_event(const Context &, const Extremum &e, char name[EVNAME], double *value)
{
    name_to(name, e.maximum ? "northernmost" : "southernmost");
    *value = e.value * DEG;
    return true;
}

// The seasons: the Sun's apparent longitude of date through a multiple of
// 90 degrees, the zeros of sin 2 lambda; the phases: the Moon's less the
// Sun's.
const char *const season_names[4] = {"March equinox", "June solstice", "September equinox",
                                     "December solstice"};
const char *const phase_names[4] = {"new moon", "first quarter", "full moon", "last quarter"};

double season_angle(const Context &c, double ut)
{
    return c.sky.place(c.sun, ut).longitude;
}

double phase_angle(const Context &c, double ut)
{
    return c.sky.place(c.body, ut).longitude - c.sky.place(c.sun, ut).longitude;
}

double season_f(const Context &c, double ut)
{
    return std::sin(2.0 * season_angle(c, ut));
}

double phase_f(const Context &c, double ut)
{
    return std::sin(2.0 * phase_angle(c, ut));
}

// The quarter (0 to 3) nearest the angle x, radians.
int quarter_of(double x)
{
    int q = static_cast<int>(std::lround(x / (0.5 * PI))) % 4;
    return q < 0 ? q + 4 : q;
}

bool season_event(const Context &c, const Root &root, char name[EVNAME], double *value)
{
    if (root.direction == 0)
        return false;
    int q = quarter_of(season_angle(c, root.jd));
    name_to(name, season_names[q]);
    *value = 90.0 * q;
    return true;
}

bool phase_event(const Context &c, const Root &root, char name[EVNAME], double *value)
{
    if (root.direction == 0)
        return false;
    int q = quarter_of(phase_angle(c, root.jd));
    name_to(name, phase_names[q]);
    *value = 90.0 * q;
    return true;
}

// The Moon's perigee and apogee: zeros of the rate of its geometric
// distance from the Earth's centre; value the distance, km.
double moon_speed(const Context &c, double ut, double *dist)
{
    ItemState moon = c.sky.state(EphemerisItem::moon, ut);
    return radial_speed(moon.position, moon.velocity, dist);
}

double moon_apsis_f(const Context &c, double ut)
{
    double dist;
    return moon_speed(c, ut, &dist);
}

bool moon_apsis_event(const Context &c, const Root &root, char name[EVNAME], double *value)
{
    if (root.direction == 0)
        return false;
    name_to(name, root.direction > 0 ? "perigee" : "apogee");
    moon_speed(c, root.jd, value);
    *value *= au;
    return true;
}

// A definition: the function, how it is sampled, and what its roots or
// extrema are called and valued (false: not an event).
struct Definition {
    const char *kind_name;     // the kind's word, for a search that stopped short
    int kind;                  // EV_... flag
    double step;               // days between samples
    double rate_bound;         // bound on |f'|, units of f per day
    double (*f)(const Context &, double ut);
    bool (*at_root)(const Context &, const Root &, char name[EVNAME], double *value);
    bool (*at_extremum)(const Context &, const Extremum &, char name[EVNAME], double *value);
};

double station_f(const Context &c, double ut)
{
    return longitude_rate(c, ut);
}

// The table. Steps are days; rate bounds are in units of the function per
// day, each above every difference of neighbouring samples over the span
// of DE200 (1960-2060):
//   conjunctions   sin of a longitude difference: Mercury's changes by at
//                  most 2.6 degrees a day
//   elongations, stations  the rates of 1 - cos E and of the longitude
//                  change fastest near a conjunction, where the Sun's
//                  deflection of light grows
//   apsides        a radial speed's rate is at most GM_sun / r^2 at
//                  perihelion (Mercury 3.1e-3 au/day^2; the Earth 3e-4;
//                  the giant planets' barycentres 1.2e-5; the Moon 3e-5)
//   seasons, phases  sin 2 lambda: 2 x 1.02 and 2 x 13.2 degrees a day
//   nodes, extremes  the Moon's latitude and declination: at most 1.2 and
//                  6.3 degrees a day
constexpr Definition conjunctions_of_planets = {"phenomena", EV_PHENOMENA, 2.0, 0.06, conjunction_f,
                                                conjunction_event, nullptr};
constexpr Definition elongations = {"phenomena", EV_PHENOMENA, 2.0, 0.3, elongation_rate,
                                    elongation_event, nullptr};
constexpr Definition stations = {"phenomena", EV_PHENOMENA, 2.0, 0.3, station_f, station_event,
                                 nullptr};
constexpr Definition inner_apsides = {"phenomena", EV_PHENOMENA, 2.0, 3.2e-3, apsis_f,
                                      apsis_event, nullptr};
constexpr Definition outer_apsides = {"phenomena", EV_PHENOMENA, 8.0, 2.0e-5, apsis_f,
                                      apsis_event, nullptr};
constexpr Definition earth_apsides = {"apsides", EV_APSIDES, 4.0, 3.2e-4, apsis_f, apsis_event,
                                      nullptr};
constexpr Definition seasons = {"seasons", EV_SEASONS, 4.0, 0.04, season_f, season_event,
                                nullptr};
constexpr Definition phases = {"phases", EV_PHASES, 1.0, 0.5, phase_f, phase_event, nullptr};
constexpr Definition moon_apsides = {"apsides", EV_APSIDES, 1.0, 5.0e-5, moon_apsis_f,
                                     moon_apsis_event, nullptr};
constexpr Definition nodes = {"nodes", EV_NODES, 1.0, 0.03, node_f, node_event, nullptr};
constexpr Definition extremes = {"extremes", EV_EXTREMES, 1.0, 0.15, declination_f, nullptr,
                                 extreme_event};

// Runs one definition over [ut0, ut1] widened by its step; a search that
// stopped short (a budget spent, a rate bound found wrong, a quantity not
// to be had) adds a row of its kind's name at ut0, not converged.
void run_definition(const Context &c, const Definition &d, double ut0, double ut1,
                    const AlmanacAdd &add)
{
    auto f = [&c, &d](double ut) { return d.f(c, ut); };
    SearchSpan span{ut0 - d.step, ut1 + d.step, d.step, d.rate_bound, SEARCH_BUDGET};
    char name[EVNAME];
    double value;
    SearchStatus status;
    if (d.at_root) {
        RootSearch found = find_roots(f, span);
        for (const Root &r : found.roots)
            if (d.at_root(c, r, name, &value))
                add(r.jd, name, value, true);
        status = found.status;
    } else {
        ExtremumSearch found = find_extrema(f, span);
        for (const Extremum &e : found.extrema)
            if (d.at_extremum(c, e, name, &value))
                add(e.jd, name, value, true);
        status = found.status;
    }
    if (status != SearchStatus::complete)
        add(ut0, d.kind_name, NAN, false);
}

// The Moon's conjunctions in right ascension with planet: sin of the
// difference of the apparent right ascensions of date, the Moon passing
// from west to east of the planet; its value the Moon's declination less
// the planet's, degrees.
void moon_conjunctions(const Context &c, const Body &planet, double ut0, double ut1,
                       const AlmanacAdd &add)
{
    constexpr double step = 0.5, rate_bound = 0.35;   // the Moon's right ascension: < 20 deg/day
    auto f = [&c, &planet](double ut) {
        return std::sin(c.sky.place(c.body, ut).ra - c.sky.place(planet, ut).ra);
    };
    RootSearch found = find_roots(f, {ut0 - step, ut1 + step, step, rate_bound, SEARCH_BUDGET});
    char name[EVNAME];
    std::snprintf(name, sizeof name, "conjunction with %.14s", planet.name);
    for (const Root &r : found.roots) {
        Place moon = c.sky.place(c.body, r.jd), other = c.sky.place(planet, r.jd);
        if (r.direction > 0 && std::cos(moon.ra - other.ra) > 0.0)
            add(r.jd, name, (moon.dec - other.dec) * DEG, true);
    }
    if (found.status != SearchStatus::complete)
        add(ut0, "conjunctions", NAN, false);
}

}  // namespace

void almanac_events(const AlmanacSky &sky, const Body &body, int kinds, double ut0, double ut1,
                    const AlmanacAdd &add)
{
    Context c{sky, body, sun_body()};
    if (body.kind == BodyKind::planet && (kinds & EV_PHENOMENA)) {
        run_definition(c, conjunctions_of_planets, ut0, ut1, add);
        if (body.planet <= 2)
            run_definition(c, elongations, ut0, ut1, add);
        run_definition(c, stations, ut0, ut1, add);
        run_definition(c, body.planet <= 4 ? inner_apsides : outer_apsides, ut0, ut1,
                                   add);
    }
    if (body.kind == BodyKind::sun && (kinds & EV_SEASONS))
        run_definition(c, seasons, ut0, ut1, add);
    if (body.kind == BodyKind::sun && (kinds & EV_APSIDES))
        run_definition(c, earth_apsides, ut0, ut1, add);
    if (body.kind == BodyKind::moon) {
        if (kinds & EV_PHASES)
            run_definition(c, phases, ut0, ut1, add);
        if (kinds & EV_APSIDES)
            run_definition(c, moon_apsides, ut0, ut1, add);
        if (kinds & EV_NODES)
            run_definition(c, nodes, ut0, ut1, add);
        if (kinds & EV_EXTREMES)
            run_definition(c, extremes, ut0, ut1, add);
        if (kinds & EV_CONJUNCTIONS)
            for (int p = 1; p <= 9; p++) {
                Result<Body> planet = planet_body(p);
                if (planet.has_value())
                    moon_conjunctions(c, planet.value(), ut0, ut1, add);
            }
    }
}

}  // namespace orvik
