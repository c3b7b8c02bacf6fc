// The command line: its options, run, settings, files, bodies, dates and
// zones, writers and chart.
#ifndef ORVIK_CLI_CLI_H
#define ORVIK_CLI_CLI_H

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>
#include "orvik/body.h"
#include "orvik/events.h"
#include "orvik/models.h"
#include "orvik/place.h"
#include "orvik/settings.h"
#include "orvik/site.h"
#include "orvik/time.h"
#include "time/timescales.h"
#include "topo/topo.h"
#include "settings_text.h"
#include "dialogue/dialogue.h"

namespace orvik {

int cli(int argc, char **argv);                    // the whole run; returns the exit status
constexpr int CLIZONE = 256;                       // longest zone name, terminator included
constexpr int CLITIME = 48;                        // an ISO 8601 time, terminator included
constexpr int CLITEXT = 64;                        // one field's text, terminator included
constexpr int CLIWHY = 80;                         // why a date is refused, terminator included
enum { ZONE_UT, ZONE_FIXED, ZONE_NAMED };
struct CliZone {
    int kind;                                      // ZONE_UT, ZONE_FIXED or ZONE_NAMED
    long offset;                                   // ZONE_FIXED: seconds east of Greenwich
    char name[CLIZONE];                            // as given
};
bool cli_zone(const char *text, CliZone *zone);
bool cli_zone_counts_leaps(const char *text);       // a right/ zone, or one with leap records
bool cli_parse_date(const char *text, const CliZone &zone, bool tt, double *jd,
                    char *why = nullptr, int size = 0);
void cli_format_time(double jd, const CliZone &zone, bool tt, bool brief, char *buf, int size);
void cli_format_times(double jd, const CliZone &zone, bool tt, char *text, char *brief,
                      int size);                   // both forms, the zone looked up once
double cli_offset_days(double jd, const CliZone &zone, bool tt);
double cli_now();
bool installed_datadir(char *buf, int size);       // share/orvik beside the executable
void set_installed_datadir(const char *dir);       // a client's own (the Python module's)
bool datadir(char *buf, int size);                 // the installed data directory
bool cli_findini(char *buf, int size);             // the orvik.ini the command line uses
bool readable_file(const char *path);              // a regular file that opens for reading
void directory_of(const char *path, char *dir, int size);   // "." when it has none
std::string relative_to(const char *dir, const char *name); // name unless absolute
std::string relative_list(const char *dir, const char *names);   // each of a ';' list so
std::string default_catalogue(const char *inipath, const char *name);
std::string installed_ephemeris();                 // the installed DE file, or empty
bool bare_ephemeris(const char *name, const char *inipath, std::string *path,
                    std::string *where);           // "de405": its NAME.bin, or empty
std::string no_bare_ephemeris(const char *name, const std::string &where);  // its message
std::string outside_ephemeris(double jd, const char *path, double first,
                              double last);        // "DATE is outside the ephemeris file ..."

// Writers of rows of named fields.
enum { FORMAT_TABLE, FORMAT_CSV, FORMAT_JSON };
struct CliField {
    const char *name;                              // CSV and JSON name
    bool number;                                   // a JSON number (else a string)
};
struct CliColumn {
    const char *heading;                           // column heading of the table
    int width;                                     // characters
    int field;                                     // index of the field shown
    bool right;                                    // aligned to the right
};
struct CliCell {
    char text[CLITEXT];                            // the field; empty when there is none
    char brief[CLITEXT];                           // the table's form; empty: text
};
void writer_begin(int format, const CliField *fields, int nfields, const CliColumn *columns,
                  int ncolumns, const char *const *heading, int nheading);
void writer_row(const CliCell *cells);
void writer_group(const char *line);
void writer_end();
void terminal_text(const char *text, std::string *out);   // text for a terminal, \xNN for controls

// The altitude chart.
void chart_begin(double start, double end);
int chart_curve(const char *label);                // a new curve (an object); returns its index
void chart_sample(int curve, double jd, double low, double high);
void chart_mark(int curve, double jd, const char *label);
void chart_sun(double jd, double altitude);        // the Sun's geocentric altitude, degrees
void chart_twilight(double rising, bool zones);    // night and the twilights shaded
void chart_day_length(const char *date, double days);
bool chart_write(std::FILE *f, const char *title, const char *axis_name, const CliZone &zone,
                 bool tt);

// Files the command line writes: whole, or not at all.
struct OutputInput {
    const char *path;                              // a file the run reads; null or empty: none
    const char *kind;                              // "ephemeris file", for messages
};
std::FILE *output_open(const char *name, const char *what);   // null after its message
bool output_close(std::FILE *f);                   // flushed and closed; false when not whole
int output_commit();                               // renamed over their names: 0 or EXIT_RUN
void output_discard();                             // temporary files removed
int output_refused(const char *name, const char *what, const OutputInput *inputs,
                   int ninputs);                   // 0, or EXIT_USAGE for an input
bool output_same_name(const char *a, const char *b);   // one entry of one directory
constexpr int EXIT_USAGE = 2;          // the arguments are wrong
constexpr int EXIT_RUN = 1;            // the arguments are right, the run cannot be done
constexpr int NHEADING = 5;            // lines of a table's heading

// The options as given.
struct CliOptions {
    std::vector<const char *> bodies;   // each --body as given
    const char *start = "now";
    const char *step = "1d";
    const char *count = nullptr;
    const char *end = nullptr;
    bool riseset = true;
    const char *scale = nullptr;
    const char *tz = nullptr;
    const char *site = nullptr;
    const char *lat = nullptr;
    const char *lon = nullptr;
    const char *height = nullptr;
    const char *above = nullptr;
    const char *ini = nullptr;
    const char *ephemeris = nullptr;
    std::vector<const char *> ephemerides;   // each --ephemeris as given, opened together
    const char *deltat = nullptr;
    const char *temperature = nullptr;
    const char *pressure = nullptr;
    bool refraction = true;
    const char *models = nullptr;   // design or iau2006; null: design
    const char *eop = nullptr;      // an IERS table of UT1 - UTC and the pole
    const char *starcat = nullptr;
    const char *orbitcat = nullptr;
    const char *format = "table";
    const char *plot = nullptr;
    const char *meta = nullptr;
    bool step_given = false;
    bool riseset_given = false;
    bool events = false;
    const char *kinds = nullptr;   // of --events=KINDS; null: all that apply
};

// A body of the run: what its places are computed for, and its names.
struct CliBody {
    Body body;                  // a B1950 star already carried to FK5 at J2000
    char name[64];              // for headings
    char spelt[CLITEXT];        // as --body spells it: the body field
    char shown[CLITEXT];        // the table's name: Sun, Moon, Jupiter, Sirius
    long entry;                 // catalogue entry of a star or orbit, from 1; else 0
};
constexpr int MAXBODIES = 100;  // bodies of one run at most

// The settings of a run.
struct EopTable;
struct CliRun {
    std::vector<CliBody> bodies;   // in the order --body gives them
    bool several;                  // --body names a group or more than one body
    CliZone zone;
    bool tt;
    bool riseset;
    bool refraction = true;     // refracted altitudes and thresholds; false: airless
    bool above_given;           // rows below above_deg are left out
    double above_deg;           // degrees
    DeltaTPolicy deltat;        // Delta T of the rows, the searches and the events
    Site site;                  // the observer
    Models models;              // the Earth's models and the refraction of the altitudes
    bool modern = false;        // --models iau2006: the ICRS and airless places too, finer
    bool json = false;          // the rows are JSON (numbers to full precision when modern)
    bool utc = false;           // the clock is UTC: the run's Julian days are TT (tt set)
    const EopTable *eop = nullptr;   // --eop: UT1 - UTC and the pole; null: UT1 from Delta T
    std::string eop_name;       // its file, for messages
};
void complain(const char *format, ...);            // "orvik: " and the message, on stderr
// ComplaintCapture: while one lives, complain() in its thread keeps the
// message (the last, without "orvik: ") in message instead of writing it.
struct ComplaintCapture {
    ComplaintCapture();
    ~ComplaintCapture();
    ComplaintCapture(const ComplaintCapture &) = delete;
    ComplaintCapture &operator=(const ComplaintCapture &) = delete;
    std::string message;
    ComplaintCapture *outer;                       // the one it stands in for, or null
};
int parse_step(const char *text, double *step);    // days; -1 no step, EXIT_USAGE not decimal
int read_eop_file(const char *name, EopTable *table);   // 0, or EXIT_RUN after its message
int parse_options(int argc, char **argv, CliOptions *o);   // -1: go on, else the exit status
int parse_values(const CliOptions &o, int *format, double *step, int *kinds, long long *count);
int option_number(const char *text, double *x);    // 0; -1 no number; EXIT_USAGE not decimal
extern const IniRange cli_height_range;            // heights of a site on the Earth, metres
int parse_site(const char *text, double site[3]);
int parse_deltat(const char *text, double *delta_t);
int parse_weather(const char *text, int line, double *value);
int end_date(const char *text, const CliRun &run, double *last);
int run_date(const char *what, const char *text, const CliRun &run, double *jd);   // or "now"
int run_kinds(const CliRun &run, const char *text, int *kinds);   // 0, or EXIT_USAGE
int run_zone(const char *tz, CliRun *run);         // the run's clock: 0, or EXIT_USAGE
int parse_kinds(const char *text, int *kinds);     // 0, or EXIT_USAGE after its message
void date_mistake(const char *what, const char *text, bool tt, const char *why);
int parse_site_options(const CliOptions &o, double site[3], bool given[3]);
int parse_above(const char *text, double *above);
int choose_bodies(const CliOptions &o, const char *starcat, const char *orbitcat, CliRun *run);
int find_files(const CliOptions &o, Settings *ini, std::string *settings, std::string *starcat,
               std::string *orbitcat, std::string *ephem);
double tt_of_ut(double ut, const DeltaTPolicy &deltat);   // the TT Julian day of a UT one
double cli_tt_of_ut(double ut, const CliRun &run);        // the same, with the run's --eop
[[noreturn]] void cli_eop_outside(double utc, const CliRun &run);   // its message, status 1
Instant cli_instant(double jd, const CliRun &run); // the instant of a Julian day of the run's scale
double cli_clock_jd(double jd, const CliRun &run);   // its Julian date on the run's clock
void cli_format_run_times(double jd, const CliRun &run, char *text, char *brief);
void list_events(int format, const char *const heading[NHEADING], int timewidth,
                 const CliRun &run, bool chart, double day0, long long count, int kinds);
void list_rows(int format, const char *const heading[NHEADING], int timewidth,
               const CliRun &run, bool chart, double first, double last, double step,
               long long count);

// The computing of the rows and events, for the clients that take their
// values as numbers (the Python module): each reads eph through cache and
// returns the Error of an evaluation that failed, with *failure saying where.
struct RowPlace {
    Instant instant;            // of the row's Julian day
    Place place;                // of its body then, at the run's site
};
Result<RowPlace> row_place(double jd, const CliRun &run, const Body &body, const Ephemeris &eph,
                           EphemerisCache &cache, EphemerisFailure *failure);
Result<RiseSet> row_riseset(const Place &start, const CliRun &run, const Body &body,
                            const Ephemeris &eph, EphemerisCache &cache,
                            EphemerisFailure *failure);
const char *riseset_note(const RiseSet &e);   // the events field: "circumpolar" ...
std::string row_constellation(const Place &place, const Instant &instant);   // "Vir"; "" none
double ra_hours(double ra);                   // radians to hours, 0 ... 24
double row_event_jd(double ut, const CliRun &run);   // an event's Julian day of the run's scale
EventSpan event_days(double day0, std::int32_t ndays, const CliRun &run);
Result<long> run_events(const Ephemeris &eph, EphemerisCache &cache, const Body &body,
                        const EventSpan &span, int kinds, const EventSink &emit,
                        const CliRun &run, EphemerisFailure *failure);
std::span<const CliField> row_fields(bool modern);   // the CSV's fields of a row of places
std::span<const CliField> event_fields();            // and of a row of events
int finish_output(std::FILE *plot, const char *name, const char *title, const char *axis,
                  const CliRun &run);

}  // namespace orvik

#endif
