// Apparent geocentric place of the Moon from the ephemeris, with its
// distance, parallax, semidiameter, elongation, illumination and phase, and
// its horizon coordinates.
#include <cmath>
#include "protos.h"

namespace orvik {

constexpr int MOON_LIGHT_PASSES = 3;           // light-time passes after the evaluation at J
constexpr double MOON_RADIUS_RATIO = 0.272453; // Moon's radius / Earth's equatorial radius
constexpr double SEMIDIAMETER_ADD = 0.0799;    // added to the semidiameter, arc seconds

// moonll: the apparent geocentric Moon for the dynamical-time Julian date J
// (the caller passes TDT). The Moon is evaluated at J and then at J - s three
// times, s being the light time for the distance of the previous evaluation;
// the retarded geocentric vector is precessed and nutated to the true
// equator and equinox of date, without deflection or annual aberration.
// pp receives that vector (au). Sets obpolar (geometric ecliptic longitude
// and latitude of date, radians, and distance, au, at TDT), dradt and
// ddecdt (radians per day) and the triangle globals of angles. Fills in
// *place the light time s (days), the nutation's change, the apparent
// ecliptic longitude and latitude of date (also the longitude), the
// distance at the retarded time (au), the horizontal parallax and the
// apparent right ascension and declination (radians). Returns 0.
int moonll(double J, double pp[3], Place *place)
{
    double pol[3], pp0[3], qq[3];

    kepler(J, nullptr, pp, pol);
    for (int i = 0; i < 3; i++)
        pp0[i] = pp[i];

    lonlat(pp, TDT, obpolar, 1);

    double s = 0.0;
    for (int pass = 0; pass < MOON_LIGHT_PASSES; pass++) {
        s = std::sqrt(pp[0] * pp[0] + pp[1] * pp[1] + pp[2] * pp[2]) / Clightaud;
        kepler(J - s, nullptr, pp, pol);
    }
    place->light_time = s;

    deltap(pp, pp0, &dradt, &ddecdt);
    dradt /= s;
    ddecdt /= s;

    for (int i = 0; i < 3; i++)
        qq[i] = rearth[i] + pp[i];
    angles(pp, qq, rearth);

    for (int i = 0; i < 3; i++)
        pp[i] /= EO;
    apparent_place(pp, nullptr, nullptr, ApparentSteps{false, false}, place);
    for (int i = 0; i < 3; i++)
        pp[i] *= EO;

    double c = std::cos(eps + nuto);
    double sn = std::sin(eps + nuto);
    double y = c * pp[1] + sn * pp[2];
    double z = -sn * pp[1] + c * pp[2];
    double l = zatan2(pp[0], y);
    place->apparent_ecliptic[0] = l;
    place->apparent_ecliptic[1] = std::asin(z / EO);
    place->longitude = l;
    double Rem = pol[2];
    place->distance = Rem;
    place->horizontal_parallax = std::asin(Rearthau / Rem);
    // The right ascension and declination of the vector in au, as the
    // Moon's have always been formed.
    place->ra = zatan2(pp[0], pp[1]);
    place->dec = std::asin(pp[2] / Rem);
    return 0;
}

// domoon: the Moon for the step at TDT (object code 3) into *place. Finds
// the direction of the Earth from the Sun (aberrated, of date) for the
// phase, and the apparent Moon through moonll. Fills the geometric
// ecliptic place of date at TDT (its distance also the true distance), the
// apparent ecliptic place, the distance, horizontal parallax and
// semidiameter, the elongation, illuminated fraction and longitude past
// full Moon, the apparent place (moonll) and, through altaz with the
// apparent place and the distance in au, the topocentric place; no
// magnitude, astrometric place, deflection or annual aberration. Returns 0.
int domoon(Place *place)
{
    double re[3], pe[3], pp[3], qq[3];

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

    moonll(TDT, pp, place);
    place->kind = BodyKind::moon;
    for (int i = 0; i < 3; i++)
        place->ecliptic[i] = obpolar[i];
    place->true_distance = obpolar[2];
    place->magnitude = NAN;
    place->diameter = NAN;
    for (int i = 0; i < 2; i++)
        place->astrometric_j2000[i] = place->astrometric_b1950[i] =
            place->astrometric_of_date[i] = NAN;
    place->light_time_correction = {NAN, NAN};
    place->constellation = nullptr;

    for (int i = 0; i < 3; i++)
        qq[i] = re[i] + pp[i];
    angles(pp, qq, re);
    place->elongation = std::acos(-ep);
    place->illuminated = (1.0 + pq) * 0.5;
    place->semidiameter = MOON_RADIUS_RATIO * place->horizontal_parallax + SEMIDIAMETER_ADD / RTS;
    place->past_full = modtp(place->apparent_ecliptic[0] - pe[0]);

    double pol[3] = {place->ra, place->dec, place->distance};
    place->topocentric = altaz(pol, UT);
    return 0;
}

}  // namespace orvik
