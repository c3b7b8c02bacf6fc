// Annual aberration in its special-relativistic form.
#include <cmath>
#include "time/timescales.h"
#include "reduce/reduce.h"
#include "orvik/place.h"

namespace orvik {

// aberrate: corrects p, the unit vector from the Earth to the object (J2000
// equator), for the aberration due to the Earth's barycentric velocity
// (au/day), in place: with V = velocity / c (c = clight_aud, au/day),
// g = sqrt(1 - V.V) and pV = p.V,
//     p' = (g p + (1 + pV / (1 + g)) V) / (1 + pV),
// a unit vector for a unit p. change, when given, receives the change of
// direction. Pure.
void aberrate(double p[3], const double velocity[3], double clight_aud, Correction *change)
{
    double V[3], x[3], d[3];
    double betasq = 0.0, pV = 0.0;
    for (int i = 0; i < 3; i++) {
        V[i] = velocity[i] / clight_aud;
        betasq += V[i] * V[i];
        pV += p[i] * V[i];
    }
    double g = std::sqrt(1.0 - betasq);
    double c1 = 1.0 + pV;
    double a = g / c1;
    double b = (1.0 + pV / (1.0 + g)) / c1;
    for (int i = 0; i < 3; i++) {
        x[i] = a * p[i] + b * V[i];
        d[i] = x[i] - p[i];
    }
    if (change != nullptr)
        *change = correction(p, d);
    for (int i = 0; i < 3; i++)
        p[i] = x[i];
}

}  // namespace orvik
