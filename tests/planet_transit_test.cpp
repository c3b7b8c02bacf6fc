// Transits of Mercury and Venus across the Sun against Espenak's figures
// for Mercury's transit of 2016, and against an independent search on
// ERFA's apparent places from the independent JPL reader: every transit of
// 1960-2060, the contacts written out from the discs' radii and found on
// dense samples.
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
constexpr double SUN_RADIUS = 959.63;   // the Sun's semidiameter at 1 au, arc seconds
// The planets' semidiameters at 1 au of the program's records, arc seconds
// (the IAU radii, 2439.7 and 6051.8 km, give 3.364" and 8.344").
constexpr double PLANET_RADIUS[3] = {0.0, 3.36, 8.34};

const char *const CONTACT_NAMES[5] = {"transit contact I", "transit contact II",
                                      "greatest transit", "transit contact III",
                                      "transit contact IV"};

double jd0(int y, int m, int d)
{
    double djm0, djm;
    EXPECT_EQ(eraCal2jd(y, m, d, &djm0, &djm), 0);
    return djm0 + djm;
}

// One transit: the instants of contacts I, II, greatest transit, III and
// IV (NaN when absent) and the separations there, arc seconds.
struct Transit {
    double t[5];
    double separation[5];
};

// The library's transits of planet (1 Mercury, 2 Venus) over ndays UT days
// from the 0h day0 with Delta T delta_t (s), on the bundled file named, in
// UT; every search must succeed and the rows come in the order of the
// contacts.
std::vector<Transit> library_transits(int planet, double day0, int ndays, double delta_t,
                                      const std::string &file = "de200.bin")
{
    orvik::Result<orvik::Ephemeris> eph = orvik::open_ephemeris(data_path(file));
    EXPECT_TRUE(eph.has_value());
    orvik::EphemerisCache cache;
    const orvik::Site site = orvik::make_site(0.0, 51.48, 0.0, 10.0, 1010.0).value();
    std::vector<orvik::skyevent> rows;
    orvik::Result<long> n = orvik::events(
        eph.value(), cache, orvik::planet_body(planet).value(), site, orvik::Models{},
        orvik::deltat_given(delta_t), {day0, ndays, 0.0, {}}, orvik::EV_TRANSITS,
        [&rows](const orvik::skyevent &e) { rows.push_back(e); });
    EXPECT_TRUE(n.has_value()) << (n.has_value() ? "" : n.error().message);
    std::vector<Transit> out;
    Transit tr;
    int last = 4;    // the index of the last row's name
    for (const orvik::skyevent &e : rows) {
        EXPECT_TRUE(e.converged) << e.name;
        EXPECT_TRUE(std::isnan(e.azimuth) && e.facts.eclipse[0] == '\0') << e.name;
        int k = 0;
        while (k < 5 && e.name != std::string(CONTACT_NAMES[k]))
            k++;
        EXPECT_TRUE(k < 5 && (k == 0 ? last == 4 : k > last)) << "row " << e.name;
        if (k == 0)
            for (int j = 0; j < 5; j++)
                tr.t[j] = tr.separation[j] = NAN;
        if (k < 5) {
            tr.t[k] = e.ut;
            tr.separation[k] = e.value;
            last = k;
        }
        if (k == 4)
            out.push_back(tr);
    }
    EXPECT_EQ(last, 4) << "a transit without its contact IV";
    return out;
}

// ---- The reference: ERFA's apparent places from the independent reader.

// The separation of the centres and the radii's sum and difference, arc
// seconds, at TT tt.
struct RefDiscs {
    double separation, outer, inner;
};

RefDiscs ref_discs(int planet, double tt)
{
    Place p, s;
    EXPECT_TRUE(apparent_de_body(tt, planet, &p, Gravity::sun));
    EXPECT_TRUE(apparent_de_body(tt, REF_SUN, &s, Gravity::none));
    double sun = SUN_RADIUS / s.dist, body = PLANET_RADIUS[planet] / p.dist;
    return {eraSeps(p.ra, p.dec, s.ra, s.dec) / ERFA_DAS2R, sun + body, sun - body};
}

// The reference's transits of planet between the TT Julian dates t0 and t1,
// in TT: the inferior conjunctions from the reader's geometric positions
// sampled daily and narrowed by golden section; near one within 0.35
// degrees of the Sun, the apparent separation every two minutes over 0.6
// days, its least by golden section, the contacts by bisection.
std::vector<Transit> ref_transits(int planet, double t0, double t1)
{
    auto conjunction_cos = [planet](double tt, bool *inferior) {
        double p[6], s[6];
        EXPECT_TRUE(ref_state(tt, planet, 3, p));
        EXPECT_TRUE(ref_state(tt, REF_SUN, 3, s));
        *inferior = eraPm(p) < eraPm(s);
        return eraPdp(p, s) / (eraPm(p) * eraPm(s));
    };
    auto cosine = [&conjunction_cos](double tt) {
        bool inferior;
        return conjunction_cos(tt, &inferior);
    };
    std::vector<Transit> out;
    const double step = 120.0 * SEC;
    for (double t = t0 - 1.0; t < t1 + 1.0; t += 1.0) {
        bool inferior;
        double here = conjunction_cos(t, &inferior);
        if (!inferior || here < cosine(t - 1.0) || here <= cosine(t + 1.0))
            continue;
        double conjunction = golden_minimum([&](double u) { return -cosine(u); }, t - 1.0, t + 1.0);
        if (std::acos(cosine(conjunction)) > 0.35 * ERFA_DD2R)
            continue;
        auto separation = [planet](double u) { return ref_discs(planet, u).separation; };
        double best = conjunction, least = 1e9;
        for (double u = conjunction - 0.3; u <= conjunction + 0.3; u += step)
            if (separation(u) < least) {
                least = separation(u);
                best = u;
            }
        Transit tr;
        tr.t[2] = golden_minimum(separation, best - step, best + step);
        RefDiscs at = ref_discs(planet, tr.t[2]);
        if (tr.t[2] < t0 || tr.t[2] >= t1 || at.separation >= at.outer)
            continue;
        for (int inner = 0; inner < 2; inner++) {
            auto g = [planet, inner](double u) {
                RefDiscs d = ref_discs(planet, u);
                return d.separation - (inner ? d.inner : d.outer);
            };
            int begins = inner ? 1 : 0, ends = inner ? 3 : 4;
            tr.t[begins] = tr.t[ends] = NAN;
            if (g(tr.t[2]) >= 0.0)
                continue;
            double lo = tr.t[2], hi = tr.t[2];
            while (g(lo) < 0.0)
                lo -= step;
            while (g(hi) < 0.0)
                hi += step;
            tr.t[begins] = bisect(g, lo, lo + step, 1e-3 * SEC);
            tr.t[ends] = bisect(g, hi - step, hi, 1e-3 * SEC);
        }
        for (int k = 0; k < 5; k++)
            tr.separation[k] = std::isnan(tr.t[k]) ? NAN : ref_discs(planet, tr.t[k]).separation;
        out.push_back(tr);
    }
    return out;
}

// ---- Against published figures.

// Mercury's transit of 2016 May 9 from Espenak's table in the Observer's
// Handbook (contacts to the second, UT) within 5 s, with the observed
// Delta T of the day (68.3 s: 68.10 on January 1 and 68.40 on July 1 in
// the IERS series), and the least separation of his catalogue (318.5")
// within 0.5", on DE405.
TEST(PlanetTransits, Mercury2016Published)
{
    std::ifstream in(std::string(ORVIK_SOURCE_DIR) + "/tests/data/eclipses_published.json");
    ASSERT_TRUE(in.good());
    const nlohmann::json records = nlohmann::json::parse(in).at("records");
    std::vector<Transit> found = library_transits(1, jd0(2016, 5, 9), 1, 68.3, "de405.bin");
    ASSERT_EQ(found.size(), 1u);
    const Transit &tr = found[0];
    const char *const keys[5] = {"I_UT", "II_UT", "greatest_UT", "III_UT", "IV_UT"};
    int checked = 0;
    for (const nlohmann::json &r : records) {
        if (r.at("kind") != "transit" || r.at("event") != "transit-mercury-2016-05-09")
            continue;
        const nlohmann::json &v = r.at("values");
        if (v.contains("min_separation_arcsec")) {
            EXPECT_VVD(tr.separation[2], v.at("min_separation_arcsec").get<double>(), 0.5,
                       "least separation (\")");
        }
        std::string time = v.at("I_UT");
        if (time.size() < 8)
            continue;    // the catalogue's minutes
        for (int k = 0; k < 5; k++) {
            int h, m, s;
            ASSERT_EQ(std::sscanf(v.at(keys[k]).get<std::string>().c_str(), "%d:%d:%d", &h, &m,
                                  &s),
                      3);
            double ut = jd0(2016, 5, 9) + (h + (m + s / 60.0) / 60.0) / 24.0;
            EXPECT_VVD((tr.t[k] - ut) / SEC, 0.0, 5.0, std::string(keys[k]) + " (s)");
        }
        checked++;
    }
    EXPECT_EQ(checked, 1);
}

// ---- Against the independent search.

// Every transit of Mercury and Venus in 1960-2059 on DE200: the same
// transits, their contacts and greatest transit within 0.2 s and the
// separations within 0.01".
TEST(PlanetTransits, CenturyAgainstIndependentSearch)
{
    constexpr double DELTA_T = 60.0;
    const double day0 = jd0(1960, 1, 1), ndays = jd0(2060, 1, 1) - day0;
    for (int planet = 1; planet <= 2; planet++) {
        std::vector<Transit> found =
            library_transits(planet, day0, static_cast<int>(ndays), DELTA_T);
        std::vector<Transit> want =
            ref_transits(planet, day0 + DELTA_T * SEC, day0 + ndays + DELTA_T * SEC);
        ASSERT_EQ(found.size(), want.size()) << "planet " << planet;
        for (std::size_t i = 0; i < want.size(); i++) {
            char what[64];
            std::snprintf(what, sizeof what, "planet %d at TT %.4f", planet, want[i].t[2]);
            for (int k = 0; k < 5; k++) {
                ASSERT_EQ(std::isnan(found[i].t[k]), std::isnan(want[i].t[k]))
                    << what << " " << CONTACT_NAMES[k];
                if (std::isnan(want[i].t[k]))
                    continue;
                EXPECT_VVD((found[i].t[k] + DELTA_T * SEC - want[i].t[k]) / SEC, 0.0, 0.2,
                           std::string(what) + " " + CONTACT_NAMES[k] + " (s)");
                EXPECT_VVD(found[i].separation[k], want[i].separation[k], 0.01,
                           std::string(what) + " " + CONTACT_NAMES[k] + " (\")");
            }
        }
    }
}

// Spans at the edges: Venus' transit of 2012, greatest on June 6 at
// 01:30 UT, lists its first contacts of June 5 with it, and June 5 alone
// has none; Mercury has none in 2017, nor (searched whole) in spans to two
// days of the ends of DE200 (1959 December 10 to 2060 January 30).
TEST(PlanetTransits, SpanEdges)
{
    std::vector<Transit> june6 = library_transits(2, jd0(2012, 6, 6), 1, 67.0);
    ASSERT_EQ(june6.size(), 1u);
    EXPECT_LT(june6[0].t[0], jd0(2012, 6, 6));
    EXPECT_LT(june6[0].t[1], jd0(2012, 6, 6));
    EXPECT_TRUE(library_transits(2, jd0(2012, 6, 5), 1, 67.0).empty());
    EXPECT_TRUE(library_transits(1, jd0(2017, 1, 1), 365, 68.6).empty());
    for (int planet = 1; planet <= 2; planet++) {
        EXPECT_TRUE(library_transits(planet, jd0(1959, 12, 12), 40, 0.0).empty());
        EXPECT_TRUE(library_transits(planet, jd0(2059, 12, 19), 40, 0.0).empty());
    }
}

// ---- A fixture sky, whose transits are known in closed form.

// The Sun fixed at right ascension and declination 0, 1 au away (its
// radius 959.63"); Mercury 0.3 au away with a diameter of 10", moving east
// along the declination delta at FIXTURE_RATE radians a day, at right
// ascension 0 at FIXTURE_T0. A point at (x, delta) lies at S from the
// Sun's centre with cos S = cos delta cos x, so that the centres are S apart
// at FIXTURE_T0 -+ acos(cos S / cos delta) / FIXTURE_RATE.
constexpr double FIXTURE_T0 = 2451545.3, FIXTURE_RATE = 0.028;   // about 4' an hour
constexpr double FIXTURE_DIAMETER = 10.0, FIXTURE_AU = 0.3;

// The rows planet_transits gives over [ut0, ut1) for Mercury at the
// declination delta (arc seconds).
std::vector<orvik::EclipseRow> fixture_rows(double delta, double ut0, double ut1)
{
    auto ra = [](double ut) { return FIXTURE_RATE * (ut - FIXTURE_T0); };
    const double dec = delta * ERFA_DAS2R;
    orvik::AlmanacSky sky;
    sky.place = [=](const orvik::Body &body, double ut) {
        orvik::Place p{};
        bool sun = body.kind == orvik::BodyKind::sun;
        p.ra = sun ? 0.0 : ra(ut);
        p.dec = sun ? 0.0 : dec;
        p.distance = sun ? 1.0 : FIXTURE_AU;
        p.diameter = sun ? NAN : FIXTURE_DIAMETER;
        return p;
    };
    sky.state = [=](orvik::EphemerisItem item, double ut) {
        orvik::ItemState s{};
        if (item == orvik::EphemerisItem::sun)
            s.position[0] = 1.0;
        if (item == orvik::EphemerisItem::mercury) {
            eraS2c(ra(ut), dec, s.position);
            for (double &x : s.position)
                x *= FIXTURE_AU;
        }
        return s;
    };
    sky.tt = [](double ut) { return ut; };
    sky.emrat = 81.3;
    std::vector<orvik::EclipseRow> out;
    orvik::planet_transits({sky, {}, nullptr}, orvik::planet_body(1).value(), ut0, ut1,
                           [&out](const orvik::EclipseRow &row, bool converged) {
                               EXPECT_TRUE(converged) << row.name;
                               out.push_back(row);
                           });
    return out;
}

// A central and a grazing transit in the fixture (the grazing one, its
// centre passing between the radii's difference and sum, without contacts
// II and III) and a near miss: the rows, their instants to 0.01 s and the
// separations to 1e-6" at greatest transit, 1e-4" at the contacts (found to
// a millisecond, in which the separation changes by 7e-5"); none when
// greatest transit falls outside [ut0, ut1).
TEST(PlanetTransits, FixtureInClosedForm)
{
    const double outer = SUN_RADIUS + 0.5 * FIXTURE_DIAMETER;
    const double inner = SUN_RADIUS - 0.5 * FIXTURE_DIAMETER;
    struct Case {
        double delta;   // arc seconds
        std::vector<int> contacts;
    };
    const Case cases[] = {
        {600.0, {0, 1, 2, 3, 4}},
        {-960.0, {0, 2, 4}},
        {966.0, {}},
    };
    for (const Case &c : cases) {
        const std::string what = "delta " + std::to_string(c.delta) + "\"";
        std::vector<orvik::EclipseRow> rows =
            fixture_rows(c.delta, FIXTURE_T0 - 16.0, FIXTURE_T0 + 16.0);
        ASSERT_EQ(rows.size(), c.contacts.size()) << what;
        const double cos_delta = std::cos(c.delta * ERFA_DAS2R);
        for (std::size_t k = 0; k < rows.size(); k++) {
            int contact = c.contacts[k];
            const std::string at = what + " " + CONTACT_NAMES[contact];
            EXPECT_STREQ(rows[k].name, CONTACT_NAMES[contact]) << what;
            EXPECT_TRUE(std::isnan(rows[k].azimuth)) << at;
            double separation = contact == 2 ? std::fabs(c.delta)
                                : contact == 0 || contact == 4 ? outer
                                                               : inner;
            double half =
                std::acos(std::cos(separation * ERFA_DAS2R) / cos_delta) / FIXTURE_RATE;
            double want = FIXTURE_T0 + (contact < 2 ? -half : contact > 2 ? half : 0.0);
            EXPECT_VVD((rows[k].ut - want) / SEC, 0.0, 0.01, at + " (s)");
            EXPECT_VVD(rows[k].value, separation, contact == 2 ? 1e-6 : 1e-4, at + " (\")");
        }
    }
    EXPECT_TRUE(fixture_rows(600.0, FIXTURE_T0 - 16.0, FIXTURE_T0 - 0.01).empty());
    EXPECT_TRUE(fixture_rows(600.0, FIXTURE_T0 + 0.01, FIXTURE_T0 + 16.0).empty());
}

}  // namespace
