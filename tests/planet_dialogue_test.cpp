// Planet and test-orbit tabulations through the orvik executable: the
// console lines of a step, in order and with their texts, their figures
// against the independent reference of tests/support/apparent.h, and the
// eph.ans records.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>
#include <erfa.h>
#include "apparent.h"
#include "testutil.h"

using namespace orviktest;

namespace {

constexpr double SEC_PER_RAD = 43200.0 / M_PI;    // seconds of time per radian
constexpr double ASEC_PER_RAD = 648000.0 / M_PI;  // arc seconds per radian

// Pieces of the printed lines.
const std::string HMS = R"x(([ \d]{2}\d)h (\d{2})m (\d{2})\.(\d{3})s  )x";
const std::string DMS = R"x(( -|  )([ \d]{2}\d)d (\d{2})' (\d{2}\.\d{2})"  )x";
const std::string COR = R"x( dRA (-?\d+\.\d{3})s dDec (-?\d+\.\d{2})")x";

// The lines of one planet step, from the heliocentric coordinates to the
// topocentric place, each a whole line.
struct LineForm {
    const char *name;
    std::string re;
};
const LineForm step_lines[] = {
    {"ecliptic", "ecliptic long" + DMS + " lat" + DMS + R"x( rad (\d\.\d{9}E[+-]\d{2}))x"},
    {"light time", R"x(light time (\d+\.\d{4})m,  aberration)x" + COR},
    {"distance", R"x(true geocentric distance (\d+\.\d{7}) au    equatorial diameter (\d+\.\d{2})")x"},
    {"magnitude", R"x(approx\. visual magnitude (-?\d+\.\d), phase (\d\.\d{3}))x"},
    {"J2000", R"x(Astrometric J2000\.0:  R\.A\. )x" + HMS + R"x(Dec\. )x" + DMS},
    {"B1950", R"x(Astrometric B1950\.0:  R\.A\. )x" + HMS + R"x(Dec\. )x" + DMS},
    {"deflection", R"x(elongation from sun (\d+\.\d{2}) degrees, light defl\.)x" + COR},
    {"aberration", "annual aberration" + COR},
    {"nutation", "nutation" + COR},
    {"apparent", R"x(([A-Z][A-Za-z]{2} [A-Z][a-z]+(?: [A-Z][a-z]+)?)\.    Apparent:  R\.A\. )x" + HMS +
                     R"x(Dec\. )x" + DMS},
    {"sidereal time", "Local apparent sidereal time " + HMS},
    {"diurnal aberration", "diurnal aberration" + COR},
    {"diurnal parallax", "diurnal parallax" + COR},
    {"refraction", R"x(atmospheric refraction (-?\d+\.\d{3}) deg )x" + COR},
    {"altitude", R"x(Topocentric:  Altitude (-?\d+\.\d{3}) deg, Azimuth (\d+\.\d{3}) deg)x"},
    {"topocentric", R"x(Topocentric: R\.A\.)x" + HMS + R"x( Dec\.)x" + DMS},
};
constexpr int NLINES = sizeof step_lines / sizeof step_lines[0];

// The text of each tabulation step: from its "JD " heading to the next.
std::vector<std::string> step_blocks(const std::string &out)
{
    std::vector<std::string> blocks;
    std::size_t pos = out.find("\nJD ");
    while (pos != std::string::npos) {
        std::size_t next = out.find("\nJD ", pos + 1);
        blocks.push_back(out.substr(pos + 1, next == std::string::npos ? std::string::npos
                                                                        : next - pos - 1));
        pos = next;
    }
    return blocks;
}

double hms_seconds(const std::smatch &m, int k)
{
    return std::stoi(m[k]) * 3600.0 + std::stoi(m[k + 1]) * 60.0 + std::stoi(m[k + 2]) +
           std::stoi(m[k + 3]) / 1000.0;
}

double dms_arcsec(const std::smatch &m, int k)
{
    double s = std::stoi(m[k + 1]) * 3600.0 + std::stoi(m[k + 2]) * 60.0 + std::stod(m[k + 3]);
    return m[k] == " -" ? -s : s;
}

// Right ascension difference in seconds of time, within +-12 h.
double ra_diff_s(double a_s, double b_s)
{
    return std::fmod(a_s - b_s + 43200.0 + 86400.0, 86400.0) - 43200.0;
}

// The matched lines of one step, by the index of step_lines.
struct ParsedStep {
    std::smatch m[NLINES];
    std::vector<std::string> keep;   // the lines the matches refer to
};

// Checks that block holds the step lines, each exactly once and in order,
// right after the date line(s) (and, on the first step, the DE file's
// opening report), followed by the transit line, and parses
// them into p.
void parse_step(const std::string &block, ParsedStep *p)
{
    p->keep = split_lines(block);
    const std::vector<std::string> &lines = p->keep;
    std::size_t first = 0;
    while (first < lines.size() && lines[first].rfind("ecliptic long", 0) != 0)
        first++;
    ASSERT_LT(first, lines.size()) << block;
    std::size_t before = 0;   // lines other than the DE file's opening report
    for (std::size_t k = 0; k < first; k++)
        if (lines[k].rfind("Opened ", 0) != 0 && lines[k].rfind("First date in file", 0) != 0)
            before++;
    ASSERT_LE(before, 2u) << "only the heading and the date lines come first\n" << block;
    ASSERT_GE(lines.size(), first + NLINES + 1) << block;
    for (int k = 0; k < NLINES; k++) {
        const std::string &l = lines[first + k];
        EXPECT_TRUE(std::regex_match(l, p->m[k], std::regex(step_lines[k].re)))
            << step_lines[k].name << " line expected, got\n" << l << "\nin\n" << block;
    }
    EXPECT_EQ(lines[first + NLINES].rfind("local meridian transit ", 0), 0u) << block;
    EXPECT_EQ(block.find("ecliptic long", block.find("ecliptic long") + 1), std::string::npos)
        << "one reduction printed per step\n" << block;
}

// One dialogue cycle that tabulates object code from the TDT Julian date jd
// (jdflag 0, so UT = TDT), for n steps of interval days.
std::string cycle(double jd, int code, int n = 1, double interval = 1.0)
{
    int y, mo, d;
    double fd;
    eraJd2cal(jd, 0.0, &y, &mo, &d, &fd);
    double secs = std::round(fd * 86400.0 * 1000.0) / 1000.0;
    int h = static_cast<int>(secs / 3600.0);
    int mi = static_cast<int>((secs - h * 3600.0) / 60.0);
    double s = secs - h * 3600.0 - mi * 60.0;
    char buf[200];
    std::snprintf(buf, sizeof buf, "%d\n%d\n%d\n%d\n%d\n%.3f\n%.6f\n%d\n%d\n", y, mo, d, h, mi, s,
                  interval, n, code);
    return buf;
}

const std::string quit = "\n\n\n\n\n\n\n\n-1\n";

std::vector<std::vector<double>> records(const std::string &ephans)
{
    std::vector<std::vector<double>> recs;
    for (const std::string &l : split_lines(ephans)) {
        std::istringstream in(l);
        std::vector<double> f;
        double x;
        while (in >> x)
            f.push_back(x);
        recs.push_back(f);
    }
    return recs;
}

struct Built {
    const char *name;
    double mag, sdiam;   // the built-in magnitude parameter and semidiameter at 1 au
};
const Built builtin[10] = {{"", 0, 0},         {"Mercury", -0.42, 3.36}, {"Venus", -4.4, 8.34},
                           {"", 0, 0},         {"Mars", -1.52, 4.68},    {"Jupiter", -9.4, 98.44},
                           {"Saturn", -8.88, 82.73}, {"Uranus", -7.19, 35.02},
                           {"Neptune", -6.87, 33.5}, {"Pluto", -1.0, 2.07}};

// Compares the figures of a parsed step with the reference place ref at t.
void check_figures(const ParsedStep &p, const Place &ref, double t, double mag, double sdiam,
                   const std::string &what)
{
    // Heliocentric ecliptic coordinates of date, geometric, at t.
    double lon, lat;
    ecliptic_of_date(ref.helio, t, &lon, &lat);
    EXPECT_VVD(dms_arcsec(p.m[0], 1), lon * ASEC_PER_RAD, 0.011, what + " ecliptic longitude");
    EXPECT_VVD(dms_arcsec(p.m[0], 5), lat * ASEC_PER_RAD, 0.011, what + " ecliptic latitude");
    double rad = std::sqrt(ref.helio[0] * ref.helio[0] + ref.helio[1] * ref.helio[1] +
                           ref.helio[2] * ref.helio[2]);
    EXPECT_VVD(std::stod(p.m[0][9]), rad, 1e-9 * rad, what + " radius");

    EXPECT_VVD(std::stod(p.m[1][1]), ref.tau * 1440.0, 0.00006, what + " light time");
    EXPECT_VVD(std::stod(p.m[2][1]), ref.geometric_dist, 6e-8, what + " geometric distance");
    EXPECT_VVD(std::stod(p.m[2][2]), 2.0 * sdiam / ref.dist, 0.0051, what + " diameter");
    double f = (0.99 * ref.phase_cos + 1.01) * 0.5;
    double m = mag + 2.1715 * std::log(ref.dist * ref.sun_body_dist) - 1.085 * std::log(f);
    EXPECT_VVD(std::stod(p.m[3][1]), m, 0.0501, what + " magnitude");
    EXPECT_VVD(std::stod(p.m[3][2]), (1.0 + ref.phase_cos) * 0.5, 0.00051, what + " phase");

    double ra, dec, b1950[3];
    ra_dec(ref.astrometric, &ra, &dec);
    EXPECT_VVD(ra_diff_s(hms_seconds(p.m[4], 1), ra * SEC_PER_RAD), 0.0, 0.001, what + " J2000 RA");
    EXPECT_VVD(dms_arcsec(p.m[4], 5), dec * ASEC_PER_RAD, 0.01, what + " J2000 Dec");
    precess_from_j2000(ref.astrometric, REF_B1950, b1950);
    ra_dec(b1950, &ra, &dec);
    EXPECT_VVD(ra_diff_s(hms_seconds(p.m[5], 1), ra * SEC_PER_RAD), 0.0, 0.001, what + " B1950 RA");
    EXPECT_VVD(dms_arcsec(p.m[5], 5), dec * ASEC_PER_RAD, 0.01, what + " B1950 Dec");

    EXPECT_VVD(std::stod(p.m[6][1]), ref.elongation * 180.0 / M_PI, 0.0051, what + " elongation");

    EXPECT_VVD(ra_diff_s(hms_seconds(p.m[9], 2), ref.ra * SEC_PER_RAD), 0.0, 0.001,
               what + " apparent RA");
    EXPECT_VVD(dms_arcsec(p.m[9], 6), ref.dec * ASEC_PER_RAD, 0.01, what + " apparent Dec");
}

// A record holds the Julian day, the light-path distance and the apparent
// right ascension and declination (radians) of the reference.
void check_record(const std::vector<double> &rec, const ParsedStep &p, const Place &ref, double t,
                  const std::string &what)
{
    ASSERT_EQ(rec.size(), 4u) << what;
    EXPECT_VVD(rec[0], t, 1e-7, what + " record JD");
    // Two light-time passes against a converged light time: see planet_test.
    EXPECT_VVD(rec[1], ref.tau * REF_C_AUD, 2e-7 * ref.tau * REF_C_AUD, what + " record distance");
    EXPECT_VVD(ra_diff_s(rec[2] * SEC_PER_RAD, ref.ra * SEC_PER_RAD), 0.0, 0.001,
               what + " record RA");
    EXPECT_VVD(rec[3] * ASEC_PER_RAD, ref.dec * ASEC_PER_RAD, 0.01, what + " record Dec");
    // The printed place is the recorded one, rounded.
    EXPECT_VVD(ra_diff_s(hms_seconds(p.m[9], 2), rec[2] * SEC_PER_RAD), 0.0, 0.0005 + 1e-6,
               what + " printed against recorded RA");
    EXPECT_VVD(dms_arcsec(p.m[9], 6), rec[3] * ASEC_PER_RAD, 0.005 + 1e-6,
               what + " printed against recorded Dec");
}

struct PlanetCase {
    int code;
    double jd;   // TDT = UT
};

// Every planet step prints the full reduction, in order, with figures that
// agree with the reference, and appends its four-field record.
TEST(PlanetDialogue, StepsAgreeWithReference)
{
    const PlanetCase cases[] = {
        {1, 2437001.5}, {1, 2455000.5},  {2, 2444000.5}, {2, 2458000.75}, {4, 2452878.5},
        {4, 2466500.0}, {5, 2451545.0},  {5, 2438500.5}, {9, 2447000.5},  {9, 2473000.75},
        {6, 2449000.5}, {7, 2460000.5},  {8, 2443000.5},
    };
    std::string input;
    for (const PlanetCase &c : cases)
        input += cycle(c.jd, c.code);
    RunResult r = run_with_ini(make_ini(-71.13, 42.17, 0.0, 20.0, 1013.0, 0, 0.0), input + quit);
    ASSERT_EQ(r.status, 0) << r.out;
    std::vector<std::string> blocks = step_blocks(r.out);
    std::vector<std::vector<double>> recs = records(r.ephans);
    const std::size_t n = sizeof cases / sizeof cases[0];
    ASSERT_EQ(blocks.size(), n) << r.out;
    ASSERT_EQ(recs.size(), n) << r.ephans;
    for (std::size_t k = 0; k < n; k++) {
        const PlanetCase &c = cases[k];
        std::string what = std::string(builtin[c.code].name) + " JD " + std::to_string(c.jd);
        char heading[64];
        std::snprintf(heading, sizeof heading, "\n                  %-15s\n", builtin[c.code].name);
        std::size_t at = r.out.find(blocks[k]);
        EXPECT_NE(r.out.rfind(heading, at), std::string::npos) << what;
        ParsedStep p;
        parse_step(blocks[k], &p);
        if (::testing::Test::HasFatalFailure() || ::testing::Test::HasNonfatalFailure())
            return;
        Place ref;
        ASSERT_TRUE(apparent_de_body(c.jd, c.code, &ref));
        check_figures(p, ref, c.jd, builtin[c.code].mag, builtin[c.code].sdiam, what);
        check_record(recs[k], p, ref, c.jd, what);
    }
    // Mars at its opposition of 2003 August stood in Aquarius.
    ParsedStep mars;
    parse_step(blocks[4], &mars);
    EXPECT_EQ(mars.m[9][1].str(), "Aqr Aquarii");
}

// Checks the n steps of a dialogue run that tabulated an orbit with the
// given elements from start at the interval (days): the printed figures and
// the eph.ans records against the independent reference.
void check_orbit_steps(const RunResult &r, const Elements &el, double start, int n,
                       double interval, double mag, double sdiam, const std::string &name)
{
    std::vector<std::string> blocks = step_blocks(r.out);
    std::vector<std::vector<double>> recs = records(r.ephans);
    ASSERT_EQ(blocks.size(), static_cast<std::size_t>(n)) << r.out;
    ASSERT_EQ(recs.size(), static_cast<std::size_t>(n)) << r.ephans;
    for (int k = 0; k < n; k++) {
        double t = start + k * interval;
        std::string what = name + " JD " + std::to_string(t);
        ParsedStep p;
        parse_step(blocks[k], &p);
        if (::testing::Test::HasFatalFailure() || ::testing::Test::HasNonfatalFailure())
            return;
        Place ref;
        ASSERT_TRUE(apparent_elements(t, el, &ref));
        check_figures(p, ref, t, mag, sdiam, what);
        check_record(recs[k], p, ref, t, what);
    }
}

// The test orbit (code 10) tabulates step by step from its elements, with
// the Earth taken heliocentrically in the light-time equation.
TEST(PlanetDialogue, TestOrbitTabulates)
{
    const Elements test_orbit = {2446800.5, 1.8498,   49.457,  286.343,  1.52371,
                                 0.524023,  0.093472, 53.1893, 2446800.5};
    const double start = 2446796.5;   // 1987 January 1, 0h
    const int n = 3;
    const double interval = 10.0;
    RunResult r = run_with_ini(make_ini(-71.13, 42.17, 0.0, 20.0, 1013.0, 0, 0.0),
                               cycle(start, 10, n, interval) + quit);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("\n                  Test orbit     \n"), std::string::npos) << r.out;
    check_orbit_steps(r, test_orbit, start, n, interval, -1.52, 4.68, "test orbit");
}

// The two lines of entry n of the bundled orbit catalogue, read here: the
// elements in catalogue order, and the magnitude and semidiameter.
struct CatalogueEntry {
    Elements el;
    double mag, sdiam;
};
CatalogueEntry bundled_orbit(int n)
{
    std::ifstream in(data_path("orbit.cat"));
    std::string l1, l2;
    for (int k = 0; k < n; k++) {
        std::getline(in, l1);
        std::getline(in, l2);
    }
    CatalogueEntry c{};
    std::istringstream a(l1), b(l2);
    a >> c.el.epoch >> c.el.i >> c.el.W >> c.el.w >> c.el.a >> c.el.dm;
    b >> c.el.ecc >> c.el.M >> c.el.equinox >> c.mag >> c.sdiam;
    return c;
}

// A minor planet of the bundled catalogue without a daily motion, carried
// years from the epoch of its elements: the figures agree with an
// independent Kepler solution at the Gaussian constant to the printed
// precision.
TEST(PlanetDialogue, CatalogueOrbitOverYears)
{
    const CatalogueEntry ceres = bundled_orbit(1);
    ASSERT_EQ(ceres.el.dm, 0.0);
    const double start = 2461396.5;   // 2026 December 22, 0h
    const int n = 3;
    const double interval = 1461.0;
    RunResult r = run_with_ini(make_ini(-71.13, 42.17, 0.0, 20.0, 1013.0, 0, 0.0),
                               cycle(start, 99, n, interval) + data_path("orbit.cat") + "\n1\n" +
                                   quit);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("\n                  Ceres\n"), std::string::npos) << r.out;
    check_orbit_steps(r, ceres.el, start, n, interval, ceres.mag, ceres.sdiam, "Ceres");
}

// Halley's comet of the bundled catalogue passed closest to the Earth on
// 1986 April 10.9 at 0.417 au.
TEST(PlanetDialogue, HalleyClosestApproachOf1986)
{
    const double start = 2446530.5;   // 1986 April 10, 0h
    const int n = 21;
    RunResult r = run_with_ini(make_ini(-71.13, 42.17, 0.0, 20.0, 1013.0, 0, 0.0),
                               cycle(start, 99, n, 0.1) + data_path("orbit.cat") + "\n31\n" +
                                   quit);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("\n                  Halley\n"), std::string::npos) << r.out;
    const std::regex distance(R"x(true geocentric distance (\d+\.\d{7}) au)x");
    std::vector<double> d;
    for (std::sregex_iterator it(r.out.begin(), r.out.end(), distance), end; it != end; ++it)
        d.push_back(std::stod((*it)[1].str()));
    ASSERT_EQ(d.size(), static_cast<std::size_t>(n)) << r.out;
    std::size_t nearest = 0;
    for (std::size_t k = 1; k < d.size(); k++)
        if (d[k] < d[nearest])
            nearest = k;
    EXPECT_NEAR(start + 0.1 * nearest, 2446530.5 + 0.9, 0.15) << "date of closest approach";
    EXPECT_NEAR(d[nearest], 0.417, 0.0015) << "closest distance";
}

// An orbit entry named Earth is read into the Earth's record, but the
// Earth's position comes from the ephemeris file: the Sun and a catalogue
// orbit come out the same before and after an Earth entry far from the
// real orbit.
TEST(PlanetDialogue, EarthEntryChangesNoFigure)
{
    std::string dir = make_tempdir();
    const std::string cat = dir + "/earth.cat";
    std::ifstream bundled(data_path("orbit.cat"));
    std::string l1, l2;
    std::getline(bundled, l1);
    std::getline(bundled, l2);
    write_file(cat, l1 + "\n" + l2 + "\n" + "2451545.0 0.0 0.0 102.9 3.0 0.0\n" +
                        "0.5 10.0 2451545.0 -3.87 0.0 Earth\n");
    const double jd = 2455000.5;
    const std::string input = cycle(jd, 0) + cycle(jd, 99) + cat + "\n1\n" + cycle(jd, 99) +
                              cat + "\n2\n0\n" + cycle(jd, 99) + cat + "\n1\n" + quit;
    RunResult r = run_with_ini(make_ini(-71.13, 42.17, 0.0, 20.0, 1013.0, 0, 0.0), input);
    remove_tree(dir);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Earth\n\nRead in earth orbit\n"), std::string::npos) << r.out;
    std::vector<std::string> blocks = step_blocks(r.out);
    ASSERT_EQ(blocks.size(), 4u) << r.out;
    // The lines of a step up to the next date prompt, without the ephemeris
    // file's opening report.
    auto figures = [](const std::string &block) {
        std::string kept;
        for (const std::string &l : split_lines(block.substr(0, block.find("Enter starting date"))))
            if (l.rfind("Opened ", 0) != 0 && l.rfind("First date in file", 0) != 0)
                kept += l + "\n";
        return kept;
    };
    EXPECT_NE(figures(blocks[0]).find("Apparent longitude"), std::string::npos) << "a Sun step";
    EXPECT_NE(figures(blocks[1]).find("Apparent:"), std::string::npos) << "a Ceres step";
    EXPECT_EQ(figures(blocks[2]), figures(blocks[0])) << "the Sun";
    EXPECT_EQ(figures(blocks[3]), figures(blocks[1])) << "Ceres";
    std::vector<std::string> recs = split_lines(r.ephans);
    ASSERT_EQ(recs.size(), 4u) << r.ephans;
    EXPECT_EQ(recs[2], recs[0]);
    EXPECT_EQ(recs[3], recs[1]);
}

}  // namespace
