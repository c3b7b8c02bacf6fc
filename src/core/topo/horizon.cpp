// Topocentric place: diurnal aberration and parallax, altitude and azimuth,
// refraction, and the refracted right ascension and declination.
#include <cmath>
#include "constants.h"
#include "time/timescales.h"
#include "display/display.h"
#include "topo/topo.h"
#include "orvik/events.h"
#include "orvik/models.h"
#include "orvik/place.h"
#include "orvik/site.h"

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

// topocentric_place: the topocentric place of the object whose apparent
// geocentric right ascension, declination (radians) and distance (au) are
// pol[0..2], at the Universal Time Julian date J, for site. Applies diurnal
// aberration, keeping the hour angle and declination there for the rise and
// set estimate, diurnal parallax (au_km the ephemeris's astronomical unit),
// forms altitude and azimuth (degrees, azimuth from north through east),
// adds the refraction of model for the site's air, and converts the
// refracted direction back to right ascension and declination. nut and ob
// are the nutation and mean obliquity of the instant (its sidereal time's
// equation of the equinoxes). Returns the topocentric place with each
// step's change (orvik/place.h); its rates ra_rate, dec_rate are the
// caller's to fill (NaN here). Pure.
Topocentric topocentric_place(const double pol[3], double J, const Site &site, Refraction model,
                              double au_km, const Nutation &nut, const Obliquity &ob)
{
    Topocentric top;
    double ra = pol[0];
    double dec = pol[1];
    double dist = pol[2];

    double last = sidereal_time(J, site.longitude, nut, ob) * DTR / SECDEG;
    top.ut = J;
    top.sidereal_time = last;
    diurab(last, site.geocentric_latitude, site.distance, &ra, &dec,
           &top.diurnal_aberration.dra, &top.diurnal_aberration.ddec);
    top.hour_angle = last - ra;
    top.declination = dec;
    top.ra_rate = top.dec_rate = NAN;
    double geocentric[3], at_site[3];
    top.parallax = diurpx(last, site.geocentric_latitude, site.distance, au_km, &ra, &dec, dist,
                          geocentric, at_site) == 0;
    top.parallax_change =
        top.parallax ? correction(geocentric, at_site) : Correction{NAN, NAN};

    double phi = site.latitude * DTR;
    top.latitude = phi;
    double sinphi = std::sin(phi), cosphi = std::cos(phi);
    double lha = last - ra;
    double sind = std::sin(dec), cosd = std::cos(dec);
    double coslha = std::cos(lha), sinlha = std::sin(lha);
    double azimuth = zatan2(sind * cosphi - cosd * coslha * sinphi, -cosd * sinlha) * RTD;
    double alt = asin_clamped(sind * sinphi + cosd * coslha * cosphi) * RTD;

    double R = refraction(alt, model, site.temperature, site.pressure);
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
