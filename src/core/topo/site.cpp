// The observer's site and its geocentric coordinates.
#include <cmath>
#include "orvik/site.h"
#include "constants.h"
#include "settings_text.h"
#include "orvik/errors.h"
#include "orvik/events.h"
#include "orvik/place.h"

namespace orvik {

// geocentric: the geocentric latitude and distance of a site at the
// geodetic latitude (degrees) and height above the ellipsoid (metres).
GeocentricPlace geocentric(double latitude, double height)
{
    double phi = latitude * DTR;
    double fl = 1.0 / EARTH_INVFLAT;
    double cphi = std::cos(phi);
    double sphi = std::sin(phi);
    double p = 1.0 / std::sqrt(cphi * cphi + (1.0 - fl) * (1.0 - fl) * sphi * sphi);
    double q = (1.0 - fl) * (1.0 - fl) * p;
    double u = aearth * p + height;
    double w = aearth * q + height;
    double rho = std::hypot(u * cphi, w * sphi);   // metres
    double c = u * cphi / rho;
    double lat = std::acos(c > 1.0 ? 1.0 : c) * RTD;
    return GeocentricPlace{latitude < 0.0 ? -lat : lat, rho / aearth};
}

// make_site: the site of the given values, each within the range of its
// settings-file line, with its geocentric place.
Result<Site> make_site(double longitude, double latitude, double height, double temperature,
                       double pressure)
{
    const double values[] = {longitude, latitude, height, temperature, pressure};
    for (int line = 1; line <= 5; line++) {
        char msg[160];
        if (range_message(ini_range(line), values[line - 1], msg, sizeof msg) != 0)
            return Error{msg};
    }
    GeocentricPlace place = geocentric(latitude, height);
    return Site{longitude, latitude, height, temperature, pressure, place.latitude, place.distance};
}

}  // namespace orvik
