// Nutation (IAU 1980) against ERFA: the angles and the rotation.
#include <cmath>
#include <cstdio>
#include <string>
#include <erfa.h>
#include "constants.h"
#include "time/timescales.h"
#include "reduce/reduce.h"
#include "orvik/place.h"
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
TEST(NutationIau1980, MatchesErfaNut80FromMinus3000ToPlus3000)
{
    const double years[] = {-3000.0, -2000.0, -1000.0, 0.0,    500.0,  1000.0, 1500.0,
                            1800.0,  1900.0,  1950.0,  1987.3, 2000.0, 2024.5, 2100.0,
                            2200.0,  2500.0,  3000.0};
    for (double y : years) {
        double J = jd_of_year(y), dpsi, deps;
        eraNut80(J, 0.0, &dpsi, &deps);
        const Nutation nut = nutation_iau1980(J);
        EXPECT_VVD(nut.longitude, dpsi, 1e-3 * uas, "dpsi, year " + std::to_string(y));
        EXPECT_VVD(nut.obliquity, deps, 1e-3 * uas, "deps, year " + std::to_string(y));
    }
}

// The nutation of J2000 in arc seconds, to the hundredth.
TEST(NutationIau1980, AtJ2000)
{
    const Nutation nut = nutation_iau1980(J2000);
    EXPECT_NEAR(nut.longitude / STR, -13.92, 0.01);
    EXPECT_NEAR(nut.obliquity / STR, -5.78, 0.01);
}

// The rotation from the mean to the true equator and equinox of date, against
// ERFA's nutation matrix built from the IAU 1976 obliquity and the 1980 angles.
TEST(NutateVector, MatchesErfaNumat)
{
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
            nutate_vector(mean_obliquity(J), nutation_iau1980(J), w);
            for (int i = 0; i < 3; i++)
                EXPECT_VVD(w[i], 3.0 * ref[i], 1e-14, "year " + std::to_string(y));
            EXPECT_VVD(std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]), 3.0, 1e-15,
                       "length");
        }
    }
}

// nutate_vector reports its change of right ascension and declination (to first
// order: some 1e-8 radian for 1e-4) and prints nothing.
TEST(NutateVector, ReportsItsChange)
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

    Correction c;
    testing::internal::CaptureStdout();
    nutate_vector(mean_obliquity(J), nutation_iau1980(J), v, &c);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_NEAR(c.dra, ra1 - ra0, 2e-8);
    EXPECT_NEAR(c.ddec, de1 - de0, 2e-8);
}

}  // namespace
