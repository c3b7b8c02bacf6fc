// The header of a JPL ephemeris file: its layout and constants, read in
// either byte order, and the checks that decide whether the reader can
// trust the file.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include "constants.h"
#include "ephem/de200cd.h"
#include "ephem/ephem.h"
#include "orvik/ephemeris.h"

namespace orvik {

// Byte offsets of the fields of JPL's first header record.
constexpr std::size_t NAMES_AT = 252;          // constant names 1-400, 6 characters each
constexpr std::size_t NAME_LEN = 6;
constexpr std::int32_t OLDMAX = 400;           // constant names held before the directory
constexpr std::size_t SS_AT = 2652;            // first and last JD, days per record
constexpr std::size_t NCON_AT = 2676;          // number of constants, 32-bit
constexpr std::size_t AU_AT = 2680;            // astronomical unit, km
constexpr std::size_t EMRAT_AT = 2688;         // Earth/Moon mass ratio
constexpr std::size_t IPT_AT = 2696;           // entries of items 1-12, three 32-bit words each
constexpr std::size_t NUMDE_AT = 2840;         // DE number
constexpr std::size_t LPT_AT = 2844;           // entry of item 13, the librations
constexpr std::size_t MORE_AT = 2856;          // names 401..., then the entries of items 14, 15
constexpr std::size_t ENTRY_LEN = 12;          // one directory entry, bytes

// Ranges in which a header's values are believable.
constexpr std::int32_t MAXDENUM = 9999;                  // DE numbers
constexpr double AU_MIN = 1.495e8, AU_MAX = 1.497e8;     // astronomical unit, km
constexpr double EMRAT_MIN = 80.0, EMRAT_MAX = 83.0;     // Earth/Moon mass ratio
constexpr double C_MIN = 299792.0, C_MAX = 299793.0;     // speed of light, km/s
constexpr double GMS_MIN = 2.9e-4, GMS_MAX = 3.0e-4;     // GM of the Sun, au^3/day^2
constexpr double GMP_MAX = 1.0e-6;                       // GM of a planet, au^3/day^2
constexpr double WHOLE = 1.0e-6;                         // records: allowed departure from whole
constexpr double maxrecords = 2147483645.0;              // data records a 32-bit record number reaches

constexpr bool host_big = __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__;

// int32_at: the 32-bit integer at b, in the file's byte order (swap: the
// other order than the host's).
std::int32_t int32_at(const unsigned char *b, bool swap)
{
    std::uint32_t u;
    std::memcpy(&u, b, sizeof u);
    if (swap)
        u = __builtin_bswap32(u);
    std::int32_t i;
    std::memcpy(&i, &u, sizeof i);
    return i;
}

// double_at: the double at b, in the file's byte order.
double double_at(const unsigned char *b, bool swap)
{
    std::uint64_t u;
    std::memcpy(&u, b, sizeof u);
    if (swap)
        u = __builtin_bswap64(u);
    double x;
    std::memcpy(&x, &u, sizeof x);
    return x;
}

// deitem_components: the components of directory item i (from 0): two for
// the nutations, one for TT-TDB, three for every other item.
int deitem_components(int i)
{
    return i == 11 ? 2 : (i == 14 ? 1 : 3);
}

// The last word (counted from 1) of the block of directory item i of d.
static std::int64_t block_end(const delayout &d, int i)
{
    return d.item[i][0] - 1 +
           static_cast<std::int64_t>(d.item[i][1]) * deitem_components(i) * d.item[i][2];
}

// True when the coefficient blocks of two items of d share a word: each
// word of a record belongs to one item at most, so such a directory would
// read one item's coefficients as another's. Items the file does not carry
// (a zero count) hold no words.
static bool blocks_overlap(const delayout &d)
{
    for (int i = 0; i < deitems; i++) {
        if (d.item[i][1] == 0)
            continue;
        for (int k = i + 1; k < deitems; k++)
            if (d.item[k][1] != 0 && d.item[i][0] <= block_end(d, k) &&
                d.item[k][0] <= block_end(d, i))
                return true;
    }
    return false;
}

// True when the DE number and the constant count of a header read in the
// given byte order are believable.
static bool plausible(const unsigned char *head, bool swap)
{
    std::int32_t denum = int32_at(head + NUMDE_AT, swap);
    std::int32_t ncon = int32_at(head + NCON_AT, swap);
    return denum >= 1 && denum <= MAXDENUM && ncon >= 1 && ncon <= maxwords;
}

// Says reason in why (size bytes) and returns -1: a refused header.
static int refuse(char *why, int size, const char *reason)
{
    std::snprintf(why, static_cast<std::size_t>(size), "%s", reason);
    return -1;
}

// The layout of a file with JPL's header in byte order swap: head holds the
// first n bytes of the file, filesize bytes long. Returns 0, or -1 with the
// reason in why.
static int jplheader(const unsigned char *head, std::size_t n, std::int64_t filesize, bool swap,
                     delayout *lay, char *why, int size)
{
    delayout d = {};
    d.swap = swap;
    d.denum = int32_at(head + NUMDE_AT, swap);
    std::int32_t ncon = int32_at(head + NCON_AT, swap);
    d.start = double_at(head + SS_AT, swap);
    d.end = double_at(head + SS_AT + 8, swap);
    d.span = double_at(head + SS_AT + 16, swap);
    if (!std::isfinite(d.start) || !std::isfinite(d.end))
        return refuse(why, size, "first or last date not finite");
    if (!(d.span > 0.0) || !std::isfinite(d.span))
        return refuse(why, size, "record span not positive and finite");
    if (!(d.start < d.end))
        return refuse(why, size, "first date not before the last");
    double records = (d.end - d.start) / d.span;
    if (!(records >= 1.0 && records < maxrecords) ||
        std::fabs(records - std::round(records)) > WHOLE)
        return refuse(why, size, "span not a whole number of records");
    d.nrec = static_cast<std::int32_t>(std::round(records));
    d.au = double_at(head + AU_AT, swap);
    d.emrat = double_at(head + EMRAT_AT, swap);
    if (!(d.au >= AU_MIN && d.au <= AU_MAX))
        return refuse(why, size, "astronomical unit out of range");
    if (!(d.emrat >= EMRAT_MIN && d.emrat <= EMRAT_MAX))
        return refuse(why, size, "Earth/Moon mass ratio out of range");

    // The directory; the record ends at the last word any item uses.
    std::size_t more = MORE_AT + NAME_LEN * static_cast<std::size_t>(ncon > OLDMAX ? ncon - OLDMAX : 0);
    std::size_t header_end = more + 2 * ENTRY_LEN;
    if (n < header_end)
        return refuse(why, size, "header cut short");
    std::int64_t last = 0;
    for (int i = 0; i < deitems; i++) {
        std::size_t at = i < 12 ? IPT_AT + ENTRY_LEN * i
                                : (i == 12 ? LPT_AT : more + ENTRY_LEN * (i - 13));
        std::int32_t first = int32_at(head + at, swap);
        std::int32_t nc = int32_at(head + at + 4, swap);
        std::int32_t subis = int32_at(head + at + 8, swap);
        if (nc == 0 || subis == 0) {
            if (i < 11)
                return refuse(why, size, "a body missing from the coefficient directory");
            continue;   // an item the file does not carry
        }
        if (nc > maxcof)
            return refuse(why, size, "more than 18 coefficients per component");
        if (first < 1 || nc < 0 || subis < 0)
            return refuse(why, size, "coefficient directory entry out of range");
        if (first < 3)   // words 1 and 2 are the record's first and last dates
            return refuse(why, size, "coefficient directory entries overlap");
        std::int64_t end = first - 1 + static_cast<std::int64_t>(nc) * deitem_components(i) * subis;
        if (end > maxwords)
            return refuse(why, size, "record larger than the reader holds");
        if (end > last)
            last = end;
        d.item[i][0] = first;
        d.item[i][1] = nc;
        d.item[i][2] = subis;
    }
    if (blocks_overlap(d))
        return refuse(why, size, "coefficient directory entries overlap");
    d.recwords = static_cast<std::int32_t>(last);
    const std::int64_t recbytes = 8 * static_cast<std::int64_t>(d.recwords);
    if (static_cast<std::int64_t>(header_end) > recbytes)
        return refuse(why, size, "header larger than its record");
    if (ncon > d.recwords)
        return refuse(why, size, "more constants than the second header record holds");

    // The file's length: two header records and the data records.
    const std::int64_t records_in_file = 2 + static_cast<std::int64_t>(d.nrec);
    if (filesize != records_in_file * recbytes) {
        if (filesize % records_in_file == 0 && filesize / records_in_file < recbytes)
            return refuse(why, size, "coefficient directory beyond the record");
        return refuse(why, size, "file length disagrees with the header's record size and span");
    }
    d.data0 = 2 * recbytes;

    // The constants: their names in record 1, their values in record 2.
    if (static_cast<std::int64_t>(n) < recbytes + 8 * static_cast<std::int64_t>(ncon))
        return refuse(why, size, "header cut short");
    static const char *const gmnames[10] = {"GM1", "GM2", "GMB", "GM4", "GM5",
                                            "GM6", "GM7", "GM8", "GM9", "GMS"};
    bool found[10] = {false};
    d.clight = clight;
    for (std::int32_t k = 0; k < ncon; k++) {
        std::size_t at = k < OLDMAX ? NAMES_AT + NAME_LEN * k : MORE_AT + NAME_LEN * (k - OLDMAX);
        char name[NAME_LEN + 1];
        std::memcpy(name, head + at, NAME_LEN);
        name[NAME_LEN] = '\0';
        name[std::strcspn(name, " ")] = '\0';
        double value = double_at(head + recbytes + 8 * k, swap);
        if (std::strcmp(name, "CLIGHT") == 0) {
            if (!(value >= C_MIN && value <= C_MAX))
                return refuse(why, size, "speed of light out of range");
            d.clight = value;
        }
        for (int g = 0; g < 10; g++) {
            if (std::strcmp(name, gmnames[g]) == 0) {
                bool good = g == 9 ? value >= GMS_MIN && value <= GMS_MAX
                                   : value > 0.0 && value <= GMP_MAX;
                if (!good)
                    return refuse(why, size, "mass (GM) out of range");
                d.gm[g] = value;
                found[g] = true;
            }
        }
    }
    d.hasgm = true;
    for (bool f : found)
        d.hasgm = d.hasgm && f;
    *lay = d;
    return 0;
}

// The layout of a file without a JPL header, when its first two data
// records check out in DE200's layout (big-endian; record 0 and record 1
// starting 32 days apart, each ending where the next starts). Returns 0, or
// -1 with the reason in why.
static int de200layout(const unsigned char *head, std::size_t n, std::int64_t filesize,
                       delayout *lay, char *why, int size)
{
    if (n < static_cast<std::size_t>(rec0) + recsiz + 16)
        return refuse(why, size, "no JPL header, and too short for the DE200 layout");
    const bool swap = !host_big;
    double b0 = double_at(head + rec0, swap), e0 = double_at(head + rec0 + 8, swap);
    double b1 = double_at(head + rec0 + recsiz, swap), e1 = double_at(head + rec0 + recsiz + 8, swap);
    if (!(std::isfinite(b0) && e0 == b0 + JDi && b1 == e0 && e1 == b1 + JDi))
        return refuse(why, size, "no JPL header, and not in the DE200 layout");
    delayout d = {};
    d.denum = 0;
    d.swap = swap;
    d.span = JDi;
    d.nrec = static_cast<std::int32_t>((filesize - rec0) / recsiz);
    d.start = b0;
    d.end = b0 + JDi * d.nrec;
    d.recwords = recsiz / 8;
    d.data0 = rec0;
    for (int i = 0; i < deitems; i++)
        for (int k = 0; k < 3; k++)
            d.item[i][k] = i < 12 ? objs[i][k] : 0;
    d.au = au;
    d.emrat = emrat;
    d.clight = clight;
    *lay = d;
    return 0;
}

// dehead: decides whether a file is an ephemeris file the reader can use,
// from head, its first n bytes (at most deheadbytes are looked at), and its
// length filesize, and reads its layout into lay. A file whose header
// reads as JPL's in one byte order (a believable DE number and constant
// count) must hold together: dates, span, constants, directory and length.
// A file with no JPL header at all is taken in DE200's layout when its
// first records check out in it. Returns 0, or -1 with the reason (a short
// phrase) in why (size bytes).
int dehead(const unsigned char *head, std::size_t n, std::int64_t filesize, delayout *lay,
           char *why, int size)
{
    if (n > static_cast<std::size_t>(filesize))
        n = static_cast<std::size_t>(filesize);
    if (n > deheadbytes)
        n = deheadbytes;
    if (n >= MORE_AT) {
        bool host = plausible(head, false), other = plausible(head, true);
        if (host || other)
            return jplheader(head, n, filesize, !host, lay, why, size);
    }
    return de200layout(head, n, filesize, lay, why, size);
}

}  // namespace orvik
