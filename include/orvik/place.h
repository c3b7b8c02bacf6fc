// The place of a body at one instant, as numbers: the apparent geocentric
// place of date and the topocentric place at the site. A quantity a kind of
// body does not have is NaN.
#ifndef ORVIK_PLACE_H
#define ORVIK_PLACE_H

#include <cmath>
#include "orvik/body.h"
#include "orvik/ephemeris.h"
#include "orvik/errors.h"
#include "orvik/models.h"
#include "orvik/site.h"
#include "orvik/time.h"

namespace orvik {

// Correction: the change of right ascension and declination (radians) a
// correction makes, from the direction before it to the one after.
struct Correction {
    double dra, ddec;
};

// Topocentric: the apparent geocentric place carried to the site, in the
// order of the steps.
//   ut                   UT Julian date of the place
//   sidereal_time        local apparent sidereal time, radians
//   hour_angle, declination
//                        local hour angle and declination after diurnal
//                        aberration, before parallax, radians: what the
//                        estimate of transit, rising and setting takes
//   ra_rate, dec_rate    rates of the apparent geocentric right ascension
//                        and declination, radians per day
//   latitude             geodetic latitude of the site, radians
//   diurnal_aberration   diurnal aberration's change of direction
//   parallax             true when the diurnal parallax was applied
//                        (distance within 1758.8 au); false for stars
//   parallax_change      the diurnal parallax's change of direction; NaN
//                        for stars
//   refraction           atmospheric refraction added to the airless
//                        altitude, degrees (of the refraction model in force)
//   refraction_change    the refraction's change of direction (right
//                        ascension by the shorter arc)
//   altitude             refracted topocentric altitude, degrees
//   azimuth              azimuth, degrees from north through east
//   ra, dec              topocentric right ascension and declination of the
//                        refracted direction, radians
//   airless_ra, airless_dec
//                        topocentric apparent right ascension and
//                        declination of date of the airless direction,
//                        radians (EarthModel::iau2006; NaN otherwise)
struct Topocentric {
    double ut;
    double sidereal_time;
    double hour_angle, declination;
    double ra_rate, dec_rate;
    double latitude;
    Correction diurnal_aberration;
    bool parallax;
    Correction parallax_change;
    double refraction;
    Correction refraction_change;
    double altitude, azimuth;
    double ra, dec;
    double airless_ra = NAN, airless_dec = NAN;
};

// Place: what one reduction finds for a body at TDT (apparent place) and UT
// (topocentric place), in the order of its steps. Angles are radians unless
// said otherwise; a quantity the kind of body does not have is NaN (a null
// constellation).
//   kind           the kind of body, whose steps were taken
//   ecliptic       geometric ecliptic longitude and latitude (mean ecliptic
//                  and equinox of date) and radius (au) at TDT:
//                  heliocentric for a planet or orbit, geocentric for the
//                  Sun and the Moon; NaN for a star
//   light_time     light time, days; NaN for a star
//   light_time_correction  the light time's change of the direction
//                  (planets, orbits and the Sun)
//   true_distance  geometric geocentric distance at TDT, au; NaN for a star
//   distance       geocentric distance at the time the light left the
//                  body, au, which the topocentric step takes; 1e38 for a
//                  star
//   magnitude      approximate visual magnitude; NaN for the Sun and the Moon
//   diameter       equatorial diameter, arc seconds (planets and orbits)
//   elongation     angle Sun-Earth-body; NaN for the Sun
//   illuminated    illuminated fraction of the disk; NaN for the Sun and stars
//   astrometric_j2000, astrometric_b1950, astrometric_of_date
//                  astrometric right ascension and declination of the
//                  equinoxes J2000 and B1950 (planets, orbits and stars) and
//                  of date (stars)
//   deflection_elongation
//                  the elongation the deflection step reports (its cosine
//                  held within +-1); planets, orbits and stars
//   deflection     the Sun's deflection of light: planets, orbits and stars
//   annual_aberration  annual aberration; NaN for the Moon
//   nutation       nutation
//   constellation  abbreviation and name of the constellation, a static
//                  string; null except for planets and orbits
//   ra, dec        apparent geocentric right ascension and declination,
//                  true equator and equinox of date
//   ra_rate, dec_rate  their rates, radians/day, from the geometric and
//                  the light-time direction (zero for a star), which the
//                  transit, rising and setting estimates take
//   apparent_ecliptic  apparent ecliptic longitude and latitude of date as
//                  the reduction forms them (the Sun's longitude may lie a
//                  nutation beyond 0 to 2 pi; its latitude is NaN); NaN
//                  for planets, orbits and stars
//   longitude      the apparent ecliptic longitude, 0 to 2 pi (Sun, Moon)
//   horizontal_parallax, semidiameter
//                  the Moon's equatorial horizontal parallax and semidiameter
//   past_full      the Moon's apparent longitude less the Earth's
//                  heliocentric one (aberrated), 0 to 2 pi: how far it is
//                  past full
//   topocentric    the place at the site
//   astrometric_icrs  geocentric astrometric right ascension and
//                  declination in the ICRS (EarthModel::iau2006; NaN
//                  otherwise)
struct Place {
    BodyKind kind;
    double ecliptic[3];
    double light_time;
    Correction light_time_correction;
    double true_distance;
    double distance;
    double magnitude;
    double diameter;
    double elongation;
    double illuminated;
    double astrometric_j2000[2], astrometric_b1950[2], astrometric_of_date[2];
    double deflection_elongation;
    Correction deflection, annual_aberration, nutation;
    const char *constellation;
    double ra, dec;
    double ra_rate, dec_rate;
    double apparent_ecliptic[2];
    double longitude;
    double horizontal_parallax, semidiameter;
    double past_full;
    Topocentric topocentric;
    double astrometric_icrs[2] = {NAN, NAN};
};

// EphemerisFailure: the evaluation of the ephemeris file that stopped a
// reduction.
//   jd        its Julian date (the file's dynamical time)
//   damaged   true for a record that failed its checks; false for a date
//             outside the file (or an item it does not carry)
struct EphemerisFailure {
    double jd;
    bool damaged;
};

// compute_place: the apparent geocentric place of body at the instant, and its
// topocentric place at the site, by the steps of its kind:
//   Sun      light time from the Earth-Sun distance (two passes), annual
//            aberration, precession, nutation
//   Moon     light time (three passes), precession, nutation; parallax,
//            semidiameter and phase
//   planet, orbit  light time with the Sun's delay (two passes), the Sun's
//            deflection of light, annual aberration, precession, nutation;
//            magnitude, phase, diameter and constellation
//   star     space motion from the catalogue epoch (a B1950 place first
//            carried to FK5 at J2000), annual parallax, deflection,
//            annual aberration, precession, nutation
// then diurnal aberration, diurnal parallax, altitude and azimuth and the
// refraction of models at the site. These are the steps of
// EarthModel::iau1976; under EarthModel::iau2006 every kind of body takes
// the light time, the deflection by the Sun, Jupiter and Saturn and
// relativistic aberration from the observer's barycentric position and
// velocity (the Earth's centre, then the site), then the IAU 2006/2000A
// bias, precession and nutation, the Earth's rotation and the pole
// (instant.pole_x, pole_y); orvik/models.h lists the models.
//
// Given:
//   eph, cache   the ephemeris file and the caller's record cache (filled)
//   body         what to reduce
//   instant      the instant: TT for the apparent place, UT for the
//                topocentric one (UT1 under EarthModel::iau2006)
//   site         the observer; null: the apparent geocentric place only
//                (every topocentric quantity NaN, parallax false)
//   models       the Earth's orientation and the refraction
// Returned:
//   the Place (orvik/place.h), or the Error of the first evaluation of the
//   file that failed (a date outside the file, a damaged record), with
//   *failure (when not null) saying which and at which date.
// Reads no global state and keeps none: the intermediate vectors, the
// triangle, the light time and the nutation and obliquity are the call's.
Result<Place> compute_place(const Ephemeris &eph, EphemerisCache &cache, const Body &body,
                            const Instant &instant, const Site *site, const Models &models,
                            EphemerisFailure *failure = nullptr);

}  // namespace orvik

#endif
