// Apparent geocentric place of the Sun, derived from the evaluation of the
// Earth, and its horizon coordinates.
#include <cmath>
#include "protos.h"

namespace orvik {

constexpr int SUN_LIGHT_PASSES = 2;        // light-time passes, each from an Earth-Sun distance

// dosun: apparent place of the Sun for the step at TDT (object code 0).
// Requires the Earth evaluated at TDT (rearth, eapolar, pearthb, psunb).
// The light time t is taken from Earth-Sun distances in two passes; the
// light-time-corrected direction is psunb(TDT - t) - pearthb(TDT), which is
// then aberrated, precessed and nutated to the true equator and equinox of
// date (no light deflection). Sets dradt, ddecdt (radians per day) and
// ends in altaz with the distance of the retarded Earth-Sun pair. Fills
// *place: the ecliptic place, the light time and its correction, the
// Earth-Sun distance at TDT as the true distance, the annual aberration and
// nutation, the apparent place, the apparent ecliptic longitude (mean
// ecliptic of date plus the nutation in longitude) and the topocentric
// place. The Earth's globals hold TDT again on return. Returns 0.
int dosun(Place *place)
{
    double rsunT[3], pearthbT[3], psunbT[3], rsunL[3], ecr[3], rec[3], pol[3];

    for (int i = 0; i < 3; i++)
        rsunT[i] = -rearth[i];
    double r = eapolar[2];
    place->kind = BodyKind::sun;
    place->true_distance = r;
    place->magnitude = NAN;
    place->diameter = NAN;
    place->elongation = NAN;
    place->illuminated = NAN;
    for (int i = 0; i < 2; i++)
        place->astrometric_j2000[i] = place->astrometric_b1950[i] =
            place->astrometric_of_date[i] = NAN;
    place->constellation = nullptr;
    place->horizontal_parallax = place->semidiameter = place->past_full = NAN;
    lonlat(rsunT, TDT, place->ecliptic, 1);

    for (int i = 0; i < 3; i++) {
        pearthbT[i] = pearthb[i];
        psunbT[i] = psunb[i];
    }

    pol[2] = r;
    double t = 0.0;
    for (int pass = 0; pass < SUN_LIGHT_PASSES; pass++) {
        t = pol[2] / Clightaud;
        kepler(TDT - t, &earth, rsunL, pol);
    }
    r = pol[2];
    place->light_time = t;

    for (int i = 0; i < 3; i++) {
        rsunL[i] = -rsunL[i];
        ecr[i] = psunb[i] - pearthbT[i];
        rec[i] = psunbT[i] - pearthbT[i];
        pol[i] = rec[i] - ecr[i];
    }
    place->light_time_correction = correction(ecr, pol);

    deltap(rsunL, rsunT, &dradt, &ddecdt);
    dradt /= t;
    ddecdt /= t;

    for (int i = 0; i < 3; i++)
        ecr[i] /= r;
    apparent_place(ecr, nullptr, nullptr, ApparentSteps{false, true}, place, rec);

    double y = coseps * rec[1] + sineps * rec[2];
    double lambda = zatan2(rec[0], y) + nutl;
    place->apparent_ecliptic[0] = lambda;
    place->apparent_ecliptic[1] = NAN;
    place->longitude = modtp(lambda);

    place->distance = r;
    const double apparent[3] = {place->ra, place->dec, r};
    place->topocentric = altaz(apparent, UT);
    return 0;
}

}  // namespace orvik
