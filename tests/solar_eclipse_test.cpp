// Solar eclipses' global circumstances against NASA's Five Millennium
// Canon and Meeus' examples (tests/data/solar_eclipses_published.json), and
// every eclipse of a decade against an independent search: the apparent
// places of ERFA and the independent JPL reader, and the Besselian elements
// and the Earth's ellipsoid in their textbook form (Explanatory Supplement
// to the Astronomical Almanac, 1992, section 8.3).
#include <cmath>
#include <cstdio>
#include <fstream>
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
#include "orvik/site.h"
#include "orvik/time.h"
#include "testutil.h"

using namespace orviktest;

namespace {

constexpr double SEC = 1.0 / 86400.0;             // days per second
constexpr double EARTH_KM = 6378.137;             // GRS 80 equatorial radius, km
constexpr double FLATTENING = 1.0 / 298.257222101; // GRS 80
constexpr double K_PENUMBRA = 0.272488;           // the Moon's radius, Earth radii, for the penumbra
constexpr double K_UMBRA = 0.272281;              // and for the umbra
constexpr double SUN_SD_AU = 959.63;              // the Sun's semidiameter at 1 au, arc seconds

// A greatest eclipse as either search gives it.
struct Greatest {
    double tt;    // TT Julian date
    std::string type;
    double gamma, magnitude, lat, lon, width_km, duration_s, sun_altitude;
};

// Julian date of 0h of a calendar date.
double jd0(int y, int m, int d)
{
    double djm0, djm;
    EXPECT_EQ(eraCal2jd(y, m, d, &djm0, &djm), 0);
    return djm0 + djm;
}

// The Julian date of "YYYY-MM-DD" and "hh:mm:ss".
double jd_of(const std::string &date, const std::string &time)
{
    int y, mo, d, h, mi, s;
    EXPECT_EQ(std::sscanf(date.c_str(), "%d-%d-%d", &y, &mo, &d), 3) << date;
    EXPECT_EQ(std::sscanf(time.c_str(), "%d:%d:%d", &h, &mi, &s), 3) << time;
    return jd0(y, mo, d) + (h * 3600.0 + mi * 60.0 + s) * SEC;
}

// The library's greatest eclipses over ndays days from the 0h UT day0 on
// the bundled file, Delta T fixed at delta_t seconds; every search must
// converge.
std::vector<Greatest> library_eclipses(const std::string &file, double day0, int ndays,
                                       double delta_t)
{
    orvik::Result<orvik::Ephemeris> eph = orvik::open_ephemeris(data_path(file));
    EXPECT_TRUE(eph.has_value());
    if (!eph.has_value())
        return {};
    orvik::EphemerisCache cache;
    const orvik::Site site = orvik::make_site(-0.38, 39.47, 0.0, 10.0, 1010.0).value();
    std::vector<Greatest> out;
    orvik::Result<long> n = orvik::events(
        eph.value(), cache, orvik::sun_body(), site, orvik::Models{},
        orvik::deltat_given(delta_t), orvik::EventSpan{day0, ndays, 0.0, {}}, orvik::EV_ECLIPSES,
        [&out](const orvik::skyevent &e) {
            EXPECT_EQ(e.converged, 1) << e.name << " at " << e.ut;
            if (std::string(e.name) != "greatest eclipse")
                return;
            const orvik::EventFacts &f = e.facts;
            out.push_back({e.tt, f.eclipse, f.gamma, f.magnitude, f.lat_deg, f.lon_deg,
                           f.path_width_km, f.central_duration_s, e.value});
        });
    EXPECT_TRUE(n.has_value()) << (n.has_value() ? "" : n.error().message);
    return out;
}

const nlohmann::json &published_records()
{
    static const nlohmann::json records = [] {
        std::ifstream in(std::string(ORVIK_SOURCE_DIR)
                         + "/tests/data/solar_eclipses_published.json");
        EXPECT_TRUE(in.good());
        return nlohmann::json::parse(in).at("records");
    }();
    return records;
}

// The largest of the differences seen for one quantity.
struct Largest {
    const char *what;
    double value = 0.0;
    void see(double d) { value = std::fmax(value, std::fabs(d)); }
};

// NASA's canon 1990-1999 (VSOP87/ELP-2000/82, its own Delta T) with DE405:
// greatest eclipse in TD within 3 s, gamma within 0.0005, magnitude within
// 0.002, the point of greatest eclipse within 0.1 degree (the canon's
// rounding), the path's width within 3 km, the central duration within
// 2 s, the Sun's altitude there within 0.15 degree of the canon's 0.1.
TEST(SolarEclipses, CanonOfTheNineties)
{
    Largest time{"time s"}, gamma{"gamma"}, magnitude{"magnitude"}, lat{"lat deg"},
        lon{"lon deg"}, width{"width km"}, duration{"duration s"}, altitude{"altitude deg"};
    int checked = 0;
    for (const nlohmann::json &r : published_records()) {
        const std::string id = r.at("id");
        if (id.find("-5MCSE") == std::string::npos)
            continue;
        const nlohmann::json &v = r.at("values");
        const std::string date = r.at("date");
        double td = jd_of(date, v.at("greatest_eclipse_TD"));
        std::vector<Greatest> got = library_eclipses("de405.bin", std::floor(td - 0.5) - 0.5, 3,
                                                     v.at("delta_T_s").get<double>());
        ASSERT_EQ(got.size(), 1u) << id;
        const Greatest &g = got[0];
        SCOPED_TRACE(id);
        EXPECT_EQ(g.type, v.at("type").get<std::string>());
        time.see((g.tt - td) / SEC);
        EXPECT_NEAR(g.tt, td, 3.0 * SEC);
        gamma.see(g.gamma - v.at("gamma_earth_radii").get<double>());
        EXPECT_NEAR(g.gamma, v.at("gamma_earth_radii").get<double>(), 0.0005);
        magnitude.see(g.magnitude - v.at("magnitude").get<double>());
        EXPECT_NEAR(g.magnitude, v.at("magnitude").get<double>(), 0.002);
        lat.see(g.lat - v.at("greatest_lat_deg").get<double>());
        EXPECT_NEAR(g.lat, v.at("greatest_lat_deg").get<double>(), 0.1);
        lon.see(g.lon - v.at("greatest_lon_deg").get<double>());
        EXPECT_NEAR(g.lon, v.at("greatest_lon_deg").get<double>(), 0.1);
        altitude.see(g.sun_altitude - v.at("SEdata_sun_alt_deg").get<double>());
        EXPECT_NEAR(g.sun_altitude, v.at("SEdata_sun_alt_deg").get<double>(), 0.15);
        if (v.at("path_width_km").is_null()) {
            EXPECT_TRUE(std::isnan(g.width_km));
            EXPECT_TRUE(std::isnan(g.duration_s));
        } else {
            width.see(g.width_km - v.at("path_width_km").get<double>());
            EXPECT_NEAR(g.width_km, v.at("path_width_km").get<double>(), 3.0);
            duration.see(g.duration_s - v.at("central_duration_s").get<double>());
            EXPECT_NEAR(g.duration_s, v.at("central_duration_s").get<double>(), 2.0);
        }
        checked++;
    }
    EXPECT_EQ(checked, 21);
    std::printf("largest differences from the canon:");
    for (const Largest *d : {&time, &gamma, &magnitude, &lat, &lon, &width, &duration, &altitude})
        std::printf(" %s %.4g", d->what, d->value);
    std::printf("\n");
}

// Meeus' examples 54.a and 54.b (his approximate method from the mean
// new moon and periodic terms): greatest eclipse within 60 s, gamma within
// 0.003; the magnitude of 54.a is printed to two decimals (0.74, where the
// canon has 0.7352): within its rounding, 0.005.
TEST(SolarEclipses, MeeusExamples)
{
    int checked = 0;
    for (const nlohmann::json &r : published_records()) {
        const std::string id = r.at("id");
        if (id.find("-Meeus54") == std::string::npos)
            continue;
        const nlohmann::json &v = r.at("values");
        double jde = v.at("JDE_max");
        std::vector<Greatest> got =
            library_eclipses("de405.bin", std::floor(jde - 0.5) - 0.5, 3, 65.0);
        ASSERT_EQ(got.size(), 1u) << id;
        EXPECT_NEAR(got[0].tt, jde, 60.0 * SEC) << id;
        EXPECT_NEAR(got[0].gamma, v.at("gamma_earth_radii").get<double>(), 0.003) << id;
        if (v.contains("magnitude")) {
            EXPECT_NEAR(got[0].magnitude, v.at("magnitude").get<double>(), 0.005) << id;
        }
        checked++;
    }
    EXPECT_EQ(checked, 2);
}

// ---- The reference: ERFA places of the independent reader, the elements
// in angles, and the ellipsoid through the auxiliary declinations d1, d2.

// The Besselian elements at TT tt, from the apparent places of date.
struct Besselian {
    double x, y, d, l1, l2, tan_f1, tan_f2;
};

Besselian reference_elements(double tt)
{
    Place sun, moon;
    EXPECT_TRUE(apparent_de_body(tt, REF_SUN, &sun, Gravity::none));
    EXPECT_TRUE(apparent_de_body(tt, REF_MOON, &moon, Gravity::none));
    double rs = sun.dist * REF_AU_KM / EARTH_KM, rm = moon.dist * REF_AU_KM / EARTH_KM;
    double b = rm / rs;
    double gx = std::cos(sun.dec) * std::cos(sun.ra) - b * std::cos(moon.dec) * std::cos(moon.ra);
    double gy = std::cos(sun.dec) * std::sin(sun.ra) - b * std::cos(moon.dec) * std::sin(moon.ra);
    double gz = std::sin(sun.dec) - b * std::sin(moon.dec);
    double g = std::sqrt(gx * gx + gy * gy + gz * gz);
    double a = std::atan2(gy, gx), d = std::asin(gz / g);
    Besselian e;
    e.x = rm * std::cos(moon.dec) * std::sin(moon.ra - a);
    e.y = rm * (std::sin(moon.dec) * std::cos(d)
                - std::cos(moon.dec) * std::sin(d) * std::cos(moon.ra - a));
    double z = rm * (std::sin(moon.dec) * std::sin(d)
                     + std::cos(moon.dec) * std::cos(d) * std::cos(moon.ra - a));
    e.d = d;
    double sun_radius = std::sin(SUN_SD_AU * ERFA_DAS2R) * REF_AU_KM / EARTH_KM;
    double f1 = std::asin((sun_radius + K_PENUMBRA) / (g * rs));
    double f2 = std::asin((sun_radius - K_UMBRA) / (g * rs));
    e.l1 = z * std::tan(f1) + K_PENUMBRA / std::cos(f1);
    e.l2 = z * std::tan(f2) - K_UMBRA / std::cos(f2);
    e.tan_f1 = std::tan(f1);
    e.tan_f2 = std::tan(f2);
    return e;
}

// The axis' distance from the centre with y divided by rho1 (the outline of
// the ellipsoid seen along the axis is then the unit circle), and the
// height zeta of the surface where the axis meets it.
double flattened_distance(const Besselian &e, double *zeta)
{
    const double e2 = FLATTENING * (2.0 - FLATTENING), b = std::sqrt(1.0 - e2);
    double rho1 = std::hypot(std::sin(e.d), b * std::cos(e.d));
    double d1 = std::atan2(std::sin(e.d), b * std::cos(e.d));
    double rho2 = std::hypot(b * std::sin(e.d), std::cos(e.d));
    double d2 = std::atan2(b * std::sin(e.d), std::cos(e.d));
    double y1 = e.y / rho1, m1 = std::hypot(e.x, y1);
    if (m1 < 1.0) {
        double zeta1 = std::sqrt(1.0 - e.x * e.x - y1 * y1);
        *zeta = rho2 * (zeta1 * std::cos(d1 - d2) - y1 * std::sin(d1 - d2));
    } else {
        *zeta = 0.0;
    }
    return m1;
}

// The least of m^2 = x^2 + y^2 near tt by samples every two minutes over
// four hours and a parabola through the three around the least.
double reference_greatest(double tt)
{
    constexpr double step = 120.0 * SEC;
    constexpr int half = 60;
    std::vector<double> m2;
    for (int i = -half; i <= half; i++) {
        Besselian e = reference_elements(tt + i * step);
        m2.push_back(e.x * e.x + e.y * e.y);
    }
    int low = 1;
    for (int i = 1; i < 2 * half; i++)
        if (m2[i] < m2[low])
            low = i;
    double a = m2[low - 1], b = m2[low], c = m2[low + 1];
    return tt + (low - half + 0.5 * (a - c) / (a - 2.0 * b + c)) * step;
}

// The type of the eclipse whose greatest eclipse is at tt ("" for none):
// central when the axis meets the ellipsoid, total where the umbra's
// vertex lies below the surface there, hybrid when l2 at an end of the
// central line (found by samples every two minutes) has the other sign;
// otherwise total or annular when the umbra reaches past the limb, partial
// when only the penumbra does. Its gamma, and its magnitude: (L1 - L2) /
// (L1 + L2) where the axis meets the Earth, (l1 - miss) / (l1 + l2) at the
// limb.
std::string reference_type(double tt, double *gamma, double *magnitude)
{
    Besselian e = reference_elements(tt);
    *gamma = std::copysign(std::hypot(e.x, e.y), e.y);
    double zeta;
    double m1 = flattened_distance(e, &zeta);
    if (m1 >= 1.0) {
        double miss = std::hypot(e.x, e.y) * (1.0 - 1.0 / m1);   // from the limb
        *magnitude = (e.l1 - miss) / (e.l1 + e.l2);
        if (miss >= e.l1)
            return "";
        return miss >= std::fabs(e.l2) ? "partial" : e.l2 < 0.0 ? "total" : "annular";
    }
    double big_l1 = e.l1 - zeta * e.tan_f1, big_l2 = e.l2 - zeta * e.tan_f2;
    *magnitude = (big_l1 - big_l2) / (big_l1 + big_l2);
    bool total = big_l2 < 0.0, changes = false;
    for (int side : {-1, 1}) {
        double t = tt;
        Besselian end = e;
        while (flattened_distance(end, &zeta) < 1.0) {
            t += side * 120.0 * SEC;
            end = reference_elements(t);
        }
        if ((end.l2 < 0.0) != total)
            changes = true;
    }
    return changes ? "hybrid" : total ? "total" : "annular";
}

// The reference's greatest eclipses between the TT Julian dates t0 and t1:
// each least geometric Sun-Moon angle (samples every six hours, then ten
// minutes) with the line through them within 1.7 Earth radii of the centre.
std::vector<Greatest> reference_eclipses(double t0, double t1)
{
    auto angle = [](double t, double *axis_distance) {
        double moon[6], sun[6];
        EXPECT_TRUE(ref_state(t, REF_MOON, 3, moon));
        EXPECT_TRUE(ref_state(t, REF_SUN, 3, sun));
        double sep = eraSepp(moon, sun);
        *axis_distance = eraPm(moon) * std::sin(sep) * REF_AU_KM / EARTH_KM;
        return sep;
    };
    std::vector<Greatest> out;
    double unused;
    for (double t = t0; t < t1; t += 0.25) {
        double here = angle(t, &unused);
        if (!(here < angle(t - 0.25, &unused) && here <= angle(t + 0.25, &unused)))
            continue;
        double best = t, least = here;
        for (double u = t - 0.25; u <= t + 0.25; u += 600.0 * SEC) {
            double a = angle(u, &unused);
            if (a < least) {
                least = a;
                best = u;
            }
        }
        double axis_distance;
        angle(best, &axis_distance);
        if (axis_distance > 1.7)
            continue;
        double tg = reference_greatest(best);
        Greatest g{tg, "", NAN, NAN, NAN, NAN, NAN, NAN, NAN};
        g.type = reference_type(tg, &g.gamma, &g.magnitude);
        if (!g.type.empty() && tg >= t0 && tg < t1)
            out.push_back(g);
    }
    return out;
}

// Every solar eclipse of 2010-2019 (among them the hybrid of 2013 November
// 3 and the non-central annular eclipse of 2014 April 29) on DE200: the same
// eclipses of the same types, greatest eclipse within 1 s, gamma within
// 0.0001 and magnitude within 0.0002 of the reference.
TEST(SolarEclipses, ADecadeAgainstTheIndependentSearch)
{
    constexpr double delta_t = 67.0;
    double a = jd0(2010, 1, 1), b = jd0(2020, 1, 1);
    std::vector<Greatest> got = library_eclipses("de200.bin", a, static_cast<int>(b - a), delta_t);
    std::vector<Greatest> want = reference_eclipses(a + delta_t * SEC, b + delta_t * SEC);
    ASSERT_EQ(got.size(), want.size());
    double worst_time = 0.0, worst_gamma = 0.0, worst_magnitude = 0.0;
    for (std::size_t i = 0; i < got.size(); i++) {
        SCOPED_TRACE(std::to_string(want[i].tt));
        EXPECT_EQ(got[i].type, want[i].type);
        EXPECT_NEAR(got[i].tt, want[i].tt, 1.0 * SEC);
        EXPECT_NEAR(got[i].gamma, want[i].gamma, 0.0001);
        EXPECT_NEAR(got[i].magnitude, want[i].magnitude, 0.0002);
        worst_magnitude = std::fmax(worst_magnitude, std::fabs(got[i].magnitude - want[i].magnitude));
        worst_time = std::fmax(worst_time, std::fabs(got[i].tt - want[i].tt) / SEC);
        worst_gamma = std::fmax(worst_gamma, std::fabs(got[i].gamma - want[i].gamma));
    }
    std::printf("%zu eclipses; largest differences from the reference: time %.3f s, gamma %.2g, "
                "magnitude %.2g\n", got.size(), worst_time, worst_gamma, worst_magnitude);
}

// Hybrid eclipses, total at greatest eclipse and annular at the ends of
// the path, and spans without any eclipse.
TEST(SolarEclipses, HybridsAndSpansWithoutOne)
{
    for (double day : {jd0(2005, 4, 7), jd0(2023, 4, 19)}) {
        std::vector<Greatest> got = library_eclipses("de200.bin", day, 3, 66.0);
        ASSERT_EQ(got.size(), 1u) << day;
        double gamma, magnitude;
        EXPECT_EQ(reference_type(got[0].tt, &gamma, &magnitude), "hybrid") << day;
        EXPECT_EQ(got[0].type, "hybrid") << day;
        EXPECT_GT(got[0].magnitude, 1.0) << day;
    }
    // Between the eclipses of 1990 January 26 and July 22; the full moon
    // of 1997 September 16, with an eclipse of the Moon.
    EXPECT_TRUE(library_eclipses("de405.bin", jd0(1990, 2, 1), 170, 57.0).empty());
    EXPECT_TRUE(library_eclipses("de405.bin", jd0(1997, 9, 10), 12, 63.0).empty());
}

}  // namespace
