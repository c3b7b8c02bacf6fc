// Delta T, the time scales of the current instant and sidereal time: ERFA,
// the published table and independent arithmetic.
#include <algorithm>
#include <cmath>
#include <regex>
#include <string>
#include <erfa.h>
#include "protos.h"
#include "testutil.h"

using namespace orvik;

namespace {

constexpr double tidal = -0.00019159139999999996;   // s per year squared, before 1955

// Table entry k in seconds, the ends repeated beyond the table: a repeated
// end makes the missing first difference there zero.
double f(int k) { return 0.01 * dt[std::clamp(k, 0, 391)]; }

// Bessel's interpolation formula through fourth differences, written with
// central differences taken straight from the entries around year 1620 + i.
// Which terms apply near the ends is the caller's choice (order).
double bessel(int i, double p, int order)
{
    double f0 = f(i), f1 = f(i + 1);
    double r = 0.5 * (f0 + f1) + (p - 0.5) * (f1 - f0);
    if (order >= 2) {
        double d2_0 = f(i + 1) - 2.0 * f(i) + f(i - 1);
        double d2_1 = f(i + 2) - 2.0 * f(i + 1) + f(i);
        double d3 = f(i + 2) - 3.0 * f(i + 1) + 3.0 * f(i) - f(i - 1);
        r += p * (p - 1.0) / 2.0 * (d2_0 + d2_1) / 2.0;
        r += (p - 0.5) * p * (p - 1.0) / 6.0 * d3;
    }
    if (order >= 4) {
        double d4_0 = f(i + 2) - 4.0 * f(i + 1) + 6.0 * f(i) - 4.0 * f(i - 1) + f(i - 2);
        double d4_1 = f(i + 3) - 4.0 * f(i + 2) + 6.0 * f(i + 1) - 4.0 * f(i) + f(i - 1);
        r += (p + 1.0) * p * (p - 1.0) * (p - 2.0) / 24.0 * (d4_0 + d4_1) / 2.0;
    }
    return r;
}

// deltat with printing off, so that no message disturbs the test output.
double quiet_deltat(double Y)
{
    std::int16_t keep = prtflg;
    prtflg = 0;
    double r = deltat(Y);
    prtflg = keep;
    return r;
}

TEST(DeltaT, TableAsPublished)
{
    long sum = 0, moment = 0, squares = 0;
    for (int i = 0; i < 392; i++) {
        sum += dt[i];
        moment += static_cast<long>(i) * dt[i];
        squares += static_cast<long>(dt[i]) * dt[i];
    }
    EXPECT_EQ(sum, 936286);
    EXPECT_EQ(moment, 177769599);
    EXPECT_EQ(squares, 4466228840L);
    struct Entry { int year; int value; };
    const Entry spots[] = {{1620, 12400}, {1700, 900},  {1800, 1370}, {1860, 788},
                           {1871, 10},    {1902, -2},   {1955, 3107}, {1999, 6360},
                           {2000, 6480},  {2010, 7500}, {2011, 7600}};
    for (const Entry &e : spots)
        EXPECT_EQ(dt[e.year - 1620], e.value) << e.year;
}

TEST(DeltaT, WholeYearsGiveTheEntries)
{
    EXPECT_NEAR(quiet_deltat(2000.0), 64.80, 1e-12);
    EXPECT_NEAR(quiet_deltat(2011.0), 76.00, 1e-12);
    EXPECT_NEAR(quiet_deltat(1955.0), 31.07, 1e-12);   // no tidal term from 1955 on
    EXPECT_NEAR(quiet_deltat(1900.0), -2.72 + tidal * 55.0 * 55.0, 1e-12);
    EXPECT_NEAR(quiet_deltat(1620.0), 124.0 + tidal * 335.0 * 335.0, 1e-12);
}

// Inside the table: Bessel's formula, with the terms that the entries near
// each end allow.
TEST(DeltaT, BesselInterpolationStages)
{
    struct Case { double Y; int order; };
    const Case cases[] = {
        {1620.5, 1},     // first interval: linear only
        {1621.5, 2},     // second and third differences, a zero first difference below
        {1622.25, 4},    // full formula
        {1700.25, 4},  {1865.5, 4},  {1871.9, 4},  {1903.7, 4}, {1954.99, 4},
        {1955.5, 4},   {1987.123, 4}, {2008.6, 4},
        {2009.5, 4},     // last full interval: a zero first difference above
        {2010.5, 1},     // last interval: linear only
    };
    for (const Case &c : cases) {
        double fy = std::floor(c.Y);
        int i = static_cast<int>(fy) - 1620;
        double expected = bessel(i, c.Y - fy, c.order);
        if (c.Y < 1955.0)
            expected += tidal * (c.Y - 1955.0) * (c.Y - 1955.0);
        EXPECT_NEAR(quiet_deltat(c.Y), expected, 1e-9) << "Y=" << c.Y;
    }
}

// Long-term parabolas before the table, in the form ΔT = 35 ((Y - 1625)/100)^2 + 40
// and ΔT = 101.6 + 100.3 t + 23.58 t^2 with t = (Y - 2000)/100.
double early(double Y)
{
    if (Y < 948.0)
        return 35.0 * std::pow((Y - 1625.0) / 100.0, 2) + 40.0;
    double t = (Y - 2000.0) / 100.0;
    return 101.6 + 100.3 * t + 23.58 * t * t;
}

TEST(DeltaT, EarlyFormulasAndTheirJunctions)
{
    const double years[] = {-4000.0, -500.0, 0.5, 947.9, 948.0, 1200.0, 1619.99};
    for (double Y : years)
        EXPECT_NEAR(quiet_deltat(Y), early(Y), 1e-9 * std::fmax(1.0, early(Y))) << Y;

    double below = quiet_deltat(std::nextafter(948.0, 0.0));
    double at = quiet_deltat(948.0);
    EXPECT_NEAR(below, early(947.9999999), 1e-6);
    EXPECT_NEAR(at - below, 11.9, 0.1);

    double before = quiet_deltat(std::nextafter(1620.0, 0.0));
    double first = quiet_deltat(1620.0);
    EXPECT_NEAR(before, early(1620.0), 1e-9);
    EXPECT_NEAR(first - before, 41.5, 0.1);
}

TEST(DeltaT, ExtrapolationAfter2011AndItsMessage)
{
    struct Case { double Y; };
    const Case cases[] = {{2011.0001}, {2012.0}, {2020.5}, {2100.0}};
    for (const Case &c : cases) {
        // Through the last entry, with its yearly rate, bending to meet the
        // entry of a century earlier: a = (ΔT(1911) - ΔT(2011) + 100 rate) / 100^2.
        double rate = 76.00 - 75.00;
        double a = (11.53 - 76.00 + 100.0 * rate) / 10000.0;
        double B = c.Y - 2011.0;
        double expected = 76.00 + rate * B + a * B * B;

        prtflg = 1;
        testing::internal::CaptureStdout();
        double got = deltat(c.Y);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "[extrapolated deltaT] ");
        EXPECT_NEAR(got, expected, 1e-9) << c.Y;

        prtflg = 0;
        testing::internal::CaptureStdout();
        EXPECT_NEAR(deltat(c.Y), expected, 1e-9);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        prtflg = 1;
    }
    testing::internal::CaptureStdout();
    deltat(2011.0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(DeltaT, GivenValueForEveryDate)
{
    dtgiven = 57.2;
    prtflg = 1;
    for (double Y : {-1000.0, 948.0, 1620.0, 1900.0, 2000.5, 2011.0, 2050.0}) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(deltat(Y), 57.2) << Y;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    }
    dtgiven = 0.0;
}

TEST(DeltaT, NotANumberGivesNotANumber)
{
    EXPECT_TRUE(std::isnan(quiet_deltat(std::nan(""))));
}

struct Scales { std::int16_t flag; double JD; double TDT; double UT; };

// update in process: the time scales and the order of the date lines.
TEST(Update, TimeScalesByFlag)
{
    const double J = 2451545.0;
    const double d = 64.80 / 86400.0;
    const Scales cases[] = {{0, J, J, J}, {1, J, J, J - d}, {2, J, J + d, J}};
    for (const Scales &c : cases) {
        jdflag = c.flag;
        JD = c.JD;
        prtflg = 1;
        testing::internal::CaptureStdout();
        update();
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(TDT, c.TDT) << c.flag;
        EXPECT_NEAR(UT, c.UT, 1e-9) << c.flag;
        EXPECT_NEAR(TDT - UT, c.TDT - c.UT, 1e-9) << c.flag;
        const char *tdt = "2000 January 1 Saturday 12h 01m 04.800s  TDT\n";
        const char *ut = "2000 January 1 Saturday 11h 58m 55.200s  UT\n";
        const char *noon_tdt = "2000 January 1 Saturday 12h 00m 00.000s  TDT\n";
        const char *noon_ut = "2000 January 1 Saturday 12h 00m 00.000s  UT\n";
        if (c.flag == 0)
            EXPECT_EQ(out, noon_tdt);
        else if (c.flag == 1)
            EXPECT_EQ(out, std::string(ut) + noon_tdt);
        else
            EXPECT_EQ(out, std::string(tdt) + noon_ut);
    }
    // Silent with printing off, the same scales.
    jdflag = 2;
    prtflg = 0;
    testing::internal::CaptureStdout();
    update();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_NEAR(TDT - UT, 64.80 / 86400.0, 1e-9);
    // An unknown flag leaves the scales alone.
    jdflag = 7;
    TDT = 1.0;
    UT = 2.0;
    JD = 2451545.0;
    testing::internal::CaptureStdout();
    update();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(TDT, 1.0);
    EXPECT_EQ(UT, 2.0);
    jdflag = 0;
    prtflg = 1;
}

// Local apparent sidereal time: ERFA's IAU 1982 mean sidereal time plus the
// equation of the equinoxes Δψ cos ε of the dynamical time.
TEST(Sidrlt, MatchesErfaGmst82PlusEquationOfEquinoxes)
{
    struct Case { double ut; double tlong; };
    const Case cases[] = {{2451544.5, 0.0},       {2451545.0, 0.0},      {2415020.3, -71.13},
                          {2440000.77, 120.5},    {2460123.123456, 0.0}, {2488070.9, -179.9},
                          {2433282.5, 359.0},     {2444239.999999, 15.0}};
    for (const Case &c : cases) {
        TDT = c.ut + 55.0 / 86400.0;
        double dpsi, deps;
        eraNut80(TDT, 0.0, &dpsi, &deps);
        double eqeq = dpsi * std::cos(eraObl80(TDT, 0.0));   // radians
        double last = eraAnp(eraGmst82(c.ut, 0.0) + eqeq + c.tlong * DTR);
        double expected = last / (2.0 * PI) * 86400.0;
        double got = sidrlt(c.ut, c.tlong);
        double diff = std::remainder(got - expected, 86400.0);
        EXPECT_NEAR(diff, 0.0, 1e-8) << "UT " << c.ut;
        EXPECT_GE(got, 0.0);
        EXPECT_LT(got, 86400.0);
        EXPECT_EQ(jdnut, TDT);
        EXPECT_EQ(jdeps, TDT);
    }
}

// A longitude that brings the sum to a hair below zero must give a time just
// below a full day or 0, never 86400 itself.
TEST(Sidrlt, ResultStaysBelowAFullDay)
{
    for (double j : {2451544.51, 2451544.55, 2451544.6}) {
        TDT = j;
        double tl = -sidrlt(j, 0.0) / 240.0;
        for (int q = 0; q < 20; q++)
            tl = std::nextafter(tl, -1e9);
        for (int q = 0; q < 40; q++) {
            double s = sidrlt(j, tl);
            EXPECT_GE(s, 0.0);
            EXPECT_LT(s, 86400.0) << "j " << j << " tlong " << tl;
            tl = std::nextafter(tl, 1e9);
        }
    }
}

TEST(Sidrlt, MidnightOf2000January1IsTheMeanTimeAtZeroHoursPlusEqeq)
{
    TDT = J2000 - 0.5;
    double T0 = -0.5 / 36525.0;
    double g0 = 24110.54841 + 8640184.812866 * T0 + 0.093104 * T0 * T0 - 6.2e-6 * T0 * T0 * T0;
    double dpsi, deps;
    eraNut80(TDT, 0.0, &dpsi, &deps);
    double eqeq = dpsi * std::cos(eraObl80(TDT, 0.0)) * RTS / 15.0;   // seconds of time
    EXPECT_NEAR(sidrlt(J2000 - 0.5, 0.0), g0 + eqeq, 1e-8);
    EXPECT_NEAR(g0 / 3600.0, 6.0 + 40.0 / 60.0, 0.02);
}

// The dialogue: with jdflag 1 or 2 the other time scale's date line comes
// first, with its own suffix; with jdflag 0 a single line ending "TDT".
TEST(UpdateDialogue, DateLinesAfterTheDatePrompt)
{
    struct Case { int flag; std::string lines; };
    const Case cases[] = {
        {0, "2000 January 1 Saturday 12h 00m 00.000s  TDT\n"},
        {1, "2000 January 1 Saturday 11h 58m 55.200s  UT\n"
            "2000 January 1 Saturday 12h 00m 00.000s  TDT\n"},
        {2, "2000 January 1 Saturday 12h 01m 04.800s  TDT\n"
            "2000 January 1 Saturday 12h 00m 00.000s  UT\n"},
    };
    for (const Case &c : cases) {
        orviktest::RunResult r = orviktest::run_with_ini(
            orviktest::make_ini(-71.13, 42.17, 0.0, 20.0, 1013.0, c.flag),
            "2000\n1\n1.5\n0\n0\n0\n1\n1\n-1\n");
        EXPECT_EQ(r.status, 0);
        std::string block = "Seconds (0.000000) ? " + c.lines + "Julian day 2451545.0000000\n";
        EXPECT_NE(r.out.find(block), std::string::npos) << "jdflag " << c.flag << "\n" << r.out;
    }
}

// After the table the extrapolation message leads the date lines.
TEST(UpdateDialogue, ExtrapolationMessageBeforeTheDateLines)
{
    orviktest::RunResult r = orviktest::run_with_ini(
        orviktest::make_ini(-71.13, 42.17, 0.0, 20.0, 1013.0, 2),
        "2020\n1\n1\n0\n0\n0\n1\n1\n-1\n");
    EXPECT_EQ(r.status, 0);
    std::smatch m;
    const std::regex block(
        "Seconds \\(0\\.000000\\) \\? \\[extrapolated deltaT\\] "
        "2020 January 1 Wednesday  0h 01m (\\d\\d\\.\\d\\d\\d)s  TDT\n"
        "2020 January 1 Wednesday  0h 00m 00\\.000s  UT\n"
        "Julian day 2458849\\.5000000\n");
    ASSERT_TRUE(std::regex_search(r.out, m, block)) << r.out;
    double Y = 2000.0 + (2458849.5 - J2000) / 365.25;
    double B = Y - 2011.0;
    double expected = 76.00 + B + (11.53 - 76.00 + 100.0) / 10000.0 * B * B;
    EXPECT_NEAR(std::stod(m[1].str()) + 60.0, expected, 0.0006);
}

TEST(UpdateDialogue, GivenDeltaTInTheDateLines)
{
    orviktest::RunResult r = orviktest::run_with_ini(
        orviktest::make_ini(-71.13, 42.17, 0.0, 20.0, 1013.0, 1, 57.2),
        "2030\n6\n15.5\n0\n0\n0\n1\n1\n-1\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("? 2030 June 15 Saturday 11h 59m 02.800s  UT\n"
                         "2030 June 15 Saturday 12h 00m 00.000s  TDT\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("extrapolated"), std::string::npos);
}

}  // namespace
