// The dialogue: its state (the current instant and object, the site, the
// open ephemeris file and eph.ans), its console input and the printing of
// what the library computes; the front ends' ephemeris file and its
// messages.
#ifndef ORVIK_DIALOGUE_DIALOGUE_H
#define ORVIK_DIALOGUE_DIALOGUE_H

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include "orvik/body.h"
#include "orvik/ephemeris.h"
#include "orvik/errors.h"
#include "orvik/events.h"
#include "orvik/librations.h"
#include "orvik/models.h"
#include "orvik/place.h"
#include "orvik/riseset.h"
#include "orvik/site.h"
#include "orvik/time.h"

namespace orvik {

// The file in use: DE200's layout and constants until a file is opened.
extern delayout deinfo;
extern double Clight;      // speed of light, km/s
extern double Clightaud;   // speed of light, au per day
extern double Rearthau;    // Earth's equatorial radius, au
extern std::int16_t objnum;     // menu code of the current object
extern std::int16_t jdflag;     // 0 TDT = UT, 1 entries are TDT, 2 entries are UT
extern double JD;               // current instant in the scale named by jdflag
extern double TDT;              // current instant, Terrestrial Dynamical Time
extern double UT;               // current instant, Universal Time
extern double DeltaT;           // Delta T = TDT - UT of the current instant, seconds
extern double dtgiven;          // fixed Delta T, seconds; 0 selects the table
extern std::int32_t cyear;      // year of the last date converted
extern void *elobject;          // current object's record: an orbit, or fstar for code 88

// The conversions in which getnum shows the default of each kind of variable.
extern const char *const intfmt;   // "%d"  16-bit int
extern const char *const lngfmt;   // "%ld" 32-bit long
extern const char *const dblfmt;   // "%lf" double
extern const char *const strfmt;   // "%s"  character array
extern double tlong;      // east longitude, degrees
extern double glat;       // geodetic latitude, degrees
extern double tlat;       // geocentric latitude, degrees
extern double trho;       // distance from the Earth's centre, equatorial radii
extern double attemp;     // air temperature, degrees Celsius
extern double atpress;    // air pressure, millibars

// How the horizon altitude is refracted and the thresholds of rising and
// setting allow for it: the dialogue's refraction, cut off below -2 degrees
// of true altitude; the command line's, tapered to 0 from -2 to -3
// degrees; or none (airless altitudes, thresholds without refraction).
enum { REFRACTION_CUT, REFRACTION_TAPERED, REFRACTION_NONE };
extern int refraction_model;   // the front end's choice (src/dialogue/bodies.cpp)
extern std::FILE *ephfile;  // the tabulation file eph.ans; null when absent
extern std::int16_t defd;   // 0 not opened, negative failed, positive open
constexpr int DEFILE_SIZE = PATH_MAX;   // a file name the system takes, terminator included
constexpr int DEREPLY = 80;            // the console reply naming it, terminator included
extern char defile[DEFILE_SIZE];       // ephemeris file name
extern bool stdout_rows;    // standard output carries the command line's rows only: the
                            // reductions print nothing there, the reader reports on stderr
extern double JDb;          // first Julian date of the file
extern double JDe;          // last Julian date of the file, itself inside

// The dialogue's bodies (src/dialogue/bodies.cpp): its orbit records and
// the vectors kepler leaves (J2000 equator; au, au/day).
extern orbit mercury, venus, earth, mars, jupiter, saturn, uranus, neptune, pluto, test;
extern double eapolar[3];   // Earth, heliocentric polar: radians, radians, au
extern double rearth[3];    // Earth, heliocentric rectangular, au
extern double pobjh[3], vobjh[3];   // object relative to the Sun (the Moon: the Earth)
extern star fstar;             // star last read from the star catalogue
extern orbit forbit;           // orbit last read from the orbit catalogue

// A reduction routine: the place of the current object at TDT and UT.
using Reduction = int (*)(Place *place);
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
double zgetdate();
double gethms();
int jtocal(double J);
DeltaTSource set_time();                           // TDT, UT, DeltaT and cyear of JD by jdflag
int update();                                      // set_time, then the date lines
double deltat(double Y);                           // Delta T of dtgiven or the table, seconds
DeltaTPolicy deltat_policy();                      // the policy of jdflag and dtgiven
int deopen(const char *name, char *why, int size); // opens and checks a named file; never asks
void deannounce();                                 // prints the opening lines of the file
void deprompt();                                   // opens defile, asking for names until one opens
int detitle(char *buf, int size);                  // "JPL DE405, <first> to <last>" of a headed file
[[noreturn]] void dedamaged();                     // reports the damaged record, ends with status 1
[[noreturn]] void deoutside(double jd);            // reports a date outside the file, status 1
void deforget();                                   // forgets the records kept from the file before

// jpl: item iobj of the file at the Julian date jd (the file's dynamical
// time). Items 1-11 (bodies): p position, au, v velocity, au/day, J2000
// equator, barycentric (10, the Moon: geocentric). Item 12: p[0], p[1]
// nutation in longitude and obliquity, radians, v[0], v[1] their rates,
// radians/day. Item 13: p the Moon's libration angles phi, theta, psi,
// radians, v their rates, radians/day. 0; -1 outside the file; -2 damaged.
int jpl(double jd, int iobj, double *p, double *v);
const Ephemeris &front_ephemeris(EphemerisCache **cache);   // the front ends' file, opened
[[noreturn]] void defailed(const Error &error, const EphemerisFailure &where);
int librations();                                  // the dialogue's libration printout (code 11)
void libprint(const Librations &lib);              // its lines
void prtmat(const double M[9]);
void prtvec(const double v[3]);
int kepler(double J, orbit *e, double rect[3], double polar[3]);   // the dialogue's bodies
int fincat(const char *name, int n, char *str1, char *str2);
int getstar(star *el);
int getorbit(orbit *el);
void catalogue_defaults(const char *star_file, const char *orbit_file);   // the prompts' first names
int doplanet(Place *place);
int ecliptic_place(Place *place);                  // the ecliptic place a reduction starts from
int dosun(Place *place);
int domoon(Place *place);
int dostar(Place *place);
Refraction refraction_in_force();                  // the front end's refraction_model

// The dialogue's searches: those of orvik/riseset.h over a menu reduction
// at the program's current time, whose JD, TDT and UT are given back as
// they were found; a failed reduction has ended the run.
RiseSet search_riseset(Reduction body, const Place &start, const Threshold &threshold,
                       double tolerance);
RiseSet search_riseset_day(Reduction body, double day, const Threshold &threshold,
                           double tolerance);
int hms(double x);
int dms(double x);
void print_radec(const char *msg, double ra, double dec);
void print_correction(const char *strng, const Correction &c);
int showcname(const char *in);                    // prints star_heading's line

}  // namespace orvik

#endif
