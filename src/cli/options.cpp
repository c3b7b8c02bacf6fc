// The command line's options and values: the options as given, the values
// that need no file (format, step, count, kinds of events), the site, Delta T
// and the end date, and the messages on standard error of a wrong one.
#include <getopt.h>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include "constants.h"
#include "topo/topo.h"
#include "settings_text.h"
#include "dialogue/dialogue.h"
#include "cli/cli.h"
#include "orvik/events.h"
#include "orvik/time.h"
#include "cli/utc.h"

#ifndef ORVIK_VERSION
#define ORVIK_VERSION "unknown"
#endif

namespace orvik {

// The capture that takes this thread's complaints, or null.
static thread_local ComplaintCapture *capture = nullptr;

ComplaintCapture::ComplaintCapture() : outer(capture)
{
    capture = this;
}

ComplaintCapture::~ComplaintCapture()
{
    capture = outer;
}

// One line on standard error, "orvik: " and the message, its text as a
// terminal shows it (terminal_text): a name from a catalogue, a settings
// file or the command line cannot act on the terminal. Under a
// ComplaintCapture the message is kept there instead, as it is.
void complain(const char *format, ...)
{
    std::va_list ap, again;
    va_start(ap, format);
    va_copy(again, ap);
    int n = std::vsnprintf(nullptr, 0, format, ap);
    va_end(ap);
    std::string text(n > 0 ? static_cast<std::size_t>(n) : 0, '\0');
    if (n > 0)
        std::vsnprintf(&text[0], text.size() + 1, format, again);
    va_end(again);
    if (capture != nullptr) {
        capture->message = text;
        return;
    }
    std::string shown;
    terminal_text(text.c_str(), &shown);
    std::fprintf(stderr, "orvik: %s\n", shown.c_str());
}

// Prints the command line's usage on standard output.
static void usage()
{
    std::printf(
        "usage: orvik                       the dialogue\n"
        "       orvik -b BODY [options]     a table of the body's places\n"
        "\n"
        "  -b, --body NAME        sun, moon, mercury ... pluto, star:NAME, star:#N,\n"
        "                         orbit:NAME, orbit:#N (entry N of the catalogue);\n"
        "                         several separated by commas or -b repeated, and the\n"
        "                         groups planets and bright-stars (brighter than 1.5)\n"
        "  -s, --start DATE       ISO 8601 date: 2026-12-22, 2026-12-22T18:30,\n"
        "                         2026-12-22T18:30:05.25Z, -0500-03-01, or now (default)\n"
        "  -t, --step INTERVAL    1d, 6h, 30m, 90s or days (default 1d)\n"
        "  -n, --count N          number of rows (default 1)\n"
        "  -e, --end DATE         last row at or before DATE (instead of --count)\n"
        "      --no-riseset       leave out transit, rise and set\n"
        "      --scale ut|utc|tt  time scale of the dates given and printed: ut is UT1,\n"
        "                         the Earth's rotation (default); utc the civil time a\n"
        "                         clock shows, with its leap seconds (from 1960); tt\n"
        "                         Terrestrial Time\n"
        "      --tz ZONE          zone of the dates: Australia/Sydney, +10:00, a civil\n"
        "                         offset from UT1, or from UTC with --scale utc (default\n"
        "                         Z; not the right/ zones, which count leap seconds)\n"
        "      --site LON,LAT[,HEIGHT]   longitude first: degrees east, then degrees\n"
        "                         north, then metres to 100 km (10.75,59.91,20 is Oslo)\n"
        "      --lon DEG, --lat DEG, --height M   the same one at a time (instead of\n"
        "                         --site); longitude east positive\n"
        "      --ini FILE         settings file (default ./orvik.ini, then\n"
        "                         $XDG_CONFIG_HOME/orvik/orvik.ini, then the installed one)\n"
        "      --ephemeris FILE   JPL DE file or SPK kernel (repeat it for several\n"
        "                         kernels and a lunar PCK); a bare name (de405) is\n"
        "                         looked for as de405.bin, then de405.bsp, beside the\n"
        "                         settings file, in data/, then in the installed data\n"
        "      --delta-t SECONDS  Delta T to use (default from the table)\n"
        "      --eop FILE         UT1 - UTC and the pole from an IERS table\n"
        "                         (finals2000A.all, finals.all or EOP C04)\n"
        "      --models design|iau2006   the Earth's orientation: the program's own\n"
        "                         IAU 1976/1980 models (default), or IAU 2006/2000A\n"
        "                         with frame bias and TDB, places to a milliarcsecond\n"
        "      --temperature C, --pressure MB   the air for refraction (default\n"
        "                         orvik.ini's lines 4 and 5)\n"
        "      --no-refraction    airless altitudes; rise and set without the 34'\n"
        "                         of refraction at the horizon\n"
        "      --star-catalogue FILE, --orbit-catalogue FILE\n"
        "  -f, --format table|csv|json   output (default table)\n"
        "      --above DEG        leave out rows whose altitude is below DEG\n"
        "      --plot FILE.svg    altitude chart of the span\n"
        "      --meta FILE.json   the run's settings as one JSON object\n"
        "      --events[=KINDS]   the events of each day from --start to --end (or of\n"
        "                         --count days) instead of rows; KINDS: riseset,\n"
        "                         twilight, seasons, phases, apsides (default: those\n"
        "                         that apply to the body), phenomena, nodes, extremes,\n"
        "                         conjunctions, eclipses, transits, or all\n"
        "  -h, --help             this text\n"
        "      --version          the version\n"
        "\n"
        "Numbers are decimal, with an optional exponent (2e3); not 0x10, inf or nan.\n");
}

// The heights of a site on the Earth, metres: from below the deepest ocean
// floor to 100 km, the edge of space. The settings file's own range reaches
// farther, for the dialogue.
const IniRange cli_height_range = {3, "height", -12000.0, 1.0e5};

// True when the whole of text is a decimal number: an optional sign, digits
// with an optional decimal point (one digit at least), and an optional
// exponent (e or E, an optional sign, digits).
static bool decimal(const char *text)
{
    const char *p = text;
    auto digits = [&p] {
        const char *from = p;
        while (std::isdigit(static_cast<unsigned char>(*p)))
            p++;
        return p != from;
    };
    if (*p == '+' || *p == '-')
        p++;
    bool mantissa = digits();
    if (*p == '.') {
        p++;
        mantissa = digits() || mantissa;
    }
    if (!mantissa)
        return false;
    if (*p == 'e' || *p == 'E') {
        p++;
        if (*p == '+' || *p == '-')
            p++;
        if (!digits())
            return false;
    }
    return *p == '\0';
}

// option_number: the whole of text, a number of an option, into *x. The
// number must be decimal; one too large for a double is infinite, for the
// option's range to refuse. Returns 0; -1 for text that is no number
// at all, for the caller to say what it wanted; EXIT_USAGE after saying
// that it is not a decimal number for text that the C library would read
// as one (hexadecimal, inf, nan, or with blanks before it).
int option_number(const char *text, double *x)
{
    if (decimal(text)) {
        *x = std::strtod(text, nullptr);
        return 0;
    }
    char *end;
    std::strtod(text, &end);
    if (end == text || *end != '\0')
        return -1;
    complain("\"%s\" is not a decimal number", text);
    return EXIT_USAGE;
}

// parse_step: the step, a number with d, h, m or s, or a plain number of
// days, into *step. Returns 0; -1 for text that is no step; EXIT_USAGE
// after its message for a number that is not decimal.
int parse_step(const char *text, double *step)
{
    char number[64];
    std::size_t n = std::strlen(text);
    if (n == 0 || n >= sizeof number)
        return -1;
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
    int got = option_number(number, &x);
    if (got != 0)
        return got;
    *step = x * unit;
    return std::isfinite(*step) ? 0 : -1;
}

// parse_kinds: the flags of the list text of kinds of event into *kinds.
// Returns 0, or EXIT_USAGE after its message for a word that is no kind.
int parse_kinds(const char *text, int *kinds)
{
    if ((*kinds = evkinds(text)) >= 0)
        return 0;
    complain("unknown kind of event in '%s' (%s, all, separated by commas)", text,
             evwords(~0).c_str());
    return EXIT_USAGE;
}

// The options of the command line into *o. Returns -1 when the run goes
// on; otherwise the exit status: 0 after --help or --version, EXIT_USAGE
// after the message on an unknown option, a missing value, an argument
// that is no option, or no body.
int parse_options(int argc, char **argv, CliOptions *o)
{
    enum { O_NORISESET = 256, O_SCALE, O_TZ, O_SITE, O_LAT, O_LON, O_HEIGHT, O_ABOVE, O_INI,
           O_EPHEMERIS, O_DELTAT, O_STARCAT, O_ORBITCAT, O_PLOT, O_META, O_VERSION, O_EVENTS,
           O_TEMPERATURE, O_PRESSURE, O_NOREFRACTION, O_MODELS, O_EOP };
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
        {"lat", required_argument, nullptr, O_LAT},
        {"lon", required_argument, nullptr, O_LON},
        {"height", required_argument, nullptr, O_HEIGHT},
        {"above", required_argument, nullptr, O_ABOVE},
        {"ini", required_argument, nullptr, O_INI},
        {"ephemeris", required_argument, nullptr, O_EPHEMERIS},
        {"delta-t", required_argument, nullptr, O_DELTAT},
        {"temperature", required_argument, nullptr, O_TEMPERATURE},
        {"pressure", required_argument, nullptr, O_PRESSURE},
        {"no-refraction", no_argument, nullptr, O_NOREFRACTION},
        {"models", required_argument, nullptr, O_MODELS},
        {"eop", required_argument, nullptr, O_EOP},
        {"star-catalogue", required_argument, nullptr, O_STARCAT},
        {"orbit-catalogue", required_argument, nullptr, O_ORBITCAT},
        {"format", required_argument, nullptr, 'f'},
        {"plot", required_argument, nullptr, O_PLOT},
        {"meta", required_argument, nullptr, O_META},
        {"events", optional_argument, nullptr, O_EVENTS},
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, O_VERSION},
        {nullptr, 0, nullptr, 0},
    };
    opterr = 0;
    int c;
    while ((c = getopt_long(argc, argv, ":b:s:t:n:e:f:h", longopts, nullptr)) != -1) {
        switch (c) {
        case 'b': o->bodies.push_back(optarg); break;
        case 's': o->start = optarg; break;
        case 't': o->step = optarg; o->step_given = true; break;
        case 'n': o->count = optarg; break;
        case 'e': o->end = optarg; break;
        case 'f': o->format = optarg; break;
        case O_NORISESET: o->riseset = false; o->riseset_given = true; break;
        case O_SCALE: o->scale = optarg; break;
        case O_TZ: o->tz = optarg; break;
        case O_SITE: o->site = optarg; break;
        case O_LAT: o->lat = optarg; break;
        case O_LON: o->lon = optarg; break;
        case O_HEIGHT: o->height = optarg; break;
        case O_ABOVE: o->above = optarg; break;
        case O_INI: o->ini = optarg; break;
        case O_EPHEMERIS:
            o->ephemeris = optarg;
            o->ephemerides.push_back(optarg);
            break;
        case O_DELTAT: o->deltat = optarg; break;
        case O_TEMPERATURE: o->temperature = optarg; break;
        case O_PRESSURE: o->pressure = optarg; break;
        case O_NOREFRACTION: o->refraction = false; break;
        case O_MODELS: o->models = optarg; break;
        case O_EOP: o->eop = optarg; break;
        case O_STARCAT: o->starcat = optarg; break;
        case O_ORBITCAT: o->orbitcat = optarg; break;
        case O_PLOT: o->plot = optarg; break;
        case O_META: o->meta = optarg; break;
        case O_EVENTS: o->events = true; o->kinds = optarg; break;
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
    if (o->bodies.empty()) {
        complain("no body given (-b sun, moon, mercury ... pluto, star:NAME, orbit:NAME)");
        return EXIT_USAGE;
    }
    return -1;
}

// The arguments that need no file: the output format (FORMAT_...), the
// step (days, not zero), the kinds of an events listing (EV_... flags, -1
// for all that apply) and the count of rows or days (1 unless given).
// Returns 0, or EXIT_USAGE after its message.
int parse_values(const CliOptions &o, int *format, double *step, int *kinds, long long *count)
{
    if (strcasecmp(o.format, "table") == 0)
        *format = FORMAT_TABLE;
    else if (strcasecmp(o.format, "csv") == 0)
        *format = FORMAT_CSV;
    else if (strcasecmp(o.format, "json") == 0)
        *format = FORMAT_JSON;
    else {
        complain("unknown format '%s' (table, csv or json)", o.format);
        return EXIT_USAGE;
    }
    if (o.scale != nullptr && strcasecmp(o.scale, "ut") != 0 && strcasecmp(o.scale, "tt") != 0 &&
        strcasecmp(o.scale, "utc") != 0) {
        complain("unknown time scale '%s' (ut, utc or tt)", o.scale);
        return EXIT_USAGE;
    }
    if (o.models != nullptr && strcasecmp(o.models, "design") != 0 &&
        strcasecmp(o.models, "iau2006") != 0) {
        complain("unknown models '%s' (design or iau2006)", o.models);
        return EXIT_USAGE;
    }
    int got = parse_step(o.step, step);
    if (got != 0) {
        if (got < 0)
            complain("step '%s' is not a number of days or a number with d, h, m or s", o.step);
        return EXIT_USAGE;
    }
    if (*step == 0.0) {
        complain("the step is zero");
        return EXIT_USAGE;
    }
    *kinds = -1;   // of an events listing: -1 all that apply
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
        if (o.above != nullptr) {
            complain("--above does not go with --events: rises and sets are at the horizon");
            return EXIT_USAGE;
        }
        if (o.kinds != nullptr && parse_kinds(o.kinds, kinds) != 0)
            return EXIT_USAGE;
    }
    *count = 1;
    if (o.count != nullptr && o.end != nullptr) {
        complain("--count and --end exclude each other");
        return EXIT_USAGE;
    }
    if (o.count != nullptr) {
        char *end;
        errno = 0;
        *count = std::strtoll(o.count, &end, 10);
        if (end == o.count || *end != '\0' || errno != 0 || *count < 1) {
            complain("count '%s' is not a whole number from 1", o.count);
            return EXIT_USAGE;
        }
    }
    return 0;
}

// The site of --site, "LONGITUDE,LATITUDE[,HEIGHT]" (degrees east,
// degrees, metres), into site, the longitude and latitude within the
// ranges of their orvik.ini lines, the height within cli_height_range.
// Returns 0, or EXIT_USAGE after its message.
int parse_site(const char *text, double site[3])
{
    char buf[256];
    const char *written[3] = {nullptr, nullptr, nullptr};
    int fields = 0;
    bool good = std::strlen(text) < sizeof buf;
    if (good) {
        // Every field between commas counts: an empty one is no number.
        std::strcpy(buf, text);
        char *field = buf;
        while (good) {
            char *comma = std::strchr(field, ',');
            if (comma != nullptr)
                *comma = '\0';
            good = fields < 3;
            if (good) {
                int got = option_number(field, &site[fields]);
                if (got > 0)
                    return got;
                good = got == 0;
                written[fields++] = field;
            }
            if (comma == nullptr)
                break;
            field = comma + 1;
        }
    }
    if (!good || fields < 2) {
        complain("site '%s' is not LONGITUDE,LATITUDE[,HEIGHT]", text);
        return EXIT_USAGE;
    }
    const IniRange *ranges[3] = {ini_range(1), ini_range(2), &cli_height_range};
    for (int k = 0; k < fields; k++) {
        char msg[160];
        if (range_message(ranges[k], site[k], msg, sizeof msg, written[k]) != 0) {
            complain("site '%s': %s", text, msg);
            return EXIT_USAGE;
        }
    }
    return 0;
}

// site_options: the site of --site, or of --lon, --lat and --height (each
// on its own, degrees east, degrees north, metres), into site, given[k]
// set for each value given; the longitude and latitude within the ranges
// of their orvik.ini lines, the height within cli_height_range.
// --site with any of the others is a mistake. Returns 0, or EXIT_USAGE after
// its message.
int parse_site_options(const CliOptions &o, double site[3], bool given[3])
{
    const char *const one[3] = {o.lon, o.lat, o.height};
    const char *const option[3] = {"--lon", "--lat", "--height"};
    const char *const unit[3] = {"degrees east", "degrees north", "metres"};
    const IniRange *const ranges[3] = {ini_range(1), ini_range(2), &cli_height_range};
    for (int k = 0; k < 3; k++)
        given[k] = false;
    if (o.site != nullptr) {
        if (o.lon != nullptr || o.lat != nullptr || o.height != nullptr) {
            complain("--site does not go with --lon, --lat or --height: give the site one way");
            return EXIT_USAGE;
        }
        if (parse_site(o.site, site) != 0)
            return EXIT_USAGE;
        for (int k = 0; k < 3; k++)
            given[k] = true;
        return 0;
    }
    for (int k = 0; k < 3; k++) {
        if (one[k] == nullptr)
            continue;
        char msg[160];
        int got = option_number(one[k], &site[k]);
        if (got > 0)
            return got;
        if (got < 0) {
            complain("%s '%s' is not a number of %s", option[k], one[k], unit[k]);
            return EXIT_USAGE;
        }
        if (range_message(ranges[k], site[k], msg, sizeof msg) != 0) {
            complain("%s '%s': %s", option[k], one[k], msg);
            return EXIT_USAGE;
        }
        given[k] = true;
    }
    return 0;
}

// The altitude of --above (degrees, -90 ... 90) into *above. Returns 0, or
// EXIT_USAGE after its message.
int parse_above(const char *text, double *above)
{
    static const IniRange altitude = {0, "altitude", -90.0, 90.0};
    char msg[160];
    int got = option_number(text, above);
    if (got > 0)
        return got;
    if (got < 0) {
        complain("--above '%s' is not a number of degrees", text);
        return EXIT_USAGE;
    }
    if (range_message(&altitude, *above, msg, sizeof msg) != 0) {
        complain("--above '%s': %s", text, msg);
        return EXIT_USAGE;
    }
    return 0;
}

// The Delta T of --delta-t (seconds) into *delta_t, within the range of its
// orvik.ini line. Returns 0, or EXIT_USAGE after its message.
int parse_deltat(const char *text, double *delta_t)
{
    int got = option_number(text, delta_t);
    if (got != 0) {
        if (got < 0)
            complain("Delta T '%s' is not a number of seconds", text);
        return EXIT_USAGE;
    }
    char msg[160];
    if (range_message(ini_range(7), *delta_t, msg, sizeof msg, text) != 0) {
        complain("Delta T '%s': %s", text, msg);
        return EXIT_USAGE;
    }
    return 0;
}

// The air temperature of --temperature (degrees Celsius, line 4 of
// orvik.ini) or pressure of --pressure (millibars, line 5) into *value,
// within the range of that line. Returns 0, or EXIT_USAGE after its message.
int parse_weather(const char *text, int line, double *value)
{
    const IniRange *r = ini_range(line);
    int got = option_number(text, value);
    if (got != 0) {
        if (got < 0)
            complain("%s '%s' is not a number of %s", r->quantity, text,
                     line == 4 ? "degrees Celsius" : "millibars");
        return EXIT_USAGE;
    }
    char msg[160];
    if (range_message(r, *value, msg, sizeof msg, text) != 0) {
        complain("%s '%s': %s", r->quantity, text, msg);
        return EXIT_USAGE;
    }
    return 0;
}

// date_mistake: the message on the date text given as the start or end
// (what) that cli_parse_date refused, why the reason it gave ("" none).
void date_mistake(const char *what, const char *text, bool tt, const char *why)
{
    if (why[0] != '\0')
        complain("%s date '%s': %s", what, text, why);
    else
        complain("%s date '%s' is not an ISO 8601 date%s", what, text,
                 tt ? " without an offset" : "");
}

// The end date text (an ISO 8601 date, or "now") into *last, in the run's
// time scale. Returns 0, or EXIT_USAGE after its message.
int end_date(const char *text, const CliRun &run, double *last)
{
    return run_date("end", text, run, last);
}

// run_date: the date text given as what ("start", "end"), an ISO 8601 date
// or "now", into *jd, a Julian day of the run's time scale. Returns 0,
// or EXIT_USAGE after its message.
int run_date(const char *what, const char *text, const CliRun &run, double *jd)
{
    if (std::strcmp(text, "now") == 0) {
        // The system clock keeps UTC.
        const bool of_utc = run.utc || (run.tt && run.eop != nullptr);
        *jd = of_utc   ? cli_tt_of_utc_jd(cli_now())
              : run.tt ? tt_of_ut(cli_now(), run.deltat)
                       : cli_now();
    } else if (run.utc) {
        return cli_date_utc(what, text, run, jd);
    } else {
        char why[CLIWHY];
        if (!cli_parse_date(text, run.zone, run.tt, jd, why, sizeof why)) {
            date_mistake(what, text, run.tt, why);
            return EXIT_USAGE;
        }
    }
    return 0;
}

}  // namespace orvik

namespace orvik {

// cli_date_utc: the date text given as the start or end (what) of a run on
// a clock of UTC into *tt, its TT Julian day (cli_parse_utc). Returns 0,
// or EXIT_USAGE after its message.
int cli_date_utc(const char *what, const char *text, const CliRun &run, double *tt)
{
    char why[CLIWHY];
    bool dubious = false;
    int got = cli_parse_utc(text, run.zone, tt, &dubious, why, sizeof why);
    if (got == UTC_BEFORE_1960) {
        complain("UTC is not defined before 1960; use --scale ut or tt");
        return EXIT_USAGE;
    }
    if (got != 0) {
        date_mistake(what, text, false, why);
        return EXIT_USAGE;
    }
    return 0;
}

}  // namespace orvik
