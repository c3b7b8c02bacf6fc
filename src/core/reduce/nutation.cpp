// Nutation in longitude and obliquity (IAU 1980 theory) and its application
// to an equatorial vector.
#include <array>
#include <cmath>
#include <cstdint>
#include "constants.h"
#include "time/timescales.h"
#include "reduce/reduce.h"
#include "orvik/errors.h"
#include "orvik/place.h"

namespace orvik {

// The IAU 1980 series after its term in Omega alone, in the published order.
// Each row: multiples of l, l', F, D, Omega; the sine amplitude in longitude
// (0.0001") and its rate (0.0001" per 10 Julian centuries); the cosine
// amplitude in obliquity (0.0001") and its rate (0.0001" per 10 Julian centuries).
constexpr std::int16_t nt[945] = {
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
constexpr int nt_arguments = 5;                // l, l', F, D, Omega
constexpr int nt_largest_multiple = 4;         // of any argument in the table
// The multiples 1 ... n of each argument whose sines and cosines are formed.
constexpr int nt_multiples[nt_arguments] = {3, 2, 4, 4, 2};
constexpr int nt_width = 2 * nt_largest_multiple + 1;   // multiples -4 ... 4 of an argument

// A row of the series as the summation takes it: the fundamental arguments
// it holds a multiple of, in the order of the table, each as its place
// (argument * nt_width + multiple + 4) in the tables of sines and cosines of the
// multiples -4 ... 4; its amplitudes and their rates as doubles.
struct NutationTerm {
    int count;                   // nonzero multiples, 1 ... 5
    std::uint8_t multiple[nt_arguments];
    double longitude, longitude_rate, obliquity, obliquity_rate;
};

// True when every row holds a multiple of an argument and no multiple
// beyond those formed.
constexpr bool nutation_terms_sound()
{
    for (int row = 0; row < nt_rows; row++) {
        int count = 0;
        for (int k = 0; k < nt_arguments; k++) {
            const int m = nt[9 * row + k];
            if (m < -nt_multiples[k] || m > nt_multiples[k])
                return false;
            count += m != 0;
        }
        if (count == 0)
            return false;
    }
    return true;
}
static_assert(nutation_terms_sound(), "the series' multiples are those formed");

// The rows of nt, decoded once when the program is built.
constexpr std::array<NutationTerm, nt_rows> nutation_terms()
{
    std::array<NutationTerm, nt_rows> terms{};
    for (int row = 0; row < nt_rows; row++) {
        const std::int16_t *p = &nt[9 * row];
        NutationTerm &t = terms[row];
        for (int k = 0; k < nt_arguments; k++)
            if (p[k] != 0)
                t.multiple[t.count++] =
                    static_cast<std::uint8_t>(k * nt_width + p[k] + nt_largest_multiple);
        t.longitude = p[5];
        t.longitude_rate = p[6];
        t.obliquity = p[7];
        t.obliquity_rate = p[8];
    }
    return terms;
}
constexpr std::array<NutationTerm, nt_rows> nt_terms = nutation_terms();

// sscc: the sines and cosines of the multiples -n ... n (n >= 2) of the
// angle arg (radians) of argument k into sines and cosines, at the places
// k * nt_width + multiple + nt_largest_multiple: the multiples 2 ... n by
// the addition formulas, the negative ones' sines negated (exact).
static void sscc(double *sines, double *cosines, int k, double arg, int n)
{
    double *sn = sines + k * nt_width + nt_largest_multiple;   // sn[m]: sin(m arg)
    double *cs = cosines + k * nt_width + nt_largest_multiple;
    double s = std::sin(arg);
    double c = std::cos(arg);
    sn[1] = s;
    cs[1] = c;
    sn[2] = 2.0 * s * c;
    cs[2] = c * c - s * s;
    for (int m = 3; m <= n; m++) {
        sn[m] = s * cs[m - 1] + c * sn[m - 1];
        cs[m] = c * cs[m - 1] - s * sn[m - 1];
    }
    for (int m = 1; m <= n; m++) {
        sn[-m] = -sn[m];
        cs[-m] = cs[m];
    }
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

// nutation_iau1980: nutation in longitude and in obliquity (radians) of the
// Julian date J (dynamical time), from the 106 terms of the IAU 1980 series
// (Seidelmann 1982, Celestial Mechanics 27, 79). Pure.
Nutation nutation_iau1980(double J)
{
    double T = (J - J2000) / JCENTURY;   // Julian centuries from J2000
    double T2 = T * T;
    double T10 = T / 10.0;

    double OM = argument(450160.28, -6962890.539, T, (7.455 + 0.008 * T) * T2);
    double MS = argument(1287099.804, 129596581.224, T, -(0.577 + 0.012 * T) * T2);
    double MM = argument(485866.733, 1717915922.633, T, (31.31 + 0.064 * T) * T2);
    double FF = argument(335778.877, 1739527263.137, T, (0.011 * T - 13.257) * T2);
    double DD = argument(1072261.307, 1602961601.328, T, (0.019 * T - 6.891) * T2);

    // The sines and cosines of the multiples of each argument, in the order
    // of NutationTerm::multiple. Only the multiples formed are filled, the
    // only ones the rows hold (nutation_terms_sound).
    double sines[nt_arguments * nt_width], cosines[nt_arguments * nt_width];
    sscc(sines, cosines, 0, MM, nt_multiples[0]);
    sscc(sines, cosines, 1, MS, nt_multiples[1]);
    sscc(sines, cosines, 2, FF, nt_multiples[2]);
    sscc(sines, cosines, 3, DD, nt_multiples[3]);
    sscc(sines, cosines, 4, OM, nt_multiples[4]);

    // Each row's argument by the addition formulas, multiple after multiple
    // in the order of the table; its amplitudes with their rates.
    double spsi = 0.0, seps = 0.0;   // units of 0.0001"
    for (const NutationTerm &t : nt_terms) {
        double sv = sines[t.multiple[0]];
        double cv = cosines[t.multiple[0]];
        // The angle sum with the j-th multiple (a row holds at most five).
        auto add = [&](int j) {
            const double su = sines[t.multiple[j]];
            const double cu = cosines[t.multiple[j]];
            const double sw = su * cv + cu * sv;
            cv = cu * cv - su * sv;
            sv = sw;
        };
        if (t.count > 1) {
            add(1);
            if (t.count > 2) {
                add(2);
                if (t.count > 3) {
                    add(3);
                    if (t.count > 4)
                        add(4);
                }
            }
        }
        spsi += (t.longitude + t.longitude_rate * T10) * sv;
        seps += (t.obliquity + t.obliquity_rate * T10) * cv;
    }
    // The term in Omega alone.
    const int omega = 4 * nt_width + nt_largest_multiple + 1;
    spsi += (-1742.0 * T10 - 171996.0) * sines[omega];
    seps += (89.0 * T10 + 92025.0) * cosines[omega];

    return Nutation{nt_unit * STR * spsi, nt_unit * STR * seps};
}

// nutation_matrix: the rotation from the mean equator and equinox of a
// date to its true equator and equinox, given the date's mean obliquity ob
// and nutation nut, with the cosine and sine of the true obliquity. Each
// element is the product the rotation of a vector has always formed, so
// that nutate_with gives the same figures. Pure.
NutationMatrix nutation_matrix(const Obliquity &ob, const Nutation &nut)
{
    const double ce0 = ob.cos, se0 = ob.sin;   // mean obliquity
    const double dpsi = nut.longitude, deps = nut.obliquity;
    double ce = std::cos(ob.angle + deps);   // true obliquity
    double se = std::sin(ob.angle + deps);
    double sino = std::sin(deps);
    double cl = std::cos(dpsi);
    double sl = std::sin(dpsi);

    NutationMatrix m;
    m.N[0][0] = cl;
    m.N[0][1] = -(sl * ce0);
    m.N[0][2] = -(sl * se0);
    m.N[1][0] = sl * ce;
    m.N[1][1] = cl * ce0 * ce + se0 * se;
    m.N[1][2] = -(sino + (1.0 - cl) * se0 * ce);
    m.N[2][0] = sl * se;
    m.N[2][1] = sino + (cl - 1.0) * se * ce0;
    m.N[2][2] = cl * se0 * se + ce0 * ce;
    m.true_cos = ce;
    m.true_sin = se;
    return m;
}

// nutate_with: carries the rectangular equatorial vector p from the mean
// equator and equinox of a date to its true equator and equinox by the
// date's nutation_matrix m, in place; change, when given, receives the
// change of direction. Pure.
void nutate_with(const NutationMatrix &m, double p[3], Correction *change)
{
    double q[3];
    for (int i = 0; i < 3; i++)
        q[i] = m.N[i][0] * p[0] + m.N[i][1] * p[1] + m.N[i][2] * p[2];

    double d[3];
    for (int i = 0; i < 3; i++)
        d[i] = q[i] - p[i];
    if (change != nullptr)
        *change = correction(p, d);
    for (int i = 0; i < 3; i++)
        p[i] = q[i];
}

// nutate_vector: carries the rectangular equatorial vector p from the mean
// equator and equinox of a date to its true equator and equinox, in place,
// given the date's mean obliquity ob and nutation nut (nutation_matrix and
// nutate_with); change, when given, receives the change of direction.
void nutate_vector(const Obliquity &ob, const Nutation &nut, double p[3], Correction *change)
{
    nutate_with(nutation_matrix(ob, nut), p, change);
}

}  // namespace orvik
