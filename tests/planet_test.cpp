// The planet and orbit reduction (doplanet) in process, against the
// independent apparent places of tests/support/apparent.h.
//
// The reduction's place holds the unrounded apparent place of date, with
// printing on or off. The horizon step itself is tested elsewhere.
#include <fcntl.h>
#include <unistd.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <sstream>
#include <string>
#include <vector>
#include <erfa.h>
#include "apparent.h"
#include "constants.h"
#include "time/timescales.h"
#include "reduce/reduce.h"
#include "dialogue/dialogue.h"
#include "orvik/body.h"
#include "orvik/place.h"
#include "testutil.h"

using namespace orvik;
using namespace orviktest;

namespace {

constexpr double SEC_PER_RAD = 43200.0 / M_PI;    // seconds of time per radian
constexpr double ASEC_PER_RAD = 648000.0 / M_PI;  // arc seconds per radian

// The reduction makes exactly two light-time passes; the reference iterates
// to convergence. Two passes leave a relative error of (dP/dt / c)^2 in the
// light time, dP/dt the rate of change of the Earth-body distance: below
// (0.06 au/day / c)^2 = 1.2e-7 for every planet. (One pass would be off by
// dP/dt / c, some 3e-4.) The error moves the place by less than 1e-11 rad.
constexpr double LIGHT_TIME_REL = 2e-7;

// The reference models the same effects, so the unrounded places agree far
// better than the 0.001 s and 0.01" the printed figures show: the residue is
// the reference's gravitational term in the aberration (about 1e-6") and
// rounding. These bounds still reveal a missing or doubled effect of 0.1 mas.
constexpr double PLACE_RA_S = 1e-5;     // seconds of time
constexpr double PLACE_DEC_AS = 1e-4;   // arc seconds

// Difference of two right ascensions, radians, in (-pi, pi].
double ra_diff(double a, double b)
{
    double d = std::fmod(a - b, 2.0 * M_PI);
    if (d > M_PI)
        d -= 2.0 * M_PI;
    if (d <= -M_PI)
        d += 2.0 * M_PI;
    return d;
}

// What one call of doplanet printed, recorded and found.
struct Step {
    std::string out;                // console text
    std::vector<double> record;     // eph.ans record fields after the sentinel
    std::string record_text;        // the raw record line
    orvik::Place place;
};

class PlanetReduction : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        std::snprintf(defile, sizeof defile, "%s", data_path("de200.bin").c_str());
        Clight = clight;
        Clightaud = Clight * 86400.0 / au;
        Rearthau = radearth / au;
        jdflag = 0;
    }

    // Evaluates the Earth at t (TDT = UT = t) and runs doplanet for object
    // code code with record el (and, printing, the dialogue's lines of its
    // place), capturing the console and an eph.ans record that starts with
    // the sentinel field 1.0.
    static Step run(double t, int code, orbit *el, int print)
    {
        Step s;
        JD = TDT = UT = t;
        std::FILE *eph = std::tmpfile();
        ephfile = eph;
        ephfield("%.7f", 1.0);

        objnum = static_cast<std::int16_t>(code);
        elobject = el;
        kepler(TDT, &earth, rearth, eapolar);   // opens the DE file on the first call

        std::fflush(stdout);
        char path[] = "/tmp/planet-out.XXXXXX";
        int fd = mkstemp(path);
        int saved = dup(1);
        dup2(fd, 1);

        doplanet(&s.place);
        if (print)
            print_place(s.place);

        std::fflush(stdout);
        dup2(saved, 1);
        close(saved);
        close(fd);
        s.out = read_file(path);
        unlink(path);

        ephend();
        ephfile = nullptr;
        std::fflush(eph);
        std::rewind(eph);
        char line[512] = "";
        if (std::fgets(line, sizeof line, eph) == nullptr)
            line[0] = '\0';
        std::fclose(eph);
        s.record_text = line;
        std::istringstream in(line);
        double x;
        in >> x;   // the sentinel
        while (in >> x)
            s.record.push_back(x);
        return s;
    }
};

orbit *planet_record(int code)
{
    switch (code) {
    case 1: return &mercury;
    case 2: return &venus;
    case 4: return &mars;
    case 5: return &jupiter;
    case 6: return &saturn;
    case 7: return &uranus;
    case 8: return &neptune;
    case 9: return &pluto;
    default: return nullptr;
    }
}

struct PlanetCase {
    int code;      // menu code, equal to the reference reader's body number
    double jd;     // TDT = UT
};

const PlanetCase planet_cases[] = {
    {1, 2437001.5},  {1, 2455000.5},  {1, 2472400.25},
    {2, 2444000.5},  {2, 2458000.75}, {2, 2472000.5},
    {4, 2452878.5},  {4, 2440000.5},  {4, 2466500.0},
    {5, 2451545.0},  {5, 2438500.5},  {5, 2465000.25},
    {9, 2447000.5},  {9, 2437300.5},  {9, 2473000.75},
    {6, 2449000.5},  {7, 2460000.5},  {8, 2443000.5},
};

// The silent pass finds the apparent place of date of the reference, the
// light-time-corrected distance, the light time, and the topocentric place
// for the UT of the step.
TEST_F(PlanetReduction, SilentPlaceMatchesReference)
{
    for (const PlanetCase &c : planet_cases) {
        orviktest::Place ref;
        ASSERT_TRUE(apparent_de_body(c.jd, c.code, &ref));
        Step s = run(c.jd, c.code, planet_record(c.code), 0);
        std::string what = "body " + std::to_string(c.code) + " JD " + std::to_string(c.jd);
        double dra = ra_diff(s.place.ra, ref.ra) * SEC_PER_RAD;
        double ddec = (s.place.dec - ref.dec) * ASEC_PER_RAD;
        EXPECT_VVD(dra, 0.0, PLACE_RA_S, what + " RA (s)");
        EXPECT_VVD(ddec, 0.0, PLACE_DEC_AS, what + " Dec (\")");
        EXPECT_VVD(s.place.distance, ref.dist, 1e-9 * ref.dist, what + " distance");
        EXPECT_EQ(s.place.topocentric.sidereal_time, sidereal_time(c.jd, tlong, nutation_iau1980(TDT), mean_obliquity(TDT)) * DTR / 240.0) << what;
        EXPECT_VVD(s.place.light_time, ref.tau, LIGHT_TIME_REL * ref.tau, what + " light time");
    }
}

// The printing pass computes the same place as the silent one, writes the
// light-path distance and the apparent right ascension and declination to
// the record (11 significant digits), and prints the apparent place.
TEST_F(PlanetReduction, PrintingPassRecordsThePlace)
{
    const std::regex apparent(R"x(    Apparent:  R\.A\. ([ \d]{2}\d)h (\d{2})m (\d{2})\.(\d{3})s  )x"
                              R"x(Dec\. ( -|  )([ \d]{2}\d)d (\d{2})' (\d{2}\.\d{2})"  )x");
    for (const PlanetCase &c : planet_cases) {
        std::string what = "body " + std::to_string(c.code) + " JD " + std::to_string(c.jd);
        Step silent = run(c.jd, c.code, planet_record(c.code), 0);
        Step loud = run(c.jd, c.code, planet_record(c.code), 1);
        const double loud_place[3] = {loud.place.ra, loud.place.dec, loud.place.distance};
        const double silent_place[3] = {silent.place.ra, silent.place.dec, silent.place.distance};
        for (int i = 0; i < 3; i++)
            EXPECT_EQ(loud_place[i], silent_place[i]) << what << " component " << i;

        ASSERT_EQ(loud.record.size(), 3u) << what << ": " << loud.record_text;
        orviktest::Place ref;
        ASSERT_TRUE(apparent_de_body(c.jd, c.code, &ref));
        EXPECT_VVD(loud.record[0], ref.tau * REF_C_AUD, LIGHT_TIME_REL * ref.tau * REF_C_AUD,
                   what + " light-path distance");
        for (int i = 0; i < 2; i++)
            EXPECT_VVD(loud.record[1 + i], loud_place[i],
                       5.01e-11 * std::pow(10.0, std::floor(std::log10(std::fabs(loud_place[i])))),
                       what + " record field " + std::to_string(2 + i));

        std::smatch m;
        ASSERT_TRUE(std::regex_search(loud.out, m, apparent)) << what << "\n" << loud.out;
        double ra_s = std::stoi(m[1]) * 3600.0 + std::stoi(m[2]) * 60.0 + std::stoi(m[3]) +
                      std::stoi(m[4]) / 1000.0;
        double ref_s = ref.ra * SEC_PER_RAD;
        double dra = std::fmod(ra_s - ref_s + 43200.0 + 86400.0, 86400.0) - 43200.0;
        double dec_as = std::stoi(m[6]) * 3600.0 + std::stoi(m[7]) * 60.0 + std::stod(m[8]);
        if (m[5] == " -")
            dec_as = -dec_as;
        EXPECT_VVD(dra, 0.0, 0.001, what + " printed RA (s)");
        EXPECT_VVD(dec_as - ref.dec * ASEC_PER_RAD, 0.0, 0.01, what + " printed Dec (\")");
    }
}

// With printing off nothing reaches the console or the record.
TEST_F(PlanetReduction, SilentPassPrintsAndWritesNothing)
{
    for (int code : {1, 5, 9}) {
        Step s = run(2451545.0, code, planet_record(code), 0);
        EXPECT_EQ(s.out, "") << code;
        EXPECT_EQ(s.record_text, "1.0000000\n") << code;
    }
}

// Elements that put a static body at the distance a (au) from the Sun,
// exactly on the line from the Sun through the Earth at t (J2000 ecliptic).
orbit collinear_orbit(double t, double a, double mag, double sdiam)
{
    double pv[6];
    EXPECT_TRUE(ref_state(t, 3, 11, pv));
    double r[3][3], ecl[3], lon, lat;
    eraIr(r);
    eraRx(eraObl80(2400000.5, 51544.5), r);
    eraRxp(r, pv, ecl);
    eraC2s(ecl, &lon, &lat);
    orbit o;
    std::memset(&o, 0, sizeof o);
    std::snprintf(o.obname, sizeof o.obname, "%s", "Aligned");
    o.epoch = t;
    o.i = lat * 180.0 / M_PI;   // the orbit passes through the Earth's direction
    o.W = lon * 180.0 / M_PI - 90.0;
    o.w = 0.0;
    o.a = a;
    o.dm = 1e-12;               // practically at rest
    o.ecc = 0.0;
    o.M = 90.0;                 // argument of latitude 90 degrees: at the top of the orbit
    o.equinox = 2451545.0;
    o.mag = mag;
    o.sdiam = sdiam;
    return o;
}

// The magnitude, phase and diameter line for a body in line with the Sun and
// the Earth: full phase (beyond the Earth, pq = 1) and new phase (between
// the Earth and the Sun, pq = -1). The magnitude parameter is chosen so that
// the exact formula, m = mag + 2.1715 ln(EO SO) - 1.085 ln f with
// f = (0.99 pq + 1.01) / 2, lands 0.0003 below or above a rounding boundary
// of the printed tenth: any departure from it shows in the printed figure.
TEST_F(PlanetReduction, MagnitudeAndPhaseAtFullAndNewPhase)
{
    const double t = 2451600.5;
    double pv[6];
    ASSERT_TRUE(ref_state(t, 3, 11, pv));
    const double R = std::sqrt(pv[0] * pv[0] + pv[1] * pv[1] + pv[2] * pv[2]);
    struct Case {
        double a;           // Sun-body distance, au
        double f;           // phase factor for pq = +1 or -1
        double target;      // magnitude the formula must give
        const char *shown;  // printed magnitude
        const char *phase;  // printed phase
    };
    const Case cases[] = {
        {2.0 * R, 1.0, 1.2497, "1.2", "1.000"},
        {2.0 * R, 1.0, 1.2503, "1.3", "1.000"},
        {0.5 * R, 0.01, 6.1497, "6.1", "0.000"},
        {0.5 * R, 0.01, 6.1503, "6.2", "0.000"},
        {0.5 * R, 0.01, -2.3503, "-2.4", "0.000"},
    };
    for (const Case &c : cases) {
        const double EOd = std::fabs(c.a - R), SOd = c.a;
        const double mag = c.target - 2.1715 * std::log(EOd * SOd) + 1.085 * std::log(c.f);
        const double sdiam = 5.0;
        forbit = collinear_orbit(t, c.a, mag, sdiam);
        Step s = run(t, 99, &forbit, 1);
        char expect[160];
        std::snprintf(expect, sizeof expect, "approx. visual magnitude %s, phase %s\n", c.shown,
                      c.phase);
        EXPECT_NE(s.out.find(expect), std::string::npos) << expect << "in\n" << s.out;
        std::snprintf(expect, sizeof expect,
                      "true geocentric distance %.7f au    equatorial diameter %.2f\"\n", EOd,
                      2.0 * sdiam / EOd);
        EXPECT_NE(s.out.find(expect), std::string::npos) << expect << "in\n" << s.out;
    }
}

// An orbit from the catalogue (99) and the test orbit (10) are computed
// from elements and reduced with the Earth taken heliocentrically: the
// place agrees with the heliocentric reference.
TEST_F(PlanetReduction, ElementOrbitsUseTheHeliocentricEarth)
{
    const Elements mars_like = {2446800.5, 1.8498,   49.457,   286.343,  1.52371,
                                0.524023,  0.093472, 53.1893,  2446800.5};
    for (int code : {10, 99}) {
        for (double t : {2446800.5, 2451545.0, 2460310.25}) {
            std::string what = "code " + std::to_string(code) + " JD " + std::to_string(t);
            orbit *el = &test;
            if (code == 99) {
                forbit = test;
                el = &forbit;
            }
            Step s = run(t, code, el, 0);
            orviktest::Place ref;
            ASSERT_TRUE(apparent_elements(t, mars_like, &ref));
            EXPECT_VVD(ra_diff(s.place.ra, ref.ra) * SEC_PER_RAD, 0.0, PLACE_RA_S, what + " RA");
            EXPECT_VVD((s.place.dec - ref.dec) * ASEC_PER_RAD, 0.0, PLACE_DEC_AS, what + " Dec");
            EXPECT_VVD(s.place.light_time, ref.tau, LIGHT_TIME_REL * ref.tau, what + " light time");
            EXPECT_VVD(s.place.distance, ref.dist, 1e-8, what + " distance");
        }
    }
}

}  // namespace
