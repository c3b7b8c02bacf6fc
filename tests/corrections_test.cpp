// Light time, deflection, aberration, the Sun-Earth-object triangle, the
// Earth from the Earth-Moon barycentre and ecliptic coordinates, against
// ERFA, the independent JPL reader and arithmetic written here.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <erfa.h>
#include <erfam.h>
#include "constants.h"
#include "time/timescales.h"
#include "ephem/ephem.h"
#include "reduce/reduce.h"
#include "dialogue/dialogue.h"
#include "orvik/body.h"
#include "orvik/errors.h"
#include "orvik/events.h"
#include "orvik/librations.h"
#include "orvik/ephemeris.h"
#include "orvik/models.h"
#include "orvik/place.h"
#include "orvik/time.h"
#include "apparent.h"
#include "testutil.h"

using namespace orvik;
using orviktest::capture_stdout;
using orviktest::ref_state;

namespace {

// JPL reader numbering.
constexpr int jpl_mars = 4, jpl_earth = 3, jpl_sun = 11, jpl_ssb = 12;

double norm(const double v[3]) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

constexpr double light_aud = clight * 86400.0 / au;   // speed of light of DE200, au/day

// The bundled DE200 file.
Ephemeris bundled_ephemeris()
{
    Result<Ephemeris> eph = open_ephemeris(orviktest::data_path("de200.bin"));
    if (!eph.has_value())
        ADD_FAILURE() << eph.error().message;
    return std::move(eph.value());
}

// A correction's change of right ascension and declination comes from
// deltap's first-order form: for changes of some 1e-4 radian (aberration,
// nutation, the light time of a planet) it is off by up to their square.
constexpr double FIRST_ORDER = 1e-8;   // radians

// Right ascension and declination change from a to b, radians (ERFA).
void radec_change(const double a[3], const double b[3], double *dra, double *ddec)
{
    double ra0, de0, ra1, de1;
    eraC2s(const_cast<double *>(a), &ra0, &de0);
    eraC2s(const_cast<double *>(b), &ra1, &de1);
    *dra = eraAnpm(ra1 - ra0);
    *ddec = de1 - de0;
}

TEST(Triangle, TriangleAgreesWithTheLawOfCosines)
{
    struct Case { double e[3], q[3]; };
    const Case cases[] = {
        {{0.98, -0.17, -0.07}, {1.2, 0.9, 0.41}},     // Mars-like
        {{-0.2, 0.88, 0.38}, {-3.1, -4.0, -1.6}},     // Jupiter-like, far side
        {{0.5, 0.8, 0.35}, {0.2, 0.6, 0.27}},         // inner object
        {{0.3, -0.9, 0.2}, {-30.0, 5.0, 1.0}},        // near conjunction with the Sun
    };
    for (const Case &c : cases) {
        double p[3] = {c.q[0] - c.e[0], c.q[1] - c.e[1], c.q[2] - c.e[2]};
        double se = norm(c.e), so = norm(c.q), eo = norm(p);
        const Triangle t = triangle(p, c.q, c.e);
        EXPECT_VVD(t.EO, eo, 1e-15, "EO");
        EXPECT_VVD(t.SE, se, 1e-15, "SE");
        EXPECT_VVD(t.SO, so, 1e-15, "SO");
        // Interior angles of the triangle from its sides.
        EXPECT_VVD(t.pq, (eo * eo + so * so - se * se) / (2 * eo * so), 1e-13, "pq");
        EXPECT_VVD(t.qe, (so * so + se * se - eo * eo) / (2 * so * se), 1e-13, "qe");
        // ep is the angle at the Earth between Sun-Earth and Earth-object,
        // the supplement of the interior one.
        EXPECT_VVD(t.ep, -(se * se + eo * eo - so * so) / (2 * se * eo), 1e-13, "ep");
    }
}

TEST(Triangle, ObjectAtTheSunKeepsRawDotProducts)
{
    const double e[3] = {0.3, -0.9, 0.2};
    const double qs[][3] = {{0.0, 0.0, 0.0}, {1e-13, 0.0, 0.0}, {3e-13, -4e-13, 5e-13}};
    for (const auto &q : qs) {
        double p[3] = {q[0] - e[0], q[1] - e[1], q[2] - e[2]};
        const Triangle t = triangle(p, q, e);
        EXPECT_VVD(t.SO, norm(q), 1e-28, "SO");
        EXPECT_EQ(t.pq, p[0] * q[0] + p[1] * q[1] + p[2] * q[2]) << "pq raw";
        EXPECT_EQ(t.qe, q[0] * e[0] + q[1] * e[1] + q[2] * e[2]) << "qe raw";
        EXPECT_VVD(t.ep, -1.0, 1e-12, "ep normalised");
    }
}

TEST(Triangle, ZeroSidesGiveNoNaN)
{
    const double z[3] = {0.0, 0.0, 0.0};
    const double e[3] = {1.0, 0.0, 0.0};
    for (const Triangle &t : {triangle(z, e, e),    // object at the Earth
                              triangle(z, z, z)})   // all at one point
        EXPECT_FALSE(std::isnan(t.pq) || std::isnan(t.ep) || std::isnan(t.qe));
}

// Earth's barycentric velocity and the Sun distance at a date, from the JPL reader.
struct EarthState { double v[3]; double sun_dist; };

EarthState earth_state(double jd)
{
    double eb[6], eh[6];
    EarthState s{};
    EXPECT_TRUE(ref_state(jd, jpl_earth, jpl_ssb, eb));
    EXPECT_TRUE(ref_state(jd, jpl_earth, jpl_sun, eh));
    for (int i = 0; i < 3; i++)
        s.v[i] = eb[3 + i];
    s.sun_dist = norm(eh);
    return s;
}

TEST(Aberrate, AgreesWithErfaAb)
{
    const double dates[] = {2451545.0, 2447000.5, 2455197.5};
    const double dirs[][2] = {{0.3, 0.2}, {2.1, -1.1}, {4.0, 0.9}, {5.5, -0.4}, {1.0, 1.5}};
    for (double jd : dates) {
        EarthState es = earth_state(jd);
        double vc[3] = {es.v[0] / light_aud, es.v[1] / light_aud, es.v[2] / light_aud};
        double bm1 = std::sqrt(1.0 - (vc[0] * vc[0] + vc[1] * vc[1] + vc[2] * vc[2]));
        for (const auto &d : dirs) {
            double p[3], p0[3], ref[3];
            eraS2c(d[0], d[1], p);
            std::memcpy(p0, p, sizeof p);
            eraAb(p0, vc, es.sun_dist, bm1, ref);
            aberrate(p, es.v, light_aud, nullptr);
            for (int i = 0; i < 3; i++)
                EXPECT_VVD(p[i], ref[i], 1e-11, "aberrated direction");
            EXPECT_VVD(norm(p), 1.0, 1e-15, "unit length kept");
        }
    }
}

TEST(Aberrate, ReportsItsChange)
{
    const double jd = 2451545.0;
    EarthState es = earth_state(jd);
    double vc[3] = {es.v[0] / light_aud, es.v[1] / light_aud, es.v[2] / light_aud};
    double bm1 = std::sqrt(1.0 - (vc[0] * vc[0] + vc[1] * vc[1] + vc[2] * vc[2]));
    double p[3], ref[3];
    eraS2c(1.2, 0.4, p);
    eraAb(p, vc, es.sun_dist, bm1, ref);
    double dra, ddec;
    radec_change(p, ref, &dra, &ddec);
    Correction c;
    EXPECT_EQ(capture_stdout([&] { aberrate(p, es.v, light_aud, &c); }), "");
    EXPECT_VVD(c.dra, dra, FIRST_ORDER, "change of right ascension");
    EXPECT_VVD(c.ddec, ddec, FIRST_ORDER, "change of declination");
}

TEST(Aberrate, ZeroVelocityChangesNothing)
{
    const double still[3] = {0.0, 0.0, 0.0};
    double p[3] = {0.6, 0.64, 0.48};
    const double p0[3] = {0.6, 0.64, 0.48};
    Correction c;
    aberrate(p, still, light_aud, &c);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(p[i], p0[i]);
    EXPECT_EQ(c.dra, 0.0);
    EXPECT_EQ(c.ddec, 0.0);
}

// Unit vector at angle theta from the direction of the Sun as seen from the
// Earth at e, turned towards n (perpendicular to e).
void from_sun(const double e[3], const double n[3], double theta, double u[3])
{
    double se = norm(e);
    for (int i = 0; i < 3; i++)
        u[i] = -std::cos(theta) * e[i] / se + std::sin(theta) * n[i];
}

TEST(Deflect, AgreesWithErfaLd)
{
    double eh[6];
    ASSERT_TRUE(ref_state(2451545.0, jpl_earth, jpl_sun, eh));
    const double e[3] = {eh[0], eh[1], eh[2]};
    // A unit vector perpendicular to e.
    double n[3] = {-e[1], e[0], 0.0};
    double nn = norm(n);
    for (double &c : n)
        c /= nn;
    struct Case { double theta_deg, dist; };
    const Case cases[] = {{90.0, 1.5}, {5.0, 10.0}, {0.3, 30.0},  {45.0, 1e6},
                          {170.0, 0.5}, {1.0, 5.2}, {120.0, 2.0}, {0.27, 1e5}};
    // ERFA's mass argument scaled so that its 2GM/c^2 is 1.974e-8 au.
    const double bm = 1.974e-8 / ERFA_SRS;
    for (const Case &c : cases) {
        double u[3], p[3], q[3];
        from_sun(e, n, c.theta_deg * DTR, u);
        for (int i = 0; i < 3; i++) {
            p[i] = c.dist * u[i];
            q[i] = e[i] + p[i];
        }
        double se = norm(e), so = norm(q);
        double qhat[3] = {q[0] / so, q[1] / so, q[2] / so};
        double ehat[3] = {e[0] / se, e[1] / se, e[2] / se};
        double ref[3];
        eraLd(bm, u, qhat, ehat, se, 1e-20, ref);
        const Triangle t = triangle(p, q, e);
        double pu[3] = {p[0] / t.EO, p[1] / t.EO, p[2] / t.EO};
        double pu0[3] = {pu[0], pu[1], pu[2]};
        double dp[3];
        deflect(pu, q, e, t, dp, nullptr, nullptr);
        for (int i = 0; i < 3; i++) {
            EXPECT_VVD(pu[i], ref[i], 1e-11, "deflected direction");
            EXPECT_VVD(dp[i], pu[i] - pu0[i], 2.3e-16, "dp is the correction");
        }
    }
}

TEST(Deflect, StarOppositeTheSunIsNotDeflected)
{
    // q = p along e: ep = pq = qe = 1 up to rounding; the elongation is
    // 180 degrees and never NaN however the cosines round.
    const double es[][3] = {{0.3, 0.8, 0.4}, {0.1, 0.2, 0.3}, {-0.7, 0.11, 0.013},
                            {0.17, -0.93, -0.41}};
    const double scales[] = {1e3, 7.7e5, 1e8, 2.0e10};
    for (const auto &e : es) {
        for (double s : scales) {
            double p[3] = {s * e[0], s * e[1], s * e[2]};
            const Triangle t = triangle(p, p, e);
            double pu[3] = {p[0] / t.EO, p[1] / t.EO, p[2] / t.EO};
            double pu0[3] = {pu[0], pu[1], pu[2]};
            Correction c;
            double elong = 0.0, dp[3];
            deflect(pu, p, e, t, dp, &c, &elong);
            EXPECT_VVD(elong, PI, 1e-7, "elongation");
            EXPECT_VVD(c.dra, 0.0, 1e-15, "change of right ascension");
            EXPECT_VVD(c.ddec, 0.0, 1e-15, "change of declination");
            for (int i = 0; i < 3; i++)
                EXPECT_VVD(pu[i], pu0[i], 1e-20, "no deflection");
        }
    }
}

TEST(Deflect, ObjectExactlyBehindTheSunIsNotDeflected)
{
    // qe = -1 exactly: the formula has no value; the correction is zero.
    const double e[3] = {1.0, 0.0, 0.0};
    const double q[3] = {-2.0, 0.0, 0.0};
    const double p[3] = {-3.0, 0.0, 0.0};
    const Triangle t = triangle(p, q, e);
    ASSERT_EQ(t.qe, -1.0);
    double pu[3] = {-1.0, 0.0, 0.0};
    Correction c;
    double elong = 1.0, dp[3] = {1.0, 1.0, 1.0};
    deflect(pu, q, e, t, dp, &c, &elong);
    EXPECT_EQ(pu[0], -1.0);
    EXPECT_EQ(pu[1], 0.0);
    EXPECT_EQ(pu[2], 0.0);
    for (double d : dp)
        EXPECT_EQ(d, 0.0);
    EXPECT_EQ(elong, 0.0);
    EXPECT_EQ(c.dra, 0.0);
    EXPECT_EQ(c.ddec, 0.0);
}

TEST(EclipticOf, AgreesWithErfaRotations)
{
    const double vecs[][3] = {{1.2, 0.9, 0.41}, {-3.1, -4.0, -1.6}, {0.2, -0.6, 0.27}};
    const double dates[] = {2451545.0, 2447000.5, 2415020.0, 2469807.5};
    for (const auto &v : vecs) {
        // J2000 ecliptic: rotation by the IAU 1976 obliquity of J2000.
        double rm[3][3], w[3], lon, lat, pol[3];
        eraIr(rm);
        eraRx(eraObl80(J2000, 0.0), rm);
        eraRxp(rm, const_cast<double *>(v), w);
        eraC2s(w, &lon, &lat);
        ecliptic_of(v, 2400000.5, false, mean_obliquity(J2000), pol);
        EXPECT_VVD(pol[0], eraAnp(lon), 1e-13, "longitude J2000");
        EXPECT_VVD(pol[1], lat, 1e-13, "latitude J2000");
        EXPECT_VVD(pol[2], norm(v), 1e-15, "radius");
        for (double J : dates) {
            double rp[3][3], rpe[3][3];
            eraPmat76(J, 0.0, rp);
            eraIr(rpe);
            eraRx(eraObl80(J, 0.0), rpe);
            double r[3][3];
            eraRxr(rpe, rp, r);
            eraRxp(r, const_cast<double *>(v), w);
            eraC2s(w, &lon, &lat);
            ecliptic_of(v, J, true, mean_obliquity(J), pol);
            EXPECT_VVD(pol[0], eraAnp(lon), 1e-12, "longitude of date");
            EXPECT_VVD(pol[1], lat, 1e-12, "latitude of date");
        }
    }
}

TEST(EclipticOf, StaysFiniteAtThePoleAndItsLine)
{
    // The J2000 ecliptic pole and the zero vector.
    double eps0 = eraObl80(J2000, 0.0);
    const double pole[3] = {0.0, -std::sin(eps0), std::cos(eps0)};
    const Obliquity j2000 = mean_obliquity(J2000);
    double pol[3];
    ecliptic_of(pole, J2000, false, j2000, pol);
    EXPECT_VVD(pol[1], PI / 2.0, 1e-7, "latitude of the pole");
    EXPECT_TRUE(std::isfinite(pol[0]) && std::isfinite(pol[1]));
    const double zero[3] = {0.0, 0.0, 0.0};
    ecliptic_of(zero, J2000, false, j2000, pol);
    EXPECT_EQ(pol[1], 0.0);
    EXPECT_TRUE(std::isfinite(pol[0]));

    // The dialogue's line of the place.
    const double v[3] = {1.2, 0.9, 0.41};
    ecliptic_of(v, J2000, false, j2000, pol);
    std::string out = capture_stdout([&] { print_ecliptic(pol); });
    std::string lon = capture_stdout([&] { dms(pol[0]); });
    std::string lat = capture_stdout([&] { dms(pol[1]); });
    char rad[40];
    std::snprintf(rad, sizeof rad, " rad %.9E\n", norm(v));
    EXPECT_EQ(out, "ecliptic long" + lon + " lat" + lat + rad);
}

// --- The light time of a place, and the Earth, from the DE file. ---

// The barycentric position (au) of target at jd, from the JPL reader.
void bary(double jd, int target, double r[3])
{
    double pv[6];
    ASSERT_TRUE(ref_state(jd, target, jpl_ssb, pv));
    for (int i = 0; i < 3; i++)
        r[i] = pv[i];
}

// The position and velocity (au, au/day) of target relative to the Sun at
// jd, from the JPL reader.
void helio(double jd, int target, double pv[6])
{
    ASSERT_TRUE(ref_state(jd, target, jpl_sun, pv));
}

TEST(LightTime, TwoPassesAgreeWithTheJplReader)
{
    Ephemeris eph = bundled_ephemeris();
    EphemerisCache cache;
    const Body mars = planet_body(jpl_mars).value();
    const double dates[] = {2451545.0, 2448000.5, 2456789.25};
    for (double jd : dates) {
        Result<Place> found =
            compute_place(eph, cache, mars, Instant{jd, jd, 0.0, DeltaTSource::table}, nullptr,
                          Models{});
        ASSERT_TRUE(found.has_value());
        const Place &place = found.value();

        // The reference solves the light-time equation to convergence; two
        // passes from tau = 0 leave about tau (dP/dt / c)^2, some 2e-11 days
        // for Mars.
        orviktest::Place ref;
        ASSERT_TRUE(orviktest::apparent_de_body(jd, jpl_mars, &ref));
        EXPECT_VVD(place.light_time, ref.tau, 1e-10, "light time, days");
        const double tau2 = place.light_time;

        // The change of direction, geometric to retarded.
        double e[6], q0[6], q[6], eb[6];
        helio(jd, jpl_earth, e);
        helio(jd, jpl_mars, q0);
        helio(jd - tau2, jpl_mars, q);
        ASSERT_TRUE(ref_state(jd, jpl_earth, jpl_ssb, eb));
        double g0[3], g1[3], cra, cdec;
        for (int i = 0; i < 3; i++) {
            g0[i] = q0[i] - e[i];
            g1[i] = q[i] - e[i];
        }
        radec_change(g0, g1, &cra, &cdec);
        EXPECT_VVD(place.light_time_correction.dra, cra, FIRST_ORDER,
                   "light time's change of right ascension");
        EXPECT_VVD(place.light_time_correction.ddec, cdec, FIRST_ORDER,
                   "light time's change of declination");

        // Rates: the geometric direction against the retarded one carried
        // forward by the Earth's barycentric motion over the light time.
        double p[3];
        for (int i = 0; i < 3; i++)
            p[i] = g1[i] + tau2 * eb[3 + i];
        double dra, ddec;
        radec_change(p, g0, &dra, &ddec);
        EXPECT_VVD(place.ra_rate, dra / tau2, 1e-3 * std::fabs(dra / tau2) + 1e-12,
                   "rate of right ascension");
        EXPECT_VVD(place.dec_rate, ddec / tau2, 1e-3 * std::fabs(ddec / tau2) + 1e-12,
                   "rate of declination");
    }
}

TEST(LightPath, DropsTheLogarithmWhenTheTriangleFails)
{
    // An Earth position that makes E - P + Q negative: the delay term is
    // left out and the path is the plain distance (the logarithm would be
    // of a negative number).
    const double jd = 2451545.0;
    double mb[3], q[6], e[6];
    bary(jd, jpl_mars, mb);
    helio(jd, jpl_mars, q);
    helio(jd, jpl_earth, e);
    const double far[3] = {-60.0, 0.0, 0.0};
    const double d[3] = {mb[0] - far[0], mb[1] - far[1], mb[2] - far[2]};
    const double path = light_path(norm(e), mb, far, q);
    EXPECT_TRUE(std::isfinite(path));
    EXPECT_VVD(path, norm(d), 1e-15 * norm(d), "path without the delay term");
}

TEST(EarthOfBarycentre, AgreesWithTheJplReader)
{
    Ephemeris eph = bundled_ephemeris();
    EphemerisCache cache;
    for (double J : {2451545.0, std::nextafter(2451545.0, 1e10), 2440000.5}) {
        const ItemState sun = eph.evaluate(cache, J, EphemerisItem::sun).value();
        const ItemState moon = eph.evaluate(cache, J, EphemerisItem::moon).value();
        const ItemState emb =
            eph.evaluate(cache, J, EphemerisItem::earth_moon_barycentre).value();
        double ph[3], vh[3], pb[3], vb[3];
        earth_of_barycentre(emb.position, emb.velocity, moon.position, moon.velocity,
                            sun.position, sun.velocity, eph.emrat(), ph, vh, pb, vb);
        double pv[6], pvh[6];
        ASSERT_TRUE(ref_state(J, jpl_earth, jpl_ssb, pv));
        helio(J, jpl_earth, pvh);
        for (int i = 0; i < 3; i++) {
            EXPECT_VVD(vb[i], pv[3 + i], 1e-14, "barycentric velocity");
            EXPECT_VVD(pb[i], pv[i], 1e-12, "barycentric position");
            EXPECT_VVD(vh[i], pvh[3 + i], 1e-14, "heliocentric velocity");
            EXPECT_VVD(ph[i], pvh[i], 1e-12, "heliocentric position");
        }
    }
}

}  // namespace
