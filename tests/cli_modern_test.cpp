// The modern models and the clock of UTC on the command line, end to end:
// the rows under --models iau2006 against NOVAS's published places, the
// leap seconds and the rubber seconds of UTC against the IERS's TAI - UTC,
// and the dates UTC refuses.
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>
#include <nlohmann/json.hpp>
#include "testutil.h"

using namespace orviktest;

namespace {

constexpr double MAS_PER_DEG = 3.6e6;

// The rows of JSON output, each an object.
nlohmann::json json_rows(const CliResult &r)
{
    EXPECT_EQ(r.status, 0) << r.err;
    return nlohmann::json::parse(r.out, nullptr, false);
}

// The fields of a CSV line without quoted commas; quotes undone.
std::vector<std::string> csv_fields(const std::string &line)
{
    std::vector<std::string> out(1);
    bool quoted = false;
    for (std::size_t k = 0; k < line.size(); k++) {
        const char c = line[k];
        if (c == '"' && quoted && k + 1 < line.size() && line[k + 1] == '"')
            out.back() += line[++k];
        else if (c == '"')
            quoted = !quoted;
        else if (c == ',' && !quoted)
            out.emplace_back();
        else
            out.back() += c;
    }
    return out;
}

// The rows of CSV text as maps from field name to value.
std::vector<std::map<std::string, std::string>> csv_rows(const std::string &text)
{
    std::vector<std::string> lines = split_lines(text);
    std::vector<std::map<std::string, std::string>> rows;
    if (lines.empty())
        return rows;
    const std::vector<std::string> names = csv_fields(lines[0]);
    for (std::size_t k = 1; k < lines.size(); k++) {
        const std::vector<std::string> f = csv_fields(lines[k]);
        std::map<std::string, std::string> row;
        for (std::size_t j = 0; j < names.size() && j < f.size(); j++)
            row[names[j]] = f[j];
        rows.push_back(row);
    }
    return rows;
}

// The difference of two right ascensions in hours as an angle on the sky
// at declination dec_deg, mas.
double ra_mas(double a_h, double b_h, double dec_deg)
{
    double d = std::remainder(a_h - b_h, 24.0) * 15.0;
    return d * std::cos(dec_deg * M_PI / 180.0) * MAS_PER_DEG;
}

// The published NOVAS 3.1 places of body at the TT Julian day jd, by quantity.
std::map<std::string, nlohmann::json> novas_places(const std::string &body, double jd)
{
    std::ifstream in(std::string(ORVIK_SOURCE_DIR) + "/tests/data/novas_published.json");
    std::map<std::string, nlohmann::json> found;
    const nlohmann::json all = nlohmann::json::parse(in);
    for (const auto &c : all.at("cases"))
        if (c.at("body") == body && c.at("instant").at("jd").get<double>() == jd)
            found[c.at("quantity").get<std::string>()] = c;
    return found;
}

// The same instant of the Moon in two rows: their ICRS places within
// 3e-8 degrees (0.1 mas), the Moon's motion in 0.2 ms.
void same_moon(const std::map<std::string, std::string> &a,
               const std::map<std::string, std::string> &b, const std::string &what)
{
    for (const char *f : {"ra_icrf_h", "dec_icrf_deg"}) {
        const double scale = f[0] == 'r' ? 15.0 : 1.0;
        EXPECT_VVD(std::strtod(a.at(f).c_str(), nullptr) * scale,
                   std::strtod(b.at(f).c_str(), nullptr) * scale, 3e-8, what + " " + f);
    }
}

}  // namespace

// A row under --models iau2006 carries the places NOVAS 3.1 publishes for
// DE405 with these models (Delta T = 0, as NOVAS's cases take it): the
// astrometric place in the ICRS and the apparent geocentric place within
// 1 mas, the airless topocentric place and altitude and azimuth within
// 2 mas, for Mars at J2000 and in 1969 at the site of the cases.
TEST(CliModern, RowsMeetTheNovasPlaces)
{
    std::string dir = make_tempdir();
    for (const auto &[start, jd] : {std::pair<const char *, double>{"2000-01-01T12:00", 2451545.0},
                                    {"1969-07-20T20:18", 2440423.345833333}}) {
        std::map<std::string, nlohmann::json> novas = novas_places("mars", jd);
        ASSERT_EQ(novas.count("astro_geo") + novas.count("app_topo") + novas.count("altaz"), 3u);
        const nlohmann::json &site = novas.at("app_topo").at("site");
        char where[96];
        std::snprintf(where, sizeof where, "%.4f,%.4f,%.0f", site.at("lon_deg").get<double>(),
                      site.at("lat_deg").get<double>(), site.at("height_m").get<double>());
        CliResult r = run_cli(dir, {"-b", "mars", "-s", start, "--scale", "tt", "--delta-t", "0",
                                    "--site", where, "--models", "iau2006", "--ephemeris",
                                    data_path("de405.bin"), "--no-refraction", "--no-riseset",
                                    "-f", "json"});
        nlohmann::json rows = json_rows(r);
        ASSERT_TRUE(rows.is_array() && rows.size() == 1) << r.out;
        const nlohmann::json &row = rows[0];
        EXPECT_EQ(row.at("models"), "iau2006");
        struct Pair {
            const char *quantity, *ra, *dec;
            double bound_mas;
        };
        for (const Pair &p : {Pair{"astro_geo", "ra_icrf_h", "dec_icrf_deg", 1.0},
                              Pair{"app_geo", "ra_h", "dec_deg", 1.0},
                              Pair{"app_topo", "topo_ra_h", "topo_dec_deg", 2.0}}) {
            const nlohmann::json &v = novas.at(p.quantity).at("values");
            const double dec = v.at("dec_deg").get<double>();
            const std::string what = std::string(p.quantity) + " " + start;
            EXPECT_VVD(ra_mas(row.at(p.ra).get<double>(), v.at("ra_deg").get<double>() / 15.0,
                              dec), 0.0, p.bound_mas, what + " ra");
            EXPECT_VVD((row.at(p.dec).get<double>() - dec) * MAS_PER_DEG, 0.0, p.bound_mas,
                       what + " dec");
        }
        const nlohmann::json &altaz = novas.at("altaz").at("values");
        const double alt = altaz.at("alt_deg").get<double>();
        EXPECT_VVD((row.at("altitude_deg").get<double>() - alt) * MAS_PER_DEG, 0.0, 2.0,
                   std::string("altitude ") + start);
        EXPECT_VVD(std::remainder(row.at("azimuth_deg").get<double>() -
                                      altaz.at("az_deg").get<double>(), 360.0) *
                       std::cos(alt * M_PI / 180.0) * MAS_PER_DEG,
                   0.0, 2.0, std::string("azimuth ") + start);
    }
    remove_tree(dir);
}

// Tried as a new user would, in an empty directory: Mars in UTC under the
// modern models as CSV, each right ascension to 9 decimals of an hour and
// each other angle to 8 of a degree, the fields after the design's own
// named; under the design the row ends with its events, as it always has.
TEST(CliModern, MarsInUtcAsCsv)
{
    std::string dir = make_tempdir();
    const std::vector<std::string> args = {"-b", "mars", "-s", "2021-03-01T00:00Z", "--scale",
                                           "utc", "--ephemeris", data_path("de405.bin"), "-f",
                                           "csv"};
    std::vector<std::string> modern = args;
    modern.insert(modern.end(), {"--models", "iau2006"});
    CliResult r = run_cli(dir, modern);
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> lines = split_lines(r.out);
    ASSERT_EQ(lines.size(), 2u) << r.out;
    EXPECT_NE(lines[0].find(",events,ra_icrf_h,dec_icrf_deg,topo_ra_h,topo_dec_deg,models"),
              std::string::npos) << lines[0];
    std::map<std::string, std::string> row = csv_rows(r.out).at(0);
    EXPECT_EQ(row["time"], "2021-03-01T00:00:00.000Z");
    auto decimals = [](const std::string &x) {
        std::size_t point = x.find('.');
        return point == std::string::npos ? 0 : static_cast<int>(x.size() - point - 1);
    };
    for (const char *ra : {"ra_h", "ra_icrf_h", "topo_ra_h"})
        EXPECT_EQ(decimals(row[ra]), 9) << ra << " " << row[ra];
    for (const char *angle : {"dec_deg", "dec_icrf_deg", "topo_dec_deg", "altitude_deg",
                              "azimuth_deg", "elongation_deg"})
        EXPECT_EQ(decimals(row[angle]), 8) << angle << " " << row[angle];
    EXPECT_EQ(row["models"], "iau2006");
    // Mars that night was in Taurus, 21 degrees north (any almanac).
    EXPECT_EQ(row["constellation"], "Tau");
    EXPECT_VVD(std::strtod(row["dec_icrf_deg"].c_str(), nullptr), 21.1, 0.1, "declination");

    CliResult design = run_cli(dir, args);
    ASSERT_EQ(design.status, 0) << design.err;
    const std::string header = split_lines(design.out).at(0);
    EXPECT_EQ(header.substr(header.size() - 7), ",events") << header;
    remove_tree(dir);
}

// A clock of UTC: its seconds are SI seconds, so that a step of 1 s from
// 23:59:59 on 2016 December 31 gives the leap second 23:59:60 and then
// 00:00:00, each a second of TT after the one before; with TAI - UTC 36 s
// up to the leap second and 37 s after it (IERS Bulletin C 52) and TT =
// TAI + 32.184 s, the rows are the places of TT 00:01:07.184, 08.184 and
// 09.184. Read back as a start, the leap second is the same row, in Oslo
// 00:59:60+01:00; the Moon's place at the 8 decimals of the modern models
// tells its instants apart by the millisecond. In the rubber seconds
// before 1972 TAI - UTC on 1965 January 1 was 3.5401300 s (the IERS's
// table of TAI - UTC). Past ERFA's table UTC keeps its last count.
TEST(CliModern, UtcCountsTheLeapSeconds)
{
    std::string dir = make_tempdir();
    auto moon = [&dir](std::vector<std::string> args) {
        args.insert(args.end(), {"-b", "moon", "--ephemeris", data_path("de405.bin"), "--models",
                                 "iau2006", "--no-riseset", "-f", "csv"});
        CliResult r = run_cli(dir, args);
        EXPECT_EQ(r.status, 0) << r.err;
        return csv_rows(r.out);
    };
    const auto utc = moon({"-s", "2016-12-31T23:59:59Z", "-t", "1s", "-n", "3", "--scale", "utc"});
    const auto tt = moon({"-s", "2017-01-01T00:01:07.184", "-t", "1s", "-n", "3", "--scale", "tt"});
    ASSERT_EQ(utc.size(), 3u);
    ASSERT_EQ(tt.size(), 3u);
    const char *const shown[3] = {"2016-12-31T23:59:59.000Z", "2016-12-31T23:59:60.000Z",
                                  "2017-01-01T00:00:00.000Z"};
    for (int k = 0; k < 3; k++) {
        EXPECT_EQ(utc[k].at("time"), shown[k]);
        same_moon(utc[k], tt[k], shown[k]);
    }
    // The Julian day of a day of 86401 s, as ERFA counts it.
    EXPECT_VVD(std::strtod(utc[1].at("jd").c_str(), nullptr), 2457753.5 + 86400.0 / 86401.0,
               1e-8, "jd of the leap second");

    const auto leap = moon({"-s", "2016-12-31T23:59:60Z", "--scale", "utc"});
    const auto oslo = moon({"-s", "2017-01-01T00:59:60", "--tz", "Europe/Oslo", "--scale", "utc"});
    ASSERT_EQ(leap.size(), 1u);
    ASSERT_EQ(oslo.size(), 1u);
    EXPECT_EQ(leap[0].at("time"), "2016-12-31T23:59:60.000Z");
    EXPECT_EQ(oslo[0].at("time"), "2017-01-01T00:59:60.000+01:00");
    same_moon(leap[0], utc[1], "the leap second read");
    same_moon(oslo[0], utc[1], "the leap second read in Oslo");

    const auto rubber = moon({"-s", "1965-01-01T00:00Z", "--scale", "utc"});
    const auto rubber_tt = moon({"-s", "1965-01-01T00:00:35.724130", "--scale", "tt"});
    ASSERT_EQ(rubber.size(), 1u);
    ASSERT_EQ(rubber_tt.size(), 1u);
    same_moon(rubber[0], rubber_tt[0], "1965");
    EXPECT_EQ(rubber[0].at("time"), "1965-01-01T00:00:00.000Z");

    // Past the years ERFA's table vouches for, its last count, 37 s, said
    // once on standard error.
    CliResult late = run_cli(dir, {"-b", "moon", "-s", "2045-06-01T00:00Z", "-n", "3", "--scale",
                                   "utc", "--ephemeris", data_path("de405.bin"), "--models",
                                   "iau2006", "--no-riseset", "-f", "csv"});
    ASSERT_EQ(late.status, 0) << late.err;
    EXPECT_EQ(late.err, "orvik: UTC in 2045 lies past ERFA's table of leap seconds: TAI - UTC is "
                        "kept at its last 37 s\n");
    const auto late_tt = moon({"-s", "2045-06-01T00:01:09.184", "--scale", "tt"});
    ASSERT_EQ(late_tt.size(), 1u);
    same_moon(csv_rows(late.out).at(0), late_tt[0], "2045");
    remove_tree(dir);
}

// Dates UTC does not have: before 1960, when it began (status 2 and the
// way out), and a second 60 where there was no leap second.
TEST(CliModern, UtcRefusesWhatItLacks)
{
    std::string dir = make_tempdir();
    const struct {
        const char *start;
        const char *message;
    } cases[] = {
        {"1959-12-31T23:59Z", "orvik: UTC is not defined before 1960; use --scale ut or tt\n"},
        {"1900-06-01", "orvik: UTC is not defined before 1960; use --scale ut or tt\n"},
        {"2015-12-31T23:59:60Z",
         "orvik: start date '2015-12-31T23:59:60Z': UTC has no leap second there\n"},
        {"2015-06-30T23:59:61Z",
         "orvik: start date '2015-06-30T23:59:61Z': the second is outside 00 ... 60\n"},
    };
    for (const auto &c : cases) {
        CliResult r = run_cli(dir, {"-b", "sun", "-s", c.start, "--scale", "utc", "--ephemeris",
                                    data_path("de405.bin")});
        EXPECT_EQ(r.status, 2) << c.start;
        EXPECT_EQ(r.err, c.message) << c.start;
        EXPECT_EQ(r.out, "") << c.start;
    }
    // 2015 June 30 had one.
    CliResult r = run_cli(dir, {"-b", "sun", "-s", "2015-06-30T23:59:60Z", "--scale", "utc",
                                "--ephemeris", data_path("de405.bin"), "-f", "csv"});
    EXPECT_EQ(r.status, 0) << r.err;
    remove_tree(dir);
}
