// Body positions from orbital elements: Kepler's equation for the ellipse,
// Barker's for the parabola and its hyperbolic form.
#include <cmath>
#include "constants.h"
#include "time/timescales.h"
#include "display/display.h"
#include "orbits/orbits.h"
#include "reduce/reduce.h"
#include "orvik/body.h"

namespace orvik {

constexpr double dm1au = kgauss * RTD;     // daily motion at a mean distance of 1 au, degrees/day
constexpr double barker = 0.0364911624;    // 3 k / sqrt(2), au^1.5/day
constexpr double kepeps = 1e-11;           // stopping bound of Kepler's equations, radians
constexpr double barkeps = 1e-15;          // stopping bound of Barker's equation, relative
constexpr int maxpass = 200;               // iteration cap of every solver
constexpr int newtonpass = 50;             // passes of plain Newton before the bracketed solver

// One solution of Barker's equation s^3 + 3 s = B for s = tan(v/2) by
// Newton's method from s0, at most maxpass passes; *s receives the last
// iterate. Returns true when the relative change fell to barkeps.
static bool barker_from(double B, double s0, double *s)
{
    double x = s0;
    for (int pass = 0; pass < maxpass; pass++) {
        double x1 = (2.0 * x * x * x + B) / (3.0 * (x * x + 1.0));
        double d = x1 - x;
        if (x1 != 0.0)
            d /= x1;
        x = x1;
        if (std::fabs(d) <= barkeps) {
            *s = x;
            return true;
        }
    }
    *s = x;
    return false;
}

// True anomaly (radians) and distance (au) of the parabolic orbit of
// perihelion distance q, t days after perihelion: Barker's equation from
// s = 0. Far from perihelion the iterates from 0 creep down from B/3 too
// slowly for the pass limit; the solution is then made again from cbrt(B),
// just above the root.
static void parabola(double q, double t, double *v, double *r)
{
    double B = barker * t / (q * std::sqrt(q));
    double s;
    if (!barker_from(B, 0.0, &s))
        barker_from(B, std::cbrt(B), &s);
    *r = q * (1.0 + s * s);
    *v = 2.0 * std::atan(s);
}

// True anomaly (radians, 0 to 2 pi) of the ellipse of eccentricity ecc at
// the mean anomaly Ma (radians, 0 to 2 pi): Kepler's equation
// E - ecc sin E = Ma by Newton's method from E = Ma, stopping when the
// residual before a step is within kepeps. For eccentricities above about
// 0.97 plain Newton can wander without end; when it has not settled after
// newtonpass passes, the equation is solved again keeping the root in
// [Ma - |ecc|, Ma + |ecc|], narrowed by the sign of each residual, where a
// Newton step that would leave the bracket is replaced by halving it.
static double ellipse(double ecc, double Ma)
{
    double E = Ma;
    bool settled = false;
    for (int pass = 0; pass < newtonpass && !settled; pass++) {
        double delta = E - ecc * std::sin(E) - Ma;
        E = E - delta / (1.0 - ecc * std::cos(E));
        settled = std::fabs(delta) <= kepeps;
    }
    if (!settled) {
        double lo = Ma - std::fabs(ecc), hi = Ma + std::fabs(ecc);
        E = Ma;
        for (int pass = 0; pass < maxpass; pass++) {
            double delta = E - ecc * std::sin(E) - Ma;
            if (delta < 0.0)
                lo = E;
            else
                hi = E;
            double next = E - delta / (1.0 - ecc * std::cos(E));
            E = next >= lo && next <= hi ? next : 0.5 * (lo + hi);
            if (std::fabs(delta) <= kepeps)
                break;
        }
    }
    return modtp(2.0 * std::atan(std::sqrt((1.0 + ecc) / (1.0 - ecc)) * std::tan(0.5 * E)));
}

// sinh x - x, to full relative precision also for small x.
static double sinhmx(double x)
{
    if (std::fabs(x) >= 1.0)
        return std::sinh(x) - x;
    double x2 = x * x;
    double term = x * x2 / 6.0;
    double sum = term;
    for (int k = 2; std::fabs(term) > 1e-17 * std::fabs(sum); k++) {
        term *= x2 / ((2.0 * k) * (2.0 * k + 1.0));
        sum += term;
    }
    return sum;
}

// True anomaly (radians, -pi to pi) and distance (au) of the hyperbolic
// orbit of perihelion distance q and eccentricity ecc > 1, t days after
// perihelion: ecc sinh H - H = Ma by Newton's method, the function written
// as (ecc - 1) sinh H + (sinh H - H) so that near-parabolic orbits keep
// their precision. The start is an upper bound of the root, where the
// function is increasing and convex, so the iterates fall monotonically
// onto the root without overshooting.
static void hyperbola(double q, double ecc, double t, double *v, double *r)
{
    double e1 = ecc - 1.0;
    double ah = q / e1;                               // semi-axis, au
    double Ma = kgauss / (ah * std::sqrt(ah)) * t;    // mean anomaly, radians
    double m = std::fabs(Ma);
    double H = std::asinh((m + std::asinh(m / e1)) / ecc);
    double Hc = std::cbrt(6.0 * m / ecc);
    if (Hc < H)
        H = Hc;
    for (int pass = 0; pass < maxpass; pass++) {
        double sh = std::sinh(0.5 * H);
        double step = (e1 * std::sinh(H) + sinhmx(H) - m) / (e1 * std::cosh(H) + 2.0 * sh * sh);
        H -= step;
        if (!(std::fabs(step) > kepeps))
            break;
    }
    if (Ma < 0.0)
        H = -H;
    double sh = std::sinh(0.5 * H);
    *v = 2.0 * std::atan(std::sqrt((ecc + 1.0) / e1) * std::tanh(0.5 * H));
    *r = ah * (e1 * std::cosh(H) + 2.0 * sh * sh);   // a (e cosh H - 1), without cancellation
}

// orbit_position: heliocentric position of the body of orbital elements e
// at the Julian date J (dynamical time). Elliptic orbits (ecc < 1) use the mean
// anomaly M at epoch and the daily motion dm (derived from a when 0);
// parabolic (ecc = 1) and hyperbolic (ecc > 1) orbits take a as the
// perihelion distance and epoch as the perihelion date. polar receives the
// longitude, latitude (radians) and distance (au) on the ecliptic and
// equinox of the elements; rect the J2000 equatorial position (au). Pure.
void orbit_position(double J, const orbit &el, double rect[3], double polar[3])
{
    const orbit *e = &el;
    double inc = e->i * DTR;
    double node = e->W * DTR;
    double peri = e->w * DTR;
    double a = e->a;
    double ecc = e->ecc;

    double v, r;
    if (ecc == 1.0) {
        parabola(a, J - e->epoch, &v, &r);
    } else if (ecc > 1.0) {
        hyperbola(a, ecc, J - e->epoch, &v, &r);
    } else {
        double n = e->dm;
        if (n == 0.0)
            n = dm1au / (a * std::sqrt(a));
        double Ma = modtp((e->M + n * (J - e->epoch)) * DTR);
        v = ellipse(ecc, Ma);
        r = a * (1.0 - ecc * ecc) / (1.0 + ecc * std::cos(v));
    }
    double u = v + peri;

    // Ecliptic polar and rectangular coordinates of the elements' equinox.
    double su = std::sin(u);
    double l = zatan2(std::cos(u), su * std::cos(inc)) + node;
    double b = std::asin(su * std::sin(inc));
    polar[0] = l;
    polar[1] = b;
    polar[2] = r;
    double x = r * std::cos(b) * std::cos(l);
    double y = r * std::cos(b) * std::sin(l);
    double z = r * std::sin(b);

    // Equator of the elements' equinox, then J2000.
    const Obliquity ob = mean_obliquity(e->equinox);
    rect[0] = x;
    rect[1] = y * ob.cos - z * ob.sin;
    rect[2] = y * ob.sin + z * ob.cos;
    precess_vector(rect, e->equinox, 1);
}

}  // namespace orvik
