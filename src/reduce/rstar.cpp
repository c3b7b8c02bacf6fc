// Apparent place of a catalogue star: space motion from the catalogue epoch,
// annual parallax, deflection, aberration, precession and nutation, then the
// horizon coordinates.
#include <cmath>
#include "protos.h"

namespace orvik {

constexpr double FARAWAY = 1e38;         // distance of a star for the diurnal parallax, au

// dostar: the reduction routine of menu code 88; reduces the star record
// that elobject points at (rstar) into *place. Reads elobject. Returns 0.
int dostar(Place *place)
{
    return rstar(static_cast<star *>(elobject), place);
}

// rstar: reduces the star el to its apparent place of date at TDT, as seen
// from the Earth at rearth (heliocentric, J2000 equator, au), and carries
// it to the site with altaz for UT. A record of epoch B1950 is first
// converted to FK5 at J2000, in place (saying so on the console). Sets
// dradt and ddecdt to zero. Fills *place: the catalogue magnitude, the
// elongation, the astrometric places of J2000, B1950 and of date, each
// correction, the apparent and the topocentric place; no true distance,
// light time, ecliptic place, illuminated fraction, diameter or
// constellation. Returns 0.
int rstar(star *el, Place *place)
{
    double q[3], m[3];
    for (;;) {
        // Unit vector towards the star and its space motion per century, in
        // units of its distance, at the catalogue epoch.
        const double cr = std::cos(el->ra), sr = std::sin(el->ra);
        const double cd = std::cos(el->dec), sd = std::sin(el->dec);
        q[0] = cr * cd;
        q[1] = sr * cd;
        q[2] = sd;
        const double vpi = AUCY * el->v * el->px;
        m[0] = -el->mura * cd * sr - el->mudec * sd * cr + vpi * q[0];
        m[1] = el->mura * cd * cr - el->mudec * sd * sr + vpi * q[1];
        m[2] = el->mudec * cd + vpi * q[2];
        if (el->epoch != B1950)
            break;
        fk4fk5(q, m, el);   // the record is now of epoch J2000
    }

    // The Earth referred to the catalogue's equator and equinox.
    double e[3] = {rearth[0], rearth[1], rearth[2]};
    precess(e, el->epoch, -1);

    // The star from the Earth at TDT, in units of its distance.
    const double T = (TDT - el->epoch) / JCENTURY;
    double p[3];
    for (int i = 0; i < 3; i++)
        p[i] = q[i] + T * m[i] - el->px * e[i];
    precess(p, el->epoch, 1);

    for (int i = 0; i < 3; i++)
        e[i] = rearth[i];
    angles(p, p, e);
    for (int i = 0; i < 3; i++)
        p[i] /= EO;

    place->kind = BodyKind::star;
    for (int i = 0; i < 3; i++)
        place->ecliptic[i] = NAN;
    place->light_time = NAN;
    place->light_time_correction = {NAN, NAN};
    place->magnitude = el->mag;
    place->true_distance = NAN;
    place->diameter = NAN;
    place->elongation = std::acos(-ep);
    place->illuminated = NAN;
    place->constellation = nullptr;
    place->apparent_ecliptic[0] = place->apparent_ecliptic[1] = NAN;
    place->longitude = NAN;
    place->horizontal_parallax = place->semidiameter = place->past_full = NAN;
    astrometric_places(p, true, place);
    apparent_place(p, p, e, ALL_STEPS, place);

    dradt = 0.0;
    ddecdt = 0.0;
    place->distance = FARAWAY;
    const double polar[3] = {place->ra, place->dec, FARAWAY};
    place->topocentric = altaz(polar, UT);
    return 0;
}

}  // namespace orvik
