// Lunar librations: the reductions, the angles from the DE405 file against
// the independent JPL reader, re-referred against ERFA's rotations, the
// dialogue's printout, and the bundled DE200 file, which has no libration
// series.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <erfa.h>
#include <erfam.h>
#include "orvik/ephemeris.h"
#include "orvik/librations.h"
#include "constants.h"
#include "dialogue/dialogue.h"
#include "orvik/errors.h"
#include "orvik/events.h"
#include "orvik/place.h"
#include "testutil.h"

using namespace orvik;
using namespace orviktest;

namespace {

const double obliquity = 84381.406173 * ERFA_DAS2R;   // J2000 ecliptic, radians

std::string fmt(const char *format, double x)
{
    char buf[128];
    std::snprintf(buf, sizeof buf, format, x);
    return buf;
}

// The number that follows prefix at the start of line; NaN when the line
// does not start with prefix.
double number_after(const std::string &line, const std::string &prefix)
{
    if (line.compare(0, prefix.size(), prefix) != 0)
        return std::nan("");
    return std::strtod(line.c_str() + prefix.size(), nullptr);
}

// The libration angles (phi, theta, psi) re-referred from the J2000 equator
// to the J2000 ecliptic: the matrix Rz(psi) Rx(theta) Rz(phi) times
// Rx(-obliquity), built with ERFA, and its z-x-z angles.
void ecliptic_angles(const double e[3], double out[3])
{
    double r[3][3], p[3][3], m[3][3];
    eraIr(r);
    eraRz(e[0], r);
    eraRx(e[1], r);
    eraRz(e[2], r);
    eraIr(p);
    eraRx(-obliquity, p);
    eraRxr(r, p, m);
    out[0] = std::atan2(m[2][0], -m[2][1]);
    out[1] = std::acos(m[2][2]);
    out[2] = std::atan2(m[0][2], m[1][2]);
}

// The linear psi of date JD, radians, reduced to within half a turn of zero.
double linear_psi(double JD)
{
    double t = (JD - 2451545.0) / 36525.0;
    double x = std::remainder(335828.3908822 + 1739527250.4927764 * t, 1296000.0);
    return x * ERFA_DAS2R;
}

TEST(Libpsi, OneTurnAroundZero)
{
    struct Case { double psi; double expected; };
    const double twopi = 2.0 * PI;
    const Case cases[] = {
        {PI, -PI},   // exactly pi: floor(1.0) is 1
        {-PI, -PI},
        {0.0, 0.0},
        {1.0, 1.0},
        {twopi, 0.0},
        {7.0, 7.0 - twopi},
        {-4.0, -4.0 + twopi},
        {20.0, 20.0 - 3.0 * twopi},
    };
    for (const Case &c : cases)
        EXPECT_EQ(libpsi(c.psi), c.expected) << c.psi;
}

TEST(Libwrap, HalfTurnLimitsAreKept)
{
    struct Case { double d; double expected; };
    const Case cases[] = {
        {648000.0, 648000.0},     {-648000.0, -648000.0},  {648000.5, -647999.5},
        {-648000.25, 647999.75},  {0.0, 0.0},              {-1295999.0, 1.0},
        {1295999.0, -1.0},        {-312171.6, -312171.6},
    };
    for (const Case &c : cases)
        EXPECT_EQ(libwrap(c.d), c.expected) << c.d;
}

// The angles and rates of the DE405 file against the independent reader,
// their ecliptic form against ERFA's rotations, and the linear psi.
TEST(LunarLibrations, AgreeWithTheJplReaderAndErfa)
{
    Result<Ephemeris> eph = open_ephemeris(data_path("de405.bin"));
    ASSERT_TRUE(eph.has_value()) << eph.error().message;
    EphemerisCache cache;
    orviktest::use_ref_file(data_path("de405.bin"));
    for (double jd : {2451545.0, 2440000.5, 2455197.75, 2458849.5}) {
        Result<Librations> got = lunar_librations(eph.value(), cache, jd);
        ASSERT_TRUE(got.has_value()) << got.error().message;
        const Librations &lib = got.value();
        double pv[6];
        ASSERT_TRUE(orviktest::ref_state(jd, 15, 0, pv));
        const std::string what = "JD " + std::to_string(jd);
        for (int k = 0; k < 3; k++) {
            EXPECT_VVD(lib.equatorial[k], pv[k], 2e-13 * std::max(1.0, std::fabs(pv[k])),
                       what + " angle");
            EXPECT_VVD(lib.rates[k], pv[3 + k], 2e-13, what + " rate");
        }
        const double reduced[3] = {pv[0], pv[1], std::remainder(pv[2], 2.0 * PI)};
        double ecl[3];
        ecliptic_angles(reduced, ecl);
        for (int k = 0; k < 3; k++)
            EXPECT_VVD(std::remainder(lib.ecliptic[k] - ecl[k], 2.0 * PI), 0.0, 1e-12,
                       what + " ecliptic angle");
        EXPECT_VVD(lib.linear_psi, linear_psi(jd), 1e-12, what + " linear psi");
    }
    orviktest::use_ref_file("");
}

TEST(LunarLibrations, FailuresAreErrors)
{
    Result<Ephemeris> de200 = open_ephemeris(data_path("de200.bin"));
    ASSERT_TRUE(de200.has_value()) << de200.error().message;
    EphemerisCache cache;
    EXPECT_FALSE(lunar_librations(de200.value(), cache, 2451545.0).has_value())
        << "DE200 has no libration series";
    Result<Ephemeris> de405 = open_ephemeris(data_path("de405.bin"));
    ASSERT_TRUE(de405.has_value()) << de405.error().message;
    EXPECT_FALSE(lunar_librations(de405.value(), cache, de405.value().last_jd() + 1.0).has_value())
        << "a date outside the file";
}

TEST(Libprint, LinesInOrderWithAnglesReReferredToTheEcliptic)
{
    struct Case { double JD; double phi, theta, psi; double rates[3]; };
    const Case cases[] = {
        {2451545.0, 0.2, 0.4, PI, {1e-4, -2e-5, 0.23}},   // psi exactly pi
        {2448000.5, -1.1, 0.05, 4.0, {-3e-6, 1.5e-6, 0.2299}},
        {2460000.25, 2.7, 0.42, -0.6, {0.0, 0.0, 0.0}},
    };
    for (const Case &c : cases) {
        Librations lib{{c.phi, c.theta, c.psi},
                       {c.rates[0], c.rates[1], c.rates[2]},
                       {},
                       linear_libration_psi(c.JD)};
        const double reduced_angles[3] = {c.phi, c.theta, libpsi(c.psi)};
        libration_ecliptic(reduced_angles, lib.ecliptic);
        std::string out = capture_stdout([&] { libprint(lib); });
        std::vector<std::string> l = split_lines(out);
        ASSERT_EQ(l.size(), 13u) << out;
        ASSERT_EQ(out.back(), '\n');

        const std::string what = "JD " + std::to_string(c.JD);
        EXPECT_EQ(l[0], "Equatorial J2000 lunar libration angles:");
        EXPECT_EQ(l[1], "phidot   " + fmt("%24.16e", c.rates[0])) << what;
        EXPECT_EQ(l[2], "phi      " + fmt("%24.16e", c.phi)) << what;
        EXPECT_EQ(l[3], "thetadot " + fmt("%24.16e", c.rates[1])) << what;
        EXPECT_EQ(l[4], "theta    " + fmt("%24.16e", c.theta)) << what;
        EXPECT_EQ(l[5], "psidot   " + fmt("%24.16e", c.rates[2])) << what;
        // The raw psi and, after " = ", psi within half a turn of zero.
        std::string raw = "psi      " + fmt("%24.16e", c.psi) + " = ";
        ASSERT_EQ(l[6].substr(0, raw.size()), raw) << what;
        double reduced = std::remainder(c.psi, 2.0 * PI);
        if (c.psi == PI)
            reduced = -PI;
        EXPECT_VVD(number_after(l[6], raw), reduced, 1e-15, what);

        EXPECT_VVD(number_after(l[7], "x = "), -obliquity, 1e-20, what);
        EXPECT_EQ(l[8], "Ecliptic J2000 lunar libration angles:");
        const double e[3] = {c.phi, c.theta, c.psi};
        double ecl[3];
        ecliptic_angles(e, ecl);
        EXPECT_VVD(number_after(l[9], "phi      "), ecl[0], 1e-14, what + " phi");
        EXPECT_VVD(number_after(l[10], "theta    "), ecl[1], 1e-14, what + " theta");
        EXPECT_VVD(number_after(l[11], "psi      "), ecl[2], 1e-14, what + " psi");

        double x = linear_psi(c.JD);
        double d = std::remainder(x - ecl[2], 2.0 * PI) / ERFA_DAS2R;
        EXPECT_EQ(l[12], "linear approx = " + fmt("%.5e", x) + " rad, dif = " +
                             fmt("%.3e", d) + "\"")
            << what;
    }
}

// The printout when the ephemeris file has no librations, at JD 2451545.0:
// zero angles and rates, psi 0, and the ecliptic angles of the bare
// obliquity rotation, (pi, obliquity, pi).
void expect_failure_printout(const std::string &text, const std::string &what)
{
    std::vector<std::string> l = split_lines(text);
    ASSERT_EQ(l.size(), 14u) << what << "\n" << text;
    const std::string zero = "  0.0000000000000000e+00";
    EXPECT_EQ(l[0], "Error, jpl() returned -1") << what;
    EXPECT_EQ(l[1], "Equatorial J2000 lunar libration angles:") << what;
    EXPECT_EQ(l[2], "phidot   " + zero) << what;
    EXPECT_EQ(l[3], "phi      " + zero) << what;
    EXPECT_EQ(l[4], "thetadot " + zero) << what;
    EXPECT_EQ(l[5], "theta    " + zero) << what;
    EXPECT_EQ(l[6], "psidot   " + zero) << what;
    EXPECT_EQ(l[7], "psi      " + zero + " = 0.0000000000000000e+00") << what;
    EXPECT_EQ(l[8], "x = " + fmt("%.16e", -obliquity)) << what;
    EXPECT_EQ(l[9], "Ecliptic J2000 lunar libration angles:") << what;
    EXPECT_EQ(l[10], "phi        3.1415926535897931e+00") << what;
    EXPECT_VVD(number_after(l[11], "theta    "), obliquity, 1e-16, what);
    EXPECT_EQ(l[12], "psi        3.1415926535897931e+00") << what;
    double x = 335828.3908822 * ERFA_DAS2R;
    double d = (x - PI) / ERFA_DAS2R;
    EXPECT_EQ(l[13], "linear approx = " + fmt("%.5e", x) + " rad, dif = " + fmt("%.3e", d) +
                         "\"")
        << what;
    EXPECT_EQ(l[13], "linear approx = 1.62814e+00 rad, dif = -3.122e+05\"") << what;
}

// The text after the ephemeris reader's report of its opening of file,
// which the first request of a run makes; empty when the report is missing.
std::string after_opening(const std::string &text, const std::string &file)
{
    const std::string opened = "Opened " + file + "\nFirst date in file = 2.43691250E+06\n";
    if (text.compare(0, opened.size(), opened) != 0)
        return "";
    return text.substr(opened.size());
}

TEST(Librations, DE200FileHasNoneAndZerosArePrinted)
{
    std::strcpy(defile, data_path("de200.bin").c_str());
    JD = 2451545.0;
    std::string out = capture_stdout([] { librations(); });
    expect_failure_printout(after_opening(out, defile), "in process\n" + out);
}

TEST(Librations, DialogueWithTheBundledFile)
{
    const std::string prompt = "Planet number 0-9 or 88 to read star, 99 to read orbit (0) ? ";
    RunResult r = run_with_ini(make_ini(), "2000\n1\n1.5\n0\n0\n0\n1\n1\n11\n");
    EXPECT_EQ(r.status, 0);
    std::size_t at = r.out.find(prompt);
    ASSERT_NE(at, std::string::npos) << r.out;
    std::string after = after_opening(r.out.substr(at + prompt.size()), data_path("de200.bin"));
    const std::string next = "Enter starting date of tabulation\nCalendar date: Year (2000) ? ";
    std::size_t end = after.find(next);
    ASSERT_NE(end, std::string::npos) << r.out;
    EXPECT_EQ(after.substr(end), next) << "the program ends at the date prompt";
    expect_failure_printout(after.substr(0, end), "dialogue");
    EXPECT_EQ(r.ephans, "");
}

}  // namespace
