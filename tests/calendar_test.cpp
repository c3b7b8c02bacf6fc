// Calendar date to Julian day and back, and the angle reductions, against
// ERFA, Meeus' worked examples and the rules of the calendars.
#include <cmath>
#include <cstring>
#include <erfa.h>
#include "constants.h"
#include "time/timescales.h"
#include "dialogue/dialogue.h"
#include "orvik/time.h"
#include "testutil.h"

using namespace orvik;
using orviktest::capture_stdout;

namespace {

// Julian-calendar date (astronomical year numbering) to Julian day,
// after Meeus, Astronomical Algorithms, ch. 7, with B = 0.
double julian_calendar_jd(int year, int month, double day)
{
    if (month <= 2) {
        year -= 1;
        month += 12;
    }
    return std::floor(365.25 * (year + 4716)) + std::floor(30.6001 * (month + 1)) + day - 1524.5;
}

TEST(Caltoj, GregorianDatesAgreeWithErfa)
{
    struct Case { std::int32_t y; int m; double d; };
    const Case cases[] = {{2000, 1, 1.5},  {1582, 10, 15.0}, {1600, 2, 29.0},   {1900, 3, 1.0},
                          {1987, 6, 19.5}, {2024, 12, 31.25}, {2100, 2, 28.0},  {53994, 12, 31.0},
                          {3000, 7, 4.75}, {1700, 3, 1.0}};
    for (const Case &c : cases) {
        double djm0, djm;
        ASSERT_EQ(eraCal2jd(c.y, c.m, 1, &djm0, &djm), 0);
        std::string out = capture_stdout([&] {
            EXPECT_EQ(caltoj(c.y, c.m, c.d), djm0 + djm + (c.d - 1.0)) << c.y << "-" << c.m;
        });
        EXPECT_EQ(out, "");
    }
}

TEST(Caltoj, JulianCalendarBeforeTheReform)
{
    // Historical years: -1001 is 1001 B.C., astronomical year -1000.
    struct Case { std::int32_t y; int m; double d; int astro; double meeus; };
    const Case cases[] = {{333, 1, 27.5, 333, 1842713.0},
                          {837, 4, 10.3, 837, 2026871.8},
                          {-1001, 7, 12.5, -1000, 1356001.0},
                          {-4713, 1, 1.5, -4712, 0.0},
                          {1582, 10, 4.0, 1582, 2299159.5}};
    for (const Case &c : cases) {
        double jd;
        std::string out = capture_stdout([&] { jd = caltoj(c.y, c.m, c.d); });
        EXPECT_NEAR(jd, c.meeus, 1e-9) << c.y;
        EXPECT_NEAR(jd, julian_calendar_jd(c.astro, c.m, c.d), 1e-9) << c.y;
        EXPECT_TRUE(julian_calendar_date(c.y, c.m, c.d)) << c.y;
        EXPECT_EQ(out, "") << c.y;
    }
    for (double day : {14.999, 15.0}) {
        EXPECT_EQ(julian_calendar_date(1582, 10, day), day < 15.0);
    }
    EXPECT_FALSE(julian_calendar_date(1583, 1, 1.0));
}

TEST(Caltoj, ReformAndYearZeroEdges)
{
    std::string out = capture_stdout([] {
        EXPECT_EQ(caltoj(-4713, 1, 1.0), -0.5);
        EXPECT_EQ(caltoj(1582, 10, 10.0), caltoj(1582, 10, 15.0) + 5.0);
        EXPECT_EQ(caltoj(-1, 12, 31.0), caltoj(1, 1, 1.0) - 1.0);
        // Month 14 of 1999 is February 2000.
        EXPECT_EQ(caltoj(1999, 14, 1.0), caltoj(2000, 2, 1.0));
        // Day 32 of January is February 1, day 0 the last day of December.
        EXPECT_EQ(caltoj(2001, 1, 32.0), caltoj(2001, 2, 1.0));
        EXPECT_EQ(caltoj(2001, 1, 0.0), caltoj(2000, 12, 31.0));
    });
    EXPECT_EQ(out, "");
}

// The date line jtocal prints for J, with the time scales set to tdt and ut.
std::string date_line(double J, double tdt = 0.0, double ut = 0.0)
{
    TDT = tdt;
    UT = ut;
    return capture_stdout([&] { jtocal(J); });
}

TEST(Jtocal, DateLines)
{
    EXPECT_EQ(date_line(2451545.0, 2451545.0), "2000 January 1 Saturday 12h 00m 00.000s  TDT\n");
    EXPECT_EQ(cyear, 2000);
    EXPECT_EQ(date_line(2451545.0, 0.0, 2451545.0), "2000 January 1 Saturday 12h 00m 00.000s  UT\n");
    EXPECT_EQ(date_line(2299160.5), "1582 October 15 Friday  0h 00m 00.000s  \n");
    // A Julian-calendar date inside the reform gap shows as its Gregorian day.
    double gap = 0.0;
    capture_stdout([&] { gap = caltoj(1582, 10, 10.0); });
    EXPECT_EQ(date_line(gap), "1582 October 20 Wednesday  0h 00m 00.000s  \n");
    double ad1 = 0.0, bc1 = 0.0;
    capture_stdout([&] { ad1 = caltoj(1, 1, 1.0); bc1 = caltoj(-1, 12, 31.0); });
    EXPECT_EQ(date_line(ad1), "1 January 1 Saturday  0h 00m 00.000s  \n");
    EXPECT_EQ(cyear, 1);
    EXPECT_EQ(date_line(bc1), "1 B.C. December 31 Friday  0h 00m 00.000s  \n");
    EXPECT_EQ(cyear, -1);
    double top = 0.0;
    capture_stdout([&] { top = caltoj(53994, 12, 31.0); });
    EXPECT_EQ(date_line(top).substr(0, 18), "53994 December 31 ");
    // Within half a millisecond of midnight the time rounds to 24h on the same date.
    EXPECT_EQ(date_line(2451545.5 - 2.0e-9), "2000 January 1 Saturday 24h 00m 00.000s  \n");
}

TEST(Jtocal, AgreesWithErfaAndSetsYearSilently)
{
    const double dates[] = {2299160.5, 2415020.0, 2433282.42345905, 2451544.5, 2460000.75,
                            2488069.5, 2816787.5, 21442000.5};
    for (double J : dates) {
        int y, m, d;
        double fd;
        ASSERT_EQ(eraJd2cal(J, 0.0, &y, &m, &d, &fd), 0);
        char expect[64];
        std::snprintf(expect, sizeof expect, "%d %s %d ", y, months[m - 1], d);
        std::string line = date_line(J);
        EXPECT_EQ(line.substr(0, std::strlen(expect)), expect) << J;
        EXPECT_EQ(cyear, y);
        // The dialogue's silent time setting gives the year prompt the same default.
        std::int16_t saved_flag = jdflag;
        double saved_jd = JD;
        jdflag = 0;
        JD = J;
        cyear = 0;
        EXPECT_EQ(capture_stdout([&] { set_time(); }), "");
        EXPECT_EQ(cyear, y);
        jdflag = saved_flag;
        JD = saved_jd;
    }
}

TEST(Jtocal, BeforeJulianDayZero)
{
    // JD 0 is 4713 B.C. January 1, noon, a Monday; 4714 B.C. is a common year.
    EXPECT_EQ(date_line(-1.0), "4714 B.C. December 31 Sunday 12h 00m 00.000s  \n");
    EXPECT_EQ(cyear, -4714);
    EXPECT_EQ(date_line(-365.0), "4714 B.C. January 1 Sunday 12h 00m 00.000s  \n");
    EXPECT_EQ(date_line(-10.0), "4714 B.C. December 22 Friday 12h 00m 00.000s  \n");
    // 7000 B.C. (astronomical year -6999) March 1, 18h.
    double J = julian_calendar_jd(-6999, 3, 1.75);
    std::string line = date_line(J);
    EXPECT_EQ(line.substr(0, 18), "7000 B.C. March 1 ") << line;
    EXPECT_NE(line.find("18h 00m 00.000s"), std::string::npos) << line;
}

TEST(Jtocal, AbsurdInstantsDoNotOverflow)
{
    for (double J : {1.0e300, -1.0e300, 3.0e10, std::nan("")})
        EXPECT_FALSE(date_line(J).empty());
}

TEST(AngleReductions, Mod360AndModtp)
{
    struct Case { double x, expect; };
    const Case deg[] = {{-30.0, 330.0}, {720.0, 0.0}, {360.0, 0.0}, {-1e-14, 360.0},
                        {725.5, 5.5},   {-725.5, 354.5}};
    for (const Case &c : deg)
        EXPECT_EQ(mod360(c.x), c.expect) << c.x;
    EXPECT_EQ(modtp(2.0 * PI), 0.0);
    EXPECT_EQ(modtp(-0.5), 2.0 * PI - 0.5);
    EXPECT_NEAR(modtp(7.0), 7.0 - 2.0 * PI, 1e-15);
    // Huge arguments end, inside the range.
    for (double x : {1e300, -1e300, 1e20}) {
        double y = mod360(x);
        EXPECT_TRUE(y >= 0.0 && y <= 360.0) << x;
        double t = modtp(x);
        EXPECT_TRUE(t >= 0.0 && t < 2.0 * PI) << x;
    }
}

}  // namespace
