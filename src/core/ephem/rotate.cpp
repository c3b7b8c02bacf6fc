// Rotation matrices and Euler angles. Matrices are 3x3, nine doubles in
// row-major order (element (r, c) at index 3r + c); rotations are coordinate
// (passive) rotations; Euler angles are (phi, theta, psi) in radians, a
// z-x-z sequence.
#include <cmath>
#include "constants.h"
#include "ephem/ephem.h"
#include "orvik/errors.h"

namespace orvik {

// Ecliptic precession from J2000 for epmat, polynomials in Julian
// millennia T from J2000, highest power first. Their published source is
// not recorded; p_A's first term is the IAU 1976 rate, 5029.0966" per
// century. They differ on purpose from the set the precession routine uses
// (precession.cpp, which says how), and serve epmat alone.
// General precession in longitude: p_A = T * (pAcof evaluated), arc seconds.
static const double pAcof[10] = {
    -8.66e-10, -4.759e-08, 2.424e-07, 1.3095e-05, 0.00017451,
    -0.0018055, -0.235316, 0.07732, 111.1971, 50290.966,
};
// Longitude of the node of the ecliptic of date on the J2000 ecliptic, radians.
static const double nodecof[11] = {
    6.6402e-16, -2.69151e-15, -1.547021e-12, 7.521313e-12, 6.3190131e-10,
    -3.48388152e-09, -1.813065896e-07, 2.75036225e-08, 7.4394531426e-05,
    -0.042078604317, 3.052112654975,
};
// Inclination of the ecliptic of date on the J2000 ecliptic, radians.
static const double inclcof[11] = {
    1.2147e-16, 7.3759e-17, -8.26287e-14, 2.50341e-13, 2.4650839e-11,
    -5.4000441e-11, 1.32115526e-09, -5.998737027e-07, -1.6242797091e-05,
    0.002278495537, 0.0,
};

// EtoM: the matrix M = Rz(psi) . Rx(theta) . Rz(phi) of the Euler angles
// e = (phi, theta, psi), radians.
void EtoM(const double e[3], double M[9])
{
    double spsi = std::sin(e[2]), cpsi = std::cos(e[2]);
    double sth = std::sin(e[1]), cth = std::cos(e[1]);
    double sphi = std::sin(e[0]), cphi = std::cos(e[0]);
    double a = cth * sphi;
    double b = cth * cphi;
    M[0] = cpsi * cphi - a * spsi;
    M[1] = cpsi * sphi + b * spsi;
    M[2] = spsi * sth;
    M[3] = -spsi * cphi - a * cpsi;
    M[4] = -spsi * sphi + b * cpsi;
    M[5] = cpsi * sth;
    M[6] = sth * sphi;
    M[7] = -sth * cphi;
    M[8] = cth;
}

// MtoE: the Euler angles e = (phi, theta, psi), radians, of the rotation
// matrix M = Rz(psi) . Rx(theta) . Rz(phi): phi and psi from atan2, in
// [-pi, pi]; theta in [0, pi].
void MtoE(const double M[9], double e[3])
{
    double phi = std::atan2(M[6], -M[7]);
    double a = M[2];
    double b = M[5];
    double psi = std::atan2(a, b);
    double sth = std::fabs(a) > std::fabs(b) ? a / std::sin(psi) : b / std::cos(psi);
    double theta = std::atan2(sth, M[8]);
    e[0] = phi;
    e[1] = theta;
    e[2] = psi;
}

// midentity: M = the identity matrix.
void midentity(double M[9])
{
    for (int i = 0; i < 9; i++)
        M[i] = 0.0;
    M[0] = M[4] = M[8] = 1.0;
}

// mmpy3: C = A . B. C may be the same storage as A or B.
void mmpy3(const double A[9], const double B[9], double C[9])
{
    double T[9];
    for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 3; c++) {
            double s = 0.0;
            for (int k = 0; k < 3; k++)
                s += A[3 * r + k] * B[3 * k + c];
            T[3 * r + c] = s;
        }
    }
    for (int i = 0; i < 9; i++)
        C[i] = T[i];
}

// mrotate: M = R . M, R the coordinate rotation through theta (radians) in
// the plane of the axes from and to (0 x, 1 y, 2 z), positive from the axis
// from towards the axis to. Returns 0, or -1 with M unchanged when the axes
// are equal (no such plane).
int mrotate(int from, int to, double M[9], double theta)
{
    if (from == to)
        return -1;
    double R[9];
    midentity(R);
    double c = std::cos(theta), s = std::sin(theta);
    R[3 * from + from] = c;
    R[3 * to + to] = c;
    R[3 * from + to] = s;
    R[3 * to + from] = -s;
    mmpy3(R, M, M);
    return 0;
}

// mrotx: M = Rx(theta) . M, coordinate rotation about the x axis, radians.
void mrotx(double M[9], double theta)
{
    mrotate(1, 2, M, theta);
}

// mroty: M = Ry(theta) . M, coordinate rotation about the y axis, radians.
void mroty(double M[9], double theta)
{
    mrotate(2, 0, M, theta);
}

// mrotz: M = Rz(theta) . M, coordinate rotation about the z axis, radians.
void mrotz(double M[9], double theta)
{
    mrotate(0, 1, M, theta);
}

// rotx: the coordinates of the vector v in axes turned through theta
// (radians) about the x axis, in place.
void rotx(double v[3], double theta)
{
    double s = std::sin(theta), c = std::cos(theta);
    double y = v[1] * c + v[2] * s;
    double z = -v[1] * s + v[2] * c;
    v[1] = y;
    v[2] = z;
}

// roty: the coordinates of the vector v in axes turned through theta
// (radians) about the y axis, in place.
void roty(double v[3], double theta)
{
    double s = std::sin(theta), c = std::cos(theta);
    double x = v[0] * c - v[2] * s;
    double z = v[0] * s + v[2] * c;
    v[0] = x;
    v[2] = z;
}

// rotz: the coordinates of the vector v in axes turned through theta
// (radians) about the z axis, in place.
void rotz(double v[3], double theta)
{
    double s = std::sin(theta), c = std::cos(theta);
    double x = v[0] * c + v[1] * s;
    double y = -v[0] * s + v[1] * c;
    v[0] = x;
    v[1] = y;
}

// mtransp: B = the transpose of A. A and B may be the same storage.
void mtransp(const double A[9], double B[9])
{
    for (int r = 0; r < 3; r++) {
        for (int c = 0; c <= r; c++) {
            double rc = A[3 * r + c];
            double cr = A[3 * c + r];
            B[3 * r + c] = cr;
            B[3 * c + r] = rc;
        }
    }
}

// l1diff: the largest absolute difference between corresponding elements
// of A and B.
double l1diff(const double A[9], const double B[9])
{
    double m = 0.0;
    for (int i = 0; i < 9; i++) {
        double d = std::fabs(A[i] - B[i]);
        if (d > m)
            m = d;
    }
    return m;
}

// horner: the polynomial of the n coefficients c (highest power first) at t.
double horner(const double *c, int n, double t)
{
    double s = c[0];
    for (int i = 1; i < n; i++)
        s = s * t + c[i];
    return s;
}

// epmat: P, the rotation from ecliptic coordinates of J2000 to ecliptic
// coordinates of the date jd (dynamical time), from the long-term ecliptic
// precession polynomials.
void epmat(double jd, double P[9])
{
    double T = (jd - J2000) / JMILLENNIUM;   // Julian millennia from J2000
    double pA = STR * T * horner(pAcof, 10, T);   // general precession in longitude, radians
    double e[3];
    e[0] = horner(nodecof, 11, T);   // node, radians
    e[1] = horner(inclcof, 11, T);   // inclination, radians
    e[2] = -(e[0] + pA);
    EtoM(e, P);
}

}  // namespace orvik
