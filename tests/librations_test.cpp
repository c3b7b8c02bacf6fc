// Lunar librations: the reductions, the printout against angles re-referred
// with ERFA's rotations, and the printout with the bundled DE200 file, which
// has no libration series.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <erfa.h>
#include <erfam.h>
#include "protos.h"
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

TEST(Libprint, LinesInOrderWithAnglesReReferredToTheEcliptic)
{
    struct Case { double JD; double phi, theta, psi; double rates[3]; };
    const Case cases[] = {
        {2451545.0, 0.2, 0.4, PI, {1e-4, -2e-5, 0.23}},   // psi exactly pi
        {2448000.5, -1.1, 0.05, 4.0, {-3e-6, 1.5e-6, 0.2299}},
        {2460000.25, 2.7, 0.42, -0.6, {0.0, 0.0, 0.0}},
    };
    for (const Case &c : cases) {
        JD = c.JD;
        robject[0] = c.phi;
        robject[1] = c.theta;
        robject[2] = c.psi;
        for (int i = 0; i < 3; i++)
            dp[i] = c.rates[i];
        std::string out = capture_stdout([] { libprint(JD); });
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

TEST(Librations, DE200FileHasNoneAndStaleVectorsAreNotPrinted)
{
    std::strcpy(defile, data_path("de200.bin").c_str());
    JD = 2451545.0;
    for (int i = 0; i < 3; i++) {
        robject[i] = 1.0 + i;   // left over from an earlier object
        dp[i] = -5.0;
    }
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
