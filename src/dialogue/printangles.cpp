// The dialogue's lines of angles and names: hms, dms, the lines of a place's right
// ascension and declination and of its corrections, matrices and vectors, a star's heading.
#include <cstdio>
#include "constants.h"
#include "time/timescales.h"
#include "display/display.h"
#include "dialogue/dialogue.h"
#include "orvik/place.h"

namespace orvik {

// hms: prints the angle x (radians) as hours, minutes and seconds of time,
// rounded to the millisecond. Returns 0.
int hms(double x)
{
    std::int16_t h, m;
    std::int32_t ms;
    split_hms(x, &h, &m, &ms);
    std::printf("%3dh %02dm %02ld.%03lds  ", h, m, static_cast<long>(ms / 1000),
                static_cast<long>(ms % 1000));
    return 0;
}

// dms: prints the angle x (radians) as degrees, arc minutes and arc seconds
// with two decimals (no carry). Returns 0.
int dms(double x)
{
    bool negative;
    std::int16_t d, m;
    double s;
    split_dms(x, &negative, &d, &m, &s);
    std::printf(negative ? " -" : "  ");
    std::printf("%3dd %02d' %05.2f\"  ", d, m, s);
    return 0;
}

// print_radec: the line of right ascension ra and declination dec (radians)
// after the label msg.
void print_radec(const char *msg, double ra, double dec)
{
    std::printf("%s  R.A. ", msg);
    hms(ra);
    std::printf("Dec. ");
    dms(dec);
    std::printf("\n");
}

// print_correction: the correction line of c after the label strng: the
// change in right ascension (seconds of time) and declination (arc seconds).
void print_correction(const char *strng, const Correction &c)
{
    std::printf("%s dRA %.3fs dDec %.2f\"\n", strng, RTS * c.dra / ARCSEC_PER_TIMESEC,
                RTS * c.ddec);
}

// prtmat: prints M, one row per line, then an empty line.
void prtmat(const double M[9])
{
    for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 3; c++)
            std::printf("%18.9f ", M[3 * r + c]);
        std::printf("\n");
    }
    std::printf("\n");
}

// prtvec: prints the vector v on one line, then an empty line.
void prtvec(const double v[3])
{
    for (int i = 0; i < 3; i++)
        std::printf("%18.9f ", v[i]);
    std::printf("\n\n");
}

// showcname: prints the heading line of the catalogue star name in
// (star_heading). Returns 0.
int showcname(const char *in)
{
    char heading[STARHEADING];
    star_heading(in, heading, sizeof heading);
    std::printf("\n              %s\n", heading);
    return 0;
}

}  // namespace orvik
