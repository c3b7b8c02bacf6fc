// The command-line mode: one command that tabulates an object's apparent
// place, horizon coordinates and rise, transit and set as a table, CSV or
// JSON, and draws its altitude chart. It calls the dialogue's reductions with
// printing off and reads their shared results; it never prompts and never
// writes eph.ans.
#include <getopt.h>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>
#include <sys/stat.h>
#include "protos.h"

#ifndef ORVIK_VERSION
#define ORVIK_VERSION "unknown"
#endif

namespace orvik {

namespace {

constexpr int EXIT_USAGE = 2;          // the arguments are wrong
constexpr int EXIT_RUN = 1;            // the arguments are right, the run cannot be done
constexpr int PATHSIZE = 4096;         // a file name, terminator included
constexpr double SPARE_DAYS = 1.0;     // ephemeris beyond the first and last rows, days
constexpr double END_SLACK = 1.0e-9;   // days by which a last row may pass --end (rounding)
constexpr int MAXLISTED = 20;          // matches of an ambiguous name listed
constexpr int CURVE_POINTS = 1500;     // chart samples of a span of a few days
constexpr double CURVE_DAYS = 8.0;     // longest span drawn as a curve, days
constexpr int BAND_BINS = 1500;        // chart bins of a longer span at most
constexpr int BAND_SAMPLES = 24;       // samples per bin of the band
constexpr int MAXMARKS = 600;          // rise, transit and set marks on a chart at most
constexpr double EVENT_SPARE = 3.0;    // ephemeris beyond the days of an events listing, days

// One line on standard error, "orvik: " and the message.
void complain(const char *format, ...)
{
    std::va_list ap;
    va_start(ap, format);
    std::fputs("orvik: ", stderr);
    std::vfprintf(stderr, format, ap);
    std::fputc('\n', stderr);
    va_end(ap);
}

void usage()
{
    std::printf(
        "usage: orvik                       the dialogue\n"
        "       orvik -b BODY [options]     a table of the body's places\n"
        "\n"
        "  -b, --body NAME        sun, moon, mercury ... pluto, star:NAME, star:#N,\n"
        "                         orbit:NAME, orbit:#N (entry N of the catalogue)\n"
        "  -s, --start DATE       ISO 8601 date: 2026-12-22, 2026-12-22T18:30,\n"
        "                         2026-12-22T18:30:05.25Z, -0500-03-01, or now (default)\n"
        "  -t, --step INTERVAL    1d, 6h, 30m, 90s or days (default 1d)\n"
        "  -n, --count N          number of rows (default 1)\n"
        "  -e, --end DATE         last row at or before DATE (instead of --count)\n"
        "      --no-riseset       leave out transit, rise and set\n"
        "      --scale ut|tt      time scale of the dates given and printed\n"
        "      --tz ZONE          zone of the dates: Australia/Sydney, +10:00 (default UT)\n"
        "      --site LON,LAT[,HEIGHT]   degrees east, degrees north, metres\n"
        "      --ini FILE         settings file (default ./orvik.ini, then\n"
        "                         $XDG_CONFIG_HOME/orvik/orvik.ini, then the installed one)\n"
        "      --ephemeris FILE   JPL DE file\n"
        "      --delta-t SECONDS  Delta T to use (default from the table)\n"
        "      --star-catalogue FILE, --orbit-catalogue FILE\n"
        "  -f, --format table|csv|json   output (default table)\n"
        "      --plot FILE.svg    altitude chart of the span\n"
        "      --events[=KINDS]   the events of each day from --start to --end (or of\n"
        "                         --count days) instead of rows; KINDS: riseset,\n"
        "                         twilight, seasons, phases, apsides (default: all that\n"
        "                         apply to the body)\n"
        "  -h, --help             this text\n"
        "      --version          the version\n");
}

// The options as given.
struct Options {
    const char *body = nullptr;
    const char *start = "now";
    const char *step = "1d";
    const char *count = nullptr;
    const char *end = nullptr;
    bool riseset = true;
    const char *scale = nullptr;
    const char *tz = nullptr;
    const char *site = nullptr;
    const char *ini = nullptr;
    const char *ephemeris = nullptr;
    const char *deltat = nullptr;
    const char *starcat = nullptr;
    const char *orbitcat = nullptr;
    const char *format = "table";
    const char *plot = nullptr;
    bool step_given = false;
    bool riseset_given = false;
    bool events = false;
    const char *kinds = nullptr;   // of --events=KINDS; null: all that apply
};

// The whole of text as a finite number.
bool whole_number(const char *text, double *x)
{
    char *end;
    errno = 0;
    double v = std::strtod(text, &end);
    if (end == text || *end != '\0' || !std::isfinite(v) || std::strchr(text, ' ') != nullptr)
        return false;
    *x = v;
    return true;
}

// The step: a number with d, h, m or s, or a plain number of days.
bool parse_step(const char *text, double *days)
{
    char number[64];
    std::size_t n = std::strlen(text);
    if (n == 0 || n >= sizeof number)
        return false;
    std::strcpy(number, text);
    double unit = 1.0;
    switch (number[n - 1]) {
    case 'd': unit = 1.0; number[n - 1] = '\0'; break;
    case 'h': unit = 1.0 / 24.0; number[n - 1] = '\0'; break;
    case 'm': unit = 1.0 / MINDAY; number[n - 1] = '\0'; break;
    case 's': unit = 1.0 / SECDAY; number[n - 1] = '\0'; break;
    default: break;
    }
    double x;
    if (!whole_number(number, &x))
        return false;
    *days = x * unit;
    return std::isfinite(*days);
}

// The directory part of path ("." when it has none) into dir.
void directory_of(const char *path, char *dir, int size)
{
    const char *slash = std::strrchr(path, '/');
    if (slash == nullptr)
        std::snprintf(dir, static_cast<std::size_t>(size), ".");
    else if (slash == path)
        std::snprintf(dir, static_cast<std::size_t>(size), "/");
    else
        std::snprintf(dir, static_cast<std::size_t>(size), "%.*s", static_cast<int>(slash - path),
                      path);
}

// name taken relative to the directory dir unless it is absolute.
std::string relative_to(const char *dir, const char *name)
{
    if (name[0] == '/' || std::strcmp(dir, ".") == 0)
        return name;
    return std::string(dir) + "/" + name;
}

bool readable_file(const char *path)
{
    struct stat st;
    std::FILE *f = std::fopen(path, "r");
    if (f == nullptr)
        return false;
    bool ok = ::fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode);
    std::fclose(f);
    return ok;
}

// The object of the run.
struct Body {
    std::int16_t code;          // the dialogue's menu code
    int (*reduction)();
    char name[64];              // for headings
};

// A catalogue entry chosen by "#N" or by name into s1, s2 (one line for a
// star, two for an orbit). Returns 0, or the exit status after its message.
int catalogue_entry(const char *file, int lines, const char *key, const char *kind, char *s1,
                    char *s2)
{
    errno = 0;
    std::FILE *f = open_catalogue(file);
    if (f == nullptr) {
        complain("cannot read the %s catalogue %s: %s", kind, file,
                 errno != 0 ? std::strerror(errno) : "not a regular file");
        return EXIT_RUN;
    }
    long entry = 0;
    if (key[0] == '#') {
        char *end;
        errno = 0;
        entry = std::strtol(key + 1, &end, 10);
        if (end == key + 1 || *end != '\0' || errno != 0 || entry < 1) {
            std::fclose(f);
            complain("%s entry '%s' is not a number from 1", kind, key);
            return EXIT_USAGE;
        }
    } else {
        CatMatch m[MAXLISTED];
        int found = catsearch(f, lines, key, m, MAXLISTED);
        if (found < 0) {
            std::fclose(f);
            complain("the %s catalogue %s is not a text file", kind, file);
            return EXIT_RUN;
        }
        if (found == 0) {
            std::fclose(f);
            complain("no %s in %s matches '%s'", kind, file, key);
            return EXIT_USAGE;
        }
        if (found > 1) {
            std::fclose(f);
            complain("%d %ss in %s match '%s':", found, kind, file, key);
            for (int k = 0; k < found && k < MAXLISTED; k++)
                std::fprintf(stderr, "  #%ld %s\n", m[k].entry, m[k].name);
            if (found > MAXLISTED)
                std::fprintf(stderr, "  ...\n");
            return EXIT_USAGE;
        }
        entry = m[0].entry;
        std::rewind(f);
    }
    int status = catentry(f, lines, entry, s1, s2);
    std::fclose(f);
    if (status == CAT_END) {
        complain("the %s catalogue %s has no entry %ld", kind, file, entry);
        return EXIT_USAGE;
    }
    if (status != 0) {
        complain("entry %ld of %s is not in the catalogue format", entry, file);
        return EXIT_RUN;
    }
    return 0;
}

// The body named by text, with the catalogues starcat and orbitcat.
// Returns 0, or the exit status after its message.
int choose_body(const char *text, const char *starcat, const char *orbitcat, Body *b)
{
    static const struct {
        const char *name;
        std::int16_t code;
        orbit *record;
    } named[] = {{"sun", 0, nullptr},       {"moon", 3, nullptr},     {"mercury", 1, &mercury},
                 {"venus", 2, &venus},      {"mars", 4, &mars},       {"jupiter", 5, &jupiter},
                 {"saturn", 6, &saturn},    {"uranus", 7, &uranus},   {"neptune", 8, &neptune},
                 {"pluto", 9, &pluto}};
    for (const auto &n : named) {
        if (strcasecmp(text, n.name) != 0)
            continue;
        b->code = n.code;
        if (n.code == 0) {
            b->reduction = dosun;
            elobject = nullptr;
            std::snprintf(b->name, sizeof b->name, "The Sun");
        } else if (n.code == 3) {
            b->reduction = domoon;
            elobject = nullptr;
            std::snprintf(b->name, sizeof b->name, "The Moon");
        } else {
            b->reduction = doplanet;
            elobject = n.record;
            // The record's name without its padding.
            std::snprintf(b->name, sizeof b->name, "%s", n.record->obname);
            for (int k = static_cast<int>(std::strlen(b->name)) - 1; k >= 0 && b->name[k] == ' ';
                 k--)
                b->name[k] = '\0';
        }
        return 0;
    }
    char s1[128], s2[128];
    if (strncasecmp(text, "star:", 5) == 0 && text[5] != '\0') {
        int status = catalogue_entry(starcat, 1, text + 5, "star", s1, nullptr);
        if (status != 0)
            return status;
        status = parse_star(s1, &fstar);
        if (status != 0) {
            complain("the star %s in %s is not %s", text + 5, starcat,
                     status == CAT_UNUSABLE ? "a usable star" : "in the catalogue format");
            return EXIT_RUN;
        }
        b->code = 88;
        b->reduction = dostar;
        elobject = &fstar;
        std::snprintf(b->name, sizeof b->name, "%s", fstar.obname);
        return 0;
    }
    if (strncasecmp(text, "orbit:", 6) == 0 && text[6] != '\0') {
        int status = catalogue_entry(orbitcat, 2, text + 6, "orbit", s1, s2);
        if (status != 0)
            return status;
        status = parse_orbit(s1, s2, &forbit);
        if (status != 0) {
            complain("the orbit %s in %s is not %s", text + 6, orbitcat,
                     status == CAT_UNUSABLE ? "a usable orbit" : "in the catalogue format");
            return EXIT_RUN;
        }
        if (std::strcmp(forbit.obname, "Earth") == 0) {
            complain("the orbit %s is the Earth's own, not a body to tabulate", text + 6);
            return EXIT_USAGE;
        }
        b->code = 99;
        b->reduction = doplanet;
        elobject = &forbit;
        std::snprintf(b->name, sizeof b->name, "%s", forbit.obname);
        return 0;
    }
    complain("unknown body '%s' (sun, moon, mercury ... pluto, star:NAME, orbit:NAME)", text);
    return EXIT_USAGE;
}

// The TT Julian day of the UT Julian day ut, through update with the
// settings of the run; the current instant is left as it was.
double tt_of_ut(double ut)
{
    if (jdflag == 0)
        return ut;
    double JDs = JD, TDTs = TDT, UTs = UT, dTs = DeltaT;
    std::int16_t flag = jdflag;
    jdflag = 2;
    JD = ut;
    update();
    double tt = TDT;
    jdflag = flag;
    JD = JDs;
    TDT = TDTs;
    UT = UTs;
    DeltaT = dTs;
    return tt;
}

// TDT of the instant jd of the run's scale.
double tdt_of(double jd)
{
    JD = jd;
    update();
    return TDT;
}

// The fields of a row, in their order.
enum {
    F_TIME, F_JD, F_DELTA_T, F_RA_H, F_DEC_DEG, F_RA, F_DEC, F_DISTANCE, F_MAGNITUDE,
    F_CONSTELLATION, F_ELONGATION, F_ILLUMINATED, F_ALTITUDE, F_AZIMUTH, F_TRANSIT, F_RISE,
    F_SET, F_EVENTS, NFIELDS
};
const CliField FIELDS[NFIELDS] = {
    {"time", false},          {"jd", true},           {"delta_t", true},
    {"ra_h", true},           {"dec_deg", true},      {"ra", false},
    {"dec", false},           {"distance_au", true},  {"magnitude", true},
    {"constellation", false}, {"elongation_deg", true}, {"illuminated", true},
    {"altitude_deg", true},   {"azimuth_deg", true},  {"transit", false},
    {"rise", false},          {"set", false},         {"events", false},
};

void cell(CliCell *c, const char *format, double x)
{
    c->brief[0] = '\0';
    if (std::isnan(x))
        c->text[0] = '\0';
    else
        std::snprintf(c->text, sizeof c->text, format, x);
}

void brief(CliCell *c, const char *format, double x)
{
    if (c->text[0] != '\0')
        std::snprintf(c->brief, sizeof c->brief, format, x);
}

// The settings of a run.
struct Run {
    Body body;
    CliZone zone;
    bool tt;
    bool riseset;
};

// An event time (UT Julian day) in the run's scale and zone into c; the
// table shows the clock time only.
void event_cell(CliCell *c, bool ok, double ut, const Run &run)
{
    c->text[0] = c->brief[0] = '\0';
    if (!ok)
        return;
    double t = run.tt ? tt_of_ut(ut) : ut;
    cli_format_time(t, run.zone, run.tt, false, c->text, sizeof c->text);
    char b[CLITIME];
    cli_format_time(t, run.zone, run.tt, true, b, sizeof b);
    const char *blank = std::strchr(b, ' ');
    std::snprintf(c->brief, sizeof c->brief, "%.5s", blank != nullptr ? blank + 1 : b);
}

// One row at the instant jd of the run's scale: the reduction with printing
// off, the shared results read before the rise and set search disturbs them.
void make_row(double jd, const Run &run, CliCell *cells)
{
    JD = jd;
    update();
    kepler(TDT, &earth, rearth, eapolar);
    run.body.reduction();
    const bool sun = run.body.code == 0, star = run.body.code == 88;

    cli_format_time(jd, run.zone, run.tt, false, cells[F_TIME].text, CLITEXT);
    cli_format_time(jd, run.zone, run.tt, true, cells[F_TIME].brief, CLITEXT);
    cell(&cells[F_JD], "%.8f", jd);
    cell(&cells[F_DELTA_T], "%.3f", DeltaT);
    double ra_h = app_ra * RTD / 15.0;
    if (ra_h < 0.0)
        ra_h += 24.0;
    cell(&cells[F_RA_H], "%.8f", ra_h);
    cell(&cells[F_DEC_DEG], "%.7f", app_dec * RTD);
    hmstext(app_ra, cells[F_RA].text, CLITEXT);
    dmstext(app_dec, cells[F_DEC].text, CLITEXT);
    cells[F_RA].brief[0] = cells[F_DEC].brief[0] = '\0';
    cell(&cells[F_DISTANCE], "%.10g", truedist);
    brief(&cells[F_DISTANCE], "%.7f", truedist);
    cell(&cells[F_MAGNITUDE], "%.2f", vismag);
    double dir[3] = {std::cos(app_dec) * std::cos(app_ra), std::cos(app_dec) * std::sin(app_ra),
                     std::sin(app_dec)};
    const char *con = whatconstel(dir, TDT);
    std::snprintf(cells[F_CONSTELLATION].text, CLITEXT, "%.3s", con[0] == '?' ? "" : con);
    cells[F_CONSTELLATION].brief[0] = '\0';
    cell(&cells[F_ELONGATION], "%.2f", sun ? NAN : std::acos(-ep) * RTD);
    cell(&cells[F_ILLUMINATED], "%.3f", sun || star ? NAN : (1.0 + pq) * 0.5);
    cell(&cells[F_ALTITUDE], "%.4f", top_alt);
    brief(&cells[F_ALTITUDE], "%.1f", top_alt);
    cell(&cells[F_AZIMUTH], "%.4f", top_az);
    brief(&cells[F_AZIMUTH], "%.1f", top_az);

    cells[F_EVENTS].text[0] = cells[F_EVENTS].brief[0] = '\0';
    if (!run.riseset) {
        for (int k : {F_TRANSIT, F_RISE, F_SET})
            cells[k].text[0] = cells[k].brief[0] = '\0';
        return;
    }
    trnsit_search(run.body.reduction);
    event_cell(&cells[F_TRANSIT], ok_trnsit, t_trnsit, run);
    event_cell(&cells[F_RISE], f_riseset && ok_rise, t_rise, run);
    event_cell(&cells[F_SET], f_riseset && ok_set, t_set, run);
    const char *events = "";
    if (!ok_trnsit || (f_riseset && (!ok_rise || !ok_set)))
        events = "did not converge";
    else if (!f_riseset)
        events = f_circumpolar ? "circumpolar" : "never rises";
    std::snprintf(cells[F_EVENTS].text, CLITEXT, "%s", events);
}

// The altitude of the object at jd (the run's scale), without the search.
double altitude_at(double jd, const Run &run)
{
    JD = jd;
    update();
    kepler(TDT, &earth, rearth, eapolar);
    run.body.reduction();
    return top_alt;
}

// Samples the chart of the span first ... last: a curve for a few days, else
// each bin's (a day, or more for a very long span) highest and lowest
// altitude.
void sample_chart(double first, double last, const Run &run)
{
    if (last - first < 1.0 / 24.0) {
        first -= 0.5;
        last += 0.5;
    }
    chart_begin(first, last);
    double span = last - first;
    if (span <= CURVE_DAYS) {
        for (int k = 0; k <= CURVE_POINTS; k++) {
            double t = first + span * k / CURVE_POINTS;
            double h = altitude_at(t, run);
            chart_sample(t, h, h);
        }
        return;
    }
    int bins = static_cast<int>(std::ceil(span));
    if (bins > BAND_BINS)
        bins = BAND_BINS;
    double width = span / bins;
    for (int b = 0; b < bins; b++) {
        double lo = 90.0, hi = -90.0;
        for (int k = 0; k < BAND_SAMPLES; k++) {
            double h = altitude_at(first + width * (b + (k + 0.5) / BAND_SAMPLES), run);
            lo = h < lo ? h : lo;
            hi = h > hi ? h : hi;
        }
        chart_sample(first + width * (b + 0.5), lo, hi);
    }
}

// The fields of an events row, in their order.
enum { E_TIME, E_JD, E_BODY, E_EVENT, E_VALUE, NEFIELDS };
const CliField EFIELDS[NEFIELDS] = {
    {"time", false}, {"jd", true}, {"body", false}, {"event", false}, {"value", true},
};

// What the rows of an events listing are written with.
struct EventsOut {
    const Run *run;
    const char *body;                                       // as --body spelt it
    bool marks;                                             // collect marks for the chart
    std::vector<std::pair<double, std::string>> daily;     // rise, transit, twilight marks
    std::vector<std::pair<double, std::string>> others;    // phases, seasons, apsides
};

const Run *zone_run = nullptr;   // the run whose days an events listing counts

// Offset (days) from UT of the clock whose days an events listing counts at
// the UT instant ut: the zone's, or Delta T for days of Terrestrial Time.
double days_offset(double ut)
{
    return zone_run->tt ? tt_of_ut(ut) - ut : cli_offset_days(ut, zone_run->zone, false);
}

// Writes one event as a row: its time in the run's scale and zone, the body,
// its name ("... did not converge" for a search that did not), its value
// (degrees, or km for perigee and apogee); keeps it for the chart's marks.
void event_row(const skyevent *e, void *ctx)
{
    EventsOut *out = static_cast<EventsOut *>(ctx);
    const Run &run = *out->run;
    CliCell cells[NEFIELDS];
    double t = run.tt ? e->tt : e->ut;
    cli_format_time(t, run.zone, run.tt, false, cells[E_TIME].text, CLITEXT);
    cli_format_time(t, run.zone, run.tt, true, cells[E_TIME].brief, CLITEXT);
    cell(&cells[E_JD], "%.8f", t);
    std::snprintf(cells[E_BODY].text, CLITEXT, "%s", out->body);
    cells[E_BODY].brief[0] = '\0';
    std::snprintf(cells[E_EVENT].text, CLITEXT, "%s%s", e->name,
                  e->converged ? "" : " did not converge");
    cells[E_EVENT].brief[0] = '\0';
    bool km = std::strcmp(e->name, "perigee") == 0 || std::strcmp(e->name, "apogee") == 0;
    cell(&cells[E_VALUE], km ? "%.3f" : "%.4f", e->value);
    writer_row(cells);

    bool day_row = std::strcmp(e->name, "circumpolar") == 0 ||
                   std::strcmp(e->name, "never rises") == 0;
    if (!out->marks || !e->converged || day_row)
        return;
    bool daily = std::strcmp(e->name, "rise") == 0 || std::strcmp(e->name, "set") == 0 ||
                 std::strstr(e->name, "transit") != nullptr ||
                 std::strstr(e->name, "dawn") != nullptr || std::strstr(e->name, "dusk") != nullptr;
    std::vector<std::pair<double, std::string>> &v = daily ? out->daily : out->others;
    // Past MAXMARKS the daily marks are dropped (too dense to read).
    if (!daily || v.size() <= static_cast<std::size_t>(MAXMARKS))
        v.push_back({t, e->name});
}

}  // namespace

// cli: the command-line mode with the arguments of main. Prints the rows on
// standard output; a mistake gets one "orvik: " line on standard error and
// nothing on standard output. Returns the exit status: 0, 2 when the
// arguments are wrong, 1 when the run cannot be done.
int cli(int argc, char **argv)
{
    enum { O_NORISESET = 256, O_SCALE, O_TZ, O_SITE, O_INI, O_EPHEMERIS, O_DELTAT, O_STARCAT,
           O_ORBITCAT, O_PLOT, O_VERSION, O_EVENTS };
    static const struct option longopts[] = {
        {"body", required_argument, nullptr, 'b'},
        {"start", required_argument, nullptr, 's'},
        {"step", required_argument, nullptr, 't'},
        {"count", required_argument, nullptr, 'n'},
        {"end", required_argument, nullptr, 'e'},
        {"no-riseset", no_argument, nullptr, O_NORISESET},
        {"scale", required_argument, nullptr, O_SCALE},
        {"tz", required_argument, nullptr, O_TZ},
        {"site", required_argument, nullptr, O_SITE},
        {"ini", required_argument, nullptr, O_INI},
        {"ephemeris", required_argument, nullptr, O_EPHEMERIS},
        {"delta-t", required_argument, nullptr, O_DELTAT},
        {"star-catalogue", required_argument, nullptr, O_STARCAT},
        {"orbit-catalogue", required_argument, nullptr, O_ORBITCAT},
        {"format", required_argument, nullptr, 'f'},
        {"plot", required_argument, nullptr, O_PLOT},
        {"events", optional_argument, nullptr, O_EVENTS},
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, O_VERSION},
        {nullptr, 0, nullptr, 0},
    };
    Options o;
    opterr = 0;
    int c;
    while ((c = getopt_long(argc, argv, ":b:s:t:n:e:f:h", longopts, nullptr)) != -1) {
        switch (c) {
        case 'b': o.body = optarg; break;
        case 's': o.start = optarg; break;
        case 't': o.step = optarg; o.step_given = true; break;
        case 'n': o.count = optarg; break;
        case 'e': o.end = optarg; break;
        case 'f': o.format = optarg; break;
        case O_NORISESET: o.riseset = false; o.riseset_given = true; break;
        case O_SCALE: o.scale = optarg; break;
        case O_TZ: o.tz = optarg; break;
        case O_SITE: o.site = optarg; break;
        case O_INI: o.ini = optarg; break;
        case O_EPHEMERIS: o.ephemeris = optarg; break;
        case O_DELTAT: o.deltat = optarg; break;
        case O_STARCAT: o.starcat = optarg; break;
        case O_ORBITCAT: o.orbitcat = optarg; break;
        case O_PLOT: o.plot = optarg; break;
        case O_EVENTS: o.events = true; o.kinds = optarg; break;
        case 'h':
            usage();
            return 0;
        case O_VERSION:
            std::printf("orvik %s\n", ORVIK_VERSION);
            return 0;
        case ':':
            complain("option '%s' needs a value", argv[optind - 1]);
            return EXIT_USAGE;
        default:
            if (optopt != 0)
                complain("unknown option '-%c'", optopt);
            else
                complain("unknown option '%s'", argv[optind - 1]);
            return EXIT_USAGE;
        }
    }
    if (optind < argc) {
        complain("unexpected argument '%s'", argv[optind]);
        return EXIT_USAGE;
    }
    if (o.body == nullptr) {
        complain("no body given (-b sun, moon, mercury ... pluto, star:NAME, orbit:NAME)");
        return EXIT_USAGE;
    }

    // The arguments that need no file.
    int format;
    if (std::strcmp(o.format, "table") == 0)
        format = FORMAT_TABLE;
    else if (std::strcmp(o.format, "csv") == 0)
        format = FORMAT_CSV;
    else if (std::strcmp(o.format, "json") == 0)
        format = FORMAT_JSON;
    else {
        complain("unknown format '%s' (table, csv or json)", o.format);
        return EXIT_USAGE;
    }
    if (o.scale != nullptr && strcasecmp(o.scale, "ut") != 0 && strcasecmp(o.scale, "tt") != 0) {
        complain("unknown time scale '%s' (ut or tt)", o.scale);
        return EXIT_USAGE;
    }
    double step;
    if (!parse_step(o.step, &step)) {
        complain("step '%s' is not a number of days or a number with d, h, m or s", o.step);
        return EXIT_USAGE;
    }
    if (step == 0.0) {
        complain("the step is zero");
        return EXIT_USAGE;
    }
    int kinds = -1;   // of an events listing: -1 all that apply
    if (o.events) {
        if (o.step_given) {
            complain("--step has no meaning with --events: the events of each day are listed");
            return EXIT_USAGE;
        }
        if (o.riseset_given) {
            complain("--no-riseset does not go with --events: choose the kinds, as in "
                     "--events=twilight,seasons");
            return EXIT_USAGE;
        }
        if (o.kinds != nullptr && (kinds = evkinds(o.kinds)) < 0) {
            complain("unknown kind of event in '%s' (riseset, twilight, seasons, phases, "
                     "apsides, separated by commas)", o.kinds);
            return EXIT_USAGE;
        }
    }
    long long count = 1;
    if (o.count != nullptr && o.end != nullptr) {
        complain("--count and --end exclude each other");
        return EXIT_USAGE;
    }
    if (o.count != nullptr) {
        char *end;
        errno = 0;
        count = std::strtoll(o.count, &end, 10);
        if (end == o.count || *end != '\0' || errno != 0 || count < 1) {
            complain("count '%s' is not a whole number from 1", o.count);
            return EXIT_USAGE;
        }
    }
    double site[3] = {0.0, 0.0, 0.0};
    if (o.site != nullptr) {
        char buf[256];
        int fields = 0;
        bool good = std::strlen(o.site) < sizeof buf;
        if (good) {
            std::strcpy(buf, o.site);
            for (char *tok = std::strtok(buf, ","); tok != nullptr && good;
                 tok = std::strtok(nullptr, ","))
                good = fields < 3 && whole_number(tok, &site[fields++]);
        }
        if (!good || fields < 2) {
            complain("site '%s' is not LONGITUDE,LATITUDE[,HEIGHT]", o.site);
            return EXIT_USAGE;
        }
        // The ranges of orvik.ini's lines 1 to 3.
        for (int k = 0; k < 3; k++) {
            char msg[160];
            if (range_message(ini_range(k + 1), site[k], msg, sizeof msg) != 0) {
                complain("site '%s': %s", o.site, msg);
                return EXIT_USAGE;
            }
        }
    }
    double deltat_given = 0.0;
    if (o.deltat != nullptr) {
        char msg[160];
        if (!whole_number(o.deltat, &deltat_given)) {
            complain("Delta T '%s' is not a number of seconds", o.deltat);
            return EXIT_USAGE;
        }
        if (range_message(ini_range(7), deltat_given, msg, sizeof msg) != 0) {
            complain("Delta T '%s': %s", o.deltat, msg);
            return EXIT_USAGE;
        }
    }

    // The settings file and the files it names.
    char inipath[PATHSIZE] = "";
    if (o.ini != nullptr) {
        if (std::strlen(o.ini) >= sizeof inipath || !readable_file(o.ini)) {
            complain("cannot read the settings file %s", o.ini);
            return EXIT_RUN;
        }
        std::strcpy(inipath, o.ini);
    } else {
        cli_findini(inipath, sizeof inipath);
    }
    IniValues ini = {tlong, glat, 0.0, attemp, atpress, 0, false, 0.0, ""};
    char inidir[PATHSIZE] = ".";
    if (inipath[0] != '\0') {
        char msg[160];
        int refused = readini_values(inipath, &ini, msg, sizeof msg);
        if (refused < 0) {
            complain("cannot read the settings file %s", inipath);
            return EXIT_RUN;
        }
        if (refused > 0) {
            complain("the settings file %s, line %d: %s", inipath, refused, msg);
            return EXIT_RUN;
        }
        directory_of(inipath, inidir, sizeof inidir);
    }
    char data[PATHSIZE];
    bool installed = datadir(data, sizeof data);
    auto installed_file = [&](const char *name) {
        return installed ? std::string(data) + "/" + name : std::string();
    };
    // Catalogues: as named, else beside the settings file, else the installed ones.
    auto catalogue = [&](const char *given, const char *name) {
        if (given != nullptr)
            return std::string(given);
        std::string beside = relative_to(inidir, name);
        if (inipath[0] != '\0' && readable_file(beside.c_str()))
            return beside;
        std::string inst = installed_file(name);
        return inst.empty() ? std::string(name) : inst;
    };
    std::string starcat = catalogue(o.starcat, "star.cat");
    std::string orbitcat = catalogue(o.orbitcat, "orbit.cat");
    std::string ephem;
    if (o.ephemeris != nullptr) {
        ephem = o.ephemeris;
    } else {
        if (ini.dename[0] != '\0')
            ephem = relative_to(inidir, ini.dename);
        if (ephem.empty() || !readable_file(ephem.c_str())) {
            for (const char *name : {"de200.bin", "de405.bin"}) {
                std::string inst = installed_file(name);
                if (!inst.empty() && readable_file(inst.c_str())) {
                    ephem = inst;
                    break;
                }
            }
        }
    }
    if (ephem.empty()) {
        complain("no ephemeris file: name one with --ephemeris or on line 8 of orvik.ini");
        return EXIT_RUN;
    }

    Run run;
    run.riseset = o.riseset;
    run.tt = o.scale != nullptr ? strcasecmp(o.scale, "tt") == 0
                                : ini.jdflag_read && ini.jdflag == 1;
    if (!cli_zone("UTC", &run.zone))
        return EXIT_RUN;
    if (o.tz != nullptr) {
        if (run.tt) {
            complain("a time zone does not go with Terrestrial Time");
            return EXIT_USAGE;
        }
        if (!cli_zone(o.tz, &run.zone)) {
            complain("unknown time zone '%s' (a zone such as Europe/London, or +10:00)", o.tz);
            return EXIT_USAGE;
        }
    }

    // Dates.
    double first;
    if (std::strcmp(o.start, "now") == 0)
        first = cli_now();
    else if (!cli_parse_date(o.start, run.zone, run.tt, &first)) {
        complain("start date '%s' is not an ISO 8601 date%s", o.start,
                 run.tt ? " without an offset" : "");
        return EXIT_USAGE;
    }

    // The site and the time scale of the run.
    if (o.site != nullptr) {
        ini.tlong = site[0];
        ini.glat = site[1];
        ini.height = site[2];
    }
    tlong = ini.tlong;
    glat = ini.glat;
    attemp = ini.attemp;
    atpress = ini.atpress;
    geocentric(ini.height);
    prtflg = 0;
    ephprint = 0;
    dtgiven = o.deltat != nullptr ? deltat_given : ini.dtgiven;
    // A Delta T of 0 given as such is used: the scales then coincide.
    jdflag = o.deltat != nullptr && deltat_given == 0.0 ? 0 : run.tt ? 1 : 2;
    if (run.tt && std::strcmp(o.start, "now") == 0)
        first = tt_of_ut(first);

    // An events listing: the days of the zone (or of TT) from the start's to
    // the end's, or --count days.
    double day0 = 0.0;
    if (o.events) {
        auto local_day = [&](double jd) {
            double local = run.tt ? jd : jd + cli_offset_days(jd, run.zone, false);
            return std::floor(local - 0.5) + 0.5;
        };
        day0 = local_day(first);
        if (o.end != nullptr) {
            double last;
            if (std::strcmp(o.end, "now") == 0)
                last = run.tt ? tt_of_ut(cli_now()) : cli_now();
            else if (!cli_parse_date(o.end, run.zone, run.tt, &last)) {
                complain("end date '%s' is not an ISO 8601 date%s", o.end,
                         run.tt ? " without an offset" : "");
                return EXIT_USAGE;
            }
            double days = local_day(last) - day0;
            if (days < 0.0) {
                complain("the end lies before the start");
                return EXIT_USAGE;
            }
            count = static_cast<long long>(days) + 1;
        }
        if (count > INT32_MAX) {
            complain("too many days");
            return EXIT_USAGE;
        }
    } else if (o.end != nullptr) {
        double last;
        if (std::strcmp(o.end, "now") == 0)
            last = run.tt ? tt_of_ut(cli_now()) : cli_now();
        else if (!cli_parse_date(o.end, run.zone, run.tt, &last)) {
            complain("end date '%s' is not an ISO 8601 date%s", o.end,
                     run.tt ? " without an offset" : "");
            return EXIT_USAGE;
        }
        double steps = std::floor((last - first) / step + END_SLACK);
        if (steps < 0.0) {
            complain("the end lies %s the start", step > 0.0 ? "before" : "after");
            return EXIT_USAGE;
        }
        if (!(steps < 9.0e15)) {
            complain("too many steps to the end");
            return EXIT_USAGE;
        }
        count = static_cast<long long>(steps) + 1;
    }
    double last = first + static_cast<double>(count - 1) * step;

    int status = choose_body(o.body, starcat.c_str(), orbitcat.c_str(), &run.body);
    if (status != 0)
        return status;
    objnum = run.body.code;
    if (o.events) {
        int apply = evdefault(objnum);
        if (kinds < 0)
            kinds = apply;
        if (kinds & ~apply) {
            complain("%s has no events of %s (%s)", run.body.name, o.kinds,
                     objnum == 0 ? "riseset, twilight, seasons"
                                 : objnum == 3 ? "riseset, phases, apsides" : "riseset");
            return EXIT_USAGE;
        }
    }

    // The ephemeris file, and its span against the rows with a day to spare.
    char why[160];
    if (deopen(ephem.c_str(), why, sizeof why) != 0) {
        complain("cannot use the ephemeris file %s: %s", ephem.c_str(), why);
        return EXIT_RUN;
    }
    // The reader's report of a damaged record names defile.
    std::snprintf(defile, sizeof defile, "%s", ephem.c_str());
    double lo = tdt_of(step > 0 ? first : last), hi = tdt_of(step > 0 ? last : first);
    double spare = SPARE_DAYS;
    if (o.events) {
        // A zone's day starts up to a day from its date's 0h UT, and the
        // searches of a day reach a day or two beyond it.
        lo = tdt_of(day0) - 1.0;
        hi = tdt_of(day0 + static_cast<double>(count)) + 1.0;
        spare = EVENT_SPARE;
    }
    if (!(lo - spare >= JDb && hi + spare <= JDe)) {
        char a[CLITIME], b[CLITIME];
        cli_format_time(JDb, run.zone, true, false, a, sizeof a);
        cli_format_time(JDe, run.zone, true, false, b, sizeof b);
        if (o.events)
            complain("the ephemeris file %s covers %.10s to %.10s (TT), not the days of the "
                     "events with %.0f days to spare on each side", ephem.c_str(), a, b, spare);
        else
            complain("the ephemeris file %s covers %.10s to %.10s (TT), not the span of the rows "
                     "with a day to spare on each side", ephem.c_str(), a, b);
        return EXIT_RUN;
    }

    std::FILE *plot = nullptr;
    if (o.plot != nullptr) {
        plot = std::fopen(o.plot, "w");
        if (plot == nullptr) {
            complain("cannot write the chart %s: %s", o.plot, std::strerror(errno));
            return EXIT_RUN;
        }
    }

    // The heading of the table and its columns.
    const bool star = run.body.code == 88;
    char h0[160], h1[160], h2[CLIZONE + 64], h3[160];
    std::snprintf(h0, sizeof h0, "%s", run.body.name);
    std::snprintf(h1, sizeof h1, "Site: east longitude %.4f deg, latitude %.4f deg, height %.0f m",
                  tlong, glat, ini.height);
    if (run.tt)
        std::snprintf(h2, sizeof h2, "Times: TT (Terrestrial Time)");
    else if (run.zone.kind == ZONE_UT)
        std::snprintf(h2, sizeof h2, "Times: UT");
    else
        std::snprintf(h2, sizeof h2, "Times: %s", run.zone.name);
    JD = first;
    update();
    if (jdflag == 0)
        std::snprintf(h3, sizeof h3, "Delta T: 0 s, as given (TT = UT)");
    else
        std::snprintf(h3, sizeof h3, "Delta T: %.2f s at the first row (%s)", DeltaT,
                      dtgiven != 0.0 ? "as given" : "from the table");
    const char *const heading[] = {h0, h1, h2, h3};
    int timewidth = run.tt || run.zone.kind == ZONE_UT ? 19 : 25;
    char title[256], axis[CLIZONE + 32];
    std::snprintf(title, sizeof title, "Altitude of %s, site %.4f E %.4f N", run.body.name,
                  tlong, glat);
    std::snprintf(axis, sizeof axis, "%s", run.tt ? "TT" : run.zone.kind == ZONE_UT
                                                             ? "UT"
                                                             : run.zone.name);
    if (o.events) {
        const CliColumn ecolumns[] = {
            {"Time", timewidth, E_TIME, false},
            {"Event", 17, E_EVENT, false},
            {"Value", 12, E_VALUE, true},
        };
        writer_begin(format, EFIELDS, NEFIELDS, ecolumns, 3, heading, 4);
        EventsOut out;
        out.run = &run;
        out.body = o.body;
        out.marks = plot != nullptr;
        zone_run = &run;
        bool ut_days = !run.tt && run.zone.kind == ZONE_UT;
        events(run.body.reduction, day0, static_cast<std::int32_t>(count), 0.0,
               ut_days ? nullptr : days_offset, kinds, event_row, &out);
        writer_end();
        if (plot != nullptr) {
            // The chart's span: the listed days on the run's clock.
            double a = run.tt ? day0 : day0 - cli_offset_days(day0, run.zone, false);
            double b = a + static_cast<double>(count);
            sample_chart(a, b, run);
            if (out.daily.size() <= static_cast<std::size_t>(MAXMARKS))
                for (const auto &m : out.daily)
                    chart_mark(m.first, m.second.c_str());
            for (const auto &m : out.others)
                chart_mark(m.first, m.second.c_str());
            bool written = chart_write(plot, title, axis, run.zone, run.tt);
            if (std::fclose(plot) != 0 || !written) {
                complain("cannot write the chart %s", o.plot);
                return EXIT_RUN;
            }
        }
        if (std::ferror(stdout)) {
            complain("cannot write the output");
            return EXIT_RUN;
        }
        return 0;
    }
    const CliColumn columns[] = {
        {"Time", timewidth, F_TIME, false},
        {"RA", 15, F_RA, true},
        {"Dec", 15, F_DEC, true},
        star ? CliColumn{"Mag", 6, F_MAGNITUDE, true} : CliColumn{"Dist au", 10, F_DISTANCE, true},
        {"Con", 3, F_CONSTELLATION, false},
        {"Alt", 5, F_ALTITUDE, true},
        {"Az", 5, F_AZIMUTH, true},
        {"Rise", 5, F_RISE, false},
        {"Trans", 5, F_TRANSIT, false},
        {"Set", 5, F_SET, false},
        {"", 0, F_EVENTS, false},
    };
    writer_begin(format, FIELDS, NFIELDS, columns, sizeof columns / sizeof columns[0], heading,
                 4);
    CliCell cells[NFIELDS];
    bool marks = plot != nullptr && count * 3 <= MAXMARKS;
    std::vector<std::pair<double, const char *>> pending;
    for (long long i = 0; i < count; i++) {
        double jd = first + static_cast<double>(i) * step;
        make_row(jd, run, cells);
        writer_row(cells);
        if (marks && run.riseset) {
            if (ok_trnsit)
                pending.push_back({run.tt ? tt_of_ut(t_trnsit) : t_trnsit, "transit"});
            if (f_riseset && ok_rise)
                pending.push_back({run.tt ? tt_of_ut(t_rise) : t_rise, "rise"});
            if (f_riseset && ok_set)
                pending.push_back({run.tt ? tt_of_ut(t_set) : t_set, "set"});
        }
    }
    writer_end();

    if (plot != nullptr) {
        sample_chart(step > 0 ? first : last, step > 0 ? last : first, run);
        for (const auto &m : pending)
            chart_mark(m.first, m.second);
        bool written = chart_write(plot, title, axis, run.zone, run.tt);
        if (std::fclose(plot) != 0 || !written) {
            complain("cannot write the chart %s", o.plot);
            return EXIT_RUN;
        }
    }
    if (std::ferror(stdout)) {
        complain("cannot write the output");
        return EXIT_RUN;
    }
    return 0;
}

}  // namespace orvik
