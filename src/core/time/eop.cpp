// Earth orientation from the IERS: the tables of finals2000A.all and of
// the C04 series read into days, and UT1 - UTC and the pole interpolated.
#include "time/eop.h"
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <erfa.h>
#include <erfam.h>

namespace orvik {

namespace {

constexpr double ARCSEC_TO_RAD = ERFA_DAS2R;   // radians per arcsecond
constexpr int FIRST_1900S_YEAR = 73;           // finals: 73 ... 99 are 19xx
constexpr double FINALS_Y2K_MJD = 51544.0;     // finals: from this MJD (2000 Jan 1) 20xx
constexpr std::size_t LONGEST_LINE = 4096;     // characters of a line read

// A field of a fixed-column row: its columns (from 1) and name.
struct Column {
    std::size_t first, last;
    const char *name;
};
constexpr Column FINALS_MJD = {8, 15, "the MJD"};
constexpr Column FINALS_X = {19, 27, "x"};
constexpr Column FINALS_Y = {38, 46, "y"};
constexpr Column FINALS_UT1 = {59, 68, "UT1 - UTC"};
constexpr std::size_t FINALS_POLE_FLAG = 17;   // columns of the I/P flags
constexpr std::size_t FINALS_UT1_FLAG = 58;

// The line's text between columns first and last (from 1), blanks
// trimmed; empty past the line's end.
std::string columns(std::string_view line, std::size_t first, std::size_t last)
{
    if (line.size() < first)
        return "";
    std::string_view f = line.substr(first - 1, last - first + 1);
    while (!f.empty() && f.front() == ' ')
        f.remove_prefix(1);
    while (!f.empty() && (f.back() == ' ' || f.back() == '\r'))
        f.remove_suffix(1);
    return std::string(f);
}

// The whole of text as a decimal number into *x: an optional sign, digits
// with an optional point; false for anything else.
bool decimal_number(const std::string &text, double *x)
{
    std::size_t k = 0, digits = 0;
    if (k < text.size() && (text[k] == '+' || text[k] == '-'))
        k++;
    bool point = false;
    for (; k < text.size(); k++) {
        if (std::isdigit(static_cast<unsigned char>(text[k])))
            digits++;
        else if (text[k] == '.' && !point)
            point = true;
        else
            return false;
    }
    if (digits == 0)
        return false;
    *x = std::strtod(text.c_str(), nullptr);
    return true;
}

// The error "line N: REASON".
Error line_error(long n, const std::string &reason)
{
    return Error{"line " + std::to_string(n) + ": " + reason};
}

// True when line holds a row of the finals' fixed columns: year, month and
// day in columns 1-6 (two figures each, a blank for a leading zero), a
// blank, and the MJD with its point in column 13.
bool finals_row(std::string_view line)
{
    if (line.size() < 15 || line[6] != ' ' || line[12] != '.')
        return false;
    for (std::size_t k = 0; k < 6; k++)
        if (!std::isdigit(static_cast<unsigned char>(line[k])) && line[k] != ' ')
            return false;
    return true;
}

// The blank-separated words of line.
std::vector<std::string> words(std::string_view line)
{
    std::vector<std::string> out;
    std::size_t k = 0;
    while (k < line.size()) {
        while (k < line.size() && std::isspace(static_cast<unsigned char>(line[k])))
            k++;
        std::size_t start = k;
        while (k < line.size() && !std::isspace(static_cast<unsigned char>(line[k])))
            k++;
        if (k > start)
            out.emplace_back(line.substr(start, k - start));
    }
    return out;
}

// True when line starts a row of a C04 series: a year of four figures.
bool c04_row(std::string_view line)
{
    std::vector<std::string> w = words(line);
    if (w.empty() || w[0].size() != 4)
        return false;
    for (char c : w[0])
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

// The MJD of 0h of the Gregorian date y-m-d, or NaN for no such date.
double date_mjd(int y, int m, int d)
{
    double djm0, djm;
    return eraCal2jd(y, m, d, &djm0, &djm) == 0 ? djm : NAN;
}

// The day of mjd (0h UTC) with x, y (arcseconds) and UT1 - UTC (seconds)
// into *day, UT1 - UTC carried to UT1 - TAI; false when ERFA has no TAI -
// UTC for the date (before 1960).
bool make_day(int y, int m, int d, double mjd, double x, double yp, double ut1_utc, EopDay *day)
{
    double tai_utc;
    if (eraDat(y, m, d, 0.0, &tai_utc) < 0 || y < 1960)
        return false;
    *day = EopDay{mjd, x, yp, ut1_utc - tai_utc};
    return true;
}

// Appends the day to the table after checking that the date is its MJD
// and that it follows the day before; the reason into *why otherwise.
bool append_day(EopTable *table, int y, int m, int d, double mjd, double x, double yp,
                double ut1_utc, std::string *why)
{
    const double at = date_mjd(y, m, d);
    char text[128];
    if (!(at == mjd)) {
        std::snprintf(text, sizeof text, "the date %04d-%02d-%02d is not MJD %.2f", y, m, d, mjd);
        *why = text;
        return false;
    }
    if (!table->days.empty() && mjd != table->days.back().mjd + 1.0) {
        std::snprintf(text, sizeof text, "MJD %.2f does not follow MJD %.2f", mjd,
                      table->days.back().mjd);
        *why = text;
        return false;
    }
    EopDay day;
    if (!make_day(y, m, d, mjd, x, yp, ut1_utc, &day)) {
        *why = "a date before UTC's leap seconds (1960)";
        return false;
    }
    table->days.push_back(day);
    return true;
}

// One field of a finals row into *x; the reason into *why when it is none.
bool finals_field(std::string_view line, const Column &c, double *x, std::string *why)
{
    if (line.size() < c.last) {
        *why = "truncated: " + std::string(c.name) + " needs columns " + std::to_string(c.first) +
               "-" + std::to_string(c.last) + ", the line has " + std::to_string(line.size());
        return false;
    }
    if (!decimal_number(columns(line, c.first, c.last), x)) {
        *why = std::string(c.name) + " (columns " + std::to_string(c.first) + "-" +
               std::to_string(c.last) + ") is not a number";
        return false;
    }
    return true;
}

// A row of finals2000A into the table. Returns 1 when it is a day, 0 when
// it holds only the date and MJD (the table ends), -1 with *why otherwise.
int finals_day(std::string_view line, EopTable *table, std::string *why)
{
    double mjd, x, yp, ut1;
    if (!finals_field(line, FINALS_MJD, &mjd, why))
        return -1;
    if (columns(line, 16, LONGEST_LINE).empty())
        return 0;
    if (!finals_field(line, FINALS_X, &x, why) || !finals_field(line, FINALS_Y, &yp, why) ||
        !finals_field(line, FINALS_UT1, &ut1, why))
        return -1;
    // Bulletin A's flags: I for the IERS's values, P for predictions.
    for (std::size_t column : {FINALS_POLE_FLAG, FINALS_UT1_FLAG}) {
        const char flag = line[column - 1];
        if (flag != 'I' && flag != 'P') {
            *why = "the flag in column " + std::to_string(column) + " is not I or P";
            return -1;
        }
    }
    double yy, mm, dd;
    if (!decimal_number(columns(line, 1, 2), &yy) || !decimal_number(columns(line, 3, 4), &mm) ||
        !decimal_number(columns(line, 5, 6), &dd)) {
        *why = "the date (columns 1-6) is not YYMMDD";
        return -1;
    }
    const int year = static_cast<int>(yy) + (mjd < FINALS_Y2K_MJD ? 1900 : 2000);
    if (mjd < FINALS_Y2K_MJD && yy < FIRST_1900S_YEAR) {
        *why = "the year is before the series' 1973";
        return -1;
    }
    return append_day(table, year, static_cast<int>(mm), static_cast<int>(dd), mjd, x, yp, ut1,
                      why)
               ? 1
               : -1;
}

// A row of a C04 series into the table: year, month, day, (the hour, EOP
// 20), MJD, x, y, UT1 - UTC. Returns false with *why when it is none.
bool c04_day(std::string_view line, EopTable *table, std::string *why)
{
    std::vector<std::string> w = words(line);
    double f[8];
    std::size_t n = w.size() < 8 ? w.size() : 8;
    for (std::size_t k = 0; k < n; k++) {
        if (!decimal_number(w[k], &f[k])) {
            *why = "field " + std::to_string(k + 1) + " '" + w[k] + "' is not a number";
            return false;
        }
    }
    // EOP 20 C04 has the hour (0) before an MJD with its fraction.
    const bool hour = n >= 5 && f[3] < 24.0 && std::fabs(f[4] - date_mjd(static_cast<int>(f[0]),
                                                                        static_cast<int>(f[1]),
                                                                        static_cast<int>(f[2]))) <
                                                      1.0;
    const std::size_t need = hour ? 8 : 7;
    if (n < need) {
        *why = "truncated: " + std::to_string(n) + " fields, UT1 - UTC is field " +
               std::to_string(need);
        return false;
    }
    const std::size_t m = hour ? 4 : 3;
    return append_day(table, static_cast<int>(f[0]), static_cast<int>(f[1]),
                      static_cast<int>(f[2]), f[m], f[m + 1], f[m + 2], f[m + 3], why);
}

// Lagrange's interpolation of the quantity q of the days from index first
// (npoints of them) at mjd.
double lagrange(const std::vector<EopDay> &days, std::size_t first, std::size_t npoints, double mjd,
                double EopDay::*q)
{
    double sum = 0.0;
    for (std::size_t i = first; i < first + npoints; i++) {
        double term = days[i].*q;
        for (std::size_t j = first; j < first + npoints; j++)
            if (j != i)
                term *= (mjd - days[j].mjd) / (days[i].mjd - days[j].mjd);
        sum += term;
    }
    return sum;
}

}  // namespace

Result<EopTable> read_eop(std::string_view text)
{
    enum class Format { unknown, finals, c04 } format = Format::unknown;
    EopTable table;
    long n = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        n++;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.size() > LONGEST_LINE)
            return line_error(n, "longer than " + std::to_string(LONGEST_LINE) + " characters");
        if (words(line).empty() || line[0] == '#')
            continue;
        if (format == Format::unknown)
            format = finals_row(line) ? Format::finals : c04_row(line) ? Format::c04
                                                                       : Format::unknown;
        std::string why;
        if (format == Format::finals) {
            if (!finals_row(line))
                return line_error(n, "not a row of finals2000A (YYMMDD and the MJD in columns "
                                     "8-15)");
            int got = finals_day(line, &table, &why);
            if (got < 0)
                return line_error(n, why);
            if (got == 0)
                break;
        } else if (format == Format::c04) {
            if (!c04_row(line))
                return line_error(n, "not a row of EOP C04 (year, month, day, MJD, x, y, "
                                     "UT1 - UTC)");
            if (!c04_day(line, &table, &why))
                return line_error(n, why);
        }
        // Before the first row of a C04 series: its heading.
    }
    if (table.days.empty())
        return Error{"no rows of finals2000A or EOP C04"};
    return table;
}

Result<EopValue> eop_at(const EopTable &table, double mjd)
{
    const std::vector<EopDay> &days = table.days;
    if (days.empty() || !(mjd >= days.front().mjd && mjd <= days.back().mjd))
        return Error{"outside the table"};
    // The day at or before mjd, and the points around it.
    std::size_t k = static_cast<std::size_t>(mjd - days.front().mjd);
    if (k + 1 >= days.size())
        k = days.size() >= 2 ? days.size() - 2 : 0;
    std::size_t first = k, npoints = days.size() >= 2 ? 2 : 1;
    if (k >= 1 && k + 2 < days.size()) {
        first = k - 1;
        npoints = 4;
    }
    const double ut1_tai = lagrange(days, first, npoints, mjd, &EopDay::ut1_tai);
    const double x = lagrange(days, first, npoints, mjd, &EopDay::x);
    const double y = lagrange(days, first, npoints, mjd, &EopDay::y);
    // TAI - UTC of the instant's date and time of day.
    int iy, im, id;
    double fd, tai_utc;
    if (eraJd2cal(ERFA_DJM0, mjd, &iy, &im, &id, &fd) != 0 ||
        eraDat(iy, im, id, fd, &tai_utc) < 0)
        return Error{"no TAI - UTC for the instant"};
    return EopValue{ut1_tai + tai_utc, x * ARCSEC_TO_RAD, y * ARCSEC_TO_RAD};
}

}  // namespace orvik
