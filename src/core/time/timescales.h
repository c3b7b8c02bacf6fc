// Calendar dates and Julian days, Delta T, sidereal time and the
// reductions of angles: the time subsystem's routines.
#ifndef ORVIK_TIME_TIMESCALES_H
#define ORVIK_TIME_TIMESCALES_H

#include <cstdint>
#include "orvik/place.h"

namespace orvik {

extern const char *const months[12];
extern const char *const days[7];

// The Delta T table: one entry per year from DT_FIRST_YEAR, DT_ENTRIES in all.
constexpr int DT_FIRST_YEAR = 1620;            // year of dt[0]
constexpr int DT_ENTRIES = 403;                // entries, 1620 to 2022
extern const std::int16_t dt[DT_ENTRIES];      // Delta T at the start of DT_FIRST_YEAR + i, 0.01 s

// An obliquity of the ecliptic, radians, with its cosine and sine.
struct Obliquity {
    double angle, cos, sin;
};

// A nutation in longitude and in obliquity, radians.
struct Nutation {
    double longitude, obliquity;
};
int jtodate(double J, std::int64_t *year, int *month, double *day, int *weekday);
double mod360(double x);
double modtp(double x);
double sidereal_time(double j, double east_long, const Nutation &nut,
                     const Obliquity &ob);         // local apparent sidereal time, s
void split_hms(double x, std::int16_t *h, std::int16_t *m, std::int32_t *ms);   // as hms shows
void split_dms(double x, bool *negative, std::int16_t *d, std::int16_t *m, double *s);   // as dms shows
void hmstext(double x, char *buf, int size);         // hms's figures without padding
void dmstext(double x, char *buf, int size);         // dms's figures without padding
void radec(const double p[3], double pol[3]);          // R.A., Dec. and length of a vector
Correction correction(const double p[3], const double dv[3]);   // change from p to p + dv
int deltap(const double p0[3], const double p1[3], double *dr, double *dd);

}  // namespace orvik

#endif
