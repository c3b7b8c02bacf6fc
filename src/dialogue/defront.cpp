// The front ends' ephemeris file: the one handle and record cache that the
// dialogue, the command line and the tools read through, with the opening,
// prompting, announcing and the reports of a failed evaluation that
// belong to them, not to the reader.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>
#include "constants.h"
#include "ephem/de200cd.h"
#include "time/timescales.h"
#include "dialogue/dialogue.h"
#include "cli/cli.h"
#include "orvik/errors.h"
#include "orvik/events.h"
#include "orvik/librations.h"
#include "orvik/place.h"
#include "orvik/ephemeris.h"

namespace orvik {

bool stdout_rows = false;
std::int16_t defd = 0;
char defile[DEFILE_SIZE] = "";
double JDb = 2305424.5;
double JDe = 2305424.5;

constexpr bool host_big = __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__;

delayout deinfo = {
    0, !host_big, 2305424.5, 2305424.5, JDi, 0, recsiz / 8, rec0,
    {{3, 12, 4}, {147, 12, 1}, {183, 15, 2}, {273, 10, 1}, {303, 9, 1}, {330, 8, 1},
     {354, 8, 1}, {378, 6, 1}, {396, 6, 1}, {414, 12, 8}, {702, 15, 1}, {747, 10, 4}},
    au, emrat, clight, false, {0.0}};

constexpr int WHYSIZE = 100;   // a title line

static std::optional<Ephemeris> opened;   // the file in use, none before the first opening
static EphemerisCache cache;              // its records last read
static std::string failure;               // the report of the last failed evaluation

// deopen: opens the named file as the ephemeris file, without asking
// anything and without printing (open_ephemeris); a list of files
// separated by ';' (SPK kernels and a lunar PCK) is opened together as
// one. Returns 0 when the file
// opens and is usable: it then replaces any open before (the records kept
// are forgotten), and defd, JDb, JDe, deinfo and the derived constants
// Clight, Clightaud and Rearthau are those of the file. Returns -1 when it
// cannot be opened as a regular file, -2 when it is not a usable ephemeris
// file; why (size bytes) then says why and nothing is changed.
int deopen(const char *name, char *why, int size)
{
    EphemerisRefusal refusal = EphemerisRefusal::cannot_open;
    std::vector<std::string> paths;
    for (const char *p = name;;) {
        const char *semi = std::strchr(p, ';');
        paths.emplace_back(p, semi ? static_cast<std::size_t>(semi - p) : std::strlen(p));
        if (semi == nullptr)
            break;
        p = semi + 1;
    }
    Result<Ephemeris> eph = open_ephemeris(paths, &refusal);
    if (!eph.has_value()) {
        std::snprintf(why, static_cast<std::size_t>(size), "%s", eph.error().message.c_str());
        return refusal == EphemerisRefusal::cannot_open ? -1 : -2;
    }
    opened = std::move(eph.value());
    deforget();
    defd = 1;
    deinfo = opened->layout();
    JDb = deinfo.start;
    JDe = deinfo.end;
    Clight = deinfo.clight;
    Clightaud = Clight * SECDAY / deinfo.au;
    Rearthau = radearth / deinfo.au;
    return 0;
}

// deforget: forgets the records kept from the file read before.
void deforget()
{
    cache.clear();
}

// Writes "<year> <month> <day>" of the Julian day J into buf (size bytes),
// B.C. years as the date lines show them.
static void datetext(double J, char *buf, std::size_t size)
{
    std::int64_t year;
    int month, weekday;
    double day;
    jtodate(J, &year, &month, &day, &weekday);
    if (year < 0)
        std::snprintf(buf, size, "%ld B.C. %s %d", static_cast<long>(-year), months[month - 1],
                      static_cast<int>(day));
    else
        std::snprintf(buf, size, "%ld %s %d", static_cast<long>(year), months[month - 1],
                      static_cast<int>(day));
}

// detitle: writes into buf (size bytes) the line naming the open file's
// ephemeris and span, "JPL DE405, 1959 December 10 to 2060 January 30";
// for kernels "JPL DE440 SPK, ...", or the first kernel's file name where
// they name no DE. Returns 1 when written; 0 when the file has no JPL
// header (buf empty).
int detitle(char *buf, int size)
{
    buf[0] = '\0';
    const bool kernels = opened && opened->kernels();
    if (deinfo.denum == 0 && !kernels)
        return 0;
    char first[40], last[40];
    datetext(deinfo.start, first, sizeof first);
    datetext(deinfo.end, last, sizeof last);
    if (kernels) {
        const std::string &path = opened->path();
        const std::string file = path.substr(0, path.find(';'));
        const std::string base = file.substr(file.find_last_of('/') + 1);
        if (deinfo.denum != 0)
            std::snprintf(buf, static_cast<std::size_t>(size), "JPL DE%ld SPK, %s to %s",
                          static_cast<long>(deinfo.denum), first, last);
        else
            std::snprintf(buf, static_cast<std::size_t>(size), "%s, %s to %s", base.c_str(),
                          first, last);
        return 1;
    }
    std::snprintf(buf, static_cast<std::size_t>(size), "JPL DE%ld, %s to %s",
                  static_cast<long>(deinfo.denum), first, last);
    return 1;
}

// deannounce: prints the opening lines of the ephemeris file just opened
// (named by defile): its name, its first date and, for a file with a JPL
// header other than DE200's, the line naming its ephemeris and span.
void deannounce()
{
    std::printf("Opened %s\n", defile);
    std::printf("First date in file = %.8E\n", JDb);
    char title[WHYSIZE];
    const bool kernels = opened && opened->kernels();
    if ((deinfo.denum != 200 || kernels) && detitle(title, sizeof title))
        std::printf("%s\n", title);
    if (kernels && opened->constants_assumed())
        std::printf("The kernels state no constants: DE405's taken\n");
}

// deprompt: opens the ephemeris file named by defile when none is open yet:
// a name that cannot be opened gets "Can't find DE file", one that opens
// but is not a usable ephemeris file gets "Not a usable JPL ephemeris file"
// with the reason, and the operator is asked for another name until a file
// opens (the first attempt, defd 0, asks nothing). Prints the opening lines
// (deannounce). End of input at the prompt ends the program.
void deprompt()
{
    while (defd <= 0) {
        if (defd < 0) {
            std::printf("Enter DE file name ? ");
            if (getline_console(defile, DEREPLY) < 0)
                finish();
        }
        char why[WHYSIZE];
        int r = deopen(defile, why, sizeof why);
        if (r == 0) {
            deannounce();
            return;
        }
        if (r == -1)
            std::printf("Can't find DE file <%s>\n", defile);
        else
            std::printf("Not a usable JPL ephemeris file: %s (%s)\n", defile, why);
        defd = -1;
    }
}

// dedamaged: reports the data record that failed the checks of the last
// evaluation ("DE file NAME is damaged at data record N", counted from 0)
// and ends the program with status 1; the step under way writes no eph.ans
// record. On the console, or on standard error as an "orvik: " line when
// stdout_rows is set (the command line, whose standard output carries its
// data).
void dedamaged()
{
    if (stdout_rows)
        std::fprintf(stderr, "orvik: %s\n", failure.c_str());
    else
        std::printf("%s\n", failure.c_str());
    finish_failed();
}

// jpl: evaluates item iobj of the ephemeris file's directory (1 Mercury ...
// 9 Pluto, 3 the Earth-Moon barycentre, 10 the geocentric Moon, 11 the Sun,
// 12 the nutations, 13 the lunar librations) at the Julian date jd (the
// file's dynamical time), through the front ends' handle and cache
// (Ephemeris::evaluate gives the units and frames). The file, named by
// defile, is opened on the first call (deprompt).
// Returns 0; -1 for a date outside the span of the file (its last instant
// is inside) or an item the file does not carry, p and v unchanged; -2 for
// a record that fails the checks (dedamaged reports it), p and v unchanged.
// For the nutations only p[0], p[1], v[0] and v[1] are written.
int jpl(double jd, int iobj, double *p, double *v)
{
    if (defd <= 0)
        deprompt();
    if (!opened || !opened->covers(jd))
        return -1;
    if (iobj < 1 || iobj > served_items || !opened->carries(static_cast<EphemerisItem>(iobj)))
        return -1;
    Result<ItemState> s = opened->evaluate(cache, jd, static_cast<EphemerisItem>(iobj));
    if (!s.has_value()) {
        failure = s.error().message;
        return -2;
    }
    const int ndim = iobj == 12 ? 2 : 3;
    for (int k = 0; k < ndim; k++) {
        p[k] = s.value().position[k];
        v[k] = s.value().velocity[k];
    }
    return 0;
}

// front_ephemeris: the front ends' handle, the file named by defile opened
// first when none is (deprompt), with its record cache in *cache.
const Ephemeris &front_ephemeris(EphemerisCache **cache_out)
{
    if (defd <= 0)
        deprompt();
    *cache_out = &cache;
    return *opened;
}

// defailed: reports the evaluation that stopped a reduction and ends the
// program with status 1: a damaged record with the reader's message
// (dedamaged), a date outside the file at jd (deoutside).
void defailed(const Error &error, const EphemerisFailure &where)
{
    if (where.damaged) {
        failure = error.message;
        dedamaged();
    }
    deoutside(where.jd);
}

// deoutside: reports the date jd (the file's dynamical time), outside the
// open ephemeris file, and ends the program with status 1: on the console
// with the dialogue's boundary line, or, when stdout_rows is set (the
// command line), on standard error as an "orvik: " line naming the date,
// the file and its span, ISO 8601 dates in TT.
void deoutside(double jd)
{
    if (!stdout_rows) {
        std::printf("Error, DE file boundary violation\n");
        finish_failed();
    }
    std::fprintf(stderr, "orvik: %s\n", outside_ephemeris(jd, defile, JDb, JDe).c_str());
    finish_failed();
}

}  // namespace orvik
