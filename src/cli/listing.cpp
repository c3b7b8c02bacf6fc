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
// The longest span drawn as a curve, with night and the twilights shaded
// behind it and, for the Sun, each day's length in the heading, days.
constexpr double CURVE_DAYS = 10.0;
constexpr int BAND_BINS = 1500;        // chart bins of a longer span at most
constexpr int BAND_SAMPLES = 24;       // samples per bin of the band
constexpr double SHORTEST_CHART = 1.0 / 24.0;   // a shorter span is charted over a day, days
constexpr double DAY_SPARE = 3.0;      // ephemeris beyond a day whose length is found, days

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

// The Sun's geocentric altitude (its centre, without refraction, degrees)
// at jd (the run's scale), from its reduction as the listing runs it: the
// altitude the rise, set and twilight searches compare with their
// thresholds.
static double sun_altitude_at(double jd)
{
    JD = jd;
    update();
    kepler(TDT, &earth, rearth, eapolar);
    dosun();
    return r_alt * RTD;
}

// The Sun's geocentric altitude (degrees) at its rising and setting, the
// threshold its searches take (with refraction or airless), from its
// reduction at jd (the run's scale) with the Sun as the current object.
static double sun_rising_at(double jd)
{
    std::int16_t code = objnum;
    objnum = 0;
    sun_altitude_at(jd);
    objnum = code;
    return r_h0 * RTD;
}

// The chart's time axis for instants first ... last of the run's scale (a
// span under SHORTEST_CHART is widened to a day around it).
struct ChartSpan {
    double a, b;
};
static ChartSpan chart_span(double first, double last)
{
    if (!(last - first >= SHORTEST_CHART)) {
        first -= 0.5;
        last += 0.5;
    }
    return {first, last};
}

// Samples curve of the chart of span with the object's altitude: a curve
// of CURVE_POINTS + 1 points up to CURVE_DAYS, else each bin's (a day, or
// more for a very long span) highest and lowest altitude. Floating
// arithmetic throughout, so that any span gives a bounded number of samples.
static void sample_curve(int curve, ChartSpan span, const CliRun &run)
{
    double length = span.b - span.a;
    if (length <= CURVE_DAYS) {
        for (int k = 0; k <= CURVE_POINTS; k++) {
            double t = span.a + length * k / CURVE_POINTS;
            double h = altitude_at(t, run);
            chart_sample(curve, t, h, h);
        }
        return;
    }
    double bins = std::fmin(std::ceil(length), static_cast<double>(BAND_BINS));
    double width = length / bins;
    for (int b = 0; b < static_cast<int>(bins); b++) {
        double lo = 90.0, hi = -90.0;
        for (int k = 0; k < BAND_SAMPLES; k++) {
            double h = altitude_at(span.a + width * (b + (k + 0.5) / BAND_SAMPLES), run);
            lo = h < lo ? h : lo;
            hi = h > hi ? h : hi;
        }
        chart_sample(curve, span.a + width * (b + 0.5), lo, hi);
    }
}

static const CliRun *zone_run = nullptr;   // the run whose days an events listing counts

// Offset (days) from UT of the clock whose days an events listing counts at
// the UT instant ut: the zone's, or Delta T for days of Terrestrial Time.
static double days_offset(double ut)
{
    return zone_run->tt ? tt_of_ut(ut) - ut : cli_offset_days(ut, zone_run->zone, false);
}

// The UT instant of 0h of the day of the run's clock whose Julian date of
// 0h is local: local less the clock's offset there, found by iteration as
// the offset changes with the date.
static double day_start_ut(double local)
{
    double ut = local - days_offset(local);
    for (int pass = 0; pass < 3; pass++)
        ut = local - days_offset(ut);
    return ut;
}

// The Sun's risings and settings of one day, as the events give them.
struct SunDay {
    std::vector<std::pair<double, bool>> crossings;   // UT, true for a rising
    bool up_all_day = false;
    bool known = true;                                // every search settled
};

// Keeps a rising or setting of the Sun for its day's length.
static void sun_event(const skyevent *e, void *ctx)
{
    SunDay *day = static_cast<SunDay *>(ctx);
    bool rise = std::strcmp(e->name, "rise") == 0, set = std::strcmp(e->name, "set") == 0;
    if ((rise || set) && !e->converged)
        day->known = false;
    else if (rise || set)
        day->crossings.push_back({e->ut, rise});
    else if (std::strcmp(e->name, "circumpolar") == 0)
        day->up_all_day = true;
}

// The time (days) the Sun spends above its rising altitude in the day of
// the run's clock whose 0h is the Julian date local, from its risings and
// settings that day (the events' own); NaN when a search did not settle or
// the ephemeris does not reach DAY_SPARE beyond the day.
static double day_length(double local, const CliRun &run)
{
    double start = day_start_ut(local), end = day_start_ut(local + 1.0);
    if (!(tt_of_ut(start) - DAY_SPARE >= JDb && tt_of_ut(end) + DAY_SPARE <= JDe))
        return NAN;
    SunDay day;
    bool ut_days = !run.tt && run.zone.kind == ZONE_UT;
    events(dosun, local, 1, 0.0, ut_days ? nullptr : days_offset, EV_RISESET, sun_event, &day);
    if (!day.known)
        return NAN;
    if (day.crossings.empty())
        return day.up_all_day ? end - start : 0.0;
    // Up from the day's start when the first crossing is a setting.
    bool up = !day.crossings.front().second;
    double since = start, length = 0.0;
    for (const auto &c : day.crossings) {
        if (up && !c.second)
            length += c.first - since;
        since = c.first;
        up = c.second;
    }
    return up ? length + end - since : length;
}

// Night and the twilights behind the chart of span: in time, from the
// Sun's altitude at the curve's instants, for a span drawn as a curve; as
// zones of altitude behind the Sun's own daily bands. For the Sun over a
// curve's span, the heading's day lengths, of each day of the run's clock
// whose noon the span holds.
static void shade_chart(ChartSpan span, const CliRun &run)
{
    double length = span.b - span.a;
    bool sun = run.body.code == 0;
    if (length > CURVE_DAYS) {
        if (sun)
            chart_twilight(sun_rising_at(span.a), true);
        return;
    }
    chart_twilight(sun_rising_at(span.a), false);
    for (int k = 0; k <= CURVE_POINTS; k++) {
        double t = span.a + length * k / CURVE_POINTS;
        chart_sun(t, sun_altitude_at(t));
    }
    if (!sun)
        return;
    zone_run = &run;
    // The clock's Julian dates: those of the run's scale plus the zone's offset.
    auto local_of = [&](double t) {
        return run.tt ? t : t + cli_offset_days(t, run.zone, false);
    };
    double day = std::floor(local_of(span.a) - 0.5) + 0.5;
    double last = local_of(span.b);
    for (; day + 0.5 <= last; day += 1.0) {
        if (day + 0.5 < local_of(span.a))
            continue;
        double noon_ut = day_start_ut(day + 0.5);
        char text[CLITIME];
        cli_format_time(run.tt ? tt_of_ut(noon_ut) : noon_ut, run.zone, run.tt, true, text,
                        sizeof text);
        // The month and day of the date before the clock time.
        char *blank = std::strchr(text, ' ');
        if (blank != nullptr)
            *blank = '\0';
        std::size_t n = std::strlen(text);
        chart_day_length(n >= 5 ? text + n - 5 : text, day_length(day, run));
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
    int curve;                                              // the chart's curve; -1: none
};

// Writes one event as a row: its time in the run's scale and zone, the body,
// its name ("... did not converge" for a search that did not), its value
// (degrees, or km for perigee and apogee) and its azimuth (degrees); marks
// it on the chart.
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
    if (out->curve >= 0 && e->converged && !day_row)
        chart_mark(out->curve, t, e->name);
}

// The events listing of count days of the run's clock from day0 (0h of the
// first, a Julian date of that clock), of the given kinds, in the format
// with the heading's lines; with chart set, the chart of those days with
// the events' marks.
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
    // The chart's span: the listed days on the run's clock.
    double a = run.tt ? day0 : day0 - cli_offset_days(day0, run.zone, false);
    ChartSpan span = chart_span(a, a + static_cast<double>(count));
    EventsOut out;
    out.run = &run;
    out.body = body;
    out.curve = -1;
    if (chart) {
        chart_begin(span.a, span.b);
        out.curve = chart_curve(run.body.name);
    }
    zone_run = &run;
    bool ut_days = !run.tt && run.zone.kind == ZONE_UT;
    events(run.body.reduction, day0, static_cast<std::int32_t>(count), 0.0,
           ut_days ? nullptr : days_offset, kinds, event_row, &out);
    writer_end();
    if (chart) {
        sample_curve(out.curve, span, run);
        shade_chart(span, run);
    }
}

// The table of count rows from first at the given step (days; last the
// instant of the last row), in the format with the heading's lines; with
// chart set, the chart of the rows' span with the marks of their rise,
// transit and set.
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
    ChartSpan span = chart_span(step > 0 ? first : last, step > 0 ? last : first);
    int curve = -1;
    if (chart) {
        chart_begin(span.a, span.b);
        curve = chart_curve(run.body.name);
    }
    for (long long i = 0; i < count; i++) {
        double jd = first + static_cast<double>(i) * step;
        make_row(jd, run, cells);
        writer_row(cells);
        if (curve >= 0 && run.riseset) {
            // Neighbouring rows find the same events; the chart marks each once.
            if (ok_trnsit)
                chart_mark(curve, run.tt ? tt_of_ut(t_trnsit) : t_trnsit, "transit");
            if (f_riseset && ok_rise)
                chart_mark(curve, run.tt ? tt_of_ut(t_rise) : t_rise, "rise");
            if (f_riseset && ok_set)
                chart_mark(curve, run.tt ? tt_of_ut(t_set) : t_set, "set");
        }
    }
    writer_end();
    if (chart) {
        sample_curve(curve, span, run);
        shade_chart(span, run);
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
