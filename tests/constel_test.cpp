// Constellation identification against the published boundary table and
// known stars, and the star-name headings.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <erfa.h>
#include "constants.h"
#include "time/timescales.h"
#include "display/display.h"
#include "dialogue/dialogue.h"
#include "testutil.h"

using namespace orvik;
using orviktest::capture_stdout;

namespace {

constexpr double B1875 = 2405889.25855;   // Julian day of B1875.0

// Unit vector of right ascension h:m:s and declination d:m:s.
void radec(double h, double m, double s, char sign, double d, double dm, double ds, double v[3])
{
    // Hours, minutes and degrees pass through int casts, so only the seconds may carry a fraction.
    // The sign of the declination travels as its own character because a value between 0 and -1
    // degree has no sign left in its whole degrees. The status ERFA returns is ignored, so the
    // arguments must be in range.
    double ra, dec;
    eraTf2a('+', static_cast<int>(h), static_cast<int>(m), s, &ra);
    eraAf2a(sign, static_cast<int>(d), static_cast<int>(dm), ds, &dec);
    eraS2c(ra, dec, v);
}

// Unit vector at B1875 right ascension in seconds of time and declination in degrees.
void b1875(double ra_s, double dec_deg, double v[3])
{
    // 86400 s is the full circle, so 21600 s (6h) gives a quarter turn.
    eraS2c(ra_s / 86400.0 * 2.0 * PI, dec_deg * DTR, v);
}

TEST(Whatconstel, BrightStarsAtJ2000)
{
    struct Case { double h, m, s; char sign; double d, dm, ds; const char *name; };
    const Case cases[] = {
        {5, 55, 10.305, '+', 7, 24, 25.43, "Ori Orionis"},          // Betelgeuse
        {2, 31, 49.09, '+', 89, 15, 50.8, "UMi Ursae Minoris"},     // Polaris
        {6, 45, 8.917, '-', 16, 42, 58.02, "CMa Canis Majoris"},    // Sirius
        {13, 25, 11.579, '-', 11, 9, 40.75, "Vir Virginis"},        // Spica
    };
    for (const Case &c : cases) {
        double v[3];
        radec(c.h, c.m, c.s, c.sign, c.d, c.dm, c.ds, v);
        EXPECT_STREQ(whatconstel(v, J2000), c.name);
        // Any length will do.
        double w[3] = {4.2 * v[0], 4.2 * v[1], 4.2 * v[2]};
        // The scaled vector must give the same name, so the search may depend on direction alone.
        EXPECT_STREQ(whatconstel(w, J2000), c.name);
    }
}

TEST(Whatconstel, AboveEightyEightDegreesIsUrsaMinor)
{
    // Row 0 of bndries starts at 316800 arcseconds, which is 88 degrees, and covers 0 to 86400 s,
    // so no right ascension may change the answer. At 90.0 the x and y components are mere
    // rounding residue and the right ascension is arbitrary.
    const double ras[] = {0.0, 3000.0, 21600.0, 43199.0, 50000.0, 64800.0, 86399.0};
    const double decs[] = {88.01, 89.0, 89.99, 90.0};
    for (double ra : ras) {
        for (double dec : decs) {
            double v[3];
            b1875(ra, dec, v);
            EXPECT_STREQ(whatconstel(v, B1875), "UMi Ursae Minoris") << ra << " " << dec;
        }
    }
}

TEST(Whatconstel, ZoneLimitsInRightAscension)
{
    // Zone 7 of the table: Cam from 10.6667h (38400 s) to 14.5h (52200 s)
    // above +80; Dra lies west of it, UMi east of it.
    struct Case { double ra_s, dec; const char *name; };
    // Each pair straddles a limit by 0.001 s. The declinations stay clear of the zone edges, so
    // right ascension alone decides: 87 degrees is under the 88 of row 0 but over the 86.5 of row
    // 1.
    const Case cases[] = {
        {38400.001, 81.0, "Cam Camelopardalis"}, {38399.999, 81.0, "Dra Draconis"},
        {52199.999, 81.0, "Cam Camelopardalis"}, {52200.001, 81.0, "UMi Ursae Minoris"},
        // Zone 1: UMi from 8h above +86.5, Cep west of it.
        {28800.001, 87.0, "UMi Ursae Minoris"},  {28799.999, 87.0, "Cep Cephei"},
    };
    for (const Case &c : cases) {
        double v[3];
        b1875(c.ra_s, c.dec, v);
        EXPECT_STREQ(whatconstel(v, B1875), c.name) << c.ra_s << " " << c.dec;
    }
}

TEST(Whatconstel, SouthPoleAndZeroHours)
{
    // At the south pole no zone fits (the test on the lower declination is
    // strict); one hair away it is Octans.
    const double pole[3] = {0.0, 0.0, -1.0};
    EXPECT_STREQ(whatconstel(pole, B1875), "?? constellation not found");
    double v[3];
    b1875(0.0, -89.999, v);
    EXPECT_STREQ(whatconstel(v, B1875), "Oct Octantis");
    const double zero[3] = {0.0, 0.0, 0.0};
    // A zero vector has no direction. The caller still gets the not-found text and not a null
    // pointer.
    EXPECT_STREQ(whatconstel(zero, J2000), "?? constellation not found");
    // Directions a hair either side of 0h on the equator are in Pisces,
    // including those whose right ascension rounds to a full 24h.
    for (double y = -4e-16; y <= 4e-16; y += 1e-17) {
        // Doubles near 2 pi are about 8.9e-16 apart, so adding 2 pi to an angle of -4e-16 rounds
        // to 2 pi itself, or 86400 s. Such a value must still find its zone.
        double w[3] = {1.0, y, 0.0};
        EXPECT_STREQ(whatconstel(w, B1875), "Psc Piscium") << y;
    }
}

// The published table, converted as its header says.
struct Row { long lo, hi, dec; std::string abbr; };

std::vector<Row> published_rows()
{
    // If the file cannot be opened, the loop ends at once and the result is empty, which the row
    // count in the caller's test catches.
    std::ifstream f(orviktest::data_path("constellation_bounds_b1875.txt"));
    std::vector<Row> rows;
    std::string line;
    while (std::getline(f, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream in(line);
        double lo, hi, dec;
        std::string abbr;
        in >> lo >> hi >> dec >> abbr;
        // Rounding absorbs the limited decimals of the hours: 10.6667 * 3600 = 38400.12 becomes
        // 38400.
        rows.push_back({std::lround(lo * 3600.0), std::lround(hi * 3600.0),
                        std::lround(dec * 3600.0), abbr});
    }
    return rows;
}

TEST(Bndries, TellingRows)
{
    // Each entry is the row number followed by that row's lower and upper right ascension in
    // seconds of time, its lower declination in arcseconds and its index into constel. Row 5 thus
    // starts at 295200 / 3600 = 82 degrees.
    const long rows[][5] = {
        {0, 0, 86400, 316800, 84},        {1, 28800, 52200, 311400, 84},
        {2, 75600, 82800, 310200, 84},    {3, 64800, 75600, 309600, 84},
        {4, 0, 28800, 306000, 16},        {5, 33000, 38400, 295200, 10},
        {352, 0, 12600, -297000, 43},     {353, 27600, 49200, -297000, 18},
        {354, 49200, 64800, -297000, 2},  {355, 12600, 27600, -306000, 53},
        {356, 0, 86400, -324000, 58},
    };
    for (const auto &r : rows) {
        for (int k = 0; k < 4; k++)
            EXPECT_EQ(bndries[4 * r[0] + k], r[1 + k]) << "row " << r[0] << " column " << k;
    }
}

TEST(Bndries, EveryRowMatchesThePublishedTable)
{
    std::vector<Row> rows = published_rows();
    // This must stop the test, since the row count bounds the indexing of bndries below.
    ASSERT_EQ(rows.size(), 357u);
    for (std::size_t i = 0; i < rows.size(); i++) {
        EXPECT_EQ(bndries[4 * i], rows[i].lo) << i;
        EXPECT_EQ(bndries[4 * i + 1], rows[i].hi) << i;
        EXPECT_EQ(bndries[4 * i + 2], rows[i].dec) << i;
        int idx = bndries[4 * i + 3];
        // The range is asserted before idx selects a name from constel, whose valid indices are 0
        // to 88.
        ASSERT_GE(idx, 0);
        ASSERT_LT(idx, 89);
        EXPECT_EQ(std::string(constel[idx], 3), rows[i].abbr) << i;
        if (i > 0) {
            // Index 4 * i - 2 is the previous row's declination: for i = 1, entry 6 (311400) is
            // compared with entry 2 (316800). Equal neighbours are allowed.
            EXPECT_LE(bndries[4 * i + 2], bndries[4 * i - 2]) << "ordered, row " << i;
        }
    }
}

TEST(Constel, TablesAsNamed)
{
    // The positions matter as much as the spellings, because bndries refers to names by index: 84
    // in its first row, 58 in its last. Cancri stands twice, under Can and Cnc.
    EXPECT_STREQ(constel[0], "And Andromedae");
    EXPECT_STREQ(constel[11], "Can Cancri");
    EXPECT_STREQ(constel[22], "Cnc Cancri");
    EXPECT_STREQ(constel[58], "Oct Octantis");
    EXPECT_STREQ(constel[84], "UMi Ursae Minoris");
    EXPECT_STREQ(constel[88], "Vul Vulpeculae");
    for (const char *c : constel) {
        // The length check comes first and stops the test, so that reading c[3] stays inside the
        // string.
        ASSERT_GT(std::strlen(c), 4u);
        EXPECT_EQ(c[3], ' ') << c;
    }
    EXPECT_STREQ(greek[0], "alpha");
    EXPECT_STREQ(greek[14], "omicron");
    EXPECT_STREQ(greek[23], "omega");
}

TEST(Showcname, Headings)
{
    struct Case { const char *in, *heading; };
    // An unknown letter prefix is dropped (xxOri), while an unknown constellation is printed as
    // typed (alpXyz). A digit stays attached to the Greek letter, and underscores in a trailing
    // proper name become blanks.
    const Case cases[] = {
        {"alpOri", " alpha Orionis "},
        {"alp1Cen", " alpha1 Centauri "},
        {"alpOri_Betelgeuse", " alpha Orionis Betelgeuse"},
        {"alp1Cen_Rigel_Kentaurus", " alpha1 Centauri Rigel Kentaurus"},
        {"58_Tau", "58  Tauri "},
        {"58Per", "58  Persei "},
        {"xxOri", "  Orionis "},
        {"alpXyz", " alpha  Xyz"},
        {"betCnc", " beta Cancri "},
        {"betCan", " beta Cancri "},
        {"omiCet_Mira", " omicron Ceti Mira"},
        {"omeCap", " omega Capricorni "},
        {"  gamUMa", " gamma Ursae Majoris "},
        {"", "   "},
    };
    for (const Case &c : cases) {
        std::string out = capture_stdout([&] { showcname(c.in); });
        EXPECT_EQ(out, std::string("\n              ") + c.heading + "\n") << c.in;
    }
}

TEST(Showcname, LongNamesStayInTheBuffer)
{
    std::string name = "alp1Cen_" + std::string(200, 'x');
    std::string out = capture_stdout([&] { showcname(name.c_str()); });
    ASSERT_GE(out.size(), 16u);
    // The first 32 characters are the newline, 15 blanks and the 16 characters of the name with
    // its closing blank.
    EXPECT_EQ(out.compare(0, 32, "\n               alpha1 Centauri "), 0) << out;
    // Uncut, the heading would have 17 + 200 = 217 characters. It is held to 79, between the
    // newline with 14 blanks and the final newline.
    EXPECT_EQ(out.size(), 1 + 14 + 79 + 1);
}

}  // namespace
