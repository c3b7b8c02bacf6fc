// Earth orientation from the IERS: UT1 - UTC and the pole coordinates of
// a table of daily values, read and interpolated.
#ifndef ORVIK_TIME_EOP_H
#define ORVIK_TIME_EOP_H

#include <string_view>
#include <vector>
#include "orvik/errors.h"

namespace orvik {

// EopDay: one day of an IERS table, at 0h UTC.
//   mjd          Modified Julian Day of the date (0h UTC)
//   x, y         pole coordinates of the IERS, arcseconds
//   ut1_tai      UT1 - TAI, seconds (UT1 - UTC less TAI - UTC of the day:
//                smooth over a leap second)
struct EopDay {
    double mjd;
    double x, y;
    double ut1_tai;
};

// EopTable: the days of a table, one per date in order, no gaps.
struct EopTable {
    std::vector<EopDay> days;
};

// read_eop: the days of an IERS table of Earth orientation, recognised by
// its content:
//   - the fixed columns of finals2000A.all, finals.all and their daily
//     and yearly excerpts (IERS Rapid Service/Prediction Centre,
//     readme.finals2000A): the two-figure year, month and day in columns
//     1-6 (years 73 to 99 of the 1900s), the MJD in 8-15, Bulletin A's x
//     and y in 19-27 and 38-46 (arcseconds), UT1 - UTC in 59-68
//     (seconds), each after its I/P flag (I the IERS's, P predicted, both
//     read); a row that holds only the date and the MJD (the predictions'
//     end) ends the table; the nutation and Bulletin B columns are not
//     read;
//   - the EOP 14 C04 and EOP 20 C04 series (IERS Earth Orientation
//     Centre): after a heading, rows of year, month, day (with the hour in
//     EOP 20), MJD, x, y ("), UT1 - UTC (s) and further columns.
// Given: text, the table's whole text.
// Returned: the days, UT1 - UTC carried to UT1 - TAI with ERFA's leap
// seconds; an Error "line N: REASON" for a line that is not what its
// format has there (truncated, a field that is no number, a date that is
// not its MJD, a day out of order), or for a text without a row.
Result<EopTable> read_eop(std::string_view text);

// EopValue: Earth orientation at an instant.
//   ut1_utc   UT1 - UTC, seconds
//   x, y      pole coordinates, radians
struct EopValue {
    double ut1_utc;
    double x, y;
};

// eop_at: the Earth orientation at the UTC instant mjd (a Modified Julian
// Day of UTC, quasi: a day with a leap second as ERFA counts it) from the
// table: each quantity interpolated with Lagrange's cubic through the two
// days on either side (linearly between the first two and the last two),
// UT1 - UTC as UT1 - TAI less TAI - UTC of the instant. Error when mjd lies
// outside the table's first to last day.
Result<EopValue> eop_at(const EopTable &table, double mjd);

}  // namespace orvik

#endif
