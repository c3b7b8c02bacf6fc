// Apparent geocentric place of the Moon from the ephemeris, with its
// distance, parallax, semidiameter, elongation, illumination and phase, and
// its horizon coordinates.
#include <cmath>
#include <cstdio>
#include "protos.h"

namespace orvik {

constexpr int MOON_LIGHT_PASSES = 3;           // light-time passes after the evaluation at J
constexpr double MOON_RADIUS_RATIO = 0.272453; // Moon's radius / Earth's equatorial radius
constexpr double SEMIDIAMETER_ADD = 0.0799;    // added to the semidiameter, arc seconds
// au of lunar distance per (day per degree of elongation): the phase line's
// days are the distance over it, so that they grow with the distance as
// the Moon's slower motion at apogee has them (0.082 days per degree at
// 0.00261 au, 390 000 km). Its published source is not recorded.
constexpr double PHASE_AU_PER_DAYDEG = 0.031831200545;

static double l;                 // apparent ecliptic longitude, true equinox of date, radians
static double B;                 // apparent ecliptic latitude, radians
static double Rem;               // geocentric distance at the retarded time, au
static double p;                 // horizontal parallax, radians
static double ra;                // apparent right ascension, true equator of date, radians
static double dec;               // apparent declination, radians
static double moon_light_time;   // light time, days

// moonll: the apparent geocentric Moon for the dynamical-time Julian date J
// (the caller passes TDT). The Moon is evaluated at J and then at J - s three
// times, s being the light time for the distance of the previous evaluation;
// the retarded geocentric vector is precessed and nutated to the true
// equator and equinox of date, without deflection or annual aberration.
// pp receives that vector (au), and nutation, when given, the nutation's
// change. Sets obpolar (geometric ecliptic longitude
// and latitude of date, radians, and distance, au, at TDT), the light time,
// dradt and ddecdt (radians per day), the triangle globals of angles, the
// module's l, B, Rem, p, ra and dec. Prints the light time and the nutation
// line when prtflg is set. Returns 0.
int moonll(double J, double pp[3], Correction *nutation)
{
    double pol[3], pp0[3], qq[3];

    kepler(J, nullptr, pp, pol);
    for (int i = 0; i < 3; i++)
        pp0[i] = pp[i];

    {
        prtguard quiet(0);
        lonlat(pp, TDT, obpolar, 1);
    }

    double s = 0.0;
    for (int pass = 0; pass < MOON_LIGHT_PASSES; pass++) {
        s = std::sqrt(pp[0] * pp[0] + pp[1] * pp[1] + pp[2] * pp[2]) / Clightaud;
        kepler(J - s, nullptr, pp, pol);
    }
    moon_light_time = s;
    if (prtflg)
        std::printf("Light time = %.5f sec\n", moon_light_time * SECDAY);

    deltap(pp, pp0, &dradt, &ddecdt);
    dradt /= s;
    ddecdt /= s;

    for (int i = 0; i < 3; i++)
        qq[i] = rearth[i] + pp[i];
    angles(pp, qq, rearth);

    for (int i = 0; i < 3; i++)
        pp[i] /= EO;
    precess(pp, TDT, -1);
    nutate(TDT, pp, nutation);
    for (int i = 0; i < 3; i++)
        pp[i] *= EO;

    double c = std::cos(eps + nuto);
    double sn = std::sin(eps + nuto);
    double y = c * pp[1] + sn * pp[2];
    double z = -sn * pp[1] + c * pp[2];
    l = zatan2(pp[0], y);
    B = std::asin(z / EO);

    Rem = pol[2];
    p = std::asin(Rearthau / Rem);
    ra = zatan2(pp[0], pp[1]);
    dec = std::asin(pp[2] / Rem);
    return 0;
}

// moonphase: prints the phase line for a Moon x degrees (0 to 360; 360 is
// taken as 0) past full Moon at the distance dist (au): the days before the
// nearest later principal phase when more than 45 degrees past the last one,
// else the days past it, at dist / 0.031831200545 days per degree of
// elongation. Returns 0.
int moonphase(double x, double dist)
{
    static const char *const names[4] = {"Full Moon\n", "Third Quarter\n", "New Moon\n",
                                         "First Quarter\n"};
    if (!(x >= 0.0 && x < 360.0))
        x = 0.0;
    int n = static_cast<int>(x / 90.0);
    x -= 90.0 * n;
    double d = dist / PHASE_AU_PER_DAYDEG;
    if (x > 45.0) {
        std::printf("Phase %.1f days before ", (90.0 - x) * d);
        n = (n + 1) % 4;
    } else {
        std::printf("Phase %.1f days past ", x * d);
    }
    std::printf("%s", names[n]);
    return 0;
}

// domoon: the Moon for the step at TDT (object code 3). Finds the direction
// of the Earth from the Sun (aberrated, of date) for the phase, the apparent
// Moon through moonll, and with prtflg set prints the geometric ecliptic
// place, the apparent ecliptic place, the distance in Earth radii, the
// horizontal parallax, the semidiameter, the elongation, the illuminated
// fraction, the phase, and the apparent R.A. and Dec., which are also added
// (radians) to the eph.ans record. Ends in altaz with the apparent place
// and the distance in au. Fills *place: the geometric distance at TDT
// (obpolar[2]) as the true distance, the apparent longitude, the
// elongation and illuminated fraction, the apparent and the topocentric
// place; no magnitude. Returns 0.
int domoon(Place *place)
{
    double re[3], pe[3], pp[3], qq[3];

    {
        prtguard quiet(0);
        double r = std::sqrt(rearth[0] * rearth[0] + rearth[1] * rearth[1] +
                             rearth[2] * rearth[2]);
        for (int i = 0; i < 3; i++)
            re[i] = rearth[i] / r;
        annuab(re);
        precess(re, TDT, -1);
        nutate(TDT, re);
        for (int i = 0; i < 3; i++)
            re[i] *= r;
        lonlat(re, TDT, pe, 0);
    }

    moonll(TDT, pp, &place->nutation);
    place->kind = BodyKind::moon;
    place->true_distance = obpolar[2];
    place->magnitude = NAN;
    place->longitude = l;
    place->semidiameter = NAN;
    for (int i = 0; i < 2; i++)
        place->astrometric_j2000[i] = place->astrometric_b1950[i] =
            place->astrometric_of_date[i] = NAN;
    place->deflection_elongation = NAN;
    place->deflection = {NAN, NAN};
    place->annual_aberration = {NAN, NAN};
    place->constellation = nullptr;

    if (prtflg)
        std::printf("Geometric lon %.5f, lat %.5f, rad %.7e\n", RTD * obpolar[0],
                    RTD * obpolar[1], obpolar[2]);

    for (int i = 0; i < 3; i++)
        qq[i] = re[i] + pp[i];
    angles(pp, qq, re);
    place->elongation = std::acos(-ep);
    place->illuminated = (1.0 + pq) * 0.5;

    if (prtflg) {
        std::printf("Apparent geocentric longitude %.7f deg", RTD * l);
        dms(l);
        std::printf("\n   Latitude %.7f deg", RTD * B);
        dms(B);
        std::printf("\nDistance %.8f Earth-radii\n", Rem / Rearthau);
        std::printf("Horizontal parallax");
        dms(p);
        std::printf("Semidiameter");
        dms(MOON_RADIUS_RATIO * p + SEMIDIAMETER_ADD / RTS);
        std::printf("\nElongation from sun %.2f deg,", RTD * place->elongation);
        std::printf("  Illuminated fraction %.2f\n", place->illuminated);
        moonphase(RTD * modtp(l - pe[0]), Rem);

        ephprint = 1;
        std::printf("    Apparent:  R.A.");
        hms(ra);
        std::printf("Declination");
        dms(dec);
        ephprint = 0;
        std::printf("\n");
        std::printf("RA = %.6f deg, Dec = %.6f deg, pi = %.7f deg\n", RTD * ra, RTD * dec,
                    RTD * p);
    }

    place->ra = ra;
    place->dec = dec;
    place->distance = Rem;
    double pol[3] = {ra, dec, Rem};
    place->topocentric = altaz(pol, UT);
    return 0;
}

}  // namespace orvik
