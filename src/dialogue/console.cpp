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
#include "constants.h"
#include "dialogue/dialogue.h"
#include "orvik/time.h"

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

// Says once on standard error that standard output cannot be written, with
// the system's reason err.
static void report_unwritable(int err)
{
    if (console_reported)
        return;
    console_reported = true;
    std::fprintf(stderr, "orvik: cannot write standard output: %s\n", std::strerror(err));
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
    report_unwritable(err);
    return false;
}

// console_check: ends the run (status 1) when a console write has failed
// since the last check; cheap enough for every tabulation step.
void console_check()
{
    if (stdout_closed || std::ferror(stdout))
        finish_failed();
}

// output_check: ends the run at once with status 1 when what was just
// written to standard output failed: descriptor 1 was closed at start-up,
// or the write that passed the buffer on to the system failed. Called right
// after the write, with errno cleared before it, so that errno still holds
// the system's reason, which is said on standard error. Cheap enough for
// every row.
void output_check()
{
    int err = errno;
    if (stdout_closed)
        err = EBADF;
    else if (!std::ferror(stdout))
        return;
    report_unwritable(err != 0 ? err : EIO);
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
enum ReplyKind { REPLY_EMPTY, REPLY_WHOLE, REPLY_PART, REPLY_NONUMBER, REPLY_TOOBIG };

// The first character of s that is not a blank.
static const char *skip_blanks(const char *s)
{
    while (blank(*s))
        s++;
    return s;
}

// REPLY_PART when anything but blanks follows the text that was read (from
// end on), else REPLY_WHOLE.
static ReplyKind rest_of_reply(const char *end)
{
    return *skip_blanks(end) != '\0' ? REPLY_PART : REPLY_WHOLE;
}

// Prompts with msg and the default shown in parentheses, then reads one
// console line into line (LINESIZE bytes). End of input ends the program.
static void ask(const char *msg, const char *shown, char line[LINESIZE])
{
    std::printf("%s (%s) ? ", msg, shown);
    if (getline_console(line, LINESIZE) < 0)
        finish();
}

// Parses the leading integer of the reply start (blanks skipped) into *v
// when it lies in [lo, hi]; *end is set past the text read.
static ReplyKind parse_integer(const char *start, long lo, long hi, long *v, const char **end)
{
    *end = start;
    if (*start == '\0')
        return REPLY_EMPTY;
    char *stop;
    errno = 0;
    long x = std::strtol(start, &stop, 10);
    if (stop == start)
        return REPLY_NONUMBER;
    *end = stop;
    if (errno == ERANGE || x < lo || x > hi)
        return REPLY_TOOBIG;
    *v = x;
    return rest_of_reply(stop);
}

// Says on standard error how a reply line that was not taken whole was
// taken: only its start read (start to end), or not read at all, the value
// staying shown. The console transcript stays as it is.
static void report_reply(const char *line, ReplyKind kind, const char *start, const char *end,
                         const char *shown)
{
    if (kind == REPLY_EMPTY || kind == REPLY_WHOLE)
        return;
    char reply[4 * LINESIZE + 1], value[LINESIZE + 320];
    printable(line, LINESIZE, reply, sizeof reply);
    if (kind == REPLY_PART) {
        printable(start, static_cast<std::size_t>(end - start), value, sizeof value);
        std::fprintf(stderr, "orvik: only %s was read from \"%s\"\n", value, reply);
        return;
    }
    std::snprintf(value, sizeof value, "%s", shown);
    std::fprintf(stderr, "orvik: \"%s\" %s; the value stays %s\n", reply,
                 kind == REPLY_NONUMBER ? "is not a number" : "does not fit", value);
}

// An integer reply for a variable that holds values in [lo, hi], its
// default shown as shown. Returns true with the value in *v when one was
// read.
static bool getinteger(const char *msg, long lo, long hi, const char *shown, long *v)
{
    char line[LINESIZE];
    ask(msg, shown, line);
    const char *start = skip_blanks(line), *end;
    ReplyKind kind = parse_integer(start, lo, hi, v, &end);
    report_reply(line, kind, start, end, shown);
    return kind == REPLY_WHOLE || kind == REPLY_PART;
}

// getnum: prompts with msg and the current value of *num as the default, and
// parses one console line into *num. An empty or blank reply keeps the
// value. A reply that does not start with a number, or a number that does
// not fit the variable, keeps it too, and a reply of which only the start
// was read sets the value from that start; each of these is said on
// standard error, so that the console transcript stays as it is. End of
// input ends the program. The default is shown in the conversion of the
// shared formats: intfmt for 16-bit integers, lngfmt for 32-bit ones,
// dblfmt for doubles, strfmt for text. Returns 0.
int getnum(const char *msg, std::int16_t *num)
{
    char shown[LINESIZE];
    std::snprintf(shown, sizeof shown, intfmt, static_cast<int>(*num));
    long v;
    if (getinteger(msg, std::numeric_limits<std::int16_t>::min(),
                   std::numeric_limits<std::int16_t>::max(), shown, &v))
        *num = static_cast<std::int16_t>(v);
    return 0;
}

int getnum(const char *msg, std::int32_t *num)
{
    char shown[LINESIZE];
    std::snprintf(shown, sizeof shown, lngfmt, static_cast<long>(*num));
    long v;
    if (getinteger(msg, std::numeric_limits<std::int32_t>::min(),
                   std::numeric_limits<std::int32_t>::max(), shown, &v))
        *num = static_cast<std::int32_t>(v);
    return 0;
}

// The double: a reply of "nan" is not a number, one beyond the range of a
// double does not fit.
int getnum(const char *msg, double *num)
{
    char shown[LINESIZE + 320];   // "%lf" of the largest double has 316 characters
    std::snprintf(shown, sizeof shown, dblfmt, *num);
    char line[LINESIZE];
    ask(msg, shown, line);
    const char *start = skip_blanks(line), *end = start;
    ReplyKind kind = REPLY_EMPTY;
    if (*start != '\0') {
        char *stop;
        double v = std::strtod(start, &stop);
        if (stop == start || std::isnan(v)) {
            kind = REPLY_NONUMBER;
        } else {
            end = stop;
            kind = std::isinf(v) ? REPLY_TOOBIG : rest_of_reply(stop);
            if (kind != REPLY_TOOBIG)
                *num = v;
        }
    }
    report_reply(line, kind, start, end, shown);
    return 0;
}

// The text: the first word of the reply (at most LINESIZE - 1 characters,
// as the line holds no more), cut to the size bytes of text, terminator
// included; the default is shown whole.
int getnum(const char *msg, char *text, std::size_t size)
{
    char line[LINESIZE];
    ask(msg, text, line);
    const char *start = skip_blanks(line), *end = start;
    ReplyKind kind = REPLY_EMPTY;
    char word[LINESIZE];
    int used = 0;
    if (size > 0 && std::sscanf(start, "%39s%n", word, &used) == 1) {
        std::snprintf(text, size, "%s", word);
        end = start + used;
        kind = rest_of_reply(end);
    }
    report_reply(line, kind, start, end, text);
    return 0;
}

// zgetdate: prompts for year, month and day; returns the Julian day of the
// date, or 0.0 after a year outside -4713 ... 53994 or the year 0. A date of
// the Julian calendar is said to be one.
double zgetdate()
{
    getnum("Calendar date: Year", &cyear);
    if (cyear > 53994 || cyear < -4713) {
        std::printf("Year out of range.\n");
        return 0.0;
    }
    if (cyear == 0) {
        std::printf("There is no year 0.\n");
        return 0.0;
    }
    getnum("Month (1-12)", &month);
    getnum("Day.fraction", &day);
    if (julian_calendar_date(cyear, month, day))
        std::printf(" Julian Calendar assumed.\n");
    return caltoj(cyear, month, day);
}

// gethms: prompts for hours, minutes and seconds; returns the time of day as
// a fraction of a day, not reduced to one day.
double gethms()
{
    getnum("Time: Hours", &hours);
    getnum("Minutes", &minutes);
    getnum("Seconds", &seconds);
    return (hours * 3600.0 + minutes * 60.0 + seconds) / SECDAY;
}

}  // namespace orvik
