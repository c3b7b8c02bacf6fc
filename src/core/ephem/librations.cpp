// The Moon's physical librations from the ephemeris file, referred to the
// J2000 equator and to the J2000 ecliptic.
#include <cmath>
#include <cstdio>
#include "protos.h"

namespace orvik {

constexpr int libitem = 13;                      // ephemeris item of the lunar librations
constexpr double obliquity_j2000 = 84381.406173;   // obliquity of the J2000 ecliptic, arc seconds
constexpr double psi0 = 335828.3908822;          // linear psi at J2000, arc seconds
constexpr double psirate = 1739527250.4927764;   // linear psi rate, arc seconds per Julian century
constexpr double half_arcsec = 648000.0;         // half circle, arc seconds

// libpsi: the angle psi (radians) reduced to one turn around zero,
// psi - 2 pi floor(psi / 2 pi + 0.5); pi itself becomes -pi.
double libpsi(double psi)
{
    return psi - TWOPI * std::floor(psi / TWOPI + 0.5);
}

// libwrap: the difference d (arc seconds, within one turn of the half-turn
// limits) brought into [-648000, 648000]; the limits themselves are kept.
double libwrap(double d)
{
    if (d < -half_arcsec)
        d += TURNAS;
    if (d > half_arcsec)
        d -= TURNAS;
    return d;
}

// libprint: prints the libration angles robject (phi, theta, psi, radians,
// J2000 equator) and their rates dp (radians per day), reduces psi to one
// turn around zero, re-refers the angles to the J2000 ecliptic (left in
// robject) and compares the ecliptic psi with its linear expression in the
// time J (Julian date).
void libprint(double J)
{
    std::printf("Equatorial J2000 lunar libration angles:\n");
    std::printf("phidot   %24.16e\n", dp[0]);
    std::printf("phi      %24.16e\n", robject[0]);
    std::printf("thetadot %24.16e\n", dp[1]);
    std::printf("theta    %24.16e\n", robject[1]);
    std::printf("psidot   %24.16e\n", dp[2]);
    std::printf("psi      %24.16e", robject[2]);
    double x = libpsi(robject[2]);
    robject[2] = x;
    std::printf(" = %.16e\n", x);

    double M[9], P[9];
    EtoM(robject, M);
    midentity(P);
    x = -obliquity_j2000 * STR;
    std::printf("x = %.16e\n", x);
    mrotx(P, x);
    mmpy3(M, P, M);
    MtoE(M, robject);
    std::printf("Ecliptic J2000 lunar libration angles:\n");
    std::printf("phi      %24.16e\n", robject[0]);
    std::printf("theta    %24.16e\n", robject[1]);
    std::printf("psi      %24.16e\n", robject[2]);

    double t = (J - J2000) / JCENTURY;   // Julian centuries from J2000
    x = psirate * t + psi0;
    if (std::isinf(x)) {   // a date so far off that the angle overflows: count in turns
        x = psirate / TURNAS * t;
        x = (x - std::floor(x)) * TURNAS + psi0;
    }
    x = x - TURNAS * std::floor(x / TURNAS + 0.5);
    x = x * STR;
    double d = libwrap((x - robject[2]) * RTS);
    std::printf("linear approx = %.5e rad, dif = %.3e\"\n", x, d);
}

// librations: reads the Moon's libration angles and rates from the
// ephemeris file for the entered instant, at its dynamical time TDT (the
// file's time scale, whether dates are entered in UT or TDT), and prints
// them with the linear psi of that instant (libprint). When the file has
// none (a DE200 file has no libration series), the failure is reported and
// the printout is made from zero angles and rates, its linear psi taken at
// the entered Julian day JD. A damaged record ends the program (dedamaged)
// before anything is printed. Returns 0.
int librations()
{
    int r = jpl(TDT, libitem, robject, dp);
    if (r == -2)
        dedamaged();
    double J = TDT;
    if (r < 0) {
        J = JD;
        std::printf("Error, jpl() returned %d\n", r);
        for (int i = 0; i < 3; i++) {
            robject[i] = 0.0;
            dp[i] = 0.0;
        }
    }
    libprint(J);
    return 0;
}

}  // namespace orvik
