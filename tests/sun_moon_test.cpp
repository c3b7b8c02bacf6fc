// The Sun's and the Moon's apparent places, distances, parallax, semidiameter
// and phase, against the independent JPL reader and ERFA.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <unistd.h>
#include <vector>
#include <erfa.h>
#include <erfam.h>
#include "constants.h"
#include "time/timescales.h"
#include "reduce/reduce.h"
#include "dialogue/dialogue.h"
#include "orvik/place.h"
#include "apparent.h"
#include "testutil.h"

using namespace orvik;
using namespace orviktest;

namespace {

constexpr double sec_time = 15.0 / 206264.80624709636;   // radians per second of time
constexpr double arcsec = 1.0 / 206264.80624709636;      // radians per arc second
constexpr double earth_radius_au = 6378.14 / REF_AU_KM;  // Earth's equatorial radius, au
constexpr int ref_sun = 11, ref_moon = 10, ref_earth = 3;

// TDB Julian dates spread over the ephemeris file, at various times of day.
const double dates[] = {2437300.5,  2440587.75, 2442493.1,  2444239.5,  2446470.3,
                        2447893.6,  2451545.0,  2451623.82, 2453371.25, 2455369.2,
                        2457000.9,  2459000.4,  2460384.65, 2462503.0,  2466154.5,
                        2470000.33, 2473400.5};

// Start-up once, in a scratch directory, for the constants and the site; the
// tests then give each step its own tabulation file.
class SunMoon : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        std::string dir = make_tempdir();
        write_file(dir + "/orvik.ini", make_ini());
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        ASSERT_EQ(chdir(dir.c_str()), 0);
        capture_stdout([] { kinit(); });
        if (ephfile != nullptr)
            std::fclose(ephfile);
        ephfile = nullptr;
        ASSERT_EQ(chdir(cwd), 0);
        remove_tree(dir);
    }
};

struct Step {
    std::string out;             // console text of the step
    std::vector<double> fields;  // numbers added to the eph.ans record
    std::string record;          // the record as written
    orvik::Place place;          // the place the reduction found
};

// One step of object code (0 the Sun, 3 the Moon) at TDT = UT = jd with the
// given printing switch: the Earth, then the reduction (and, printing, the
// dialogue's lines of its place), then the record.
Step run_step(int code, double jd, int print)
{
    Step s;
    objnum = static_cast<std::int16_t>(code);
    elobject = nullptr;
    JD = TDT = UT = jd;
    ephfile = std::tmpfile();
    kepler(TDT, &earth, rearth, eapolar);
    s.out = capture_stdout([code, print, &s] {
        code == 0 ? dosun(&s.place) : domoon(&s.place);
        if (print)
            print_place(s.place);
    });
    ephend();
    std::rewind(ephfile);
    char buf[1024];
    std::size_t n = std::fread(buf, 1, sizeof buf - 1, ephfile);
    buf[n] = '\0';
    std::fclose(ephfile);
    ephfile = nullptr;
    s.record = buf;
    s.fields = numbers(s.record);
    return s;
}

// Radians from the printed hours, minutes and seconds of time.
double hms_value(const std::smatch &m, int at)
{
    return (std::stod(m[at]) * 3600.0 + std::stod(m[at + 1]) * 60.0 + std::stod(m[at + 2])) *
           sec_time;
}

// Radians from the printed sign field, degrees, arc minutes and seconds.
double dms_value(const std::smatch &m, int at)
{
    double v = (std::stod(m[at + 1]) * 3600.0 + std::stod(m[at + 2]) * 60.0 +
                std::stod(m[at + 3])) * arcsec;
    return m[at].str() == " -" ? -v : v;
}

const std::string HMS = R"re(\s*(\d+)h (\d\d)m (\d\d\.\d\d\d)s  )re";
const std::string DMS = R"re(( -|  )\s*(\d+)d (\d\d)' (\d\d\.\d\d)"  )re";

// Difference of two right ascensions brought into (-pi, pi].
double ra_diff(double a, double b) { return std::remainder(a - b, 2.0 * ERFA_DPI); }

double norm(const double v[3]) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// Right ascension and declination (radians) of a J2000 vector.
void radec(const double v[3], double *a, double *d)
{
    *a = eraAnp(std::atan2(v[1], v[0]));
    *d = std::asin(v[2] / norm(v));
}

// Rates (radians per day) of the right ascension and declination of the
// geometric geocentric J2000 direction of body, by central differences.
void ref_rates(int body, double jd, double *dra, double *ddec)
{
    const double h = 1.0e-3;
    double a[6], b[6], ra0, de0, ra1, de1;
    ASSERT_TRUE(ref_state(jd - h, body, ref_earth, a));
    ASSERT_TRUE(ref_state(jd + h, body, ref_earth, b));
    radec(a, &ra0, &de0);
    radec(b, &ra1, &de1);
    *dra = ra_diff(ra1, ra0) / (2.0 * h);
    *ddec = (de1 - de0) / (2.0 * h);
}

TEST_F(SunMoon, SunPlaceAndLongitude)
{
    const std::regex apparent("    Apparent:  R\\.A\\. " + HMS + "Dec\\. " + DMS + "\n");
    const std::regex longitude("\nApparent longitude (-?\\d+\\.\\d{6}) deg\n");
    const std::regex light("light time (\\d+\\.\\d{4})m,  aberration dRA ");
    for (double jd : dates) {
        orviktest::Place ref;
        ASSERT_TRUE(apparent_de_body(jd, ref_sun, &ref, Gravity::none));
        Step s = run_step(0, jd, 1);
        std::string what = "JD " + std::to_string(jd);
        ASSERT_EQ(s.fields.size(), 3u) << what << s.record;
        EXPECT_VVD(ra_diff(s.fields[1], ref.ra), 0.0, 0.001 * sec_time, what + " R.A. in eph.ans");
        EXPECT_VVD(s.fields[2], ref.dec, 0.01 * arcsec, what + " Dec. in eph.ans");

        std::smatch m;
        ASSERT_TRUE(std::regex_search(s.out, m, apparent)) << s.out;
        EXPECT_VVD(ra_diff(hms_value(m, 1), ref.ra), 0.0, 0.001 * sec_time, what + " printed R.A.");
        EXPECT_VVD(dms_value(m, 4), ref.dec, 0.01 * arcsec, what + " printed Dec.");

        ASSERT_TRUE(std::regex_search(s.out, m, longitude)) << s.out;
        double lon = std::stod(m[1]) * DTR;
        EXPECT_VVD(ra_diff(lon, ref.lon), 0.0, 0.01 * arcsec, what + " apparent longitude");

        // The unrounded place.
        EXPECT_VVD(ra_diff(s.place.ra, ref.ra), 0.0, 1e-4 * sec_time, what + " R.A.");
        EXPECT_VVD(s.place.dec, ref.dec, 1e-3 * arcsec, what + " Dec.");
        EXPECT_VVD(ra_diff(s.place.longitude, ref.lon), 0.0, 1e-3 * arcsec, what + " longitude");
        EXPECT_GE(s.place.longitude, 0.0);
        EXPECT_LT(s.place.longitude, 2.0 * ERFA_DPI);

        ASSERT_TRUE(std::regex_search(s.out, m, light)) << s.out;
        EXPECT_VVD(std::stod(m[1]), 1440.0 * ref.tau, 1.0e-4, what + " light time, min");
        EXPECT_VVD(s.place.light_time, ref.tau, 1.0e-4 / 1440.0, what + " light time, days");
    }
}

// The light-path distance is c times the light time from Earth-Sun distances:
// the second pass uses the distance of both bodies at TDT - r(TDT)/c. It is
// within the Earth's radial motion over the light time of the true path.
TEST_F(SunMoon, SunLightPathDistance)
{
    for (double jd : dates) {
        double now[6], back[6];
        ASSERT_TRUE(ref_state(jd, ref_earth, ref_sun, now));
        ASSERT_TRUE(ref_state(jd - norm(now) / REF_C_AUD, ref_earth, ref_sun, back));
        orviktest::Place ref;
        ASSERT_TRUE(apparent_de_body(jd, ref_sun, &ref, Gravity::none));
        Step s = run_step(0, jd, 1);
        ASSERT_EQ(s.fields.size(), 3u) << s.record;
        std::string what = "JD " + std::to_string(jd);
        EXPECT_VVD(s.fields[0], norm(back), 1.0e-10, what + " Earth-Sun distance of the second pass");
        EXPECT_VVD(s.fields[0], ref.dist, 3.0e-6, what + " light path");
        EXPECT_GT(1440.0 * s.fields[0] / REF_C_AUD, 8.1) << what;
        EXPECT_LT(1440.0 * s.fields[0] / REF_C_AUD, 8.5) << what;
    }
}

// Rates of the Sun's and the Moon's geometric geocentric direction for the
// rise and set estimate: the mean rate over the light time, that is the rate
// at its middle. They are set alike with printing on and off; with printing
// off nothing is printed and nothing is added to the record.
TEST_F(SunMoon, RatesAndSilentPass)
{
    for (int code : {0, 3}) {
        for (double jd : {2444239.5, 2451545.0, 2459000.4}) {
            std::string what = (code ? "Moon JD " : "Sun JD ") + std::to_string(jd);
            orviktest::Place ref;
            ASSERT_TRUE(apparent_de_body(jd, code ? ref_moon : ref_sun, &ref, Gravity::none));
            double dra, ddec;
            ref_rates(code ? ref_moon : ref_sun, jd - 0.5 * ref.tau, &dra, &ddec);
            Step loud = run_step(code, jd, 1);
            Step quiet = run_step(code, jd, 0);
            EXPECT_EQ(quiet.out, "") << what;
            EXPECT_EQ(quiet.record, "\n") << what;
            EXPECT_EQ(quiet.place.ra_rate, loud.place.ra_rate) << what;
            EXPECT_EQ(quiet.place.dec_rate, loud.place.dec_rate) << what;
            // radians per day; the Moon's rates come from a first-order difference over a
            // chord of 3e-6 radian, good to about 1e-5 of the rate
            double tol = code ? 5.0e-6 : 1.0e-7;
            EXPECT_VVD(quiet.place.ra_rate, dra, tol, what + " rate of R.A.");
            EXPECT_VVD(quiet.place.dec_rate, ddec, tol, what + " rate of Dec.");
            for (int i = 0; i < 3; i++)
                EXPECT_EQ(quiet.place.ecliptic[i], loud.place.ecliptic[i]) << what;
        }
    }
}

// The Moon's ecliptic place of date at TDT, geometric: IAU 1976 precession of
// the J2000 vector and the mean obliquity of date.
TEST_F(SunMoon, MoonGeometricEclipticOfDate)
{
    const std::regex line("Geometric lon (\\d+\\.\\d{5}), lat (-?\\d+\\.\\d{5}), rad "
                          "(\\d\\.\\d{7}e-0\\d)\n");
    for (double jd : dates) {
        double g[6], lon, lat;
        ASSERT_TRUE(ref_state(jd, ref_moon, ref_earth, g));
        ecliptic_of_date(g, jd, &lon, &lat);
        Step s = run_step(3, jd, 1);
        std::string what = "JD " + std::to_string(jd);
        EXPECT_VVD(ra_diff(s.place.ecliptic[0], lon), 0.0, 1.0e-9, what + " longitude");
        EXPECT_VVD(s.place.ecliptic[1], lat, 1.0e-9, what + " latitude");
        EXPECT_VVD(s.place.ecliptic[2], norm(g), 1.0e-12, what + " distance");
        std::smatch m;
        ASSERT_TRUE(std::regex_search(s.out, m, line)) << s.out;
        EXPECT_VVD(std::stod(m[1]), lon * RTD, 6.0e-6, what + " printed longitude");
        EXPECT_VVD(std::stod(m[2]), lat * RTD, 6.0e-6, what + " printed latitude");
        EXPECT_VVD(std::stod(m[3]), norm(g), 6.0e-11, what + " printed distance");
    }
}

TEST_F(SunMoon, MoonApparentPlaceAndRetardedDistance)
{
    for (double jd : dates) {
        orviktest::Place ref;
        ASSERT_TRUE(apparent_de_body(jd, ref_moon, &ref, Gravity::none));
        objnum = 3;
        TDT = UT = jd;
        kepler(TDT, &earth, rearth, eapolar);
        orvik::Place place;
        std::string out = capture_stdout([&] { domoon(&place); });
        EXPECT_EQ(out, "");
        std::string what = "JD " + std::to_string(jd);
        EXPECT_VVD(ra_diff(place.ra, ref.ra), 0.0, 0.001 * sec_time, what + " R.A.");
        EXPECT_VVD(place.dec, ref.dec, 0.01 * arcsec, what + " Dec.");
        EXPECT_VVD(place.distance, ref.retarded_dist, 1.0e-11, what + " distance, au");
    }
}

TEST_F(SunMoon, MoonPrintedPlaceDistanceParallaxSemidiameter)
{
    const std::regex light("^Light time = (\\d\\.\\d{5}) sec\n");
    const std::regex ecl("Apparent geocentric longitude (\\d+\\.\\d{7}) deg" + DMS +
                         "\n   Latitude (-?\\d+\\.\\d{7}) deg" + DMS +
                         "\nDistance (\\d+\\.\\d{8}) Earth-radii\n"
                         "Horizontal parallax" + DMS + "Semidiameter" + DMS + "\n");
    const std::regex app("    Apparent:  R\\.A\\." + HMS + "Declination" + DMS +
                         "\nRA = (\\d+\\.\\d{6}) deg, Dec = (-?\\d+\\.\\d{6}) deg, "
                         "pi = (\\d\\.\\d{7}) deg\n");
    for (double jd : dates) {
        orviktest::Place ref;
        ASSERT_TRUE(apparent_de_body(jd, ref_moon, &ref, Gravity::none));
        Step s = run_step(3, jd, 1);
        std::string what = "JD " + std::to_string(jd);
        ASSERT_EQ(s.fields.size(), 2u) << what << s.record;
        EXPECT_VVD(ra_diff(s.fields[0], ref.ra), 0.0, 0.001 * sec_time, what + " R.A. in eph.ans");
        EXPECT_VVD(s.fields[1], ref.dec, 0.01 * arcsec, what + " Dec. in eph.ans");

        std::smatch m;
        // The Moon's light time is that of its geocentric distance at the retarded time.
        ASSERT_TRUE(std::regex_search(s.out, m, light)) << s.out;
        EXPECT_VVD(std::stod(m[1]), 86400.0 * ref.retarded_dist / REF_C_AUD, 1.0e-5, what + " light time");

        ASSERT_TRUE(std::regex_search(s.out, m, ecl)) << s.out;
        EXPECT_VVD(ra_diff(std::stod(m[1]) * DTR, ref.lon), 0.0, 0.01 * arcsec, what + " longitude");
        EXPECT_VVD(ra_diff(dms_value(m, 2), ref.lon), 0.0, 0.01 * arcsec, what + " longitude, dms");
        EXPECT_VVD(std::stod(m[6]) * DTR, ref.lat, 0.01 * arcsec, what + " latitude");
        EXPECT_VVD(dms_value(m, 7), ref.lat, 0.01 * arcsec, what + " latitude, dms");
        EXPECT_VVD(std::stod(m[11]), ref.retarded_dist / earth_radius_au, 1.0e-6, what + " Earth radii");
        double par = std::asin(earth_radius_au / ref.retarded_dist);
        EXPECT_VVD(dms_value(m, 12), par, 0.01 * arcsec, what + " horizontal parallax");
        EXPECT_VVD(dms_value(m, 16), 0.272453 * par + 0.0799 * arcsec, 0.01 * arcsec,
                   what + " semidiameter");
        EXPECT_VVD(s.place.light_time, ref.retarded_dist / REF_C_AUD, 1.0e-5 / 86400.0,
                   what + " light time, days");
        EXPECT_VVD(s.place.horizontal_parallax, par, 0.01 * arcsec, what + " parallax value");
        EXPECT_VVD(s.place.semidiameter, 0.272453 * par + 0.0799 * arcsec, 0.01 * arcsec,
                   what + " semidiameter value");

        ASSERT_TRUE(std::regex_search(s.out, m, app)) << s.out;
        EXPECT_VVD(ra_diff(hms_value(m, 1), ref.ra), 0.0, 0.001 * sec_time, what + " printed R.A.");
        EXPECT_VVD(dms_value(m, 4), ref.dec, 0.01 * arcsec, what + " printed Dec.");
        EXPECT_VVD(std::stod(m[8]), ref.ra * RTD, 1.0e-6, what + " RA in degrees");
        EXPECT_VVD(std::stod(m[9]), ref.dec * RTD, 1.0e-6, what + " Dec in degrees");
        EXPECT_VVD(std::stod(m[10]), par * RTD, 1.0e-7, what + " parallax in degrees");

        // The unrounded place.
        const orvik::Place &p = s.place;
        EXPECT_VVD(p.light_time, ref.retarded_dist / REF_C_AUD, 1.0e-12, what + " light time");
        EXPECT_VVD(ra_diff(p.apparent_ecliptic[0], ref.lon), 0.0, 1.0e-3 * arcsec, what + " lon");
        EXPECT_VVD(p.apparent_ecliptic[1], ref.lat, 1.0e-3 * arcsec, what + " lat");
        EXPECT_VVD(p.distance, ref.retarded_dist, 1.0e-11, what + " distance");
        EXPECT_VVD(p.horizontal_parallax, par, 1.0e-4 * arcsec, what + " parallax");
        EXPECT_VVD(ra_diff(p.ra, ref.ra), 0.0, 1.0e-4 * sec_time, what + " unrounded R.A.");
        EXPECT_VVD(p.dec, ref.dec, 1.0e-3 * arcsec, what + " unrounded Dec.");
    }
}

// Elongation, illuminated fraction and the phase line against the apparent
// Sun and Moon of the reference. The phase is measured from the Moon's
// longitude minus the Sun's plus 180 degrees; the program takes the Sun's
// direction as the aberrated direction of the Earth from the Sun, which
// differs from the apparent Sun by twice the aberration (about 41"), hence
// the tolerances. The dates are away from the 45-degree turning points.
TEST_F(SunMoon, MoonElongationIlluminationPhase)
{
    static const char *const names[4] = {"Full Moon", "Third Quarter", "New Moon",
                                         "First Quarter"};
    const std::regex line("\nElongation from sun (\\d+\\.\\d\\d) deg,  Illuminated fraction "
                          "(\\d\\.\\d\\d)\nPhase (\\d+\\.\\d) days (past|before) ([A-Za-z ]+)\n");
    int checked = 0;
    for (double jd : dates) {
        orviktest::Place sun, moon;
        ASSERT_TRUE(apparent_de_body(jd, ref_sun, &sun, Gravity::none));
        ASSERT_TRUE(apparent_de_body(jd, ref_moon, &moon, Gravity::none));
        double us[3], um[3];
        eraS2c(sun.lon, sun.lat, us);
        eraS2c(moon.lon, moon.lat, um);
        double elong = std::acos(eraPdp(us, um));
        double sm[3];   // Sun to Moon
        for (int i = 0; i < 3; i++)
            sm[i] = moon.retarded_dist * um[i] - sun.dist * us[i];
        double cphase = eraPdp(um, sm) / norm(sm);   // cosine of the phase angle at the Moon
        double x = eraAnp(moon.lon - sun.lon - ERFA_DPI) * RTD;
        double within = std::fmod(x, 90.0);
        if (std::fabs(within - 45.0) < 0.05)
            continue;
        checked++;
        int n = static_cast<int>(x / 90.0);
        double days_per_degree = moon.retarded_dist / 0.031831200545;
        bool before = within > 45.0;
        double days = before ? (90.0 - within) * days_per_degree : within * days_per_degree;
        if (before)
            n = (n + 1) % 4;

        Step s = run_step(3, jd, 1);
        std::string what = "JD " + std::to_string(jd);
        std::smatch m;
        ASSERT_TRUE(std::regex_search(s.out, m, line)) << s.out;
        EXPECT_VVD(std::stod(m[1]), elong * RTD, 0.005 + 41.0 / 3600.0, what + " elongation");
        EXPECT_VVD(std::stod(m[2]), (1.0 + cphase) * 0.5, 0.0051, what + " illuminated fraction");
        EXPECT_VVD(std::stod(m[3]), days, 0.05 + 0.002, what + " phase days");
        EXPECT_VVD(s.place.elongation, elong, 42.0 * arcsec, what + " elongation value");
        EXPECT_VVD(s.place.illuminated, (1.0 + cphase) * 0.5, 42.0 * arcsec,
                   what + " illuminated fraction value");
        EXPECT_EQ(m[4].str(), before ? "before" : "past") << what;
        EXPECT_EQ(m[5].str(), names[n]) << what;
    }
    EXPECT_GT(checked, 10);
}

// The phase line: degrees past full Moon, reduced to the quarter, counted
// forward to the next principal phase above 45 degrees; the days scale with
// the distance.
TEST(MoonPhase, LineForDegreesPastFullMoon)
{
    const double dist = 0.0025695552;   // the Moon's mean distance, au
    const double d = dist / 0.031831200545;
    struct Case { double x; const char *form; double days; const char *name; };
    const Case cases[] = {
        {0.0, "past", 0.0, "Full Moon"},
        {45.0, "past", 45.0 * d, "Full Moon"},
        {45.5, "before", 44.5 * d, "Third Quarter"},
        {100.0, "past", 10.0 * d, "Third Quarter"},
        {180.0, "past", 0.0, "New Moon"},
        {200.0, "past", 20.0 * d, "New Moon"},
        {260.0, "before", 10.0 * d, "First Quarter"},
        {270.0, "past", 0.0, "First Quarter"},
        {350.0, "before", 10.0 * d, "Full Moon"},
        {360.0, "past", 0.0, "Full Moon"},
    };
    for (const Case &c : cases) {
        char expected[128];
        std::snprintf(expected, sizeof expected, "Phase %.1f days %s %s\n", c.days, c.form, c.name);
        std::string out = capture_stdout([&c, dist] { moonphase(c.x, dist); });
        EXPECT_EQ(out, expected) << "x = " << c.x;
    }
    EXPECT_NEAR(d, 0.0807, 0.0005);
    // Ten degrees at the mean distance, and at a perigee and an apogee distance.
    EXPECT_EQ(capture_stdout([dist] { moonphase(100.0, dist); }), "Phase 0.8 days past Third Quarter\n");
    EXPECT_EQ(capture_stdout([] { moonphase(100.0, 0.00240); }), "Phase 0.8 days past Third Quarter\n");
    EXPECT_EQ(capture_stdout([] { moonphase(30.0, 0.00240); }), "Phase 2.3 days past Full Moon\n");
    EXPECT_EQ(capture_stdout([] { moonphase(30.0, 0.00271); }), "Phase 2.6 days past Full Moon\n");
}

}  // namespace
