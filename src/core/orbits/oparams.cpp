// Osculating Keplerian elements from a position and velocity.
#include <cmath>
#include "constants.h"
#include "time/timescales.h"
#include "display/display.h"
#include "orbits/orbits.h"
#include "reduce/reduce.h"
#include "orvik/body.h"
#include "orvik/ephemeris.h"

namespace orvik {

// GM of the ephemeris bodies 1 to 9 (Mercury, Venus, Earth-Moon barycentre,
// Mars ... Pluto), au^3/day^2: DE200's, used when the ephemeris file in use
// does not give its own.
const double masses[9] = {
    4.912547451450812e-11, 7.243456209632766e-10, 8.997011658557308e-10,
    9.549528942224058e-11, 2.825342103445926e-07, 8.45946850483066e-08,
    1.288816238138035e-08, 1.532112481284276e-08, 2.276247751863699e-12,
};


// The equatorial vector x of the mean equator and equinox of JDE in
// ecliptic coordinates of that date, into y.
static void to_ecliptic(const double x[3], double JDE, double y[3])
{
    const Obliquity ob = mean_obliquity(JDE);
    y[0] = x[0];
    y[1] = ob.cos * x[1] + ob.sin * x[2];
    y[2] = -ob.sin * x[1] + ob.cos * x[2];
}

// The orientation of the orbit of ecliptic position r and velocity rd,
// with h2 the square of its angular momentum per unit mass (from a and e)
// and v the true anomaly of r (radians): the inclination inc (0 ... pi),
// the longitude of the ascending node W and the argument of perihelion w
// (0 ... 2 pi), radians.
static void orientation(const double r[3], const double rd[3], double h2, double v,
                        double *inc, double *W, double *w)
{
    double hx = r[1] * rd[2] - rd[1] * r[2];
    double hy = r[2] * rd[0] - rd[2] * r[0];
    double hz = r[0] * rd[1] - rd[0] * r[1];
    *W = zatan2(-hy, hx);
    double sinW = std::sin(*W), cosW = std::cos(*W);
    double h = std::sqrt(h2);
    double hsini = std::fabs(hx) > std::fabs(hy) ? hx / sinW : -hy / cosW;

    // |h| comes from a and e, so the ratios may pass 1 by a rounding error
    // for a polar orbit; they are held to [-1, 1].
    double cosi = std::fmax(-1.0, std::fmin(1.0, hz / h));
    double sini = std::fmax(-1.0, std::fmin(1.0, hsini / h));
    *inc = std::asin(sini);
    if (cosi < 0.0)
        *inc = PI - *inc;   // retrograde: the sine alone leaves the inclination below 90 degrees

    double X = r[0] * cosW + r[1] * sinW;
    double Y = (-r[0] * sinW + r[1] * cosW) * cosi + r[2] * sini;
    double u = zatan2(X, Y);
    *w = u - v;
    if (*w >= TWOPI)
        *w -= TWOPI;
    if (*w < 0.0)
        *w += TWOPI;
}

// oparams: the osculating elements of body number body (ephemeris numbering:
// 1 to 9 heliocentric, 10 the Moon, geocentric) from its position re (au)
// and velocity rdote (au/day) at the Julian date J, both referred to the
// mean equator and equinox of the Julian date JDE. The elements, referred
// to the mean ecliptic and equinox of JDE, go into orb with epoch J and
// equinox JDE, angles in degrees and the daily motion in degrees per day;
// its name, magnitude and semidiameter are not touched. The masses are
// those of the ephemeris file whose layout is file when it gives them,
// otherwise the built-in ones (file may be null). Returns 0;
// OPARAMS_NO_MASS for a body number outside 1 to 10 and
// OPARAMS_NOT_ELLIPTICAL for a motion that is not elliptical, orb then
// unchanged.
int oparams(const double re[3], const double rdote[3], double J, double JDE, int body,
            const delayout *file, orbit *orb)
{
    if (body < 1 || body > 10)
        return OPARAMS_NO_MASS;
    bool filegm = file != nullptr && file->hasgm;
    const double *gm = filegm ? file->gm : masses;
    double gmsun = filegm ? file->gm[9] : GM_SUN;
    // The Moon about the Earth: the GM of the Earth-Moon pair (body 3's).
    double GM = body == 10 ? gm[2] : gm[body - 1] + gmsun;

    double r[3], rd[3];
    to_ecliptic(re, JDE, r);
    to_ecliptic(rdote, JDE, rd);

    double s2 = rd[0] * rd[0] + rd[1] * rd[1] + rd[2] * rd[2];
    double rho = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
    double sigma = r[0] * rd[0] + r[1] * rd[1] + r[2] * rd[2];

    // Vis-viva: 1/a. Written so that a state with NaN components is refused.
    double p = s2 / GM;
    double q = 2.0 / rho - p;
    if (!(q > 0.0))
        return OPARAMS_NOT_ELLIPTICAL;
    double a = 1.0 / q;
    double n = std::sqrt(GM / (a * a * a));   // mean motion, radians per day

    double ecosE = rho * p - 1.0;
    double esinE = sigma / std::sqrt(GM * a);
    double E = zatan2(ecosE, esinE);
    double e = std::sqrt(ecosE * ecosE + esinE * esinE);
    if (!(e < 1.0))
        return OPARAMS_NOT_ELLIPTICAL;
    double sinE = std::sin(E), cosE = std::cos(E);
    double M = E - e * sinE;

    double k = 1.0 - e * cosE;
    double sinv = std::sqrt(1.0 - e * e) * sinE / k;
    double cosv = (cosE - e) / k;
    double v = zatan2(cosv, sinv);

    double inc, W, w;
    orientation(r, rd, a * GM * (1.0 - e * e), v, &inc, &W, &w);

    orb->epoch = J;
    orb->i = inc * RTD;
    orb->W = W * RTD;
    orb->w = w * RTD;
    orb->a = a;
    orb->dm = n * RTD;
    orb->ecc = e;
    orb->M = M * RTD;
    orb->equinox = JDE;
    orb->oelmnt = nullptr;
    orb->celmnt = nullptr;
    orb->L = 0.0;
    orb->r = 0.0;
    orb->plat = 0.0;
    return 0;
}

}  // namespace orvik
