// Time scales: Delta T = TT - UT and the instant in both scales.
#include <cmath>
#include "orvik/time.h"
#include "constants.h"
#include "time/timescales.h"
#include "orvik/errors.h"
#include "orvik/events.h"
#include "orvik/place.h"

namespace orvik {

// Delta T at the beginning of each year 1620 + i, units of 0.01 s. Through
// 1998 the classical table the program has always carried (its published
// source is not recorded; its values from 1990 agree with the observed
// ones); from 1999 the observed values, TT - UT1 from the IERS
// Earth-orientation series (EOP C04) and the leap-second table.
const std::int16_t dt[] = {
     12400,  11900,  11500,  11000,  10600,  10200,   9800,   9500,   9100,   8800,   // 1620
      8500,   8200,   7900,   7700,   7400,   7200,   7000,   6700,   6500,   6300,   // 1630
      6200,   6000,   5800,   5700,   5500,   5400,   5300,   5100,   5000,   4900,   // 1640
      4800,   4700,   4600,   4500,   4400,   4300,   4200,   4100,   4000,   3800,   // 1650
      3700,   3600,   3500,   3400,   3300,   3200,   3100,   3000,   2800,   2700,   // 1660
      2600,   2500,   2400,   2300,   2200,   2100,   2000,   1900,   1800,   1700,   // 1670
      1600,   1500,   1400,   1400,   1300,   1200,   1200,   1100,   1100,   1000,   // 1680
      1000,   1000,    900,    900,    900,    900,    900,    900,    900,    900,   // 1690
       900,    900,    900,    900,    900,    900,    900,    900,   1000,   1000,   // 1700
      1000,   1000,   1000,   1000,   1000,   1000,   1000,   1100,   1100,   1100,   // 1710
      1100,   1100,   1100,   1100,   1100,   1100,   1100,   1100,   1100,   1100,   // 1720
      1100,   1100,   1100,   1100,   1200,   1200,   1200,   1200,   1200,   1200,   // 1730
      1200,   1200,   1200,   1200,   1300,   1300,   1300,   1300,   1300,   1300,   // 1740
      1300,   1400,   1400,   1400,   1400,   1400,   1400,   1400,   1500,   1500,   // 1750
      1500,   1500,   1500,   1500,   1500,   1600,   1600,   1600,   1600,   1600,   // 1760
      1600,   1600,   1600,   1600,   1600,   1700,   1700,   1700,   1700,   1700,   // 1770
      1700,   1700,   1700,   1700,   1700,   1700,   1700,   1700,   1700,   1700,   // 1780
      1700,   1700,   1600,   1600,   1600,   1600,   1500,   1500,   1400,   1400,   // 1790
      1370,   1340,   1310,   1290,   1270,   1260,   1250,   1250,   1250,   1250,   // 1800
      1250,   1250,   1250,   1250,   1250,   1250,   1250,   1240,   1230,   1220,   // 1810
      1200,   1170,   1140,   1110,   1060,   1020,    960,    910,    860,    800,   // 1820
       750,    700,    660,    630,    600,    580,    570,    560,    560,    560,   // 1830
       570,    580,    590,    610,    620,    630,    650,    660,    680,    690,   // 1840
       710,    720,    730,    740,    750,    760,    770,    770,    780,    780,   // 1850
       788,    782,    754,    697,    640,    602,    541,    410,    292,    182,   // 1860
       161,     10,   -102,   -128,   -269,   -324,   -364,   -454,   -471,   -511,   // 1870
      -540,   -542,   -520,   -546,   -546,   -579,   -563,   -564,   -580,   -566,   // 1880
      -587,   -601,   -619,   -664,   -644,   -647,   -609,   -576,   -466,   -374,   // 1890
      -272,   -154,     -2,    124,    264,    386,    537,    614,    775,    913,   // 1900
      1046,   1153,   1336,   1465,   1601,   1720,   1824,   1906,   2025,   2095,   // 1910
      2116,   2225,   2241,   2303,   2349,   2362,   2386,   2449,   2434,   2408,   // 1920
      2402,   2400,   2387,   2395,   2386,   2393,   2373,   2392,   2396,   2402,   // 1930
      2433,   2483,   2530,   2570,   2624,   2677,   2728,   2778,   2825,   2871,   // 1940
      2915,   2957,   2997,   3036,   3072,   3107,   3135,   3168,   3218,   3268,   // 1950
      3315,   3359,   3400,   3447,   3503,   3573,   3654,   3743,   3829,   3920,   // 1960
      4018,   4117,   4223,   4337,   4449,   4548,   4646,   4752,   4853,   4959,   // 1970
      5054,   5138,   5217,   5296,   5379,   5434,   5487,   5532,   5582,   5630,   // 1980
      5686,   5757,   5831,   5912,   5998,   6078,   6163,   6230,   6297,   6347,   // 1990
      6383,   6409,   6430,   6447,   6457,   6469,   6485,   6515,   6546,   6578,   // 2000
      6607,   6632,   6660,   6691,   6728,   6764,   6810,   6859,   6897,   6922,   // 2010
      6936,   6936,   6929,                                                           // 2020
};

constexpr int dt_last = DT_ENTRIES - 1;      // index of the last entry
constexpr double dt_last_year = DT_FIRST_YEAR + dt_last;   // year of the last entry
constexpr double dt_unit = 0.01;             // seconds per table unit
// Tidal correction of the table before 1955, seconds per year squared:
// -0.000091 (n + 26) with DE200's lunar tidal acceleration n = -23.8946"
// per century squared against the table's -26" (Meeus, Astronomical
// Algorithms, 1991, chapter 10).
constexpr double dt_tidal = -0.00019159139999999996;
constexpr double dt_tidal_epoch = 1955.0;    // year from which no correction applies
// Long-term parabola of the Earth's tidal braking (Morrison and Stephenson
// 2004): Delta T = dt_lt0 + dt_lt2 ((Y - dt_lt_epoch) / 100)^2 seconds.
constexpr double dt_lt0 = -20.0;             // seconds
constexpr double dt_lt2 = 32.0;              // seconds per century squared
constexpr double dt_lt_epoch = 1820.0;       // year of the parabola's vertex
constexpr double dt_blend = 100.0;           // years after the table to reach the parabola

// Delta T of the long-term parabola for the decimal year Y, seconds.
static double deltat_longterm(double Y)
{
    double t = (Y - dt_lt_epoch) / 100.0;
    return dt_lt0 + dt_lt2 * (t * t);
}

// The Delta T of the table and its formulas for the decimal year Y,
// seconds, and whether it comes from the formulas after the table.
static DeltaTValue deltat_tabulated(double Y)
{
    if (Y > dt_last_year) {
        if (Y >= dt_last_year + dt_blend)
            return {deltat_longterm(Y), DeltaTSource::extrapolated};
        double B = Y - dt_last_year;
        double p = dt[dt_last] - dt[dt_last - 1];
        double end = deltat_longterm(dt_last_year + dt_blend) / dt_unit;
        double a = (end - dt[dt_last] - dt_blend * p) / (dt_blend * dt_blend);
        return {dt_unit * (dt[dt_last] + p * B + a * (B * B)), DeltaTSource::extrapolated};
    }
    if (!(Y >= DT_FIRST_YEAR)) {
        if (Y < 948.0) {
            double B = 0.01 * (Y - 2000.0) + 3.75;
            return {35.0 * (B * B) + 40.0, DeltaTSource::table};
        }
        double B = 0.01 * (Y - 2000.0);
        return {(23.58 * B + 100.3) * B + 101.6, DeltaTSource::table};
    }

    double fy = std::floor(Y);
    int i = static_cast<int>(fy) - DT_FIRST_YEAR;
    double p = Y - fy;
    double T = dt[i];
    if (i + 1 <= dt_last) {
        T += p * (dt[i + 1] - dt[i]);
        if (i >= 1 && i + 2 <= dt_last) {
            // First differences d1[j] = dt[k+1] - dt[k], k = i-2+j; 0 off the table.
            double d1[5], d2[4], d3[3], d4[2];
            for (int j = 0; j < 5; j++) {
                int k = i - 2 + j;
                d1[j] = (k >= 0 && k + 1 <= dt_last) ? dt[k + 1] - dt[k] : 0.0;
            }
            for (int j = 0; j < 4; j++)
                d2[j] = d1[j + 1] - d1[j];
            for (int j = 0; j < 3; j++)
                d3[j] = d2[j + 1] - d2[j];
            for (int j = 0; j < 2; j++)
                d4[j] = d3[j + 1] - d3[j];
            double B = 0.25 * p * (p - 1.0);
            T += B * (d2[1] + d2[2]);
            B = 2.0 * B / 3.0;
            T += (p - 0.5) * B * d3[1];
            if (i >= 2) {
                B = 0.125 * B * (p + 1.0) * (p - 2.0);
                T += B * (d4[0] + d4[1]);
            }
        }
    }
    T *= dt_unit;
    if (Y < dt_tidal_epoch) {
        double d = Y - dt_tidal_epoch;
        T += dt_tidal * (d * d);
    }
    return {T, DeltaTSource::table};
}

DeltaTValue deltat(double Y, const DeltaTPolicy &policy)
{
    if (policy.given)
        return {policy.seconds, DeltaTSource::given};
    return deltat_tabulated(Y);
}

Instant make_instant(double jd, TimeScale scale, const DeltaTPolicy &policy)
{
    double Y = 2000.0 + (jd - J2000) / JYEAR;   // decimal year of the instant
    DeltaTValue d = deltat(Y, policy);
    if (scale == TimeScale::tt)
        return {jd, jd - d.seconds / SECDAY, d.seconds, d.source};
    return {jd + d.seconds / SECDAY, jd, d.seconds, d.source};
}

}  // namespace orvik
