// The Sun-Earth-object triangle: its three sides and the cosines of its angles.
#include <cmath>
#include "reduce/reduce.h"

namespace orvik {

// Sun-object distances at or below this (au) mean the object is the Sun.
constexpr double object_at_sun = 1.0e-12;

// triangle: from p (Earth to object), q (Sun to object) and e (Sun to
// Earth), all in one frame and in au, the sides EO = |p|, SE = |e|,
// SO = |q| and the cosines pq = p.q/(EO SO) (the phase angle, at the
// object), ep = e.p/(SE EO) (elongation = acos(-ep)) and qe = q.e/(SO SE)
// (at the Sun). When the object is the Sun (SO <= 1e-12) pq and qe are
// left as the raw dot products; a cosine whose two sides include a zero
// length is left as its dot product (zero) too. Pure.
Triangle triangle(const double p[3], const double q[3], const double e[3])
{
    Triangle t{0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    for (int i = 0; i < 3; i++) {
        t.EO += p[i] * p[i];
        t.SE += e[i] * e[i];
        t.SO += q[i] * q[i];
        t.pq += p[i] * q[i];
        t.ep += e[i] * p[i];
        t.qe += q[i] * e[i];
    }
    t.EO = std::sqrt(t.EO);
    t.SO = std::sqrt(t.SO);
    t.SE = std::sqrt(t.SE);
    if (t.SO > object_at_sun) {
        if (t.EO * t.SO > 0.0)
            t.pq /= t.EO * t.SO;
        if (t.SO * t.SE > 0.0)
            t.qe /= t.SO * t.SE;
    }
    if (t.SE * t.EO > 0.0)
        t.ep /= t.SE * t.EO;
    return t;
}

}  // namespace orvik
