// Delta T, the time scales of the current instant and sidereal time: ERFA,
// the published table and independent arithmetic.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>
#include <erfa.h>
#include "orvik/time.h"
#include "constants.h"
#include "time/timescales.h"
#include "reduce/reduce.h"
#include "dialogue/dialogue.h"
#include "orvik/events.h"
#include "orvik/place.h"
#include "testutil.h"

using namespace orvik;

namespace {

// Correction of the table before 1955 for the lunar tidal acceleration of
// the ephemeris, -0.000091 (ndot + 26) (Y - 1955)^2 seconds, the table
// resting on ndot = -26"/cy^2 and DE200 on ndot = -23.8946"/cy^2: seconds
// per year squared.
constexpr double tidal = -0.000091 * (-23.8946 + 26.0);
constexpr int last_year = 2022;                     // last year of the observed series

// Table entry k in seconds, the ends repeated beyond the table: a repeated
// end makes the missing first difference there zero.
double f(int k) { return 0.01 * dt[std::clamp(k, 0, DT_ENTRIES - 1)]; }

// Long-term parabola of the Earth's tidal braking, Morrison and Stephenson
// (2004), seconds.
double morrison_stephenson(double Y) { return -20.0 + 32.0 * std::pow((Y - 1820.0) / 100.0, 2); }

// Observed Delta T: the rows of a file of the bundled data, its comment
// lines skipped; each row's numbers in order.
std::vector<std::vector<double>> observed(const std::string &name)
{
    std::ifstream in(orviktest::data_path(name));
    std::vector<std::vector<double>> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::vector<double> row;
        double x;
        while (fields >> x)
            row.push_back(x);
        rows.push_back(row);
    }
    return rows;
}

// The decimal year that update gives the Julian day J.
double year_of(double J) { return 2000.0 + (J - 2451545.0) / 365.25; }

// The polynomial through the table's entries at the years 1620 + k, k from
// first to last, evaluated at the year 1620 + x in Lagrange's form: a
// construction of the interpolant independent of the difference table.
double through_entries(int first, int last, double x)
{
    double sum = 0.0;
    for (int j = first; j <= last; j++) {
        double term = f(j);
        for (int m = first; m <= last; m++)
            if (m != j)
                term *= (x - m) / static_cast<double>(j - m);
        sum += term;
    }
    return sum;
}

// Bessel's formula at p in the interval from entry i, through the given
// order of differences: the line through entries i and i + 1 (order 1);
// with second and third differences the cubic through i - 1 to i + 2; with
// fourth differences the mean of the quartics through i - 2 to i + 2 and
// i - 1 to i + 3.
double bessel(int i, double p, int order)
{
    double x = i + p;
    if (order >= 4)
        return 0.5 * (through_entries(i - 2, i + 2, x) + through_entries(i - 1, i + 3, x));
    if (order >= 2)
        return through_entries(i - 1, i + 2, x);
    return through_entries(i, i + 1, x);
}

// Delta T of the table and its formulas, through the library's pure routine.
double quiet_deltat(double Y)
{
    return deltat(Y, deltat_from_table()).seconds;
}

// The published values of the classical table; from 1961, when atomic time
// begins, every entry is TT - UT1 = 32.184 s + (TAI - UTC) - (UT1 - UTC)
// with TAI - UTC from ERFA's leap-second table: UTC has been kept within
// 0.9 s of UT1 since 1972 and within about 0.1 s before.
TEST(DeltaT, TableAgreesWithAtomicTime)
{
    struct Entry { int year; int value; };
    const Entry spots[] = {{1620, 12400}, {1700, 900},  {1800, 1370}, {1860, 788},
                           {1871, 10},    {1902, -2},   {1955, 3107}, {1995, 6078},
                           {1998, 6297}};
    for (const Entry &e : spots)
        EXPECT_EQ(dt[e.year - 1620], e.value) << e.year;
    for (int year = 1961; year <= last_year; year++) {
        double tai_utc;
        ASSERT_EQ(eraDat(year, 1, 1, 0.0, &tai_utc), 0) << year;
        EXPECT_VVD(0.01 * dt[year - 1620], 32.184 + tai_utc, year >= 1972 ? 0.9 : 0.1,
                   "Delta T of " + std::to_string(year) + " against TAI - UTC");
    }
}

// The table ends with the observed series, and every whole year gives its
// entry: the observed value from 1999, the classical one (equal to the
// observed within 0.01 s) before.
TEST(DeltaT, WholeYearsGiveTheObservedValues)
{
    const std::vector<std::vector<double>> rows = observed("deltat_observed.txt");
    ASSERT_EQ(rows.size(), 33u);
    EXPECT_EQ(rows.back()[0], last_year);
    EXPECT_EQ(DT_FIRST_YEAR + DT_ENTRIES - 1, last_year);
    for (const std::vector<double> &row : rows) {
        int year = static_cast<int>(row[0]);
        double got = quiet_deltat(year);
        if (year >= 1999) {
            EXPECT_NEAR(got, 0.01 * row[2], 1e-12) << year;
        }
        EXPECT_NEAR(got, row[1], year >= 1999 ? 0.005 : 0.0101) << year;
    }
    EXPECT_NEAR(quiet_deltat(1955.0), 31.07, 1e-12);   // no tidal term from 1955 on
    EXPECT_NEAR(quiet_deltat(1900.0), -2.72 + tidal * 55.0 * 55.0, 1e-12);
    EXPECT_NEAR(quiet_deltat(1620.0), 124.0 + tidal * 335.0 * 335.0, 1e-12);
}

// Between the yearly entries the interpolation follows the observed Delta T
// of July 1 within 0.1 s (UT1's seasonal terms are a few hundredths).
TEST(DeltaT, InterpolationFollowsTheObservedMidYearValues)
{
    const std::vector<std::vector<double>> rows = observed("deltat_observed_july.txt");
    ASSERT_EQ(rows.size(), 32u);
    for (const std::vector<double> &row : rows)
        EXPECT_NEAR(quiet_deltat(year_of(row[1])), row[2], 0.1) << row[0];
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
        {2009.5, 4},   {2010.5, 4},  {2019.3, 4},
        {2020.5, 4},     // last full interval: a zero first difference above
        {2021.5, 1},     // last interval: linear only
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

// After the table: a quadratic through the last entry with the last yearly
// difference as its slope, reaching the long-term parabola a century after
// the table's end, and the parabola beyond.
TEST(DeltaT, ExtrapolationJoinsTheLongTermParabola)
{
    const double last = 69.29, rate = 69.29 - 69.36;   // s, s per year
    const double reach = last_year + 100.0;
    const double c = (morrison_stephenson(reach) - last - 100.0 * rate) / 1e4;
    struct Case { double Y; double expected; double tol; };
    const Case cases[] = {
        {2026.0, 69.3, 0.1},                 // observed about 69.1 s
        {2027.0, 69.5, 0.1},
        {2023.0, last + rate + c, 1e-9},
        {2050.5, last + rate * 28.5 + c * 28.5 * 28.5, 1e-9},
        {2121.0, last + rate * 99.0 + c * 99.0 * 99.0, 1e-9},
        {reach, morrison_stephenson(reach), 1e-9},
        {2500.0, morrison_stephenson(2500.0), 1e-9},
        {5000.0, morrison_stephenson(5000.0), 1e-6},
        {17191.0, morrison_stephenson(17191.0), 1e-5},
    };
    for (const Case &k : cases)
        EXPECT_NEAR(quiet_deltat(k.Y), k.expected, k.tol) << k.Y;

    // Continuous at the table's end, leaving it at the last yearly rate.
    const double h = 1e-6;
    EXPECT_NEAR(quiet_deltat(std::nextafter(double(last_year), 3000.0)), last, 1e-9);
    EXPECT_NEAR((quiet_deltat(last_year + h) - last) / h, rate, 1e-3);
    // Continuous where it meets the parabola.
    EXPECT_NEAR(quiet_deltat(std::nextafter(reach, 0.0)), morrison_stephenson(reach), 1e-9);

    // Never far below the last observed value, and growing on the long run.
    double prev = last;
    for (double Y = last_year; Y < 20000.0; Y += (Y < 2200.0 ? 0.05 : 7.3)) {
        double d = quiet_deltat(Y);
        EXPECT_GE(d, last - 1.0) << Y;
        if (Y > 2030.0) {
            EXPECT_GT(d, prev) << Y;
        }
        prev = d;
    }
}

// The extrapolation, and it alone, announces itself when printing is on.
// The date lines of an instant whose Delta T comes from the formulas beyond
// the table begin with the announcement; the value alone, and the silent
// setting of the time, print nothing.
TEST(DeltaT, ExtrapolationMessage)
{
    const std::int16_t saved_flag = jdflag;
    const double saved_jd = JD;
    jdflag = 2;
    struct {
        double Y;
        bool extrapolated;
    } const cases[] = {{2022.0001, true}, {2023.0, true}, {2026.5, true}, {2200.0, true},
                       {1000.0, false},   {1800.5, false}, {2011.5, false}, {2021.9, false}};
    for (const auto &c : cases) {
        testing::internal::CaptureStdout();
        deltat(c.Y);
        JD = J2000 + (c.Y - 2000.0) * JYEAR;
        EXPECT_EQ(set_time() == DeltaTSource::extrapolated, c.extrapolated) << c.Y;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << c.Y;
        testing::internal::CaptureStdout();
        update();
        std::string lines = testing::internal::GetCapturedStdout();
        EXPECT_EQ(lines.rfind("[extrapolated deltaT] ", 0) == 0, c.extrapolated) << c.Y;
        EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 2) << lines;
    }
    jdflag = saved_flag;
    JD = saved_jd;
}

TEST(DeltaT, GivenValueForEveryDate)
{
    dtgiven = 57.2;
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

// Where each Delta T comes from: the table through its last year, the
// formulas after it, or the caller; the pure routine agrees with the one
// the dialogue calls.
TEST(DeltaT, SourceOfEachValue)
{
    struct {
        double Y;
        DeltaTPolicy policy;
        DeltaTSource source;
    } const cases[] = {
        {1000.0, deltat_from_table(), DeltaTSource::table},
        {1620.0, deltat_from_table(), DeltaTSource::table},
        {2022.0, deltat_from_table(), DeltaTSource::table},
        {std::nextafter(2022.0, 3000.0), deltat_from_table(), DeltaTSource::extrapolated},
        {2026.98, deltat_from_table(), DeltaTSource::extrapolated},
        {3000.0, deltat_from_table(), DeltaTSource::extrapolated},
        {2026.98, deltat_given(57.2), DeltaTSource::given},
        {1000.0, deltat_given(0.0), DeltaTSource::given},
    };
    for (const auto &c : cases) {
        DeltaTValue d = deltat(c.Y, c.policy);
        EXPECT_EQ(d.source, c.source) << c.Y;
        if (c.policy.given)
            EXPECT_EQ(d.seconds, c.policy.seconds) << c.Y;
        else
            EXPECT_EQ(d.seconds, deltat(c.Y)) << c.Y;
    }
}

// An instant made from either scale: TT = UT + Delta T as ERFA's eraUt1tt
// and eraTtut1 make them, Delta T that of the decimal year of the Julian day
// given; in 2010, within the table, the observed value of the year.
TEST(Instant, EitherScaleWithItsDeltaT)
{
    const std::vector<std::vector<double>> rows = observed("deltat_observed.txt");
    struct {
        double jd;
        TimeScale scale;
        DeltaTPolicy policy;
    } const cases[] = {
        {2455197.5, TimeScale::ut, deltat_from_table()},    // 2010 January 1
        {2455197.5, TimeScale::tt, deltat_from_table()},
        {2461399.5, TimeScale::ut, deltat_from_table()},    // 2026 December 25
        {2305447.5, TimeScale::tt, deltat_from_table()},    // 1600 January 1
        {2461399.5, TimeScale::ut, deltat_given(-3.5)},
        {2461399.5, TimeScale::tt, deltat_given(0.0)},
    };
    for (const auto &c : cases) {
        Instant t = make_instant(c.jd, c.scale, c.policy);
        DeltaTValue d = deltat(2000.0 + (c.jd - 2451545.0) / 365.25, c.policy);
        EXPECT_EQ(t.delta_t, d.seconds) << c.jd;
        EXPECT_EQ(t.source, d.source) << c.jd;
        double tt1, tt2, ut1, ut2;
        if (c.scale == TimeScale::ut) {
            EXPECT_EQ(t.jd_ut, c.jd);
            ASSERT_EQ(eraUt1tt(c.jd, 0.0, d.seconds, &tt1, &tt2), 0);
            EXPECT_NEAR(t.jd_tt, tt1 + tt2, 1e-9) << c.jd;
        } else {
            EXPECT_EQ(t.jd_tt, c.jd);
            ASSERT_EQ(eraTtut1(c.jd, 0.0, d.seconds, &ut1, &ut2), 0);
            EXPECT_NEAR(t.jd_ut, ut1 + ut2, 1e-9) << c.jd;
        }
    }
    Instant y2010 = make_instant(2455197.5, TimeScale::ut, deltat_from_table());
    ASSERT_EQ(rows[rows.size() - 13][0], 2010.0);
    EXPECT_NEAR(y2010.delta_t, rows[rows.size() - 13][1], 0.005);
    EXPECT_EQ(y2010.source, DeltaTSource::table);
}

struct Scales { std::int16_t flag; double JD; double TDT; double UT; };

// update in process: the time scales and the order of the date lines.
TEST(Update, TimeScalesByFlag)
{
    const double J = 2451545.0;
    const double d = 63.83 / 86400.0;
    const Scales cases[] = {{0, J, J, J}, {1, J, J, J - d}, {2, J, J + d, J}};
    for (const Scales &c : cases) {
        jdflag = c.flag;
        JD = c.JD;
        testing::internal::CaptureStdout();
        update();
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(TDT, c.TDT) << c.flag;
        EXPECT_NEAR(UT, c.UT, 1e-9) << c.flag;
        EXPECT_NEAR(TDT - UT, c.TDT - c.UT, 1e-9) << c.flag;
        const char *tdt = "2000 January 1 Saturday 12h 01m 03.830s  TDT\n";
        const char *ut = "2000 January 1 Saturday 11h 58m 56.170s  UT\n";
        const char *noon_tdt = "2000 January 1 Saturday 12h 00m 00.000s  TDT\n";
        const char *noon_ut = "2000 January 1 Saturday 12h 00m 00.000s  UT\n";
        if (c.flag == 0)
            EXPECT_EQ(out, noon_tdt);
        else if (c.flag == 1)
            EXPECT_EQ(out, std::string(ut) + noon_tdt);
        else
            EXPECT_EQ(out, std::string(tdt) + noon_ut);
    }
    // Silent when the time is only set, the same scales.
    jdflag = 2;
    testing::internal::CaptureStdout();
    set_time();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_NEAR(TDT - UT, 63.83 / 86400.0, 1e-9);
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
}

// Local apparent sidereal time, seconds of time, of the UT date ut at east
// longitude tlong, with the nutation and mean obliquity of the dynamical
// time tdt.
double sidereal_seconds(double ut, double tlong, double tdt)
{
    return sidereal_time(ut, tlong, nutation_iau1980(tdt), mean_obliquity(tdt));
}

// Local apparent sidereal time: ERFA's IAU 1982 mean sidereal time plus the
// equation of the equinoxes Δψ cos ε of the dynamical time.
TEST(SiderealTime, MatchesErfaGmst82PlusEquationOfEquinoxes)
{
    struct Case { double ut; double tlong; };
    const Case cases[] = {{2451544.5, 0.0},       {2451545.0, 0.0},      {2415020.3, -71.13},
                          {2440000.77, 120.5},    {2460123.123456, 0.0}, {2488070.9, -179.9},
                          {2433282.5, 359.0},     {2444239.999999, 15.0}};
    for (const Case &c : cases) {
        const double tdt = c.ut + 55.0 / 86400.0;
        double dpsi, deps;
        eraNut80(tdt, 0.0, &dpsi, &deps);
        double eqeq = dpsi * std::cos(eraObl80(tdt, 0.0));   // radians
        double last = eraAnp(eraGmst82(c.ut, 0.0) + eqeq + c.tlong * DTR);
        double expected = last / (2.0 * PI) * 86400.0;
        double got = sidereal_seconds(c.ut, c.tlong, tdt);
        double diff = std::remainder(got - expected, 86400.0);
        EXPECT_NEAR(diff, 0.0, 1e-8) << "UT " << c.ut;
        EXPECT_GE(got, 0.0);
        EXPECT_LT(got, 86400.0);
    }
}

// A longitude that brings the sum to a hair below zero must give a time just
// below a full day or 0, never 86400 itself.
TEST(SiderealTime, ResultStaysBelowAFullDay)
{
    for (double j : {2451544.51, 2451544.55, 2451544.6}) {
        double tl = -sidereal_seconds(j, 0.0, j) / 240.0;
        for (int q = 0; q < 20; q++)
            tl = std::nextafter(tl, -1e9);
        for (int q = 0; q < 40; q++) {
            double s = sidereal_seconds(j, tl, j);
            EXPECT_GE(s, 0.0);
            EXPECT_LT(s, 86400.0) << "j " << j << " tlong " << tl;
            tl = std::nextafter(tl, 1e9);
        }
    }
}

TEST(SiderealTime, MidnightOf2000January1IsTheMeanTimeAtZeroHoursPlusEqeq)
{
    const double tdt = J2000 - 0.5;
    double T0 = -0.5 / 36525.0;
    double g0 = 24110.54841 + 8640184.812866 * T0 + 0.093104 * T0 * T0 - 6.2e-6 * T0 * T0 * T0;
    double dpsi, deps;
    eraNut80(tdt, 0.0, &dpsi, &deps);
    double eqeq = dpsi * std::cos(eraObl80(tdt, 0.0)) * RTS / 15.0;   // seconds of time
    EXPECT_NEAR(sidereal_seconds(J2000 - 0.5, 0.0, tdt), g0 + eqeq, 1e-8);
    EXPECT_NEAR(g0 / 3600.0, 6.0 + 40.0 / 60.0, 0.02);
}

// The dialogue: with jdflag 1 or 2 the other time scale's date line comes
// first, with its own suffix; with jdflag 0 a single line ending "TDT".
TEST(UpdateDialogue, DateLinesAfterTheDatePrompt)
{
    struct Case { int flag; std::string lines; };
    const Case cases[] = {
        {0, "2000 January 1 Saturday 12h 00m 00.000s  TDT\n"},
        {1, "2000 January 1 Saturday 11h 58m 56.170s  UT\n"
            "2000 January 1 Saturday 12h 00m 00.000s  TDT\n"},
        {2, "2000 January 1 Saturday 12h 01m 03.830s  TDT\n"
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

// After the table the extrapolation message leads the date lines; the other
// time scale differs by the extrapolated Delta T, some 69.5 s late in 2026.
TEST(UpdateDialogue, ExtrapolatedDeltaTIn2026)
{
    const double J = 2461396.5;   // 2026 December 22, 0h
    const double Y = year_of(J);
    const double B = Y - last_year;
    const double c = (morrison_stephenson(last_year + 100.0) - 69.29 + 100.0 * 0.07) / 1e4;
    const double expected = 69.29 - 0.07 * B + c * B * B;
    EXPECT_NEAR(expected, 69.5, 0.05);
    struct Case { int flag; const char *re; double sign; };
    const Case cases[] = {
        {1, "Seconds \\(0\\.000000\\) \\? \\[extrapolated deltaT\\] "
            "2026 December 21 Monday 23h 58m (\\d\\d\\.\\d\\d\\d)s  UT\n"
            "2026 December 22 Tuesday  0h 00m 00\\.000s  TDT\n"
            "Julian day 2461396\\.5000000\n", -1.0},
        {2, "Seconds \\(0\\.000000\\) \\? \\[extrapolated deltaT\\] "
            "2026 December 22 Tuesday  0h 01m (\\d\\d\\.\\d\\d\\d)s  TDT\n"
            "2026 December 22 Tuesday  0h 00m 00\\.000s  UT\n"
            "Julian day 2461396\\.5000000\n", 1.0},
    };
    for (const Case &k : cases) {
        orviktest::RunResult r = orviktest::run_with_ini(
            orviktest::make_ini(-71.13, 42.17, 0.0, 20.0, 1013.0, k.flag),
            "2026\n12\n22\n0\n0\n0\n1\n1\n-1\n");
        EXPECT_EQ(r.status, 0);
        std::smatch m;
        ASSERT_TRUE(std::regex_search(r.out, m, std::regex(k.re))) << r.out;
        double secs = std::stod(m[1].str());
        double shown = k.sign > 0 ? 60.0 + secs : 120.0 - secs;
        EXPECT_NEAR(shown, expected, 0.0006) << "jdflag " << k.flag;
        EXPECT_EQ(orviktest::occurrences(r.out, "[extrapolated deltaT] "), 1u) << r.out;
    }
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
