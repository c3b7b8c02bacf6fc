// The DE200 reader and the body vectors, against the independent JPL reader,
// the raw coefficients of the file, and ERFA for the ecliptic frame; the
// ephemeris handle on DE200 and DE405 (both byte orders), its refusals and
// failures as values, and its use from many threads at once.
#include <erfa.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>
#include "constants.h"
#include "ephem/de200cd.h"
#include "time/timescales.h"
#include "ephem/ephem.h"
#include "dialogue/dialogue.h"
#include "orvik/body.h"
#include "orvik/errors.h"
#include "orvik/events.h"
#include "orvik/librations.h"
#include "orvik/place.h"
#include "orvik/ephemeris.h"
#include "testutil.h"

using namespace orvik;
using orviktest::data_path;
using orviktest::ref_state;

namespace {

constexpr double firstjd = 2436912.5;   // first date of the bundled file
constexpr double lastjd = 2473488.5;    // end of its last record
constexpr double ausv = 149597870.66;   // au of DE200, km

// Makes jpl open the file at path on its next call.
void use_file(const std::string &path)
{
    std::snprintf(defile, sizeof defile, "%s", path.c_str());
    defd = 0;
}

// The big-endian double at byte offset off of the bundled file.
double raw_word(std::int64_t off)
{
    std::ifstream f(data_path("de200.bin"), std::ios::binary);
    f.seekg(off);
    unsigned char b[8];
    f.read(reinterpret_cast<char *>(b), 8);
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; i++)
        bits = (bits << 8) | b[i];
    double x;
    std::memcpy(&x, &bits, 8);
    return x;
}

// Target and centre numbers of the independent reader for body iobj of the
// directory.
void ref_numbers(int iobj, int *target, int *center)
{
    *center = 12;
    *target = iobj;
    if (iobj == 3)
        *target = 13;
    else if (iobj == 10)
        *center = 3;
    else if (iobj == 12 || iobj == 13) {
        *target = iobj == 12 ? 14 : 15;
        *center = 0;
    }
}

TEST(Jpl, EveryBodyAgreesWithTheIndependentReader)
{
    use_file(data_path("de200.bin"));
    // Record starts, record boundaries, sub-interval boundaries and interior dates.
    const double dates[] = {firstjd,
                            firstjd + 32.0,
                            firstjd + 8.0,
                            firstjd + 4.0 * 7,
                            firstjd + 32.0 * 100 + 16.0,
                            firstjd + 32.0 * 500 + 3.999,
                            2451545.0,
                            2451545.0 + 0.123456789,
                            2447000.5 + 17.3,
                            2460000.25,
                            lastjd - 1e-4,
                            lastjd - 32.0};
    for (double jd : dates) {
        for (int iobj = 1; iobj <= 12; iobj++) {
            double p[3] = {0, 0, 0}, v[3] = {0, 0, 0}, pv[6];
            int target, center;
            ref_numbers(iobj, &target, &center);
            ASSERT_TRUE(ref_state(jd, target, center, pv));
            ASSERT_EQ(jpl(jd, iobj, p, v), 0) << jd << " body " << iobj;
            int ndim = iobj == 12 ? 2 : 3;
            double ptol = iobj == 12 ? 1e-14 : 3e-12;
            double vtol = iobj == 12 ? 1e-15 : 3e-13;
            for (int k = 0; k < ndim; k++) {
                std::string what = "JD " + std::to_string(jd) + " body " + std::to_string(iobj) +
                                   " axis " + std::to_string(k);
                EXPECT_VVD(p[k], pv[k], ptol, "position " + what);
                EXPECT_VVD(v[k], pv[ndim == 2 ? 2 + k : 3 + k], vtol, "velocity " + what);
            }
        }
    }
}

TEST(Jpl, OpeningReportsTheFirstDate)
{
    use_file(data_path("de200.bin"));
    double p[3], v[3];
    testing::internal::CaptureStdout();
    ASSERT_EQ(jpl(2451545.0, 11, p, v), 0);
    ASSERT_EQ(jpl(2451546.0, 11, p, v), 0);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "Opened " + data_path("de200.bin") + "\nFirst date in file = 2.43691250E+06\n");
    EXPECT_EQ(JDb, firstjd);
    EXPECT_GT(defd, 0);
}

// At the start of a sub-interval (t = -1) the series are alternating sums:
// position sum (-1)^i c_i, velocity sum (-1)^(i+1) i^2 c_i over half the
// sub-interval. Each case names the byte offset where the block must lie.
TEST(Jpl, SubIntervalStartsGiveAlternatingSumsAtTheRightOffsets)
{
    use_file(data_path("de200.bin"));
    struct Case { int iobj; double days; std::int64_t offset; };
    const Case cases[] = {
        {11, 0.0, 13216 + 701 * 8},                              // the Sun at JD = JDb
        {1, 0.0, 13216 + 2 * 8},                                 // Mercury, record 0
        {1, 8.0, 13520},                                         // Mercury's second sub-interval
        {1, 32.0 + 24.0, 13216 + 6608 + 16 + 3 * 288},           // record 1, fourth sub-interval
        {10, 4.0 * 5, 13216 + 413 * 8 + 5 * 3 * 8 * 12},         // the Moon's sixth 4-day piece
        {3, 32.0 * 1000 + 16.0, 13216 + 6608 * 1000 + 182 * 8 + 3 * 8 * 15},
        {12, 32.0 * 7 + 8.0, 13216 + 6608 * 7 + 746 * 8 + 2 * 8 * 10},
        {9, 32.0 * 1142, 13216 + 6608 * 1142 + 395 * 8},         // Pluto, last record
    };
    for (const Case &c : cases) {
        int nc = objs[c.iobj - 1][1];
        int ndim = c.iobj == 12 ? 2 : 3;
        double jds = 32.0 / objs[c.iobj - 1][2];
        double scale = c.iobj == 12 ? 1.0 : ausv;
        double p[3], v[3];
        ASSERT_EQ(jpl(firstjd + c.days, c.iobj, p, v), 0);
        for (int k = 0; k < ndim; k++) {
            long double ps = 0, vs = 0;
            for (int i = 0; i < nc; i++) {
                double ci = raw_word(c.offset + 8 * (k * nc + i));
                ps += (i % 2 == 0 ? 1.0L : -1.0L) * ci;
                vs += (i % 2 == 0 ? -1.0L : 1.0L) * i * i * ci;
            }
            double pe = static_cast<double>(ps / scale);
            double ve = static_cast<double>(vs / (0.5L * jds * scale));
            std::string what = "body " + std::to_string(c.iobj) + " day " +
                               std::to_string(c.days) + " axis " + std::to_string(k);
            EXPECT_VVD(p[k], pe, 4e-16 * std::fabs(pe), "position " + what);
            EXPECT_VVD(v[k], ve, 4e-16 * std::fabs(ve), "velocity " + what);
        }
    }
}

TEST(Jpl, DatesAndBodiesOutsideTheFileFail)
{
    use_file(data_path("de200.bin"));
    const double far = 1e300;
    struct Case { double jd; int iobj; };
    const Case cases[] = {{firstjd - 1e-6, 11},  {firstjd - 1e6, 3}, {lastjd + 1e-6, 11},
                          {lastjd + 1000.0, 1}, {far, 11},          {HUGE_VAL, 11},
                          {-HUGE_VAL, 11},      {NAN, 11},          {firstjd + 32.0 * 67108864.0, 11},
                          {2451545.0, 0},       {2451545.0, 13},    {2451545.0, -1}};
    for (const Case &c : cases) {
        double p[3] = {7, 7, 7}, v[3] = {7, 7, 7};
        EXPECT_EQ(jpl(c.jd, c.iobj, p, v), -1) << c.jd << " body " << c.iobj;
        for (int k = 0; k < 3; k++) {
            EXPECT_EQ(p[k], 7.0);
            EXPECT_EQ(v[k], 7.0);
        }
    }
    double p[3], v[3], pv[6];
    EXPECT_EQ(jpl(lastjd - 1e-6, 11, p, v), 0);
    // The span's last instant is inside: the end of the last record.
    EXPECT_EQ(jpl(lastjd, 11, p, v), 0);
    ASSERT_TRUE(ref_state(lastjd, 11, 12, pv));
    EXPECT_VVD(p[0], pv[0], 3e-12, "Sun x at the last instant");
}

TEST(Jpl, FirstCallBeforeTheFileOpensItFirst)
{
    use_file(data_path("de200.bin"));
    JDb = 2305424.5;   // the value at load, earlier than the file
    double p[3], v[3];
    testing::internal::CaptureStdout();
    EXPECT_EQ(jpl(2400000.5, 11, p, v), -1);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("First date in file = 2.43691250E+06\n"), std::string::npos);
}

// A copy cut inside data record 2 no longer matches the length its header
// gives: it is refused at opening, with the reason, and the file open
// before stays in use.
TEST(Jpl, TruncatedCopyIsRefusedAtOpening)
{
    std::string dir = orviktest::make_tempdir();
    std::string full = orviktest::read_file(data_path("de200.bin"));
    std::string cut = dir + "/cut.bin";
    orviktest::write_file(cut, full.substr(0, 13216 + 2 * 6608 + 150));
    use_file(data_path("de200.bin"));
    double p[3], v[3];
    testing::internal::CaptureStdout();
    ASSERT_EQ(jpl(firstjd + 40.0, 11, p, v), 0);
    testing::internal::GetCapturedStdout();
    char why[100];
    EXPECT_EQ(deopen(cut.c_str(), why, sizeof why), -2);
    EXPECT_STREQ(why, "file length disagrees with the header's record size and span");
    EXPECT_EQ(deopen((dir + "/none.bin").c_str(), why, sizeof why), -1);
    EXPECT_STREQ(why, "No such file or directory");
    double pv[6];
    EXPECT_EQ(jpl(firstjd + 100.0, 11, p, v), 0);
    ASSERT_TRUE(ref_state(firstjd + 100.0, 11, 12, pv));
    EXPECT_VVD(p[0], pv[0], 3e-12, "Sun x from the file still open");
    orviktest::remove_tree(dir);
}

TEST(Swapend, ReversesTheEightBytes)
{
    const unsigned char in[8] = {0x3f, 0xf0, 0, 0, 0, 0, 0, 0x01};   // 1 + 2^-52, big-endian
    double x;
    std::memcpy(&x, in, 8);
    swapend(&x);
    EXPECT_EQ(x, 1.0 + std::ldexp(1.0, -52));
    swapend(&x);
    EXPECT_EQ(std::memcmp(&x, in, 8), 0);
}

// Longitude, latitude and distance of the J2000 equatorial vector r on the
// J2000 ecliptic of IAU 1976, by ERFA.
void erfa_ecliptic(const double r[3], double pol[3])
{
    double rm[3][3], e[3];
    eraIr(rm);
    eraRx(eraObl80(2451545.0, 0.0), rm);
    double rc[3] = {r[0], r[1], r[2]};
    eraRxp(rm, rc, e);
    double lon, lat;
    eraP2s(e, &lon, &lat, &pol[2]);
    pol[0] = eraAnp(lon);
    pol[1] = lat;
}

// The dialogue's bodies from the front ends' file: kepler's vectors.
TEST(Kepler, EarthFromTheSun)
{
    use_file(data_path("de200.bin"));
    const double dates[] = {2451545.0, 2436912.5, 2455197.5 + 0.37, 2473480.0};
    for (double jd : dates) {
        objnum = 99;   // the Earth's record decides, whatever the object
        double rect[3], polar[3], pe[6];
        ASSERT_EQ(kepler(jd, &earth, rect, polar), 0);
        ASSERT_TRUE(ref_state(jd, 3, 11, pe));
        for (int k = 0; k < 3; k++) {
            EXPECT_VVD(rect[k], pe[k], 3e-12, "Earth from the Sun");
            EXPECT_VVD(pobjh[k], pe[k], 3e-12, "pobjh");
            EXPECT_VVD(vobjh[k], pe[3 + k], 3e-13, "vobjh");
        }
        double pol[3];
        erfa_ecliptic(pe, pol);
        EXPECT_VVD(polar[0], pol[0], 1e-11, "Earth's ecliptic longitude");
        EXPECT_VVD(polar[1], pol[1], 1e-11, "Earth's ecliptic latitude");
        EXPECT_VVD(polar[2], pol[2], 3e-12, "Earth's distance");
    }
}

TEST(Kepler, MoonGeocentricAndPlanetsHeliocentric)
{
    use_file(data_path("de200.bin"));
    const double jd = 2448724.5 + 0.25;
    double rect[3], polar[3];

    struct Case { std::int16_t code; int target; int center; orbit *rec; };
    const Case cases[] = {{3, 10, 3, nullptr}, {3, 10, 3, &test},   {1, 1, 11, &mercury},
                          {2, 2, 11, &venus},  {4, 4, 11, &mars},   {5, 5, 11, &jupiter},
                          {6, 6, 11, &saturn}, {7, 7, 11, &uranus}, {8, 8, 11, &neptune},
                          {9, 9, 11, &pluto}};
    const double later = jd + 10.0;
    for (const Case &c : cases) {
        objnum = c.code;
        ASSERT_EQ(kepler(later, c.rec, rect, polar), 0);
        double ph[6];
        ASSERT_TRUE(ref_state(later, c.target, c.center, ph));
        std::string what = "object " + std::to_string(c.code);
        for (int k = 0; k < 3; k++) {
            EXPECT_VVD(rect[k], ph[k], 3e-12, what);
            EXPECT_VVD(vobjh[k], ph[3 + k], 3e-13, what + " velocity");
        }
        double pol[3];
        erfa_ecliptic(ph, pol);
        EXPECT_VVD(polar[0], pol[0], 1e-11, what + " longitude");
        EXPECT_VVD(polar[1], pol[1], 1e-11, what + " latitude");
        EXPECT_VVD(polar[2], pol[2], 3e-12, what + " distance");
    }
    // The Moon's distance is geocentric, about 0.0026 au.
    objnum = 3;
    kepler(later, nullptr, rect, polar);
    EXPECT_NEAR(polar[2], 0.0026, 0.0002);
}

TEST(Kepler, TheSunItselfIsAZeroVector)
{
    use_file(data_path("de200.bin"));
    objnum = 0;
    double rect[3], polar[3] = {9, 9, 9};
    ASSERT_EQ(kepler(2451545.0, nullptr, rect, polar), 0);
    for (int k = 0; k < 3; k++) {
        EXPECT_EQ(rect[k], 0.0);
        EXPECT_EQ(polar[k], 0.0);
    }
}

// An orvik.ini naming the given ephemeris file on its eighth line.
std::string ini_with_file(const std::string &name)
{
    std::string ini = orviktest::make_ini();
    std::size_t last = ini.rfind('\n', ini.size() - 2);
    return ini.substr(0, last + 1) + name + "\n";
}

// Start-up answers for 2000 January 1.5 UT, one step, then the object code.
std::string one_step(int code)
{
    return "2000\n1\n1.5\n0\n0\n0\n1\n1\n" + std::to_string(code) + "\n";
}

TEST(JplDialogue, WrongNamesAreAskedForAgain)
{
    std::string dir = orviktest::make_tempdir();
    std::string full = orviktest::read_file(data_path("de200.bin"));
    std::string shortfile = dir + "/short.bin";
    orviktest::write_file(shortfile, full.substr(0, 13216 + 7));
    std::string fifo = dir + "/pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string input = one_step(0) + dir + "\n" + shortfile + "\n" + dir + "/none.bin\n" +
                        fifo + "\n" + data_path("de200.bin") + "\n-1\n";
    orviktest::RunResult r = orviktest::run_with_ini(ini_with_file(shortfile), input, 20);
    EXPECT_EQ(r.status, 0);
    const std::string refused = "Not a usable JPL ephemeris file: " + shortfile +
                                " (file length disagrees with the header's record size and span)\n";
    std::string expected = refused +
                           "Enter DE file name ? Can't find DE file <" + dir + ">\n" +
                           "Enter DE file name ? " + refused +
                           "Enter DE file name ? Can't find DE file <" + dir + "/none.bin>\n" +
                           "Enter DE file name ? Can't find DE file <" + fifo + ">\n" +
                           "Enter DE file name ? Opened " + data_path("de200.bin") + "\n" +
                           "First date in file = 2.43691250E+06\n";
    EXPECT_NE(r.out.find(expected), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Opened"), r.out.rfind("Opened"));
    orviktest::remove_tree(dir);
}

TEST(JplDialogue, EndOfInputAtTheFilePromptEndsCleanly)
{
    orviktest::RunResult r = orviktest::run_with_ini(ini_with_file("/nonexistent/de.bin"),
                                                     one_step(0));
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("Can't find DE file </nonexistent/de.bin>\nEnter DE file name ? "),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.ephans, "");
}

TEST(JplDialogue, DatesOutsideTheFileEndTheProgram)
{
    const char *years[] = {"1959\n12\n9\n", "2060\n1\n31\n", "1800\n1\n1\n", "2200\n6\n1\n"};
    for (const char *y : years) {
        std::string input = std::string(y) + "0\n0\n0\n1\n3\n4\n-1\n";
        orviktest::RunResult r = orviktest::run_with_ini(orviktest::make_ini(), input);
        EXPECT_EQ(r.status, 1) << y;   // the run could not do what was asked
        std::string msg = "Error, DE file boundary violation\n";
        ASSERT_GE(r.out.size(), msg.size()) << y;
        EXPECT_EQ(r.out.substr(r.out.size() - msg.size()), msg) << y << r.out;
        EXPECT_EQ(r.ephans, "") << y;
    }
}

// An ISO 8601 date and time to the millisecond of the Julian day jd, by ERFA.
std::string iso(double jd)
{
    int y, m, d, hmsf[4];
    EXPECT_EQ(eraD2dtf("TT", 3, jd, 0.0, &y, &m, &d, hmsf), 0);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", y, m, d, hmsf[0], hmsf[1],
                  hmsf[2], hmsf[3]);
    return buf;
}

// On the command line, whose standard output carries its rows, a date
// outside the file is said on standard error with the date and the file's
// span in TT, and ends the run with status 1.
TEST(JplCommandLine, DateOutsideTheFileIsSaidOnStandardError)
{
    const double dates[] = {firstjd - 0.25, lastjd + 1.5};
    for (double jd : dates) {
        const std::string said = "orvik: " + iso(jd) + " is outside the ephemeris file " +
                                 data_path("de200.bin") + " (" + iso(firstjd) + " to " +
                                 iso(lastjd) + ")\n";
        auto sun_at = [jd] {
            use_file(data_path("de200.bin"));
            stdout_rows = true;
            double rect[3];
            double polar[3];
            kepler(jd, nullptr, rect, polar);
            std::exit(0);
        };
        EXPECT_EXIT(sun_at(), ::testing::ExitedWithCode(1), ::testing::Eq(said));
    }
}

// --- The handle --------------------------------------------------------------

// The handle on path; fails the test when it is refused.
Ephemeris open_or_fail(const std::string &path)
{
    Result<Ephemeris> eph = open_ephemeris(path);
    EXPECT_TRUE(eph.has_value()) << path << ": " << (eph.has_value() ? "" : eph.error().message);
    if (!eph.has_value())
        std::abort();
    return std::move(eph.value());
}

// The state of item iobj at jd, or NaNs when the handle gives an error.
ItemState state_at(const Ephemeris &eph, EphemerisCache &cache, double jd, int iobj)
{
    Result<ItemState> s = eph.evaluate(cache, jd, static_cast<EphemerisItem>(iobj));
    if (s.has_value())
        return s.value();
    ItemState nan;
    for (int k = 0; k < 3; k++)
        nan.position[k] = nan.velocity[k] = NAN;
    return nan;
}

// Every item of DE200 and of DE405 in both byte orders, at record starts,
// sub-interval boundaries, interior instants and the last instant, against
// the independent reader on the same file, and the position alone the same
// as the full state's; the header's constants as that reader reads them.
TEST(EphemerisHandle, ItemsAndConstantsAgreeWithTheIndependentReader)
{
    struct File { const char *name; std::int32_t denum; double first, last; int items; };
    const File files[] = {{"de200.bin", 200, 2436912.5, 2473488.5, 12},
                          {"de405.bin", 405, 2436912.5, 2473488.5, 13},
                          {"de405-le-2020.bin", 405, 2458832.5, 2462512.5, 13}};
    for (const File &f : files) {
        const std::string path = data_path(f.name);
        orviktest::use_ref_file(path);
        const Ephemeris eph = open_or_fail(path);
        EXPECT_EQ(eph.de_number(), f.denum) << f.name;
        EXPECT_EQ(eph.first_jd(), f.first) << f.name;
        EXPECT_EQ(eph.last_jd(), f.last) << f.name;
        EXPECT_EQ(eph.path(), path);
        struct Constant { const char *name; double value; };
        const Constant constants[] = {
            {"AU", eph.au_km()}, {"EMRAT", eph.emrat()}, {"CLIGHT", eph.clight_km_s()}};
        for (const Constant &c : constants) {
            double ref;
            ASSERT_TRUE(orviktest::ref_constant(c.name, &ref)) << f.name << " " << c.name;
            EXPECT_EQ(c.value, ref) << f.name << " " << c.name;
        }
        if (f.denum == 405) {
            const char *const names[10] = {"GM1", "GM2", "GMB", "GM4", "GM5",
                                           "GM6", "GM7", "GM8", "GM9", "GMS"};
            ASSERT_NE(eph.gm(), nullptr) << f.name;
            for (int g = 0; g < 10; g++) {
                double gm;
                ASSERT_TRUE(orviktest::ref_constant(names[g], &gm)) << names[g];
                EXPECT_EQ(eph.gm()[g], gm) << f.name << " " << names[g];
            }
        }

        EphemerisCache cache;
        const double dates[] = {f.first, f.first + 4.0, f.first + 8.0, f.first + 13.77,
                                f.first + 31.999, f.first + 32.0, 0.5 * (f.first + f.last) + 0.3,
                                f.last - 17.25, f.last - 1.0e-3, f.last};
        for (double jd : dates) {
            for (int iobj = 1; iobj <= f.items; iobj++) {
                int target, center;
                ref_numbers(iobj, &target, &center);
                double pv[6];
                ASSERT_TRUE(ref_state(jd, target, center, pv)) << jd;
                // The position alone first: the full evaluation after it at the
                // same instant must not be served the missing rates.
                const EphemerisItem item = static_cast<EphemerisItem>(iobj);
                Result<ItemState> bare = eph.evaluate(cache, jd, item, false);
                Result<ItemState> s = eph.evaluate(cache, jd, item);
                ASSERT_TRUE(s.has_value()) << f.name << " JD " << jd << " item " << iobj;
                ASSERT_TRUE(bare.has_value()) << f.name << " JD " << jd << " item " << iobj;
                const int n = iobj == 12 ? 2 : 3;
                const bool angles = iobj >= 12;
                const double tp = angles ? 1e-13 : 2e-13, tv = angles ? 1e-13 : 2e-15;
                for (int k = 0; k < n; k++) {
                    const std::string what = std::string(f.name) + " JD " + std::to_string(jd) +
                                             " item " + std::to_string(iobj) + " component " +
                                             std::to_string(k);
                    EXPECT_VVD(s.value().position[k], pv[k],
                               tp * std::max(1.0, std::fabs(pv[k])), what);
                    EXPECT_VVD(s.value().velocity[k], pv[n + k], tv, what + " rate");
                    EXPECT_EQ(bare.value().position[k], s.value().position[k]) << what;
                    EXPECT_TRUE(std::isnan(bare.value().velocity[k])) << what;
                }
            }
        }
    }
    orviktest::use_ref_file("");
}

// A date outside the span and an item the file does not carry are error
// values that say so; nothing is evaluated.
TEST(EphemerisHandle, DatesOutsideAndItemsNotCarriedAreErrors)
{
    const std::string path = data_path("de200.bin");
    const Ephemeris eph = open_or_fail(path);
    EphemerisCache cache;
    struct Case { double jd; int iobj; const char *message; };
    const Case cases[] = {
        {firstjd - 1.0e-6, 11, "is outside the ephemeris file"},
        {lastjd + 1.0e-6, 3, "is outside the ephemeris file"},
        {NAN, 10, "is outside the ephemeris file"},
        {HUGE_VAL, 1, "is outside the ephemeris file"},
        {2451545.0, 13, "does not carry the librations"},
        {2451545.0, 0, "does not carry such an item"},
        {2451545.0, 14, "does not carry the lunar mantle's angular velocity"},
        {2451545.0, 15, "does not carry TT-TDB"},
        {2451545.0, 16, "does not carry such an item"},
    };
    for (const Case &c : cases) {
        Result<ItemState> s = eph.evaluate(cache, c.jd, static_cast<EphemerisItem>(c.iobj));
        ASSERT_FALSE(s.has_value()) << c.jd << " item " << c.iobj;
        EXPECT_NE(s.error().message.find(c.message), std::string::npos) << s.error().message;
        EXPECT_NE(s.error().message.find(path), std::string::npos) << s.error().message;
    }
    Result<ItemState> s = eph.evaluate(cache, firstjd - 1.0e-6, EphemerisItem::sun);
    EXPECT_EQ(s.error().message, "JD 2436912.499999 is outside the ephemeris file " + path +
                                     " (JD 2436912.500000 to 2473488.500000)");
    EXPECT_FALSE(eph.carries(EphemerisItem::librations));
    EXPECT_TRUE(eph.carries(EphemerisItem::nutations));
    EXPECT_TRUE(eph.covers(lastjd));
}

// The refusals of open_ephemeris, as values with their kind: paths that do
// not open as a regular file, and files that are no usable ephemeris.
TEST(EphemerisHandle, RefusalsAreValuesWithTheirReasons)
{
    const std::string dir = orviktest::make_tempdir();
    const std::string de200 = orviktest::read_file(data_path("de200.bin"));
    std::string le = orviktest::read_file(data_path("de405-le-2020.bin"));
    std::string zero_span = le;
    const double zero = 0.0;   // little-endian on the hosts this runs on
    zero_span.replace(2668, 8, reinterpret_cast<const char *>(&zero), 8);
    std::string unlike_de200 = de200;
    unlike_de200.replace(0, 13216, 13216, '\0');
    unlike_de200.replace(13216 + 6608, 8, 8, '\0');   // record 1 does not follow record 0
    orviktest::write_file(dir + "/short.bin", de200.substr(0, 13216 + 7));
    orviktest::write_file(dir + "/cut.bin", de200.substr(0, 13216 + 2 * 6608 + 150));
    orviktest::write_file(dir + "/empty.bin", "");
    orviktest::write_file(dir + "/zerospan.bin", zero_span);
    orviktest::write_file(dir + "/nolayout.bin", unlike_de200);
    ASSERT_EQ(mkfifo((dir + "/pipe").c_str(), 0600), 0);

    struct Case { std::string name; EphemerisRefusal kind; const char *reason; };
    const Case cases[] = {
        {"none.bin", EphemerisRefusal::cannot_open, "No such file or directory"},
        {"", EphemerisRefusal::cannot_open, "not a regular file"},   // the directory
        {"pipe", EphemerisRefusal::cannot_open, "not a regular file"},
        {"short.bin", EphemerisRefusal::not_usable,
         "file length disagrees with the header's record size and span"},
        {"cut.bin", EphemerisRefusal::not_usable,
         "file length disagrees with the header's record size and span"},
        {"empty.bin", EphemerisRefusal::not_usable,
         "no JPL header, and too short for the DE200 layout"},
        {"zerospan.bin", EphemerisRefusal::not_usable, "record span not positive and finite"},
        {"nolayout.bin", EphemerisRefusal::not_usable, "no JPL header, and not in the DE200 layout"},
    };
    for (const Case &c : cases) {
        EphemerisRefusal kind = c.kind == EphemerisRefusal::cannot_open
                                    ? EphemerisRefusal::not_usable : EphemerisRefusal::cannot_open;
        Result<Ephemeris> eph = open_ephemeris(dir + "/" + c.name, &kind);
        ASSERT_FALSE(eph.has_value()) << c.name;
        EXPECT_EQ(eph.error().message, c.reason) << c.name;
        EXPECT_EQ(kind, c.kind) << c.name;
    }
    orviktest::remove_tree(dir);
}

// A damaged data record is an error value naming the file and the record;
// the records around it still read, as the independent reader reads them
// from the sound file.
TEST(EphemerisHandle, DamagedRecordIsAnErrorValue)
{
    struct Damage { const char *name; std::function<std::string(double *)> make; };
    const Damage damages[] = {
        {"zeroed", [](double *span) { return orviktest::de405_zeroed_record(3, span); }},
        {"Sun coefficient NaN",
         [](double *span) { return orviktest::de405_with_word(3, 753, NAN, span); }},
        {"Moon two million km away",
         [](double *span) { return orviktest::de405_with_word(3, 441, 2.0e6, span); }},
    };
    const std::string dir = orviktest::make_tempdir();
    orviktest::use_ref_file(data_path("de405.bin"));
    for (const Damage &d : damages) {
        double span[2];
        const std::string bytes = d.make(span);
        ASSERT_FALSE(bytes.empty());
        const std::string path = dir + "/damaged.bin";
        orviktest::write_file(path, bytes);
        const Ephemeris eph = open_or_fail(path);
        EphemerisCache cache;
        for (int iobj : {11, 1, 10}) {
            Result<ItemState> s = eph.evaluate(cache, span[0] + 5.5, static_cast<EphemerisItem>(iobj));
            ASSERT_FALSE(s.has_value()) << d.name;
            EXPECT_EQ(s.error().message, "DE file " + path + " is damaged at data record 3")
                << d.name;
        }
        for (double jd : {span[0] - 0.5, span[1] + 0.5}) {
            double pv[6];
            ASSERT_TRUE(ref_state(jd, 11, 12, pv));
            ItemState s = state_at(eph, cache, jd, 11);
            EXPECT_VVD(s.position[0], pv[0], 2e-13, std::string(d.name) + " neighbour");
        }
    }
    orviktest::use_ref_file("");
    orviktest::remove_tree(dir);
}

// A file cut short after it was opened: the records read before stay in
// the cache and still serve (no read on a hit); a record beyond the cut
// reads short and is an error value, not a crash; one before the cut
// reads as ever through a fresh cache.
TEST(EphemerisHandle, FileTruncatedAfterOpeningGivesAnError)
{
    const std::string dir = orviktest::make_tempdir();
    const std::string path = dir + "/de.bin";
    orviktest::write_file(path, orviktest::read_file(data_path("de405-le-2020.bin")));
    const Ephemeris eph = open_or_fail(path);
    const double first = eph.first_jd();
    EphemerisCache cache, other;
    state_at(eph, cache, first + 40.0, 10);                            // record 1
    const ItemState early = state_at(eph, cache, first + 1.0, 3);      // record 0
    const ItemState later = state_at(eph, other, first + 45.5, 11);    // record 1
    ASSERT_TRUE(std::isfinite(later.position[0]));
    ASSERT_EQ(::truncate(path.c_str(), 8144 * 3), 0);   // the header and data record 0

    const ItemState cached = state_at(eph, cache, first + 45.5, 11);
    EXPECT_EQ(std::memcmp(&cached, &later, sizeof cached), 0);
    EphemerisCache empty;   // without the record kept, the cut is met
    EXPECT_FALSE(eph.evaluate(empty, first + 45.5, EphemerisItem::sun).has_value());
    Result<ItemState> cut = eph.evaluate(cache, first + 32.0 * 50 + 3.0, EphemerisItem::sun);
    ASSERT_FALSE(cut.has_value());
    EXPECT_EQ(cut.error().message, "DE file " + path + " is damaged at data record 50");
    EphemerisCache fresh;
    const ItemState reread = state_at(eph, fresh, first + 1.0, 3);
    EXPECT_EQ(std::memcmp(&reread, &early, sizeof reread), 0);
    ASSERT_EQ(::truncate(path.c_str(), 0), 0);
    EXPECT_FALSE(eph.evaluate(fresh, first + 32.0 * 5, EphemerisItem::moon).has_value());
    orviktest::remove_tree(dir);
}

// One cache used in turn with handles on different files serves each its
// own records, bit for bit as a cache of its own; a handle moved keeps
// its file.
TEST(EphemerisHandle, ACacheSharedBetweenFilesKeepsThemApart)
{
    Ephemeris de200 = open_or_fail(data_path("de200.bin"));
    const Ephemeris de405 = open_or_fail(data_path("de405.bin"));
    EphemerisCache shared, own200, own405;
    for (double jd : {2451545.0, 2451545.25, 2451580.0, 2451545.5}) {
        for (int iobj : {3, 10, 11}) {
            const ItemState a = state_at(de200, shared, jd, iobj);
            const ItemState b = state_at(de405, shared, jd, iobj);
            const ItemState a1 = state_at(de200, own200, jd, iobj);
            const ItemState b1 = state_at(de405, own405, jd, iobj);
            EXPECT_EQ(std::memcmp(&a, &a1, sizeof a), 0) << jd << " item " << iobj;
            EXPECT_EQ(std::memcmp(&b, &b1, sizeof b), 0) << jd << " item " << iobj;
            EXPECT_NE(a.position[0], b.position[0]) << "DE200 and DE405 differ";
        }
    }
    const Ephemeris moved = std::move(de200);
    EphemerisCache fresh;
    const ItemState m = state_at(moved, fresh, 2451545.0, 11);
    const ItemState o = state_at(moved, own200, 2451545.0, 11);
    EXPECT_EQ(std::memcmp(&m, &o, sizeof m), 0);
    EXPECT_EQ(moved.de_number(), 200);
}

// Sixteen threads on one handle, each with its own cache, each on its own
// items and instants spread over the file (records read concurrently),
// give bit for bit what the same calls give made one after another.
TEST(EphemerisHandle, SixteenThreadsOnOneHandleMatchTheSerialCalls)
{
    const Ephemeris eph = open_or_fail(data_path("de405.bin"));
    constexpr int threads = 16, calls = 3000;
    auto call = [&](int thread, int n, double *jd, int *iobj) {
        *iobj = 1 + (thread + n) % 13;
        *jd = eph.first_jd() + std::fmod(0.37 * n * (thread + 1) + 997.0 * thread,
                                         eph.last_jd() - eph.first_jd());
    };
    std::vector<std::vector<ItemState>> serial(threads), parallel(threads);
    EphemerisCache one;
    for (int t = 0; t < threads; t++) {
        for (int n = 0; n < calls; n++) {
            double jd;
            int iobj;
            call(t, n, &jd, &iobj);
            serial[t].push_back(state_at(eph, one, jd, iobj));
        }
    }
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; t++) {
        pool.emplace_back([&, t] {
            EphemerisCache cache;
            for (int n = 0; n < calls; n++) {
                double jd;
                int iobj;
                call(t, n, &jd, &iobj);
                parallel[t].push_back(state_at(eph, cache, jd, iobj));
            }
        });
    }
    for (std::thread &th : pool)
        th.join();
    for (int t = 0; t < threads; t++) {
        ASSERT_EQ(parallel[t].size(), serial[t].size());
        for (int n = 0; n < calls; n++) {
            ASSERT_EQ(std::memcmp(&parallel[t][n], &serial[t][n], sizeof(ItemState)), 0)
                << "thread " << t << " call " << n;
            ASSERT_TRUE(std::isfinite(serial[t][n].position[0])) << "thread " << t << " call " << n;
        }
    }
}

}  // namespace
