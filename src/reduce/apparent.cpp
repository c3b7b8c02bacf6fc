// The steps from the astrometric to the apparent place, shared by every kind
// of body: each takes those of its kind.
#include <cmath>
#include "protos.h"

namespace orvik {

// astrometric_places: the astrometric right ascension and declination of
// p, a direction from the Earth referred to the J2000 equator, at the
// equinoxes J2000 and B1950 and, with of_date true, of the date TDT (else
// NaN), into place (radians).
void astrometric_places(const double p[3], bool of_date, Place *place)
{
    double temp[3], pol[3];
    radec(p, pol);
    place->astrometric_j2000[0] = pol[0];
    place->astrometric_j2000[1] = pol[1];
    for (int i = 0; i < 3; i++)
        temp[i] = p[i];
    precess(temp, B1950, -1);
    radec(temp, pol);
    place->astrometric_b1950[0] = pol[0];
    place->astrometric_b1950[1] = pol[1];
    place->astrometric_of_date[0] = place->astrometric_of_date[1] = NAN;
    if (of_date) {
        for (int i = 0; i < 3; i++)
            temp[i] = p[i];
        precess(temp, TDT, -1);
        radec(temp, pol);
        place->astrometric_of_date[0] = pol[0];
        place->astrometric_of_date[1] = pol[1];
    }
}

// apparent_place: carries p, the unit vector from the Earth to the body
// (astrometric, J2000 equator), in place to the apparent direction of the
// true equator and equinox of TDT, by the steps its kind takes: the Sun's
// deflection of light when steps.deflection (q the Sun-to-body, e the
// Sun-to-Earth vector, au, with angles() just called for them; else
// unused), annual aberration when steps.annual_aberration, then precession
// and nutation. Each correction's change (NaN for a step not taken), the
// elongation of the deflection step and the apparent right ascension and
// declination (radians) go into place; mean_of_date, when given, receives
// the direction before the nutation.
void apparent_place(double p[3], const double q[3], const double e[3], ApparentSteps steps,
                    Place *place, double mean_of_date[3])
{
    place->deflection = place->annual_aberration = Correction{NAN, NAN};
    place->deflection_elongation = NAN;
    if (steps.deflection)
        relativity(p, q, e, &place->deflection, &place->deflection_elongation);
    if (steps.annual_aberration)
        annuab(p, &place->annual_aberration);
    precess(p, TDT, -1);
    if (mean_of_date != nullptr) {
        for (int i = 0; i < 3; i++)
            mean_of_date[i] = p[i];
    }
    epsiln(TDT);
    nutate(TDT, p, &place->nutation);
    double pol[3];
    radec(p, pol);
    place->ra = pol[0];
    place->dec = pol[1];
}

}  // namespace orvik
