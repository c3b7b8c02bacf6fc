// SPK kernels and binary PCKs made from the bundled DE405 by the tests'
// writer: Debian's jplephem (an independent reader) must read them as the
// independent JPL reader reads the DE file, so that the writer is right;
// orvik's handle must then give the DE file's items and places; forged
// kernels are refused with their reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "orvik/ephemeris.h"
#include "spkwriter.h"
#include "testutil.h"

using orviktest::KernelSpec;
using orviktest::data_path;

namespace {

// A set of kernels opened together, and the DE records it spans.
struct Variant {
    const char *name;
    std::vector<KernelSpec> files;
    int first_record, last_record;   // the span expected, in DE405 records [first, last)
};

KernelSpec spec(int type, bool big, int segments, std::vector<int> bodies = {},
                int first = 0, int records = -1, bool pck = false)
{
    KernelSpec s;
    s.type = type;
    s.big_endian = big;
    s.segments = segments;
    s.bodies = std::move(bodies);
    s.first_record = first;
    s.records = records;
    s.pck = pck;
    return s;
}

const int de405_records = 1143;   // 1959 December 10 to 2060 January 30, 32 days each

const std::vector<Variant> &variants()
{
    static const std::vector<Variant> v = {
        {"type 2 little-endian, with librations",
         {spec(2, false, 1), spec(2, false, 1, {}, 0, -1, true)}, 0, de405_records},
        {"type 2 big-endian, three segments a body", {spec(2, true, 3)}, 0, de405_records},
        {"type 3 little-endian, two segments a body",
         {spec(3, false, 2), spec(2, true, 2, {}, 0, -1, true)}, 0, de405_records},
        {"type 3 big-endian", {spec(3, true, 1)}, 0, de405_records},
        // Planets and Sun in one file, the Moon and Earth in another, of
        // spans that overlap: the handle's span is their common part.
        {"two files of different spans",
         {spec(2, false, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 100, 500),
          spec(3, true, 2, {301, 399}, 300, 400)}, 300, 600},
    };
    return v;
}

class Kernels : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir_ = orviktest::make_tempdir();
        for (std::size_t i = 0; i < variants().size(); i++) {
            std::vector<std::string> paths;
            for (std::size_t f = 0; f < variants()[i].files.size(); f++) {
                const std::string p = dir_ + "/k" + std::to_string(i) + "-" + std::to_string(f) +
                                      (variants()[i].files[f].pck ? ".bpc" : ".bsp");
                const std::string err =
                    orviktest::write_kernel(data_path("de405.bin"), p, variants()[i].files[f]);
                ASSERT_EQ(err, "") << p;
                paths.push_back(p);
            }
            paths_.push_back(paths);
        }
    }
    static void TearDownTestSuite() { orviktest::remove_tree(dir_); }

    static std::string dir_;
    static std::vector<std::vector<std::string>> paths_;
};

std::string Kernels::dir_;
std::vector<std::vector<std::string>> Kernels::paths_;

// Dates across a span of DE405 records [r0, r1): the ends, record and
// sub-interval boundaries, the boundaries of three and two segments.
std::vector<double> dates(double start, int r0, int r1)
{
    const double a = start + 32.0 * r0, b = start + 32.0 * r1, n = r1 - r0;
    std::vector<double> d = {a, a + 0.37, a + 4.0, a + 31.999, a + 32.0, b - 16.5, b,
                             a + 32.0 * std::floor(n / 3), a + 32.0 * std::floor(n / 3) - 1e-4,
                             a + 32.0 * std::floor(n / 2) + 1e-4, 0.5 * (a + b) + 0.123};
    for (int k = 1; k < 12; k++)
        d.push_back(a + (b - a) * k / 12.0 + 0.0317 * k);
    return d;
}

// The quantities compared: DE item, and the independent JPL reader's
// target and centre for it (its numbering: 3 Earth, 10 Moon, 11 Sun,
// 12 solar-system barycentre, 13 Earth-Moon barycentre, 15 librations).
struct Quantity { int item, target, centre; };
constexpr Quantity quantities[] = {
    {1, 1, 12}, {2, 2, 12}, {3, 13, 12}, {4, 4, 12}, {5, 5, 12}, {6, 6, 12}, {7, 7, 12},
    {8, 8, 12}, {9, 9, 12}, {10, 10, 3}, {11, 11, 12}, {13, 15, 0}};

// jplephem reads each kernel set back: every quantity at every date must
// be the DE file's, by the independent JPL reader, to 1e-12 au (radians
// for the librations).
TEST_F(Kernels, JplephemReadsTheKernelsAsTheDeFile)
{
    orviktest::use_ref_file(data_path("de405.bin"));
    double au_km = 0.0;
    ASSERT_TRUE(orviktest::ref_constant("AU", &au_km));
    orvik::Result<orvik::Ephemeris> de = orvik::open_ephemeris(data_path("de405.bin"));
    ASSERT_TRUE(de.has_value());
    const double start = de.value().first_jd();
    const std::string script = dir_ + "/check.py";
    orviktest::write_file(script, R"(import sys
from jplephem.spk import SPK
from jplephem.pck import PCK
au = float(sys.argv[1])
segs, frames = {}, []
for path in sys.argv[3:]:
    if path.endswith('.bpc'):
        frames += PCK.open(path).segments
    else:
        for s in SPK.open(path).segments:
            segs.setdefault((s.center, s.target), []).append(s)
def series(c, t, jd):
    for s in segs[(c, t)]:
        if s.start_jd <= jd <= s.end_jd:
            return s.compute(jd)
    raise ValueError('no segment at %r' % jd)
worst = 0.0
for line in open(sys.argv[2]):
    f = line.split()
    item, jd, want = int(f[0]), float(f[1]), [float(x) for x in f[2:5]]
    if item == 13:
        if not frames:
            continue
        seg = [s for s in frames if s.initial_jd <= jd <= s.final_jd][0]
        got = seg.compute(jd, 0.0, False)
        scale = 1.0
    elif item == 10:
        got = series(3, 301, jd) - series(3, 399, jd)
        scale = au
    else:
        got = series(0, {3: 3, 11: 10}.get(item, item), jd)
        scale = au
    worst = max(worst, max(abs(got[k] / scale - want[k]) for k in range(3)))
print('%.3e' % worst)
)");
    for (std::size_t i = 0; i < variants().size(); i++) {
        const Variant &v = variants()[i];
        const std::string refs = dir_ + "/refs.txt";
        std::string text;
        for (double jd : dates(start, v.first_record, v.last_record))
            for (const Quantity &q : quantities) {
                double pv[6];
                ASSERT_TRUE(orviktest::ref_state(jd, q.target, q.centre, pv));
                char line[200];
                std::snprintf(line, sizeof line, "%d %.17g %.17g %.17g %.17g\n", q.item, jd,
                              pv[0], pv[1], pv[2]);
                text += line;
            }
        orviktest::write_file(refs, text);
        std::string cmd = "/usr/bin/python3 " + orviktest::shell_quote(script) + " " +
                          std::to_string(au_km) + " " + orviktest::shell_quote(refs);
        for (const std::string &p : paths_[i])
            cmd += " " + orviktest::shell_quote(p);
        std::FILE *pipe = ::popen(cmd.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        char out[100] = "";
        const bool read = std::fgets(out, sizeof out, pipe) != nullptr;
        const int status = ::pclose(pipe);
        ASSERT_TRUE(read && status == 0) << v.name << ": jplephem failed";
        EXPECT_LE(std::atof(out), 1e-12) << v.name;
    }
    orviktest::use_ref_file("");
}

// orvik's handle on each kernel set gives the DE file's span, constants
// and items: positions to 1e-13 au, angles to 1e-13 rad (of psi's size), rates to 1e-14
// per day; outside the span, the same error as the DE file's.
TEST_F(Kernels, TheHandleGivesTheDeFilesItems)
{
    orvik::Result<orvik::Ephemeris> de = orvik::open_ephemeris(data_path("de405.bin"));
    ASSERT_TRUE(de.has_value());
    const orvik::Ephemeris &file = de.value();
    orvik::EphemerisCache dec, kc;
    for (std::size_t i = 0; i < variants().size(); i++) {
        const Variant &v = variants()[i];
        orvik::Result<orvik::Ephemeris> k = orvik::open_ephemeris(paths_[i]);
        ASSERT_TRUE(k.has_value()) << v.name << ": " << k.error().message;
        const orvik::Ephemeris &kern = k.value();
        EXPECT_TRUE(kern.kernels());
        EXPECT_EQ(kern.de_number(), 405) << v.name;
        EXPECT_EQ(kern.first_jd(), file.first_jd() + 32.0 * v.first_record) << v.name;
        EXPECT_EQ(kern.last_jd(), file.first_jd() + 32.0 * v.last_record) << v.name;
        EXPECT_EQ(kern.au_km(), file.au_km());
        EXPECT_EQ(kern.emrat(), file.emrat());
        for (int g = 0; g < 10; g++)
            EXPECT_EQ(kern.gm()[g], file.gm()[g]) << g;
        const bool librations = v.files.size() > 1 && v.files.back().pck;
        EXPECT_EQ(kern.carries(orvik::EphemerisItem::librations), librations) << v.name;
        EXPECT_FALSE(kern.carries(orvik::EphemerisItem::nutations));
        for (double jd : dates(file.first_jd(), v.first_record, v.last_record))
            for (const Quantity &q : quantities) {
                const auto item = static_cast<orvik::EphemerisItem>(q.item);
                if (!kern.carries(item))
                    continue;
                auto want = file.evaluate(dec, jd, item);
                auto got = kern.evaluate(kc, jd, item);
                ASSERT_TRUE(want.has_value() && got.has_value()) << v.name << " JD " << jd;
                for (int c = 0; c < 3; c++) {
                    // psi counts the Moon's turns: its digits are relative.
                    const double tol = 1e-13 * std::max(1.0, std::fabs(want.value().position[c]));
                    EXPECT_NEAR(got.value().position[c], want.value().position[c], tol)
                        << v.name << " JD " << jd << " item " << q.item;
                    EXPECT_NEAR(got.value().velocity[c], want.value().velocity[c], 1e-14)
                        << v.name << " JD " << jd << " item " << q.item << " rate";
                }
            }
        auto past = kern.evaluate(kc, kern.last_jd() + 1e-3, orvik::EphemerisItem::sun);
        ASSERT_FALSE(past.has_value());
        EXPECT_NE(past.error().message.find("outside"), std::string::npos);
    }
}

// The constants: stated in the comments, else the named DE's, else DE405's
// (constants_assumed).
TEST_F(Kernels, ConstantsFromCommentsTheNamedDeOrDe405)
{
    struct Case { const char *source, *comments; double au, emrat; bool assumed; int denum; };
    const Case cases[] = {
        {"DE-0405LE-0405", "", 149597870.691, 81.30056, true, 405},
        {"DE-0440LE-0440", "", 149597870.700, 81.3005682214972154, false, 440},
        {"DE-0421LE-0421", "", 149597870.699626200, 81.3005690699153, false, 421},
        {"PLANETS", "JPL planetary ephemeris de430\nAU = 149597870.7\nEMRAT = 0.813005690741906D+02\n",
         149597870.7, 81.3005690741906, false, 430},
        {"PLANETS", "nothing stated\n", 149597870.691, 81.30056, true, 0},
    };
    for (const Case &c : cases) {
        KernelSpec s = spec(2, false, 1, {}, 0, 4);
        s.source = c.source;
        s.comments = c.comments;
        const std::string p = dir_ + "/constants.bsp";
        ASSERT_EQ(orviktest::write_kernel(data_path("de405.bin"), p, s), "");
        auto k = orvik::open_ephemeris(p);
        ASSERT_TRUE(k.has_value()) << k.error().message;
        EXPECT_EQ(k.value().au_km(), c.au) << c.source;
        EXPECT_EQ(k.value().emrat(), c.emrat) << c.source;
        EXPECT_EQ(k.value().constants_assumed(), c.assumed) << c.source;
        EXPECT_EQ(k.value().de_number(), c.denum) << c.source;
    }
}

// Forged kernels: each is refused as not usable, with its reason.
TEST_F(Kernels, ForgedKernelsAreRefusedWithTheirReason)
{
    const std::string good = dir_ + "/good.bsp";
    KernelSpec s = spec(2, false, 1, {}, 0, 6);
    s.source = "FORGED-SOURCE";
    ASSERT_EQ(orviktest::write_kernel(data_path("de405.bin"), good, s), "");
    const std::string bytes = orviktest::read_file(good);
    std::int32_t fward, end;
    std::memcpy(&fward, &bytes[76], 4);
    const std::size_t summary = static_cast<std::size_t>(fward - 1) * 1024 + 24;
    const std::size_t end_at = summary + 16 + 20;
    std::memcpy(&end, &bytes[end_at], 4);
    const std::size_t trailer = static_cast<std::size_t>(end - 4) * 8;   // init, intlen, rsize, n
    auto with_double = [&](std::size_t at, double factor, double add) {
        std::string b = bytes;
        double x;
        std::memcpy(&x, &b[at], 8);
        x = x * factor + add;
        std::memcpy(&b[at], &x, 8);
        return b;
    };
    std::string past = bytes;
    const std::int32_t far = static_cast<std::int32_t>(bytes.size() / 8 + 100);
    std::memcpy(&past[end_at], &far, 4);
    std::string idword = bytes;
    std::memcpy(&idword[0], "DAF/CK  ", 8);
    std::string ftp = bytes;
    ftp[699 + 11] = '\n';   // the "\r\n" of the string turned into "\n\n", as a transfer does
    struct Case { const char *what; std::string file; const char *reason; };
    const Case cases[] = {
        {"record count larger than the segment", with_double(trailer + 24, 1.0, 1.0),
         "'FORGED-SOURCE': its record count does not agree with its size"},
        {"summary past the end", past, "'FORGED-SOURCE' reaches past the end of the file"},
        {"wrong ID word", idword, "not an SPK or binary PCK file (ID word 'DAF/CK')"},
        {"damaged FTP string", ftp, "FTP validation string"},
        {"record length not its span", with_double(trailer + 8, 0.5, 0.0),
         "'FORGED-SOURCE': its interval length does not agree with its span"},
        {"coefficient count", with_double(trailer + 16, 1.0, 1.0),
         "'FORGED-SOURCE' has a coefficient count"},
    };
    for (const Case &c : cases) {
        const std::string p = dir_ + "/forged.bsp";
        orviktest::write_file(p, c.file);
        orvik::EphemerisRefusal refusal = orvik::EphemerisRefusal::cannot_open;
        auto k = orvik::open_ephemeris(p, &refusal);
        ASSERT_FALSE(k.has_value()) << c.what;
        EXPECT_EQ(refusal, orvik::EphemerisRefusal::not_usable) << c.what;
        EXPECT_NE(k.error().message.find(c.reason), std::string::npos)
            << c.what << ": " << k.error().message;
    }
    // Kernels that lack a body the reductions need, or whose bodies share
    // no span, are refused as a whole.
    struct Set { const char *what; std::vector<KernelSpec> files; const char *reason; };
    const Set sets[] = {
        {"no Moon", {spec(2, false, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 0, 6)},
         "the kernels do not give the Moon"},
        {"spans apart",
         {spec(2, false, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 0, 6),
          spec(2, false, 1, {301, 399}, 10, 6)},
         "the kernels' bodies share no span of time"},
    };
    for (const Set &set : sets) {
        std::vector<std::string> paths;
        for (std::size_t f = 0; f < set.files.size(); f++) {
            paths.push_back(dir_ + "/set" + std::to_string(f) + ".bsp");
            ASSERT_EQ(orviktest::write_kernel(data_path("de405.bin"), paths.back(), set.files[f]),
                      "");
        }
        auto k = orvik::open_ephemeris(paths);
        ASSERT_FALSE(k.has_value()) << set.what;
        EXPECT_NE(k.error().message.find(set.reason), std::string::npos)
            << set.what << ": " << k.error().message;
    }

    // A record damaged after opening is reported with its segment when read.
    std::string zeroed = bytes;
    std::memset(&zeroed[trailer - 8 * 40], 0x7f, 8);   // a coefficient of the last record made 1e306
    const std::string p = dir_ + "/damaged.bsp";
    orviktest::write_file(p, zeroed);
    auto k = orvik::open_ephemeris(p);
    ASSERT_TRUE(k.has_value()) << k.error().message;
    orvik::EphemerisCache cache;
    bool reported = false;
    for (double jd = k.value().first_jd(); jd <= k.value().last_jd(); jd += 0.5) {
        auto r = k.value().evaluate(cache, jd, orvik::EphemerisItem::mercury);
        if (!r.has_value()) {
            EXPECT_NE(r.error().message.find("of segment 'FORGED-SOURCE'"), std::string::npos)
                << r.error().message;
            reported = true;
            break;
        }
    }
    EXPECT_TRUE(reported);
}

// data/de405-le.bsp: the writer's kernel of the bundled DE405, little-endian
// type 2 with its constants in the comments, as the README offers it.
// ORVIK_REMAKE_KERNEL=1 in the environment writes it anew.
KernelSpec bundled_kernel()
{
    KernelSpec s = spec(2, false, 1);
    s.comments = "The bundled JPL DE405 (data/de405.bin, 1959 December 10 to 2060 January 30)\n"
                 "as an SPK kernel of type 2, little-endian, written by orvik's tests.\n"
                 "AU = 149597870.691\nEMRAT = 81.30056\n";
    return s;
}

TEST_F(Kernels, TheBundledKernelIsTheWritersOwn)
{
    const std::string made = dir_ + "/de405-le.bsp";
    ASSERT_EQ(orviktest::write_kernel(data_path("de405.bin"), made, bundled_kernel()), "");
    if (std::getenv("ORVIK_REMAKE_KERNEL") != nullptr)
        orviktest::write_file(data_path("de405-le.bsp"), orviktest::read_file(made));
    EXPECT_TRUE(orviktest::read_file(made) == orviktest::read_file(data_path("de405-le.bsp")));
    auto k = orvik::open_ephemeris(data_path("de405-le.bsp"));
    ASSERT_TRUE(k.has_value()) << k.error().message;
    EXPECT_FALSE(k.value().constants_assumed());
}

// Lines of text without those that name the ephemeris file and its
// constants (an "Opened" line follows a prompt's text on its line).
std::string without_file_lines(const std::string &text)
{
    std::string out;
    for (std::string line : orviktest::split_lines(text)) {
        const std::size_t opened = line.find("Opened ");
        if (opened != std::string::npos)
            line.erase(opened);
        if (line.rfind("Ephemeris:", 0) != 0 && line.rfind("JPL DE", 0) != 0 &&
            line.rfind("The kernels state no constants", 0) != 0)
            out += line + "\n";
    }
    return out;
}

// The command line and the dialogue print the DE file's places from the
// kernels: the bundled kernel by its bare name, repeated --ephemeris, and
// line 8 of orvik.ini as a ';' list with the lunar PCK (menu code 11).
TEST_F(Kernels, TheFrontEndsPrintTheDeFilesPlaces)
{
    struct Cli { std::vector<std::string> kernel, de; };
    const Cli runs[] = {
        {{"-b", "moon", "--ephemeris", "de405-le", "-s", "2027-01-01", "-n", "3"},
         {"-b", "moon", "--ephemeris", "de405", "-s", "2027-01-01", "-n", "3"}},
        {{"-b", "mars", "-b", "sun", "--ephemeris", paths_[2][0], "--ephemeris", paths_[2][1],
          "-s", "1961-03-04", "-n", "40", "--step", "9d"},
         {"-b", "mars", "-b", "sun", "--ephemeris", "de405", "-s", "1961-03-04", "-n", "40",
          "--step", "9d"}},
    };
    for (const Cli &c : runs) {
        orviktest::CliResult k = orviktest::run_cli(ORVIK_SOURCE_DIR, c.kernel, {"TZ=UTC"});
        orviktest::CliResult d = orviktest::run_cli(ORVIK_SOURCE_DIR, c.de, {"TZ=UTC"});
        ASSERT_EQ(k.status, 0) << k.err;
        ASSERT_EQ(d.status, 0) << d.err;
        EXPECT_NE(k.out.find("Ephemeris: JPL DE405 SPK ("), std::string::npos) << k.out;
        EXPECT_EQ(without_file_lines(k.out), without_file_lines(d.out));
    }

    const std::string ini = orviktest::make_ini();
    auto with_line8 = [&](const std::string &eightth) {
        std::vector<std::string> lines = orviktest::split_lines(ini);
        lines[7] = eightth;
        std::string text;
        for (const std::string &l : lines)
            text += l + "\n";
        return text;
    };
    const std::string input = "2000\n1\n1.5\n0\n0\n0\n1\n1\n11\n";
    orviktest::RunResult k =
        orviktest::run_with_ini(with_line8(paths_[0][0] + ";" + paths_[0][1]), input);
    orviktest::RunResult d = orviktest::run_with_ini(with_line8(data_path("de405.bin")), input);
    EXPECT_NE(k.out.find("JPL DE405 SPK, 1959 December 10 to 2060 January 30\n"
                         "The kernels state no constants: DE405's taken\n"),
              std::string::npos) << k.out;
    EXPECT_EQ(without_file_lines(k.out), without_file_lines(d.out));
    EXPECT_EQ(k.ephans, d.ephans);
}

}  // namespace
