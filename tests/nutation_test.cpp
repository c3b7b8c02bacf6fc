// Nutation (IAU 1980) against ERFA: the angles, the rotation, the cache.
#include <cmath>
#include <cstdio>
#include <string>
#include <erfa.h>
#include "protos.h"
#include "testutil.h"

using namespace orvik;

namespace {

constexpr double uas = 4.84813681109536e-12;   // radians per microarcsecond

// Julian date of the decimal year y, off midnight and noon.
double jd_of_year(double y) { return J2000 + 365.25 * (y - 2000.0) + 0.37; }

// Both series use the same fundamental-argument polynomials and the same
// 106 terms; ERFA splits off the whole revolutions of the linear terms with
// fmod(n T, 1) where this code reduces c1 T + c0 with floor. What is left
// is rounding, which grows with the size of the arguments: some 1e-5
// microarcsecond near J2000 and about 1e-4 microarcsecond at five millennia.
TEST(Nutlo, MatchesErfaNut80FromMinus3000ToPlus3000)
{
    const double years[] = {-3000.0, -2000.0, -1000.0, 0.0,    500.0,  1000.0, 1500.0,
                            1800.0,  1900.0,  1950.0,  1987.3, 2000.0, 2024.5, 2100.0,
                            2200.0,  2500.0,  3000.0};
    for (double y : years) {
        double J = jd_of_year(y), dpsi, deps;
        eraNut80(J, 0.0, &dpsi, &deps);
        nutlo(J);
        EXPECT_VVD(nutl, dpsi, 1e-3 * uas, "dpsi, year " + std::to_string(y));
        EXPECT_VVD(nuto, deps, 1e-3 * uas, "deps, year " + std::to_string(y));
        EXPECT_EQ(jdnut, J);
    }
}

TEST(Nutlo, ArgumentsAtJ2000AreTheConstantTerms)
{
    nutlo(J2000);
    const double c0[5] = {485866.733, 1287099.804, 335778.877, 1072261.307, 450160.28};
    for (int k = 0; k < 5; k++) {
        double a = c0[k] * STR;
        EXPECT_VVD(ss[k][0], std::sin(a), 1e-15, "sin a" + std::to_string(k));
        EXPECT_VVD(cc[k][0], std::cos(a), 1e-15, "cos a" + std::to_string(k));
    }
    EXPECT_NEAR(nutl / STR, -13.92, 0.01);
    EXPECT_NEAR(nuto / STR, -5.78, 0.01);
}

// The multiple-angle tables hold sin(m a) and cos(m a) for the multiples the
// series uses: 3 of l, 2 of l', 4 of F, 4 of D, 2 of Omega.
TEST(Nutlo, MultipleAngleTables)
{
    const double J = 2460000.5;
    nutlo(J);
    const int nmult[5] = {3, 2, 4, 4, 2};
    for (int k = 0; k < 5; k++) {
        double a = std::atan2(ss[k][0], cc[k][0]);
        for (int m = 1; m <= nmult[k]; m++) {
            EXPECT_VVD(ss[k][m - 1], std::sin(m * a), 1e-14, "sin multiple");
            EXPECT_VVD(cc[k][m - 1], std::cos(m * a), 1e-14, "cos multiple");
        }
    }
}

TEST(Nutlo, CacheOnExactDate)
{
    const double J = 2455197.5;
    nutlo(J);
    const double l = nutl, o = nuto, s00 = ss[0][0];
    // A second call for the same date evaluates nothing: poisoned values stay.
    nutl = 1.0;
    ss[0][0] = 7.0;
    nutlo(J);
    EXPECT_EQ(nutl, 1.0);
    EXPECT_EQ(ss[0][0], 7.0);
    // One bit later is another date: everything is evaluated again.
    const double J1 = std::nextafter(J, 1e9);
    nutlo(J1);
    EXPECT_EQ(jdnut, J1);
    EXPECT_NEAR(nutl, l, 1e-15);
    EXPECT_NEAR(nuto, o, 1e-15);
    EXPECT_NEAR(ss[0][0], s00, 1e-9);   // the Moon moves 1e-10 rad in one bit of J
    // J, another date, J again: the last call evaluates too.
    nutlo(J);
    nutlo(J + 10.0);
    nutl = 1.0;
    nutlo(J);
    EXPECT_EQ(nutl, l);
}

// The rotation from the mean to the true equator and equinox of date, against
// ERFA's nutation matrix built from the IAU 1976 obliquity and the 1980 angles.
TEST(Nutate, MatchesErfaNumat)
{
    prtflg = 0;
    const double years[] = {1850.0, 1960.5, 2000.0, 2013.7, 2150.0};
    const double dirs[][2] = {{0.3, 0.2}, {2.1, -1.1}, {4.0, 0.9}, {5.5, -0.4}, {1.0, 1.5}};
    for (double y : years) {
        double J = jd_of_year(y), dpsi, deps, rn[3][3];
        eraNut80(J, 0.0, &dpsi, &deps);
        eraNumat(eraObl80(J, 0.0), dpsi, deps, rn);
        for (const auto &d : dirs) {
            double v[3], w[3], ref[3];
            eraS2c(d[0], d[1], v);
            for (int i = 0; i < 3; i++) w[i] = 3.0 * v[i];
            eraRxp(rn, v, ref);
            nutate(J, w);
            for (int i = 0; i < 3; i++)
                EXPECT_VVD(w[i], 3.0 * ref[i], 1e-14, "year " + std::to_string(y));
            EXPECT_VVD(std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]), 3.0, 1e-15,
                       "length");
        }
        EXPECT_EQ(jdnut, J);
        EXPECT_EQ(jdeps, J);
    }
    prtflg = 1;
}

// nutate reports its change of right ascension and declination (to first
// order: some 1e-8 radian for 1e-4) and prints nothing.
TEST(Nutate, ReportsItsChange)
{
    const double J = 2451545.0 + 8000.25;
    double v[3], ref[3], rn[3][3], dpsi, deps;
    eraS2c(1.2, 0.4, v);
    eraNut80(J, 0.0, &dpsi, &deps);
    eraNumat(eraObl80(J, 0.0), dpsi, deps, rn);
    eraRxp(rn, v, ref);
    double ra0, de0, ra1, de1;
    eraC2s(v, &ra0, &de0);
    eraC2s(ref, &ra1, &de1);

    prtflg = 1;
    Correction c;
    testing::internal::CaptureStdout();
    nutate(J, v, &c);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_NEAR(c.dra, ra1 - ra0, 2e-8);
    EXPECT_NEAR(c.ddec, de1 - de0, 2e-8);
}

}  // namespace
