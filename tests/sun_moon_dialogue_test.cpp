// Sun and Moon steps of the dialogue end to end: the console lines of a step
// in order, and the eph.ans records.
#include <cmath>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>
#include "apparent.h"
#include "testutil.h"

using namespace orviktest;

namespace {

constexpr double sec_time = 15.0 / 206264.80624709636;   // radians per second of time
constexpr double arcsec = 1.0 / 206264.80624709636;      // radians per arc second

const std::string HMS = R"(\s*\d+h \d\dm \d\d\.\d\d\ds  )";
const std::string DMS = R"(( -|  )\s*\d+d \d\d' \d\d\.\d\d"  )";
const std::string COR = R"( dRA -?\d+\.\d{3}s dDec -?\d+\.\d\d")";

// Replies to one cycle starting 2000 January day at 0h, then the object, then
// a cycle that keeps the defaults and quits.
std::string script(const std::string &day, const std::string &interval, const std::string &steps,
                   const std::string &object)
{
    return "2000\n1\n" + day + "\n0\n0\n0\n" + interval + "\n" + steps + "\n" + object +
           "\n\n\n\n\n\n\n\n\n-1\n";
}

// Checks that the lines of out that start with the first pattern's match are
// the patterns in order, one line each.
void expect_block(const std::string &out, const std::vector<std::string> &patterns)
{
    std::vector<std::string> v = split_lines(out);
    std::size_t at = 0;
    std::regex first(patterns[0]);
    while (at < v.size() && !std::regex_match(v[at], first))
        at++;
    ASSERT_LT(at, v.size()) << "no line matches " << patterns[0] << "\n" << out;
    for (std::size_t k = 0; k < patterns.size(); k++) {
        ASSERT_LT(at + k, v.size()) << out;
        EXPECT_TRUE(std::regex_match(v[at + k], std::regex(patterns[k])))
            << "line " << k << ": \"" << v[at + k] << "\" against " << patterns[k];
    }
}

TEST(SunMoonDialogue, SunStepLinesInOrder)
{
    RunResult r = run_with_ini(make_ini(), script("1.5", "1", "1", "0"));
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("(0) ? \n                   The Sun\n\nJD 2451545.00,  "), std::string::npos)
        << r.out;
    expect_block(r.out, {
        "ecliptic long" + DMS + " lat" + DMS + R"( rad \d\.\d{9}E[+-]\d\d)",
        R"(light time 8\.\d{4}m,  aberration)" + COR,
        "annual aberration" + COR,
        "nutation" + COR,
        R"(    Apparent:  R\.A\. )" + HMS + R"(Dec\. )" + DMS,
        R"(Apparent longitude 280\.\d{6} deg)",
        "Local apparent sidereal time " + HMS,
    });
    for (const char *absent : {"light defl.", "magnitude", "diameter", "elongation"})
        EXPECT_EQ(r.out.find(absent), std::string::npos) << absent;
}

TEST(SunMoonDialogue, MoonStepLinesInOrder)
{
    RunResult r = run_with_ini(make_ini(), script("1.5", "1", "1", "3"));
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("(0) ? \n                   The Moon\n\nJD 2451545.00,  "), std::string::npos)
        << r.out;
    expect_block(r.out, {
        R"(Light time = 1\.\d{5} sec)",
        "nutation" + COR,
        R"(Geometric lon \d+\.\d{5}, lat -?\d\.\d{5}, rad \d\.\d{7}e-03)",
        R"(Apparent geocentric longitude \d+\.\d{7} deg)" + DMS,
        R"(   Latitude -?\d\.\d{7} deg)" + DMS,
        R"(Distance \d\d\.\d{8} Earth-radii)",
        "Horizontal parallax" + DMS + "Semidiameter" + DMS,
        R"(Elongation from sun \d+\.\d\d deg,  Illuminated fraction [01]\.\d\d)",
        R"(Phase \d+\.\d days (past|before) (Full Moon|Third Quarter|New Moon|First Quarter))",
        R"(    Apparent:  R\.A\.)" + HMS + "Declination" + DMS,
        R"(RA = \d+\.\d{6} deg, Dec = -?\d+\.\d{6} deg, pi = 0\.9\d{6} deg)",
        "Local apparent sidereal time " + HMS,
    });
}

// Three daily steps: one record each, four fields for the Sun (JD, light
// path, R.A., Dec.) and three for the Moon (JD, R.A., Dec.); the silent
// passes of the rise and set search add nothing. The places agree with the
// reference at the step's instant (jdflag 0: TDT = JD).
TEST(SunMoonDialogue, RecordsOfThreeSteps)
{
    for (int code : {0, 3}) {
        RunResult r = run_with_ini(make_ini(), script("10.25", "1", "3", std::to_string(code)));
        EXPECT_EQ(r.status, 0);
        std::vector<std::string> recs = split_lines(r.ephans);
        ASSERT_EQ(recs.size(), 3u) << r.ephans;
        for (int i = 0; i < 3; i++) {
            std::vector<double> f = numbers(recs[i]);
            ASSERT_EQ(f.size(), code == 0 ? 4u : 3u) << recs[i];
            double jd = 2451553.75 + i;
            char head[32];
            std::snprintf(head, sizeof head, "%.7f ", jd);
            EXPECT_EQ(recs[i].rfind(head, 0), 0u) << recs[i];
            Place ref;
            ASSERT_TRUE(apparent_de_body(jd, code == 0 ? REF_SUN : REF_MOON, &ref, Gravity::none));
            std::size_t k = f.size() - 2;
            EXPECT_VVD(std::remainder(f[k] - ref.ra, 2.0 * M_PI), 0.0, 0.001 * sec_time, recs[i]);
            EXPECT_VVD(f[k + 1], ref.dec, 0.01 * arcsec, recs[i]);
            if (code == 0) {
                EXPECT_VVD(f[1], ref.dist, 3.0e-6, recs[i]);
            }
        }
    }
}

}  // namespace
