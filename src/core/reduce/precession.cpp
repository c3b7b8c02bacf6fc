// Precession of a rectangular equatorial vector between the mean equator and
// equinox of J2000 and those of another date.
#include <cmath>
#include "constants.h"
#include "ephem/ephem.h"
#include "reduce/reduce.h"
#include "orvik/errors.h"

namespace orvik {

// Julian centuries within which the IAU 1976 angles are used (inclusive).
constexpr double precess_short_span = 2.0;

// Long-term precession: the general precession in longitude p_A and the
// node Pi_A and inclination pi_A of the ecliptic of date on the J2000
// ecliptic, tenth-degree polynomials in Julian millennia t from J2000,
// highest power first, the form of Laskar's (1986) long-term series. Their
// published source is not recorded. epmat (rotate.cpp) holds a second set
// of the same three polynomials that differs on purpose: the two share the
// high-order terms and differ in the low ones (p_A's terms in t, t^2, t^3:
// here 50287.7", 110.5407", 0.076", there 50290.966", 111.1971", 0.07732",
// the first being the IAU 1976 rate of 5029.0966" per century; Pi_A's
// terms up to t^6; pi_A's in t, t^2, t^3), so that p_A differs by 4" at one
// millennium and by 100" at ten. This set is the one the reductions use,
// beyond two centuries from J2000; epmat's serves only epmat, which the
// reductions do not call.
// General precession in longitude: p_A = t * (pAcof evaluated), arc seconds.
static const double pAcof[10] = {
    -8.66e-10, -4.759e-08, 2.424e-07, 1.3095e-05, 1.7451e-04,
    -0.0018055, -0.235316, 0.076, 110.5407, 50287.7,
};
// Longitude Pi_A of the node of the ecliptic of date on the J2000 ecliptic, radians.
static const double nodecof[11] = {
    6.6402e-16, -2.69151e-15, -1.547021e-12, 7.521313e-12, 1.9e-10, -3.54e-09,
    -1.8103e-07, 1.26e-07, 7.436169e-05, -0.04207794833, 3.052115282424,
};
// Inclination pi_A of the ecliptic of date on the J2000 ecliptic, radians.
static const double inclcof[11] = {
    1.2147e-16, 7.3759e-17, -8.26287e-14, 2.50341e-13, 2.4650839e-11, -5.4000441e-11,
    1.32115526e-09, -6.012e-07, -1.62442e-05, 0.00227850649, 0.0,
};

// precession_of: the precession between the mean equator and equinox of
// J2000 and those of the Julian date J (dynamical time), formed once for
// any number of vectors (precess_with). Within two Julian centuries of
// J2000 the matrix of the IAU 1976 angles zeta, z, theta (Lieske et al.
// 1977, A&A 58, 1); beyond them the angles of the long-term ecliptic
// polynomials and the mean obliquities of J and J2000. Pure.
Precession precession_of(double J)
{
    Precession pr{};
    pr.jd = J;
    if (J == J2000) {
        pr.kind = Precession::none;
        return pr;
    }
    double T = (J - J2000) / JCENTURY;   // Julian centuries from J2000
    if (std::fabs(T) <= precess_short_span) {
        double zeta = ((0.017998 * T + 0.30188) * T + 2306.2181) * T * STR;
        double z = ((0.018203 * T + 1.09468) * T + 2306.2181) * T * STR;
        double theta = ((-0.041833 * T - 0.42665) * T + 2004.3109) * T * STR;
        double sinth = std::sin(theta), costh = std::cos(theta);
        double sinzt = std::sin(zeta), coszt = std::cos(zeta);
        double sinz = std::sin(z), cosz = std::cos(z);
        const double P[3][3] = {
            {coszt * costh * cosz - sinzt * sinz, -sinzt * costh * cosz - coszt * sinz,
             -sinth * cosz},
            {coszt * costh * sinz + sinzt * cosz, -sinzt * costh * sinz + coszt * cosz,
             -sinth * sinz},
            {coszt * sinth, -sinzt * sinth, costh},
        };
        pr.kind = Precession::matrix;
        for (int i = 0; i < 3; i++)
            for (int k = 0; k < 3; k++)
                pr.P[i][k] = P[i][k];
        return pr;
    }
    double t = T / 10.0;                                  // Julian millennia
    pr.kind = Precession::long_term;
    pr.general = horner(pAcof, 10, t) * t * STR;          // radians
    pr.node = horner(nodecof, 11, t);                     // Pi_A, radians
    pr.inclination = horner(inclcof, 11, t);              // pi_A, radians
    pr.obliquity_of_date = mean_obliquity(J).angle;
    pr.obliquity_j2000 = mean_obliquity(J2000).angle;
    return pr;
}

// precess_with: carries the rectangular equatorial vector R (any unit)
// between the mean equator and equinox of the date of pr (precession_of)
// and those of J2000, in place: direction +1 from the date to J2000, -1
// from J2000 to the date. Pure.
void precess_with(const Precession &pr, double R[3], int direction)
{
    double x[3] = {R[0], R[1], R[2]};
    switch (pr.kind) {
    case Precession::none:
        return;
    case Precession::matrix: {
        double y[3];
        for (int i = 0; i < 3; i++) {
            if (direction == -1)
                y[i] = pr.P[i][0] * x[0] + pr.P[i][1] * x[1] + pr.P[i][2] * x[2];
            else
                y[i] = pr.P[0][i] * x[0] + pr.P[1][i] * x[1] + pr.P[2][i] * x[2];
        }
        for (int i = 0; i < 3; i++)
            R[i] = y[i];
        return;
    }
    case Precession::long_term:
        if (direction == 1) {
            rotx(x, pr.obliquity_of_date);     // equator of date to ecliptic of date
            rotz(x, pr.node + pr.general);
            rotx(x, -pr.inclination);
            rotz(x, -pr.node);
            rotx(x, -pr.obliquity_j2000);      // J2000 ecliptic to J2000 equator
        } else {
            rotx(x, pr.obliquity_j2000);       // J2000 equator to J2000 ecliptic
            rotz(x, pr.node);
            rotx(x, pr.inclination);
            rotz(x, -(pr.node + pr.general));
            rotx(x, -pr.obliquity_of_date);    // ecliptic of date to equator of date
        }
        for (int i = 0; i < 3; i++)
            R[i] = x[i];
        return;
    }
}

// precess_vector: carries the rectangular equatorial vector R (any unit)
// between the mean equator and equinox of the Julian date J (dynamical
// time) and those of J2000, in place: direction +1 from J to J2000, -1 from
// J2000 to J (precession_of and precess_with). J equal to J2000 leaves R
// unchanged. Pure.
void precess_vector(double R[3], double J, int direction)
{
    precess_with(precession_of(J), R, direction);
}

}  // namespace orvik
