// Topocentric place: diurnal aberration and parallax, altitude and azimuth,
// refraction, and the refracted right ascension and declination.
#include <cmath>
#include <cstdio>
#include "protos.h"

namespace orvik {

double app_ra = 0.0, app_dec = 0.0, app_dist = 0.0;
double top_alt = 0.0, top_az = 0.0;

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

// altaz: horizon coordinates of the object whose apparent geocentric right
// ascension, declination (radians) and distance (au) are pol[0..2] (read
// only), at the Universal Time Julian date J, for the site of the
// initialisation file. Applies diurnal aberration, hands the hour angle and
// declination to trnsit, applies diurnal parallax, forms altitude and
// azimuth (degrees, azimuth from north through east), adds the refraction
// of refraction_model (the dialogue's refrac unless a front end chose) and
// converts the refracted direction back to right ascension and declination.
// With prtflg set prints the local apparent sidereal time, the corrections,
// the refraction with its change of right ascension (shorter arc, seconds of
// time) and declination (arc seconds), the topocentric altitude and azimuth,
// and the topocentric right ascension and declination. Stores the place
// it was given in app_ra, app_dec, app_dist and the refracted topocentric
// altitude and azimuth in top_alt, top_az. Reads tlong, tlat, trho, attemp,
// atpress, refraction_model, glat (through trnsit), dradt and ddecdt;
// writes the trnsit estimates. Returns 0.
int altaz(const double pol[3], double J)
{
    double ra = pol[0];
    double dec = pol[1];
    double dist = pol[2];
    app_ra = ra;
    app_dec = dec;
    app_dist = dist;

    double last = sidrlt(J, tlong) * DTR / SECDEG;
    if (prtflg) {
        std::printf("Local apparent sidereal time ");
        hms(last);
        std::printf("\n");
    }
    diurab(last, &ra, &dec);
    double lha = last - ra;
    trnsit(J, lha, dec);
    diurpx(last, &ra, &dec, dist);

    double phi = glat * DTR;
    double sinphi = std::sin(phi), cosphi = std::cos(phi);
    lha = last - ra;
    double sind = std::sin(dec), cosd = std::cos(dec);
    double coslha = std::cos(lha), sinlha = std::sin(lha);
    double azimuth = zatan2(sind * cosphi - cosd * coslha * sinphi, -cosd * sinlha) * RTD;
    double alt = asin_clamped(sind * sinphi + cosd * coslha * cosphi) * RTD;

    double R = refraction(alt);
    alt += R;
    top_alt = alt;
    top_az = azimuth;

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
    double ddec = (dec1 - dec) * RTS;

    if (prtflg) {
        std::printf("atmospheric refraction %.3f deg  dRA %.3fs dDec %.2f\"\n", R,
                    RTS * dra / ARCSEC_PER_TIMESEC, ddec);
        std::printf("Topocentric:  Altitude %.3f deg, ", alt);
        std::printf("Azimuth %.3f deg\n", azimuth);
        std::printf("Topocentric: R.A.");
        hms(ra1);
        std::printf(" Dec.");
        dms(dec1);
        std::printf("\n");
    }
    return 0;
}

}  // namespace orvik
