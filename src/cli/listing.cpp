// The command line's listings: the rows of places, horizon coordinates and
// rise, transit and set, the rows of an events listing, of one body or of
// several in time order, and the altitude chart's samples and marks over
// their span.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>
#include "constants.h"
#include "display/numtext.h"
#include "time/timescales.h"
#include "display/display.h"
#include "topo/topo.h"
#include "dialogue/dialogue.h"
#include "cli/cli.h"
#include "orvik/body.h"
#include "orvik/errors.h"
#include "orvik/events.h"
#include "orvik/librations.h"
#include "orvik/place.h"
#include "orvik/riseset.h"
#include "orvik/time.h"
#include "orvik/ephemeris.h"
#include "cli/utc.h"
#include "time/eop.h"
#include <erfa.h>
#include <erfam.h>

namespace orvik {

constexpr int CURVE_POINTS = 1500;     // chart samples of a span of a few days
// The longest span drawn as a curve, with night and the twilights shaded
// behind it and, for the Sun, each day's length in the heading, days.
constexpr double CURVE_DAYS = 10.0;
constexpr double ROW_TOLERANCE = 0.0001;   // days, a row's transit, rise and set searches
constexpr int BAND_BINS = 1500;        // chart bins of a longer span at most
constexpr int BAND_SAMPLES = 24;       // samples per bin of the band
constexpr double SHORTEST_CHART = 1.0 / 24.0;   // a shorter span is charted over a day, days
constexpr double DAY_SPARE = 3.0;      // ephemeris beyond a day whose length is found, days
constexpr int SHOWN_WIDTH = 15;        // the table's column of the bodies' names, characters

// tt_of_ut: the TT Julian day of the UT Julian day ut, with Delta T of
// the policy deltat.
double tt_of_ut(double ut, const DeltaTPolicy &deltat)
{
    return make_instant(ut, TimeScale::ut, deltat).jd_tt;
}

// cli_eop_outside: says that the UTC Julian day utc lies outside the run's
// EOP file, which covers FIRST to LAST, and ends the run with status 1.
void cli_eop_outside(double utc, const CliRun &run)
{
    // Each to the minute of UTC: the table's days begin at 0h.
    const double at[3] = {utc, run.eop->days.front().mjd + ERFA_DJM0,
                          run.eop->days.back().mjd + ERFA_DJM0};
    char text[3][32];
    for (int k = 0; k < 3; k++) {
        int y, m, d, hmsf[4];
        if (!std::isfinite(at[k]) || eraD2dtf("UTC", 0, at[k], 0.0, &y, &m, &d, hmsf) < 0)
            std::snprintf(text[k], sizeof text[k], "?");
        else
            std::snprintf(text[k], sizeof text[k], "%04d-%02d-%02dT%02d:%02dZ", y, m, d, hmsf[0],
                          hmsf[1]);
    }
    complain("EOP %s covers %s to %s, not %s", run.eop_name.c_str(), text[1], text[2], text[0]);
    finish_failed();
}

// The Earth's orientation of --eop at the UTC Julian day utc (ERFA's
// convention): UT1 - UTC and the pole; a date outside the file ends the run.
static EopValue eop_of(double utc, const CliRun &run)
{
    Result<EopValue> v = eop_at(*run.eop, utc - ERFA_DJM0);
    if (!v.has_value())
        cli_eop_outside(utc, run);
    return v.value();
}

// The instant of TT tt and UT1 ut1 with the pole of v.
static Instant eop_instant(double tt, double ut1, const EopValue &v)
{
    Instant instant{tt, ut1, (tt - ut1) * SECDAY, DeltaTSource::eop};
    instant.pole_x = v.x;
    instant.pole_y = v.y;
    return instant;
}

// The instant of the UT1 Julian day ut of the run: with --eop its UTC
// (UT1 less UT1 - UTC there, found by iteration) and so its TT; else TT
// from Delta T.
static Instant ut1_instant(double ut, const CliRun &run)
{
    if (run.eop == nullptr)
        return make_instant(ut, TimeScale::ut, run.deltat);
    double utc = ut;
    EopValue v{0.0, 0.0, 0.0};
    for (int pass = 0; pass < 3; pass++) {
        v = eop_of(utc, run);
        double utc1, utc2;
        if (eraUt1utc(ut, 0.0, v.ut1_utc, &utc1, &utc2) < 0)
            cli_eop_outside(utc, run);
        utc = utc1 + utc2;
    }
    return eop_instant(cli_tt_of_utc_jd(utc), ut, v);
}

// cli_tt_of_ut: the TT Julian day of the UT1 Julian day ut of the run.
double cli_tt_of_ut(double ut, const CliRun &run)
{
    return ut1_instant(ut, run).jd_tt;
}

// cli_instant: the instant of the Julian day jd of the run's scale, with
// its Delta T (from --eop, with the pole, when the run has it).
Instant cli_instant(double jd, const CliRun &run)
{
    if (run.eop == nullptr)
        return make_instant(jd, run.tt ? TimeScale::tt : TimeScale::ut, run.deltat);
    if (!run.tt)
        return ut1_instant(jd, run);
    // UT1 = UTC + (UT1 - UTC), through the day of 86401 s where it has one.
    const double utc = cli_utc_jd(jd);
    const EopValue v = eop_of(utc, run);
    double ut11, ut12;
    if (eraUtcut1(utc, 0.0, v.ut1_utc, &ut11, &ut12) < 0)
        cli_eop_outside(utc, run);
    return eop_instant(jd, ut11 + ut12, v);
}

// cli_clock_jd: the Julian date on the run's clock (its zone's civil time,
// or TT) of the Julian day jd of the run's scale.
double cli_clock_jd(double jd, const CliRun &run)
{
    if (run.utc) {
        const double utc = cli_utc_jd(jd);
        return utc + cli_offset_days(utc, run.zone, false);
    }
    return run.tt ? jd : jd + cli_offset_days(jd, run.zone, false);
}

// The Julian date of the chart's time axis of the run's Julian day jd: UTC
// (ERFA's) for a clock of UTC, else jd.
static double chart_x(double jd, const CliRun &run)
{
    return run.utc ? cli_utc_jd(jd) : jd;
}

// cli_format_run_times: the full and the brief forms of the Julian day jd
// of the run's scale as the run writes its times (CLITEXT bytes each).
void cli_format_run_times(double jd, const CliRun &run, char *text, char *brief)
{
    if (run.utc)
        cli_format_utc_times(jd, run.zone, text, brief, CLITEXT);
    else
        cli_format_times(jd, run.zone, run.tt, text, brief, CLITEXT);
}

// The instant of a search's trial at the UT Julian date ut. In a run in TT
// the trial is the TT of ut plus Delta T at ut's year, and its UT that
// TT less Delta T at the TT's year, as the rows' instants are made from
// their TT: a hair's breadth from ut. With --eop the instant of ut itself.
static Instant trial_instant(double ut, const CliRun &run)
{
    if (!run.tt || run.eop != nullptr)
        return ut1_instant(ut, run);
    double tt = ut + deltat(2000.0 + (ut - J2000) / JYEAR, run.deltat).seconds / SECDAY;
    return make_instant(tt, TimeScale::tt, run.deltat);
}

// The place of body at the instant, at the run's site: an evaluation the
// ephemeris file cannot give ends the run with its report.
static Place place_of(const Body &body, const Instant &instant, const CliRun &run)
{
    EphemerisCache *cache = nullptr;
    const Ephemeris &eph = front_ephemeris(&cache);
    EphemerisFailure failure{0.0, false};
    Result<Place> found =
        compute_place(eph, *cache, body, instant, &run.site, run.models, &failure);
    if (!found.has_value())
        defailed(found.error(), failure);
    return found.value();
}

// row_place: the instant of the Julian day jd of the run's scale and the
// place of body then at the run's site, from eph through cache; or the
// Error of the evaluation that failed, with *failure saying where.
Result<RowPlace> row_place(double jd, const CliRun &run, const Body &body, const Ephemeris &eph,
                           EphemerisCache &cache, EphemerisFailure *failure)
{
    const Instant instant = cli_instant(jd, run);
    Result<Place> found =
        compute_place(eph, cache, body, instant, &run.site, run.models, failure);
    if (!found.has_value())
        return found.error();
    return RowPlace{instant, found.value()};
}

// row_riseset: the transit, rising and setting a row gives, searched from
// the row's place of body (ROW_TOLERANCE) with the run's refraction; or
// the Error of a trial's evaluation, with *failure saying where.
Result<RiseSet> row_riseset(const Place &start, const CliRun &run, const Body &body,
                            const Ephemeris &eph, EphemerisCache &cache,
                            EphemerisFailure *failure)
{
    const PlaceAt trials = [&](double ut) -> Result<Place> {
        return compute_place(eph, cache, body, trial_instant(ut, run), &run.site, run.models,
                             failure);
    };
    return search_riseset(trials, start, own_threshold(run.refraction), ROW_TOLERANCE);
}

// riseset_note: what a row's events field says of its search: "did not
// converge" when one of its searches did not settle, "circumpolar" or
// "never rises" for a body that does not cross its threshold, else "".
const char *riseset_note(const RiseSet &e)
{
    if (e.transit_status == EventStatus::not_converged ||
        e.rise_status == EventStatus::not_converged || e.set_status == EventStatus::not_converged)
        return "did not converge";
    if (e.rise_status == EventStatus::circumpolar)
        return "circumpolar";
    if (e.rise_status == EventStatus::never_rises)
        return "never rises";
    return "";
}

// row_constellation: the abbreviation of the constellation of the
// apparent place at its instant ("Vir"); "" where it is not known.
std::string row_constellation(const Place &place, const Instant &instant)
{
    double dir[3] = {std::cos(place.dec) * std::cos(place.ra),
                     std::cos(place.dec) * std::sin(place.ra), std::sin(place.dec)};
    const char *con = whatconstel(dir, instant.jd_tt);
    return std::string(con, con[0] == '?' ? 0 : strnlen(con, 3));
}

// The fields of a row, in their order.
enum {
    F_TIME, F_JD, F_DELTA_T, F_RA_H, F_DEC_DEG, F_RA, F_DEC, F_DISTANCE, F_MAGNITUDE,
    F_CONSTELLATION, F_ELONGATION, F_ILLUMINATED, F_ALTITUDE, F_AZIMUTH, F_TRANSIT, F_RISE,
    F_SET, F_EVENTS, F_RA_ICRF, F_DEC_ICRF, F_TOPO_RA, F_TOPO_DEC, F_MODELS, NFIELDS
};
// The design's rows end with the events; the modern models' add the ICRS
// and the airless topocentric places and their name.
constexpr int DESIGN_FIELDS = F_EVENTS + 1;
const CliField FIELDS[NFIELDS] = {
    {"time", false},          {"jd", true},           {"delta_t", true},
    {"ra_h", true},           {"dec_deg", true},      {"ra", false},
    {"dec", false},           {"distance_au", true},  {"magnitude", true},
    {"constellation", false}, {"elongation_deg", true}, {"illuminated", true},
    {"altitude_deg", true},   {"azimuth_deg", true},  {"transit", false},
    {"rise", false},          {"set", false},         {"events", false},
    {"ra_icrf_h", true},      {"dec_icrf_deg", true}, {"topo_ra_h", true},
    {"topo_dec_deg", true},   {"models", false},
};

// row_fields: the fields of a row of places, those of the modern models
// included when modern is set.
std::span<const CliField> row_fields(bool modern)
{
    return {FIELDS, static_cast<std::size_t>(modern ? NFIELDS : DESIGN_FIELDS)};
}

// A row of several bodies has the fields of a row with the body's right
// after the time: field k of a row is field several_field(k) of it.
constexpr int S_BODY = 1;
constexpr int several_field(int field)
{
    return field == F_TIME ? F_TIME : field + 1;
}
const std::array<CliField, NFIELDS + 1> SFIELDS = [] {
    std::array<CliField, NFIELDS + 1> f{};
    for (int k = 0; k < NFIELDS; k++)
        f[several_field(k)] = FIELDS[k];
    f[S_BODY] = {"body", false};
    return f;
}();

// The cell of x with decimals figures after the point ("%.*f"); empty for
// NaN (no value).
static void cell(CliCell *c, int decimals, double x)
{
    c->brief[0] = '\0';
    if (std::isnan(x))
        c->text[0] = '\0';
    else
        fixed_text(x, decimals, c->text, sizeof c->text);
}

// The cell of x in figures significant figures ("%.*g"); empty for NaN.
static void cell_significant(CliCell *c, int figures, double x)
{
    c->brief[0] = '\0';
    if (std::isnan(x))
        c->text[0] = '\0';
    else
        general_text(x, figures, c->text, sizeof c->text);
}

// The decimals of a right ascension in hours (ra set) or of another angle
// in degrees: under the modern models 9 of an hour and 8 of a degree, both
// well under 0.1 mas; otherwise the design's, given.
static int angle_decimals(const CliRun &run, bool ra, int design)
{
    return run.modern ? (ra ? 9 : 8) : design;
}

// The cell of a number x (NaN: none) with decimals figures after the
// point; in JSON under the modern models the double in full (the writer
// prints the shortest form that reads back as it).
static void number_cell(CliCell *c, int decimals, double x, const CliRun &run)
{
    if (run.modern && run.json && !std::isnan(x)) {
        c->brief[0] = '\0';
        general_text(x, 17, c->text, sizeof c->text);
        return;
    }
    cell(c, decimals, x);
}

// ra_hours: a right ascension (radians) in hours, 0 ... 24.
double ra_hours(double ra)
{
    double h = ra * RTD / ARCSEC_PER_TIMESEC;
    return h < 0.0 ? h + 24.0 : h;
}

// The table's shorter form, with decimals figures after the point, of a
// cell that has a value.
static void brief(CliCell *c, int decimals, double x)
{
    if (c->text[0] != '\0')
        fixed_text(x, decimals, c->brief, sizeof c->brief);
}

// text into the cell's text, cut to its size.
static void cell_text(char *cell, const char *text)
{
    copy_text(text, static_cast<int>(std::strlen(text)), cell, CLITEXT);
}

// row_event_jd: the Julian day of the run's scale of a row's event at the
// UT Julian day ut.
double row_event_jd(double ut, const CliRun &run)
{
    return run.tt ? cli_tt_of_ut(ut, run) : ut;
}

// An event time (UT Julian day) in the run's scale and zone into c; the
// table shows the clock time only.
static void event_cell(CliCell *c, bool ok, double ut, const CliRun &run)
{
    c->text[0] = c->brief[0] = '\0';
    if (!ok)
        return;
    double t = row_event_jd(ut, run);
    char b[CLITEXT];
    cli_format_run_times(t, run, c->text, b);
    const char *blank = std::strchr(b, ' ');
    const char *clock = blank != nullptr ? blank + 1 : b;
    copy_text(clock, static_cast<int>(strnlen(clock, 5)), c->brief, sizeof c->brief);
}

// One row of the body b at the instant jd of the run's scale: its place,
// then the rise and set search from it, whose outcome goes to *events when
// the run has one. Returns false, with no row made, when the body is lower
// than --above.
static bool make_row(double jd, const CliRun &run, const CliBody &b, CliCell *cells,
                     RiseSet *events)
{
    EphemerisCache *cache = nullptr;
    const Ephemeris &eph = front_ephemeris(&cache);
    EphemerisFailure failure{0.0, false};
    const Result<RowPlace> at = row_place(jd, run, b.body, eph, *cache, &failure);
    if (!at.has_value())
        defailed(at.error(), failure);
    const Instant &instant = at.value().instant;
    const Place &place = at.value().place;
    const Topocentric &top = place.topocentric;
    if (run.above_given && top.altitude < run.above_deg)
        return false;

    cli_format_run_times(jd, run, cells[F_TIME].text, cells[F_TIME].brief);
    number_cell(&cells[F_JD], 8, run.utc ? cli_utc_jd(jd) : jd, run);
    cell(&cells[F_DELTA_T], 3, instant.delta_t);
    number_cell(&cells[F_RA_H], angle_decimals(run, true, 8), ra_hours(place.ra), run);
    number_cell(&cells[F_DEC_DEG], angle_decimals(run, false, 7), place.dec * RTD, run);
    hmstext(place.ra, cells[F_RA].text, CLITEXT);
    dmstext(place.dec, cells[F_DEC].text, CLITEXT);
    cells[F_RA].brief[0] = cells[F_DEC].brief[0] = '\0';
    if (run.modern && run.json)
        number_cell(&cells[F_DISTANCE], 0, place.true_distance, run);
    else
        cell_significant(&cells[F_DISTANCE], 10, place.true_distance);
    brief(&cells[F_DISTANCE], 7, place.true_distance);
    cell(&cells[F_MAGNITUDE], 2, place.magnitude);
    cell_text(cells[F_CONSTELLATION].text, row_constellation(place, instant).c_str());
    cells[F_CONSTELLATION].brief[0] = '\0';
    number_cell(&cells[F_ELONGATION], angle_decimals(run, false, 2), place.elongation * RTD, run);
    cell(&cells[F_ILLUMINATED], 3, place.illuminated);
    number_cell(&cells[F_ALTITUDE], angle_decimals(run, false, 4), top.altitude, run);
    brief(&cells[F_ALTITUDE], 1, top.altitude);
    number_cell(&cells[F_AZIMUTH], angle_decimals(run, false, 4), top.azimuth, run);
    brief(&cells[F_AZIMUTH], 1, top.azimuth);
    if (run.modern) {
        number_cell(&cells[F_RA_ICRF], 9, ra_hours(place.astrometric_icrs[0]), run);
        number_cell(&cells[F_DEC_ICRF], 8, place.astrometric_icrs[1] * RTD, run);
        number_cell(&cells[F_TOPO_RA], 9, ra_hours(top.airless_ra), run);
        number_cell(&cells[F_TOPO_DEC], 8, top.airless_dec * RTD, run);
        cell_text(cells[F_MODELS].text, "iau2006");
        cells[F_MODELS].brief[0] = '\0';
    }

    cells[F_EVENTS].text[0] = cells[F_EVENTS].brief[0] = '\0';
    if (!run.riseset) {
        for (int k : {F_TRANSIT, F_RISE, F_SET})
            cells[k].text[0] = cells[k].brief[0] = '\0';
        return true;
    }
    const Result<RiseSet> searched = row_riseset(place, run, b.body, eph, *cache, &failure);
    if (!searched.has_value())
        defailed(searched.error(), failure);
    const RiseSet e = *events = searched.value();
    event_cell(&cells[F_TRANSIT], e.transit_status == EventStatus::found, e.transit, run);
    event_cell(&cells[F_RISE], e.rise_status == EventStatus::found, e.rise, run);
    event_cell(&cells[F_SET], e.set_status == EventStatus::found, e.set, run);
    cell_text(cells[F_EVENTS].text, riseset_note(e));
    return true;
}

// The altitude of the body b at jd (the run's scale), without the search.
static double altitude_at(double jd, const CliBody &b, const CliRun &run)
{
    return place_of(b.body, cli_instant(jd, run), run).topocentric.altitude;
}

// The Sun's geocentric altitude (its centre, without refraction, degrees)
// at jd (the run's scale), from its place as the listing finds it: the
// altitude the rise, set and twilight searches compare with their
// thresholds.
static double sun_altitude_at(double jd, const CliRun &run)
{
    Place place = place_of(sun_body(), cli_instant(jd, run), run);
    return estimate_riseset(place, own_threshold(true)).altitude * RTD;
}

// The Sun's geocentric altitude (degrees) at its rising and setting, the
// threshold its searches take (with refraction or airless, as the run
// has it), from its place at jd (the run's scale).
static double sun_rising_at(double jd, const CliRun &run)
{
    Place place = place_of(sun_body(), cli_instant(jd, run), run);
    return estimate_riseset(place, own_threshold(run.refraction)).threshold * RTD;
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

// Samples curve of the chart of span with the altitude of body: a curve of
// CURVE_POINTS + 1 points up to CURVE_DAYS, else each bin's (a day, or more
// for a very long span) highest and lowest altitude. Floating arithmetic
// throughout, so that any span gives a bounded number of samples.
static void sample_curve(int curve, ChartSpan span, const CliBody &body, const CliRun &run)
{
    double length = span.b - span.a;
    if (length <= CURVE_DAYS) {
        for (int k = 0; k <= CURVE_POINTS; k++) {
            double t = span.a + length * k / CURVE_POINTS;
            double h = altitude_at(t, body, run);
            chart_sample(curve, chart_x(t, run), h, h);
        }
        return;
    }
    double bins = std::fmin(std::ceil(length), static_cast<double>(BAND_BINS));
    double width = length / bins;
    for (int b = 0; b < static_cast<int>(bins); b++) {
        double lo = 90.0, hi = -90.0;
        for (int k = 0; k < BAND_SAMPLES; k++) {
            double h = altitude_at(span.a + width * (b + (k + 0.5) / BAND_SAMPLES), body, run);
            lo = h < lo ? h : lo;
            hi = h > hi ? h : hi;
        }
        chart_sample(curve, chart_x(span.a + width * (b + 0.5), run), lo, hi);
    }
}

// Offset (days) from UT of the clock whose days an events listing of the
// run counts at the UT instant ut: the zone's, or Delta T for days of
// Terrestrial Time.
static double days_offset(double ut, const CliRun &run)
{
    if (run.utc)
        return cli_clock_jd(cli_tt_of_ut(ut, run), run) - ut;
    return run.tt ? cli_tt_of_ut(ut, run) - ut : cli_offset_days(ut, run.zone, false);
}

// The days of an events listing of the run from the day of its clock whose
// 0h is the Julian date day0: the clock's offset as a function of the UT,
// unless the days are UT's own.
EventSpan event_days(double day0, std::int32_t ndays, const CliRun &run)
{
    EventSpan span{day0, ndays, 0.0, {}};
    if (run.tt || run.zone.kind != ZONE_UT)
        span.offset = [&run](double ut) { return days_offset(ut, run); };
    return span;
}

// run_events: the events of body over span (kinds flags EV_...), each
// handed to emit, from eph through cache with the run's site, models and
// Delta T (or --eop); the number handed on, or the Error of the evaluation
// that failed with *failure saying where.
Result<long> run_events(const Ephemeris &eph, EphemerisCache &cache, const Body &body,
                        const EventSpan &span, int kinds, const EventSink &emit,
                        const CliRun &run, EphemerisFailure *failure)
{
    if (run.eop != nullptr)
        return events(eph, cache, body, run.site, run.models,
                      InstantAt([&run](double ut) { return ut1_instant(ut, run); }), span, kinds,
                      emit, failure);
    return events(eph, cache, body, run.site, run.models, run.deltat, span, kinds, emit,
                  failure);
}

// The events of body over span (kinds flags EV_...), each handed to emit;
// an evaluation the ephemeris file cannot give ends the run with its report.
static void body_events(const Body &body, const EventSpan &span, int kinds,
                        const EventSink &emit, const CliRun &run)
{
    EphemerisCache *cache = nullptr;
    const Ephemeris &eph = front_ephemeris(&cache);
    EphemerisFailure failure{0.0, false};
    Result<long> found = run_events(eph, *cache, body, span, kinds, emit, run, &failure);
    if (!found.has_value())
        defailed(found.error(), failure);
}

// The UT instant of 0h of the day of the run's clock whose Julian date of
// 0h is local: local less the clock's offset there, found by iteration as
// the offset changes with the date.
static double day_start_ut(double local, const CliRun &run)
{
    double ut = local - days_offset(local, run);
    for (int pass = 0; pass < 3; pass++)
        ut = local - days_offset(ut, run);
    return ut;
}

// The Sun's risings and settings of one day, as the events give them.
struct SunDay {
    std::vector<std::pair<double, bool>> crossings;   // UT, true for a rising
    bool up_all_day = false;
    bool known = true;                                // every search settled
};

// Keeps a rising or setting of the Sun for its day's length.
static void sun_event(const skyevent &e, SunDay *day)
{
    bool rise = std::strcmp(e.name, "rise") == 0, set = std::strcmp(e.name, "set") == 0;
    if ((rise || set) && !e.converged)
        day->known = false;
    else if (rise || set)
        day->crossings.push_back({e.ut, rise});
    else if (std::strcmp(e.name, "circumpolar") == 0)
        day->up_all_day = true;
}

// The time (days) the Sun spends above its rising altitude in the day of
// the run's clock whose 0h is the Julian date local, from its risings and
// settings that day (the events' own); NaN when a search did not settle or
// the ephemeris does not reach DAY_SPARE beyond the day.
static double day_length(double local, const CliRun &run)
{
    double start = day_start_ut(local, run), end = day_start_ut(local + 1.0, run);
    if (!(cli_tt_of_ut(start, run) - DAY_SPARE >= JDb &&
          cli_tt_of_ut(end, run) + DAY_SPARE <= JDe))
        return NAN;
    SunDay day;
    body_events(sun_body(), event_days(local, 1, run), EV_RISESET,
                [&day](const skyevent &e) { sun_event(e, &day); }, run);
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
// zones of altitude behind the Sun's own daily bands. For the Sun (one of
// the bodies) over a curve's span, the heading's day lengths, of each day of
// the run's clock whose noon the span holds.
static void shade_chart(ChartSpan span, const CliRun &run)
{
    double length = span.b - span.a;
    auto is_sun = [](const CliBody &b) { return b.body.kind == BodyKind::sun; };
    bool sun = std::find_if(run.bodies.begin(), run.bodies.end(), is_sun) != run.bodies.end();
    if (length > CURVE_DAYS) {
        if (sun)
            chart_twilight(sun_rising_at(span.a, run), true);
        return;
    }
    chart_twilight(sun_rising_at(span.a, run), false);
    for (int k = 0; k <= CURVE_POINTS; k++) {
        double t = span.a + length * k / CURVE_POINTS;
        chart_sun(chart_x(t, run), sun_altitude_at(t, run));
    }
    if (!sun)
        return;
    // The clock's Julian dates: those of the run's scale plus the zone's offset.
    auto local_of = [&](double t) { return cli_clock_jd(t, run); };
    double day = std::floor(local_of(span.a) - 0.5) + 0.5;
    double last = local_of(span.b);
    for (; day + 0.5 <= last; day += 1.0) {
        if (day + 0.5 < local_of(span.a))
            continue;
        double noon_ut = day_start_ut(day + 0.5, run);
        char text[CLITEXT], full[CLITEXT];
        const double noon = run.tt ? cli_tt_of_ut(noon_ut, run) : noon_ut;
        if (run.utc)
            cli_format_utc_times(noon, run.zone, full, text, CLITEXT);
        else
            cli_format_time(noon, run.zone, run.tt, true, text, sizeof text);
        // The month and day of the date before the clock time.
        char *blank = std::strchr(text, ' ');
        if (blank != nullptr)
            *blank = '\0';
        std::size_t n = std::strlen(text);
        chart_day_length(n >= 5 ? text + n - 5 : text, day_length(day, run));
    }
}

// The fields of an events row, in their order.
enum {
    E_TIME, E_JD, E_BODY, E_EVENT, E_VALUE, E_AZIMUTH, E_ECLIPSE, E_GAMMA, E_MAGNITUDE,
    E_PENUMBRAL, E_UMBRAL, E_OBSCURATION, E_LAT, E_LON, E_PATH_WIDTH, E_CENTRAL_DURATION,
    E_DURATION, NEFIELDS
};
const CliField EFIELDS[NEFIELDS] = {
    {"time", false},
    {"jd", true},
    {"body", false},
    {"event", false},
    {"value", true},
    {"azimuth_deg", true},
    {"eclipse", false},
    {"gamma", true},
    {"magnitude", true},
    {"penumbral_magnitude", true},
    {"umbral_magnitude", true},
    {"obscuration", true},
    {"lat_deg", true},
    {"lon_deg", true},
    {"path_width_km", true},
    {"central_duration_s", true},
    {"duration_min", true},
};

// event_fields: the fields of a row of events.
std::span<const CliField> event_fields()
{
    return {EFIELDS, static_cast<std::size_t>(NEFIELDS)};
}

// The cells of an eclipse's or transit's facts, empty where they do not
// apply: gamma, the magnitudes and the obscuration to 4 decimals as the
// eclipse canons give them, the point of greatest eclipse to 0.01 degree,
// the path's width to 0.1 km, the central duration to 0.1 s and the
// phases' durations to 0.1 minute.
static void fact_cells(const EventFacts &f, CliCell cells[NEFIELDS], const CliRun &run)
{
    cell_text(cells[E_ECLIPSE].text, f.eclipse);
    cell_text(cells[E_ECLIPSE].brief, f.eclipse);
    number_cell(&cells[E_GAMMA], 4, f.gamma, run);
    number_cell(&cells[E_MAGNITUDE], 4, f.magnitude, run);
    number_cell(&cells[E_PENUMBRAL], 4, f.penumbral_magnitude, run);
    number_cell(&cells[E_UMBRAL], 4, f.umbral_magnitude, run);
    number_cell(&cells[E_OBSCURATION], 4, f.obscuration, run);
    number_cell(&cells[E_LAT], 2, f.lat_deg, run);
    number_cell(&cells[E_LON], 2, f.lon_deg, run);
    number_cell(&cells[E_PATH_WIDTH], 1, f.path_width_km, run);
    number_cell(&cells[E_CENTRAL_DURATION], 1, f.central_duration_s, run);
    number_cell(&cells[E_DURATION], 1, f.duration_min, run);
    brief(&cells[E_MAGNITUDE], 3, f.magnitude);
    // The table's Mag of an eclipse of the Moon: the umbral magnitude, or the
    // penumbral one for a penumbral eclipse, as eclipse tables give it.
    const double lunar = std::strcmp(f.eclipse, "penumbral") == 0 ? f.penumbral_magnitude
                                                                  : f.umbral_magnitude;
    if (std::isnan(f.magnitude) && !std::isnan(lunar))
        fixed_text(lunar, 3, cells[E_MAGNITUDE].brief, CLITEXT);
}

// An event of a body of the run.
struct BodyEvent {
    skyevent e;
    int body;                                               // index in the run's bodies
};

// Writes one event of the body b as a row: its time in the run's scale and
// zone, the body as --body spells it (the table's name in the table), its
// name ("... did not converge" for a search that did not), its value
// (degrees, or km for perigee and apogee) and its azimuth (degrees); marks
// it on the chart's curve (-1: none).
static void event_row(const skyevent *e, const CliBody &b, const CliRun &run, int curve)
{
    CliCell cells[NEFIELDS];
    double t = run.tt ? e->tt : e->ut;
    cli_format_run_times(t, run, cells[E_TIME].text, cells[E_TIME].brief);
    number_cell(&cells[E_JD], 8, run.utc ? cli_utc_jd(t) : t, run);
    cell_text(cells[E_BODY].text, b.spelt);
    cell_text(cells[E_BODY].brief, b.shown);
    std::snprintf(cells[E_EVENT].text, CLITEXT, "%s%s", e->name,
                  e->converged ? "" : " did not converge");
    cells[E_EVENT].brief[0] = '\0';
    bool km = std::strcmp(e->name, "perigee") == 0 || std::strcmp(e->name, "apogee") == 0;
    if (km)
        cell(&cells[E_VALUE], 3, e->value);
    else
        number_cell(&cells[E_VALUE], angle_decimals(run, false, 4), e->value, run);
    // An azimuth that would round up to 360 is written as 0, the same direction.
    const int az_decimals = angle_decimals(run, false, 4);
    const double full_circle = run.modern ? 360.0 - 0.5e-8 : 359.99995;
    number_cell(&cells[E_AZIMUTH], az_decimals, e->azimuth >= full_circle ? 0.0 : e->azimuth, run);
    brief(&cells[E_AZIMUTH], 1, e->azimuth >= 359.95 ? 0.0 : e->azimuth);
    fact_cells(e->facts, cells, run);
    writer_row(cells);

    bool day_row = std::strcmp(e->name, "circumpolar") == 0 ||
                   std::strcmp(e->name, "never rises") == 0;
    if (curve >= 0 && e->converged && !day_row)
        chart_mark(curve, chart_x(t, run), e->name);
}

// The chart's curves of the run's bodies, begun over span: one named as
// the heading names a single body, else each by the table's name.
static std::vector<int> begin_chart(ChartSpan span, const CliRun &run)
{
    chart_begin(chart_x(span.a, run), chart_x(span.b, run));
    std::vector<int> curves;
    for (const CliBody &b : run.bodies)
        curves.push_back(chart_curve(run.several ? b.shown : b.name));
    return curves;
}

// The curves of the run's bodies sampled over span, and the sky's shades.
static void end_chart(const std::vector<int> &curves, ChartSpan span, const CliRun &run)
{
    for (std::size_t k = 0; k < run.bodies.size(); k++)
        sample_curve(curves[k], span, run.bodies[k], run);
    shade_chart(span, run);
}

// The events listing of count days of the run's clock from day0 (0h of the
// first, a Julian date of that clock), of the given kinds (each body's of
// those that apply to it), in the format with the heading's lines; with
// chart set, the chart of those days with the events' marks. The events of
// several bodies are found a window of EVWINDOW days at a time, body after
// body, and written in time order, those of one instant in the order of the
// bodies.
void list_events(int format, const char *const heading[NHEADING], int timewidth,
                 const CliRun &run, bool chart, double day0, long long count, int kinds)
{
    // The planets' phenomena, the Moon's conjunctions and the eclipses have
    // the longest names ("greatest elongation east", "penumbral eclipse
    // begins"); the eclipses and transits show their type and magnitude.
    const bool eclipses = (kinds & (EV_ECLIPSES | EV_TRANSITS)) != 0;
    const int eventwidth =
        (kinds & (EV_PHENOMENA | EV_CONJUNCTIONS | EV_ECLIPSES | EV_TRANSITS)) ? 24 : 17;
    std::vector<CliColumn> columns = {
        {"Time", timewidth, E_TIME, false},
        {"Body", SHOWN_WIDTH, E_BODY, false},
        {"Event", eventwidth, E_EVENT, false},
        {"Value", 12, E_VALUE, true},
        {"Az", 5, E_AZIMUTH, true},
    };
    if (eclipses) {
        columns.push_back({"Type", 9, E_ECLIPSE, false});
        columns.push_back({"Mag", 5, E_MAGNITUDE, true});
    }
    if (!run.several)
        columns.erase(columns.begin() + 1);
    writer_begin(format, EFIELDS, NEFIELDS, columns.data(), static_cast<int>(columns.size()),
                 heading, NHEADING);
    // The chart's span: the listed days on the run's clock.
    double a = run.utc  ? cli_tt_of_utc_jd(day0 - cli_offset_days(day0, run.zone, false))
               : run.tt ? day0
                        : day0 - cli_offset_days(day0, run.zone, false);
    ChartSpan span = chart_span(a, a + static_cast<double>(count));
    std::vector<int> curves;
    if (chart)
        curves = begin_chart(span, run);
    std::vector<BodyEvent> found;   // found and not yet written, in time order
    for (long long first = 0; first < count; first += EVWINDOW) {
        const long long window = std::min<long long>(EVWINDOW, count - first);
        const EventSpan span_days = event_days(day0 + static_cast<double>(first),
                                          static_cast<std::int32_t>(window), run);
        for (std::size_t k = 0; k < run.bodies.size(); k++) {
            const Body &body = run.bodies[k].body;
            const int index = static_cast<int>(k);
            body_events(body, span_days, kinds & evapplicable(body),
                        [&found, index](const skyevent &e) { found.push_back({e, index}); }, run);
        }
        std::stable_sort(found.begin(), found.end(),
                         [](const BodyEvent &x, const BodyEvent &y) { return x.e.ut < y.e.ut; });
        // Written up to EVLEAD days before the next window's first day: an
        // eclipse found there may have rows that early.
        const double until = first + window >= count
                                 ? INFINITY
                                 : day_start_ut(day0 + static_cast<double>(first + window), run)
                                       - EVLEAD;
        std::size_t written = 0;
        for (; written < found.size() && found[written].e.ut < until; written++) {
            const std::size_t k = static_cast<std::size_t>(found[written].body);
            event_row(&found[written].e, run.bodies[k], run, chart ? curves[k] : -1);
        }
        found.erase(found.begin(), found.begin() + static_cast<std::ptrdiff_t>(written));
    }
    writer_end();
    if (chart)
        end_chart(curves, span, run);
}

// The table of count rows from first at the given step (days; last the
// instant of the last row), in the format with the heading's lines; with
// chart set, the chart of the rows' span with the marks of their rise,
// transit and set. Several bodies give at each instant a row of each, in
// their order, with the body field; the table shows the instant once above
// its rows. Rows below --above are left out.
void list_rows(int format, const char *const heading[NHEADING], int timewidth,
               const CliRun &run, bool chart, double first, double last, double step,
               long long count)
{
    const bool star = run.bodies[0].body.kind == BodyKind::star;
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
    const CliColumn scolumns[] = {
        {"Body", SHOWN_WIDTH, S_BODY, false},
        {"RA", 15, several_field(F_RA), true},
        {"Dec", 15, several_field(F_DEC), true},
        {"Dist au", 10, several_field(F_DISTANCE), true},
        {"Mag", 6, several_field(F_MAGNITUDE), true},
        {"Con", 3, several_field(F_CONSTELLATION), false},
        {"Alt", 5, several_field(F_ALTITUDE), true},
        {"Az", 5, several_field(F_AZIMUTH), true},
        {"Rise", 5, several_field(F_RISE), false},
        {"Trans", 5, several_field(F_TRANSIT), false},
        {"Set", 5, several_field(F_SET), false},
        {"", 0, several_field(F_EVENTS), false},
    };
    const int nfields = run.modern ? NFIELDS : DESIGN_FIELDS;
    if (run.several)
        writer_begin(format, SFIELDS.data(), nfields + 1, scolumns,
                     sizeof scolumns / sizeof scolumns[0], heading, NHEADING);
    else
        writer_begin(format, FIELDS, nfields, columns, sizeof columns / sizeof columns[0],
                     heading, NHEADING);
    CliCell cells[NFIELDS], srow[NFIELDS + 1];
    ChartSpan span = chart_span(step > 0 ? first : last, step > 0 ? last : first);
    std::vector<int> curves;
    if (chart)
        curves = begin_chart(span, run);
    for (long long i = 0; i < count; i++) {
        double jd = first + static_cast<double>(i) * step;
        bool grouped = false;   // the instant's line is written
        for (std::size_t k = 0; k < run.bodies.size(); k++) {
            const CliBody &b = run.bodies[k];
            RiseSet events;
            bool made = make_row(jd, run, b, cells, &events);
            if (!made)
                continue;
            if (!run.several) {
                writer_row(cells);
            } else {
                if (!grouped)
                    writer_group(cells[F_TIME].brief);
                grouped = true;
                for (int f = 0; f < NFIELDS; f++)
                    srow[several_field(f)] = cells[f];
                cell_text(srow[S_BODY].text, b.spelt);
                cell_text(srow[S_BODY].brief, b.shown);
                writer_row(srow);
            }
            if (!chart || !run.riseset)
                continue;
            // Neighbouring rows find the same events; the chart marks each once.
            auto shown = [&run](double ut) {
                return chart_x(run.tt ? cli_tt_of_ut(ut, run) : ut, run);
            };
            if (events.transit_status == EventStatus::found)
                chart_mark(curves[k], shown(events.transit), "transit");
            if (events.rise_status == EventStatus::found)
                chart_mark(curves[k], shown(events.rise), "rise");
            if (events.set_status == EventStatus::found)
                chart_mark(curves[k], shown(events.set), "set");
        }
    }
    writer_end();
    if (chart)
        end_chart(curves, span, run);
}

// Writes the chart, when there is one, to plot (the file named name) and
// closes it, then checks that standard output took everything. Returns 0,
// or EXIT_RUN after its message.
int finish_output(std::FILE *plot, const char *name, const char *title, const char *axis,
                  const CliRun &run)
{
    if (plot != nullptr) {
        bool written = chart_write(plot, title, axis, run.zone, run.tt && !run.utc);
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
