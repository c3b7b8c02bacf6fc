// The planets' phenomena, the Earth's perihelion and aphelion and the Moon's
// nodes, extremes and conjunctions over a year, against an independent
// search on the apparent places of ERFA and the independent JPL reader
// (dense samples and bisection on the same definitions), and against
// published instants.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>
#include <erfa.h>
#include <erfam.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include "apparent.h"
#include "orvik/body.h"
#include "orvik/ephemeris.h"
#include "orvik/events.h"
#include "orvik/models.h"
#include "orvik/place.h"
#include "orvik/site.h"
#include "orvik/time.h"
#include "testutil.h"

using namespace orviktest;

namespace {

constexpr double SEC = 1.0 / 86400.0;      // days per second
constexpr double DELTA_T = 69.2;           // seconds, TT - UT of both searches
constexpr double TT_UT = DELTA_T * SEC;    // days

// An event as both searches name it: UT Julian date, name and value.
struct Found {
    double ut;
    std::string name;
    double value;
};

// The library's events of body over ndays days from the 0h UT day0.
std::vector<Found> library_events(const orvik::Body &body, double day0, int ndays, int kinds,
                                  const orvik::Site &site)
{
    static orvik::Result<orvik::Ephemeris> eph = orvik::open_ephemeris(data_path("de200.bin"));
    EXPECT_TRUE(eph.has_value());
    orvik::EphemerisCache cache;
    std::vector<Found> out;
    orvik::EventSpan span{day0, ndays, 0.0, {}};
    orvik::Result<long> n = orvik::events(
        eph.value(), cache, body, site, orvik::Models{}, orvik::deltat_given(DELTA_T), span,
        kinds, [&out](const orvik::skyevent &e) { out.push_back({e.ut, e.name, e.value}); });
    EXPECT_TRUE(n.has_value()) << (n.has_value() ? "" : n.error().message);
    return out;
}

// ---- The reference: every quantity from ERFA and the independent reader.

Place ref_place(int body, double ut)
{
    Place p;
    EXPECT_TRUE(apparent_de_body(ut + TT_UT, body,
                                 &p, body >= REF_MOON ? Gravity::none : Gravity::sun));
    return p;
}

// Angle between two apparent directions of date, radians.
double separation(const Place &a, const Place &b)
{
    return eraSeps(a.ra, a.dec, b.ra, b.dec);
}

// The distance (au) and radial speed of target from center at UT ut.
double ref_radial(int target, int center, double ut, double *dist)
{
    double pv[6];
    EXPECT_TRUE(ref_state(ut + TT_UT, target, center, pv));
    *dist = std::sqrt(pv[0] * pv[0] + pv[1] * pv[1] + pv[2] * pv[2]);
    return (pv[0] * pv[3] + pv[1] * pv[4] + pv[2] * pv[5]) / *dist;
}

// The sign changes of g over [a, b] from samples every step, each narrowed
// by bisection to a tenth of a millisecond; the instants and whether g rose.
struct Crossing {
    double t;
    bool rising;
};
std::vector<Crossing> crossings(const std::function<double(double)> &g, double a, double b,
                                double step)
{
    std::vector<Crossing> out;
    double t0 = a, g0 = g(a);
    for (double t1 = a + step; t1 <= b + 1e-9; t1 += step) {
        double g1 = g(t1);
        if ((g0 < 0) != (g1 < 0)) {
            double lo = t0, hi = t1, glo = g0;
            while (hi - lo > 1e-4 * SEC) {
                double mid = 0.5 * (lo + hi), gm = g(mid);
                if ((gm < 0) == (glo < 0)) {
                    lo = mid;
                    glo = gm;
                } else {
                    hi = mid;
                }
            }
            out.push_back({0.5 * (lo + hi), g1 > g0});
        }
        t0 = t1;
        g0 = g1;
    }
    return out;
}

// The rate of q by a central difference of half-width 0.002 days.
std::function<double(double)> rate_of(const std::function<double(double)> &q)
{
    return [q](double t) { return std::remainder(q(t + 0.002) - q(t - 0.002), ERFA_D2PI); };
}

const char *const planet_names[10] = {"", "Mercury", "Venus", "", "Mars", "Jupiter",
                                      "Saturn", "Uranus", "Neptune", "Pluto"};

// The reference's phenomena of planet p over [a, b] (UT).
std::vector<Found> ref_phenomena(int p, double a, double b)
{
    std::vector<Found> out;
    const double step = 0.25;
    auto dlon = [p](double t) {
        return std::sin(ref_place(p, t).lon - ref_place(REF_SUN, t).lon);
    };
    for (const Crossing &c : crossings(dlon, a, b, step)) {
        Place pl = ref_place(p, c.t), sun = ref_place(REF_SUN, c.t);
        bool opposite = std::cos(pl.lon - sun.lon) < 0;
        std::string name = opposite ? "opposition"
                           : p > 2  ? "conjunction"
                           : pl.dist < sun.dist ? "inferior conjunction"
                                                : "superior conjunction";
        out.push_back({c.t, name, (pl.lat - sun.lat) / ERFA_DD2R});
    }
    if (p <= 2) {
        auto elong = [p](double t) { return separation(ref_place(p, t), ref_place(REF_SUN, t)); };
        for (const Crossing &c : crossings(rate_of(elong), a, b, step))
            if (!c.rising) {
                bool east = std::sin(ref_place(p, c.t).lon - ref_place(REF_SUN, c.t).lon) > 0;
                out.push_back({c.t, east ? "greatest elongation east" : "greatest elongation west",
                               elong(c.t) / ERFA_DD2R});
            }
    }
    auto lon = [p](double t) { return ref_place(p, t).lon; };
    for (const Crossing &c : crossings(rate_of(lon), a, b, step))
        out.push_back({c.t, c.rising ? "retrograde ends" : "retrograde begins",
                       lon(c.t) / ERFA_DD2R});
    // Mercury to Mars from the Sun; the giant planets' system barycentres
    // from the solar-system barycentre.
    int center = p <= 4 ? REF_SUN : 12;
    double dist;
    auto radial = [p, center, &dist](double t) { return ref_radial(p, center, t, &dist); };
    for (const Crossing &c : crossings(radial, a, b, 1.0)) {
        radial(c.t);
        out.push_back({c.t, c.rising ? "perihelion" : "aphelion", dist});
    }
    return out;
}

// The reference's events of the Moon: nodes, extremes, conjunctions.
std::vector<Found> ref_moon(double a, double b)
{
    std::vector<Found> out;
    const double step = 0.125;
    auto lat = [](double t) { return ref_place(REF_MOON, t).lat; };
    for (const Crossing &c : crossings(lat, a, b, step))
        out.push_back({c.t, c.rising ? "ascending node" : "descending node",
                       ref_place(REF_MOON, c.t).lon / ERFA_DD2R});
    auto dec = [](double t) { return ref_place(REF_MOON, t).dec; };
    for (const Crossing &c : crossings(rate_of(dec), a, b, step))
        out.push_back({c.t, c.rising ? "southernmost" : "northernmost", dec(c.t) / ERFA_DD2R});
    for (int p = 1; p <= 9; p++) {
        if (p == 3)
            continue;
        auto dra = [p](double t) {
            return std::sin(ref_place(REF_MOON, t).ra - ref_place(p, t).ra);
        };
        for (const Crossing &c : crossings(dra, a, b, step)) {
            Place moon = ref_place(REF_MOON, c.t), pl = ref_place(p, c.t);
            if (c.rising && std::cos(moon.ra - pl.ra) > 0)
                out.push_back({c.t, std::string("conjunction with ") + planet_names[p],
                               (moon.dec - pl.dec) / ERFA_DD2R});
        }
    }
    return out;
}

// The Earth's perihelion and aphelion from the reader's Earth about the Sun.
std::vector<Found> ref_earth(double a, double b)
{
    std::vector<Found> out;
    double dist;
    auto radial = [&dist](double t) { return ref_radial(3, REF_SUN, t, &dist); };
    for (const Crossing &c : crossings(radial, a, b, 0.5)) {
        radial(c.t);
        out.push_back({c.t, c.rising ? "perihelion" : "aphelion", dist});
    }
    return out;
}

// Every reference event must be found once by the library, at the same
// instant within tol (days) and with the same value within vtol, and the
// library must find nothing else.
void expect_same(std::vector<Found> got, const std::vector<Found> &want, double tol,
                 double vtol, const std::string &what)
{
    EXPECT_EQ(got.size(), want.size()) << what;
    for (const Found &w : want) {
        std::size_t k = 0;
        while (k < got.size() && !(got[k].name == w.name && std::fabs(got[k].ut - w.ut) < 2.0))
            k++;
        if (k == got.size()) {
            ADD_FAILURE() << what << ": missing " << w.name << " at JD " << w.ut;
            continue;
        }
        EXPECT_NEAR(got[k].ut, w.ut, tol) << what << " " << w.name << " at JD " << w.ut;
        EXPECT_NEAR(got[k].value, w.value, vtol) << what << " " << w.name << " at JD " << w.ut;
        got.erase(got.begin() + static_cast<long>(k));
    }
    for (const Found &g : got)
        ADD_FAILURE() << what << ": unexpected " << g.name << " at JD " << g.ut;
}

double jd0(int y, int m, int d)
{
    double djm0, djm;
    EXPECT_EQ(eraCal2jd(y, m, d, &djm0, &djm), 0);
    return djm0 + djm;
}

// A year of every new kind at two sites: the events are geocentric, so
// the site must not move them.
TEST(Almanac, AYearOfEveryKindAgreesWithAnIndependentSearch)
{
    const double a = jd0(2020, 1, 1);
    const int ndays = 366;
    const orvik::Site sites[2] = {orvik::make_site(-71.13, 42.17, 0.0, 20.0, 1013.0).value(),
                                  orvik::make_site(151.21, -33.87, 40.0, 25.0, 1005.0).value()};
    for (const orvik::Site &site : sites) {
        for (int p = 1; p <= 9; p++) {
            if (p == 3)
                continue;
            orvik::Body body = orvik::planet_body(p).value();
            expect_same(library_events(body, a, ndays, orvik::EV_PHENOMENA, site),
                        ref_phenomena(p, a, a + ndays), SEC, 1e-5, body.name);
        }
        expect_same(library_events(orvik::sun_body(), a, ndays, orvik::EV_APSIDES, site),
                    ref_earth(a, a + ndays), SEC, 1e-9, "Earth");
        expect_same(library_events(orvik::moon_body(), a, ndays,
                                   orvik::EV_NODES | orvik::EV_EXTREMES | orvik::EV_CONJUNCTIONS,
                                   site),
                    ref_moon(a, a + ndays), SEC, 1e-5, "Moon");
    }
}

}  // namespace

namespace {

// Julian date of an ISO instant "YYYY-MM-DDThh:mm:ssZ".
double jd_of_iso(const std::string &iso)
{
    int y, mo, d, h, mi, s;
    EXPECT_EQ(std::sscanf(iso.c_str(), "%d-%d-%dT%d:%d:%d", &y, &mo, &d, &h, &mi, &s), 6) << iso;
    return jd0(y, mo, d) + (h + (mi + s / 60.0) / 60.0) / 24.0;
}

int planet_number(const std::string &name)
{
    for (int p = 1; p <= 9; p++)
        if (name == planet_names[p])
            return p;
    return 0;
}

// The library's elongation of planet p at UT ut: the angle between the
// apparent places of date of the planet and the Sun, degrees.
double library_elongation(int p, double ut)
{
    static orvik::Result<orvik::Ephemeris> eph = orvik::open_ephemeris(data_path("de200.bin"));
    orvik::EphemerisCache cache;
    orvik::Instant at = orvik::make_instant(ut, orvik::TimeScale::ut, orvik::deltat_given(DELTA_T));
    orvik::Place pl = orvik::compute_place(eph.value(), cache, orvik::planet_body(p).value(), at,
                                           nullptr, orvik::Models{})
                          .value();
    orvik::Place sun =
        orvik::compute_place(eph.value(), cache, orvik::sun_body(), at, nullptr, orvik::Models{})
            .value();
    return eraSeps(pl.ra, pl.dec, sun.ra, sun.dec) / ERFA_DD2R;
}

// 2020's phenomena from in-the-sky.org (its own ephemeris, UTC) and the
// examples of Meeus' ch. 36 (mean phenomena corrected by periodic terms,
// TD), each against the nearest event of the same name; the records, each
// with its source, are in tests/data/phenomena_published.json.
TEST(Almanac, PublishedInstants)
{
    std::ifstream in(std::string(ORVIK_SOURCE_DIR) + "/tests/data/phenomena_published.json");
    ASSERT_TRUE(in.good());
    const nlohmann::json records = nlohmann::json::parse(in).at("records");
    const orvik::Site site = orvik::make_site(0.0, 51.48, 0.0, 10.0, 1010.0).value();
    int checked = 0;
    for (const nlohmann::json &r : records) {
        const std::string kind = r.at("kind"), body = r.at("body");
        const nlohmann::json &v = r.at("values");
        const bool itsky = v.contains("time_UTC");
        const bool meeus = r.at("id").get<std::string>().rfind("meeus-", 0) == 0;
        if (!itsky && !(meeus && v.contains("JDE")))
            continue;
        // The instant in UT: UTC within a second of it; Meeus' TD less Delta T.
        // A time without its date ("08:00") is of the record's date.
        std::string iso = itsky ? v.at("time_UTC").get<std::string>() : "";
        if (itsky && iso.find('T') == std::string::npos)
            iso = r.at("date").get<std::string>() + "T" + iso + ":00Z";
        double ut = itsky ? jd_of_iso(iso) : v.at("JDE").get<double>() - TT_UT;
        std::string summary = v.value("summary", "");
        std::string name;
        int p = planet_number(body), moon_with = 0;
        if (kind == "conjunction_RA") {
            if (body.rfind("Moon+", 0) != 0)
                continue;    // two planets: not a kind of event here
            moon_with = planet_number(body.substr(body.find('+') + 1));
            name = std::string("conjunction with ") + planet_names[moon_with];
        } else if (kind == "opposition") {
            name = "opposition";
        } else if (kind == "solar_conjunction" || kind == "conjunction"
                   || kind == "inferior_conjunction") {
            name = p > 2 ? "conjunction"
                   : summary.find("inferior") != std::string::npos || kind == "inferior_conjunction"
                       ? "inferior conjunction"
                       : "superior conjunction";
        } else if (kind == "greatest_elongation") {
            bool east = summary.empty() ? v.at("side") == "east"
                                        : summary.find("east") != std::string::npos;
            name = east ? "greatest elongation east" : "greatest elongation west";
        } else if (kind == "stationary") {
            name = v.at("station") == 1 ? "retrograde begins" : "retrograde ends";
        } else {
            continue;
        }
        if (ut > 2473400.0)    // Saturn's 2125 conjunction: beyond the file
            continue;
        SCOPED_TRACE(r.at("id").get<std::string>());
        orvik::Body b = moon_with ? orvik::moon_body() : orvik::planet_body(p).value();
        int kinds = moon_with ? orvik::EV_CONJUNCTIONS : orvik::EV_PHENOMENA;
        double day = std::floor(ut - 0.5) + 0.5;
        const Found *best = nullptr;
        std::vector<Found> got = library_events(b, day - 5, 11, kinds, site);
        for (const Found &f : got)
            if (f.name == name && (!best || std::fabs(f.ut - ut) < std::fabs(best->ut - ut)))
                best = &f;
        ASSERT_NE(best, nullptr) << name;
        checked++;
        if (meeus) {
            // An approximate method: within an hour; a station, where the
            // rate of longitude passes zero slowly (Mars: 0.016 degrees a
            // day per day), within two.
            bool station = name.rfind("retrograde", 0) == 0;
            EXPECT_NEAR(best->ut, ut, (station ? 2.0 : 1.0) / 24) << name;
        } else if (name.rfind("greatest", 0) == 0) {
            // A flat maximum: the elongation at the published instant within
            // 0.01 degrees of the maximum found.
            EXPECT_NEAR(library_elongation(p, ut), best->value, 0.01) << name;
        } else if (moon_with) {
            EXPECT_NEAR(best->ut, ut, 5.0 / 1440) << name;
        } else {
            // Conjunctions with the Sun and oppositions in ecliptic longitude
            // fall 5 to 17 minutes from the apparent longitudes of date,
            // which the independent search above confirms to a second; the
            // published ones are of another ephemeris and reduction.
            EXPECT_NEAR(best->ut, ut, 20.0 / 1440) << name;
        }
    }
    EXPECT_GT(checked, 60);
}

}  // namespace

namespace {

// The command line lists the new kinds only when named or with all; without
// KINDS each body keeps its former kinds.
TEST(Almanac, CommandLineKinds)
{
    std::string dir = make_tempdir();
    write_file(dir + "/orvik.ini", make_ini(0.0, 51.48, 0.0, 10.0, 1010.0, 2, DELTA_T));
    struct Case {
        std::vector<std::string> args;
        int status;
        std::vector<std::string> listed, absent;   // event names, or words of the error
    };
    const std::vector<Case> cases = {
        {{"-b", "mars", "--events", "-s", "2027-02-19"}, 0, {",rise,", ",set,"}, {",opposition,"}},
        {{"-b", "mars", "--events=all", "-s", "2027-02-19"}, 0, {",rise,", ",opposition,"}, {}},
        {{"-b", "sun", "--events", "-s", "2027-01-01", "-n", "10"}, 0, {",rise,"},
         {",perihelion,"}},
        {{"-b", "sun", "--events=apsides", "-s", "2027-01-01", "-n", "10"}, 0, {",perihelion,"},
         {",rise,"}},
        {{"-b", "moon", "--events=nodes,extremes,conjunctions", "-s", "2027-01-01", "-n", "30"},
         0,
         {",ascending node,", ",descending node,", ",northernmost,", ",southernmost,",
          ",conjunction with Venus,"},
         {",rise,", ",full moon,"}},
        {{"-b", "sun", "--events=nodes"}, 2, {"has no events of nodes"}, {}},
        {{"-b", "moon", "--events=tides"}, 2, {"phenomena, nodes, extremes, conjunctions, eclipses, transits, all"},
         {}},
    };
    for (const Case &c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"-f", "csv"});
        CliResult r = run_cli(dir, args);
        std::string what = c.args[1] + " " + c.args[2];
        EXPECT_EQ(r.status, c.status) << what << r.err;
        const std::string &text = c.status == 0 ? r.out : r.err;
        for (const std::string &w : c.listed)
            EXPECT_NE(text.find(w), std::string::npos) << what << ": " << w;
        for (const std::string &w : c.absent)
            EXPECT_EQ(text.find(w), std::string::npos) << what << ": " << w;
    }
    remove_tree(dir);
}

}  // namespace
