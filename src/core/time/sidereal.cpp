// Local apparent sidereal time.
#include <cmath>
#include "constants.h"
#include "time/timescales.h"

namespace orvik {

// sidereal_time: local apparent sidereal time, in seconds of time 0 ...
// 86400 (not radians), for the Julian day j (UT) and the east longitude
// east_long (degrees): the IAU 1982 Greenwich mean sidereal time (Aoki et
// al. 1982, A&A 105, 359) plus the equation of the equinoxes (nutation in
// longitude times the cosine of the mean obliquity), with nut and ob the
// nutation and mean obliquity of the instant (its dynamical time). Any
// finite longitude is taken modulo 360 degrees. Pure.
double sidereal_time(double j, double east_long, const Nutation &nut, const Obliquity &ob)
{
    double jd0 = std::floor(j);
    double secs = j - jd0;
    if (secs < 0.5) {
        jd0 -= 0.5;
        secs += 0.5;
    } else {
        jd0 += 0.5;
        secs -= 0.5;
    }
    secs *= SECDAY;   // seconds of UT since 0h

    double T0 = (jd0 - J2000) / JCENTURY;   // Julian centuries at 0h UT
    double eqeq = SECDEG * RTD * nut.longitude * ob.cos;   // equation of the equinoxes, s
    double g0 = ((-6.2e-6 * T0 + 0.093104) * T0 + 8640184.812866) * T0 + 24110.54841;
    double r = 1.0 + ((-1.86e-5 * T0 + 0.186208) * T0 + 8640184.812866) / 3155760000.0;
    double s = r * secs + g0 + eqeq + SECDEG * std::fmod(east_long, 360.0);
    s = s - SECDAY * std::floor(s / SECDAY);
    if (s >= SECDAY)   // a tiny negative s rounds up to a full day
        s = 0.0;
    return s;
}

}  // namespace orvik
