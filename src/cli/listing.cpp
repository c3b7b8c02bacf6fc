// The command line's listings: the rows of places, horizon coordinates and
// rise, transit and set, the rows of an events listing, and the altitude
// chart's samples and marks over their span.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>
#include "protos.h"

namespace orvik {

constexpr int CURVE_POINTS = 1500;     // chart samples of a span of a few days
constexpr double CURVE_DAYS = 8.0;     // longest span drawn as a curve, days
constexpr int BAND_BINS = 1500;        // chart bins of a longer span at most
constexpr int BAND_SAMPLES = 24;       // samples per bin of the band
constexpr int MAXMARKS = 600;          // rise, transit and set marks on a chart at most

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

// The cell of x in format; empty for NaN (no value).
static void cell(CliCell *c, const char *format, double x)
{
    c->brief[0] = '\0';
    if (std::isnan(x))
        c->text[0] = '\0';
    else
        std::snprintf(c->text, sizeof c->text, format, x);
}

// The table's shorter form of a cell that has a value.
static void brief(CliCell *c, const char *format, double x)
{
    if (c->text[0] != '\0')
        std::snprintf(c->brief, sizeof c->brief, format, x);
}

// An event time (UT Julian day) in the run's scale and zone into c; the
// table shows the clock time only.
static void event_cell(CliCell *c, bool ok, double ut, const CliRun &run)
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
static void make_row(double jd, const CliRun &run, CliCell *cells)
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
    double ra_h = app_ra * RTD / ARCSEC_PER_TIMESEC;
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
static double altitude_at(double jd, const CliRun &run)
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
static void sample_chart(double first, double last, const CliRun &run)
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
enum { E_TIME, E_JD, E_BODY, E_EVENT, E_VALUE, E_AZIMUTH, NEFIELDS };
const CliField EFIELDS[NEFIELDS] = {
    {"time", false},  {"jd", true},    {"body", false},
    {"event", false}, {"value", true}, {"azimuth_deg", true},
};

// What the rows of an events listing are written with.
struct EventsOut {
    const CliRun *run;
    const char *body;                                       // as --body spelt it
    bool marks;                                             // collect marks for the chart
    std::vector<std::pair<double, std::string>> daily;     // rise, transit, twilight marks
    std::vector<std::pair<double, std::string>> others;    // phases, seasons, apsides
};

static const CliRun *zone_run = nullptr;   // the run whose days an events listing counts

// Offset (days) from UT of the clock whose days an events listing counts at
// the UT instant ut: the zone's, or Delta T for days of Terrestrial Time.
static double days_offset(double ut)
{
    return zone_run->tt ? tt_of_ut(ut) - ut : cli_offset_days(ut, zone_run->zone, false);
}

// Writes one event as a row: its time in the run's scale and zone, the body,
// its name ("... did not converge" for a search that did not), its value
// (degrees, or km for perigee and apogee) and its azimuth (degrees); keeps
// it for the chart's marks.
static void event_row(const skyevent *e, void *ctx)
{
    EventsOut *out = static_cast<EventsOut *>(ctx);
    const CliRun &run = *out->run;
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
    // An azimuth that would round up to 360 is written as 0, the same direction.
    cell(&cells[E_AZIMUTH], "%.4f", e->azimuth >= 359.99995 ? 0.0 : e->azimuth);
    brief(&cells[E_AZIMUTH], "%.1f", e->azimuth >= 359.95 ? 0.0 : e->azimuth);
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

// The events listing of count days of the run's clock from day0 (0h of the
// first, a Julian date of that clock), of the given kinds, in the format
// with the heading's lines; with chart set, the chart's samples over
// those days and the events' marks (the daily ones only up to MAXMARKS).
void list_events(int format, const char *const heading[NHEADING], int timewidth,
                 const CliRun &run, const char *body, bool chart, double day0, long long count, int kinds)
{
    const CliColumn ecolumns[] = {
        {"Time", timewidth, E_TIME, false},
        {"Event", 17, E_EVENT, false},
        {"Value", 12, E_VALUE, true},
        {"Az", 5, E_AZIMUTH, true},
    };
    writer_begin(format, EFIELDS, NEFIELDS, ecolumns, sizeof ecolumns / sizeof ecolumns[0],
                 heading, NHEADING);
    EventsOut out;
    out.run = &run;
    out.body = body;
    out.marks = chart;
    zone_run = &run;
    bool ut_days = !run.tt && run.zone.kind == ZONE_UT;
    events(run.body.reduction, day0, static_cast<std::int32_t>(count), 0.0,
           ut_days ? nullptr : days_offset, kinds, event_row, &out);
    writer_end();
    if (chart) {
        // The chart's span: the listed days on the run's clock.
        double a = run.tt ? day0 : day0 - cli_offset_days(day0, run.zone, false);
        double b = a + static_cast<double>(count);
        sample_chart(a, b, run);
        if (out.daily.size() <= static_cast<std::size_t>(MAXMARKS))
            for (const auto &m : out.daily)
                chart_mark(m.first, m.second.c_str());
        for (const auto &m : out.others)
            chart_mark(m.first, m.second.c_str());
    }
}

// The table of count rows from first at the given step (days; last the
// instant of the last row), in the format with the heading's lines;
// with chart set, the chart's samples over the rows and, for up to
// MAXMARKS of them, the marks of the rows' rise, transit and set.
void list_rows(int format, const char *const heading[NHEADING], int timewidth,
               const CliRun &run, bool chart, double first, double last, double step, long long count)
{
    const bool star = run.body.code == 88;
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
                 NHEADING);
    CliCell cells[NFIELDS];
    bool marks = chart && count * 3 <= MAXMARKS;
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
    if (chart) {
        sample_chart(step > 0 ? first : last, step > 0 ? last : first, run);
        for (const auto &m : pending)
            chart_mark(m.first, m.second);
    }
}

// Writes the chart, when there is one, to plot (the file named name) and
// closes it, then checks that standard output took everything. Returns 0,
// or EXIT_RUN after its message.
int finish_output(std::FILE *plot, const char *name, const char *title, const char *axis,
                  const CliRun &run)
{
    if (plot != nullptr) {
        bool written = chart_write(plot, title, axis, run.zone, run.tt);
        if (!output_close(plot) || !written) {
            complain("cannot write the chart %s", name);
            return EXIT_RUN;
        }
    }
    if (!console_written())
        return EXIT_RUN;
    return 0;
}

}  // namespace orvik
