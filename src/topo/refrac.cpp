// Atmospheric refraction for the site's temperature and pressure.
#include <cmath>
#include "protos.h"

namespace orvik {

// Number of secant passes of the low-altitude solution.
constexpr int refrac_passes = 4;

// Pressure at which the low-altitude formula's pressure factor vanishes, millibars.
constexpr double lowpress = 80.0;

// Refraction (degrees) at apparent altitude y (degrees) by the low-altitude
// formula: cot(y + 7.31 / (y + 4.4)) arc minutes, scaled for pressure and
// temperature by pf and qf.
static double low_refraction(double y, double pf, double qf)
{
    double N = 1.0 / std::tan((y + 7.31 / (y + 4.4)) * DTR);
    return N * pf / (60.0 + qf * (N + 39.0));
}

// refrac: refraction in degrees to add to the true (airless) altitude alt
// (degrees) to obtain the apparent altitude, for the air temperature attemp
// (degrees Celsius) and pressure atpress (millibars). Zero below -2 degrees
// and from 90 degrees up; above 15 degrees 0.00452 P / ((273 + T) tan alt);
// from -2 to 15 degrees the low-altitude formula (zero at or below 80 mb),
// evaluated at the apparent altitude, solved by four passes of a secant
// iteration on y = alt + R(y). Returns the refraction, degrees.
double refrac(double alt)
{
    if (alt < -2.0 || alt >= 90.0)
        return 0.0;
    if (alt > 15.0)
        return 0.00452 * atpress / ((273.0 + attemp) * std::tan(alt * DTR));

    // The pressure factor of the low-altitude formula; at or below 80 mb it
    // would turn negative and refract downwards, so there it is 0.
    double pf = atpress > lowpress ? (atpress - lowpress) / 930.0 : 0.0;
    double qf = 0.0048 * (attemp - 10.0);
    double y = alt, R = 0.0;
    double y0 = y, R0 = R;
    for (int pass = 0; pass < refrac_passes; pass++) {
        R = low_refraction(y, pf, qf);
        double dy = y - y0;
        double den = R - R0 - dy;
        double next;
        if (dy != 0.0 && den != 0.0)
            next = y - dy * (alt + R - y) / den;
        else
            next = alt + R;
        y0 = y;
        R0 = R;
        y = next;
    }
    return R;
}

}  // namespace orvik
