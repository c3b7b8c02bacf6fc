// Every routine of orvik, grouped by subsystem.
#ifndef ORVIK_PROTOS_H
#define ORVIK_PROTOS_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>
#include "kep.h"
#include "orvik/events.h"
#include "orvik/librations.h"
#include "orvik/models.h"
#include "orvik/place.h"
#include "orvik/riseset.h"
#include "orvik/site.h"
#include "orvik/settings.h"
#include "orvik/time.h"

namespace orvik {

// An obliquity of the ecliptic, radians, with its cosine and sine.
struct Obliquity {
    double angle, cos, sin;
};
// A nutation in longitude and in obliquity, radians.
struct Nutation {
    double longitude, obliquity;
};

// A reduction routine: the place of the current object at TDT and UT.
using Reduction = int (*)(Place *place);

// Dialogue driver.
int dialogue();                                    // the dialogue cycles; never returns
Reduction select_object(int code);                 // reduction of a menu code; sets elobject
void tabulate(double jd, Reduction reduction);     // one tabulation step at the instant jd
void print_topocentric(const Topocentric &top);    // the dialogue's lines of the topocentric place
void print_ecliptic(const double ecliptic[3]);     // the ecliptic line that starts a place
void print_place(const Place &place);              // the dialogue's lines of a place
void print_riseset(const RiseSet &events);         // the dialogue's transit, rise and set lines
int moonphase(double x, double dist);              // the Moon's phase line
int kinit();                                       // start-up and orvik.ini
std::FILE *open_ini(const char *path);             // open an orvik.ini that is a regular file
int readini(std::FILE *f);                         // read orvik.ini: 0, or 1 when refused
Site current_site();                               // the site of tlong, glat, ... trho
void use_site(const Site &site);                   // tlong, glat, ... trho from site
struct IniRange {                                  // the values orvik.ini line `line` may hold
    int line;
    const char *quantity;                          // its name in the refusal message
    double low, high;                              // bounds, included
};
constexpr int NINIRANGES = 6;
extern const IniRange iniranges[NINIRANGES];
const IniRange *ini_range(int line);               // range of a line, or null
int range_message(const IniRange *r, double x, char *msg, std::size_t size,
                  const char *written = nullptr);  // 0 within
[[noreturn]] void finish();                        // close eph.ans and end with status 0
[[noreturn]] void finish_failed();                 // close eph.ans and end with status 1
void open_standard_descriptors();                  // descriptors 0, 1, 2 open before any file
bool console_written();                            // flush the console; false when it failed
void console_check();                              // end the run when the console failed
void output_check();                               // end the run at a failed write, saying why
void ephfield(const char *format, double x);       // add a field to the current eph.ans record
void ephend();                                     // end the current eph.ans record
// getnum: prompts with msg and the value as the default, reads one console line into it.
int getnum(const char *msg, std::int16_t *num);
int getnum(const char *msg, std::int32_t *num);
int getnum(const char *msg, double *num);
int getnum(const char *msg, char *text, std::size_t size);   // the first word, cut to size bytes
int getline_console(char *buf, int size);          // read one console line; -1 at end of input
bool scan_integer(const char *text, long *value, const char **end = nullptr);   // false: no number
bool scan_double(const char *text, double *value, const char **end = nullptr);  // overflow is infinite
double zgetdate();
double gethms();

// Calendar and time scales.
int jtodate(double J, std::int64_t *year, int *month, double *day, int *weekday);
int jtocal(double J);
double mod360(double x);
double modtp(double x);
DeltaTSource set_time();                           // TDT, UT, DeltaT and cyear of JD by jdflag
int update();                                      // set_time, then the date lines
double deltat(double Y);                           // Delta T of dtgiven or the table, seconds
DeltaTPolicy deltat_policy();                      // the policy of jdflag and dtgiven
double sidereal_time(double j, double east_long, const Nutation &nut,
                     const Obliquity &ob);         // local apparent sidereal time, s; pure

// Ephemeris file and body vectors.
struct delayout;
int dehead(const unsigned char *head, std::size_t n, std::int64_t filesize, delayout *lay,
           char *why, int size);                   // checks a file's start, reads its layout
int deopen(const char *name, char *why, int size); // opens and checks a named file; never asks
void deannounce();                                 // prints the opening lines of the file
void deprompt();                                   // opens defile, asking for names until one opens
int detitle(char *buf, int size);                  // "JPL DE405, <first> to <last>" of a headed file
[[noreturn]] void dedamaged();                     // reports the damaged record, ends with status 1
[[noreturn]] void deoutside(double jd);            // reports a date outside the file, status 1
void deforget();                                   // forgets the records kept from the file before
int deitem_components(int item);                   // components of directory item (from 0)
// jpl: item iobj of the file at the Julian date jd (the file's dynamical
// time). Items 1-11 (bodies): p position, au, v velocity, au/day, J2000
// equator, barycentric (10, the Moon: geocentric). Item 12: p[0], p[1]
// nutation in longitude and obliquity, radians, v[0], v[1] their rates,
// radians/day. Item 13: p the Moon's libration angles phi, theta, psi,
// radians, v their rates, radians/day. 0; -1 outside the file; -2 damaged.
int jpl(double jd, int iobj, double *p, double *v);
class Ephemeris;
class EphemerisCache;
const Ephemeris &front_ephemeris(EphemerisCache **cache);   // the front ends' file, opened
[[noreturn]] void defailed(const Error &error, const EphemerisFailure &where);
void swapend(double *x);
void earth_of_barycentre(const double pemb[3], const double vemb[3], const double pm[3],
                         const double vm[3], const double psun[3], const double vsun[3],
                         double mass_ratio, double ph[3], double vh[3], double pb[3],
                         double vb[3]);
double light_path(double E, const double pb[3], const double eb[3], const double q[3]);
int librations();                                  // the dialogue's libration printout (code 11)
void libprint(const Librations &lib);              // its lines

// Rotation matrices (row-major 3x3) and Euler angles (phi, theta, psi).
void EtoM(const double e[3], double M[9]);
void MtoE(const double M[9], double e[3]);
void midentity(double M[9]);
void mmpy3(const double A[9], const double B[9], double C[9]);
int mrotate(int from, int to, double M[9], double theta);   // -1: equal axes
void mrotx(double M[9], double theta);
void mroty(double M[9], double theta);
void mrotz(double M[9], double theta);
void rotx(double v[3], double theta);
void roty(double v[3], double theta);
void rotz(double v[3], double theta);
void mtransp(const double A[9], double B[9]);
double l1diff(const double A[9], const double B[9]);
void prtmat(const double M[9]);
void prtvec(const double v[3]);
void epmat(double jd, double P[9]);
double horner(const double *c, int n, double t);   // polynomial, highest power first

// Orbits and catalogues.
int kepler(double J, orbit *e, double rect[3], double polar[3]);   // the dialogue's bodies
void orbit_position(double J, const orbit &el, double rect[3], double polar[3]);   // pure
std::FILE *open_catalogue(const char *name);       // a catalogue that is a regular file, or null
int fincat(const char *name, int n, char *str1, char *str2);
constexpr int CAT_FORMAT = -1;                     // parse_star, parse_orbit: not in the format
constexpr int CAT_UNUSABLE = -2;                   // values no body or star can have
constexpr int CAT_END = -3;                        // catentry: the catalogue ends before it
constexpr int CATBUF = 128;                        // catalogue line buffer, line end and terminator included
constexpr int CATNAME = 32;                        // name field kept by catsearch, terminator included
struct CatMatch {
    long entry;                                    // entry number, from 1
    char name[CATNAME];                            // its name field
};
int catentry(std::FILE *f, int n, long entry, char *str1, char *str2);
int catsearch(std::FILE *f, int n, const char *key, CatMatch *matches, int maxmatches);
using CatVisit = bool (*)(long entry, const char *s1, const char *s2, void *ctx);
int catscan(std::FILE *f, int n, CatVisit visit, void *ctx);   // each entry in the format
int parse_star(const char *line, star *el);
int parse_orbit(const char *line1, const char *line2, orbit *el);
bool usable_star_fields(const double x[12]);
bool usable_orbit(const orbit *el);
int getstar(star *el);
int getorbit(orbit *el);
void catalogue_defaults(const char *star_file, const char *orbit_file);   // the prompts' first names
constexpr int OPARAMS_NO_MASS = -1;               // oparams: a body number outside 1 to 10
constexpr int OPARAMS_NOT_ELLIPTICAL = -2;        // oparams: the motion is not an ellipse
int oparams(const double re[3], const double rdote[3], double J, double JDE, int body,
            const delayout *file, orbit *orb);

// Apparent place reduction.
int doplanet(Place *place);
int ecliptic_place(Place *place);                  // the ecliptic place a reduction starts from
int dosun(Place *place);
int domoon(Place *place);
int dostar(Place *place);
void fk4_to_fk5(double p[3], double m[3], star *el);   // pure
void star_motion(const star &el, double q[3], double m[3]);
star fk5_star(const star &el);                     // a B1950 star carried to J2000
Obliquity mean_obliquity(double J);                // of the date J; pure
void precess_vector(double R[3], double J, int direction);   // pure
Nutation nutation_iau1980(double J);               // of the date J; pure
void nutate_vector(const Obliquity &ob, const Nutation &nut, double p[3],
                   Correction *change = nullptr);
struct Triangle {                                   // the Sun-Earth-object triangle (angles)
    double SE, SO, EO;                             // sides, au
    double pq, ep, qe;                             // cosines of its angles
};
Triangle triangle(const double p[3], const double q[3], const double e[3]);   // pure
void deflect(double p[3], const double q[3], const double e[3], const Triangle &t,
             double dp[3], Correction *change, double *elongation);   // pure
void aberrate(double p[3], const double vearth[3], double clight_aud,
              Correction *change);                 // pure
void ecliptic_of(const double pp[3], double J, bool ofdate, const Obliquity &ob,
                 double polar[3]);

// Topocentric place and visibility.
Topocentric topocentric_place(const double pol[3], double J, const Site &site, Refraction model,
                              double au_km, const Nutation &nut, const Obliquity &ob);   // pure
int diurab(double last, double geocentric_latitude, double trho, double *ra, double *dec,
           double *dra, double *ddec);
int diurpx(double last, double geocentric_latitude, double trho, double au_km, double *ra,
           double *dec, double dist, double geocentric[3], double site[3]);
double refraction(double alt, Refraction model, double temperature, double pressure);
Refraction refraction_in_force();                  // the front end's refraction_model
// The dialogue's searches: those of orvik/riseset.h over a menu reduction
// at the program's current time, whose JD, TDT and UT are given back as
// they were found; a failed reduction has ended the run.
RiseSet search_riseset(Reduction body, const Place &start, const Threshold &threshold,
                       double tolerance);
RiseSet search_riseset_day(Reduction body, double day, const Threshold &threshold,
                           double tolerance);

// Display.
void split_hms(double x, std::int16_t *h, std::int16_t *m, std::int32_t *ms);   // as hms shows
void split_dms(double x, bool *negative, std::int16_t *d, std::int16_t *m, double *s);   // as dms shows
int hms(double x);
int dms(double x);
void hmstext(double x, char *buf, int size);         // hms's figures without padding
void dmstext(double x, char *buf, int size);         // dms's figures without padding
void radec(const double p[3], double pol[3]);          // R.A., Dec. and length of a vector
void print_radec(const char *msg, double ra, double dec);
Correction correction(const double p[3], const double dv[3]);   // change from p to p + dv
void print_correction(const char *strng, const Correction &c);
int deltap(const double p0[3], const double p1[3], double *dr, double *dd);
double zatan2(double x, double y);
const char *whatconstel(const double pp[3], double epoch);
constexpr int STARHEADING = 80;                   // a star's heading, terminator included
void star_heading(const char *in, char *buf, std::size_t size);   // alpOri: " alpha Orionis "
int showcname(const char *in);                    // prints star_heading's line

// Command-line mode.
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
bool datadir(char *buf, int size);                 // the installed data directory
bool cli_findini(char *buf, int size);             // the orvik.ini the command line uses
bool readable_file(const char *path);              // a regular file that opens for reading
void directory_of(const char *path, char *dir, int size);   // "." when it has none
std::string relative_to(const char *dir, const char *name); // name unless absolute
std::string default_catalogue(const char *inipath, const char *name);
std::string installed_ephemeris();                 // the installed DE file, or empty
bool bare_ephemeris(const char *name, const char *inipath, std::string *path,
                    std::string *where);           // "de405": its NAME.bin, or empty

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

// Command-line mode: what its option, settings, listing and run files share.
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
    std::int16_t code;          // the dialogue's menu code, which tells bodies apart
    Body body;                  // a B1950 star already carried to FK5 at J2000
    char name[64];              // for headings
    char spelt[CLITEXT];        // as --body spells it: the body field
    char shown[CLITEXT];        // the table's name: Sun, Moon, Jupiter, Sirius
    long entry;                 // catalogue entry (codes 88 and 99), from 1; else 0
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
int parse_options(int argc, char **argv, CliOptions *o);   // -1: go on, else the exit status
int parse_values(const CliOptions &o, int *format, double *step, int *kinds, long long *count);
int option_number(const char *text, double *x);    // 0; -1 no number; EXIT_USAGE not decimal
extern const IniRange cli_height_range;            // heights of a site on the Earth, metres
int parse_site(const char *text, double site[3]);
int parse_deltat(const char *text, double *delta_t);
int parse_weather(const char *text, int line, double *value);
int end_date(const char *text, const CliRun &run, double *last);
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
int finish_output(std::FILE *plot, const char *name, const char *title, const char *axis,
                  const CliRun &run);

}  // namespace orvik

#endif
