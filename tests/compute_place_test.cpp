// The place routine of values (compute_place), called with values only:
// each kind of body against the independent apparent place (the JPL reader
// and ERFA) and its topocentric place against ERFA's horizon coordinates;
// the same bits from the same values, interleaved or not; the ephemeris's
// failures as error values; the bodies of catalogue lines.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>
#include <erfa.h>
#include <erfam.h>
#include "apparent.h"
#include "orvik/body.h"
#include "orvik/ephemeris.h"
#include "orvik/models.h"
#include "orvik/place.h"
#include "orvik/site.h"
#include "orvik/time.h"
#include "testutil.h"

using namespace orvik;
using orviktest::data_path;

namespace {

constexpr double SEC_PER_RAD = 86400.0 / (2.0 * M_PI);   // seconds of time per radian
constexpr double ASEC_PER_RAD = ERFA_DR2AS;

Ephemeris open_or_fail(const std::string &path)
{
    Result<Ephemeris> eph = open_ephemeris(path);
    if (!eph.has_value())
        ADD_FAILURE() << eph.error().message;
    return std::move(eph.value());
}

// A difference of right ascensions, -pi to pi.
double ra_diff(double a, double b)
{
    return eraAnpm(a - b);
}

Body planet(int number)
{
    Result<Body> b = planet_body(number);
    EXPECT_TRUE(b.has_value());
    return b.value();
}

Body sirius()
{
    Result<Body> b = star_from_catalogue(
        "2000  6 45  8.9158 -16 42 58.006   -3.8007  -122.310 0.0 0.37900 -1.44 alpCMa_Sirius");
    EXPECT_TRUE(b.has_value());
    return b.value();
}

// The test orbit's elements (Mars's, of 1987), as orbit.cat writes them.
const char *const mars_like[2] = {
    "2446800.5 1.8498 49.457 286.343 1.52371 0.524023",
    "0.093472 53.1893 2446800.5 -1.52 4.68 Mars-like",
};

Body mars_like_orbit()
{
    Result<Body> b = orbit_from_catalogue(mars_like[0], mars_like[1]);
    EXPECT_TRUE(b.has_value());
    return b.value();
}

// The reference apparent place (ra, dec, radians; distance, au) of body at TT.
bool reference(const Body &body, double tt, double *ra, double *dec, double *dist)
{
    orviktest::Place ref;
    bool ok = false;
    switch (body.kind) {
    case BodyKind::sun:
        ok = orviktest::apparent_de_body(tt, orviktest::REF_SUN, &ref, orviktest::Gravity::none);
        *dist = ref.retarded_dist;   // the Earth and the Sun both at the retarded time
        break;
    case BodyKind::moon:
        ok = orviktest::apparent_de_body(tt, orviktest::REF_MOON, &ref, orviktest::Gravity::none);
        *dist = ref.retarded_dist;
        break;
    case BodyKind::planet:
        ok = orviktest::apparent_de_body(tt, body.planet, &ref);
        *dist = ref.dist;
        break;
    case BodyKind::orbit: {
        const orbit &e = body.elements;
        const orviktest::Elements el = {e.epoch, e.i, e.W, e.w, e.a, e.dm, e.ecc, e.M, e.equinox};
        ok = orviktest::apparent_elements(tt, el, &ref);
        *dist = ref.dist;
        break;
    }
    case BodyKind::star: {
        const star &s = body.catalogue_star;
        const orviktest::Star st = {s.ra, s.dec, s.mura, s.mudec, s.px * ASEC_PER_RAD, s.v};
        orviktest::StarPlace sp;
        ok = orviktest::apparent_star(tt, st, &sp);
        *ra = sp.ra;
        *dec = sp.dec;
        *dist = 1e38;
        return ok;
    }
    }
    *ra = ref.ra;
    *dec = ref.dec;
    return ok;
}

// Airless altitude and azimuth (degrees) by ERFA of the apparent place ra,
// dec (radians, true equator of date) at distance dist (au) seen from the
// site at the instant: Greenwich apparent sidereal time (eraGst94), the
// site on the GRS 80 ellipsoid (eraGd2gc) for the parallax, eraHd2ae.
void horizon(double ra, double dec, double dist, const Site &site, const Instant &at,
             double *alt, double *az)
{
    const double gast = eraGst94(at.jd_ut, 0.0);
    const double elong = site.longitude * ERFA_DD2R;
    double xyz[3];
    EXPECT_EQ(eraGd2gc(ERFA_GRS80, elong, site.latitude * ERFA_DD2R, site.height, xyz), 0);
    // The site in the true equator of date, au.
    double r[3][3], s[3];
    eraIr(r);
    eraRz(gast, r);
    eraTrxp(r, xyz, s);
    eraSxp(1.0 / (orviktest::REF_AU_KM * 1000.0), s, s);
    double p[3];
    eraS2p(ra, dec, dist, p);
    if (dist < 1e6)
        eraPmp(p, s, p);
    double tra, tdec;
    eraC2s(p, &tra, &tdec);
    double a, h;
    eraHd2ae(gast + elong - tra, tdec, site.latitude * ERFA_DD2R, &a, &h);
    *alt = h * ERFA_DR2D;
    *az = a * ERFA_DR2D;
}

struct KindCase {
    const char *name;
    Body (*body)();
    double ra_s, dec_as;   // tolerances of the apparent place: seconds of time, arc seconds
};
const KindCase kinds[] = {
    {"Sun", sun_body, 1e-3, 1e-2},
    {"Moon", moon_body, 1e-3, 1e-2},
    {"Mars", [] { return planet(4); }, 1e-5, 1e-4},
    {"Jupiter", [] { return planet(5); }, 1e-5, 1e-4},
    {"Pluto", [] { return planet(9); }, 1e-5, 1e-4},
    {"orbit", mars_like_orbit, 1e-5, 1e-4},
    {"Sirius", sirius, 1e-4, 1e-3},
};

// UT Julian days of the instants (Delta T from the table).
const double instants[] = {2447000.5, 2451545.25, 2458849.75};

// East longitude, latitude, height of the sites (degrees, metres).
const double sites[][3] = {{-71.13, 42.17, 20.0}, {151.21, -33.86, 40.0}, {18.95, 69.65, 100.0}};

TEST(ComputePlace, EachKindAgreesWithTheIndependentReduction)
{
    const Ephemeris eph = open_or_fail(data_path("de200.bin"));
    Models airless;
    airless.refraction = Refraction::none;
    for (const KindCase &k : kinds) {
        const Body body = k.body();
        EphemerisCache cache;
        for (double jd : instants) {
            const Instant at = make_instant(jd, TimeScale::ut, deltat_from_table());
            double ra, dec, dist;
            ASSERT_TRUE(reference(body, at.jd_tt, &ra, &dec, &dist));
            for (const auto &s : sites) {
                const Site site = make_site(s[0], s[1], s[2], 10.0, 1010.0).value();
                Result<Place> p = compute_place(eph, cache, body, at, &site, airless);
                const std::string what = std::string(k.name) + " JD " + std::to_string(jd) +
                                         " at " + std::to_string(s[1]);
                ASSERT_TRUE(p.has_value()) << what << ": " << p.error().message;
                const Place &pl = p.value();
                EXPECT_VVD(ra_diff(pl.ra, ra) * SEC_PER_RAD, 0.0, k.ra_s, what + " R.A. (s)");
                EXPECT_VVD((pl.dec - dec) * ASEC_PER_RAD, 0.0, k.dec_as, what + " Dec. (\")");
                if (body.kind != BodyKind::star) {
                    EXPECT_VVD(pl.distance, dist, 1e-9 * dist, what + " distance");
                }
                // The topocentric place to within the diurnal aberration
                // (0.3"), which ERFA's horizon coordinates leave out.
                double alt = NAN, az = NAN;
                horizon(pl.ra, pl.dec, pl.distance, site, at, &alt, &az);
                EXPECT_VVD(pl.topocentric.altitude, alt, 0.5 / 3600.0, what + " altitude");
                EXPECT_VVD(ra_diff(pl.topocentric.azimuth * ERFA_DD2R, az * ERFA_DD2R) *
                               std::cos(alt * ERFA_DD2R) * ERFA_DR2AS,
                           0.0, 0.5, what + " azimuth (\" of arc)");
                EXPECT_EQ(pl.topocentric.refraction, 0.0) << what;
            }
        }
    }
}

// Every number of a place, and its other fields, for comparing bits.
std::vector<double> numbers(const Place &p)
{
    const Topocentric &t = p.topocentric;
    return {static_cast<double>(p.kind), p.ecliptic[0], p.ecliptic[1], p.ecliptic[2],
            p.light_time, p.light_time_correction.dra, p.light_time_correction.ddec,
            p.true_distance, p.distance, p.magnitude, p.diameter, p.elongation, p.illuminated,
            p.astrometric_j2000[0], p.astrometric_j2000[1], p.astrometric_b1950[0],
            p.astrometric_b1950[1], p.astrometric_of_date[0], p.astrometric_of_date[1],
            p.deflection_elongation, p.deflection.dra, p.deflection.ddec,
            p.annual_aberration.dra, p.annual_aberration.ddec, p.nutation.dra, p.nutation.ddec,
            static_cast<double>(reinterpret_cast<std::uintptr_t>(p.constellation)), p.ra, p.dec,
            p.ra_rate, p.dec_rate, p.apparent_ecliptic[0], p.apparent_ecliptic[1], p.longitude,
            p.horizontal_parallax, p.semidiameter, p.past_full, t.sidereal_time,
            t.diurnal_aberration.dra, t.diurnal_aberration.ddec, t.parallax ? 1.0 : 0.0,
            t.parallax_change.dra, t.parallax_change.ddec, t.refraction,
            t.refraction_change.dra, t.refraction_change.ddec, t.altitude, t.azimuth, t.ra,
            t.dec};
}

bool same_bits(const Place &a, const Place &b)
{
    const std::vector<double> x = numbers(a), y = numbers(b);
    return std::memcmp(x.data(), y.data(), x.size() * sizeof(double)) == 0;
}

// One computation of a sequence: a body at a site (null: geocentric) at
// the instant of step k.
struct Sequence {
    Body body;
    const Site *site;
    double first, step;   // UT Julian days
};

TEST(ComputePlace, SameValuesSameBitsInterleavedOrNot)
{
    const Ephemeris eph = open_or_fail(data_path("de200.bin"));
    const Site boston = make_site(-71.13, 42.17, 20.0, 20.0, 1013.0).value();
    const Site tromso = make_site(18.95, 69.65, 100.0, -5.0, 990.0).value();
    const Models models;
    const Sequence sequences[] = {
        {moon_body(), &boston, 2451545.0, 0.37},
        {planet(4), &tromso, 2455000.5, 1.9},
        {sirius(), nullptr, 2447000.5, 11.0},
        {mars_like_orbit(), &boston, 2449000.5, 3.3},
    };
    constexpr int N = sizeof sequences / sizeof sequences[0];
    constexpr int STEPS = 6;
    auto at = [](const Sequence &s, int k) {
        return make_instant(s.first + k * s.step, TimeScale::ut, deltat_from_table());
    };

    // One after the other, each sequence with a fresh cache.
    std::vector<Place> alone[N];
    for (int i = 0; i < N; i++) {
        EphemerisCache cache;
        for (int k = 0; k < STEPS; k++) {
            Result<Place> p = compute_place(eph, cache, sequences[i].body, at(sequences[i], k),
                                            sequences[i].site, models);
            ASSERT_TRUE(p.has_value()) << p.error().message;
            alone[i].push_back(p.value());
        }
    }
    // Interleaved on the one handle, each sequence with its own cache; and
    // each call made again at once through a cache of its own.
    EphemerisCache caches[N];
    for (int k = 0; k < STEPS; k++) {
        for (int i = 0; i < N; i++) {
            Result<Place> p = compute_place(eph, caches[i], sequences[i].body,
                                            at(sequences[i], k), sequences[i].site, models);
            ASSERT_TRUE(p.has_value()) << p.error().message;
            EXPECT_TRUE(same_bits(p.value(), alone[i][k])) << "sequence " << i << " step " << k;
            EphemerisCache fresh;
            Result<Place> again = compute_place(eph, fresh, sequences[i].body,
                                                at(sequences[i], k), sequences[i].site, models);
            ASSERT_TRUE(again.has_value());
            EXPECT_TRUE(same_bits(again.value(), p.value())) << "sequence " << i << " step " << k;
        }
    }
}

TEST(ComputePlace, GeocentricPlaceHasNoTopocentricPart)
{
    const Ephemeris eph = open_or_fail(data_path("de200.bin"));
    EphemerisCache cache;
    const Site site = make_site(0.0, 51.48, 0.0, 10.0, 1010.0).value();
    const Instant at = make_instant(2451545.0, TimeScale::tt, deltat_from_table());
    Result<Place> geo = compute_place(eph, cache, planet(5), at, nullptr, Models{});
    Result<Place> topo = compute_place(eph, cache, planet(5), at, &site, Models{});
    ASSERT_TRUE(geo.has_value() && topo.has_value());
    EXPECT_EQ(geo.value().ra, topo.value().ra);
    EXPECT_EQ(geo.value().dec, topo.value().dec);
    EXPECT_FALSE(geo.value().topocentric.parallax);
    EXPECT_TRUE(std::isnan(geo.value().topocentric.altitude));
    EXPECT_TRUE(std::isnan(geo.value().topocentric.sidereal_time));
}

// A date outside the file, and one whose light time leaves it, give the
// reader's error with the date of the evaluation that failed.
TEST(ComputePlace, DateOutsideTheFileIsAnErrorValue)
{
    const Ephemeris eph = open_or_fail(data_path("de200.bin"));
    const double first = eph.first_jd();
    struct Case {
        const char *name;
        Body body;
        double tt;
        double failed_low, failed_high;   // where the failed date lies
    };
    const Case cases[] = {
        {"Moon before the file", moon_body(), first - 10.0, first - 10.0, first - 10.0},
        {"star after the file", sirius(), eph.last_jd() + 1.0, eph.last_jd() + 1.0,
         eph.last_jd() + 1.0},
        // 499 s of light time before the file's first instant.
        {"Sun's light time", sun_body(), first, first - 0.006, first - 0.005},
        {"Jupiter's light time", planet(5), first + 0.001, first - 0.1, first},
    };
    for (const Case &c : cases) {
        EphemerisCache cache;
        const Instant at = make_instant(c.tt, TimeScale::tt, deltat_given(0.0));
        EphemerisFailure failure{NAN, true};
        Result<Place> p = compute_place(eph, cache, c.body, at, nullptr, Models{}, &failure);
        ASSERT_FALSE(p.has_value()) << c.name;
        EXPECT_NE(p.error().message.find("is outside the ephemeris file"), std::string::npos)
            << c.name << ": " << p.error().message;
        EXPECT_FALSE(failure.damaged) << c.name;
        EXPECT_GE(failure.jd, c.failed_low) << c.name;
        EXPECT_LE(failure.jd, c.failed_high) << c.name;
    }
}

TEST(ComputePlace, DamagedRecordIsAnErrorValue)
{
    const std::string dir = orviktest::make_tempdir();
    double span[2];
    const std::string bytes = orviktest::de405_zeroed_record(3, span);
    ASSERT_FALSE(bytes.empty());
    const std::string path = dir + "/damaged.bin";
    orviktest::write_file(path, bytes);
    const Ephemeris eph = open_or_fail(path);
    for (const Body &body : {sun_body(), moon_body(), planet(4), sirius()}) {
        EphemerisCache cache;
        const Instant at = make_instant(span[0] + 5.5, TimeScale::tt, deltat_given(0.0));
        EphemerisFailure failure{NAN, false};
        Result<Place> p = compute_place(eph, cache, body, at, nullptr, Models{}, &failure);
        ASSERT_FALSE(p.has_value()) << body.name;
        EXPECT_EQ(p.error().message, "DE file " + path + " is damaged at data record 3")
            << body.name;
        EXPECT_TRUE(failure.damaged) << body.name;
        EXPECT_EQ(failure.jd, at.jd_tt) << body.name;
    }
    orviktest::remove_tree(dir);
}

TEST(Bodies, CatalogueLinesAndPlanetNumbers)
{
    const Body s = sirius();
    EXPECT_EQ(s.kind, BodyKind::star);
    EXPECT_STREQ(s.name, "alpCMa_Sirius");
    EXPECT_EQ(s.catalogue_star.epoch, 2451545.0);
    EXPECT_VVD(s.catalogue_star.ra, (6.0 + 45.0 / 60.0 + 8.9158 / 3600.0) * 15.0 * ERFA_DD2R,
               1e-15, "Sirius's right ascension");
    const Body o = mars_like_orbit();
    EXPECT_EQ(o.kind, BodyKind::orbit);
    EXPECT_STREQ(o.name, "Mars-like");
    EXPECT_EQ(o.elements.a, 1.52371);

    const char *bad = "2000  6 45  8.9158 -16 42";
    Result<Body> refused = star_from_catalogue(bad);
    ASSERT_FALSE(refused.has_value());
    EXPECT_NE(refused.error().message.find(bad), std::string::npos) << refused.error().message;
    Result<Body> no_orbit = orbit_from_catalogue(mars_like[0], "0.09 53.1");
    ASSERT_FALSE(no_orbit.has_value());
    EXPECT_NE(no_orbit.error().message.find("0.09 53.1"), std::string::npos);
    Result<Body> unusable = orbit_from_catalogue("2446800.5 1.8 49.4 286.3 -5 0", mars_like[1]);
    ASSERT_FALSE(unusable.has_value());
    EXPECT_NE(unusable.error().message.find("no orbit can have"), std::string::npos)
        << unusable.error().message;

    struct Number { int n; const char *name; bool ok; };
    for (const Number &c : {Number{1, "Mercury", true}, Number{9, "Pluto", true},
                            Number{3, "", false}, Number{0, "", false}, Number{10, "", false}}) {
        Result<Body> b = planet_body(c.n);
        ASSERT_EQ(b.has_value(), c.ok) << c.n;
        if (c.ok) {
            EXPECT_STREQ(b.value().name, c.name);
        }
    }
}

}  // namespace
