// Light time, deflection, aberration, the Sun-Earth-object triangle, the
// Earth's velocity cache and ecliptic coordinates, against ERFA, the
// independent JPL reader and arithmetic written here.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <erfa.h>
#include <erfam.h>
#include "de200cd.h"
#include "protos.h"
#include "apparent.h"
#include "testutil.h"

using namespace orvik;
using orviktest::capture_stdout;
using orviktest::ref_state;

namespace {

// JPL reader numbering.
constexpr int jpl_mars = 4, jpl_earth = 3, jpl_sun = 11, jpl_ssb = 12;

double norm(const double v[3]) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

void set_light_speed() { Clightaud = clight * 86400.0 / au; }

// Opens the bundled ephemeris for the routines that evaluate bodies.
void use_bundled_ephemeris()
{
    std::string path = orviktest::data_path("de200.bin");
    ASSERT_LT(path.size(), sizeof defile);
    std::strcpy(defile, path.c_str());
    set_light_speed();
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

TEST(Angles, TriangleAgreesWithTheLawOfCosines)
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
        angles(p, c.q, c.e);
        EXPECT_VVD(EO, eo, 1e-15, "EO");
        EXPECT_VVD(SE, se, 1e-15, "SE");
        EXPECT_VVD(SO, so, 1e-15, "SO");
        // Interior angles of the triangle from its sides.
        EXPECT_VVD(pq, (eo * eo + so * so - se * se) / (2 * eo * so), 1e-13, "pq");
        EXPECT_VVD(qe, (so * so + se * se - eo * eo) / (2 * so * se), 1e-13, "qe");
        // ep is the angle at the Earth between Sun-Earth and Earth-object,
        // the supplement of the interior one.
        EXPECT_VVD(ep, -(se * se + eo * eo - so * so) / (2 * se * eo), 1e-13, "ep");
    }
}

TEST(Angles, ObjectAtTheSunKeepsRawDotProducts)
{
    const double e[3] = {0.3, -0.9, 0.2};
    const double qs[][3] = {{0.0, 0.0, 0.0}, {1e-13, 0.0, 0.0}, {3e-13, -4e-13, 5e-13}};
    for (const auto &q : qs) {
        double p[3] = {q[0] - e[0], q[1] - e[1], q[2] - e[2]};
        angles(p, q, e);
        EXPECT_VVD(SO, norm(q), 1e-28, "SO");
        EXPECT_EQ(pq, p[0] * q[0] + p[1] * q[1] + p[2] * q[2]) << "pq raw";
        EXPECT_EQ(qe, q[0] * e[0] + q[1] * e[1] + q[2] * e[2]) << "qe raw";
        EXPECT_VVD(ep, -1.0, 1e-12, "ep normalised");
    }
}

TEST(Angles, ZeroSidesGiveNoNaN)
{
    const double z[3] = {0.0, 0.0, 0.0};
    const double e[3] = {1.0, 0.0, 0.0};
    angles(z, e, e);   // object at the Earth
    EXPECT_FALSE(std::isnan(pq) || std::isnan(ep) || std::isnan(qe));
    angles(z, z, z);   // all at one point
    EXPECT_FALSE(std::isnan(pq) || std::isnan(ep) || std::isnan(qe));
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

TEST(Annuab, AgreesWithErfaAb)
{
    set_light_speed();
    prtflg = 0;
    const double dates[] = {2451545.0, 2447000.5, 2455197.5};
    const double dirs[][2] = {{0.3, 0.2}, {2.1, -1.1}, {4.0, 0.9}, {5.5, -0.4}, {1.0, 1.5}};
    for (double jd : dates) {
        EarthState es = earth_state(jd);
        TDT = jd;
        jvearth = jd;   // the velocity below is that of TDT
        for (int i = 0; i < 3; i++)
            vearth[i] = es.v[i];
        double vc[3] = {es.v[0] / Clightaud, es.v[1] / Clightaud, es.v[2] / Clightaud};
        double bm1 = std::sqrt(1.0 - (vc[0] * vc[0] + vc[1] * vc[1] + vc[2] * vc[2]));
        for (const auto &d : dirs) {
            double p[3], p0[3], ref[3];
            eraS2c(d[0], d[1], p);
            std::memcpy(p0, p, sizeof p);
            eraAb(p0, vc, es.sun_dist, bm1, ref);
            annuab(p);
            for (int i = 0; i < 3; i++) {
                EXPECT_VVD(p[i], ref[i], 1e-11, "aberrated direction");
                EXPECT_VVD(dp[i], p[i] - p0[i], 1e-17, "dp");
            }
            EXPECT_VVD(norm(p), 1.0, 1e-15, "unit length kept");
        }
    }
}

TEST(Annuab, ReportsItsChange)
{
    set_light_speed();
    const double jd = 2451545.0;
    EarthState es = earth_state(jd);
    TDT = jd;
    jvearth = jd;
    std::memcpy(vearth, es.v, sizeof vearth);
    double vc[3] = {es.v[0] / Clightaud, es.v[1] / Clightaud, es.v[2] / Clightaud};
    double bm1 = std::sqrt(1.0 - (vc[0] * vc[0] + vc[1] * vc[1] + vc[2] * vc[2]));
    double p[3], ref[3];
    eraS2c(1.2, 0.4, p);
    eraAb(p, vc, es.sun_dist, bm1, ref);
    double dra, ddec;
    radec_change(p, ref, &dra, &ddec);
    Correction c;
    EXPECT_EQ(capture_stdout([&] { annuab(p, &c); }), "");
    EXPECT_VVD(c.dra, dra, FIRST_ORDER, "change of right ascension");
    EXPECT_VVD(c.ddec, ddec, FIRST_ORDER, "change of declination");
}

TEST(Annuab, ZeroVelocityChangesNothing)
{
    set_light_speed();
    TDT = 2451545.0;
    jvearth = TDT;
    vearth[0] = vearth[1] = vearth[2] = 0.0;
    double p[3] = {0.6, 0.64, 0.48};
    const double p0[3] = {0.6, 0.64, 0.48};
    Correction c;
    annuab(p, &c);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(p[i], p0[i]);
        EXPECT_EQ(dp[i], 0.0);
    }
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

TEST(Relativity, AgreesWithErfaLd)
{
    prtflg = 0;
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
        angles(p, q, e);
        double pu[3] = {p[0] / EO, p[1] / EO, p[2] / EO};
        double pu0[3] = {pu[0], pu[1], pu[2]};
        relativity(pu, q, e);
        for (int i = 0; i < 3; i++) {
            EXPECT_VVD(pu[i], ref[i], 1e-11, "deflected direction");
            EXPECT_VVD(dp[i], pu[i] - pu0[i], 2.3e-16, "dp is the correction");
        }
    }
}

TEST(Relativity, StarOppositeTheSunIsNotDeflected)
{
    // q = p along e: ep = pq = qe = 1 up to rounding; the elongation is
    // 180 degrees and never NaN however the cosines round.
    const double es[][3] = {{0.3, 0.8, 0.4}, {0.1, 0.2, 0.3}, {-0.7, 0.11, 0.013},
                            {0.17, -0.93, -0.41}};
    const double scales[] = {1e3, 7.7e5, 1e8, 2.0e10};
    for (const auto &e : es) {
        for (double s : scales) {
            double p[3] = {s * e[0], s * e[1], s * e[2]};
            angles(p, p, e);
            double pu[3] = {p[0] / EO, p[1] / EO, p[2] / EO};
            double pu0[3] = {pu[0], pu[1], pu[2]};
            Correction c;
            double elong = 0.0;
            relativity(pu, p, e, &c, &elong);
            EXPECT_VVD(elong, PI, 1e-7, "elongation");
            EXPECT_VVD(c.dra, 0.0, 1e-15, "change of right ascension");
            EXPECT_VVD(c.ddec, 0.0, 1e-15, "change of declination");
            for (int i = 0; i < 3; i++)
                EXPECT_VVD(pu[i], pu0[i], 1e-20, "no deflection");
        }
    }
}

TEST(Relativity, ObjectExactlyBehindTheSunIsNotDeflected)
{
    // qe = -1 exactly: the formula has no value; the correction is zero.
    const double e[3] = {1.0, 0.0, 0.0};
    const double q[3] = {-2.0, 0.0, 0.0};
    const double p[3] = {-3.0, 0.0, 0.0};
    angles(p, q, e);
    ASSERT_EQ(qe, -1.0);
    double pu[3] = {-1.0, 0.0, 0.0};
    Correction c;
    double elong = 1.0;
    relativity(pu, q, e, &c, &elong);
    EXPECT_EQ(pu[0], -1.0);
    EXPECT_EQ(pu[1], 0.0);
    EXPECT_EQ(pu[2], 0.0);
    for (double d : dp)
        EXPECT_EQ(d, 0.0);
    EXPECT_EQ(elong, 0.0);
    EXPECT_EQ(c.dra, 0.0);
    EXPECT_EQ(c.ddec, 0.0);
}

TEST(Lonlat, AgreesWithErfaRotations)
{
    prtflg = 0;
    const double vecs[][3] = {{1.2, 0.9, 0.41}, {-3.1, -4.0, -1.6}, {0.2, -0.6, 0.27}};
    const double dates[] = {2451545.0, 2447000.5, 2415020.0, 2469807.5};
    for (const auto &v : vecs) {
        // J2000 ecliptic: rotation by the IAU 1976 obliquity of J2000.
        double rm[3][3], w[3], lon, lat, pol[3];
        eraIr(rm);
        eraRx(eraObl80(J2000, 0.0), rm);
        eraRxp(rm, const_cast<double *>(v), w);
        eraC2s(w, &lon, &lat);
        lonlat(v, 2400000.5, pol, 0);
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
            lonlat(v, J, pol, 1);
            EXPECT_VVD(pol[0], eraAnp(lon), 1e-12, "longitude of date");
            EXPECT_VVD(pol[1], lat, 1e-12, "latitude of date");
        }
    }
}

TEST(Lonlat, StaysFiniteAtThePoleAndItsLine)
{
    // The J2000 ecliptic pole and the zero vector.
    double eps0 = eraObl80(J2000, 0.0);
    const double pole[3] = {0.0, -std::sin(eps0), std::cos(eps0)};
    double pol[3];
    lonlat(pole, J2000, pol, 0);
    EXPECT_VVD(pol[1], PI / 2.0, 1e-7, "latitude of the pole");
    EXPECT_TRUE(std::isfinite(pol[0]) && std::isfinite(pol[1]));
    const double zero[3] = {0.0, 0.0, 0.0};
    lonlat(zero, J2000, pol, 0);
    EXPECT_EQ(pol[1], 0.0);
    EXPECT_TRUE(std::isfinite(pol[0]));

    // The dialogue's line of the place.
    const double v[3] = {1.2, 0.9, 0.41};
    EXPECT_EQ(capture_stdout([&] { lonlat(v, J2000, pol, 0); }), "");
    std::string out = capture_stdout([&] { print_ecliptic(pol); });
    std::string lon = capture_stdout([&] { dms(pol[0]); });
    std::string lat = capture_stdout([&] { dms(pol[1]); });
    char rad[40];
    std::snprintf(rad, sizeof rad, " rad %.9E\n", norm(v));
    EXPECT_EQ(out, "ecliptic long" + lon + " lat" + lat + rad);
}

// --- Routines that evaluate bodies through kepler and the DE file. ---

// The barycentric position (au) of target at jd, from the JPL reader.
void bary(double jd, int target, double r[3])
{
    double pv[6];
    ASSERT_TRUE(ref_state(jd, target, jpl_ssb, pv));
    for (int i = 0; i < 3; i++)
        r[i] = pv[i];
}

TEST(Lightt, TwoPassesAgreeWithTheJplReader)
{
    use_bundled_ephemeris();
    objnum = 4;   // Mars
    const double dates[] = {2451545.0, 2448000.5, 2456789.25};
    for (double jd : dates) {
        prtflg = 0;
        TDT = jd;
        kepler(TDT, &earth, rearth, eapolar);
        double q[3], pol[3], e[3];
        std::memcpy(e, rearth, sizeof e);
        kepler(TDT, &mars, q, pol);
        double q0[3] = {q[0], q[1], q[2]};
        double ve[3] = {vearth[0], vearth[1], vearth[2]};

        Correction c;
        std::string out = capture_stdout([&] { lightt(&mars, q, e, &c); });
        EXPECT_EQ(out, "");
        // The reference solves the light-time equation to convergence; two
        // passes from tau = 0 leave about tau (dP/dt / c)^2, some 2e-11 days
        // for Mars.
        orviktest::Place ref;
        ASSERT_TRUE(orviktest::apparent_de_body(jd, jpl_mars, &ref));
        EXPECT_VVD(lighttime, ref.tau, 1e-10, "light time, days");
        const double tau2 = lighttime;
        double mb[3], sb[3];
        bary(jd - tau2, jpl_mars, mb);
        bary(jd - tau2, jpl_sun, sb);
        for (int i = 0; i < 3; i++) {
            EXPECT_VVD(q[i], mb[i] - sb[i], 1e-11, "retarded heliocentric position");
            EXPECT_VVD(pobjb[i], mb[i], 1e-11, "retarded barycentric position");
            EXPECT_VVD(dp[i], q[i] - q0[i], 1e-15, "dp");
        }
        // The change of direction, geometric to retarded.
        double g0[3], g1[3], cra, cdec;
        for (int i = 0; i < 3; i++) {
            g0[i] = q0[i] - e[i];
            g1[i] = q[i] - e[i];
        }
        radec_change(g0, g1, &cra, &cdec);
        EXPECT_VVD(c.dra, cra, FIRST_ORDER, "light time's change of right ascension");
        EXPECT_VVD(c.ddec, cdec, FIRST_ORDER, "light time's change of declination");

        // Rates: the geometric direction against the retarded one carried
        // forward by the Earth's motion over the light time.
        double p0[3], p[3];
        for (int i = 0; i < 3; i++) {
            p0[i] = q0[i] - e[i];
            p[i] = q[i] - e[i] + tau2 * ve[i];
        }
        double dra, ddec;
        radec_change(p, p0, &dra, &ddec);
        EXPECT_VVD(dradt, dra / tau2, 1e-3 * std::fabs(dra / tau2) + 1e-12, "dradt");
        EXPECT_VVD(ddecdt, ddec / tau2, 1e-3 * std::fabs(ddec / tau2) + 1e-12, "ddecdt");
    }
}

TEST(Lightt, DropsTheLogarithmWhenTheTriangleFails)
{
    // An Earth position that makes E - P + Q negative: the delay term is
    // left out and the light time stays the plain distance over c.
    use_bundled_ephemeris();
    objnum = 4;   // Mars
    prtflg = 0;
    const double jd = 2451545.0;
    TDT = jd;
    kepler(TDT, &earth, rearth, eapolar);
    double q[3], pol[3], e[3];
    std::memcpy(e, rearth, sizeof e);
    kepler(TDT, &mars, q, pol);
    const double far[3] = {-60.0, 0.0, 0.0};
    std::memcpy(pearthb, far, sizeof far);
    lightt(&mars, q, e);
    EXPECT_TRUE(std::isfinite(lighttime));
    // The light time solves tau = |Mars(t - tau) - Earth| / c, the plain
    // equation, to what two passes leave: tau (dP/dt / c)^2, below 1e-11
    // days here (the logarithm of the left-out term would be of a negative
    // number).
    double mb[3];
    bary(jd - lighttime, jpl_mars, mb);
    double d[3] = {mb[0] - far[0], mb[1] - far[1], mb[2] - far[2]};
    EXPECT_VVD(lighttime, norm(d) / Clightaud, 1e-10, "light time without the delay term");
    EXPECT_TRUE(std::isfinite(dradt) && std::isfinite(ddecdt));
}

TEST(Velearth, EvaluatesOnlyForANewDate)
{
    use_bundled_ephemeris();
    const double J = 2451545.0;
    const double sentinel[3] = {1.0, 2.0, 3.0};
    std::memcpy(vearth, sentinel, sizeof vearth);
    jvearth = J;
    velearth(J);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(vearth[i], sentinel[i]) << "same date: nothing evaluated";

    double J1 = std::nextafter(J, 1e10);
    velearth(J1);
    EXPECT_EQ(jvearth, J1);
    double pv[6];
    ASSERT_TRUE(ref_state(J1, jpl_earth, jpl_ssb, pv));
    for (int i = 0; i < 3; i++) {
        EXPECT_VVD(vearth[i], pv[3 + i], 1e-14, "velocity evaluated for the new date");
        EXPECT_VVD(pearthb[i], pv[i], 1e-12, "position evaluated for the new date");
    }
}

}  // namespace
