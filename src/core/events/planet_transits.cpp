// Transits of Mercury and Venus across the Sun: the geocentric contacts of
// the planet's disc with the Sun's and the least separation of their
// centres, from the apparent places of date, the Sun's radius 959.63" at
// 1 au as in Espenak's catalogues of transits (NASA GSFC).
#include <cmath>
#include "constants.h"
#include "events/eclipses.h"
#include "orvik/search.h"

namespace orvik {

namespace {


// The conjunctions: maxima of the cosine of the planet's angle from the
// Sun, sampled every CONJUNCTION_STEP days (neighbouring extrema, a
// conjunction and an elongation, are three weeks apart or more), the
// cosine changing by less than CONJUNCTION_RATE a day (the planet's angle
// from the Sun by less than 3.4 degrees a day), over the window widened by
// WINDOW_MARGIN days and a step each side; a transit is looked for at each
// inferior conjunction within WINDOW_MARGIN days of the window (greatest
// transit falls minutes from the geometric conjunction). No search reaches
// more than a day and a half beyond the window.
constexpr double CONJUNCTION_STEP = 1.25;
constexpr double CONJUNCTION_RATE = 0.06;
constexpr double WINDOW_MARGIN = 0.25;
// No transit at an inferior conjunction farther than this from the Sun's
// centre, radians: the Sun's semidiameter (16.3' at most) and Venus'
// (0.5') with the geometric conjunction's distance from the apparent
// (under a minute of arc).
constexpr double NO_TRANSIT_BEYOND = 0.35 * DTR;

// Greatest transit is sought within TRANSIT_REACH days of the geometric
// conjunction, and each contact within TRANSIT_REACH days of greatest
// transit (a transit of Venus lasts at most 8 hours), sampled every
// CONTACT_STEP days; the separation changes by less than CONTACT_RATE arc
// seconds a day (the planet moves across the Sun at about 4' an hour).
constexpr double TRANSIT_REACH = 0.3;
constexpr double CONTACT_STEP = 1.0 / 24.0;
constexpr double CONTACT_RATE = 20000.0;
constexpr std::int64_t SEARCH_BUDGET = 20000;  // evaluations allowed to one search

// What the definitions are evaluated with: the sky, the planet and the Sun.
struct Context {
    const AlmanacSky &sky;
    const Body &planet;
    const Body sun;
};

// The planet and the Sun at an instant: the separation of their apparent
// centres and the sum and difference of their semidiameters, arc seconds.
struct Discs {
    double separation;
    double outer, inner;
};

// The discs at the UT ut from the apparent places of date: the Sun's
// semidiameter 959.63" at 1 au, the planet's half its apparent diameter.
Discs discs_at(const Context &c, double ut)
{
    Place planet = c.sky.place(c.planet, ut), sun = c.sky.place(c.sun, ut);
    double p[3], s[3];
    unit_vector(planet.ra, planet.dec, p);
    unit_vector(sun.ra, sun.dec, s);
    Discs d;
    d.separation = RTS * vector_angle(p, s);
    double sun_radius = SUN_SEMIDIAMETER_AU / sun.distance;
    double planet_radius = 0.5 * planet.diameter;
    d.outer = sun_radius + planet_radius;
    d.inner = sun_radius - planet_radius;
    return d;
}

// The contacts: the separation less the sum of the radii (I, IV) or their
// difference (II, III); negative between the two contacts.
double contact_f(const Context &c, bool inner, double ut)
{
    Discs d = discs_at(c, ut);
    return d.separation - (inner ? d.inner : d.outer);
}

// The geometric conjunction: the cosine of the angle at the Earth's centre
// between the planet and the Sun, from the file's positions (no light
// time, no aberration); *inferior is set when the planet is the nearer.
double conjunction_cos(const Context &c, double ut, bool *inferior)
{
    ItemState sun = c.sky.state(EphemerisItem::sun, ut);
    ItemState planet = c.sky.state(static_cast<EphemerisItem>(c.planet.planet), ut);
    double earth[3], moon[3], p[3], s[3];
    earth_centre(c.sky, ut, earth, moon);
    for (int i = 0; i < 3; i++) {
        p[i] = planet.position[i] - earth[i];
        s[i] = sun.position[i] - earth[i];
    }
    double ps = 0.0, pp = 0.0, ss = 0.0;
    for (int i = 0; i < 3; i++) {
        ps += p[i] * s[i];
        pp += p[i] * p[i];
        ss += s[i] * s[i];
    }
    *inferior = pp < ss;
    return ps / std::sqrt(pp * ss);
}

// The two instants, before and after greatest, at which the contact
// function passes through zero; false when either search stops short or
// finds no crossing.
bool contacts_of(const Context &c, bool inner, double greatest, double *begins, double *ends)
{
    return contacts_around([&c, inner](double ut) { return contact_f(c, inner, ut); }, greatest,
                           TRANSIT_REACH, CONTACT_STEP, CONTACT_RATE, SEARCH_BUDGET, begins,
                           ends);
}

// The transit at the inferior conjunction near conjunction, if any and if
// its greatest transit falls in [ut0, ut1): its rows handed to add. False
// when a search stopped short.
bool transit_near(const Context &c, double conjunction, double ut0, double ut1,
                  const EclipseAdd &add)
{
    std::int64_t evaluations = 0;
    Extremum least = minimum_between([&c](double ut) { return discs_at(c, ut).separation; },
                                     conjunction - TRANSIT_REACH, conjunction + TRANSIT_REACH,
                                     &evaluations);
    double greatest = least.jd;
    if (std::isnan(least.value))
        return false;
    if (greatest < ut0 || greatest >= ut1)
        return true;
    Discs at_greatest = discs_at(c, greatest);
    if (!(at_greatest.separation < at_greatest.outer))
        return true;
    bool inner = at_greatest.separation < at_greatest.inner;    // contacts II and III occur
    double first, fourth, second = NAN, third = NAN;
    if (!contacts_of(c, false, greatest, &first, &fourth)
        || (inner && !contacts_of(c, true, greatest, &second, &third)))
        return false;
    auto row = [&c](double ut, const char *name) {
        return EclipseRow{ut, name, discs_at(c, ut).separation, NAN, no_facts()};
    };
    add(row(first, "transit contact I"), true);
    if (inner)
        add(row(second, "transit contact II"), true);
    add({greatest, "greatest transit", least.value, NAN, no_facts()}, true);
    if (inner)
        add(row(third, "transit contact III"), true);
    add(row(fourth, "transit contact IV"), true);
    return true;
}

}  // namespace

void planet_transits(const EclipseSky &sky, const Body &planet, double ut0, double ut1,
                     const EclipseAdd &add)
{
    if (planet.kind != BodyKind::planet || (planet.planet != 1 && planet.planet != 2))
        return;
    Context c{sky.sky, planet, sun_body()};
    ExtremumSearch conjunctions = find_extrema(
        [&c](double ut) {
            bool inferior;
            return conjunction_cos(c, ut, &inferior);
        },
        {ut0 - WINDOW_MARGIN - CONJUNCTION_STEP, ut1 + WINDOW_MARGIN + CONJUNCTION_STEP,
         CONJUNCTION_STEP, CONJUNCTION_RATE, SEARCH_BUDGET});
    bool complete = conjunctions.status == SearchStatus::complete;
    for (const Extremum &e : conjunctions.extrema) {
        bool inferior;
        conjunction_cos(c, e.jd, &inferior);
        if (e.maximum && inferior && e.jd >= ut0 - WINDOW_MARGIN && e.jd < ut1 + WINDOW_MARGIN
            && std::acos(std::fmin(1.0, e.value)) < NO_TRANSIT_BEYOND)
            complete = transit_near(c, e.jd, ut0, ut1, add) && complete;
    }
    if (!complete)
        add({ut0, "transits", NAN, NAN, no_facts()}, false);
}

}  // namespace orvik
