// Calendar date to Julian day and back, angle reductions.
#include <cmath>
#include "constants.h"
#include "time/timescales.h"
#include "orvik/time.h"

namespace orvik {

const char *const months[12] = {"January", "February", "March",     "April",
                                "May",     "June",     "July",      "August",
                                "September", "October", "November", "December"};
const char *const days[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                             "Thursday", "Friday", "Saturday"};

// julian_calendar_date: true when the calendar date (year in the historical
// convention, month, day with its fraction) falls before 1582 October 15,
// the first day of the Gregorian calendar, so that caltoj reads it as a
// date of the Julian calendar.
bool julian_calendar_date(std::int32_t year, int month, double day)
{
    return year < 1582 || (year == 1582 && (month < 10 || (month == 10 && day < 15.0)));
}

// caltoj: Julian day of the calendar date (year in the historical convention,
// negative for B.C., no year 0; month; day with its fraction); a date before
// 1582 October 15 is one of the Julian calendar (julian_calendar_date),
// later ones are Gregorian. Prints nothing.
double caltoj(std::int32_t year, int month, double day)
{
    std::int32_t y = year + 4800;
    if (year < 0)
        y += 1;
    std::int32_t m = month;
    if (m <= 2) {
        m += 12;
        y -= 1;
    }
    std::int32_t e = (306 * (m + 1)) / 10;
    std::int32_t a = y / 100;
    std::int32_t b;
    if (julian_calendar_date(year, month, day))
        b = -38;
    else
        b = a / 4 - a;
    std::int32_t c = (36525 * y) / 100;
    return (b + c + e) + day - 32167.5;
}

// jtodate: the calendar date of the Julian day J (Julian calendar before
// JD 2299161, Gregorian after): year in the historical convention (negative
// for B.C., no year 0), month 1-12, day of the month with its fraction, and
// weekday (0 Sunday). NaN and instants beyond 1e9 days of JD 0 give the date
// of JD 0. Returns 0.
//
// The day-number arithmetic is exact in 32 bits over the admitted years
// -4713 to 53994; it is carried in 64 bits so that an instant far outside
// them (a long tabulation, say) cannot overflow.
int jtodate(double J, std::int64_t *year_out, int *month_out, double *day_out, int *weekday)
{
    double Jc = (J > -1.0e9 && J < 1.0e9) ? J : 0.0;
    // The civil day that contains J; floor rather than truncation, so that
    // instants before JD -0.5 fall on the right day.
    std::int64_t jd = static_cast<std::int64_t>(std::floor(Jc + 0.5));
    // Before JD 0 the divisions below would truncate negative values: carry
    // the day forward by whole 28-year cycles of the Julian calendar (which
    // keep the date and the weekday) and take the years back afterwards.
    std::int64_t cycles = jd < 0 ? (-jd) / 10227 + 1 : 0;
    std::int64_t jdc = jd + cycles * 10227;
    std::int64_t a = (100 * jdc + 3204500) / 3652425;
    std::int64_t c = jdc + 1486;
    if (jdc >= 2299161)
        c = c + a - a / 4;
    else
        c = c + 38;
    std::int64_t d = (100 * c - 12210) / 36525;
    std::int64_t x = (36525 * d) / 100;
    std::int64_t y = (100 * (c - x)) / 3061;
    std::int64_t day = c - x - (306 * y) / 10;
    std::int64_t month = y - 1;
    if (y > 13)
        month -= 12;
    std::int64_t year = d - 4715 - 28 * cycles;
    if (month > 2)
        year -= 1;
    *year_out = year <= 0 ? year - 1 : year;
    *month_out = static_cast<int>(month);
    *day_out = day + Jc - jd + 0.5;
    *weekday = static_cast<int>((jdc + 1) % 7);
    return 0;
}

// mod360: x (degrees) reduced to 0 ... 360, 360 included.
double mod360(double x)
{
    double y = x - 360.0 * std::trunc(x / 360.0);
    if (std::fabs(y) > 720.0)   // x so large that the subtraction lost the angle
        y = std::fmod(x, 360.0);
    while (y < 0.0)
        y += 360.0;
    while (y > 360.0)
        y -= 360.0;
    return y;
}

// modtp: x (radians) reduced to 0 inclusive ... 2 pi exclusive.
double modtp(double x)
{
    double y = x - TWOPI * std::floor(x / TWOPI);
    if (std::fabs(y) > 2.0 * TWOPI)   // x so large that the subtraction lost the angle
        y = std::fmod(x, TWOPI);
    while (y < 0.0)
        y += TWOPI;
    while (y >= TWOPI)
        y -= TWOPI;
    return y;
}

}  // namespace orvik
