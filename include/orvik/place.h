// The place of a body at one instant, as numbers: the apparent geocentric
// place of date and the topocentric place at the site. A quantity a kind of
// body does not have is NaN.
#ifndef ORVIK_PLACE_H
#define ORVIK_PLACE_H

namespace orvik {

// Correction: the change of right ascension and declination (radians) a
// correction makes, from the direction before it to the one after.
struct Correction {
    double dra, ddec;
};

// The kinds of body, each with its own steps.
enum class BodyKind { sun, moon, planet, star };

// Topocentric: the apparent geocentric place carried to the site, in the
// order of the steps.
//   sidereal_time     local apparent sidereal time, radians
//   aberration_dra    diurnal aberration: change of right ascension and of
//   aberration_ddec     declination, radians
//   parallax          true when the diurnal parallax was applied (distance
//                     within 1758.8 au); false for stars, with the two
//                     vectors below NaN
//   geocentric        the object from the Earth's centre before the
//                     parallax, Earth radii, true equator of date
//   site              the Earth's centre from the site, Earth radii, same
//                     frame; the parallax carries geocentric to their sum
//   refraction        atmospheric refraction added to the airless altitude,
//                     degrees (of the refraction model in force)
//   refraction_dra    the refraction's change of right ascension (shorter
//                     arc) and of declination, radians
//   refraction_ddec
//   altitude          refracted topocentric altitude, degrees
//   azimuth           azimuth, degrees from north through east
//   ra, dec           topocentric right ascension and declination of the
//                     refracted direction, radians
struct Topocentric {
    double sidereal_time;
    double aberration_dra, aberration_ddec;
    bool parallax;
    double geocentric[3], site[3];
    double refraction;
    double refraction_dra, refraction_ddec;
    double altitude, azimuth;
    double ra, dec;
};

// Place: what one reduction finds for a body at TDT (apparent place) and UT
// (topocentric place).
//   ra, dec        apparent geocentric right ascension and declination,
//                  true equator and equinox of date, radians
//   distance       the distance the topocentric step takes, au: the
//                  light-path distance of a body, 1e38 for a star
//   true_distance  geometric geocentric distance at TDT, au; NaN for a star
//   magnitude      approximate visual magnitude; NaN for the Sun and the Moon
//   longitude      apparent ecliptic longitude of date, radians, 0 to 2 pi;
//                  NaN except for the Sun and the Moon
//   elongation     angle Sun-Earth-body, radians; NaN for the Sun
//   illuminated    illuminated fraction of the disk; NaN for the Sun and stars
//   semidiameter   equatorial semidiameter, arc seconds; NaN except for
//                  planets and orbits (the Moon's is printed by its
//                  reduction)
//   astrometric_j2000, astrometric_b1950, astrometric_of_date
//                  astrometric right ascension and declination (radians) of
//                  the equinoxes J2000, B1950 and of date; NaN for the Sun
//                  and the Moon, and of date NaN except for stars
//   deflection_elongation
//                  the elongation the deflection step reports, radians (its
//                  cosine held within +-1); NaN for the Sun and the Moon
//   deflection     the Sun's deflection of light; NaN for the Sun and the Moon
//   annual_aberration  annual aberration; NaN for the Moon
//   nutation       nutation
//   constellation  abbreviation and name of the constellation, a static
//                  string; null except for planets and orbits
//   topocentric    the place at the site
// The Sun's and the Moon's reductions still print their own lines before
// the topocentric ones; a planet's or orbit's print its heliocentric
// ecliptic place and its light time, the rest is printed from the place.
struct Place {
    BodyKind kind;
    double ra, dec;
    double distance;
    double true_distance;
    double magnitude;
    double longitude;
    double elongation;
    double illuminated;
    double semidiameter;
    double astrometric_j2000[2], astrometric_b1950[2], astrometric_of_date[2];
    double deflection_elongation;
    Correction deflection, annual_aberration, nutation;
    const char *constellation;
    Topocentric topocentric;
};

}  // namespace orvik

#endif
