// Atmospheric refraction for the site's temperature and pressure: the
// dialogue's, cut off below -2 degrees of true altitude, and the command
// line's, tapered to zero below that limit or left out.
#include <cmath>
#include "orvik/models.h"
#include "constants.h"
#include "topo/topo.h"

namespace orvik {

// Lowest true altitude that the cut refraction refracts, degrees.
constexpr double REFRAC_LOWEST = -2.0;

// True altitude below REFRAC_LOWEST over which the tapered refraction falls
// to zero, degrees.
constexpr double TAPER_WIDTH = 1.0;

// Number of secant passes of the low-altitude solution.
constexpr int refrac_passes = 4;

// Pressure at which the low-altitude formula's pressure factor vanishes, millibars.
constexpr double lowpress = 80.0;

// Refraction (degrees) at apparent altitude y (degrees) by the low-altitude
// formula: Bennett's cot(y + 7.31 / (y + 4.4)) arc minutes (Bennett 1982,
// Journal of Navigation 35, 255), scaled for pressure and temperature by
// pf and qf (whose published source is not recorded).
static double low_refraction(double y, double pf, double qf)
{
    double N = 1.0 / std::tan((y + 7.31 / (y + 4.4)) * DTR);
    return N * pf / (60.0 + qf * (N + 39.0));
}

// The cut refraction: the refraction in degrees to add to the true
// (airless) altitude alt (degrees) to obtain the apparent altitude, for the
// air temperature (degrees Celsius) and pressure (millibars). Zero below -2
// degrees and from 90 degrees up; above 15 degrees 0.00452 P / ((273 + T)
// tan alt), the first term of the refraction series, 16.27" tan z P /
// (273 + T); from -2 to 15 degrees the low-altitude formula (zero at or
// below 80 mb), evaluated at the apparent altitude, solved by four passes
// of a secant iteration on y = alt + R(y).
static double refrac_air(double alt, double temperature, double pressure)
{
    if (alt < REFRAC_LOWEST || alt >= 90.0)
        return 0.0;
    if (alt > 15.0)
        return 0.00452 * pressure / ((273.0 + temperature) * std::tan(alt * DTR));

    // The pressure factor of the low-altitude formula; at or below 80 mb it
    // would turn negative and refract downwards, so there it is 0.
    double pf = pressure > lowpress ? (pressure - lowpress) / 930.0 : 0.0;
    double qf = 0.0048 * (temperature - 10.0);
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

// The tapered refraction (degrees) of the true altitude alt (degrees) for
// the given air: the cut refraction from -2 degrees up, and below that its
// value at -2 degrees falling linearly to 0 at -3 degrees, so that the
// apparent altitude has no step where the cut one stops (about 0.8 degree
// in ordinary air).
static double tapered_air(double alt, double temperature, double pressure)
{
    if (alt >= REFRAC_LOWEST)
        return refrac_air(alt, temperature, pressure);
    double share = (alt - (REFRAC_LOWEST - TAPER_WIDTH)) / TAPER_WIDTH;
    if (!(share > 0.0))
        return 0.0;
    return refrac_air(REFRAC_LOWEST, temperature, pressure) * share;
}

// refraction: the refraction (degrees) of the true altitude alt (degrees)
// by model (cut, tapered or none) for the air temperature
// (degrees Celsius) and pressure (millibars). Pure.
double refraction(double alt, Refraction model, double temperature, double pressure)
{
    switch (model) {
    case Refraction::tapered:
        return tapered_air(alt, temperature, pressure);
    case Refraction::none:
        return 0.0;
    case Refraction::cut:
        break;
    }
    return refrac_air(alt, temperature, pressure);
}

}  // namespace orvik
