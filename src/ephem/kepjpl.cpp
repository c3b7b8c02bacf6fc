// The JPL ephemeris file: Chebyshev evaluation of one item at a date, and
// the heliocentric and barycentric body vectors built from it.
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include "de200cd.h"
#include "protos.h"

namespace orvik {

std::int16_t defd = 0;
char defile[DEFILE_SIZE] = "";
bool stdout_rows = false;
double JDb = 2305424.5;
double JDe = 2305424.5;
double pobjb[3], vobjb[3], pobjh[3], vobjh[3], psunb[3], vsunb[3], pearthb[3], vearth[3];
double jvearth = -1.0;

constexpr int libitem = 13;           // the last item served: the lunar librations
constexpr double DATE_TOL = 1.0e-6;   // days: a record's date words against its place
constexpr int WHYSIZE = 100;          // a refusal's reason

// The sizes no value of an item can exceed. A Chebyshev polynomial lies
// within -1 ... 1 over its interval, so the sum of the absolute values of a
// component's coefficients bounds the component over its sub-interval:
// a record whose sums exceed these holds no ephemeris.
constexpr double BODY_REACH = 1.0e11;   // km: Pluto's aphelion is 7.4e9 km from the Sun, and
                                        // no body of a DE file goes 670 au from the barycentre
constexpr double MOON_REACH = 1.0e6;    // km: the Moon keeps within 407000 km of the Earth
constexpr double NUTATION_REACH = 1.0;  // radians: the nutations stay below 1e-4 rad
constexpr double MANTLE_REACH = 1.0;    // radians/day: the lunar mantle's angular velocity
                                        // (item 14) is the Moon's turn, 0.23 rad/day
constexpr double TDB_REACH = 1.0;       // seconds: TT - TDB (item 15) stays within 2 ms
// The librations' psi counts the Moon's turns (0.23 rad a day) since the
// epoch of its angles, a size set by the file, not by the Moon: it is
// bounded by what the file's first and last records hold (the turning goes
// one way, so the angle is largest at an end of the file), doubled, and a
// turn more for the two angles that only swing. Those end records
// themselves are held to LIBRATION_REACH.
constexpr double LIBRATION_MARGIN = 2.0;
constexpr double LIBRATION_REACH = 1.0e8;   // radians: a million years of the Moon's turning

static std::int32_t damaged = -1;     // the data record that last failed its checks

// The data record last read and found sound, kept for the requests that
// follow: the items of one date share a record, and steps of hours or days
// come back to it.
static double record[maxwords];
static std::int32_t recorded = -1;    // its number, -1 when none is kept
static bool libbounded = false;       // libbound holds the open file's libration bounds
static double libbound[3];            // radians: bound of each libration angle's sum

// deannounce: prints the opening lines of the ephemeris file just opened
// (named by defile): its name, its first date and, for a file with a JPL
// header other than DE200's, the line naming its ephemeris and span.
void deannounce()
{
    std::printf("Opened %s\n", defile);
    std::printf("First date in file = %.8E\n", JDb);
    char title[WHYSIZE];
    if (deinfo.denum != 200 && detitle(title, sizeof title))
        std::printf("%s\n", title);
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

// dedamaged: reports the data record (counted from 0) that failed the
// checks of the last evaluation and ends the program with status 1; the
// step under way writes no eph.ans record. On the console, or on standard
// error as an "orvik: " line when stdout_rows is set (the command line,
// whose standard output carries its data).
void dedamaged()
{
    if (stdout_rows)
        std::fprintf(stderr, "orvik: DE file %s is damaged at data record %ld\n", defile,
                     static_cast<long>(damaged));
    else
        std::printf("DE file %s is damaged at data record %ld\n", defile,
                    static_cast<long>(damaged));
    finish_failed();
}

// swapend: reverses the eight bytes of the double at x in place (one byte
// order to the other). Every word read from a file of the other byte order
// passes through here, so the 64-bit image is reversed at once (one
// byte-swap instruction) rather than byte by byte.
void swapend(double *x)
{
    static_assert(sizeof(double) == sizeof(std::uint64_t), "a double is eight bytes");
    std::uint64_t b;
    std::memcpy(&b, x, sizeof b);
    b = __builtin_bswap64(b);
    std::memcpy(x, &b, sizeof b);
}

// Where the coefficients of an item for one date lie in the file.
struct cheblock {
    std::int32_t recno;   // data record, from 0
    double start;         // first Julian date of the sub-interval
    double length;        // days of the sub-interval
    int block;            // words of the record before the item's block
};

// The record and sub-interval of the Julian date jd (inside the file's
// span) for an item whose coefficients start at word first of a record,
// nc per component, ndim components, subis sub-intervals. The last
// instant of the file belongs to the last record.
static void locate(double jd, int first, int nc, int subis, int ndim, cheblock *b)
{
    const double span = deinfo.span;
    double x = (jd - JDb) / span;
    std::int32_t recno = static_cast<std::int32_t>(x);
    if (recno >= deinfo.nrec)
        recno = deinfo.nrec - 1;
    double JD0 = recno * span + JDb;
    b->recno = recno;

    double JDs = span / subis;
    int j = 0;
    if (subis > 1) {
        j = static_cast<int>((jd - JD0) / JDs);
        if (j > subis - 1)
            j = subis - 1;
        JD0 = j * JDs + JD0;
    }
    b->start = JD0;
    b->length = JDs;
    b->block = first - 1 + j * ndim * nc;
}

// deforget: forgets the record kept from the file open before and its
// libration bounds; deopen calls it when it opens another file.
void deforget()
{
    recorded = -1;
    libbounded = false;
}

// Reads data record recno whole into rec, in one positioned read, in the
// host's byte order. Returns false when the read falls short or the
// record's date words are not the dates of its place.
static bool read_record(std::int32_t recno, double rec[maxwords])
{
    const std::size_t bytes = static_cast<std::size_t>(deinfo.recwords) * sizeof rec[0];
    const off_t at = static_cast<off_t>(deinfo.data0) +
                     static_cast<off_t>(recno) * deinfo.recwords * static_cast<off_t>(8);
    ssize_t got;
    do
        got = ::pread(dedescriptor(), rec, bytes, at);
    while (got < 0 && errno == EINTR);
    if (got != static_cast<ssize_t>(bytes))
        return false;
    if (deinfo.swap)
        for (int i = 0; i < deinfo.recwords; i++)
            swapend(&rec[i]);
    const double recstart = recno * deinfo.span + JDb;
    return std::fabs(rec[0] - recstart) <= DATE_TOL &&
           std::fabs(rec[1] - (recstart + deinfo.span)) <= DATE_TOL;
}

// The largest sum of absolute coefficients over the sub-intervals of
// component k of directory item i (from 0) in rec; NaN when a coefficient
// is not finite.
static double item_sum(const double rec[maxwords], int i, int k)
{
    const int first = deinfo.item[i][0], nc = deinfo.item[i][1], subis = deinfo.item[i][2];
    const int ndim = deitem_components(i);
    double largest = 0.0;
    for (int j = 0; j < subis; j++) {
        const double *c = rec + first - 1 + (j * ndim + k) * nc;
        double sum = 0.0;
        for (int n = 0; n < nc; n++)
            sum += std::fabs(c[n]);
        if (!std::isfinite(sum))
            return NAN;
        largest = sum > largest ? sum : largest;
    }
    return largest;
}

// The bounds of the libration angles of the open file into libbound, from
// its first and last data records (those that read soundly); LIBRATION_REACH
// when neither does or the file has no librations.
static void bound_librations()
{
    const int lib = libitem - 1;
    for (double &b : libbound)
        b = LIBRATION_REACH;
    libbounded = true;
    if (deinfo.item[lib][1] == 0)
        return;
    double largest[3] = {-1.0, -1.0, -1.0};
    double rec[maxwords];
    for (std::int32_t recno : {0, deinfo.nrec - 1}) {
        if (!read_record(recno, rec))
            continue;
        for (int k = 0; k < 3; k++) {
            double sum = item_sum(rec, lib, k);
            if (sum <= LIBRATION_REACH && sum > largest[k])
                largest[k] = sum;
        }
    }
    for (int k = 0; k < 3; k++)
        if (largest[k] >= 0.0)
            libbound[k] = std::fmin(LIBRATION_MARGIN * largest[k] + 2.0 * PI, LIBRATION_REACH);
}

// The bound of the sums of component k of directory item i (from 0).
static double item_reach(int i, int k)
{
    switch (i) {
    case 9: return MOON_REACH;
    case 11: return NUTATION_REACH;
    case 12: return libbound[k];
    case 13: return MANTLE_REACH;
    case 14: return TDB_REACH;
    default: return BODY_REACH;
    }
}

// True when every coefficient of every item of rec is finite and every
// component lies within its item's reach.
static bool record_sound(const double rec[maxwords])
{
    for (int i = 0; i < deitems; i++) {
        if (deinfo.item[i][1] == 0)
            continue;
        for (int k = 0; k < deitem_components(i); k++)
            if (!(item_sum(rec, i, k) <= item_reach(i, k)))
                return false;
    }
    return true;
}

// The data record recno, read and checked on its first request and kept.
// Records the record number for dedamaged. Returns the record, or null when
// the read falls short, its date words are not the dates of its place, or
// a coefficient is not finite or lies beyond its item's reach.
static const double *data_record(std::int32_t recno)
{
    if (recno == recorded)
        return record;
    if (!libbounded)
        bound_librations();
    damaged = recno;
    recorded = -1;
    if (!read_record(recno, record) || !record_sound(record))
        return nullptr;
    recorded = recno;
    return record;
}

// The Chebyshev series of ndim components of nc coefficients each (cofs,
// component after component) at the normalised time t (-1 ... 1 over a
// sub-interval of length days): p the values, v their rates per day, both
// divided by scale (the au in km for positions; 1 for the nutations and
// librations, radians). The sums are extended precision.
static void chebyshev(const double *cofs, int nc, int ndim, double t, double length,
                      double scale, double *p, double *v)
{
    long double pcofs[maxcof], vcofs[maxcof];
    long double u = 2.0L * t;
    pcofs[0] = 1.0L;
    pcofs[1] = t;
    vcofs[0] = 0.0L;
    vcofs[1] = 1.0L;
    for (int i = 2; i < nc; i++) {
        pcofs[i] = u * pcofs[i - 1] - pcofs[i - 2];
        vcofs[i] = 2.0L * pcofs[i - 1] + u * vcofs[i - 1] - vcofs[i - 2];
    }

    const long double h = 0.5L * length;   // days per unit of normalised time
    for (int k = 0; k < ndim; k++) {
        const double *c = cofs + k * nc;
        long double ps = 0.0L, vs = 0.0L;
        for (int i = nc - 1; i >= 0; i--) {
            ps += pcofs[i] * c[i];
            vs += vcofs[i] * c[i];
        }
        p[k] = static_cast<double>(ps / scale);
        v[k] = static_cast<double>(vs / (h * scale));
    }
}

// jpl: evaluates item iobj of the ephemeris file's directory (1 Mercury ...
// 9 Pluto, 3 the Earth-Moon barycentre, 10 the geocentric Moon, 11 the Sun,
// 12 the nutations, 13 the lunar librations) at the Julian date jd (the
// file's dynamical time). Bodies 1-11: p receives the position (au of the
// file) and v the velocity (au/day), J2000 equator, relative to the
// solar-system barycentre (the Moon: to the Earth's centre). Item 12: p[0],
// p[1] receive the nutation in longitude and in obliquity (radians) and
// v[0], v[1] their rates (radians/day). Item 13: p receives the libration
// angles phi, theta, psi (radians), v their rates (radians/day). The file,
// named by defile, is opened on the first call (deprompt). A data record
// is read whole on its first request and kept for the requests that follow
// (data_record); it is used only when its date words are the dates of its
// place and every item's coefficients are finite and within the item's
// physical size.
// Returns 0; -1 for a date outside the span of the file (its last instant
// is inside) or an item the file does not carry, p and v unchanged; -2 for
// a record that fails the checks (dedamaged reports it), p and v unchanged.
// Reads defd, JDb, JDe and deinfo.
int jpl(double jd, int iobj, double *p, double *v)
{
    if (defd <= 0)
        deprompt();
    if (!(jd >= JDb && jd <= JDe))
        return -1;
    if (iobj < 1 || iobj > libitem)
        return -1;
    const std::int32_t *row = deinfo.item[iobj - 1];
    const int first = row[0], nc = row[1], subis = row[2];
    if (nc == 0)
        return -1;
    const int ndim = iobj == 12 ? 2 : 3;
    cheblock b;
    locate(jd, first, nc, subis, ndim, &b);
    const double *rec = data_record(b.recno);
    if (rec == nullptr)
        return -2;
    double t = (jd - b.start) / b.length;
    t = 2.0 * t - 1.0;
    chebyshev(rec + b.block, nc, ndim, t, b.length, iobj >= 12 ? 1.0 : deinfo.au, p, v);
    return 0;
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
    CliZone ut;
    ut.kind = ZONE_UT;
    ut.offset = 0;
    ut.name[0] = '\0';
    char date[CLITIME], first[CLITIME], last[CLITIME];
    cli_format_time(jd, ut, true, false, date, sizeof date);
    cli_format_time(JDb, ut, true, false, first, sizeof first);
    cli_format_time(JDe, ut, true, false, last, sizeof last);
    std::fprintf(stderr, "orvik: %s is outside the ephemeris file %s (%s to %s)\n", date, defile,
                 first, last);
    finish_failed();
}

// Evaluates body iobj at J into p and v; a failure ends the program: a
// date outside the ephemeris file with its report (deoutside), a damaged
// record with its report (dedamaged).
static void jplorend(double J, int iobj, double *p, double *v)
{
    int r = jpl(J, iobj, p, v);
    if (r == -2)
        dedamaged();
    if (r != 0)
        deoutside(J);
}

// kepjpl: the position of a body from the ephemeris file at the Julian date
// J (dynamical time). With e the Earth's record: the Earth; otherwise, by
// objnum, the geocentric Moon (3) or a major planet (1, 2, 4 to 9); any other
// code gives the Sun itself. rect receives the position relative to the Sun
// (the Moon: to the Earth's centre), J2000 equator, au; polar its longitude
// (0 to 2 pi) and latitude (radians) on the J2000 ecliptic and its length
// (au). Also sets psunb, vsunb, pobjb, vobjb, pobjh, vobjh, and for the
// Earth pearthb, vearth and jvearth. A date outside the file ends the
// program. Returns 0.
int kepjpl(double J, const orbit *e, double rect[3], double polar[3])
{
    jplorend(J, 11, psunb, vsunb);

    if (e == &earth) {
        double pm[3], vm[3];
        jplorend(J, 10, pm, vm);
        jplorend(J, 3, pobjb, vobjb);
        double ratio = 1.0 / (deinfo.emrat + 1.0);
        for (int k = 0; k < 3; k++) {
            pobjh[k] = pobjb[k] - psunb[k];
            vobjh[k] = vobjb[k] - vsunb[k];
            pobjh[k] -= pm[k] * ratio;
            vobjh[k] -= vm[k] * ratio;
            pearthb[k] = pobjh[k] + psunb[k];
            vearth[k] = vobjh[k] + vsunb[k];
        }
        jvearth = J;
    } else if (objnum == 3) {
        double pm[3], vm[3];
        jplorend(J, 10, pm, vm);
        for (int k = 0; k < 3; k++) {
            pobjb[k] = pobjh[k] = pm[k];
            vobjb[k] = vobjh[k] = vm[k];
        }
    } else if (objnum >= 1 && objnum <= 9) {
        jplorend(J, objnum, pobjb, vobjb);
        for (int k = 0; k < 3; k++) {
            pobjh[k] = pobjb[k] - psunb[k];
            vobjh[k] = vobjb[k] - vsunb[k];
        }
    } else {
        for (int k = 0; k < 3; k++) {
            pobjb[k] = psunb[k];
            vobjb[k] = vsunb[k];
            pobjh[k] = vobjh[k] = 0.0;
        }
    }

    for (int k = 0; k < 3; k++)
        rect[k] = pobjh[k];

    epsiln(J2000);
    double x = pobjh[0], y = pobjh[1], z = pobjh[2];
    double r = std::sqrt(x * x + y * y + z * z);
    polar[2] = r;
    double yp = coseps * y + sineps * z;
    double zp = -sineps * y + coseps * z;
    polar[0] = zatan2(x, yp);
    double sinb = r != 0.0 ? zp / r : 0.0;
    polar[1] = std::asin(sinb > 1.0 ? 1.0 : (sinb < -1.0 ? -1.0 : sinb));
    return 0;
}

}  // namespace orvik
