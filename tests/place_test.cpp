// The place each kind of body's reduction finds: which quantities it has,
// which it marks absent, and its true distance against the independent JPL
// reader.
#include <cmath>
#include <cstdio>
#include <string>
#include "orbits/orbits.h"
#include "dialogue/dialogue.h"
#include "orvik/body.h"
#include "orvik/place.h"
#include "testutil.h"

using namespace orvik;
using orviktest::capture_stdout;

namespace {

// The quantities of a place that may be absent (NaN), in the order of the
// present strings of the cases below.
struct Quantity {
    const char *name;
    double (*value)(const Place &p);
};
const Quantity quantities[] = {
    {"ecliptic longitude", [](const Place &p) { return p.ecliptic[0]; }},
    {"ecliptic radius", [](const Place &p) { return p.ecliptic[2]; }},
    {"light time", [](const Place &p) { return p.light_time; }},
    {"light-time correction", [](const Place &p) { return p.light_time_correction.dra; }},
    {"true distance", [](const Place &p) { return p.true_distance; }},
    {"magnitude", [](const Place &p) { return p.magnitude; }},
    {"diameter", [](const Place &p) { return p.diameter; }},
    {"elongation", [](const Place &p) { return p.elongation; }},
    {"illuminated fraction", [](const Place &p) { return p.illuminated; }},
    {"astrometric J2000", [](const Place &p) { return p.astrometric_j2000[1]; }},
    {"astrometric B1950", [](const Place &p) { return p.astrometric_b1950[0]; }},
    {"astrometric of date", [](const Place &p) { return p.astrometric_of_date[0]; }},
    {"deflection", [](const Place &p) { return p.deflection.ddec; }},
    {"deflection's elongation", [](const Place &p) { return p.deflection_elongation; }},
    {"annual aberration", [](const Place &p) { return p.annual_aberration.dra; }},
    {"nutation", [](const Place &p) { return p.nutation.ddec; }},
    {"apparent ecliptic longitude", [](const Place &p) { return p.apparent_ecliptic[0]; }},
    {"apparent ecliptic latitude", [](const Place &p) { return p.apparent_ecliptic[1]; }},
    {"longitude", [](const Place &p) { return p.longitude; }},
    {"horizontal parallax", [](const Place &p) { return p.horizontal_parallax; }},
    {"semidiameter", [](const Place &p) { return p.semidiameter; }},
    {"past full", [](const Place &p) { return p.past_full; }},
};
constexpr int NQUANTITIES = sizeof quantities / sizeof quantities[0];

TEST(Place, EachKindMarksWhatItDoesNotCompute)
{
    std::snprintf(defile, sizeof defile, "%s", orviktest::data_path("de200.bin").c_str());
    Clight = 299792.458;
    Clightaud = Clight * 86400.0 / 149597870.66;
    Rearthau = 6378.14 / 149597870.66;
    tlong = -71.13;
    glat = 42.17;
    tlat = 41.98;
    trho = 0.9985;
    attemp = 20.0;
    atpress = 1013.0;
    jdflag = 0;
    // Vega, from the bundled catalogue.
    fstar = star{};
    ASSERT_EQ(parse_star("2000 18 36 56.3356 38 47  1.280    1.7190    28.750 0.0 0.12800  "
                         "0.03 alpLyr_Vega",
                         &fstar),
              0);

    struct Case {
        int code;
        const char *present;   // per quantity: x present, - absent
        bool parallax;
        int target, center;    // bodies of the geometric distance (independent reader)
    };
    const Case cases[] = {
        // Columns: ecliptic longitude and radius, light time and its
        // correction, true distance, magnitude, diameter, elongation,
        // illuminated fraction, astrometric J2000, B1950 and of date,
        // deflection and its elongation, annual aberration, nutation,
        // apparent ecliptic longitude and latitude, longitude, horizontal
        // parallax, semidiameter, past full.
        {0, "xxxxx---------xxx-x---", true, 11, 3},     // Sun
        {3, "xxx-x--xx------xxxxxxx", true, 10, 3},     // Moon
        {4, "xxxxxxxxxxx-xxxx------", true, 4, 3},      // Mars
        {88, "-----x-x-xxxxxxx------", false, 0, 0},    // Vega
    };
    const double jd = 2451545.25;
    for (const Case &c : cases) {
        std::string what = "code " + std::to_string(c.code);
        objnum = static_cast<std::int16_t>(c.code);
        Reduction reduction = select_object(c.code);
        Place place, first;
        int status = 9;
        capture_stdout([&] {   // the first read of the file announces it
            JD = jd;
            update();
            kepler(TDT, &earth, rearth, eapolar);
            status = ecliptic_place(&first);
            reduction(&place);
        });
        // The ecliptic line the dialogue prints before the reduction is the
        // reduction's own ecliptic place (the Sun, planets and orbits).
        const bool leads = c.code == 0 || c.code == 4;
        EXPECT_EQ(status, leads ? 0 : -1) << what;
        for (int i = 0; leads && i < 3; i++)
            EXPECT_EQ(first.ecliptic[i], place.ecliptic[i]) << what;
        ASSERT_EQ(std::string(c.present).size(), static_cast<std::size_t>(NQUANTITIES));
        for (int q = 0; q < NQUANTITIES; q++)
            EXPECT_EQ(std::isfinite(quantities[q].value(place)), c.present[q] == 'x')
                << what << " " << quantities[q].name;
        EXPECT_TRUE(std::isfinite(place.ra) && std::isfinite(place.dec)) << what;
        EXPECT_GT(place.distance, 0.0) << what;
        EXPECT_EQ(place.constellation != nullptr, c.code == 4) << what;
        const Topocentric &top = place.topocentric;
        EXPECT_EQ(top.parallax, c.parallax) << what;
        EXPECT_EQ(std::isfinite(top.parallax_change.dra), c.parallax) << what;
        EXPECT_EQ(std::isfinite(top.parallax_change.ddec), c.parallax) << what;
        EXPECT_TRUE(std::isfinite(top.altitude) && std::isfinite(top.azimuth)) << what;
        if (c.target != 0) {
            double pv[6];
            ASSERT_TRUE(orviktest::ref_state(TDT, c.target, c.center, pv));
            EXPECT_VVD(place.true_distance, std::sqrt(pv[0] * pv[0] + pv[1] * pv[1] + pv[2] * pv[2]),
                       1e-10, what + " true distance, au");
        }
    }
}

}  // namespace
