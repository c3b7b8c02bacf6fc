// The settings file orvik.ini read from its text: the values of its lines,
// each checked against the range of its line; and that text read from a
// file.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include "orvik/settings.h"
#include "settings_text.h"
#include "orvik/errors.h"
#include "orvik/events.h"
#include "orvik/place.h"
#include "orvik/site.h"

namespace orvik {

// scan_integer: the leading decimal integer of text (blanks skipped) into
// *value, one beyond the range of long as LONG_MIN or LONG_MAX, which lie
// outside the range of every setting; *end, when given, is set past the
// number. Returns false when text does not start with a number.
bool scan_integer(const char *text, long *value, const char **end)
{
    char *stop;
    long v = std::strtol(text, &stop, 10);
    if (stop == text)
        return false;
    *value = v;
    if (end != nullptr)
        *end = stop;
    return true;
}

// scan_double: the leading number of text (blanks skipped) into *value, one
// too large for a double as an infinity of its sign; *end, when given, is
// set past the number. Returns false when text does not start with a
// number, or the number is NaN, which is no quantity at all.
bool scan_double(const char *text, double *value, const char **end)
{
    char *stop;
    double v = std::strtod(text, &stop);
    if (stop == text || std::isnan(v))
        return false;
    *value = v;
    if (end != nullptr)
        *end = stop;
    return true;
}

// Values a site can have. A height of -12 km lies below the deepest ocean
// floor, 1e8 m is a quarter of the way to the Moon; the refraction
// formulas divide by 273 + T and turn absurd long before absolute zero.
const IniRange iniranges[NINIRANGES] = {
    {1, "longitude", -360.0, 360.0},    // degrees
    {2, "latitude", -90.0, 90.0},       // degrees
    {3, "height", -12000.0, 1.0e8},     // metres
    {4, "temperature", -100.0, 60.0},   // degrees Celsius
    {5, "pressure", 0.0, 2000.0},       // millibars
    {7, "Delta T", -1.0e6, 1.0e6},      // seconds
};

// ini_range: the range of the value of orvik.ini line number line, or null
// for a line that has none (6, the time-scale flag; 8, the file name).
const IniRange *ini_range(int line)
{
    for (const IniRange &r : iniranges)
        if (r.line == line)
            return &r;
    return nullptr;
}

// range_message: checks the value x against the range r. Returns 0 when x
// lies within it (bounds included); otherwise writes "<quantity> <x> is
// outside <low> ... <high>" into msg (size bytes) and returns 1. An
// infinite x (a number too large for a double) is shown as written, the
// text written, when that is given.
int range_message(const IniRange *r, double x, char *msg, std::size_t size, const char *written)
{
    if (x >= r->low && x <= r->high)
        return 0;
    if (!std::isfinite(x) && written != nullptr)
        std::snprintf(msg, size, "%s %s is outside %.15g ... %.15g", r->quantity, written, r->low,
                      r->high);
    else
        std::snprintf(msg, size, "%s %.15g is outside %.15g ... %.15g", r->quantity, x, r->low,
                      r->high);
    return 1;
}

namespace {

constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";   // UTF-8

// A reason for a line not taken, as read_settings_lines gives it.
using Reason = char[SETTINGS_REASON_CHARS + 1];

// The next line of *rest into line (size bytes), without its line feed,
// *rest then past it. Of a longer line the first size - 1 characters are
// kept; a NUL byte ends the line's text. Returns false when *rest is empty:
// the text has ended.
bool next_line(std::string_view *rest, char *line, std::size_t size)
{
    if (rest->empty())
        return false;
    std::size_t end = rest->find('\n');
    std::size_t n = std::min(end == std::string_view::npos ? rest->size() : end, size - 1);
    std::memcpy(line, rest->data(), n);
    line[n] = '\0';
    rest->remove_prefix(end == std::string_view::npos ? rest->size() : end + 1);
    return true;
}

// The number at the start of line as written, the blanks before it
// skipped, up to end (where scanning it stopped), into out (size bytes).
void number_text(const char *line, const char *end, char *out, std::size_t size)
{
    while (line < end && std::isspace(static_cast<unsigned char>(*line)))
        line++;
    std::snprintf(out, size, "%.*s", static_cast<int>(end - line), line);
}

// Says in why that line is not what it should be: its text in quotes,
// without a carriage return at its end, and then what (" is not a number").
void line_is_not(const char *line, const char *what, Reason why)
{
    int n = static_cast<int>(std::strlen(line));
    if (n > 0 && line[n - 1] == '\r')
        n--;
    std::snprintf(why, sizeof(Reason), "\"%.*s\"%s", n, line, what);
}

// Line n (1 to 5, 7) as the value *x, which it keeps when the line is not
// taken; why says why.
LineState number_line(int n, const char *line, double *x, Reason why)
{
    double v;
    const char *end;
    if (!scan_double(line, &v, &end)) {
        line_is_not(line, " is not a number", why);
        return LineState::no_value;
    }
    char written[SETTINGS_VALUE_CHARS + 1];
    number_text(line, end, written, sizeof written);
    if (range_message(ini_range(n), v, why, sizeof(Reason), written) != 0)
        return LineState::out_of_range;
    *x = v;
    return LineState::taken;
}

// Line 6 as the time-scale flag *flag, which it keeps when the line is not
// taken; why says why.
LineState flag_line(const char *line, std::int16_t *flag, Reason why)
{
    long v;
    const char *end;
    if (!scan_integer(line, &v, &end)) {
        line_is_not(line, " is not a number", why);
        return LineState::no_value;
    }
    if (v < 0 || v > 2) {
        char written[SETTINGS_VALUE_CHARS + 1];
        number_text(line, end, written, sizeof written);
        std::snprintf(why, sizeof(Reason), "time-scale flag %s is not 0, 1 or 2", written);
        return LineState::out_of_range;
    }
    *flag = static_cast<std::int16_t>(v);
    return LineState::taken;
}

// Line 8 as the ephemeris file name *name, its first blank-delimited word,
// which it keeps when the line is blank or the word is too long to be a
// file name; why says why.
LineState name_line(const char *line, std::string *name, Reason why)
{
    const char *word = line;
    while (std::isspace(static_cast<unsigned char>(*word)))
        word++;
    std::size_t n = 0;
    while (word[n] != '\0' && !std::isspace(static_cast<unsigned char>(word[n])))
        n++;
    if (n == 0) {
        line_is_not(line, " names no ephemeris file", why);
        return LineState::no_value;
    }
    if (n >= SETTINGS_NAME_CHARS) {
        std::snprintf(why, sizeof(Reason), "the file name is longer than %zu characters",
                      SETTINGS_NAME_CHARS - 1);
        return LineState::out_of_range;
    }
    name->assign(word, n);
    return LineState::taken;
}

}  // namespace

// read_settings_lines: the settings of text, each line taken or not as it
// holds a value within its range, the rest the defaults.
Result<Settings> read_settings_lines(std::string_view text, const Settings &defaults)
{
    Settings s = defaults;
    double site[5] = {defaults.site.longitude, defaults.site.latitude, defaults.site.height,
                      defaults.site.temperature, defaults.site.pressure};
    for (int k = 0; k < SETTINGS_LINES; k++) {
        s.line[k] = LineState::missing;
        s.reason[k].clear();
    }
    if (text.substr(0, BYTE_ORDER_MARK.size()) == BYTE_ORDER_MARK)
        text.remove_prefix(BYTE_ORDER_MARK.size());

    char line[SETTINGS_NAME_CHARS + 1];
    Reason why;
    for (int n = 1; n <= SETTINGS_LINES; n++) {
        std::size_t size = n < SETTINGS_LINES ? SETTINGS_VALUE_CHARS + 1 : sizeof line;
        if (!next_line(&text, line, size))
            break;
        LineState state;
        if (n <= 5)
            state = number_line(n, line, &site[n - 1], why);
        else if (n == 6)
            state = flag_line(line, &s.time_scale, why);
        else if (n == 7)
            state = number_line(n, line, &s.delta_t, why);
        else
            state = name_line(line, &s.ephemeris, why);
        s.line[n - 1] = state;
        if (state != LineState::taken)
            s.reason[n - 1] = why;
    }

    Result<Site> made = make_site(site[0], site[1], site[2], site[3], site[4]);
    if (!made.has_value())
        return made.error();
    s.site = made.value();
    return s;
}

// read_settings: the settings of text, every line present taken; else the
// first line that is not, and why.
Result<Settings> read_settings(std::string_view text, const Settings &defaults)
{
    Result<Settings> s = read_settings_lines(text, defaults);
    if (!s.has_value())
        return s;
    for (int k = 0; k < SETTINGS_LINES; k++) {
        LineState state = s.value().line[k];
        if (state == LineState::no_value || state == LineState::out_of_range)
            return Error{"line " + std::to_string(k + 1) + ": " + s.value().reason[k]};
    }
    return s;
}

// settings_text: the text of the settings file f as read_settings reads it:
// its first SETTINGS_LINES lines, each with its line feed; of a longer line
// its first SETTINGS_NAME_CHARS + 3 characters, more than is read of any
// line (a byte-order mark before the first included), the rest discarded.
std::string settings_text(std::FILE *f)
{
    constexpr std::size_t kept = SETTINGS_NAME_CHARS + 3;
    std::string text;
    int ch = 0;
    for (int n = 0; n < SETTINGS_LINES && ch != EOF; n++) {
        std::size_t length = 0;
        while ((ch = std::getc(f)) != EOF) {
            if (ch == '\n') {
                text += '\n';
                break;
            }
            if (length++ < kept)
                text += static_cast<char>(ch);
        }
    }
    return text;
}

// settings_file_text: the text of the settings file path (settings_text),
// or why it cannot be had. The file is opened without blocking and only
// when it is a regular file, so that neither a FIFO nor a device is waited
// for or read.
Result<std::string> settings_file_text(const char *path)
{
    const Error unreadable{std::string("cannot read the settings file ") + path};
    struct stat st;
    if (::stat(path, &st) != 0 || !S_ISREG(st.st_mode))
        return unreadable;
    int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return unreadable;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::fcntl(fd, F_SETFL, 0) != 0) {
        ::close(fd);
        return unreadable;
    }
    std::FILE *f = ::fdopen(fd, "r");
    if (f == nullptr) {
        ::close(fd);
        return unreadable;
    }
    std::string text = settings_text(f);
    bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed)
        return unreadable;
    return text;
}

}  // namespace orvik
