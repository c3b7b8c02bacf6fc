// FK4 (B1950.0) to FK5 (J2000.0) conversion of a catalogue star. The
// E-terms, their rate and the 6x6 matrix are those of Standish (1982, A&A
// 115, 20) and Aoki et al. (1983, A&A 128, 263), as the Explanatory
// Supplement to the Astronomical Almanac (1992) gives them.
#include <cmath>
#include "constants.h"
#include "display/display.h"
#include "reduce/reduce.h"
#include "orvik/body.h"

namespace orvik {

// E-terms of aberration, radians.
static const double A[3] = {-1.62557e-6, -3.1919e-7, -1.3843e-7};

// Rate of the E-terms, arc seconds per century.
static const double Ad[3] = {1.244e-3, -1.579e-3, -6.6e-4};

// The FK4 to FK5 transformation of the six-vector (unit position, velocity
// in arc seconds per century), adopted from 1984.
static const double Mat[6][6] = {
    {0.9999256782, -0.0111820611, -0.0048579477, 2.42395018e-6, -2.710663e-8, -1.177656e-8},
    {0.011182061, 0.9999374784, -2.71765e-5, 2.710663e-8, 2.42397878e-6, -6.587e-11},
    {0.0048579479, -2.71474e-5, 0.9999881997, 1.177656e-8, -6.582e-11, 2.42410173e-6},
    {-0.000551, -0.238565, 0.435739, 0.99994704, -0.01118251, -0.00485767},
    {0.238514, -0.002667, -0.008541, 0.01118251, 0.99995883, -2.718e-5},
    {-0.435623, 0.012254, 0.002117, 0.00485767, -2.714e-5, 1.00000956},
};

// fk4_to_fk5: converts the star el from the FK4 system at B1950.0 to the
// FK5 system at J2000.0. p is the unit vector towards the star and m its
// space motion, in units of its distance per century (both mean equator
// and equinox B1950, FK4). On return p and m hold the FK5 vectors (m in
// arc seconds per century), and el has its right ascension and declination
// (radians), proper motions (radians per Julian century), parallax
// (radians), radial velocity (km/s; changed only when the parallax is
// positive) and epoch (J2000) of FK5. Pure.
void fk4_to_fk5(double p[3], double m[3], star *el)
{
    for (int i = 0; i < 3; i++)
        m[i] *= RTS;
    double a = 0.0, b = 0.0;
    for (int i = 0; i < 3; i++) {
        a += A[i] * p[i];
        b += Ad[i] * p[i];
    }

    // Remove the E-terms from the position and the motion.
    double R[6];
    for (int i = 0; i < 3; i++) {
        R[i] = p[i] - A[i] + a * p[i];
        R[i + 3] = m[i] - Ad[i] + b * p[i];
    }

    double S[6];
    for (int i = 0; i < 6; i++) {
        S[i] = 0.0;
        for (int j = 0; j < 6; j++)
            S[i] += Mat[i][j] * R[j];
    }
    for (int i = 0; i < 3; i++) {
        p[i] = S[i];
        m[i] = S[i + 3];
    }

    b = p[0] * p[0] + p[1] * p[1];
    const double c = b + p[2] * p[2];
    a = std::sqrt(c);

    el->ra = zatan2(p[0], p[1]);
    el->dec = std::asin(p[2] / a);
    el->mura = (m[1] * p[0] - p[1] * m[0]) / (RTS * b);
    el->mudec = (m[2] * b - (p[0] * m[0] + p[1] * m[1]) * p[2]) / (RTS * c * std::sqrt(b));
    if (el->px > 0.0)
        el->v = (p[0] * m[0] + p[1] * m[1] + p[2] * m[2]) / (el->px * AUCY * RTS * a);
    el->px = el->px / a;
    el->epoch = J2000;
}

// star_motion: the unit vector q towards the star el and its space motion
// m per Julian century, in units of its distance, at the catalogue epoch
// (equator and equinox of the epoch).
void star_motion(const star &el, double q[3], double m[3])
{
    const double cr = std::cos(el.ra), sr = std::sin(el.ra);
    const double cd = std::cos(el.dec), sd = std::sin(el.dec);
    q[0] = cr * cd;
    q[1] = sr * cd;
    q[2] = sd;
    const double vpi = AUCY * el.v * el.px;
    m[0] = -el.mura * cd * sr - el.mudec * sd * cr + vpi * q[0];
    m[1] = el.mura * cd * cr - el.mudec * sd * sr + vpi * q[1];
    m[2] = el.mudec * cd + vpi * q[2];
}

// fk5_star: the star el, of epoch B1950 (FK4), carried to FK5 at J2000
// (fk4_to_fk5); any other star unchanged. Pure.
star fk5_star(const star &el)
{
    star fk5 = el;
    if (fk5.epoch == B1950) {
        double q[3], m[3];
        star_motion(fk5, q, m);
        fk4_to_fk5(q, m, &fk5);
    }
    return fk5;
}

}  // namespace orvik
