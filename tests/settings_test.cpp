// The settings file orvik.ini read from its text: the values of its lines,
// the lines it lacks, and the first line refused with its reason.
#include <cmath>
#include <cstdio>
#include <string>
#include "orvik/settings.h"
#include "orvik/errors.h"
#include "orvik/site.h"
#include "testutil.h"

using namespace orvik;
using namespace orviktest;

namespace {

// The values of the lines a text lacks: none that a line below holds.
Settings defaults()
{
    return Settings{make_site(1.0, 2.0, 3.0, 4.0, 5.0).value(), 1, 7.0, "default.bin", {}, {}};
}

// A text is read line by line: a number at the start of a line, blanks
// before it and a comment after it, is the line's value (strtod's forms,
// hexadecimal included; the flag decimal, so "0x2" is 0); a byte-order
// mark and carriage returns are no part of a value; a text that ends
// early keeps the defaults of the lines it lacks; lines past the eighth are
// not read. The site's geocentric place is that of its latitude and height.
TEST(Settings, ValuesOfTheLinesPresent)
{
    struct Case {
        const char *what;
        std::string text;
        double longitude, latitude, height, temperature, pressure;
        int time_scale;
        double delta_t;
        const char *ephemeris;
        int lines;   // lines present
    };
    const Case cases[] = {
        {"whole", "12.5 east\n  -30 latitude\n100\n5.5 C\n990\n2 UT\n65.5\n de405.bin  DE405\n",
         12.5, -30, 100, 5.5, 990, 2, 65.5, "de405.bin", 8},
        {"two lines", "-0.0015\n51.4778", -0.0015, 51.4778, 3, 4, 5, 1, 7, "default.bin", 2},
        {"empty", "", 1, 2, 3, 4, 5, 1, 7, "default.bin", 0},
        {"mark and CRLF", "\xEF\xBB\xBF" "10\r\n50\r\n0\r\n", 10, 50, 0, 4, 5, 1, 7,
         "default.bin", 3},
        {"hexadecimal", "0x10\n-0x1.8p3\n1e3\n+2.5E1\n.5e3\n0x2\n-1E2\n", 16, -12, 1000, 25,
         500, 0, -100, "default.bin", 7},
        {"past the eighth", "1\n2\n3\n4\n5\n0\n0\nde200.bin\nnot a line\n\n", 1, 2, 3, 4, 5, 0,
         0, "de200.bin", 8},
        {"bounds", "-360\n90\n-12000\n60\n2000\n0\n-1e6\n", -360, 90, -12000, 60, 2000, 0, -1e6,
         "default.bin", 7},
    };
    for (const Case &c : cases) {
        Result<Settings> read = read_settings(c.text, defaults());
        ASSERT_TRUE(read.has_value()) << c.what << ": " << read.error().message;
        const Settings &s = read.value();
        EXPECT_EQ(s.site.longitude, c.longitude) << c.what;
        EXPECT_EQ(s.site.latitude, c.latitude) << c.what;
        EXPECT_EQ(s.site.height, c.height) << c.what;
        EXPECT_EQ(s.site.temperature, c.temperature) << c.what;
        EXPECT_EQ(s.site.pressure, c.pressure) << c.what;
        EXPECT_EQ(s.time_scale, c.time_scale) << c.what;
        EXPECT_EQ(s.delta_t, c.delta_t) << c.what;
        EXPECT_EQ(s.ephemeris, c.ephemeris) << c.what;
        const GeocentricPlace place = geocentric(c.latitude, c.height);
        EXPECT_EQ(s.site.geocentric_latitude, place.latitude) << c.what;
        EXPECT_EQ(s.site.distance, place.distance) << c.what;
        for (int n = 1; n <= SETTINGS_LINES; n++) {
            EXPECT_EQ(s.line[n - 1], n <= c.lines ? LineState::taken : LineState::missing)
                << c.what << " line " << n;
            EXPECT_EQ(s.reason[n - 1], "") << c.what << " line " << n;
        }
    }
}

// The first line present that holds no value, or one outside its range,
// is refused: "line N: " and why, its text quoted as read (a carriage
// return at its end left out). A line is read to its 79th character (line
// 8 to the longest file name), the rest discarded, so that the next line
// is still the next value.
TEST(Settings, FirstLineNotTakenIsRefused)
{
    const std::string longest(PATH_MAX - 1, 'n');
    struct Case { std::string text, error; };
    const Case cases[] = {
        {"E -0.0015\n", "line 1: \"E -0.0015\" is not a number"},
        {"10\n\n0\n", "line 2: \"\" is not a number"},
        {"10\nnorth\r\n", "line 2: \"north\" is not a number"},
        {"10\nnan\n", "line 2: \"nan\" is not a number"},
        {"abc\n95\n", "line 1: \"abc\" is not a number"},
        {"10\n95\n", "line 2: latitude 95 is outside -90 ... 90"},
        {"10\n50\n1e400 m\n", "line 3: height 1e400 is outside -12000 ... 100000000"},
        {"0\n0\n0\n-101\n", "line 4: temperature -101 is outside -100 ... 60"},
        {"0\n0\n0\n20\n0x7D1\n", "line 5: pressure 2001 is outside 0 ... 2000"},
        {"0\n0\n0\n20\n1013\n3\n", "line 6: time-scale flag 3 is not 0, 1 or 2"},
        {"0\n0\n0\n20\n1013\n-1\n", "line 6: time-scale flag -1 is not 0, 1 or 2"},
        {"0\n0\n0\n20\n1013\n1.5\n1e7\n",
         "line 7: Delta T 10000000 is outside -1000000 ... 1000000"},
        {"0\n0\n0\n20\n1013\n0\n0\n  \n", "line 8: \"  \" names no ephemeris file"},
        {"0\n0\n0\n20\n1013\n0\n0\n" + longest + "n\n",
         "line 8: the file name is longer than " + std::to_string(PATH_MAX - 1) + " characters"},
        {std::string(79, ' ') + "7\n", "line 1: \"" + std::string(79, ' ') + "\" is not a number"},
    };
    for (const Case &c : cases) {
        Result<Settings> read = read_settings(c.text, defaults());
        ASSERT_FALSE(read.has_value()) << c.error;
        EXPECT_EQ(read.error().message, c.error);
    }
    // The longest file name is taken whole; the rest of a long line is
    // discarded: line 2 is the line after it.
    Result<Settings> read = read_settings("0\n0\n0\n20\n1013\n0\n0\n" + longest + "\n", defaults());
    ASSERT_TRUE(read.has_value()) << read.error().message;
    EXPECT_EQ(read.value().ephemeris, longest);
    read = read_settings("10" + std::string(100, ' ') + "comment\n" + std::string(78, ' ') +
                             "95\n20\n", defaults());
    ASSERT_TRUE(read.has_value()) << read.error().message;
    EXPECT_EQ(read.value().site.latitude, 9.0);
    EXPECT_EQ(read.value().site.height, 20.0);
}

// Read line by line, every line has its state: a line not taken keeps
// its default and says why; the defaults stand for the lines missing.
TEST(Settings, EachLineHasItsState)
{
    Result<Settings> read = read_settings_lines("xyz\n95\n\n-101\n", defaults());
    ASSERT_TRUE(read.has_value());
    const Settings &s = read.value();
    const LineState states[SETTINGS_LINES] = {
        LineState::no_value, LineState::out_of_range, LineState::no_value, LineState::out_of_range,
        LineState::missing,  LineState::missing,      LineState::missing,  LineState::missing};
    const char *const reasons[SETTINGS_LINES] = {
        "\"xyz\" is not a number", "latitude 95 is outside -90 ... 90", "\"\" is not a number",
        "temperature -101 is outside -100 ... 60", "", "", "", ""};
    for (int n = 1; n <= SETTINGS_LINES; n++) {
        EXPECT_EQ(s.line[n - 1], states[n - 1]) << n;
        EXPECT_EQ(s.reason[n - 1], reasons[n - 1]) << n;
    }
    EXPECT_EQ(s.site.longitude, 1.0);
    EXPECT_EQ(s.site.latitude, 2.0);
    EXPECT_EQ(s.site.height, 3.0);
    EXPECT_EQ(s.site.temperature, 4.0);
    EXPECT_EQ(s.ephemeris, "default.bin");
    EXPECT_EQ(s.site.geocentric_latitude, geocentric(2.0, 3.0).latitude);
    // Defaults that are no site are refused as make_site refuses them.
    Settings off = defaults();
    off.site.latitude = 91.0;
    Result<Settings> none = read_settings_lines("10\n", off);
    ASSERT_FALSE(none.has_value());
    EXPECT_EQ(none.error().message, "latitude 91 is outside -90 ... 90");
}

// A file is read as its text: its first eight lines, of a line longer than
// any line is read only what is read of it (after a byte-order mark on the
// first), so that a file with lines of a megabyte reads as its text does.
TEST(Settings, FileReadsAsItsText)
{
    const std::string dir = make_tempdir();
    const std::string name(PATH_MAX - 1, 'n');
    const std::string text = "\xEF\xBB\xBF" + std::string(77, ' ') + "12" +
                             std::string(1 << 20, ' ') + "\n-30\n" + std::string(1 << 20, ' ') +
                             "\n20\n1013\n0\n0\n" + name + std::string(1 << 20, ' ') + "\n" +
                             std::string(1 << 20, 'x');
    write_file(dir + "/orvik.ini", text);
    Result<std::string> file = settings_file_text((dir + "/orvik.ini").c_str());
    ASSERT_TRUE(file.has_value()) << file.error().message;
    const std::string &read = file.value();
    EXPECT_LT(read.size(), text.size() / 64);   // not the file's megabytes
    Result<Settings> from_file = read_settings_lines(read, defaults());
    Result<Settings> from_text = read_settings_lines(text, defaults());
    ASSERT_TRUE(from_file.has_value() && from_text.has_value());
    for (int n = 1; n <= SETTINGS_LINES; n++) {
        EXPECT_EQ(from_file.value().line[n - 1], from_text.value().line[n - 1]) << n;
        EXPECT_EQ(from_file.value().reason[n - 1], from_text.value().reason[n - 1]) << n;
    }
    EXPECT_EQ(from_file.value().site.longitude, 12.0);
    EXPECT_EQ(from_file.value().line[2], LineState::no_value);
    EXPECT_EQ(from_file.value().ephemeris, name);
    for (const std::string &none : {dir, dir + "/none.ini"}) {   // a directory, no file
        Result<std::string> no_text = settings_file_text(none.c_str());
        ASSERT_FALSE(no_text.has_value()) << none;
        EXPECT_EQ(no_text.error().message, "cannot read the settings file " + none);
    }
    remove_tree(dir);
}

}  // namespace
