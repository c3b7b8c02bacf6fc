// Kepler's equation and the orbit records: orbit_position against a two-body
// integration from the perihelion state, written here, with ERFA for the
// obliquity and the precession matrix; kepler's choice of source.
#include <erfa.h>
#include <erfam.h>
#include <cmath>
#include <cstring>
#include <string>
#include "constants.h"
#include "time/timescales.h"
#include "orbits/orbits.h"
#include "dialogue/dialogue.h"
#include "orvik/body.h"
#include "orvik/errors.h"
#include "testutil.h"

using namespace orvik;
using orviktest::ref_state;

namespace {

constexpr double D2R = ERFA_DD2R;
constexpr double kgauss = 0.01720209895;   // au^1.5 / day
constexpr double kbarker = 0.0364911624;   // 3 k / sqrt(2) as Barker's equation is written
constexpr double n1au = kgauss / D2R;      // mean motion at 1 au, degrees per day

orbit elements(double epoch, double i, double W, double w, double a, double dm, double ecc,
               double M, double equinox)
{
    orbit o{};
    std::strcpy(o.obname, "Trial");
    o.epoch = epoch;
    o.i = i;
    o.W = W;
    o.w = w;
    o.a = a;
    o.dm = dm;
    o.ecc = ecc;
    o.M = M;
    o.equinox = equinox;
    return o;
}

// Acceleration of the two-body problem.
void accel(double mu, const double r[3], double acc[3])
{
    double d = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
    for (int k = 0; k < 3; k++)
        acc[k] = -mu * r[k] / (d * d * d);
}

// Position at time t (days from perihelion) by classical RK4 from the
// perihelion state, on the ecliptic of the elements.
void integrate(const orbit &o, double t, double out[3])
{
    double e = o.ecc, q, mu;
    if (e < 1.0) {
        // Kepler's third law n^2 a^3 = k^2 for a body of no mass.
        q = o.a * (1.0 - e);
        double n = o.dm * D2R;
        mu = o.dm != 0.0 ? n * n * o.a * o.a * o.a : kgauss * kgauss;
    } else {
        q = o.a;
        double k = e == 1.0 ? kbarker * std::sqrt(2.0) / 3.0 : kgauss;
        mu = k * k;
    }
    double ci = std::cos(o.i * D2R), si = std::sin(o.i * D2R);
    double cW = std::cos(o.W * D2R), sW = std::sin(o.W * D2R);
    double cw = std::cos(o.w * D2R), sw = std::sin(o.w * D2R);
    const double P[3] = {cw * cW - sw * sW * ci, cw * sW + sw * cW * ci, sw * si};
    const double Q[3] = {-sw * cW - cw * sW * ci, -sw * sW + cw * cW * ci, cw * si};
    double vp = std::sqrt(mu * (1.0 + e) / q);
    double y[6];
    for (int k = 0; k < 3; k++) {
        y[k] = q * P[k];
        y[3 + k] = vp * Q[k];
    }
    double tau = std::sqrt(q * q * q / mu);
    int nstep = static_cast<int>(std::ceil(std::fabs(t) / (tau / 2000.0))) + 1;
    double h = t / nstep;
    for (int s = 0; s < nstep; s++) {
        double k1[6], k2[6], k3[6], k4[6], tmp[6];
        auto deriv = [mu](const double *st, double *d) {
            for (int k = 0; k < 3; k++)
                d[k] = st[3 + k];
            accel(mu, st, d + 3);
        };
        deriv(y, k1);
        for (int k = 0; k < 6; k++) tmp[k] = y[k] + 0.5 * h * k1[k];
        deriv(tmp, k2);
        for (int k = 0; k < 6; k++) tmp[k] = y[k] + 0.5 * h * k2[k];
        deriv(tmp, k3);
        for (int k = 0; k < 6; k++) tmp[k] = y[k] + h * k3[k];
        deriv(tmp, k4);
        for (int k = 0; k < 6; k++)
            y[k] += h / 6.0 * (k1[k] + 2.0 * k2[k] + 2.0 * k3[k] + k4[k]);
    }
    for (int k = 0; k < 3; k++)
        out[k] = y[k];
}

// Time from the perihelion nearest to J, days.
double since_perihelion(const orbit &o, double J)
{
    if (o.ecc >= 1.0)
        return J - o.epoch;
    double n = o.dm != 0.0 ? o.dm : n1au / std::pow(o.a, 1.5);   // degrees per day
    double T = o.epoch - o.M / n;
    double period = 360.0 / n;
    return (J - T) - std::round((J - T) / period) * period;
}

// Ecliptic of the equinox of date to the J2000 equator, by ERFA.
void to_j2000(const double ecl[3], double equinox, double out[3])
{
    double rm[3][3], eq[3], p[3] = {ecl[0], ecl[1], ecl[2]};
    eraIr(rm);
    eraRx(-eraObl80(equinox, 0.0), rm);
    eraRxp(rm, p, eq);
    double pm[3][3];
    eraPmat76(equinox, 0.0, pm);
    eraTrxp(pm, eq, out);
}

// Ceres as the bundled catalogue holds it (JPL elements of 2022 August 9,
// ecliptic and equinox J2000, no daily motion).
const orbit ceres = elements(2459800.5, 10.586795, 80.266436, 73.531625, 2.76661904, 0.0,
                             0.07863576, 334.327170, J2000);

TEST(OrbitPosition, AgreesWithATwoBodyIntegration)
{
    struct Case { const char *what; orbit o; double J; };
    const Case cases[] = {
        {"circular, dm 0", elements(J2000, 10, 30, 40, 1.3, 0, 0, 50, J2000), J2000 + 123.4},
        // Ceres of the bundled catalogue, dm 0, years from the elements' epoch.
        {"Ceres, 4.3 years on", ceres, 2461396.5},
        {"Ceres, 12 years on", ceres, 2459800.5 + 12.0 * 365.25},
        {"Ceres, 30 years before", ceres, 2459800.5 - 30.0 * 365.25},
        {"test orbit", test, 2451545.0},
        {"Mars-like, B1950", elements(2446800.5, 1.85, 49.5, 286.3, 1.52371, 0.524023, 0.093472,
                                      53.19, B1950), 2447100.25},
        {"Halley-like near perihelion", elements(2446470.5, 162.24, 58.15, 111.85, 17.94, 0,
                                                 0.9673, 359.0, J2000), 2446470.5},
        {"Halley-like after perihelion", elements(2446470.5, 162.24, 58.15, 111.85, 17.94, 0,
                                                  0.9673, 1.5, J2000), 2446470.5},
        {"e 0.974, wandering Newton", elements(J2000, 5, 10, 20, 2.0, 0, 0.974296042172311,
                                               0.253212 / D2R, J2000), J2000},
        {"e 0.99 before perihelion", elements(J2000, 70, 200, 300, 3.0, 0, 0.99, 357.0, J2000),
         J2000 + 1.0},
        {"parabola", elements(J2000, 40, 100, 200, 0.5, 0, 1.0, 0, J2000), J2000 + 40.0},
        {"parabola before perihelion", elements(J2000, 40, 100, 200, 0.5, 0, 1.0, 0, 2446800.5),
         J2000 - 150.0},
        {"parabola far", elements(J2000, 120, 10, 20, 0.2, 0, 1.0, 0, J2000), J2000 + 900.0},
        {"hyperbola", elements(J2000, 20, 300, 50, 1.2, 0, 1.5, 0, J2000), J2000 + 200.0},
        {"hyperbola before perihelion", elements(J2000, 20, 300, 50, 1.2, 0, 1.5, 0, B1950),
         J2000 - 150.0},
        {"near-parabolic hyperbola", elements(J2000, 80, 60, 250, 0.8, 0, 1.00005, 0, J2000),
         J2000 + 100.0},
        {"strong hyperbola", elements(J2000, 3, 4, 5, 0.1, 0, 5.0, 0, J2000), J2000 + 30.0},
    };
    for (const Case &c : cases) {
        double rect[3] = {0, 0, 0}, polar[3];
        orbit_position(c.J, c.o, rect, polar);
        double ecl[3], eq[3];
        integrate(c.o, since_perihelion(c.o, c.J), ecl);
        to_j2000(ecl, c.o.equinox, eq);
        double r = std::sqrt(ecl[0] * ecl[0] + ecl[1] * ecl[1] + ecl[2] * ecl[2]);
        double tol = 1e-10 * (1.0 + r);
        for (int k = 0; k < 3; k++) {
            EXPECT_VVD(rect[k], eq[k], tol, c.what);
        }
        double lon = std::atan2(ecl[1], ecl[0]);
        EXPECT_VVD(std::remainder(polar[0] - lon, 2.0 * ERFA_DPI), 0.0, tol / r, c.what);
        EXPECT_VVD(polar[1], std::asin(ecl[2] / r), tol / r, c.what);
        EXPECT_VVD(polar[2], r, tol, c.what);
    }
}

// Kepler's equation E - e sin E = M solved by bisection in extended
// precision, an independent solution of the same equation: E - e sin E
// grows monotonically with E on [0, 2 pi].
long double eccentric_anomaly(long double e, long double M)
{
    long double lo = 0.0L, hi = 2.0L * 3.14159265358979323846264338327950288L;
    for (int it = 0; it < 200; it++) {
        long double mid = 0.5L * (lo + hi);
        if (mid - e * std::sin(mid) < M)
            lo = mid;
        else
            hi = mid;
    }
    return 0.5L * (lo + hi);
}

// Around the whole orbit and for eccentricities up to 0.9 the distance and
// the longitude (the true anomaly for an orbit with i = W = w = 0) are those
// of Kepler's equation solved to the last bit: a solver that stopped a step
// early (a residual of 1e-11 rad left in E) would be off by some 1e-11 au.
TEST(OrbitPosition, EllipseSolvesKeplersEquationToTheLastBit)
{
    const double a = 2.5;
    for (double e : {0.0, 0.05, 0.2, 0.3, 0.45, 0.6, 0.8, 0.9}) {
        for (int k = 0; k < 72; k++) {
            double Mdeg = 5.0 * k + 0.37;
            orbit o = elements(J2000, 0.0, 0.0, 0.0, a, 0.2, e, Mdeg, J2000);
            double rect[3], polar[3];
            orbit_position(J2000, o, rect, polar);
            long double E = eccentric_anomaly(e, Mdeg * static_cast<long double>(D2R));
            double r = static_cast<double>(a * (1.0L - e * std::cos(E)));
            double v = static_cast<double>(std::atan2(std::sqrt(1.0L - e * e) * std::sin(E),
                                                      std::cos(E) - e));
            std::string what = "e " + std::to_string(e) + " M " + std::to_string(Mdeg);
            EXPECT_VVD(polar[2], r, 1e-14 * a, what + " distance");
            EXPECT_VVD(std::remainder(polar[0] - v, 2.0 * ERFA_DPI), 0.0, 1e-13,
                       what + " longitude");
        }
    }
}

// A body of dm 0 at 1 au on a circle in the ecliptic moves k radians a day,
// 0.9856076686 degrees.
TEST(OrbitPosition, DailyMotionFromTheMeanDistance)
{
    orbit o = elements(J2000, 0, 0, 0, 1.0, 0, 0, 0, J2000);
    const double days[] = {0.0, 10.0, 100.0, -37.5, 3652.5, -7305.0};
    for (double d : days) {
        double rect[3], polar[3];
        orbit_position(J2000 + d, o, rect, polar);
        double expect = std::fmod(n1au * d + 36000.0, 360.0) * D2R;
        EXPECT_VVD(polar[0], expect, 1e-13, "longitude after " + std::to_string(d) + " days");
        EXPECT_VVD(polar[1], 0.0, 1e-15, "latitude");
        EXPECT_VVD(polar[2], 1.0, 1e-15, "distance");
    }
}

TEST(OrbitPosition, ParabolaAtPerihelionAndLongitudesBeyondOneTurn)
{
    // At the perihelion date the distance is q and the body lies at u = w.
    orbit p = elements(J2000, 30, 350, 300, 0.7, 5.0, 1.0, 123.0, J2000);
    double rect[3], polar[3];
    orbit_position(J2000, p, rect, polar);
    EXPECT_EQ(polar[2], 0.7);
    double u = 300 * D2R, inc = 30 * D2R;
    double l = std::atan2(std::sin(u) * std::cos(inc), std::cos(u));
    if (l < 0)
        l += 2.0 * ERFA_DPI;
    EXPECT_VVD(polar[0], l + 350 * D2R, 1e-14, "node plus the in-orbit angle, past 2 pi");
    EXPECT_GT(polar[0], 2.0 * ERFA_DPI);
    EXPECT_VVD(polar[1], std::asin(std::sin(u) * std::sin(inc)), 1e-14, "latitude");
}

// Where an integration is impractical: far times and extreme elements. The
// parabola against s^3 + 3 s = B with s^2 = r/q - 1, the hyperbola against
// e sinh H - H = M solved by bisection in extended precision.
TEST(OrbitPosition, ExtremeTimesAndElementsStayFiniteAndRight)
{
    struct Para { double q, t; };
    const Para paras[] = {{1e-6, 1e6}, {0.3, 1e8}, {0.3, -1e8}, {5.0, 0.5}, {1e-3, 1e12}};
    for (const Para &c : paras) {
        orbit o = elements(J2000, 0, 0, 0, c.q, 0, 1.0, 0, J2000);
        double rect[3], polar[3];
        orbit_position(J2000 + c.t, o, rect, polar);
        long double B = kbarker * static_cast<long double>(c.t) / (c.q * std::sqrt(c.q));
        long double s = std::sqrt(static_cast<long double>(polar[2]) / c.q - 1.0L);
        if (c.t < 0)
            s = -s;
        EXPECT_VVD(static_cast<double>((s * s * s + 3 * s) / B), 1.0, 1e-9,
                   "Barker q " + std::to_string(c.q) + " t " + std::to_string(c.t));
    }
    struct Hyp { double q, e, t; };
    const Hyp hyps[] = {{1.0, 1.0 + 1e-9, 50.0}, {1.0, 1.0 + 1e-9, -5000.0}, {0.01, 1.2, 1e7},
                        {2.0, 300.0, 1e5},     {0.5, 1.0001, 1e-6},       {1.0, 1.0000001, 1e9}};
    for (const Hyp &c : hyps) {
        orbit o = elements(J2000, 0, 0, 0, c.q, 0, c.e, 0, J2000);
        double rect[3], polar[3];
        orbit_position(J2000 + c.t, o, rect, polar);
        long double ah = c.q / (c.e - 1.0L);
        long double M = std::fabs(kgauss / std::pow(ah, 1.5L) * c.t);
        long double lo = 0, hi = 800;
        for (int it = 0; it < 200; it++) {
            long double mid = 0.5L * (lo + hi);
            if (c.e * std::sinh(mid) - mid < M)
                lo = mid;
            else
                hi = mid;
        }
        double r = static_cast<double>(ah * (c.e * std::cosh(lo) - 1.0L));
        EXPECT_VVD(polar[2], r, 1e-10 * r, "hyperbola e " + std::to_string(c.e) + " t " +
                                               std::to_string(c.t));
    }
    // Eccentricities close to 1 and a date that is not a number end promptly.
    const double eccs[] = {0.9999999999, 0.999999, 1.0 - 1e-16};
    for (double e : eccs) {
        for (double M = 0.0; M < 360.0; M += 0.37) {
            orbit o = elements(J2000, 0, 0, 0, 1.0, 0, e, M, J2000);
            double rect[3], polar[3];
            orbit_position(J2000, o, rect, polar);
            ASSERT_TRUE(std::isfinite(polar[2])) << e << " " << M;
        }
    }
    orbit o = elements(J2000, 0, 0, 0, 1.0, 0, 0.5, 0, J2000);
    double rect[3], polar[3];
    orbit_position(NAN, o, rect, polar);
    o.ecc = 1.0;
    orbit_position(NAN, o, rect, polar);
    o.ecc = 2.0;
    orbit_position(NAN, o, rect, polar);
}

TEST(Kepler, ChoosesTheEphemerisOrTheElements)
{
    std::snprintf(defile, sizeof defile, "%s", orviktest::data_path("de200.bin").c_str());
    defd = 0;
    const double jd = 2451700.5;
    double rect[3], polar[3], alt[3], altp[3], pv[6];

    // The Earth's record goes to the ephemeris whatever the object.
    const std::int16_t codes[] = {99, 10, 0, 88};
    for (std::int16_t code : codes) {
        objnum = code;
        kepler(jd, &earth, rect, polar);
        ASSERT_TRUE(ref_state(jd, 3, 11, pv));
        for (int k = 0; k < 3; k++)
            EXPECT_VVD(rect[k], pv[k], 3e-12, "Earth with object " + std::to_string(code));
    }
    // Planets from the file, not from their records' elements.
    objnum = 4;
    kepler(jd, &mars, rect, polar);
    ASSERT_TRUE(ref_state(jd, 4, 11, pv));
    for (int k = 0; k < 3; k++)
        EXPECT_VVD(rect[k], pv[k], 3e-12, "Mars");
    objnum = 3;
    kepler(jd, nullptr, rect, polar);
    ASSERT_TRUE(ref_state(jd, 10, 3, pv));
    for (int k = 0; k < 3; k++)
        EXPECT_VVD(rect[k], pv[k], 3e-12, "Moon");

    // The test orbit and catalogue orbits from their elements.
    objnum = 10;
    kepler(jd, &test, rect, polar);
    orbit_position(jd, test, alt, altp);
    for (int k = 0; k < 3; k++) {
        EXPECT_EQ(rect[k], alt[k]);
        EXPECT_EQ(polar[k], altp[k]);
        EXPECT_EQ(pobjh[k], alt[k]);
    }
    objnum = 99;
    forbit = elements(J2000, 10, 80, 73, 2.77, 0, 0.0786, 300, J2000);
    kepler(jd, &forbit, rect, polar);
    orbit_position(jd, forbit, alt, altp);
    for (int k = 0; k < 3; k++)
        EXPECT_EQ(rect[k], alt[k]);
}

TEST(OrbitRecords, NamesArePaddedToFifteen)
{
    struct Case { const orbit *o; const char *name; };
    const Case cases[] = {{&mercury, "Mercury"}, {&venus, "Venus"},     {&earth, "Earth"},
                          {&mars, "Mars"},       {&jupiter, "Jupiter"}, {&saturn, "Saturn"},
                          {&uranus, "Uranus"},   {&neptune, "Neptune"}, {&pluto, "Pluto"},
                          {&test, "Test orbit"}};
    for (const Case &c : cases) {
        std::string padded = c.name;
        padded.resize(15, ' ');
        EXPECT_EQ(std::string(c.o->obname), padded);
        EXPECT_EQ(c.o->oelmnt, nullptr);
        EXPECT_EQ(c.o->L, 0.0);
    }
    // The test orbit carries the elements of Mars.
    EXPECT_EQ(std::memcmp(&test.epoch, &mars.epoch, 11 * sizeof(double)), 0);
}

}  // namespace
