// Precession and mean obliquity, against ERFA and Laskar's published series.
#include <cmath>
#include <erfa.h>
#include "protos.h"
#include "testutil.h"

using namespace orvik;

namespace {

constexpr double arcsec = 4.84813681109536e-6;   // radians

// Julian date T Julian centuries from J2000.
double jd_of(double T) { return J2000 + 36525.0 * T; }

// A few unit vectors in general directions, J2000 equator.
const double dirs[][2] = {{0.3, 0.2}, {2.1, -1.1}, {4.0, 0.9}, {5.5, -0.4}, {1.0, 1.5}};

void unitvec(int k, double v[3]) { eraS2c(dirs[k][0], dirs[k][1], v); }

// Mean obliquity after Laskar (1986), in arc seconds, with his coefficients
// in units U of 10000 Julian years from J2000.
double laskar_obliquity(double T)
{
    static const double c[11] = {84381.448, -4680.93, -1.55, 1999.25, -51.38, -249.67,
                                 -39.05,    7.12,     27.87, 5.79,    2.45};
    double U = T / 100.0, s = 0.0, p = 1.0;
    for (double ck : c) {
        s += ck * p;
        p *= U;
    }
    return s;
}

TEST(Precess, ShortTermMatchesErfaPmat76BothDirections)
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
            precess(w, J, -1);
            for (int i = 0; i < 3; i++)
                EXPECT_VVD(w[i], ref[i], 1e-12, "to date, T=" + std::to_string(T));
            for (int i = 0; i < 3; i++) w[i] = ref[i];
            precess(w, J, 1);              // back: the transpose
            for (int i = 0; i < 3; i++)
                EXPECT_VVD(w[i], v[i], 1e-12, "to J2000, T=" + std::to_string(T));
        }
    }
}

TEST(Precess, ShortTermLeavesObliquityAlone)
{
    epsiln(2440000.5);
    double e = eps;
    double v[3];
    unitvec(1, v);
    precess(v, jd_of(1.5), 1);
    precess(v, jd_of(-1.5), -1);
    EXPECT_EQ(jdeps, 2440000.5);
    EXPECT_EQ(eps, e);
}

TEST(Precess, J2000IsTheIdentityAndDoesNotTouchObliquity)
{
    epsiln(2300000.5);
    const double keep_jd = jdeps, keep_eps = eps;
    for (int dir : {1, -1}) {
        double v[3] = {0.1234567, -1.7654321, 0.555};
        precess(v, J2000, dir);
        EXPECT_EQ(v[0], 0.1234567);
        EXPECT_EQ(v[1], -1.7654321);
        EXPECT_EQ(v[2], 0.555);
        EXPECT_EQ(jdeps, keep_jd);
        EXPECT_EQ(eps, keep_eps);
    }
}

TEST(Precess, RoundTripRestoresTheVector)
{
    const double Ts[] = {-60.0, -25.0, -2.5, -1.0, 1.7, 2.0001, 9.0, 40.0};
    for (double T : Ts) {
        double J = jd_of(T);
        for (int k = 0; k < 5; k++) {
            double v[3], w[3];
            unitvec(k, v);
            for (int i = 0; i < 3; i++) w[i] = 2.5 * v[i];
            precess(w, J, -1);
            precess(w, J, 1);
            for (int i = 0; i < 3; i++)
                EXPECT_VVD(w[i], 2.5 * v[i], 1e-14, "round trip T=" + std::to_string(T));
        }
    }
}

// Just beyond two centuries the long-term polynomials take over; the two
// models differ there by a fraction of an arc second, no more.
TEST(Precess, SmallJumpAtTwoCenturies)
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
            precess(a, Jin, -1);
            precess(b, Jout, -1);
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
TEST(Precess, LongTermAgreesWithErfaLtp)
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
            precess(w, J, -1);
            EXPECT_LT(eraSepp(w, ref) / arcsec, c.tol_arcsec) << "T=" << c.T;
        }
    }
}

TEST(Precess, LongTermLeavesTheObliquityOfTheFarEnd)
{
    const double J = jd_of(-12.345);
    double v[3];
    unitvec(2, v);
    precess(v, J, 1);
    EXPECT_EQ(jdeps, J2000);
    EXPECT_VVD(eps, 84381.448 * arcsec, 1e-15, "obliquity of J2000");
    precess(v, J, -1);
    EXPECT_EQ(jdeps, J);
    EXPECT_VVD(eps / arcsec, laskar_obliquity(-12.345), 1e-6, "obliquity of J");
    EXPECT_EQ(coseps, std::cos(eps));
    EXPECT_EQ(sineps, std::sin(eps));
}

TEST(Epsiln, MatchesErfaObl80WithinTwoCenturies)
{
    const double Ts[] = {-1.999, -1.2, -0.5, 0.0, 0.3, 1.0, 1.5, 1.999};
    for (double T : Ts) {
        double J = jd_of(T);
        epsiln(J);
        EXPECT_VVD(eps, eraObl80(J, 0.0), 1e-14, "T=" + std::to_string(T));
        EXPECT_VVD(coseps, std::cos(eraObl80(J, 0.0)), 1e-14, "cos");
        EXPECT_VVD(sineps, std::sin(eraObl80(J, 0.0)), 1e-14, "sin");
        EXPECT_EQ(jdeps, J);
    }
    epsiln(J2000);
    EXPECT_EQ(eps, 84381.448 * STR);
    epsiln(jd_of(1.0));
    EXPECT_VVD((84381.448 * STR - eps) / arcsec, 46.815 + 0.00059 - 0.001813, 1e-9,
               "one century");
}

TEST(Epsiln, LaskarBeyondTwoCenturiesIncludingTwoExactly)
{
    const double Ts[] = {-100.0, -40.0, -2.0, 2.0, 7.5, 30.0, 100.0};
    for (double T : Ts) {
        epsiln(jd_of(T));
        EXPECT_VVD(eps / arcsec, laskar_obliquity(T), 1e-7, "T=" + std::to_string(T));
    }
    // At two centuries the cubic and Laskar's series differ by some hundredths of an arc second.
    EXPECT_NEAR(laskar_obliquity(2.0), eraObl80(jd_of(2.0), 0.0) / arcsec, 0.03);
}

TEST(Epsiln, CacheOnExactDate)
{
    const double J = 2451000.25;
    epsiln(J);
    const double e = eps;
    eps = 99.0;                        // poison: a cached call must not touch it
    epsiln(J);
    EXPECT_EQ(eps, 99.0);
    epsiln(std::nextafter(J, 3e6));    // one bit later: evaluated again
    EXPECT_NEAR(eps, e, 1e-15);
    EXPECT_EQ(jdeps, std::nextafter(J, 3e6));
}

}  // namespace
