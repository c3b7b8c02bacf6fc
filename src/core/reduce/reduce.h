// The steps of the apparent-place reduction: obliquity, precession,
// nutation, light time, deflection, aberration, the ecliptic place and the
// FK4 to FK5 conversion.
#ifndef ORVIK_REDUCE_REDUCE_H
#define ORVIK_REDUCE_REDUCE_H

#include <cstdint>
#include "orvik/body.h"
#include "orvik/place.h"
#include "time/timescales.h"

namespace orvik {

extern const std::int16_t nt[945];          // IAU 1980 nutation series, 105 rows of 9
double light_path(double E, const double pb[3], const double eb[3], const double q[3]);
void fk4_to_fk5(double p[3], double m[3], star *el);
void star_motion(const star &el, double q[3], double m[3]);
star fk5_star(const star &el);                     // a B1950 star carried to J2000
Obliquity mean_obliquity(double J);                // of the date J
struct Precession {                                 // J2000 to a date's mean equator, formed once
    double jd;                                      // the date, dynamical time
    enum Kind { none, matrix, long_term } kind;     // J2000 itself; within two centuries; beyond
    double P[3][3];                                 // matrix: J2000 to the date
    double general, node, inclination;              // long_term: p_A, Pi_A, pi_A, radians
    double obliquity_of_date, obliquity_j2000;      // long_term: mean obliquities, radians
};
Precession precession_of(double J);
void precess_with(const Precession &pr, double R[3], int direction);
void precess_vector(double R[3], double J, int direction);
Nutation nutation_iau1980(double J);               // of the date J
void nutate_vector(const Obliquity &ob, const Nutation &nut, double p[3],
                   Correction *change = nullptr);
struct NutationMatrix {                             // mean equator of date to true, formed once
    double N[3][3];
    double true_cos, true_sin;                      // cosine and sine of the true obliquity
};
NutationMatrix nutation_matrix(const Obliquity &ob, const Nutation &nut);
void nutate_with(const NutationMatrix &m, double p[3], Correction *change = nullptr);
struct Triangle {                                   // the Sun-Earth-object triangle (angles)
    double SE, SO, EO;                             // sides, au
    double pq, ep, qe;                             // cosines of its angles
};
Triangle triangle(const double p[3], const double q[3], const double e[3]);
void deflect(double p[3], const double q[3], const double e[3], const Triangle &t,
             double dp[3], Correction *change, double *elongation);
void aberrate(double p[3], const double vearth[3], double clight_aud,
              Correction *change);
void ecliptic_of(const double pp[3], double J, bool ofdate, const Obliquity &ob,
                 double polar[3]);
void ecliptic_of_date(const double pp[3], const Precession &pr, const Obliquity &ob,
                      double polar[3]);         // ecliptic_of of date, the precession given

}  // namespace orvik

#endif
