// Start-up: orvik.ini, the site's geocentric coordinates, eph.ans.
#include <climits>
#include <cmath>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <erfa.h>
#include "constants.h"
#include "settings_text.h"
#include "dialogue/dialogue.h"
#include "orvik/errors.h"
#include "orvik/events.h"
#include "orvik/place.h"
#include "orvik/settings.h"
#include "orvik/site.h"
#include "testutil.h"

using namespace orvik;
using namespace orviktest;

namespace {

// Runs kinit in a fresh directory holding the given orvik.ini; returns its console text.
std::string start(const std::string &ini)
{
    std::string dir = make_tempdir();
    write_file(dir + "/orvik.ini", ini);
    char cwd[4096];
    EXPECT_NE(getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_EQ(chdir(dir.c_str()), 0);
    std::string out = capture_stdout([] { kinit(); });
    if (ephfile != nullptr) {
        std::fclose(ephfile);
        ephfile = nullptr;
    }
    EXPECT_EQ(chdir(cwd), 0);
    remove_tree(dir);
    return out;
}

TEST(Kinit, GeocentricLatitudeAndRadiusAgreeWithErfa)
{
    struct Case { double glat, height; };
    const Case cases[] = {{0.0, 0.0},   {45.0, 0.0},   {-45.0, 0.0},  {90.0, 0.0},
                          {51.4778, 46.0}, {-33.9, 1800.0}, {42.17, 0.0}, {-90.0, 100.0}};
    for (const Case &c : cases) {
        start(make_ini(10.0, c.glat, c.height));
        double xyz[3];
        ASSERT_EQ(eraGd2gce(6378137.0, 1.0 / 298.257222, 10.0 * DTR, c.glat * DTR, c.height, xyz),
                  0);
        double rxy = std::sqrt(xyz[0] * xyz[0] + xyz[1] * xyz[1]);
        double lat = std::atan2(xyz[2], rxy) * RTD;
        double rho = std::sqrt(rxy * rxy + xyz[2] * xyz[2]) / 6378137.0;
        EXPECT_NEAR(tlat, lat, 1e-9) << c.glat;
        EXPECT_NEAR(trho, rho, 1e-12) << c.glat;
    }
    start(make_ini(0.0, 0.0, 0.0));
    EXPECT_EQ(tlat, 0.0);
    EXPECT_EQ(trho, 1.0);
    start(make_ini(0.0, 90.0, 0.0));
    EXPECT_NEAR(tlat, 90.0, 1e-12);
    EXPECT_NEAR(trho, 1.0 - 1.0 / 298.257222, 1e-12);
    start(make_ini(0.0, 45.0, 0.0));
    EXPECT_NEAR(45.0 - tlat, 0.19, 0.01);
}

TEST(Kinit, SiteReportAndDerivedConstants)
{
    std::string out = start(make_ini(-71.13, 42.17, 0.0, 20.0, 1013.0, 0, 57.2));
    char expect[512];
    std::snprintf(expect, sizeof expect,
                  "Terrestrial east longitude -71.1300 deg\ngeocentric latitude %.4f deg\n"
                  "Earth radius %.5f\ntemperature 20.0 C\npressure 1013 mb\n"
                  "TDT and UT assumed equal.\nUsing deltaT = 57.20s.\n",
                  tlat, trho);
    EXPECT_NE(out.find(expect), std::string::npos) << out;
    EXPECT_EQ(dtgiven, 57.2);
    EXPECT_EQ(std::string(defile), data_path("de200.bin"));
    EXPECT_NEAR(Clightaud, 299792.458 * 86400.0 / 149597870.66, 1e-12);
    EXPECT_NEAR(Clightaud, 173.1446327205363, 1e-12);
    EXPECT_NEAR(Rearthau, 6378.14 / 149597870.66, 1e-18);

    const char *flags[] = {"TDT and UT assumed equal.\n", "Input time is TDT.\n",
                           "Input time is UT.\n"};
    for (int f = 0; f < 3; f++) {
        dtgiven = 0.0;
        out = start(make_ini(0, 0, 0, 20, 1013, f, 0.0));
        EXPECT_NE(out.find(flags[f]), std::string::npos);
        EXPECT_EQ(out.find("Using deltaT"), std::string::npos);
        EXPECT_EQ(jdflag, f);
    }
}

TEST(Kinit, CommentsShortFilesAndBadValues)
{
    jdflag = 0;
    attemp = 20.0;
    atpress = 1013.0;
    std::string out = start("12.5 east longitude\n-30   latitude  \n0\n5.5 C\nxyz\n"
                            "2      comment after the flag\n");
    EXPECT_EQ(tlong, 12.5);
    EXPECT_EQ(glat, -30.0);
    EXPECT_EQ(attemp, 5.5);
    EXPECT_EQ(atpress, 1013.0);   // "xyz" does not parse: the default stands, and is said
    EXPECT_NE(out.find("temperature 5.5 C\n"
                       "orvik.ini line 5: no number; the default 1013 is kept\n"
                       "pressure 1013 mb\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(jdflag, 2);
    EXPECT_LT(tlat, 0.0);
    EXPECT_NE(out.find("Input time is UT.\n"), std::string::npos);
    // Of a line longer than 79 characters the rest is discarded: the next
    // line is read as the next value.
    out = start(std::string(79, ' ') + "7\n1\n");
    EXPECT_EQ(tlong, 12.5);  // 79 blanks do not parse
    EXPECT_NE(out.find("orvik.ini line 1: no number; the default 12.5 is kept\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(glat, 1.0);
    // A line of exactly 79 characters is one line.
    std::string first = "-10.5 east longitude";
    first += std::string(79 - first.size(), '.');
    start(first + "\n45\n0\n20\n1013\n1\n");
    EXPECT_EQ(tlong, -10.5);
    EXPECT_EQ(glat, 45.0);
    EXPECT_EQ(jdflag, 1);
}

// The range of every line that has one, with its bounds included, and the
// message for a value outside it; no range for the time-scale flag and the
// file name.
TEST(IniRanges, EachLineAndItsMessage)
{
    struct Case { int line; const char *quantity; double low, high; };
    const Case cases[] = {{1, "longitude", -360, 360},   {2, "latitude", -90, 90},
                          {3, "height", -12000, 1e8},     {4, "temperature", -100, 60},
                          {5, "pressure", 0, 2000},       {7, "Delta T", -1e6, 1e6}};
    for (const Case &c : cases) {
        const IniRange *r = ini_range(c.line);
        ASSERT_NE(r, nullptr) << c.line;
        EXPECT_STREQ(r->quantity, c.quantity);
        char msg[200] = "untouched";
        for (double x : {c.low, c.high, 0.5 * (c.low + c.high)}) {
            EXPECT_EQ(range_message(r, x, msg, sizeof msg), 0) << c.quantity << " " << x;
            EXPECT_STREQ(msg, "untouched");
        }
        for (double x : {std::nextafter(c.low, -1e300), std::nextafter(c.high, 1e300),
                         std::nan(""), -HUGE_VAL, HUGE_VAL})
            EXPECT_EQ(range_message(r, x, msg, sizeof msg), 1) << c.quantity << " " << x;
    }
    EXPECT_EQ(ini_range(6), nullptr);
    EXPECT_EQ(ini_range(8), nullptr);
    char msg[200];
    ASSERT_EQ(range_message(ini_range(2), 135.0, msg, sizeof msg), 1);
    EXPECT_STREQ(msg, "latitude 135 is outside -90 ... 90");
    ASSERT_EQ(range_message(ini_range(3), -6378137.0, msg, sizeof msg), 1);
    EXPECT_STREQ(msg, "height -6378137 is outside -12000 ... 100000000");
    // A message longer than its buffer is cut, never overrun.
    char tiny[8];
    ASSERT_EQ(range_message(ini_range(7), 1e300, tiny, sizeof tiny), 1);
    EXPECT_STREQ(tiny, "Delta T");
}

// Settings to read a file against: values no line of the tests holds.
Settings test_defaults()
{
    return Settings{Site{1.0, 2.0, 3.0, 4.0, 5.0, 2.0, 1.0}, 1, 7.0, "", {}, {}};
}

// The text of a settings file on disk, as the front ends read it.
std::string file_text(const std::string &path)
{
    Result<std::string> text = settings_file_text(path.c_str());
    EXPECT_TRUE(text.has_value()) << path;
    return text.has_value() ? text.value() : "";
}

// The settings reader refuses what start-up refuses: the first line out of
// its range, with the reason; a number too large for its type, or
// infinite, is out of range; NaN is no number, which the reader refuses
// too (start-up keeps the default).
TEST(ReadSettings, OverflowIsOutOfRangeAndNanIsNoNumber)
{
    const std::vector<std::string> site = {"-71.13", "42.17", "0", "20", "1013", "0", "0",
                                           "de200.bin"};
    struct Case { int line; const char *text; int refused; const char *msg; };
    const Case cases[] = {
        {1, "inf", 1, "longitude inf is outside -360 ... 360"},
        {2, "-1e999", 2, "latitude -1e999 is outside -90 ... 90"},
        {3, "1e400 m", 3, "height 1e400 is outside -12000 ... 100000000"},
        {4, "-inf", 4, "temperature -inf is outside -100 ... 60"},
        {5, "1e309", 5, "pressure 1e309 is outside 0 ... 2000"},
        {6, "99999999999999999999", 6, "time-scale flag 99999999999999999999 is not 0, 1 or 2"},
        {7, "1e400", 7, "Delta T 1e400 is outside -1000000 ... 1000000"},
        {7, "-Infinity", 7, "Delta T -Infinity is outside -1000000 ... 1000000"},
        {1, "nan", 1, "\"nan\" is not a number"},
        {7, "NAN", 7, "\"NAN\" is not a number"},
    };
    for (const Case &c : cases) {
        std::string ini;
        for (std::size_t k = 0; k < site.size(); k++)
            ini += (static_cast<int>(k) + 1 == c.line ? std::string(c.text) : site[k]) + "\n";
        Result<Settings> read = read_settings(ini, test_defaults());
        ASSERT_FALSE(read.has_value()) << c.text;
        EXPECT_EQ(read.error().message, "line " + std::to_string(c.refused) + ": " + c.msg)
            << c.text;
        Result<Settings> lines = read_settings_lines(ini, test_defaults());
        ASSERT_TRUE(lines.has_value()) << c.text;
        const Settings &v = lines.value();
        EXPECT_EQ(v.reason[c.line - 1], c.msg) << c.text;
        if (std::strstr(c.msg, "is not a number") != nullptr) {   // it keeps the default
            EXPECT_EQ(v.line[c.line - 1], LineState::no_value) << c.text;
            EXPECT_EQ(c.line == 1 ? v.site.longitude : v.delta_t, c.line == 1 ? 1.0 : 7.0)
                << c.text;
            EXPECT_EQ(v.site.latitude, 42.17);
        } else {
            EXPECT_EQ(v.line[c.line - 1], LineState::out_of_range) << c.text;
        }
    }
}

// orvik.ini with line 8 naming the ephemeris file name.
std::string ini_naming(const std::string &name)
{
    std::string ini = make_ini();
    return ini.substr(0, ini.rfind('\n', ini.size() - 2) + 1) + name + "\n";
}

// A file name of any length the system opens is taken whole from line 8,
// by start-up and by the command line's silent reader: the run opens the
// file and tabulates from it. One too long to be a file name is not cut to
// another: start-up says so in one line and asks for a name, the silent
// reader refuses the line.
TEST(Kinit, LongFileNameIsTakenWhole)
{
    const std::string dir = make_tempdir();
    std::string sub = std::string(120, 'd');
    ASSERT_EQ(mkdir((dir + "/" + sub).c_str(), 0755), 0);
    sub += "/" + std::string(200, 'e');
    ASSERT_EQ(mkdir((dir + "/" + sub).c_str(), 0755), 0);
    const std::string file = sub + "/de200.bin";
    ASSERT_EQ(symlink(data_path("de200.bin").c_str(), (dir + "/" + file).c_str()), 0);
    const std::string tab = "2000\n1\n1.5\n0\n0\n0\n0\n1\n0\n\n\n\n\n\n\n\n\n-1\n";
    struct Case { std::string line8, opened; };
    const Case cases[] = {
        {file, file},                                   // relative, 334 characters
        {"   " + dir + "/" + file + "  comment", dir + "/" + file},   // absolute, after blanks
    };
    for (const Case &c : cases) {
        write_file(dir + "/orvik.ini", ini_naming(c.line8));
        RunResult r = run_orvik(dir, tab);
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_NE(r.out.find("\nOpened " + c.opened + "\n"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("Enter DE file name"), std::string::npos) << r.out;
        EXPECT_NE(r.ephans, "");
        Result<Settings> read = read_settings(file_text(dir + "/orvik.ini"), test_defaults());
        ASSERT_TRUE(read.has_value()) << read.error().message;
        EXPECT_EQ(read.value().ephemeris, c.opened);
    }

    const std::string overlong(PATH_MAX, 'x');
    write_file(dir + "/orvik.ini", ini_naming(overlong));
    RunResult r = run_orvik(dir, tab);
    EXPECT_EQ(r.status, 0);
    const std::string said = "orvik.ini line 8: the file name is longer than " +
                             std::to_string(PATH_MAX - 1) + " characters; it is not used\n";
    EXPECT_NE(r.out.find(said), std::string::npos) << r.out.substr(0, 400);
    EXPECT_EQ(r.out.find("xxxx"), std::string::npos);
    EXPECT_NE(r.out.find("Enter DE file name ? "), std::string::npos);
    const std::string text = file_text(dir + "/orvik.ini");
    Result<Settings> read = read_settings(text, test_defaults());
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error().message,
              "line 8: the file name is longer than " + std::to_string(PATH_MAX - 1) +
                  " characters");
    EXPECT_EQ(read_settings_lines(text, test_defaults()).value().ephemeris, "");
    remove_tree(dir);
}

TEST(Kinit, UnreadableFileIsTakenAsMissing)
{
    std::string dir = make_tempdir();
    ASSERT_EQ(mkdir((dir + "/orvik.ini").c_str(), 0755), 0);
    RunResult r = run_orvik(dir, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.find("geocentric latitude"), std::string::npos);
    EXPECT_EQ(r.out.find("TDT and UT assumed equal."), std::string::npos);
    remove_tree(dir);
}

TEST(Kinit, IllegalFlagEndsBeforeTheTabulationFile)
{
    std::string dir = make_tempdir();
    write_file(dir + "/orvik.ini", make_ini(0, 0, 0, 20, 1013, 3, 0.0));
    RunResult r = run_orvik(dir, "");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("Illegal jdflag\n"), std::string::npos);
    EXPECT_EQ(r.out.find("Enter starting date"), std::string::npos);
    EXPECT_NE(access((dir + "/eph.ans").c_str(), F_OK), 0);
    remove_tree(dir);
}

TEST(Kinit, MissingFileKeepsTheDefaultsSilently)
{
    RunResult r = run_with_ini("", "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.find("Terrestrial east longitude"), std::string::npos);
    EXPECT_NE(r.out.find("Enter starting date of tabulation\n"), std::string::npos);
}

TEST(Kinit, UnwritableDirectoryIsReportedOnce)
{
    std::string dir = make_tempdir();
    // eph.ans as a directory cannot be written as a file, even by root.
    ASSERT_EQ(mkdir((dir + "/eph.ans").c_str(), 0755), 0);
    RunResult r = run_orvik(dir, "2000\n1\n1.5\n0\n0\n0\n0\n1\n11\n-1\n");
    EXPECT_EQ(r.status, 0);
    const std::string note = "eph.ans is not a regular file; no tabulation file will be written.\n";
    std::size_t at = r.out.find(note);
    EXPECT_NE(at, std::string::npos);
    EXPECT_EQ(r.out.find(note, at + 1), std::string::npos);
    remove_tree(dir);
}

}  // namespace
