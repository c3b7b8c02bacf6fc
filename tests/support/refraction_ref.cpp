/*
 * Gives reference refraction in degrees: the low-altitude equation is solved on top of bennett,
 * and the two outer functions choose by altitude between that solution, a tangent term, a linear
 * fade and zero.
 */
#include "refraction_ref.h"

#include <cmath>
#include <erfam.h>

namespace orviktest {

double bennett(double y, double T, double P)
{
    double minutes = 1.0 / std::tan((y + 7.31 / (y + 4.4)) * ERFA_DD2R);
    // At or below 80 mb the factor would refract downwards: none.
    double pressure = P > 80.0 ? (P - 80.0) / 930.0 : 0.0;
    double temperature = 0.0048 * (T - 10.0);
    return minutes * pressure / (60.0 + temperature * (minutes + 39.0));
}

double converged_refraction(double alt, double T, double P)
{
    // At 80 mb or less bennett gives 0, so hi closes down on alt and the result is 0.
    double lo = alt, hi = alt + 2.0;
    for (int k = 0; k < 200; k++) {
        double m = 0.5 * (lo + hi);
        if (alt + bennett(m, T, P) - m > 0.0)
            lo = m;
        else
            hi = m;
    }
    return bennett(lo, T, P);
}

double dialogue_refraction(double alt, double T, double P)
{
    if (alt >= -2.0 && alt <= 15.0)
        return converged_refraction(alt, T, P);
    if (alt > 15.0 && alt < 90.0)
        return 0.00452 * P / ((273.0 + T) * std::tan(alt * ERFA_DD2R));
    return 0.0;
}

double tapered_refraction(double alt, double T, double P)
{
    if (alt >= -2.0)
        return dialogue_refraction(alt, T, P);
    if (alt <= -3.0)
        return 0.0;
    // The factor is 0.5 at -2.5 degrees and tends to 1 at -2, so the branches join without a jump.
    return converged_refraction(-2.0, T, P) * (alt + 3.0);
}

}  // namespace orviktest
