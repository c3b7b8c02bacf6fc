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
enum Quantity {
    TRUE_DISTANCE, MAGNITUDE, LONGITUDE, ELONGATION, ILLUMINATED, SEMIDIAMETER,
    ASTROMETRIC_J2000, ASTROMETRIC_OF_DATE, DEFLECTION, ANNUAL_ABERRATION, NUTATION, NQUANTITIES
};
const char *const quantity_names[NQUANTITIES] = {
    "true distance", "magnitude", "longitude", "elongation", "illuminated fraction",
    "semidiameter", "astrometric J2000", "astrometric of date", "deflection",
    "annual aberration", "nutation"};

double quantity(const Place &p, int q)
{
    const double values[NQUANTITIES] = {
        p.true_distance, p.magnitude, p.longitude, p.elongation, p.illuminated, p.semidiameter,
        p.astrometric_j2000[1], p.astrometric_of_date[0], p.deflection.ddec,
        p.annual_aberration.dra, p.nutation.ddec};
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
        bool present[NQUANTITIES];   // in the order of Quantity
        bool parallax;
        int target, center;          // bodies of the geometric distance (independent reader)
    };
    const Case cases[] = {
        // Sun
        {0, {true, false, true, false, false, false, false, false, false, true, true}, true, 11, 3},
        // Moon
        {3, {true, false, true, true, true, false, false, false, false, false, true}, true, 10, 3},
        // Mars
        {4, {true, true, false, true, true, true, true, false, true, true, true}, true, 4, 3},
        // Vega
        {88, {false, true, false, true, false, false, true, true, true, true, true}, false, 0, 0},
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
        EXPECT_EQ(place.constellation != nullptr, c.code == 4) << what;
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
