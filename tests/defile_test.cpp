// Ephemeris files read from their own header: every item of the DE405
// files (both byte orders) against the independent JPL reader, the file's
// constants, the refusal of forged headers and of damaged records, the
// DE200 layout without a header, and byte offsets beyond 4 GB.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include "apparent.h"
#include "constants.h"
#include "orbits/orbits.h"
#include "dialogue/dialogue.h"
#include "orvik/body.h"
#include "orvik/ephemeris.h"
#include "orvik/place.h"
#include "orvik/time.h"
#include "testutil.h"

using namespace orvik;
using orviktest::data_path;
using orviktest::numbers;

namespace {

constexpr double de405_first = 2436912.5;   // 1959 December 10
constexpr double de405_last = 2473488.5;    // 2060 January 30
constexpr double le_first = 2458832.5;      // 2019 December 15
constexpr double le_last = 2462512.5;       // 2030 January 11
constexpr std::size_t de405_record = 8144;  // bytes per record (1018 doubles)
constexpr double sec_time = 15.0 / 206264.80624709636;   // radians per second of time
constexpr double arcsec = 1.0 / 206264.80624709636;      // radians per arc second

// Opens path as the ephemeris file, with the reader's own opening; fails the
// test when it is refused.
void open_or_fail(const std::string &path)
{
    char why[100];
    ASSERT_EQ(deopen(path.c_str(), why, sizeof why), 0) << path << ": " << why;
    std::snprintf(defile, sizeof defile, "%s", path.c_str());
}

// Target and centre of the independent reader for item iobj of the directory.
void ref_numbers(int iobj, int *target, int *center)
{
    *target = iobj;
    *center = 12;
    if (iobj == 3)
        *target = 13;
    else if (iobj == 10)
        *center = 3;
    else if (iobj == 12 || iobj == 13) {
        *target = iobj == 12 ? 14 : 15;
        *center = 0;
    }
}

// Dates of a check of span [first, last]: the first and last instants,
// record starts and boundaries, sub-interval boundaries of the 4- and
// 8-interval items, and instants inside sub-intervals.
std::vector<double> check_dates(double first, double last)
{
    std::vector<double> d = {first, last, last - 1.0e-3, first + 32.0, first + 64.0,
                             first + 8.0, first + 16.0, first + 24.0, first + 4.0, first + 28.0,
                             first + 5.123, first + 13.77, first + 27.9, first + 31.999,
                             0.5 * (first + last), last - 32.0, last - 17.25};
    return d;
}

TEST(DeFile, EveryItemOfBothDe405FilesAgreesWithTheIndependentReader)
{
    struct File { const char *name; double first, last; };
    const File files[] = {{"de405.bin", de405_first, de405_last},
                          {"de405-le-2020.bin", le_first, le_last}};
    for (const File &f : files) {
        const std::string path = data_path(f.name);
        orviktest::use_ref_file(path);
        open_or_fail(path);
        EXPECT_EQ(JDb, f.first) << f.name;
        EXPECT_EQ(JDe, f.last) << f.name;
        EXPECT_EQ(deinfo.denum, 405);
        for (double jd : check_dates(f.first, f.last)) {
            for (int iobj = 1; iobj <= 13; iobj++) {
                int target, center;
                ref_numbers(iobj, &target, &center);
                double pv[6];
                ASSERT_TRUE(orviktest::ref_state(jd, target, center, pv)) << jd;
                double p[3] = {0, 0, 0}, v[3] = {0, 0, 0};
                ASSERT_EQ(jpl(jd, iobj, p, v), 0) << f.name << " JD " << jd << " item " << iobj;
                const int n = iobj == 12 ? 2 : 3;
                const bool angles = iobj >= 12;
                const double tp = angles ? 1e-13 : 2e-13, tv = angles ? 1e-13 : 2e-15;
                const int rate = iobj == 12 ? 2 : 3;   // the reader's rates follow the values
                for (int k = 0; k < n; k++) {
                    std::string what = std::string(f.name) + " JD " + std::to_string(jd) +
                                       " item " + std::to_string(iobj) + " component " +
                                       std::to_string(k);
                    EXPECT_VVD(p[k], pv[k], tp * std::max(1.0, std::fabs(pv[k])), what);
                    EXPECT_VVD(v[k], pv[rate + k], tv, what + " rate");
                }
            }
        }
        // Just past the end: outside, nothing stored.
        double p[3] = {7, 7, 7}, v[3] = {7, 7, 7};
        EXPECT_EQ(jpl(f.last + 1.0e-6, 11, p, v), -1) << f.name;
        EXPECT_EQ(jpl(f.first - 1.0e-6, 11, p, v), -1) << f.name;
        EXPECT_EQ(p[0], 7.0);
        EXPECT_EQ(v[0], 7.0);
    }
    orviktest::use_ref_file("");
}

// DE200 carries no librations: item 13 fails as an item the file does not have.
TEST(DeFile, De200HasNoLibrations)
{
    open_or_fail(data_path("de200.bin"));
    EXPECT_EQ(deinfo.denum, 200);
    double p[3] = {7, 7, 7}, v[3] = {7, 7, 7};
    EXPECT_EQ(jpl(2451545.0, 13, p, v), -1);
    EXPECT_EQ(p[0], 7.0);
}

// AU, EMRAT, CLIGHT and the masses are the file's, as the independent
// reader reads them, and the derived constants follow.
TEST(DeFile, ConstantsAreTheFilesOwn)
{
    const std::string path = data_path("de405.bin");
    orviktest::use_ref_file(path);
    open_or_fail(path);
    double aukm, emr, c;
    ASSERT_TRUE(orviktest::ref_constant("AU", &aukm));
    ASSERT_TRUE(orviktest::ref_constant("EMRAT", &emr));
    ASSERT_TRUE(orviktest::ref_constant("CLIGHT", &c));
    EXPECT_EQ(deinfo.au, aukm);
    EXPECT_EQ(aukm, 149597870.691);
    EXPECT_EQ(deinfo.emrat, emr);
    EXPECT_EQ(deinfo.clight, c);
    EXPECT_EQ(Clightaud, c * 86400.0 / aukm);
    EXPECT_EQ(Rearthau, 6378.14 / aukm);   // the program's Earth radius, the file's au
    const char *const names[10] = {"GM1", "GM2", "GMB", "GM4", "GM5",
                                   "GM6", "GM7", "GM8", "GM9", "GMS"};
    ASSERT_TRUE(deinfo.hasgm);
    for (int g = 0; g < 10; g++) {
        double gm;
        ASSERT_TRUE(orviktest::ref_constant(names[g], &gm)) << names[g];
        EXPECT_EQ(deinfo.gm[g], gm) << names[g];
    }

    // oparams works with the file's GM of the Sun and Jupiter: a circular
    // orbit under that GM comes out circular, of its radius.
    double gms, gm5;
    ASSERT_TRUE(orviktest::ref_constant("GMS", &gms));
    ASSERT_TRUE(orviktest::ref_constant("GM5", &gm5));
    const double a = 5.2;
    const double r[3] = {a, 0.0, 0.0}, rd[3] = {0.0, std::sqrt((gms + gm5) / a), 0.0};
    orbit el{};
    ASSERT_EQ(oparams(r, rd, J2000, J2000, 5, &deinfo, &el), 0);
    EXPECT_VVD(el.a, a, 1e-11, "semi-major axis under the file's masses");
    EXPECT_VVD(el.ecc, 0.0, 1e-11, "eccentricity under the file's masses");

    // Back to DE200: its own constants.
    open_or_fail(data_path("de200.bin"));
    EXPECT_EQ(Clightaud, 299792.458 * 86400.0 / 149597870.66);
    EXPECT_EQ(deinfo.emrat, 81.300587);
    orviktest::use_ref_file("");
}

// The same ephemeris in both byte orders gives the same numbers. (At the
// little-endian file's last instant the other file has a record boundary,
// where the next record starts.)
TEST(DeFile, BothByteOrdersReadAlike)
{
    const double dates[] = {le_first, le_first + 100.25, 2460000.5, le_last - 0.5};
    for (double jd : dates) {
        for (int iobj : {1, 3, 10, 11, 12, 13}) {
            double pb[3], vb[3], pl[3], vl[3];
            open_or_fail(data_path("de405.bin"));
            ASSERT_EQ(jpl(jd, iobj, pb, vb), 0);
            open_or_fail(data_path("de405-le-2020.bin"));
            ASSERT_EQ(jpl(jd, iobj, pl, vl), 0);
            for (int k = 0; k < (iobj == 12 ? 2 : 3); k++) {
                EXPECT_EQ(pb[k], pl[k]) << jd << " item " << iobj;
                EXPECT_EQ(vb[k], vl[k]) << jd << " item " << iobj;
            }
        }
    }
}

// --- Forged and damaged files, end to end ------------------------------------

void put_i32(std::string &b, std::size_t at, std::int32_t x, bool big)
{
    std::uint32_t u;
    std::memcpy(&u, &x, 4);
    for (int i = 0; i < 4; i++)
        b[at + i] = static_cast<char>(big ? (u >> (24 - 8 * i)) & 0xff : (u >> (8 * i)) & 0xff);
}

void put_f64(std::string &b, std::size_t at, double x, bool big)
{
    std::uint64_t u;
    std::memcpy(&u, &x, 8);
    for (int i = 0; i < 8; i++)
        b[at + i] = static_cast<char>(big ? (u >> (56 - 8 * i)) & 0xff : (u >> (8 * i)) & 0xff);
}

// Reverses the byte order of the n 4- or 8-byte words at b[at].
void reverse_words(std::string &b, std::size_t at, std::size_t n, std::size_t width)
{
    for (std::size_t w = 0; w < n; w++)
        for (std::size_t i = 0; i < width / 2; i++)
            std::swap(b[at + w * width + i], b[at + w * width + width - 1 - i]);
}

std::string ini_naming(const std::string &name, int jdflag = 2, double deltat = 0.0)
{
    std::string ini = orviktest::make_ini(-71.13, 42.17, 0.0, 20.0, 1013.0, jdflag, deltat);
    std::size_t last = ini.rfind('\n', ini.size() - 2);
    return ini.substr(0, last + 1) + name + "\n";
}

// Replies for steps starting at the given date (0h), then a cycle of
// defaults that ends with -1.
std::string steps(const std::string &date, double interval, int n, int code)
{
    char buf[200];
    std::snprintf(buf, sizeof buf, "%s\n0\n0\n0\n%g\n%d\n%d\n\n\n\n\n\n\n\n\n-1\n", date.c_str(),
                  interval, n, code);
    return buf;
}

// Runs orvik in a fresh directory holding the file forged.bin (made by
// forge from the named bundled file) and the given orvik.ini.
orviktest::RunResult run_forged(const std::string &base,
                                const std::function<void(std::string &)> &forge,
                                const std::string &ini, const std::string &input)
{
    std::string dir = orviktest::make_tempdir();
    std::string bytes = orviktest::read_file(data_path(base));
    forge(bytes);
    orviktest::write_file(dir + "/forged.bin", bytes);
    orviktest::write_file(dir + "/orvik.ini", ini);
    orviktest::RunResult r = orviktest::run_orvik(dir, input);
    orviktest::remove_tree(dir);
    return r;
}

struct ForgedHeader {
    const char *name;
    const char *base;                           // bundled file it is made from
    std::function<void(std::string &)> forge;
    const char *reason;
};

constexpr bool LE = false, BE = true;

const std::vector<ForgedHeader> forged_headers = {
    {"DirectoryPastTheRecord", "de405-le-2020.bin",
     [](std::string &b) { put_i32(b, 2848, 12, LE); },   // librations: 12 coefficients, not 10
     "coefficient directory beyond the record"},
    {"RecordSizeDisagreesWithLength", "de405-le-2020.bin",
     [](std::string &b) { put_i32(b, 2848, 0, LE); put_i32(b, 2852, 0, LE); },
     "file length disagrees with the header's record size and span"},
    {"ZeroSpan", "de405-le-2020.bin", [](std::string &b) { put_f64(b, 2668, 0.0, LE); },
     "record span not positive and finite"},
    {"NegativeSpan", "de405.bin", [](std::string &b) { put_f64(b, 2668, -32.0, BE); },
     "record span not positive and finite"},
    {"NanSpan", "de405-le-2020.bin", [](std::string &b) { put_f64(b, 2668, std::nan(""), LE); },
     "record span not positive and finite"},
    {"StartNotBeforeEnd", "de405-le-2020.bin",
     [](std::string &b) { put_f64(b, 2660, le_first, LE); }, "first date not before the last"},
    {"AbsurdAu", "de405-le-2020.bin", [](std::string &b) { put_f64(b, 2680, 1.0, LE); },
     "astronomical unit out of range"},
    {"AbsurdSpeedOfLight", "de405-le-2020.bin",
     [](std::string &b) { put_f64(b, de405_record + 8 * 5, 3.0e5 * 1.5, LE); },   // CLIGHT
     "speed of light out of range"},
    {"NineteenCoefficients", "de405-le-2020.bin",
     [](std::string &b) { put_i32(b, 2700, 19, LE); },   // Mercury
     "more than 18 coefficients per component"},
    {"HalfTheFieldsInTheOtherByteOrder", "de405-le-2020.bin",
     [](std::string &b) {
         reverse_words(b, 2652, 3, 8);          // span
         reverse_words(b, 2680, 2, 8);          // AU, EMRAT
         reverse_words(b, 2696, 36, 4);         // directory of items 1-12
     },
     "span not a whole number of records"},
    {"CutInsideARecord", "de405-le-2020.bin",
     [](std::string &b) { b.resize(b.size() - 100); },
     "file length disagrees with the header's record size and span"},
    {"SunRunsIntoTheNutations", "de405.bin",
     [](std::string &b) { put_i32(b, 2820, 12, BE); },   // Sun: 12 coefficients, not 11
     "coefficient directory entries overlap"},
    {"VenusStartsInsideMercury", "de405-le-2020.bin",
     [](std::string &b) { put_i32(b, 2708, 100, LE); },   // Venus from word 100, not 171
     "coefficient directory entries overlap"},
    {"MercuryOverTheDateWords", "de405-le-2020.bin",
     [](std::string &b) { put_i32(b, 2696, 2, LE); },   // Mercury from word 2, not 3
     "coefficient directory entries overlap"},
    {"PaddedWithZeros", "de405-le-2020.bin",
     [](std::string &b) { b.append(de405_record, '\0'); },
     "file length disagrees with the header's record size and span"},
};

class ForgedHeaderTest : public ::testing::TestWithParam<ForgedHeader> {};

// Refused at opening with its reason, then another name is asked for (the
// end of input answers it); no figure comes from the forged file.
TEST_P(ForgedHeaderTest, IsRefusedAtOpening)
{
    const ForgedHeader &c = GetParam();
    orviktest::RunResult r = run_forged(c.base, c.forge, ini_naming("forged.bin"),
                                        "2021\n3\n1\n0\n0\n0\n1\n1\n0\n");
    std::string expected = std::string("Not a usable JPL ephemeris file: forged.bin (") +
                           c.reason + ")\nEnter DE file name ? ";
    EXPECT_NE(r.out.find(expected), std::string::npos) << c.name << "\n" << r.out;
    EXPECT_EQ(r.out.find("Opened forged.bin"), std::string::npos) << c.name;
    EXPECT_EQ(r.ephans, "") << c.name;
    EXPECT_EQ(r.status, 0) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Headers, ForgedHeaderTest, ::testing::ValuesIn(forged_headers),
                         [](const ::testing::TestParamInfo<ForgedHeader> &p) {
                             return p.param.name;
                         });

// After a refusal the operator's next name opens.
TEST(DeFileDialogue, AnotherNameAfterARefusal)
{
    std::string good = data_path("de405-le-2020.bin");
    orviktest::RunResult r = run_forged(
        "de405-le-2020.bin", [](std::string &b) { put_f64(b, 2668, 0.0, LE); },
        ini_naming("forged.bin"), "2021\n3\n1\n0\n0\n0\n1\n1\n0\n" + good + "\n\n\n\n\n\n\n\n\n-1\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("Not a usable JPL ephemeris file: forged.bin (record span not positive "
                         "and finite)\nEnter DE file name ? Opened " + good +
                         "\nFirst date in file = 2.45883250E+06\n"
                         "JPL DE405, 2019 December 15 to 2030 January 11\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(orviktest::split_lines(r.ephans).size(), 1u) << r.ephans;
}

struct DamagedRecord {
    const char *name;
    int code;                                   // menu code tabulated
    std::function<void(std::string &)> forge;   // damages data record 1 of the LE file
};

// Byte offset of word w (from 1) of data record k of the little-endian DE405 file.
std::size_t word_at(int k, int w)
{
    return (2 + static_cast<std::size_t>(k)) * de405_record + 8 * static_cast<std::size_t>(w - 1);
}

const std::vector<DamagedRecord> damaged_records = {
    {"RecordsSwapped", 0,
     [](std::string &b) {
         std::string r1 = b.substr(word_at(1, 1), de405_record);
         b.replace(word_at(1, 1), de405_record, b.substr(word_at(2, 1), de405_record));
         b.replace(word_at(2, 1), de405_record, r1);
     }},
    {"RecordZeroed", 0, [](std::string &b) { b.replace(word_at(1, 1), de405_record, de405_record, '\0'); }},
    {"NanSunCoefficient", 0, [](std::string &b) { put_f64(b, word_at(1, 753), std::nan(""), LE); }},
    {"InfiniteMoonCoefficient", 3,
     [](std::string &b) { put_f64(b, word_at(1, 441 + 5), HUGE_VAL, LE); }},
    {"NanMarsCoefficient", 4, [](std::string &b) { put_f64(b, word_at(1, 309 + 12), std::nan(""), LE); }},
    // Finite coefficients that put an item where it cannot be: the bound of
    // each item's size, read from its coefficients' sum.
    {"EarthMoonBarycentreCoefficientOf1e307", 0,
     [](std::string &b) { put_f64(b, word_at(1, 231), 1e307, LE); }},
    {"SunTwiceAsFarAsNeptune", 0, [](std::string &b) { put_f64(b, word_at(1, 753), 1.2e11, LE); }},
    {"MoonTwoMillionKmFromTheEarth", 3,
     [](std::string &b) { put_f64(b, word_at(1, 441), 2.0e6, LE); }},
    {"MarsCoefficientOf1e307", 4,
     [](std::string &b) { put_f64(b, word_at(1, 309 + 12), 1e307, LE); }},
    {"NutationOfTwoRadians", 0, [](std::string &b) { put_f64(b, word_at(1, 819), 2.0, LE); }},
    // The file's own librations reach psi = 5086 rad at its last record; a
    // psi of 1e5 rad lies beyond any that its ends allow, and damages the
    // record for every item read from it.
    {"LibrationPsiFarBeyondTheFilesEnds", 0,
     [](std::string &b) { put_f64(b, word_at(1, 899 + 2 * 10), 1.0e5, LE); }},
};

class DamagedRecordTest : public ::testing::TestWithParam<DamagedRecord> {};

// Daily steps from 2020 January 10 (record 0) into record 1 (from January
// 16): the step that reaches record 1 reports it and ends the program with
// status 1; its eph.ans record is not written and nothing of it is printed
// beyond its date lines.
TEST_P(DamagedRecordTest, EndsTheProgramWithItsReport)
{
    const DamagedRecord &c = GetParam();
    orviktest::RunResult r = run_forged("de405-le-2020.bin", c.forge, ini_naming("forged.bin"),
                                        steps("2020\n1\n10", 8.0, 3, c.code));
    EXPECT_EQ(r.status, 1) << c.name << "\n" << r.out;
    const std::string report = "DE file forged.bin is damaged at data record 1\n";
    ASSERT_GE(r.out.size(), report.size());
    EXPECT_EQ(r.out.substr(r.out.size() - report.size()), report) << c.name << "\n" << r.out;
    EXPECT_EQ(orviktest::split_lines(r.ephans).size(), 1u) << c.name << "\n" << r.ephans;
    std::string last_step = r.out.substr(r.out.rfind("\nJD "));
    EXPECT_EQ(last_step.find("R.A."), std::string::npos) << c.name << last_step;
    EXPECT_EQ(last_step.find("rises"), std::string::npos) << c.name << last_step;
    EXPECT_EQ(r.out.find("nan"), std::string::npos) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Records, DamagedRecordTest, ::testing::ValuesIn(damaged_records),
                         [](const ::testing::TestParamInfo<DamagedRecord> &p) {
                             return p.param.name;
                         });

// Menu code 11 on a record whose libration coefficients are damaged prints
// nothing of them.
TEST(DeFileDialogue, DamagedLibrationsPrintNothing)
{
    orviktest::RunResult r = run_forged(
        "de405-le-2020.bin",
        [](std::string &b) { put_f64(b, word_at(1, 899), std::nan(""), LE); },
        ini_naming("forged.bin", 1), "2020\n1\n20\n0\n0\n0\n1\n1\n11\n-1\n");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_EQ(r.out.find("libration angles"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("DE file forged.bin is damaged at data record 1\n"), std::string::npos)
        << r.out;
}

// --- Without a header ---------------------------------------------------------

// The bundled DE200 file with both header records zeroed reads in DE200's
// layout: the same session prints and writes the same as with the file.
TEST(DeFileDialogue, De200WithoutHeaderStillWorks)
{
    const std::string input = steps("2000\n1\n1.5", 10.0, 3, 3);
    orviktest::RunResult ref = run_forged("de200.bin", [](std::string &) {},
                                          ini_naming("forged.bin"), input);
    orviktest::RunResult bare = run_forged(
        "de200.bin", [](std::string &b) { b.replace(0, 13216, 13216, '\0'); },
        ini_naming("forged.bin"), input);
    EXPECT_EQ(bare.status, 0);
    EXPECT_EQ(bare.out, ref.out);
    EXPECT_EQ(bare.ephans, ref.ephans);
    EXPECT_EQ(orviktest::split_lines(bare.ephans).size(), 3u);
    EXPECT_EQ(bare.out.find("\nJPL DE"), std::string::npos);

    // Its span comes from its length: a zero record added after the last
    // is inside the span and is reported as damaged.
    orviktest::RunResult padded = run_forged(
        "de200.bin",
        [](std::string &b) {
            b.replace(0, 13216, 13216, '\0');
            b.append(6608, '\0');
        },
        ini_naming("forged.bin"), steps("2060\n1\n31", 1.0, 1, 0));
    EXPECT_EQ(padded.status, 1) << padded.out;
    EXPECT_NE(padded.out.find("DE file forged.bin is damaged at data record 1143\n"),
              std::string::npos)
        << padded.out;
    EXPECT_EQ(padded.ephans, "");
}

// A file with neither a JPL header nor DE200's layout is refused.
TEST(DeFile, NeitherHeaderNorDe200LayoutIsRefused)
{
    std::string dir = orviktest::make_tempdir();
    std::string bytes = orviktest::read_file(data_path("de200.bin"));
    bytes.replace(0, 13216, 13216, '\0');
    put_f64(bytes, 13216 + 6608, 2436912.5 + 33.0, BE);   // record 1 does not follow record 0
    orviktest::write_file(dir + "/bad.bin", bytes);
    char why[100];
    EXPECT_EQ(deopen((dir + "/bad.bin").c_str(), why, sizeof why), -2);
    EXPECT_STREQ(why, "no JPL header, and not in the DE200 layout");
    orviktest::remove_tree(dir);
}

// --- What the user sees with DE405 --------------------------------------------

TEST(DeFileDialogue, OpeningNamesTheEphemerisAndItsSpan)
{
    struct Case { const char *file, *first, *title; };
    const Case cases[] = {
        {"de405.bin", "2.43691250E+06", "JPL DE405, 1959 December 10 to 2060 January 30\n"},
        {"de405-le-2020.bin", "2.45883250E+06", "JPL DE405, 2019 December 15 to 2030 January 11\n"},
        {"de200.bin", "2.43691250E+06", ""},
    };
    for (const Case &c : cases) {
        orviktest::RunResult r = orviktest::run_with_ini(ini_naming(data_path(c.file)),
                                                         steps("2021\n3\n1", 1.0, 1, 0));
        EXPECT_EQ(r.status, 0);
        std::string expected = "Opened " + data_path(c.file) + "\nFirst date in file = " +
                               c.first + "\n" + c.title;
        std::size_t at = r.out.find(expected);
        ASSERT_NE(at, std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("\nJPL DE"), *c.title ? at + expected.size() - std::strlen(c.title) - 1
                                                    : std::string::npos) << r.out;
        EXPECT_EQ(orviktest::split_lines(r.ephans).size(), 1u);
    }
}

// The title line of a file with a JPL header, B.C. dates as the date lines
// write them: JD 0.5 is 4713 B.C. January 2 (Julian calendar), JD
// 2451544.5 is 2000 January 1; a file without a header has none.
TEST(DeFile, TitleLine)
{
    const delayout saved = deinfo;
    deinfo.denum = 441;
    deinfo.start = 0.5;
    deinfo.end = 2451544.5;
    char buf[100];
    EXPECT_EQ(detitle(buf, sizeof buf), 1);
    EXPECT_STREQ(buf, "JPL DE441, 4713 B.C. January 2 to 2000 January 1");
    deinfo.denum = 0;
    EXPECT_EQ(detitle(buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "");
    deinfo = saved;
}

// The Sun, the Moon and Mars reduced with de405.bin agree with the
// reference on the same file to the printed precision (jdflag 0: TDT = JD).
TEST(DeFileDialogue, ReductionsWithDe405AgreeWithTheReference)
{
    orviktest::use_ref_file(data_path("de405.bin"));
    for (int code : {0, 3, 4}) {
        orviktest::RunResult r = orviktest::run_with_ini(
            ini_naming(data_path("de405.bin"), 0), steps("1965\n6\n10.25", 4000.0, 8, code));
        EXPECT_EQ(r.status, 0);
        std::vector<std::string> recs = orviktest::split_lines(r.ephans);
        ASSERT_EQ(recs.size(), 8u) << r.out;
        for (const std::string &rec : recs) {
            std::vector<double> f = numbers(rec);
            ASSERT_GE(f.size(), 3u) << rec;
            double jd = f[0], ra, dec, path = -1.0;
            if (code == 4) {
                orviktest::Place p;
                ASSERT_TRUE(orviktest::apparent_de_body(jd, 4, &p));
                ra = p.ra;
                dec = p.dec;
                path = p.tau * orviktest::REF_C_AUD;
            } else {
                orviktest::Place p;
                ASSERT_TRUE(orviktest::apparent_de_body(
                    jd, code == 0 ? orviktest::REF_SUN : orviktest::REF_MOON, &p,
                    orviktest::Gravity::none));
                ra = p.ra;
                dec = p.dec;
                path = p.dist;
            }
            std::size_t k = f.size() - 2;
            EXPECT_VVD(std::remainder(f[k] - ra, 2.0 * M_PI), 0.0, 0.001 * sec_time, rec);
            EXPECT_VVD(f[k + 1], dec, 0.01 * arcsec, rec);
            if (code != 3) {
                EXPECT_VVD(f[1], path, 3.0e-6, rec);
            }
        }
    }
    orviktest::use_ref_file("");
}

// The value after the label on the line that starts with it.
double labelled(const std::string &out, const std::string &label)
{
    std::size_t at = out.find("\n" + label);
    EXPECT_NE(at, std::string::npos) << label << "\n" << out;
    return at == std::string::npos ? NAN : std::strtod(out.c_str() + at + 1 + label.size(), nullptr);
}

// Menu code 11 with de405.bin prints the Moon's librations at the TDT of
// the entered instant, whether dates are entered in TDT or in UT.
TEST(DeFileDialogue, LibrationsAtTheEnteredInstantsTdt)
{
    orviktest::use_ref_file(data_path("de405.bin"));
    const double deltat = 64.184;   // seconds, given on line 7
    struct Case { int jdflag; double entered, tdt; };
    const Case cases[] = {{1, 2451545.0, 2451545.0},
                          {2, 2451545.0, 2451545.0 + deltat / 86400.0},
                          {2, 2440000.5, 2440000.5 + deltat / 86400.0}};
    for (const Case &c : cases) {
        int year = c.entered == 2451545.0 ? 2000 : 1968;
        std::string date = year == 2000 ? "2000\n1\n1\n12\n0\n0" : "1968\n5\n24\n0\n0\n0";
        orviktest::RunResult r = orviktest::run_with_ini(
            ini_naming(data_path("de405.bin"), c.jdflag, deltat), date + "\n1\n1\n11\n-1\n");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out.find("Error, jpl()"), std::string::npos) << r.out;
        double pv[6];
        ASSERT_TRUE(orviktest::ref_state(c.tdt, 15, 0, pv));
        const char *labels[6] = {"phi      ", "theta    ", "psi      ",
                                 "phidot   ", "thetadot ", "psidot   "};
        for (int k = 0; k < 6; k++)
            EXPECT_VVD(labelled(r.out, labels[k]), pv[k], 2e-13 * std::max(1.0, std::fabs(pv[k])),
                       std::string(labels[k]) + " jdflag " + std::to_string(c.jdflag));
    }
    orviktest::use_ref_file("");
}

// --- Beyond 4 GB --------------------------------------------------------------

// A sparse file of more than 4 GB: a header whose span reaches that far and,
// at its end, copies of real records with their date words rewritten for
// their place. Its last records read back coefficient for coefficient.
TEST(DeFile, OffsetsBeyondFourGigabytes)
{
    const std::string le = orviktest::read_file(data_path("de405-le-2020.bin"));
    const std::int64_t nrec = 530000;   // (2 + nrec) * 8144 bytes > 4.3e9
    const double shift = 32.0 * (nrec - 3);   // days from record 0 to the copy of it
    std::string head = le.substr(0, 2 * de405_record);
    put_f64(head, 2660, le_first + 32.0 * nrec, LE);
    std::string dir = orviktest::make_tempdir();
    const std::string path = dir + "/big.bin";
    int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    const std::int64_t size = (2 + nrec) * static_cast<std::int64_t>(de405_record);
    ASSERT_GT(size, 4LL << 30);
    ASSERT_EQ(::ftruncate(fd, size), 0);
    ASSERT_EQ(::pwrite(fd, head.data(), head.size(), 0), static_cast<ssize_t>(head.size()));
    for (int k = 0; k < 3; k++) {
        std::string rec = le.substr((2 + k) * de405_record, de405_record);
        put_f64(rec, 0, le_first + shift + 32.0 * k, LE);
        put_f64(rec, 8, le_first + shift + 32.0 * (k + 1), LE);
        off_t at = static_cast<off_t>((2 + nrec - 3 + k) * static_cast<std::int64_t>(de405_record));
        ASSERT_EQ(::pwrite(fd, rec.data(), rec.size(), at), static_cast<ssize_t>(rec.size()));
    }
    ::close(fd);

    open_or_fail(path);
    EXPECT_EQ(JDe, le_first + 32.0 * nrec);
    std::vector<double> offsets = {0.0, 5.25, 32.0, 47.125, 95.5, 95.9375};
    for (double off : offsets) {
        for (int iobj = 1; iobj <= 13; iobj++) {
            double pb[3], vb[3];
            open_or_fail(path);
            ASSERT_EQ(jpl(le_first + shift + off, iobj, pb, vb), 0) << off << " item " << iobj;
            double p[3], v[3];
            open_or_fail(data_path("de405-le-2020.bin"));
            ASSERT_EQ(jpl(le_first + off, iobj, p, v), 0);
            for (int k = 0; k < (iobj == 12 ? 2 : 3); k++) {
                EXPECT_EQ(pb[k], p[k]) << off << " item " << iobj;
                EXPECT_EQ(vb[k], v[k]) << off << " item " << iobj;
            }
        }
    }
    // The last instant is inside; a record in the hole reads as damaged,
    // not as figures.
    open_or_fail(path);
    double p[3], v[3];
    EXPECT_EQ(jpl(JDe, 11, p, v), 0);
    EXPECT_EQ(jpl(le_first + 32.0 * (nrec - 10) + 1.0, 11, p, v), -2);
    ::unlink(path.c_str());
    orviktest::remove_tree(dir);
}

}  // namespace
