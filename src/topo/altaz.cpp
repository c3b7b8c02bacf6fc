// Topocentric place: diurnal aberration and parallax, altitude and azimuth,
// refraction, and the refracted right ascension and declination.
#include <cmath>
#include "protos.h"

namespace orvik {

// Arc sine of a sine or cosine formed from products, which rounding may
// carry just beyond +-1.
static double asin_clamped(double s)
{
    if (s > 1.0)
        s = 1.0;
    else if (s < -1.0)
        s = -1.0;
    return std::asin(s);
}

// altaz: the topocentric place of the object whose apparent geocentric
// right ascension, declination (radians) and distance (au) are pol[0..2],
// at the Universal Time Julian date J, for the site of the initialisation
// file. Applies diurnal aberration, keeps the hour angle and declination
// there with the rates dradt, ddecdt for the rise and set estimate, applies
// diurnal parallax, forms altitude and azimuth (degrees,
// azimuth from north through east), adds the refraction of
// refraction_model (the dialogue's refrac unless a front end chose) and
// converts the refracted direction back to right ascension and declination.
// Reads tlong, tlat, trho, attemp, atpress, refraction_model, glat, dradt
// and ddecdt. Returns the topocentric place with each step's change
// (orvik/place.h).
Topocentric altaz(const double pol[3], double J)
{
    Topocentric top;
    double ra = pol[0];
    double dec = pol[1];
    double dist = pol[2];

    double last = sidrlt(J, tlong) * DTR / SECDEG;
    top.ut = J;
    top.sidereal_time = last;
    diurab(last, &ra, &dec, &top.diurnal_aberration.dra, &top.diurnal_aberration.ddec);
    double lha = last - ra;
    top.hour_angle = lha;
    top.declination = dec;
    top.ra_rate = dradt;
    top.dec_rate = ddecdt;
    double geocentric[3], site[3];
    top.parallax = diurpx(last, &ra, &dec, dist, geocentric, site) == 0;
    top.parallax_change = top.parallax ? correction(geocentric, site) : Correction{NAN, NAN};

    double phi = glat * DTR;
    top.latitude = phi;
    double sinphi = std::sin(phi), cosphi = std::cos(phi);
    lha = last - ra;
    double sind = std::sin(dec), cosd = std::cos(dec);
    double coslha = std::cos(lha), sinlha = std::sin(lha);
    double azimuth = zatan2(sind * cosphi - cosd * coslha * sinphi, -cosd * sinlha) * RTD;
    double alt = asin_clamped(sind * sinphi + cosd * coslha * cosphi) * RTD;

    double R = refraction(alt);
    alt += R;
    top.refraction = R;
    top.altitude = alt;
    top.azimuth = azimuth;

    double h = alt * DTR;
    double A = azimuth * DTR;
    double sin_h = std::sin(h), cos_h = std::cos(h);
    double cosA = std::cos(A), sinA = std::sin(A);
    double sind1 = sin_h * sinphi + cos_h * cosA * cosphi;
    double lha1 = zatan2(sin_h * cosphi - cos_h * cosA * sinphi, -sinA * cos_h);
    double dec1 = asin_clamped(sind1);
    double ra1 = last - lha1;

    // Shorter arc; the remainder keeps the loops short for any finite place.
    double dra = std::fmod(ra1 - ra, TWOPI);
    while (dra < -PI)
        dra += TWOPI;
    while (dra > PI)
        dra -= TWOPI;
    top.refraction_change = {dra, dec1 - dec};
    top.ra = ra1;
    top.dec = dec1;
    return top;
}

}  // namespace orvik
