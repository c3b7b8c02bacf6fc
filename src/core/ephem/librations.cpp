// The Moon's physical librations from the ephemeris file, referred to the
// J2000 equator and to the J2000 ecliptic.
#include <cmath>
#include "orvik/ephemeris.h"
#include "orvik/librations.h"
#include "constants.h"
#include "ephem/ephem.h"
#include "orvik/errors.h"
#include "orvik/events.h"
#include "orvik/place.h"

namespace orvik {

constexpr double psi0 = 335828.3908822;          // linear psi at J2000, arc seconds
constexpr double psirate = 1739527250.4927764;   // linear psi rate, arc seconds per Julian century
constexpr double half_arcsec = 648000.0;         // half circle, arc seconds

double libpsi(double psi)
{
    return psi - TWOPI * std::floor(psi / TWOPI + 0.5);
}

double libwrap(double d)
{
    if (d < -half_arcsec)
        d += TURNAS;
    if (d > half_arcsec)
        d -= TURNAS;
    return d;
}

// The rotation Rz(psi) Rx(theta) Rz(phi) of the equatorial angles, times
// Rx(-obliquity), taken apart into its z-x-z angles.
void libration_ecliptic(const double equatorial[3], double ecliptic[3])
{
    double M[9], P[9];
    EtoM(equatorial, M);
    midentity(P);
    mrotx(P, -LIBRATION_OBLIQUITY * STR);
    mmpy3(M, P, M);
    MtoE(M, ecliptic);
}

double linear_libration_psi(double jd)
{
    double t = (jd - J2000) / JCENTURY;   // Julian centuries from J2000
    double x = psirate * t + psi0;
    if (std::isinf(x)) {   // a date so far off that the angle overflows: count in turns
        x = psirate / TURNAS * t;
        x = (x - std::floor(x)) * TURNAS + psi0;
    }
    x = x - TURNAS * std::floor(x / TURNAS + 0.5);
    return x * STR;
}

Result<Librations> lunar_librations(const Ephemeris &eph, EphemerisCache &cache, double jd)
{
    Result<ItemState> s = eph.evaluate(cache, jd, EphemerisItem::librations);
    if (!s.has_value())
        return s.error();
    Librations lib;
    for (int i = 0; i < 3; i++) {
        lib.equatorial[i] = s.value().position[i];
        lib.rates[i] = s.value().velocity[i];
    }
    const double reduced[3] = {lib.equatorial[0], lib.equatorial[1], libpsi(lib.equatorial[2])};
    libration_ecliptic(reduced, lib.ecliptic);
    lib.linear_psi = linear_libration_psi(jd);
    return lib;
}

}  // namespace orvik
