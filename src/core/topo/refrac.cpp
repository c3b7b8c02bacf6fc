// Atmospheric refraction for the site's temperature and pressure: the
// dialogue's, cut off below -2 degrees of true altitude, and the command
// line's, tapered to zero below that limit or left out.
#include <cmath>
#include "orvik/models.h"
#include "protos.h"

namespace orvik {

int refraction_model = REFRACTION_CUT;

// Lowest true altitude that refrac refracts, degrees.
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

static double refrac_air(double alt, double temperature, double pressure);
static double tapered_air(double alt, double temperature, double pressure);

// refrac: refraction in degrees to add to the true (airless) altitude alt
// (degrees) to obtain the apparent altitude, for the air temperature attemp
// (degrees Celsius) and pressure atpress (millibars). Zero below -2 degrees
// and from 90 degrees up; above 15 degrees 0.00452 P / ((273 + T) tan alt),
// the first term of the refraction series, 16.27" tan z P / (273 + T);
// from -2 to 15 degrees the low-altitude formula (zero at or below 80 mb),
// evaluated at the apparent altitude, solved by four passes of a secant
// iteration on y = alt + R(y). Returns the refraction, degrees.
double refrac(double alt)
{
    return refrac_air(alt, attemp, atpress);
}

// refrac's refraction (degrees) of the true altitude alt (degrees) for the
// air temperature (degrees Celsius) and pressure (millibars).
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

// refrac_tapered: refraction in degrees to add to the true altitude alt
// (degrees): refrac's from -2 degrees up, and below that its value at -2
// degrees falling linearly to 0 at -3 degrees, so that the apparent
// altitude has no step where refrac stops (about 0.8 degree in ordinary
// air). Reads attemp and atpress as refrac does. Returns the refraction,
// degrees.
double refrac_tapered(double alt)
{
    return refraction(alt, Refraction::tapered, attemp, atpress);
}

// The tapered refraction of refrac_tapered for the given air.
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
// by model (refrac's, refrac_tapered's or none) for the air temperature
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

// refraction: the refraction in degrees of the true altitude alt (degrees)
// under refraction_model: refrac's (REFRACTION_CUT), refrac_tapered's
// (REFRACTION_TAPERED) or none (REFRACTION_NONE, airless altitudes).
// Returns the refraction, degrees.
double refraction(double alt)
{
    return refraction(alt, refraction_in_force(), attemp, atpress);
}

// refraction_in_force: the model of refraction_model.
Refraction refraction_in_force()
{
    switch (refraction_model) {
    case REFRACTION_TAPERED:
        return Refraction::tapered;
    case REFRACTION_NONE:
        return Refraction::none;
    default:
        return Refraction::cut;
    }
}

}  // namespace orvik
