// Whole-program runs of orvik with hostile input: absurd and binary console
// replies, end of input after every prompt, damaged initialisation,
// catalogue and ephemeris files, and the extremes of site, step count, orbit
// and date. Every run must end well within its timeout with status 0, with
// no sanitizer report, with no NaN or infinity printed, and with an eph.ans
// that holds complete records only: a Julian day, then the light-path
// distance (Sun, planets, orbits) and the apparent right ascension and
// declination (all but stars), each record ended by its line end.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include "testutil.h"

using namespace orviktest;

namespace {

constexpr int kTimeout = 20;   // seconds; a run still going by then counts as hung

// Fields of one eph.ans record by object.
constexpr int kPlanetFields = 4;   // Sun, planets, test orbit, catalogue orbits
constexpr int kMoonFields = 3;
constexpr int kStarFields = 1;
constexpr int kAnyFields = 0;      // the object of the record is not known to the test

// Bundled data: the first and last dates of de200.bin, and the perihelion
// dates (TDB) of the two hyperbolic comets of orbit.cat with their entry numbers.
constexpr double kFirstDate = 2436912.5;   // 1959 December 10
constexpr double kEndDate = 2473488.5;     // 2060 January 30
constexpr int kBowell = 35, kMcNaught = 37, kHalley = 31;
constexpr double kBowellPeri = 2445040.786883;
constexpr double kMcNaughtPeri = 2454113.298844;

using Lines = std::vector<std::string>;

// The bytes of a string literal, NUL bytes included.
template <std::size_t N>
std::string bytes(const char (&s)[N])
{
    return std::string(s, N - 1);
}

std::string join(const Lines &lines)
{
    std::string s;
    for (const std::string &l : lines)
        s += l + "\n";
    return s;
}

Lines operator+(Lines a, const Lines &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Replies to one dialogue cycle at 0h: year, month, day, hours, minutes,
// seconds, interval, number of steps, object code.
Lines cycle(const std::string &year, const std::string &month, const std::string &day,
            const std::string &interval, const std::string &steps, const std::string &object)
{
    return {year, month, day, "0", "0", "0", interval, steps, object};
}

// A cycle that keeps every default and quits at the object prompt.
const Lines quit = {"", "", "", "", "", "", "", "", "-1"};

// An orvik.ini for a site at geodetic latitude glat that names the DE file
// by the given name, relative to the run's directory.
std::string site_ini(double glat = 42.17, const std::string &defile = "de200.bin")
{
    std::string ini = make_ini(-71.13, glat);
    const std::string bundled = data_path("de200.bin");
    ini.replace(ini.rfind(bundled), bundled.size(), defile);
    return ini;
}

// The same site with no ephemeris file named: the DE file is asked for.
std::string ini_without_defile()
{
    std::string ini = site_ini();
    ini.erase(ini.rfind("de200.bin"));
    return ini;
}

// Deterministic pseudo-random bytes (all 256 values).
std::string garbage(std::size_t n, std::uint32_t seed)
{
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; i++) {
        seed = seed * 1664525u + 1013904223u;
        s[i] = static_cast<char>(seed >> 24);
    }
    return s;
}

// Runs orvik in a fresh directory that holds de200.bin (a link to the
// bundled file), copies of star.cat and orbit.cat and the given orvik.ini
// (none when empty); prepare may add or replace files first. The run is
// killed after timeout_s seconds.
RunResult run_session(const std::string &ini, const std::string &input,
                      const std::function<void(const std::string &)> &prepare = nullptr,
                      int timeout_s = kTimeout)
{
    std::string dir = make_tempdir();
    EXPECT_EQ(symlink(data_path("de200.bin").c_str(), (dir + "/de200.bin").c_str()), 0);
    write_file(dir + "/star.cat", read_file(data_path("star.cat")));
    write_file(dir + "/orbit.cat", read_file(data_path("orbit.cat")));
    if (!ini.empty())
        write_file(dir + "/orvik.ini", ini);
    if (prepare)
        prepare(dir);
    RunResult r = run_orvik(dir, input, timeout_s);
    remove_tree(dir);
    return r;
}

std::size_t count(const std::string &text, const std::string &what)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        n++;
    return n;
}

bool ends_with(const std::string &text, const std::string &tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The last part of a console text, for failure messages.
std::string tail_of(const std::string &text)
{
    return text.size() > 1500 ? "..." + text.substr(text.size() - 1500) : text;
}

bool is_letter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Where console text prints a NaN or an infinity ("nan", "-nans", "INF",
// ... at the start of a word; the program prints no word that starts so),
// or npos. The operator's own words are skipped: the file
// names echoed after "Can't find", and the defaults shown by the prompts
// between "(" and ") ? ".
std::size_t nonfinite_at(const std::string &text)
{
    std::size_t n = text.size();
    for (std::size_t p = 0; p < n; p++) {
        if (text.compare(p, 11, "Can't find ") == 0) {
            p = text.find('\n', p);
            if (p == std::string::npos)
                return std::string::npos;
            continue;
        }
        if (text[p] == '(') {
            std::size_t close = text.find_first_of("()\n", p + 1);
            if (close != std::string::npos && text.compare(close, 4, ") ? ") == 0) {
                p = close + 3;
                continue;
            }
        }
        if (p + 3 > n || (p > 0 && is_letter(text[p - 1])))
            continue;
        std::string word = text.substr(p, 3);
        for (char &c : word)
            c = static_cast<char>(c | 0x20);
        if (word == "nan" || word == "inf")
            return p;
    }
    return std::string::npos;
}

// Expects a run that ended by itself with status 0, with no sanitizer
// report and no NaN or infinity on the console.
void expect_clean(const RunResult &r, const std::string &what)
{
    EXPECT_EQ(r.status, 0) << what << "\n" << tail_of(r.out);
    std::size_t err = r.out.find("\n[stderr]\n");
    if (err != std::string::npos) {
        std::string report = r.out.substr(err);
        EXPECT_EQ(report.find("runtime error"), std::string::npos) << what << report;
        EXPECT_EQ(report.find("AddressSanitizer"), std::string::npos) << what << report;
        EXPECT_EQ(report.find("Sanitizer"), std::string::npos) << what << report;
    }
    std::size_t at = nonfinite_at(r.out.substr(0, err));
    EXPECT_EQ(at, std::string::npos)
        << what << ": " << r.out.substr(at > 200 ? at - 200 : 0, 400);
}

// True when text at p holds n decimal digits; p moves past them.
bool digits(const std::string &text, std::size_t *p, std::size_t n)
{
    for (std::size_t k = 0; k < n; k++, (*p)++)
        if (*p >= text.size() || text[*p] < '0' || text[*p] > '9')
            return false;
    return true;
}

// True when line is a record: a Julian day "%.7f", then fields " %.10e".
bool is_record(const std::string &line)
{
    std::size_t p = 0;
    if (p < line.size() && line[p] == '-')
        p++;
    std::size_t intdigits = p;
    while (p < line.size() && line[p] >= '0' && line[p] <= '9')
        p++;
    if (p == intdigits || p >= line.size() || line[p++] != '.' || !digits(line, &p, 7))
        return false;
    while (p < line.size()) {
        if (line[p++] != ' ')
            return false;
        if (p < line.size() && line[p] == '-')
            p++;
        if (!digits(line, &p, 1) || p >= line.size() || line[p++] != '.' ||
            !digits(line, &p, 10) || p >= line.size() || line[p++] != 'e' || p >= line.size() ||
            (line[p] != '+' && line[p] != '-') || !digits(line, &++p, 2))
            return false;
        if (p < line.size() && line[p] >= '0' && line[p] <= '9')
            p++;   // a three-digit exponent
    }
    return true;
}

// Field counts of the records of eph.ans; every record must end with its
// line end and hold a Julian day "%.7f" followed by " %.10e" fields.
std::vector<int> record_fields(const std::string &ephans, const std::string &what)
{
    std::vector<int> fields;
    std::size_t start = 0;
    while (start < ephans.size()) {
        std::size_t nl = ephans.find('\n', start);
        if (nl == std::string::npos) {
            ADD_FAILURE() << what << ": last record has no line end: " << ephans.substr(start);
            break;
        }
        std::string line = ephans.substr(start, nl - start);
        EXPECT_TRUE(is_record(line)) << what << ": bad record <" << line << ">";
        fields.push_back(1 + static_cast<int>(std::count(line.begin(), line.end(), ' ')));
        start = nl + 1;
    }
    return fields;
}

// Expects a clean run whose eph.ans holds n complete records of the given
// number of fields each (kAnyFields: 1, 3 or 4 each); n < 0 leaves the
// number of records open.
void expect_records(const RunResult &r, const std::string &what, int fields, int n = -1)
{
    expect_clean(r, what);
    std::vector<int> f = record_fields(r.ephans, what);
    if (n >= 0) {
        EXPECT_EQ(static_cast<int>(f.size()), n) << what << "\n" << tail_of(r.out);
    }
    for (int k : f) {
        if (fields == kAnyFields) {
            EXPECT_TRUE(k == kPlanetFields || k == kMoonFields || k == kStarFields)
                << what << ": " << k;
        } else {
            EXPECT_EQ(k, fields) << what << "\n" << r.ephans;
        }
    }
}

// A session that tabulates the Sun (the DE file asked for at its first
// step), the Moon, Mars, asks for the librations, tabulates two stars and
// McNaught's comet, then quits; with the field counts of its records in order.
const Lines session =
    cycle("2000", "1", "1.5", "0.5", "2", "0") + Lines{"de200.bin"} +
    cycle("2000", "1", "1.5", "0.5", "2", "3") + cycle("2000", "1", "1.5", "0.5", "1", "4") +
    cycle("2000", "1", "1.5", "0.5", "1", "11") +
    cycle("2000", "1", "1.5", "0.5", "1", "88") + Lines{"star.cat", "1", "", "2", "", "0"} +
    cycle("2007", "1", "10", "0.5", "2", "99") + Lines{"orbit.cat", std::to_string(kMcNaught)} +
    quit;
const std::vector<int> session_fields = {4, 4, 3, 3, 4, 1, 1, 4, 4};

// --- End of input after every prompt ----------------------------------------

class EndOfInput : public ::testing::TestWithParam<int> {};

TEST(EndOfInputSession, RunsToTheEndWhole)
{
    RunResult r = run_session(ini_without_defile(), join(session));
    expect_clean(r, "whole session");
    EXPECT_EQ(record_fields(r.ephans, "whole session"), session_fields) << tail_of(r.out);
    EXPECT_EQ(count(r.out, " ? "), session.size());
}

TEST_P(EndOfInput, AfterReplyNumber)
{
    const int k = GetParam();
    const std::string what = "input ends after " + std::to_string(k) + " replies";
    RunResult r = run_session(ini_without_defile(),
                              join(Lines(session.begin(), session.begin() + k)));
    expect_clean(r, what);
    // The program ends at the prompt that found no reply: one prompt more
    // than replies, and nothing printed after it.
    EXPECT_EQ(count(r.out, " ? "), static_cast<std::size_t>(k) + 1) << what << tail_of(r.out);
    EXPECT_TRUE(ends_with(r.out, " ? ")) << what << tail_of(r.out);
    // Every step begun before the end of input was completed and written,
    // but for one that asked for the DE file and got no answer.
    std::vector<int> f = record_fields(r.ephans, what);
    ASSERT_LE(f.size(), session_fields.size()) << what;
    EXPECT_EQ(f, std::vector<int>(session_fields.begin(), session_fields.begin() + f.size()))
        << what;
    std::size_t begun = count(r.out, "\nJD ");
    if (ends_with(r.out, "Enter DE file name ? "))
        begun--;
    EXPECT_EQ(f.size(), begun) << what << tail_of(r.out);
}

INSTANTIATE_TEST_SUITE_P(EveryPrompt, EndOfInput,
                         ::testing::Range(0, static_cast<int>(session.size())));

// --- Hostile console replies ------------------------------------------------

struct Reply {
    const char *name;
    std::string text;
};

std::string all_bytes()
{
    std::string s;
    for (int c = 0; c < 256; c++)
        if (c != '\n')
            s += static_cast<char>(c);
    return s;
}

const std::vector<Reply> replies = {
    {"TenThousandLetters", std::string(10000, 'x')},
    {"TenThousandDigits", std::string(10000, '7')},
    {"TenThousandBlanksThenDigit", std::string(10000, ' ') + "5"},
    {"AllByteValues", all_bytes()},
    {"DigitsNulGarbage", bytes("12\0\xff\x01\x1b[2J\x7f\r")},
    {"NulOnly", bytes("\0")},
    {"ControlChars", "\x01\x02\x03\x04\x1a\x1b\x08\t\v\f\r"},
    {"HighBytes", "\xff\xfe\x80\xc3\x28\xf0\x9f\x92\xa9"},
    {"FourHundredNines", std::string(400, '9')},
    {"MinusFourHundredNines", "-" + std::string(400, '9')},
    {"OneAndFourHundredZeros", "1" + std::string(400, '0')},
    {"TinyFraction", "0." + std::string(398, '0') + "1"},
    {"Nan", "nan"},
    {"Inf", "inf"},
    {"MinusInf", "-infinity"},
    {"MinusZero", "-0"},
    {"Huge", "1e308"},
    {"MinusHuge", "-1e308"},
    {"Largest", "1.7976931348623157e308"},
    {"MinusLargest", "-1.7976931348623157e308"},
    {"Denormal", "4e-324"},
    {"HexFloat", "0x1.fffffffffffffp1023"},
    {"FormatDirectives", "%s%s%n%n%x%x%99999999d"},
};

class HostileReply : public ::testing::TestWithParam<Reply> {};

// The reply given at every prompt, again and again, until the input ends.
TEST_P(HostileReply, AtEveryPrompt)
{
    const Reply &reply = GetParam();
    RunResult r = run_session(site_ini(), join(Lines(60, reply.text)));
    expect_records(r, std::string(reply.name) + " at every prompt", kAnyFields);
}

// The reply in place of one answer of a session, for each answer in turn.
TEST_P(HostileReply, AtEachPromptOfASession)
{
    const Reply &reply = GetParam();
    const Lines base = cycle("2000", "1", "1.5", "0.5", "1", "4") + Lines{"de200.bin"} +
                       cycle("2000", "1", "1.5", "0.5", "1", "11") +
                       cycle("2000", "1", "1.5", "0.5", "1", "88") +
                       Lines{"star.cat", "1", "", "0"} +
                       cycle("2007", "1", "10", "0.5", "1", "99") +
                       Lines{"orbit.cat", std::to_string(kMcNaught)} + quit;
    for (std::size_t i = 0; i < base.size(); i++) {
        Lines input = base;
        input[i] = reply.text;
        RunResult r = run_session(ini_without_defile(), join(input));
        expect_records(r, std::string(reply.name) + " as reply " + std::to_string(i), kAnyFields);
    }
}

INSTANTIATE_TEST_SUITE_P(Replies, HostileReply, ::testing::ValuesIn(replies),
                         [](const ::testing::TestParamInfo<Reply> &p) { return p.param.name; });

// --- Damaged orvik.ini ------------------------------------------------------

struct IniCase {
    const char *name;
    std::string content;
};

std::string lines_of_zeros(int n)
{
    std::string s;
    for (int i = 0; i < n; i++)
        s += "0\n";
    return s;
}

const std::vector<IniCase> inis = {
    {"OneLine", "10.5\n"},
    {"OneLineNoLineEnd", "10.5"},
    {"OnlyALineEnd", "\n"},
    {"TenThousandLines", lines_of_zeros(10000)},
    {"BinaryGarbage", garbage(4096, 1)},
    {"NulBytes", bytes("-71.13\0junk\n42.17\0\n\0\n20\0\n1013\n0\0x\n0\n\0de200.bin\n")},
    {"TenThousandDigitLine", std::string(10000, '1') + "\n" + site_ini()},
    {"TenThousandLetterLine", std::string(10000, 'x') + "\n"},
    {"TenThousandCharacterFileName", ini_without_defile() + std::string(10000, 'a') + "\n"},
    {"AbsurdValues", "1e308\n-1e308\n1e308\n-1e308\n1e308\n0\n1e-308\nde200.bin\n"},
    {"LongDeltaT", "0\n0\n0\n0\n0\n2\n" + std::string(400, '9') + "\nde200.bin\n"},
};

class DamagedIni : public ::testing::TestWithParam<IniCase> {};

// A Sun tabulation; the DE file is given at its prompt when the file names
// none that opens (and the spare reply goes to a later prompt otherwise).
TEST_P(DamagedIni, SunTabulationEndsCleanly)
{
    const IniCase &c = GetParam();
    Lines input = cycle("2000", "1", "1.5", "0.5", "2", "0") + Lines{"de200.bin"} + quit;
    RunResult r = run_session(c.content, join(input));
    expect_records(r, c.name, kPlanetFields);
}

INSTANTIATE_TEST_SUITE_P(Inis, DamagedIni, ::testing::ValuesIn(inis),
                         [](const ::testing::TestParamInfo<IniCase> &p) { return p.param.name; });

// --- Damaged catalogue files ------------------------------------------------

struct CatalogueCase {
    const char *name;
    const char *object;              // "88" or "99"
    std::function<void(const std::string &)> prepare;
    Lines selection;                 // replies to the catalogue prompts
    int records;                     // records expected, or -1 when not settled
    const char *message;             // console text expected, or null
};

std::string without_last_line_end(std::string s)
{
    if (!s.empty() && s.back() == '\n')
        s.pop_back();
    return s;
}

std::function<void(const std::string &)> file(const std::string &name, const std::string &content)
{
    return [=](const std::string &dir) { write_file(dir + "/" + name, content); };
}

std::function<void(const std::string &)> directory(const std::string &name)
{
    return [=](const std::string &dir) {
        std::string path = dir + "/" + name;
        unlink(path.c_str());
        EXPECT_EQ(mkdir(path.c_str(), 0755), 0);
    };
}

const std::string sirius =
    "2000  6 45  8.9158 -16 42 58.006   -3.8007  -122.310 0.0 0.37900 -1.44 alpCMa_Sirius";

const std::vector<CatalogueCase> catalogues = {
    {"StarNoLineEndOneLine", "88", file("star.cat", sirius), {"star.cat", "1", "", "2"}, 1,
     "End of file reached.\n"},
    {"StarNoLineEndLastEntry", "88",
     file("star.cat", without_last_line_end(read_file(data_path("star.cat")))),
     {"star.cat", "1615", "", "0"}, 1, nullptr},
    {"StarPastTheEnd", "88", nullptr, {"star.cat", "1616"}, 0, "End of file reached.\n"},
    {"StarGarbage", "88", file("star.cat", garbage(3000, 2)), {"star.cat", "1", "", "2", "", "3"},
     -1, nullptr},
    {"StarEmpty", "88", file("star.cat", ""), {"star.cat", "1"}, 0, "End of file reached.\n"},
    {"StarEndLineFirst", "88", file("star.cat", "-\n" + sirius + "\n"), {"star.cat", "1"}, 0,
     "End of file reached.\n"},
    {"StarDirectory", "88", directory("star.cat"), {"star.cat", "1"}, 0, nullptr},
    {"StarMissing", "88", nullptr, {"nosuch.cat", "1"}, 0, "Can't find file nosuch.cat\n"},
    {"StarTenThousandCharacterLine", "88",
     file("star.cat", std::string(10000, '9') + "\n" + sirius + "\n"),
     {"star.cat", "1", "", "2", "", "3"}, -1, nullptr},
    {"StarAbsurdFields", "88",
     file("star.cat", "1e308 1e308 -1e308 1e999 1e308 1e308 1e308 1e308 1e308 1e308 1e-308 1e308 x\n"
                      "0 0 0 0 90 0 0 0 0 0 0 0 pole\n"
                      "-1e308 24 0 0 -90 0 0 1e308 -1e308 299792.458 -1 0 south\n"),
     {"star.cat", "1", "", "2", "", "3", "", "0"}, -1, nullptr},
    {"OrbitNoLineEnd", "99",
     file("orbit.cat", without_last_line_end(read_file(data_path("orbit.cat")))),
     {"orbit.cat", std::to_string(kMcNaught)}, 2, nullptr},
    {"OrbitHalfEntry", "99",
     file("orbit.cat", "2459800.5 10.6 80.3 73.6 2.767 0.214\n"), {"orbit.cat", "1"}, 0,
     "End of file reached.\n"},
    {"OrbitGarbage", "99", file("orbit.cat", garbage(3000, 3)), {"orbit.cat", "1"}, -1, nullptr},
    {"OrbitEmpty", "99", file("orbit.cat", ""), {"orbit.cat", "1"}, 0, "End of file reached.\n"},
    {"OrbitDirectory", "99", directory("orbit.cat"), {"orbit.cat", "1"}, 0, nullptr},
    {"OrbitMissing", "99", nullptr, {"nosuch.cat", "1"}, 0, "Can't find file nosuch.cat\n"},
    {"OrbitZeroAxis", "99",
     file("orbit.cat", "2451545.0 10 20 30 0 0\n0.5 10 2451545.0 5 1 Zero\n"),
     {"orbit.cat", "1"}, -1, nullptr},
    {"OrbitNegativeAxis", "99",
     file("orbit.cat", "2451545.0 10 20 30 -2 0\n0.5 10 2451545.0 5 1 Negative\n"),
     {"orbit.cat", "1"}, -1, nullptr},
    {"OrbitParabolaAtPerihelion", "99",
     file("orbit.cat", "2451545.0 30 20 10 0.01 0\n1 0 2451545.0 5 0 Parabola\n"),
     {"orbit.cat", "1"}, 2, nullptr},
    {"OrbitEccentricityOneMinusEpsilon", "99",
     file("orbit.cat", "2451545.0 30 20 10 100 0\n0.9999999999999999 0 2451545.0 5 0 Needle\n"),
     {"orbit.cat", "1"}, -1, nullptr},
    {"OrbitEccentricityOnePlusEpsilon", "99",
     file("orbit.cat", "2451545.0 30 20 10 0.5 0\n1.0000000000000002 0 2451545.0 5 0 Hyper\n"),
     {"orbit.cat", "1"}, -1, nullptr},
    {"OrbitNegativeEccentricity", "99",
     file("orbit.cat", "2451545.0 10 20 30 1.5 0\n-3 10 2451545.0 5 1 Minus\n"),
     {"orbit.cat", "1"}, -1, nullptr},
    {"OrbitEquinoxFarAway", "99",
     file("orbit.cat", "2451545.0 10 20 30 1.5 0\n0.1 10 1e9 5 1 Far\n"), {"orbit.cat", "1"}, -1,
     nullptr},
    // Finite values no body can have, at which the reduction would overflow:
    // refused, so no figure turns into NaN.
    {"OrbitHugeAxis", "99", file("orbit.cat", "2451545.0 10 20 30 1e308 0\n0.5 10 2451545.0 5 1 A\n"),
     {"orbit.cat", "1"}, 0, "is not a usable orbit.\n"},
    {"OrbitTinyAxis", "99",
     file("orbit.cat", "2451545.0 10 20 30 1e-300 0\n0.5 10 2451545.0 5 1 A\n"),
     {"orbit.cat", "1"}, 0, "is not a usable orbit.\n"},
    {"OrbitHugeEccentricity", "99",
     file("orbit.cat", "2451545.0 10 20 30 1.5 0\n1e308 10 2451545.0 5 1 E\n"),
     {"orbit.cat", "1"}, 0, "is not a usable orbit.\n"},
    {"OrbitHugeEquinox", "99",
     file("orbit.cat", "2451545.0 10 20 30 1.5 0\n0.1 10 1e308 5 1 Q\n"), {"orbit.cat", "1"}, 0,
     "is not a usable orbit.\n"},
    {"OrbitHyperbolaFarEpoch", "99",
     file("orbit.cat", "1e300 10 20 30 0.5 0\n1.5 0 2451545.0 5 0 H\n"), {"orbit.cat", "1"}, 0,
     "is not a usable orbit.\n"},
    {"OrbitParabolaHugePerihelion", "99",
     file("orbit.cat", "2451545.0 10 20 30 1e300 0\n1 0 2451545.0 5 0 P\n"), {"orbit.cat", "1"},
     0, "is not a usable orbit.\n"},
    {"StarFarYear", "88",
     file("star.cat", "1e300  6 45  8.9158 -16 42 58.006 -3.8 -122.3 0.0 0.379 -1.44 far\n"),
     {"star.cat", "1"}, 0, "is not a usable star.\n"},
};

class DamagedCatalogue : public ::testing::TestWithParam<CatalogueCase> {};

TEST_P(DamagedCatalogue, SelectionEndsCleanly)
{
    const CatalogueCase &c = GetParam();
    Lines input = cycle("2000", "1", "1.5", "0.5", "2", c.object) + c.selection + quit;
    RunResult r = run_session(site_ini(), join(input), c.prepare);
    int fields = std::string(c.object) == "88" ? kStarFields : kPlanetFields;
    expect_records(r, c.name, fields, c.records);
    if (c.message != nullptr) {
        EXPECT_NE(r.out.find(c.message), std::string::npos) << c.name << tail_of(r.out);
    }
}

INSTANTIATE_TEST_SUITE_P(Catalogues, DamagedCatalogue, ::testing::ValuesIn(catalogues),
                         [](const ::testing::TestParamInfo<CatalogueCase> &p) {
                             return p.param.name;
                         });

// --- Damaged or missing DE file --------------------------------------------

// A copy of the first n bytes of de200.bin, its first date replaced by
// first (big-endian) unless first is null.
std::function<void(const std::string &)> defile_copy(const std::string &name, std::size_t n,
                                                     const double *first = nullptr)
{
    return [=](const std::string &dir) {
        std::string content = read_file(data_path("de200.bin")).substr(0, n);
        if (first != nullptr && content.size() >= 13216 + 8) {
            unsigned char b[8];
            std::memcpy(b, first, 8);
            for (int i = 0; i < 8; i++)
                content[13216 + i] = static_cast<char>(b[7 - i]);
        }
        write_file(dir + "/" + name, content);
    };
}

struct DeCase {
    const char *name;
    std::string defile;              // the name orvik.ini gives
    std::function<void(const std::string &)> prepare;
    Lines after;                     // replies after the object code
    int records;                     // Sun records expected
    const char *message;             // console text expected, or null
};

const double nan_date = std::nan("");
const double inf_date = HUGE_VAL;
const double minus_inf_date = -HUGE_VAL;
const double huge_date = 1e300;
const double minus_huge_date = -1e300;
const double zero_date = 0.0;
// A copy of 20000 bytes does not hold the records its header counts: it is
// refused whatever its first date, and another name is asked for.
const char *const refused_forged =
    "Not a usable JPL ephemeris file: forged.bin (file length disagrees with the header's "
    "record size and span)\nEnter DE file name ? ";
const char *const refused_short =
    "Not a usable JPL ephemeris file: short.bin (file length disagrees with the header's "
    "record size and span)\nEnter DE file name ? ";

const std::vector<DeCase> defiles = {
    {"TruncatedInFirstRecord", "short.bin", defile_copy("short.bin", 14000), {}, 0,
     refused_short},
    {"TruncatedInHeader", "short.bin", defile_copy("short.bin", 6000), {"de200.bin"}, 2,
     "Not a usable JPL ephemeris file: short.bin (file length disagrees with the header's "
     "record size and span)\nEnter DE file name ? Opened de200.bin\n"},
    {"Empty", "empty.bin", defile_copy("empty.bin", 0), {"de200.bin"}, 2,
     "Not a usable JPL ephemeris file: empty.bin (no JPL header, and too short for the DE200 "
     "layout)\nEnter DE file name ? Opened de200.bin\n"},
    {"Directory", "dedir", directory("dedir"), {"de200.bin"}, 2,
     "Can't find DE file <dedir>\nEnter DE file name ? Opened de200.bin\n"},
    {"MissingThenEndOfInput", "nosuch.bin", nullptr, {}, 0,
     "Can't find DE file <nosuch.bin>\nEnter DE file name ? "},
    {"MissingThenMissingThenGood", "nosuch.bin", nullptr,
     {"", "also missing", std::string(10000, 'z'), "de200.bin"}, 2,
     "Enter DE file name ? Opened de200.bin\n"},
    {"Garbage", "junk.bin", file("junk.bin", garbage(20000, 4)), {"de200.bin"}, -1, nullptr},
    {"FirstDateNan", "forged.bin", defile_copy("forged.bin", 20000, &nan_date), {"de200.bin"}, 2,
     refused_forged},
    {"FirstDateInfinite", "forged.bin", defile_copy("forged.bin", 20000, &inf_date),
     {"de200.bin"}, 2, refused_forged},
    {"FirstDateMinusInfinite", "forged.bin", defile_copy("forged.bin", 20000, &minus_inf_date),
     {"de200.bin"}, 2, refused_forged},
    {"FirstDateHuge", "forged.bin", defile_copy("forged.bin", 20000, &huge_date), {}, 0,
     refused_forged},
    {"FirstDateMinusHuge", "forged.bin", defile_copy("forged.bin", 20000, &minus_huge_date), {},
     0, refused_forged},
    {"FirstDateZero", "forged.bin", defile_copy("forged.bin", 20000, &zero_date), {}, 0,
     refused_forged},
};

class DamagedDeFile : public ::testing::TestWithParam<DeCase> {};

TEST_P(DamagedDeFile, SunTabulationEndsCleanly)
{
    const DeCase &c = GetParam();
    Lines input = cycle("2000", "1", "1.5", "0.5", "2", "0") + c.after + quit;
    RunResult r = run_session(site_ini(42.17, c.defile), join(input), c.prepare);
    expect_records(r, c.name, kPlanetFields, c.records);
    if (c.message != nullptr) {
        EXPECT_NE(r.out.find(c.message), std::string::npos) << c.name << tail_of(r.out);
    }
}

INSTANTIATE_TEST_SUITE_P(DeFiles, DamagedDeFile, ::testing::ValuesIn(defiles),
                         [](const ::testing::TestParamInfo<DeCase> &p) { return p.param.name; });

TEST(DamagedDeFileEnd, TruncatedFileIsRefusedAtOpening)
{
    Lines input = cycle("2000", "1", "1.5", "0.5", "2", "0") + quit;
    RunResult r = run_session(site_ini(42.17, "short.bin"), join(input),
                              defile_copy("short.bin", 14000));
    expect_records(r, "truncated DE file", kPlanetFields, 0);
    EXPECT_NE(r.out.find(refused_short), std::string::npos) << tail_of(r.out);
    EXPECT_EQ(r.out.find("Error, DE file boundary violation"), std::string::npos) << tail_of(r.out);
}

// --- Extremes ----------------------------------------------------------------

struct ObjectCase {
    const char *name;
    const char *code;
    Lines selection;   // catalogue replies
    int fields;
};

const std::vector<ObjectCase> objects = {
    {"Sun", "0", {}, kPlanetFields},
    {"Moon", "3", {}, kMoonFields},
    {"Mercury", "1", {}, kPlanetFields},
    {"Venus", "2", {}, kPlanetFields},
    {"Mars", "4", {}, kPlanetFields},
    {"Jupiter", "5", {}, kPlanetFields},
    {"Saturn", "6", {}, kPlanetFields},
    {"Uranus", "7", {}, kPlanetFields},
    {"Neptune", "8", {}, kPlanetFields},
    {"Pluto", "9", {}, kPlanetFields},
    {"TestOrbit", "10", {}, kPlanetFields},
    {"Star", "88", {"star.cat", "1"}, kStarFields},
    {"Comet", "99", {"orbit.cat", std::to_string(kHalley)}, kPlanetFields},
};

// Replies after the object code of a tabulation of obj: its catalogue
// selection, and for a star the failing selection that ends its loop.
Lines selection_of(const ObjectCase &obj)
{
    Lines s = obj.selection;
    if (std::string(obj.code) == "88")
        s = s + Lines{"", "0"};
    return s;
}

struct PoleCase {
    double glat;
    ObjectCase obj;
};

std::vector<PoleCase> pole_cases()
{
    std::vector<PoleCase> v;
    for (double lat : {90.0, -90.0})
        for (const ObjectCase &o : objects)
            v.push_back({lat, o});
    return v;
}

class AtAPole : public ::testing::TestWithParam<PoleCase> {};

// Three steps ten days apart from a site at a pole: the object either
// circles above or below the horizon; the rise and set search must end.
TEST_P(AtAPole, TabulationEndsCleanly)
{
    const PoleCase &c = GetParam();
    Lines input = cycle("2000", "3", "20", "10", "3", c.obj.code) + selection_of(c.obj) + quit;
    RunResult r = run_session(site_ini(c.glat), join(input));
    int steps = c.obj.fields == kStarFields ? 1 : 3;
    expect_records(r, std::string(c.obj.name) + " at latitude " + std::to_string(c.glat),
                   c.obj.fields, steps);
}

INSTANTIATE_TEST_SUITE_P(Poles, AtAPole, ::testing::ValuesIn(pole_cases()),
                         [](const ::testing::TestParamInfo<PoleCase> &p) {
                             return std::string(p.param.glat > 0 ? "North" : "South") +
                                    p.param.obj.name;
                         });

class LongRun : public ::testing::TestWithParam<ObjectCase> {};

// 32767 steps a million days apart: the first step is tabulated and the
// second, far past the end of the DE file, ends the program at once.
TEST_P(LongRun, SecondStepTakesTheBoundaryExit)
{
    const ObjectCase &obj = GetParam();
    for (const char *interval : {"1e6", "-1e6"}) {
        Lines input = cycle("2000", "1", "1.5", interval, "32767", obj.code) + selection_of(obj) +
                      quit;
        RunResult r = run_session(site_ini(), join(input));
        std::string what = std::string(obj.name) + " interval " + interval;
        expect_records(r, what, obj.fields, 1);
        EXPECT_TRUE(ends_with(r.out, "Error, DE file boundary violation\n"))
            << what << tail_of(r.out);
        EXPECT_EQ(count(r.out, "\nJD "), 2u) << what;
    }
}

// The largest step count runs to its end: 32767 steps of the test orbit
// (the quickest object, a few seconds; more under the sanitizers), every
// record written whole.
TEST(LongRunWhole, LargestStepCount)
{
    Lines input = cycle("2000", "1", "1.5", "0.01", "32767", "10") + quit;
    RunResult r = run_session(site_ini(), join(input), nullptr, 6 * kTimeout);
    expect_records(r, "32767 steps", kPlanetFields, 32767);
    std::size_t last = r.ephans.rfind('\n', r.ephans.size() - 2);
    ASSERT_NE(last, std::string::npos);
    EXPECT_NEAR(std::atof(r.ephans.c_str() + last + 1), 2451545.0 + 32766 * 0.01, 1e-6);
}

std::vector<ObjectCase> tabulated_objects()
{
    std::vector<ObjectCase> v;
    for (const ObjectCase &o : objects)
        if (o.fields != kStarFields)
            v.push_back(o);
    return v;
}

INSTANTIATE_TEST_SUITE_P(Objects, LongRun, ::testing::ValuesIn(tabulated_objects()),
                         [](const ::testing::TestParamInfo<ObjectCase> &p) {
                             return p.param.name;
                         });

// The hyperbolic comets through perihelion, an eighth of a day apart; the
// light-path distance is bounded by the Earth's and the comet's distances
// from the Sun (r_comet at most q + 0.02 au within half a day).
TEST(HyperbolicComet, ThroughPerihelion)
{
    struct Case {
        const char *name;
        int entry;
        double peri, q, earth_lo, earth_hi;
    };
    const Case cases[] = {{"Bowell", kBowell, kBowellPeri, 3.36393986, 0.99, 1.00},
                          {"McNaught", kMcNaught, kMcNaughtPeri, 0.17073646, 0.98, 0.99}};
    for (const Case &c : cases) {
        // Start half a day before perihelion (TDT = UT: jdflag 0, no Delta T).
        double start = c.peri - 0.5;
        long jd0 = static_cast<long>(start + 0.5);
        double frac = start + 0.5 - jd0;
        // Calendar date of jd0 - 0.5 by the Fliegel & Van Flandern algorithm.
        long l = jd0 + 68569, n = 4 * l / 146097;
        l -= (146097 * n + 3) / 4;
        long i = 4000 * (l + 1) / 1461001;
        l = l - 1461 * i / 4 + 31;
        long j = 80 * l / 2447, day = l - 2447 * j / 80;
        l = j / 11;
        long month = j + 2 - 12 * l, year = 100 * (n - 49) + i + l;
        char dayfrac[32];
        std::snprintf(dayfrac, sizeof dayfrac, "%.9f", day + frac);
        Lines input = cycle(std::to_string(year), std::to_string(month), dayfrac, "0.125", "9",
                            "99") +
                      Lines{"orbit.cat", std::to_string(c.entry)} + quit;
        RunResult r = run_session(site_ini(), join(input));
        expect_records(r, c.name, kPlanetFields, 9);
        std::size_t start_at = 0;
        for (int k = 0; k < 9; k++) {
            std::size_t nl = r.ephans.find('\n', start_at);
            if (nl == std::string::npos)
                break;
            double jd = 0, dist = 0;
            ASSERT_EQ(std::sscanf(r.ephans.c_str() + start_at, "%lf %lf", &jd, &dist), 2);
            EXPECT_NEAR(jd, start + 0.125 * k, 1e-6) << c.name;
            EXPECT_GE(dist, c.earth_lo - (c.q + 0.02)) << c.name << " step " << k;
            EXPECT_LE(dist, c.earth_hi + (c.q + 0.02)) << c.name << " step " << k;
            start_at = nl + 1;
        }
    }
}

struct EdgeDate {
    const char *name;
    const char *year, *month, *day;
    bool outside;   // before the first date or past the end of the file
};

const std::vector<EdgeDate> edge_dates = {
    {"FirstDate", "1959", "12", "10", false},
    {"FirstDatePlusAnHour", "1959", "12", "10.0416666667", false},
    {"JustBeforeTheFile", "1959", "12", "9.99", true},
    {"DayBeforeTheFile", "1959", "12", "9", true},
    {"DayBeforeTheEnd", "2060", "1", "29", false},
    {"LastDate", "2060", "1", "30", false},
    {"JustPastTheEnd", "2060", "1", "30.01", true},
    {"DayPastTheEnd", "2060", "1", "31", true},
};

struct EdgeCase {
    EdgeDate date;
    ObjectCase obj;
};

std::vector<EdgeCase> edge_cases()
{
    std::vector<EdgeCase> v;
    for (const EdgeDate &d : edge_dates)
        for (const ObjectCase &o : objects)
            if (std::string(o.name) == "Sun" || std::string(o.name) == "Moon" ||
                std::string(o.name) == "Mars" || std::string(o.name) == "Star" ||
                std::string(o.name) == "Comet")
                v.push_back({d, o});
    return v;
}

class EndsOfTheFile : public ::testing::TestWithParam<EdgeCase> {};

// Two steps of half a day from a date at or just outside either end of the
// DE file: outside, the boundary exit comes before any record; at the ends,
// every step begun is either written whole or ends with the boundary exit.
TEST_P(EndsOfTheFile, TabulationEndsCleanly)
{
    const EdgeCase &c = GetParam();
    Lines input = cycle(c.date.year, c.date.month, c.date.day, "0.5", "2", c.obj.code) +
                  selection_of(c.obj) + quit;
    RunResult r = run_session(site_ini(), join(input));
    std::string what = std::string(c.date.name) + " " + c.obj.name;
    bool boundary = ends_with(r.out, "Error, DE file boundary violation\n");
    if (c.date.outside) {
        expect_records(r, what, c.obj.fields, 0);
        EXPECT_TRUE(boundary) << what << tail_of(r.out);
    } else {
        int headings = static_cast<int>(count(r.out, "\nJD "));
        expect_records(r, what, c.obj.fields, boundary ? headings - 1 : headings);
    }
}

INSTANTIATE_TEST_SUITE_P(Dates, EndsOfTheFile, ::testing::ValuesIn(edge_cases()),
                         [](const ::testing::TestParamInfo<EdgeCase> &p) {
                             return std::string(p.param.date.name) + p.param.obj.name;
                         });


// --- Interruption and a full disk ------------------------------------------

// Runs orvik in dir on the given replies, keeping its input open (a named
// pipe); once the console shows `prompt` for the n-th time (or after 20 s),
// sends it the signal sig, as an operator's Ctrl-C would, and then ends its
// input. Returns the exit status of the shell's wait: 128 + the signal
// number when the signal ended orvik.
int run_until_prompt_then_signal(const std::string &dir, const std::string &input,
                                 const std::string &prompt, int n, const char *sig)
{
    write_file(dir + "/.input", input);
    std::string script =
        "cd '" + dir + "' || exit 99\n"
        "mkfifo .in || exit 99\n"
        "env --default-signal '" + ORVIK_EXE + "' < .in > .output 2> .stderr &\n"
        "pid=$!\n"
        "exec 3> .in\n"
        "cat .input >&3\n"
        "i=0\n"
        "while [ \"$(grep -o '" + prompt + "' .output | wc -l)\" -lt " + std::to_string(n) +
        " ] && [ $i -lt 400 ]; do sleep 0.05; i=$((i+1)); done\n"
        "kill -" + sig + " $pid\n"
        "exec 3>&-\n"
        "wait $pid\n";
    write_file(dir + "/.script", script);
    int rc = std::system(("sh '" + dir + "/.script'").c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// The records of the steps done before an interrupt are in eph.ans.
TEST(Interrupt, RecordsOfFinishedStepsSurvive)
{
    for (const char *sig : {"INT", "TERM", "KILL"}) {
        std::string dir = make_tempdir();
        ASSERT_EQ(symlink(data_path("de200.bin").c_str(), (dir + "/de200.bin").c_str()), 0);
        write_file(dir + "/orvik.ini", site_ini());
        Lines input = cycle("2000", "1", "1.5", "0.5", "3", "0");
        int status = run_until_prompt_then_signal(dir, join(input), "Calendar date", 2, sig);
        EXPECT_GT(status, 128) << sig;   // orvik was still waiting at the prompt
        RunResult r;
        r.status = 0;
        r.out = read_file(dir + "/.output");
        r.ephans = read_file(dir + "/eph.ans");
        expect_records(r, std::string("interrupted by SIG") + sig, kPlanetFields, 3);
        remove_tree(dir);
    }
}

// eph.ans on a full device: the run goes on and says once that records are
// lost. (eph.ans is not read back: it is the endless device.)
TEST(FullDisk, WriteFailureIsReportedOnce)
{
    std::string dir = make_tempdir();
    ASSERT_EQ(symlink(data_path("de200.bin").c_str(), (dir + "/de200.bin").c_str()), 0);
    ASSERT_EQ(symlink("/dev/full", (dir + "/eph.ans").c_str()), 0);
    write_file(dir + "/orvik.ini", site_ini());
    write_file(dir + "/.input", join(cycle("2000", "1", "1.5", "0.5", "3", "0") + quit));
    std::string cmd = "cd '" + dir + "' && timeout -s KILL " + std::to_string(kTimeout) + " '" +
                      ORVIK_EXE + "' < .input > .output 2> .stderr";
    int rc = std::system(cmd.c_str());
    RunResult r;
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    r.out = read_file(dir + "/.output");
    std::string err = read_file(dir + "/.stderr");
    if (!err.empty())
        r.out += "\n[stderr]\n" + err;
    remove_tree(dir);
    expect_clean(r, "eph.ans on /dev/full");
    EXPECT_EQ(count(r.out, "\nJD "), 3u);
    EXPECT_EQ(count(r.out, "Cannot write eph.ans"), 1u) << tail_of(r.out);
}

}  // namespace
