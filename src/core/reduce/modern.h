// The reduction of a place under EarthModel::iau2006, which compute_place
// hands a call to when its models ask for it.
#ifndef ORVIK_REDUCE_MODERN_H
#define ORVIK_REDUCE_MODERN_H

#include "orvik/errors.h"
#include "orvik/place.h"

namespace orvik {

// modern_place: compute_place's Place under the IAU 2006/2000A models
// (orvik/models.h), from ERFA's implementation of them.
//
// Given:
//   eph, cache, body, site, models, failure   as compute_place's
//   instant   jd_tt the TT, jd_ut taken as UT1, pole_x and pole_y the pole
// Returned:
//   the Place, as compute_place's, with these meanings:
//     astrometric_icrs    geocentric astrometric place, ICRS: the body at
//                         the time its light left it (the geometric light
//                         time), seen from the Earth's centre, with the
//                         star's space motion and annual parallax
//     astrometric_j2000   the same referred to the mean equator and
//                         equinox of J2000 (the frame bias applied)
//     astrometric_of_date for stars, the same, mean equator and equinox
//                         of date
//     deflection          the Sun's, Jupiter's and Saturn's deflection
//                         together (in the ICRS), none for the deflector
//                         itself
//     annual_aberration   the relativistic aberration of the Earth's
//                         barycentric velocity (the Moon's included)
//     nutation            the change from the mean to the true equator
//                         and equinox of date
//     ra, dec             geocentric apparent place, true equator and
//                         equinox of date
//     ecliptic            the geometric place in the mean ecliptic and
//                         equinox of date of IAU 2006
//     apparent_ecliptic   the apparent place in the true ecliptic of date
//                         (Sun and Moon; the Sun's latitude NaN)
//     topocentric         the site's own light time, parallax and
//                         aberration of its barycentric velocity (the
//                         diurnal aberration and parallax are the
//                         difference that the site's velocity and then its
//                         position make); the horizon of the IERS
//                         terrestrial frame rotated by the pole
//                         coordinates; airless_ra, airless_dec the
//                         topocentric apparent place of date
//   The magnitude, diameter, illuminated fraction, the Moon's semidiameter
//   and phase (past_full) and the constellation are the design's, which
//   no Earth model changes; astrometric_b1950 is NaN.
// TDB is TT less the file's TT - TDB (at the Earth's centre) where the file
// carries that item, else TT plus the Fairhead-Bretagnon series at the site
// (at the Earth's centre without a site).
Result<Place> modern_place(const Ephemeris &eph, EphemerisCache &cache, const Body &body,
                           const Instant &instant, const Site *site, const Models &models,
                           EphemerisFailure *failure);

}  // namespace orvik

#endif
