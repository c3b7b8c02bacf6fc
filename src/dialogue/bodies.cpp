// The dialogue's bodies: the built-in orbit records of the major bodies,
// the body vectors its menu and its searches leave behind, the single
// entry kepler over the front ends' ephemeris file, the refraction the
// front end chose, and the printout of the Moon's librations (menu code 11).
#include <cmath>
#include <cstddef>
#include <cstdio>
#include "constants.h"
#include "orbits/planets.h"
#include "time/timescales.h"
#include "display/display.h"
#include "ephem/ephem.h"
#include "orbits/orbits.h"
#include "reduce/reduce.h"
#include "dialogue/dialogue.h"
#include "orvik/body.h"
#include "orvik/errors.h"
#include "orvik/events.h"
#include "orvik/librations.h"
#include "orvik/models.h"
#include "orvik/place.h"
#include "orvik/ephemeris.h"

namespace orvik {

// The dialogue's records of the major planets, at which its menu codes
// point: the library's built-in records; the Earth's, which an orbit
// catalogue entry named "Earth" replaces (getorbit; the Earth itself always
// comes from the ephemeris file); and the test orbit of menu code 10,
// Mars's elements. Fields as in planets.h.
orbit mercury = MERCURY_ORBIT, venus = VENUS_ORBIT, mars = MARS_ORBIT, jupiter = JUPITER_ORBIT,
      saturn = SATURN_ORBIT, uranus = URANUS_ORBIT, neptune = NEPTUNE_ORBIT,
      pluto = PLUTO_ORBIT;
orbit earth = {"Earth          ", 2446800.5, 0.0,     0.0,     102.884, 0.999999, 0.985611,
               0.016713, 1.1791,   2446800.5, -3.86, 0.0,  nullptr, nullptr, 0.0, 0.0, 0.0};
orbit test = [] {
    orbit o = MARS_ORBIT;
    const char name[] = "Test orbit     ";
    for (std::size_t k = 0; k < sizeof name; k++)
        o.obname[k] = name[k];
    return o;
}();

double eapolar[3], rearth[3];
double pobjh[3], vobjh[3];
int refraction_model = REFRACTION_CUT;

// refraction_in_force: the model of refraction_model.
Refraction refraction_in_force()
{
    switch (refraction_model) {
    case REFRACTION_TAPERED:
        return Refraction::tapered;
    case REFRACTION_NONE:
        return Refraction::none;
    default:
        return Refraction::cut;
    }
}

// Evaluates body iobj at J into p and v; a failure ends the program: a
// date outside the ephemeris file with its report (deoutside), a damaged
// record with its report (dedamaged).
static void jplorend(double J, int iobj, double *p, double *v)
{
    int r = jpl(J, iobj, p, v);
    if (r == -2)
        dedamaged();
    if (r != 0)
        deoutside(J);
}

// The position of a body from the front ends' ephemeris file at the Julian
// date J (dynamical time). With e the Earth's record: the Earth; otherwise,
// by objnum, the geocentric Moon (3) or a major planet (1, 2, 4 to 9); any
// other code gives the Sun itself. rect receives the position relative to
// the Sun (the Moon: to the Earth's centre), J2000 equator, au; polar its
// longitude (0 to 2 pi) and latitude (radians) on the J2000 ecliptic and
// its length (au); pobjh, vobjh the position and velocity. A date outside
// the file ends the program.
static void from_file(double J, const orbit *e, double rect[3], double polar[3])
{
    double psunb[3], vsunb[3], pobjb[3], vobjb[3];
    jplorend(J, 11, psunb, vsunb);

    if (e == &earth) {
        double pm[3], vm[3], pearthb[3], vearth[3];
        jplorend(J, 10, pm, vm);
        jplorend(J, 3, pobjb, vobjb);
        earth_of_barycentre(pobjb, vobjb, pm, vm, psunb, vsunb, deinfo.emrat, pobjh, vobjh,
                            pearthb, vearth);
    } else if (objnum == 3) {
        double pm[3], vm[3];
        jplorend(J, 10, pm, vm);
        for (int k = 0; k < 3; k++) {
            pobjh[k] = pm[k];
            vobjh[k] = vm[k];
        }
    } else if (objnum >= 1 && objnum <= 9) {
        jplorend(J, objnum, pobjb, vobjb);
        for (int k = 0; k < 3; k++) {
            pobjh[k] = pobjb[k] - psunb[k];
            vobjh[k] = vobjb[k] - vsunb[k];
        }
    } else {
        for (int k = 0; k < 3; k++)
            pobjh[k] = vobjh[k] = 0.0;
    }

    for (int k = 0; k < 3; k++)
        rect[k] = pobjh[k];

    const Obliquity ob = mean_obliquity(J2000);
    double x = pobjh[0], y = pobjh[1], z = pobjh[2];
    double r = std::sqrt(x * x + y * y + z * z);
    polar[2] = r;
    double yp = ob.cos * y + ob.sin * z;
    double zp = -ob.sin * y + ob.cos * z;
    polar[0] = zatan2(x, yp);
    double sinb = r != 0.0 ? zp / r : 0.0;
    polar[1] = std::asin(sinb > 1.0 ? 1.0 : (sinb < -1.0 ? -1.0 : sinb));
}

// kepler: heliocentric position of the body of record e at the Julian date J
// (dynamical time). The Earth's record, the Moon (e null) and the major
// planets come from the front ends' ephemeris file; the test orbit (objnum
// 10) and catalogue orbits (objnum 99) from their elements
// (orbit_position). rect receives the J2000 equatorial position (au; the
// Moon geocentric), polar its longitude, latitude (radians) and distance
// (au), pobjh the position too and, from the file, vobjh the velocity. A
// date outside the file ends the program. Returns 0.
int kepler(double J, orbit *e, double rect[3], double polar[3])
{
    if (e != &earth && e != nullptr && (objnum == 10 || objnum == 99)) {
        orbit_position(J, *e, rect, polar);
        for (int k = 0; k < 3; k++)
            pobjh[k] = rect[k];
        return 0;
    }
    from_file(J, e, rect, polar);
    return 0;
}

// libprint: prints the libration angles of lib (phi, theta, psi, radians,
// J2000 equator) and their rates (radians per day), psi also reduced to one
// turn around zero, the angles re-referred to the J2000 ecliptic, and the
// ecliptic psi compared with its linear expression.
void libprint(const Librations &lib)
{
    std::printf("Equatorial J2000 lunar libration angles:\n");
    std::printf("phidot   %24.16e\n", lib.rates[0]);
    std::printf("phi      %24.16e\n", lib.equatorial[0]);
    std::printf("thetadot %24.16e\n", lib.rates[1]);
    std::printf("theta    %24.16e\n", lib.equatorial[1]);
    std::printf("psidot   %24.16e\n", lib.rates[2]);
    std::printf("psi      %24.16e", lib.equatorial[2]);
    std::printf(" = %.16e\n", libpsi(lib.equatorial[2]));
    std::printf("x = %.16e\n", -LIBRATION_OBLIQUITY * STR);
    std::printf("Ecliptic J2000 lunar libration angles:\n");
    std::printf("phi      %24.16e\n", lib.ecliptic[0]);
    std::printf("theta    %24.16e\n", lib.ecliptic[1]);
    std::printf("psi      %24.16e\n", lib.ecliptic[2]);
    double d = libwrap((lib.linear_psi - lib.ecliptic[2]) * RTS);
    std::printf("linear approx = %.5e rad, dif = %.3e\"\n", lib.linear_psi, d);
}

// librations: the Moon's libration angles and rates from the front ends'
// ephemeris file for the entered instant, at its dynamical time TDT (the
// file's time scale, whether dates are entered in UT or TDT), printed with
// the linear psi of that instant (libprint). When the file has none (a
// DE200 file has no libration series) or does not cover the instant, the
// failure is reported and the printout is made from zero angles and rates,
// its linear psi taken at the entered Julian day JD. A damaged record ends
// the program (defailed) before anything is printed. Returns 0.
int librations()
{
    EphemerisCache *cache = nullptr;
    const Ephemeris &eph = front_ephemeris(&cache);
    Librations lib{};
    if (eph.covers(TDT) && eph.carries(EphemerisItem::librations)) {
        Result<Librations> found = lunar_librations(eph, *cache, TDT);
        if (!found.has_value())
            defailed(found.error(), EphemerisFailure{TDT, true});
        lib = found.value();
    } else {
        // The report the printout has always begun with here.
        std::printf("Error, jpl() returned -1\n");
        libration_ecliptic(lib.equatorial, lib.ecliptic);
        lib.linear_psi = linear_libration_psi(JD);
    }
    libprint(lib);
    return 0;
}

}  // namespace orvik
