// Osculating elements from position and velocity: against two-body formulas
// written here (eccentricity vector, elements to state), on DE200 states from
// the independent JPL reader, and back through Kepler's equation. Then the
// elements printer oscelem, its entries read back by orvik's orbit catalogue.
#include <sys/stat.h>
#include <sys/wait.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>
#include <erfa.h>
#include <erfam.h>
#include "constants.h"
#include "orbits/orbits.h"
#include "dialogue/dialogue.h"
#include "orvik/body.h"
#include "testutil.h"

using namespace orvik;
using namespace orviktest;

namespace {

const double gm_sun = 0.0002959122082855911;      // k^2, au^3/day^2
// The same number stands third in gm_body. Body 3 therefore moves under Sun plus Earth and Moon
// together, while body 10 takes this value without the Sun.
const double gm_earthmoon = 8.997011658557308e-10;
// Published GM of bodies 1 to 9 (DE200), au^3/day^2.
const double gm_body[9] = {4.912547451450812e-11, 7.243456209632766e-10, 8.997011658557308e-10,
                           9.549528942224058e-11, 2.825342103445926e-07, 8.45946850483066e-08,
                           1.288816238138035e-08, 1.532112481284276e-08, 2.276247751863699e-12};

// Two-body relative motion is governed by the sum of both masses, hence Sun plus planet: for Mars
// 0.00029591220829 + 0.00000000009550 = 0.00029591230378. The body must be 1 to 10, since other
// numbers would index outside gm_body; the test of refused body numbers does not come through
// here.
double mu_of(int body)
{
    return body == 10 ? gm_earthmoon : gm_sun + gm_body[body - 1];
}

// Mean obliquity (IAU 1976) of the Julian date, radians.
double obliquity(double JD)
{
    return eraObl80(JD, 0.0);
}

// Angles that agree may lie on opposite sides of the 0/360 seam. The remainder to the nearest
// whole turn lies within -180 to 180, so 359.9999 against 0.0001 gives -0.0002 and not 359.9998.
double deg_diff(double a, double b)
{
    return std::remainder(a - b, 360.0);
}

// The test cases fill this by position, so the order of the members matters. Angles are in
// degrees, as in orbit, and are turned into radians only inside the functions that use them.
struct Elements {
    double a, e, i, W, w, M;   // au; degrees
};

// State (ecliptic and equinox of the elements) from elements, mu in au^3/day^2.
void state_from_elements(const Elements &el, double mu, double r[3], double v[3])
{
    double M = el.M * ERFA_DD2R;
    // Newton's iteration on E - e sin E = M, with a fixed 50 steps in place of a convergence test.
    // For e below 1 the divisor stays positive. The hardest case here, e = 0.95 and M = 359
    // degrees, first overshoots to about 340 degrees and then settles near 344.
    double E = M;
    for (int k = 0; k < 50; k++)
        E -= (E - el.e * std::sin(E) - M) / (1.0 - el.e * std::cos(E));
    // The half-angle form with atan2 keeps the true anomaly in the right half of the orbit, which
    // an arc cosine of cos(nu) would lose.
    double nu = 2.0 * std::atan2(std::sqrt(1.0 + el.e) * std::sin(E / 2.0),
                                 std::sqrt(1.0 - el.e) * std::cos(E / 2.0));
    double p = el.a * (1.0 - el.e * el.e);
    double rr = p / (1.0 + el.e * std::cos(nu));
    // In the orbit's own plane the x axis points to perihelion and y a quarter turn ahead in the
    // direction of motion. At nu = 0 the velocity is thus purely along y, with its greatest size,
    // sqrt(mu / p) (1 + e).
    double pf[3] = {rr * std::cos(nu), rr * std::sin(nu), 0.0};
    double vf[3] = {-std::sqrt(mu / p) * std::sin(nu), std::sqrt(mu / p) * (el.e + std::cos(nu)),
                    0.0};
    // The rotations are applied in the order node, inclination, perihelion; any other order
    // describes a different orbit. Since q leads into the orbit's plane, the transposed products
    // below carry the state back out to the ecliptic.
    double q[3][3];   // ecliptic to perifocal coordinates
    eraIr(q);
    eraRz(el.W * ERFA_DD2R, q);
    eraRx(el.i * ERFA_DD2R, q);
    eraRz(el.w * ERFA_DD2R, q);
    eraTrxp(q, pf, r);
    eraTrxp(q, vf, v);
}

// Ecliptic to equatorial coordinates for the obliquity eps.
void to_equator(double ecl[3], double eps, double eq[3])
{
    // A rotation about x by +eps leads from equator to ecliptic, as the tests on DE200 states use
    // it, so the way back takes the negative angle.
    double m[3][3];
    eraIr(m);
    eraRx(-eps, m);
    eraRxp(m, ecl, eq);
}

// Elements from an ecliptic state by the eccentricity vector.
Elements elements_from_state(double r[3], double v[3], double mu)
{
    // The angular momentum h is normal to the orbit, and v x h / mu - r / |r| points to perihelion
    // with length e. The remaining elements follow from these two vectors and r, without solving
    // Kepler's equation, which keeps this check independent of the iteration above.
    double h[3], evec[3], vxh[3];
    eraPxp(r, v, h);
    eraPxp(v, h, vxh);
    double rr = eraPm(r);
    for (int k = 0; k < 3; k++)
        evec[k] = vxh[k] / mu - r[k] / rr;
    Elements el;
    // The vis-viva equation. A circular orbit has v^2 = mu / r, which gives 1 / (2/r - 1/r) = r. A
    // parabola would divide by zero and a hyperbola come out negative, so the state must be
    // elliptical.
    el.a = 1.0 / (2.0 / rr - eraPdp(v, v) / mu);
    el.e = eraPm(evec);
    double hm = eraPm(h);
    // The arc tangent keeps its accuracy for inclinations near 0 and 180 degrees, where an arc
    // cosine of h[2] / |h| would lose about half the figures.
    el.i = std::atan2(std::hypot(h[0], h[1]), h[2]) * ERFA_DR2D;
    // The cross product of the ecliptic pole with h, which points to the ascending node. It
    // shrinks to zero as the inclination does, and the direction of the node then loses its
    // meaning.
    double node[3] = {-h[1], h[0], 0.0};
    el.W = eraAnp(std::atan2(h[0], -h[1])) * ERFA_DR2D;
    double nxe[3], exr[3];
    eraPxp(node, evec, nxe);
    // The angle from node to perihelion, counted in the direction of motion. The component of the
    // cross product along h is |node| e sin w and the scalar product |node| e cos w, so the common
    // factor cancels in atan2 and neither vector needs to be normalised.
    el.w = eraAnp(std::atan2(eraPdp(nxe, h) / hm, eraPdp(node, evec))) * ERFA_DR2D;
    eraPxp(evec, r, exr);
    double nu = std::atan2(eraPdp(exr, h) / hm, eraPdp(evec, r));
    // The inverse of the half-angle relation in state_from_elements. As nu lies within half a turn
    // of zero, its half has a cosine that is not negative and the quadrant is settled.
    double E = 2.0 * std::atan2(std::sqrt(1.0 - el.e) * std::sin(nu / 2.0),
                                std::sqrt(1.0 + el.e) * std::cos(nu / 2.0));
    el.M = eraAnp(E - el.e * std::sin(E)) * ERFA_DR2D;
    return el;
}

// Equatorial J2000 state of a DE body (1-9 heliocentric, 3 the Earth-Moon
// barycentre, 10 the geocentric Moon) from the independent reader.
bool de_state(double JD, int body, double r[3], double v[3])
{
    // The reader numbers the Earth-Moon barycentre 13, so body 3 is translated; the centre is 11,
    // the Sun, for the planets and 3, the Earth, for the Moon. r and v are filled whatever the
    // reader returns, which is why the callers assert on the result before they use them.
    double pv[6];
    bool ok = body == 10 ? ref_state(JD, 10, 3, pv)
                         : ref_state(JD, body == 3 ? 13 : body, 11, pv);
    for (int k = 0; k < 3; k++) {
        r[k] = pv[k];
        v[k] = pv[k + 3];
    }
    return ok;
}

void expect_elements(const orbit &o, const Elements &x, const std::string &what)
{
    // The semi-major axis is compared as a ratio, because it runs from 0.00257 au for the Moon to
    // about 39 au for Pluto and one absolute tolerance would not suit both.
    EXPECT_VVD(o.a / x.a, 1.0, 1e-12, what + " a");
    EXPECT_VVD(o.ecc, x.e, 1e-12, what + " e");
    EXPECT_VVD(deg_diff(o.i, x.i), 0.0, 1e-10, what + " i");
    // Node and perihelion are ill-conditioned for a small inclination (the
    // Earth-Moon barycentre's is 1e-4 degree on the J2000 ecliptic); their
    // sum is not.
    double spread = 1e-14 / std::sin(x.i * ERFA_DD2R);
    // For an inclination of 1e-4 degree, 1.7e-6 radian, the spread is about 6e-9 degree and
    // outweighs the fixed 1e-10; at 90 degrees it is a negligible 1e-14.
    EXPECT_VVD(deg_diff(o.W, x.W), 0.0, 1e-10 + spread, what + " W");
    EXPECT_VVD(deg_diff(o.w, x.w), 0.0, 1e-9 + spread, what + " w");
    // In a retrograde orbit the perihelion is counted against the sense of the node, so near 180
    // degrees the well-determined combination is the difference W - w. The sum is therefore tested
    // for direct orbits only.
    if (x.i < 90.0) {
        EXPECT_VVD(deg_diff(o.W + o.w, x.W + x.w), 0.0, 1e-9, what + " W + w");
    }
    EXPECT_VVD(deg_diff(o.M, x.M), 0.0, 1e-9, what + " M");
}

const double dates[] = {2436913.0, 2444239.5, 2451545.0, 2456789.25, 2473400.0};

TEST(Oparams, DE200StatesAgreeWithTheEccentricityVector)
{
    // The reader's states refer to the equator of J2000, and the elements are asked for on the
    // ecliptic of J2000. Both sides must use the obliquity of that one date, or inclination and
    // node would differ.
    const double eps = obliquity(J2000);
    for (double JD : dates)
        for (int body = 1; body <= 10; body++) {
            double r[3], v[3];
            ASSERT_TRUE(de_state(JD, body, r, v));
            double mu = mu_of(body);
            orbit o;
            ASSERT_EQ(oparams(r, v, JD, J2000, body, nullptr, &o), 0);

            double m[3][3], re[3], ve[3];
            eraIr(m);
            eraRx(eps, m);   // J2000 equator to J2000 ecliptic
            eraRxp(m, r, re);
            eraRxp(m, v, ve);
            Elements x = elements_from_state(re, ve, mu);
            const std::string what = "body " + std::to_string(body) + " JD " + std::to_string(JD);
            expect_elements(o, x, what);
            // Kepler's third law: the daily motion is sqrt(mu / a^3), in degrees. The tolerance is
            // relative, since the Moon moves some thousands of times faster than Pluto.
            EXPECT_VVD(o.dm, std::sqrt(mu / (x.a * x.a * x.a)) * ERFA_DR2D, 1e-12 * o.dm, what);
            EXPECT_EQ(o.epoch, JD);
            EXPECT_EQ(o.equinox, J2000);
            // expect_elements compares angles modulo 360 and would accept -10 for 350. These four
            // lines hold node and perihelion to the range from 0 up to, but not including, 360.
            EXPECT_GE(o.W, 0.0);
            EXPECT_LT(o.W, 360.0);
            EXPECT_GE(o.w, 0.0);
            EXPECT_LT(o.w, 360.0);
        }
}

TEST(Oparams, ElementsBackThroughKeplersEquationGiveTheDE200Position)
{
    for (double JD : dates)
        for (int body = 1; body <= 10; body++) {
            double r[3], v[3];
            ASSERT_TRUE(de_state(JD, body, r, v));
            orbit o;
            // oparams leaves name, magnitude and semidiameter as it finds them, so the record
            // starts from zeros before it goes on to orbit_position.
            std::memset(&o, 0, sizeof o);
            ASSERT_EQ(oparams(r, v, JD, J2000, body, nullptr, &o), 0);
            double rect[3] = {0.0, 0.0, 0.0}, polar[3];
            // The date is the epoch of the elements, so this tests the solution of Kepler's
            // equation and the rotation back to the equator of J2000, but not the daily motion.
            orbit_position(JD, o, rect, polar);
            const std::string what = "body " + std::to_string(body) + " JD " + std::to_string(JD);
            for (int k = 0; k < 3; k++)
                EXPECT_VVD(rect[k], r[k], 1e-12, what + " component " + std::to_string(k));
        }
}

TEST(Oparams, RecoversTheElementsOfATwoBodyState)
{
    // The body number only selects the mass. An orbit need not resemble that of its planet: the
    // comet-like one with a = 2.5 and e = 0.95 runs under the mass of Venus.
    struct Case { int body; double JDE; Elements el; };
    const Case cases[] = {
        {4, J2000, {1.523679, 0.0934, 1.85, 49.56, 286.5, 19.4}},
        {1, J2000, {0.387098, 0.205630, 7.005, 48.331, 29.124, 174.796}},
        {5, 2440000.5, {5.2026, 0.0484, 1.303, 100.46, 273.87, 20.02}},
        {9, 2460000.5, {39.48, 0.2488, 17.14, 110.3, 113.8, 14.5}},
        {2, J2000, {2.5, 0.95, 150.0, 300.0, 10.0, 359.0}},    // retrograde comet-like orbit
        {6, J2000, {9.5, 0.3, 90.0, 45.0, 200.0, 90.0}},       // polar
        {7, J2000, {19.2, 0.6, 179.0, 170.0, 350.0, 3.0}},     // nearly retrograde in the ecliptic
        {10, J2000, {0.00257, 0.0549, 5.145, 125.08, 318.15, 135.27}},   // the Moon, geocentric
    };
    for (const Case &c : cases) {
        double mu = mu_of(c.body);
        double re[3], ve[3], r[3], v[3];
        state_from_elements(c.el, mu, re, ve);
        // The elements refer to the ecliptic of JDE, which is not J2000 in the cases of bodies 5
        // and 9. The state has to be turned with the obliquity of that same date, the one handed
        // to oparams as the equinox.
        double eps = obliquity(c.JDE);
        to_equator(re, eps, r);
        to_equator(ve, eps, v);
        orbit o;
        ASSERT_EQ(oparams(r, v, 2451000.5, c.JDE, c.body, nullptr, &o), 0);
        const std::string what = "body " + std::to_string(c.body) + " i " + std::to_string(c.el.i);
        expect_elements(o, c.el, what);
        EXPECT_VVD(o.dm, std::sqrt(mu / (c.el.a * c.el.a * c.el.a)) * ERFA_DR2D, 1e-12 * o.dm,
                   what);
        // Epoch and equinox are different dates in these calls, so an exchange of the two
        // arguments would show here.
        EXPECT_EQ(o.equinox, c.JDE);
        EXPECT_EQ(o.epoch, 2451000.5);
    }
}

TEST(Oparams, CircularOrbitInTheEcliptic)
{
    const double eps = obliquity(J2000);
    for (double L : {0.0, 37.5, 180.0, 301.25}) {
        const double a = 1.7;
        double mu = mu_of(4);
        // The speed of a circular orbit of radius a. The velocity below is a quarter turn ahead of
        // the position, so the motion is direct, with the inclination zero.
        double s = std::sqrt(mu / a);
        double lr = L * ERFA_DD2R;
        double re[3] = {a * std::cos(lr), a * std::sin(lr), 0.0};
        double ve[3] = {-s * std::sin(lr), s * std::cos(lr), 0.0};
        double r[3], v[3];
        to_equator(re, eps, r);
        to_equator(ve, eps, v);
        orbit o;
        ASSERT_EQ(oparams(r, v, J2000, J2000, 4, nullptr, &o), 0);
        const std::string what = "L " + std::to_string(L);
        EXPECT_LT(o.ecc, 1e-14) << what;
        EXPECT_VVD(o.a, a, 1e-13, what);
        EXPECT_VVD(o.i, 0.0, 1e-12, what);
        // Node, perihelion and anomaly are undefined one by one; their sum is
        // the longitude.
        EXPECT_VVD(deg_diff(o.W + o.w + o.M, L), 0.0, 1e-10, what);
    }
}

TEST(Oparams, MoonUsesTheEarthMoonMassAlone)
{
    // A circular geocentric orbit of 0.00257 au under the Earth-Moon GM:
    // a and the daily motion only come out right without the Sun's mass.
    const double a = 0.00257;
    // Circular speed under the Earth-Moon GM. It gives a daily motion of sqrt(8.997e-10 /
    // 0.00257^3) = 0.2302 radian, or 13.19 degrees, the figure tested below.
    const double s = std::sqrt(gm_earthmoon / a);
    const double r[3] = {a, 0.0, 0.0};
    const double v[3] = {0.0, s, 0.0};
    orbit o;
    ASSERT_EQ(oparams(r, v, J2000, J2000, 10, nullptr, &o), 0);
    EXPECT_VVD(o.a, a, 1e-15, "a");
    EXPECT_LT(o.ecc, 1e-12);
    EXPECT_VVD(o.dm, std::sqrt(gm_earthmoon / (a * a * a)) * ERFA_DR2D, 1e-12, "dm");
    EXPECT_VVD(o.dm, 13.2, 0.1, "about 13 degrees a day");
    // Under the Sun's GM the same state is a nearly radial fall.
    EXPECT_EQ(capture_stdout([&] { EXPECT_EQ(oparams(r, v, J2000, J2000, 3, nullptr, &o), 0); }), "");
    // At this speed the starting point is the far end of a thin ellipse, where e = 1 - r v^2 / GM.
    // With the Sun's GM that is about 1 - 3.0e-6: still an ellipse, so the call succeeds.
    EXPECT_GT(o.ecc, 0.99);
}

// A record filled with a pattern, to show that a refusal leaves it alone.
orbit sentinel()
{
    orbit o;
    // The pattern also reaches any padding bytes, which the tests compare along with the members
    // by memcmp. It makes pointers and numbers non-zero too, so a field that is cleared later can
    // be told from one left alone. The name is then written as a proper string for EXPECT_STREQ.
    std::memset(&o, 0x5a, sizeof o);
    std::strcpy(o.obname, "Sentinel");
    return o;
}

TEST(Oparams, NonEllipticalStatesAreRefused)
{
    const double r[3] = {1.0, 0.0, 0.0};
    // Escape speed is sqrt(2 GM / r), with r = 1 here. The second case has the total speed
    // sqrt(0.3^2 + 0.96^2) = 1.0058 times this. The body at rest has a = 0.5, a positive value, so
    // the sign of the semi-major axis alone does not reveal it; its eccentricity of 1 does. A NaN
    // makes ordered comparisons false.
    const double esc = std::sqrt(2.0 * mu_of(1));   // escape speed at 1 au
    struct Case { const char *what; double v[3]; };
    const Case cases[] = {
        {"hyperbolic, tangential", {0.0, 1.2 * esc, 0.0}},
        {"hyperbolic, just past escape", {0.0, 0.3 * esc, 0.96 * esc}},
        {"hyperbolic, radial outward", {1.01 * esc, 0.0, 0.0}},
        {"at rest: radial ellipse, e exactly 1", {0.0, 0.0, 0.0}},
        {"not a number", {std::nan(""), 0.01, 0.0}},
    };
    for (const Case &c : cases) {
        orbit o = sentinel(), before = o;
        int status = 0;
        std::string out = capture_stdout([&] { status = oparams(r, c.v, J2000, J2000, 1, nullptr, &o); });
        EXPECT_EQ(status, OPARAMS_NOT_ELLIPTICAL) << c.what;
        EXPECT_EQ(out, "") << c.what;
        EXPECT_EQ(std::memcmp(&o, &before, sizeof o), 0) << c.what;
    }

    // A parabola in floating point: radial speed with v^2 / GM exactly 2 at
    // 1 au, so that 1/a = 2/r - v^2/GM is exactly 0.
    bool found = false;
    // The rounded square root of 2 GM need not give back exactly 2 when squared and divided by GM.
    // The search steps one double at a time away from it, both up and down, and moves on to the
    // next body's mass if 200 steps do not succeed.
    for (int body = 1; body <= 9 && !found; body++) {
        double mu = mu_of(body);
        double up = std::sqrt(2.0 * mu), down = up;
        for (int k = 0; k < 200 && !found; k++) {
            for (double trial : {up, down}) {
                // On the first pass up and down are the same number, so the flag also keeps the
                // state from being tested twice. The division must be written as mu_of's GM enters
                // 1/a, since a different grouping may round differently.
                if (found || (trial * trial) / mu != 2.0)
                    continue;
                found = true;
                const double v[3] = {trial, 0.0, 0.0};
                orbit o = sentinel(), before = o;
                int status = 0;
                std::string out =
                    capture_stdout([&] { status = oparams(r, v, J2000, J2000, body, nullptr, &o); });
                EXPECT_EQ(status, OPARAMS_NOT_ELLIPTICAL) << "parabola, body " << body;
                EXPECT_EQ(out, "");
                EXPECT_EQ(std::memcmp(&o, &before, sizeof o), 0);
            }
            up = std::nextafter(up, 1.0);
            down = std::nextafter(down, 0.0);
        }
    }
    EXPECT_TRUE(found) << "no exactly parabolic speed found";
}

TEST(Oparams, BodyNumbersWithoutAMassAreRefused)
{
    // A speed of 0.017 au a day at 1 au is close to the circular 0.0172, so the state is a plain
    // ellipse and the body number is the only ground for refusal.
    const double r[3] = {1.0, 0.0, 0.0};
    const double v[3] = {0.0, 0.017, 0.0};
    for (int body : {0, -1, 11, 13, 32767}) {
        orbit o = sentinel(), before = o;
        int status = 0;
        std::string out = capture_stdout([&] { status = oparams(r, v, J2000, J2000, body, nullptr, &o); });
        EXPECT_EQ(status, OPARAMS_NO_MASS) << body;
        EXPECT_EQ(out, "") << body;
        EXPECT_EQ(std::memcmp(&o, &before, sizeof o), 0) << body;
    }
}

TEST(Oparams, NameMagnitudeAndSemidiameterKeptReservedFieldsCleared)
{
    orbit o = sentinel();
    o.mag = -1.52;
    o.sdiam = 4.68;
    double r[3], v[3];
    ASSERT_TRUE(de_state(J2000, 4, r, v));
    ASSERT_EQ(oparams(r, v, J2000, J2000, 4, nullptr, &o), 0);
    EXPECT_STREQ(o.obname, "Sentinel");
    EXPECT_EQ(o.mag, -1.52);
    EXPECT_EQ(o.sdiam, 4.68);
    // These five fields held the sentinel's pattern before the call, so null and zero show that
    // oparams wrote them.
    EXPECT_EQ(o.oelmnt, nullptr);
    EXPECT_EQ(o.celmnt, nullptr);
    EXPECT_EQ(o.L, 0.0);
    EXPECT_EQ(o.r, 0.0);
    EXPECT_EQ(o.plat, 0.0);
}

// ---------------------------------------------------------------------------
// The elements printer.

struct ToolRun {
    std::string out, err;
    int status;
};

// The tool runs inside dir because it looks for orvik.ini in its working directory. The arguments
// are left unquoted, so the shell splits them into words and an empty string passes none. A run
// overwrites .out and .err of the one before, and the status is -1 if the shell itself did not
// exit normally.
ToolRun run_oscelem(const std::string &dir, const std::string &args)
{
    std::string cmd = "cd '" + dir + "' && timeout -s KILL 60 '" + ORVIK_TOOLS_DIR +
                      "/oscelem' " + args + " > .out 2> .err";
    int rc = std::system(cmd.c_str());
    ToolRun r;
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    r.out = read_file(dir + "/.out");
    r.err = read_file(dir + "/.err");
    return r;
}

TEST(Oscelem, UsageAndArgumentErrors)
{
    std::string dir = make_tempdir();
    write_file(dir + "/orvik.ini", make_ini());
    struct Case { const char *args; int status; const char *err; };
    // Status 2 stands for arguments that cannot be read and status 1 for a readable date that
    // cannot be served. The messages are searched for as part of standard error, so an entry may
    // give just the beginning of the text.
    const Case cases[] = {
        {"", 2, "usage: oscelem BODY JD\n"},
        {"4", 2, "usage: oscelem BODY JD\n"},
        {"4 2451545.0 7", 2, "usage: oscelem BODY JD\n"},
        {"0 2451545.0", 2, "oscelem: body number must be 1 to 10, not \"0\"\nusage:"},
        {"11 2451545.0", 2, "oscelem: body number must be 1 to 10, not \"11\"\nusage:"},
        {"4x 2451545.0", 2, "oscelem: body number must be 1 to 10, not \"4x\"\nusage:"},
        {"4 2451545.0d", 2, "oscelem: \"2451545.0d\" is not a Julian date\nusage:"},
        {"4 nan", 2, "oscelem: \"nan\" is not a Julian date\nusage:"},
        {"4 1e300", 1, "oscelem: JD 1e+300 is outside any ephemeris file\n"},
        {"4 -3200000", 1, "oscelem: JD -3200000 is outside any ephemeris file\n"},
        {"4 8000017", 1, "oscelem: JD 8000017 is outside any ephemeris file\n"},
        {"4 0", 1, "oscelem: the ephemeris file "},
        {"4 2436000.5", 1, "oscelem: the ephemeris file " },
        {"4 2480000.5", 1, "oscelem: the ephemeris file "},
    };
    for (const Case &c : cases) {
        ToolRun r = run_oscelem(dir, c.args);
        EXPECT_EQ(r.status, c.status) << c.args;
        EXPECT_EQ(r.out, "") << c.args;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << c.args << "\n" << r.err;
    }
    ToolRun help = run_oscelem(dir, "--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("usage: oscelem BODY JD\n", 0), 0u) << help.out;
    remove_tree(dir);
}

TEST(Oscelem, MissingIniOrEphemerisFile)
{
    std::string dir = make_tempdir();
    ToolRun r = run_oscelem(dir, "4 2451545.0");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "oscelem: no orvik.ini names an ephemeris file on line 8\n");

    write_file(dir + "/orvik.ini", "0\n51\n0\n10\n1013\n0\n0\n");
    r = run_oscelem(dir, "4 2451545.0");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "oscelem: no orvik.ini names an ephemeris file on line 8\n");

    write_file(dir + "/orvik.ini", "0\n51\n0\n10\n1013\n0\n0\nnosuch.bin\n");
    r = run_oscelem(dir, "4 2451545.0");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "oscelem: cannot open the ephemeris file nosuch.bin: No such file or "
                     "directory\n");

    write_file(dir + "/short.bin", "too short");
    write_file(dir + "/orvik.ini", "0\n51\n0\n10\n1013\n0\n0\nshort.bin\n");
    r = run_oscelem(dir, "4 2451545.0");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "oscelem: short.bin is not a usable JPL ephemeris file (no JPL header, and "
                     "too short for the DE200 layout)\n");
    EXPECT_EQ(r.out, "");

    // Files the ephemeris reader would refuse, and then ask for another name
    // on the console: a first date that is not a number, a directory.
    std::string nan_first(13216, '\0');
    // The length is given explicitly, because the literal contains zero bytes and would otherwise
    // end at the first of them.
    nan_first += std::string("\x7f\xf8\0\0\0\0\0\0", 8);
    write_file(dir + "/nan.bin", nan_first);
    ASSERT_EQ(mkdir((dir + "/dir.bin").c_str(), 0755), 0);
    const struct { const char *name, *err; } refused[] = {
        {"nan.bin", "oscelem: nan.bin is not a usable JPL ephemeris file (no JPL header, and too "
                    "short for the DE200 layout)\n"},
        {"dir.bin", "oscelem: cannot open the ephemeris file dir.bin: not a regular file\n"},
    };
    for (const auto &c : refused) {
        write_file(dir + "/orvik.ini", std::string("0\n51\n0\n10\n1013\n0\n0\n") + c.name + "\n");
        r = run_oscelem(dir, "4 2451545.0");
        EXPECT_EQ(r.status, 1) << c.name;
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
    }
    remove_tree(dir);
}

// The name, magnitude and semidiameter an entry carries, by body number.
struct Record { const char *name; double mag, sdiam; };
// Indexed by body number less one. The values are compared exactly with what the tool prints, so
// they must be the same decimals.
const Record records[10] = {
    {"Mercury", -0.42, 3.36}, {"Venus", -4.4, 8.34},   {"Earth", -3.86, 0.0},
    {"Mars", -1.52, 4.68},    {"Jupiter", -9.4, 98.44}, {"Saturn", -8.88, 82.73},
    {"Uranus", -7.19, 35.02}, {"Neptune", -6.87, 33.5}, {"Pluto", -1.0, 2.07},
    {"Moon", 0.21, 2.40},
};

TEST(Oscelem, EntriesInTheCatalogueFormatAgreeWithTheEccentricityVector)
{
    std::string dir = make_tempdir();
    write_file(dir + "/orvik.ini", make_ini());
    const double eps = obliquity(J2000);
    for (double JD : {2444239.5, 2451545.0, 2456789.123456789})
        for (int body = 1; body <= 10; body++) {
            char args[64];
            // Doubles near 2.4 million are about 4.7e-10 apart, so nine decimals are enough to
            // hand over the third date unchanged. That is what allows the exact comparison of the
            // epoch below.
            std::snprintf(args, sizeof args, "%d %.9f", body, JD);
            ToolRun t = run_oscelem(dir, args);
            ASSERT_EQ(t.status, 0) << args << "\n" << t.err;
            std::vector<std::string> l = split_lines(t.out);
            ASSERT_EQ(l.size(), 2u) << t.out;
            ASSERT_EQ(t.out.back(), '\n');
            for (const std::string &line : l)
                EXPECT_LE(line.size(), 125u) << line;

            // Read back with the catalogue's own conversions.
            orbit o;
            std::memset(&o, 0, sizeof o);
            ASSERT_EQ(std::sscanf(l[0].c_str(), "%lf %lf %lf %lf %lf %lf", &o.epoch, &o.i, &o.W,
                                  &o.w, &o.a, &o.dm),
                      6)
                << l[0];
            // The name comes last and is read up to the next blank, with at most 15 characters
            // stored.
            ASSERT_EQ(std::sscanf(l[1].c_str(), "%lf %lf %lf %lf %lf %15s", &o.ecc, &o.M,
                                  &o.equinox, &o.mag, &o.sdiam, o.obname),
                      6)
                << l[1];

            double r[3], v[3], re[3], ve[3], m[3][3];
            ASSERT_TRUE(de_state(JD, body, r, v));
            eraIr(m);
            eraRx(eps, m);
            eraRxp(m, r, re);
            eraRxp(m, v, ve);
            double mu = mu_of(body);
            Elements x = elements_from_state(re, ve, mu);
            const std::string what = args;
            EXPECT_EQ(o.epoch, JD) << what;
            // The tolerances are those applied to oparams directly, so the entry must be printed
            // with enough figures for rounding to stay below 1e-12 in the eccentricity.
            expect_elements(o, x, what);
            EXPECT_VVD(o.dm, std::sqrt(mu / (x.a * x.a * x.a)) * ERFA_DR2D, 1e-12 * o.dm, what);
            EXPECT_EQ(o.equinox, J2000) << what;
            EXPECT_STREQ(o.obname, records[body - 1].name) << what;
            EXPECT_EQ(o.mag, records[body - 1].mag) << what;
            EXPECT_EQ(o.sdiam, records[body - 1].sdiam) << what;

            // Nothing but the entry on standard output; the reader's opening
            // lines went to standard error.
            EXPECT_NE(t.err.find("Opened "), std::string::npos) << t.err;
        }
    remove_tree(dir);
}

TEST(Oscelem, PrintedElementsBackThroughKeplersEquation)
{
    std::string dir = make_tempdir();
    write_file(dir + "/orvik.ini", make_ini());
    for (int body = 1; body <= 10; body++) {
        const double JD = 2456789.123456789;
        ToolRun t = run_oscelem(dir, std::to_string(body) + " 2456789.123456789");
        ASSERT_EQ(t.status, 0) << t.err;
        orbit o;
        std::memset(&o, 0, sizeof o);
        // Line ends count as blanks for sscanf, so one call reads the eleven numbers across both
        // lines and leaves the name.
        ASSERT_EQ(std::sscanf(t.out.c_str(), "%lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf",
                              &o.epoch, &o.i, &o.W, &o.w, &o.a, &o.dm, &o.ecc, &o.M, &o.equinox,
                              &o.mag, &o.sdiam),
                  11);
        double rect[3] = {0.0, 0.0, 0.0}, polar[3], r[3], v[3];
        orbit_position(o.epoch, o, rect, polar);
        ASSERT_TRUE(de_state(JD, body, r, v));
        for (int k = 0; k < 3; k++)
            EXPECT_VVD(rect[k], r[k], 1e-12, "body " + std::to_string(body) + " component " +
                                                 std::to_string(k));
    }
    remove_tree(dir);
}

// The fields of the eph.ans records.
std::vector<double> record_fields(const std::string &ephans)
{
    // Reading stops at the first word that is not a number, so the callers' check for four fields
    // also notices stray text in the record.
    std::vector<double> f;
    std::istringstream in(ephans);
    double x;
    while (in >> x)
        f.push_back(x);
    return f;
}

TEST(Oscelem, EntryAppendedToTheCatalogueIsTabulatedLikeThePlanet)
{
    // Mars at 2000 January 1.5 (TDT = UT): once from the ephemeris (code 4),
    // once from its oscelem entry appended as entry 38 of the sample orbit
    // catalogue (code 99). The two apparent places agree to what the
    // catalogue path leaves out: it carries the orbit about the Sun, not
    // about the barycentre, through the light time of 15 minutes, in which
    // the Sun moves by about 1e-7 au.
    std::string dir = make_tempdir();
    const std::string ini = make_ini();
    write_file(dir + "/orvik.ini", ini);
    ToolRun t = run_oscelem(dir, "4 2451545.0");
    ASSERT_EQ(t.status, 0) << t.err;
    write_file(dir + "/orbit.cat", read_file(data_path("orbit.cat")) + t.out);

    // The two runs share these answers and differ only in the choice of the object: 4 against 99,
    // orbit.cat and 38.
    const std::string date = "2000\n1\n1.5\n0\n0\n0\n1\n1\n";
    RunResult planet = run_orvik(dir, date + "4\n" + "\n\n\n\n\n\n\n\n-1\n");
    RunResult entry = run_orvik(dir, date + "99\norbit.cat\n38\n" + "\n\n\n\n\n\n\n\n-1\n");
    // The results are already held in memory, so the directory can go before the assertions that
    // may end the test early.
    remove_tree(dir);
    std::vector<double> fp = record_fields(planet.ephans), fe = record_fields(entry.ephans);
    ASSERT_EQ(fp.size(), 4u) << "the eph.ans record of Mars from the ephemeris: " << planet.ephans;
    std::vector<std::string> l = split_lines(t.out);
    ASSERT_EQ(l.size(), 2u) << t.out;
    // The catalogue reader echoes the entry's two lines as read.
    EXPECT_NE(entry.out.find(l[0]), std::string::npos) << entry.out;
    EXPECT_NE(entry.out.find(l[1]), std::string::npos) << entry.out;

    EXPECT_EQ(entry.status, 0);
    EXPECT_NE(entry.out.find("\n                  Mars\n"), std::string::npos) << entry.out;
    ASSERT_EQ(fe.size(), 4u) << entry.ephans;
    EXPECT_EQ(fe[0], 2451545.0);
    EXPECT_VVD(fe[1], fp[1], 2e-7, "light-path distance, au");
    // A displacement of 1e-7 au seen from about 1.8 au, the 15 light minutes, is some 5e-8 radian,
    // which leaves a margin of two.
    EXPECT_VVD(fe[2], fp[2], 1e-7, "apparent right ascension, radians");
    EXPECT_VVD(fe[3], fp[3], 1e-7, "apparent declination, radians");
}

}  // namespace

namespace {

// oscelem on another JPL file: DE405's Jupiter from DE405's own masses (the
// vis-viva semi-major axis of the independent reader's state); a damaged
// record ends it with status 1 and the reader's report.
TEST(Oscelem, AnyJplFileAndItsDamagedRecords)
{
    std::string dir = make_tempdir();
    const std::string de405 = data_path("de405.bin");
    write_file(dir + "/orvik.ini", "0\n51\n0\n10\n1013\n0\n0\n" + de405 + "\n");
    ToolRun r = run_oscelem(dir, "5 2451545.0");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("JPL DE405, 1959 December 10 to 2060 January 30\n"), std::string::npos)
        << r.err;
    std::vector<double> f;
    std::istringstream in(r.out);
    for (double x; in >> x;)
        f.push_back(x);
    // The loop above stops at the name. The fifth number of the entry, f[4], is the semi-major
    // axis.
    ASSERT_GE(f.size(), 6u) << r.out;
    // From here the independent reader takes states and constants from the same DE405 file as the
    // tool.
    use_ref_file(de405);
    double pj[6], gms, gm5;
    ASSERT_TRUE(ref_state(2451545.0, 5, 11, pj));
    ASSERT_TRUE(ref_constant("GMS", &gms));
    ASSERT_TRUE(ref_constant("GM5", &gm5));
    // The semi-major axis needs only the lengths of position and velocity, so no rotation to the
    // ecliptic is required. The masses come from the file's own constants and not from gm_sun and
    // gm_body, which belong to DE200.
    double r2 = pj[0] * pj[0] + pj[1] * pj[1] + pj[2] * pj[2];
    double v2 = pj[3] * pj[3] + pj[4] * pj[4] + pj[5] * pj[5];
    double a = 1.0 / (2.0 / std::sqrt(r2) - v2 / (gms + gm5));
    EXPECT_VVD(f[4], a, 1e-12 * a, "Jupiter's semi-major axis under DE405's masses");
    use_ref_file("");

    std::string bytes = read_file(data_path("de405-le-2020.bin"));
    // Overwrites the third block of 8144 bytes with zeros and keeps the file's length. Two blocks
    // precede the data, so the report counts this one as data record 0, and the date asked for
    // below must fall in it for the damage to be met.
    bytes.replace(2 * 8144, 8144, 8144, '\0');
    write_file(dir + "/forged.bin", bytes);
    write_file(dir + "/orvik.ini", "0\n51\n0\n10\n1013\n0\n0\nforged.bin\n");
    r = run_oscelem(dir, "4 2458840.5");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("DE file forged.bin is damaged at data record 0\n"), std::string::npos)
        << r.err;
    remove_tree(dir);
}

}  // namespace
