// The observer's site: where on the Earth, and the air there.
#ifndef ORVIK_SITE_H
#define ORVIK_SITE_H

#include "orvik/errors.h"

namespace orvik {

// Site: a place on the Earth and its weather, with its geocentric
// coordinates. Made by make_site, which checks the values and derives the
// last two from the latitude and the height.
struct Site {
    double longitude;             // east longitude, degrees
    double latitude;              // geodetic latitude, degrees
    double height;                // height above the reference ellipsoid, metres
    double temperature;           // air temperature, degrees Celsius
    double pressure;              // air pressure, millibars
    double geocentric_latitude;   // geocentric latitude, degrees
    double distance;              // distance from the Earth's centre, equatorial radii
};

// GeocentricPlace: where a site lies seen from the Earth's centre.
struct GeocentricPlace {
    double latitude;   // geocentric latitude, degrees, of the sign of the geodetic one
    double distance;   // distance from the Earth's centre, equatorial radii
};

// geocentric: the geocentric latitude and distance of a site on the
// reference ellipsoid (GRS 80: equatorial radius aearth, inverse
// flattening EARTH_INVFLAT).
//
// Given:
//   latitude   geodetic latitude, degrees
//   height     height above the ellipsoid, metres
// Returned: the geocentric latitude (degrees) and the distance from the
// centre (equatorial radii). Pure.
//
// Reference: The Astronomical Almanac, section K: rho cos(phi') =
// (a C + h) cos(phi), rho sin(phi') = (a S + h) sin(phi), with C = 1 /
// sqrt(cos^2(phi) + (1 - f)^2 sin^2(phi)) and S = (1 - f)^2 C.
GeocentricPlace geocentric(double latitude, double height);

// make_site: the site of the given values, with its geocentric latitude
// and distance (geocentric).
//
// Given:
//   longitude     east longitude, degrees, -360 ... 360
//   latitude      geodetic latitude, degrees, -90 ... 90
//   height        height above the ellipsoid, metres, -12000 ... 1e8
//   temperature   air temperature, degrees Celsius, -100 ... 60
//   pressure      air pressure, millibars, 0 ... 2000
// Returned: the Site, or an Error for the first value outside its range
// (bounds included; NaN is outside every range), "latitude 95 is outside
// -90 ... 90". These are the ranges of the settings file's lines 1 to 5.
Result<Site> make_site(double longitude, double latitude, double height, double temperature,
                       double pressure);

}  // namespace orvik

#endif
