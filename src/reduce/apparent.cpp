// The steps from the astrometric to the apparent place that planets, orbits
// and stars share.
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
// true equator and equinox of TDT: the Sun's deflection of light (q the
// Sun-to-body, e the Sun-to-Earth vector, au, with angles() just called for
// them), annual aberration, precession and nutation. Each correction's
// change, the elongation of the deflection step and the apparent right
// ascension and declination (radians) go into place.
void apparent_place(double p[3], const double q[3], const double e[3], Place *place)
{
    relativity(p, q, e, &place->deflection, &place->deflection_elongation);
    annuab(p, &place->annual_aberration);
    precess(p, TDT, -1);
    epsiln(TDT);
    nutate(TDT, p, &place->nutation);
    double pol[3];
    radec(p, pol);
    place->ra = pol[0];
    place->dec = pol[1];
}

}  // namespace orvik
