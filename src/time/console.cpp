// Console input: the prompt routine getnum and the date and time prompts.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include "protos.h"

namespace orvik {

const char *const intfmt = "%d";
const char *const lngfmt = "%ld";
const char *const dblfmt = "%lf";
const char *const strfmt = "%s";

constexpr int LINESIZE = 40;   // console line buffer, terminator included

// Defaults of the date and time prompts.
static std::int16_t month = 1;
static double day = 1.0;
static std::int16_t hours = 0;
static std::int16_t minutes = 0;
static double seconds = 0.0;

// getline_console: reads one console line into buf (size bytes, terminator
// included), without its line end; the rest of a longer line is discarded.
// Flushes the console output first. Returns 0, or -1 at end of input.
int getline_console(char *buf, int size)
{
    std::fflush(stdout);
    int n = 0;
    int ch;
    bool any = false;
    while ((ch = std::getchar()) != EOF) {
        any = true;
        if (ch == '\n')
            break;
        if (n < size - 1)
            buf[n++] = static_cast<char>(ch);
    }
    if (n > 0 && buf[n - 1] == '\r')
        n--;
    buf[n] = '\0';
    return any ? 0 : -1;
}

// scan_integer: the leading decimal integer of text into *value when it lies
// in [lo, hi]; false when text does not start with a number (blanks skipped)
// or the number does not fit.
bool scan_integer(const char *text, long lo, long hi, long *value)
{
    char *end;
    errno = 0;
    long v = std::strtol(text, &end, 10);
    if (end == text || errno == ERANGE || v < lo || v > hi)
        return false;
    *value = v;
    return true;
}

// scan_double: the leading number of text into *value; false when text does
// not start with a number (blanks skipped) or the number is not finite.
bool scan_double(const char *text, double *value)
{
    char *end;
    double v = std::strtod(text, &end);
    if (end == text || !std::isfinite(v))
        return false;
    *value = v;
    return true;
}

// getnum: prompts with msg and the current value of *num as the default, and
// parses one console line into *num with the conversion format, one of
// intfmt (16-bit int), lngfmt (32-bit long), dblfmt (double) or strfmt
// (character array of at least 40). An empty or unparsable reply, or a number
// that does not fit the variable, keeps the value. End of input ends the
// program. Returns 0.
int getnum(const char *msg, void *num, const char *format)
{
    std::printf("%s (", msg);
    if (format == strfmt)
        std::printf(format, static_cast<char *>(num));
    else if (format == dblfmt)
        std::printf(format, *static_cast<double *>(num));
    else if (format == intfmt)
        std::printf(format, static_cast<int>(*static_cast<std::int16_t *>(num)));
    else if (format == lngfmt)
        std::printf(format, static_cast<long>(*static_cast<std::int32_t *>(num)));
    else
        std::printf("Illegal input format\n");
    std::printf(") ? ");

    char line[LINESIZE];
    if (getline_console(line, LINESIZE) < 0)
        finish();
    if (line[0] == '\0')
        return 0;

    long lv;
    double dv;
    if (format == intfmt) {
        if (scan_integer(line, std::numeric_limits<std::int16_t>::min(),
                          std::numeric_limits<std::int16_t>::max(), &lv))
            *static_cast<std::int16_t *>(num) = static_cast<std::int16_t>(lv);
    } else if (format == lngfmt) {
        if (scan_integer(line, std::numeric_limits<std::int32_t>::min(),
                          std::numeric_limits<std::int32_t>::max(), &lv))
            *static_cast<std::int32_t *>(num) = static_cast<std::int32_t>(lv);
    } else if (format == dblfmt) {
        if (scan_double(line, &dv))
            *static_cast<double *>(num) = dv;
    } else if (format == strfmt) {
        char word[LINESIZE];
        if (std::sscanf(line, "%39s", word) == 1)
            std::strcpy(static_cast<char *>(num), word);
    }
    return 0;
}

// zgetdate: prompts for year, month and day; returns the Julian day of the
// date, or 0.0 after a year outside -4713 ... 53994 or the year 0.
double zgetdate()
{
    getnum("Calendar date: Year", &cyear, lngfmt);
    if (cyear > 53994 || cyear < -4713) {
        std::printf("Year out of range.\n");
        return 0.0;
    }
    if (cyear == 0) {
        std::printf("There is no year 0.\n");
        return 0.0;
    }
    getnum("Month (1-12)", &month, intfmt);
    getnum("Day.fraction", &day, dblfmt);
    return caltoj(cyear, month, day);
}

// gethms: prompts for hours, minutes and seconds; returns the time of day as
// a fraction of a day, not reduced to one day.
double gethms()
{
    getnum("Time: Hours", &hours, intfmt);
    getnum("Minutes", &minutes, intfmt);
    getnum("Seconds", &seconds, dblfmt);
    return (hours * 3600.0 + minutes * 60.0 + seconds) / 86400.0;
}

}  // namespace orvik
