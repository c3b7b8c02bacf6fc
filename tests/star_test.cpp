// The star pipeline: FK4 to FK5 conversion against ERFA's eraFk425, and the
// apparent place of catalogue stars against an independent reduction with
// ERFA and the independent JPL reader.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <erfa.h>
#include <erfam.h>
#include <string>
#include <vector>
#include "apparent.h"
#include "constants.h"
#include "reduce/reduce.h"
#include "dialogue/dialogue.h"
#include "orvik/body.h"
#include "orvik/place.h"
#include "testutil.h"

using namespace orvik;
using orviktest::capture_stdout;
using orviktest::occurrences;

namespace {

constexpr double CENTURY = 36525.0;                     // days per Julian century
constexpr double KMS_AU_CY = 86400.0 * CENTURY / 149597870.66;  // au per century at 1 km/s

// A catalogue star: RA, Dec (radians), proper motions (radians per Julian
// century, the RA one as the rate of RA), parallax (arc seconds), radial
// velocity (km/s).
struct Star {
    const char *name;
    double ra, dec, mura, mudec, px_as, v;
};

// The unit vector and space motion (distance units per century) of a star
// at its catalogue epoch, from ERFA's spherical-to-pv conversion.
void star_vectors(const star &st, double p[3], double m[3])
{
    double pv[2][3];
    eraS2pv(st.ra, st.dec, 1.0, st.mura, st.mudec, st.v * st.px * KMS_AU_CY, pv);
    for (int i = 0; i < 3; i++) {
        p[i] = pv[0][i];
        m[i] = pv[1][i];
    }
}

star record(const Star &s, double epoch)
{
    star st{};
    std::snprintf(st.obname, sizeof st.obname, "%s", s.name);
    st.epoch = epoch;
    st.ra = s.ra;
    st.dec = s.dec;
    st.mura = s.mura;
    st.mudec = s.mudec;
    st.px = s.px_as * ERFA_DAS2R;
    st.v = s.v;
    st.mag = 1.0;
    return st;
}

// FK4 stars: ERFA's own test star, and stars with and without parallax and
// radial velocity, near a pole and near 0h.
const Star fk4_stars[] = {
    {"erfa", 0.07626899753879587532, -1.137405378399605780, 0.1973749217849087460e-2,
     0.5659714913272723189e-3, 0.093, 34.1},
    {"no px, no rv", 1.7, 0.4, 3.0e-5, -2.0e-5, 0.0, 0.0},
    {"rv, no px", 4.2, -0.3, -1.0e-5, 4.0e-6, 0.0, -25.0},
    {"px, no rv", 3.0, 0.9, 2.0e-4, 1.0e-4, 0.38, 0.0},
    {"near pole", 0.5, 1.55, 6.0e-4, -3.0e-6, 0.008, -17.0},
    {"near 0h", 6.2830, -0.05, 1.0e-6, 1.0e-6, 0.2, 10.0},
    {"fast", 5.5, -0.6, 0.0327, 0.0197, 0.772, -110.0},
};

// ERFA counts FK4 proper motions per tropical year and the record per
// Julian century; the conversion matrix is the same. Both are fed the same
// numbers (ERFA's per-year value = ours / 100; a physical FK4 motion given
// per tropical century would be 2.1e-5 of itself larger per Julian century,
// a property of the input, not of the conversion), and ERFA's radial velocity
// is scaled by 21.094952663 / 21.095, the ratio of the two constants for the
// au per century in 1 km/s, so that both start from the same space motion.
// What remains is the E-term rate: 1.244e-3, -1.579e-3, -6.6e-4 against
// ERFA's 1.245e-3, -1.580e-3, -0.659e-3 arc seconds per century, 1e-6"/cy
// (5e-12 rad/cy) in the proper motions. The positions agree to a few
// 1e-12 rad, far inside 1e-9 rad.
TEST(Fk4ToFk5, AgreesWithErfaFk425)
{
    constexpr double VFRATIO = 21.094952663 / 21.095;
    for (const Star &s : fk4_stars) {
        star st = record(s, B1950);
        double p[3], m[3];
        star_vectors(st, p, m);
        EXPECT_EQ(capture_stdout([&] { fk4_to_fk5(p, m, &st); }), "") << s.name;

        double r2, d2, dr2, dd2, p2, v2;
        eraFk425(s.ra, s.dec, s.mura / 100.0, s.mudec / 100.0, s.px_as, s.v * VFRATIO, &r2, &d2,
                 &dr2, &dd2, &p2, &v2);
        EXPECT_EQ(st.epoch, J2000) << s.name;
        double dra = std::remainder(st.ra - r2, 2.0 * ERFA_DPI);
        EXPECT_VVD(dra * std::cos(d2), 0.0, 1e-11, s.name);
        EXPECT_GE(st.ra, 0.0);
        EXPECT_LT(st.ra, 2.0 * PI);
        EXPECT_VVD(st.dec, d2, 1e-11, s.name);
        EXPECT_VVD(st.mura * std::cos(d2), dr2 * 100.0 * std::cos(d2), 1e-11, s.name);
        EXPECT_VVD(st.mudec, dd2 * 100.0, 1e-11, s.name);
        EXPECT_VVD(st.px / ERFA_DAS2R, p2, 1e-12 * p2, s.name);
        if (s.px_as > 0.0) {
            EXPECT_VVD(st.v, v2 / VFRATIO, 1e-7, s.name);
        } else {
            EXPECT_EQ(st.v, s.v) << s.name;
        }

        // p and m hold the FK5 vectors (m in arc seconds per century); their
        // direction and the motion across the line of sight are those of the
        // converted record.
        double pv[2][3];
        eraS2pv(st.ra, st.dec, 1.0, st.mura, st.mudec, 0.0, pv);
        double r = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        double radial = (p[0] * m[0] + p[1] * m[1] + p[2] * m[2]) / (r * r);
        for (int i = 0; i < 3; i++) {
            EXPECT_VVD(p[i] / r, pv[0][i], 1e-14, s.name);
            EXPECT_VVD((m[i] - radial * p[i]) / (ERFA_DR2AS * r), pv[1][i], 1e-15, s.name);
        }
    }
}

// Reduction context for the star's reduction (dostar): the DE file, the
// speed of light and the Earth radius in au as start-up sets them, and the
// instant tdt (TDT = UT).
void prepare(double tdt)
{
    std::snprintf(defile, sizeof defile, "%s", orviktest::data_path("de200.bin").c_str());
    Clight = 299792.458;
    Clightaud = Clight * 86400.0 / 149597870.66;
    Rearthau = 6378.14 / 149597870.66;
    TDT = UT = JD = tdt;
    // The step's evaluation of the Earth, as the main loop makes it (it also
    // opens the DE file, with its report).
    capture_stdout([&] {
        double r[3], pol[3];
        kepler(tdt, &earth, r, pol);
    });
}

// The reduction of the star st as the dialogue's menu code 88 selects it.
void reduce_record(star *st, Place *place)
{
    objnum = 88;
    elobject = st;
    dostar(place);
}

// What one reduction of a star gives, printed as the dialogue prints its place: the
// console text and the place's angles (J2000, B1950 and of-date
// astrometric, then apparent: RA and Dec each, radians).
struct StarReduction {
    std::string out;
    std::vector<double> angles;
    Place place;
};

StarReduction reduce_star(star *st)
{
    StarReduction red;
    red.out = capture_stdout([&] {
        reduce_record(st, &red.place);
        print_place(red.place);
    });
    const Place &p = red.place;
    red.angles = {p.astrometric_j2000[0], p.astrometric_j2000[1], p.astrometric_b1950[0],
                  p.astrometric_b1950[1], p.astrometric_of_date[0], p.astrometric_of_date[1],
                  p.ra, p.dec};
    return red;
}

// Astrometric places (J2000, B1950 and of date, the last two by precession
// alone) and the apparent place of a J2000 FK5 star at tdt, from the
// reference of apparent.h. ra, dec in radians, proper motions in radians per
// Julian century, parallax in arc seconds, radial velocity in km/s.
struct Places {
    double j2000[2], b1950[2], ofdate[2], apparent[2];
};

// Mean place of date of the J2000 vector p (IAU 1976 precession).
void precessed(const double p[3], double date, double out[2])
{
    double q[3];
    orviktest::precess_from_j2000(p, date, q);
    orviktest::ra_dec(q, &out[0], &out[1]);
}

Places reference(double tdt, double ra, double dec, double mura, double mudec, double px,
                 double rv)
{
    Places pl{};
    orviktest::StarPlace sp;
    EXPECT_TRUE(orviktest::apparent_star(tdt, {ra, dec, mura, mudec, px, rv}, &sp));
    orviktest::ra_dec(sp.astrometric, &pl.j2000[0], &pl.j2000[1]);
    precessed(sp.astrometric, orviktest::REF_B1950, pl.b1950);
    precessed(sp.astrometric, tdt, pl.ofdate);
    pl.apparent[0] = sp.ra;
    pl.apparent[1] = sp.dec;
    return pl;
}

// RA difference in seconds of time and Dec difference in arc seconds.
double dra_s(double a, double b)
{
    return std::remainder(a - b, 2.0 * ERFA_DPI) * ERFA_DR2AS / 15.0;
}
double ddec_as(double a, double b) { return (a - b) * ERFA_DR2AS; }

struct Apparent {
    const char *line;   // the star catalogue line
    double tdt;         // date of the reduction
};

// Polaris and Sirius of the bundled catalogue, Regulus (0.47 degree from the
// ecliptic) a day from its conjunction with the Sun, and the fast-moving
// Barnard's star.
const Apparent apparent_cases[] = {
    {"2000  2 31 49.0837 89 15 50.794   19.8770    -1.520 -17.4 0.00756  1.97 alpUMi_Polaris",
     2451545.0},
    {"2000  2 31 49.0837 89 15 50.794   19.8770    -1.520 -17.4 0.00756  1.97 alpUMi_Polaris",
     2460384.5},
    {"2000  6 45  8.9158 -16 42 58.006   -3.8007  -122.310 -5.5 0.37900 -1.44 alpCMa_Sirius",
     2446895.5},
    {"2000  6 45  8.9158 -16 42 58.006   -3.8007  -122.310 -5.5 0.37900 -1.44 alpCMa_Sirius",
     2469807.25},
    {"2000 10  8 22.3110 11 58  1.950  -1.6928    0.491 5.9 0.04209  1.36 alpLeo_Regulus",
     2451779.0},
    {"2000 17 57 48.4970 04 41 36.206  -5.0775 1034.660 -110.6 0.54901  9.54 Barnard",
     2455000.5},
};

// Reads a star catalogue line through getstar.
star read_line(const std::string &line)
{
    std::string dir = orviktest::make_tempdir();
    orviktest::write_file(dir + "/s.cat", line + "\n");
    star st{};
    int status = -1;
    capture_stdout([&] {
        orviktest::with_stdin(dir + "/s.cat\n1\n", [&] { status = getstar(&st); });
    });
    orviktest::remove_tree(dir);
    EXPECT_EQ(status, 0) << line;
    return st;
}

TEST(StarReduction, ApparentPlaceAgreesWithErfa)
{
    for (const Apparent &c : apparent_cases) {
        star st = read_line(c.line);
        const star catalogue = st;
        prepare(c.tdt);
        StarReduction red = reduce_star(&st);
        ASSERT_GE(red.angles.size(), 8u) << red.out;

        const Places ref = reference(c.tdt, catalogue.ra, catalogue.dec, catalogue.mura,
                                     catalogue.mudec, catalogue.px * ERFA_DR2AS, catalogue.v);
        const std::string what = std::string(st.obname) + " at " + std::to_string(c.tdt);
        const double *places[] = {ref.j2000, ref.b1950, ref.ofdate};
        const char *names[] = {" astrometric J2000", " astrometric B1950", " astrometric of date"};
        for (int k = 0; k < 3; k++) {
            EXPECT_VVD(dra_s(red.angles[2 * k], places[k][0]), 0.0, 1e-4, what + names[k]);
            EXPECT_VVD(ddec_as(red.angles[2 * k + 1], places[k][1]), 0.0, 1e-3, what + names[k]);
        }
        // The printed figures resolve 0.001 s and 0.01"; the two reductions
        // agree ten times closer (the largest difference, 1.5e-4" for
        // Barnard's star, is ERFA's allowance for the light time across the
        // Earth's orbit in the proper motion).
        EXPECT_VVD(dra_s(red.angles[6], ref.apparent[0]), 0.0, 1e-4, what + " apparent RA");
        EXPECT_VVD(ddec_as(red.angles[7], ref.apparent[1]), 0.0, 1e-3, what + " apparent Dec");

        // The console lines, in order, and the stars' fixed rates.
        const char *lines[] = {"approx. visual magnitude ", "Astrometric J2000.0:  R.A. ",
                               "Astrometric B1950.0:  R.A. ", "Astrometric of date:  R.A. ",
                               "elongation from sun ", "light defl. dRA ",
                               "annual aberration dRA ", "nutation dRA ", "    Apparent:  R.A. "};
        std::size_t at = 0;
        for (const char *l : lines) {
            std::size_t next = red.out.find(l, at);
            EXPECT_NE(next, std::string::npos) << l << "\n" << red.out;
            if (next != std::string::npos)
                at = next;
        }
        EXPECT_EQ(occurrences(red.out, "Converting"), 0u);
        EXPECT_EQ(red.place.ra_rate, 0.0);
        EXPECT_EQ(red.place.dec_rate, 0.0);
        EXPECT_EQ(std::memcmp(&st, &catalogue, sizeof st), 0) << "a J2000 record is not changed";
    }
}

TEST(StarReduction, SilentReductionPrintsNothing)
{
    star st = read_line(apparent_cases[2].line);
    prepare(apparent_cases[2].tdt);
    Place place;
    std::string out = capture_stdout([&] { reduce_record(&st, &place); });
    EXPECT_EQ(out, "");
}

// A B1950 entry: converted once to FK5 J2000 in place, whatever the number
// of reductions; its apparent place is that of ERFA's FK4 to FK5 conversion
// followed by the same reduction. An epoch one step away from B1950 is
// precessed from that epoch without conversion.
TEST(StarReduction, B1950EntryConvertsOnce)
{
    const char *line =
        "1950  6 42 56.714 -16 38 45.35   -3.847  -120.53 -7.6 0.375 -1.44 alpCMa_Sirius_FK4";
    star st = read_line(line);
    ASSERT_EQ(st.epoch, B1950);
    const star fk4 = st;
    const double tdt = 2447000.5;
    prepare(tdt);
    StarReduction first = reduce_star(&st);
    EXPECT_EQ(occurrences(first.out, "Converting to FK5 system\n"), 1u);
    EXPECT_EQ(first.out.find("Converting to FK5 system\napprox. visual magnitude -1.4\n"), 0u)
        << first.out;
    EXPECT_EQ(st.epoch, J2000);
    const star fk5 = st;
    StarReduction second = reduce_star(&st);
    Place place;
    std::string silent = capture_stdout([&] { reduce_record(&st, &place); });
    EXPECT_EQ(occurrences(second.out + silent, "Converting"), 0u);
    EXPECT_EQ(std::memcmp(&st, &fk5, sizeof st), 0);
    ASSERT_GE(second.angles.size(), 8u);
    for (int k = 0; k < 8; k++)
        EXPECT_EQ(first.angles[k], second.angles[k]) << k;

    double r2, d2, dr2, dd2, p2, v2;
    eraFk425(fk4.ra, fk4.dec, fk4.mura / 100.0, fk4.mudec / 100.0, fk4.px * ERFA_DR2AS,
             fk4.v * 21.094952663 / 21.095, &r2, &d2, &dr2, &dd2, &p2, &v2);
    const Places ref = reference(tdt, r2, d2, dr2 * 100.0, dd2 * 100.0, p2,
                                 v2 * 21.095 / 21.094952663);
    EXPECT_VVD(dra_s(first.angles[6], ref.apparent[0]), 0.0, 1e-4, "apparent RA");
    EXPECT_VVD(ddec_as(first.angles[7], ref.apparent[1]), 0.0, 1e-3, "apparent Dec");

    // One step after B1950: no conversion, precession from that epoch.
    star near = fk4;
    near.epoch = std::nextafter(B1950, 3e6);
    StarReduction plain = reduce_star(&near);
    EXPECT_EQ(occurrences(plain.out, "Converting"), 0u);
    EXPECT_EQ(near.epoch, std::nextafter(B1950, 3e6));
    ASSERT_GE(plain.angles.size(), 8u);
    // The FK4 position precessed as if it were FK5 differs from the FK5 one
    // by the E-terms and the equinox correction, a fraction of an arc second.
    double sep = eraSeps(plain.angles[6], plain.angles[7], first.angles[6], first.angles[7]);
    EXPECT_GT(sep * ERFA_DR2AS, 0.05);
    EXPECT_LT(sep * ERFA_DR2AS, 2.0);
}

}  // namespace
