// The path of the light from a body to the Earth, with the Sun's
// relativistic delay.
#include <cmath>
#include "constants.h"
#include "reduce/reduce.h"

namespace orvik {

// light_path: the path of the light (au) from a body to the Earth: P, the
// barycentric distance between the body at pb and the Earth at eb, with
// the Sun's relativistic delay 2GM/c^2 ln((E + P + Q) / (E - P + Q)), E
// the Earth's heliocentric distance and Q = |q| the body's; the delay is
// left out when E - P + Q is not positive (the body behind the Sun). Pure.
double light_path(double E, const double pb[3], const double eb[3], const double q[3])
{
    double P = 0.0, Q = 0.0;
    for (int i = 0; i < 3; i++) {
        double d = pb[i] - eb[i];
        P += d * d;
        Q += q[i] * q[i];
    }
    P = std::sqrt(P);
    Q = std::sqrt(Q);
    double den = E - P + Q;
    double path = P;
    if (den > 0.0)
        path += SUN_DELAY * std::log((E + P + Q) / den);
    return path;
}

}  // namespace orvik
