// The IERS tables of Earth orientation: the EOP 14 C04 series as the
// IERS publishes it (the copy Debian's python3-astropy ships, 1962 to 2022
// November) and an excerpt of finals2000A.all written here from the
// format's description, read to the same UT1 - UTC and pole; the
// interpolation over the leap second of 2016 December 31; the lines that
// are not of their format named by their number; the span; and the
// command line's --eop.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>
#include <erfa.h>
#include <erfam.h>
#include "testutil.h"
#include "time/eop.h"

using namespace orviktest;
using orvik::EopTable;
using orvik::EopValue;

namespace {

const std::string C04 =
    "/usr/lib/python3/dist-packages/astropy/utils/iers/data/eopc04_IAU2000.62-now";

// Days of the EOP 14 C04 series about the leap second at the end of 2016:
// year, month, day, MJD, x, y ("), UT1 - UTC (s).
struct Day {
    int y, m, d;
    double mjd, x, yp, ut1_utc;
};
const Day DAYS[] = {
    {2016, 12, 28, 57750, 0.086769, 0.264747, -0.4052887},
    {2016, 12, 29, 57751, 0.084557, 0.264197, -0.4060978},
    {2016, 12, 30, 57752, 0.082873, 0.263556, -0.4069175},
    {2016, 12, 31, 57753, 0.081284, 0.263013, -0.4077492},
    {2017, 1, 1, 57754, 0.080406, 0.263110, 0.5912977},
    {2017, 1, 2, 57755, 0.080234, 0.263612, 0.5901980},
    {2017, 1, 3, 57756, 0.080325, 0.264049, 0.5889489},
    {2017, 1, 4, 57757, 0.080085, 0.264248, 0.5875560},
};

// A row of finals2000A.all (readme.finals2000A): YYMMDD in columns 1-6,
// the MJD in 8-15, the flag of Bulletin A's pole in 17, x and its error
// in 19-27 and 28-36, y and its error in 38-46 and 47-55, the flag of
// UT1 - UTC in 58, UT1 - UTC and its error in 59-68 and 69-78, then LOD
// and its error in 80-86 and 87-93.
std::string finals_row(const Day &d)
{
    char line[128];
    std::snprintf(line, sizeof line, "%2d%2d%2d %8.2f I%10.6f%9.6f %9.6f%9.6f  I%10.7f%10.7f "
                                     "%7.4f%7.4f",
                  d.y % 100, d.m, d.d, d.mjd, d.x, 0.000091, d.yp, 0.000091, d.ut1_utc, 0.0000099,
                  0.8161, 0.0059);
    return line;
}

// The excerpt: the days, then two rows of the predictions' end, which
// hold only the date and MJD and end the table.
std::string finals_excerpt()
{
    std::string text;
    for (const Day &d : DAYS)
        text += finals_row(d) + "\n";
    text += "17 1 5 57758.00\n17 1 6 57759.00\n";
    return text;
}

EopTable read_ok(const std::string &text)
{
    orvik::Result<EopTable> t = orvik::read_eop(text);
    EXPECT_TRUE(t.has_value()) << (t.has_value() ? "" : t.error().message);
    return t.has_value() ? t.value() : EopTable{};
}

EopValue at(const EopTable &t, double mjd)
{
    orvik::Result<EopValue> v = orvik::eop_at(t, mjd);
    EXPECT_TRUE(v.has_value()) << mjd;
    return v.has_value() ? v.value() : EopValue{NAN, NAN, NAN};
}

}  // namespace

// The C04 series and the finals excerpt give the same UT1 - UTC and pole
// where they overlap, and each the published value on its days. Between
// days the values lie on the smooth curve through them: on the day of the
// leap second UT1 - UTC halfway between -0.4077492 s and 0.5912977 - 1 s
// (a second is added to UTC at the day's end), the pole halfway within
// the curve's bend (0.1 mas).
TEST(Eop, C04AndFinalsReadTheSame)
{
    const EopTable c04 = read_ok(read_file(C04));
    const EopTable finals = read_ok(finals_excerpt());
    ASSERT_EQ(finals.days.size(), 8u);
    ASSERT_GT(c04.days.size(), 22000u);
    EXPECT_EQ(c04.days.front().mjd, 37665.0);   // 1962 January 1
    EXPECT_EQ(c04.days.back().mjd, 59912.0);    // 2022 November 29
    for (const Day &d : DAYS) {
        for (const EopTable *t : {&c04, &finals}) {
            const EopValue v = at(*t, d.mjd);
            const std::string what = std::to_string(d.y) + "-" + std::to_string(d.m) + "-" +
                                     std::to_string(d.d) + (t == &c04 ? " C04" : " finals");
            EXPECT_VVD(v.ut1_utc, d.ut1_utc, 1e-12, what + " UT1 - UTC");
            EXPECT_VVD(v.x / ERFA_DAS2R, d.x, 1e-12, what + " x");
            EXPECT_VVD(v.y / ERFA_DAS2R, d.yp, 1e-12, what + " y");
        }
    }
    for (double mjd : {57751.25, 57752.5, 57753.5, 57753.99, 57754.5, 57755.75}) {
        const EopValue a = at(c04, mjd), b = at(finals, mjd);
        EXPECT_VVD(a.ut1_utc, b.ut1_utc, 1e-12, "UT1 - UTC at " + std::to_string(mjd));
        EXPECT_VVD(a.x, b.x, 1e-15, "x at " + std::to_string(mjd));
        EXPECT_VVD(a.y, b.y, 1e-15, "y at " + std::to_string(mjd));
    }
    const EopValue leap_day = at(c04, 57753.5), after = at(c04, 57754.5);
    EXPECT_VVD(leap_day.ut1_utc, (-0.4077492 + 0.5912977 - 1.0) / 2.0, 3e-5, "2016-12-31 12h");
    EXPECT_VVD(after.ut1_utc, (0.5912977 + 0.5901980) / 2.0, 3e-5, "2017-01-01 12h");
    EXPECT_VVD(leap_day.x / ERFA_DAS2R, (0.081284 + 0.080406) / 2.0, 1e-4, "x 2016-12-31 12h");
    EXPECT_VVD(leap_day.y / ERFA_DAS2R, (0.263013 + 0.263110) / 2.0, 1e-4, "y 2016-12-31 12h");
}

// A line that is not what its format has there is named by its number
// and what is wrong with it; a table without rows is none; an instant
// outside the first to the last day is an error.
TEST(Eop, MalformedLinesAndTheSpan)
{
    const std::string good = finals_row(DAYS[0]) + "\n" + finals_row(DAYS[1]) + "\n";
    const std::string c04_head = "  EOP (IERS) 14 C04 TIME SERIES\n\n      Date      MJD      x\n";
    std::string swapped = finals_row(DAYS[2]);
    swapped[3] = '1';   // month 11: not MJD 57752
    const struct {
        std::string text;
        const char *message;
    } cases[] = {
        {good + finals_row(DAYS[2]).substr(0, 50) + "\n",
         "line 3: truncated: UT1 - UTC needs columns 59-68, the line has 50"},
        {good + finals_row(DAYS[2]).replace(40, 3, "x.y") + "\n",
         "line 3: y (columns 38-46) is not a number"},
        {good + swapped + "\n", "line 3: the date 2016-11-30 is not MJD 57752.00"},
        {good + finals_row(DAYS[2]).replace(57, 1, " ") + "\n",
         "line 3: the flag in column 58 is not I or P"},
        {good + finals_row(DAYS[3]) + "\n", "line 3: MJD 57753.00 does not follow MJD 57751.00"},
        {good + "a line of text\n", "line 3: not a row of finals2000A (YYMMDD and the MJD in "
                                    "columns 8-15)"},
        {c04_head + "2016  12  28  57750   0.086769   0.264747\n",
         "line 4: truncated: 6 fields, UT1 - UTC is field 7"},
        {c04_head + "2016  12  28  57750   0.086769   0.26474x  -0.4052887\n",
         "line 4: field 6 '0.26474x' is not a number"},
        {c04_head + "2016  12  28  57750   0.086769   0.264747  -0.4052887\nthe end\n",
         "line 5: not a row of EOP C04 (year, month, day, MJD, x, y, UT1 - UTC)"},
        {c04_head, "no rows of finals2000A or EOP C04"},
    };
    for (const auto &c : cases) {
        orvik::Result<EopTable> t = orvik::read_eop(c.text);
        ASSERT_FALSE(t.has_value()) << c.text;
        EXPECT_EQ(t.error().message, c.message) << c.text;
    }
    // EOP 20 C04 has the hour before an MJD with its fraction.
    const EopTable eop20 = read_ok(
        "# EOP 20 C04\n2016  12  28   0  57750.00   0.086769   0.264747  -0.4052887   0.000\n"
        "2016  12  29   0  57751.00   0.084557   0.264197  -0.4060978   0.000\n");
    EXPECT_VVD(at(eop20, 57750.5).ut1_utc, (-0.4052887 - 0.4060978) / 2.0, 1e-12, "EOP 20");

    const EopTable finals = read_ok(finals_excerpt());
    for (double mjd : {57749.999, 57757.001, static_cast<double>(NAN)})
        EXPECT_FALSE(orvik::eop_at(finals, mjd).has_value()) << mjd;
}

// --eop on the command line: UT1 - UTC from the file (Delta T's source
// "eop"); a date whose searches reach past the file is refused with the
// file's span, and a malformed line with its number, status 1.
TEST(Eop, CommandLine)
{
    std::string dir = make_tempdir();
    write_file(dir + "/finals.txt", finals_excerpt());
    const std::vector<std::string> base = {"-b", "sun", "--scale", "utc", "--ephemeris",
                                           data_path("de405.bin"), "-f", "csv", "--meta",
                                           "m.json"};
    auto run = [&](std::vector<std::string> more) {
        more.insert(more.begin(), base.begin(), base.end());
        return run_cli(dir, more);
    };
    // 2016-12-31T12:00Z: TT - UT1 = 32.184 + 36 - UT1 - UTC.
    CliResult r = run({"-s", "2016-12-31T12:00Z", "--eop", "finals.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> lines = split_lines(r.out);
    ASSERT_EQ(lines.size(), 2u);
    const double delta_t = std::strtod(lines[1].substr(lines[1].find(',', 25) + 1).c_str(),
                                       nullptr);
    EXPECT_VVD(delta_t, 68.184 + 0.40823, 0.0015, "delta_t");
    EXPECT_NE(read_file(dir + "/m.json").find("\"delta_t_source\": \"eop\""), std::string::npos);

    write_file(dir + "/bad.txt", finals_row(DAYS[0]) + "\n" + finals_row(DAYS[1]).substr(0, 60));
    const struct {
        std::vector<std::string> args;
        std::string message;
    } refused[] = {
        {{"-s", "2017-01-03T12:00Z", "--eop", "finals.txt"},
         "orvik: EOP finals.txt covers 2016-12-28T00:00Z to 2017-01-04T00:00Z, not "
         "2017-01-04T12:00Z\n"},
        {{"-s", "2016-12-29T00:00Z", "--eop", "finals.txt", "--events", "-n", "1"},
         "orvik: EOP finals.txt covers 2016-12-28T00:00Z to 2017-01-04T00:00Z, not "
         "2016-12-25T00:00Z\n"},
        {{"-s", "2016-12-31T12:00Z", "--eop", "bad.txt"},
         "orvik: EOP bad.txt line 2: truncated: UT1 - UTC needs columns 59-68, the line has "
         "60\n"},
    };
    for (const auto &c : refused) {
        CliResult bad = run(c.args);
        EXPECT_EQ(bad.status, 1) << c.message;
        EXPECT_EQ(bad.err, c.message);
        EXPECT_EQ(bad.out, "");
    }
    remove_tree(dir);
}

// The pole enters the horizon coordinates under --models iau2006 alone: a
// table whose pole is (0.2", 0.3") against one whose pole is at the origin,
// UT1 - UTC the same, moves the zenith by the pole's 0.36" and so the
// airless altitude and azimuth by no more than that, the geocentric
// apparent place not at all; under the design's models nothing moves.
TEST(Eop, PoleEntersTheHorizonUnderIau2006)
{
    std::string dir = make_tempdir();
    auto table = [](double x, double y) {
        std::string text;
        for (int k = 0; k < 8; k++) {
            Day d = DAYS[4];
            d.mjd += k;
            const int day = 1 + k;
            d.d = day;
            d.x = x;
            d.yp = y;
            text += finals_row(d) + "\n";
        }
        return text;
    };
    write_file(dir + "/pole.txt", table(0.2, 0.3));
    write_file(dir + "/none.txt", table(0.0, 0.0));
    auto row = [&](const char *models, const char *file) {
        CliResult r = run_cli(dir, {"-b", "mars", "-s", "2017-01-04T06:00Z", "--scale", "utc",
                                    "--ephemeris", data_path("de405.bin"), "--eop", file,
                                    "--models", models, "--no-refraction", "--no-riseset", "-f",
                                    "csv"});
        EXPECT_EQ(r.status, 0) << r.err;
        std::vector<std::string> lines = split_lines(r.out);
        EXPECT_EQ(lines.size(), 2u) << r.out;
        return lines.size() == 2 ? lines[1] : std::string();
    };
    EXPECT_EQ(row("design", "pole.txt"), row("design", "none.txt"));
    auto fields = [](const std::string &line) {
        std::vector<double> f;
        std::size_t at = 0;
        for (int k = 0; at != std::string::npos; k++) {
            f.push_back(std::strtod(line.c_str() + at, nullptr));
            at = line.find(',', at);
            at = at == std::string::npos ? at : at + 1;
        }
        return f;
    };
    // ra_h, dec_deg, altitude_deg, azimuth_deg are fields 4, 5, 13 and 14.
    const std::vector<double> pole = fields(row("iau2006", "pole.txt"));
    const std::vector<double> none = fields(row("iau2006", "none.txt"));
    ASSERT_GT(pole.size(), 14u);
    ASSERT_EQ(pole.size(), none.size());
    EXPECT_EQ(pole[3], none[3]);
    EXPECT_EQ(pole[4], none[4]);
    const double moved = std::hypot(0.2, 0.3);   // arcseconds
    const double dalt = (pole[12] - none[12]) * 3600.0;
    const double daz = (pole[13] - none[13]) * 3600.0 * std::cos(pole[12] * M_PI / 180.0);
    EXPECT_LE(std::fabs(dalt), moved + 1e-3) << dalt;
    EXPECT_LE(std::hypot(dalt, daz), 2.0 * moved) << dalt << " " << daz;
    EXPECT_GT(std::hypot(dalt, daz), 0.1 * moved) << dalt << " " << daz;
    remove_tree(dir);
}
