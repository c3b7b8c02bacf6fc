// The place each kind of body's reduction finds: which quantities it has,
// which it marks absent, and its true distance against the independent JPL
// reader.
#include <cmath>
#include <cstdio>
#include <string>
#include "protos.h"
#include "testutil.h"

using namespace orvik;
using orviktest::capture_stdout;

namespace {

// A quantity of the place: NaN when absent.
enum Quantity { TRUE_DISTANCE, MAGNITUDE, LONGITUDE, ELONGATION, ILLUMINATED, NQUANTITIES };
const char *const quantity_names[NQUANTITIES] = {"true distance", "magnitude", "longitude",
                                                 "elongation", "illuminated fraction"};

double quantity(const Place &p, int q)
{
    const double values[NQUANTITIES] = {p.true_distance, p.magnitude, p.longitude,
                                        p.elongation, p.illuminated};
    return values[q];
}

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
    prtflg = 0;
    // Vega, from the bundled catalogue.
    fstar = star{};
    ASSERT_EQ(parse_star("2000 18 36 56.3356 38 47  1.280    1.7190    28.750 0.0 0.12800  "
                         "0.03 alpLyr_Vega",
                         &fstar),
              0);

    struct Case {
        int code;
        bool present[NQUANTITIES];   // true distance, magnitude, longitude, elongation, illuminated
        bool parallax;
        int target, center;          // bodies of the geometric distance (independent reader)
    };
    const Case cases[] = {
        {0, {true, false, true, false, false}, true, 11, 3},    // Sun
        {3, {true, false, true, true, true}, true, 10, 3},      // Moon
        {4, {true, true, false, true, true}, true, 4, 3},       // Mars
        {88, {false, true, false, true, false}, false, 0, 0},   // Vega
    };
    const double jd = 2451545.25;
    for (const Case &c : cases) {
        std::string what = "code " + std::to_string(c.code);
        objnum = static_cast<std::int16_t>(c.code);
        Reduction reduction = select_object(c.code);
        Place place;
        capture_stdout([&] {   // the first read of the file announces it
            JD = jd;
            update();
            kepler(TDT, &earth, rearth, eapolar);
            reduction(&place);
        });
        for (int q = 0; q < NQUANTITIES; q++)
            EXPECT_EQ(std::isfinite(quantity(place, q)), c.present[q])
                << what << " " << quantity_names[q];
        EXPECT_TRUE(std::isfinite(place.ra) && std::isfinite(place.dec)) << what;
        EXPECT_GT(place.distance, 0.0) << what;
        const Topocentric &top = place.topocentric;
        EXPECT_EQ(top.parallax, c.parallax) << what;
        for (int i = 0; i < 3; i++) {
            EXPECT_EQ(std::isfinite(top.geocentric[i]), c.parallax) << what;
            EXPECT_EQ(std::isfinite(top.site[i]), c.parallax) << what;
        }
        EXPECT_TRUE(std::isfinite(top.altitude) && std::isfinite(top.azimuth)) << what;
        if (c.target != 0) {
            double pv[6];
            ASSERT_TRUE(orviktest::ref_state(TDT, c.target, c.center, pv));
            EXPECT_VVD(place.true_distance, std::sqrt(pv[0] * pv[0] + pv[1] * pv[1] + pv[2] * pv[2]),
                       1e-10, what + " true distance, au");
        }
    }
    prtflg = 1;
}

}  // namespace
