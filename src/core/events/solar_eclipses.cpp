// Eclipses of the Sun: their global circumstances. Each new moon near a
// node is a candidate, found on the file's raw states; its greatest
// eclipse is the least distance of the shadow axis from the Earth's
// centre on the apparent places, and the facts come from the Besselian
// elements there on the Earth's ellipsoid.
#include <cmath>
#include <cstdio>
#include "constants.h"
#include "events/eclipses.h"
#include "events/shadow.h"
#include "orvik/search.h"

namespace orvik {

namespace {

constexpr double DEG = 180.0 / PI;              // degrees per radian
constexpr double EARTH_KM = aearth / 1000.0;    // the ellipsoid's equatorial radius, km
constexpr double POLAR_AXIS = 1.0 - 1.0 / EARTH_INVFLAT;   // polar radius, equatorial radii
constexpr std::int64_t SEARCH_BUDGET = 20000;   // evaluations allowed to one search

// New moons: the maxima of the cosine of the geometric Sun-Moon angle, sampled
// each day (new moons are a month apart; the cosine changes by at most
// 0.23 a day). A new moon within CANDIDATE_REACH Earth radii of the axis
// (the penumbra's 0.57 on the fundamental plane beyond the Earth, with room
// for aberration and light time) is a candidate.
constexpr double NEW_MOON_STEP = 1.0, NEW_MOON_RATE = 0.3;
constexpr double CANDIDATE_REACH = 1.7;
// Greatest eclipse lies within GREATEST_REACH days of the least geometric
// angle; a span is searched a day beyond each end.
constexpr double GREATEST_REACH = 0.1, SPAN_MARGIN = 1.0;
// The shadow axis crosses the Earth for at most 4 hours, and the umbra
// passes a point in at most 13 minutes: the spans searched for the ends of
// the central line and of the central phase at greatest eclipse, their
// steps and the bounds of the functions' rates (the axis moves at most 14
// Earth radii a day across the plane).
constexpr double CENTRAL_LINE_REACH = 0.15, CENTRAL_LINE_STEP = 0.01, CENTRAL_LINE_RATE = 40.0;
constexpr double CENTRAL_PHASE_REACH = 0.006, CENTRAL_PHASE_STEP = 0.003, CENTRAL_PHASE_RATE = 20.0;
// The type of an eclipse whose umbra is this small at greatest eclipse
// (Earth radii) may change along the path, where the surface lies up to
// one Earth radius farther from the Moon (tan f2 is 0.0046).
constexpr double HYBRID_CANDIDATE = 0.01;
constexpr double RATE_STEP = 1.0 / 1440.0;      // days: half the interval of a numerical rate

double dot(const double a[3], const double b[3])
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

double norm(const double a[3])
{
    return std::sqrt(dot(a, a));
}

// The geocentric position of the Moon and of the Sun (au) from the file's
// raw states at UT ut.
void geocentric_states(const AlmanacSky &sky, double ut, double moon[3], double sun[3])
{
    ItemState s = sky.state(EphemerisItem::sun, ut);
    double earth[3];
    earth_centre(sky, ut, earth, moon);
    for (int i = 0; i < 3; i++)
        sun[i] = s.position[i] - earth[i];
}

// The cosine of the geometric angle between the Sun and the Moon.
double sun_moon_cosine(const AlmanacSky &sky, double ut)
{
    double moon[3], sun[3];
    geocentric_states(sky, ut, moon, sun);
    return dot(moon, sun) / (norm(moon) * norm(sun));
}

// The distance of the geometric line through the Sun and the Moon from
// the Earth's centre, Earth radii.
double geometric_axis_distance(const AlmanacSky &sky, double ut)
{
    double moon[3], sun[3], g[3];
    geocentric_states(sky, ut, moon, sun);
    for (int i = 0; i < 3; i++)
        g[i] = sun[i] - moon[i];
    double along = dot(moon, g) / dot(g, g), off[3];
    for (int i = 0; i < 3; i++)
        off[i] = moon[i] - along * g[i];
    return norm(off) * au / EARTH_KM;
}

// The Moon's centre as an equatorial vector (Earth radii) from the
// elements.
void moon_vector(const Shadow &s, double m[3])
{
    double east[3] = {-std::sin(s.ra), std::cos(s.ra), 0.0};
    double north[3] = {-std::sin(s.dec) * std::cos(s.ra), -std::sin(s.dec) * std::sin(s.ra),
                       std::cos(s.dec)};
    for (int i = 0; i < 3; i++)
        m[i] = s.x * east[i] + s.y * north[i] + s.z * s.axis[i];
}

// The shadow axis against the ellipsoid (the axes of the sphere it is made
// of scaled by 1, 1 and POLAR_AXIS): the quadratic of the points M + s g,
// a s^2 + 2 b s + c = 0, and its discriminant, positive where the axis
// meets the Earth.
struct AxisQuadratic {
    double m[3];
    double a, b, c, discriminant;
};

AxisQuadratic axis_quadratic(const Shadow &s)
{
    AxisQuadratic q;
    moon_vector(s, q.m);
    double ms[3] = {q.m[0], q.m[1], q.m[2] / POLAR_AXIS};
    double gs[3] = {s.axis[0], s.axis[1], s.axis[2] / POLAR_AXIS};
    q.a = dot(gs, gs);
    q.b = dot(ms, gs);
    q.c = dot(ms, ms) - 1.0;
    q.discriminant = q.b * q.b - q.a * q.c;
    return q;
}

// The point of the axis on the Earth's sunward side (central: the
// discriminant of q is not negative).
void axis_on_earth(const Shadow &s, const AxisQuadratic &q, double p[3])
{
    double along = (-q.b + std::sqrt(q.discriminant)) / q.a;
    for (int i = 0; i < 3; i++)
        p[i] = q.m[i] + along * s.axis[i];
}

// The point of greatest eclipse of an eclipse whose axis misses the Earth:
// the point of the limb (as the fundamental plane sees it) whose vertical
// points along the axis' foot on the plane, seeing the Sun on its horizon
// on the axis' side. On the ellipsoid x' A^-2 x = 1 (A = diag(1, 1,
// POLAR_AXIS)) the point of normal n is A^2 n / |A n|. Returned in p
// (equatorial, Earth radii).
void limb_toward_axis(const Shadow &s, const AxisQuadratic &q, double p[3])
{
    double foot[3];
    double along = dot(q.m, s.axis);
    for (int i = 0; i < 3; i++)
        foot[i] = q.m[i] - along * s.axis[i];
    double toward = norm(foot);
    double scaled[3] = {foot[0] / toward, foot[1] / toward, foot[2] / toward * POLAR_AXIS};
    double length = norm(scaled);
    p[0] = scaled[0] / length;
    p[1] = scaled[1] / length;
    p[2] = scaled[2] * POLAR_AXIS / length;
}

// The least distance of the axis from the Earth's limb, Earth radii. The
// ellipsoid's outline on the fundamental plane is the ellipse xi = cos t,
// eta = rho1 sin t, rho1 = sqrt(sin^2 d + (1 - f)^2 cos^2 d); the nearest
// point lies within the flattening (radians of t) of the outline's point in
// the axis' direction. *evaluations counts the trials.
double limb_miss(const Shadow &s, std::int64_t *evaluations)
{
    double rho1 = std::hypot(std::sin(s.dec), POLAR_AXIS * std::cos(s.dec));
    auto squared_miss = [&s, rho1](double t) {
        double dx = s.x - std::cos(t), dy = s.y - rho1 * std::sin(t);
        return dx * dx + dy * dy;
    };
    double toward = std::atan2(s.y / rho1, s.x), reach = 3.0 / EARTH_INVFLAT;
    return std::sqrt(
        minimum_between(squared_miss, toward - reach, toward + reach, evaluations).value);
}

// The unit normal of the ellipsoid at its point p (equatorial).
void surface_normal(const double p[3], double n[3])
{
    double v[3] = {p[0], p[1], p[2] / (POLAR_AXIS * POLAR_AXIS)};
    double vn = norm(v);
    for (int i = 0; i < 3; i++)
        n[i] = v[i] / vn;
}

// The equatorial vector of the Earth-fixed point fixed (its position at
// sidereal time 0) at sidereal time gast.
void turned(const double fixed[3], double gast, double out[3])
{
    double c = std::cos(gast), s = std::sin(gast);
    out[0] = c * fixed[0] - s * fixed[1];
    out[1] = s * fixed[0] + c * fixed[1];
    out[2] = fixed[2];
}

// The point of the Earth fixed relative to the shadow at UT ut: its
// coordinates (xi, eta, zeta) on the fundamental frame, and the elements.
Shadow point_on_plane(const AlmanacSky &sky, const double fixed[3], double ut, double xyz[3])
{
    Shadow s = shadow_of(sky, ut);
    double p[3];
    turned(fixed, s.gast, p);
    to_fundamental(s, p, xyz);
    return s;
}

// The distance of the fixed point from the edge of the umbra at UT ut,
// Earth radii, negative inside.
double umbra_edge(const AlmanacSky &sky, const double fixed[3], double ut)
{
    double xyz[3];
    Shadow s = point_on_plane(sky, fixed, ut, xyz);
    return std::hypot(s.x - xyz[0], s.y - xyz[1]) - std::fabs(shadow_radius(s, xyz[2], true));
}

// The width (km) of the path of the umbra of radius umbra (Earth radii)
// across the surface at the point fixed, whose normal is normal
// (equatorial), at greatest eclipse ut: the band the shadow sweeps on the
// plane, 2 |L2| across the shadow's motion relative to the point, carried
// along the axis onto the surface's tangent plane.
double path_width(const AlmanacSky &sky, const double fixed[3], const double normal[3],
                  double ut, double umbra)
{
    double before[3], after[3], n[3];
    Shadow s0 = point_on_plane(sky, fixed, ut - RATE_STEP, before);
    Shadow s1 = point_on_plane(sky, fixed, ut + RATE_STEP, after);
    double vx = (s1.x - after[0]) - (s0.x - before[0]);
    double vy = (s1.y - after[1]) - (s0.y - before[1]);
    to_fundamental(shadow_of(sky, ut), normal, n);
    double speed = std::hypot(vx, vy);
    double px = -2.0 * std::fabs(umbra) * vy / speed, py = 2.0 * std::fabs(umbra) * vx / speed;
    // A vector of the plane lifted onto the tangent plane along the axis.
    double motion[3] = {vx, vy, -(vx * n[0] + vy * n[1]) / n[2]};
    double across[3] = {px, py, -(px * n[0] + py * n[1]) / n[2]};
    double mn = norm(motion), proj = dot(across, motion) / (mn * mn), width[3];
    for (int i = 0; i < 3; i++)
        width[i] = across[i] - proj * motion[i];
    return norm(width) * EARTH_KM;
}

// The duration (s) of the central phase at the point fixed that the axis
// meets at greatest eclipse ut: the two instants its distance from the
// axis equals the umbra's radius there. False: the search stopped short.
bool central_duration(const AlmanacSky &sky, const double fixed[3], double ut, double *seconds)
{
    auto f = [&sky, fixed](double t) { return umbra_edge(sky, fixed, t); };
    RootSearch found = find_roots(f, {ut - CENTRAL_PHASE_REACH, ut + CENTRAL_PHASE_REACH,
                                      CENTRAL_PHASE_STEP, CENTRAL_PHASE_RATE, SEARCH_BUDGET});
    if (found.status != SearchStatus::complete)
        return false;
    double begins = NAN, ends = NAN;
    for (const Root &r : found.roots) {
        if (r.direction < 0 && r.jd < ut)
            begins = r.jd;
        if (r.direction > 0 && r.jd > ut && std::isnan(ends))
            ends = r.jd;
    }
    *seconds = (ends - begins) * SECDAY;
    return true;
}

// Whether an eclipse central at greatest eclipse ut, total there when
// total, changes its type along the central line: the umbra's radius l2 at
// the line's ends (where the axis grazes the Earth, zeta about 0) of the
// other sign; the ends are the zeros of 1 less the axis' distance from the
// centre in the metric that makes the ellipsoid a unit sphere. False: the
// search stopped short.
bool type_changes(const AlmanacSky &sky, double ut, bool total, bool *changes)
{
    auto f = [&sky](double t) {
        AxisQuadratic q = axis_quadratic(shadow_of(sky, t));
        return 1.0 - std::sqrt(q.c + 1.0 - q.b * q.b / q.a);
    };
    RootSearch found = find_roots(f, {ut - CENTRAL_LINE_REACH, ut + CENTRAL_LINE_REACH,
                                      CENTRAL_LINE_STEP, CENTRAL_LINE_RATE, SEARCH_BUDGET});
    if (found.status != SearchStatus::complete)
        return false;
    *changes = false;
    for (const Root &r : found.roots) {
        Shadow s = shadow_of(sky, r.jd);
        AxisQuadratic q = axis_quadratic(s);
        double p[3];
        double along = -q.b / q.a;    // the grazing point
        for (int i = 0; i < 3; i++)
            p[i] = q.m[i] + along * s.axis[i];
        if ((shadow_radius(s, dot(p, s.axis), true) < 0.0) != total)
            *changes = true;
    }
    return true;
}

// The facts of the eclipse whose greatest eclipse is at ut; false when the
// penumbra misses the Earth. *converged false: a search stopped short.
bool greatest_facts(const AlmanacSky &sky, double ut, EclipseRow *row, bool *converged)
{
    Shadow s = shadow_of(sky, ut);
    AxisQuadratic q = axis_quadratic(s);
    EventFacts &f = row->facts;
    f = no_facts();
    f.gamma = std::copysign(std::hypot(s.x, s.y), s.y);
    double p[3];
    const char *type;
    bool central = q.discriminant >= 0.0;
    double l2;
    if (central) {
        axis_on_earth(s, q, p);
        double zeta = dot(p, s.axis);
        double l1 = shadow_radius(s, zeta, false);
        l2 = shadow_radius(s, zeta, true);
        bool total = l2 < 0.0, hybrid = false;
        if (std::fabs(l2) < HYBRID_CANDIDATE && !type_changes(sky, ut, total, &hybrid)) {
            *converged = false;
            return true;
        }
        type = hybrid ? "hybrid" : total ? "total" : "annular";
        f.magnitude = (l1 - l2) / (l1 + l2);
    } else {
        std::int64_t evaluations = 0;
        double miss = limb_miss(s, &evaluations);
        limb_toward_axis(s, q, p);
        double zeta = dot(p, s.axis);
        double l1 = shadow_radius(s, zeta, false);
        l2 = shadow_radius(s, zeta, true);
        if (miss >= l1)
            return false;
        type = miss >= std::fabs(l2) ? "partial" : l2 < 0.0 ? "total" : "annular";
        f.magnitude = (l1 - miss) / (l1 + l2);
    }
    std::snprintf(f.eclipse, sizeof f.eclipse, "%s", type);
    double normal[3];
    surface_normal(p, normal);
    if (central) {
        double fixed[3];
        turned(p, -s.gast, fixed);
        f.path_width_km = path_width(sky, fixed, normal, ut, l2);
        if (!central_duration(sky, fixed, ut, &f.central_duration_s)) {
            *converged = false;
            return true;
        }
    }
    f.lat_deg = std::atan2(normal[2], std::hypot(normal[0], normal[1])) * DEG;
    f.lon_deg = std::remainder(std::atan2(p[1], p[0]) - s.gast, TWOPI) * DEG;
    row->ut = ut;
    row->name = "greatest eclipse";
    row->value = std::asin(dot(normal, s.sun)) * DEG;
    row->azimuth = NAN;
    return true;
}

}  // namespace

void solar_eclipses(const EclipseSky &sky, double ut0, double ut1, const EclipseAdd &add)
{
    const AlmanacSky &geo = sky.sky;
    auto cosine = [&geo](double ut) { return sun_moon_cosine(geo, ut); };
    ExtremumSearch new_moons = find_extrema(cosine, {ut0 - SPAN_MARGIN, ut1 + SPAN_MARGIN,
                                                     NEW_MOON_STEP, NEW_MOON_RATE, SEARCH_BUDGET});
    bool converged = new_moons.status == SearchStatus::complete;
    for (const Extremum &e : new_moons.extrema) {
        if (!e.maximum || geometric_axis_distance(geo, e.jd) > CANDIDATE_REACH)
            continue;
        auto axis_distance = [&geo](double ut) {
            Shadow s = shadow_of(geo, ut);
            return s.x * s.x + s.y * s.y;
        };
        std::int64_t evaluations = 0;
        Extremum least = minimum_between(axis_distance, e.jd - GREATEST_REACH,
                                         e.jd + GREATEST_REACH, &evaluations);
        if (std::isnan(least.value)) {
            converged = false;
            continue;
        }
        if (least.jd < ut0 || least.jd >= ut1)
            continue;
        EclipseRow row;
        bool facts_converged = true;
        bool eclipse = greatest_facts(geo, least.jd, &row, &facts_converged);
        if (!facts_converged) {
            converged = false;
            continue;
        }
        if (!eclipse)
            continue;
        add(row, true);
        if (sky.site != nullptr)
            local_circumstances(sky, least.jd, add);
    }
    if (!converged)
        add(EclipseRow{ut0, "eclipses", NAN, NAN, no_facts()}, false);
}

}  // namespace orvik
