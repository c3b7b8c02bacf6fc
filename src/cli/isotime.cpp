// Dates of the command-line mode: ISO 8601 dates and times in the proleptic
// Gregorian calendar, read and written in Universal Time, a zone of the
// system's zone database, a fixed offset, or Terrestrial Time.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include "constants.h"
#include "display/numtext.h"
#include "time/timescales.h"
#include "cli/cli.h"
#include "cli/utc.h"
#include <erfa.h>

namespace orvik {

constexpr double MSDAY = 1000.0 * SECDAY;   // milliseconds in a day
constexpr long long DAYSECS = static_cast<long long>(SECDAY);   // seconds in a day, whole
constexpr long long MAXISOYEAR = 999999;    // largest |year| read or written

// Days from 1970 January 1 to the proleptic Gregorian date y-m-d
// (astronomical year numbering), by whole 400-year cycles of 146097 days
// (H. Hinnant, chrono-compatible low-level date algorithms).
static long long days_from_civil(long long y, int m, int d)
{
    y -= m <= 2;
    long long era = (y >= 0 ? y : y - 399) / 400;
    long long yoe = y - era * 400;                               // 0 ... 399
    long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;   // 0 ... 365
    long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;       // 0 ... 146096
    return era * 146097 + doe - 719468;
}

// The proleptic Gregorian date of the day z counted from 1970 January 1.
static void civil_from_days(long long z, long long *y, int *m, int *d)
{
    z += 719468;
    long long era = (z >= 0 ? z : z - 146096) / 146097;
    long long doe = z - era * 146097;
    long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    long long mp = (5 * doy + 2) / 153;
    *d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    *m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    *y = yoe + era * 400 + (*m <= 2);
}

// True for a leap year y of the proleptic Gregorian calendar.
static bool leap(long long y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// Days in month m (1-12) of the year y.
static int month_days(long long y, int m)
{
    static const int length[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && leap(y) ? 29 : length[m - 1];
}

// Exactly n decimal digits at *s into *v; advances *s.
static bool digits(const char **s, int n, long long *v)
{
    long long x = 0;
    for (int k = 0; k < n; k++) {
        if (!std::isdigit(static_cast<unsigned char>((*s)[k])))
            return false;
        x = 10 * x + ((*s)[k] - '0');
    }
    *s += n;
    *v = x;
    return true;
}

// An offset from UT "+hh:mm:ss", "+hh:mm", "+hhmmss", "+hhmm" or "+hh" (or
// with '-') at *s into *seconds east of Greenwich; advances *s. The seconds
// are those of the local mean times of the zone database.
static bool parse_offset(const char **s, long *seconds)
{
    const char *p = *s;
    if (*p != '+' && *p != '-')
        return false;
    int sign = *p++ == '-' ? -1 : 1;
    long long h, m = 0, sec = 0;
    if (!digits(&p, 2, &h))
        return false;
    if (*p == ':') {
        p++;
        if (!digits(&p, 2, &m))
            return false;
        if (*p == ':') {
            p++;
            if (!digits(&p, 2, &sec))
                return false;
        }
    } else if (std::isdigit(static_cast<unsigned char>(*p))) {
        if (!digits(&p, 2, &m))
            return false;
        if (std::isdigit(static_cast<unsigned char>(*p)) && !digits(&p, 2, &sec))
            return false;
    }
    if (h > 23 || m > 59 || sec > 59)
        return false;
    *seconds = sign * static_cast<long>(h * 3600 + m * 60 + sec);
    *s = p;
    return true;
}

// The compiled zone file's header (RFC 8536): "TZif", the version, and
// from byte 20 six 32-bit big-endian counts, the third of them that of the
// leap-second records; a version 2 or later file repeats the header after
// the version-1 data block.
constexpr std::size_t TZIF_HEADER = 44;   // bytes
constexpr int TZIF_LEAPS = 2;             // index of the leap-second count

// The counts of the TZif header at b: isutcnt, isstdcnt, leapcnt, timecnt,
// typecnt, charcnt.
static void tzif_counts(const unsigned char *b, unsigned long long counts[6])
{
    for (int k = 0; k < 6; k++) {
        const unsigned char *c = b + 20 + 4 * k;
        counts[k] = (static_cast<unsigned long long>(c[0]) << 24) | (c[1] << 16) | (c[2] << 8) |
                    c[3];
    }
}

// The leap-second records that the file path of the zone database's
// compiled form holds: their count in its headers (any version's). -1 when
// path is not a regular file that starts with the four bytes "TZif" (the
// database's tables and sources beside the zones, zone1970.tab or
// leapseconds, are not). It is opened without blocking, so that a FIFO
// cannot make the run wait.
static long long tzif_leaps(const char *path)
{
    int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st;
    unsigned char head[TZIF_HEADER];
    long long leaps = -1;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
        ::pread(fd, head, sizeof head, 0) == static_cast<ssize_t>(sizeof head) &&
        std::memcmp(head, "TZif", 4) == 0) {
        unsigned long long n[6];
        tzif_counts(head, n);
        leaps = static_cast<long long>(n[TZIF_LEAPS]);
        if (head[4] >= '2') {
            // The version-1 data block: times and their type indices, the
            // types, the abbreviations, the leap records (two 32-bit words),
            // the standard and UT indicators.
            const unsigned long long block = n[3] * 5 + n[4] * 6 + n[5] + n[2] * 8 + n[1] + n[0];
            unsigned char second[TZIF_HEADER];
            if (::pread(fd, second, sizeof second, static_cast<off_t>(TZIF_HEADER + block)) ==
                    static_cast<ssize_t>(sizeof second) &&
                std::memcmp(second, "TZif", 4) == 0) {
                tzif_counts(second, n);
                leaps += static_cast<long long>(n[TZIF_LEAPS]);
            }
        }
    }
    ::close(fd);
    return leaps;
}

// The zone file of the zone name text into path (size bytes): TZDIR/text,
// TZDIR being /usr/share/zoneinfo unless the environment names another.
// False for a name that cannot be a zone of the database (empty, absolute,
// with "..", too long).
static bool zone_path(const char *text, char *path, std::size_t size)
{
    if (text[0] == '\0' || text[0] == '/' || std::strstr(text, "..") != nullptr ||
        std::strlen(text) >= CLIZONE)
        return false;
    const char *dir = std::getenv("TZDIR");
    int n = std::snprintf(path, size, "%s/%s", dir != nullptr && *dir ? dir : "/usr/share/zoneinfo",
                          text);
    return n > 0 && static_cast<std::size_t>(n) < size;
}

// cli_zone_counts_leaps: true when text names a zone of the zone database
// that counts leap seconds in its clock: one of the right/ tree, or any
// whose compiled file holds leap-second records. Its clock is not UT plus
// an offset, so the command line refuses it.
bool cli_zone_counts_leaps(const char *text)
{
    char path[4096 + CLIZONE];
    if (!zone_path(text, path, sizeof path))
        return false;
    return std::strncmp(text, "right/", 6) == 0 || tzif_leaps(path) > 0;
}

// cli_zone: sets *zone from text: a fixed offset ("+10:00", "-0330"), "UTC"
// or "Z", or the name of a zone of the system's zone database (the file
// TZDIR/name, TZDIR being /usr/share/zoneinfo unless the environment names
// another) that does not count leap seconds (cli_zone_counts_leaps), which
// is then made the process's zone for the C library's conversions. Returns
// false for anything else.
bool cli_zone(const char *text, CliZone *zone)
{
    zone->kind = ZONE_UT;
    zone->offset = 0;
    std::snprintf(zone->name, sizeof zone->name, "%s", text);
    if (std::strcmp(text, "UTC") == 0 || std::strcmp(text, "UT") == 0 ||
        std::strcmp(text, "Z") == 0)
        return true;
    const char *p = text;
    long seconds;
    if (parse_offset(&p, &seconds)) {
        if (*p != '\0')
            return false;
        zone->kind = ZONE_FIXED;
        zone->offset = seconds;
        return true;
    }
    char path[4096 + CLIZONE];
    if (!zone_path(text, path, sizeof path) || tzif_leaps(path) != 0 ||
        std::strncmp(text, "right/", 6) == 0)
        return false;
    if (::setenv("TZ", text, 1) != 0)
        return false;
    ::tzset();
    zone->kind = ZONE_NAMED;
    return true;
}

// Offset from UT (seconds east) of the zone at the Unix time t.
static long zone_offset(const CliZone &zone, long long t)
{
    if (zone.kind == ZONE_FIXED)
        return zone.offset;
    if (zone.kind != ZONE_NAMED)
        return 0;
    std::time_t tt = static_cast<std::time_t>(t);
    std::tm tm;
    if (::localtime_r(&tt, &tm) == nullptr)
        return 0;
    return tm.tm_gmtoff;
}

// cli_offset_days: the offset from UT of the zone's clock at the Julian day
// jd, days (0 for TT and UT).
double cli_offset_days(double jd, const CliZone &zone, bool tt)
{
    if (tt || !std::isfinite(jd))
        return 0.0;
    return zone_offset(zone, static_cast<long long>(std::floor((jd - JD_UNIX) * SECDAY))) /
           SECDAY;
}

// cli_parse_date: reads text as an ISO 8601 date, "YYYY-MM-DD" with
// optionally "Thh:mm", "Thh:mm:ss" or "Thh:mm:ss.sss" and an offset ("Z",
// "+hh:mm", "-hh:mm:ss"), the year in four digits or, with a sign, four or more
// (astronomical numbering: "-0500" is 501 B.C.), in the proleptic Gregorian
// calendar. A date without an offset is a time of zone (of its clock, as
// mktime reads a local time that a clock change skips or repeats), or a
// Terrestrial Time date when tt is set; one with an offset is that instant
// of UT, which a Terrestrial Time date may not have. *jd receives the Julian
// day in Universal Time, or in Terrestrial Time when tt is set. A blank
// may stand for the "T", as the table writes its times. Returns false when
// text is not such a date; why (size bytes, when not null) then receives
// the reason when it is a field out of its range ("day 30 is outside
// February 2026"), else "".
//
// parse_iso does the reading for it and for cli_parse_utc: with leap set
// a second of 60 ... 61 is read (a leap second of UTC, for cli_parse_utc
// to judge); it returns the Unix seconds t of the instant's whole minute
// of UT (or of the TT clock) and the seconds after it.
static bool parse_iso(const char *text, const CliZone &zone, bool tt, bool leap, long long *tp,
                      double *secondp, char *why, int size)
{
    char scratch[CLIWHY];
    if (why == nullptr) {
        why = scratch;
        size = sizeof scratch;
    }
    const std::size_t whysize = static_cast<std::size_t>(size);
    why[0] = '\0';
    const char *p = text;
    int sign = 1;
    bool expanded = false;
    if (*p == '+' || *p == '-') {
        sign = *p == '-' ? -1 : 1;
        expanded = true;
        p++;
    }
    int ndigits = 0;
    while (std::isdigit(static_cast<unsigned char>(p[ndigits])))
        ndigits++;
    if (ndigits < 4 || (!expanded && ndigits != 4) || ndigits > 6)
        return false;
    long long year, month, day, hour = 0, minute = 0;
    double second = 0.0;
    if (!digits(&p, ndigits, &year))
        return false;
    year *= sign;
    if (*p++ != '-' || !digits(&p, 2, &month) || *p++ != '-' || !digits(&p, 2, &day))
        return false;
    if (year > MAXISOYEAR || year < -MAXISOYEAR)
        return false;
    if (month < 1 || month > 12) {
        std::snprintf(why, whysize, "month %lld is outside 1 ... 12", month);
        return false;
    }
    if (day < 1 || day > month_days(year, static_cast<int>(month))) {
        std::snprintf(why, whysize, "day %lld is outside %s %s%04lld", day, months[month - 1],
                      year < 0 ? "-" : year > 9999 ? "+" : "", year < 0 ? -year : year);
        return false;
    }
    if (*p == 'T' || (*p == ' ' && std::isdigit(static_cast<unsigned char>(p[1])))) {
        p++;
        if (!digits(&p, 2, &hour) || *p++ != ':' || !digits(&p, 2, &minute))
            return false;
        if (*p == ':') {
            p++;
            long long whole;
            if (!digits(&p, 2, &whole))
                return false;
            second = static_cast<double>(whole);
            if (*p == '.') {
                p++;
                double scale = 0.1;
                if (!std::isdigit(static_cast<unsigned char>(*p)))
                    return false;
                for (; std::isdigit(static_cast<unsigned char>(*p)); p++, scale *= 0.1)
                    second += (*p - '0') * scale;
            }
        }
        if (hour > 23 || minute > 59 || second >= (leap ? 61.0 : 60.0)) {
            std::snprintf(why, whysize, "%s", hour > 23 ? "the hour is outside 00 ... 23"
                                              : minute > 59 ? "the minute is outside 00 ... 59"
                                              : leap ? "the second is outside 00 ... 60"
                                                     : "the second is outside 00 ... 59");
            return false;
        }
    }
    bool has_offset = false;
    long offset = 0;
    if (*p == 'Z') {
        p++;
        has_offset = true;
    } else if (*p == '+' || *p == '-') {
        if (!parse_offset(&p, &offset))
            return false;
        has_offset = true;
    }
    if (*p != '\0' || (has_offset && tt))
        return false;

    long long day_number = days_from_civil(year, static_cast<int>(month), static_cast<int>(day));
    // Seconds of the civil clock.
    long long clock = day_number * DAYSECS + hour * 3600 + minute * 60;
    long long t;   // Unix seconds of the instant, or of the TT clock
    if (has_offset || tt) {
        t = clock - offset;
    } else if (zone.kind == ZONE_NAMED) {
        std::tm tm = {};
        long long y1900 = year - 1900;
        tm.tm_year = static_cast<int>(y1900);
        tm.tm_mon = static_cast<int>(month - 1);
        tm.tm_mday = static_cast<int>(day);
        tm.tm_hour = static_cast<int>(hour);
        tm.tm_min = static_cast<int>(minute);
        tm.tm_isdst = -1;
        errno = 0;
        std::time_t made = std::mktime(&tm);
        if (made == static_cast<std::time_t>(-1) && errno != 0)
            return false;
        t = made;
    } else {
        t = clock - zone_offset(zone, clock);
    }
    *tp = t;
    *secondp = second;
    return true;
}

bool cli_parse_date(const char *text, const CliZone &zone, bool tt, double *jd, char *why,
                    int size)
{
    long long t;
    double second;
    if (!parse_iso(text, zone, tt, false, &t, &second, why, size))
        return false;
    long long tday = t >= 0 ? t / DAYSECS : -((-t + DAYSECS - 1) / DAYSECS);
    *jd = JD_UNIX + static_cast<double>(tday) +
          (static_cast<double>(t - tday * DAYSECS) + second) / SECDAY;
    return true;
}

// cli_parse_label: reads text as cli_parse_date does, a date of no time
// scale: its calendar date and clock time, less its offset when it has one,
// as microseconds from 1970 January 1, 0h, into *us (a second of 60 runs
// into the next minute). Returns false, with why as cli_parse_date sets
// it, when text is no such date.
bool cli_parse_label(const char *text, long long *us, char *why, int size)
{
    CliZone ut;
    ut.kind = ZONE_UT;
    ut.offset = 0;
    ut.name[0] = '\0';
    long long t;
    double second;
    if (!parse_iso(text, ut, false, true, &t, &second, why, size))
        return false;
    *us = t * 1000000LL + std::llround(second * 1.0e6);
    return true;
}

// cli_tt_of_utc_fields: the UTC calendar date and time of the Unix seconds
// t (whole) plus second (0 ... 61), as TT Julian day into *tt: the date and
// time of t with second added to its seconds, so that 23:59 and 60.5 s is
// the leap second's middle. Returns 0; UTC_BEFORE_1960; UTC_NOT_A_TIME when
// the seconds pass the end of their minute (a 60 where UTC has no leap
// second).
int cli_tt_of_utc_fields(long long t, double second, double *tt, bool *dubious)
{
    long long day = t >= 0 ? t / DAYSECS : -((-t + DAYSECS - 1) / DAYSECS);
    long long sod = t - day * DAYSECS;
    long long y;
    int m, d;
    civil_from_days(day, &y, &m, &d);
    if (y < UTC_FIRST_YEAR)
        return UTC_BEFORE_1960;
    const double seconds = static_cast<double>(sod % 60) + second;
    double d1, d2;
    int j = eraDtf2d("UTC", static_cast<int>(y), m, d, static_cast<int>(sod / 3600),
                     static_cast<int>((sod / 60) % 60), seconds, &d1, &d2);
    if (j < 0 || j >= 2)
        return UTC_NOT_A_TIME;
    double tai1, tai2, tt1, tt2;
    if (eraUtctai(d1, d2, &tai1, &tai2) < 0 || eraTaitt(tai1, tai2, &tt1, &tt2) != 0)
        return UTC_NOT_A_TIME;
    *dubious = j == 1;
    *tt = tt1 + tt2;
    return 0;
}

// cli_parse_utc: reads text as cli_parse_date does, a time of UTC: with
// "Z" a time of UTC, with an offset or in a zone a civil time that far
// from UTC; a second of 60 where UTC has a leap second. *tt receives the
// TT Julian day (TT = TAI + 32.184 s, TAI - UTC from ERFA's table of leap
// seconds and, 1960 to 1972, its offsets and drift rates); *dubious is set
// for a year past the table's release, whose last count is kept. Returns 0;
// UTC_NOT_A_TIME when text is no such date (why as cli_parse_date sets
// it); UTC_BEFORE_1960 for a date before UTC began.
int cli_parse_utc(const char *text, const CliZone &zone, double *tt, bool *dubious, char *why,
                  int size)
{
    long long t;
    double second;
    if (!parse_iso(text, zone, false, true, &t, &second, why, size))
        return UTC_NOT_A_TIME;
    // A leap second is read on the second before it, which the zone's
    // offset carries as any other.
    const long long whole = std::min(static_cast<long long>(second), 59LL);
    int got = cli_tt_of_utc_fields(t + whole, second - static_cast<double>(whole), tt, dubious);
    if (got == UTC_NOT_A_TIME && second >= 60.0)
        std::snprintf(why, static_cast<std::size_t>(size), "UTC has no leap second there");
    return got;
}

// The milliseconds from 1970 January 1, 0h, of the Julian day jd, rounded
// to the millisecond, or to the second for the brief form, into *ms; false
// when the instant is beyond the written years.
static bool unix_ms(double jd, bool brief, long long *ms)
{
    double unit = brief ? 1000.0 : 1.0;   // milliseconds of the last figure
    double msd = std::round((jd - JD_UNIX) * MSDAY / unit) * unit;
    if (!std::isfinite(msd) || std::fabs(msd) > 1.0e18)
        return false;
    *ms = static_cast<long long>(msd);
    return true;
}

// The whole seconds from 1970 January 1, 0h, of ms milliseconds, rounded down.
static long long unix_seconds(long long ms)
{
    return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
}

// The longest time cli_format_time writes: a sign and 8 figures of the
// year, "-mm-ddThh:mm:ss.sss", an offset "+hh:mm:ss" whose hours may take
// the 16 figures of the largest, the terminator.
constexpr int TIME_LONGEST = 9 + 19 + 23 + 1;

// The text cli_format_time writes for ms (unix_ms) where the zone is
// offset seconds east of UT into text (TIME_LONGEST bytes, not
// terminated); returns its length. leap (0 or 1) is added to the seconds
// written: a leap second of UTC is written as the second before it, 60.
static int time_text(long long ms, long offset, const CliZone &zone, bool tt, bool brief,
                     char *text, int leap = 0)
{
    long long t = unix_seconds(ms);
    int millis = static_cast<int>(ms - t * 1000);
    long long local = t + offset;
    long long day = local >= 0 ? local / DAYSECS : -((-local + DAYSECS - 1) / DAYSECS);
    long long sod = local - day * DAYSECS;
    long long y;
    int m, d;
    civil_from_days(day, &y, &m, &d);
    char *p = text;
    if (y < 0 || y > 9999)
        *p++ = y < 0 ? '-' : '+';
    p = put_digits(p, static_cast<unsigned long long>(y < 0 ? -y : y), 4);
    *p++ = '-';
    p = put_digits(p, static_cast<unsigned>(m), 2);
    *p++ = '-';
    p = put_digits(p, static_cast<unsigned>(d), 2);
    *p++ = brief ? ' ' : 'T';
    p = put_digits(p, static_cast<unsigned long long>(sod / 3600), 2);
    *p++ = ':';
    p = put_digits(p, static_cast<unsigned long long>((sod / 60) % 60), 2);
    *p++ = ':';
    p = put_digits(p, static_cast<unsigned long long>(sod % 60 + leap), 2);
    if (!brief) {
        *p++ = '.';
        p = put_digits(p, static_cast<unsigned>(millis), 3);
    }
    if (!tt && zone.kind == ZONE_UT) {
        if (!brief)
            *p++ = 'Z';
    } else if (!tt) {
        // A local mean time's offset has seconds, written so that the time
        // and the offset name the instant.
        const unsigned long a = offset < 0 ? 0ul - static_cast<unsigned long>(offset)
                                           : static_cast<unsigned long>(offset);
        *p++ = offset < 0 ? '-' : '+';
        p = put_digits(p, a / 3600, 2);
        *p++ = ':';
        p = put_digits(p, (a / 60) % 60, 2);
        if (a % 60 != 0) {
            *p++ = ':';
            p = put_digits(p, a % 60, 2);
        }
    }
    return static_cast<int>(p - text);
}

// cli_format_time: writes the Julian day jd (UT, or TT when tt is set) into
// buf (size bytes) as an ISO 8601 date and time rounded to the millisecond,
// "2026-12-22T05:41:09.500": with "Z" for UT, with the zone's offset there
// ("+11:00", "-00:44:30" when it has seconds) for a zone, with nothing for
// TT; "?" for an instant beyond the years written. Years outside 0 ... 9999
// are written with their sign ("-0500", "+17191"). With brief set the
// table's form is written instead: a blank for the "T", whole seconds, no
// "Z".
void cli_format_time(double jd, const CliZone &zone, bool tt, bool brief, char *buf, int size)
{
    long long ms;
    if (!unix_ms(jd, brief, &ms)) {
        copy_text("?", 1, buf, size);
        return;
    }
    char text[TIME_LONGEST];
    long offset = tt ? 0 : zone_offset(zone, unix_seconds(ms));
    copy_text(text, time_text(ms, offset, zone, tt, brief, text), buf, size);
}

// cli_format_times: the full and the brief forms of cli_format_time of jd
// into text and brief (size bytes each), the zone looked up once when the
// two fall in the same second.
void cli_format_times(double jd, const CliZone &zone, bool tt, char *text, char *brief, int size)
{
    long long ms, ms_brief;
    if (!unix_ms(jd, false, &ms) || !unix_ms(jd, true, &ms_brief)) {
        cli_format_time(jd, zone, tt, false, text, size);
        cli_format_time(jd, zone, tt, true, brief, size);
        return;
    }
    const long long t = unix_seconds(ms), t_brief = unix_seconds(ms_brief);
    const long offset = tt ? 0 : zone_offset(zone, t);
    const long offset_brief = tt || t_brief == t ? offset : zone_offset(zone, t_brief);
    char buf[TIME_LONGEST];
    copy_text(buf, time_text(ms, offset, zone, tt, false, buf), text, size);
    copy_text(buf, time_text(ms_brief, offset_brief, zone, tt, true, buf), brief, size);
}

// The UTC of the TT Julian day tt as ERFA counts it: the two-part quasi
// Julian day (a day with a leap second has 86401 s) into *utc1, *utc2;
// false before 1960.
static bool utc_of_tt(double tt, double *utc1, double *utc2)
{
    double tai1, tai2;
    if (eraTttai(tt, 0.0, &tai1, &tai2) != 0 || eraTaiutc(tai1, tai2, utc1, utc2) < 0)
        return false;
    int y, m, d, hmsf[4];
    return eraD2dtf("UTC", 0, *utc1, *utc2, &y, &m, &d, hmsf) >= 0 && y >= UTC_FIRST_YEAR;
}

// cli_utc_jd: the Julian day of UTC of the TT Julian day tt, in ERFA's
// convention (the fraction of a day of 86401 s counted in that day's
// seconds); NaN before 1960.
double cli_utc_jd(double tt)
{
    double utc1, utc2;
    return utc_of_tt(tt, &utc1, &utc2) ? utc1 + utc2 : NAN;
}

// cli_tt_of_utc_jd: the TT Julian day of the UTC Julian day utc (ERFA's
// convention, cli_utc_jd's inverse); before 1960 the Julian day of UT
// plus the first offset, for the searches' spare days.
double cli_tt_of_utc_jd(double utc)
{
    double tai1, tai2, tt1, tt2;
    if (eraUtctai(utc, 0.0, &tai1, &tai2) < 0 || eraTaitt(tai1, tai2, &tt1, &tt2) != 0)
        return NAN;
    return tt1 + tt2;
}

// The text of the TT Julian day tt in UTC, in zone's civil form, rounded
// to ndp decimals of a second (0 or 3) by ERFA over the leap seconds, into
// text (TIME_LONGEST bytes); its length, 0 when there is no UTC.
static int utc_text(double tt, const CliZone &zone, bool brief, char *text)
{
    double utc1, utc2;
    int y, m, d, hmsf[4];
    if (!utc_of_tt(tt, &utc1, &utc2) ||
        eraD2dtf("UTC", brief ? 0 : 3, utc1, utc2, &y, &m, &d, hmsf) < 0)
        return 0;
    // A leap second (60) is written as 59 and one more.
    const int leap = hmsf[2] == 60 ? 1 : 0;
    const long long t = days_from_civil(y, m, d) * DAYSECS + hmsf[0] * 3600LL + hmsf[1] * 60LL +
                        hmsf[2] - leap;
    const long offset = zone_offset(zone, t);
    return time_text(t * 1000 + hmsf[3], offset, zone, false, brief, text, leap);
}

// cli_format_utc_times: the full and the brief forms of the TT Julian day
// tt as a time of UTC into text and brief (size bytes each), as
// cli_format_times writes a time of UT: "Z" or the zone's civil offset from
// UTC; a leap second as 23:59:60 ("00:59:60+01:00" an hour east); "?"
// before 1960.
void cli_format_utc_times(double tt, const CliZone &zone, char *text, char *brief, int size)
{
    char buf[TIME_LONGEST];
    int n = utc_text(tt, zone, false, buf);
    copy_text(n > 0 ? buf : "?", n > 0 ? n : 1, text, size);
    n = utc_text(tt, zone, true, buf);
    copy_text(n > 0 ? buf : "?", n > 0 ? n : 1, brief, size);
}

// cli_label_ms: the milliseconds from 1970 January 1, 0h, of the clock
// reading the command line writes for the Julian day jd of a run's scale,
// of a clock of UT or TT, or with utc set (jd TT) of UTC, a leap second
// reading as the first second of the next day, into *ms. False when the
// command line writes no time there ("?").
bool cli_label_ms(double jd, bool utc, long long *ms)
{
    if (!utc)
        return unix_ms(jd, false, ms);
    double utc1, utc2;
    int y, m, d, hmsf[4];
    if (!utc_of_tt(jd, &utc1, &utc2) || eraD2dtf("UTC", 3, utc1, utc2, &y, &m, &d, hmsf) < 0)
        return false;
    *ms = (days_from_civil(y, m, d) * DAYSECS + hmsf[0] * 3600LL + hmsf[1] * 60LL + hmsf[2]) *
              1000 + hmsf[3];
    return true;
}

// cli_leap_table_note: for the rows of TT Julian days first ... last of a
// clock of UTC, one line on standard error when the later one falls in a
// year that ERFA's table of leap seconds does not vouch for (past its
// release): its UTC keeps the table's last TAI - UTC.
void cli_leap_table_note(double first, double last)
{
    double utc1, utc2;
    int y, m, d, hmsf[4];
    if (!utc_of_tt(std::fmax(first, last), &utc1, &utc2) ||
        eraD2dtf("UTC", 0, utc1, utc2, &y, &m, &d, hmsf) < 0)
        return;
    double tai_utc;
    if (eraDat(y, m, d, 0.0, &tai_utc) == 1)
        complain("UTC in %d lies past ERFA's table of leap seconds: TAI - UTC is kept at its "
                 "last %.0f s", y, tai_utc);
}

// cli_now: the Julian day (UT) of the system clock's present instant.
double cli_now()
{
    std::timespec ts;
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return JD_UNIX + (static_cast<double>(ts.tv_sec) + 1.0e-9 * ts.tv_nsec) / SECDAY;
}

}  // namespace orvik
