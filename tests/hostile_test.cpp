// Whole-program runs of orvik with hostile input: absurd and binary console
// replies, end of input after every prompt, damaged initialisation,
// catalogue and ephemeris files, and the extremes of site, step count, orbit
// and date. Every run must end well within its timeout, with status 1 when
// it ends on a failure (a date outside the ephemeris, a refused orvik.ini)
// and 0 otherwise, with no sanitizer report, with no NaN or infinity
// printed, and with an eph.ans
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
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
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

// The names in dir but for the harness's own dot files, sorted.
std::vector<std::string> names_in(const std::string &dir)
{
    std::vector<std::string> names;
    DIR *d = opendir(dir.c_str());
    if (d == nullptr)
        return names;
    for (struct dirent *e = readdir(d); e != nullptr; e = readdir(d))
        if (e->d_name[0] != '.')
            names.push_back(e->d_name);
    closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

// The files of a run's directory: those run_session lays out, eph.ans and
// the given others, sorted.
std::vector<std::string> session_files(std::vector<std::string> others = {})
{
    std::vector<std::string> names = {"de200.bin", "eph.ans", "orbit.cat", "orvik.ini", "star.cat"};
    names.insert(names.end(), others.begin(), others.end());
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

// A fresh run directory holding de200.bin (a link to the bundled file),
// copies of star.cat and orbit.cat and the given orvik.ini (none when empty).
std::string session_dir(const std::string &ini)
{
    std::string dir = make_tempdir();
    EXPECT_EQ(symlink(data_path("de200.bin").c_str(), (dir + "/de200.bin").c_str()), 0);
    write_file(dir + "/star.cat", read_file(data_path("star.cat")));
    write_file(dir + "/orbit.cat", read_file(data_path("orbit.cat")));
    if (!ini.empty())
        write_file(dir + "/orvik.ini", ini);
    return dir;
}

// Runs orvik in a fresh session directory (session_dir); prepare may add or
// replace files first, and left, when given, receives the names in the
// directory after the run. The run is killed after timeout_s seconds.
RunResult run_session(const std::string &ini, const std::string &input,
                      const std::function<void(const std::string &)> &prepare = nullptr,
                      int timeout_s = kTimeout, std::vector<std::string> *left = nullptr)
{
    std::string dir = session_dir(ini);
    if (prepare)
        prepare(dir);
    RunResult r = run_orvik(dir, input, timeout_s);
    if (left != nullptr)
        *left = names_in(dir);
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

// The console text of a run, without what it wrote to standard error.
std::string console_of(const RunResult &r)
{
    return r.out.substr(0, r.out.find("\n[stderr]\n"));
}

// What a run wrote to standard error.
std::string stderr_of(const RunResult &r)
{
    std::size_t at = r.out.find("\n[stderr]\n");
    return at == std::string::npos ? "" : r.out.substr(at + 10);
}

// True when the console text ends with a message on which the run must end
// with status 1: a date outside the ephemeris, or an orvik.ini refused.
bool ends_on_failure(const std::string &console)
{
    if (ends_with(console, "Error, DE file boundary violation\n") ||
        ends_with(console, "\nIllegal jdflag\n"))
        return true;
    std::size_t last = console.rfind('\n', console.size() >= 2 ? console.size() - 2 : 0);
    std::string line = console.substr(last == std::string::npos ? 0 : last + 1);
    return line.compare(0, 15, "orvik.ini line ") == 0 &&
           line.find(" is outside ") != std::string::npos;
}

// Expects a run that ended by itself, with status 1 when it ended on a
// failure and 0 otherwise, with no sanitizer report and no NaN or infinity
// on the console.
void expect_clean(const RunResult &r, const std::string &what)
{
    EXPECT_EQ(r.status, ends_on_failure(console_of(r)) ? 1 : 0) << what << "\n" << tail_of(r.out);
    std::size_t err = r.out.find("\n[stderr]\n");
    if (err != std::string::npos) {
        std::string report = r.out.substr(err);
        EXPECT_EQ(report.find("runtime error"), std::string::npos) << what << report;
        EXPECT_EQ(report.find("AddressSanitizer"), std::string::npos) << what << report;
        EXPECT_EQ(report.find("Sanitizer"), std::string::npos) << what << report;
    }
    // A refused orvik.ini line quotes the value as the file wrote it, which
    // may be "inf": that is the file's text, not a figure the run made.
    std::string made = r.out.substr(0, err);
    std::size_t quoted = made.rfind("\norvik.ini line ");
    if (quoted != std::string::npos && made.find(" is outside ", quoted) != std::string::npos &&
        made.find('\n', quoted + 1) == made.size() - 1)
        made.erase(quoted + 1);
    std::size_t at = nonfinite_at(made);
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

// --- eph.ans: a full disk, a second run, what is not a file -----------------

// Reads what fd gives until its end into text; false when it was closed by
// the other side (end of file), true while more may come.
bool drain(int fd, std::string *text)
{
    char buf[4096];
    ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0)
        text->append(buf, static_cast<std::size_t>(n));
    return n > 0 || (n < 0 && errno == EINTR);
}

// Runs orvik in dir on the given console input with the file-size limit
// limit (bytes) and SIGXFSZ ignored, so that a write to eph.ans past the
// limit falls short or fails as on a full disk, without a mount or root.
// The console text and standard error come through pipes, which the limit
// does not touch. The run is killed after kTimeout seconds.
RunResult run_limited(const std::string &dir, const std::string &input, rlim_t limit)
{
    write_file(dir + "/.input", input);
    int out[2], err[2];
    EXPECT_EQ(pipe(out), 0);
    EXPECT_EQ(pipe(err), 0);
    pid_t pid = fork();
    if (pid == 0) {
        int in = open((dir + "/.input").c_str(), O_RDONLY);
        if (in < 0 || chdir(dir.c_str()) != 0)
            _exit(99);
        dup2(in, 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        close(in);
        close(out[0]);
        close(out[1]);
        close(err[0]);
        close(err[1]);
        struct rlimit rl = {limit, limit};
        setrlimit(RLIMIT_FSIZE, &rl);
        std::signal(SIGXFSZ, SIG_IGN);
        execl(ORVIK_EXE, ORVIK_EXE, static_cast<char *>(nullptr));
        _exit(127);
    }
    close(out[1]);
    close(err[1]);
    RunResult r;
    std::string errtext;
    bool out_open = true, err_open = true;
    for (int waited = 0; (out_open || err_open) && waited < kTimeout * 10;) {
        struct pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
        int ready = poll(fds, 2, 100);
        if (ready == 0)
            waited++;
        if (out_open && fds[0].revents != 0)
            out_open = drain(out[0], &r.out);
        if (err_open && fds[1].revents != 0)
            err_open = drain(err[0], &errtext);
    }
    if (out_open || err_open)
        kill(pid, SIGKILL);
    close(out[0]);
    close(err[0]);
    int rc = 0;
    waitpid(pid, &rc, 0);
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    r.ephans = read_file(dir + "/eph.ans");
    if (!errtext.empty())
        r.out += "\n[stderr]\n" + errtext;
    return r;
}

// A file-size limit makes a record's write fall short (or fail at once when
// the limit lies on a record's end): eph.ans is cut back to its last whole
// record, said once with the number of records, and no more are written;
// the tabulation goes on to its end on the console.
TEST(FullDisk, FileKeepsItsWholeRecordsAndSaysSoOnce)
{
    const int steps = 40;
    Lines input = cycle("2000", "1", "1.5", "0.01", std::to_string(steps), "0") + quit;
    RunResult whole = run_session(site_ini(), join(input));
    ASSERT_EQ(static_cast<int>(record_fields(whole.ephans, "no limit").size()), steps);
    const std::size_t record = whole.ephans.find('\n') + 1;   // bytes of the first record

    for (rlim_t limit : {rlim_t{0}, rlim_t{1000}, rlim_t{5 * record}, rlim_t{5 * record + 1}}) {
        const std::string what = "file-size limit " + std::to_string(limit);
        std::string dir = session_dir(site_ini());
        RunResult r = run_limited(dir, join(input), limit);
        std::vector<std::string> left = names_in(dir);
        remove_tree(dir);
        expect_clean(r, what);
        std::vector<int> f = record_fields(r.ephans, what);
        for (int k : f)
            EXPECT_EQ(k, kPlanetFields) << what;
        // As many of the unlimited run's records as fit below the limit, and
        // those the same bytes.
        EXPECT_LE(r.ephans.size(), limit) << what;
        EXPECT_GT(r.ephans.size() + record, limit) << what;
        EXPECT_EQ(whole.ephans.compare(0, r.ephans.size(), r.ephans), 0) << what;
        const std::string note = "Cannot write eph.ans; it holds " + std::to_string(f.size()) +
                                 " whole records; no more will be written.\n";
        EXPECT_EQ(count(r.out, note), 1u) << what << tail_of(r.out);
        EXPECT_EQ(count(r.out, "Cannot write eph.ans"), 1u) << what;
        EXPECT_EQ(count(r.out, "\nJD "), static_cast<std::size_t>(steps)) << what;
        EXPECT_EQ(left, session_files()) << what;
    }
}

// A second run in the same directory while the first is waiting at a
// prompt: the second says that eph.ans is in use and tabulates without it;
// the first run's file holds its own records only, those written before
// the second run and after it, all whole.
TEST(TwoRuns, SecondRunLeavesTheFirstRunsFile)
{
    std::string dir = session_dir(site_ini());
    write_file(dir + "/.first1", join(cycle("2000", "1", "1.5", "0.5", "3", "0")));
    write_file(dir + "/.first2", join(cycle("2000", "1", "3", "0.5", "2", "4") + quit));
    write_file(dir + "/.second", join(cycle("2001", "1", "1", "1", "4", "3") + quit));
    std::string script =
        "cd '" + dir + "' || exit 99\n"
        "mkfifo .in || exit 99\n"
        "'" + ORVIK_EXE + "' < .in > .out1 2> .err1 &\n"
        "pid=$!\n"
        "exec 3> .in\n"
        "cat .first1 >&3\n"
        "i=0\n"
        "while [ \"$(grep -o 'Calendar date' .out1 | wc -l)\" -lt 2 ] && [ $i -lt 400 ]; do\n"
        "  sleep 0.05; i=$((i+1)); done\n"
        "timeout -s KILL " + std::to_string(kTimeout) + " '" + ORVIK_EXE +
        "' < .second > .out2 2> .err2\n"
        "echo $? > .status2\n"
        "cat .first2 >&3\n"
        "exec 3>&-\n"
        "wait $pid\n"
        "echo $? > .status1\n";
    write_file(dir + "/.script", script);
    ASSERT_EQ(std::system(("timeout -s KILL 60 sh '" + dir + "/.script'").c_str()), 0);

    RunResult first{read_file(dir + "/.out1"), read_file(dir + "/eph.ans"),
                    std::atoi(read_file(dir + "/.status1").c_str())};
    RunResult second{read_file(dir + "/.out2"), "",
                     std::atoi(read_file(dir + "/.status2").c_str())};
    std::vector<std::string> left = names_in(dir);
    remove_tree(dir);

    expect_clean(second, "second run");
    EXPECT_EQ(count(second.out,
                    "eph.ans is in use by another run; no tabulation file will be written.\n"),
              1u)
        << second.out;
    EXPECT_EQ(count(second.out, "\nJD "), 4u) << tail_of(second.out);

    expect_clean(first, "first run");
    EXPECT_EQ(first.out.find("eph.ans is in use"), std::string::npos);
    EXPECT_EQ(record_fields(first.ephans, "first run"), std::vector<int>(5, kPlanetFields));
    const double jds[] = {2451545.0, 2451545.5, 2451546.0, 2451546.5, 2451547.0};
    std::size_t at = 0;
    for (double jd : jds) {
        EXPECT_NEAR(std::atof(first.ephans.c_str() + at), jd, 1e-6) << first.ephans;
        at = first.ephans.find('\n', at) + 1;
    }
    EXPECT_EQ(left, session_files());
}

struct NotAFileCase {
    const char *name;
    std::function<void(const std::string &)> prepare;
    std::vector<std::string> others;   // files in the directory besides the session's
    std::function<void(const std::string &)> check;   // of the directory after the run
};

const std::vector<NotAFileCase> not_files = {
    {"LinkToAFile",
     [](const std::string &dir) {
         write_file(dir + "/victim.txt", "precious\n");
         EXPECT_EQ(symlink("victim.txt", (dir + "/eph.ans").c_str()), 0);
     },
     {"victim.txt"},
     [](const std::string &dir) { EXPECT_EQ(read_file(dir + "/victim.txt"), "precious\n"); }},
    {"DanglingLink",
     [](const std::string &dir) {
         EXPECT_EQ(symlink("target.txt", (dir + "/eph.ans").c_str()), 0);
     },
     {}, nullptr},
    {"LinkToADevice",
     [](const std::string &dir) {
         EXPECT_EQ(symlink("/dev/full", (dir + "/eph.ans").c_str()), 0);
     },
     {}, nullptr},
    {"Fifo",
     [](const std::string &dir) { EXPECT_EQ(mkfifo((dir + "/eph.ans").c_str(), 0644), 0); },
     {},
     [](const std::string &dir) {
         struct stat st;
         ASSERT_EQ(lstat((dir + "/eph.ans").c_str(), &st), 0);
         EXPECT_TRUE(S_ISFIFO(st.st_mode));
     }},
    {"Directory",
     [](const std::string &dir) { EXPECT_EQ(mkdir((dir + "/eph.ans").c_str(), 0755), 0); },
     {}, nullptr},
};

class NotAFile : public ::testing::TestWithParam<NotAFileCase> {};

// Something at eph.ans that is not a regular file is neither followed nor
// written nor waited for: one line says so and the run tabulates without it.
TEST_P(NotAFile, IsLeftAsItIs)
{
    const NotAFileCase &c = GetParam();
    std::vector<std::string> left;
    std::string dir = session_dir(site_ini());
    c.prepare(dir);
    RunResult r = run_orvik(dir, join(cycle("2000", "1", "1.5", "0.5", "3", "0") + quit),
                            kTimeout);
    if (c.check)
        c.check(dir);
    left = names_in(dir);
    remove_tree(dir);
    expect_clean(r, c.name);
    EXPECT_EQ(count(r.out, "eph.ans is not a regular file; no tabulation file will be written.\n"),
              1u)
        << c.name << tail_of(r.out);
    EXPECT_EQ(count(r.out, "\nJD "), 3u) << c.name;
    EXPECT_EQ(r.ephans, "") << c.name;
    EXPECT_EQ(left, session_files(c.others)) << c.name;
}

INSTANTIATE_TEST_SUITE_P(EphAns, NotAFile, ::testing::ValuesIn(not_files),
                         [](const ::testing::TestParamInfo<NotAFileCase> &p) {
                             return p.param.name;
                         });

// --- A console that cannot be written ---------------------------------------

struct ConsoleCase {
    const char *name;
    std::string command;   // runs orvik on .input in the run directory; .stderr, .status
    const char *reason;    // the system's text for the failure
};

const std::vector<ConsoleCase> consoles = {
    {"Closed", "'" + std::string(ORVIK_EXE) + "' < .input >&- 2> .stderr; echo $? > .status",
     "Bad file descriptor"},
    {"Full", "'" + std::string(ORVIK_EXE) + "' < .input > /dev/full 2> .stderr; echo $? > .status",
     "No space left on device"},
    {"ReaderGone",
     "{ env --ignore-signal=PIPE '" + std::string(ORVIK_EXE) +
         "' < .input 2> .stderr; echo $? > .status; } | head -c 5000 > /dev/null",
     "Broken pipe"},
};

class UnwritableConsole : public ::testing::TestWithParam<ConsoleCase> {};

// A console that cannot be written ends the run at the first failed write
// with one line on standard error and status 1; eph.ans holds whole records
// only, none of them console text, and no other file is written.
TEST_P(UnwritableConsole, EndsWithStatusOne)
{
    const ConsoleCase &c = GetParam();
    const int steps = 200;
    std::string dir = session_dir(site_ini());
    write_file(dir + "/.input",
               join(cycle("2000", "1", "1.5", "0.5", std::to_string(steps), "0") + quit));
    int rc = std::system(("cd '" + dir + "' && timeout -s KILL " + std::to_string(kTimeout) +
                          " sh -c '" + [&] {
                              std::string q;
                              for (char ch : c.command)
                                  q += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
                              return q;
                          }() + "'")
                             .c_str());
    EXPECT_TRUE(WIFEXITED(rc)) << c.name;
    RunResult r{"", read_file(dir + "/eph.ans"), std::atoi(read_file(dir + "/.status").c_str())};
    std::string err = read_file(dir + "/.stderr");
    std::vector<std::string> left = names_in(dir);
    remove_tree(dir);
    EXPECT_EQ(r.status, 1) << c.name << err;
    EXPECT_EQ(err, std::string("orvik: cannot write standard output: ") + c.reason + "\n")
        << c.name;
    std::vector<int> f = record_fields(r.ephans, c.name);
    EXPECT_LT(f.size(), static_cast<std::size_t>(steps)) << c.name;
    for (int k : f)
        EXPECT_EQ(k, kPlanetFields) << c.name;
    EXPECT_EQ(left, session_files()) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Consoles, UnwritableConsole, ::testing::ValuesIn(consoles),
                         [](const ::testing::TestParamInfo<ConsoleCase> &p) {
                             return p.param.name;
                         });

// Menu code -1 and the end of input end a run with status 0, the console
// written whole.
TEST(ExitStatus, QuitAndEndOfInputAreSuccess)
{
    for (const Lines &input : {cycle("2000", "1", "1.5", "0.5", "2", "0") + quit,
                               cycle("2000", "1", "1.5", "0.5", "2", "0")}) {
        std::vector<std::string> left;
        RunResult r = run_session(site_ini(), join(input), nullptr, kTimeout, &left);
        expect_records(r, "quit or end of input", kPlanetFields, 2);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(stderr_of(r), "");
        EXPECT_EQ(left, session_files());
    }
}

// --- orvik.ini: overlong lines, a byte-order mark, values no site can have ---

// The lines of an orvik.ini for a mid-latitude site naming the bundled DE file.
std::vector<std::string> site_lines()
{
    return {"-71.13", "42.17", "0", "20", "1013", "0", "0", "de200.bin"};
}

// That file with line number line (1 to 8) replaced by text.
std::string ini_with(int line, const std::string &text)
{
    std::vector<std::string> l = site_lines();
    l[static_cast<std::size_t>(line - 1)] = text;
    return join(l);
}

// The start-up lines of a run: its console text up to the first prompt.
std::string startup_of(const RunResult &r)
{
    return r.out.substr(0, r.out.find("Enter starting date of tabulation\n"));
}

struct RefusedIni {
    const char *name;
    std::string ini;
    const char *message;   // the last console line
};

const std::vector<RefusedIni> refused_inis = {
    {"LongitudeAbove", ini_with(1, "360.5"), "orvik.ini line 1: longitude 360.5 is outside -360 ... 360"},
    {"LongitudeBelow", ini_with(1, "-361 west"), "orvik.ini line 1: longitude -361 is outside -360 ... 360"},
    {"Latitude135", ini_with(2, "135"), "orvik.ini line 2: latitude 135 is outside -90 ... 90"},
    {"Latitude180", ini_with(2, "180"), "orvik.ini line 2: latitude 180 is outside -90 ... 90"},
    {"LatitudeJustBelow", ini_with(2, "-90.0001"),
     "orvik.ini line 2: latitude -90.0001 is outside -90 ... 90"},
    {"HeightAtTheCentre", ini_with(3, "-6378137"),
     "orvik.ini line 3: height -6378137 is outside -12000 ... 100000000"},
    {"HeightAbove", ini_with(3, "1e9"),
     "orvik.ini line 3: height 1000000000 is outside -12000 ... 100000000"},
    {"AbsoluteZero", ini_with(4, "-273.15"),
     "orvik.ini line 4: temperature -273.15 is outside -100 ... 60"},
    {"TemperatureAbove", ini_with(4, "60.5"),
     "orvik.ini line 4: temperature 60.5 is outside -100 ... 60"},
    {"NegativePressure", ini_with(5, "-1013"),
     "orvik.ini line 5: pressure -1013 is outside 0 ... 2000"},
    {"PressureAbove", ini_with(5, "2000.5"),
     "orvik.ini line 5: pressure 2000.5 is outside 0 ... 2000"},
    {"FlagThree", ini_with(6, "3"), "Illegal jdflag"},
    {"FlagTooLargeForItsField", ini_with(6, "99999"), "Illegal jdflag"},
    {"DeltaTAbove", ini_with(7, "1e7"),
     "orvik.ini line 7: Delta T 10000000 is outside -1000000 ... 1000000"},
    {"DeltaTBelow", ini_with(7, "-1000000.5"),
     "orvik.ini line 7: Delta T -1000000.5 is outside -1000000 ... 1000000"},
    // A number too large for a double, or infinite, lies outside every range;
    // it is shown as written.
    {"DeltaTOverflows", ini_with(7, "1e400"),
     "orvik.ini line 7: Delta T 1e400 is outside -1000000 ... 1000000"},
    {"DeltaTInfinite", ini_with(7, "inf seconds"),
     "orvik.ini line 7: Delta T inf is outside -1000000 ... 1000000"},
    {"LongitudeInfinite", ini_with(1, "-Infinity"),
     "orvik.ini line 1: longitude -Infinity is outside -360 ... 360"},
    {"LatitudeOverflowsBelow", ini_with(2, "  -1e999"),
     "orvik.ini line 2: latitude -1e999 is outside -90 ... 90"},
    {"HeightInfinite", ini_with(3, "inf"),
     "orvik.ini line 3: height inf is outside -12000 ... 100000000"},
    {"TemperatureOverflows", ini_with(4, "1e400 C"),
     "orvik.ini line 4: temperature 1e400 is outside -100 ... 60"},
    {"PressureInfinite", ini_with(5, "+INF"),
     "orvik.ini line 5: pressure +INF is outside 0 ... 2000"},
    {"FlagTooLargeForALong", ini_with(6, "99999999999999999999"), "Illegal jdflag"},
    {"FlagTooSmallForALong", ini_with(6, "-99999999999999999999"), "Illegal jdflag"},
    // Of a line of 10000 digits the first 79 are read.
    {"TenThousandDigits", std::string(10000, '1') + "\n" + ini_with(1, ""),
     "orvik.ini line 1: longitude 1.11111111111111e+78 is outside -360 ... 360"},
};

class RefusedSite : public ::testing::TestWithParam<RefusedIni> {};

// A value outside its line's range ends start-up with one line naming the
// line, the value and the range, status 1, no prompt and no eph.ans.
TEST_P(RefusedSite, EndsBeforeTheTabulationFile)
{
    const RefusedIni &c = GetParam();
    std::vector<std::string> left;
    RunResult r = run_session(c.ini, join(quit), nullptr, kTimeout, &left);
    expect_clean(r, c.name);
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_TRUE(ends_with(console_of(r), std::string("\n") + c.message + "\n"))
        << c.name << "\n" << r.out;
    EXPECT_EQ(r.out.find(" ? "), std::string::npos) << c.name;
    std::vector<std::string> expected = session_files();
    expected.erase(std::find(expected.begin(), expected.end(), "eph.ans"));
    EXPECT_EQ(left, expected) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Inis, RefusedSite, ::testing::ValuesIn(refused_inis),
                         [](const ::testing::TestParamInfo<RefusedIni> &p) {
                             return p.param.name;
                         });

// The ends of every range are values a site can have: the run starts and
// tabulates.
TEST(SiteRanges, BoundsAreTaken)
{
    const struct { int line; const char *value; } bounds[] = {
        {1, "-360"}, {1, "360"},   {2, "-90"},  {2, "90"},   {3, "-12000"},   {3, "1e8"},
        {4, "-100"}, {4, "60"},    {5, "0"},    {5, "2000"}, {7, "-1000000"}, {7, "1e6"},
    };
    for (const auto &b : bounds) {
        const std::string what = "line " + std::to_string(b.line) + " = " + b.value;
        RunResult r = run_session(ini_with(b.line, b.value),
                                  join(cycle("2000", "1", "1.5", "0.5", "2", "0") + quit));
        expect_records(r, what, kPlanetFields, 2);
        EXPECT_EQ(r.out.find("orvik.ini line"), std::string::npos) << what << startup_of(r);
    }
}

struct KeptIni {
    const char *name;
    std::string ini;
    std::string same_as;    // an orvik.ini whose start-up lines these must equal...
    std::string note;       // ... once this line is taken out of them
};

const std::string greenwich =
    join({"-0.0015", "51.4778", "46.0", "10.0", "1013.0", "2", "0.0", "de200.bin"});

const std::vector<KeptIni> kept_inis = {
    // A 93-character first line: its rest is discarded, the later lines are
    // read as their own.
    {"OverlongLine",
     "-0.0015 east longitude, degrees, of the Royal Observatory at Greenwich, in the park\n" +
         greenwich.substr(greenwich.find('\n') + 1),
     greenwich, ""},
    {"ByteOrderMark", "\xef\xbb\xbf" + greenwich, greenwich, ""},
    {"NoNumberOnLine1", ini_with(1, "abc"), ini_with(1, "-71.13"),
     "orvik.ini line 1: no number; the default -71.13 is kept\n"},
    {"ByteOrderMarkOnLine2", ini_with(2, "\xef\xbb\xbf" "42.17"), ini_with(2, "42.17"),
     "orvik.ini line 2: no number; the default 42.17 is kept\n"},
    {"EmptyLine4", ini_with(4, ""), ini_with(4, "20"),
     "orvik.ini line 4: no number; the default 20 is kept\n"},
    {"NoNumberOnLine6", ini_with(6, "UT"), ini_with(6, "0"),
     "orvik.ini line 6: no number; the default 0 is kept\n"},
    {"NoNumberOnLine7", ini_with(7, "table"), ini_with(7, "0"),
     "orvik.ini line 7: no number; the default 0 is kept\n"},
    // NaN is no quantity: the default stands, as for a line without a number.
    {"NanOnLine1", ini_with(1, "nan"), ini_with(1, "-71.13"),
     "orvik.ini line 1: no number; the default -71.13 is kept\n"},
    {"NanOnLine7", ini_with(7, "-NaN"), ini_with(7, "0"),
     "orvik.ini line 7: no number; the default 0 is kept\n"},
};

class KeptSite : public ::testing::TestWithParam<KeptIni> {};

// A line that is too long, starts with a byte-order mark or holds no number
// changes no other line: the start-up lines are those of the plain file,
// with one line for a value that keeps its default.
TEST_P(KeptSite, OtherLinesAreReadAsTheirOwn)
{
    const KeptIni &c = GetParam();
    const Lines input = cycle("2000", "1", "1.5", "0.5", "1", "0") + quit;
    RunResult r = run_session(c.ini, join(input));
    RunResult plain = run_session(c.same_as, join(input));
    expect_records(r, c.name, kPlanetFields, 1);
    std::string startup = startup_of(r);
    if (!c.note.empty()) {
        std::size_t at = startup.find(c.note);
        ASSERT_NE(at, std::string::npos) << c.name << "\n" << startup;
        startup.erase(at, c.note.size());
    }
    EXPECT_EQ(startup, startup_of(plain)) << c.name;
    EXPECT_EQ(r.out.substr(r.out.find("Enter starting date")),
              plain.out.substr(plain.out.find("Enter starting date")))
        << c.name;
    EXPECT_EQ(r.ephans, plain.ephans) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Inis, KeptSite, ::testing::ValuesIn(kept_inis),
                         [](const ::testing::TestParamInfo<KeptIni> &p) {
                             return p.param.name;
                         });

// A FIFO or a directory named orvik.ini is no site file: one line says so,
// the built-in defaults are used (no site report), and nothing waits.
TEST(NotAFile, OrvikIniIsTakenAsMissing)
{
    for (bool fifo : {true, false}) {
        std::vector<std::string> left;
        RunResult r = run_session(
            "", join(cycle("2000", "1", "1.5", "0.5", "1", "0") + Lines{"de200.bin"} + quit),
            [&](const std::string &dir) {
                std::string path = dir + "/orvik.ini";
                EXPECT_EQ(fifo ? mkfifo(path.c_str(), 0644) : mkdir(path.c_str(), 0755), 0);
            },
            kTimeout, &left);
        const char *what = fifo ? "FIFO" : "directory";
        expect_records(r, what, kPlanetFields, 1);
        EXPECT_EQ(startup_of(r), "orvik: apparent places from the JPL DE200 ephemeris\n"
                                 "orvik.ini is not a regular file; the built-in defaults are used.\n")
            << what;
        EXPECT_EQ(left, session_files()) << what;
    }
}

// A FIFO or a device given as a catalogue is refused as a file that cannot
// be opened, at once.
TEST(NotAFile, CatalogueIsRefused)
{
    for (const char *object : {"88", "99"}) {
        RunResult r = run_session(
            site_ini(), join(cycle("2000", "1", "1.5", "0.5", "1", object) + Lines{"pipe.cat"} +
                             cycle("2000", "1", "1.5", "0.5", "1", object) +
                             Lines{"/dev/zero"} + quit),
            [](const std::string &dir) {
                EXPECT_EQ(mkfifo((dir + "/pipe.cat").c_str(), 0644), 0);
            });
        expect_records(r, object, kAnyFields, 0);
        EXPECT_EQ(count(r.out, "? Can't find file pipe.cat\nOperator error.\n"), 1u) << r.out;
        EXPECT_EQ(count(r.out, "? Can't find file /dev/zero\nOperator error.\n"), 1u) << r.out;
    }
}

// --- Console replies that are ignored or only partly read -------------------

struct ReplyNote {
    const char *name;
    std::size_t prompt;        // which reply of the session
    std::string reply;
    std::string same_as;       // the reply that gives the same console text
    std::string note;          // standard error
};

// Replies of a session: year, month, day, hours, minutes, seconds,
// interval, steps, object, then the next cycle's year and a quit.
const Lines note_session = cycle("2026", "3", "20.5", "0.25", "2", "0") +
                           Lines{"", "", "", "", "", "", "", "", "-1"};

const std::vector<ReplyNote> reply_notes = {
    {"Letters", 0, "abc", "", "orvik: \"abc\" is not a number; the value stays 1986\n"},
    {"LettersAtTheNextYear", 9, "abc", "", "orvik: \"abc\" is not a number; the value stays 2026\n"},
    {"DecimalComma", 2, "20,5", "20", "orvik: only 20 was read from \"20,5\"\n"},
    {"TrailingWord", 7, "3 steps", "3", "orvik: only 3 was read from \"3 steps\"\n"},
    {"TrailingBlanks", 7, "3   \t", "3", ""},
    {"LeadingBlanks", 7, "   3", "3", ""},
    {"OnlyBlanks", 7, "    ", "", ""},
    {"TooLargeForAMonth", 1, "99999", "", "orvik: \"99999\" does not fit; the value stays 1\n"},
    {"TooLargeForADouble", 6, "1e999", "",
     "orvik: \"1e999\" does not fit; the value stays 1.000000\n"},
    {"NotANumber", 6, "nan", "", "orvik: \"nan\" is not a number; the value stays 1.000000\n"},
    {"ControlCharacters", 0, "\x1b[2J", "",
     "orvik: \"\\x1b[2J\" is not a number; the value stays 1986\n"},
    {"Cut", 8, "0" + std::string(38, ' ') + "junk", "0",
     "orvik: the reply was cut to 39 characters\n"},
    {"CutBlanks", 8, "0" + std::string(60, ' '), "0", ""},
    {"CutAndPart", 7, "3" + std::string(37, ' ') + "xyz", "3",
     "orvik: the reply was cut to 39 characters\norvik: only 3 was read from \"3" +
         std::string(37, ' ') + "x\"\n"},
};

class RepliedNote : public ::testing::TestWithParam<ReplyNote> {};

// Standard output is that of the reply the program took in its place;
// standard error says what was not taken.
TEST_P(RepliedNote, SaidOnStandardErrorOnly)
{
    const ReplyNote &c = GetParam();
    Lines typed = note_session, taken = note_session;
    typed[c.prompt] = c.reply;
    taken[c.prompt] = c.same_as;
    RunResult r = run_session(site_ini(), join(typed));
    RunResult plain = run_session(site_ini(), join(taken));
    expect_records(r, c.name, kPlanetFields);
    EXPECT_EQ(console_of(r), console_of(plain)) << c.name;
    EXPECT_EQ(r.ephans, plain.ephans) << c.name;
    EXPECT_EQ(stderr_of(r), c.note) << c.name;
    EXPECT_EQ(stderr_of(plain), "") << c.name;
}

INSTANTIATE_TEST_SUITE_P(Replies, RepliedNote, ::testing::ValuesIn(reply_notes),
                         [](const ::testing::TestParamInfo<ReplyNote> &p) {
                             return p.param.name;
                         });

}  // namespace
