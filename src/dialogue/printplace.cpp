// The dialogue's lines of a place.
#include <cstdio>
#include "constants.h"
#include "time/timescales.h"
#include "topo/topo.h"
#include "dialogue/dialogue.h"
#include "orvik/body.h"
#include "orvik/events.h"
#include "orvik/place.h"
#include "orvik/riseset.h"

namespace orvik {

// au of lunar distance per (day per degree of elongation): the phase line's
// days are the distance over it, so that they grow with the distance as
// the Moon's slower motion at apogee has them (0.082 days per degree at
// 0.00261 au, 390 000 km). Its published source is not recorded.
constexpr double PHASE_AU_PER_DAYDEG = 0.031831200545;

// moonphase: prints the phase line for a Moon x degrees (0 to 360; 360 is
// taken as 0) past full Moon at the distance dist (au): the days before the
// nearest later principal phase when more than 45 degrees past the last one,
// else the days past it, at dist / 0.031831200545 days per degree of
// elongation. Returns 0.
int moonphase(double x, double dist)
{
    static const char *const names[4] = {"Full Moon\n", "Third Quarter\n", "New Moon\n",
                                         "First Quarter\n"};
    if (!(x >= 0.0 && x < 360.0))
        x = 0.0;
    int n = static_cast<int>(x / 90.0);
    x -= 90.0 * n;
    double d = dist / PHASE_AU_PER_DAYDEG;
    if (x > 45.0) {
        std::printf("Phase %.1f days before ", (90.0 - x) * d);
        n = (n + 1) % 4;
    } else {
        std::printf("Phase %.1f days past ", x * d);
    }
    std::printf("%s", names[n]);
    return 0;
}

// The light time's line: minutes, and the change it makes.
static void print_light_time(const Place &place)
{
    std::printf("light time %.4fm,  ", MINDAY * place.light_time);
    print_correction("aberration", place.light_time_correction);
}

// The deflection, annual aberration and nutation lines of place.
static void print_corrections(const Place &place)
{
    std::printf("elongation from sun %.2f degrees, ", place.deflection_elongation / DTR);
    print_correction("light defl.", place.deflection);
    print_correction("annual aberration", place.annual_aberration);
    print_correction("nutation", place.nutation);
}

// The lines of a star: magnitude, astrometric places, corrections and the
// apparent place.
static void print_star(const Place &place)
{
    std::printf("approx. visual magnitude %.1f\n", place.magnitude);
    print_radec("Astrometric J2000.0:", place.astrometric_j2000[0], place.astrometric_j2000[1]);
    print_radec("Astrometric B1950.0:", place.astrometric_b1950[0], place.astrometric_b1950[1]);
    print_radec("Astrometric of date:", place.astrometric_of_date[0],
                place.astrometric_of_date[1]);
    print_corrections(place);
    print_radec("    Apparent:", place.ra, place.dec);
}

// The lines of a planet or orbit after its ecliptic place: light time,
// distance, diameter, magnitude and phase, astrometric places, corrections,
// constellation and the apparent place; the light-path distance (au) and
// the apparent right ascension and declination (radians) also go to the
// eph.ans record.
static void print_planet(const Place &place)
{
    print_light_time(place);
    ephfield(" %.10e", Clightaud * place.light_time);
    std::printf("true geocentric distance %.7f au    ", place.true_distance);
    std::printf("equatorial diameter %.2f\"\n", place.diameter);
    std::printf("approx. visual magnitude %.1f, phase %.3f\n", place.magnitude,
                place.illuminated);
    print_radec("Astrometric J2000.0:", place.astrometric_j2000[0], place.astrometric_j2000[1]);
    print_radec("Astrometric B1950.0:", place.astrometric_b1950[0], place.astrometric_b1950[1]);
    print_corrections(place);
    std::printf("%s.", place.constellation);
    ephfield(" %.10e", place.ra);
    ephfield(" %.10e", place.dec);
    print_radec("    Apparent:", place.ra, place.dec);
}

// The lines of the Sun after its ecliptic place: light time, corrections,
// the apparent place and longitude; the light-path distance (au) and the
// apparent right ascension and declination (radians) also go to the
// eph.ans record.
static void print_sun(const Place &place)
{
    ephfield(" %.10e", Clightaud * place.light_time);
    print_light_time(place);
    print_correction("annual aberration", place.annual_aberration);
    print_correction("nutation", place.nutation);
    ephfield(" %.10e", place.ra);
    ephfield(" %.10e", place.dec);
    print_radec("    Apparent:", place.ra, place.dec);
    std::printf("Apparent longitude %.6f deg\n", RTD * place.apparent_ecliptic[0]);
}

// The lines of the Moon: light time, nutation, geometric and apparent
// ecliptic places, distance, parallax, semidiameter, elongation,
// illuminated fraction, phase and the apparent place, whose right
// ascension and declination (radians) also go to the eph.ans record.
static void print_moon(const Place &place)
{
    std::printf("Light time = %.5f sec\n", place.light_time * SECDAY);
    print_correction("nutation", place.nutation);
    std::printf("Geometric lon %.5f, lat %.5f, rad %.7e\n", RTD * place.ecliptic[0],
                RTD * place.ecliptic[1], place.ecliptic[2]);
    std::printf("Apparent geocentric longitude %.7f deg", RTD * place.apparent_ecliptic[0]);
    dms(place.apparent_ecliptic[0]);
    std::printf("\n   Latitude %.7f deg", RTD * place.apparent_ecliptic[1]);
    dms(place.apparent_ecliptic[1]);
    std::printf("\nDistance %.8f Earth-radii\n", place.distance / Rearthau);
    std::printf("Horizontal parallax");
    dms(place.horizontal_parallax);
    std::printf("Semidiameter");
    dms(place.semidiameter);
    std::printf("\nElongation from sun %.2f deg,", RTD * place.elongation);
    std::printf("  Illuminated fraction %.2f\n", place.illuminated);
    moonphase(RTD * place.past_full, place.distance);
    ephfield(" %.10e", place.ra);
    ephfield(" %.10e", place.dec);
    std::printf("    Apparent:  R.A.");
    hms(place.ra);
    std::printf("Declination");
    dms(place.dec);
    std::printf("\n");
    std::printf("RA = %.6f deg, Dec = %.6f deg, pi = %.7f deg\n", RTD * place.ra,
                RTD * place.dec, RTD * place.horizontal_parallax);
}

// print_ecliptic: the line of the geometric ecliptic place of date that
// comes first for the Sun, planets and orbits.
void print_ecliptic(const double ecliptic[3])
{
    std::printf("ecliptic long");
    dms(ecliptic[0]);
    std::printf(" lat");
    dms(ecliptic[1]);
    std::printf(" rad %.9E\n", ecliptic[2]);
}

// print_place: the dialogue's lines of place but the first, ecliptic, line
// of the Sun, a planet or orbit (print_ecliptic, printed before the
// reduction), then those of the topocentric place.
void print_place(const Place &place)
{
    switch (place.kind) {
    case BodyKind::sun:
        print_sun(place);
        break;
    case BodyKind::moon:
        print_moon(place);
        break;
    case BodyKind::planet:
    case BodyKind::orbit:
        print_planet(place);
        break;
    case BodyKind::star:
        print_star(place);
        break;
    }
    print_topocentric(place.topocentric);
}

// print_topocentric: the lines of the topocentric place top: the local
// apparent sidereal time, the diurnal aberration and parallax (no parallax
// line for a star), the refraction with its change of right ascension
// (seconds of time) and declination (arc seconds), the altitude and
// azimuth, and the topocentric right ascension and declination.
void print_topocentric(const Topocentric &top)
{
    std::printf("Local apparent sidereal time ");
    hms(top.sidereal_time);
    std::printf("\n");
    print_correction("diurnal aberration", top.diurnal_aberration);
    if (top.parallax)
        print_correction("diurnal parallax", top.parallax_change);
    std::printf("atmospheric refraction %.3f deg  dRA %.3fs dDec %.2f\"\n", top.refraction,
                RTS * top.refraction_change.dra / ARCSEC_PER_TIMESEC,
                top.refraction_change.ddec * RTS);
    std::printf("Topocentric:  Altitude %.3f deg, ", top.altitude);
    std::printf("Azimuth %.3f deg\n", top.azimuth);
    std::printf("Topocentric: R.A.");
    hms(top.ra);
    std::printf(" Dec.");
    dms(top.dec);
    std::printf("\n");
}

// Prints the heading text and the date line of the UT Julian date t.
static void print_time(const char *heading, double t)
{
    std::printf("%s", heading);
    UT = t;
    jtocal(t);
}

// print_riseset: the transit, rising and setting times of events with their
// date lines, and the visible hours; a search that did not converge gets a
// line saying so instead of a time. The rising and setting lines follow
// only a transit found with the object crossing its threshold. The time
// (set_time) is left as it was found.
void print_riseset(const RiseSet &events)
{
    double UTsave = UT;
    bool transit = events.transit_status == EventStatus::found;
    if (transit)
        print_time("local meridian transit ", events.transit);
    else
        std::printf("transit time did not converge\n");
    bool crossing = events.rise_status != EventStatus::circumpolar &&
                    events.rise_status != EventStatus::never_rises;
    if (transit && crossing) {
        bool rise = events.rise_status == EventStatus::found;
        bool set = events.set_status == EventStatus::found;
        if (rise)
            print_time("rises ", events.rise);
        else
            std::printf("rising time did not converge\n");
        if (set)
            print_time("sets ", events.set);
        else
            std::printf("setting time did not converge\n");
        if (rise && set)
            std::printf("Visible hours %.4f\n", (events.set - events.rise) * 24.0);
    }
    // The date lines' calendar date is the dialogue's next default:
    // set_time gives back the step's own.
    UT = UTsave;
    set_time();
}

}  // namespace orvik
