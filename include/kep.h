// Shared state of orvik: the constants (constants.h), the orbit and star
// records, and every global through which the modules communicate. Each
// global is defined once, in the module that writes it.
#ifndef ORVIK_KEP_H
#define ORVIK_KEP_H

#include <climits>
#include <cstdint>
#include <cstdio>
#include "constants.h"
#include "orvik/body.h"

namespace orvik {

// Derived constants, set at start-up.
extern double Clight;      // speed of light, km/s
extern double Clightaud;   // speed of light, au per day
extern double Rearthau;    // Earth's equatorial radius, au

// Dialogue and time.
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
extern const char *const months[12];
extern const char *const days[7];
// The Delta T table: one entry per year from DT_FIRST_YEAR, DT_ENTRIES in all.
constexpr int DT_FIRST_YEAR = 1620;            // year of dt[0]
constexpr int DT_ENTRIES = 403;                // entries, 1620 to 2022
extern const std::int16_t dt[DT_ENTRIES];      // Delta T at the start of DT_FIRST_YEAR + i, 0.01 s

// Site (start-up).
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

// Ephemeris file.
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

extern const std::int16_t nt[945];          // IAU 1980 nutation series, 105 rows of 9

// Reduction.
extern star fstar;             // star last read from the star catalogue
extern orbit forbit;           // orbit last read from the orbit catalogue
extern const double masses[9]; // GM of bodies 1 to 9, au^3/day^2

// Constellations.
extern const char *const constel[89];
extern const char *const greek[24];
extern const std::int32_t bndries[1428];

}  // namespace orvik

#endif
