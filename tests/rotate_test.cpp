// Rotation matrices and Euler angles, against ERFA's rotations and the
// matrices written out term by term.
#include <cmath>
#include <cstring>
#include <string>
#include <erfa.h>
#include <erfam.h>
#include "constants.h"
#include "ephem/ephem.h"
#include "dialogue/dialogue.h"
#include "testutil.h"

using namespace orvik;
using namespace orviktest;

namespace {

// Row-major 3x3 of ERFA's double[3][3].
void flat(double r[3][3], double M[9])
{
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            M[3 * i + j] = r[i][j];
}

void expect_matrix(const double *M, const double *R, double tol, const std::string &what)
{
    for (int i = 0; i < 9; i++)
        EXPECT_VVD(M[i], R[i], tol, what + " element " + std::to_string(i));
}

// A general (not orthogonal) matrix and a second one, for products.
const double A0[9] = {0.3, -1.7, 2.25, 4.0, 0.125, -0.6, -2.5, 1.1, 0.9};
const double B0[9] = {-0.8, 0.45, 1.3, 2.2, -3.1, 0.05, 0.7, 1.9, -1.4};

TEST(EtoM, IsRzPsiRxThetaRzPhiAsBuiltByErfa)
{
    const double angles[] = {-3.0, -1.2, -0.3, 0.0, 0.4, 1.5, 2.6, PI};
    for (double phi : angles)
        for (double theta : angles)
            for (double psi : angles) {
                double r[3][3], R[9], M[9];
                eraIr(r);
                // ERFA's rotations multiply r from the left, in place. The first call is therefore
                // the rightmost factor, and phi, theta, psi in this order build
                // Rz(psi).Rx(theta).Rz(phi).
                eraRz(phi, r);
                eraRx(theta, r);
                eraRz(psi, r);
                flat(r, R);
                const double e[3] = {phi, theta, psi};
                EtoM(e, M);
                expect_matrix(M, R, 2e-16 * 4, "EtoM(" + std::to_string(phi) + ", " +
                                                  std::to_string(theta) + ", " +
                                                  std::to_string(psi) + ")");
            }
}

TEST(EtoM, ZeroAnglesGiveTheIdentity)
{
    const double e[3] = {0.0, 0.0, 0.0};
    const double I[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    double M[9];
    EtoM(e, M);
    // Exact equality holds since cos 0 is 1 and sin 0 is 0; a -0.0 from a negated sine still
    // compares equal to 0.
    for (int i = 0; i < 9; i++)
        EXPECT_EQ(M[i], I[i]) << i;
}

// At theta 0 or pi the two z rotations share an axis and the matrix fixes just the sum or
// difference of phi and psi, so b runs from 1 to 11 (15 to 165 degrees). Angles of -pi and pi
// build the same matrix, so a and c start at -11, and pi must come back as pi, not as -pi.
TEST(MtoE, InvertsEtoMOverAGrid)
{
    // theta strictly inside (0, pi); phi and psi over (-pi, pi], pi included.
    for (int a = -11; a <= 12; a++)
        for (int b = 1; b < 12; b++)
            for (int c = -11; c <= 12; c++) {
                const double e[3] = {a * PI / 12.0, b * PI / 12.0, c * PI / 12.0};
                double M[9], back[3];
                EtoM(e, M);
                MtoE(M, back);
                const std::string what = std::to_string(a) + "," + std::to_string(b) + "," +
                                         std::to_string(c);
                EXPECT_VVD(back[0], e[0], 1e-14, "phi " + what);
                EXPECT_VVD(back[1], e[1], 1e-14, "theta " + what);
                EXPECT_VVD(back[2], e[2], 1e-14, "psi " + what);
            }
}

TEST(Mmpy3, ProductAgreesWithErfaAndMayOverwriteEitherFactor)
{
    double a[3][3], b[3][3], c[3][3], R[9];
    std::memcpy(a, A0, sizeof a);
    std::memcpy(b, B0, sizeof b);
    eraRxr(a, b, c);
    flat(c, R);

    double C[9];
    mmpy3(A0, B0, C);
    expect_matrix(C, R, 1e-15, "C = A.B");

    double A[9], B[9];
    std::memcpy(A, A0, sizeof A);
    mmpy3(A, B0, A);
    // The separate result C is the reference, with no tolerance. Were results stored into A while
    // it is still read, -2.405 would replace A[0] = 0.3 before element 1 needs it.
    expect_matrix(A, C, 0.0, "A = A.B");

    std::memcpy(B, B0, sizeof B);
    mmpy3(A0, B, B);
    expect_matrix(B, C, 0.0, "B = A.B");

    // Both factors and the result the same storage: the square.
    double S[9], sq[3][3], RS[9];
    std::memcpy(S, A0, sizeof S);
    // The array a still holds A0, since eraRxr wrote its product to c. In the square below, an
    // element stored too early would spoil both factors at once.
    eraRxr(a, a, sq);
    flat(sq, RS);
    mmpy3(S, S, S);
    expect_matrix(S, RS, 1e-15, "A = A.A");
}

TEST(Mtransp, SeparateAndInPlace)
{
    double a[3][3], t[3][3], R[9];
    std::memcpy(a, A0, sizeof a);
    eraTr(a, t);
    flat(t, R);

    double B[9];
    mtransp(A0, B);
    expect_matrix(B, R, 0.0, "B = A'");

    double A[9];
    std::memcpy(A, A0, sizeof A);
    // In place, element 1 (-1.7) and element 3 (4.0) must change places: writing one over the
    // other without keeping it would leave the same value twice. A transpose does no arithmetic,
    // hence the tolerance of 0.0.
    mtransp(A, A);
    expect_matrix(A, R, 0.0, "A = A'");
}

TEST(Mrotate, EqualAxesAreRefusedAndLeaveTheMatrix)
{
    for (int axis = 0; axis < 3; axis++) {
        double M[9];
        std::memcpy(M, A0, sizeof M);
        // An angle of 0.7 would change A0 if the rotation ran. The refusal shows in the return
        // value -1 alone, with nothing printed and the nine doubles the same byte for byte.
        std::string out = capture_stdout([&] { EXPECT_EQ(mrotate(axis, axis, M, 0.7), -1); });
        EXPECT_EQ(out, "") << axis;
        EXPECT_EQ(std::memcmp(M, A0, sizeof M), 0) << axis;
    }
}

// The matrices of the three coordinate rotations, written out.
void written_rx(double t, double R[9])
{
    // The axes turn and the vector stays: at a quarter turn a vector along y becomes (0, 0, -1).
    const double c = std::cos(t), s = std::sin(t);
    const double m[9] = {1, 0, 0, 0, c, s, 0, -s, c};
    std::memcpy(R, m, sizeof m);
}
void written_ry(double t, double R[9])
{
    // The minus sign stands in the top row, because the cyclic order of the axes runs from z to x:
    // at a quarter turn a vector along z becomes (-1, 0, 0).
    const double c = std::cos(t), s = std::sin(t);
    const double m[9] = {c, 0, -s, 0, 1, 0, s, 0, c};
    std::memcpy(R, m, sizeof m);
}
void written_rz(double t, double R[9])
{
    const double c = std::cos(t), s = std::sin(t);
    const double m[9] = {c, s, 0, -s, c, 0, 0, 0, 1};
    std::memcpy(R, m, sizeof m);
}

TEST(MatrixRotations, WrittenMatricesPremultiplyAndAgreeWithErfa)
{
    struct Case {
        const char *name;
        void (*rot)(double *, double);
        void (*written)(double, double *);
        void (*erfa)(double, double (*)[3]);
    };
    const Case cases[] = {{"mrotx", mrotx, written_rx, eraRx},
                          {"mroty", mroty, written_ry, eraRy},
                          {"mrotz", mrotz, written_rz, eraRz}};
    for (const Case &k : cases)
        for (double t : {-2.9, -0.409, 0.0, 0.3, 1.0, 2.4}) {
            const std::string what = std::string(k.name) + "(" + std::to_string(t) + ")";
            // On the identity: the matrix itself.
            double I[9], W[9];
            midentity(I);
            k.rot(I, t);
            k.written(t, W);
            expect_matrix(I, W, 0.0, what + " of the identity");

            // On a general matrix: R . M, against ERFA.
            double M[9], r[3][3], R[9];
            std::memcpy(M, A0, sizeof M);
            // Both sides start from A0. Multiplying on the right would mix columns in place of
            // rows, and A0, being neither symmetric nor orthogonal, tells the two apart.
            std::memcpy(r, A0, sizeof r);
            k.rot(M, t);
            k.erfa(t, r);
            flat(r, R);
            expect_matrix(M, R, 1e-15, what + " of A");
        }
}

TEST(VectorRotations, AgreeWithTheWrittenMatrices)
{
    struct Case {
        const char *name;
        void (*rot)(double *, double);
        void (*written)(double, double *);
    };
    const Case cases[] = {{"rotx", rotx, written_rx},
                          {"roty", roty, written_ry},
                          {"rotz", rotz, written_rz}};
    const double v0[3] = {0.6, -1.3, 2.1};
    for (const Case &k : cases)
        for (double t : {-1.9, 0.0, 0.409, 3.0}) {
            double R[9], v[3];
            k.written(t, R);
            std::memcpy(v, v0, sizeof v);
            k.rot(v, t);
            for (int i = 0; i < 3; i++) {
                double x = R[3 * i] * v0[0] + R[3 * i + 1] * v0[1] + R[3 * i + 2] * v0[2];
                EXPECT_VVD(v[i], x, 1e-15, std::string(k.name) + " component " +
                                               std::to_string(i) + " at " + std::to_string(t));
            }
        }
}

TEST(L1diff, LargestAbsoluteDifference)
{
    // Dyadic values, so that every difference below is exact.
    const double D0[9] = {0.5, -1.25, 2.0, 3.75, -0.125, 8.0, -4.5, 1.0, 0.0};
    struct Case { int at; double delta; double expected; };
    const Case cases[] = {{-1, 0.0, 0.0}, {0, 0.5, 0.5}, {4, -2.0, 2.0}, {8, 0x1p-60, 0x1p-60},
                          {5, 0x1p-60, 0.0}};   // lost in the rounding of 8 + 2^-60
    for (const Case &c : cases) {
        double B[9];
        std::memcpy(B, D0, sizeof B);
        if (c.at >= 0)
            B[c.at] += c.delta;
        EXPECT_EQ(l1diff(D0, B), c.expected) << c.at;
        // Swapping the arguments flips the sign of the difference, +2 against -2 for element 4, so
        // one of the two calls fails without an absolute value.
        EXPECT_EQ(l1diff(B, D0), c.expected) << c.at;
    }
    // Several differences: the largest in magnitude wins, wherever it is.
    double B[9];
    std::memcpy(B, D0, sizeof B);
    B[1] += 0.25;
    B[5] -= 0.75;
    B[7] += 0.5;
    // The differences are 0.25, 0.75 and 0.5 in size: a sum would give 1.5, and the last one seen
    // 0.5.
    EXPECT_EQ(l1diff(D0, B), 0.75);
}

TEST(Printing, MatrixAndVectorLayout)
{
    // Each number takes 18 columns with nine decimals and a space after it. 123456789.123456789
    // needs 19 and pushes its row out by one; its last digits print as 791 because doubles of that
    // size lie about 1.5e-8 apart. 1e-10 rounds to zero.
    const double M[9] = {1.0, 0.0, -0.5, 123456789.123456789, -2.0, 0.25, 0.0, 0.0, 1e-10};
    std::string out = capture_stdout([&] { prtmat(M); });
    EXPECT_EQ(out,
              "       1.000000000        0.000000000       -0.500000000 \n"
              "123456789.123456791       -2.000000000        0.250000000 \n"
              "       0.000000000        0.000000000        0.000000000 \n"
              "\n");
    const double v[3] = {-1.5, 2.0, 0.1234567894};
    out = capture_stdout([&] { prtvec(v); });
    EXPECT_EQ(out, "      -1.500000000        2.000000000        0.123456789 \n\n");
}

TEST(Epmat, IdentityAtJ2000)
{
    double P[9], I[9];
    epmat(J2000, P);
    midentity(I);
    EXPECT_LT(l1diff(P, I), 1e-15);
}

// The ecliptic precession matrix from ERFA's long-term (Vondrak 2011)
// precession: J2000 ecliptic -> J2000 equator -> equator of date ->
// ecliptic of date. The obliquity of date is the angle between the poles
// of date, the equinox of date lies on both.
void erfa_ecliptic_precession(double JD, double P[9])
{
    double epj = 2000.0 + (JD - J2000) / 365.25;
    double rp[3][3], peq[3], pec[3];
    eraLtp(epj, rp);
    eraLtpequ(epj, peq);
    eraLtpecl(epj, pec);
    double eps_a = std::acos(eraPdp(peq, pec));
    double r[3][3];
    eraIr(r);
    // A positive turn about x by the obliquity leads from equator to ecliptic, so the way back
    // takes the minus sign. Near J2000 this turn and the last one nearly cancel.
    eraRx(-84381.406 * ERFA_DAS2R, r);   // J2000 ecliptic to J2000 equator
    double t[3][3];
    eraRxr(rp, r, t);                     // then to the equator of date
    eraRx(eps_a, t);                      // then to the ecliptic of date
    flat(t, P);
}

TEST(Epmat, AgreesWithErfaLongTermPrecession)
{
    // The two models part by a few arc seconds over millennia.
    struct Case { double years; double tol; };
    // Tolerances apply to matrix elements and widen away from J2000: 5e-6 is about 1 arc second of
    // turn, 1e-4 about 21. Negative years lie before J2000.
    const Case cases[] = {{-2000, 1e-4}, {-500, 2e-5}, {-100, 5e-6}, {100, 5e-6}, {500, 2e-5},
                          {2000, 1e-4}, {8000, 2e-4}};
    for (const Case &c : cases) {
        double JD = J2000 + 365.25 * c.years;
        double P[9], R[9];
        epmat(JD, P);
        erfa_ecliptic_precession(JD, R);
        expect_matrix(P, R, c.tol, "epmat at " + std::to_string(c.years) + " years");
    }
}

}  // namespace
