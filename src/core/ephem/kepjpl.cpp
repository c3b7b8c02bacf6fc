// The heliocentric and barycentric body vectors built from the ephemeris
// file's items.
#include <cmath>
#include "de200cd.h"
#include "protos.h"

namespace orvik {

double pobjb[3], vobjb[3], pobjh[3], vobjh[3], psunb[3], vsunb[3], pearthb[3], vearth[3];
double jvearth = -1.0;

// earth_of_barycentre: the Earth from the Earth-Moon barycentre (pemb,
// vemb, barycentric), the geocentric Moon (pm, vm) and the Sun (psun, vsun,
// barycentric) and the Earth/Moon mass ratio: heliocentric into ph, vh and
// barycentric into pb, vb (au, au/day, J2000 equator).
void earth_of_barycentre(const double pemb[3], const double vemb[3], const double pm[3],
                         const double vm[3], const double psun[3], const double vsun[3],
                         double mass_ratio, double ph[3], double vh[3], double pb[3],
                         double vb[3])
{
    double ratio = 1.0 / (mass_ratio + 1.0);
    for (int k = 0; k < 3; k++) {
        ph[k] = pemb[k] - psun[k];
        vh[k] = vemb[k] - vsun[k];
        ph[k] -= pm[k] * ratio;
        vh[k] -= vm[k] * ratio;
        pb[k] = ph[k] + psun[k];
        vb[k] = vh[k] + vsun[k];
    }
}

// Evaluates body iobj at J into p and v; a failure ends the program: a
// date outside the ephemeris file with its report (deoutside), a damaged
// record with its report (dedamaged).
static void jplorend(double J, int iobj, double *p, double *v)
{
    int r = jpl(J, iobj, p, v);
    if (r == -2)
        dedamaged();
    if (r != 0)
        deoutside(J);
}

// kepjpl: the position of a body from the ephemeris file at the Julian date
// J (dynamical time). With e the Earth's record: the Earth; otherwise, by
// objnum, the geocentric Moon (3) or a major planet (1, 2, 4 to 9); any other
// code gives the Sun itself. rect receives the position relative to the Sun
// (the Moon: to the Earth's centre), J2000 equator, au; polar its longitude
// (0 to 2 pi) and latitude (radians) on the J2000 ecliptic and its length
// (au). Also sets psunb, vsunb, pobjb, vobjb, pobjh, vobjh, and for the
// Earth pearthb, vearth and jvearth. A date outside the file ends the
// program. Returns 0.
int kepjpl(double J, const orbit *e, double rect[3], double polar[3])
{
    jplorend(J, 11, psunb, vsunb);

    if (e == &earth) {
        double pm[3], vm[3];
        jplorend(J, 10, pm, vm);
        jplorend(J, 3, pobjb, vobjb);
        earth_of_barycentre(pobjb, vobjb, pm, vm, psunb, vsunb, deinfo.emrat, pobjh, vobjh,
                            pearthb, vearth);
        jvearth = J;
    } else if (objnum == 3) {
        double pm[3], vm[3];
        jplorend(J, 10, pm, vm);
        for (int k = 0; k < 3; k++) {
            pobjb[k] = pobjh[k] = pm[k];
            vobjb[k] = vobjh[k] = vm[k];
        }
    } else if (objnum >= 1 && objnum <= 9) {
        jplorend(J, objnum, pobjb, vobjb);
        for (int k = 0; k < 3; k++) {
            pobjh[k] = pobjb[k] - psunb[k];
            vobjh[k] = vobjb[k] - vsunb[k];
        }
    } else {
        for (int k = 0; k < 3; k++) {
            pobjb[k] = psunb[k];
            vobjb[k] = vsunb[k];
            pobjh[k] = vobjh[k] = 0.0;
        }
    }

    for (int k = 0; k < 3; k++)
        rect[k] = pobjh[k];

    epsiln(J2000);
    double x = pobjh[0], y = pobjh[1], z = pobjh[2];
    double r = std::sqrt(x * x + y * y + z * z);
    polar[2] = r;
    double yp = coseps * y + sineps * z;
    double zp = -sineps * y + coseps * z;
    polar[0] = zatan2(x, yp);
    double sinb = r != 0.0 ? zp / r : 0.0;
    polar[1] = std::asin(sinb > 1.0 ? 1.0 : (sinb < -1.0 ? -1.0 : sinb));
    return 0;
}

}  // namespace orvik
