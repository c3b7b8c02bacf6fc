// Time: calendar dates as Julian days, Delta T and the instant of a
// computation in Terrestrial Time and Universal Time.
#ifndef ORVIK_TIME_H
#define ORVIK_TIME_H

#include <cstdint>

namespace orvik {

// caltoj: the Julian day of a calendar date, the Gregorian calendar from
// 1582 October 15 and the Julian calendar before.
//
// Given:
//   year    in the historical convention: negative for B.C., no year 0
//   month   1 ... 12 (13 and 14 are January and February of the next year)
//   day     day of the month with its fraction (0.5 is noon of the 0th)
// Returned: the Julian day (0h of the date is its .5). Pure.
double caltoj(std::int32_t year, int month, double day);

// julian_calendar_date: true when the calendar date falls before 1582
// October 15, the first day of the Gregorian calendar, so that caltoj
// reads it as a date of the Julian calendar.
bool julian_calendar_date(std::int32_t year, int month, double day);

// The time scale of a Julian day given to make_instant.
enum class TimeScale {
    tt,   // Terrestrial (Dynamical) Time
    ut,   // Universal Time
};

// Where a Delta T comes from.
enum class DeltaTSource {
    table,          // the yearly table (observed values) or the long-term
                    // parabolas before it
    extrapolated,   // the formulas after the table's last year
    given,          // a value fixed by the caller (0 makes TT = UT)
    eop,            // TT - UT1 from an IERS table of UT1 - UTC (read_eop)
};

// DeltaTPolicy: how Delta T is found.
//
// Given:
//   given     false: from the table and its formulas (deltat); true: the
//             value seconds for every date
//   seconds   the fixed Delta T, seconds (used when given is true; 0 makes
//             the two time scales one)
struct DeltaTPolicy {
    bool given = false;
    double seconds = 0.0;
};

// The policy that takes Delta T from the table and its formulas.
constexpr DeltaTPolicy deltat_from_table() { return DeltaTPolicy{false, 0.0}; }

// The policy that takes the fixed Delta T seconds (0: TT = UT).
constexpr DeltaTPolicy deltat_given(double seconds) { return DeltaTPolicy{true, seconds}; }

// DeltaTValue: a Delta T and where it came from.
struct DeltaTValue {
    double seconds;        // Delta T = TT - UT, seconds
    DeltaTSource source;
};

// deltat: Delta T = TT - UT for the decimal year Y (2000.0 + (JD - J2000) /
// 365.25) under policy.
//
// With a given value, that value for every year. Otherwise, over the yearly
// table (1620 to its last year) its entries interpolated with Bessel's
// formula to fourth differences where the table has them, with the
// correction for DE200's lunar tidal acceleration before 1955 (Meeus,
// Astronomical Algorithms, 1991, chapter 10); before 1620 two long-term
// parabolas joining at 948. After the table (source extrapolated) a
// quadratic through the last entry with the last yearly difference as its
// slope, meeting the long-term parabola of Morrison and Stephenson (2004) a
// century later, and that parabola beyond.
//
// Returned: the seconds (NaN for a NaN year) and their source. No global
// is read or written and nothing is printed.
DeltaTValue deltat(double Y, const DeltaTPolicy &policy);

// Instant: one moment in both time scales.
struct Instant {
    double jd_tt;          // Julian day, Terrestrial Time
    double jd_ut;          // Julian day, Universal Time
    double delta_t;        // TT - UT, seconds
    DeltaTSource source;   // where delta_t came from
    double pole_x = 0.0;   // pole coordinates x, y of the IERS (radians); 0 when
    double pole_y = 0.0;   // not known. Only EarthModel::iau2006 applies them.
};

// make_instant: the instant of the Julian day jd of the time scale scale,
// with Delta T from policy at the decimal year of jd.
//
// Given:
//   jd       Julian day in the scale scale
//   scale    TimeScale::tt or TimeScale::ut
//   policy   the table, or a given Delta T (deltat_given(0): TT = UT)
// Returned: jd in both scales (the other one jd -/+ Delta T / 86400),
// Delta T in seconds and its source. Pure: no global state, no printing.
Instant make_instant(double jd, TimeScale scale, const DeltaTPolicy &policy);

}  // namespace orvik

#endif
