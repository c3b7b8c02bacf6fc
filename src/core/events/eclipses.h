// Eclipses of the Moon and the Sun, the local circumstances of a solar
// eclipse at the site, and transits of Mercury and Venus across the Sun,
// each found by the one search of orvik/search.h from the apparent places
// of the bodies.
#ifndef ORVIK_EVENTS_ECLIPSES_H
#define ORVIK_EVENTS_ECLIPSES_H

#include <functional>
#include "events/almanac.h"
#include "orvik/events.h"
#include "orvik/search.h"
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

// EclipseSky: where the eclipses take their quantities from.
//   sky       the geocentric sky: apparent places, the file's items, TT
//   at_site   the place of a body at the site at a UT Julian date
//             (compute_place with the site and the run's models); a place
//             of NaN numbers when it cannot be had
//   site      the site; null when there is none (no local circumstances)
struct EclipseSky {
    const AlmanacSky &sky;
    std::function<Place(const Body &body, double ut)> at_site;
    const Site *site;
};

// EclipseRow: one row of an eclipse or transit.
//   ut       its instant, UT Julian date
//   name     its name (see skyevent)
//   value    its value (see skyevent); NaN: none
//   azimuth  the azimuth at the site, degrees; NaN: none
//   facts    the eclipse's facts (no_facts() where none apply)
struct EclipseRow {
    double ut;
    const char *name;
    double value;
    double azimuth;
    EventFacts facts;
};

// EclipseAdd: what is handed each row found; converged false for a search
// that stopped short (a row named after the kind, "eclipses" or
// "transits", at ut0 of the call).
using EclipseAdd = std::function<void(const EclipseRow &row, bool converged)>;

// unit_vector: the unit vector u of right ascension ra and declination dec
// (radians).
void unit_vector(double ra, double dec, double u[3]);

// vector_angle: the angle between the unit vectors a and b, radians, from
// the length of their cross product and their dot product, sound at small
// and at large angles.
double vector_angle(const double a[3], const double b[3]);

// earth_centre: from the file's items at the TT of the UT ut, the Earth's
// centre from the solar-system barycentre (the Earth-Moon barycentre less
// the Moon's share 1 / (1 + EMRAT) of the Moon's geocentric position) into
// earth and the Moon from the Earth's centre into moon, au.
void earth_centre(const AlmanacSky &sky, double ut, double earth[3], double moon[3]);

// contacts_around: the two instants nearest to greatest, within reach days
// before and after it, at which f passes through zero, sampled every step
// days with the rate bound rate and within budget evaluations each side,
// into *begins and *ends. Returned: false when either search stops short
// or finds no crossing.
bool contacts_around(const TimeFunction &f, double greatest, double reach, double step,
                     double rate, std::int64_t budget, double *begins, double *ends);

// lunar_eclipses: the eclipses of the Moon whose greatest eclipse falls in
// [ut0, ut1) (UT Julian dates), each with all its rows, handed to add.
void lunar_eclipses(const EclipseSky &sky, double ut0, double ut1, const EclipseAdd &add);

// solar_eclipses: the eclipses of the Sun whose greatest eclipse falls in
// [ut0, ut1), each with its greatest eclipse row and, with a site, the
// local circumstances there (local_circumstances), handed to add.
void solar_eclipses(const EclipseSky &sky, double ut0, double ut1, const EclipseAdd &add);

// local_circumstances: the contacts and maximum of the solar eclipse whose
// greatest eclipse is at the UT Julian date greatest_ut, as seen from the
// site of sky, handed to add; nothing when the eclipse is not seen there.
void local_circumstances(const EclipseSky &sky, double greatest_ut, const EclipseAdd &add);

// planet_transits: the transits of planet (Mercury or Venus) across the
// Sun whose greatest transit falls in [ut0, ut1), each with its contacts,
// handed to add.
void planet_transits(const EclipseSky &sky, const Body &planet, double ut0, double ut1,
                     const EclipseAdd &add);

}  // namespace orvik

#endif
