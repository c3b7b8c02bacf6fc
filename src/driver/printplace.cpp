// The dialogue's lines of a place.
#include <cstdio>
#include "protos.h"

namespace orvik {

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

// The lines of a planet or orbit after its light time: distance, diameter,
// magnitude and phase, astrometric places, corrections, constellation and
// the apparent place, whose right ascension and declination (radians) also
// go to the eph.ans record.
static void print_planet(const Place &place)
{
    std::printf("true geocentric distance %.7f au    ", place.true_distance);
    std::printf("equatorial diameter %.2f\"\n", 2.0 * place.semidiameter);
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

// print_place: the dialogue's lines of place that its reduction left to
// the dialogue, then those of the topocentric place.
void print_place(const Place &place)
{
    if (place.kind == BodyKind::star)
        print_star(place);
    else if (place.kind == BodyKind::planet)
        print_planet(place);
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
    std::printf("diurnal aberration dRA %.3fs dDec %.2f\"\n",
                RTS * top.aberration_dra / ARCSEC_PER_TIMESEC, RTS * top.aberration_ddec);
    if (top.parallax)
        showcor("diurnal parallax", top.geocentric, top.site);
    std::printf("atmospheric refraction %.3f deg  dRA %.3fs dDec %.2f\"\n", top.refraction,
                RTS * top.refraction_dra / ARCSEC_PER_TIMESEC, top.refraction_ddec * RTS);
    std::printf("Topocentric:  Altitude %.3f deg, ", top.altitude);
    std::printf("Azimuth %.3f deg\n", top.azimuth);
    std::printf("Topocentric: R.A.");
    hms(top.ra);
    std::printf(" Dec.");
    dms(top.dec);
    std::printf("\n");
}

}  // namespace orvik
