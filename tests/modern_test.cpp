// The IAU 2006/2000A reduction against the places that NOVAS 3.1 published
// for DE405 with the same models (tests/data/novas_published.json): ten
// bodies and Polaris at 1969 July 20 and J2000.0, Delta T = 0. Geocentric
// astrometric and apparent places must agree within 1 mas, topocentric
// places and airless altitude and azimuth within 2 mas. The refracted
// altitudes differ by the two refraction formulas (NOVAS's and this
// program's), which the bounds below state.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>
#include <erfa.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include "orvik/body.h"
#include "orvik/ephemeris.h"
#include "orvik/models.h"
#include "orvik/place.h"
#include "orvik/site.h"
#include "orvik/time.h"
#include "testutil.h"

using namespace orvik;

namespace {

constexpr double DEG = M_PI / 180.0;
constexpr double MAS_PER_RAD = 180.0 / M_PI * 3600.0e3;
constexpr double MAS_PER_YEAR = 1.0 / MAS_PER_RAD;   // radians per year of 1 mas/yr
constexpr double CENTURY = 100.0;                     // Julian years

// The angle between the directions (ra1, dec1) and (ra2, dec2), radians,
// by the haversine formula (exact for small angles, and at the pole).
double separation(double ra1, double dec1, double ra2, double dec2)
{
    const double sd = std::sin((dec2 - dec1) / 2.0), sr = std::sin((ra2 - ra1) / 2.0);
    const double h = sd * sd + std::cos(dec1) * std::cos(dec2) * sr * sr;
    return 2.0 * std::asin(std::sqrt(std::min(1.0, h)));
}

// The body of a published case: a planet, the Sun, the Moon, or the star
// the case describes (ICRS, epoch J2000, proper motion in mas/yr with the
// one in right ascension multiplied by cos dec).
Body case_body(const nlohmann::json &c)
{
    const std::string name = c.at("body");
    if (name == "sun")
        return sun_body();
    if (name == "moon")
        return moon_body();
    if (name == "star") {
        const nlohmann::json &s = c.at("star");
        star st{};
        std::strcpy(st.obname, "Polaris");
        st.epoch = s.at("epoch_jd");
        st.ra = double(s.at("ra_h")) * 15.0 * DEG;
        st.dec = double(s.at("dec_deg")) * DEG;
        st.px = double(s.at("parallax_mas")) / MAS_PER_RAD;
        st.mura = double(s.at("pmra_mas_yr_cosdec")) * MAS_PER_YEAR / std::cos(st.dec) * CENTURY;
        st.mudec = double(s.at("pmdec_mas_yr")) * MAS_PER_YEAR * CENTURY;
        st.v = s.at("rv_km_s");
        st.mag = 2.0;
        return star_body(st);
    }
    static const std::map<std::string, int> planets = {
        {"mercury", 1}, {"venus", 2}, {"mars", 4}, {"jupiter", 5}, {"saturn", 6},
        {"uranus", 7}, {"neptune", 8}, {"pluto", 9}};
    Result<Body> b = planet_body(planets.at(name));
    EXPECT_TRUE(b.has_value()) << name;
    return b.value();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

TEST(ModernModels, MeetTheNovasPlaces)
{
    std::ifstream in(std::string(ORVIK_SOURCE_DIR) + "/tests/data/novas_published.json");
    ASSERT_TRUE(in.good());
    const nlohmann::json cases = nlohmann::json::parse(in).at("cases");
    Result<Ephemeris> opened = open_ephemeris(orviktest::data_path("de405.bin"));
    ASSERT_TRUE(opened.has_value()) << opened.error().message;
    const Ephemeris &eph = opened.value();
    EphemerisCache cache;

    // Quantity: its bound (mas) and the differences found.
    struct Quantity {
        double bound_mas;
        std::vector<double> found;
    };
    std::map<std::string, Quantity> quantities = {
        {"astro_geo", {1.0, {}}}, {"app_geo", {1.0, {}}},
        {"app_topo", {2.0, {}}},  {"altaz", {2.0, {}}}};
    // The refracted altitudes differ by the refraction formulas, NOVAS's
    // and this program's (Refraction::cut), as a share of the refraction
    // R that NOVAS adds: above 15 degrees this program takes the first term
    // of the series, 16.27" tan z P / (273 + T), under NOVAS's by up to 3%
    // of R (2.4" at 23 degrees); from -2 to 15 degrees its low-altitude
    // formula, within 0.2% of R (1" at the horizon). Where neither
    // refracts, the airless bound.
    struct Refracted {
        double above_deg, share_of_refraction;
    };
    const Refracted refracted_bounds[] = {{15.0, 0.03}, {-2.0, 0.002}, {-90.0, 0.0}};
    std::map<std::string, double> airless_altitude;   // by case id
    for (const nlohmann::json &c : cases) {
        if (c.at("quantity") == "altaz")
            airless_altitude[c.at("id")] = c.at("values").at("alt_deg");
    }
    std::vector<double> refracted_found;

    int compared = 0;
    for (const nlohmann::json &c : cases) {
        SCOPED_TRACE(std::string(c.at("id")));
        const std::string quantity = c.at("quantity");
        const Body body = case_body(c);
        const Instant at = make_instant(c.at("instant").at("jd"), TimeScale::tt,
                                        deltat_given(c.at("delta_t_s")));
        Site site{};
        const bool topocentric = !c.at("site").is_null();
        if (topocentric) {
            const nlohmann::json &s = c.at("site");
            const double temperature = c.contains("refraction") ? double(c["refraction"]["temp_c"]) : 10.0;
            const double pressure = c.contains("refraction") ? double(c["refraction"]["press_mb"]) : 1010.0;
            Result<Site> made = make_site(s.at("lon_deg"), s.at("lat_deg"), s.at("height_m"),
                                          temperature, pressure);
            ASSERT_TRUE(made.has_value());
            site = made.value();
        }
        const Models models{EarthModel::iau2006,
                            quantity == "altaz_refr" ? Refraction::cut : Refraction::none};
        Result<Place> got = compute_place(eph, cache, body, at, topocentric ? &site : nullptr, models);
        ASSERT_TRUE(got.has_value()) << got.error().message;
        const Place &p = got.value();
        const nlohmann::json &v = c.at("values");

        if (quantity == "altaz_refr") {
            const double alt = v.at("alt_deg");
            std::string airless_id = c.at("id");
            airless_id.replace(airless_id.rfind("altaz_refr"), std::string::npos, "altaz");
            const double R = (alt - airless_altitude.at(airless_id)) * 3600.0;
            const double diff = std::fabs(p.topocentric.altitude - alt) * 3600.0;
            for (const Refracted &r : refracted_bounds) {
                if (alt > r.above_deg) {
                    EXPECT_LT(diff, r.share_of_refraction * R + 2e-3) << "refracted altitude " << alt;
                    break;
                }
            }
            refracted_found.push_back(diff);
            compared++;
            continue;
        }
        double ra, dec, ra_ref, dec_ref;
        if (quantity == "altaz") {
            // Altitude and azimuth as a direction: azimuth stands for the
            // longitude, so the separation is the angle on the sky.
            ra = p.topocentric.azimuth * DEG;
            dec = p.topocentric.altitude * DEG;
            ra_ref = double(v.at("az_deg")) * DEG;
            dec_ref = double(v.at("alt_deg")) * DEG;
        } else {
            ra_ref = double(v.at("ra_deg")) * DEG;
            dec_ref = double(v.at("dec_deg")) * DEG;
            if (quantity == "astro_geo") {
                ra = p.astrometric_icrs[0];
                dec = p.astrometric_icrs[1];
            } else if (quantity == "app_geo") {
                ra = p.ra;
                dec = p.dec;
            } else {
                ASSERT_EQ(quantity, "app_topo");
                ra = p.topocentric.airless_ra;
                dec = p.topocentric.airless_dec;
            }
        }
        Quantity &q = quantities.at(quantity);
        const double diff = separation(ra, dec, ra_ref, dec_ref) * MAS_PER_RAD;
        EXPECT_LT(diff, q.bound_mas) << quantity;
        q.found.push_back(diff);
        compared++;
    }
    EXPECT_EQ(compared, static_cast<int>(cases.size()));

    // The differences for the accuracy table.
    for (const auto &[name, q] : quantities) {
        ASSERT_FALSE(q.found.empty()) << name;
        std::printf("%-10s %3zu places: median %.3f mas, largest %.3f mas\n", name.c_str(),
                    q.found.size(), median(q.found),
                    *std::max_element(q.found.begin(), q.found.end()));
    }
    std::printf("%-10s %3zu places: median %.3f\", largest %.3f\"\n", "altaz_refr",
                refracted_found.size(), median(refracted_found),
                *std::max_element(refracted_found.begin(), refracted_found.end()));
}


// The quantities that no published table gives (the ecliptic places, the
// distances and light time, the rates, the hour angle, the topocentric
// steps) against the design's reduction of the same instant: the two
// models differ by the old models' error, under 0.5" at 2021, and by
// nothing else; a quantity in wrong units, of the wrong sign or of another
// instant fails by far more. The distance of the light's path differs from
// the design's distance of the Sun and the Moon (from the Earth at the time
// the light left them) by the Earth's motion in the light time, under
// 2e-6 au; the rates are for the estimates of transit, rising and setting
// (a difference of 5e-6 rad/day moves a transit by a tenth of a second).
TEST(ModernModels, AgreeWithTheDesignWithinTheOldModelsError)
{
    Result<Ephemeris> opened = open_ephemeris(orviktest::data_path("de405.bin"));
    ASSERT_TRUE(opened.has_value()) << opened.error().message;
    const Ephemeris &eph = opened.value();
    EphemerisCache cache;
    Result<Site> site = make_site(-77.0669, 38.9215, 92.0, 10.0, 1010.0);
    ASSERT_TRUE(site.has_value());
    Result<Body> sirius = star_from_catalogue(
        "2000  6 45  8.9158 -16 42 58.006   -3.8007  -122.310 0.0 0.37900 -1.44 alpCMa_Sirius");
    ASSERT_TRUE(sirius.has_value());
    // Sirius of J2000; Polaris of B1950 (carried to FK5) and Vega of 1900
    // (precessed to J2000), each taken as ICRS at J2000.
    Result<Body> polaris_b1950 = star_from_catalogue(
        "1950  2 12 49.3 89  1 50.0   18.0 -1.2 -17.0 0.007 2.0 alpUMi_Polaris");
    Result<Body> vega_1900 = star_from_catalogue(
        "1900 18 33 33.0 38 41 23.0  1.7 28.7 -13.9 0.123 0.03 alpLyr_Vega");
    ASSERT_TRUE(polaris_b1950.has_value() && vega_1900.has_value());
    const Body bodies[] = {sun_body(), moon_body(), planet_body(4).value(), planet_body(5).value(),
                           sirius.value(), polaris_b1950.value(), vega_1900.value()};
    const Instant at = make_instant(2459274.5 + 0.3, TimeScale::ut, deltat_given(69.2));

    constexpr double ARCSEC = DEG / 3600.0;
    // A right ascension or hour angle differs by its angle on the sky
    // over cos dec.
    struct Check {
        const char *name;
        double (*get)(const Place &);
        double tolerance;
        bool along_the_equator = false;
    };
    const Check checks[] = {
        {"ecliptic longitude", [](const Place &p) { return p.ecliptic[0]; }, 0.5 * ARCSEC},
        {"ecliptic latitude", [](const Place &p) { return p.ecliptic[1]; }, 0.5 * ARCSEC},
        {"ecliptic radius, au", [](const Place &p) { return p.ecliptic[2]; }, 1e-8},
        {"light time, days", [](const Place &p) { return p.light_time; }, 1e-8},
        {"true distance, au", [](const Place &p) { return p.true_distance; }, 1e-8},
        {"distance, au", [](const Place &p) { return p.distance; }, 2e-6},
        {"elongation", [](const Place &p) { return p.elongation; }, 30.0 * ARCSEC},
        {"right ascension", [](const Place &p) { return p.ra; }, 0.5 * ARCSEC, true},
        {"declination", [](const Place &p) { return p.dec; }, 0.5 * ARCSEC},
        {"ra rate, rad/day", [](const Place &p) { return p.ra_rate; }, 5e-6},
        {"dec rate, rad/day", [](const Place &p) { return p.dec_rate; }, 5e-6},
        {"apparent longitude", [](const Place &p) { return p.apparent_ecliptic[0]; }, 0.5 * ARCSEC},
        {"Moon's latitude", [](const Place &p) { return p.apparent_ecliptic[1]; }, 0.5 * ARCSEC},
        {"horizontal parallax", [](const Place &p) { return p.horizontal_parallax; }, 0.01 * ARCSEC},
        {"sidereal time", [](const Place &p) { return p.topocentric.sidereal_time; }, 0.1 * ARCSEC},
        {"hour angle", [](const Place &p) { return p.topocentric.hour_angle; }, 0.5 * ARCSEC, true},
        {"declination at the site", [](const Place &p) { return p.topocentric.declination; },
         0.5 * ARCSEC},
        {"diurnal aberration in dec",
         [](const Place &p) { return p.topocentric.diurnal_aberration.ddec; }, 0.002 * ARCSEC},
        {"parallax in dec", [](const Place &p) { return p.topocentric.parallax_change.ddec; },
         0.05 * ARCSEC},
        {"refraction, degrees", [](const Place &p) { return p.topocentric.refraction; },
         0.01 / 3600.0},
        {"altitude, degrees", [](const Place &p) { return p.topocentric.altitude; }, 0.5 / 3600.0},
        {"azimuth, degrees", [](const Place &p) { return p.topocentric.azimuth; }, 1.0 / 3600.0},
        {"refracted declination", [](const Place &p) { return p.topocentric.dec; }, 0.5 * ARCSEC},
    };
    for (const Body &body : bodies) {
        SCOPED_TRACE(body.name);
        Result<Place> design = compute_place(eph, cache, body, at, &site.value(),
                                             Models{EarthModel::iau1976, Refraction::cut});
        Result<Place> modern = compute_place(eph, cache, body, at, &site.value(),
                                             Models{EarthModel::iau2006, Refraction::cut});
        ASSERT_TRUE(design.has_value() && modern.has_value());
        for (const Check &check : checks) {
            const double was = check.get(design.value()), is = check.get(modern.value());
            EXPECT_EQ(std::isnan(was), std::isnan(is)) << check.name;
            if (!std::isnan(was)) {
                const double scale = check.along_the_equator ? std::cos(design.value().dec) : 1.0;
                EXPECT_NEAR(std::remainder(is - was, 2.0 * M_PI) * scale, 0.0, check.tolerance)
                    << check.name;
            }
        }
        EXPECT_EQ(design.value().topocentric.parallax, modern.value().topocentric.parallax);
    }
}

// DE405 forged to carry a TT - TDB item (as DE430t and DE440t do) of the
// constant value tt_minus_tdb seconds: the nutations' directory entry
// (item 12, which the reduction does not take) cleared and item 15's
// entry pointing at the nutations' first word, one coefficient over one
// sub-interval, set in every record. The file is big-endian.
std::string de405_with_tt_minus_tdb(double tt_minus_tdb)
{
    constexpr std::size_t RECORD = 8144;         // bytes of a DE405 record
    constexpr std::size_t NUTATIONS_ENTRY = 2696 + 11 * 12;   // item 12's entry
    constexpr std::size_t TDB_ENTRY = 2856 + 12;              // item 15's (156 constants)
    constexpr std::int32_t NUTATIONS_WORD = 819; // first word of the nutations
    std::string de = orviktest::read_file(orviktest::data_path("de405.bin"));
    auto put32 = [&de](std::size_t at, std::int32_t value) {
        for (int k = 0; k < 4; k++)
            de[at + k] = static_cast<char>((static_cast<std::uint32_t>(value) >> (24 - 8 * k)) & 0xff);
    };
    auto put64 = [&de](std::size_t at, double value) {
        std::uint64_t u;
        std::memcpy(&u, &value, sizeof u);
        for (int k = 0; k < 8; k++)
            de[at + k] = static_cast<char>((u >> (56 - 8 * k)) & 0xff);
    };
    for (int k = 0; k < 3; k++) {
        put32(NUTATIONS_ENTRY + 4 * k, 0);
        put32(TDB_ENTRY + 4 * k, k == 0 ? NUTATIONS_WORD : 1);
    }
    for (std::size_t rec = 2 * RECORD; rec < de.size(); rec += RECORD)
        put64(rec + 8 * (NUTATIONS_WORD - 1), tt_minus_tdb);
    return de;
}

// A file's TT - TDB item, where it has one, gives TDB: the forged file's
// place at TT is the true file's place at the TT whose TDB (by the series)
// is TT less the item. The Moon, which moves 0.5" a second, shows an error
// of a millisecond.
TEST(ModernModels, TakeTdbFromTheFilesItem)
{
    constexpr double TT_MINUS_TDB = -0.9;   // seconds
    const std::string dir = orviktest::make_tempdir();
    orviktest::write_file(dir + "/de405t.bin", de405_with_tt_minus_tdb(TT_MINUS_TDB));
    Result<Ephemeris> forged = open_ephemeris(dir + "/de405t.bin");
    Result<Ephemeris> plain = open_ephemeris(orviktest::data_path("de405.bin"));
    orviktest::remove_tree(dir);
    ASSERT_TRUE(forged.has_value()) << forged.error().message;
    ASSERT_TRUE(plain.has_value());
    EXPECT_TRUE(forged.value().carries(EphemerisItem::tt_minus_tdb));
    EXPECT_FALSE(plain.value().carries(EphemerisItem::tt_minus_tdb));

    EphemerisCache cache;
    const Models models{EarthModel::iau2006, Refraction::none};
    const double tt = 2451545.0;
    const double tdb_of_file = tt - TT_MINUS_TDB / 86400.0;
    // The TT whose TDB at the Earth's centre is tdb_of_file.
    const double dtdb = eraDtdb(2400000.5, tt - 2400000.5, 0.5, 0.0, 0.0, 0.0) / 86400.0;
    const double tt_shifted = tdb_of_file - dtdb;
    auto moon = [&](const Ephemeris &eph, double jd) {
        Result<Place> p = compute_place(eph, cache, moon_body(), make_instant(jd, TimeScale::tt,
                                        deltat_given(0.0)), nullptr, models);
        EXPECT_TRUE(p.has_value());
        return p.value();
    };
    const Place from_item = moon(forged.value(), tt);
    const Place same = moon(plain.value(), tt_shifted);
    const Place unshifted = moon(plain.value(), tt);
    const double *a = from_item.astrometric_icrs, *b = same.astrometric_icrs,
                 *c = unshifted.astrometric_icrs;
    EXPECT_LT(separation(a[0], a[1], b[0], b[1]) * MAS_PER_RAD, 0.01);
    EXPECT_GT(separation(a[0], a[1], c[0], c[1]) * MAS_PER_RAD, 300.0);
}

}  // namespace
