// The transit, rise and set estimate (estimate_riseset) against spherical
// trigonometry done with ERFA and root finding in the test, and the iterated
// search (search_riseset, with the dialogue's lines of it) on synthetic
// objects whose places are known in closed form.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>
#include <erfa.h>
#include <erfam.h>
#include "constants.h"
#include "dialogue/dialogue.h"
#include "orvik/body.h"
#include "orvik/events.h"
#include "orvik/place.h"
#include "orvik/riseset.h"
#include "riseset_ref.h"
#include "testutil.h"

using namespace orviktest;

namespace {

constexpr double TWOPI = 2.0 * ERFA_DPI;
constexpr double NSTAR = 1.00273790934;          // hour-angle rate of a fixed star, rev/UT day
constexpr double ARCMIN = ERFA_DD2R / 60.0;      // radians per arc minute

// Altitude (radians) of hour angle ha, declination dec at latitude phi.
double altitude(double ha, double dec, double phi)
{
    double az, el;
    eraHd2ae(ha, dec, phi, &az, &el);
    return el;
}

// Julian date of 0h UT of the civil day containing the UT Julian date j.
double zero_hour(double j)
{
    int iy, im, id;
    double fd;
    eraJd2cal(j, 0.0, &iy, &im, &id, &fd);
    return j - fd;
}

// A body moving uniformly in hour angle and declination from the instant J:
// ha(t) = lha + w (t - J), dec(t) = dec + ddec (t - J).
struct Track {
    double J, lha, w, dec, ddec, phi, h0;
    double ha(double t) const { return lha + w * (t - J); }
    double de(double t) const { return dec + ddec * (t - J); }
    double alt(double t) const { return altitude(ha(t), de(t), phi) - h0; }
    // Transit nearest J (the hour angle passing 0 going up).
    double transit() const
    {
        double half = ERFA_DPI / w;
        std::vector<double> r =
            crossings([this](double t) { return std::sin(ha(t)); }, J - half, J + half,
                      0.01, true);
        double best = NAN;
        for (double t : r)
            if (std::cos(ha(t)) > 0.0 && !(std::fabs(t - J) >= std::fabs(best - J)))
                best = t;
        return best;
    }
    double rise(double tr) const
    {
        std::vector<double> r =
            crossings([this](double t) { return alt(t); }, tr - ERFA_DPI / w, tr, 1e-3, true);
        return r.empty() ? NAN : r.back();
    }
    double set(double tr) const
    {
        std::vector<double> r =
            crossings([this](double t) { return alt(t); }, tr, tr + ERFA_DPI / w, 1e-3, false);
        return r.empty() ? NAN : r.front();
    }
};

// Day angle (radians from 0h UT of J's date) of the UT Julian date t.
double day_angle(double J, double t)
{
    return TWOPI * (t - zero_hour(J));
}

using orvik::BodyKind;
using orvik::EventStatus;
using orvik::RiseSetEstimate;
constexpr BodyKind SUN = BodyKind::sun, MOON = BodyKind::moon, PLANET = BodyKind::planet,
                   STAR = BodyKind::star;

// The body's own threshold with refraction, from its kind and, for the
// Moon, its distance (au).
orvik::Threshold OWN = orvik::own_threshold(true);
double sin_h0(BodyKind kind, double moon_dist = 0.0)
{
    orvik::Place body{};
    body.kind = kind;
    body.true_distance = moon_dist;
    return orvik::threshold_sine(OWN, body);
}

// The estimate at the UT J for hour angle lha and declination dec (radians)
// at latitude glat (degrees), with rates radot, decdot (radians/day).
RiseSetEstimate estimate(double J, double lha, double dec, double glat, BodyKind kind,
                         double moon_dist = 0.0, double radot = 0.0, double decdot = 0.0)
{
    return orvik::estimate_riseset(J, lha, dec, radot, decdot, glat * ERFA_DD2R,
                                   sin_h0(kind, moon_dist));
}

struct EstimateCase {
    double glat, J, lha, dec;
    BodyKind kind;
    double moon_dist;   // au, for the Moon
    double h0;          // threshold altitude, radians
    double tol;         // radians of the day angle
};

// Moon's threshold from its geocentric distance (au): 0.7275 of the
// horizontal parallax less 34' of refraction (Meeus, Astronomical Algorithms).
double moon_h0(double dist_au)
{
    double px = std::asin(6378.14 / (dist_au * 149597870.66));
    return 0.7275 * px - 34.0 * ARCMIN;
}

TEST(TransitEstimate, FixedObjectMatchesSphericalTrigonometry)
{
    const EstimateCase cases[] = {
        {42.17, 2451545.3, 1.0, 0.3, STAR, 0.0, -34 * ARCMIN, 1e-8},
        {42.17, 2451545.7, -2.5, -0.2, STAR, 0.0, -34 * ARCMIN, 1e-8},
        {-33.9, 2451000.1, 4.0, 0.5, PLANET, 0.0, -34 * ARCMIN, 1e-8},
        {60.0, 2451545.05, 7.5, -0.4, STAR, 0.0, -34 * ARCMIN, 1e-8},
        {0.0, 2448000.9, -0.1, 0.05, PLANET, 0.0, -34 * ARCMIN, 1e-8},
        {42.17, 2451545.3, 1.0, 0.3, SUN, 0.0, -50 * ARCMIN, 1e-8},
        {65.0, 2451720.5, -1.9, 0.4, SUN, 0.0, -50 * ARCMIN, 1e-8},
        {42.17, 2451545.3, 1.0, 0.1, MOON, 0.00243, moon_h0(0.00243), 2e-5},
        {42.17, 2451545.3, 1.0, 0.1, MOON, 0.00257, moon_h0(0.00257), 2e-5},
        {-20.0, 2451545.3, -2.0, -0.4, MOON, 0.00271, moon_h0(0.00271), 2e-5},
    };
    for (const EstimateCase &c : cases) {
        RiseSetEstimate e = estimate(c.J, c.lha, c.dec, c.glat, c.kind, c.moon_dist);
        Track tr{c.J, c.lha, TWOPI * NSTAR, c.dec, 0.0, c.glat * ERFA_DD2R, c.h0};
        double t = tr.transit();
        std::string what = "glat " + std::to_string(c.glat) + " kind " +
                           std::to_string(static_cast<int>(c.kind));
        EXPECT_TRUE(e.crosses) << what;
        EXPECT_VVD(e.threshold, c.h0, c.tol, what + " threshold");
        EXPECT_VVD(e.altitude, altitude(c.lha, c.dec, c.glat * ERFA_DD2R), 1e-12,
                   what + " altitude");
        EXPECT_VVD(e.transit, day_angle(c.J, t), 1e-8, what + " transit");
        EXPECT_VVD(e.rise, day_angle(c.J, tr.rise(t)), c.tol, what + " rise");
        EXPECT_VVD(e.set, day_angle(c.J, tr.set(t)), c.tol, what + " set");
    }
}

TEST(TransitEstimate, MoonThresholdAtMeanDistance)
{
    // Mean distance 384400 km: horizontal parallax about 0.95 deg, and the
    // centre rises at about +0.125 deg. At the equator, for an object on the
    // equator, the semi-diurnal arc shrinks from 90 deg by exactly h0.
    double J = 2451545.25;
    RiseSetEstimate e = estimate(J, 0.0, 0.0, 0.0, MOON, 384400.0 / 149597870.66);
    double H0 = (e.set - e.rise) / 2.0 * NSTAR;
    EXPECT_VVD((ERFA_DPI / 2.0 - H0) * ERFA_DR2D, 0.125, 0.001, "Moon h0, degrees");
}

TEST(TransitEstimate, CircumpolarAndNeverRising)
{
    struct Case {
        double glat, dec;
        BodyKind kind;
        bool above;   // stays above the threshold all day
    };
    const Case cases[] = {
        {60.0, 40.0 * ERFA_DD2R, STAR, true},    {60.0, -40.0 * ERFA_DD2R, STAR, false},
        {-70.0, -30.0 * ERFA_DD2R, PLANET, true}, {89.5, 1.0 * ERFA_DD2R, SUN, true},
        {89.5, -2.0 * ERFA_DD2R, SUN, false},    {42.17, ERFA_DPI / 2.0, STAR, true},
        {-89.0, 2.0 * ERFA_DD2R, SUN, false},    {90.0, 0.2, PLANET, true},
    };
    for (const Case &c : cases) {
        double J = 2451545.2, lha = 0.7;
        RiseSetEstimate e = estimate(J, lha, c.dec, c.glat, c.kind);
        double phi = c.glat * ERFA_DD2R;
        double h0 = (c.kind == SUN ? -50.0 : -34.0) * ARCMIN;
        // Independent check of the case: the extreme altitudes of the day.
        double lowest = altitude(ERFA_DPI, c.dec, phi), highest = altitude(0.0, c.dec, phi);
        std::string what = "glat " + std::to_string(c.glat) + " dec " + std::to_string(c.dec);
        if (c.above)
            ASSERT_GT(lowest, h0) << what;
        else
            ASSERT_LT(highest, h0) << what;
        EXPECT_FALSE(e.crosses) << what;
        EXPECT_EQ(e.circumpolar, c.above) << what;
        EXPECT_EQ(e.rise, -10.0) << what;
        EXPECT_EQ(e.set, -10.0) << what;
        Track tr{J, lha, TWOPI * NSTAR, c.dec, 0.0, phi, h0};
        EXPECT_VVD(e.transit, day_angle(J, tr.transit()), 1e-8, what);
    }
}

TEST(TransitEstimate, RatesOfMotion)
{
    const double glat = 42.17, J = 2451545.4, lha = -1.2, dec = 0.3, phi = glat * ERFA_DD2R;
    const double h0 = -34 * ARCMIN;

    // Uniform motion in right ascension alone: the estimate is exact.
    RiseSetEstimate e = estimate(J, lha, dec, glat, PLANET, 0.0, 0.23, 0.0);
    Track ra_only{J, lha, TWOPI * NSTAR - 0.23, dec, 0.0, phi, h0};
    double t = ra_only.transit();
    EXPECT_VVD(e.transit, day_angle(J, t), 1e-8, "transit, moving in RA");
    EXPECT_VVD(e.rise, day_angle(J, ra_only.rise(t)), 1e-8, "rise, moving in RA");
    EXPECT_VVD(e.set, day_angle(J, ra_only.set(t)), 1e-8, "set, moving in RA");

    // Motion in declination: the first-order correction removes most of the
    // error of an estimate that ignores it.
    const double ddec = 0.08;
    Track moving{J, lha, TWOPI * NSTAR - 0.23, dec, ddec, phi, h0};
    double true_rise = day_angle(J, moving.rise(t)), true_set = day_angle(J, moving.set(t));
    double rise0 = e.rise, set0 = e.set;
    e = estimate(J, lha, dec, glat, PLANET, 0.0, 0.23, ddec);
    ASSERT_GT(std::fabs(rise0 - true_rise), 1e-3);
    ASSERT_GT(std::fabs(set0 - true_set), 1e-3);
    EXPECT_LT(std::fabs(e.rise - true_rise), 0.1 * std::fabs(rise0 - true_rise));
    EXPECT_LT(std::fabs(e.set - true_set), 0.1 * std::fabs(set0 - true_set));
    EXPECT_VVD(e.transit, day_angle(J, t), 1e-8, "transit ignores the declination rate");
}

TEST(TransitEstimate, HourAngleOfAnyRange)
{
    const double J = 2451545.3, dec = 0.2;
    RiseSetEstimate ref = estimate(J, 0.4, dec, 42.17, STAR);
    for (double k : {-3.0, -1.0, 1.0, 5.0, 1.0e6}) {
        RiseSetEstimate e = estimate(J, 0.4 + k * TWOPI, dec, 42.17, STAR);
        EXPECT_VVD(e.transit, ref.transit, 1e-9 * std::fmax(1.0, std::fabs(k)), "turns " +
                   std::to_string(k));
        EXPECT_VVD(e.rise, ref.rise, 1e-9 * std::fmax(1.0, std::fabs(k)), "rise");
    }
    // must return, not spin
    EXPECT_TRUE(std::fabs(estimate(J, 1.0e300, dec, 42.17, STAR).transit) < 20.0);
}

// ---- The iterated search on synthetic objects ----

constexpr double SIDEREAL = 1.002737909350795;   // Earth rotations per UT day

// A synthetic object: local sidereal time theta(t) = theta0 + 2 pi SIDEREAL (t - T0),
// ra(t) = ra0 + radot (t - T0), dec(t) = dec0 + decdot (t - T0).
struct Synthetic {
    double T0, theta0, ra0, radot, dec0, decdot;
    double reported_radot;   // the rate the reduction hands to the estimate
    double ha(double t) const
    {
        return theta0 + TWOPI * SIDEREAL * (t - T0) - (ra0 + radot * (t - T0));
    }
    double dec(double t) const { return dec0 + decdot * (t - T0); }
};

Synthetic sky;
BodyKind sky_kind = PLANET;
double sky_glat = 42.17;   // degrees
int reductions = 0;

// The reduction of the synthetic object at UT: what a pipeline leaves for
// the estimate (its kind, the place at the site and the rates).
int synthetic_reduction(orvik::Place *place)
{
    reductions++;
    *place = orvik::Place{};
    place->kind = sky_kind;
    orvik::Topocentric &top = place->topocentric;
    top.ut = orvik::UT;
    top.hour_angle = sky.ha(orvik::UT);
    top.declination = sky.dec(orvik::UT);
    top.ra_rate = sky.reported_radot;
    top.dec_rate = sky.decdot;
    top.latitude = sky_glat * ERFA_DD2R;
    return 0;
}

// Reference events of the synthetic object at latitude glat (degrees),
// threshold h0 (radians).
struct SyntheticRef {
    double phi, h0;
    double alt(double t) const { return altitude(sky.ha(t), sky.dec(t), phi) - h0; }
    std::vector<double> transits(double a, double b) const
    {
        std::vector<double> r =
            crossings([](double t) { return std::sin(sky.ha(t)); }, a, b, 0.01, true), out;
        for (double t : r)
            if (std::cos(sky.ha(t)) > 0.0)
                out.push_back(t);
        return out;
    }
    double rise_before(double tr, double step = 1e-3) const
    {
        auto r = crossings([this](double t) { return alt(t); }, tr - 0.6, tr, step, true);
        return r.empty() ? NAN : r.back();
    }
    double set_after(double tr, double step = 1e-3) const
    {
        auto r = crossings([this](double t) { return alt(t); }, tr, tr + 0.6, step, false);
        return r.empty() ? NAN : r.front();
    }
};

struct SearchResult {
    orvik::RiseSet found;
    std::string out;   // the dialogue's lines of it
    std::vector<EventLine> events;
};

class TransitSearch : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::snprintf(orvik::defile, sizeof orvik::defile, "%s", data_path("de200.bin").c_str());
        // Open the ephemeris file now, so that its opening lines stay out of
        // the captured search output.
        double p[3], v[3];
        capture_stdout([&] { orvik::jpl(2451545.0, 11, p, v); });
        orvik::jdflag = 0;
        orvik::dtgiven = 0.0;
    }
    // The step at jd: the reduction there, the search from it and the
    // dialogue's lines of what it found.
    SearchResult run(double jd)
    {
        orvik::JD = jd;
        orvik::set_time();
        orvik::Place start;
        synthetic_reduction(&start);
        double JD = orvik::JD, TDT = orvik::TDT, UT = orvik::UT;
        reductions = 0;
        SearchResult res;
        res.found = orvik::search_riseset(synthetic_reduction, start, OWN, 0.0001);
        res.out = capture_stdout([&res] { orvik::print_riseset(res.found); });
        res.events = event_lines(res.out);
        EXPECT_EQ(orvik::JD, JD);
        EXPECT_EQ(orvik::TDT, TDT);
        EXPECT_EQ(orvik::UT, UT);
        EXPECT_LE(reductions, 60);
        return res;
    }
};

// Places the synthetic object so that it transits at the UT Julian date ttr.
void place(double ttr, double dec0, double radot = 0.0, double decdot = 0.0)
{
    sky = {ttr, 1.0, 0.0, radot, dec0, decdot, radot};
    sky.ra0 = sky.theta0;   // hour angle 0 at T0 = ttr
}

constexpr double SEC = 1.0 / 86400.0;   // days per second

TEST_F(TransitSearch, RiseTransitSetAndDateCorrections)
{
    const double D = 2451545.5;   // 2000 January 2, 0h UT
    struct Case {
        const char *what;
        double step, transit, dec0, radot, decdot;
        double expect_transit;   // the transit the search settles on
    };
    const double period = 1.0 / SIDEREAL;   // between transits of a fixed object
    const Case cases[] = {
        {"ordinary", D + 0.3, D + 0.5, 0.3, 0.0, 0.0, D + 0.5},
        {"rising before 0h", D + 0.25, D + 0.15, 40 * ERFA_DD2R, 0.0, 0.0, D + 0.15},
        {"setting after 24h", D + 0.7, D + 0.85, 40 * ERFA_DD2R, 0.0, 0.0, D + 0.85},
        {"transit just before 0h", D + 0.25, D - 30 * SEC, 0.3, 0.0, 0.0, D - 30 * SEC},
        {"next transit just before 24h", D + 0.75, D - 30 * SEC, 0.3, 0.0, 0.0,
         D - 30 * SEC + period},
        {"transit just after 24h", D + 0.9, D + 1.0 + 30 * SEC, 0.3, 0.0, 0.0,
         D + 1.0 + 30 * SEC},
        {"short arc", D + 0.1, D + 0.5, -0.6, 0.0, 0.0, D + 0.5},
        {"moving like the Moon", D + 0.2, D + 0.55, 0.2, 0.2304, 0.08, D + 0.55},
        {"moving south", D + 0.6, D + 0.4, 0.1, 0.0172, -0.007, D + 0.4},
    };
    sky_glat = 42.17;
    sky_kind = PLANET;
    SyntheticRef ref{42.17 * ERFA_DD2R, -34 * ARCMIN};
    for (const Case &c : cases) {
        place(c.transit, c.dec0, c.radot, c.decdot);
        SearchResult r = run(c.step);
        ASSERT_EQ(r.events.size(), 3u) << c.what << "\n" << r.out;
        EXPECT_EQ(r.events[0].heading, "local meridian transit ");
        EXPECT_EQ(r.events[1].heading, "rises ");
        EXPECT_EQ(r.events[2].heading, "sets ");
        double tr = r.events[0].jd;
        EXPECT_VVD(tr, c.expect_transit, 1.0 * SEC, std::string(c.what) + " transit");
        std::vector<double> near = ref.transits(tr - 0.1, tr + 0.1);
        ASSERT_EQ(near.size(), 1u) << c.what;
        EXPECT_VVD(tr, near[0], 10 * SEC, std::string(c.what) + " transit");
        double rise = ref.rise_before(near[0]), set = ref.set_after(near[0]);
        EXPECT_VVD(r.events[1].jd, rise, 10 * SEC, std::string(c.what) + " rise");
        EXPECT_VVD(r.events[2].jd, set, 10 * SEC, std::string(c.what) + " set");
        const orvik::RiseSet &f = r.found;
        EXPECT_TRUE(f.transit_status == EventStatus::found && f.rise_status == EventStatus::found &&
                    f.set_status == EventStatus::found) << c.what;
        EXPECT_VVD(f.transit, tr, 1e-3 * SEC, "transit as printed");
        EXPECT_VVD(f.rise, r.events[1].jd, 1e-3 * SEC, "rise as printed");
        EXPECT_VVD(f.set, r.events[2].jd, 1e-3 * SEC, "set as printed");
        char hours[64];
        std::snprintf(hours, sizeof hours, "\nVisible hours %.4f\n", (f.set - f.rise) * 24.0);
        EXPECT_NE(r.out.find(hours), std::string::npos) << r.out;
        EXPECT_VVD((f.set - f.rise) * 24.0, (set - rise) * 24.0, 20.0 / 3600.0,
                   std::string(c.what) + " visible hours");
    }
}

TEST_F(TransitSearch, TrialsOnBothSidesOfMidnight)
{
    // An object moving like the Moon whose reduction does not report its
    // motion in right ascension, so that the estimates approach each event
    // from one side over several passes. Each event is placed a few seconds
    // from 0h UT, so that successive trials fall on different UT dates; every
    // time must still be the event next to the transit (the rising just
    // before it, the setting just after it).
    sky_glat = 42.17;
    sky_kind = PLANET;
    const double D = 2451545.5, dec0 = 0.2, radot = 0.2304;
    SyntheticRef ref{42.17 * ERFA_DD2R, -34 * ARCMIN};
    place(D + 0.5, dec0, radot);
    const double rise_arc = D + 0.5 - ref.rise_before(D + 0.5);
    const double set_arc = ref.set_after(D + 0.5) - (D + 0.5);
    struct Case {
        const char *what;
        double transit, step;
    };
    const Case cases[] = {
        {"rising 20 s before 0h", D - 20 * SEC + rise_arc, D + 0.6},
        {"rising 20 s after 0h", D + 20 * SEC + rise_arc, D + 0.6},
        {"rising 20 s before 0h, step earlier", D - 20 * SEC + rise_arc, D + 0.05},
        {"setting 20 s before 24h", D + 1.0 - 20 * SEC - set_arc, D + 0.2},
        {"setting 20 s after 24h", D + 1.0 + 20 * SEC - set_arc, D + 0.2},
        {"transit 2 s before 0h", D - 2 * SEC, D + 0.5},
        {"transit 2 s after 0h", D + 2 * SEC, D + 0.5},
        {"transit 2 s before 24h", D + 1.0 - 2 * SEC, D + 0.5},
    };
    for (const Case &c : cases) {
        place(c.transit, dec0, radot);
        sky.reported_radot = 0.0;
        SearchResult r = run(c.step);
        ASSERT_EQ(r.events.size(), 3u) << c.what << "\n" << r.out;
        double tr = r.events[0].jd;
        EXPECT_VVD(tr, c.transit, 10 * SEC, std::string(c.what) + " transit");
        EXPECT_VVD(r.events[1].jd, ref.rise_before(c.transit), 10 * SEC,
                   std::string(c.what) + " rise");
        EXPECT_VVD(r.events[2].jd, ref.set_after(c.transit), 10 * SEC,
                   std::string(c.what) + " set");
    }
}

TEST_F(TransitSearch, ExactOutputLayout)
{
    // A fixed object at a site and time chosen so that every figure is easy
    // to derive: the lines come in this order and with these texts only.
    sky_glat = 42.17;
    sky_kind = STAR;
    place(2451545.5 + 0.5, 0.3);
    SearchResult r = run(2451545.5 + 0.3);
    std::size_t a = r.out.find("local meridian transit 2000 January 2 Sunday 12h 00m 00.000s  UT\n");
    EXPECT_EQ(a, 0u) << r.out;
    std::size_t b = r.out.find("\nrises 2000 January 2 Sunday  ");
    std::size_t c = r.out.find("\nsets 2000 January 2 Sunday ");
    std::size_t d = r.out.find("\nVisible hours ");
    EXPECT_TRUE(a < b && b < c && c < d && d != std::string::npos) << r.out;
    EXPECT_EQ(r.out.back(), '\n');
}

TEST_F(TransitSearch, CircumpolarAndNeverRisingGiveTheTransitOnly)
{
    struct Case {
        double glat, dec;
        BodyKind kind;
        EventStatus status;   // of the rising and the setting
    };
    const EventStatus ABOVE = EventStatus::circumpolar, BELOW = EventStatus::never_rises;
    const Case cases[] = {
        {89.5, 10 * ERFA_DD2R, SUN, ABOVE},  {89.5, -10 * ERFA_DD2R, SUN, BELOW},
        {-89.0, -5 * ERFA_DD2R, SUN, ABOVE}, {60.0, 45 * ERFA_DD2R, STAR, ABOVE},
        {60.0, -45 * ERFA_DD2R, STAR, BELOW}, {90.0, 0.1, PLANET, ABOVE},
    };
    for (const Case &c : cases) {
        sky_glat = c.glat;
        sky_kind = c.kind;
        place(2451545.5 + 0.6, c.dec);
        SearchResult r = run(2451545.5 + 0.2);
        // Independent check of the case: the extreme altitudes of the day.
        double phi = c.glat * ERFA_DD2R, h0 = (c.kind == SUN ? -50.0 : -34.0) * ARCMIN;
        if (c.status == ABOVE)
            ASSERT_GT(altitude(ERFA_DPI, c.dec, phi), h0);
        else
            ASSERT_LT(altitude(0.0, c.dec, phi), h0);
        EXPECT_EQ(r.found.transit_status, EventStatus::found);
        EXPECT_EQ(r.found.rise_status, c.status);
        EXPECT_EQ(r.found.set_status, c.status);
        ASSERT_EQ(r.events.size(), 1u) << r.out;
        EXPECT_EQ(r.events[0].heading, "local meridian transit ");
        EXPECT_VVD(r.events[0].jd, 2451545.5 + 0.6, 1 * SEC, "transit");
        EXPECT_EQ(r.out.find("converge"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("Visible"), std::string::npos) << r.out;
    }
}

TEST_F(TransitSearch, GrazingObjectTerminatesWithoutAWrongTime)
{
    // At latitude 60 an object moving south at 0.4 deg/day whose centre
    // culminates 0.0001 deg above the threshold: it is above it for well under
    // a minute, and after the transit its declination has already fallen below
    // what rising needs.
    sky_glat = 60.0;
    sky_kind = PLANET;
    const double h0 = -34 * ARCMIN, decdot = -0.4 * ERFA_DD2R;
    const double D = 2451545.5;
    double dec_tr = (h0 - 30.0 * ERFA_DD2R) + 1e-4 * ERFA_DD2R;   // 90 - 60 + dec = h0 + eps
    place(D + 0.5, dec_tr, 0.0, decdot);
    SearchResult r = run(D + 0.3);
    SyntheticRef ref{60.0 * ERFA_DD2R, h0};
    ASSERT_GE(r.events.size(), 1u) << r.out;
    EXPECT_EQ(r.events[0].heading, "local meridian transit ");
    EXPECT_VVD(r.events[0].jd, D + 0.5, 10 * SEC, "transit");
    bool rise_line = false, set_line = false;
    for (std::size_t i = 1; i < r.events.size(); i++) {
        double t = r.events[i].jd;
        if (r.events[i].heading == "rises ") {
            rise_line = true;
            EXPECT_VVD(t, ref.rise_before(D + 0.5, 1e-5), 10 * SEC, "grazing rise");
        } else {
            set_line = true;
            EXPECT_VVD(t, ref.set_after(D + 0.5 - 60 * SEC, 1e-5), 10 * SEC, "grazing set");
        }
    }
    bool rise_failed = r.out.find("rising time did not converge\n") != std::string::npos;
    bool set_failed = r.out.find("setting time did not converge\n") != std::string::npos;
    EXPECT_EQ(r.found.rise_status == EventStatus::not_converged, rise_failed);
    EXPECT_EQ(r.found.set_status == EventStatus::not_converged, set_failed);
    EXPECT_TRUE(rise_failed || set_failed) << r.out;
    EXPECT_NE(rise_line, rise_failed) << r.out;
    EXPECT_NE(set_line, set_failed) << r.out;
    EXPECT_EQ(r.out.find("Visible hours"), std::string::npos) << r.out;
}

TEST_F(TransitSearch, TransitSearchThatCannotSettleStopsAtItsPassLimit)
{
    // An object that transits 50 minutes later each day, 43 s after the end
    // of the step's UT date, and whose reduction does not report its motion in
    // right ascension: the trials straddle 0h, and an estimate taken on one
    // side is read against the date of the other, so that they cycle through
    // the transits on either side of the date. The search must give up rather
    // than print one of them against the wrong date.
    sky_glat = 42.17;
    sky_kind = PLANET;
    const double D = 2451545.5;
    place(D + 1.0 + 0.0005, 0.2, 0.2304, 0.0);
    sky.reported_radot = 0.0;
    SearchResult r = run(D + 0.6);
    EXPECT_EQ(r.found.transit_status, EventStatus::not_converged);
    EXPECT_EQ(r.out, "transit time did not converge\n");
}

}  // namespace
