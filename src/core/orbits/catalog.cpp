// The star and orbit catalogues: opening one, reading an entry (catentry),
// scanning and searching them (catscan, catsearch), and parsing an entry's
// lines into a star or orbit record (parse_star, parse_orbit).
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include "constants.h"
#include "orbits/orbits.h"
#include "orvik/body.h"

namespace orvik {

constexpr int CATLINE = 125;          // longest catalogue line, characters without its line end
constexpr long CATSKIP = 1L << 20;    // longest line passed over, characters (longer: not text)
constexpr int STARFIELDS = 13;        // fields of a star line
constexpr int ORBITFIELDS = 6;        // fields of each orbit line
constexpr int MAXFIELDS = 16;         // fields looked at on one line; later ones are ignored
constexpr std::size_t STARNAME = sizeof(star::obname) - 1;    // characters of a star name kept
constexpr std::size_t ORBITNAME = sizeof(orbit::obname) - 1;  // characters of an orbit name kept

// Bounds of a usable entry, far beyond any real body or star but short of
// the values at which the reductions overflow and every figure is lost.
constexpr double MAXDATE = 1.0e8;        // |Julian date| of an epoch or equinox, days
constexpr double MAXANGLE = 1.0e6;       // |angle| of an element, degrees
constexpr double MAXMOTION = 1.0e6;      // |daily motion|, degrees per day
constexpr double MINDIST = 1.0e-4;       // mean or perihelion distance, au
constexpr double MAXDIST = 1.0e6;        // mean or perihelion distance, au
constexpr double MAXECC = 100.0;         // eccentricity
constexpr double MAXYEARS = 1.0e5;       // |epoch - 2000| of a star, years
constexpr double MAXPM = 1.0e6;          // |proper motion|: s of time or arc s per century
constexpr double MAXVEL = 3.0e5;         // |radial velocity|, km/s
constexpr double MAXSDIAM = 1.0e5;       // semidiameter at 1 au, arc seconds
constexpr double MINMAG = -30.0;         // magnitude, brighter than the Sun seen from the Earth
constexpr double MAXMAG = 40.0;          // magnitude, fainter than any telescope reaches

// True when |x| <= limit.
static bool within(double x, double limit)
{
    return std::fabs(x) <= limit;
}

// Kind of a physical line read by catline.
enum LineKind { LINE_OK, LINE_END, LINE_BAD, LINE_HUGE };

// catline: reads the next physical line of f into buf (CATBUF bytes) with
// its line end as read (a last line may have none). LINE_END at the end of
// the file or on a line that begins with '-' (the end line of a catalogue);
// LINE_BAD for a line longer than CATLINE characters or holding a NUL byte,
// which is read to its end but not kept; LINE_HUGE for a line that has no
// end within CATSKIP characters (not a text file).
static LineKind catline(std::FILE *f, char *buf)
{
    int n = 0;
    long length = 0;
    bool bad = false;
    int ch = std::getc(f);
    if (ch == EOF || ch == '-') {
        buf[0] = '\0';
        return LINE_END;
    }
    // Up to CATLINE + 1 characters are kept, so that a CR before the line
    // end does not count towards the length.
    for (; ch != EOF && ch != '\n'; ch = std::getc(f)) {
        if (++length > CATSKIP) {
            buf[0] = '\0';
            return LINE_HUGE;
        }
        if (ch == '\0' || n > CATLINE)
            bad = true;
        else
            buf[n++] = static_cast<char>(ch);
    }
    bool cr = n > 0 && buf[n - 1] == '\r';
    if (cr)
        n--;
    if (n > CATLINE) {
        bad = true;
        n = CATLINE;
    }
    if (cr)
        buf[n++] = '\r';
    if (ch == '\n')
        buf[n++] = '\n';
    buf[n] = '\0';
    return bad ? LINE_BAD : LINE_OK;
}

// open_catalogue: opens the catalogue file name for reading. The name is
// opened without blocking, so that a FIFO or a device cannot make the
// program wait, and anything but a regular file is refused. Returns the
// stream, or null when the file cannot be opened or is refused.
std::FILE *open_catalogue(const char *name)
{
    int fd = ::open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, 0);
    std::FILE *f = ::fdopen(fd, "r");
    if (f == nullptr)
        ::close(fd);
    return f;
}

// catentry: reads entry number entry (from 1) of the catalogue open as f,
// whose entries have n lines (1 or 2), from the file's current position (its
// start), into str1 and str2 (CATBUF bytes each, each line with its line
// end; str2 is not touched when n is 1). Prints nothing. Returns 0, CAT_END
// when the catalogue ends before the entry, or CAT_FORMAT when a line of the
// entry is too long or holds a NUL byte, or a line before it is not a text
// line at all.
int catentry(std::FILE *f, int n, long entry, char *str1, char *str2)
{
    bool bad = false;
    for (long e = 1; e <= entry; e++) {
        bad = false;
        for (int k = 0; k < n; k++) {
            LineKind kind = catline(f, k == 0 ? str1 : str2);
            if (kind == LINE_END)
                return CAT_END;
            if (kind == LINE_HUGE)
                return CAT_FORMAT;
            bad = bad || kind == LINE_BAD;
        }
    }
    return bad ? CAT_FORMAT : 0;
}

// Fields of one catalogue line, split at white space, each a terminated
// piece of the line's copy in text.
struct Fields {
    char text[CATBUF];
    const char *field[MAXFIELDS];
    int count;
};

// Splits a copy of line (cut to CATBUF - 1 characters) into fl's fields.
static void split(const char *line, Fields *fl)
{
    std::strncpy(fl->text, line, CATBUF - 1);
    fl->text[CATBUF - 1] = '\0';
    fl->count = 0;
    char *s = fl->text;
    while (fl->count < MAXFIELDS) {
        while (*s != '\0' && std::isspace(static_cast<unsigned char>(*s)))
            s++;
        if (*s == '\0')
            break;
        fl->field[fl->count++] = s;
        while (*s != '\0' && !std::isspace(static_cast<unsigned char>(*s)))
            s++;
        if (*s != '\0')
            *s++ = '\0';
    }
}

// The whole of field text as a finite number into *x; false otherwise.
static bool number(const char *text, double *x)
{
    char *end;
    double v = std::strtod(text, &end);
    if (end == text || *end != '\0' || !std::isfinite(v))
        return false;
    *x = v;
    return true;
}

// The first count fields of fl as numbers into x; false when fl has fewer
// fields or one of them is not a number.
static bool numbers(const Fields &fl, int count, double *x)
{
    if (fl.count < count)
        return false;
    for (int k = 0; k < count; k++)
        if (!number(fl.field[k], &x[k]))
            return false;
    return true;
}

// Copies at most size bytes of name into dst and terminates it; a longer
// name is cut before the UTF-8 character that would not fit whole.
static void setname(char *dst, const char *name, std::size_t size)
{
    std::size_t len = std::strlen(name);
    if (len > size) {
        len = size;
        while (len > 0 && (static_cast<unsigned char>(name[len]) & 0xC0) == 0x80)
            len--;   // name[len] continues a character begun before the cut
    }
    std::memcpy(dst, name, len);
    dst[len] = '\0';
}

// True when the right ascension h m s and the declination d m s of a star
// line are a place on the sky: hours 0 ... <24, minutes and seconds of
// either 0 ... <60 (a minus sign on any declination field makes it south),
// and the whole declination within 90 degrees.
static bool usable_place(double rh, double rm, double rs, double dd, double dm, double ds)
{
    if (!(rh >= 0.0 && rh < 24.0 && rm >= 0.0 && rm < 60.0 && rs >= 0.0 && rs < 60.0))
        return false;
    double d = std::fabs(dd), m = std::fabs(dm), sec = std::fabs(ds);
    return d <= 90.0 && m < 60.0 && sec < 60.0 && 3600.0 * d + 60.0 * m + sec <= 3600.0 * 90.0;
}

// usable_star_fields: true when the twelve numbers of a star line (epoch
// year, right ascension h m s, declination d m s, proper motions, radial
// velocity, parallax, magnitude) describe a star the reduction can take:
// a place on the sky, an epoch within 1e5 years of 2000, proper motions
// within 1e6 per century, a radial velocity within 3e5 km/s and a
// magnitude within -30 ... +40.
bool usable_star_fields(const double x[12])
{
    return usable_place(x[1], x[2], x[3], x[4], x[5], x[6]) && within(x[0] - 2000.0, MAXYEARS) &&
           within(x[7], MAXPM) && within(x[8], MAXPM) && within(x[9], MAXVEL) &&
           x[11] >= MINMAG && x[11] <= MAXMAG;
}

// parse_star: converts the star catalogue line s into el: epoch as a
// Julian date (years 2000, 1950 and 1900 exactly give J2000, B1950 and
// J1900, other years count Julian years from J2000), right ascension and
// declination in radians, proper motions in radians per Julian century,
// radial velocity in km/s, parallax in radians (a field of 1 or more is a
// distance in parsecs, 0 or less none), magnitude and name (at most 31
// bytes, cut at a character boundary). Returns 0 when el is ready,
// CAT_FORMAT for a line not in the catalogue format, CAT_UNUSABLE for
// values no star can have (usable_star_fields); el is then unchanged.
int parse_star(const char *s, star *el)
{
    Fields fl;
    split(s, &fl);
    double x[STARFIELDS - 1];
    if (!numbers(fl, STARFIELDS - 1, x) || fl.count < STARFIELDS)
        return CAT_FORMAT;
    if (!usable_star_fields(x))
        return CAT_UNUSABLE;
    const double year = x[0], rh = x[1], rm = x[2], rs = x[3];
    const double dd = x[4], dm = x[5], ds = x[6];
    const double mura = x[7], mudec = x[8], v = x[9], pxfield = x[10], mag = x[11];

    star st = *el;
    if (year == 2000.0)
        st.epoch = J2000;
    else if (year == 1950.0)
        st.epoch = B1950;
    else if (year == 1900.0)
        st.epoch = J1900;
    else
        st.epoch = J2000 + JYEAR * (year - 2000.0);

    st.ra = (3600.0 * rh + 60.0 * rm + rs) * TWOPI / SECDAY;

    // A minus sign in any field makes the declination negative, also one
    // written before a degree field of zero ("-0" or "-00").
    double sign = (dd < 0.0 || dm < 0.0 || ds < 0.0) ? -1.0 : 1.0;
    if (dd == 0.0 && fl.field[4][0] == '-')
        sign = -1.0;
    st.dec = sign * (3600.0 * std::fabs(dd) + 60.0 * std::fabs(dm) + std::fabs(ds)) / RTS;

    st.mura = mura * ARCSEC_PER_TIMESEC / RTS;
    st.mudec = mudec / RTS;
    st.v = v;
    if (pxfield >= 1.0)
        st.px = 1.0 / (RTS * pxfield);
    else if (pxfield > 0.0)
        st.px = STR * pxfield;
    else
        st.px = 0.0;
    st.mag = mag;
    setname(st.obname, fl.field[STARFIELDS - 1], STARNAME);

    if (!std::isfinite(st.epoch) || !std::isfinite(st.ra) || !std::isfinite(st.dec) ||
        !std::isfinite(st.mura))
        return CAT_FORMAT;
    *el = st;
    return 0;
}

// usable_orbit: true when the elements of ob describe an orbit the
// reduction can take: a mean (or perihelion) distance within 1e-4 ... 1e6
// au, an eccentricity within 0 ... 100 (above 1 a hyperbola), epoch and
// equinox within 1e8 days of JD 0, angles within 1e6 degrees, a daily
// motion within 1e6 degrees a day, a magnitude within -30 ... +40 and a
// semidiameter within 0 ... 1e5 arc seconds.
bool usable_orbit(const orbit *ob)
{
    return ob->a >= MINDIST && ob->a <= MAXDIST && ob->ecc >= 0.0 && ob->ecc <= MAXECC &&
           within(ob->epoch, MAXDATE) && within(ob->equinox, MAXDATE) &&
           within(ob->i, MAXANGLE) && within(ob->W, MAXANGLE) && within(ob->w, MAXANGLE) &&
           within(ob->M, MAXANGLE) && within(ob->dm, MAXMOTION) && ob->mag >= MINMAG &&
           ob->mag <= MAXMAG && ob->sdiam >= 0.0 && ob->sdiam <= MAXSDIAM;
}

// parse_orbit: puts the fields of the orbit catalogue entry lines s1 and
// s2 into el unchanged (epoch, i, W, w, a, dm; ecc, M, equinox, mag, sdiam,
// name of at most 15 bytes, cut at a character boundary). Returns 0 when
// el is ready, CAT_FORMAT for lines not in the catalogue format,
// CAT_UNUSABLE for elements no body can have (usable_orbit); el is then
// unchanged.
int parse_orbit(const char *s1, const char *s2, orbit *el)
{
    Fields f1, f2;
    split(s1, &f1);
    split(s2, &f2);
    double x1[ORBITFIELDS], x2[ORBITFIELDS - 1];
    if (!numbers(f1, ORBITFIELDS, x1) || !numbers(f2, ORBITFIELDS - 1, x2) ||
        f2.count < ORBITFIELDS)
        return CAT_FORMAT;

    orbit ob = *el;
    ob.epoch = x1[0];
    ob.i = x1[1];
    ob.W = x1[2];
    ob.w = x1[3];
    ob.a = x1[4];
    ob.dm = x1[5];
    ob.ecc = x2[0];
    ob.M = x2[1];
    ob.equinox = x2[2];
    ob.mag = x2[3];
    ob.sdiam = x2[4];
    setname(ob.obname, f2.field[ORBITFIELDS - 1], ORBITNAME);
    ob.oelmnt = nullptr;
    ob.celmnt = nullptr;
    ob.L = 0.0;
    ob.r = 0.0;
    ob.plat = 0.0;
    if (!usable_orbit(&ob))
        return CAT_UNUSABLE;
    *el = ob;
    return 0;
}

// catscan: reads the catalogue open as f (entries of n lines, 1 for stars,
// 2 for orbits; from its current position, its start) entry by entry and
// hands each entry in the text format to visit(entry, s1, s2, ctx): its
// number from 1 and its lines with their line ends (s2 null when n is 1).
// An entry with a line too long or holding a NUL byte is passed over. Stops
// when visit returns false or the catalogue ends. Prints nothing. Returns
// 0, or -1 when the file holds a line that is not text.
int catscan(std::FILE *f, int n, CatVisit visit, void *ctx)
{
    char lines[2][CATBUF];
    for (long entry = 1;; entry++) {
        bool bad = false;
        for (int k = 0; k < n; k++) {
            LineKind kind = catline(f, lines[k]);
            if (kind == LINE_END)
                return 0;
            if (kind == LINE_HUGE)
                return -1;
            bad = bad || kind == LINE_BAD;
        }
        if (!bad && !visit(entry, lines[0], n > 1 ? lines[1] : nullptr, ctx))
            return 0;
    }
}

// Case-insensitive equality of the n characters at a and b.
static bool same_letters(const char *a, const char *b, std::size_t n)
{
    for (std::size_t k = 0; k < n; k++)
        if (std::tolower(static_cast<unsigned char>(a[k])) !=
            std::tolower(static_cast<unsigned char>(b[k])))
            return false;
    return true;
}

// True when key equals, ignoring case, the whole of name or one of its two
// parts: the designation before the first underscore or the proper name
// after it ("alpLyr" and "Vega" of "alpLyr_Vega", "Rigel_Kentaurus" of
// "alp1Cen_Rigel_Kentaurus", whose "Rigel" is only a piece).
static bool whole_part(const char *name, const char *key)
{
    std::size_t klen = std::strlen(key), nlen = std::strlen(name);
    if (klen == nlen && same_letters(name, key, klen))
        return true;
    const char *underscore = std::strchr(name, '_');
    if (underscore == nullptr)
        return false;
    std::size_t dlen = static_cast<std::size_t>(underscore - name);
    return (dlen == klen && same_letters(name, key, klen)) ||
           (nlen - dlen - 1 == klen && same_letters(underscore + 1, key, klen));
}

// True when key occurs, ignoring case, anywhere in name.
static bool substring(const char *name, const char *key)
{
    std::size_t klen = std::strlen(key), nlen = std::strlen(name);
    for (std::size_t k = 0; k + klen <= nlen; k++)
        if (same_letters(name + k, key, klen))
            return true;
    return false;
}

// catsearch: the entries of the catalogue open as f (entries of n lines, 1
// for stars, 2 for orbits; read from its current position, its start) whose
// name field, the last field of the entry, matches key ignoring case: first
// those of which key is the designation or the proper name (whole_part), and
// only when no entry has such a part, those that hold key anywhere. Entries
// not in the catalogue format are passed over. The first maxmatches matches
// go into matches (entry number from 1, name of at most CATNAME - 1 bytes).
// Prints nothing. Returns the number of matches (counting those beyond
// maxmatches), or -1 when the file holds a line that is not text.
int catsearch(std::FILE *f, int n, const char *key, CatMatch *matches, int maxmatches)
{
    struct Search {
        int namefield;
        const char *key;
        CatMatch *matches;
        int maxmatches;
        int whole, partial;
    } search = {n == 1 ? STARFIELDS - 1 : ORBITFIELDS - 1, key, matches, maxmatches, 0, 0};
    // Each entry's name field against the key; the entry's last line holds it.
    CatVisit visit = [](long entry, const char *s1, const char *s2, void *ctx) {
        Search &m = *static_cast<Search *>(ctx);
        Fields fl;
        split(s2 != nullptr ? s2 : s1, &fl);
        if (fl.count <= m.namefield)
            return true;
        const char *name = fl.field[m.namefield];
        bool is_whole = whole_part(name, m.key);
        if (!is_whole && (m.whole > 0 || !substring(name, m.key)))
            return true;
        if (is_whole && m.whole == 0)
            m.partial = 0;   // whole-part matches replace the substring ones
        int &count = is_whole ? m.whole : m.partial;
        if (count < m.maxmatches) {
            m.matches[count].entry = entry;
            setname(m.matches[count].name, name, CATNAME - 1);
        }
        count++;
        return true;
    };
    if (catscan(f, n, visit, &search) != 0)
        return -1;
    return search.whole > 0 ? search.whole : search.partial;
}

}  // namespace orvik
