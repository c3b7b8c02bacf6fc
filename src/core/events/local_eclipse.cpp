// The local circumstances of an eclipse of the Sun at the site: the
// contacts of the Moon's limb with the Sun's and the maximum, as seen from
// there, from the topocentric airless places of the two bodies, each found
// by the one search of orvik/search.h.
//
// A contact is a tangency of the two discs: the angle between the centres
// equals the sum of the semidiameters (the first and last contacts, C1 and
// C4) or their difference (C2 and C3, the Moon's disc wholly inside the
// Sun's or over it). Seen from a point of the penumbral or umbral cone the
// discs touch, so these are the contacts of the Besselian formulation of
// the Explanatory Supplement, ch. 8 (Seidelmann 1992), the site carried
// by compute_place with its height and the Earth's figure. The Moon is a
// sphere (the mean lunar limb) of radius k Earth equatorial radii, the
// Sun one of semidiameter 959.63" at 1 au.
#include <cmath>
#include <cstdio>
#include "constants.h"
#include "events/eclipses.h"
#include "orvik/search.h"

namespace orvik {

namespace {

constexpr double REACH = 4.0 / 24.0;     // days searched on each side of greatest eclipse
constexpr double STEP = 0.5 / 24.0;      // days between samples of the outer contacts' function
// Bound on the rate of the angle between the centres, radians/day: the
// Moon's geocentric motion from the Sun, at most 0.69"/s, and its
// parallax's turning with the Earth, at most 0.27"/s, with a margin.
constexpr double RATE_BOUND = 0.5;
constexpr std::int64_t SEARCH_BUDGET = 2000;   // evaluations allowed to one search

// The Sun and the Moon seen from the site at one instant.
//   sun, moon        the topocentric place of each (the run's models)
//   separation       the angle between the airless directions of the
//                    centres, radians
//   sun_radius       the Sun's semidiameter seen from the site, radians
//   outer_radius, inner_radius
//                    the Moon's, of radius MOON_RADIUS_PENUMBRA and
//                    MOON_RADIUS_UMBRA, radians
//   axis_distance    the site's distance from the line through the
//                    centres, the shadow's axis, Earth equatorial radii
struct Seen {
    Place sun, moon;
    double separation;
    double sun_radius;
    double outer_radius, inner_radius;
    double axis_distance;
};

// The unit vector of right ascension ra and declination dec, radians.
void unit_vector(double ra, double dec, double u[3])
{
    u[0] = std::cos(dec) * std::cos(ra);
    u[1] = std::cos(dec) * std::sin(ra);
    u[2] = std::sin(dec);
}

// The topocentric airless direction of a place: its refracted one with
// the refraction's change taken off.
void airless_direction(const Topocentric &top, double u[3])
{
    unit_vector(top.ra - top.refraction_change.dra, top.dec - top.refraction_change.ddec, u);
}

// The distance (Earth equatorial radii) from the site to the body of
// geocentric apparent direction ra, dec at distance (Earth equatorial
// radii); the site at its geocentric latitude and distance under the local
// sidereal time of top, on the same equator of date.
double distance_from_site(const Site &site, const Topocentric &top, double ra, double dec,
                          double distance)
{
    double body[3], rho_cos = site.distance * std::cos(site.geocentric_latitude * DTR);
    unit_vector(ra, dec, body);
    double at[3] = {rho_cos * std::cos(top.sidereal_time), rho_cos * std::sin(top.sidereal_time),
                    site.distance * std::sin(site.geocentric_latitude * DTR)};
    double sum = 0.0;
    for (int i = 0; i < 3; i++) {
        double d = distance * body[i] - at[i];
        sum += d * d;
    }
    return std::sqrt(sum);
}

// The Sun and the Moon seen from the site of sky at the UT Julian date ut.
Seen seen_at(const EclipseSky &sky, double ut)
{
    Seen s;
    s.sun = sky.at_site(sun_body(), ut);
    s.moon = sky.at_site(moon_body(), ut);
    double u_sun[3], u_moon[3];
    airless_direction(s.sun.topocentric, u_sun);
    airless_direction(s.moon.topocentric, u_moon);
    double cross[3] = {u_sun[1] * u_moon[2] - u_sun[2] * u_moon[1],
                       u_sun[2] * u_moon[0] - u_sun[0] * u_moon[2],
                       u_sun[0] * u_moon[1] - u_sun[1] * u_moon[0]};
    double sine = std::sqrt(cross[0] * cross[0] + cross[1] * cross[1] + cross[2] * cross[2]);
    double cosine = u_sun[0] * u_moon[0] + u_sun[1] * u_moon[1] + u_sun[2] * u_moon[2];
    s.separation = std::atan2(sine, cosine);

    const double radii_per_au = au / radearth;
    double d_sun = distance_from_site(*sky.site, s.sun.topocentric, s.sun.ra, s.sun.dec,
                                      s.sun.distance * radii_per_au);
    double d_moon = distance_from_site(*sky.site, s.moon.topocentric, s.moon.ra, s.moon.dec,
                                       1.0 / std::sin(s.moon.horizontal_parallax));
    s.sun_radius = std::asin(std::sin(SUN_SEMIDIAMETER_AU * STR) * radii_per_au / d_sun);
    s.outer_radius = std::asin(MOON_RADIUS_PENUMBRA / d_moon);
    s.inner_radius = std::asin(MOON_RADIUS_UMBRA / d_moon);

    // |M x S| / |S - M| of the centres' vectors M and S from the site.
    double gap = 0.0;
    for (int i = 0; i < 3; i++) {
        double d = d_sun * u_sun[i] - d_moon * u_moon[i];
        gap += d * d;
    }
    s.axis_distance = d_sun * d_moon * sine / std::sqrt(gap);
    return s;
}

// C1 and C4: zeros of the angle between the centres less the sum of the
// semidiameters, falling at C1, rising at C4.
double outer_f(const EclipseSky &sky, double ut)
{
    Seen s = seen_at(sky, ut);
    return s.separation - (s.sun_radius + s.outer_radius);
}

// C2 and C3: zeros of the angle less the difference of the semidiameters.
double inner_f(const EclipseSky &sky, double ut)
{
    Seen s = seen_at(sky, ut);
    return s.separation - std::fabs(s.inner_radius - s.sun_radius);
}

// The discs of the magnitude and obscuration: those of the Besselian
// formulation, whose magnitude is (L1 - D) / (L1 + L2) of the radii L1, L2
// of the penumbra and the umbra at the site and its distance D from the
// axis. Seen from the site these are the Sun's disc widened and the
// Moon's narrowed by half the difference of the Moon's semidiameters of
// MOON_RADIUS_PENUMBRA and MOON_RADIUS_UMBRA, so that the magnitude is 1 on
// the umbra's edge and the ratio of the diameters on the antumbra's, as the
// type seen there.
//   sun, moon   the discs' radii, radians
struct Discs {
    double sun, moon;
};

Discs besselian_discs(const Seen &s)
{
    const double half = 0.5 * (s.outer_radius - s.inner_radius);
    return Discs{s.sun_radius + half, s.outer_radius - half};
}

// The magnitude: the fraction of the Sun's diameter covered by the Moon.
double magnitude_of(const Seen &s)
{
    const Discs d = besselian_discs(s);
    return (d.sun + d.moon - s.separation) / (2.0 * d.sun);
}

// The obscuration: the fraction of the Sun's disc covered, the lens common
// to the discs of radii r (the Sun) and R (the Moon) whose centres are d
// apart, over pi r^2.
double obscuration_of(const Seen &s)
{
    const Discs discs = besselian_discs(s);
    const double r = discs.sun, R = discs.moon, d = s.separation;
    if (d >= r + R)
        return 0.0;
    if (d <= std::fabs(R - r))
        return R >= r ? 1.0 : (R * R) / (r * r);
    double a_sun = std::acos((d * d + r * r - R * R) / (2.0 * d * r));
    double a_moon = std::acos((d * d + R * R - r * r) / (2.0 * d * R));
    double kite = 0.5 * std::sqrt((-d + r + R) * (d + r - R) * (d - r + R) * (d + r + R));
    return (r * r * a_sun + R * R * a_moon - kite) / (PI * r * r);
}

// The refracted altitude of the Sun's upper limb at ut, degrees.
double upper_limb(const EclipseSky &sky, double ut)
{
    Seen s = seen_at(sky, ut);
    return s.sun.topocentric.altitude + s.sun_radius * RTD;
}

// Whether the Sun's upper limb stands above the refracted horizon at some
// instant of [c1, c4], shorter than half a day: at an end, or at the one
// culmination the interval can hold.
bool seen_between(const EclipseSky &sky, double c1, double c4, std::int64_t *evaluations)
{
    if (upper_limb(sky, c1) > 0.0 || upper_limb(sky, c4) > 0.0)
        return true;
    auto depth = [&sky](double ut) { return -upper_limb(sky, ut); };
    return minimum_between(depth, c1, c4, evaluations).value < 0.0;
}

// The row of a contact or the maximum at ut, of what is seen then: the
// Sun's refracted altitude and azimuth at the site, the type seen there.
EclipseRow row_of(const Seen &s, double ut, const char *name, const char *type)
{
    EclipseRow row{ut, name, s.sun.topocentric.altitude, s.sun.topocentric.azimuth, no_facts()};
    std::snprintf(row.facts.eclipse, sizeof row.facts.eclipse, "%s", type);
    return row;
}

EclipseRow row_at(const EclipseSky &sky, double ut, const char *name, const char *type)
{
    return row_of(seen_at(sky, ut), ut, name, type);
}

}  // namespace

// local_circumstances: C1 and C4 are the zeros of outer_f within REACH of
// greatest eclipse; the maximum is the least distance of the site from the
// shadow's axis between them (the Besselian maximum, where the magnitude
// and obscuration are given); C2 and C3, when the site enters the umbra or
// the antumbra, the zeros of inner_f on each side of the maximum. The rows
// of every contact that occurs are given, each with the Sun's altitude
// (negative below the horizon), when some instant from C1 to C4 has the
// Sun's upper limb above the refracted horizon.
void local_circumstances(const EclipseSky &sky, double greatest_ut, const EclipseAdd &add)
{
    if (sky.site == nullptr || !sky.at_site)
        return;
    const EclipseRow stopped{greatest_ut, "eclipses", NAN, NAN, no_facts()};
    auto outer = [&sky](double ut) { return outer_f(sky, ut); };
    RootSearch outer_roots = find_roots(
        outer, {greatest_ut - REACH, greatest_ut + REACH, STEP, RATE_BOUND, SEARCH_BUDGET});
    if (outer_roots.status != SearchStatus::complete) {
        add(stopped, false);
        return;
    }
    double c1 = NAN, c4 = NAN;
    for (const Root &r : outer_roots.roots) {
        if (r.direction < 0)
            c1 = r.jd;
        else if (r.direction > 0 && std::isfinite(c1))
            c4 = r.jd;
    }
    std::int64_t evaluations = 0;
    if (!std::isfinite(c4) || !seen_between(sky, c1, c4, &evaluations))
        return;

    auto axis = [&sky](double ut) { return seen_at(sky, ut).axis_distance; };
    double greatest = minimum_between(axis, c1, c4, &evaluations).jd;
    Seen at_max = seen_at(sky, greatest);

    const bool central = at_max.separation < std::fabs(at_max.inner_radius - at_max.sun_radius);
    const bool total = central && at_max.inner_radius > at_max.sun_radius;
    const char *type = !central ? "partial" : total ? "total" : "annular";
    double c2 = NAN, c3 = NAN;
    if (central) {
        auto inner = [&sky](double ut) { return inner_f(sky, ut); };
        FirstRoot begins = first_root(inner, {c1, greatest, greatest - c1, INFINITY, SEARCH_BUDGET});
        FirstRoot ends = first_root(inner, {greatest, c4, c4 - greatest, INFINITY, SEARCH_BUDGET});
        if (!begins.root || !ends.root) {
            add(stopped, false);
            return;
        }
        c2 = begins.root->jd;
        c3 = ends.root->jd;
    }

    add(row_at(sky, c1, "partial eclipse begins", type), true);
    if (std::isfinite(c2))
        add(row_at(sky, c2, total ? "total eclipse begins" : "annular eclipse begins", type),
            true);
    EclipseRow maximum = row_of(at_max, greatest, "maximum eclipse", type);
    maximum.facts.magnitude = magnitude_of(at_max);
    maximum.facts.obscuration = obscuration_of(at_max);
    add(maximum, true);
    if (std::isfinite(c3))
        add(row_at(sky, c3, total ? "total eclipse ends" : "annular eclipse ends", type), true);
    add(row_at(sky, c4, "partial eclipse ends", type), true);
}

}  // namespace orvik
