// The dialogue's lines of a place.
#include <cstdio>
#include "protos.h"

namespace orvik {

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
