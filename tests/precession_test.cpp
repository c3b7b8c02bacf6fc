// Precession and mean obliquity, against ERFA and Laskar's published series.
#include <cmath>
#include <erfa.h>
#include "constants.h"
#include "time/timescales.h"
#include "reduce/reduce.h"
#include "orvik/errors.h"
#include "testutil.h"

using namespace orvik;

namespace {

constexpr double arcsec = 4.84813681109536e-6;   // radians

// Julian date T Julian centuries from J2000.
double jd_of(double T) { return J2000 + 36525.0 * T; }

// A few unit vectors in general directions, J2000 equator.
const double dirs[][2] = {{0.3, 0.2}, {2.1, -1.1}, {4.0, 0.9}, {5.5, -0.4}, {1.0, 1.5}};

void unitvec(int k, double v[3]) { eraS2c(dirs[k][0], dirs[k][1], v); }

// Mean obliquity of the date J in arc seconds from ERFA's long-term
// precession (Vondrak et al. 2011, valid over 400 millennia): the angle
// between the mean pole of the equator and the pole of the ecliptic.
double ltp_obliquity(double J)
{
    double ecliptic_pole[3], equator_pole[3];
    eraLtpecl(eraEpj(J, 0.0), ecliptic_pole);
    eraLtpequ(eraEpj(J, 0.0), equator_pole);
    return eraSepp(ecliptic_pole, equator_pole) / arcsec;
}

TEST(PrecessVector, ShortTermMatchesErfaPmat76BothDirections)
{
    const double Ts[] = {-2.0, -1.5, -0.73, -0.01, 0.0001, 0.5, 1.0, 1.99, 2.0};
    for (double T : Ts) {
        double J = jd_of(T);
        double rp[3][3];
        eraPmat76(J, 0.0, rp);
        for (int k = 0; k < 5; k++) {
            double v[3], w[3], ref[3];
            unitvec(k, v);
            eraRxp(rp, v, ref);            // J2000 to the equinox of J
            for (int i = 0; i < 3; i++) w[i] = v[i];
            precess_vector(w, J, -1);
            for (int i = 0; i < 3; i++)
                EXPECT_VVD(w[i], ref[i], 1e-12, "to date, T=" + std::to_string(T));
            for (int i = 0; i < 3; i++) w[i] = ref[i];
            precess_vector(w, J, 1);              // back: the transpose
            for (int i = 0; i < 3; i++)
                EXPECT_VVD(w[i], v[i], 1e-12, "to J2000, T=" + std::to_string(T));
        }
    }
}

TEST(PrecessVector, J2000IsTheIdentity)
{
    for (int dir : {1, -1}) {
        double v[3] = {0.1234567, -1.7654321, 0.555};
        precess_vector(v, J2000, dir);
        EXPECT_EQ(v[0], 0.1234567);
        EXPECT_EQ(v[1], -1.7654321);
        EXPECT_EQ(v[2], 0.555);
    }
}

TEST(PrecessVector, RoundTripRestoresTheVector)
{
    const double Ts[] = {-60.0, -25.0, -2.5, -1.0, 1.7, 2.0001, 9.0, 40.0};
    for (double T : Ts) {
        double J = jd_of(T);
        for (int k = 0; k < 5; k++) {
            double v[3], w[3];
            unitvec(k, v);
            for (int i = 0; i < 3; i++) w[i] = 2.5 * v[i];
            precess_vector(w, J, -1);
            precess_vector(w, J, 1);
            for (int i = 0; i < 3; i++)
                EXPECT_VVD(w[i], 2.5 * v[i], 1e-14, "round trip T=" + std::to_string(T));
        }
    }
}

// Just beyond two centuries the long-term polynomials take over; the two
// models differ there by a fraction of an arc second, no more.
TEST(PrecessVector, SmallJumpAtTwoCenturies)
{
    for (double sign : {1.0, -1.0}) {
        double Jin = jd_of(2.0 * sign);
        double Jout = std::nextafter(Jin, sign * 1e30);
        ASSERT_GT(std::fabs((Jout - J2000) / 36525.0), 2.0);
        double worst = 0.0;
        for (int k = 0; k < 5; k++) {
            double a[3], b[3];
            unitvec(k, a);
            unitvec(k, b);
            precess_vector(a, Jin, -1);
            precess_vector(b, Jout, -1);
            worst = std::fmax(worst, eraSepp(a, b));
        }
        EXPECT_GT(worst, 1e-3 * arcsec) << "the models should not coincide";
        EXPECT_LT(worst, 1.0 * arcsec) << "the jump should stay below an arc second";
    }
}

// The long-term model against ERFA's long-term precession (Vondrak et al.
// 2011), a newer and independent model: they agree to about 0.1" a few
// centuries out, 0.5" at one millennium, a few arc seconds at three and
// drift apart faster beyond (some 10" to 20" at five millennia).
TEST(PrecessVector, LongTermAgreesWithErfaLtp)
{
    struct Case { double T; double tol_arcsec; };
    const Case cases[] = {{-2.5, 0.2}, {3.0, 0.2}, {-10.0, 0.6}, {10.0, 0.6},
                          {-30.0, 3.0}, {30.0, 5.0}, {-50.0, 15.0}, {50.0, 25.0}};
    for (const Case &c : cases) {
        double J = jd_of(c.T);
        double rp[3][3];
        eraLtp(eraEpj(J, 0.0), rp);
        for (int k = 0; k < 5; k++) {
            double v[3], w[3], ref[3];
            unitvec(k, v);
            eraRxp(rp, v, ref);
            for (int i = 0; i < 3; i++) w[i] = v[i];
            precess_vector(w, J, -1);
            EXPECT_LT(eraSepp(w, ref) / arcsec, c.tol_arcsec) << "T=" << c.T;
        }
    }
}

TEST(MeanObliquity, MatchesErfaObl80WithinTwoCenturies)
{
    const double Ts[] = {-1.999, -1.2, -0.5, 0.0, 0.3, 1.0, 1.5, 1.999};
    for (double T : Ts) {
        double J = jd_of(T);
        const Obliquity ob = mean_obliquity(J);
        EXPECT_VVD(ob.angle, eraObl80(J, 0.0), 1e-14, "T=" + std::to_string(T));
        EXPECT_VVD(ob.cos, std::cos(eraObl80(J, 0.0)), 1e-14, "cos");
        EXPECT_VVD(ob.sin, std::sin(eraObl80(J, 0.0)), 1e-14, "sin");
    }
    EXPECT_EQ(mean_obliquity(J2000).angle, 84381.448 * STR);
    EXPECT_VVD((84381.448 * STR - mean_obliquity(jd_of(1.0)).angle) / arcsec,
               46.815 + 0.00059 - 0.001813, 1e-9, "one century");
}

// Beyond two centuries Laskar's (1986) series against ERFA's long-term
// obliquity, an independent and newer model. The two differ by 0.042" at
// J2000 (the obliquities of J2000 of the IAU 1976 and 2006 models) and by
// their rates; measured, they stay within 0.6" over three millennia on each
// side, and part beyond Laskar's range of validity (2" at -4000 years, 11"
// at -6000, 42" and 26" at -10000 and +10000).
TEST(MeanObliquity, LaskarBeyondTwoCenturiesIncludingTwoExactly)
{
    struct Case { double T, tol_arcsec; };
    const Case cases[] = {{-100.0, 45.0}, {-60.0, 12.0}, {-40.0, 2.5}, {-20.0, 0.4},
                          {-10.0, 0.3},   {-2.0, 0.05},  {2.0, 0.12},  {7.5, 0.3},
                          {10.0, 0.35},   {30.0, 0.6},   {40.0, 0.6},  {60.0, 2.6},
                          {100.0, 28.0}};
    for (const Case &c : cases) {
        EXPECT_VVD(mean_obliquity(jd_of(c.T)).angle / arcsec, ltp_obliquity(jd_of(c.T)),
                   c.tol_arcsec,
                   "T=" + std::to_string(c.T));
    }
    // Across the change of expression at two centuries the obliquity moves by
    // some hundredths of an arc second.
    for (double T : {-2.0, 2.0}) {
        double inside = std::nextafter(jd_of(T), J2000);
        const double cubic = mean_obliquity(inside).angle;
        const double laskar = mean_obliquity(jd_of(T)).angle;
        EXPECT_NEAR(cubic, eraObl80(inside, 0.0), 1e-14);
        EXPECT_NE(laskar, cubic) << "T=" << T;
        EXPECT_NEAR((laskar - cubic) / arcsec, 0.0, 0.03) << "T=" << T;
    }
}

}  // namespace
