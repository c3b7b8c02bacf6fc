// Mean obliquity of the ecliptic.
#include <cmath>
#include "constants.h"
#include "time/timescales.h"
#include "reduce/reduce.h"
#include "orvik/errors.h"

namespace orvik {

// Julian centuries within which the IAU 1976 cubic is used (strictly less).
constexpr double eps_short_span = 2.0;

// mean_obliquity: mean obliquity of the ecliptic of the Julian date J
// (dynamical time), radians, with its cosine and sine. Within two Julian
// centuries of J2000 the IAU 1976 expression (Lieske et al. 1977, A&A 58,
// 1), beyond them Laskar's tenth-degree polynomial (Laskar 1986, A&A 157,
// 59) in Julian millennia. Pure.
Obliquity mean_obliquity(double J)
{
    double T = (J - J2000) / JCENTURY;   // Julian centuries from J2000
    double e;                            // arc seconds
    if (std::fabs(T) < eps_short_span) {
        e = ((0.001813 * T - 0.00059) * T - 46.815) * T + 84381.448;
    } else {
        double t = T / 10.0;             // Julian millennia from J2000
        e = (((((((((2.45e-10 * t + 5.79e-09) * t + 2.787e-07) * t + 7.12e-07) * t
                 - 3.905e-05) * t - 0.0024967) * t - 0.005138) * t + 1.99925) * t
              - 0.0155) * t - 468.093) * t + 84381.448;
    }
    const double angle = e * STR;
    return Obliquity{angle, std::cos(angle), std::sin(angle)};
}

}  // namespace orvik
