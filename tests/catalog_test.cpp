// The star and orbit catalogue readers: the entry search, the conversions of
// a star line, the orbit record, and the refusal of entries they cannot read.
#include <cmath>
#include <cstring>
#include <erfa.h>
#include <erfam.h>
#include <string>
#include "constants.h"
#include "dialogue/dialogue.h"
#include "orvik/body.h"
#include "testutil.h"

using namespace orvik;
using orviktest::capture_stdout;
using orviktest::with_stdin;
using orviktest::occurrences;

namespace {

struct Reply {
    int status;
    std::string out;
};

// A catalogue file in a temporary directory, removed with the object.
struct Catalogue {
    std::string dir = orviktest::make_tempdir();
    std::string path;
    explicit Catalogue(const std::string &content, const char *name = "x.cat")
        : path(dir + "/" + name)
    {
        orviktest::write_file(path, content);
    }
    ~Catalogue() { orviktest::remove_tree(dir); }
};

// Replies to the two prompts of a reader: the file name and the entry number.
std::string replies(const std::string &file, int entry)
{
    return file + "\n" + std::to_string(entry) + "\n";
}

Reply read_star(const std::string &input, star *st)
{
    Reply r{};
    r.out = capture_stdout([&] { with_stdin(input, [&] { r.status = getstar(st); }); });
    return r;
}

Reply read_orbit(const std::string &input, orbit *ob)
{
    Reply r{};
    r.out = capture_stdout([&] { with_stdin(input, [&] { r.status = getorbit(ob); }); });
    return r;
}

bool ends_with(const std::string &text, const std::string &tail)
{
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Reads the one star line of a catalogue.
Reply star_from_line(const std::string &line, star *st)
{
    Catalogue cat(line + "\n");
    return read_star(replies(cat.path, 1), st);
}

TEST(Getstar, PromptsEchoAndFields)
{
    Catalogue cat(
        "2000  6 45  8.9158 -16 42 58.006   -3.8007  -122.310 -7.6 0.37900 -1.44 alpCMa_Sirius\n"
        "2000  2 31 49.0837 89 15 50.794   19.8770    -1.520 -17.4 0.00756  1.97 alpUMi_Polaris\n"
        "-\n");
    star st{};
    Reply r = read_star(cat.path + "\n2\n", &st);
    ASSERT_EQ(r.status, 0) << r.out;
    // The prompts show the defaults of the first request; the echo keeps the
    // line's own line end, so an empty line follows it.
    EXPECT_EQ(r.out, "Name of star catalogue file:  (star.cat) ? Line number (1) ? "
                     "2000  2 31 49.0837 89 15 50.794   19.8770    -1.520 -17.4 0.00756  1.97 "
                     "alpUMi_Polaris\n\n");
    double ra, dec;
    eraTf2a('+', 2, 31, 49.0837, &ra);
    eraAf2a('+', 89, 15, 50.794, &dec);
    EXPECT_EQ(st.epoch, 2451545.0);
    EXPECT_VVD(st.ra, ra, 1e-15, "ra");
    EXPECT_VVD(st.dec, dec, 1e-15, "dec");
    EXPECT_VVD(st.mura, 19.8770 * 15.0 * ERFA_DAS2R, 1e-20, "mura: seconds of time per century");
    EXPECT_VVD(st.mudec, -1.520 * ERFA_DAS2R, 1e-20, "mudec: arc seconds per century");
    EXPECT_EQ(st.v, -17.4);
    EXPECT_VVD(st.px, 0.00756 * ERFA_DAS2R, 1e-22, "px");
    EXPECT_EQ(st.mag, 1.97);
    EXPECT_STREQ(st.obname, "alpUMi_Polaris");

    // The answers are the defaults of the next request.
    r = read_star("\n\n", &st);
    const std::string prompts =
        "Name of star catalogue file:  (" + cat.path + ") ? Line number (2) ? ";
    EXPECT_EQ(r.out.substr(0, prompts.size()), prompts);
}

TEST(Getstar, DeclinationSigns)
{
    struct Case { const char *fields; char sign; int d, m; double s; };
    const Case cases[] = {
        {"-0 30 00", '-', 0, 30, 0.0},      {"-00 30 00", '-', 0, 30, 0.0},
        {"0 -30 00", '-', 0, 30, 0.0},      {"00 00 -12.5", '-', 0, 0, 12.5},
        {"+0 30 00", '+', 0, 30, 0.0},      {"0 30 00", '+', 0, 30, 0.0},
        {"-0.0 0 1", '-', 0, 0, 1.0},       {"-16 42 58.006", '-', 16, 42, 58.006},
        {"16 -42 58.006", '-', 16, 42, 58.006}, {"07 36 47.377", '+', 7, 36, 47.377},
    };
    for (const Case &c : cases) {
        star st{};
        Reply r = star_from_line(std::string("2000 1 2 3 ") + c.fields + " 0 0 0 0 1.0 Star", &st);
        ASSERT_EQ(r.status, 0) << c.fields << r.out;
        double dec;
        eraAf2a(c.sign, c.d, c.m, c.s, &dec);
        EXPECT_VVD(st.dec, dec, 1e-16, c.fields);
        if (c.d == 0 && c.m == 30) {
            EXPECT_VVD(st.dec, c.sign == '-' ? -0.5 * DTR : 0.5 * DTR, 1e-16, c.fields);
        }
    }
    // A tab between the fields is white space like a blank, also for the sign.
    star st{};
    ASSERT_EQ(star_from_line("2000\t1 2 3\t-0\t30 00 0 0 0 0 1.0 Star", &st).status, 0);
    EXPECT_VVD(st.dec, -0.5 * DTR, 1e-16, "tab-separated -0");
}

TEST(Getstar, EpochRules)
{
    struct Case { const char *year; double expect; };
    double djm0, djm;
    eraEpb2jd(1950.0, &djm0, &djm);
    const double b1950 = djm0 + djm;
    const Case cases[] = {{"2000", 2451545.0},      {"2000.0", 2451545.0},  {"1950", B1950},
                          {"1950.000", B1950},      {"1900", 2415020.0},    {"1991.25", 0.0},
                          {"1950.0001", 0.0},       {"2100", 0.0},          {"1875", 0.0},
                          {"-500", 0.0}};
    // B1950 is the Besselian epoch, not fifty Julian years before J2000.
    EXPECT_VVD(B1950, b1950, 1e-8, "B1950 against ERFA's Besselian epoch");
    EXPECT_NE(B1950, 2451545.0 - 50 * 365.25);
    for (const Case &c : cases) {
        if (c.year[0] == '-')
            continue;   // a line beginning with '-' ends the catalogue (tested elsewhere)
        star st{};
        Reply r = star_from_line(std::string(c.year) + " 1 2 3 4 5 6 0 0 0 0 1.0 Star", &st);
        ASSERT_EQ(r.status, 0) << c.year << r.out;
        double expect = c.expect;
        if (expect == 0.0) {
            eraEpj2jd(std::strtod(c.year, nullptr), &djm0, &djm);
            expect = djm0 + djm;
        }
        EXPECT_VVD(st.epoch, expect, 1e-9, c.year);
        if (c.expect != 0.0) {
            EXPECT_EQ(st.epoch, c.expect) << c.year;
        }
    }
}

TEST(Getstar, ParallaxOrDistance)
{
    struct Case { const char *field; double arcsec; };
    const Case cases[] = {{"1.0", 1.0},     {"0.999999", 0.999999}, {"10", 0.1},
                          {"2.5", 0.4},     {"0.379", 0.379},       {"0", 0.0},
                          {"-0.5", 0.0},    {"1e-3", 0.001}};
    for (const Case &c : cases) {
        star st{};
        Reply r = star_from_line(std::string("2000 1 2 3 4 5 6 0 0 0 ") + c.field + " 1.0 Star",
                                 &st);
        ASSERT_EQ(r.status, 0) << c.field << r.out;
        EXPECT_VVD(st.px / ERFA_DAS2R, c.arcsec, 1e-12, c.field);
    }
}

TEST(Getstar, ValuesNoStarCanHaveAreRefused)
{
    const char *lines[] = {
        "1e300  6 45  8.9158 -16 42 58.006   -3.8007  -122.310 0.0 0.37900 -1.44 alpCMa",
        "2000  6 45  8.9158 -16 42 58.006   1e308  -122.310 0.0 0.37900 -1.44 alpCMa",
        "2000  6 45  8.9158 -16 42 58.006   -3.8007  -1e300 0.0 0.37900 -1.44 alpCMa",
        "2000  6 45  8.9158 -16 42 58.006   -3.8007  -122.310 1e300 0.37900 -1.44 alpCMa",
        // Places off the sky: hours 0 ... <24, minutes and seconds 0 ... <60,
        // the declination within 90 degrees whatever field holds its sign.
        "2000 25 61 61 -16 42 58.006 0 0 0 0 -1.44 alpCMa",
        "2000 24  0  0 -16 42 58.006 0 0 0 0 -1.44 alpCMa",
        "2000 -1 45  8.9 -16 42 58.006 0 0 0 0 -1.44 alpCMa",
        "2000  6 60  8.9 -16 42 58.006 0 0 0 0 -1.44 alpCMa",
        "2000  6 45 60.0 -16 42 58.006 0 0 0 0 -1.44 alpCMa",
        "2000  6 45 -0.5 -16 42 58.006 0 0 0 0 -1.44 alpCMa",
        "2000  6 45  8.9 91 61 61 0 0 0 0 -1.44 alpCMa",
        "2000  6 45  8.9 90  0  0.001 0 0 0 0 -1.44 alpCMa",
        "2000  6 45  8.9 -89 60  0 0 0 0 0 -1.44 alpCMa",
        "2000  6 45  8.9 10 -5 60 0 0 0 0 -1.44 alpCMa",
        "2000  6 45  8.9 0 0 -324000.5 0 0 0 0 -1.44 alpCMa",
        // Magnitudes beyond anything in the sky.
        "2000  6 45  8.9 -16 42 58.006 0 0 0 0 -30.5 alpCMa",
        "2000  6 45  8.9 -16 42 58.006 0 0 0 0 1e308 alpCMa",
    };
    for (const char *line : lines) {
        star st{};
        Reply r = star_from_line(line, &st);
        EXPECT_EQ(r.status, -1) << line;
        EXPECT_TRUE(ends_with(r.out, " is not a usable star.\n")) << r.out;
        EXPECT_EQ(st.obname[0], '\0');
    }
    // The far but finite values of real catalogues are taken, and the edges
    // of the sky: 0h, the last second before 24h, either pole, a minus sign
    // on the minutes alone.
    star st{};
    EXPECT_EQ(star_from_line("1875 17 57 48.5 4 41 36 -79.8 1030.0 -110.5 0.548 9.54 Barnard", &st)
                  .status,
              0);
    struct Edge { const char *line; double ra, dec; };   // radians
    const Edge edges[] = {
        {"2000 0 0 0 0 0 0 0 0 0 0 -30 a", 0.0, 0.0},
        {"2000 23 59 59.999 90 0 0 0 0 0 0 40 b", (86400.0 - 0.001) / 86400.0 * ERFA_D2PI,
         ERFA_DPI / 2},
        {"2000 12 0 0 -90 0 0 0 0 0 0 5 c", ERFA_DPI, -ERFA_DPI / 2},
        {"2000 12 0 0 0 -30 0 0 0 0 0 5 d", ERFA_DPI, -0.5 * ERFA_DD2R},
    };
    for (const Edge &e : edges) {
        star edge{};
        ASSERT_EQ(star_from_line(e.line, &edge).status, 0) << e.line;
        EXPECT_NEAR(edge.ra, e.ra, 1e-12) << e.line;
        EXPECT_NEAR(edge.dec, e.dec, 1e-12) << e.line;
    }
}

TEST(Getstar, LongNameKeepsItsFirst31Characters)
{
    star st{};
    const std::string name = "alp1Cen_Rigel_Kentaurus_and_more_than_31";
    ASSERT_EQ(star_from_line("2000 1 2 3 4 5 6 0 0 0 0 1.0 " + name + " extra words", &st).status,
              0);
    EXPECT_EQ(std::string(st.obname), name.substr(0, 31));
}

// A name longer than its field is cut before the UTF-8 character that
// would not fit whole: the kept name is valid UTF-8 and as long as it can be.
TEST(Getstar, LongNameIsCutAtACharacterBoundary)
{
    struct Case { std::string name, kept; };
    const std::string a29(29, 'a'), a30(30, 'a'), a31(31, 'a');
    const Case cases[] = {
        {a30 + "\xc3\xa9", a30},                 // a 2-byte character across the end
        {a29 + "\xc3\xa9", a29 + "\xc3\xa9"},    // a 2-byte character that ends on it
        {a29 + "\xe2\x82\xac", a29},             // a 3-byte character across the end
        {a30 + "\xf0\x9f\x8c\x9f", a30},         // a 4-byte character across the end
        {a31 + "\xc3\xa9", a31},                 // a character just after the end
    };
    for (const Case &c : cases) {
        star st{};
        ASSERT_EQ(star_from_line("2000 1 2 3 4 5 6 0 0 0 0 1.0 " + c.name, &st).status, 0);
        EXPECT_EQ(std::string(st.obname), c.kept) << c.name;
    }
    // An orbit name has 15 bytes.
    const std::string entry = "2459800.5 10.5 80.2 73.5 2.76 0.0\n0.0786 334.3 2451545.0 3.33 0.648 ";
    Catalogue cat(entry + "Kometa_Ch\xc3\xbcrjum\xc3\xb3v\n");
    orbit ob{};
    ASSERT_EQ(read_orbit(replies(cat.path, 1), &ob).status, 0);
    EXPECT_EQ(std::string(ob.obname), "Kometa_Ch\xc3\xbcrjum");
}

TEST(Fincat, EndOfCatalogueEntryZeroAndMissingFile)
{
    const std::string star = "2000 1 2 3 4 5 6 0 0 0 0 1.0 Star\n";
    Catalogue with_end(star + star + "----- end\n" + star);
    Catalogue without_end(star + star);
    struct Case { const std::string *file; int entry; int status; const char *tail; };
    const Case cases[] = {
        {&with_end.path, 2, 0, "Star\n\n"},
        {&with_end.path, 3, -1, "End of file reached.\n"},
        {&with_end.path, 4, -1, "End of file reached.\n"},
        {&without_end.path, 3, -1, "End of file reached.\n"},
        {&without_end.path, 0, -1, "Line number (3) ? "},
        {&without_end.path, -4, -1, "Line number (0) ? "},
    };
    for (const Case &c : cases) {
        ::star st{};
        std::strcpy(st.obname, "unchanged");
        Reply r = read_star(replies(*c.file, c.entry), &st);
        EXPECT_EQ(r.status, c.status) << c.entry << r.out;
        EXPECT_TRUE(ends_with(r.out, c.tail)) << c.entry << r.out;
        if (c.status != 0) {
            EXPECT_STREQ(st.obname, "unchanged");
        }
    }
    ::star st{};
    const std::string missing = with_end.dir + "/nothing.cat";
    Reply r = read_star(missing + "\n", &st);
    EXPECT_EQ(r.status, -1);
    EXPECT_EQ(r.out, "Name of star catalogue file:  (" + without_end.path + ") ? Can't find file " +
                         missing + "\n");
}

TEST(Fincat, RefusesWhatIsNotACatalogueLine)
{
    const std::string good = "2000 1 2 3 4 5 6 0 0 0 0 1.0 Star";
    // A 125-character line is taken; one more character is refused, not split.
    std::string longest = good + " " + std::string(125 - good.size() - 1, 'x');
    ASSERT_EQ(longest.size(), 125u);
    static const char nuls[] = "2000 1 2 3 4 5\0\0\0\0 6 0 0 0 0 1.0 Star";
    struct Case { std::string line; bool ok; };
    const Case cases[] = {
        {good, true},
        {longest, true},
        {longest + "x", false},
        {longest + std::string(400, 'y'), false},
        {"2000 1 2 3 4 5 6 0 0 0 0 1.0", false},            // no name
        {"2000 1 2 3 4 5 6 0 0 0", false},                  // fewer fields
        {"2000 1 2 3 4 5 6 0 0 0 0 bright Star", false},    // magnitude not a number
        {"2000 1 2 3 4 5 6 0 0 0 0 1.0x Star", false},      // trailing garbage in a number
        {"2000 1 2 3 nan 5 6 0 0 0 0 1.0 Star", false},
        {"2000 1e999 2 3 4 5 6 0 0 0 0 1.0 Star", false},
        {"", false},
        {std::string("2000 1 2 3 4 5 6 0 0 0 0 1.0 St") + '\0' + "ar", false},
        {std::string(nuls, sizeof nuls - 1), false},
        {good + "\r", true},
        {"\x01\xff\xfe\x80 garbage \x7f", false},
    };
    int k = 0;
    for (const Case &c : cases) {
        Catalogue cat(c.line + "\n" + good + "\n");
        star st{};
        std::strcpy(st.obname, "unchanged");
        Reply r = read_star(replies(cat.path, 1), &st);
        if (c.ok) {
            EXPECT_EQ(r.status, 0) << k << r.out;
            EXPECT_STREQ(st.obname, "Star") << k;
        } else {
            EXPECT_EQ(r.status, -1) << k << r.out;
            EXPECT_TRUE(ends_with(r.out, "Entry 1 of " + cat.path +
                                             " is not in the catalogue format.\n"))
                << k << r.out;
            EXPECT_STREQ(st.obname, "unchanged") << k;
        }
        // The entry after it is found at its own number, whatever that line was.
        r = read_star(replies(cat.path, 2), &st);
        EXPECT_EQ(r.status, 0) << k << r.out;
        k++;
    }
}

TEST(Fincat, NoEndlessReadOfAFileWithoutLines)
{
    const std::string good = "2000 1 2 3 4 5 6 0 0 0 0 1.0 Star\n";
    Catalogue cat(good + std::string(3 << 20, 'x') + "\n" + good);
    star st{};
    Reply r = read_star(replies(cat.path, 3), &st);
    EXPECT_EQ(r.status, -1);
    EXPECT_TRUE(ends_with(r.out, "Entry 3 of " + cat.path + " is not in the catalogue format.\n"))
        << r.out.substr(0, 300);
    // A device is no catalogue: refused at once, as a file that cannot be opened.
    r = read_star("/dev/zero\n1\n", &st);
    EXPECT_EQ(r.status, -1);
    EXPECT_TRUE(ends_with(r.out, "Can't find file /dev/zero\n")) << r.out.substr(0, 300);
}

TEST(Fincat, FileWithoutFinalLineEnd)
{
    Catalogue cat("2000 1 2 3 4 5 6 0 0 0 0 1.0 First\n2000 1 2 3 4 5 6 0 0 0 0 2.5 Last");
    star st{};
    Reply r = read_star(replies(cat.path, 2), &st);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_STREQ(st.obname, "Last");
    EXPECT_EQ(st.mag, 2.5);
    // The echo keeps the line as read: with no line end, no empty line follows.
    EXPECT_TRUE(ends_with(r.out, "? 2000 1 2 3 4 5 6 0 0 0 0 2.5 Last\n")) << r.out;
    EXPECT_FALSE(ends_with(r.out, "Last\n\n")) << r.out;
    EXPECT_EQ(read_star(replies(cat.path, 3), &st).status, -1);
    // A line ending in CR LF is read, and echoed with both.
    Catalogue crlf("2000 1 2 3 4 5 6 0 0 0 0 1.0 First\r\n");
    r = read_star(replies(crlf.path, 1), &st);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_STREQ(st.obname, "First");
    EXPECT_TRUE(ends_with(r.out, "First\r\n\n")) << r.out;
}

const char *const orbits =
    "2459800.50000 10.586795 80.266436 73.531625 2.76661904 0.0\n"
    "0.07863576 334.327170 2451545.0 3.33 0.648 Ceres\n"
    "2459800.50000 34.927141 172.917905 310.842624 2.76946334 0.0\n"
    "0.22998645 315.091112 2451545.0 4.12 0.354 Pallas\n"
    "2445040.786883 1.661742 114.557492 135.083294 3.36393986 0.21\n"
    "1.05773287 12.5 2433282.42345905 5.8 0.25 Bowell_1980E_hyperbolic\n"
    "2446800.5 0.0 0.0 102.884 0.999999 0.985611\n"
    "0.016713 1.1791 2446800.5 -3.86 0.0 Earthling\n"
    "2446800.5 0.0 0.0 102.9 1.000001 0.985612\n"
    "0.016712 1.1792 2446800.5 -3.87 0.0 Earth\n"
    "---\n";

TEST(Getorbit, ThirdEntryIsLinesFiveAndSix)
{
    Catalogue cat(orbits);
    orbit ob{};
    Reply r = read_orbit(replies(cat.path, 3), &ob);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.substr(0, 31), "Name of orbit catalogue file:  ");
    EXPECT_NE(r.out.find(") ? Line number ("), std::string::npos);
    EXPECT_TRUE(ends_with(r.out,
              "? 2445040.786883 1.661742 114.557492 135.083294 3.36393986 0.21\n\n"
              "1.05773287 12.5 2433282.42345905 5.8 0.25 Bowell_1980E_hyperbolic\n\n")) << r.out;
    const double expect[] = {2445040.786883, 1.661742, 114.557492, 135.083294, 3.36393986, 0.21,
                             1.05773287,     12.5,     2433282.42345905, 5.8,  0.25};
    const double got[] = {ob.epoch, ob.i, ob.W,   ob.w,       ob.a,   ob.dm,
                          ob.ecc,   ob.M, ob.equinox, ob.mag, ob.sdiam};
    for (int k = 0; k < 11; k++)
        EXPECT_EQ(got[k], expect[k]) << "field " << k;
    // A name longer than 15 characters keeps its first 15.
    EXPECT_STREQ(ob.obname, "Bowell_1980E_hy");
    EXPECT_EQ(ob.oelmnt, nullptr);
    EXPECT_EQ(ob.L, 0.0);
}

TEST(Getorbit, EarthReplacesTheEarthRecordOnlyWhenNamedExactly)
{
    Catalogue cat(orbits);
    const orbit saved = earth;
    orbit ob{};
    Reply r = read_orbit(replies(cat.path, 4), &ob);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_STREQ(ob.obname, "Earthling");
    EXPECT_EQ(earth.w, saved.w);
    EXPECT_EQ(r.out.find("Read in earth orbit"), std::string::npos);

    r = read_orbit(replies(cat.path, 5), &ob);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(ends_with(r.out, "Earth\n\nRead in earth orbit\n")) << r.out;
    EXPECT_STREQ(earth.obname, "Earth");
    EXPECT_EQ(earth.w, 102.9);
    EXPECT_EQ(earth.a, 1.000001);
    EXPECT_EQ(earth.M, 1.1792);
    earth = saved;

    r = read_orbit(replies(cat.path, 6), &ob);
    EXPECT_EQ(r.status, -1);
    EXPECT_TRUE(ends_with(r.out, "? End of file reached.\n")) << r.out;
}

TEST(Getorbit, RefusedEntries)
{
    const std::string line1 = "2459800.5 10.5 80.2 73.5 2.76 0.0\n";
    const std::string line2 = "0.0786 334.3 2451545.0 3.33 0.648 Ceres\n";
    struct Case { std::string text; const char *message; };
    const Case cases[] = {
        {line1, "End of file reached.\n"},                     // the second line is missing
        {line1 + "-\n", "End of file reached.\n"},
        {"2459800.5 10.5 80.2 73.5 2.76\n" + line2, "is not in the catalogue format.\n"},
        {line1 + "0.0786 334.3 2451545.0 3.33 0.648\n", "is not in the catalogue format.\n"},
        {line1 + "0.0786 334.3 J2000 3.33 0.648 Ceres\n", "is not in the catalogue format.\n"},
        {line1 + std::string(130, ' ') + "\n", "is not in the catalogue format.\n"},
        {"2459800.5 10.5 80.2 73.5 0.0 0.0\n" + line2, "is not a usable orbit.\n"},
        {"2459800.5 10.5 80.2 73.5 -1.5 0.0\n" + line2, "is not a usable orbit.\n"},
        {line1 + " -0.1 334.3 2451545.0 3.33 0.648 Ceres\n", "is not a usable orbit.\n"},
        // Values no body can have, at which every figure of the reduction
        // would overflow into NaN.
        {"2459800.5 10.5 80.2 73.5 1e308 0.0\n" + line2, "is not a usable orbit.\n"},
        {"2459800.5 10.5 80.2 73.5 1e-300 0.0\n" + line2, "is not a usable orbit.\n"},
        {line1 + "1e308 334.3 2451545.0 3.33 0.648 Ceres\n", "is not a usable orbit.\n"},
        {line1 + "0.0786 334.3 1e308 3.33 0.648 Ceres\n", "is not a usable orbit.\n"},
        {std::string("1e300 10.5 80.2 73.5 0.5 0.0\n") + "1.5 0.0 2451545.0 3.33 0.648 Comet\n",
         "is not a usable orbit.\n"},
        {"2459800.5 10.5 80.2 73.5 2.76 1e300\n" + line2, "is not a usable orbit.\n"},
        {line1 + "0.0786 1e300 2451545.0 3.33 0.648 Ceres\n", "is not a usable orbit.\n"},
        // A semidiameter that would print as infinite, or a negative one, and
        // magnitudes beyond anything in the sky.
        {line1 + "0.0786 334.3 2451545.0 3.33 1e308 Ceres\n", "is not a usable orbit.\n"},
        {line1 + "0.0786 334.3 2451545.0 3.33 100000.1 Ceres\n", "is not a usable orbit.\n"},
        {line1 + "0.0786 334.3 2451545.0 3.33 -0.1 Ceres\n", "is not a usable orbit.\n"},
        {line1 + "0.0786 334.3 2451545.0 -30.1 0.648 Ceres\n", "is not a usable orbit.\n"},
        {line1 + "0.0786 334.3 2451545.0 40.1 0.648 Ceres\n", "is not a usable orbit.\n"},
    };
    for (const Case &c : cases) {
        Catalogue cat(c.text);
        orbit ob{};
        Reply r = read_orbit(replies(cat.path, 1), &ob);
        EXPECT_EQ(r.status, -1) << c.text << r.out;
        EXPECT_TRUE(ends_with(r.out, c.message)) << c.text << r.out;
        EXPECT_EQ(ob.obname[0], '\0');
    }
    // A last line without its line end is read.
    Catalogue cat(line1 + "0.0786 334.3 2451545.0 3.33 0.648 Ceres");
    orbit ob{};
    EXPECT_EQ(read_orbit(replies(cat.path, 1), &ob).status, 0);
    EXPECT_STREQ(ob.obname, "Ceres");
    // The ends of the semidiameter and magnitude ranges are taken.
    Catalogue edges(line1 + "0.0786 334.3 2451545.0 -30 0 A\n" + line1 +
                    "0.0786 334.3 2451545.0 40 100000 B\n");
    EXPECT_EQ(read_orbit(replies(edges.path, 1), &ob).status, 0);
    EXPECT_EQ(ob.sdiam, 0.0);
    EXPECT_EQ(read_orbit(replies(edges.path, 2), &ob).status, 0);
    EXPECT_EQ(ob.sdiam, 1e5);
    EXPECT_EQ(ob.mag, 40.0);
}

// Dialogue runs with the bundled catalogues copied under their default
// names into the run directory.
orviktest::RunResult run_with_catalogues(const std::string &input,
                                         const std::string &orbit_cat = "")
{
    std::string dir = orviktest::make_tempdir();
    orviktest::write_file(dir + "/orvik.ini", orviktest::make_ini());
    const std::string stars = orviktest::read_file(orviktest::data_path("star.cat"));
    const std::string orbits_bundled = orviktest::read_file(orviktest::data_path("orbit.cat"));
    orviktest::write_file(dir + "/star.cat", stars);
    orviktest::write_file(dir + "/orbit.cat", orbit_cat.empty() ? orbits_bundled : orbit_cat);
    orviktest::RunResult r = orviktest::run_orvik(dir, input);
    orviktest::remove_tree(dir);
    return r;
}

// Date 2000 January 1.5, time 0h, interval 1, five steps, then the object.
const std::string start = "2000\n1\n1.5\n0\n0\n0\n1\n5\n";
const std::string quit = "\n\n\n\n\n\n\n\n-1\n";

TEST(CatalogueDialogue, TwoStarsThenLineZero)
{
    // Sirius (entry 1), then Polaris (entry 45 of the bundled catalogue), then 0.
    orviktest::RunResult r = run_with_catalogues(start + "88\n\n1\n\n45\n\n0\n" + quit);
    EXPECT_EQ(r.status, 0) << r.out;
    // Each star is reduced once, for the entered instant, whatever the number of steps.
    EXPECT_EQ(occurrences(r.out, "\nJD 2451545.00,  "), 2u) << r.out;
    EXPECT_EQ(occurrences(r.out, "    Apparent:  R.A. "), 2u) << r.out;
    EXPECT_EQ(r.ephans, "2451545.0000000\n2451545.0000000\n");
    EXPECT_NE(r.out.find("Name of star catalogue file:  (star.cat) ? Line number (1) ? "
                         "2000  6 45  8.9158 -16 42 58.006"),
              std::string::npos);
    EXPECT_NE(r.out.find("Name of star catalogue file:  (star.cat) ? Line number (1) ? 2000  2 31"),
              std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Line number (45) ? Operator error.\nEnter starting date of tabulation\n"),
              std::string::npos)
        << r.out;
    EXPECT_LT(r.out.find("Sirius"), r.out.find("Polaris"));
}

TEST(CatalogueDialogue, OrbitsOfTheBundledCatalogue)
{
    // Ceres (entry 1), Halley's comet (31) and the hyperbolic comet Bowell (35), two steps each.
    for (int entry : {1, 31, 35}) {
        std::string input =
            "2000\n1\n1.5\n0\n0\n0\n10\n2\n99\n\n" + std::to_string(entry) + "\n" + quit;
        orviktest::RunResult r = run_with_catalogues(input);
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(occurrences(r.out, "\nJD "), 2u) << entry << r.out;
        EXPECT_EQ(occurrences(r.out, "    Apparent:  R.A. "), 2u) << entry << r.out;
        // Two records of four fields: the day, the distance, RA and Dec.
        std::size_t nl = r.ephans.find('\n');
        ASSERT_NE(nl, std::string::npos) << entry;
        EXPECT_EQ(occurrences(r.ephans.substr(0, nl), " "), 3u) << r.ephans;
        EXPECT_EQ(occurrences(r.ephans, "\n"), 2u) << r.ephans;
        EXPECT_EQ(r.ephans.substr(0, 16), "2451545.0000000 ");
    }
}

TEST(CatalogueDialogue, EarthEntryReturnsToTheObjectPrompt)
{
    const std::string cat = "2446800.5 0.0 0.0 102.9 1.000001 0.985612\n"
                            "0.016712 1.1792 2446800.5 -3.87 0.0 Earth\n";
    orviktest::RunResult r = run_with_catalogues(start + "99\n\n1\n" + "-1\n", cat);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Earth\n\nRead in earth orbit\n"
                         "Planet number 0-9 or 88 to read star, 99 to read orbit (99) ? "),
              std::string::npos)
        << r.out;
    EXPECT_EQ(occurrences(r.out, "\nJD "), 0u);
    EXPECT_EQ(r.ephans, "");
}

TEST(CatalogueDialogue, FailedSelectionsAreOperatorErrors)
{
    // A missing file, then an entry past the end of the orbit catalogue.
    orviktest::RunResult r =
        run_with_catalogues(start + "88\nnone.cat\n" + start + "99\n\n38\n" + quit);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("? Can't find file none.cat\nOperator error.\nEnter starting date"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("Line number (1) ? End of file reached.\nOperator error.\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.ephans, "");
}

}  // namespace
