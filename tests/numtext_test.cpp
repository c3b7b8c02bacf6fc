// Figures written without the printf family against printf's own text:
// fixed and general notation, zero fill, integers, the sexagesimal angles
// of the dialogue, the command line's ISO times (against ERFA's calendar)
// and its JSON rows (against the JSON library's serialisation).
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include <erfa.h>
#include <nlohmann/json.hpp>
#include "constants.h"
#include "display/numtext.h"
#include "time/timescales.h"
#include "dialogue/dialogue.h"
#include "cli/cli.h"
#include "testutil.h"

using namespace orvik;
using orviktest::capture_stdout;

namespace {

// Values where printf's rounding is easiest to get wrong: ties of the
// exact binary value (which round to even), decimal ties that are not
// ties in binary, values a hair either side of a rounding boundary,
// negative values that round to zero, the extremes of the format.
const double AWKWARD[] = {
    0.0, -0.0, 0.5, 1.5, 2.5, -0.5, -2.5, 0.125, 0.375, -0.125, 2.675, 1.005, 0.045,
    59.995, 59.9999995, 59.99999949999999, 59.99999950000001, 9.995, 99.995, 0.00005,
    -0.00004, -0.00005, -0.0000499999, -1.0e-300, 359.99995, 359.9999499999999,
    359.95, 2461041.5, 2461041.541666667, 2461041.5000000049, 2461041.49999999995,
    0.002413301914, 0.0024133019145, 69.345, 1.0e-5, 9.9999999995e-6, 123456789.0,
    // Where the rounding to ten figures carries into the next power of ten,
    // and the exponent of "%g" crosses into or out of fixed notation.
    0.00999999999995, 9.9999999995, 99999.999995, 0.0000999999999995, 0.0001,
    0.00009999999999949, 9999999999.5, 9999999999.4, 999999999.95,
    9007199254740993.0, 4503599627370496.5, 1.0e22, 1.0e23, -1.0e22, 1.0e300,
    DBL_MAX, -DBL_MAX, DBL_MIN, DBL_TRUE_MIN, -DBL_TRUE_MIN, 1.0 / 3.0, -2.0 / 3.0,
    NAN, -NAN, INFINITY, -INFINITY,
};

// The awkward values, the decimal ties k + 1/2 units of the last figure
// of each precision with their neighbouring doubles, a sweep of bit
// patterns of every magnitude and one of significands at the magnitudes
// of the listings.
std::vector<double> trial_values()
{
    std::vector<double> v(std::begin(AWKWARD), std::end(AWKWARD));
    for (int decimals = 0; decimals <= 8; decimals++) {
        const double unit = std::pow(10.0, -decimals);
        for (int k = 0; k < 200; k++) {
            const double tie = (k * 37 + 0.5) * unit;
            for (double x : {tie, std::nextafter(tie, 0.0), std::nextafter(tie, 1.0e9)}) {
                v.push_back(x);
                v.push_back(-x);
            }
        }
    }
    std::uint64_t bits = 0x9E3779B97F4A7C15ull;
    for (int k = 0; k < 20000; k++) {
        bits ^= bits << 13;
        bits ^= bits >> 7;
        bits ^= bits << 17;
        double x;
        std::memcpy(&x, &bits, sizeof x);
        v.push_back(x);
        v.push_back(static_cast<double>(static_cast<std::int64_t>(bits % 20000001) - 10000000) /
                    static_cast<double>(1u << (bits >> 59)));
        v.push_back(std::ldexp(static_cast<double>(bits >> 11), static_cast<int>(bits % 80) - 110));
    }
    return v;
}

std::string printf_text(const char *format, int a, double x)
{
    char buf[400];
    std::snprintf(buf, sizeof buf, format, a, x);
    return buf;
}

TEST(Numtext, FixedAndGeneralAsPrintfWritesThem)
{
    // Every precision the listings write, those either side of the exact
    // integer rounding's last, and the limits.
    const int decimals[] = {0, 1, 2, 3, 4, 7, 8, 10, 18, 19, MAX_DECIMALS};
    const int precisions[] = {1, 6, 10, 15, 17, MAX_DECIMALS};
    int differ = 0;
    for (double x : trial_values()) {
        char buf[400];
        for (int d : decimals) {
            int n = fixed_text(x, d, buf, sizeof buf);
            std::string want = printf_text("%.*f", d, x);
            EXPECT_EQ(buf, want) << "%." << d << "f of " << x;
            EXPECT_EQ(n, static_cast<int>(want.size()));
            differ += want != buf;
        }
        for (int p : precisions) {
            general_text(x, p, buf, sizeof buf);
            EXPECT_EQ(buf, printf_text("%.*g", p, x)) << "%." << p << "g of " << x;
            differ += printf_text("%.*g", p, x) != buf;
        }
        for (int w : {1, 5, 12}) {
            fixed_filled(x, 2, w, buf, sizeof buf);
            char want[400];
            std::snprintf(want, sizeof want, "%0*.2f", w, x);
            EXPECT_STREQ(buf, want) << "%0" << w << ".2f of " << x;
            differ += std::strcmp(buf, want) != 0;
        }
        if (differ > 20)
            FAIL() << "too many differences to list";
    }
}

TEST(Numtext, CutAsSnprintfCuts)
{
    for (int size : {1, 2, 8, 64}) {
        for (double x : {1.0e300, -DBL_MAX, 2461041.541666667, -0.0}) {
            char buf[64], want[64];
            fixed_text(x, 8, buf, size);
            std::snprintf(want, static_cast<std::size_t>(size), "%.8f", x);
            EXPECT_STREQ(buf, want) << size << " bytes of " << x;
            general_text(x, 10, buf, size);
            std::snprintf(want, static_cast<std::size_t>(size), "%.10g", x);
            EXPECT_STREQ(buf, want) << size << " bytes of " << x;
            fixed_filled(x, 2, 5, buf, size);
            std::snprintf(want, static_cast<std::size_t>(size), "%05.2f", x);
            EXPECT_STREQ(buf, want) << size << " bytes of " << x;
        }
    }
}

TEST(Numtext, IntegersAsPrintfWritesThem)
{
    for (long long v : {0ll, 5ll, -5ll, 42ll, -30ll, 999ll, 1000ll, -1000ll, 32767ll, -32767ll,
                        LLONG_MAX, LLONG_MIN}) {
        for (int width : {0, 1, 2, 3, 4, 20, 25}) {
            char buf[40], want[40];
            *put_integer(buf, v, width) = '\0';
            std::snprintf(want, sizeof want, "%0*lld", width, v);
            EXPECT_STREQ(buf, want) << v << " in " << width;
            if (v >= 0) {
                *put_digits(buf, static_cast<unsigned long long>(v), width) = '\0';
                EXPECT_STREQ(buf, want) << v << " in " << width;
            }
        }
    }
}

// The dialogue prints its angles with printf: hmstext and dmstext write
// the same figures without the padding.
TEST(Numtext, AnglesAsTheDialoguePrintsThem)
{
    const double second = PI / 43200.0;   // a second of time, radians
    const double arcsec = DTR / 3600.0;
    const double angles[] = {
        0.0, -0.0, 1.0, -1.0, -PI / 2.0, -3.0 * PI, 2.0 * PI - 3.0e-8, 2.0 * PI,
        (3599.0 + 59.9996) * second, (3599.0 + 59.9995) * second, 59.9994999 * second,
        (12.0 * 3600.0 + 34.0 * 60.0 + 56.789) * second, -(12.5 * 3600.0) * second,
        (10.0 * 3600.0 + 59.9999) * arcsec, (10.0 * 3600.0 + 59.995) * arcsec,
        (10.0 * 3600.0 + 59.99499999) * arcsec, -(89.0 * 3600.0 + 59.0 * 60.0 + 1.25) * arcsec,
        -0.5 * DTR, -0.004 * arcsec, -0.005 * arcsec, 89.9999999 * DTR, 1.0e6, -1.0e6, 1.0e300,
        NAN, -NAN, INFINITY,
    };
    for (double x : angles) {
        // "%3dh %02dm %02ld.%03lds  " and a sign, "%3dd %02d' %05.2f\"  ".
        std::string hms_line = capture_stdout([&] { hms(x); });
        std::string dms_line = capture_stdout([&] { dms(x); });
        std::string hms_figures = hms_line.substr(hms_line.find_first_not_of(' '));
        hms_figures.resize(hms_figures.size() - 2);
        std::string dms_figures = dms_line.substr(1, 1) == "-" ? "-" : "";
        dms_figures += dms_line.substr(dms_line.find_first_not_of(" -"));
        dms_figures.resize(dms_figures.size() - 2);
        char text[CLITEXT];
        hmstext(x, text, sizeof text);
        EXPECT_EQ(text, hms_figures) << x;
        dmstext(x, text, sizeof text);
        EXPECT_EQ(text, dms_figures.substr(0, CLITEXT - 1)) << x;
    }
}

// The ISO time of a Julian day, written by printf from ERFA's calendar
// date and clock fields (uniform days, as UT and TT are counted).
std::string erfa_time(double jd, long offset, bool brief, const char *suffix)
{
    int y, m, d, hmsf[4];
    EXPECT_EQ(eraD2dtf("TT", brief ? 0 : 3, jd, offset / 86400.0, &y, &m, &d, hmsf), 0);
    char year[16], text[64];
    if (y >= 0 && y <= 9999)
        std::snprintf(year, sizeof year, "%04d", y);
    else
        std::snprintf(year, sizeof year, "%c%04d", y < 0 ? '-' : '+', std::abs(y));
    if (brief)
        std::snprintf(text, sizeof text, "%s-%02d-%02d %02d:%02d:%02d%s", year, m, d, hmsf[0],
                      hmsf[1], hmsf[2], suffix);
    else
        std::snprintf(text, sizeof text, "%s-%02d-%02dT%02d:%02d:%02d.%03d%s", year, m, d,
                      hmsf[0], hmsf[1], hmsf[2], hmsf[3], suffix);
    return text;
}

TEST(Numtext, IsoTimesAgainstErfa)
{
    struct {
        int y, m, d;
        double seconds;       // of the UT (or TT) day; none within 0.1 ms of a rounding tie
        const char *zone;     // null: TT
        long offset;          // seconds east
        const char *suffix;   // of the full form; the brief form's is the same but for "Z"
    } cases[] = {
        {2026, 1, 1, 0.0, "UTC", 0, "Z"},
        {2026, 12, 31, 86399.7, "UTC", 0, "Z"},   // the brief form is the next year's
        {2026, 6, 30, 86399.4993, "Z", 0, "Z"},
        {2000, 2, 29, 43200.2504, "+05:30", 19800, "+05:30"},
        {1970, 1, 1, 43200.0, "-00:44:30", -2670, "-00:44:30"},
        {1970, 1, 1, 1000.7501, "+05:30:15", 19815, "+05:30:15"},
        {2026, 3, 1, 3600.1234, "-10:00", -36000, "-10:00"},
        {-500, 3, 1, 64800.6667, "UTC", 0, "Z"},
        {0, 3, 1, 1.9, "UTC", 0, "Z"},
        {-4712, 1, 1, 43200.0, "+23:59:59", 86399, "+23:59:59"},
        {17191, 1, 1, 0.0002, "UTC", 0, "Z"},
        {9999, 12, 31, 86399.5004, "UTC", 0, "Z"},     // the brief form is +10000's
        {2026, 12, 22, 20469.5, nullptr, 0, ""},
        {-1234, 5, 6, 7890.1239, nullptr, 0, ""},
    };
    for (const auto &c : cases) {
        CliZone zone{};
        const bool tt = c.zone == nullptr;
        ASSERT_TRUE(cli_zone(tt ? "UTC" : c.zone, &zone)) << c.zone;
        double djm0, djm;
        ASSERT_EQ(eraCal2jd(c.y, c.m, c.d, &djm0, &djm), 0);
        const double jd = djm0 + djm + c.seconds / 86400.0;
        const char *brief_suffix = zone.kind == ZONE_UT || tt ? "" : c.suffix;
        char text[CLITIME], brief[CLITIME];
        cli_format_time(jd, zone, tt, false, text, sizeof text);
        EXPECT_EQ(text, erfa_time(jd, c.offset, false, c.suffix));
        cli_format_time(jd, zone, tt, true, brief, sizeof brief);
        EXPECT_EQ(brief, erfa_time(jd, c.offset, true, brief_suffix));
        char both[CLITIME], both_brief[CLITIME];
        cli_format_times(jd, zone, tt, both, both_brief, sizeof both);
        EXPECT_STREQ(both, text);
        EXPECT_STREQ(both_brief, brief);
    }
    // Cut as snprintf cuts; nothing beyond the years written.
    CliZone ut{};
    ASSERT_TRUE(cli_zone("UTC", &ut));
    char cut[8];
    cli_format_time(2461041.5, ut, false, false, cut, sizeof cut);
    EXPECT_STREQ(cut, "2026-01");
    for (double jd : {double(NAN), double(INFINITY), 1.0e15}) {
        char text[CLITIME], brief[CLITIME];
        cli_format_times(jd, ut, false, text, brief, sizeof text);
        EXPECT_STREQ(text, "?");
        EXPECT_STREQ(brief, "?");
    }
}

// The two forms of an instant less than half a second before a clock
// change of a zone of the database: the brief form's whole second is past
// it, and has the new offset. Central European summer time begins on the
// last Sunday of March at 01:00 UT.
TEST(Numtext, BothFormsAcrossAClockChange)
{
    CliZone paris{};
    ASSERT_TRUE(cli_zone("Europe/Paris", &paris));
    double djm0, djm;
    ASSERT_EQ(eraCal2jd(2026, 3, 29, &djm0, &djm), 0);
    const double jd = djm0 + djm + (3600.0 - 0.4) / 86400.0;
    char text[CLITIME], brief[CLITIME];
    cli_format_times(jd, paris, false, text, brief, sizeof text);
    EXPECT_STREQ(text, "2026-03-29T01:59:59.600+01:00");
    EXPECT_STREQ(brief, "2026-03-29 03:00:00+02:00");
}

// A JSON row as the JSON library writes the object of its fields: numbers
// read by strtod, null for an empty field, text escaped with U+FFFD for
// bytes that are not UTF-8.
TEST(Numtext, JsonRowsAsTheLibraryWritesThem)
{
    const CliField fields[] = {
        {"time", false}, {"jd", true}, {"value", true}, {"name", false}, {"a \"b\"", true},
    };
    const char *const rows[][5] = {
        {"2026-01-01T00:00:00.000Z", "2461041.50000000", "-0.000", "Tau", "0.002413301914"},
        {"", "2461041.54166667", "1e+300", "say \"hi\"\\", "-0.0000"},
        {"tab\there", "4.26136306", "inf", "caf\xc3\xa9 \xff\xfe \x7f \x01", "57.0000"},
        {"\xe2\x82", " 12.5", "+3", "x", "0x1p-3"},
        {"1", "5e-324", "?", "\xc2\x9f", "-nan"},
        {"0", "1.7976931348623157e308", "1e999", "\xed\xa0\x80", "123456789012345678901234"},
    };
    nlohmann::ordered_json::array_t objects;
    std::vector<CliCell> cells(5);
    std::string written = capture_stdout([&] {
        writer_begin(FORMAT_JSON, fields, 5, nullptr, 0, nullptr, 0);
        for (const auto &row : rows) {
            nlohmann::ordered_json object = nlohmann::ordered_json::object();
            for (int k = 0; k < 5; k++) {
                std::snprintf(cells[k].text, CLITEXT, "%s", row[k]);
                cells[k].brief[0] = '\0';
                if (row[k][0] == '\0')
                    object[fields[k].name] = nullptr;
                else if (fields[k].number)
                    object[fields[k].name] = std::strtod(row[k], nullptr);
                else
                    object[fields[k].name] = row[k];
            }
            objects.push_back(object);
            writer_row(cells.data());
        }
        writer_end();
    });
    std::string want = "[";
    for (std::size_t k = 0; k < objects.size(); k++)
        want += (k > 0 ? ",\n  " : "\n  ") +
                objects[k].dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    want += "\n]\n";
    EXPECT_EQ(written, want);
}

}  // namespace
