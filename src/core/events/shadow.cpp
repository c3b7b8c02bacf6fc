// The Besselian elements of a solar eclipse from the apparent places of the
// Sun and the Moon, and points of the Earth in the fundamental frame.
#include "events/shadow.h"
#include <cmath>
#include "constants.h"
#include "reduce/reduce.h"
#include "time/timescales.h"

namespace orvik {

namespace {

constexpr double EARTH_RADII_PER_AU_KM = au / (aearth / 1000.0);   // au in the ellipsoid's radii

double dot(const double a[3], const double b[3])
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// The unit vector of the right ascension ra and declination dec, radians.
void unit_of(double ra, double dec, double u[3])
{
    u[0] = std::cos(dec) * std::cos(ra);
    u[1] = std::cos(dec) * std::sin(ra);
    u[2] = std::sin(dec);
}

// The east (x) and north (y) axes of the fundamental plane of the axis of
// right ascension a and declination d.
void plane_axes(double a, double d, double east[3], double north[3])
{
    east[0] = -std::sin(a);
    east[1] = std::cos(a);
    east[2] = 0.0;
    north[0] = -std::sin(d) * std::cos(a);
    north[1] = -std::sin(d) * std::sin(a);
    north[2] = std::cos(d);
}

}  // namespace

Shadow shadow_at(const Place &sun, const Place &moon, double gast)
{
    Shadow s;
    double us[3], um[3], sunv[3], moonv[3], g[3];
    unit_of(sun.ra, sun.dec, us);
    unit_of(moon.ra, moon.dec, um);
    double rs = sun.distance * EARTH_RADII_PER_AU_KM, rm = moon.distance * EARTH_RADII_PER_AU_KM;
    for (int i = 0; i < 3; i++) {
        sunv[i] = rs * us[i];
        moonv[i] = rm * um[i];
        g[i] = sunv[i] - moonv[i];
    }
    double gdist = std::sqrt(dot(g, g));    // Moon to Sun, Earth radii
    for (int i = 0; i < 3; i++) {
        s.axis[i] = g[i] / gdist;
        s.sun[i] = us[i];
    }
    s.ra = std::atan2(s.axis[1], s.axis[0]);
    if (s.ra < 0.0)
        s.ra += TWOPI;
    s.dec = std::asin(s.axis[2]);
    s.gast = gast;
    double east[3], north[3];
    plane_axes(s.ra, s.dec, east, north);
    s.x = dot(moonv, east);
    s.y = dot(moonv, north);
    s.z = dot(moonv, s.axis);
    // The Sun's radius in Earth radii; the cones touch the Sun and the Moon
    // outside (penumbra) and across (umbra).
    double sun_radius = std::sin(SUN_SEMIDIAMETER_AU * STR) * EARTH_RADII_PER_AU_KM;
    double sin_f1 = (sun_radius + MOON_RADIUS_PENUMBRA) / gdist;
    double sin_f2 = (sun_radius - MOON_RADIUS_UMBRA) / gdist;
    double cos_f1 = std::sqrt(1.0 - sin_f1 * sin_f1), cos_f2 = std::sqrt(1.0 - sin_f2 * sin_f2);
    s.tan_f1 = sin_f1 / cos_f1;
    s.tan_f2 = sin_f2 / cos_f2;
    s.l1 = s.z * s.tan_f1 + MOON_RADIUS_PENUMBRA / cos_f1;
    s.l2 = s.z * s.tan_f2 - MOON_RADIUS_UMBRA / cos_f2;
    return s;
}

double greenwich_sidereal(double ut, double tt)
{
    return sidereal_time(ut, 0.0, nutation_iau1980(tt), mean_obliquity(tt)) / SECDAY * TWOPI;
}

Shadow shadow_of(const AlmanacSky &sky, double ut)
{
    return shadow_at(sky.place(sun_body(), ut), sky.place(moon_body(), ut),
                     greenwich_sidereal(ut, sky.tt(ut)));
}

void to_fundamental(const Shadow &s, const double v[3], double out[3])
{
    double east[3], north[3];
    plane_axes(s.ra, s.dec, east, north);
    out[0] = dot(v, east);
    out[1] = dot(v, north);
    out[2] = dot(v, s.axis);
}

void site_vector(const Site &site, double gast, double out[3])
{
    unit_of(gast + site.longitude * DTR, site.geocentric_latitude * DTR, out);
    for (int i = 0; i < 3; i++)
        out[i] *= site.distance;
}

double shadow_radius(const Shadow &s, double zeta, bool umbral)
{
    return umbral ? s.l2 - zeta * s.tan_f2 : s.l1 - zeta * s.tan_f1;
}

}  // namespace orvik
