// Refraction, diurnal aberration and parallax, and the topocentric place,
// against ERFA, independent solutions written here and the design's values.
#include <cmath>
#include <cstdio>
#include <regex>
#include <string>
#include <erfa.h>
#include "constants.h"
#include "time/timescales.h"
#include "reduce/reduce.h"
#include "topo/topo.h"
#include "dialogue/dialogue.h"
#include "orvik/errors.h"
#include "orvik/events.h"
#include "orvik/models.h"
#include "orvik/place.h"
#include "orvik/site.h"
#include "refraction_ref.h"
#include "testutil.h"

using namespace orvik;
using orviktest::capture_stdout;
using orviktest::converged_refraction;
using orviktest::dialogue_refraction;
using orviktest::tapered_refraction;

namespace {

constexpr double au_km = 149597870.66;          // astronomical unit, km
constexpr double earth_radius_km = 6378.137;    // equatorial radius, km

// The cut and the tapered refraction (degrees) of the true altitude alt
// (degrees) in the air of temperature T (degrees Celsius) and pressure P (mb).
double cut(double alt, double T = 20.0, double P = 1013.0)
{
    return refraction(alt, Refraction::cut, T, P);
}

double tapered(double alt, double T = 20.0, double P = 1013.0)
{
    return refraction(alt, Refraction::tapered, T, P);
}

// From -2 to 15 degrees the refraction solves y = alt + R(y): four secant
// passes come within 1e-5 degree of the converged solution in mild air and
// within 1e-4 degree (0.4") in cold dense air, where the equation is
// steepest near -2 degrees. Beside it, the magnitudes the design gives.
TEST(Refrac, LowAltitudesSolveTheRefractionEquation)
{
    struct Weather { double T, P, tol; };
    const Weather weathers[] = {{20.0, 1013.0, 1e-5}, {-20.0, 1050.0, 1.1e-4},
                                {0.0, 1013.0, 2.5e-5}, {40.0, 700.0, 1e-6}, {20.0, 300.0, 1e-8}};
    for (const Weather &w : weathers) {
        for (double alt = -2.0; alt <= 15.0; alt += 0.05)
            EXPECT_VVD(cut(alt, w.T, w.P), converged_refraction(alt, w.T, w.P), w.tol,
                       "altitude " + std::to_string(alt) + " at " + std::to_string(w.T) +
                           " C, " + std::to_string(w.P) + " mb");
    }
    struct Case { double alt, rough, rough_tol; };
    const Case cases[] = {{0.0, 0.46, 0.01}, {-2.0, 0.82, 0.01}, {-1.0, 0.625, 0.01},
                          {5.0, 0.155, 0.005}, {10.0, 0.086, 0.005}, {15.0, 0.0586, 0.001}};
    for (const Case &c : cases) {
        double R = cut(c.alt);
        EXPECT_VVD(R, converged_refraction(c.alt), 5e-6, "near the exact solution");
        EXPECT_VVD(R, c.rough, c.rough_tol, "published magnitude");
    }
}

// Above 15 degrees the refraction follows ERFA's model of the atmosphere
// (eraRefco, A tan z + B tan^3 z for dry air and visible light) with its
// dependence on temperature and pressure: within 2% just above 15 degrees,
// 0.2% from 45 degrees up.
TEST(Refrac, HighAltitudesFollowErfaRefco)
{
    struct Case { double alt, rel_tol; };
    const Case cases[] = {{15.5, 0.02}, {20.0, 0.012}, {30.0, 0.005},
                          {45.0, 0.002}, {60.0, 0.001}, {85.0, 0.0005}};
    for (double T : {-20.0, 0.0, 20.0, 35.0}) {
        for (double P : {600.0, 1013.0, 1050.0}) {
            double A, B;
            eraRefco(P, T, 0.0, 0.55, &A, &B);
            for (const Case &c : cases) {
                double tz = std::tan((90.0 - c.alt) * PI / 180.0);
                double erfa_deg = (A * tz + B * tz * tz * tz) * 180.0 / PI;
                EXPECT_VVD(cut(c.alt, T, P) / erfa_deg, 1.0, c.rel_tol,
                           "altitude " + std::to_string(c.alt) + " at " + std::to_string(T) +
                               " C, " + std::to_string(P) + " mb");
            }
        }
    }
}

TEST(Refrac, HighAltitudesAndLimits)
{
    const double highs[] = {15.000001, 20.0, 45.0, 89.9};
    for (double alt : highs)
        EXPECT_VVD(cut(alt), 0.00452 * 1013.0 / (293.0 * std::tan(alt * PI / 180.0)), 1e-15,
                   "high-altitude formula");
    // The two formulas meet at 15 degrees within a few ten-thousandths.
    double jump = cut(15.0) - cut(15.000001);
    EXPECT_GT(std::fabs(jump), 1e-4);
    EXPECT_LT(std::fabs(jump), 5e-4);
    EXPECT_EQ(cut(90.0), 0.0);
    EXPECT_EQ(cut(120.0), 0.0);
    EXPECT_EQ(cut(-2.5), 0.0);
    EXPECT_EQ(cut(-2.0000001), 0.0);
}

TEST(Refrac, FiniteAcrossTheLowRange)
{
    for (double alt = -2.0; alt <= 15.0; alt += 0.001) {
        double R = cut(alt);
        ASSERT_TRUE(std::isfinite(R)) << alt;
        ASSERT_GT(R, 0.0) << alt;
        ASSERT_LT(R, 0.9) << alt;
    }
}

// Thin air never refracts downwards: at 80 mb and below the low-altitude
// formula gives no refraction (its pressure factor (P - 80)/930 would turn
// negative), and with no air at all there is none at any altitude.
TEST(Refrac, NoNegativeRefractionInThinAir)
{
    for (double p : {0.0, 40.0, 80.0}) {
        for (double alt = -2.0; alt <= 15.0; alt += 0.25)
            EXPECT_EQ(cut(alt, 20.0, p), 0.0) << p << " mb, altitude " << alt;
    }
    for (double alt : {15.5, 30.0, 60.0, 89.9})
        EXPECT_EQ(cut(alt, 20.0, 0.0), 0.0) << "no air, altitude " << alt;
    // At 160 mb the horizon's refraction R is the cotangent formula with the
    // factor 80/930, taken at the apparent altitude 0 + R.
    double thin = cut(0.0, 20.0, 160.0);
    double N = 1.0 / std::tan((thin + 7.31 / (thin + 4.4)) * PI / 180.0);
    EXPECT_NEAR(thin, N * (80.0 / 930.0) / (60.0 + 0.0048 * 10.0 * (N + 39.0)), 1e-6);
    EXPECT_LT(thin, cut(0.0));
}

// Below -2 degrees the command line's refraction tapers to nothing over a
// degree of true altitude, so that the apparent altitude of a rising object
// climbs steadily where the dialogue's jumps by the whole refraction at -2
// degrees (0.8 degree in ordinary air, more in cold dense air).
TEST(Refrac, TaperedBelowTheLowerLimit)
{
    struct Weather { double T, P, tol; };
    const Weather weathers[] = {{20.0, 1013.0, 1e-5}, {-20.0, 1050.0, 1.1e-4}, {10.0, 600.0, 1e-5}};
    const double step = 0.001;   // degrees of true altitude
    for (const Weather &w : weathers) {
        std::string air = std::to_string(w.T) + " C, " + std::to_string(w.P) + " mb";
        // The steepest climb is in the taper: the true altitude's own and
        // the refraction at -2 degrees gained over one degree.
        double steepest = step * (1.0 + converged_refraction(-2.0, w.T, w.P));
        double before = -4.0;
        for (int k = 0; k <= 5000; k++) {
            double alt = -4.0 + k * step;
            double R = tapered(alt, w.T, w.P);
            ASSERT_TRUE(orviktest::vvd(R, tapered_refraction(alt, w.T, w.P), w.tol,
                                       "altitude " + std::to_string(alt) + " at " + air));
            double apparent = alt + R;
            if (k > 0) {
                ASSERT_GT(apparent, before) << alt << " at " << air;
                ASSERT_LT(apparent - before, steepest + 2.0 * w.tol) << alt << " at " << air;
            }
            before = apparent;
        }
        EXPECT_EQ(tapered(-3.0, w.T, w.P), 0.0) << air;
        EXPECT_EQ(tapered(-45.0, w.T, w.P), 0.0) << air;
        EXPECT_EQ(tapered(30.0, w.T, w.P), cut(30.0, w.T, w.P)) << air;
    }
}

// Sites of east longitude -71.13 degrees in standard air, by geocentric
// latitude, distance and geodetic latitude.
Site site_at(double tlat, double trho, double glat)
{
    return Site{-71.13, glat, 0.0, 20.0, 1013.0, tlat, trho};
}
const Site equator = site_at(0.0, 1.0, 0.0);
const Site pole = site_at(90.0, 0.99664719, 90.0);
const Site midlat = site_at(42.38, 0.9985, 42.17);

// Local apparent sidereal time of the UT date J at the site, radians, with
// the nutation and obliquity of J taken as TT.
double sidereal_radians(double J, const Site &site)
{
    return sidereal_time(J, site.longitude, nutation_iau1980(J), mean_obliquity(J)) * DTR / 240.0;
}

// The topocentric place of the object at pol (apparent right ascension,
// declination, radians, distance, au) at the UT date J, taken as TT too.
Topocentric topocentric_at(const double pol[3], double J, const Site &site,
                           Refraction model = Refraction::cut)
{
    return topocentric_place(pol, J, site, model, au_km, nutation_iau1980(J), mean_obliquity(J));
}

// Right ascension and declination after diurnal aberration, from the
// observer's eastward velocity k trho cos(tlat) (units of c) at the site
// applied to the unit vector to first order.
void aberrated(const Site &site, double last, double ra, double dec, double *ra1, double *dec1)
{
    double k = 1.5472e-6 * site.distance * std::cos(site.geocentric_latitude * PI / 180.0);
    double v[3] = {-k * std::sin(last), k * std::cos(last), 0.0};
    double u[3];
    eraS2c(ra, dec, u);
    double uv = eraPdp(u, v);
    double w[3];
    for (int i = 0; i < 3; i++)
        w[i] = u[i] + v[i] - uv * u[i];
    eraC2s(w, ra1, dec1);
    *ra1 = ra + eraAnpm(*ra1 - ra);
}

TEST(Diurab, EquatorAndPoleSites)
{
    struct Case { const Site *site; double last, ra, dec; };
    const Case cases[] = {{&equator, 1.0, 1.0, 0.0},    {&equator, 1.0, 2.2, 0.5},
                          {&equator, 4.0, 0.5, -1.2},   {&midlat, 3.0, 1.4, 0.7},
                          {&pole, 2.0, 0.3, 0.4},       {&pole, 5.0, 6.0, -0.9}};
    for (const Case &c : cases) {
        const Site &st = *c.site;
        double ra = c.ra, dec = c.dec, era, edec;
        aberrated(st, c.last, c.ra, c.dec, &era, &edec);
        double dra, ddec;
        diurab(c.last, st.geocentric_latitude, st.distance, &ra, &dec, &dra, &ddec);
        // The reference carries second-order terms, k^2 / cos^2 dec.
        EXPECT_VVD(ra, era, 3e-11, "right ascension");
        EXPECT_VVD(dec, edec, 3e-11, "declination");
        EXPECT_VVD(dra, era - c.ra, 3e-11, "change of right ascension");
        EXPECT_VVD(ddec, edec - c.dec, 3e-11, "change of declination");
    }
    // At the equator, on the meridian, on the celestial equator: the full constant.
    double ra = 1.0, dec = 0.0, dra, ddec;
    diurab(1.0, equator.geocentric_latitude, equator.distance, &ra, &dec, &dra, &ddec);
    EXPECT_VVD(ra - 1.0, 1.5472e-6, 2.3e-16, "constant of diurnal aberration");
    // An object at the celestial pole: its right ascension does not move.
    const double poles[] = {PI / 2.0, -PI / 2.0, std::asin(1.0)};
    for (double d : poles) {
        ra = 1.0;
        dec = d;
        diurab(0.3, midlat.geocentric_latitude, midlat.distance, &ra, &dec, &dra, &ddec);
        EXPECT_EQ(ra, 1.0);
        EXPECT_EQ(dra, 0.0);
    }
    // At the site on the Earth's pole nothing moves.
    ra = 2.0;
    dec = 0.3;
    diurab(0.7, pole.geocentric_latitude, pole.distance, &ra, &dec, &dra, &ddec);
    EXPECT_VVD(ra, 2.0, 1e-20, "pole");
    EXPECT_VVD(dec, 0.3, 1e-20, "pole");
}

// Topocentric right ascension and declination from the site's geocentric
// position (Earth radii) subtracted from the object's (au).
void topocentric(const Site &st, double last, double ra, double dec, double dist, double *ra1,
                 double *dec1)
{
    double u[3], site[3], t[3];
    eraS2c(ra, dec, u);
    eraS2c(last, st.geocentric_latitude * PI / 180.0, site);
    double D = dist * au_km / earth_radius_km;
    for (int i = 0; i < 3; i++)
        t[i] = D * u[i] - st.distance * site[i];
    eraC2s(t, ra1, dec1);
    *ra1 = eraAnp(*ra1);
}

TEST(Diurpx, EquatorPoleAndTheMoon)
{
    struct Case { const Site *site; double last, ra, dec, dist; };
    const Case cases[] = {
        {&equator, 1.0, 1.0 + PI / 2.0, 0.0, 0.0026},   // Moon rising at the equator
        {&equator, 1.0, 1.0, 0.0, 0.0026},              // Moon in the zenith
        {&equator, 3.0, 2.0, 0.4, 0.0025},
        {&pole, 2.0, 0.5, 0.0, 0.0026},                 // Moon on the pole's horizon
        {&pole, 2.0, 0.5, 0.6, 1.5},                    // a planet
        {&midlat, 4.5, 3.1, -0.2, 0.0027},
        {&midlat, 4.5, 3.1, -0.2, 1758.8},              // at the limit: still corrected
    };
    for (const Case &c : cases) {
        const Site &st = *c.site;
        double ra = c.ra, dec = c.dec, tra, tdec;
        topocentric(st, c.last, c.ra, c.dec, c.dist, &tra, &tdec);
        double geo[3], site[3];
        EXPECT_EQ(diurpx(c.last, st.geocentric_latitude, st.distance, au_km, &ra, &dec, c.dist,
                         geo, site),
                  0);
        EXPECT_VVD(ra, tra, 1e-11, "topocentric right ascension");
        EXPECT_VVD(dec, tdec, 1e-11, "topocentric declination");
        // The two vectors kept: the geocentric one, and the site's offset
        // that carries it to the topocentric one.
        double u[3], r_site[3], sum[3], sra, sdec;
        eraS2c(c.ra, c.dec, u);
        eraS2c(c.last, st.geocentric_latitude * PI / 180.0, r_site);
        const double D = c.dist * au_km / earth_radius_km;
        for (int i = 0; i < 3; i++) {
            EXPECT_VVD(geo[i], D * u[i], 1e-9 * D, "geocentric vector");
            EXPECT_VVD(site[i], -st.distance * r_site[i], 1e-12, "site's offset");
            sum[i] = geo[i] + site[i];
        }
        eraC2s(sum, &sra, &sdec);
        EXPECT_VVD(eraAnpm(sra - tra), 0.0, 1e-11, "their sum's right ascension");
        EXPECT_VVD(sdec, tdec, 1e-11, "their sum's declination");
    }
    // The Moon on the horizon is displaced by about one degree.
    double ra = 1.0 + PI / 2.0, dec = 0.0, geo[3], site[3];
    diurpx(1.0, equator.geocentric_latitude, equator.distance, au_km, &ra, &dec, 0.0026, geo,
           site);
    double shift = (ra - (1.0 + PI / 2.0)) / DTR;
    EXPECT_GT(std::fabs(shift), 0.9);
    EXPECT_LT(std::fabs(shift), 1.0);
    // The site is 90 degrees from the geocentric direction: the shift is the
    // angle the Earth's radius subtends at the Moon's distance.
    EXPECT_VVD(std::fabs(shift), std::atan(earth_radius_km / (0.0026 * au_km)) / DTR, 1e-9,
               "parallax on the geocentric horizon");
}

TEST(Diurpx, StarsAreNotCorrected)
{
    const double dists[] = {1e38, 1758.80001, 5000.0};
    for (double dist : dists) {
        double ra = 1.3, dec = 0.2, geo[3] = {7.0, 7.0, 7.0}, site[3] = {7.0, 7.0, 7.0};
        EXPECT_EQ(diurpx(2.0, midlat.geocentric_latitude, midlat.distance, au_km, &ra, &dec, dist,
                         geo, site),
                  -1);
        EXPECT_EQ(ra, 1.3);
        EXPECT_EQ(dec, 0.2);
        EXPECT_EQ(geo[0], 7.0);
        EXPECT_EQ(site[2], 7.0);
    }
}

// The topocentric place of a star (no parallax) at ra, dec, computed with
// ERFA's horizon conversions.
struct AltazFigures {
    double last, ab_dra, ab_ddec, refr, refr_dra, refr_ddec, alt, az, ra, dec;
};

AltazFigures expected_altaz(const Site &site, double J, double ra, double dec)
{
    AltazFigures f;
    f.last = sidereal_radians(J, site);
    double ra1, dec1;
    aberrated(site, f.last, ra, dec, &ra1, &dec1);
    f.ab_dra = ra1 - ra;
    f.ab_ddec = dec1 - dec;
    double phi = site.latitude * DTR, az, el;
    eraHd2ae(f.last - ra1, dec1, phi, &az, &el);
    double h = el / DTR;
    double R = dialogue_refraction(h);
    double ha2, dec2;
    eraAe2hd(az, (h + R) * DTR, phi, &ha2, &dec2);
    double ra2 = f.last - ha2;
    f.refr = R;
    f.refr_dra = eraAnpm(ra2 - ra1);
    f.refr_ddec = dec2 - dec1;
    f.alt = h + R;
    f.az = az / DTR;
    f.ra = eraAnp(ra2);
    f.dec = dec2;
    return f;
}

// Checks the topocentric place top against f: angles of the sky in
// radians, altitudes and the refraction in degrees. Near the horizon the
// four secant passes of the refraction leave up to 1e-7 degree.
void check_topocentric(const Topocentric &top, const AltazFigures &f)
{
    EXPECT_VVD(top.sidereal_time, f.last, 1e-12, "sidereal time");
    EXPECT_VVD(top.diurnal_aberration.dra, f.ab_dra, 3e-11, "aberration dRA");
    EXPECT_VVD(top.diurnal_aberration.ddec, f.ab_ddec, 3e-11, "aberration dDec");
    EXPECT_FALSE(top.parallax);
    EXPECT_TRUE(std::isnan(top.parallax_change.dra) && std::isnan(top.parallax_change.ddec));
    EXPECT_VVD(top.refraction, f.refr, 1e-6, "refraction");
    EXPECT_VVD(top.refraction_change.dra, f.refr_dra, 2e-8, "refraction dRA");
    EXPECT_VVD(top.refraction_change.ddec, f.refr_ddec, 2e-8, "refraction dDec");
    EXPECT_VVD(top.altitude, f.alt, 1e-6, "altitude");
    EXPECT_VVD(top.azimuth, f.az, 1e-9, "azimuth");
    EXPECT_VVD(eraAnp(top.ra), f.ra, 2e-8, "topocentric R.A.");
    EXPECT_VVD(top.dec, f.dec, 2e-8, "topocentric Dec.");
}

// Checks the layout of the dialogue's lines of a topocentric place and
// their figures against f, each to the last printed digit.
void check_altaz_text(const std::string &out, const AltazFigures &f)
{
    static const std::regex layout(
        "Local apparent sidereal time +(\\d+)h (\\d\\d)m (\\d\\d\\.\\d{3})s  \n"
        "diurnal aberration dRA (-?\\d+\\.\\d{3})s dDec (-?\\d+\\.\\d\\d)\"\n"
        "atmospheric refraction (\\d+\\.\\d{3}) deg  dRA (-?\\d+\\.\\d{3})s dDec (-?\\d+\\.\\d\\d)\"\n"
        "Topocentric:  Altitude (-?\\d+\\.\\d{3}) deg, Azimuth (\\d+\\.\\d{3}) deg\n"
        "Topocentric: R\\.A\\. +(\\d+)h (\\d\\d)m (\\d\\d\\.\\d{3})s   "
        "Dec\\. ([ -]) +(\\d+)d (\\d\\d)' (\\d\\d\\.\\d\\d)\"  \n");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(out, m, layout)) << out;
    auto num = [&m](int k) { return std::stod(m[k].str()); };
    auto hours = [&](int k) { return (num(k) + num(k + 1) / 60.0 + num(k + 2) / 3600.0) * 15.0 * DTR; };
    EXPECT_VVD(hours(1), f.last, 0.0006 * 15.0 / RTS, "sidereal time");
    EXPECT_VVD(num(4), RTS * f.ab_dra / 15.0, 0.0006, "aberration dRA");
    EXPECT_VVD(num(5), RTS * f.ab_ddec, 0.006, "aberration dDec");
    EXPECT_VVD(num(6), f.refr, 0.0006, "refraction");
    EXPECT_VVD(num(7), RTS * f.refr_dra / 15.0, 0.0006, "refraction dRA");
    EXPECT_VVD(num(8), RTS * f.refr_ddec, 0.006, "refraction dDec");
    EXPECT_VVD(num(9), f.alt, 0.0006, "altitude");
    EXPECT_VVD(num(10), f.az, 0.0006, "azimuth");
    EXPECT_VVD(hours(11), f.ra, 0.0006 * 15.0 / RTS, "topocentric R.A.");
    double dec = (num(15) + num(16) / 60.0 + num(17) / 3600.0) * DTR;
    if (m[14].str() == "-")
        dec = -dec;
    EXPECT_VVD(dec, f.dec, 0.006 / RTS, "topocentric Dec.");
}

// True when every quantity of top is finite (the parallax's change only
// when it was applied).
bool finite(const Topocentric &top)
{
    const double q[] = {top.sidereal_time, top.diurnal_aberration.dra, top.diurnal_aberration.ddec,
                        top.refraction, top.refraction_change.dra, top.refraction_change.ddec,
                        top.altitude, top.azimuth, top.ra, top.dec};
    for (double x : q) {
        if (!std::isfinite(x))
            return false;
    }
    return !top.parallax ||
           (std::isfinite(top.parallax_change.dra) && std::isfinite(top.parallax_change.ddec));
}

TEST(TopocentricPlace, PlaceAndItsLines)
{
    const double J = 2451545.3;
    double last = sidereal_radians(J, midlat);
    // Hour angles west and east of the meridian (east ones cross 0h in the
    // conversion back), high, low and just below the horizon.
    struct Case { double ha, dec; };
    const Case cases[] = {{0.4, 0.5}, {-0.4, 0.5}, {1.2, 0.1}, {-1.6, 0.05},
                          {-2.5, -0.4}, {2.0, -0.3}, {0.0, 0.74}};
    for (const Case &c : cases) {
        double pol[3] = {eraAnp(last - c.ha), c.dec, 1e38};
        SCOPED_TRACE("ha " + std::to_string(c.ha) + " dec " + std::to_string(c.dec));
        AltazFigures f = expected_altaz(midlat, J, pol[0], pol[1]);
        Topocentric top = topocentric_at(pol, J, midlat);
        check_topocentric(top, f);
        check_altaz_text(capture_stdout([&] { print_topocentric(top); }), f);
    }
}

TEST(TopocentricPlace, RefractionRightAscensionIsTheShortArcAcrossZeroHours)
{
    const double J = 2451545.3;
    double last = sidereal_radians(J, midlat);
    // Objects just either side of 0h of right ascension, low in the east and
    // in the west, where refraction is large: the refracted right ascension
    // lands on the other side of 0h from the geocentric one.
    const double ras[] = {1e-6, 2.0 * PI - 1e-6, 0.002, 2.0 * PI - 0.002};
    const double has[] = {-1.5, 1.5};
    for (double ra : ras) {
        for (double ha : has) {
            // Choose the instant so that the hour angle is ha.
            double pol[3] = {ra, 0.1, 1e38};
            double J1 = J + eraAnpm(ra + ha - last) / (2.0 * PI) / 1.00273790935;
            Topocentric top = topocentric_at(pol, J1, midlat);
            EXPECT_GT(top.refraction, 0.0);
            EXPECT_GT(std::fabs(top.refraction_change.dra), 1.0 * 15.0 / RTS);
            EXPECT_LT(std::fabs(top.refraction_change.dra), 60.0 * 15.0 / RTS);
            check_topocentric(top, expected_altaz(midlat, J1, ra, 0.1));
        }
    }
    // A right ascension given below 0h, west of the meridian late in the
    // sidereal day: the refracted one comes out a turn above it.
    double pol[3] = {-0.5, 0.1, 1e38};
    double J1 = J + eraAnpm(-0.5 + 0.3 - last) / (2.0 * PI) / 1.00273790935;
    check_topocentric(topocentric_at(pol, J1, midlat), expected_altaz(midlat, J1, -0.5, 0.1));
}

// The altitude of the topocentric place under each refraction model: ERFA's airless
// altitude of the place plus the dialogue's refraction (none below -2
// degrees), the command line's tapered one, or none; the azimuth the same
// under all three.
TEST(TopocentricPlace, AltitudeUnderEachRefractionModel)
{
    const double J = 2451545.3, dec = 0.1, phi = midlat.latitude * DTR;
    double last = sidereal_radians(J, midlat);
    struct Model {
        Refraction model;
        double (*refraction)(double alt);
    };
    const Model models[] = {
        {Refraction::cut, [](double h) { return dialogue_refraction(h); }},
        {Refraction::tapered, [](double h) { return tapered_refraction(h); }},
        {Refraction::none, [](double) { return 0.0; }},
    };
    for (double target : {-3.5, -2.6, -2.2, -1.0, 5.0, 30.0}) {
        // The hour angle east of the meridian at which the place stands at
        // about the target altitude.
        double ha = -std::acos((std::sin(target * DTR) - std::sin(phi) * std::sin(dec)) /
                               (std::cos(phi) * std::cos(dec)));
        double pol[3] = {eraAnp(last - ha), dec, 1e38};
        AltazFigures f = expected_altaz(midlat, J, pol[0], pol[1]);
        double airless = f.alt - f.refr;
        for (const Model &m : models) {
            Topocentric top = topocentric_at(pol, J, midlat, m.model);
            std::string what = "model " + std::to_string(static_cast<int>(m.model)) + " at " +
                               std::to_string(airless);
            EXPECT_VVD(top.altitude, airless + m.refraction(airless), 2e-5, what);
            EXPECT_VVD(top.refraction, m.refraction(airless), 2e-5, what);
            EXPECT_VVD(top.azimuth, f.az, 1e-9, what);
        }
    }
}

TEST(TopocentricPlace, ZenithGivesNoNaN)
{
    // An object exactly in the zenith of a site without diurnal aberration:
    // sin^2 + cos^2 of the latitude may round above 1.
    const double J = 2451545.3;
    for (double lat = -89.5; lat < 90.0; lat += 0.731) {
        const Site s = site_at(lat, 0.0, lat);
        double last = sidereal_radians(J, s);
        double pol[3] = {last, lat * DTR, 1e38};
        Topocentric top = topocentric_at(pol, J, s);
        EXPECT_TRUE(finite(top)) << lat;
        // The arc sine of a sine near 1 keeps about half the digits.
        EXPECT_VVD(top.altitude, 90.0, 1e-5, "zenith at latitude " + std::to_string(lat));
    }
}

TEST(TopocentricPlace, AbsurdPlacesStayFiniteAndEnd)
{
    const double J = 2451545.3;
    const double pols[][3] = {
        {1e300, 0.3, 1e38},   {-1e17, 0.3, 1.0},    {1.0, PI / 2.0, 1e38},
        {1.0, -PI / 2.0, 0.002}, {2.0, 0.4, 0.0},   {2.0, 0.4, -3.0},
        {0.0, 0.0, 4.2635e-5 * 0.9985},
    };
    for (const auto &pol : pols) {
        Topocentric top = topocentric_at(pol, J, midlat);
        EXPECT_TRUE(finite(top)) << pol[0] << " " << pol[1] << " " << pol[2];
        std::string out = capture_stdout([&] { print_topocentric(top); });
        EXPECT_EQ(out.find("nan"), std::string::npos) << out;
        EXPECT_EQ(out.find("inf"), std::string::npos) << out;
    }
}

// The topocentric place prints nothing and keeps what the transit estimate
// takes: the hour angle and declination after diurnal aberration and the
// site's latitude.
TEST(TopocentricPlace, SilentAndKeepsWhatTheTransitEstimateTakes)
{
    const double J = 2451545.3;
    const double pol[3] = {1.0, 0.3, 1.5};
    Topocentric t;
    EXPECT_EQ(capture_stdout([&] { t = topocentric_at(pol, J, midlat); }), "");
    EXPECT_EQ(t.ut, J);
    double ha = t.sidereal_time - (pol[0] + t.diurnal_aberration.dra);
    EXPECT_VVD(std::remainder(t.hour_angle - ha, 2.0 * PI), 0.0, 1e-15, "hour angle");
    EXPECT_VVD(t.declination, pol[1] + t.diurnal_aberration.ddec, 1e-15, "declination");
    EXPECT_VVD(t.latitude, midlat.latitude * DTR, 1e-15, "latitude");
}

}  // namespace
