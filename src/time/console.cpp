// Console input: the prompt routine getnum and the date and time prompts.
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <fcntl.h>
#include <unistd.h>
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

static bool stdout_closed = false;      // descriptor 1 was closed at start-up
static bool console_reported = false;  // the unwritable console has been reported

// open_standard_descriptors: makes descriptors 0, 1 and 2 open, on
// /dev/null where one is closed, so that no file the program opens later
// takes the place of the console. A closed standard output then counts as
// a console that cannot be written. To be called before any file is opened.
void open_standard_descriptors()
{
    for (int fd = 0; fd <= 2; fd++) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        int nul = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (nul >= 0 && nul != fd) {
            ::dup2(nul, fd);
            ::close(nul);
        }
        if (fd == 1)
            stdout_closed = true;
    }
}

// console_written: passes the console output on to the system. Returns
// true when everything printed so far reached it; otherwise says once on
// standard error why it could not be written and returns false.
bool console_written()
{
    if (console_reported)
        return false;
    int err = 0;
    errno = 0;
    if (stdout_closed)
        err = EBADF;
    else if (std::fflush(stdout) != 0 || std::ferror(stdout))
        err = errno != 0 ? errno : EIO;
    if (err == 0)
        return true;
    console_reported = true;
    std::fprintf(stderr, "orvik: cannot write standard output: %s\n", std::strerror(err));
    return false;
}

// console_check: ends the run (status 1) when a console write has failed
// since the last check; cheap enough for every tabulation step.
void console_check()
{
    if (stdout_closed || std::ferror(stdout))
        finish_failed();
}

// True when c is a blank (space, tab, CR, ...).
static bool blank(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// getline_console: reads one console line into buf (size bytes, terminator
// included), without its line end; the rest of a longer line is discarded,
// and said so on standard error unless it is all blanks. Passes the console
// output on to the system first, and ends the run when it cannot be
// written. Returns 0, or -1 at end of input.
int getline_console(char *buf, int size)
{
    if (!console_written())
        finish_failed();
    int n = 0;
    int ch;
    bool any = false;
    bool cut = false;
    while ((ch = std::getchar()) != EOF) {
        any = true;
        if (ch == '\n')
            break;
        if (n < size - 1)
            buf[n++] = static_cast<char>(ch);
        else if (!blank(static_cast<char>(ch)))
            cut = true;
    }
    if (n > 0 && buf[n - 1] == '\r')
        n--;
    buf[n] = '\0';
    if (cut)
        std::fprintf(stderr, "orvik: the reply was cut to %d characters\n", size - 1);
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

// Copies text (at most n bytes of it) into out (size bytes) with control
// characters written as \xNN, so that a reply quoted on the terminal cannot
// act on it.
static void printable(const char *text, std::size_t n, char *out, std::size_t size)
{
    std::size_t k = 0;
    for (std::size_t i = 0; i < n && text[i] != '\0' && k + 5 < size; i++) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7f)
            k += static_cast<std::size_t>(std::snprintf(out + k, size - k, "\\x%02x", c));
        else
            out[k++] = static_cast<char>(c);
    }
    out[k] = '\0';
}

// How a console reply was taken by getnum.
enum ReplyKind { REPLY_WHOLE, REPLY_PART, REPLY_NONUMBER, REPLY_TOOBIG };

// Parses the reply line into *num with the conversion format (one of the
// four shared ones); *num is changed only when a value was read. Sets *end
// past the text that was read.
static ReplyKind parse_reply(const char *line, void *num, const char *format, const char **end)
{
    const char *start = line;
    while (blank(*start))
        start++;
    *end = start;
    if (*start == '\0')
        return REPLY_WHOLE;
    char *stop;
    if (format == intfmt || format == lngfmt) {
        long lo = std::numeric_limits<std::int16_t>::min();
        long hi = std::numeric_limits<std::int16_t>::max();
        if (format == lngfmt) {
            lo = std::numeric_limits<std::int32_t>::min();
            hi = std::numeric_limits<std::int32_t>::max();
        }
        errno = 0;
        long v = std::strtol(start, &stop, 10);
        if (stop == start)
            return REPLY_NONUMBER;
        *end = stop;
        if (errno == ERANGE || v < lo || v > hi)
            return REPLY_TOOBIG;
        if (format == intfmt)
            *static_cast<std::int16_t *>(num) = static_cast<std::int16_t>(v);
        else
            *static_cast<std::int32_t *>(num) = static_cast<std::int32_t>(v);
    } else if (format == dblfmt) {
        double v = std::strtod(start, &stop);
        if (stop == start || std::isnan(v))
            return REPLY_NONUMBER;
        *end = stop;
        if (std::isinf(v))
            return REPLY_TOOBIG;
        *static_cast<double *>(num) = v;
    } else if (format == strfmt) {
        char word[LINESIZE];
        int used = 0;
        if (std::sscanf(start, "%39s%n", word, &used) != 1)
            return REPLY_WHOLE;
        std::strcpy(static_cast<char *>(num), word);
        *end = start + used;
    } else {
        return REPLY_WHOLE;
    }
    for (const char *rest = *end; *rest != '\0'; rest++)
        if (!blank(*rest))
            return REPLY_PART;
    return REPLY_WHOLE;
}

// Prints the value of *num with the conversion format into out.
static void show_value(const void *num, const char *format, char *out, std::size_t size)
{
    if (format == strfmt)
        std::snprintf(out, size, "%s", static_cast<const char *>(num));
    else if (format == dblfmt)
        std::snprintf(out, size, "%lf", *static_cast<const double *>(num));
    else if (format == intfmt)
        std::snprintf(out, size, "%d", static_cast<int>(*static_cast<const std::int16_t *>(num)));
    else if (format == lngfmt)
        std::snprintf(out, size, "%ld", static_cast<long>(*static_cast<const std::int32_t *>(num)));
    else
        out[0] = '\0';
}

// getnum: prompts with msg and the current value of *num as the default, and
// parses one console line into *num with the conversion format, one of
// intfmt (16-bit int), lngfmt (32-bit long), dblfmt (double) or strfmt
// (character array of at least 40). An empty or blank reply keeps the value.
// A reply that does not start with a number, or a number that does not fit
// the variable, keeps it too, and a reply of which only the start was read
// sets the value from that start; each of these is said on standard error,
// so that the console transcript stays as it is. End of input ends the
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
    const char *end;
    ReplyKind kind = parse_reply(line, num, format, &end);
    if (kind == REPLY_WHOLE)
        return 0;

    const char *start = line;
    while (blank(*start))
        start++;
    char reply[4 * LINESIZE + 1], value[LINESIZE + 320];
    if (kind == REPLY_PART) {
        printable(start, static_cast<std::size_t>(end - start), value, sizeof value);
        printable(line, sizeof line, reply, sizeof reply);
        std::fprintf(stderr, "orvik: only %s was read from \"%s\"\n", value, reply);
        return 0;
    }
    printable(line, sizeof line, reply, sizeof reply);
    show_value(num, format, value, sizeof value);
    std::fprintf(stderr, "orvik: \"%s\" %s; the value stays %s\n", reply,
                 kind == REPLY_NONUMBER ? "is not a number" : "does not fit", value);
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
