// The Moon's shadow in a solar eclipse: the Besselian elements of an
// instant from the apparent geocentric places of the Sun and the Moon, and
// points of the Earth in the frame of the fundamental plane.
#ifndef ORVIK_EVENTS_SHADOW_H
#define ORVIK_EVENTS_SHADOW_H

#include "events/almanac.h"
#include "orvik/site.h"

namespace orvik {

// The Moon's radius in Earth equatorial radii: for the penumbra (and the
// first and last contacts) and for the umbra (the second and third), as
// NASA's eclipse canons take them.
constexpr double MOON_RADIUS_PENUMBRA = 0.272488;
constexpr double MOON_RADIUS_UMBRA = 0.272281;

// The Sun's semidiameter at 1 au, arc seconds (Auwers' radius, as the
// eclipse and transit predictions take it).
constexpr double SUN_SEMIDIAMETER_AU = 959.63;

// Shadow: the Besselian elements of an instant, on the true equator and
// equinox of date. The fundamental plane passes through the Earth's
// centre perpendicular to the shadow axis (the line through the Moon and
// the Sun); its x axis points east along the equator of date, its y axis
// north, its z axis along the axis toward the Sun.
//   x, y, z         the Moon's centre in that frame, Earth equatorial radii
//   axis            unit vector of the axis toward the Sun (equatorial)
//   ra, dec         right ascension and declination of axis, radians (a, d)
//   gast            Greenwich apparent sidereal time, radians (mu = gast - ra
//                   is the axis' Greenwich hour angle)
//   tan_f1, tan_f2  tangents of the half-angles of the penumbral and umbral
//                   cones
//   l1, l2          radii of the penumbral and umbral cones on the
//                   fundamental plane, Earth equatorial radii; l2 < 0 where
//                   the umbra's vertex lies below the plane (a total eclipse)
//   sun             unit vector toward the apparent Sun (equatorial)
// Every number is NaN when the places could not be had.
struct Shadow {
    double x, y, z;
    double axis[3];
    double ra, dec;
    double gast;
    double tan_f1, tan_f2;
    double l1, l2;
    double sun[3];
};

// shadow_at: the Besselian elements from the apparent geocentric places
// of the Sun and the Moon (ra, dec of date and the light-time distance,
// au) and the Greenwich apparent sidereal time gast (radians).
//
// Reference: Explanatory Supplement to the Astronomical Almanac (1992),
// section 8.3; Chauvenet, Spherical and Practical Astronomy, vol. 1, ch. XI.
Shadow shadow_at(const Place &sun, const Place &moon, double gast);

// shadow_of: the Besselian elements at the UT Julian date ut from the
// apparent places of sky.
Shadow shadow_of(const AlmanacSky &sky, double ut);

// greenwich_sidereal: the Greenwich apparent sidereal time, radians 0 ...
// 2 pi, at the UT Julian date ut whose TT Julian date is tt (IAU 1982
// mean time and the IAU 1980 equation of the equinoxes).
double greenwich_sidereal(double ut, double tt);

// to_fundamental: the vector v (equatorial of date) in the frame of the
// fundamental plane of s: out = (xi, eta, zeta).
void to_fundamental(const Shadow &s, const double v[3], double out[3]);

// site_vector: the site's geocentric position on the equator and equinox
// of date, Earth equatorial radii, at the sidereal time gast (radians).
void site_vector(const Site &site, double gast, double out[3]);

// shadow_radius: the radius of the penumbra (umbra: umbral) in the plane
// parallel to the fundamental plane at height zeta above it (toward the
// Sun), Earth equatorial radii: L = l - zeta tan f; negative for the umbra
// where the eclipse is total.
double shadow_radius(const Shadow &s, double zeta, bool umbral);

}  // namespace orvik

#endif
