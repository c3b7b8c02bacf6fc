// Sky events (rising, transits, setting, twilight, seasons, the Moon's
// phases and apsides) against an independent search on the apparent places
// of ERFA and the independent JPL reader with the same Delta T and the same
// definitions, against published instants, and at polar sites.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>
#include <erfa.h>
#include <erfam.h>
#include "apparent.h"
#include "orvik/ephemeris.h"
#include "orvik/events.h"
#include "constants.h"
#include "time/timescales.h"
#include "dialogue/dialogue.h"
#include "cli/cli.h"
#include "orvik/body.h"
#include "orvik/errors.h"
#include "orvik/librations.h"
#include "orvik/models.h"
#include "orvik/place.h"
#include "orvik/riseset.h"
#include "orvik/site.h"
#include "orvik/time.h"
#include "riseset_ref.h"
#include "testutil.h"

using namespace orviktest;

namespace {

constexpr double SEC = 1.0 / 86400.0;           // days per second
constexpr double ARCMIN = ERFA_DD2R / 60.0;     // radians per arc minute
constexpr double DELTA_T = 69.2;                // seconds, fixed on line 7 of orvik.ini
constexpr double EARTH_KM = 6378.14;            // Earth's equatorial radius, km

// Julian date of 0h of a calendar date.
double jd0(int y, int m, int d)
{
    double djm0, djm;
    EXPECT_EQ(eraCal2jd(y, m, d, &djm0, &djm), 0);
    return djm0 + djm;
}

// What the events are found with: the site, its weather and the Delta T
// of the last start_site, and the refraction of the dialogue.
orvik::Site site;
orvik::DeltaTPolicy deltat = orvik::deltat_given(DELTA_T);
const orvik::Models models;

// Start-up at a site (east longitude, geodetic latitude, degrees), dates in
// UT, Delta T fixed at dt seconds (0 with jdflag 0: TT = UT), so that the
// table of Delta T does not move the figures; the events' site and Delta T
// are the same.
void start_site(double tlong, double glat, double dt = DELTA_T, int jdflag = 2)
{
    site = orvik::make_site(tlong, glat, 0.0, 20.0, 1013.0).value();
    deltat = orvik::deltat_given(jdflag == 0 ? 0.0 : dt);
    std::string dir = make_tempdir();
    write_file(dir + "/orvik.ini", make_ini(tlong, glat, 0.0, 20.0, 1013.0, jdflag, dt));
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    // The ephemeris file is opened here, so that its opening report does not
    // come in the middle of a listing.
    capture_stdout([] {
        orvik::kinit();
        double p[3], v[3];
        orvik::jpl(orvik::J2000, 11, p, v);
    });
    if (orvik::ephfile != nullptr)
        std::fclose(orvik::ephfile);
    orvik::ephfile = nullptr;
    ASSERT_EQ(chdir(cwd), 0);
    remove_tree(dir);
}

// The front ends' ephemeris file, which start_site opened, and its cache.
const orvik::Ephemeris &ephemeris(orvik::EphemerisCache **cache)
{
    return orvik::front_ephemeris(cache);
}

// The events of body over ndays days of the zone from the local date whose
// 0h is day0, at the site of start_site; each search must succeed.
std::vector<orvik::skyevent> body_events(const orvik::Body &body, double day0, int ndays,
                                         int kinds, double zone = 0.0,
                                         double (*fn)(double) = nullptr)
{
    orvik::EphemerisCache *cache;
    const orvik::Ephemeris &eph = ephemeris(&cache);
    std::vector<orvik::skyevent> out;
    orvik::EventSpan span{day0, ndays, zone, {}};
    if (fn != nullptr)
        span.offset = fn;
    orvik::Result<long> n =
        orvik::events(eph, *cache, body, site, models, deltat, span, kinds,
                      [&out](const orvik::skyevent &e) { out.push_back(e); });
    EXPECT_TRUE(n.has_value()) << (n.has_value() ? "" : n.error().message);
    if (n.has_value()) {
        EXPECT_EQ(n.value(), static_cast<long>(out.size()));
    }
    return out;
}

// The Sun (code 0), the Moon (3) or Mars (4).
orvik::Body body_of(int code)
{
    return code == 0 ? orvik::sun_body() : code == 3 ? orvik::moon_body()
                                                     : orvik::planet_body(code).value();
}

// The events of the Sun (code 0), the Moon (3) or Mars (4) over ndays days
// of the zone from the local date whose 0h is day0.
std::vector<orvik::skyevent> list_events(int code, double day0, int ndays, int kinds,
                                         double zone = 0.0, double (*fn)(double) = nullptr)
{
    return body_events(body_of(code), day0, ndays, kinds, zone, fn);
}

// Apparent place of the Sun (11) or the Moon (10) at TT tt.
RaDec ref_place(int body, double tt)
{
    Place p;
    EXPECT_TRUE(apparent_de_body(tt, body, &p, Gravity::none));
    return {p.ra, p.dec, p.retarded_dist};
}

// The design's threshold of the Moon's rising and setting: 0.7275 of its
// horizontal parallax less 34'.
double moon_h0(const RaDec &p)
{
    return 0.7275 * std::asin(EARTH_KM / (p.dist * REF_AU_KM)) - 34.0 * ARCMIN;
}

// Rising and setting as observed: the airless topocentric altitude of the
// centre at -(R + SD), R = 34' (P / 1010) (283 / (273 + T)) for the sites'
// 1013 mb and 20 C, SD the semidiameter seen from the site (the radius in
// km over the topocentric distance of place.dist, au).
constexpr double HORIZON_R = 34.0 * ARCMIN * (1013.0 / 1010.0) * (283.0 / 293.0);
constexpr double SUN_KM = 695700.0;    // IAU 2015 nominal solar radius
constexpr double MOON_KM = 1737.4;     // the Moon's mean radius
constexpr double MARS_KM = 3396.19;    // Mars' equatorial radius (IAU 2015)
std::function<double(const RaDec &)> observed_h0(double radius_km)
{
    return [radius_km](const RaDec &top) {
        return -(HORIZON_R + std::asin(radius_km / (top.dist * REF_AU_KM)));
    };
}

// The independent list of events of the Sun (0) or the Moon (3) at the site
// over the UT span [a, b) split into days of length one from a, Delta T dt
// seconds: daily events, the day rows, and the seasons or phases and apsides.
std::vector<RefEvent> reference(int code, double tlong, double glat, double a, int ndays,
                                double dt = DELTA_T)
{
    double b = a + ndays, d = dt * SEC;
    int body = code == 0 ? 11 : 10;
    std::vector<Threshold> th;
    if (code == 0) {
        auto h = [](double deg) { return [deg](const RaDec &) { return deg * ERFA_DD2R; }; };
        th = {{observed_h0(SUN_KM), "rise", "set", true},
              {h(-6.0), "civil dawn", "civil dusk"},
              {h(-12.0), "nautical dawn", "nautical dusk"},
              {h(-18.0), "astronomical dawn", "astronomical dusk"}};
    } else {
        th = {{observed_h0(MOON_KM), "rise", "set", true}};
    }
    auto place = [body](double tt) { return ref_place(body, tt); };
    std::vector<RefEvent> out =
        ref_daily_events(place, d, a, b, code == 0 ? 0.02 : 0.01, tlong, glat, th);
    for (int k = 0; k < ndays; k++) {
        bool crossing = false;
        for (const RefEvent &e : out)
            crossing |= (e.name == "rise" || e.name == "set") && e.ut >= a + k && e.ut < a + k + 1;
        if (crossing)
            continue;
        RaDec top = topocentric_place(place(a + k + d), a + k, a + k + d, tlong, glat, 0.0);
        bool up = altitude_at(top, a + k, a + k + d, tlong, glat) > th[0].h0(top);
        out.push_back({up ? "circumpolar" : "never rises", a + k});
    }
    static const char *const seasons[4] = {"March equinox", "June solstice",
                                           "September equinox", "December solstice"};
    static const char *const phases[4] = {"new moon", "first quarter", "full moon",
                                          "last quarter"};
    for (const RefQuarter &q : ref_quarters(code == 3, a + d, b + d))
        out.push_back({code == 0 ? seasons[q.quarter] : phases[q.quarter], q.jd - d});
    if (code == 3)
        for (const RefQuarter &q : ref_apsides(a + d, b + d))
            out.push_back({q.quarter > 0 ? "perigee" : "apogee", q.jd - d});
    return out;
}

// Every event of got matches one of want of the same name within tol days
// and none is left over on either side; got is in time order, each event
// once, and every search converged.
void expect_same_events(const std::vector<orvik::skyevent> &got,
                        const std::vector<RefEvent> &want, double tol, const std::string &what)
{
    std::map<std::string, std::vector<double>> g, w;
    for (std::size_t i = 0; i < got.size(); i++) {
        EXPECT_EQ(got[i].converged, 1) << what << " " << got[i].name << " " << got[i].ut;
        if (i > 0) {
            EXPECT_LE(got[i - 1].ut, got[i].ut) << what << " order at " << got[i].name;
        }
        g[got[i].name].push_back(got[i].ut);
    }
    for (const RefEvent &e : want)
        w[e.name].push_back(e.ut);
    for (auto &kv : w)
        std::sort(kv.second.begin(), kv.second.end());
    for (const auto &kv : w) {
        const std::vector<double> &gv = g[kv.first];
        if (gv.size() != kv.second.size()) {
            std::string lists = "\n orvik:";
            for (double t : gv)
                lists += " " + std::to_string(t);
            lists += "\n reference:";
            for (double t : kv.second)
                lists += " " + std::to_string(t);
            ADD_FAILURE() << what << " number of " << kv.first << lists;
            continue;
        }
        for (std::size_t i = 0; i < gv.size(); i++)
            EXPECT_VVD(gv[i], kv.second[i], tol, what + " " + kv.first + " " +
                                                     std::to_string(kv.second[i]));
    }
    for (const auto &kv : g)
        EXPECT_TRUE(w.count(kv.first)) << what << " unexpected " << kv.first;
}

struct YearCase {
    const char *site;
    double tlong, glat;
    int code;
    int year;
};

TEST(Events, AYearOfEveryEventAtEachSiteAgreesWithAnIndependentSearch)
{
    // Mid-latitude sites north and south, two where the Sun stays up or
    // down for weeks and the Moon grazes its threshold for days, and two on
    // the equator.
    const YearCase cases[] = {
        {"Cambridge MA", -71.13, 42.17, 0, 2024},
        {"Cambridge MA", -71.13, 42.17, 3, 2024},
        {"Sydney", 151.21, -33.87, 0, 2024},
        {"Sydney", 151.21, -33.87, 3, 2024},
        {"Tromso", 18.95, 69.65, 0, 2024},
        {"Tromso", 18.95, 69.65, 3, 2024},
        {"Longyearbyen", 15.63, 78.22, 3, 2024},
        // Near the equator at 70 W and 70 E a twilight falls within seconds
        // of 0h UT on some days, where a day's search can return the next
        // day's crossing.
        {"Equator 70 W", -70.0, -0.5, 0, 2026},
        {"Equator 70 E", 70.0, 0.0, 0, 2026},
    };
    for (const YearCase &c : cases) {
        const double a = jd0(c.year, 1, 1);
        start_site(c.tlong, c.glat);
        std::vector<orvik::skyevent> got =
            list_events(c.code, a, 366, orvik::evdefault(body_of(c.code)));
        std::string what = std::string(c.site) + (c.code == 0 ? " Sun" : " Moon");
        std::vector<RefEvent> want = reference(c.code, c.tlong, c.glat, a, 366);
        expect_same_events(got, want, 2.0 * SEC, what);
        // At the polar sites the year holds days on which the Moon only
        // grazes its threshold: a rising and a setting within two hours.
        if (c.code == 3 && c.glat > 60.0) {
            std::vector<double> crossings;
            for (const RefEvent &e : want)
                if (e.name == "rise" || e.name == "set")
                    crossings.push_back(e.ut);
            double shortest = 1.0;
            for (std::size_t i = 0; i + 1 < crossings.size(); i++)
                shortest = std::fmin(shortest, crossings[i + 1] - crossings[i]);
            EXPECT_LT(shortest, 2.0 / 24.0) << what;
        }
    }
}

// Vega at J2000 without proper motion, parallax or radial velocity, so that
// the reference's fixed star is the same star.
constexpr double VEGA_RA = (18.0 + 36.0 / 60.0 + 56.336 / 3600.0) * 15.0 * ERFA_DD2R;
constexpr double VEGA_DEC = (38.0 + 47.0 / 60.0 + 1.28 / 3600.0) * ERFA_DD2R;

TEST(Events, PlanetsAndStarsAgreeWithAnIndependentSearch)
{
    // Mars and a fixed star: rising, transits and setting as observed (a
    // star without a semidiameter at -R), a month at a mid-latitude site and at Tromso, where Vega
    // (declination +38.8) is circumpolar.
    struct Case {
        const char *what;
        int code;
        double tlong, glat;
    } cases[] = {
        {"Mars Cambridge", 4, -71.13, 42.17},
        {"Vega Cambridge", 88, -71.13, 42.17},
        {"Vega Tromso", 88, 18.95, 69.65},
    };
    const double a = jd0(2024, 9, 1);
    for (const Case &c : cases) {
        start_site(c.tlong, c.glat);
        orvik::Body body = orvik::planet_body(4).value();
        if (c.code == 88) {
            orvik::star vega{};
            std::snprintf(vega.obname, sizeof vega.obname, "alpLyr_Vega");
            vega.epoch = orvik::J2000;
            vega.ra = VEGA_RA;
            vega.dec = VEGA_DEC;
            body = orvik::star_body(vega);
        }
        std::vector<orvik::skyevent> got = body_events(body, a, 30, 31);
        std::function<RaDec(double)> place = [](double tt) {
            Place p;
            EXPECT_TRUE(apparent_de_body(tt, 4, &p));
            return RaDec{p.ra, p.dec, p.dist};
        };
        if (c.code == 88)
            place = [](double tt) {
                StarPlace p;
                EXPECT_TRUE(apparent_star(tt, Star{VEGA_RA, VEGA_DEC, 0.0, 0.0, 0.0, 0.0}, &p));
                return RaDec{p.ra, p.dec, 1.0e38};
            };
        std::vector<Threshold> th = {
            {observed_h0(c.code == 88 ? 0.0 : MARS_KM), "rise", "set", true}};
        std::vector<RefEvent> want =
            ref_daily_events(place, DELTA_T * SEC, a, a + 30, 0.01, c.tlong, c.glat, th);
        if (c.glat > 60.0)
            for (int k = 0; k < 30; k++)
                want.push_back({"circumpolar", a + k});
        expect_same_events(got, want, 2.0 * SEC, c.what);
        for (const orvik::skyevent &e : got) {
            if (std::string(e.name) == "rise" || std::string(e.name) == "set") {
                double tt = e.ut + DELTA_T * SEC;
                RaDec top = topocentric_place(place(tt), e.ut, tt, c.tlong, c.glat, 0.0);
                double sd = c.code == 88 ? 0.0 : std::asin(MARS_KM / (top.dist * REF_AU_KM));
                EXPECT_VVD(e.value, -(HORIZON_R + sd) * ERFA_DR2D, 1e-5, c.what);
            }
        }
    }
}

// Topocentric altitude (degrees) of the Sun (11) or the Moon (10) at UT ut
// from the reference: the geocentric vector less the site's (WGS84), then
// ERFA's refraction constants for 20 C and 1013 hPa above 15 degrees; its
// azimuth (degrees) into *azimuth.
double ref_topocentric_altitude(int body, double ut, double tlong, double glat,
                                double *azimuth = nullptr)
{
    double tt = ut + DELTA_T * SEC;
    double az, el;
    topocentric_at(ref_place(body, tt), ut, tt, tlong, glat, 0.0, &az, &el);
    if (azimuth != nullptr)
        *azimuth = az * ERFA_DR2D;
    double refa, refb;
    eraRefco(1013.0, 20.0, 0.0, 0.55, &refa, &refb);
    double tz = std::tan(ERFA_DPI / 2 - el);
    if (el > 15.0 * ERFA_DD2R)
        el += refa * tz + refb * tz * tz * tz;
    return el * ERFA_DR2D;
}

TEST(Events, ValuesAreThoseThatDefineTheEvents)
{
    // Thresholds at rising and setting, the multiples of 90 degrees of the
    // phases and seasons, the Moon's distance at perigee and apogee, and the
    // refracted topocentric altitude at transits (above 15 degrees, where the
    // refraction formulas agree to a few arc seconds, or below -2, where
    // there is none); the topocentric azimuth at the instant of each rising,
    // setting, transit and twilight, and none for the others.
    const double tlong = -71.13, glat = 42.17, a = jd0(2024, 3, 1);
    start_site(tlong, glat);
    for (int code : {0, 3}) {
        int body = code == 0 ? 11 : 10;
        int checked = 0;
        for (const orvik::skyevent &e : list_events(code, a, 40, 31)) {
            std::string n = e.name, what = n + " " + std::to_string(e.ut);
            double tt = e.ut + DELTA_T * SEC;
            EXPECT_VVD(e.tt, tt, 1e-9, what + " TT");
            bool horizon = n == "rise" || n == "set" || n.find("transit") != std::string::npos ||
                           n.find("dawn") != std::string::npos ||
                           n.find("dusk") != std::string::npos;
            if (horizon) {
                double az;
                ref_topocentric_altitude(body, e.ut, tlong, glat, &az);
                EXPECT_VVD(std::remainder(e.azimuth - az, 360.0), 0.0, 5e-4, what + " azimuth");
            } else {
                EXPECT_TRUE(std::isnan(e.azimuth)) << what;
            }
            if (n == "rise" || n == "set") {
                RaDec top = topocentric_place(ref_place(body, tt), e.ut, tt, tlong, glat, 0.0);
                double h0 = observed_h0(code == 0 ? SUN_KM : MOON_KM)(top) * ERFA_DR2D;
                EXPECT_VVD(e.value, h0, 1e-4, what);
            } else if (n == "transit" || n == "lower transit") {
                double h = ref_topocentric_altitude(body, e.ut, tlong, glat);
                if (h > 15.0 || h < -2.0) {
                    EXPECT_VVD(e.value, h, 1e-3, what);
                    checked++;
                }
            } else if (n == "perigee" || n == "apogee") {
                double km, rate;
                ref_moon_distance(tt, &km, &rate);
                EXPECT_VVD(e.value, km, 1e-3, what);
            } else if (n.find("dawn") != std::string::npos || n.find("dusk") != std::string::npos) {
                double h = n.find("civil") == 0 ? -6.0 : n.find("nautical") == 0 ? -12.0 : -18.0;
                EXPECT_EQ(e.value, h) << what;
            } else {
                static const std::map<std::string, double> quarters = {
                    {"new moon", 0.0},       {"first quarter", 90.0},
                    {"full moon", 180.0},    {"last quarter", 270.0},
                    {"March equinox", 0.0},  {"June solstice", 90.0},
                    {"September equinox", 180.0}, {"December solstice", 270.0}};
                ASSERT_TRUE(quarters.count(n)) << what;
                EXPECT_EQ(e.value, quarters.at(n)) << what;
            }
        }
        EXPECT_GE(checked, 40) << code;
    }
}

struct Published {
    const char *name;
    int code;
    int y, m, d, h, min;
};

TEST(Events, PublishedInstantsWithinAMinute)
{
    // Published instants (UT, to the minute) of 2024's equinox and solstices
    // and two phases; with Delta T 69.2 s as observed, the program's own
    // theory must land within a minute of them, and the independent search
    // within two seconds.
    const Published cases[] = {
        {"March equinox", 0, 2024, 3, 20, 3, 6},
        {"June solstice", 0, 2024, 6, 20, 20, 51},
        {"December solstice", 0, 2024, 12, 21, 9, 20},
        {"full moon", 3, 2024, 1, 25, 17, 54},
        {"new moon", 3, 2024, 4, 8, 18, 21},
    };
    start_site(0.0, 51.48);
    for (const Published &c : cases) {
        double day = jd0(c.y, c.m, c.d);
        double when = day + (c.h + c.min / 60.0) / 24.0;
        int kinds = c.code == 0 ? orvik::EV_SEASONS : orvik::EV_PHASES;
        std::vector<orvik::skyevent> got = list_events(c.code, day, 1, kinds);
        ASSERT_EQ(got.size(), 1u) << c.name;
        EXPECT_EQ(std::string(got[0].name), c.name);
        EXPECT_VVD(got[0].ut, when, 60.0 * SEC, c.name);
        double d = DELTA_T * SEC;
        std::vector<RefQuarter> ref = ref_quarters(c.code == 3, day + d, day + 1.0 + d);
        ASSERT_EQ(ref.size(), 1u) << c.name;
        EXPECT_VVD(got[0].ut, ref[0].jd - d, 2.0 * SEC, c.name);
    }
}

struct PolarCase {
    const char *site;
    double tlong, glat;
    int y, m, d, ndays;
    // Expected number of rows of each kind; names not listed have none.
    std::map<std::string, int> rows;
};

TEST(Events, PolarDayAndNight)
{
    const PolarCase cases[] = {
        // Midnight sun: the Sun stays up, and the nights are white.
        {"Tromso June", 18.95, 69.65, 2024, 6, 1, 30,
         {{"circumpolar", 30}, {"transit", 30}, {"lower transit", 30}, {"June solstice", 1}}},
        // Polar night: the Sun stays down, with twilight about noon.
        {"Tromso December", 18.95, 69.65, 2024, 12, 1, 31,
         {{"never rises", 31}, {"transit", 31}, {"lower transit", 31},
          {"civil dawn", 31}, {"civil dusk", 31}, {"nautical dawn", 31},
          {"nautical dusk", 31}, {"astronomical dawn", 31}, {"astronomical dusk", 31},
          {"December solstice", 1}}},
        // Midnight sun through the southern summer.
        {"McMurdo December", 166.67, -77.85, 2024, 12, 1, 31,
         {{"circumpolar", 31}, {"transit", 31}, {"lower transit", 31},
          {"December solstice", 1}}},
    };
    for (const PolarCase &c : cases) {
        start_site(c.tlong, c.glat);
        double a = jd0(c.y, c.m, c.d);
        std::vector<orvik::skyevent> got = list_events(0, a, c.ndays, 31);
        std::map<std::string, int> n;
        for (const orvik::skyevent &e : got)
            n[e.name]++;
        EXPECT_EQ(n, c.rows) << c.site;
        // The day rows stand at the start of each day, with no value.
        for (const orvik::skyevent &e : got)
            if (std::string(e.name) == "circumpolar" || std::string(e.name) == "never rises") {
                EXPECT_EQ(e.ut, std::floor(e.ut - 0.5) + 0.5) << c.site;
                EXPECT_TRUE(std::isnan(e.value)) << c.site;
            }
        expect_same_events(got, reference(0, c.tlong, c.glat, a, c.ndays), 2.0 * SEC, c.site);
    }
}

TEST(Events, LongyearbyenInAprilWhenTheNightsStopBeingDark)
{
    // At 78.22 N the Sun's lowest altitude climbs through April from about
    // -7 to +3 degrees: no astronomical or nautical twilight at all, civil
    // dusk and dawn only in the first days, rising and setting until about
    // the 19th, then the midnight sun.
    const double tlong = 15.63, glat = 78.22, a = jd0(2024, 4, 1);
    start_site(tlong, glat);
    std::vector<orvik::skyevent> got = list_events(0, a, 30, 31);
    expect_same_events(got, reference(0, tlong, glat, a, 30), 2.0 * SEC, "Longyearbyen");
    double last_dusk = 0.0, last_set = 0.0, first_circumpolar = 1e99;
    for (const orvik::skyevent &e : got) {
        std::string n = e.name;
        EXPECT_EQ(n.find("nautical"), std::string::npos);
        EXPECT_EQ(n.find("astronomical"), std::string::npos);
        EXPECT_NE(n, "never rises");
        if (n == "civil dusk")
            last_dusk = e.ut;
        if (n == "set")
            last_set = e.ut;
        if (n == "circumpolar")
            first_circumpolar = std::fmin(first_circumpolar, e.ut);
    }
    EXPECT_GT(last_dusk, a + 1.0);
    EXPECT_LT(last_dusk, a + 10.0);
    EXPECT_GT(last_set, a + 14.0);
    EXPECT_LT(last_set, a + 24.0);
    EXPECT_GT(first_circumpolar, last_set);
    EXPECT_LT(first_circumpolar, a + 30.0);
}

TEST(Events, TheDeltaTPolicyGivesTheInstants)
{
    // Each event's TT is its UT plus the Delta T given; with a Delta T of 0
    // (TT = UT) the UT instants are those of Delta T 0, and TT equals UT.
    const double a = jd0(2024, 6, 1);
    start_site(-71.13, 42.17, DELTA_T, 2);
    for (const orvik::skyevent &e : list_events(3, a, 3, 31))
        EXPECT_VVD(e.tt - e.ut, DELTA_T * SEC, 1e-9, e.name);
    start_site(-71.13, 42.17, 0.0, 0);
    std::vector<orvik::skyevent> same = list_events(3, a, 3, 31);
    expect_same_events(same, reference(3, -71.13, 42.17, a, 3, 0.0), 2.0 * SEC, "Delta T 0");
    for (const orvik::skyevent &e : same)
        EXPECT_EQ(e.tt, e.ut) << e.name;
}

// Offset of a zone one hour east of Greenwich until 2024 June 10 01:00 UT,
// two hours after, as a clock change makes it.
double clock_change(double ut)
{
    return ut < jd0(2024, 6, 10) + 1.0 / 24.0 ? 1.0 / 24.0 : 2.0 / 24.0;
}

double fixed_zone;
double fixed_zone_fn(double) { return fixed_zone; }

TEST(Events, EventsNearMidnightOfTheZoneAreListedOnTheirLocalDayOnce)
{
    // The March equinox placed 30 s before and 30 s after local midnight by
    // the zone's offset, given as a number and as a function: it belongs to
    // the day whose clock shows it, and a span of both days lists it once.
    start_site(0.0, 51.48);
    const double d = DELTA_T * SEC, day = jd0(2024, 3, 19);
    std::vector<RefQuarter> ref = ref_quarters(false, day + d, day + 3.0 + d);
    ASSERT_EQ(ref.size(), 1u);
    const double equinox = ref[0].jd - d;
    struct ZoneCase {
        double before_midnight;   // seconds of local time from the event to 0h of day + 1
        bool function;
    };
    const ZoneCase cases[] = {{30.0, false}, {-30.0, false}, {30.0, true}, {-30.0, true}};
    for (const ZoneCase &c : cases) {
        double zone = day + 1.0 - c.before_midnight * SEC - equinox;
        fixed_zone = zone;
        double (*fn)(double) = c.function ? fixed_zone_fn : nullptr;
        std::string what = std::to_string(c.before_midnight) + (c.function ? " fn" : "");
        auto first = list_events(0, day, 1, orvik::EV_SEASONS, zone, fn);
        auto second = list_events(0, day + 1.0, 1, orvik::EV_SEASONS, zone, fn);
        auto both = list_events(0, day, 2, orvik::EV_SEASONS, zone, fn);
        EXPECT_EQ(first.size(), c.before_midnight > 0 ? 1u : 0u) << what;
        EXPECT_EQ(second.size(), c.before_midnight > 0 ? 0u : 1u) << what;
        ASSERT_EQ(both.size(), 1u) << what;
        EXPECT_VVD(both[0].ut, equinox, 2.0 * SEC, what);
    }

    // Days follow the zone's clock across a change of its offset: at
    // Tromso in June every day's row stands at its local midnight.
    start_site(18.95, 69.65);
    const double a = jd0(2024, 6, 8);
    std::vector<orvik::skyevent> got = list_events(0, a, 4, orvik::EV_RISESET, 0.0, clock_change);
    std::vector<double> starts;
    for (const orvik::skyevent &e : got)
        if (std::string(e.name) == "circumpolar")
            starts.push_back(e.ut);
    const std::vector<double> expected = {a - 1.0 / 24, a + 1.0 - 1.0 / 24, a + 2.0 - 1.0 / 24,
                                          a + 3.0 - 2.0 / 24};
    ASSERT_EQ(starts.size(), expected.size());
    for (std::size_t i = 0; i < starts.size(); i++)
        EXPECT_VVD(starts[i], expected[i], 1e-9, "day " + std::to_string(i));
}

TEST(Events, AnEclipseAcrossTheWindowsFirstDayKeepsTheTimeOrder)
{
    // The total lunar eclipse of 2026 March 3 (P1 08:44, greatest 11:33, P4
    // 14:23 UT) at the first day of the second window of days, in zones
    // that put the day's start before, inside and after it, at sites where
    // the Moon rises, transits and sets around it: every row in time order,
    // each of the eclipse's seven once.
    const double eclipse_day = jd0(2026, 3, 3);
    for (double east : {0.0, -40.0, -80.0, 120.0}) {
        start_site(east, 30.0);
        for (int hours = -12; hours <= 14; hours += 2) {
            const double zone = hours / 24.0;
            // The zone's date of greatest eclipse starts the second window.
            const double local_day = std::floor(eclipse_day + 11.55 / 24.0 + zone - 0.5) + 0.5;
            std::vector<orvik::skyevent> got =
                list_events(3, local_day - orvik::EVWINDOW, orvik::EVWINDOW + 2,
                            orvik::EV_RISESET | orvik::EV_ECLIPSES, zone);
            const std::string what = std::to_string(east) + " E, zone " + std::to_string(hours);
            int contacts = 0;
            for (std::size_t i = 0; i < got.size(); i++) {
                if (i > 0) {
                    EXPECT_LE(got[i - 1].ut, got[i].ut) << what << ": " << got[i].name;
                }
                contacts += got[i].facts.eclipse[0] != '\0';
            }
            EXPECT_EQ(contacts, 7) << what;
        }
    }
}

// Places whose hour angle jumps about from one instant to the next: no
// search of them can settle.
int reductions = 0;
orvik::Result<orvik::Place> restless_place(double ut)
{
    reductions++;
    orvik::Place place{};
    place.kind = orvik::BodyKind::star;
    orvik::Topocentric &top = place.topocentric;
    top.ut = ut;
    top.hour_angle = 3.0 * std::sin(1.0e7 * ut);
    top.declination = 0.3;
    top.latitude = site.latitude * ERFA_DD2R;
    return place;
}

TEST(Events, SearchesThatCannotSettleAreBoundedAndSaySo)
{
    start_site(-71.13, 42.17);
    orvik::JD = orvik::TDT = orvik::UT = 2451545.25;
    std::vector<orvik::skyevent> got;
    reductions = 0;
    const int ndays = 40;
    orvik::EphemerisCache *cache;
    const orvik::Ephemeris &eph = ephemeris(&cache);
    const orvik::Body star = orvik::star_body(orvik::star{});
    std::string out = capture_stdout([&] {
        orvik::Result<long> n = orvik::events(
            eph, *cache, star, restless_place, models, deltat,
            orvik::EventSpan{jd0(2024, 1, 1), ndays, 0.0, {}}, 31,
            [&got](const orvik::skyevent &e) { got.push_back(e); });
        EXPECT_TRUE(n.has_value());
    });
    EXPECT_EQ(out, "");
    // The transit's search gives up within a hundred reductions a day; the
    // observed rising and setting sample the altitude hourly and refine
    // wherever its rate could carry it to the threshold between samples,
    // which for an altitude that stays within a degree of it is several
    // hundred a day.
    EXPECT_LT(reductions, 1000 * ndays);
    // Each day: its transit did not converge, and the object neither rose
    // nor set as far as anything could tell.
    int failed = 0;
    for (const orvik::skyevent &e : got) {
        std::string n = e.name;
        if (n == "transit") {
            EXPECT_EQ(e.converged, 0);
            EXPECT_TRUE(std::isnan(e.value));
            EXPECT_EQ(e.ut, std::floor(e.ut - 0.5) + 0.5);
            failed++;
        } else {
            EXPECT_TRUE(n == "circumpolar" || n == "never rises") << n;
        }
    }
    EXPECT_EQ(failed, ndays);
    // The program's shared time and switches are not the events' to touch.
    EXPECT_EQ(orvik::JD, 2451545.25);
    EXPECT_EQ(orvik::UT, 2451545.25);
    EXPECT_EQ(orvik::jdflag, 2);
}

TEST(Events, ARunInsideAnotherLeavesItsEventsAsTheyWere)
{
    // A sink that lists the Moon's events of a day, through the same
    // ephemeris cache, for each event it is handed, as a front end may
    // while it writes a row.
    start_site(-71.13, 42.17);
    const double a = jd0(2024, 3, 18);
    std::vector<orvik::skyevent> alone = list_events(0, a, 3, 31), nested;
    orvik::EphemerisCache *cache;
    const orvik::Ephemeris &eph = ephemeris(&cache);
    orvik::Result<long> n = orvik::events(
        eph, *cache, orvik::sun_body(), site, models, deltat, orvik::EventSpan{a, 3, 0.0, {}}, 31,
        [&nested](const orvik::skyevent &e) {
            nested.push_back(e);
            EXPECT_FALSE(list_events(3, std::floor(e.ut - 0.5) + 0.5, 1, 31).empty());
        });
    ASSERT_TRUE(n.has_value());
    ASSERT_EQ(nested.size(), alone.size());
    for (std::size_t i = 0; i < alone.size(); i++) {
        EXPECT_STREQ(nested[i].name, alone[i].name);
        EXPECT_EQ(nested[i].ut, alone[i].ut) << alone[i].name;
    }
}

TEST(Events, KindsOfEventByName)
{
    using namespace orvik;
    const struct {
        const char *list;
        int kinds;
    } cases[] = {
        {"riseset", EV_RISESET},
        {"twilight", EV_TWILIGHT},
        {"phases,apsides", EV_PHASES | EV_APSIDES},
        {"seasons,riseset,seasons", EV_SEASONS | EV_RISESET},
        {"riseset,twilight,seasons,phases,apsides", 31},
        {"", -1},
        {"phases,", -1},
        {",phases", -1},
        {"phase", -1},
        {"Phases", -1},
        {"phasesx", -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(evkinds(c.list), c.kinds) << c.list;
    EXPECT_EQ(evdefault(sun_body()), EV_RISESET | EV_TWILIGHT | EV_SEASONS);
    EXPECT_EQ(evdefault(moon_body()), EV_RISESET | EV_PHASES | EV_APSIDES);
    EXPECT_EQ(evdefault(planet_body(4).value()), EV_RISESET);
    EXPECT_EQ(evdefault(star_body(star{})), EV_RISESET);
    EXPECT_EQ(evdefault(orbit_body(orbit{})), EV_RISESET);
}

TEST(Events, AnEphemerisFailureComesBackAsAValue)
{
    // Days past the end of the file: each kind of search meets the date
    // outside it, and the run gives that back, with the date, handing on
    // no event of the window.
    start_site(-71.13, 42.17);
    orvik::EphemerisCache *cache;
    const orvik::Ephemeris &eph = ephemeris(&cache);
    const double beyond = std::floor(eph.last_jd()) + 0.5;
    for (int kinds : {orvik::EV_RISESET, orvik::EV_PHASES, orvik::EV_APSIDES}) {
        for (double day0 : {beyond - 1.0, beyond + 5.0}) {
            std::string what = std::to_string(kinds) + " from " + std::to_string(day0);
            orvik::EphemerisFailure failure{0.0, true};
            long handed = 0;
            orvik::Result<long> n = orvik::events(
                eph, *cache, orvik::moon_body(), site, models, deltat,
                orvik::EventSpan{day0, 3, 0.0, {}}, kinds,
                [&handed](const orvik::skyevent &) { handed++; }, &failure);
            ASSERT_FALSE(n.has_value()) << what;
            EXPECT_FALSE(failure.damaged) << what;
            EXPECT_FALSE(eph.covers(failure.jd)) << what << " " << failure.jd;
            EXPECT_GT(failure.jd, eph.last_jd()) << what;
            EXPECT_EQ(handed, 0) << what;
        }
    }
}

TEST(Events, KindsThatDoNotApplyAreLeftOut)
{
    // Mars has no phases, seasons or twilight of its own: asking for all
    // kinds gives its rising, transits and setting alone.
    start_site(-71.13, 42.17);
    std::vector<orvik::skyevent> got = list_events(4, jd0(2024, 5, 1), 3, 31);
    std::map<std::string, int> n;
    for (const orvik::skyevent &e : got)
        n[e.name]++;
    const std::map<std::string, int> expected = {
        {"rise", 3}, {"transit", 3}, {"lower transit", 3}, {"set", 3}};
    EXPECT_EQ(n, expected);
}

// The search for one UT day's transit, rising and setting, on the Sun's and
// the Moon's reductions, day by day, against the independent search: each
// event found lies within seconds of the reference's of that day; a day
// without one (none) has none in the reference, nor does a day on which
// the body stays above (circumpolar) or below (never rises) its threshold,
// as the reference's altitude at the day's start confirms. Between them
// the cases give every outcome, the Moon missing a transit and a rising at
// a mid-latitude site, and searches that do not settle where the body
// grazes its threshold at a polar site.
TEST(RiseSetSearch, EachDaysOutcomeAgreesWithAnIndependentSearch)
{
    using orvik::EventStatus;
    struct Case {
        const char *what;
        int code;   // 0 the Sun, 3 the Moon
        double tlong, glat;
        int y, m, d, ndays;
        double given;   // threshold, degrees; 0: the body's own
    };
    const Case cases[] = {
        {"Moon, Cambridge MA", 3, -71.13, 42.17, 2024, 1, 1, 31, 0.0},
        {"Moon, 80 N", 3, 15.6, 80.0, 2000, 1, 1, 31, 0.0},
        {"Sun, 89 N at the equinox", 0, 0.0, 89.0, 2000, 3, 10, 16, 0.0},
        {"Sun, Helsinki in June, -12 deg", 0, 24.94, 60.17, 2024, 6, 15, 4, -12.0},
        {"Sun, Tromso in December, -6 deg", 0, 18.95, 69.65, 2024, 12, 15, 4, -6.0},
    };
    std::map<EventStatus, int> seen;
    for (const Case &c : cases) {
        start_site(c.tlong, c.glat);
        orvik::objnum = static_cast<std::int16_t>(c.code);
        orvik::elobject = nullptr;
        orvik::Reduction body = c.code == 0 ? orvik::dosun : orvik::domoon;
        orvik::Threshold threshold = c.given != 0.0 ? orvik::given_threshold(c.given)
                                                    : orvik::own_threshold(true);
        std::function<double(const RaDec &)> h0 = moon_h0;
        if (c.code == 0)
            h0 = [&c](const RaDec &) {
                return (c.given != 0.0 ? c.given : -50.0 / 60.0) * ERFA_DD2R;
            };
        const int ref_body = c.code == 0 ? 11 : 10;
        auto place = [ref_body](double tt) { return ref_place(ref_body, tt); };
        const double a = jd0(c.y, c.m, c.d), dt = DELTA_T * SEC;
        std::vector<RefEvent> ref = ref_daily_events(place, dt, a - 1.0, a + c.ndays + 1.0, 0.01,
                                                     c.tlong, c.glat, {{h0, "rise", "set"}});
        for (int k = 0; k < c.ndays; k++) {
            const double day = a + k;
            orvik::RiseSet got = orvik::search_riseset_day(body, day, threshold, SEC);
            std::string what = std::string(c.what) + ", day " + std::to_string(k);
            RaDec p = place(day + dt);
            bool up = altitude_at(p, day, day + dt, c.tlong, c.glat) > h0(p);
            const struct {
                const char *name;
                double t;
                EventStatus status;
            } kinds[] = {{"transit", got.transit, got.transit_status},
                         {"rise", got.rise, got.rise_status},
                         {"set", got.set, got.set_status}};
            bool crossing = false;
            for (const RefEvent &e : ref)
                crossing |= (e.name == "rise" || e.name == "set") && e.ut >= day &&
                            e.ut < day + 1.0;
            for (const auto &kind : kinds) {
                seen[kind.status]++;
                std::vector<double> in_day;
                for (const RefEvent &e : ref)
                    if (e.name == kind.name && e.ut >= day && e.ut < day + 1.0)
                        in_day.push_back(e.ut);
                std::string w = what + " " + kind.name;
                switch (kind.status) {
                case EventStatus::found:
                    ASSERT_EQ(in_day.size(), 1u) << w;
                    EXPECT_VVD(kind.t, in_day[0], 3.0 * SEC, w);
                    break;
                case EventStatus::none:
                    EXPECT_TRUE(in_day.empty()) << w << " " << in_day[0];
                    break;
                case EventStatus::circumpolar:
                case EventStatus::never_rises:
                    EXPECT_FALSE(crossing) << w;
                    EXPECT_EQ(up, kind.status == EventStatus::circumpolar) << w;
                    break;
                case EventStatus::not_converged:
                    break;
                }
            }
        }
    }
    for (EventStatus s : {EventStatus::found, EventStatus::none, EventStatus::circumpolar,
                          EventStatus::never_rises, EventStatus::not_converged})
        EXPECT_GT(seen[s], 0) << "outcome " << static_cast<int>(s);
}

}  // namespace
