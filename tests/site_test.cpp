// The observer's site: its geocentric latitude and distance against ERFA's
// geodetic-to-geocentric transformation, and the ranges of its values.
#include <cmath>
#include <erfa.h>
#include <erfam.h>
#include "orvik/site.h"
#include "constants.h"
#include "orvik/errors.h"
#include "orvik/events.h"
#include "orvik/place.h"
#include "testutil.h"

using namespace orvik;

namespace {

// The geocentric latitude and distance of make_site agree with eraGd2gc on
// the GRS 80 ellipsoid (1/f = 298.257222101; the program's 298.257222 makes
// f larger by 1.1e-12, some 7 micrometres at the poles) at the poles, on
// the equator and between, from below the sea to far above the Earth; the
// given values are kept as they are.
TEST(Site, GeocentricPlaceAgreesWithErfa)
{
    struct Case { double longitude, latitude, height; };
    const Case cases[] = {
        {0.0, 0.0, 0.0},          {-71.13, 42.17, 0.0},     {151.2, -33.9, 1800.0},
        {35.5, 31.5, -430.0},     {86.925, 27.988, 8848.0}, {-0.0015, 51.4778, 46.0},
        {10.0, 90.0, 0.0},        {-170.0, -90.0, 2835.0},  {120.0, 89.999, -12000.0},
        {-45.0, -0.001, 1.0e5},   {200.0, 60.0, 1.0e8},     {-360.0, 45.0, 0.0},
    };
    for (const Case &c : cases) {
        Result<Site> made = make_site(c.longitude, c.latitude, c.height, -5.0, 990.0);
        ASSERT_TRUE(made.has_value()) << made.error().message;
        const Site &s = made.value();
        double xyz[3];
        ASSERT_EQ(eraGd2gc(ERFA_GRS80, c.longitude * DTR, c.latitude * DTR, c.height, xyz), 0);
        double equatorial = std::hypot(xyz[0], xyz[1]);
        double latitude = std::atan2(xyz[2], equatorial) * RTD;
        double distance = std::hypot(equatorial, xyz[2]) / 6378137.0;
        const std::string at = std::to_string(c.latitude) + " " + std::to_string(c.height);
        EXPECT_VVD(s.geocentric_latitude, latitude, 1e-9, "geocentric latitude " + at);
        EXPECT_VVD(s.distance, distance, 1e-11 * distance, "distance " + at);
        EXPECT_EQ(s.longitude, c.longitude);
        EXPECT_EQ(s.latitude, c.latitude);
        EXPECT_EQ(s.height, c.height);
        EXPECT_EQ(s.temperature, -5.0);
        EXPECT_EQ(s.pressure, 990.0);
    }
    // On the ellipsoid the equator lies one equatorial radius out and the
    // poles one polar radius (GRS 80: b = 6356752.3141 m).
    EXPECT_EQ(make_site(0, 0, 0, 20, 1013).value().geocentric_latitude, 0.0);
    EXPECT_EQ(make_site(0, 0, 0, 20, 1013).value().distance, 1.0);
    EXPECT_NEAR(make_site(0, -90, 0, 20, 1013).value().distance, 6356752.3141 / 6378137.0, 1e-10);
}

// Each value within its range, the bounds included; the first one outside
// is refused, saying which and why. NaN is outside every range.
TEST(Site, ValuesOutsideTheirRangesAreRefused)
{
    EXPECT_TRUE(make_site(-360, -90, -12000, -100, 0).has_value());
    EXPECT_TRUE(make_site(360, 90, 1e8, 60, 2000).has_value());
    struct Case { double longitude, latitude, height, temperature, pressure; const char *said; };
    const Case cases[] = {
        {360.5, 0, 0, 20, 1013, "longitude 360.5 is outside -360 ... 360"},
        {0, -90.0001, 0, 20, 1013, "latitude -90.0001 is outside -90 ... 90"},
        {0, 0, -12001, 20, 1013, "height -12001 is outside -12000 ... 100000000"},
        {0, 0, HUGE_VAL, 20, 1013, "height inf is outside -12000 ... 100000000"},
        {0, 0, 0, 61, 1013, "temperature 61 is outside -100 ... 60"},
        {0, 0, 0, 20, -1, "pressure -1 is outside 0 ... 2000"},
        {0, 0, 0, 20, std::nan(""), "pressure nan is outside 0 ... 2000"},
        {400, 95, 0, 20, 1013, "longitude 400 is outside -360 ... 360"},
    };
    for (const Case &c : cases) {
        Result<Site> made = make_site(c.longitude, c.latitude, c.height, c.temperature, c.pressure);
        ASSERT_FALSE(made.has_value()) << c.said;
        EXPECT_EQ(made.error().message, c.said);
    }
}

}  // namespace
