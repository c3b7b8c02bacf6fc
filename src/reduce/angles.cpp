// The Sun-Earth-object triangle: its three sides and the cosines of its angles.
#include <cmath>
#include "protos.h"

namespace orvik {

double SE = 0.0;   // Sun-Earth distance, au
double SO = 0.0;   // Sun-object distance, au
double EO = 0.0;   // Earth-object distance, au
double pq = 0.0;   // cosine of the phase angle at the object (Earth-object with Sun-object)
double ep = 0.0;   // cosine of the angle of Sun-Earth with Earth-object; elongation = acos(-ep)
double qe = 0.0;   // cosine of the angle at the Sun (Sun-object with Sun-Earth)

// Sun-object distances at or below this (au) mean the object is the Sun.
constexpr double object_at_sun = 1.0e-12;

// angles: from p (Earth to object), q (Sun to object) and e (Sun to Earth),
// all in one frame and in au, sets EO = |p|, SE = |e|, SO = |q| and the
// cosines pq = p.q/(EO SO), ep = e.p/(SE EO), qe = q.e/(SO SE). When the
// object is the Sun (SO <= 1e-12) pq and qe are left as the raw dot
// products; a cosine whose two sides include a zero length is left as
// its dot product (zero) too. Returns 0.
int angles(const double p[3], const double q[3], const double e[3])
{
    EO = 0.0;
    SE = 0.0;
    SO = 0.0;
    pq = 0.0;
    ep = 0.0;
    qe = 0.0;
    for (int i = 0; i < 3; i++) {
        EO += p[i] * p[i];
        SE += e[i] * e[i];
        SO += q[i] * q[i];
        pq += p[i] * q[i];
        ep += e[i] * p[i];
        qe += q[i] * e[i];
    }
    EO = std::sqrt(EO);
    SO = std::sqrt(SO);
    SE = std::sqrt(SE);
    if (SO > object_at_sun) {
        if (EO * SO > 0.0)
            pq /= EO * SO;
        if (SO * SE > 0.0)
            qe /= SO * SE;
    }
    if (SE * EO > 0.0)
        ep /= SE * EO;
    return 0;
}

}  // namespace orvik
