// The DE200 reader and the body vectors, against the independent JPL reader,
// the raw coefficients of the file, and ERFA for the ecliptic frame.
#include <erfa.h>
#include <sys/stat.h>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include "de200cd.h"
#include "protos.h"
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
    else if (iobj == 12) {
        *target = 14;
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

TEST(Kepjpl, EarthFromTheSunAndTheBarycentricSideVectors)
{
    use_file(data_path("de200.bin"));
    const double dates[] = {2451545.0, 2436912.5, 2455197.5 + 0.37, 2473480.0};
    for (double jd : dates) {
        objnum = 99;   // the Earth's record decides, whatever the object
        double rect[3], polar[3], pe[6], pb[6], ps[6], pm[6];
        ASSERT_EQ(kepjpl(jd, &earth, rect, polar), 0);
        ASSERT_TRUE(ref_state(jd, 3, 11, pe));
        ASSERT_TRUE(ref_state(jd, 3, 12, pb));
        ASSERT_TRUE(ref_state(jd, 11, 12, ps));
        ASSERT_TRUE(ref_state(jd, 13, 12, pm));
        for (int k = 0; k < 3; k++) {
            EXPECT_VVD(rect[k], pe[k], 3e-12, "Earth from the Sun");
            EXPECT_VVD(pobjh[k], pe[k], 3e-12, "pobjh");
            EXPECT_VVD(vobjh[k], pe[3 + k], 3e-13, "vobjh");
            EXPECT_VVD(pearthb[k], pb[k], 3e-12, "pearthb");
            EXPECT_VVD(vearth[k], pb[3 + k], 3e-13, "vearth");
            EXPECT_VVD(psunb[k], ps[k], 3e-12, "psunb");
            EXPECT_VVD(vsunb[k], ps[3 + k], 3e-13, "vsunb");
            EXPECT_VVD(pobjb[k], pm[k], 3e-12, "pobjb: Earth-Moon barycentre");
            EXPECT_VVD(vobjb[k], pm[3 + k], 3e-13, "vobjb");
        }
        EXPECT_EQ(jvearth, jd);
        double pol[3];
        erfa_ecliptic(pe, pol);
        EXPECT_VVD(polar[0], pol[0], 1e-11, "Earth's ecliptic longitude");
        EXPECT_VVD(polar[1], pol[1], 1e-11, "Earth's ecliptic latitude");
        EXPECT_VVD(polar[2], pol[2], 3e-12, "Earth's distance");
    }
}

TEST(Kepjpl, MoonGeocentricAndPlanetsHeliocentric)
{
    use_file(data_path("de200.bin"));
    const double jd = 2448724.5 + 0.25;
    double rect[3], polar[3];
    ASSERT_EQ(kepjpl(jd, &earth, rect, polar), 0);
    double eb[3] = {pearthb[0], pearthb[1], pearthb[2]};
    double ev[3] = {vearth[0], vearth[1], vearth[2]};

    struct Case { std::int16_t code; int target; int center; const orbit *rec; };
    const Case cases[] = {{3, 10, 3, nullptr}, {3, 10, 3, &test},   {1, 1, 11, &mercury},
                          {2, 2, 11, &venus},  {4, 4, 11, &mars},   {5, 5, 11, &jupiter},
                          {6, 6, 11, &saturn}, {7, 7, 11, &uranus}, {8, 8, 11, &neptune},
                          {9, 9, 11, &pluto}};
    const double later = jd + 10.0;
    for (const Case &c : cases) {
        objnum = c.code;
        ASSERT_EQ(kepjpl(later, c.rec, rect, polar), 0);
        double ph[6], pb[6];
        ASSERT_TRUE(ref_state(later, c.target, c.center, ph));
        ASSERT_TRUE(ref_state(later, c.target, c.code == 3 ? 3 : 12, pb));
        std::string what = "object " + std::to_string(c.code);
        for (int k = 0; k < 3; k++) {
            EXPECT_VVD(rect[k], ph[k], 3e-12, what);
            EXPECT_VVD(vobjh[k], ph[3 + k], 3e-13, what + " velocity");
            EXPECT_VVD(pobjb[k], pb[k], 3e-12, what + " pobjb");
            EXPECT_EQ(pearthb[k], eb[k]) << what << ": the Earth's vectors stay";
            EXPECT_EQ(vearth[k], ev[k]) << what;
        }
        EXPECT_EQ(jvearth, jd);
        double pol[3];
        erfa_ecliptic(ph, pol);
        EXPECT_VVD(polar[0], pol[0], 1e-11, what + " longitude");
        EXPECT_VVD(polar[1], pol[1], 1e-11, what + " latitude");
        EXPECT_VVD(polar[2], pol[2], 3e-12, what + " distance");
    }
    // The Moon's distance is geocentric, about 0.0026 au.
    objnum = 3;
    kepjpl(later, nullptr, rect, polar);
    EXPECT_NEAR(polar[2], 0.0026, 0.0002);
}

TEST(Kepjpl, TheSunItselfIsAZeroVector)
{
    use_file(data_path("de200.bin"));
    objnum = 0;
    double rect[3], polar[3] = {9, 9, 9};
    ASSERT_EQ(kepjpl(2451545.0, nullptr, rect, polar), 0);
    for (int k = 0; k < 3; k++) {
        EXPECT_EQ(rect[k], 0.0);
        EXPECT_EQ(polar[k], 0.0);
        EXPECT_EQ(pobjb[k], psunb[k]);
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
            kepjpl(jd, nullptr, rect, polar);
            std::exit(0);
        };
        EXPECT_EXIT(sun_at(), ::testing::ExitedWithCode(1), ::testing::Eq(said));
    }
}

}  // namespace
