// The command-line mode: one command that tabulates an object's apparent
// place, horizon coordinates and rise, transit and set as a table, CSV or
// JSON, and draws its altitude chart. It computes each place with the
// library (compute_place, the searches and the events) for the bodies, the
// site, the models and the Delta T it holds; it never prompts and never
// writes eph.ans.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <strings.h>
#include <nlohmann/json.hpp>
#include "constants.h"
#include "topo/topo.h"
#include "dialogue/dialogue.h"
#include "cli/cli.h"
#include "orvik/errors.h"
#include "orvik/events.h"
#include "orvik/models.h"
#include "orvik/place.h"
#include "orvik/settings.h"
#include "orvik/site.h"
#include "orvik/time.h"
#include "cli/utc.h"
#include "time/eop.h"
#include <erfa.h>
#include <erfam.h>
#include <cerrno>
#include <fstream>
#include <sstream>

namespace orvik {

constexpr double SPARE_DAYS = 1.0;     // ephemeris beyond the first and last rows, days
constexpr double END_SLACK = 1.0e-9;   // days by which a last row may pass --end (rounding)
constexpr double EVENT_SPARE = 3.0;    // ephemeris beyond the days of an events listing, days
constexpr std::size_t HEADING_NAMES = 100;   // the heading's line of bodies, characters at most
constexpr std::size_t EOP_LARGEST = 256u << 20;   // bytes of an EOP file at most
constexpr double UTC_ROUNDING = 1.0e-8;   // days, a UTC date read back from its TT
constexpr double DATE_REACH = 4.0e8;   // days: |JD| of the dates read, years to 999999 and more

// True when name ends in ".svg", in any case.
static bool svg_name(const char *name)
{
    std::size_t n = std::strlen(name);
    return n >= 4 && strcasecmp(name + n - 4, ".svg") == 0;
}

// Where the first row's Delta T comes from, as the metadata file names it
// and as the heading says it (*said): given (--delta-t, the settings file's
// line 7, or the scales taken as one), UT1 - UTC of --eop, else the table
// or, after its last year, the formulas beyond it.
static const char *deltat_source(DeltaTSource source, const char **said)
{
    switch (source) {
    case DeltaTSource::given:
        *said = "as given";
        return "given";
    case DeltaTSource::extrapolated:
        *said = "extrapolated";
        return "extrapolated";
    case DeltaTSource::eop:
        *said = "from the EOP file";
        return "eop";
    case DeltaTSource::table:
        break;
    }
    *said = "from the table";
    return "table";
}

// The run's settings as one JSON object into f: the version, the bodies,
// the site and weather, the time scale and zone, Delta T at the first row
// (seconds) and its source, the ephemeris file (its DE number, null without
// a JPL header, and span, Julian days) and whether altitudes are refracted.
// Returns false when f could not be written.
static bool write_meta(std::FILE *f, const std::vector<std::string> &bodies, const CliRun &run,
                       double deltat_s, const char *source, const std::string &ephem)
{
    nlohmann::ordered_json meta = nlohmann::ordered_json::object();
    meta["version"] = ORVIK_VERSION;
    meta["bodies"] = bodies;
    const Site &site = run.site;
    meta["site"] = {{"lon_deg", site.longitude},      {"lat_deg", site.latitude},
                    {"height_m", site.height},        {"temperature_c", site.temperature},
                    {"pressure_mb", site.pressure}};
    meta["scale"] = run.utc ? "utc" : run.tt ? "tt" : "ut";
    if (run.tt && !run.utc)
        meta["tz"] = nullptr;
    else
        meta["tz"] = run.zone.name;
    // To the millisecond, as the rows' delta_t.
    char ms[32];
    std::snprintf(ms, sizeof ms, "%.3f", deltat_s);
    meta["delta_t_s"] = std::strtod(ms, nullptr);
    meta["delta_t_source"] = source;
    nlohmann::ordered_json de = nlohmann::ordered_json::object();
    de["file"] = ephem;
    if (deinfo.denum != 0)
        de["de_number"] = deinfo.denum;
    else
        de["de_number"] = nullptr;
    de["start_jd"] = JDb;
    de["end_jd"] = JDe;
    meta["ephemeris"] = de;
    meta["refraction"] = run.refraction;
    meta["models"] = run.modern ? "iau2006" : "design";
    // Names that are not UTF-8 (a catalogue's, a body as typed) get U+FFFD
    // for their bad bytes, so that the file stays JSON.
    std::string text =
        meta.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
    std::fputs(text.c_str(), f);
    return output_close(f);
}

// read_eop_file: the IERS table of the file name into *table. Returns 0,
// or EXIT_RUN after its message: the file unreadable, or a line of it not
// of its format ("EOP FILE line N: REASON").
int read_eop_file(const char *name, EopTable *table)
{
    errno = 0;
    std::ifstream in(name, std::ios::binary);
    std::ostringstream text;
    if (in)
        text << in.rdbuf();
    if (!in || in.bad() || text.str().size() > EOP_LARGEST) {
        complain("cannot read the EOP file %s%s%s", name, errno != 0 ? ": " : "",
                 errno != 0 ? std::strerror(errno) : "");
        return EXIT_RUN;
    }
    Result<EopTable> read = read_eop(text.str());
    if (!read.has_value()) {
        const std::string &why = read.error().message;
        complain("EOP %s%s %s", name, why.rfind("line ", 0) == 0 ? "" : ":", why.c_str());
        return EXIT_RUN;
    }
    *table = std::move(read.value());
    return 0;
}

// Whether the run's EOP table covers the TT Julian days a ... b (their
// UTC, with Delta T's UT1 for a run of UT1); 0, or EXIT_RUN after saying
// which date it does not.
static int eop_covers(double a, double b, const CliRun &run)
{
    const double first = run.eop->days.front().mjd + ERFA_DJM0;
    const double last = run.eop->days.back().mjd + ERFA_DJM0;
    for (double tt : {a, b}) {
        const double utc = cli_utc_jd(tt);
        if (!(utc >= first && utc <= last))
            cli_eop_outside(std::isnan(utc) ? tt : utc, run);
    }
    return 0;
}

// The shortest step (days) that keeps the rows from first to far (Julian
// days, far finite or not) apart: twice the spacing of the doubles at the
// larger of them, so that rounding each row's instant cannot merge two.
// Rows beyond DATE_REACH are refused by the span check, which says so.
static double date_resolution(double first, double far)
{
    double reach = std::fabs(first);
    if (std::fabs(far) > reach)
        reach = std::fmin(std::fabs(far), DATE_REACH);
    return 2.0 * (std::nextafter(reach, INFINITY) - reach);
}

// The bodies of the run for the heading into line (size bytes): the name
// of a single body, else the table's names separated by commas, as many as
// fit, and how many more there are.
static void bodies_line(const CliRun &run, char *line, std::size_t size)
{
    if (!run.several) {
        std::snprintf(line, size, "%s", run.bodies[0].name);
        return;
    }
    std::string text;
    const std::size_t total = run.bodies.size();
    for (std::size_t k = 0; k < total; k++) {
        std::string next = (k > 0 ? ", " : "") + std::string(run.bodies[k].shown);
        char more[48];
        std::snprintf(more, sizeof more, ", and %zu more", total - k);
        // Room for this name and, unless it is the last, for the count after it.
        std::size_t need = text.size() + next.size() + (k + 1 < total ? std::strlen(more) : 0);
        if (need >= HEADING_NAMES && k > 0) {
            text += more;
            break;
        }
        text += next;
    }
    std::snprintf(line, size, "%s", text.c_str());
}

// run_zone: the zone tz as the clock of the run (of UT or UTC, not TT).
// Returns 0, or EXIT_USAGE after its message.
int run_zone(const char *tz, CliRun *run)
{
    if (run->tt && !run->utc) {
        complain("a time zone does not go with Terrestrial Time");
        return EXIT_USAGE;
    }
    if (cli_zone_counts_leaps(tz)) {
        complain("zone %s counts leap seconds; use UTC or a zone without the right/ prefix", tz);
        return EXIT_USAGE;
    }
    if (!cli_zone(tz, &run->zone)) {
        complain("unknown time zone '%s' (a zone such as Europe/London, or +10:00)", tz);
        return EXIT_USAGE;
    }
    return 0;
}

// run_kinds: the kinds of event of the run's bodies into *kinds, given as
// the flags of the list text (-1: none given): a kind applies to the
// bodies it applies to, and must to one of them; without a list, each
// body's default kinds; "all", every kind that applies. Returns 0, or
// EXIT_USAGE after its message.
int run_kinds(const CliRun &run, const char *text, int *kinds)
{
    int apply = 0, defaults = 0;
    for (const CliBody &b : run.bodies) {
        apply |= evapplicable(b.body);
        defaults |= evdefault(b.body);
    }
    if (*kinds < 0)
        *kinds = defaults;
    if (*kinds == evkinds("all"))
        *kinds = apply;
    if (*kinds & ~apply) {
        const std::string kinds_of = evwords(apply);
        if (run.several)
            complain("none of the bodies has events of %s (%s)", text, kinds_of.c_str());
        else
            complain("%s has no events of %s (%s)", run.bodies[0].name, text, kinds_of.c_str());
        return EXIT_USAGE;
    }
    return 0;
}

// The command-line run of cli.
static int run_command(int argc, char **argv)
{
    CliOptions o;
    int parsed = parse_options(argc, argv, &o);
    if (parsed >= 0)
        return parsed;

    int format, kinds;
    double step;
    long long count;
    if (parse_values(o, &format, &step, &kinds, &count) != 0)
        return EXIT_USAGE;
    if (o.plot != nullptr && !svg_name(o.plot)) {
        complain("the chart is written as SVG; name it %s.svg", o.plot);
        return EXIT_USAGE;
    }
    double site[3] = {0.0, 0.0, 0.0};
    bool site_given[3];
    if (parse_site_options(o, site, site_given) != 0)
        return EXIT_USAGE;
    double above = 0.0;
    if (o.above != nullptr && parse_above(o.above, &above) != 0)
        return EXIT_USAGE;
    double deltat_given = 0.0;
    if (o.deltat != nullptr && parse_deltat(o.deltat, &deltat_given) != 0)
        return EXIT_USAGE;
    double temperature = 0.0, pressure = 0.0;
    if (o.temperature != nullptr && parse_weather(o.temperature, 4, &temperature) != 0)
        return EXIT_USAGE;
    if (o.pressure != nullptr && parse_weather(o.pressure, 5, &pressure) != 0)
        return EXIT_USAGE;

    // The settings file and the files it names.
    // The built-in site, dates in UT and Delta T from the table, unless the file says otherwise.
    Settings ini{current_site(), 0, 0.0, "", {}, {}};
    std::string settings, starcat, orbitcat, ephem;
    int found = find_files(o, &ini, &settings, &starcat, &orbitcat, &ephem);
    if (found != 0)
        return found;
    // The files the run writes are none of those it reads, nor each other.
    const OutputInput inputs[] = {{ephem.c_str(), "ephemeris file"},
                                  {o.eop, "EOP file"},
                                  {settings.c_str(), "settings file"},
                                  {starcat.c_str(), "star catalogue"},
                                  {orbitcat.c_str(), "orbit catalogue"}};
    const int ninputs = sizeof inputs / sizeof inputs[0];
    if (o.plot != nullptr && output_refused(o.plot, "the chart", inputs, ninputs) != 0)
        return EXIT_USAGE;
    if (o.meta != nullptr && output_refused(o.meta, "the metadata file", inputs, ninputs) != 0)
        return EXIT_USAGE;
    if (o.meta != nullptr && o.plot != nullptr && output_same_name(o.meta, o.plot)) {
        complain("the metadata file %s is also the run's chart", o.meta);
        return EXIT_USAGE;
    }

    CliRun run;
    EopTable eop;
    if (o.eop != nullptr) {
        int read = read_eop_file(o.eop, &eop);
        if (read != 0)
            return read;
        run.eop = &eop;
        run.eop_name = o.eop;
    }
    run.riseset = o.riseset;
    run.above_given = o.above != nullptr;
    run.above_deg = above;
    run.refraction = o.refraction;
    run.modern = o.models != nullptr && strcasecmp(o.models, "iau2006") == 0;
    run.json = format == FORMAT_JSON;
    run.utc = o.scale != nullptr && strcasecmp(o.scale, "utc") == 0;
    // The rows of a clock of UTC are instants of TT, a step SI seconds.
    run.tt = o.scale != nullptr ? strcasecmp(o.scale, "tt") == 0 || run.utc
                                : ini.time_scale == 1;
    if (!cli_zone("UTC", &run.zone))
        return EXIT_RUN;
    if (o.tz != nullptr && run_zone(o.tz, &run) != 0)
        return EXIT_USAGE;

    // Dates.
    double first;
    char why[CLIWHY];
    if (std::strcmp(o.start, "now") == 0) {
        first = cli_now();
    } else if (run.utc) {
        if (cli_date_utc("start", o.start, run, &first) != 0)
            return EXIT_USAGE;
    } else if (!cli_parse_date(o.start, run.zone, run.tt, &first, why, sizeof why)) {
        date_mistake("start", o.start, run.tt, why);
        return EXIT_USAGE;
    }

    // The site and the time scale of the run.
    const Site &file = ini.site;
    Result<Site> made = make_site(site_given[0] ? site[0] : file.longitude,
                                  site_given[1] ? site[1] : file.latitude,
                                  site_given[2] ? site[2] : file.height,
                                  o.temperature != nullptr ? temperature : file.temperature,
                                  o.pressure != nullptr ? pressure : file.pressure);
    if (!made.has_value()) {
        complain("%s", made.error().message.c_str());
        return EXIT_USAGE;
    }
    const Site here = made.value();
    run.site = here;
    // The altitude has no step where the dialogue's refraction stops.
    run.models.refraction = run.refraction ? Refraction::tapered : Refraction::none;
    run.models.earth = run.modern ? EarthModel::iau2006 : EarthModel::iau1976;
    // A Delta T of 0 given as such is used: the scales then coincide. A 0
    // of the settings file selects the table.
    const double fixed_deltat = o.deltat != nullptr ? deltat_given : ini.delta_t;
    const bool one_scale = o.deltat != nullptr && deltat_given == 0.0;
    run.deltat = one_scale || fixed_deltat != 0.0 ? orvik::deltat_given(fixed_deltat)
                                                  : deltat_from_table();
    // The system clock keeps UTC.
    if ((run.utc || (run.tt && run.eop != nullptr)) && std::strcmp(o.start, "now") == 0)
        first = cli_tt_of_utc_jd(first);
    else if (run.tt && std::strcmp(o.start, "now") == 0)
        first = tt_of_ut(first, run.deltat);

    // An events listing: the days of the zone (or of TT) from the start's to
    // the end's, or --count days.
    double day0 = 0.0;
    if (o.events) {
        // A clock of UTC reads its dates back from TT to within a few
        // microseconds, which must not move a date's 0h to the day before.
        const double rounding = run.utc ? UTC_ROUNDING : 0.0;
        auto local_day = [&](double jd) {
            return std::floor(cli_clock_jd(jd, run) - 0.5 + rounding) + 0.5;
        };
        day0 = local_day(first);
        if (o.end != nullptr) {
            double last;
            if (end_date(o.end, run, &last) != 0)
                return EXIT_USAGE;
            double span_days = local_day(last) - day0;
            if (span_days < 0.0) {
                complain("the end lies before the start");
                return EXIT_USAGE;
            }
            count = static_cast<long long>(span_days) + 1;
        }
        if (count > INT32_MAX) {
            complain("too many days");
            return EXIT_USAGE;
        }
    } else {
        // The farthest row: at --end, or the last of --count.
        double far = first + static_cast<double>(count - 1) * step;
        if (o.end != nullptr && end_date(o.end, run, &far) != 0)
            return EXIT_USAGE;
        double resolution = date_resolution(first, far);
        if (std::fabs(step) < resolution) {
            complain("step '%s' is shorter than the resolution of the dates (%.2g s): the rows "
                     "would repeat the same instant", o.step, resolution * SECDAY);
            return EXIT_USAGE;
        }
        if (o.end != nullptr) {
            double steps = std::floor((far - first) / step + END_SLACK);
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
    }
    double last = first + static_cast<double>(count - 1) * step;
    if (run.utc)
        cli_leap_table_note(first, o.events ? cli_tt_of_utc_jd(day0 + static_cast<double>(count))
                                            : last);

    int status = choose_bodies(o, starcat.c_str(), orbitcat.c_str(), &run);
    if (status != 0)
        return status;
    if (o.events) {
        if (run_kinds(run, o.kinds, &kinds) != 0)
            return EXIT_USAGE;
    }

    // The ephemeris file, and its span against the rows with a day to spare.
    if (ephem.empty()) {
        complain("no ephemeris file: name one with --ephemeris or on line 8 of orvik.ini");
        return EXIT_RUN;
    }
    char unusable[160];
    if (deopen(ephem.c_str(), unusable, sizeof unusable) != 0) {
        complain("cannot use the ephemeris file %s: %s", ephem.c_str(), unusable);
        return EXIT_RUN;
    }
    // The reader's report of a damaged record names defile.
    std::snprintf(defile, sizeof defile, "%s", ephem.c_str());
    // The span of the rows: their instants in the run's own scale inside the
    // file (far outside it the Delta T formula can bring a TT back in), and
    // their TT inside it with the spare.
    double earliest = step > 0 ? first : last, latest = step > 0 ? last : first;
    double spare = SPARE_DAYS, widen = 0.0;
    if (o.events) {
        // A zone's day starts up to a day from its date's 0h UT, and the
        // searches of a day reach a day or two beyond it.
        earliest = day0;
        latest = day0 + static_cast<double>(count);
        if (run.utc) {
            // The dates of a clock of UTC as the run's TT.
            earliest = cli_tt_of_utc_jd(earliest);
            latest = cli_tt_of_utc_jd(latest);
        }
        widen = 1.0;
        spare = EVENT_SPARE;
    }
    bool inside = earliest - widen >= JDb && latest + widen <= JDe;
    if (inside)
        inside = cli_instant(earliest, run).jd_tt - widen - spare >= JDb &&
                 cli_instant(latest, run).jd_tt + widen + spare <= JDe;
    if (inside && run.eop != nullptr) {
        // Delta T's TT of a run of UT1: the table is read as these days' UTC.
        CliRun plain = run;
        plain.eop = nullptr;
        eop_covers(cli_instant(earliest, plain).jd_tt - widen - spare,
                   cli_instant(latest, plain).jd_tt + widen + spare, run);
    }
    if (!inside) {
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

    std::FILE *plot = nullptr, *meta = nullptr;
    if (o.plot != nullptr && (plot = output_open(o.plot, "the chart")) == nullptr)
        return EXIT_RUN;
    if (o.meta != nullptr && (meta = output_open(o.meta, "the metadata file")) == nullptr)
        return EXIT_RUN;

    // The heading of the listing.
    char h0[160], h1[160], h2[CLIZONE + 64], h3[160], h4[DEFILE_SIZE + 64];
    bodies_line(run, h0, sizeof h0);
    std::snprintf(h1, sizeof h1, "Site: east longitude %.4f deg, latitude %.4f deg, height %.0f m",
                  here.longitude, here.latitude, here.height);
    if (run.utc && run.zone.kind == ZONE_UT)
        std::snprintf(h2, sizeof h2, "Times: UTC (Coordinated Universal Time)");
    else if (run.utc)
        std::snprintf(h2, sizeof h2, "Times: %s (civil time from UTC)", run.zone.name);
    else if (run.tt)
        std::snprintf(h2, sizeof h2, "Times: TT (Terrestrial Time)");
    else if (run.zone.kind == ZONE_UT)
        std::snprintf(h2, sizeof h2, "Times: UT");
    else
        std::snprintf(h2, sizeof h2, "Times: %s", run.zone.name);
    const Instant at_first = cli_instant(first, run);
    const char *said;
    const char *source = deltat_source(at_first.source, &said);
    if (one_scale)
        std::snprintf(h3, sizeof h3, "Delta T: 0 s, as given (TT = UT)");
    else
        std::snprintf(h3, sizeof h3, "Delta T: %.2f s at the first row (%s)", at_first.delta_t,
                      said);
    EphemerisCache *unused;
    const bool kernels = front_ephemeris(&unused).kernels();
    if (kernels && deinfo.denum != 0)
        std::snprintf(h4, sizeof h4, "Ephemeris: JPL DE%ld SPK (%s)",
                      static_cast<long>(deinfo.denum), ephem.c_str());
    else if (kernels)
        std::snprintf(h4, sizeof h4, "Ephemeris: SPK kernels (%s)", ephem.c_str());
    else if (deinfo.denum != 0)
        std::snprintf(h4, sizeof h4, "Ephemeris: JPL DE%ld (%s)", static_cast<long>(deinfo.denum),
                      ephem.c_str());
    else
        std::snprintf(h4, sizeof h4, "Ephemeris: DE200 layout, no JPL header (%s)", ephem.c_str());
    const char *const heading[NHEADING] = {h0, h1, h2, h3, h4};
    std::vector<std::string> spelt;   // the bodies as the rows' body field names them
    for (const CliBody &b : run.bodies)
        spelt.push_back(b.spelt);
    if (meta != nullptr && !write_meta(meta, spelt, run, at_first.delta_t, source, ephem)) {
        complain("cannot write the metadata file %s", o.meta);
        return EXIT_RUN;
    }
    int timewidth = (run.tt && !run.utc) || run.zone.kind == ZONE_UT ? 19 : 25;
    char title[256], axis[CLIZONE + 32];
    std::snprintf(title, sizeof title, "Altitude of %s, site %.4f E %.4f N", h0, here.longitude,
                  here.latitude);
    std::snprintf(axis, sizeof axis, "%s", run.utc && run.zone.kind == ZONE_UT ? "UTC"
                                           : run.utc                           ? run.zone.name
                                           : run.tt                            ? "TT"
                                           : run.zone.kind == ZONE_UT          ? "UT"
                                                                               : run.zone.name);
    if (o.events)
        list_events(format, heading, timewidth, run, plot != nullptr, day0, count, kinds);
    else
        list_rows(format, heading, timewidth, run, plot != nullptr, first, last, step, count);
    return finish_output(plot, o.plot, title, axis, run);
}

// cli: the command-line mode with the arguments of main. Prints the rows on
// standard output; a mistake gets one "orvik: " line on standard error and
// nothing on standard output, and so does a damaged ephemeris record met on
// the way (the reader's report). The chart and the metadata file replace
// what was at their names only when the run succeeds; otherwise that stays
// as it was. Returns the exit status: 0, 2 when the arguments are wrong, 1
// when the run cannot be done, standard output (closed or full) included.
int cli(int argc, char **argv)
{
    stdout_rows = true;
    int status = run_command(argc, argv);
    if (status == 0 && !console_written())
        status = EXIT_RUN;
    if (status == 0)
        status = output_commit();
    else
        output_discard();
    return status;
}

}  // namespace orvik
