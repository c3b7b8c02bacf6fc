// Gravitational deflection of light by the Sun.
#include <cmath>
#include "constants.h"
#include "time/timescales.h"
#include "reduce/reduce.h"
#include "orvik/place.h"

namespace orvik {

// deflect: deflects p, the unit vector from the Earth to the object, for
// the Sun's gravity, in place; q is the Sun-to-object and e the Sun-to-Earth
// vector (au, same frame) and t their triangle (triangle). The correction
//     dp = 2GM/c^2 / ((1 + qe) SE) * (e pq / SE - q ep / SO),
// 2GM/c^2 the Sun's SUN_DEFLECTION (au),
// is added without renormalising p, and goes into change_vector. When the
// object lies exactly behind the Sun (1 + qe not positive), or a side of
// the triangle is zero, the correction is zero. When change is given it
// receives the change of direction (taken from the deflected p by dp), and
// elongation the elongation from the Sun (radians, its cosine held within
// +-1). Pure.
void deflect(double p[3], const double q[3], const double e[3], const Triangle &t,
             double change_vector[3], Correction *change, double *elongation)
{
    double den = (1.0 + t.qe) * t.SE;
    if (den > 0.0 && t.SO > 0.0) {
        double k = SUN_DEFLECTION / den;
        for (int i = 0; i < 3; i++) {
            change_vector[i] = k * (e[i] * t.pq / t.SE - q[i] * t.ep / t.SO);
            p[i] += change_vector[i];
        }
    } else {
        for (int i = 0; i < 3; i++)
            change_vector[i] = 0.0;
    }
    // ep is a cosine; rounding may carry it just beyond +-1.
    double c = -t.ep;
    if (c > 1.0)
        c = 1.0;
    else if (c < -1.0)
        c = -1.0;
    if (elongation != nullptr)
        *elongation = std::acos(c);
    if (change != nullptr)
        *change = correction(p, change_vector);
}

}  // namespace orvik
