// Eclipses of the Moon against NASA's Five Millennium Canon of Lunar
// Eclipses (1990-1999, with DE405), Meeus' worked examples, and an
// independent search: the shadows by Danjon's rule written out on ERFA's
// apparent places from the independent JPL reader, sampled densely over a
// decade; and the edge cases of a grazing eclipse, a barely total one, a
// span with none and contacts outside the span.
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
#include "events/eclipses.h"
#include "riseset_ref.h"
#include "orvik/body.h"
#include "orvik/ephemeris.h"
#include "orvik/events.h"
#include "orvik/models.h"
#include "orvik/site.h"
#include "orvik/time.h"
#include "testutil.h"

using namespace orviktest;

namespace {

constexpr double SEC = 1.0 / 86400.0;   // days per second
constexpr double DELTA_T = 65.0;        // seconds, TT - UT of the runs (compared in TT)
constexpr double EARTH_KM = 6378.14;    // Earth's equatorial radius, km
// The Moon's semidiameter as the library forms it from the horizontal
// parallax: k pi + 0.0799", k = 0.272453 Earth equatorial radii.
constexpr double MOON_K = 0.272453;
constexpr double MOON_SD_ADD = 0.0799 * ERFA_DAS2R;
constexpr double SUN_RADIUS = 959.63;   // the Sun's semidiameter at 1 au, arc seconds
constexpr double SITE_LONG = -0.0015, SITE_LAT = 51.4778;   // the site, degrees (east, north)

const char *const P1 = "penumbral eclipse begins", *const U1 = "partial eclipse begins",
                  *const U2 = "total eclipse begins", *const GREATEST = "greatest eclipse",
                  *const U3 = "total eclipse ends", *const U4 = "partial eclipse ends",
                  *const P4 = "penumbral eclipse ends";

double jd0(int y, int m, int d)
{
    double djm0, djm;
    EXPECT_EQ(eraCal2jd(y, m, d, &djm0, &djm), 0);
    return djm0 + djm;
}

// Julian date of a date "YYYY-MM-DD" and a time "hh:mm:ss" of it.
double jd_of(const std::string &date, const std::string &time)
{
    int y, mo, d, h = 0, mi = 0, s = 0;
    EXPECT_EQ(std::sscanf(date.c_str(), "%d-%d-%d", &y, &mo, &d), 3) << date;
    if (!time.empty()) {
        EXPECT_EQ(std::sscanf(time.c_str(), "%d:%d:%d", &h, &mi, &s), 3) << time;
    }
    return jd0(y, mo, d) + (h + (mi + s / 60.0) / 60.0) / 24.0;
}

// The library's lunar eclipse rows over ndays UT days from the 0h day0, on
// the bundled file named, at the site (sea level, 20 C, 1013 mb); every
// search must succeed.
std::vector<orvik::skyevent> library_rows(const std::string &file, double day0, int ndays)
{
    orvik::Result<orvik::Ephemeris> eph = orvik::open_ephemeris(data_path(file));
    EXPECT_TRUE(eph.has_value());
    orvik::EphemerisCache cache;
    const orvik::Site site = orvik::make_site(SITE_LONG, SITE_LAT, 0.0, 20.0, 1013.0).value();
    std::vector<orvik::skyevent> out;
    orvik::Result<long> n = orvik::events(
        eph.value(), cache, orvik::moon_body(), site, orvik::Models{},
        orvik::deltat_given(DELTA_T), {day0, ndays, 0.0, {}}, orvik::EV_ECLIPSES,
        [&out](const orvik::skyevent &e) { out.push_back(e); });
    EXPECT_TRUE(n.has_value()) << (n.has_value() ? "" : n.error().message);
    for (const orvik::skyevent &e : out)
        EXPECT_TRUE(e.converged) << e.name << " at " << e.ut;
    return out;
}

// One eclipse as its rows give it: the TT of each contact (NaN when absent)
// and greatest eclipse's facts.
struct Eclipse {
    double p1, u1, u2, greatest, u3, u4, p4;
    std::string type;
    double gamma, penumbral, umbral;
    double p_minutes, u_minutes, t_minutes;   // durations on the rows that begin them
};

std::vector<Eclipse> eclipses_of(const std::vector<orvik::skyevent> &rows)
{
    std::vector<Eclipse> out;
    Eclipse e{};
    auto reset = [&e] {
        e = Eclipse{NAN, NAN, NAN, NAN, NAN, NAN, NAN, "", NAN, NAN, NAN, NAN, NAN, NAN};
    };
    reset();
    for (const orvik::skyevent &r : rows) {
        const std::string name = r.name;
        EXPECT_TRUE(e.type.empty() || e.type == r.facts.eclipse) << name << " at " << r.tt;
        e.type = r.facts.eclipse;
        if (name == P1) {
            e.p1 = r.tt;
            e.p_minutes = r.facts.duration_min;
        } else if (name == U1) {
            e.u1 = r.tt;
            e.u_minutes = r.facts.duration_min;
        } else if (name == U2) {
            e.u2 = r.tt;
            e.t_minutes = r.facts.duration_min;
        } else if (name == GREATEST) {
            e.greatest = r.tt;
            e.gamma = r.facts.gamma;
            e.penumbral = r.facts.penumbral_magnitude;
            e.umbral = r.facts.umbral_magnitude;
        } else if (name == U3) {
            e.u3 = r.tt;
        } else if (name == U4) {
            e.u4 = r.tt;
        } else if (name == P4) {
            e.p4 = r.tt;
            out.push_back(e);
            reset();
        } else {
            ADD_FAILURE() << "row " << name;
        }
    }
    EXPECT_TRUE(e.type.empty()) << "an eclipse without its last contact";
    return out;
}

// The rows of an eclipse come in the order of its phases, each contact
// before greatest eclipse and each ending after it, and the durations are
// the spans of the rows.
void expect_whole(const Eclipse &e, const std::string &what)
{
    EXPECT_LT(e.p1, e.greatest) << what;
    EXPECT_GT(e.p4, e.greatest) << what;
    EXPECT_VVD(e.p_minutes, (e.p4 - e.p1) * 1440.0, 1e-6, what + " P1-P4");
    bool partial = e.type != "penumbral", total = e.type == "total";
    EXPECT_EQ(!std::isnan(e.u1) && !std::isnan(e.u4), partial) << what;
    EXPECT_EQ(!std::isnan(e.u2) && !std::isnan(e.u3), total) << what;
    if (partial) {
        EXPECT_TRUE(e.p1 < e.u1 && e.u4 < e.p4) << what;
        EXPECT_VVD(e.u_minutes, (e.u4 - e.u1) * 1440.0, 1e-6, what + " U1-U4");
    }
    if (total) {
        EXPECT_TRUE(e.u1 < e.u2 && e.u2 < e.greatest && e.greatest < e.u3 && e.u3 < e.u4) << what;
        EXPECT_VVD(e.t_minutes, (e.u3 - e.u2) * 1440.0, 1e-6, what + " U2-U3");
    }
}

// ---- The reference: ERFA's apparent places from the independent reader,
// the shadows written out from Danjon's rule, a dense search.

struct RefShadow {
    double distance;          // Moon's centre from the axis, radians
    double penumbra, umbra;   // the shadows' radii, radians
    double moon_sd, moon_parallax;
    bool north;
};

RefShadow ref_shadow(double tt)
{
    Place m, s;
    EXPECT_TRUE(apparent_de_body(tt, REF_MOON, &m, Gravity::none));
    EXPECT_TRUE(apparent_de_body(tt, REF_SUN, &s, Gravity::none));
    RefShadow r;
    double axis_ra = s.ra + ERFA_DPI, axis_dec = -s.dec;
    r.distance = eraSeps(m.ra, m.dec, axis_ra, axis_dec);
    r.north = m.dec > axis_dec;
    r.moon_parallax = std::asin(EARTH_KM / (m.dist * REF_AU_KM));
    r.moon_sd = MOON_K * r.moon_parallax + MOON_SD_ADD;
    double sun_parallax = std::asin(EARTH_KM / (s.dist * REF_AU_KM));
    double sun_sd = SUN_RADIUS * ERFA_DAS2R / s.dist;
    r.penumbra = 1.01 * r.moon_parallax + sun_parallax + sun_sd;
    r.umbra = 1.01 * r.moon_parallax + sun_parallax - sun_sd;
    return r;
}

// The contacts' functions: the Moon's centre less a shadow's radius plus or
// less its semidiameter (0 penumbral, 1 partial, 2 total).
double ref_contact(double tt, int which)
{
    RefShadow r = ref_shadow(tt);
    double reach = which == 0 ? r.penumbra + r.moon_sd
                   : which == 1 ? r.umbra + r.moon_sd
                                : r.umbra - r.moon_sd;
    return r.distance - reach;
}

// The Moon's topocentric altitude and azimuth at the site, degrees, at UT
// ut from the reference: the geocentric vector less the site's (WGS84),
// then ERFA's refraction constants for 20 C and 1013 mb above 15 degrees,
// where the refraction formulas agree to a few arc seconds.
void ref_moon_horizon(double ut, double *altitude, double *azimuth)
{
    double tt = ut + DELTA_T * SEC;
    Place m;
    EXPECT_TRUE(apparent_de_body(tt, REF_MOON, &m, Gravity::none));
    double az, el;
    topocentric_at({m.ra, m.dec, m.retarded_dist}, ut, tt, SITE_LONG, SITE_LAT, 0.0, &az, &el);
    double refa, refb;
    eraRefco(1013.0, 20.0, 0.0, 0.55, &refa, &refb);
    double tz = std::tan(ERFA_DPI / 2 - el);
    if (el > 15.0 * ERFA_DD2R)
        el += refa * tz + refb * tz * tz * tz;
    *altitude = el * ERFA_DR2D;
    *azimuth = az * ERFA_DR2D;
}

// The reference's eclipses between the TT Julian dates t0 and t1: the
// oppositions from the reader's geometric positions sampled every half day
// and narrowed by golden section, then the distance from the axis every
// five minutes over half a day about each, its least by golden section and
// the contacts by bisection.
std::vector<Eclipse> ref_eclipses(double t0, double t1)
{
    auto opposition_cos = [](double tt) {
        double moon[6], sun[6];
        EXPECT_TRUE(ref_state(tt, REF_MOON, 3, moon));
        EXPECT_TRUE(ref_state(tt, REF_SUN, 3, sun));
        return -eraPdp(moon, sun) / (eraPm(moon) * eraPm(sun));
    };
    std::vector<Eclipse> out;
    const double half = 0.5, step = 300.0 * SEC;
    for (double t = t0 - half; t < t1 + half; t += half) {
        double here = opposition_cos(t);
        if (here < opposition_cos(t - half) || here <= opposition_cos(t + half))
            continue;
        double opposition =
            golden_minimum([&](double u) { return -opposition_cos(u); }, t - half, t + half);
        if (std::acos(opposition_cos(opposition)) > 2.0 * ERFA_DD2R)
            continue;
        double best = opposition, least = 1e9;
        for (double u = opposition - 0.25; u <= opposition + 0.25; u += step) {
            double d = ref_shadow(u).distance;
            if (d < least) {
                least = d;
                best = u;
            }
        }
        double greatest = golden_minimum([](double u) { return ref_shadow(u).distance; },
                                         best - step, best + step);
        if (greatest < t0 || greatest >= t1)
            continue;
        Eclipse e{NAN, NAN, NAN, greatest, NAN, NAN, NAN, "", NAN, NAN, NAN, NAN, NAN, NAN};
        RefShadow r = ref_shadow(e.greatest);
        e.penumbral = (r.penumbra + r.moon_sd - r.distance) / (2.0 * r.moon_sd);
        e.umbral = (r.umbra + r.moon_sd - r.distance) / (2.0 * r.moon_sd);
        if (e.penumbral <= 0.0)
            continue;
        e.gamma = (r.north ? 1.0 : -1.0) * std::sin(r.distance) / std::sin(r.moon_parallax);
        e.type = e.umbral >= 1.0 ? "total" : e.umbral > 0.0 ? "partial" : "penumbral";
        double *begins[3] = {&e.p1, &e.u1, &e.u2}, *ends[3] = {&e.p4, &e.u4, &e.u3};
        for (int which = 0; which < 3; which++) {
            auto f = [which](double tt) { return ref_contact(tt, which); };
            if (f(e.greatest) >= 0.0)
                break;
            double lo = e.greatest;
            while (f(lo) < 0.0)
                lo -= step;
            *begins[which] = bisect(f, lo, lo + step, 1e-3 * SEC);
            double hi = e.greatest;
            while (f(hi) < 0.0)
                hi += step;
            *ends[which] = bisect(f, hi - step, hi, 1e-3 * SEC);
        }
        out.push_back(e);
    }
    return out;
}

// Compares the library's eclipse with the reference's: the same type, the
// instants within tol_s seconds, gamma and the magnitudes within 2e-4.
void expect_as_reference(const Eclipse &got, const Eclipse &want, double tol_s,
                         const std::string &what)
{
    EXPECT_EQ(got.type, want.type) << what;
    EXPECT_VVD(got.gamma, want.gamma, 1e-4, what + " gamma");
    EXPECT_VVD(got.penumbral, want.penumbral, 2e-4, what + " penumbral magnitude");
    EXPECT_VVD(got.umbral, want.umbral, 2e-4, what + " umbral magnitude");
    const double got_t[7] = {got.p1, got.u1, got.u2, got.greatest, got.u3, got.u4, got.p4};
    const double want_t[7] = {want.p1, want.u1, want.u2, want.greatest, want.u3, want.u4, want.p4};
    const char *const names[7] = {"P1", "U1", "U2", "greatest", "U3", "U4", "P4"};
    for (int k = 0; k < 7; k++) {
        EXPECT_EQ(std::isnan(got_t[k]), std::isnan(want_t[k])) << what << " " << names[k];
        if (!std::isnan(want_t[k])) {
            EXPECT_VVD((got_t[k] - want_t[k]) / SEC, 0.0, tol_s, what + " " + names[k] + " (s)");
        }
    }
}

nlohmann::json published_records()
{
    std::ifstream in(std::string(ORVIK_SOURCE_DIR) + "/tests/data/eclipses_published.json");
    EXPECT_TRUE(in.good());
    return nlohmann::json::parse(in).at("records");
}

// ---- Against published figures.

// The canon's eclipses of 1990-1999, with the library on DE405 (the canon
// took VSOP87 and ELP-2000/82, about 1" and 2 s from DE405): every one and
// no other, greatest eclipse within 3 s TD, gamma within 0.0005, the
// magnitudes within 0.002 and the durations within 0.2 minutes.
TEST(LunarEclipses, FiveMillenniumCanon1990To1999)
{
    std::vector<Eclipse> found = eclipses_of(library_rows("de405.bin", jd0(1990, 1, 1), 3652));
    std::vector<nlohmann::json> canon;
    for (const nlohmann::json &r : published_records())
        if (r.at("kind") == "lunar_eclipse" && r.at("source").at("publication").get<std::string>()
                                                   .find("Five Millennium") != std::string::npos)
            canon.push_back(r);
    ASSERT_EQ(found.size(), canon.size());
    for (std::size_t i = 0; i < canon.size(); i++) {
        const nlohmann::json &v = canon[i].at("values");
        const std::string what = canon[i].at("id");
        const Eclipse &e = found[i];
        expect_whole(e, what);
        EXPECT_EQ(e.type, v.at("type").get<std::string>()) << what;
        double td = jd_of(canon[i].at("date"), v.at("greatest_eclipse_TD"));
        EXPECT_VVD((e.greatest - td) / SEC, 0.0, 3.0, what + " greatest eclipse (s)");
        EXPECT_VVD(e.gamma, v.at("gamma_earth_radii").get<double>(), 5e-4, what + " gamma");
        EXPECT_VVD(e.penumbral, v.at("penumbral_magnitude").get<double>(), 2e-3,
                   what + " penumbral magnitude");
        EXPECT_VVD(e.umbral, v.at("umbral_magnitude").get<double>(), 2e-3,
                   what + " umbral magnitude");
        const double got[3] = {e.p_minutes, e.u_minutes, e.t_minutes};
        const char *const keys[3] = {"penumbral_duration_min", "partial_duration_min",
                                     "total_duration_min"};
        for (int k = 0; k < 3; k++) {
            if (v.at(keys[k]).is_null())
                EXPECT_TRUE(std::isnan(got[k])) << what << " " << keys[k];
            else
                EXPECT_VVD(got[k], v.at(keys[k]).get<double>(), 0.2, what + " " + keys[k]);
        }
    }
}

// Meeus' examples 54.c and 54.d, from his mean-phase series: greatest
// eclipse within 60 s and the semidurations within 1.5 minutes (the book
// gives whole minutes). His gamma differs from the canon's by up to
// 0.0033 (the record of 1997 gives the canon's -0.3768 beside his
// -0.3791); his magnitudes carry that difference over the Moon's diameter
// of 0.545 Earth radii, so they are held to 0.0035 / 0.545.
TEST(LunarEclipses, MeeusExamples)
{
    for (const nlohmann::json &r : published_records()) {
        const std::string what = r.at("id");
        if (what.find("Meeus54") == std::string::npos)
            continue;
        const nlohmann::json &v = r.at("values");
        double jde = v.at("JDE_max");
        std::vector<Eclipse> found =
            eclipses_of(library_rows("de405.bin", std::floor(jde - 0.5) + 0.5, 1));
        ASSERT_EQ(found.size(), 1u) << what;
        const Eclipse &e = found[0];
        EXPECT_EQ(e.type, v.at("type").get<std::string>()) << what;
        EXPECT_VVD((e.greatest - jde) / SEC, 0.0, 60.0, what + " greatest eclipse (s)");
        EXPECT_VVD(e.gamma, v.at("gamma_earth_radii").get<double>(), 0.0035, what + " gamma");
        if (v.contains("penumbral_magnitude")) {
            EXPECT_VVD(e.penumbral, v.at("penumbral_magnitude").get<double>(), 0.0035 / 0.545,
                       what + " penumbral magnitude");
        }
        if (v.contains("umbral_magnitude")) {
            EXPECT_VVD(e.umbral, v.at("umbral_magnitude").get<double>(), 0.0035 / 0.545,
                       what + " umbral magnitude");
        }
        const double got[3] = {e.p_minutes, e.u_minutes, e.t_minutes};
        const char *const keys[3] = {"semiduration_penumbral_min", "semiduration_partial_min",
                                     "semiduration_total_min"};
        for (int k = 0; k < 3; k++)
            if (v.contains(keys[k])) {
                EXPECT_VVD(got[k] / 2.0, v.at(keys[k]).get<double>(), 1.5, what + " " + keys[k]);
            }
    }
}

// ---- Against the independent search.

// Every eclipse of 2000-2009 on DE200: the same eclipses of the same types,
// their contacts and greatest eclipse within half a second; each row's
// value the Moon's refracted altitude at the site within 0.001 degrees
// (where the Moon is above 15 degrees or below -2, without refraction) and
// its azimuth within 0.0005 degrees.
TEST(LunarEclipses, DecadeAgainstIndependentSearch)
{
    const double day0 = jd0(2000, 1, 1);
    const int ndays = 3653;
    std::vector<orvik::skyevent> rows = library_rows("de200.bin", day0, ndays);
    for (const orvik::skyevent &r : rows) {
        double altitude, azimuth;
        ref_moon_horizon(r.ut, &altitude, &azimuth);
        std::string what = std::string(r.name) + " at " + std::to_string(r.ut);
        if (altitude > 15.0 || altitude < -2.0) {
            EXPECT_VVD(r.value, altitude, 1e-3, what + " altitude");
        }
        EXPECT_VVD(std::remainder(r.azimuth - azimuth, 360.0), 0.0, 5e-4, what + " azimuth");
    }
    std::vector<Eclipse> found = eclipses_of(rows);
    std::vector<Eclipse> want = ref_eclipses(day0 + DELTA_T * SEC, day0 + ndays + DELTA_T * SEC);
    ASSERT_EQ(found.size(), want.size());
    for (std::size_t i = 0; i < want.size(); i++) {
        char what[64];
        std::snprintf(what, sizeof what, "eclipse at TT %.4f", want[i].greatest);
        expect_whole(found[i], what);
        expect_as_reference(found[i], want[i], 0.5, what);
    }
}

// Edge cases, each a span of UT days and the rows it must give:
//   1999 January 31, grazing: the Moon's edge within 0.03 of its diameter
//     of the umbra, which it does not reach (the canon's umbral magnitude
//     -0.0258)
//   2015 April 4, barely total (umbral magnitude 1.001): U2 and U3 under
//     five minutes apart
//   1990 September to December: no eclipse
//   1992 December 9, greatest eclipse 23:44 UT: its last contacts on
//     December 10 come with it, and a span of December 10 alone has none
//   1996 April 4, greatest eclipse 00:10 TD: P1 and U1 on April 3 come with
//     it, and a span of April 3 alone has none
//   spans to two days of the ends of DE200 (1959 December 10 to 2060
//     January 30): searched whole, no eclipse
// Each eclipse is compared with the independent search as in the decade.
TEST(LunarEclipses, EdgeCases)
{
    struct Case {
        const char *what;
        int y, m, d, ndays;
        std::vector<const char *> rows;
        double umbral_low, umbral_high;   // the umbral magnitude's bounds
    };
    const std::vector<const char *> total{P1, U1, U2, GREATEST, U3, U4, P4};
    const Case cases[] = {
        {"grazing penumbral 1999-01-31", 1999, 1, 31, 1, {P1, GREATEST, P4}, -0.03, 0.0},
        {"barely total 2015-04-04", 2015, 4, 4, 1, total, 1.0, 1.002},
        {"none in 1990-09-01..12-31", 1990, 9, 1, 122, {}, NAN, NAN},
        {"1992-12-09 ending on the 10th", 1992, 12, 9, 1, total, 1.2, 1.3},
        {"1992-12-10 alone", 1992, 12, 10, 1, {}, NAN, NAN},
        {"1996-04-04 beginning on the 3rd", 1996, 4, 4, 1, total, 1.3, 1.4},
        {"1996-04-03 alone", 1996, 4, 3, 1, {}, NAN, NAN},
        {"from two days after DE200's first", 1959, 12, 12, 40, {}, NAN, NAN},
        {"to two days before DE200's last", 2059, 12, 19, 40, {}, NAN, NAN},
    };
    for (const Case &c : cases) {
        const double day0 = jd0(c.y, c.m, c.d);
        std::vector<orvik::skyevent> rows = library_rows("de200.bin", day0, c.ndays);
        ASSERT_EQ(rows.size(), c.rows.size()) << c.what;
        for (std::size_t k = 0; k < rows.size(); k++)
            EXPECT_STREQ(rows[k].name, c.rows[k]) << c.what;
        if (rows.empty())
            continue;
        std::vector<Eclipse> found = eclipses_of(rows);
        ASSERT_EQ(found.size(), 1u) << c.what;
        const Eclipse &e = found[0];
        expect_whole(e, c.what);
        double greatest_ut = e.greatest - DELTA_T * SEC;
        EXPECT_TRUE(greatest_ut >= day0 && greatest_ut < day0 + c.ndays) << c.what;
        EXPECT_GT(e.umbral, c.umbral_low) << c.what;
        EXPECT_LT(e.umbral, c.umbral_high) << c.what;
        std::vector<Eclipse> want = ref_eclipses(e.greatest - 0.5, e.greatest + 0.5);
        ASSERT_EQ(want.size(), 1u) << c.what;
        expect_as_reference(e, want[0], 0.5, c.what);
    }
    std::vector<Eclipse> barely = eclipses_of(library_rows("de200.bin", jd0(2015, 4, 4), 1));
    ASSERT_EQ(barely.size(), 1u);
    EXPECT_LT(barely[0].t_minutes, 5.0);
}

// ---- A fixture sky, whose eclipses are known in closed form.

// The Sun fixed at right ascension and declination 0, 1 au away; the Moon
// at the parallax FIXTURE_PARALLAX (its semidiameter 0.2725 of it) moving
// east along the declination beta at FIXTURE_RATE radians a day, opposite
// the Sun at FIXTURE_T0. A point at (180 degrees + x, beta) lies at D from
// the antisolar point with cos D = cos beta cos x, so that the Moon's centre
// is at D from the axis at FIXTURE_T0 -+ acos(cos D / cos beta) / RATE.
constexpr double FIXTURE_T0 = 2451545.3, FIXTURE_RATE = 0.22;
constexpr double FIXTURE_PARALLAX = 57.0 / 60.0 * ERFA_DD2R;

struct FixtureRow {
    orvik::EclipseRow row;
    bool converged;
};

// The rows lunar_eclipses gives over [ut0, ut1) for the Moon at declination
// beta (radians); with places false every apparent place is NaN.
std::vector<FixtureRow> fixture_rows(double beta, double ut0, double ut1, bool places = true)
{
    auto moon_ra = [](double ut) { return ERFA_DPI + FIXTURE_RATE * (ut - FIXTURE_T0); };
    const double moon_au = EARTH_KM / std::sin(FIXTURE_PARALLAX) / REF_AU_KM;
    orvik::AlmanacSky sky;
    sky.place = [=](const orvik::Body &body, double ut) {
        orvik::Place p{};
        bool sun = body.kind == orvik::BodyKind::sun;
        p.ra = places ? (sun ? 0.0 : moon_ra(ut)) : NAN;
        p.dec = sun ? 0.0 : beta;
        p.distance = sun ? 1.0 : moon_au;
        p.horizontal_parallax = sun ? NAN : FIXTURE_PARALLAX;
        p.semidiameter = sun ? NAN : 0.2725 * FIXTURE_PARALLAX;
        return p;
    };
    sky.state = [=](orvik::EphemerisItem item, double ut) {
        orvik::ItemState s{};
        if (item == orvik::EphemerisItem::sun)
            s.position[0] = 1.0;
        if (item == orvik::EphemerisItem::moon)
            eraS2c(moon_ra(ut), beta, s.position);
        for (double &x : s.position)
            x *= item == orvik::EphemerisItem::moon ? moon_au : 1.0;
        return s;
    };
    sky.tt = [](double ut) { return ut; };
    sky.emrat = 81.3;
    std::vector<FixtureRow> out;
    orvik::lunar_eclipses({sky, {}, nullptr}, ut0, ut1,
                          [&out](const orvik::EclipseRow &row, bool converged) {
                              out.push_back({row, converged});
                          });
    return out;
}

// Eclipses of each type in the fixture, north and south of the axis: the
// rows, their instants to 0.01 s, gamma and the magnitudes to 1e-9 from the
// closed form; none when the Moon passes beyond the penumbra, nor when its
// greatest eclipse falls outside [ut0, ut1) though contacts fall inside;
// a sky whose places cannot be had gives the one row that says so.
TEST(LunarEclipses, FixtureInClosedForm)
{
    const double arcmin = ERFA_DD2R / 60.0;
    const double sun_parallax = std::asin(EARTH_KM / REF_AU_KM);
    const double sun_sd = SUN_RADIUS * ERFA_DAS2R, moon_sd = 0.2725 * FIXTURE_PARALLAX;
    const double penumbra = 1.01 * FIXTURE_PARALLAX + sun_parallax + sun_sd;
    const double umbra = 1.01 * FIXTURE_PARALLAX + sun_parallax - sun_sd;
    const double reach[3] = {penumbra + moon_sd, umbra + moon_sd, umbra - moon_sd};
    struct Case {
        double beta_arcmin;
        const char *type;
        std::vector<const char *> rows;
    };
    const Case cases[] = {
        {20.0, "total", {P1, U1, U2, GREATEST, U3, U4, P4}},
        {-50.0, "partial", {P1, U1, GREATEST, U4, P4}},
        {70.0, "penumbral", {P1, GREATEST, P4}},
        {95.0, "", {}},
    };
    for (const Case &c : cases) {
        const double beta = c.beta_arcmin * arcmin;
        const std::string what = "beta " + std::to_string(c.beta_arcmin) + "'";
        std::vector<FixtureRow> rows = fixture_rows(beta, FIXTURE_T0 - 16.0, FIXTURE_T0 + 16.0);
        ASSERT_EQ(rows.size(), c.rows.size()) << what;
        for (std::size_t k = 0; k < rows.size(); k++) {
            const orvik::EclipseRow &r = rows[k].row;
            const std::string name = r.name, at = what + " " + name;
            EXPECT_TRUE(rows[k].converged) << at;
            EXPECT_EQ(name, c.rows[k]) << what;
            EXPECT_STREQ(r.facts.eclipse, c.type) << at;
            EXPECT_TRUE(std::isnan(r.value) && std::isnan(r.azimuth)) << at << ": no site";
            double want = FIXTURE_T0;
            int which = name == P1 || name == P4 ? 0 : name == U1 || name == U4 ? 1 : 2;
            if (name != GREATEST) {
                double half = std::acos(std::cos(reach[which]) / std::cos(beta)) / FIXTURE_RATE;
                want += name.find("begins") != std::string::npos ? -half : half;
            }
            EXPECT_VVD((r.ut - want) / SEC, 0.0, 0.01, at + " (s)");
            if (name == GREATEST) {
                EXPECT_VVD(r.facts.gamma, std::sin(beta) / std::sin(FIXTURE_PARALLAX), 1e-9, at);
                EXPECT_VVD(r.facts.penumbral_magnitude,
                           (penumbra + moon_sd - std::fabs(beta)) / (2.0 * moon_sd), 1e-9, at);
                EXPECT_VVD(r.facts.umbral_magnitude,
                           (umbra + moon_sd - std::fabs(beta)) / (2.0 * moon_sd), 1e-9, at);
            } else {
                EXPECT_TRUE(std::isnan(r.facts.gamma) && std::isnan(r.facts.umbral_magnitude))
                    << at;
            }
            if (name.find("begins") != std::string::npos) {
                double half = std::acos(std::cos(reach[which]) / std::cos(beta)) / FIXTURE_RATE;
                EXPECT_VVD(r.facts.duration_min, 2.0 * half * 1440.0, 1e-3, at);
            } else {
                EXPECT_TRUE(std::isnan(r.facts.duration_min)) << at;
            }
        }
    }
    const double beta = 20.0 * arcmin;
    EXPECT_TRUE(fixture_rows(beta, FIXTURE_T0 - 16.0, FIXTURE_T0 - 0.01).empty());
    EXPECT_TRUE(fixture_rows(beta, FIXTURE_T0 + 0.01, FIXTURE_T0 + 16.0).empty());
    std::vector<FixtureRow> failed = fixture_rows(beta, FIXTURE_T0 - 16.0, FIXTURE_T0 + 16.0, false);
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_FALSE(failed[0].converged);
    EXPECT_STREQ(failed[0].row.name, "eclipses");
    EXPECT_EQ(failed[0].row.ut, FIXTURE_T0 - 16.0);
}

}  // namespace
