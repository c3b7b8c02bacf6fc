// The Moon's physical librations from an ephemeris file, as numbers.
#ifndef ORVIK_LIBRATIONS_H
#define ORVIK_LIBRATIONS_H

#include "orvik/errors.h"

namespace orvik {

class Ephemeris;
class EphemerisCache;

// Obliquity of the J2000 ecliptic to which the libration angles are
// re-referred, arc seconds.
constexpr double LIBRATION_OBLIQUITY = 84381.406173;

// Librations: the Euler angles of the Moon's mantle at an instant.
//   equatorial   phi, theta, psi of the J2000 equator as the file gives
//                them, radians (psi grows by a turn a month)
//   rates        their rates, radians/day
//   ecliptic     phi, theta, psi re-referred to the J2000 ecliptic
//                (obliquity LIBRATION_OBLIQUITY), radians
//   linear_psi   psi's linear expression in the time, reduced to within
//                half a turn of zero, radians: compared with the
//                ecliptic psi it shows the physical libration in psi
struct Librations {
    double equatorial[3];
    double rates[3];
    double ecliptic[3];
    double linear_psi;
};

// lunar_librations: the Moon's libration angles and rates at the Julian
// date jd (the file's dynamical time).
// Given:
//   eph, cache   the ephemeris file and the caller's record cache
//   jd           Julian date, dynamical time
// Returned:
//   the Librations, or the Error of the file's evaluation: a date outside
//   the file, a file without libration series (DE200), a damaged record.
Result<Librations> lunar_librations(const Ephemeris &eph, EphemerisCache &cache, double jd);

// libration_ecliptic: the libration angles equatorial (phi, theta, psi of
// the J2000 equator, radians) re-referred to the J2000 ecliptic of
// obliquity LIBRATION_OBLIQUITY, into ecliptic (radians). Pure.
void libration_ecliptic(const double equatorial[3], double ecliptic[3]);

// linear_libration_psi: the linear expression of the ecliptic psi at the
// Julian date jd, reduced to within half a turn of zero, radians; any
// finite date. Pure.
double linear_libration_psi(double jd);

// libpsi: the angle psi (radians) reduced to one turn around zero,
// psi - 2 pi floor(psi / 2 pi + 0.5); pi itself becomes -pi. Pure.
double libpsi(double psi);

// libwrap: the difference d (arc seconds, within one turn of the
// half-turn limits) brought into [-648000, 648000]; the limits themselves
// are kept. Pure.
double libwrap(double d);

}  // namespace orvik

#endif
