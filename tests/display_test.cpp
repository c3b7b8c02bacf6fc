// Angle and coordinate display: hms, dms, showrd, showcor, deltap, zatan2.
#include <cmath>
#include <cstdio>
#include "constants.h"
#include "time/timescales.h"
#include "display/display.h"
#include "dialogue/dialogue.h"
#include "orvik/place.h"
#include "testutil.h"

using namespace orvik;
using orviktest::capture_stdout;

namespace {

std::string printed_hms(double x) { return capture_stdout([&] { hms(x); }); }
std::string printed_dms(double x) { return capture_stdout([&] { dms(x); }); }

TEST(Hms, RoundingAndCarries)
{
    // One radian is 13750.987083 s of time: 3h 49m 10.987s.
    EXPECT_EQ(printed_hms(0.0), "  0h 00m 00.000s  ");
    EXPECT_EQ(printed_hms(1.0), "  3h 49m 10.987s  ");
    EXPECT_EQ(printed_hms(-PI / 2.0), " 18h 00m 00.000s  ");
    EXPECT_EQ(printed_hms(-3.0 * PI), "-12h 00m 00.000s  ");
    // Less than half a millisecond of time short of a turn: carried to 24h.
    EXPECT_EQ(printed_hms(2.0 * PI - 3.0e-8), " 24h 00m 00.000s  ");
    // 59.9996 s rounds up and carries into the minutes: 1h 00m 00.000s.
    EXPECT_EQ(printed_hms((59.0 * 60.0 + 59.9996) / 86400.0 * 2.0 * PI), "  1h 00m 00.000s  ");
    // 12h 34m 56.789s.
    EXPECT_EQ(printed_hms((12.0 * 3600.0 + 34.0 * 60.0 + 56.789) / 86400.0 * 2.0 * PI),
              " 12h 34m 56.789s  ");
}

TEST(Dms, SignsAndNoCarry)
{
    // One radian is 57 deg 17' 44.806".
    EXPECT_EQ(printed_dms(1.0), "   57d 17' 44.81\"  ");
    EXPECT_EQ(printed_dms(-0.5 * DTR), " -  0d 30' 00.00\"  ");
    EXPECT_EQ(printed_dms(0.0), "    0d 00' 00.00\"  ");
    // Within half a hundredth of a second of a whole minute: 60.00 beside the
    // truncated minutes: dms has no carry.
    EXPECT_EQ(printed_dms((10.0 + 59.9999 / 3600.0) * DTR), "   10d 00' 60.00\"  ");
    EXPECT_EQ(printed_dms(-(89.0 + 59.0 / 60.0 + 1.25 / 3600.0) * DTR), " - 89d 59' 01.25\"  ");
}

TEST(Zatan2, Quadrants)
{
    struct Case { double x, y, expect; };
    const Case cases[] = {{0, 0, 0.0},        {0, -1, 1.5 * PI},   {0, 1, 0.5 * PI},
                          {-1, 0, PI},        {1, 0, 0.0},         {1, -1, 1.75 * PI},
                          {-1, -1, 1.25 * PI}, {1, 1, 0.25 * PI},   {-1, 1, 0.75 * PI}};
    for (const Case &c : cases)
        EXPECT_NEAR(zatan2(c.x, c.y), c.expect, 1e-15) << c.x << "," << c.y;
    // Just below the x axis the result is 0, never a whole turn.
    EXPECT_EQ(zatan2(1.0, -1e-17), 0.0);
    // Agreement with atan2 brought into [0, 2 pi) over the circle.
    for (int k = 0; k < 360; k += 7) {
        double a = (k + 0.3) * DTR;
        double ref = std::atan2(std::sin(a), std::cos(a));
        if (ref < 0.0)
            ref += 2.0 * PI;
        EXPECT_NEAR(zatan2(std::cos(a), std::sin(a)), ref, 1e-14) << k;
    }
}

TEST(Deltap, ExactAndDifferentialBranches)
{
    double dr, dd;
    const double p[3] = {0.3, 0.4, 0.5};
    deltap(p, p, &dr, &dd);
    EXPECT_EQ(dr, 0.0);
    EXPECT_EQ(dd, 0.0);

    // A small change: the differential formula agrees with the exact angles.
    const double q[3] = {0.3 + 1e-6, 0.4 - 2e-6, 0.5 + 1.5e-6};
    deltap(p, q, &dr, &dd);
    double r0 = std::sqrt(0.5), r1 = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
    double dr_exact = std::atan2(q[1], q[0]) - std::atan2(p[1], p[0]);
    double dd_exact = std::asin(q[2] / r1) - std::asin(p[2] / r0);
    EXPECT_NEAR(dr, dr_exact, 1e-11);
    EXPECT_NEAR(dd, dd_exact, 1e-11);

    // A large change takes the exact formula, the short way round 0h.
    const double a[3] = {1.0, -0.01, 0.0}, b[3] = {1.0, 0.01, 0.2};
    deltap(a, b, &dr, &dd);
    EXPECT_NEAR(dr, 2.0 * std::atan(0.01), 1e-15);
    EXPECT_NEAR(dd, std::asin(0.2 / std::sqrt(1.0001 + 0.04)), 1e-15);

    // x exactly 0 in the differential formula: the 1e38 marker, a finite dd.
    const double y0[3] = {0.0, 1.0, 0.0}, y1[3] = {1e-5, 1.0, 1e-5};
    deltap(y0, y1, &dr, &dd);
    EXPECT_EQ(dr, 1e38);
    EXPECT_TRUE(std::isfinite(dd));

    // Degenerate directions give finite results: a zero vector, a pole.
    const double zero[3] = {0, 0, 0}, pole[3] = {0, 0, 1}, near_pole[3] = {1e-6, 0, 1};
    deltap(zero, p, &dr, &dd);
    EXPECT_TRUE(std::isfinite(dr) && std::isfinite(dd));
    deltap(pole, near_pole, &dr, &dd);
    EXPECT_TRUE(std::isfinite(dr) && std::isfinite(dd));
}

TEST(Radec, PolarOfAVectorAndItsLine)
{
    const double p[3] = {-0.5, -0.5, -std::sqrt(0.5)};
    double pol[3];
    EXPECT_EQ(capture_stdout([&] { radec(p, pol); }), "");
    EXPECT_NEAR(pol[0], 1.25 * PI, 1e-15);
    EXPECT_NEAR(pol[1], -0.25 * PI, 1e-15);
    EXPECT_NEAR(pol[2], 1.0, 1e-15);
    EXPECT_EQ(capture_stdout([&] { print_radec("    Apparent:", pol[0], pol[1]); }),
              "    Apparent:  R.A.  15h 00m 00.000s  Dec.  - 45d 00' 00.00\"  \n");
    const double zero[3] = {0, 0, 0};
    radec(zero, pol);
    EXPECT_EQ(pol[0], 0.0);
    EXPECT_EQ(pol[1], 0.0);
    EXPECT_EQ(pol[2], 0.0);
}

TEST(Correction, ChangeAndItsLine)
{
    const double p[3] = {1.0, 0.0, 0.0};
    // 1e-6 rad east and 2e-6 rad north: 0.01375s and 0.41".
    const double d[3] = {0.0, 1e-6, 2e-6};
    Correction c = correction(p, d);
    EXPECT_NEAR(c.dra, 1e-6, 1e-17);
    EXPECT_NEAR(c.ddec, 2e-6, 1e-17);
    EXPECT_EQ(capture_stdout([&] { print_correction("nutation", c); }),
              "nutation dRA 0.014s dDec 0.41\"\n");
}

}  // namespace
