// Angle and coordinate display: the sexagesimal figures of an angle, radec, correction, deltap.
#include <cmath>
#include "constants.h"
#include "display/numtext.h"
#include "time/timescales.h"
#include "display/display.h"
#include "orvik/place.h"

namespace orvik {

// Whole part of a non-negative display quantity, held within the 16-bit range
// so that an absurd angle prints a clipped figure instead of overflowing.
static std::int16_t whole16(double s)
{
    if (!(s < 32767.0))
        return 32767;
    if (!(s > -32767.0))
        return -32767;
    return static_cast<std::int16_t>(s);
}

// Declination (radians) of a vector with z component z and length r; 0 for
// the zero vector.
static double declination(double z, double r)
{
    return r > 0.0 ? std::asin(z / r) : 0.0;
}

// Hours, minutes and milliseconds of the angle x (radians) as hms shows it:
// rounded to the millisecond, carried into the minutes and hours.
void split_hms(double x, std::int16_t *h, std::int16_t *m, std::int32_t *ms)
{
    double s = (12.0 / PI) * x;
    if (s < 0.0)
        s += 24.0;
    *h = whole16(s);
    s = 60.0 * (s - *h);
    *m = whole16(s);
    s = 60.0 * (s - *m);
    double msd = 1000.0 * s + 0.5;
    *ms = (msd >= 0.0 && msd < 2.0e9) ? static_cast<std::int32_t>(msd) : 0;
    if (*ms >= 60000) {
        *ms -= 60000;
        *m += 1;
        if (*m >= 60) {
            *m -= 60;
            *h += 1;
        }
    }
}

// hmstext: the figures hms prints for the angle x (radians), without its
// padding ("6h 45m 01.590s"), into buf of size bytes.
void hmstext(double x, char *buf, int size)
{
    std::int16_t h, m;
    std::int32_t ms;
    split_hms(x, &h, &m, &ms);
    // "%dh %02dm %02ld.%03lds": at most 6 + 8 + 13 + 2 characters.
    char text[32];
    char *p = put_integer(text, h, 1);
    *p++ = 'h';
    *p++ = ' ';
    p = put_integer(p, m, 2);
    *p++ = 'm';
    *p++ = ' ';
    p = put_integer(p, ms / 1000, 2);
    *p++ = '.';
    p = put_integer(p, ms % 1000, 3);
    *p++ = 's';
    copy_text(text, static_cast<int>(p - text), buf, size);
}

// Sign, degrees, arc minutes and arc seconds of the angle x (radians) as
// dms shows them (no carry of the rounded seconds).
void split_dms(double x, bool *negative, std::int16_t *d, std::int16_t *m, double *s)
{
    double a = x * RTD;
    *negative = a < 0.0;
    if (*negative)
        a = -a;
    *d = whole16(a);
    a = 60.0 * (a - *d);
    *m = whole16(a);
    *s = 60.0 * (a - *m);
}

// dmstext: the figures dms prints for the angle x (radians), without its
// padding ("-16d 43' 05.50\""), into buf of size bytes.
void dmstext(double x, char *buf, int size)
{
    bool negative;
    std::int16_t d, m;
    double s;
    split_dms(x, &negative, &d, &m, &s);
    // "%s%dd %02d' %05.2f\"": the seconds of an absurd angle take up to
    // 309 figures, cut as snprintf cuts them.
    char text[32 + 320];
    char *p = text;
    if (negative)
        *p++ = '-';
    p = put_integer(p, d, 1);
    *p++ = 'd';
    *p++ = ' ';
    p = put_integer(p, m, 2);
    *p++ = '\'';
    *p++ = ' ';
    p += fixed_filled(s, 2, 5, p, static_cast<int>(text + sizeof text - 1 - p));
    *p++ = '"';
    copy_text(text, static_cast<int>(p - text), buf, size);
}

// radec: right ascension, declination (radians) and length of the vector p
// into pol. A zero vector gives declination 0.
void radec(const double p[3], double pol[3])
{
    double r = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    pol[0] = zatan2(p[0], p[1]);
    pol[1] = declination(p[2], r);
    pol[2] = r;
}

// correction: the change in right ascension and declination (radians) from
// direction p to p + dv (deltap).
Correction correction(const double p[3], const double dv[3])
{
    double p1[3];
    for (int i = 0; i < 3; i++)
        p1[i] = p[i] + dv[i];
    Correction c;
    deltap(p, p1, &c.dra, &c.ddec);
    return c;
}

// deltap: change in right ascension dr and declination dd (radians) from
// direction p0 to direction p1; exact for large changes, differential for
// small ones. In the differential form a p0 with x = 0 gives the marker
// dr = 1e38, and a p0 at a pole gives dd from the exact difference.
// Returns 0.
int deltap(const double p0[3], const double p1[3], double *dr, double *dd)
{
    double P = 0.0, Q = 0.0, z = 0.0, d[3];
    for (int i = 0; i < 3; i++) {
        double x = p0[i];
        double y = p1[i];
        P += x * x;
        Q += y * y;
        d[i] = y - x;
        z += d[i] * d[i];
    }
    double A = std::sqrt(P);
    double B = std::sqrt(Q);
    if (A < 1.0e-7 || B < 1.0e-7 || z / (P + Q) > 5.0e-7) {
        double r = zatan2(p1[0], p1[1]) - zatan2(p0[0], p0[1]);
        while (r < -PI)
            r += TWOPI;
        while (r > PI)
            r -= TWOPI;
        *dr = r;
        *dd = declination(p1[2], B) - declination(p0[2], A);
        return 0;
    }
    double x = p0[0];
    double y = p0[1];
    if (x == 0.0) {
        *dr = 1.0e38;
    } else {
        double t = y / x;
        *dr = (d[1] - d[0] * y / x) / (x * (1.0 + t * t));
    }
    double s = p0[2] / A;
    double c2 = 1.0 - s * s;
    if (c2 > 0.0)
        *dd = (p1[2] / B - s) / std::sqrt(c2);
    else
        *dd = declination(p1[2], B) - std::asin(s);
    return 0;
}

}  // namespace orvik
