// The local circumstances of solar eclipses at a site (the contacts, the
// maximum, its magnitude and obscuration, the type seen), as the events
// give them, against NASA RP 1398's tables for 1999 August 11 and against
// an independent computation: the apparent places of ERFA and the
// independent JPL reader carried to the site by ERFA's geodetic position
// and sidereal time, the contacts on the shadow's cones and the least
// distance from its axis found by a dense search.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <erfa.h>
#include <erfam.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include "apparent.h"
#include "riseset_ref.h"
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

constexpr double SEC = 1.0 / 86400.0;                  // days per second
constexpr double RP1398_DELTA_T = 64.6;                // seconds, TD - UT of the bulletin
constexpr double ARCSEC = ERFA_DAS2R;                  // radians per arc second

// Julian date of a calendar date and time of day.
double jd_of(int y, int m, int d, int hour, int minute, double second)
{
    double djm0, djm;
    EXPECT_EQ(eraCal2jd(y, m, d, &djm0, &djm), 0);
    return djm0 + djm + (hour + (minute + second / 60.0) / 60.0) / 24.0;
}

// A site as the tests give it: geodetic latitude and east longitude,
// degrees, and height, metres.
struct Where {
    double latitude, longitude, height;
};

// What a search finds at the site: the instants (UT Julian dates; NaN for
// a contact that does not occur), the Sun's altitude at C1, the maximum
// and C4 (degrees; refracted from the library, airless from the
// reference) and its azimuth at the maximum, the magnitude, obscuration
// and type there, and the number of the site's rows.
struct Circumstances {
    double c1 = NAN, c2 = NAN, maximum = NAN, c3 = NAN, c4 = NAN;
    double c1_altitude = NAN, c4_altitude = NAN;
    double max_altitude = NAN, max_azimuth = NAN;
    double magnitude = NAN, obscuration = NAN;
    std::string type;
    int rows = 0;
};

// ---- The library: the solar eclipses of the UT day of greatest_ut through
// events(), the local rows of those at the site.

Circumstances library_circumstances(const Where &w, double greatest_ut, double delta_t)
{
    static orvik::Result<orvik::Ephemeris> eph = orvik::open_ephemeris(data_path("de200.bin"));
    EXPECT_TRUE(eph.has_value());
    orvik::EphemerisCache cache;
    const orvik::Site site = orvik::make_site(w.longitude, w.latitude, w.height, 10.0, 1010.0).value();
    const orvik::EventSpan day{std::floor(greatest_ut - 0.5) + 0.5, 1, 0.0, {}};
    Circumstances c;
    auto row = [&c](const orvik::skyevent &e) {
        const std::string name = e.name;
        if (name == "greatest eclipse")
            return;
        EXPECT_TRUE(e.converged) << name;
        c.rows++;
        if (c.type.empty())
            c.type = e.facts.eclipse;
        EXPECT_EQ(c.type, e.facts.eclipse) << name;
        if (name == "partial eclipse begins") {
            c.c1 = e.ut;
            c.c1_altitude = e.value;
        } else if (name == "total eclipse begins" || name == "annular eclipse begins") {
            c.c2 = e.ut;
            EXPECT_EQ(name.substr(0, name.find(' ')), c.type);
        } else if (name == "maximum eclipse") {
            c.maximum = e.ut;
            c.max_altitude = e.value;
            c.max_azimuth = e.azimuth;
            c.magnitude = e.facts.magnitude;
            c.obscuration = e.facts.obscuration;
        } else if (name == "total eclipse ends" || name == "annular eclipse ends") {
            c.c3 = e.ut;
            EXPECT_EQ(name.substr(0, name.find(' ')), c.type);
        } else if (name == "partial eclipse ends") {
            c.c4 = e.ut;
            c.c4_altitude = e.value;
        } else {
            ADD_FAILURE() << "unexpected row " << name;
        }
    };
    orvik::Result<long> n = orvik::events(eph.value(), cache, orvik::sun_body(), site,
                                          orvik::Models{}, orvik::deltat_given(delta_t), day,
                                          orvik::EV_ECLIPSES, row);
    EXPECT_TRUE(n.has_value()) << (n.has_value() ? "" : n.error().message);
    return c;
}
// ---- The reference: the shadow's cones at the site, from ERFA and the
// independent reader alone.

constexpr double EARTH_A_M = 6378137.0;          // GRS 80 equatorial radius, metres
constexpr double EARTH_F = 1.0 / 298.257222;     // GRS 80 flattening
constexpr double EARTH_RADIUS_KM = 6378.14;      // DE200's Earth radius, the unit of k
constexpr double OUTER_K = 0.272488;             // the Moon's radius, C1 and C4, Earth radii
constexpr double INNER_K = 0.272281;             // the Moon's radius, C2 and C3, Earth radii
constexpr double SUN_SEMIDIAMETER = 959.63 * ARCSEC;   // at 1 au

// The shadow at the site at one UT, in the Besselian form (the
// Explanatory Supplement, ch. 8): the site's distance from the axis
// through the centres of the Sun and the Moon, and the radii of the
// penumbral and umbral cones in the plane through the site normal to the
// axis (Earth radii; the umbra's negative before its vertex, where the
// eclipse is total), and the Sun's airless altitude (degrees).
struct RefSeen {
    double axis_distance, penumbra, umbra, sun_altitude;
};

RefSeen ref_seen(const Where &w, double ut, double delta_t)
{
    const double tt = ut + delta_t * SEC;
    Place sun, moon;
    EXPECT_TRUE(apparent_de_body(tt, REF_SUN, &sun, Gravity::none));
    EXPECT_TRUE(apparent_de_body(tt, REF_MOON, &moon, Gravity::none));

    // The site on the true equator and equinox of date: its terrestrial
    // vector turned by the Greenwich apparent sidereal time.
    double terrestrial[3];
    const double gast = eraGmst82(ut, 0.0) + eraEqeq94(tt, 0.0);
    double site[3], up[3];
    const double phi = w.latitude * ERFA_DD2R, lambda = w.longitude * ERFA_DD2R;
    double up_terrestrial[3] = {std::cos(phi) * std::cos(lambda), std::cos(phi) * std::sin(lambda),
                                std::sin(phi)};
    EXPECT_EQ(eraGd2gce(EARTH_A_M, EARTH_F, lambda, phi, w.height, terrestrial), 0);
    double spin[3][3];
    eraIr(spin);
    eraRz(-gast, spin);
    eraRxp(spin, terrestrial, site);
    eraRxp(spin, up_terrestrial, up);
    eraSxp(1e-3, site, site);    // km

    double s[3], m[3];
    eraS2p(sun.ra, sun.dec, sun.dist * REF_AU_KM, s);
    eraS2p(moon.ra, moon.dec, moon.retarded_dist * REF_AU_KM, m);
    eraPmp(s, site, s);
    eraPmp(m, site, m);
    // The axis from the Sun's centre through the Moon's; zeta the distance
    // along it from the Moon's centre to the site's plane; each cone's
    // vertex from its half-angle f and the Moon's radius.
    const double sun_km = std::sin(SUN_SEMIDIAMETER) * REF_AU_KM;
    double axis[3], foot[3], apart;
    eraPmp(m, s, axis);
    eraPn(axis, &apart, axis);
    const double zeta = -eraPdp(m, axis);
    eraSxp(zeta, axis, foot);
    eraPpp(m, foot, foot);
    const double f1 = std::asin((sun_km + OUTER_K * EARTH_RADIUS_KM) / apart);
    const double f2 = std::asin((sun_km - INNER_K * EARTH_RADIUS_KM) / apart);
    RefSeen r;
    r.axis_distance = eraPm(foot) / EARTH_RADIUS_KM;
    r.penumbra = (OUTER_K * EARTH_RADIUS_KM / std::sin(f1) + zeta) * std::tan(f1) / EARTH_RADIUS_KM;
    r.umbra = (zeta - INNER_K * EARTH_RADIUS_KM / std::sin(f2)) * std::tan(f2) / EARTH_RADIUS_KM;
    r.sun_altitude = 90.0 - eraSepp(s, up) * ERFA_DR2D;
    return r;
}

// The fraction of a disc of radius r covered by a disc of radius R whose
// centre is d from its own, by the midpoint rule over 4000 strips of the
// common chords (not the closed form of the lens).
double covered_fraction(double r, double R, double d)
{
    const int strips = 4000;
    double sum = 0.0, h = 2.0 * r / strips;
    for (int i = 0; i < strips; i++) {
        double y = -r + (i + 0.5) * h;
        if (std::fabs(y) >= R)
            continue;
        double half_sun = std::sqrt(r * r - y * y), half_moon = std::sqrt(R * R - y * y);
        double lo = std::fmax(-half_sun, d - half_moon), hi = std::fmin(half_sun, d + half_moon);
        sum += std::fmax(0.0, hi - lo) * h;
    }
    return sum / (ERFA_DPI * r * r);
}

// The reference's circumstances over greatest_ut +- 4 h: the contacts where
// the site's distance from the axis equals a cone's radius, from a sample
// every 30 s, each change of sign narrowed by bisection to 0.1 ms; the
// maximum, its least distance, by golden sections about the least sample
// inside C1-C4, with the magnitude (L1 - D) / (L1 + L2). The Sun's
// altitudes are airless.
Circumstances ref_circumstances(const Where &w, double greatest_ut, double delta_t)
{
    const double step = 30.0 * SEC, reach = 4.0 / 24.0;
    auto outer = [](const RefSeen &r) { return r.axis_distance - r.penumbra; };
    auto inner = [](const RefSeen &r) { return r.axis_distance - std::fabs(r.umbra); };
    auto narrow = [&](double (*f)(const RefSeen &), double lo, double hi) {
        return bisect([&](double t) { return f(ref_seen(w, t, delta_t)); }, lo, hi, 1e-4 * SEC);
    };
    Circumstances c;
    double least = INFINITY;
    RefSeen before = ref_seen(w, greatest_ut - reach, delta_t);
    for (double t = greatest_ut - reach; t < greatest_ut + reach; t += step) {
        RefSeen after = ref_seen(w, t + step, delta_t);
        if ((outer(before) < 0.0) != (outer(after) < 0.0))
            (outer(before) > 0.0 ? c.c1 : c.c4) = narrow(outer, t, t + step);
        if ((inner(before) < 0.0) != (inner(after) < 0.0))
            (inner(before) > 0.0 ? c.c2 : c.c3) = narrow(inner, t, t + step);
        if (outer(before) < 0.0 && before.axis_distance < least) {
            least = before.axis_distance;
            c.maximum = t;
        }
        before = after;
    }
    if (std::isnan(c.c1) || std::isnan(c.c4))
        return c;
    c.maximum = golden_minimum([&](double t) { return ref_seen(w, t, delta_t).axis_distance; },
                               c.maximum - step, c.maximum + step);
    RefSeen at = ref_seen(w, c.maximum, delta_t);
    // The magnitude, and the obscuration of the Sun's disc of radius 1 by
    // the Moon's of the ratio of the diameters, (L1 - L2) / (L1 + L2), their
    // centres 1 + ratio - 2 magnitude apart.
    const double sum = at.penumbra + at.umbra;
    c.magnitude = (at.penumbra - at.axis_distance) / sum;
    const double ratio = (at.penumbra - at.umbra) / sum;
    c.obscuration = covered_fraction(1.0, ratio, 1.0 + ratio - 2.0 * c.magnitude);
    c.c1_altitude = ref_seen(w, c.c1, delta_t).sun_altitude;
    c.c4_altitude = ref_seen(w, c.c4, delta_t).sun_altitude;
    c.max_altitude = at.sun_altitude;
    c.type = std::isnan(c.c2) ? "partial" : at.umbra < 0.0 ? "total" : "annular";
    return c;
}

// The UT Julian date of greatest eclipse of 1999 August 11, 11:03:04 TD
// (RP 1398), and of 1994 May 10, 17:12:26 TD (the Five Millennium Canon):
// where the searches are centred.
const double GREATEST_1999 = jd_of(1999, 8, 11, 11, 3, 4.0) - RP1398_DELTA_T * SEC;
const double GREATEST_1994 = jd_of(1994, 5, 10, 17, 12, 26.0) - RP1398_DELTA_T * SEC;

// The degrees of "60 23 N" or "005 20 E", north and east positive.
double degrees_of(const std::string &dms)
{
    int d = 0, m = 0;
    char hemisphere = 'N';
    EXPECT_EQ(std::sscanf(dms.c_str(), "%d %d %c", &d, &m, &hemisphere), 3) << dms;
    return (hemisphere == 'S' || hemisphere == 'W' ? -1.0 : 1.0) * (d + m / 60.0);
}

// The UT Julian date of "hh:mm:ss.s" on 1999 August 11.
double ut_1999_08_11(const std::string &hms)
{
    int h = 0, m = 0;
    double s = 0.0;
    EXPECT_EQ(std::sscanf(hms.c_str(), "%d:%d:%lf", &h, &m, &s), 3) << hms;
    return jd_of(1999, 8, 11, h, m, s);
}

// RP 1398's local circumstances of 1999 August 11 (DE200, Delta T 64.6 s,
// the mean lunar limb) at the cities of tests/data/local_eclipses_published.json:
// contacts and maximum within 2 s, magnitude and obscuration within 0.002,
// the Sun's altitude and azimuth as printed to the degree.
TEST(LocalEclipse, AgreesWithRp1398Tables)
{
    std::ifstream in(std::string(ORVIK_SOURCE_DIR) + "/tests/data/local_eclipses_published.json");
    ASSERT_TRUE(in.good());
    const nlohmann::json records = nlohmann::json::parse(in)["records"];
    ASSERT_FALSE(records.empty());
    for (const nlohmann::json &record : records) {
        const nlohmann::json &site = record["site"], &v = record["values"];
        SCOPED_TRACE(record["id"].get<std::string>());
        const Where w{degrees_of(site["lat_dms"]), degrees_of(site["lon_dms"]),
                      site["elev_m"].get<double>()};
        Circumstances c = library_circumstances(w, GREATEST_1999, RP1398_DELTA_T);
        EXPECT_EQ(c.type, v["local_type"].get<std::string>());
        EXPECT_TRUE(v["C2_UT"].is_null() && std::isnan(c.c2) && v["C3_UT"].is_null() &&
                    std::isnan(c.c3));
        EXPECT_VVD(c.c1, ut_1999_08_11(v["C1_UT"]), 2.0 * SEC, "C1");
        EXPECT_VVD(c.maximum, ut_1999_08_11(v["max_UT"]), 2.0 * SEC, "maximum");
        EXPECT_VVD(c.c4, ut_1999_08_11(v["C4_UT"]), 2.0 * SEC, "C4");
        EXPECT_VVD(c.magnitude, v["magnitude"].get<double>(), 0.002, "magnitude");
        EXPECT_VVD(c.obscuration, v["obscuration"].get<double>(), 0.002, "obscuration");
        EXPECT_VVD(c.c1_altitude, v["C1_sun_alt_deg"].get<double>(), 0.6, "altitude at C1");
        EXPECT_VVD(c.max_altitude, v["max_sun_alt_deg"].get<double>(), 0.6, "altitude at maximum");
        EXPECT_VVD(c.c4_altitude, v["C4_sun_alt_deg"].get<double>(), 0.6, "altitude at C4");
        EXPECT_VVD(c.max_azimuth, v["max_sun_azm_deg"].get<double>(), 0.6, "azimuth at maximum");
    }
}

// Against the reference, at sites that see a partial, a total and an
// annular eclipse, one where the Sun rises eclipsed (C1 below the horizon)
// and one where it sets eclipsed (the maximum and C4 below): the same
// contacts within 0.1 s, the same magnitude and obscuration, the same type,
// and the Sun's refracted altitudes within the refraction of its airless
// ones. 45.1N 24.3E is the canon's point of greatest eclipse of 1999.
TEST(LocalEclipse, AgreesWithIndependentGeometry)
{
    struct Case {
        const char *name;
        Where where;
        double greatest_ut;
        const char *type;
    } cases[] = {
        {"Bergen, 1999", {60 + 23 / 60.0, 5 + 20 / 60.0, 43.0}, GREATEST_1999, "partial"},
        {"the central line, 1999", {45.1, 24.3, 0.0}, GREATEST_1999, "total"},
        {"Toledo, Ohio, 1994", {41.65, -83.54, 180.0}, GREATEST_1994, "annular"},
        {"Halifax at sunrise, 1999", {44.65, -63.57, 0.0}, GREATEST_1999, "partial"},
        {"Yangon at sunset, 1999", {16.8, 96.2, 0.0}, GREATEST_1999, "partial"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        Circumstances got = library_circumstances(k.where, k.greatest_ut, RP1398_DELTA_T);
        Circumstances want = ref_circumstances(k.where, k.greatest_ut, RP1398_DELTA_T);
        EXPECT_EQ(want.type, k.type);
        EXPECT_EQ(got.type, want.type);
        EXPECT_EQ(got.rows, std::isnan(want.c2) ? 3 : 5);
        const double got_t[5] = {got.c1, got.c2, got.maximum, got.c3, got.c4};
        const double want_t[5] = {want.c1, want.c2, want.maximum, want.c3, want.c4};
        const char *const names[5] = {"C1", "C2", "maximum", "C3", "C4"};
        for (int i = 0; i < 5; i++) {
            EXPECT_EQ(std::isnan(got_t[i]), std::isnan(want_t[i])) << names[i];
            if (!std::isnan(want_t[i])) {
                EXPECT_VVD(got_t[i], want_t[i], 0.1 * SEC, names[i]);
            }
        }
        EXPECT_VVD(got.magnitude, want.magnitude, 1e-5, "magnitude");
        EXPECT_VVD(got.obscuration, want.obscuration, 1e-5, "obscuration");
        EXPECT_VVD(got.c1_altitude, want.c1_altitude, 0.7, "altitude at C1");
        EXPECT_VVD(got.max_altitude, want.max_altitude, 0.7, "altitude at maximum");
        EXPECT_VVD(got.c4_altitude, want.c4_altitude, 0.7, "altitude at C4");
    }
}

// No rows at a site outside the penumbra (Sydney, 1999), nor at one
// inside it on the night side (15.1N 175.3W, where the shadow's axis
// leaves the Earth): there the reference finds contacts, every one with
// the Sun far below the horizon.
TEST(LocalEclipse, NoneWhereNotSeen)
{
    const Where sydney{-33.87, 151.21, 0.0}, night{15.1, -175.3, 0.0};
    EXPECT_TRUE(std::isnan(ref_circumstances(sydney, GREATEST_1999, RP1398_DELTA_T).c1));
    EXPECT_EQ(library_circumstances(sydney, GREATEST_1999, RP1398_DELTA_T).rows, 0);

    Circumstances below = ref_circumstances(night, GREATEST_1999, RP1398_DELTA_T);
    ASSERT_FALSE(std::isnan(below.c1));
    EXPECT_LT(std::fmax(below.c1_altitude, below.c4_altitude), -30.0);
    EXPECT_EQ(library_circumstances(night, GREATEST_1999, RP1398_DELTA_T).rows, 0);
}

}  // namespace
