// The command-line mode end to end: its figures against the dialogue's
// printed ones for each kind of object, CSV and JSON read back by Python's
// own parsers, names, dates and zones (dates against ERFA's calendar), every
// error, the chart through a real SVG renderer, and an installed copy run
// from another directory.
#include <erfa.h>
#include <erfam.h>
#include <algorithm>
#include <array>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <iomanip>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>
#include <sys/stat.h>
#include "apparent.h"
#include "time/timescales.h"
#include "dialogue/dialogue.h"
#include "cli/cli.h"
#include "orvik/body.h"
#include "orvik/errors.h"
#include "orvik/events.h"
#include "orvik/place.h"
#include "orvik/riseset.h"
#include "refraction_ref.h"
#include "riseset_ref.h"
#include "testutil.h"

using namespace orviktest;

namespace {

// Greenwich, dates entered in UT, Delta T from the table.
const std::string GREENWICH_INI = "-0.0015\n51.4778\n46.0\n10.0\n1013.0\n2\n0.0\n";

const char *const FIELD_NAMES[] = {
    "time",     "jd",      "delta_t",        "ra_h",        "dec_deg",      "ra",
    "dec",      "distance_au", "magnitude",  "constellation", "elongation_deg", "illuminated",
    "altitude_deg", "azimuth_deg", "transit", "rise",        "set",          "events"};

// The fields of an events listing, in their order.
const char *const EVENT_FIELD_NAMES[] = {
    "time",        "jd",          "body",          "event",
    "value",       "azimuth_deg", "eclipse",       "gamma",
    "magnitude",   "penumbral_magnitude", "umbral_magnitude", "obscuration",
    "lat_deg",     "lon_deg",     "path_width_km", "central_duration_s",
    "duration_min"};

// The same as a Python list.
std::string event_fields_py()
{
    std::string list = "[";
    for (const char *name : EVENT_FIELD_NAMES)
        list += (list.size() > 1 ? ", '" : "'") + std::string(name) + "'";
    return list + "]";
}

// A directory with orvik.ini for Greenwich naming the bundled DE200 file.
std::string site_dir(const std::string &ini = GREENWICH_INI)
{
    std::string dir = make_tempdir();
    write_file(dir + "/orvik.ini", ini + data_path("de200.bin") + "\n");
    return dir;
}

// The fields of a CSV line without quoted commas or line ends; quotes undone.
std::vector<std::string> csv_fields(const std::string &line)
{
    std::vector<std::string> out;
    std::string f;
    bool quoted = false;
    for (std::size_t k = 0; k < line.size(); k++) {
        char c = line[k];
        if (quoted) {
            if (c == '"' && k + 1 < line.size() && line[k + 1] == '"') {
                f += '"';
                k++;
            } else if (c == '"') {
                quoted = false;
            } else {
                f += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            out.push_back(f);
            f.clear();
        } else {
            f += c;
        }
    }
    out.push_back(f);
    return out;
}

// The rows of CSV text as maps from field name to value.
std::vector<std::map<std::string, std::string>> csv_rows(const std::string &text)
{
    std::vector<std::string> lines = split_lines(text);
    std::vector<std::map<std::string, std::string>> rows;
    if (lines.empty())
        return rows;
    std::vector<std::string> names = csv_fields(lines[0]);
    for (std::size_t k = 1; k < lines.size(); k++) {
        std::vector<std::string> f = csv_fields(lines[k]);
        std::map<std::string, std::string> row;
        for (std::size_t j = 0; j < names.size() && j < f.size(); j++)
            row[names[j]] = f[j];
        rows.push_back(row);
    }
    return rows;
}

// First submatch of pattern in text, or "" (failing the test).
std::string grab(const std::string &text, const std::string &pattern, int group = 1)
{
    std::smatch m;
    if (!std::regex_search(text, m, std::regex(pattern))) {
        ADD_FAILURE() << "no match for " << pattern << " in\n" << text;
        return "";
    }
    return m[group].str();
}

// A dialogue date line "2024 March 15 Friday  5h 25m 57.285s  UT" after
// heading, as ISO 8601 ("2024-03-15T05:25:57.285Z").
std::string dialogue_time(const std::string &text, const std::string &heading)
{
    static const char *const months[] = {"January", "February", "March",     "April",
                                         "May",     "June",     "July",      "August",
                                         "September", "October", "November", "December"};
    std::smatch m;
    std::regex re(heading + " (\\d+) (\\w+) (\\d+) \\w+ +(\\d+)h (\\d\\d)m (\\d\\d\\.\\d{3})s  UT");
    if (!std::regex_search(text, m, re)) {
        ADD_FAILURE() << "no " << heading << " line in\n" << text;
        return "";
    }
    int month = 0;
    for (int k = 0; k < 12; k++)
        if (m[2].str() == months[k])
            month = k + 1;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%s:%sZ", std::stoi(m[1].str()), month,
                  std::stoi(m[3].str()), std::stoi(m[4].str()), m[5].str().c_str(),
                  m[6].str().c_str());
    return buf;
}

// The dialogue's apparent R.A. and Dec. text without its padding.
void dialogue_place(const std::string &text, std::string *ra, std::string *dec)
{
    std::smatch m;
    std::regex re("Apparent: +R\\.A\\. +(\\d+h \\d\\dm \\d\\d\\.\\d{3}s) +Dec(?:\\.|lination) +"
                  "(-?) *(\\d+d \\d\\d' \\d\\d\\.\\d\\d\")");
    ASSERT_TRUE(std::regex_search(text, m, re)) << text;
    *ra = m[1].str();
    *dec = m[2].str() + m[3].str();
}

double num(const std::string &s)
{
    return std::strtod(s.c_str(), nullptr);
}

struct DialogueCase {
    const char *what;
    const char *body;      // command-line body
    const char *input;     // dialogue replies after the date, interval and count
    const char *start;     // ISO start of the one step
    const char *dialogue_date;   // the same instant as the dialogue's replies
};

// For each kind of object the command line gives the dialogue's printed
// figures for the same instant and site: the same digits of R.A., Dec.,
// altitude, azimuth and event times, and the distance, magnitude, phase and
// elongation wherever the dialogue prints them.
TEST(CliAgreesWithDialogue, EveryKindOfObject)
{
    std::string stars = data_path("star.cat"), orbits = data_path("orbit.cat");
    const DialogueCase cases[] = {
        {"Sun", "sun", "0\n", "2024-03-15T09:30:00", "2024\n3\n15\n9\n30\n0\n"},
        {"Moon", "moon", "3\n", "2024-03-15", "2024\n3\n15\n0\n0\n0\n"},
        {"Mars", "mars", "4\n", "2024-03-15", "2024\n3\n15\n0\n0\n0\n"},
        {"Vega", "star:Vega", "88\nSTARS\n4\n\n0\n", "2024-03-15T21:00", "2024\n3\n15\n21\n0\n0\n"},
        {"Halley", "orbit:Halley", "99\nORBITS\n31\n", "1986-02-01T06:00",
         "1986\n2\n1\n6\n0\n0\n"},
    };
    for (const DialogueCase &c : cases) {
        std::string dir = site_dir();
        std::string input = std::string(c.dialogue_date) + "1\n1\n" + c.input;
        input = std::regex_replace(input, std::regex("STARS"), stars);
        input = std::regex_replace(input, std::regex("ORBITS"), orbits);
        RunResult d = run_orvik(dir, input);
        ASSERT_EQ(d.status, 0) << c.what << d.out;
        CliResult r = run_cli(dir, {"-b", c.body, "-s", c.start, "-f", "csv", "--star-catalogue",
                                    stars, "--orbit-catalogue", orbits});
        ASSERT_EQ(r.status, 0) << c.what << r.err;
        auto rows = csv_rows(r.out);
        ASSERT_EQ(rows.size(), 1u) << c.what << r.out;
        auto &row = rows[0];
        std::string ra, dec;
        dialogue_place(d.out, &ra, &dec);
        EXPECT_EQ(row["ra"], ra) << c.what;
        EXPECT_EQ(row["dec"], dec) << c.what;
        // The decimal place is the text's within its rounding.
        double h = num(grab(ra, "(\\d+)h")), mi = num(grab(ra, "(\\d+)m")),
               se = num(grab(ra, "m (\\S+)s"));
        EXPECT_VVD(num(row["ra_h"]), h + mi / 60 + se / 3600, 0.0006 / 3600, c.what);
        EXPECT_VVD(num(row["altitude_deg"]), num(grab(d.out, "Altitude (\\S+) deg")), 0.0005001,
                   c.what);
        EXPECT_VVD(num(row["azimuth_deg"]), num(grab(d.out, "Azimuth (\\S+) deg")), 0.0005001,
                   c.what);
        EXPECT_EQ(row["transit"], dialogue_time(d.out, "local meridian transit")) << c.what;
        if (std::string(c.what) != "Vega") {
            EXPECT_EQ(row["rise"], dialogue_time(d.out, "rises")) << c.what;
            EXPECT_EQ(row["set"], dialogue_time(d.out, "sets")) << c.what;
            EXPECT_EQ(row["events"], "") << c.what;
        } else {
            // Vega never sets at Greenwich: no rise, no set, and the reason.
            EXPECT_EQ(d.out.find("\nrises "), std::string::npos);
            EXPECT_EQ(row["rise"], "");
            EXPECT_EQ(row["events"], "circumpolar");
        }
        EXPECT_VVD(num(row["delta_t"]) / 86400.0 + num(row["jd"]),
                   num(grab(d.out, "JD (\\d+\\.\\d+),")) + num(row["delta_t"]) / 86400.0, 0.006,
                   c.what);
        if (std::string(c.what) == "Mars" || std::string(c.what) == "Halley") {
            EXPECT_VVD(num(row["distance_au"]), num(grab(d.out, "true geocentric distance (\\S+)")),
                       5.0001e-8, c.what);
            EXPECT_VVD(num(row["magnitude"]), num(grab(d.out, "visual magnitude (\\S+),")),
                       0.05001, c.what);
            EXPECT_VVD(num(row["illuminated"]), num(grab(d.out, "phase (\\S+)\n")), 0.0005001,
                       c.what);
            EXPECT_VVD(num(row["elongation_deg"]),
                       num(grab(d.out, "elongation from sun (\\S+) degrees")), 0.005001, c.what);
            EXPECT_EQ(row["constellation"], grab(d.out, "(\\w{3}) [A-Za-z ]+\\. +Apparent:"));
        }
        if (std::string(c.what) == "Moon") {
            EXPECT_VVD(num(row["elongation_deg"]), num(grab(d.out, "Elongation from sun (\\S+) deg")),
                       0.005001, c.what);
            EXPECT_VVD(num(row["illuminated"]), num(grab(d.out, "Illuminated fraction (\\S+)")),
                       0.005001, c.what);
            // The geometric distance at the instant against the dialogue's
            // at the retarded time: they differ by the light time's motion.
            EXPECT_VVD(num(row["distance_au"]),
                       num(grab(d.out, "Distance (\\S+) Earth-radii")) * 6378.14 / 149597870.66,
                       2e-9, c.what);
            EXPECT_EQ(row["magnitude"], "");
        }
        if (std::string(c.what) == "Sun") {
            // Nothing made up: the Sun has no magnitude, elongation or phase here.
            EXPECT_EQ(row["magnitude"], "");
            EXPECT_EQ(row["elongation_deg"], "");
            EXPECT_EQ(row["illuminated"], "");
            EXPECT_NE(row["distance_au"], "");
        }
        if (std::string(c.what) == "Vega") {
            EXPECT_EQ(row["distance_au"], "");
            EXPECT_VVD(num(row["magnitude"]), num(grab(d.out, "visual magnitude (\\S+)\n")),
                       0.05001, c.what);
            EXPECT_VVD(num(row["elongation_deg"]),
                       num(grab(d.out, "elongation from sun (\\S+) degrees")), 0.005001, c.what);
            EXPECT_EQ(row["constellation"], "Lyr");
        }
        remove_tree(dir);
    }
}

// Runs Debian's python3 with the script on the file; returns its exit status.
int python(const std::string &dir, const std::string &script, const std::string &file)
{
    write_file(dir + "/check.py", script);
    std::string cmd = "cd " + shell_quote(dir) + " && /usr/bin/python3 check.py " +
                      shell_quote(file) + " > py.out 2>&1";
    int rc = std::system(cmd.c_str());
    if (rc != 0)
        ADD_FAILURE() << read_file(dir + "/py.out");
    return rc;
}

std::string names_list()
{
    std::string s = "[";
    for (const char *n : FIELD_NAMES)
        s += std::string("'") + n + "',";
    return s + "]";
}

// CSV and JSON read back by Python's csv and json modules: every field in
// its order, numbers as numbers, empty fields as nothing (CSV) and null
// (JSON), the Dec. text with its quotes intact.
TEST(CliFormats, CsvAndJsonParseWithRealReaders)
{
    std::string dir = site_dir();
    CliResult csv = run_cli(dir, {"-b", "moon", "-s", "2026-12-22", "-n", "30", "-f", "csv"});
    ASSERT_EQ(csv.status, 0) << csv.err;
    write_file(dir + "/moon.csv", csv.out);
    EXPECT_EQ(python(dir,
                     "import csv, sys\n"
                     "rows = list(csv.reader(open(sys.argv[1], newline='')))\n"
                     "assert rows[0] == " + names_list() + ", rows[0]\n"
                     "assert len(rows) == 31, len(rows)\n"
                     "for r in rows[1:]:\n"
                     "    assert len(r) == 18\n"
                     "    float(r[1]); float(r[3]); float(r[4]); float(r[12])\n"
                     "    assert r[6].endswith('\"') and \"'\" in r[6], r[6]\n"
                     "    assert r[8] == '' and r[9] != ''\n"
                     "    assert 0 <= float(r[11]) <= 1\n"
                     "assert sum(1 for r in rows[1:] if r[15]) >= 27\n",
                     "moon.csv"),
              0);

    CliResult json = run_cli(dir, {"-b", "sun", "-s", "2026-06-21", "-n", "3", "-f", "json"});
    ASSERT_EQ(json.status, 0) << json.err;
    write_file(dir + "/sun.json", json.out);
    EXPECT_EQ(python(dir,
                     "import json, sys\n"
                     "rows = json.load(open(sys.argv[1]))\n"
                     "assert len(rows) == 3\n"
                     "for r in rows:\n"
                     "    assert list(r.keys()) == " + names_list() + ", list(r.keys())\n"
                     "    assert isinstance(r['jd'], float) and isinstance(r['ra_h'], float)\n"
                     "    assert isinstance(r['ra'], str) and isinstance(r['time'], str)\n"
                     "    assert r['magnitude'] is None and r['elongation_deg'] is None\n"
                     "    assert r['events'] is None\n"
                     "    assert abs(r['dec_deg'] - 23.43) < 0.05\n",
                     "sun.json"),
              0);

    // No row at all still makes a valid array: not possible (count >= 1),
    // but a single row is an array of one.
    CliResult one = run_cli(dir, {"-b", "mars", "-s", "2026-06-21", "-f", "json", "--no-riseset"});
    write_file(dir + "/one.json", one.out);
    EXPECT_EQ(python(dir,
                     "import json, sys\n"
                     "rows = json.load(open(sys.argv[1]))\n"
                     "assert len(rows) == 1 and rows[0]['rise'] is None and rows[0]['transit'] is None\n",
                     "one.json"),
              0);
    remove_tree(dir);
}

// Every kind of body (a planet, the Sun, the Moon, J2000 and B1950 catalogue
// stars, elliptic, parabolic and hyperbolic orbits), as rows and as events,
// in every format: nothing but the rows reaches standard output (a B1950
// star's FK4 to FK5 conversion once printed its line there), CSV and JSON
// read back by Python's own readers, the table its heading and a line per
// row, the same places in all three. The B1950 entry of Sirius, converted,
// is within 2" of the J2000 (Hipparcos) entry.
TEST(CliFormats, EveryKindOfBodyInEveryFormatParsesBack)
{
    std::string dir = site_dir();
    write_file(dir + "/kinds.cat",
               "2000  6 45  8.9158 -16 42 58.006   -3.8007  -122.310 0.0 0.37900 -1.44 Sirius\n"
               "1950  6 42 56.714 -16 38 45.35   -3.847  -120.53 -7.6 0.375 -1.44 Sirius_FK4\n");
    write_file(dir + "/kinds.orb",
               "2459800.50000 10.586795 80.266436 73.531625 2.76661904 0.0\n"
               "0.07863576 334.327170 2451545.0 3.33 0.648 Ceres\n"
               "2461000.5 60.0 100.0 30.0 0.8 0.0\n"
               "1.0 0.0 2451545.0 6.0 0.0 Parabola\n"
               "2461000.5 30.0 200.0 60.0 1.5 0.0\n"
               "1.2 0.0 2451545.0 7.0 0.0 Hyperbola\n");
    const char *bodies[] = {"mars",    "sun",      "moon",     "star:#1", "star:#2",
                            "orbit:#1", "orbit:#2", "orbit:#3"};
    const int n = 3;
    std::map<std::string, std::map<std::string, std::string>> firsts;   // body: CSV row 1
    for (const char *body : bodies) {
        for (bool events : {false, true}) {
            std::vector<std::string> args = {"-b", body, "-s", "2025-05-20", "-n",
                                             std::to_string(n), "--star-catalogue", "kinds.cat",
                                             "--orbit-catalogue", "kinds.orb"};
            if (events)
                args.push_back("--events=riseset");
            const std::string what = std::string(body) + (events ? " events" : " rows");
            std::vector<std::string> fields(std::begin(EVENT_FIELD_NAMES),
                                            std::end(EVENT_FIELD_NAMES));
            if (!events)
                fields.assign(std::begin(FIELD_NAMES), std::end(FIELD_NAMES));
            std::string names = "[";
            for (const std::string &f : fields)
                names += "'" + f + "',";
            names += "]";

            std::vector<std::string> a = args;
            a.insert(a.end(), {"-f", "csv"});
            CliResult csv = run_cli(dir, a);
            ASSERT_EQ(csv.status, 0) << what << csv.err;
            EXPECT_EQ(csv.err, "") << what;
            write_file(dir + "/out.csv", csv.out);
            EXPECT_EQ(python(dir,
                             "import csv, sys\n"
                             "rows = list(csv.reader(open(sys.argv[1], newline='', "
                             "encoding='utf-8'), strict=True))\n"
                             "assert rows[0] == " + names + ", rows[0]\n"
                             "assert len(rows) > 1, rows\n"
                             "for r in rows[1:]:\n"
                             "    assert len(r) == len(rows[0]), r\n"
                             "    float(r[1])\n",
                             "out.csv"),
                      0)
                << what;

            a = args;
            a.insert(a.end(), {"-f", "json"});
            CliResult json = run_cli(dir, a);
            ASSERT_EQ(json.status, 0) << what << json.err;
            EXPECT_EQ(json.err, "") << what;
            write_file(dir + "/out.json", json.out);
            EXPECT_EQ(python(dir,
                             "import json, sys\n"
                             "rows = json.load(open(sys.argv[1], encoding='utf-8'))\n"
                             "assert len(rows) > 0, rows\n"
                             "for r in rows:\n"
                             "    assert list(r.keys()) == " + names + ", r\n"
                             "    assert isinstance(r['jd'], float)\n",
                             "out.json"),
                      0)
                << what;

            CliResult table = run_cli(dir, args);
            ASSERT_EQ(table.status, 0) << what << table.err;
            EXPECT_EQ(table.err, "") << what;
            std::vector<std::string> lines = split_lines(table.out);
            const std::size_t rows = csv_rows(csv.out).size();
            // The heading's lines, a blank one, the column headings, the rows.
            std::size_t blank = 0;
            while (blank < lines.size() && !lines[blank].empty())
                blank++;
            const std::size_t first = blank + 2;   // the first row's line
            ASSERT_EQ(lines.size(), first + rows) << what << table.out;
            EXPECT_EQ(lines[blank + 1].rfind("Time", 0), 0u) << what << lines[blank + 1];
            for (std::size_t k = first; k < lines.size(); k++)
                EXPECT_EQ(lines[k].rfind("2025-05-", 0), 0u) << what << lines[k];
            if (events)
                continue;
            ASSERT_EQ(rows, static_cast<std::size_t>(n)) << what;
            std::vector<std::map<std::string, std::string>> c = csv_rows(csv.out);
            for (int k = 0; k < n; k++) {
                EXPECT_NE(json.out.find("\"ra\":\"" + c[k]["ra"] + "\""), std::string::npos)
                    << what << " " << c[k]["ra"];
                EXPECT_NE(lines[first + k].find(c[k]["ra"]), std::string::npos) << what;
            }
            firsts[body] = c[0];
        }
    }
    const double arcsec = 1.0 / 3600.0;
    const double dec = num(firsts["star:#1"]["dec_deg"]);
    EXPECT_VVD((num(firsts["star:#2"]["ra_h"]) - num(firsts["star:#1"]["ra_h"])) * 15.0 *
                   std::cos(dec * M_PI / 180.0),
               0.0, 2.0 * arcsec, "B1950 Sirius RA against J2000");
    EXPECT_VVD(num(firsts["star:#2"]["dec_deg"]), dec, 2.0 * arcsec, "B1950 Sirius Dec");
    remove_tree(dir);
}

// The table a person reads: the heading, aligned columns within 120
// characters, and a row per step.
TEST(CliFormats, TableIsAlignedAndNarrow)
{
    std::string dir = site_dir();
    CliResult r = run_cli(dir, {"-b", "moon", "-s", "2026-12-22", "-n", "5", "--tz",
                                "Australia/Sydney"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> lines = split_lines(r.out);
    ASSERT_EQ(lines.size(), 12u) << r.out;
    EXPECT_EQ(lines[0], "The Moon");
    EXPECT_NE(lines[1].find("51.4778"), std::string::npos);
    EXPECT_NE(lines[2].find("Australia/Sydney"), std::string::npos);
    EXPECT_NE(lines[3].find("Delta T"), std::string::npos);
    EXPECT_EQ(lines[4], "Ephemeris: JPL DE200 (" + data_path("de200.bin") + ")");
    for (const std::string &l : lines)
        EXPECT_LE(l.size(), 120u) << l;
    EXPECT_EQ(lines[6].find("Time"), 0u);
    // Every row puts its R.A. and altitude at the same columns as the heading.
    std::size_t ra_end = lines[6].find("RA") + 2;
    for (int k = 7; k < 12; k++) {
        EXPECT_EQ(lines[k].find("2026-12-2"), 0u) << lines[k];
        EXPECT_EQ(lines[k][ra_end - 1], 's') << lines[k];
        EXPECT_NE(lines[k].find("+11:00"), std::string::npos) << lines[k];
    }
    remove_tree(dir);
}

// Names: whole parts of an entry's name first, ignoring case, then
// substrings; several matches list them; entry numbers.
TEST(CliNames, StarsAndOrbitsByNameAndNumber)
{
    std::string dir = site_dir();
    struct {
        const char *body;
        const char *heading;   // first line of the table
    } cases[] = {
        {"star:Vega", "alpLyr_Vega"},     {"star:vega", "alpLyr_Vega"},
        {"STAR:VEGA", "alpLyr_Vega"},     {"star:Rigel", "betOri_Rigel"},
        {"star:alpCMa", "alpCMa_Sirius"}, {"star:#1", "alpCMa_Sirius"},
        {"star:Deneb", "alpCyg_Deneb"},   {"star:alpLyr_Vega", "alpLyr_Vega"},
        {"star:rigel_kentaurus", "alp1Cen_Rigel_Kent"},
        {"star:#4", "alpLyr_Vega"},       {"star:Kentaur", "alp1Cen_Rigel_Kent"},
        {"orbit:Halley", "Halley"},       {"orbit:halley", "Halley"},
        {"orbit:#1", "Ceres"},            {"orbit:#31", "Halley"},
        {"Moon", "The Moon"},             {"JUPITER", "Jupiter"},
    };
    for (const auto &c : cases) {
        CliResult r = run_cli(dir, {"-b", c.body, "-s", "2026-01-01", "--no-riseset",
                                    "--star-catalogue", data_path("star.cat"),
                                    "--orbit-catalogue", data_path("orbit.cat")});
        ASSERT_EQ(r.status, 0) << c.body << r.err;
        EXPECT_EQ(split_lines(r.out)[0].rfind(c.heading, 0), 0u) << c.body << "\n" << r.out;
    }
    // Two entries have Markab as proper name, three hold Kaus in theirs:
    // each is listed after the error line.
    std::string cat = read_file(data_path("star.cat"));
    for (const char *name : {"Markab", "kaus"}) {
        CliResult r = run_cli(dir, {"-b", std::string("star:") + name, "--star-catalogue",
                                    data_path("star.cat")});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        std::vector<std::string> lines = split_lines(r.err);
        ASSERT_EQ(lines.size(), std::string(name) == "kaus" ? 4u : 3u) << r.err;
        EXPECT_EQ(lines[0].rfind("orvik: ", 0), 0u);
        EXPECT_NE(lines[0].find(name), std::string::npos);
        for (std::size_t k = 1; k < lines.size(); k++) {
            std::smatch m;
            ASSERT_TRUE(std::regex_search(lines[k], m, std::regex("#(\\d+) (\\S+)"))) << lines[k];
            // The listed entry number holds the listed name.
            std::string entry = split_lines(cat)[std::stoul(m[1].str()) - 1];
            EXPECT_NE(entry.find(" " + m[2].str()), std::string::npos) << lines[k];
            EXPECT_NE(m[2].str().find(std::string(name) == "kaus" ? "Kaus" : "Markab"),
                      std::string::npos) << lines[k];
        }
    }
    remove_tree(dir);
}

// The time fields of the rows of a CSV run.
// The Julian day of the present instant by the clock the program reads for
// "now" (the system's real-time clock, taken as UT).
double realtime_jd()
{
    std::timespec ts;
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return 2440587.5 + (static_cast<double>(ts.tv_sec) + 1.0e-9 * ts.tv_nsec) / 86400.0;
}

std::vector<std::string> times(const CliResult &r)
{
    std::vector<std::string> out;
    for (auto &row : csv_rows(r.out))
        out.push_back(row["time"]);
    return out;
}

// Dates as given and printed: ISO forms, offsets, steps across midnight,
// --end inclusive, and a zone's clock change.
TEST(CliDates, FormsStepsEndsAndZones)
{
    std::string dir = site_dir();
    struct {
        std::vector<std::string> args;
        std::vector<std::string> times;
    } cases[] = {
        {{"-s", "2026-12-22"}, {"2026-12-22T00:00:00.000Z"}},
        {{"-s", "2026-12-22T18:30"}, {"2026-12-22T18:30:00.000Z"}},
        {{"-s", "2026-12-22T18:30:05.25"}, {"2026-12-22T18:30:05.250Z"}},
        {{"-s", "2026-12-22T18:30+02:00"}, {"2026-12-22T16:30:00.000Z"}},
        {{"-s", "2026-12-22T05:41:09.5Z", "--tz", "Australia/Sydney"},
         {"2026-12-22T16:41:09.500+11:00"}},
        {{"-s", "2026-12-22T22:00", "-t", "1h", "-n", "3"},
         {"2026-12-22T22:00:00.000Z", "2026-12-22T23:00:00.000Z", "2026-12-23T00:00:00.000Z"}},
        {{"-s", "2026-12-31T23:59:30", "-t", "90s", "-n", "2"},
         {"2026-12-31T23:59:30.000Z", "2027-01-01T00:01:00.000Z"}},
        {{"-s", "2026-01-01", "-e", "2026-01-03"},
         {"2026-01-01T00:00:00.000Z", "2026-01-02T00:00:00.000Z", "2026-01-03T00:00:00.000Z"}},
        {{"-s", "2026-01-01", "-e", "2026-01-02T23:59", "-t", "0.5"},
         {"2026-01-01T00:00:00.000Z", "2026-01-01T12:00:00.000Z", "2026-01-02T00:00:00.000Z",
          "2026-01-02T12:00:00.000Z"}},
        {{"-s", "2026-01-01T12:00", "-t", "-6h", "-n", "2"},
         {"2026-01-01T12:00:00.000Z", "2026-01-01T06:00:00.000Z"}},
        // Sydney's clocks go from 02:00 to 03:00 on 2026 October 4: a step
        // of an hour is 3600 s, so 01:00 is followed by 03:00.
        {{"-s", "2026-10-04T00:00", "--tz", "Australia/Sydney", "-t", "1h", "-n", "4"},
         {"2026-10-04T00:00:00.000+10:00", "2026-10-04T01:00:00.000+10:00",
          "2026-10-04T03:00:00.000+11:00", "2026-10-04T04:00:00.000+11:00"}},
        // And back from 03:00 to 02:00 on 2026 April 5: 02:30 comes twice.
        {{"-s", "2026-04-05T01:30", "--tz", "Australia/Sydney", "-t", "1h", "-n", "3"},
         {"2026-04-05T01:30:00.000+11:00", "2026-04-05T02:30:00.000+11:00",
          "2026-04-05T02:30:00.000+10:00"}},
        {{"-s", "2026-06-01T12:00", "--tz", "-03:30"}, {"2026-06-01T12:00:00.000-03:30"}},
        {{"-s", "2026-06-01T12:00", "--scale", "tt"}, {"2026-06-01T12:00:00.000"}},
    };
    for (const auto &c : cases) {
        std::vector<std::string> args = {"-b", "sun", "-f", "csv", "--no-riseset"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        CliResult r = run_cli(dir, args);
        ASSERT_EQ(r.status, 0) << c.args[1] << r.err;
        EXPECT_EQ(times(r), c.times) << c.args[1];
    }

    // A skipped local time is read as mktime reads it: 02:30 on the
    // morning the clocks go forward, taken on standard time, is 03:30+11:00.
    CliResult skipped = run_cli(dir, {"-b", "sun", "-f", "csv", "--no-riseset", "-s",
                                      "2026-10-04T02:30", "--tz", "Australia/Sydney"});
    ASSERT_EQ(skipped.status, 0);
    EXPECT_EQ(times(skipped)[0], "2026-10-04T03:30:00.000+11:00");

    // A TT date is the UT instant Delta T earlier: the same place there.
    CliResult tt = run_cli(dir, {"-b", "moon", "-f", "csv", "--no-riseset", "-s",
                                 "2026-06-01T12:00", "--scale", "tt"});
    ASSERT_EQ(tt.status, 0) << tt.err;
    auto t = csv_rows(tt.out)[0];
    double dt = num(t["delta_t"]);
    ASSERT_GT(dt, 30.0);
    char ut_time[64];
    std::snprintf(ut_time, sizeof ut_time, "2026-06-01T11:%02d:%06.3f",
                  static_cast<int>((3600.0 - dt) / 60.0),
                  std::fmod(3600.0 - dt, 60.0));
    CliResult ut = run_cli(dir, {"-b", "moon", "-f", "csv", "--no-riseset", "-s", ut_time});
    ASSERT_EQ(ut.status, 0) << ut_time << ut.err;
    auto u = csv_rows(ut.out)[0];
    EXPECT_VVD(num(u["ra_h"]), num(t["ra_h"]), 2e-8, ut_time);
    EXPECT_VVD(num(u["dec_deg"]), num(t["dec_deg"]), 2e-7, ut_time);
    EXPECT_VVD(num(t["jd"]) - num(u["jd"]), dt / 86400.0, 1e-8, "TT - UT");

    // --delta-t: any value used as given, 0 included.
    for (const char *given : {"0", "65.5", "-20"}) {
        CliResult r = run_cli(dir, {"-b", "sun", "-f", "csv", "--no-riseset", "-s", "2026-06-01",
                                    "--delta-t", given});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_VVD(num(csv_rows(r.out)[0]["delta_t"]), num(given), 1e-9, given);
    }

    // now: the system clock, between readings of the same clock before and
    // after the run. time() would not do: it is the kernel's coarse clock, a
    // tick behind, so in the first milliseconds of a second it still gives
    // the last one while the program has read the new one.
    double before = realtime_jd();
    CliResult now = run_cli(dir, {"-b", "sun", "-f", "csv", "--no-riseset"});
    double after = realtime_jd();
    ASSERT_EQ(now.status, 0) << now.err;
    double jd = num(csv_rows(now.out)[0]["jd"]);
    const double margin = 1.0e-8;   // days: the printed 8 decimals' rounding, with room
    EXPECT_GE(jd, before - margin) << std::setprecision(17) << before;
    EXPECT_LE(jd, after + margin) << std::setprecision(17) << after;
    remove_tree(dir);
}

// The date reader and writer against ERFA's proleptic Gregorian calendar,
// astronomical years and expanded years included.
TEST(CliDates, IsoDatesAgainstErfa)
{
    orvik::CliZone ut;
    ASSERT_TRUE(orvik::cli_zone("UTC", &ut));
    struct {
        const char *text;
        int y, m, d;
        double fraction;   // of the day
        const char *written;
    } cases[] = {
        {"2026-12-22", 2026, 12, 22, 0.0, "2026-12-22T00:00:00.000Z"},
        {"2000-01-01T12:00", 2000, 1, 1, 0.5, "2000-01-01T12:00:00.000Z"},
        {"1582-10-04T06:00:00", 1582, 10, 4, 0.25, "1582-10-04T06:00:00.000Z"},
        {"1600-02-29", 1600, 2, 29, 0.0, "1600-02-29T00:00:00.000Z"},
        {"0000-03-01", 0, 3, 1, 0.0, "0000-03-01T00:00:00.000Z"},
        {"-0500-03-01T18:00", -500, 3, 1, 0.75, "-0500-03-01T18:00:00.000Z"},
        {"-4712-01-01T12:00", -4712, 1, 1, 0.5, "-4712-01-01T12:00:00.000Z"},
        {"+17191-01-01", 17191, 1, 1, 0.0, "+17191-01-01T00:00:00.000Z"},
        {"+2026-06-30T23:59:59.999", 2026, 6, 30, 86399.999 / 86400.0,
         "2026-06-30T23:59:59.999Z"},
        // A blank for the T, as the table prints a time.
        {"2026-12-22 12:00", 2026, 12, 22, 0.5, "2026-12-22T12:00:00.000Z"},
        {"-0500-03-01 18:00:00", -500, 3, 1, 0.75, "-0500-03-01T18:00:00.000Z"},
    };
    for (const auto &c : cases) {
        double djm0, djm;
        ASSERT_EQ(eraCal2jd(c.y, c.m, c.d, &djm0, &djm), 0) << c.text;
        double jd;
        ASSERT_TRUE(orvik::cli_parse_date(c.text, ut, false, &jd)) << c.text;
        EXPECT_VVD(jd, djm0 + djm + c.fraction, 2e-9, c.text);
        char buf[orvik::CLITIME];
        orvik::cli_format_time(jd, ut, false, false, buf, sizeof buf);
        EXPECT_STREQ(buf, c.written);
    }
    for (const char *bad : {"2026-13-01", "2026-02-29", "2026-12-32", "26-12-22", "2026-12-22T24:00",
                            "2026-12-22T12:60", "2026-12-22T12:00:60", "2026-12-22  12:00",
                            "2026-12-22 ", "2026-12-22 T12:00", "2026-12-22T12", "12345-01-01",
                            "2026-12-22Tx", "2026-12-22+25:00",
                            "2026-12-22T12:00+01:00:60", "2026-12-22T12:00+01:00:",
                            "2026-12-22T12:00+01:00:5", "", "now!", "2026-1-1"}) {
        double jd;
        EXPECT_FALSE(orvik::cli_parse_date(bad, ut, false, &jd)) << bad;
    }
    double jd;
    EXPECT_FALSE(orvik::cli_parse_date("2026-12-22T00:00Z", ut, true, &jd)) << "TT with Z";
}

// A directory with a recognisable eph.ans; every error run must leave it.
struct ErrorCase {
    std::vector<std::string> args;
    int status;
    const char *message;   // part of the one line on standard error
};

TEST(CliErrors, MessageStatusNoOutputNoPrompt)
{
    std::string dir = site_dir();
    write_file(dir + "/damaged.bin", std::string(20000, 'x'));
    write_file(dir + "/short.bin", "abc");
    write_file(dir + "/bad.cat", std::string(300, 'x') + "\n");
    write_file(dir + "/huge.cat", std::string(2 << 20, 'x'));   // no line end: not text
    // A FIFO without a writer: opened blocking, it would hold the run forever.
    ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((dir + "/fifo.svg").c_str(), 0600), 0);
    write_file(dir + "/fifo8.ini", GREENWICH_INI + "fifo\n");
    const std::string stars = data_path("star.cat");
    std::string many = "star:#1";   // one body more than a run takes
    for (int k = 2; k <= orvik::MAXBODIES + 1; k++)
        many += ",star:#" + std::to_string(k);
    const ErrorCase cases[] = {
        {{"--bogus"}, 2, "unknown option '--bogus'"},
        {{"-x"}, 2, "unknown option '-x'"},
        {{"-b"}, 2, "needs a value"},
        {{"-s", "2026-01-01"}, 2, "no body"},
        {{"-b", "earth"}, 2, "no body \"earth\" (sun, moon"},
        {{"-b", "star:"}, 2, "no body \"star:\""},
        {{"-b", "star:Nosuchstar", "--star-catalogue", stars}, 2, "no star"},
        {{"-b", "orbit:Nosuch", "--orbit-catalogue", data_path("orbit.cat")}, 2, "no orbit"},
        {{"-b", "orbit:Halley"}, 1, "cannot read the orbit catalogue orbit.cat"},
        {{"-b", "star:#0", "--star-catalogue", stars}, 2, "not a number from 1"},
        {{"-b", "star:#99999", "--star-catalogue", stars}, 2, "no entry 99999"},
        {{"-b", "sun", "-s", "2026-02-30"}, 2, "start date '2026-02-30'"},
        {{"-b", "sun", "-s", "yesterday"}, 2, "start date 'yesterday'"},
        {{"-b", "sun", "-e", "2026-13-01", "-s", "2026-01-01"}, 2, "end date"},
        {{"-b", "sun", "-s", "2026-01-02", "-e", "2026-01-01"}, 2, "before the start"},
        {{"-b", "sun", "-t", "0"}, 2, "step is zero"},
        {{"-b", "sun", "-t", "0h"}, 2, "step is zero"},
        {{"-b", "sun", "-t", "1w"}, 2, "step '1w'"},
        {{"-b", "sun", "-n", "0"}, 2, "count '0'"},
        {{"-b", "sun", "-n", "-3"}, 2, "count '-3'"},
        {{"-b", "sun", "-n", "2", "-e", "2027-01-01"}, 2, "exclude each other"},
        {{"-b", "sun", "--site", "400,10"}, 2, "longitude 400 is outside -360 ... 360"},
        {{"-b", "sun", "--site", "10,91"}, 2, "latitude 91 is outside -90 ... 90"},
        {{"-b", "sun", "--site", "10,50,-20000"}, 2, "height -20000 is outside"},
        {{"-b", "sun", "--site", "10"}, 2, "LONGITUDE,LATITUDE"},
        {{"-b", "sun", "--site", "10,,20"}, 2, "site '10,,20' is not LONGITUDE,LATITUDE[,HEIGHT]"},
        {{"-b", "sun", "--site", "10,20,"}, 2, "site '10,20,' is not LONGITUDE,LATITUDE[,HEIGHT]"},
        {{"-b", "sun", "--site", ",10,20"}, 2, "site ',10,20' is not LONGITUDE,LATITUDE[,HEIGHT]"},
        {{"-b", "sun", "--site", "10,20,30,"}, 2, "is not LONGITUDE,LATITUDE[,HEIGHT]"},
        {{"-b", "sun", "--site", "10,50", "--lat", "3"}, 2,
         "--site does not go with --lon, --lat or --height"},
        {{"-b", "sun", "--height", "5", "--site", "10,50"}, 2, "--site does not go with"},
        {{"-b", "sun", "--lat", "95"}, 2, "--lat '95': latitude 95 is outside -90 ... 90"},
        {{"-b", "sun", "--lon", "-400"}, 2, "--lon '-400': longitude -400 is outside -360 ... 360"},
        {{"-b", "sun", "--lon", "x"}, 2, "--lon 'x' is not a number of degrees east"},
        {{"-b", "sun", "--height", "-20000"}, 2, "--height '-20000': height -20000 is outside"},
        {{"-b", "sun", "--above", "91"}, 2, "--above '91': altitude 91 is outside -90 ... 90"},
        {{"-b", "sun", "--above", "up"}, 2, "--above 'up' is not a number of degrees"},
        {{"-b", "sun", "--above", "0", "--events"}, 2, "--above does not go with --events"},
        {{"-b", "sun,"}, 2, "--body 'sun,' has an empty name"},
        {{"-b", "moon,,sun"}, 2, "--body 'moon,,sun' has an empty name"},
        {{"-b", many, "--star-catalogue", stars}, 2, "more than 100 bodies"},
        {{"-b", "sun", "-b", "jupyter"}, 2, "no body \"jupyter\""},
        {{"-b", "mars,jupiter", "--events=phases"}, 2,
         "none of the bodies has events of phases (riseset, phenomena)"},
        {{"-b", "sun", "--delta-t", "2e6"}, 2, "Delta T '2e6': Delta T 2000000 is outside"},
        {{"-b", "sun", "--delta-t", "x"}, 2, "Delta T 'x'"},
        // Numbers are decimal: the C library's other forms are refused.
        {{"-b", "sun", "--site", "0x10,50"}, 2, "orvik: \"0x10\" is not a decimal number"},
        {{"-b", "sun", "--site", "10,inf"}, 2, "orvik: \"inf\" is not a decimal number"},
        {{"-b", "sun", "--site", "10,50,nan"}, 2, "orvik: \"nan\" is not a decimal number"},
        {{"-b", "sun", "--delta-t", "-Infinity"}, 2, "orvik: \"-Infinity\" is not a decimal number"},
        {{"-b", "sun", "--delta-t", "0x1p6"}, 2, "orvik: \"0x1p6\" is not a decimal number"},
        {{"-b", "sun", "--temperature", "nan"}, 2, "orvik: \"nan\" is not a decimal number"},
        {{"-b", "sun", "--pressure", "0x3f5"}, 2, "orvik: \"0x3f5\" is not a decimal number"},
        {{"-b", "sun", "-t", "infd"}, 2, "orvik: \"inf\" is not a decimal number"},
        {{"-b", "sun", "-t", "NaNh"}, 2, "orvik: \"NaN\" is not a decimal number"},
        {{"-b", "sun", "--site", "10,50,1e999"}, 2, "height 1e999 is outside -12000 ... 100000"},
        // A site is on the Earth: 100 km up at most.
        {{"-b", "sun", "--site", "10,50,100001"}, 2, "height 100001 is outside -12000 ... 100000"},
        {{"-b", "sun", "--height", "100001"}, 2, "--height '100001': height 100001 is outside"},
        {{"-b", "sun", "--lat", "0x10"}, 2, "orvik: \"0x10\" is not a decimal number"},
        {{"-b", "sun", "--above", "nan"}, 2, "orvik: \"nan\" is not a decimal number"},
        // Rows that would repeat the same instant.
        {{"-b", "sun", "-t", "1e-300"}, 2, "orvik: step '1e-300' is shorter than"},
        {{"-b", "sun", "-s", "2026-01-01", "-t", "-1e-8s", "-n", "3"}, 2,
         "orvik: step '-1e-8s' is shorter than"},
        // Zones that count leap seconds.
        {{"-b", "sun", "--tz", "right/UTC"}, 2,
         "orvik: zone right/UTC counts leap seconds; use UTC or a zone without the right/ prefix"},
        {{"-b", "sun", "--tz", "right/Europe/Oslo"}, 2,
         "orvik: zone right/Europe/Oslo counts leap seconds; use UTC or a zone without the right/ "
         "prefix"},
        {{"-b", "sun", "--temperature", "61"}, 2,
         "temperature '61': temperature 61 is outside -100 ... 60"},
        {{"-b", "sun", "--temperature", "-100.5"}, 2, "temperature -100.5 is outside"},
        {{"-b", "sun", "--temperature", "warm"}, 2,
         "temperature 'warm' is not a number of degrees Celsius"},
        {{"-b", "sun", "--pressure", "2000.1"}, 2,
         "pressure '2000.1': pressure 2000.1 is outside 0 ... 2000"},
        {{"-b", "sun", "--pressure", "-1"}, 2, "pressure -1 is outside"},
        {{"-b", "sun", "--pressure", ""}, 2, "pressure '' is not a number of millibars"},
        {{"-b", "sun", "-f", "xml"}, 2, "unknown format 'xml'"},
        {{"-b", "sun", "--scale", "tdb"}, 2, "unknown time scale"},
        {{"-b", "sun", "--tz", "Mars/Olympus"}, 2, "unknown time zone"},
        {{"-b", "sun", "--tz", "../../etc/passwd"}, 2, "unknown time zone"},
        // The zone database's tables and sources beside its zones.
        {{"-b", "sun", "--tz", "zone1970.tab"}, 2, "unknown time zone 'zone1970.tab'"},
        {{"-b", "sun", "--tz", "tzdata.zi"}, 2, "unknown time zone 'tzdata.zi'"},
        {{"-b", "sun", "--tz", "leapseconds"}, 2, "unknown time zone 'leapseconds'"},
        {{"-b", "sun", "--tz", "iso3166.tab"}, 2, "unknown time zone 'iso3166.tab'"},
        {{"-b", "sun", "--tz", "-00:44:60"}, 2, "unknown time zone"},
        {{"-b", "sun", "--tz", "Europe/London", "--scale", "tt"}, 2, "Terrestrial Time"},
        {{"-b", "sun", "extra"}, 2, "unexpected argument 'extra'"},
        {{"-b", "sun", "--ephemeris", "nosuch.bin"}, 1, "nosuch.bin"},
        {{"-b", "sun", "--ephemeris", "short.bin"}, 1, "short.bin"},
        {{"-b", "sun", "--ephemeris", "."}, 1, "cannot use the ephemeris file"},
        {{"-b", "sun", "--ini", "nosuch.ini"}, 1, "cannot read the settings file nosuch.ini"},
        {{"-b", "sun", "--ini", "fifo"}, 1, "cannot read the settings file fifo"},
        {{"-b", "sun", "--ini", "fifo8.ini"}, 1,
         "cannot use the ephemeris file fifo: not a regular file"},
        {{"-b", "star:Vega", "--star-catalogue", "nosuch.cat"}, 1, "cannot read the star catalogue"},
        {{"-b", "star:#1", "--star-catalogue", "bad.cat"}, 1, "not in the catalogue format"},
        {{"-b", "bright-stars", "--star-catalogue", "huge.cat"}, 1,
         "the star catalogue huge.cat is not a text file"},
        {{"-b", "bright-stars", "--star-catalogue", "nosuch.cat"}, 1,
         "cannot read the star catalogue nosuch.cat"},
        {{"-b", "sun", "-s", "1900-01-01"}, 1, "not the span of the rows"},
        {{"-b", "sun", "-s", "2026-01-01", "-n", "100000"}, 1, "not the span of the rows"},
        // A count beyond the file either way: the last row's instant, not
        // what the Delta T formula makes of its TT far in the past.
        {{"-b", "sun", "-s", "1960-01-05", "-t", "-1d", "-n", "3000000000000"}, 1,
         "not the span of the rows"},
        {{"-b", "sun", "-s", "1960-01-05", "-t", "-1d", "-n", "10000000000000"}, 1,
         "not the span of the rows"},
        {{"-b", "sun", "-s", "1960-01-05", "-t", "-1e300d", "-n", "9000000000000000000"}, 1,
         "not the span of the rows"},
        {{"-b", "sun", "-s", "2026-01-01", "-t", "-1d", "-n", "5390672084730193736"}, 1,
         "not the span of the rows"},
        // The file starts 1959 December 10: the searches need a day before the first row.
        {{"-b", "sun", "-s", "1959-12-10T12:00"}, 1, "covers 1959-12-10 to 2060-01-30"},
        {{"-b", "sun", "-s", "2060-01-29T12:00"}, 1, "not the span of the rows"},
        {{"-b", "sun", "--plot", "/nonexistent/dir/x.svg"}, 1, "cannot write the chart"},
        {{"-b", "sun", "--plot", "fifo.svg"}, 1,
         "cannot write the chart fifo.svg: not a regular file"},
        {{"-b", "sun", "--plot", "x.png"}, 2, "the chart is written as SVG; name it x.png.svg"},
        {{"-b", "sun", "--plot", "x.svg.tmp"}, 2, "name it x.svg.tmp.svg"},
        {{"-b", "sun", "--meta", "fifo"}, 1,
         "cannot write the metadata file fifo: not a regular file"},
        {{"-b", "sun", "--ephemeris", "de999"}, 1,
         "cannot find the ephemeris de999: no de999.bin or de999.bsp beside orvik.ini"},
        {{"-b", "sun", "--events", "-t", "1h"}, 2, "--step has no meaning with --events"},
        {{"-b", "sun", "--events=twilight,tides"}, 2, "unknown kind of event in 'twilight,tides'"},
        {{"-b", "sun", "--events="}, 2, "unknown kind of event in ''"},
        {{"-b", "mars", "--events=phases"}, 2, "Mars has no events of phases"},
        {{"-b", "moon", "--events=riseset,twilight"}, 2, "has no events of riseset,twilight"},
        {{"-b", "sun", "--events", "--no-riseset"}, 2, "--no-riseset does not go with --events"},
        {{"-b", "sun", "--events", "-s", "2026-01-02", "-e", "2026-01-01"}, 2, "before the start"},
        {{"-b", "sun", "--events", "-s", "2026-01-01", "-n", "0"}, 2, "count '0'"},
        // The searches of a day reach a day or two beyond it.
        {{"-b", "sun", "--events", "-s", "1959-12-12"}, 1, "not the days of the events"},
        {{"-b", "sun", "--events", "-s", "2060-01-27"}, 1, "not the days of the events"},
    };
    for (const ErrorCase &c : cases) {
        write_file(dir + "/eph.ans", "kept\n");
        CliResult r = run_cli(dir, c.args, {}, 20);
        std::string what = c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : "") +
                           (c.args.size() > 3 ? " " + c.args[3] : "");
        EXPECT_EQ(r.status, c.status) << what << "\n" << r.err;
        EXPECT_EQ(r.out, "") << what;
        std::vector<std::string> lines = split_lines(r.err);
        ASSERT_EQ(lines.size(), 1u) << what << "\n" << r.err;
        EXPECT_EQ(lines[0].rfind("orvik: ", 0), 0u) << lines[0];
        EXPECT_NE(lines[0].find(c.message), std::string::npos) << what << "\n" << lines[0];
        EXPECT_EQ(read_file(dir + "/eph.ans"), "kept\n") << what;
    }
    // A day and a little from either end of the file the rows are made.
    for (const char *start : {"1959-12-11T00:30", "2060-01-28T23:00"}) {
        CliResult ok = run_cli(dir, {"-b", "moon", "-s", start, "-f", "csv"});
        EXPECT_EQ(ok.status, 0) << start << ok.err;
        EXPECT_EQ(csv_rows(ok.out).size(), 1u) << start;
    }
    // Without any settings file or ephemeris to be found (a directory of its
    // own, no configuration), a wrong argument is still a wrong argument; the
    // missing ephemeris is said only of a run whose arguments are right.
    std::string bare = make_tempdir();
    const std::vector<std::string> noconfig = {"XDG_CONFIG_HOME=" + bare, "HOME=" + bare};
    CliResult wrong = run_cli(bare, {"-b", "earth"}, noconfig);
    EXPECT_EQ(wrong.status, 2) << wrong.err;
    EXPECT_NE(wrong.err.find("no body \"earth\""), std::string::npos) << wrong.err;
    CliResult baddate = run_cli(bare, {"-b", "sun", "-s", "2026-13-01"}, noconfig);
    EXPECT_EQ(baddate.status, 2) << baddate.err;
    CliResult none = run_cli(bare, {"-b", "sun", "-s", "2026-01-01"}, noconfig);
    if (none.status == 1) {   // no installed copy of the program's data on this machine
        EXPECT_EQ(none.out, "");
        EXPECT_NE(none.err.find("no ephemeris file"), std::string::npos) << none.err;
    }
    remove_tree(bare);

    // A damaged settings line: a value out of range is refused, not used.
    write_file(dir + "/far.ini", "10\n95\n0\n10\n1013\n2\n0\n" + data_path("de200.bin") + "\n");
    CliResult r = run_cli(dir, {"-b", "sun", "--ini", "far.ini"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "orvik: far.ini line 2: latitude 95 is outside -90 ... 90\n");
    remove_tree(dir);
}

// A settings line that is empty or holds no number is refused with the
// file, the line and its text (control bytes shown as \xNN, a line end's
// CR left out), status 1, and so is a height above 100 km, which the
// dialogue takes: a run never falls back on the built-in site. A file
// with fewer lines keeps the defaults of those it lacks.
TEST(CliSettings, LinesThatDoNotParseAreRefused)
{
    std::string dir = make_tempdir();
    const std::string de = data_path("de200.bin");
    const std::vector<std::string> good = {"-0.0015", "51.4778", "46.0", "10.0", "1013.0",
                                           "2", "0.0", de};
    struct {
        int line;             // line replaced, from 1; 0 none
        std::string text;     // its text
        std::size_t lines;    // lines of the file
        int status;
        std::string said;     // standard error, or the site heading of a run
    } cases[] = {
        {1, "E -0.0015", 8, 1, "orvik: bad.ini line 1: \"E -0.0015\" is not a number\n"},
        {3, "", 8, 1, "orvik: bad.ini line 3: \"\" is not a number\n"},
        {5, "   ", 8, 1, "orvik: bad.ini line 5: \"   \" is not a number\n"},
        {6, "UT", 8, 1, "orvik: bad.ini line 6: \"UT\" is not a number\n"},
        {7, "nan", 8, 1, "orvik: bad.ini line 7: \"nan\" is not a number\n"},
        {2, "north\r", 8, 1, "orvik: bad.ini line 2: \"north\" is not a number\n"},
        {4, "\x1b[2J", 8, 1, "orvik: bad.ini line 4: \"\\x1b[2J\" is not a number\n"},
        {8, "  ", 8, 1, "orvik: bad.ini line 8: \"  \" names no ephemeris file\n"},
        {3, "200000", 8, 1,
         "orvik: bad.ini line 3: height 200000 is outside -12000 ... 100000\n"},
        // Fewer lines: those lacking keep their defaults (height 0).
        {0, "", 2, 0, "Site: east longitude -0.0015 deg, latitude 51.4778 deg, height 0 m"},
        {0, "", 0, 0, "Site: east longitude -71.1300 deg, latitude 42.1700 deg, height 0 m"},
    };
    for (const auto &c : cases) {
        std::string ini;
        for (std::size_t k = 0; k < c.lines; k++)
            ini += (static_cast<int>(k) + 1 == c.line ? c.text : good[k]) + "\n";
        write_file(dir + "/bad.ini", ini);
        CliResult r = run_cli(dir, {"-b", "sun", "--ini", "bad.ini", "--ephemeris", de, "-s",
                                    "2026-01-01", "--no-riseset"});
        const std::string what = "line " + std::to_string(c.line) + " '" + c.text + "'";
        EXPECT_EQ(r.status, c.status) << what << r.err;
        if (c.status != 0) {
            EXPECT_EQ(r.err, c.said) << what;
            EXPECT_EQ(r.out, "") << what;
        } else {
            EXPECT_EQ(r.err, "") << what;
            EXPECT_NE(r.out.find("\n" + c.said + "\n"), std::string::npos) << what << r.out;
        }
    }
    remove_tree(dir);
}

// Zones of the database that count leap seconds are refused whether the
// right/ prefix names them or only their file's leap-second records say
// so (a copy of right/UTC under another name); the plain copy of UTC is a
// zone like any other.
TEST(CliSettings, LeapSecondZonesAreRefusedByNameOrContent)
{
    std::string dir = site_dir();
    std::string tzdir = make_tempdir();
    write_file(tzdir + "/Leapy", read_file("/usr/share/zoneinfo/right/UTC"));
    write_file(tzdir + "/Plain", read_file("/usr/share/zoneinfo/UTC"));
    ASSERT_EQ(read_file(tzdir + "/Leapy").rfind("TZif", 0), 0u);
    const std::vector<std::string> env = {"TZDIR=" + tzdir};
    CliResult leapy = run_cli(dir, {"-b", "sun", "--tz", "Leapy", "-s", "2026-01-01"}, env);
    EXPECT_EQ(leapy.status, 2);
    EXPECT_EQ(leapy.err, "orvik: zone Leapy counts leap seconds; use UTC or a zone without the "
                         "right/ prefix\n");
    EXPECT_EQ(leapy.out, "");
    CliResult plain = run_cli(dir, {"-b", "sun", "--tz", "Plain", "-s", "2026-01-01", "-f",
                                    "csv", "--no-riseset"}, env);
    EXPECT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(csv_rows(plain.out).size(), 1u);
    remove_tree(tzdir);
    remove_tree(dir);
}

// --help and --version print and touch nothing.
TEST(CliErrors, HelpAndVersion)
{
    std::string dir = make_tempdir();
    for (const char *arg : {"-h", "--help", "--version"}) {
        CliResult r = run_cli(dir, {arg});
        EXPECT_EQ(r.status, 0) << arg;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out.rfind(std::string(arg) == "--version" ? "orvik " : "usage: orvik", 0), 0u)
            << r.out;
        EXPECT_FALSE(std::ifstream(dir + "/eph.ans").good()) << arg;
    }
    remove_tree(dir);
}

// The circumpolar and never-rising cases against the geometry: at Greenwich
// a star of declination above 90 - 51.48 degrees never sets and one below
// -(90 - 51.48) never rises.
TEST(CliEvents, CircumpolarAndNeverRises)
{
    std::string dir = site_dir();
    struct {
        const char *body;
        const char *event;
    } cases[] = {{"star:Vega", "circumpolar"},
                 {"star:Canopus", "never rises"},
                 {"star:Polaris", "circumpolar"},
                 {"star:Sirius", ""}};
    for (const auto &c : cases) {
        CliResult r = run_cli(dir, {"-b", c.body, "-s", "2026-01-01", "-f", "csv",
                                    "--star-catalogue", data_path("star.cat")});
        ASSERT_EQ(r.status, 0) << r.err;
        auto row = csv_rows(r.out)[0];
        double dec = num(row["dec_deg"]);
        EXPECT_EQ(row["events"], c.event) << c.body;
        if (std::string(c.event) == "circumpolar") {
            EXPECT_GT(dec, 90.0 - 51.4778);
        } else if (std::string(c.event) == "never rises") {
            EXPECT_LT(dec, -(90.0 - 51.4778));
        }
        EXPECT_EQ(row["rise"].empty(), *c.event != '\0') << c.body;
        EXPECT_NE(row["transit"], "") << c.body;
    }
    // The Sun at midwinter beyond the polar circle.
    CliResult r = run_cli(dir, {"-b", "sun", "-s", "2026-12-21T12:00", "-f", "csv", "--site",
                                "15.6,78.2"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(csv_rows(r.out)[0]["events"], "never rises");
    remove_tree(dir);
}

// Independent instants (ERFA and the independent JPL reader) of the passages
// of the Sun's longitude (moon false) or the Moon's less the Sun's through
// multiples of 90 degrees in the UT span [a, b), for Delta T dt seconds.
std::vector<double> quarter_instants(bool moon, double a, double b, double dt)
{
    std::vector<double> out;
    for (const RefQuarter &q : ref_quarters(moon, a + dt / 86400.0, b + dt / 86400.0))
        out.push_back(q.jd - dt / 86400.0);
    return out;
}

// UT Julian day of a time written by the command line with "Z" or an offset.
double iso_jd(const std::string &t)
{
    int y, mo, d, h, mi, oh = 0, om = 0;
    double sec;
    char sign = 'Z';
    int n = std::sscanf(t.c_str(), "%d-%d-%dT%d:%d:%lf%c%d:%d", &y, &mo, &d, &h, &mi, &sec, &sign,
                        &oh, &om);
    EXPECT_GE(n, 7) << t;
    double djm0, djm;
    EXPECT_EQ(eraCal2jd(y, mo, d, &djm0, &djm), 0) << t;
    double off = sign == 'Z' ? 0.0 : (sign == '-' ? -1 : 1) * (oh + om / 60.0) / 24.0;
    return djm0 + djm + (h + mi / 60.0 + sec / 3600.0) / 24.0 - off;
}

// The events listing end to end: its rows in CSV, JSON and the table, the
// kinds chosen, --end to the end of its day, the phases and seasons at the
// instants of an independent search, and an event just after midnight of a
// zone listed on that day, once.
TEST(CliEvents, AnEclipseAcrossAWindowOfDaysIsListedInTimeOrder)
{
    // The lunar eclipse of 2026 March 3 (P1 08:44, greatest 11:33 UT) on
    // the first day of the listing's second window of 32 days, the zone's
    // midnight between P1 and greatest: the Sun's and the Moon's rows of
    // both windows in time order, the eclipse's seven among them.
    std::string dir = site_dir();
    struct {
        const char *zone, *site, *start, *end;
    } cases[] = {{"-10:00", "-40,30", "2026-01-30", "2026-03-04"},
                 {"+14:00", "-40,30", "2026-01-31", "2026-03-05"}};
    for (const auto &c : cases) {
        CliResult r = run_cli(dir, {"-b", "moon,sun", "--events=riseset,eclipses", "--tz", c.zone,
                                    "--site", c.site, "-s", c.start, "-e", c.end, "-f", "csv"});
        ASSERT_EQ(r.status, 0) << r.err;
        std::vector<std::map<std::string, std::string>> rows = csv_rows(r.out);
        int contacts = 0;
        for (std::size_t i = 0; i < rows.size(); i++) {
            if (i > 0) {
                EXPECT_LE(num(rows[i - 1]["jd"]), num(rows[i]["jd"]))
                    << c.zone << ": " << rows[i]["time"] << " " << rows[i]["event"];
            }
            contacts += rows[i]["body"] == "moon" && !rows[i]["eclipse"].empty();
        }
        EXPECT_EQ(contacts, 7) << c.zone;
    }
    remove_tree(dir);
}

TEST(CliEvents, EventListingsInEveryFormat)
{
    std::string dir = site_dir();
    // A year of the Moon's phases alone, Delta T as observed for 2024.
    CliResult csv = run_cli(dir, {"-b", "Moon", "--events=phases", "-s", "2024-01-01", "-e",
                                  "2024-12-31", "--delta-t", "69.2", "-f", "csv"});
    ASSERT_EQ(csv.status, 0) << csv.err;
    write_file(dir + "/phases.csv", csv.out);
    EXPECT_EQ(python(dir,
                     "import csv, sys\n"
                     "rows = list(csv.reader(open(sys.argv[1], newline='')))\n"
                     "assert rows[0] == " + event_fields_py() + ", rows[0]\n"
                     "names = ['new moon', 'first quarter', 'full moon', 'last quarter']\n"
                     "for r in rows[1:]:\n"
                     "    assert r[2] == 'Moon' and r[3] in names, r\n"
                     "    assert float(r[4]) == 90 * names.index(r[3]), r\n"
                     "    assert r[5] == '', r\n"
                     "assert len(rows) - 1 in (49, 50), len(rows)\n",
                     "phases.csv"),
              0);
    std::vector<std::map<std::string, std::string>> rows = csv_rows(csv.out);
    double a = 2460310.5;   // 2024 January 1, 0h UT
    std::vector<double> want = quarter_instants(true, a, a + 366.0, 69.2);
    ASSERT_EQ(rows.size(), want.size());
    for (std::size_t k = 0; k < rows.size(); k++) {
        EXPECT_NEAR(iso_jd(rows[k]["time"]), want[k], 2.0 / 86400.0) << rows[k]["time"];
        EXPECT_NEAR(num(rows[k]["jd"]), want[k], 2.0 / 86400.0) << rows[k]["time"];
    }
    // The full moon of 2024 January 25 at 17:54 UT, on the last day of a
    // span ending that day.
    CliResult last = run_cli(dir, {"-b", "moon", "--events=phases", "-s", "2024-01-20", "-e",
                                   "2024-01-25", "--delta-t", "69.2", "-f", "csv"});
    ASSERT_EQ(last.status, 0) << last.err;
    ASSERT_FALSE(csv_rows(last.out).empty());
    EXPECT_EQ(csv_rows(last.out).back()["event"], "full moon");
    EXPECT_NEAR(iso_jd(csv_rows(last.out).back()["time"]), 2460334.5 + (17 + 54 / 60.0) / 24.0,
                60.0 / 86400.0);

    // The December solstice of 2026 (20:50 UT) just after midnight of a
    // zone 3 h 10 m east: on the 22nd of that zone's calendar, once.
    std::vector<double> solstice = quarter_instants(false, 2461395.5, 2461396.5, 69.2);
    ASSERT_EQ(solstice.size(), 1u);
    struct {
        const char *start, *end;
        int rows;
    } days[] = {{"2026-12-21", "2026-12-21", 0}, {"2026-12-22", "2026-12-22", 1},
                {"2026-12-21", "2026-12-22", 1}};
    for (const auto &d : days) {
        CliResult r = run_cli(dir, {"-b", "sun", "--events=seasons", "-s", d.start, "-e", d.end,
                                    "--tz", "+03:10", "--delta-t", "69.2", "-f", "json"});
        ASSERT_EQ(r.status, 0) << r.err;
        write_file(dir + "/days.json", r.out);
        EXPECT_EQ(python(dir,
                         "import json, sys\n"
                         "rows = json.load(open(sys.argv[1]))\n"
                         "assert len(rows) == " + std::to_string(d.rows) + ", rows\n"
                         "for r in rows:\n"
                         "    assert list(r.keys()) == " + event_fields_py() + "\n"
                         "    assert r['event'] == 'December solstice' and r['value'] == 270.0\n"
                         "    assert r['azimuth_deg'] is None\n"
                         "    assert r['time'].startswith('2026-12-22T00:'), r['time']\n"
                         "    assert r['time'].endswith('+03:10'), r['time']\n",
                         "days.json"),
                  0)
            << d.start << " " << d.end;
        if (d.rows == 1) {
            EXPECT_NEAR(iso_jd(grab(r.out, "\"time\":\"([^\"]+)\"")), solstice[0], 2.0 / 86400.0);
        }
    }
    // In TT the same instant, Delta T later on the clock.
    CliResult tt = run_cli(dir, {"-b", "sun", "--events=seasons", "-s", "2026-12-21", "--scale",
                                 "tt", "--delta-t", "69.2", "-f", "csv"});
    ASSERT_EQ(tt.status, 0) << tt.err;
    ASSERT_EQ(csv_rows(tt.out).size(), 1u);
    EXPECT_NEAR(num(csv_rows(tt.out)[0]["jd"]), solstice[0] + 69.2 / 86400.0, 2.0 / 86400.0);

    // The table: the heading, then a line per event within 120 characters;
    // a month of twilight at Tromso with a "never rises" row each day.
    CliResult table = run_cli(dir, {"-b", "sun", "--events", "--site", "18.95,69.65", "-s",
                                    "2026-12-01", "-n", "31"});
    ASSERT_EQ(table.status, 0) << table.err;
    std::vector<std::string> lines = split_lines(table.out);
    ASSERT_GT(lines.size(), 6u);
    EXPECT_EQ(lines[0], "The Sun");
    EXPECT_EQ(lines[2], "Times: UT");
    EXPECT_EQ(lines[6].substr(0, 25), "Time                Event");
    for (const std::string &l : lines)
        EXPECT_LE(l.size(), 120u) << l;
    // The azimuth ends each horizon event's line under its heading: the
    // Sun's dawns there in the south-east.
    ASSERT_GE(lines[6].size(), 11u);
    EXPECT_EQ(lines[6].substr(lines[6].size() - 11), "Value    Az");
    for (const std::string &l : lines) {
        if (l.find(" civil dawn ") == std::string::npos)
            continue;
        EXPECT_EQ(l.size(), lines[6].size()) << l;
        double az = num(l.substr(l.size() - 5));
        EXPECT_GT(az, 120.0) << l;
        EXPECT_LT(az, 170.0) << l;
    }
    EXPECT_EQ(occurrences(table.out, " never rises\n"), 31u);
    EXPECT_EQ(occurrences(table.out, " civil dawn "), 31u);
    EXPECT_EQ(occurrences(table.out, " rise "), 0u);
    EXPECT_EQ(occurrences(table.out, "December solstice"), 1u);
    remove_tree(dir);
}

// The altitudes (altitude_deg) of the CSV rows of a run.
std::vector<double> altitudes(const CliResult &r)
{
    std::vector<double> out;
    for (auto &row : csv_rows(r.out))
        out.push_back(num(row["altitude_deg"]));
    return out;
}

// The refracted altitude climbs without a step through -2 degrees of true
// altitude, where the dialogue's refraction stops: at 1 s steps across a
// rising of the Sun and of the Moon no row's altitude moves by more than
// twice the most the airless altitude moves in a second (the taper spreads
// the 0.85 degree of refraction at -2 over a degree of true altitude), and
// below -3 degrees it is the airless one. The dialogue still prints its own
// figures there: the airless altitude, and no refraction.
TEST(CliRefraction, AltitudeIsContinuousAcrossTheLowerLimit)
{
    std::string dir = site_dir();
    struct Case {
        const char *body, *start;
    };
    const Case cases[] = {{"sun", "2024-03-15T05:45"}, {"moon", "2024-06-20T18:55"}};
    const std::size_t rows = 2100;
    for (const Case &c : cases) {
        std::vector<std::string> args = {"-b", c.body, "-s", c.start, "-t", "1s", "-n",
                                         std::to_string(rows), "--no-riseset", "-f", "csv"};
        CliResult refracted = run_cli(dir, args);
        args.push_back("--no-refraction");
        CliResult airless = run_cli(dir, args);
        ASSERT_EQ(refracted.status, 0) << refracted.err;
        ASSERT_EQ(airless.status, 0) << airless.err;
        std::vector<double> r = altitudes(refracted), a = altitudes(airless);
        ASSERT_EQ(r.size(), rows);
        ASSERT_EQ(a.size(), rows);
        // The rows reach from below the taper to above the limit.
        EXPECT_LT(a.front(), -3.2) << c.body;
        EXPECT_GT(a.back(), -1.5) << c.body;
        double motion = 0.0, largest = 0.0;
        for (std::size_t k = 1; k < rows; k++) {
            motion = std::fmax(motion, a[k] - a[k - 1]);
            largest = std::fmax(largest, r[k] - r[k - 1]);
            EXPECT_GT(r[k], r[k - 1]) << c.body << " row " << k;
            if (a[k] < -3.001) {
                EXPECT_EQ(r[k], a[k]) << c.body << " row " << k;
            }
        }
        EXPECT_LT(motion, 0.003) << c.body;
        EXPECT_LE(largest, 2.0 * motion + 2e-4) << c.body;
    }

    // The Sun's row where its true altitude first reaches -2.5 degrees,
    // against the dialogue at the same instant.
    CliResult sun = run_cli(dir, {"-b", "sun", "-s", "2024-03-15T05:45", "-t", "1s", "-n", "2100",
                                  "--no-riseset", "--no-refraction", "-f", "csv"});
    ASSERT_EQ(sun.status, 0) << sun.err;
    auto sun_rows = csv_rows(sun.out);
    std::size_t k = 0;
    while (k < sun_rows.size() && num(sun_rows[k]["altitude_deg"]) < -2.5)
        k++;
    ASSERT_LT(k, sun_rows.size());
    int h, m, sec;
    ASSERT_EQ(std::sscanf(sun_rows[k]["time"].c_str(), "2024-03-15T%d:%d:%d", &h, &m, &sec), 3);
    RunResult d = run_orvik(dir, "2024\n3\n15\n" + std::to_string(h) + "\n" + std::to_string(m) +
                                     "\n" + std::to_string(sec) + "\n1\n1\n0\n");
    ASSERT_EQ(d.status, 0) << d.out;
    EXPECT_NE(d.out.find("atmospheric refraction 0.000 deg"), std::string::npos) << d.out;
    double airless = num(sun_rows[k]["altitude_deg"]);
    EXPECT_VVD(num(grab(d.out, "Altitude (\\S+) deg")), airless, 0.0005001, "dialogue");
    CliResult row = run_cli(dir, {"-b", "sun", "-s", sun_rows[k]["time"], "--no-riseset", "-f",
                                  "csv"});
    ASSERT_EQ(row.status, 0) << row.err;
    EXPECT_GT(altitudes(row).at(0) - airless, 0.3);
    remove_tree(dir);
}

// A star of star.cat's format at J2000 without proper motion, parallax or
// radial velocity, so that the reference's fixed star is the same star.
const char *const FIXED_VEGA = "2000 18 36 56.3356 38 47  1.280 0.0 0.0 0.0 0.0 0.03 alpLyr_Vega\n";
constexpr double VEGA_RA = (18.0 + 36.0 / 60.0 + 56.3356 / 3600.0) * 15.0 * ERFA_DD2R;
constexpr double VEGA_DEC = (38.0 + 47.0 / 60.0 + 1.28 / 3600.0) * ERFA_DD2R;

// The reference's apparent place at TT tt of the body of ref_state's
// numbering (11 the Sun, 10 the Moon, 4 Mars), or of the fixed Vega (0).
RaDec reference_place(int body, double tt)
{
    if (body == 0) {
        StarPlace p;
        EXPECT_TRUE(apparent_star(tt, Star{VEGA_RA, VEGA_DEC, 0.0, 0.0, 0.0, 0.0}, &p));
        return {p.ra, p.dec, 1.0e38};
    }
    Place p;
    bool gravity = body != REF_SUN && body != REF_MOON;
    EXPECT_TRUE(apparent_de_body(tt, body, &p, gravity ? Gravity::sun : Gravity::none));
    return {p.ra, p.dec, p.retarded_dist};
}

// Greenwich of GREENWICH_INI: east longitude, latitude (degrees), height (m).
constexpr double GRW_LON = -0.0015, GRW_LAT = 51.4778, GRW_HEIGHT = 46.0;
constexpr double GIVEN_DT = 69.2;   // seconds, given with --delta-t

// With --no-refraction the altitude is the airless topocentric one: against
// ERFA's horizon coordinates of the reference place seen from the site, for
// the Sun, the Moon (a degree of parallax), Mars and a star, at every hour
// angle of a day, above and below the horizon.
TEST(CliRefraction, NoRefractionGivesTheAirlessAltitude)
{
    std::string dir = site_dir();
    write_file(dir + "/fixed.cat", FIXED_VEGA);
    struct Case {
        const char *body;
        int ref;
    };
    const Case cases[] = {{"sun", REF_SUN}, {"moon", REF_MOON}, {"mars", 4}, {"star:Vega", 0}};
    for (const Case &c : cases) {
        CliResult r = run_cli(dir, {"-b", c.body, "-s", "2024-03-15T00:20", "-t", "97m", "-n",
                                    "15", "--no-riseset", "--no-refraction", "--delta-t", "69.2",
                                    "--star-catalogue", "fixed.cat", "-f", "csv"});
        ASSERT_EQ(r.status, 0) << r.err;
        auto rows = csv_rows(r.out);
        ASSERT_EQ(rows.size(), 15u);
        double lowest = 90.0;
        for (auto &row : rows) {
            double ut = iso_jd(row["time"]), tt = ut + GIVEN_DT / 86400.0, az, el;
            topocentric_at(reference_place(c.ref, tt), ut, tt, GRW_LON, GRW_LAT, GRW_HEIGHT, &az,
                           &el);
            std::string what = std::string(c.body) + " " + row["time"];
            EXPECT_VVD(num(row["altitude_deg"]), el * ERFA_DR2D, 3e-4, what);
            EXPECT_VVD(std::remainder(num(row["azimuth_deg"]) - az * ERFA_DR2D, 360.0), 0.0,
                       3e-4 / std::cos(el), what + " azimuth");
            lowest = std::fmin(lowest, el * ERFA_DR2D);
        }
        // Vega never sets at Greenwich; the others go well below the horizon.
        EXPECT_LT(lowest, c.ref == 0 ? 10.0 : -10.0) << c.body;
    }
    remove_tree(dir);
}

// With --no-refraction rising and setting as observed lose R: the airless
// topocentric altitude of the centre is at -SD, SD the semidiameter seen
// from the site (the Sun's, the Moon's, Mars' radius over its topocentric
// distance). Against the independent search on the reference places with
// that threshold, over five days; the events' values say the thresholds.
TEST(CliRefraction, RiseAndSetWithoutRefraction)
{
    std::string dir = site_dir();
    const double a = 2460479.5;   // 2024 June 18, 0h UT
    auto minus_sd = [](double radius_km) {
        return [radius_km](const RaDec &top) {
            return -std::asin(radius_km / (top.dist * REF_AU_KM));
        };
    };
    struct Case {
        const char *body;
        int ref;
        std::function<double(const RaDec &)> h0;
    };
    // IAU 2015 nominal solar radius, the Moon's mean radius and Mars'
    // equatorial radius, km.
    const Case cases[] = {
        {"sun", REF_SUN, minus_sd(695700.0)},
        {"moon", REF_MOON, minus_sd(1737.4)},
        {"mars", 4, minus_sd(3396.19)},
    };
    for (const Case &c : cases) {
        CliResult r = run_cli(dir, {"-b", c.body, "--events=riseset", "-s", "2024-06-18", "-n",
                                    "5", "--no-refraction", "--delta-t", "69.2", "-f", "csv"});
        ASSERT_EQ(r.status, 0) << r.err;
        int ref = c.ref;
        std::vector<RefEvent> want = ref_daily_events(
            [ref](double tt) { return reference_place(ref, tt); }, GIVEN_DT / 86400.0, a, a + 5.0,
            0.01, GRW_LON, GRW_LAT, {{c.h0, "rise", "set", true}});
        std::map<std::string, std::vector<double>> got, wanted;
        for (auto &row : csv_rows(r.out)) {
            const std::string &e = row["event"];
            double ut = iso_jd(row["time"]);
            got[e].push_back(ut);
            if (e == "rise" || e == "set") {
                double tt = ut + GIVEN_DT / 86400.0;
                RaDec top = topocentric_place(reference_place(ref, tt), ut, tt, GRW_LON, GRW_LAT,
                                              GRW_HEIGHT);
                EXPECT_VVD(num(row["value"]), c.h0(top) * ERFA_DR2D, 1e-4,
                           std::string(c.body) + " " + e + " value");
            }
        }
        for (const RefEvent &e : want)
            wanted[e.name].push_back(e.ut);
        ASSERT_EQ(got["rise"].size(), wanted["rise"].size()) << c.body;
        ASSERT_EQ(got["set"].size(), wanted["set"].size()) << c.body;
        EXPECT_GE(wanted["rise"].size(), 4u) << c.body;
        for (const char *e : {"rise", "set"})
            for (std::size_t k = 0; k < wanted[e].size(); k++)
                EXPECT_VVD(got[e][k], wanted[e][k], 2.0 / 86400.0, std::string(c.body) + " " + e);
    }
    remove_tree(dir);
}

// --temperature and --pressure set the air of the refraction in place of
// orvik.ini's lines 4 and 5 (10 C and 1013 mb here): the refracted less the
// airless altitude of each row is the refraction formula's for that air,
// over a rising of the Sun from the taper below the horizon to 60 degrees.
TEST(CliRefraction, TemperatureAndPressureAsTheFormulaSays)
{
    std::string dir = site_dir();
    const std::vector<std::string> rows = {"-b", "sun", "-s", "2024-06-21T03:10", "-t", "17m",
                                           "-n", "30", "--no-riseset", "-f", "csv"};
    auto run = [&](const std::vector<std::string> &more) {
        std::vector<std::string> args = rows;
        args.insert(args.end(), more.begin(), more.end());
        CliResult r = run_cli(dir, args);
        EXPECT_EQ(r.status, 0) << r.err;
        return altitudes(r);
    };
    std::vector<double> airless = run({"--no-refraction"});
    ASSERT_EQ(airless.size(), 30u);
    EXPECT_LT(airless.front(), -2.5);
    EXPECT_GT(airless.back(), 55.0);
    struct Air {
        std::vector<std::string> options;
        double T, P;
    };
    const Air airs[] = {
        {{}, 10.0, 1013.0},
        {{"--temperature", "-20", "--pressure", "1050"}, -20.0, 1050.0},
        {{"--temperature", "35"}, 35.0, 1013.0},
        {{"--pressure", "600.5"}, 10.0, 600.5},
        {{"--temperature", "60", "--pressure", "2000"}, 60.0, 2000.0},
        {{"--temperature", "-100", "--pressure", "0"}, -100.0, 0.0},
    };
    for (const Air &air : airs) {
        std::vector<double> refracted = run(air.options);
        ASSERT_EQ(refracted.size(), airless.size());
        std::string what = std::to_string(air.T) + " C, " + std::to_string(air.P) + " mb";
        for (std::size_t k = 0; k < airless.size(); k++) {
            // The airless altitude as printed is within 5e-5 degree of the
            // program's, where the refraction changes by at most a fifth of that.
            EXPECT_VVD(refracted[k] - airless[k], tapered_refraction(airless[k], air.T, air.P),
                       2e-4, what + " at " + std::to_string(airless[k]));
        }
    }
    remove_tree(dir);
}

// The counts of a chart's legend lines "N more KIND not marked", by kind.
std::map<std::string, long long> unmarked_counts(const std::string &svg)
{
    std::map<std::string, long long> out;
    std::regex re(">(\\d+) more ([a-z ]+) not marked<");
    for (std::sregex_iterator m(svg.begin(), svg.end(), re), end; m != end; ++m)
        out[(*m)[2].str()] += std::stoll((*m)[1].str());
    return out;
}

// A mark of a chart: the x of its tick on the horizon, its colour, and its
// label's text and place, pixels.
struct SvgMark {
    double x;
    std::string colour, label;
    double label_x, label_y;
};

std::vector<SvgMark> svg_marks(const std::string &svg)
{
    std::vector<SvgMark> out;
    std::regex re("<g class=\"mark\">\\n<line x1=\"([-0-9.]+)\"[^>]* stroke=\"([^\"]+)\"/>\\n"
                  "(?:<line [^>]*/>\\n)?<text x=\"([-0-9.]+)\" y=\"([-0-9.]+)\"[^>]*>([^<]*)"
                  "</text>\\n</g>");
    for (std::sregex_iterator m(svg.begin(), svg.end(), re), end; m != end; ++m)
        out.push_back({num((*m)[1].str()), (*m)[2].str(), (*m)[5].str(), num((*m)[3].str()),
                       num((*m)[4].str())});
    EXPECT_EQ(out.size(), occurrences(svg, "<g class=\"mark\">")) << "a mark without its label";
    return out;
}

// The kind of an event, as the chart's legend counts those it leaves out.
std::string mark_kind(const std::string &event)
{
    static const std::map<std::string, std::string> kinds = {
        {"rise", "rises"},          {"set", "sets"},
        {"transit", "transits"},    {"lower transit", "lower transits"},
        {"civil dawn", "dawns"},    {"nautical dawn", "dawns"},
        {"astronomical dawn", "dawns"}, {"civil dusk", "dusks"},
        {"nautical dusk", "dusks"}, {"astronomical dusk", "dusks"},
        {"new moon", "phases"},     {"first quarter", "phases"},
        {"full moon", "phases"},    {"last quarter", "phases"},
        {"perigee", "perigees and apogees"}, {"apogee", "perigees and apogees"},
        {"March equinox", "equinoxes and solstices"},
        {"June solstice", "equinoxes and solstices"},
        {"September equinox", "equinoxes and solstices"},
        {"December solstice", "equinoxes and solstices"}};
    auto k = kinds.find(event);
    return k == kinds.end() ? "other events" : k->second;
}

// An event as a chart should mark it: its name and UT Julian day.
struct ChartEvent {
    std::string name;
    double jd;
};

// The events a chart of a CSV listing marks within the UT span [a, b]: an
// events listing's rows but the day rows, or the rise, transit and set of
// the rows of places, each found by several rows once.
std::vector<ChartEvent> chart_events(const std::string &csv, double a, double b)
{
    std::vector<ChartEvent> out;
    std::map<std::string, std::map<long long, double>> seen;   // by name, by minute
    auto add = [&](const std::string &name, double jd) {
        if (jd < a || jd > b)
            return;
        long long minute = std::llround(jd * 1440.0);
        for (long long m = minute - 1; m <= minute + 1; m++) {
            auto e = seen[name].find(m);
            if (e != seen[name].end() && std::fabs(e->second - jd) < 1.0 / 1440.0)
                return;
        }
        seen[name][minute] = jd;
        out.push_back({name, jd});
    };
    for (auto &row : csv_rows(csv)) {
        if (row.count("event") != 0) {
            if (row["event"] != "circumpolar" && row["event"] != "never rises")
                add(row["event"], num(row["jd"]));
            continue;
        }
        for (const char *field : {"rise", "transit", "set"})
            if (!row[field].empty())
                add(field, iso_jd(row[field]));
    }
    return out;
}

// The x (pixels) of the UT Julian day jd on the time axis of a chart of
// the span [a, b]: the plot is 920 pixels wide, 60 from the left.
double chart_x(double jd, double a, double b)
{
    return 60.0 + (jd - a) / (b - a) * 920.0;
}

// The chart: a standalone SVG that a real renderer accepts, a curve for a
// few days with the rise, transit and set marks, a band for a long span.
TEST(CliChart, RenderedBySvgRenderer)
{
    std::string dir = site_dir();
    struct {
        std::vector<std::string> args;
        const char *shape;
        bool marks;
    } cases[] = {
        {{"-b", "moon", "-s", "2026-12-22", "-t", "6h", "-n", "12", "--tz", "Europe/London"},
         "<polyline", true},
        {{"-b", "sun", "-s", "2026-01-01", "-n", "365", "--no-riseset"}, "<polygon", false},
        {{"-b", "star:Vega", "-s", "2026-01-01T20:00", "--star-catalogue", data_path("star.cat")},
         "<polyline", true},
        {{"-b", "sun", "--events", "-s", "2026-12-20", "-n", "2", "--site", "18.95,69.65",
          "--tz", "Europe/Oslo"},
         "<polyline", true},
        {{"-b", "moon", "--events", "-s", "2026-01-01", "-n", "365"}, "<polygon", false},
    };
    for (const auto &c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--plot", "chart.svg", "-f", "csv"});
        CliResult r = run_cli(dir, args);
        ASSERT_EQ(r.status, 0) << r.err;
        std::string svg = read_file(dir + "/chart.svg");
        EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
        EXPECT_NE(svg.find(c.shape), std::string::npos) << c.args[1];
        EXPECT_NE(svg.find("Altitude of "), std::string::npos);
        if (c.args[2] != "--events") {
            EXPECT_EQ(svg.find("transit</text>") != std::string::npos, c.marks) << c.args[1];
        } else {
            // Every event of the Sun's two days marked, twilight included;
            // the year of the Moon has room for its phases, perigees and
            // apogees, and for some of its daily events, the others counted.
            bool sun = c.args[1] == "sun";
            std::size_t want = 0;
            for (auto &row : csv_rows(r.out)) {
                const std::string &e = row["event"];
                want += e != "never rises" && e != "circumpolar";
            }
            std::size_t counted = 0;
            for (const auto &n : unmarked_counts(svg)) {
                counted += static_cast<std::size_t>(n.second);
                EXPECT_TRUE(n.first == "rises" || n.first == "sets" || n.first == "transits" ||
                            n.first == "lower transits")
                    << n.first;
            }
            EXPECT_EQ(occurrences(svg, "stroke=\"#c33\"/>") + counted, want) << c.args[1];
            EXPECT_EQ(counted == 0, sun) << c.args[1];
            EXPECT_GT(want, sun ? 15u : 70u);
            std::string mark = sun ? "astronomical dawn</text>" : "full moon</text>";
            EXPECT_NE(svg.find(mark), std::string::npos) << c.args[1];
        }
        std::string cmd = "cd " + shell_quote(dir) +
                          " && rsvg-convert chart.svg -o chart.png 2> rsvg.err";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << read_file(dir + "/rsvg.err");
        EXPECT_EQ(read_file(dir + "/chart.png").substr(1, 3), "PNG");
        // The curve's points lie within the plot: every altitude within +-90.
        std::smatch m;
        ASSERT_TRUE(std::regex_search(svg, m, std::regex("points=\"([^\"]+)\"")));
        std::istringstream pts(m[1].str());
        std::string p;
        int n = 0;
        while (pts >> p) {
            double x = num(p.substr(0, p.find(','))), y = num(p.substr(p.find(',') + 1));
            EXPECT_GE(x, 59.9);
            EXPECT_LE(x, 980.1);
            EXPECT_GE(y, 49.9);
            EXPECT_LE(y, 450.1);
            n++;
        }
        EXPECT_GT(n, 300);
        EXPECT_LE(n, 5000);
    }
    remove_tree(dir);
}

// Names that are not text (control bytes, ill-formed UTF-8, a character
// XML does not allow, XML's own signs) in a catalogue make a chart that
// xmllint accepts, its title the name as a UTF-8 decoder reads it with
// U+FFFD for each character XML cannot hold.
TEST(CliChart, HostileNamesMakeWellFormedXml)
{
    std::string dir = site_dir();
    std::string star = split_lines(read_file(data_path("star.cat")))[0];
    std::vector<std::string> orbit = split_lines(read_file(data_path("orbit.cat")));
    auto renamed = [](const std::string &line, const std::string &name) {
        return line.substr(0, line.rfind(' ') + 1) + name + "\n";
    };
    struct {
        const char *option, *body;
        std::string name;
    } cases[] = {
        {"--star-catalogue", "star:#1",
         "A&B<C>\x01\x1b[31m\x7f\xff\xc3(\xed\xa0\x80\xef\xbf\xbe\xf4\x90\x80\x80\xe2\x82Z"},
        {"--orbit-catalogue", "orbit:#1", "O&<\x02\xff\xc3(\xed\xa0\x80Z"},
    };
    for (const auto &c : cases) {
        bool is_star = std::string(c.option) == "--star-catalogue";
        write_file(dir + "/hostile.cat", is_star ? renamed(star, c.name)
                                                 : orbit[0] + "\n" + renamed(orbit[1], c.name));
        write_file(dir + "/name.bin", c.name);
        std::remove((dir + "/chart.svg").c_str());
        CliResult r = run_cli(dir, {"-b", c.body, c.option, "hostile.cat", "-s", "2026-06-01",
                                    "-n", "2", "-f", "csv", "--plot", "chart.svg"});
        ASSERT_EQ(r.status, 0) << c.body << r.err;
        std::string cmd = "cd " + shell_quote(dir) + " && xmllint --noout chart.svg 2> xml.err";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << c.body << read_file(dir + "/xml.err");
        EXPECT_EQ(python(dir,
                         "import re, sys, xml.etree.ElementTree as ET\n"
                         "name = open('name.bin', 'rb').read().decode('utf-8', 'replace')\n"
                         "name = re.sub('[^\\t\\n\\r\\x20-\\ud7ff\\ue000-\\ufffd"
                         "\\U00010000-\\U0010ffff]', '\\ufffd', name)\n"
                         "svg = ET.parse(sys.argv[1]).getroot()\n"
                         "title = svg.find('{http://www.w3.org/2000/svg}text').text\n"
                         "assert title.startswith('Altitude of ' + name + ', site '), "
                         "(ascii(title), ascii(name))\n",
                         "chart.svg"),
                  0)
            << c.body;
    }
    remove_tree(dir);
}

// A negative step with a count whose rows' span overflows every integer:
// the run ends (refused, or at the end of the file) without a report from
// the sanitizers of their build, and leaves no chart.
TEST(CliChart, HugeCountOverflowsNothing)
{
    std::string dir = site_dir();
    CliResult r = run_cli(dir, {"-b", "sun", "-s", "2026-01-01", "-t", "-1d", "-n",
                                "5390672084730193736", "--plot", "x.svg"},
                          {}, 120);
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.status, -1) << "killed or ended by a signal";
    EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
    EXPECT_FALSE(std::ifstream(dir + "/x.svg").good());
    remove_tree(dir);
}

// Every event a short chart holds is marked once at its instant and
// labelled with its name, labels that would meet moved to other rows: the
// rise, transit and set of three days of the Moon's rows at 10 minutes, and
// three days of the Sun's events, whose twilights crowd around each rising
// and setting. No two labels of a row overlap (each character taken at
// least 6 pixels wide).
TEST(CliChart, EveryMarkLabelledAtItsEvent)
{
    std::string dir = site_dir();
    const double oslo_march = iso_jd("2026-03-18T00:00:00+01:00");
    struct {
        std::vector<std::string> args;
        double a, b;   // the chart's span (UT); NaN: the first and last row's
    } cases[] = {
        {{"-b", "moon", "-s", "2026-12-24", "-e", "2026-12-27", "-t", "10m"}, NAN, NAN},
        {{"-b", "sun", "--events", "-s", "2026-03-18", "-n", "3"}, oslo_march, oslo_march + 3},
    };
    for (const auto &c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--site", "10.7522,59.9139", "--tz", "Europe/Oslo", "-f", "csv",
                                 "--plot", "chart.svg"});
        CliResult r = run_cli(dir, args);
        ASSERT_EQ(r.status, 0) << r.err;
        double a = c.a, b = c.b;
        if (std::isnan(a)) {
            a = num(csv_rows(r.out).front()["jd"]);
            b = num(csv_rows(r.out).back()["jd"]);
        }
        std::vector<ChartEvent> want = chart_events(r.out, a, b);
        std::string svg = read_file(dir + "/chart.svg");
        std::vector<SvgMark> marks = svg_marks(svg);
        EXPECT_TRUE(unmarked_counts(svg).empty()) << c.args[1];
        EXPECT_EQ(marks.size(), want.size()) << c.args[1];
        std::vector<bool> used(marks.size(), false);
        for (const ChartEvent &e : want) {
            double x = chart_x(e.jd, a, b);
            int found = 0;
            for (std::size_t k = 0; k < marks.size(); k++) {
                if (!used[k] && marks[k].label == e.name && std::fabs(marks[k].x - x) <= 0.06) {
                    used[k] = true;
                    found++;
                    break;
                }
            }
            EXPECT_EQ(found, 1) << c.args[1] << ": " << e.name << " at x " << x;
        }
        for (const SvgMark &m : marks) {
            for (const SvgMark &n : marks) {
                if (&m < &n && m.label_y == n.label_y) {
                    EXPECT_GE(std::fabs(m.label_x - n.label_x),
                              3.0 * static_cast<double>(m.label.size() + n.label.size()))
                        << c.args[1] << ": " << m.label << " and " << n.label << " meet";
                }
            }
        }
    }
    remove_tree(dir);
}

// The reference apparent place of the Sun at TT tt.
RaDec sun_place(double tt)
{
    Place p;
    EXPECT_TRUE(apparent_de_body(tt, REF_SUN, &p, Gravity::none));
    return {p.ra, p.dec, p.retarded_dist};
}

// The Sun's crossings of its rising altitude (rising degrees: -50', or
// -16' airless) and of the twilights' depths, from the independent
// reference, at the site over the UT span [a, b), Delta T dt seconds.
std::vector<RefEvent> sun_crossings(double tlong, double glat, double a, double b, double dt,
                                    double rising = -50.0 / 60.0)
{
    auto h = [](double deg) { return [deg](const RaDec &) { return deg * ERFA_DD2R; }; };
    std::vector<Threshold> th = {{h(rising), "rise", "set"},
                                 {h(-6.0), "civil dawn", "civil dusk"},
                                 {h(-12.0), "nautical dawn", "nautical dusk"},
                                 {h(-18.0), "astronomical dawn", "astronomical dusk"}};
    return ref_daily_events(sun_place, dt / 86400.0, a, b, 0.02, tlong, glat, th);
}

// Night and the three twilights behind the chart: in time for a span of
// days of the Sun or the Moon, each shade's edges where the independent
// reference has the Sun cross the shade's upper altitude (civil twilight's
// the Sun's rising altitude, airless too), within a sample of the curve;
// as zones of altitude behind a year of the Sun's daily bands; none behind
// a month of the Moon's.
TEST(CliChart, TwilightShadedWhereTheSunCrossesItsDepths)
{
    std::string dir = site_dir();
    const double tlong = 10.7522, glat = 59.9139;
    const double oslo_march = iso_jd("2026-03-18T00:00:00+01:00");
    enum { IN_TIME, IN_ALTITUDE, NONE };
    const double rising = -50.0 / 60.0, airless = -16.0 / 60.0;   // the Sun's, degrees
    struct {
        std::vector<std::string> args;
        double a, b;   // the chart's span (UT); NaN: the first and last row's
        int shading;
        double rising;
    } cases[] = {
        {{"-b", "sun", "--events", "-s", "2026-03-18", "-n", "3"}, oslo_march, oslo_march + 3,
         IN_TIME, rising},
        {{"-b", "moon", "-s", "2026-12-24", "-e", "2026-12-27", "-t", "10m"}, NAN, NAN, IN_TIME,
         rising},
        {{"-b", "moon", "-s", "2026-12-24", "-e", "2026-12-27", "-t", "10m", "--no-refraction"},
         NAN, NAN, IN_TIME, airless},
        {{"-b", "sun", "-s", "2026-01-01", "-n", "365", "--no-riseset"}, NAN, NAN, IN_ALTITUDE,
         rising},
        {{"-b", "sun", "-s", "2026-01-01", "-n", "365", "--no-refraction"}, NAN, NAN,
         IN_ALTITUDE, airless},
        {{"-b", "moon", "-s", "2026-01-01", "-n", "30", "--no-riseset"}, NAN, NAN, NONE, rising},
    };
    static const char *const shades[4] = {"civil", "nautical", "astronomical", "night"};
    static const char *const downs[4] = {"set", "civil dusk", "nautical dusk", "astronomical dusk"};
    static const char *const ups[4] = {"rise", "civil dawn", "nautical dawn", "astronomical dawn"};
    std::regex rect("<rect class=\"(\\w+)\" x=\"([-0-9.]+)\" y=\"([-0-9.]+)\" "
                    "width=\"([-0-9.]+)\" height=\"([-0-9.]+)\"");
    for (const auto &c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--site", "10.7522,59.9139", "--tz", "Europe/Oslo", "--delta-t",
                                 "69.2", "-f", "csv", "--plot", "chart.svg"});
        CliResult r = run_cli(dir, args);
        ASSERT_EQ(r.status, 0) << r.err;
        std::string svg = read_file(dir + "/chart.svg");
        std::map<std::string, std::vector<std::array<double, 4>>> rects;   // x, y, width, height
        for (std::sregex_iterator m(svg.begin(), svg.end(), rect), end; m != end; ++m)
            rects[(*m)[1].str()].push_back({num((*m)[2].str()), num((*m)[3].str()),
                                            num((*m)[4].str()), num((*m)[5].str())});
        if (c.shading == NONE) {
            EXPECT_TRUE(rects.empty()) << c.args[1];
            continue;
        }
        if (c.shading == IN_ALTITUDE) {
            // Below each depth down to the plot's foot (400 pixels for 180
            // degrees from y = 50), the whole span across.
            const double edges[4] = {c.rising, -6.0, -12.0, -18.0};
            for (int s = 0; s < 4; s++) {
                ASSERT_EQ(rects[shades[s]].size(), 1u) << shades[s];
                const auto &q = rects[shades[s]][0];
                EXPECT_VVD(q[1], 50.0 + (90.0 - edges[s]) / 180.0 * 400.0, 0.06, shades[s]);
                EXPECT_VVD(q[1] + q[3], 450.0, 0.06, shades[s]);
                EXPECT_VVD(q[0], 60.0, 0.06, shades[s]);
                EXPECT_VVD(q[2], 920.0, 0.06, shades[s]);
            }
            continue;
        }
        double a = c.a, b = c.b;
        if (std::isnan(a)) {
            a = num(csv_rows(r.out).front()["jd"]);
            b = num(csv_rows(r.out).back()["jd"]);
        }
        // A sample of the curve apart (1500 to the span), and the rounding
        // of the x and the width to a tenth.
        const double tol = 920.0 / 1500.0 + 0.11;
        std::vector<RefEvent> ref = sun_crossings(tlong, glat, a, b, 69.2, c.rising);
        for (int s = 0; s < 4; s++) {
            std::vector<double> starts, ends, want_starts, want_ends;
            for (const auto &q : rects[shades[s]]) {
                if (q[0] > 60.05)
                    starts.push_back(q[0]);
                if (q[0] + q[2] < 979.95)
                    ends.push_back(q[0] + q[2]);
            }
            for (const RefEvent &e : ref) {
                if (e.name == downs[s])
                    want_starts.push_back(chart_x(e.ut, a, b));
                if (e.name == ups[s])
                    want_ends.push_back(chart_x(e.ut, a, b));
            }
            for (auto pair : {std::make_pair(&starts, &want_starts),
                              std::make_pair(&ends, &want_ends)}) {
                ASSERT_EQ(pair.first->size(), pair.second->size()) << c.args[1] << " " << shades[s];
                for (std::size_t k = 0; k < pair.first->size(); k++)
                    EXPECT_VVD((*pair.first)[k], (*pair.second)[k], tol,
                               std::string(c.args[1]) + " " + shades[s]);
            }
        }
    }
    remove_tree(dir);
}

// The heading of a chart of the Sun over a few days gives each day's
// length, the time from its rising to its setting as observed in that day
// of the zone (its airless topocentric centre above -(R + SD), R = 34'
// (P / 1010) (283 / (273 + T)) for orvik.ini's 10 C and 1013 mb, none
// airless), within a minute of the independent reference's: ordinary days
// at Oslo (and airless), a polar night, a midnight sun, and days at
// Tromso that begin with the Sun up before it sets and rises again.
TEST(CliChart, DayLengthsOfTheSunInTheHeading)
{
    std::string dir = site_dir();
    struct {
        std::vector<std::string> args;
        double tlong, glat;
        const char *first_midnight;   // the first day's 0h on the zone's clock
        std::vector<std::string> days;
        double refraction;            // R, arc minutes
    } cases[] = {
        {{"-s", "2026-03-18", "-e", "2026-03-21", "-t", "1h", "--site", "10.7522,59.9139"},
         10.7522, 59.9139, "2026-03-18T00:00:00+01:00", {"03-18", "03-19", "03-20"},
         34.0 * 1013.0 / 1010.0},
        {{"--events", "-s", "2026-03-18", "-n", "2", "--site", "10.7522,59.9139",
          "--no-refraction"},
         10.7522, 59.9139, "2026-03-18T00:00:00+01:00", {"03-18", "03-19"}, 0.0},
        {{"--events", "-s", "2026-12-20", "-n", "2", "--site", "18.95,69.65"}, 18.95, 69.65,
         "2026-12-20T00:00:00+01:00", {"12-20", "12-21"}, 34.0 * 1013.0 / 1010.0},
        {{"--events", "-s", "2026-06-20", "-n", "2", "--site", "18.95,69.65"}, 18.95, 69.65,
         "2026-06-20T00:00:00+02:00", {"06-20", "06-21"}, 34.0 * 1013.0 / 1010.0},
        {{"--events", "-s", "2026-05-16", "-n", "4", "--site", "18.95,69.65"}, 18.95, 69.65,
         "2026-05-16T00:00:00+02:00", {"05-16", "05-17", "05-18", "05-19"},
         34.0 * 1013.0 / 1010.0},
    };
    for (const auto &c : cases) {
        std::vector<std::string> args = {"-b", "sun"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.insert(args.end(), {"--tz", "Europe/Oslo", "--delta-t", "69.2", "-f", "csv",
                                 "--plot", "chart.svg"});
        CliResult r = run_cli(dir, args);
        ASSERT_EQ(r.status, 0) << r.err;
        std::string svg = read_file(dir + "/chart.svg");
        std::string line = grab(svg, ">Day length \\(sunrise to sunset\\): ([^<]*)<");
        std::regex entry("(\\d\\d-\\d\\d) (\\d+)h (\\d\\d)m");
        std::vector<std::pair<std::string, int>> got;
        for (std::sregex_iterator m(line.begin(), line.end(), entry), end; m != end; ++m)
            got.push_back(
                {(*m)[1].str(), std::stoi((*m)[2].str()) * 60 + std::stoi((*m)[3].str())});
        ASSERT_EQ(got.size(), c.days.size()) << line;
        double midnight = iso_jd(c.first_midnight);
        // IAU 2015 nominal solar radius, km.
        const double refraction = c.refraction * ERFA_DD2R / 60.0;
        auto h0 = [refraction](const RaDec &top) {
            return -(refraction + std::asin(695700.0 / (top.dist * REF_AU_KM)));
        };
        std::vector<RefEvent> ref =
            ref_daily_events(sun_place, 69.2 / 86400.0, midnight - 1.0,
                             midnight + c.days.size() + 1.0, 0.02, c.tlong, c.glat,
                             {{h0, "rise", "set", true}});
        for (std::size_t k = 0; k < c.days.size(); k++) {
            double d0 = midnight + static_cast<double>(k), d1 = d0 + 1.0, tt = d0 + 69.2 / 86400.0;
            RaDec top = topocentric_place(sun_place(tt), d0, tt, c.tlong, c.glat, 0.0);
            bool up = altitude_at(top, d0, tt, c.tlong, c.glat) > h0(top);
            double since = d0, length = 0.0;
            for (const RefEvent &e : ref) {
                if (e.ut < d0 || e.ut >= d1 || (e.name != "rise" && e.name != "set"))
                    continue;
                if (up && e.name == "set")
                    length += e.ut - since;
                up = e.name == "rise";
                since = e.ut;
            }
            if (up)
                length += d1 - since;
            EXPECT_EQ(got[k].first, c.days[k]) << line;
            EXPECT_NEAR(got[k].second, length * 1440.0, 1.0) << c.days[k] << " in " << line;
        }
    }
    // None for another body, nor for the Sun over more than ten days.
    for (std::vector<std::string> args :
         {std::vector<std::string>{"-b", "moon", "-s", "2026-03-18", "-n", "3"},
          std::vector<std::string>{"-b", "sun", "-s", "2026-03-18", "-n", "12"}}) {
        args.insert(args.end(), {"--plot", "chart.svg", "-f", "csv"});
        CliResult r = run_cli(dir, args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(read_file(dir + "/chart.svg").find("Day length"), std::string::npos) << args[1];
    }
    remove_tree(dir);
}

// A chart of more events than it can mark: of each kind at most 2000
// marks, each at an event of its name, spread over the whole span (the
// four phases all among them), and the rest counted in the legend, so that
// marks and counts add up to the listing's events. Sixty years of phases,
// and 3000 daily rows with their rise, transit and set.
TEST(CliChart, MarksCappedAndTheRestCounted)
{
    std::string dir = site_dir();
    const double a1960 = iso_jd("1960-01-01T00:00:00Z");
    struct {
        std::vector<std::string> args;
        double a, b;   // the chart's span (UT); NaN: the first and last row's
    } cases[] = {
        {{"-b", "moon", "--events=phases", "-s", "1960-01-01", "-n", "22000"}, a1960,
         a1960 + 22000},
        {{"-b", "sun", "-s", "2000-01-01", "-n", "3000"}, NAN, NAN},
    };
    for (const auto &c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"-f", "csv", "--plot", "chart.svg"});
        CliResult r = run_cli(dir, args, {}, 300);
        ASSERT_EQ(r.status, 0) << r.err;
        double a = c.a, b = c.b;
        if (std::isnan(a)) {
            a = num(csv_rows(r.out).front()["jd"]);
            b = num(csv_rows(r.out).back()["jd"]);
        }
        std::map<std::string, std::vector<double>> want;   // x of each event, by name
        std::map<std::string, long long> per_kind;
        for (const ChartEvent &e : chart_events(r.out, a, b)) {
            want[e.name].push_back(chart_x(e.jd, a, b));
            per_kind[mark_kind(e.name)]++;
        }
        std::string svg = read_file(dir + "/chart.svg");
        std::map<std::string, long long> counted = unmarked_counts(svg);
        std::map<std::string, std::vector<double>> drawn;   // x of each mark, by kind
        std::set<std::string> names;
        for (const SvgMark &m : svg_marks(svg)) {
            drawn[mark_kind(m.label)].push_back(m.x);
            names.insert(m.label);
            std::vector<double> &w = want[m.label];
            std::sort(w.begin(), w.end());
            auto near = std::lower_bound(w.begin(), w.end(), m.x - 0.06);
            EXPECT_TRUE(near != w.end() && *near <= m.x + 0.06)
                << m.label << " marked at x " << m.x << " where there is none";
        }
        for (const auto &k : per_kind) {
            long long marked = static_cast<long long>(drawn[k.first].size());
            EXPECT_LE(marked, 2000) << k.first;
            EXPECT_EQ(marked + counted[k.first], k.second) << k.first;
            EXPECT_GT(counted[k.first], 0) << k.first;
            if (marked >= 10) {
                EXPECT_GT(*std::max_element(drawn[k.first].begin(), drawn[k.first].end()),
                          60.0 + 0.9 * 920.0)
                    << k.first << " marked only early in the span";
            }
        }
        if (per_kind.count("phases") != 0) {
            EXPECT_EQ(names.size(), 4u) << "not every phase among the marks";
        }
    }
    remove_tree(dir);
}

// The chart of several objects: each curve its own colour, its marks in
// that colour, and a legend line with its name (escaped for XML); one
// object's chart has no legend and keeps its colours. A span of 5e18 days
// makes a chart too, with no overflow.
TEST(CliChart, SeveralCurvesHaveTheirColoursAndALegend)
{
    std::string dir = make_tempdir();
    orvik::CliZone utc;
    ASSERT_TRUE(orvik::cli_zone("UTC", &utc));
    const double j = 2461041.5;
    const char *const labels[3] = {"The Sun", "The Moon", "A&B<\x01\xff"};
    struct {
        int curves;
        double start, end;
    } cases[] = {{1, j, j + 2}, {3, j, j + 2}, {2, -5.0e18, j}};
    for (const auto &c : cases) {
        orvik::chart_begin(c.start, c.end);
        for (int i = 0; i < c.curves; i++) {
            EXPECT_EQ(orvik::chart_curve(labels[i]), i);
            for (int k = 0; k <= 100; k++) {
                double t = c.start + (c.end - c.start) * k / 100.0;
                double h = 40.0 * std::sin(k / 8.0 + i) + 5.0 * i;
                orvik::chart_sample(i, t, h, h);
            }
            orvik::chart_mark(i, c.start + (c.end - c.start) * (0.2 + 0.3 * i), "rise");
        }
        std::FILE *f = std::fopen((dir + "/api.svg").c_str(), "w");
        ASSERT_NE(f, nullptr);
        EXPECT_TRUE(orvik::chart_write(f, "Altitudes", "UT", utc, false));
        std::fclose(f);
        std::string cmd = "cd " + shell_quote(dir) + " && xmllint --noout api.svg 2> xml.err";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << read_file(dir + "/xml.err");
        std::string svg = read_file(dir + "/api.svg");
        std::vector<std::string> colours;
        std::regex line("<polyline fill=\"none\" stroke=\"([^\"]+)\"");
        for (std::sregex_iterator m(svg.begin(), svg.end(), line), end; m != end; ++m)
            colours.push_back((*m)[1].str());
        ASSERT_EQ(colours.size(), static_cast<std::size_t>(c.curves));
        EXPECT_EQ(std::set<std::string>(colours.begin(), colours.end()).size(), colours.size());
        std::vector<SvgMark> marks = svg_marks(svg);
        ASSERT_EQ(marks.size(), static_cast<std::size_t>(c.curves));
        std::sort(marks.begin(), marks.end(),
                  [](const SvgMark &x, const SvgMark &y) { return x.x < y.x; });
        for (int i = 0; i < c.curves; i++) {
            EXPECT_EQ(marks[i].colour, c.curves == 1 ? "#c33" : colours[i]) << i;
            std::string escaped = std::regex_replace(
                std::regex_replace(std::regex_replace(labels[i], std::regex("&"), "&amp;"),
                                   std::regex("<"), "&lt;"),
                std::regex("[\x01\xff]"), "\xef\xbf\xbd");
            EXPECT_EQ(svg.find(">" + escaped + "</text>") != std::string::npos, c.curves > 1)
                << labels[i];
        }
        if (c.curves == 1) {
            EXPECT_EQ(colours[0], "#36a");
        }
    }
    remove_tree(dir);
}

// An install into a temporary prefix, run from another directory: the
// command line finds the installed sample orvik.ini, DE file and
// catalogues; the dialogue reads ./orvik.ini; oscelem finds the settings
// as the command line does.
TEST(CliInstall, RunsFromAnotherDirectory)
{
    std::string prefix = make_tempdir();
    std::string cmd = std::string("cmake --install ") + shell_quote(ORVIK_TOOLS_DIR) +
                      " --prefix " + shell_quote(prefix) + " > " + shell_quote(prefix + "/log") +
                      " 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << read_file(prefix + "/log");
    for (const char *f : {"/bin/orvik", "/bin/oscelem", "/share/man/man1/orvik.1",
                          "/share/orvik/de200.bin", "/share/orvik/de405.bin", "/share/orvik/star.cat",
                          "/share/orvik/orbit.cat", "/share/orvik/orvik.ini"})
        EXPECT_TRUE(std::ifstream(prefix + f).good()) << f;

    std::string elsewhere = make_tempdir();
    std::vector<std::string> env = {"HOME=" + elsewhere, "XDG_CONFIG_HOME="};
    CliResult r = run_cli(elsewhere, {"-b", "star:Vega", "-s", "2026-06-01", "-f", "csv"}, env,
                          60, prefix + "/bin/orvik");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(csv_rows(r.out).size(), 1u);
    // The installed sample is Greenwich's site.
    CliResult t = run_cli(elsewhere, {"-b", "moon", "-s", "2026-06-01"}, env, 60,
                          prefix + "/bin/orvik");
    EXPECT_NE(t.out.find("51.4778"), std::string::npos) << t.out << t.err;
    EXPECT_FALSE(std::ifstream(elsewhere + "/eph.ans").good());

    // The user's own settings come before the installed ones.
    std::string config = elsewhere + "/config";
    ASSERT_EQ(std::system(("mkdir -p " + shell_quote(config + "/orvik")).c_str()), 0);
    write_file(config + "/orvik/orvik.ini",
               "151.2\n-33.9\n0\n20\n1013\n2\n0\n" + prefix + "/share/orvik/de200.bin\n");
    CliResult u = run_cli(elsewhere, {"-b", "moon", "-s", "2026-06-01"},
                          {"HOME=" + elsewhere, "XDG_CONFIG_HOME=" + config}, 60,
                          prefix + "/bin/orvik");
    EXPECT_NE(u.out.find("-33.9000"), std::string::npos) << u.out << u.err;
    // A DE file the settings name but that cannot be used is an error, not
    // a reason to take the installed one in its place.
    write_file(config + "/orvik/orvik.ini",
               "151.2\n-33.9\n0\n20\n1013\n2\n0\n" + prefix + "/share/orvik/nosuch.bin\n");
    CliResult v = run_cli(elsewhere, {"-b", "moon", "-s", "2026-06-01"},
                          {"HOME=" + elsewhere, "XDG_CONFIG_HOME=" + config}, 60,
                          prefix + "/bin/orvik");
    EXPECT_EQ(v.status, 1) << v.out;
    EXPECT_EQ(v.out, "");
    EXPECT_EQ(v.err, "orvik: cannot use the ephemeris file " + prefix +
                         "/share/orvik/nosuch.bin: No such file or directory\n");

    // oscelem with the installed settings.
    CliResult o = run_cli(elsewhere, {"4", "2451545.0"}, env, 60, prefix + "/bin/oscelem");
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.out.find("Mars"), std::string::npos) << o.out;

    // The dialogue: ./orvik.ini naming the installed DE file by its path.
    write_file(elsewhere + "/orvik.ini",
               GREENWICH_INI + prefix + "/share/orvik/de200.bin\n");
    write_file(elsewhere + "/.input", "2026\n6\n1\n0\n0\n0\n1\n1\n3\n");
    std::string dcmd = "cd " + shell_quote(elsewhere) + " && " + shell_quote(prefix + "/bin/orvik") +
                       " < .input > .output 2>&1";
    EXPECT_EQ(std::system(dcmd.c_str()), 0);
    std::string out = read_file(elsewhere + "/.output");
    EXPECT_NE(out.find("local meridian transit 2026"), std::string::npos) << out;
    EXPECT_NE(read_file(elsewhere + "/eph.ans"), "");
    remove_tree(elsewhere);
    remove_tree(prefix);
}

// A data record found damaged in the middle of a run: in every format the
// reader's report is one "orvik: " line on standard error, none of it on
// standard output, the status 1, and no chart is left behind. The
// record and its dates come from the file itself (its first two words are
// the Julian days it covers). A record zeroed fails its date words; a
// coefficient of 1e307 (the Earth-Moon barycentre's first, word 231) puts
// the Earth where no body can be, which once gave the Sun's rows and then
// the dialogue's boundary line, or a star at a wrong place with status 0.
TEST(CliErrors, DamagedRecordMidRun)
{
    struct {
        const char *what;
        int record;                   // data record damaged, from 0
        const char *body;
        bool zeroed;                  // else word 231 is 1e307
    } cases[] = {
        {"zeroed", 10, "moon", true},
        {"1e307 in the Earth-Moon barycentre", 766, "sun", false},     // from 2027-01-19
        {"1e307 in the Earth-Moon barycentre", 766, "star:Sirius", false},
    };
    std::string dir = site_dir();
    const std::string stars = data_path("star.cat");
    for (const auto &c : cases) {
        double span[2];
        std::string de = c.zeroed ? de405_zeroed_record(c.record, span)
                                  : de405_with_word(c.record, 231, 1e307, span);
        ASSERT_FALSE(de.empty());
        ASSERT_TRUE(span[0] > 2.0e6 && span[0] < 3.0e6 && span[1] > span[0]) << span[0];
        write_file(dir + "/bad.bin", de);
        // Rows from five days before the record into it.
        int y, m, d;
        double fd;
        ASSERT_EQ(eraJd2cal(span[0] - 5.0, 0.0, &y, &m, &d, &fd), 0);
        char start[32];
        std::snprintf(start, sizeof start, "%04d-%02d-%02d", y, m, d);
        const std::string what = std::string(c.what) + " " + c.body;
        for (const char *format : {"table", "csv", "json"}) {
            std::remove((dir + "/chart.svg").c_str());
            CliResult r = run_cli(dir, {"--ephemeris", "bad.bin", "--star-catalogue", stars, "-b",
                                        c.body, "-s", start, "-n", "20", "-f", format, "--plot",
                                        "chart.svg"});
            EXPECT_EQ(r.status, 1) << what << " " << format;
            EXPECT_EQ(r.err, "orvik: DE file bad.bin is damaged at data record " +
                                 std::to_string(c.record) + "\n")
                << what << " " << format;
            EXPECT_EQ(r.out.find("damaged"), std::string::npos) << what << " " << format << r.out;
            EXPECT_EQ(r.out.find("boundary"), std::string::npos) << what << " " << format << r.out;
            EXPECT_FALSE(std::ifstream(dir + "/chart.svg").good()) << what << " " << format;
        }
        // The same rows before the record are whole.
        CliResult ok = run_cli(dir, {"--ephemeris", "bad.bin", "--star-catalogue", stars, "-b",
                                     c.body, "-s", start, "-n", "3", "-f", "csv", "--no-riseset"});
        EXPECT_EQ(ok.status, 0) << what << ok.err;
        EXPECT_EQ(csv_rows(ok.out).size(), 3u) << what;
    }
    remove_tree(dir);
}

// A standard output that is closed or full: one "orvik: cannot write
// standard output" line with the system's reason, status 1, for rows and
// for --help and --version alike; a wrong argument still says only itself.
TEST(CliErrors, UnwritableStandardOutput)
{
    std::string dir = site_dir();
    struct {
        const char *args;
        const char *redirect;
        int status;
        const char *err;
    } cases[] = {
        {"-b sun -s 2000-01-01 -n 3", ">&-", 1,
         "orvik: cannot write standard output: Bad file descriptor\n"},
        {"-b sun -s 2000-01-01 -n 3", "> /dev/full", 1,
         "orvik: cannot write standard output: No space left on device\n"},
        {"-b sun -s 2000-01-01 -n 3 -f json", "> /dev/full", 1,
         "orvik: cannot write standard output: No space left on device\n"},
        {"--help", "> /dev/full", 1, "orvik: cannot write standard output: No space left on device\n"},
        {"--version", "> /dev/full", 1,
         "orvik: cannot write standard output: No space left on device\n"},
        {"--help", ">&-", 1, "orvik: cannot write standard output: Bad file descriptor\n"},
        {"--version", ">&-", 1, "orvik: cannot write standard output: Bad file descriptor\n"},
        {"-b earth", ">&-", 2, "orvik: no body \"earth\" (sun, moon, mercury ... pluto, planets, "
                               "bright-stars, star:NAME, orbit:NAME)\n"},
    };
    for (const auto &c : cases) {
        std::string what = std::string(c.args) + " " + c.redirect;
        std::string cmd = "cd " + shell_quote(dir) + " && timeout -s KILL 60 " +
                          shell_quote(ORVIK_EXE) + " " + c.args + " " + c.redirect +
                          " 2> .stderr < /dev/null; echo $? > .status";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << what;
        EXPECT_EQ(std::atoi(read_file(dir + "/.status").c_str()), c.status) << what;
        EXPECT_EQ(read_file(dir + "/.stderr"), c.err) << what;
    }
    remove_tree(dir);
}

// A billion rows asked for into an output that takes none: the first
// failed write ends the run at once with the system's reason and status 1,
// in every format and for an events listing; a pipe whose reader has gone
// ends it through SIGPIPE, or, with SIGPIPE ignored, through the write's
// EPIPE. The timeout is generous; a run that wrote on would take days.
TEST(CliErrors, FullOrClosedOutputStopsAtTheFirstFailedWrite)
{
    std::string dir = site_dir();
    const std::string rows = " -b sun -s 2000-01-01 -t 1s -n 1000000000";
    const std::string full = "orvik: cannot write standard output: No space left on device\n";
    struct {
        const char *what;
        std::string args;
        const char *shell;   // %s: the command; its status goes to .status
        int status;
        std::string err;
    } cases[] = {
        {"full, table", rows, "%s > /dev/full", 1, full},
        {"full, csv", rows + " -f csv", "%s > /dev/full", 1, full},
        {"full, json", rows + " -f json", "%s > /dev/full", 1, full},
        {"full, events", " -b moon --events -s 1970-01-01 -n 30000", "%s > /dev/full", 1, full},
        {"closed descriptor", rows, "%s >&-", 1,
         "orvik: cannot write standard output: Bad file descriptor\n"},
        {"reader gone, SIGPIPE ignored", rows, "trap '' PIPE; (%s; echo $? > .status) | true",
         1, "orvik: cannot write standard output: Broken pipe\n"},
        {"reader gone, SIGPIPE taken", rows, "(%s; echo $? > .status) | true", 128 + SIGPIPE,
         ""},
    };
    for (const auto &c : cases) {
        std::remove((dir + "/.status").c_str());
        std::string run = "timeout -s KILL 120 " + shell_quote(ORVIK_EXE) + c.args +
                          " 2> .stderr < /dev/null";
        char shell[512];
        std::snprintf(shell, sizeof shell, c.shell, run.c_str());
        std::string script = shell;
        if (script.find(".status") == std::string::npos)
            script += "; echo $? > .status";
        std::string cmd = "cd " + shell_quote(dir) + " && sh -c " + shell_quote(script);
        ASSERT_EQ(std::system(cmd.c_str()), 0) << c.what;
        EXPECT_EQ(std::atoi(read_file(dir + "/.status").c_str()), c.status) << c.what;
        EXPECT_EQ(read_file(dir + "/.stderr"), c.err) << c.what;
    }
    remove_tree(dir);
}

// Text from a catalogue reaches the table's heading with its control bytes
// (C0, DEL, C1, raw or in UTF-8) and the bytes that are not UTF-8 as \xNN,
// so that no escape sequence reaches a terminal; printable UTF-8 stays as
// it is; so do the messages that name it.
TEST(CliFormats, TableShowsControlBytesAsHex)
{
    std::string dir = site_dir();
    const std::string line = split_lines(read_file(data_path("star.cat")))[0];
    const std::string fields = line.substr(0, line.rfind(' ') + 1);
    struct {
        std::string name;    // as the catalogue holds it
        std::string shown;   // as the table shows it
    } cases[] = {
        {"Red\x1b[31mStar\x07", "Red\\x1b[31mStar\\x07"},
        {"Csi\xc2\x9b" "2J", "Csi\\xc2\\x9b2J"},
        {"Raw\x9b" "2J\x7f", "Raw\\x9b2J\\x7f"},
        {"Bad\xff\xfe", "Bad\\xff\\xfe"},
        {"Sk\xc3\xa4rv\xc3\xa9", "Sk\xc3\xa4rv\xc3\xa9"},
    };
    for (const auto &c : cases) {
        write_file(dir + "/odd.cat", fields + c.name + "\n");
        CliResult r = run_cli(dir, {"-b", "star:#1", "--star-catalogue", "odd.cat", "-s",
                                    "2026-06-01", "-n", "2"});
        ASSERT_EQ(r.status, 0) << c.shown << r.err;
        std::vector<std::string> lines = split_lines(r.out);
        ASSERT_GE(lines.size(), 1u);
        EXPECT_EQ(lines[0], c.shown) << r.out;
        for (unsigned char b : r.out)
            EXPECT_TRUE(b == '\n' || (b >= 0x20 && b != 0x7f)) << c.shown << ": byte " << int(b);
        for (std::size_t k = 0; k + 1 < r.out.size(); k++)
            EXPECT_FALSE(static_cast<unsigned char>(r.out[k]) == 0xc2 &&
                         static_cast<unsigned char>(r.out[k + 1]) >= 0x80 &&
                         static_cast<unsigned char>(r.out[k + 1]) <= 0x9f)
                << c.shown;
        // The messages of a name that two entries hold show it the same way.
        write_file(dir + "/odd.cat", fields + c.name + "\n" + fields + c.name + "\n");
        r = run_cli(dir, {"-b", "star:" + c.name, "--star-catalogue", "odd.cat"});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "orvik: 2 stars in odd.cat match '" + c.shown + "':\n  #1 " + c.shown +
                             "\n  #2 " + c.shown + "\n");
    }
    remove_tree(dir);
}

// Zones whose offset has seconds (local mean time: Monrovia kept
// -0:44:30 from 1919 to 1972) print them, so that the time and the offset
// name the instant of jd; the printed time read back is that instant. The
// Julian days are ERFA's.
TEST(CliDates, OffsetsWithSeconds)
{
    std::string dir = site_dir();
    struct {
        const char *start;   // UT
        const char *tz;
        const char *time;    // as printed
        int y, m, d;
        double fraction;     // of the UT day
    } cases[] = {
        {"1970-01-01T12:00Z", "Africa/Monrovia", "1970-01-01T11:15:30.000-00:44:30", 1970, 1, 1,
         0.5},
        {"1970-01-01T12:00Z", "-00:44:30", "1970-01-01T11:15:30.000-00:44:30", 1970, 1, 1, 0.5},
        {"1970-01-01T12:00Z", "+05:30:15", "1970-01-01T17:30:15.000+05:30:15", 1970, 1, 1, 0.5},
        {"1972-06-01T06:00Z", "Africa/Monrovia", "1972-06-01T06:00:00.000+00:00", 1972, 6, 1,
         0.25},
    };
    for (const auto &c : cases) {
        double djm0, djm;
        ASSERT_EQ(eraCal2jd(c.y, c.m, c.d, &djm0, &djm), 0);
        const double jd = djm0 + djm + c.fraction;
        CliResult r = run_cli(dir, {"-b", "sun", "-s", c.start, "--tz", c.tz, "--no-riseset",
                                    "-f", "csv"});
        ASSERT_EQ(r.status, 0) << c.tz << r.err;
        std::vector<std::map<std::string, std::string>> rows = csv_rows(r.out);
        ASSERT_EQ(rows.size(), 1u) << r.out;
        EXPECT_EQ(rows[0]["time"], c.time) << c.tz;
        EXPECT_VVD(num(rows[0]["jd"]), jd, 1e-8, c.tz);
        // The printed time as the start of another run, in UT.
        CliResult back = run_cli(dir, {"-b", "sun", "-s", rows[0]["time"], "--no-riseset", "-f",
                                       "csv"});
        ASSERT_EQ(back.status, 0) << rows[0]["time"] << back.err;
        std::vector<std::map<std::string, std::string>> again = csv_rows(back.out);
        ASSERT_EQ(again.size(), 1u);
        EXPECT_VVD(num(again[0]["jd"]), jd, 1e-8, rows[0]["time"]);
    }
    remove_tree(dir);
}

// A body typed in bytes that are not UTF-8 (matching a catalogue name so
// spelt) still makes valid JSON events, its bad bytes U+FFFD.
TEST(CliFormats, JsonOfTextThatIsNotUtf8)
{
    std::string dir = site_dir();
    std::string line = split_lines(read_file(data_path("star.cat")))[0];
    line = line.substr(0, line.rfind(' ') + 1) + "Bad\xff\xfeName";
    write_file(dir + "/bytes.cat", line + "\n");
    CliResult r = run_cli(dir, {"-b", "star:Bad\xff\xfeName", "--star-catalogue", "bytes.cat",
                                "-f", "json", "--events", "-s", "2026-06-01", "-n", "2"});
    ASSERT_EQ(r.status, 0) << r.err;
    write_file(dir + "/bytes.json", r.out);
    EXPECT_EQ(python(dir,
                     "import json, sys\n"
                     "rows = json.load(open(sys.argv[1], encoding='utf-8'))\n"
                     "assert len(rows) >= 4, rows\n"
                     "for r in rows:\n"
                     "    assert r['body'] == 'star:Bad\\ufffd\\ufffdName', r['body']\n",
                     "bytes.json"),
              0);
    remove_tree(dir);
}

// Runs orvik in dir with args and the bundled catalogues; a run that does
// not succeed fails the test.
CliResult run_ok(const std::string &dir, std::vector<std::string> args)
{
    args.insert(args.end(), {"--star-catalogue", data_path("star.cat"), "--orbit-catalogue",
                             data_path("orbit.cat")});
    CliResult r = run_cli(dir, args);
    EXPECT_EQ(r.status, 0) << args[1] << "\n" << r.err;
    EXPECT_EQ(r.err, "") << args[1];
    return r;
}

// The rows of a JSON output as their texts, one object each.
std::vector<std::string> json_rows(const std::string &out)
{
    std::vector<std::string> rows;
    for (std::string line : split_lines(out)) {
        if (line.rfind("  {", 0) != 0)
            continue;
        if (line.back() == ',')
            line.pop_back();
        rows.push_back(line.substr(2));
    }
    return rows;
}

// The words of a table line from column at on.
std::vector<std::string> words(const std::string &line, std::size_t at)
{
    std::istringstream in(line.size() > at ? line.substr(at) : "");
    std::vector<std::string> w;
    for (std::string s; in >> s;)
        w.push_back(s);
    return w;
}

// Several bodies in one run give, at each instant and in the order given,
// each body's row of a run of it alone: every field the same, with the body
// right after the time, in CSV, JSON and the table (whose rows of one
// instant follow a line with the instant and name their body). The bodies
// are given with commas and by repeating -b.
TEST(CliBodies, SeveralAgreeWithEachAlone)
{
    std::string dir = site_dir();
    struct Body {
        const char *spelt, *shown;
    } const bodies[] = {{"sun", "Sun"},           {"moon", "Moon"},
                        {"Jupiter", "Jupiter"},   {"star:Sirius", "Sirius"},
                        {"orbit:Halley", "Halley"}, {"star:#4", "Vega"},
                        {"orbit:Ceres", "Ceres"}};
    const int nbodies = 7, ninstants = 4;
    const std::vector<std::string> span = {"-s", "2026-12-24T18:00", "-t", "7h", "-n", "4",
                                           "--tz", "Europe/Oslo"};
    auto several = [&](const char *format) {
        std::vector<std::string> args = {"-b", "sun,moon,Jupiter", "-b", "star:Sirius",
                                         "-b", "orbit:Halley,star:#4,orbit:Ceres", "-f", format};
        args.insert(args.end(), span.begin(), span.end());
        return run_ok(dir, args);
    };
    auto alone = [&](const Body &b, const char *format) {
        std::vector<std::string> args = {"-b", b.spelt, "-f", format};
        args.insert(args.end(), span.begin(), span.end());
        return run_ok(dir, args);
    };

    // CSV: field by field.
    CliResult csv = several("csv");
    EXPECT_EQ(split_lines(csv.out)[0].rfind("time,body,jd,delta_t,ra_h,", 0), 0u) << csv.out;
    auto rows = csv_rows(csv.out);
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(nbodies * ninstants)) << csv.out;
    std::vector<std::vector<std::map<std::string, std::string>>> single;
    for (const Body &b : bodies) {
        single.push_back(csv_rows(alone(b, "csv").out));
        ASSERT_EQ(single.back().size(), static_cast<std::size_t>(ninstants)) << b.spelt;
    }
    for (std::size_t k = 0; k < rows.size(); k++) {
        const Body &b = bodies[k % nbodies];
        auto &one = single[k % nbodies][k / nbodies];
        EXPECT_EQ(rows[k]["body"], b.spelt) << k;
        for (const char *f : FIELD_NAMES)
            EXPECT_EQ(rows[k][f], one[f]) << b.spelt << " " << f << " " << one["time"];
    }

    // JSON: each object the one of the body alone with the body inserted.
    std::vector<std::string> jrows = json_rows(several("json").out);
    ASSERT_EQ(jrows.size(), static_cast<std::size_t>(nbodies * ninstants));
    for (int b = 0; b < nbodies; b++) {
        std::vector<std::string> one = json_rows(alone(bodies[b], "json").out);
        ASSERT_EQ(one.size(), static_cast<std::size_t>(ninstants));
        for (int i = 0; i < ninstants; i++) {
            std::string want = one[static_cast<std::size_t>(i)];
            want.insert(want.find(",\"jd\":"),
                        std::string(",\"body\":\"") + bodies[b].spelt + "\"");
            EXPECT_EQ(jrows[static_cast<std::size_t>(i * nbodies + b)], want);
        }
    }
    write_file(dir + "/several.json", several("json").out);
    EXPECT_EQ(python(dir,
                     "import json, sys\n"
                     "rows = json.load(open(sys.argv[1]))\n"
                     "assert len(rows) == 28\n"
                     "assert all(list(r.keys())[:3] == ['time', 'body', 'jd'] for r in rows)\n",
                     "several.json"),
              0);

    // The table: a line with the instant, then a row per body with the
    // figures of the body's own table; the magnitude column shown beside
    // the distance.
    // The rows follow the line of the columns' headings.
    auto rows_at = [](const std::vector<std::string> &t, const std::string &first) {
        std::size_t k = 0;
        while (k < t.size() && t[k].rfind(first, 0) != 0)
            k++;
        EXPECT_LT(k, t.size()) << first;
        return k + 1;
    };
    std::vector<std::string> lines = split_lines(several("table").out);
    EXPECT_EQ(lines[0], "Sun, Moon, Jupiter, Sirius, Halley, Vega, Ceres");
    std::size_t at = rows_at(lines, "Body ");
    EXPECT_NE(lines[at - 1].find(" Dist au    Mag "), std::string::npos) << lines[at - 1];
    std::vector<std::vector<std::string>> alone_lines;
    for (const Body &b : bodies) {
        std::vector<std::string> t = split_lines(alone(b, "table").out);
        alone_lines.emplace_back(t.begin() + static_cast<long>(rows_at(t, "Time ")), t.end());
    }
    for (int i = 0; i < ninstants; i++) {
        if (i > 0) {
            ASSERT_LT(at, lines.size());
            EXPECT_EQ(lines[at++], "");
        }
        const std::string &first = alone_lines[0][static_cast<std::size_t>(i)];
        ASSERT_LT(at, lines.size());
        EXPECT_EQ(lines[at++], first.substr(0, first.find(' ', 11)));   // the instant
        for (int b = 0; b < nbodies; b++, at++) {
            ASSERT_LT(at, lines.size());
            const std::string &row = lines[at];
            EXPECT_EQ(words(row, 0)[0], bodies[b].shown) << row;
            const std::size_t bi = static_cast<std::size_t>(b), ii = static_cast<std::size_t>(i);
            const std::string &own = alone_lines[bi][ii];
            std::vector<std::string> want = words(own, 26);
            auto &csvrow = single[bi][ii];
            if (csvrow["distance_au"] != "" && csvrow["magnitude"] != "")
                want.insert(want.begin() + 7, csvrow["magnitude"]);
            EXPECT_EQ(words(row, 16), want) << row << "\n" << own;
            EXPECT_LE(row.size(), 120u) << row;
        }
    }
    EXPECT_EQ(at, lines.size());
    remove_tree(dir);
}

// The events of several bodies: each body's own events (of the kinds that
// apply to it) and only those, merged in time order, over days that span
// more than one window of the search; a kind that applies to none of them
// is refused.
TEST(CliBodies, EventsMergedInTimeOrder)
{
    std::string dir = site_dir();
    struct {
        std::vector<std::string> bodies;   // as in the run of several, each with its own kinds
        std::vector<std::string> kinds;    // --events=KINDS of the run of each alone ("" all)
        const char *several_kinds;
    } cases[] = {
        {{"sun", "moon"}, {"", ""}, ""},
        {{"sun", "Moon"}, {"twilight", "phases"}, "phases,twilight"},
        {{"mars", "star:Vega", "moon"}, {"riseset", "riseset", "riseset"}, "riseset"},
    };
    for (const auto &c : cases) {
        std::string list;
        for (const std::string &b : c.bodies)
            list += (list.empty() ? "" : ",") + b;
        const std::vector<std::string> span = {"-s", "2026-03-01", "-n", "40", "--tz",
                                               "Europe/Oslo", "-f", "csv"};
        std::vector<std::string> args = {"-b", list,
                                         std::string("--events") +
                                             (*c.several_kinds ? "=" : "") + c.several_kinds};
        args.insert(args.end(), span.begin(), span.end());
        CliResult r = run_ok(dir, args);
        std::vector<std::string> lines = split_lines(r.out);
        ASSERT_GT(lines.size(), 1u);
        auto rows = csv_rows(r.out);
        for (std::size_t k = 1; k < rows.size(); k++)
            EXPECT_LE(num(rows[k - 1]["jd"]), num(rows[k]["jd"])) << list << " " << rows[k]["time"];
        for (std::size_t b = 0; b < c.bodies.size(); b++) {
            std::string kinds = c.kinds[b].empty() ? "" : "=" + c.kinds[b];
            std::vector<std::string> a = {"-b", c.bodies[b], "--events" + kinds};
            a.insert(a.end(), span.begin(), span.end());
            std::vector<std::string> own = split_lines(run_ok(dir, a).out);
            ASSERT_GT(own.size(), 4u) << c.bodies[b];
            EXPECT_EQ(own[0], lines[0]);
            std::vector<std::string> mine;
            for (std::size_t k = 1; k < lines.size(); k++)
                if (csv_fields(lines[k])[2] == c.bodies[b])
                    mine.push_back(lines[k]);
            EXPECT_EQ(mine, std::vector<std::string>(own.begin() + 1, own.end())) << c.bodies[b];
        }
    }
    remove_tree(dir);
}

// The groups: planets are Mercury to Neptune; bright-stars the catalogue's
// stars brighter than magnitude 1.5 (read here from the catalogue itself),
// each spelt so that it names that entry again; a body given twice is
// listed once.
TEST(CliBodies, GroupsExpandToTheirBodies)
{
    std::string dir = site_dir();
    auto bodies_of = [&](const CliResult &r) {
        std::vector<std::string> v;
        for (auto &row : csv_rows(r.out))
            v.push_back(row["body"]);
        return v;
    };
    const std::vector<std::string> at = {"-s", "2026-12-24T20:00", "-f", "csv", "--no-riseset"};
    auto run_bodies = [&](const std::string &list, const std::string &catalogue) {
        std::vector<std::string> args = {"-b", list, "--star-catalogue", catalogue};
        args.insert(args.end(), at.begin(), at.end());
        return run_cli(dir, args);
    };
    CliResult planets = run_bodies("planets", data_path("star.cat"));
    ASSERT_EQ(planets.status, 0) << planets.err;
    EXPECT_EQ(bodies_of(planets), (std::vector<std::string>{"mercury", "venus", "mars", "jupiter",
                                                            "saturn", "uranus", "neptune"}));
    CliResult twice = run_cli(dir, {"-b", "planets,Mars,star:Vega,star:#4,sun", "--star-catalogue",
                                    data_path("star.cat"), "-s", "2026-12-24T20:00", "-f", "csv",
                                    "--no-riseset", "--meta", "meta.json"});
    ASSERT_EQ(twice.status, 0) << twice.err;
    const std::vector<std::string> listed = {"mercury", "venus",   "mars",      "jupiter", "saturn",
                                             "uranus",  "neptune", "star:Vega", "sun"};
    EXPECT_EQ(bodies_of(twice), listed);
    // --meta lists the same bodies.
    std::string list = "[";
    for (const std::string &b : listed)
        list += "'" + b + "',";
    EXPECT_EQ(python(dir,
                     "import json, sys\n"
                     "bodies = json.load(open(sys.argv[1]))['bodies']\n"
                     "assert bodies == " + list + "], bodies\n",
                     "meta.json"),
              0);

    // The bundled catalogue: name fields "desig_Proper"; a proper name names
    // an entry when no other entry has it as its proper name or designation.
    std::vector<std::vector<std::string>> entries;
    for (const std::string &line : split_lines(read_file(data_path("star.cat"))))
        entries.push_back(words(line, 0));
    auto part = [](const std::string &name, bool proper) {
        std::size_t u = name.find('_');
        return proper ? (u == std::string::npos ? "" : name.substr(u + 1)) : name.substr(0, u);
    };
    auto lower = [](std::string s) {
        for (char &ch : s)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        return s;
    };
    std::vector<std::string> want;
    std::vector<double> mags;
    for (std::size_t k = 0; k < entries.size(); k++) {
        if (entries[k].size() != 13 || num(entries[k][11]) >= 1.5)
            continue;
        std::string proper = part(entries[k][12], true);
        int named = 0;
        for (const auto &e : entries)
            named += e.size() == 13 && !proper.empty() &&
                     (lower(part(e[12], true)) == lower(proper) ||
                      lower(part(e[12], false)) == lower(proper));
        want.push_back(named == 1 ? "star:" + proper : "star:#" + std::to_string(k + 1));
        mags.push_back(num(entries[k][11]));
    }
    ASSERT_GE(want.size(), 20u);
    CliResult bright = run_bodies("bright-stars", data_path("star.cat"));
    ASSERT_EQ(bright.status, 0) << bright.err;
    EXPECT_EQ(bodies_of(bright), want);
    auto rows = csv_rows(bright.out);
    for (std::size_t k = 0; k < rows.size() && k < mags.size(); k++)
        EXPECT_VVD(num(rows[k]["magnitude"]), mags[k], 0.005001, rows[k]["body"]);
    // The names as written name the same stars again.
    std::string spelt;
    for (const std::string &w : want)
        spelt += (spelt.empty() ? "" : ",") + w;
    CliResult again = run_bodies(spelt, data_path("star.cat"));
    EXPECT_EQ(again.out, bright.out) << again.err;

    // A small catalogue: a proper name two entries share, magnitudes at
    // and just below the limit, a line not in the format, a star with a
    // designation only.
    std::string line = split_lines(read_file(data_path("star.cat")))[0];
    std::string stem = line.substr(0, line.rfind(' '));
    stem = stem.substr(0, stem.rfind(' ') + 1);   // up to the magnitude
    write_file(dir + "/small.cat", stem + "0.50 alpAaa_Twin\n" + stem + "1.00 betBbb_Twin\n" +
                                       stem + "1.50 gamCcc_Limit\n" + stem + "1.49 delDdd_Under\n" +
                                       "not a star line at all\n" + stem + "3.00 epsEee_Faint\n" +
                                       stem + "-0.50 zetFff\n");
    CliResult small = run_bodies("bright-stars", dir + "/small.cat");
    ASSERT_EQ(small.status, 0) << small.err;
    EXPECT_EQ(bodies_of(small),
              (std::vector<std::string>{"star:#1", "star:#2", "star:Under", "star:#7"}));
    write_file(dir + "/faint.cat", stem + "3.00 epsEee_Faint\n");
    CliResult none = run_bodies("sun,bright-stars", dir + "/faint.cat");
    EXPECT_EQ(none.status, 2);
    EXPECT_EQ(none.out, "");
    EXPECT_EQ(none.err, "orvik: no star in " + dir + "/faint.cat is brighter than magnitude 1.5\n");
    remove_tree(dir);
}

// --above leaves out exactly the rows whose altitude is below it, of one
// body or several; an instant with no row left has no line in the table.
TEST(CliBodies, AboveLeavesOutLowRows)
{
    std::string dir = site_dir();
    for (const char *list : {"sun,moon,star:Vega,mars", "moon"}) {
        for (const char *above : {"10", "-5.5", "89.9"}) {
            std::vector<std::string> args = {"-b", list, "-s", "2026-12-24", "-t", "3h", "-n", "8",
                                             "-f", "csv"};
            std::vector<std::string> all = split_lines(run_ok(dir, args).out);
            args.insert(args.end(), {"--above", above});
            std::vector<std::string> high = split_lines(run_ok(dir, args).out);
            std::vector<std::string> want = {all[0]};
            for (std::size_t k = 1; k < all.size(); k++)
                if (num(csv_rows(all[0] + "\n" + all[k])[0]["altitude_deg"]) >= num(above))
                    want.push_back(all[k]);
            EXPECT_EQ(high, want) << list << " above " << above;
            EXPECT_LT(want.size(), all.size()) << list << " above " << above;
        }
    }
    // Nothing that high: the table's heading and columns only, JSON's empty array.
    std::vector<std::string> args = {"-b", "sun,moon", "-s", "2026-12-24", "-t", "3h", "-n", "8",
                                     "--above", "89.9"};
    std::vector<std::string> table = split_lines(run_ok(dir, args).out);
    EXPECT_EQ(table.back().rfind("Body ", 0), 0u) << table.back();
    args.insert(args.end(), {"-f", "json"});
    EXPECT_EQ(run_ok(dir, args).out, "[]\n");
    remove_tree(dir);
}

// Help for mistakes: a name that names nothing is said with the nearest
// names (bodies, groups, the catalogues' proper names); forms of a value
// that mean the same as the usual one are taken as it.
TEST(CliHelp, MistakesGetHelp)
{
    std::string dir = site_dir();
    const std::string stars = data_path("star.cat");
    struct {
        std::vector<std::string> args;
        std::string err;   // the whole of standard error
    } const cases[] = {
        {{"-b", "jupyter"}, "orvik: no body \"jupyter\"; did you mean jupiter?\n"},
        {{"-b", "Sirius"}, "orvik: no body \"Sirius\"; did you mean star:Sirius?\n"},
        {{"-b", "satrun"}, "orvik: no body \"satrun\"; did you mean saturn?\n"},
        {{"-b", "sun,plutoo"}, "orvik: no body \"plutoo\"; did you mean pluto?\n"},
        {{"-b", "planet"}, "orvik: no body \"planet\"; did you mean planets?\n"},
        {{"-b", "brightstars"}, "orvik: no body \"brightstars\"; did you mean bright-stars?\n"},
        {{"-b", "halley"}, "orvik: no body \"halley\"; did you mean orbit:Halley?\n"},
        {{"-b", "Alnilak"},
         "orvik: no body \"Alnilak\"; did you mean star:Alnilam or star:Alnitak?\n"},
        {{"-b", "star:Sirus"},
         "orvik: no star in " + stars + " matches 'Sirus'; did you mean star:Sirius?\n"},
        {{"-b", "earth"}, "orvik: no body \"earth\" (sun, moon, mercury ... pluto, planets, "
                          "bright-stars, star:NAME, orbit:NAME)\n"},
        {{"-b", "sun", "-s", "2026-02-30"},
         "orvik: start date '2026-02-30': day 30 is outside February 2026\n"},
        {{"-b", "sun", "-s", "2026-01-01", "-e", "2025-02-29"},
         "orvik: end date '2025-02-29': day 29 is outside February 2025\n"},
        {{"-b", "sun", "-s", "2026-13-01"},
         "orvik: start date '2026-13-01': month 13 is outside 1 ... 12\n"},
    };
    for (const auto &c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--star-catalogue", stars, "--orbit-catalogue",
                                 data_path("orbit.cat")});
        CliResult r = run_cli(dir, args);
        EXPECT_EQ(r.status, 2) << c.args[1];
        EXPECT_EQ(r.out, "") << c.args[1];
        EXPECT_EQ(r.err, c.err);
    }
    struct {
        std::vector<std::string> given, usual;
    } const same[] = {
        {{"-f", "CSV"}, {"-f", "csv"}},
        {{"-f", "Json"}, {"-f", "json"}},
        {{"-f", "TABLE"}, {}},
        {{"-s", "2026-12-24 20:00"}, {"-s", "2026-12-24T20:00"}},
        {{"-s", "2024-02-29 06:30:15", "-f", "csv"}, {"-s", "2024-02-29T06:30:15", "-f", "csv"}},
    };
    for (const auto &c : same) {
        std::vector<std::string> a = {"-b", "moon,sun", "-s", "2026-01-01"}, b = a;
        a.insert(a.end(), c.given.begin(), c.given.end());
        b.insert(b.end(), c.usual.begin(), c.usual.end());
        CliResult x = run_ok(dir, a), y = run_ok(dir, b);
        EXPECT_EQ(x.out, y.out) << c.given[1];
        EXPECT_NE(x.out, "");
    }
    remove_tree(dir);
}

// --lon, --lat and --height: each alone replaces that value of the settings
// file; all three are --site's site.
TEST(CliSite, NamedSiteOptions)
{
    std::string dir = site_dir();
    const std::vector<std::string> row = {"-b", "moon", "-s", "2026-12-24T20:00", "-f", "csv"};
    auto with = [&](std::vector<std::string> site) {
        site.insert(site.begin(), row.begin(), row.end());
        return run_ok(dir, site).out;
    };
    EXPECT_EQ(with({"--lat", "59.9139", "--lon", "10.7522", "--height", "23"}),
              with({"--site", "10.7522,59.9139,23"}));
    EXPECT_EQ(with({"--lon", "-71.13", "--lat", "42.17"}), with({"--site", "-71.13,42.17"}));
    EXPECT_NE(with({"--lat", "59.9139"}), with({}));
    // Each one alone keeps the settings file's others (Greenwich, 46 m).
    struct {
        std::vector<std::string> args;
        const char *site;
    } const alone[] = {
        {{"--lat", "-33.5"}, "east longitude -0.0015 deg, latitude -33.5000 deg, height 46 m"},
        {{"--lon", "151.25"}, "east longitude 151.2500 deg, latitude 51.4778 deg, height 46 m"},
        {{"--height", "1200"}, "east longitude -0.0015 deg, latitude 51.4778 deg, height 1200 m"},
    };
    for (const auto &c : alone) {
        std::vector<std::string> args = {"-b", "sun", "-s", "2026-01-01", "--no-riseset"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        EXPECT_EQ(split_lines(run_ok(dir, args).out)[1], std::string("Site: ") + c.site);
    }
    remove_tree(dir);
}

}  // namespace
