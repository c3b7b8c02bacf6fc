// Light-time correction of a body evaluated from the ephemeris or from
// Kepler's equation, with the rates of its geocentric direction.
#include <cmath>
#include "protos.h"

namespace orvik {

double lighttime = 0.0;           // light time of the last planet or orbit reduction, days
double dradt = 0.0;               // rate of geocentric right ascension, radians/day
double ddecdt = 0.0;              // rate of geocentric declination, radians/day
double dp[3] = {0.0, 0.0, 0.0};   // correction vector of the last correction step

// light_path: the path of the light (au) from a body to the Earth: P, the
// barycentric distance between the body at pb and the Earth at eb, with
// the Sun's relativistic delay 2GM/c^2 ln((E + P + Q) / (E - P + Q)), E
// the Earth's heliocentric distance and Q = |q| the body's; the delay is
// left out when E - P + Q is not positive (the body behind the Sun).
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

// lightt: corrects the object of record elemnt for light time. q is the
// object's heliocentric position at TDT (J2000 equator, au), replaced by its
// position at TDT - tau; e is the Earth's heliocentric position at TDT,
// unchanged. pobjb must hold the object at TDT and pearthb, vearth the Earth
// at TDT. Two fixed passes of
//     tau = (P + 2GM/c^2 ln((E + P + Q) / (E - P + Q))) / c,
// 2GM/c^2 the Sun's SUN_DELAY (au),
// P the barycentric object-Earth distance, E = |e|, Q = |q|, each followed
// by a new evaluation of the object at TDT - tau; when E - P + Q is not
// positive (object behind the Sun) the logarithmic term is left out.
// Sets lighttime = tau (days), dp = the change of the geocentric vector, and
// dradt, ddecdt (radians/day) from the geometric direction and the retarded
// one carried forward by the Earth's motion (zero for tau = 0); change,
// when given, receives the change of direction. Leaves pobjb and the other
// evaluation globals at the retarded time. Returns 0.
int lightt(orbit *elemnt, double q[3], const double e[3], Correction *change)
{
    double p0[3], ve[3], p[3], scratch[3];
    for (int i = 0; i < 3; i++) {
        p0[i] = q[i] - e[i];
        ve[i] = vearth[i];
    }
    double E = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
    double tau = 0.0;
    for (int pass = 0; pass < 2; pass++) {
        tau = light_path(E, pobjb, pearthb, q) / Clightaud;
        kepler(TDT - tau, elemnt, q, scratch);
    }
    lighttime = tau;
    for (int i = 0; i < 3; i++) {
        p[i] = q[i] - e[i];
        dp[i] = p[i] - p0[i];
    }
    if (change != nullptr)
        *change = correction(p0, dp);
    for (int i = 0; i < 3; i++)
        p[i] += tau * ve[i];
    deltap(p, p0, &dradt, &ddecdt);
    if (tau > 0.0) {
        dradt /= tau;
        ddecdt /= tau;
    } else {
        dradt = 0.0;
        ddecdt = 0.0;
    }
    return 0;
}

}  // namespace orvik
