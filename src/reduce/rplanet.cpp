// Planet and orbit reduction: doplanet, reduce.
#include <cmath>
#include "protos.h"

namespace orvik {

// Magnitude formula: 5 / ln 10 and 2.5 / ln 10 as the formula states them.
constexpr double MAGDIST = 2.1715;   // magnitudes per unit of ln(EO * SO)
constexpr double MAGPHASE = 1.085;   // magnitudes per unit of ln(phase factor)

// doplanet: evaluates the current object (elobject, an orbit record) at TDT
// into robject and obpolar, and reduces it to the apparent and topocentric
// place with reduce into *place. Needs the Earth evaluated at TDT. Reads
// elobject, TDT, rearth; writes robject, obpolar and what reduce writes.
// Returns 0.
int doplanet(Place *place)
{
    orbit *el = static_cast<orbit *>(elobject);
    kepler(TDT, el, robject, obpolar);
    reduce(el, robject, rearth, place);
    return 0;
}

// reduce: carries the object from its heliocentric geometric position at TDT
// to the apparent geocentric place of date (true equator and equinox, radians)
// and carries it to the site with altaz for the UT of the step.
//   elemnt  the object's orbit record (magnitude and semidiameter are read)
//   q       heliocentric position of the object at TDT, J2000 equator, au;
//           replaced by its position at TDT - light time
//   e       heliocentric position of the Earth at TDT, J2000 equator, au
// Needs pobjb to hold the object at TDT (kepler just called) and pearthb,
// vearth the Earth at TDT. Objects computed from their elements (codes 10
// and 99) have a heliocentric pobjb, so pearthb is replaced by e for them.
// Fills *place: the heliocentric ecliptic place of date, the light time and
// its correction, the true distance |q - e| before the light time (au), the
// approximate visual magnitude from the record's magnitude at 1 au, the
// distances and the phase, the elongation, illuminated fraction and
// diameter, the astrometric places of J2000 and B1950, each correction, the
// constellation, the apparent and the topocentric place. Returns 0.
int reduce(orbit *elemnt, double q[3], double e[3], Place *place)
{
    double temp[3], p[3];

    for (int i = 0; i < 3; i++)
        temp[i] = q[i];
    place->kind = BodyKind::planet;
    lonlat(q, TDT, place->ecliptic, 1);

    if (objnum == 99 || objnum == 10) {
        for (int i = 0; i < 3; i++)
            pearthb[i] = e[i];
    }

    lightt(elemnt, q, e, &place->light_time_correction);
    place->light_time = lighttime;

    for (int i = 0; i < 3; i++)
        p[i] = pobjb[i] - pearthb[i];
    angles(p, q, e);

    double d2 = 0.0;
    for (int i = 0; i < 3; i++) {
        double d = temp[i] - e[i];
        d2 += d * d;
    }
    place->true_distance = std::sqrt(d2);
    double f = (0.99 * pq + 1.01) * 0.5;
    place->magnitude = elemnt->mag + MAGDIST * std::log(EO * SO) - MAGPHASE * std::log(f);
    place->longitude = NAN;
    place->elongation = std::acos(-ep);
    place->illuminated = (1.0 + pq) * 0.5;
    place->diameter = 2.0 * elemnt->sdiam / EO;

    for (int i = 0; i < 3; i++)
        p[i] /= EO;
    astrometric_places(p, false, place);
    apparent_place(p, q, e, ALL_STEPS, place);
    place->constellation = whatconstel(p, TDT);

    place->apparent_ecliptic[0] = place->apparent_ecliptic[1] = NAN;
    place->horizontal_parallax = place->semidiameter = place->past_full = NAN;
    place->distance = EO;
    const double apparent[3] = {place->ra, place->dec, EO};
    place->topocentric = altaz(apparent, UT);
    return 0;
}

// ecliptic_place: the geometric ecliptic longitude and latitude (radians,
// mean ecliptic and equinox of TDT) and radius (au) at TDT of the current
// object (objnum, elobject) into place->ecliptic, as its reduction finds
// them before its light time: heliocentric for a planet or orbit,
// geocentric for the Sun (menu code 0). Needs the Earth evaluated at TDT;
// evaluates a planet or orbit at TDT, as its reduction does first. Returns
// 0, or -1 (nothing set) for the Moon and stars.
int ecliptic_place(Place *place)
{
    double q[3], polar[3];
    if (objnum == 0) {
        for (int i = 0; i < 3; i++)
            q[i] = -rearth[i];
    } else if (objnum != 3 && objnum != 88 && elobject != nullptr) {
        kepler(TDT, static_cast<orbit *>(elobject), q, polar);
    } else {
        return -1;
    }
    lonlat(q, TDT, place->ecliptic, 1);
    return 0;
}

}  // namespace orvik
