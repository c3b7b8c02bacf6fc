// Eclipses of the Moon: its passage through the Earth's penumbra and umbra,
// from the geocentric apparent places of the Sun and the Moon, with the
// shadows' radii by Danjon's rule, as NASA's Five Millennium Canon of Lunar
// Eclipses (Espenak and Meeus, NASA/TP-2009-214172) defines them.
#include <cmath>
#include <cstdio>
#include "constants.h"
#include "events/eclipses.h"
#include "orvik/search.h"

namespace orvik {

namespace {

// Danjon's factor of the Moon's parallax in the shadows' radii: 0.99834 for
// the Earth's flattening times (1 + 1/85) for the atmosphere's enlargement.
constexpr double DANJON_FACTOR = 1.01;

// The full moons: maxima of the cosine of the angle between the Moon and
// the antisolar direction, sampled every OPPOSITION_STEP days, the cosine
// changing by less than OPPOSITION_RATE a day (the Moon's elongation grows
// by at most 15 degrees, 0.27 radians, a day), over the window widened by
// WINDOW_MARGIN days and a step on each side; an eclipse is looked for at
// each full moon within WINDOW_MARGIN days of the window (greatest eclipse
// falls minutes from the geometric opposition). No search reaches more
// than a day and a half beyond the window.
constexpr double OPPOSITION_STEP = 1.25;
constexpr double OPPOSITION_RATE = 0.3;
constexpr double WINDOW_MARGIN = 0.25;
// No eclipse at a full moon farther than this from the antisolar point,
// radians: the penumbra's radius and the Moon's semidiameter at perigee
// add up to 1.59 degrees, and the geometric opposition differs from the
// apparent by less than a minute of arc.
constexpr double NO_ECLIPSE_BEYOND = 1.75 * DTR;

// Greatest eclipse is sought within ECLIPSE_REACH days of the opposition,
// and each contact within ECLIPSE_REACH days of greatest eclipse (P1 to P4
// lasts at most 6.3 hours), sampled every CONTACT_STEP days; the distance
// from the axis less a radius changes by less than CONTACT_RATE radians a
// day.
constexpr double ECLIPSE_REACH = 0.25;
constexpr double CONTACT_STEP = 1.0 / 24.0;
constexpr double CONTACT_RATE = 0.3;
constexpr std::int64_t SEARCH_BUDGET = 20000;  // evaluations allowed to one search

// The Moon in the shadow at an instant.
//   distance    angle between the Moon's centre and the shadow's axis,
//               radians
//   north       true when the Moon's centre is north of the axis
//   parallax    the Moon's equatorial horizontal parallax, radians
//   semidiameter  the Moon's, radians
//   penumbra, umbra  the shadows' angular radii at the Moon, radians
struct MoonInShadow {
    double distance;
    bool north;
    double parallax;
    double semidiameter;
    double penumbra, umbra;
};

// What the definitions are evaluated with: the sky, the Moon and the Sun.
struct Context {
    const EclipseSky &eclipse;
    const Body moon, sun;
};

// The shadow at the UT ut from the apparent places of date: the axis points
// to the antisolar point; the radii by Danjon's rule, umbra
// 1.01 pi_moon + pi_sun - s_sun and penumbra 1.01 pi_moon + pi_sun + s_sun.
MoonInShadow moon_in_shadow(const Context &c, double ut)
{
    Place moon = c.eclipse.sky.place(c.moon, ut), sun = c.eclipse.sky.place(c.sun, ut);
    double m[3], axis[3];
    unit_vector(moon.ra, moon.dec, m);
    unit_vector(sun.ra, sun.dec, axis);
    for (double &a : axis)
        a = -a;
    double cosd = m[0] * axis[0] + m[1] * axis[1] + m[2] * axis[2];
    MoonInShadow s;
    s.distance = vector_angle(m, axis);
    s.north = m[2] - cosd * axis[2] > 0.0;    // the Moon's northward offset across the axis
    s.parallax = moon.horizontal_parallax;
    s.semidiameter = moon.semidiameter;
    double sun_parallax = std::asin(radearth / (au * sun.distance));
    double sun_semidiameter = SUN_SEMIDIAMETER_AU * STR / sun.distance;
    s.penumbra = DANJON_FACTOR * s.parallax + sun_parallax + sun_semidiameter;
    s.umbra = DANJON_FACTOR * s.parallax + sun_parallax - sun_semidiameter;
    return s;
}

// The contacts: the Moon's centre at a shadow's radius plus (P1, P4; U1, U4)
// or less (U2, U3) its semidiameter; negative between the two contacts.
enum class Contact { penumbral, partial, total };

double contact_f(const Context &c, Contact which, double ut)
{
    MoonInShadow s = moon_in_shadow(c, ut);
    double reach = which == Contact::penumbral ? s.penumbra + s.semidiameter
                   : which == Contact::partial ? s.umbra + s.semidiameter
                                               : s.umbra - s.semidiameter;
    return s.distance - reach;
}

// The geometric opposition: the cosine of the angle at the Earth's centre
// between the Moon and the antisolar direction, from the file's geometric
// positions (no light time, no aberration).
double opposition_cos(const Context &c, double ut)
{
    const AlmanacSky &sky = c.eclipse.sky;
    ItemState sun = sky.state(EphemerisItem::sun, ut);
    double earth[3], moon[3], anti[3];     // anti: the Earth from the Sun
    earth_centre(sky, ut, earth, moon);
    for (int i = 0; i < 3; i++)
        anti[i] = earth[i] - sun.position[i];
    double dot = 0.0, aa = 0.0, mm = 0.0;
    for (int i = 0; i < 3; i++) {
        dot += anti[i] * moon[i];
        aa += anti[i] * anti[i];
        mm += moon[i] * moon[i];
    }
    return dot / std::sqrt(aa * mm);
}

// The two instants, before and after greatest eclipse at greatest, at which
// the contact function of which passes through zero; false when either
// search stops short or finds no crossing.
bool contacts_of(const Context &c, Contact which, double greatest, double *begins, double *ends)
{
    return contacts_around([&c, which](double ut) { return contact_f(c, which, ut); }, greatest,
                           ECLIPSE_REACH, CONTACT_STEP, CONTACT_RATE, SEARCH_BUDGET, begins,
                           ends);
}

// One row of the eclipse at ut: the Moon's refracted topocentric altitude
// and azimuth at the site (NaN without one).
EclipseRow row_at(const Context &c, double ut, const char *name, const EventFacts &facts)
{
    EclipseRow row{ut, name, NAN, NAN, facts};
    if (c.eclipse.at_site) {
        Place p = c.eclipse.at_site(c.moon, ut);
        row.value = p.topocentric.altitude;
        row.azimuth = p.topocentric.azimuth;
    }
    return row;
}

// The eclipse at the full moon near opposition, if any and if its greatest
// eclipse falls in [ut0, ut1): its rows handed to add. False when a search
// stopped short.
bool eclipse_near(const Context &c, double opposition, double ut0, double ut1,
                  const EclipseAdd &add)
{
    std::int64_t evaluations = 0;
    Extremum least = minimum_between([&c](double ut) { return moon_in_shadow(c, ut).distance; },
                                     opposition - ECLIPSE_REACH, opposition + ECLIPSE_REACH,
                                     &evaluations);
    double greatest = least.jd;
    if (std::isnan(least.value))
        return false;
    if (greatest < ut0 || greatest >= ut1)
        return true;
    // The fractions of the Moon's diameter within each shadow: above 0 the
    // Moon's edge is inside it, above 1 the whole Moon.
    MoonInShadow s = moon_in_shadow(c, greatest);
    double penumbral_magnitude =
        (s.penumbra + s.semidiameter - s.distance) / (2.0 * s.semidiameter);
    double umbral_magnitude = (s.umbra + s.semidiameter - s.distance) / (2.0 * s.semidiameter);
    if (!(penumbral_magnitude > 0.0))
        return true;
    bool partial = umbral_magnitude > 0.0, total = umbral_magnitude > 1.0;

    double p1, p4, u1 = NAN, u4 = NAN, u2 = NAN, u3 = NAN;
    if (!contacts_of(c, Contact::penumbral, greatest, &p1, &p4)
        || (partial && !contacts_of(c, Contact::partial, greatest, &u1, &u4))
        || (total && !contacts_of(c, Contact::total, greatest, &u2, &u3)))
        return false;

    EventFacts facts = no_facts();
    std::snprintf(facts.eclipse, sizeof facts.eclipse, "%s",
                  total ? "total" : partial ? "partial" : "penumbral");
    EventFacts at_greatest = facts;
    // The distance of the Moon's centre from the axis in Earth equatorial
    // radii: its linear distance r sin D over the Earth's radius r sin pi.
    at_greatest.gamma = (s.north ? 1.0 : -1.0) * std::sin(s.distance) / std::sin(s.parallax);
    at_greatest.penumbral_magnitude = penumbral_magnitude;
    at_greatest.umbral_magnitude = umbral_magnitude;
    auto lasting = [&facts](double from, double to) {
        EventFacts f = facts;
        f.duration_min = (to - from) * MINDAY;
        return f;
    };

    add(row_at(c, p1, "penumbral eclipse begins", lasting(p1, p4)), true);
    if (partial)
        add(row_at(c, u1, "partial eclipse begins", lasting(u1, u4)), true);
    if (total)
        add(row_at(c, u2, "total eclipse begins", lasting(u2, u3)), true);
    add(row_at(c, greatest, "greatest eclipse", at_greatest), true);
    if (total)
        add(row_at(c, u3, "total eclipse ends", facts), true);
    if (partial)
        add(row_at(c, u4, "partial eclipse ends", facts), true);
    add(row_at(c, p4, "penumbral eclipse ends", facts), true);
    return true;
}

}  // namespace

void lunar_eclipses(const EclipseSky &sky, double ut0, double ut1, const EclipseAdd &add)
{
    Context c{sky, moon_body(), sun_body()};
    ExtremumSearch full_moons = find_extrema(
        [&c](double ut) { return opposition_cos(c, ut); },
        {ut0 - WINDOW_MARGIN - OPPOSITION_STEP, ut1 + WINDOW_MARGIN + OPPOSITION_STEP,
         OPPOSITION_STEP, OPPOSITION_RATE, SEARCH_BUDGET});
    bool complete = full_moons.status == SearchStatus::complete;
    for (const Extremum &e : full_moons.extrema)
        if (e.maximum && e.jd >= ut0 - WINDOW_MARGIN && e.jd < ut1 + WINDOW_MARGIN
            && std::acos(std::fmin(1.0, e.value)) < NO_ECLIPSE_BEYOND)
            complete = eclipse_near(c, e.jd, ut0, ut1, add) && complete;
    if (!complete)
        add({ut0, "eclipses", NAN, NAN, no_facts()}, false);
}

}  // namespace orvik
