// The dialogue's current instant: the date entered (JD, in the scale named
// by jdflag), its Terrestrial Dynamical Time, Universal Time and Delta T,
// and the date lines that show it.
#include <cstdio>
#include "constants.h"
#include "time/timescales.h"
#include "dialogue/dialogue.h"
#include "orvik/events.h"
#include "orvik/place.h"
#include "orvik/time.h"

namespace orvik {

double TDT = 0.0;   // current instant, Terrestrial Dynamical Time, Julian days
double UT = 0.0;    // current instant, Universal Time, Julian days
double DeltaT = 0.0;
std::int32_t cyear = 1986;   // year of the last date line: the next year prompt's default

// deltat_policy: the Delta T policy of the settings in force: 0 (the
// scales taken as one) with jdflag 0, a nonzero dtgiven as given, else the
// table.
DeltaTPolicy deltat_policy()
{
    if (jdflag == 0)
        return deltat_given(0.0);
    return dtgiven != 0.0 ? deltat_given(dtgiven) : deltat_from_table();
}

// set_time: sets TDT and UT from JD by jdflag (0: both equal JD; 1: JD is
// TDT; 2: JD is UT, Delta T by deltat_policy), DeltaT to the Delta T used
// (seconds; 0 with jdflag 0) and cyear to the year of JD. Any other jdflag
// leaves TDT and UT as they are. Prints nothing. Returns the source of the
// Delta T used (the table's with any other jdflag).
DeltaTSource set_time()
{
    DeltaTSource source = DeltaTSource::table;
    if (jdflag >= 0 && jdflag <= 2) {
        Instant now = make_instant(JD, jdflag == 2 ? TimeScale::ut : TimeScale::tt,
                                   deltat_policy());
        TDT = now.jd_tt;
        UT = now.jd_ut;
        DeltaT = now.delta_t;
        source = now.source;
    }
    std::int64_t year;
    int month, weekday;
    double day;
    jtodate(JD, &year, &month, &day, &weekday);
    cyear = static_cast<std::int32_t>(year);
    return source;
}

// update: set_time, then the date lines of the instant: "[extrapolated
// deltaT] " when Delta T comes from the formulas beyond the table; with
// jdflag 1 or 2 the line of the other time scale, then that of JD as
// entered. Returns 0.
int update()
{
    if (set_time() == DeltaTSource::extrapolated)
        std::printf("[extrapolated deltaT] ");
    if (jdflag == 1)
        jtocal(UT);
    else if (jdflag == 2)
        jtocal(TDT);
    jtocal(JD);
    return 0;
}

// jtocal: prints the date line of the Julian day J (jtodate): year, month,
// day, weekday, time of day and the time-scale suffix (TDT or UT when J is
// exactly that instant); sets cyear to its year (negative for B.C.).
// Returns 0.
int jtocal(double J)
{
    std::int64_t year;
    int month, w;
    double dd;
    jtodate(J, &year, &month, &dd, &w);
    cyear = static_cast<std::int32_t>(year);
    if (year < 0)
        std::printf("%ld B.C. ", static_cast<long>(-year));
    else
        std::printf("%ld ", static_cast<long>(year));
    std::int32_t wholeday = static_cast<std::int32_t>(dd);
    std::printf("%s %d %s", months[month - 1], static_cast<int>(wholeday), days[w]);
    hms(TWOPI * (dd - wholeday));
    if (J == TDT)
        std::printf("TDT\n");
    else if (J == UT)
        std::printf("UT\n");
    else
        std::printf("\n");
    return 0;
}

// deltat: Delta T = TDT - UT in seconds for the decimal year Y, a nonzero
// dtgiven as it is, otherwise from the table and its formulas (the pure
// deltat). Prints nothing.
double deltat(double Y)
{
    return deltat(Y, dtgiven != 0.0 ? deltat_given(dtgiven) : deltat_from_table()).seconds;
}

}  // namespace orvik
