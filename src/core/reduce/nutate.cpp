// Nutation in longitude and obliquity (IAU 1980 theory) and its application
// to an equatorial vector.
#include <cmath>
#include <cstdlib>
#include "protos.h"

namespace orvik {

// The IAU 1980 series after its term in Omega alone, in the published order.
// Each row: multiples of l, l', F, D, Omega; the sine amplitude in longitude
// (0.0001") and its rate (0.0001" per 10 Julian centuries); the cosine
// amplitude in obliquity (0.0001") and its rate (0.0001" per 10 Julian centuries).
const std::int16_t nt[945] = {
     0,  0,  0,  0,  2,   2062,   2,  -895,   5,
    -2,  0,  2,  0,  1,     46,   0,   -24,   0,
     2,  0, -2,  0,  0,     11,   0,     0,   0,
    -2,  0,  2,  0,  2,     -3,   0,     1,   0,
     1, -1,  0, -1,  0,     -3,   0,     0,   0,
     0, -2,  2, -2,  1,     -2,   0,     1,   0,
     2,  0, -2,  0,  1,      1,   0,     0,   0,
     0,  0,  2, -2,  2, -13187, -16,  5736, -31,
     0,  1,  0,  0,  0,   1426, -34,    54,  -1,
     0,  1,  2, -2,  2,   -517,  12,   224,  -6,
     0, -1,  2, -2,  2,    217,  -5,   -95,   3,
     0,  0,  2, -2,  1,    129,   1,   -70,   0,
     2,  0,  0, -2,  0,     48,   0,     1,   0,
     0,  0,  2, -2,  0,    -22,   0,     0,   0,
     0,  2,  0,  0,  0,     17,  -1,     0,   0,
     0,  1,  0,  0,  1,    -15,   0,     9,   0,
     0,  2,  2, -2,  2,    -16,   1,     7,   0,
     0, -1,  0,  0,  1,    -12,   0,     6,   0,
    -2,  0,  0,  2,  1,     -6,   0,     3,   0,
     0, -1,  2, -2,  1,     -5,   0,     3,   0,
     2,  0,  0, -2,  1,      4,   0,    -2,   0,
     0,  1,  2, -2,  1,      4,   0,    -2,   0,
     1,  0,  0, -1,  0,     -4,   0,     0,   0,
     2,  1,  0, -2,  0,      1,   0,     0,   0,
     0,  0, -2,  2,  1,      1,   0,     0,   0,
     0,  1, -2,  2,  0,     -1,   0,     0,   0,
     0,  1,  0,  0,  2,      1,   0,     0,   0,
    -1,  0,  0,  1,  1,      1,   0,     0,   0,
     0,  1,  2, -2,  0,     -1,   0,     0,   0,
     0,  0,  2,  0,  2,  -2274,  -2,   977,  -5,
     1,  0,  0,  0,  0,    712,   1,    -7,   0,
     0,  0,  2,  0,  1,   -386,  -4,   200,   0,
     1,  0,  2,  0,  2,   -301,   0,   129,  -1,
     1,  0,  0, -2,  0,   -158,   0,    -1,   0,
    -1,  0,  2,  0,  2,    123,   0,   -53,   0,
     0,  0,  0,  2,  0,     63,   0,    -2,   0,
     1,  0,  0,  0,  1,     63,   1,   -33,   0,
    -1,  0,  0,  0,  1,    -58,  -1,    32,   0,
    -1,  0,  2,  2,  2,    -59,   0,    26,   0,
     1,  0,  2,  0,  1,    -51,   0,    27,   0,
     0,  0,  2,  2,  2,    -38,   0,    16,   0,
     2,  0,  0,  0,  0,     29,   0,    -1,   0,
     1,  0,  2, -2,  2,     29,   0,   -12,   0,
     2,  0,  2,  0,  2,    -31,   0,    13,   0,
     0,  0,  2,  0,  0,     26,   0,    -1,   0,
    -1,  0,  2,  0,  1,     21,   0,   -10,   0,
    -1,  0,  0,  2,  1,     16,   0,    -8,   0,
     1,  0,  0, -2,  1,    -13,   0,     7,   0,
    -1,  0,  2,  2,  1,    -10,   0,     5,   0,
     1,  1,  0, -2,  0,     -7,   0,     0,   0,
     0,  1,  2,  0,  2,      7,   0,    -3,   0,
     0, -1,  2,  0,  2,     -7,   0,     3,   0,
     1,  0,  2,  2,  2,     -8,   0,     3,   0,
     1,  0,  0,  2,  0,      6,   0,     0,   0,
     2,  0,  2, -2,  2,      6,   0,    -3,   0,
     0,  0,  0,  2,  1,     -6,   0,     3,   0,
     0,  0,  2,  2,  1,     -7,   0,     3,   0,
     1,  0,  2, -2,  1,      6,   0,    -3,   0,
     0,  0,  0, -2,  1,     -5,   0,     3,   0,
     1, -1,  0,  0,  0,      5,   0,     0,   0,
     2,  0,  2,  0,  1,     -5,   0,     3,   0,
     0,  1,  0, -2,  0,     -4,   0,     0,   0,
     1,  0, -2,  0,  0,      4,   0,     0,   0,
     0,  0,  0,  1,  0,     -4,   0,     0,   0,
     1,  1,  0,  0,  0,     -3,   0,     0,   0,
     1,  0,  2,  0,  0,      3,   0,     0,   0,
     1, -1,  2,  0,  2,     -3,   0,     1,   0,
    -1, -1,  2,  2,  2,     -3,   0,     1,   0,
    -2,  0,  0,  0,  1,     -2,   0,     1,   0,
     3,  0,  2,  0,  2,     -3,   0,     1,   0,
     0, -1,  2,  2,  2,     -3,   0,     1,   0,
     1,  1,  2,  0,  2,      2,   0,    -1,   0,
    -1,  0,  2, -2,  1,     -2,   0,     1,   0,
     2,  0,  0,  0,  1,      2,   0,    -1,   0,
     1,  0,  0,  0,  2,     -2,   0,     1,   0,
     3,  0,  0,  0,  0,      2,   0,     0,   0,
     0,  0,  2,  1,  2,      2,   0,    -1,   0,
    -1,  0,  0,  0,  2,      1,   0,    -1,   0,
     1,  0,  0, -4,  0,     -1,   0,     0,   0,
    -2,  0,  2,  2,  2,      1,   0,    -1,   0,
    -1,  0,  2,  4,  2,     -2,   0,     1,   0,
     2,  0,  0, -4,  0,     -1,   0,     0,   0,
     1,  1,  2, -2,  2,      1,   0,    -1,   0,
     1,  0,  2,  2,  1,     -1,   0,     1,   0,
    -2,  0,  2,  4,  2,     -1,   0,     1,   0,
    -1,  0,  4,  0,  2,      1,   0,     0,   0,
     1, -1,  0, -2,  0,      1,   0,     0,   0,
     2,  0,  2, -2,  1,      1,   0,    -1,   0,
     2,  0,  2,  2,  2,     -1,   0,     0,   0,
     1,  0,  0,  2,  1,     -1,   0,     0,   0,
     0,  0,  4, -2,  2,      1,   0,     0,   0,
     3,  0,  2, -2,  2,      1,   0,     0,   0,
     1,  0,  2, -2,  0,     -1,   0,     0,   0,
     0,  1,  2,  0,  1,      1,   0,     0,   0,
    -1, -1,  0,  2,  1,      1,   0,     0,   0,
     0,  0, -2,  0,  1,     -1,   0,     0,   0,
     0,  0,  2, -1,  2,     -1,   0,     0,   0,
     0,  1,  0,  2,  0,     -1,   0,     0,   0,
     1,  0, -2, -2,  0,     -1,   0,     0,   0,
     0, -1,  2,  0,  1,     -1,   0,     0,   0,
     1,  1,  0, -2,  1,     -1,   0,     0,   0,
     1,  0, -2,  2,  0,     -1,   0,     0,   0,
     2,  0,  0,  2,  0,      1,   0,     0,   0,
     0,  0,  2,  4,  2,     -1,   0,     0,   0,
     0,  1,  0,  1,  0,      1,   0,     0,   0,
};

constexpr int nt_rows = 105;
constexpr double nt_unit = 0.0001;             // arc seconds per unit of the table

// sscc: fills sn[k] and cs[k] with the sines and cosines of the multiples
// 1 ... n of the angle arg (radians); the first two multiples are always
// filled. Returns 0.
static int sscc(double sn[5][8], double cs[5][8], int k, double arg, int n)
{
    double s = std::sin(arg);
    double c = std::cos(arg);
    sn[k][0] = s;
    cs[k][0] = c;
    sn[k][1] = 2.0 * s * c;
    cs[k][1] = c * c - s * s;
    for (int i = 2; i < n; i++) {
        sn[k][i] = s * cs[k][i - 1] + c * sn[k][i - 1];
        cs[k][i] = c * cs[k][i - 1] - s * sn[k][i - 1];
    }
    return 0;
}

// Fundamental argument (radians) from its polynomial in T, arc seconds: the
// linear part c1 T + c0 is reduced to one revolution before the higher
// terms are added.
static double argument(double c0, double c1, double T, double higher)
{
    double A = c1 * T + c0;
    A = A - TURNAS * std::floor(A / TURNAS);
    return (A + higher) * STR;
}

// The IAU 1980 series at the Julian date J: the nutation in longitude and
// obliquity (radians), with sn and cs left holding the sines and cosines
// of the multiples of the fundamental arguments.
static Nutation series(double J, double sn[5][8], double cs[5][8])
{
    double T = (J - J2000) / JCENTURY;   // Julian centuries from J2000
    double T2 = T * T;
    double T10 = T / 10.0;

    double OM = argument(450160.28, -6962890.539, T, (7.455 + 0.008 * T) * T2);
    double MS = argument(1287099.804, 129596581.224, T, -(0.577 + 0.012 * T) * T2);
    double MM = argument(485866.733, 1717915922.633, T, (31.31 + 0.064 * T) * T2);
    double FF = argument(335778.877, 1739527263.137, T, (0.011 * T - 13.257) * T2);
    double DD = argument(1072261.307, 1602961601.328, T, (0.019 * T - 6.891) * T2);

    sscc(sn, cs, 0, MM, 3);
    sscc(sn, cs, 1, MS, 2);
    sscc(sn, cs, 2, FF, 4);
    sscc(sn, cs, 3, DD, 4);
    sscc(sn, cs, 4, OM, 2);

    double spsi = 0.0, seps = 0.0;   // units of 0.0001"
    for (int row = 0; row < nt_rows; row++) {
        const std::int16_t *p = &nt[9 * row];
        double sv = 0.0, cv = 1.0;
        bool first = true;
        for (int k = 0; k < 5; k++) {
            int m = p[k];
            if (m == 0)
                continue;
            int j = std::abs(m) - 1;
            double su = m < 0 ? -sn[k][j] : sn[k][j];
            double cu = cs[k][j];
            if (first) {
                sv = su;
                cv = cu;
                first = false;
            } else {
                double sw = su * cv + cu * sv;
                cv = cu * cv - su * sv;
                sv = sw;
            }
        }
        double f = p[5];
        if (p[6] != 0)
            f += p[6] * T10;
        double g = p[7];
        if (p[8] != 0)
            g += p[8] * T10;
        spsi += f * sv;
        seps += g * cv;
    }
    // The term in Omega alone.
    spsi += (-1742.0 * T10 - 171996.0) * sn[4][0];
    seps += (89.0 * T10 + 92025.0) * cs[4][0];

    return Nutation{nt_unit * STR * spsi, nt_unit * STR * seps};
}

// nutation_iau1980: nutation in longitude and in obliquity (radians) of the
// Julian date J (dynamical time), from the 106 terms of the IAU 1980 series
// (Seidelmann 1982, Celestial Mechanics 27, 79). Pure.
Nutation nutation_iau1980(double J)
{
    double s[5][8], c[5][8];
    return series(J, s, c);
}

// nutate_vector: carries the rectangular equatorial vector p from the mean
// equator and equinox of a date to its true equator and equinox, in place,
// given the date's mean obliquity ob and nutation nut; change, when given,
// receives the change of direction. Pure.
void nutate_vector(const Obliquity &ob, const Nutation &nut, double p[3], Correction *change)
{
    const double ce0 = ob.cos, se0 = ob.sin;   // mean obliquity
    const double dpsi = nut.longitude, deps = nut.obliquity;
    double ce = std::cos(ob.angle + deps);   // true obliquity
    double se = std::sin(ob.angle + deps);
    double sino = std::sin(deps);
    double cl = std::cos(dpsi);
    double sl = std::sin(dpsi);

    double q[3];
    q[0] = cl * p[0] - sl * ce0 * p[1] - sl * se0 * p[2];
    q[1] = sl * ce * p[0] + (cl * ce0 * ce + se0 * se) * p[1]
           - (sino + (1.0 - cl) * se0 * ce) * p[2];
    q[2] = sl * se * p[0] + (sino + (cl - 1.0) * se * ce0) * p[1]
           + (cl * se0 * se + ce0 * ce) * p[2];

    double d[3];
    for (int i = 0; i < 3; i++)
        d[i] = q[i] - p[i];
    if (change != nullptr)
        *change = correction(p, d);
    for (int i = 0; i < 3; i++)
        p[i] = q[i];
}

}  // namespace orvik
