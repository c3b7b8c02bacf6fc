// Ecliptic longitude, latitude and radius of an equatorial vector.
#include <cmath>
#include "time/timescales.h"
#include "display/display.h"
#include "reduce/reduce.h"

namespace orvik {

// The ecliptic longitude, latitude and radius r of the equatorial vector s
// of length r (the latitude zero for r zero), into polar, with ob the
// obliquity of the ecliptic s is referred to.
static void ecliptic_polar(const double s[3], double r, const Obliquity &ob, double polar[3])
{
    double x = s[0];
    double y = ob.cos * s[1] + ob.sin * s[2];
    double z = -ob.sin * s[1] + ob.cos * s[2];
    double lon = zatan2(x, y);
    double lat = 0.0;
    if (r > 0.0) {
        // The rotated z may exceed r by a rounding error at the ecliptic pole.
        double sl = z / r;
        if (sl > 1.0)
            sl = 1.0;
        else if (sl < -1.0)
            sl = -1.0;
        lat = std::asin(sl);
    }
    polar[0] = lon;
    polar[1] = lat;
    polar[2] = r;
}

// ecliptic_of: ecliptic coordinates of pp, an equatorial J2000 vector (any
// unit), not changed. With ofdate true they refer to the mean ecliptic and
// equinox of the dynamical-time Julian date J (pp is precessed to J first),
// with ofdate false to the ecliptic and equinox of J2000 (J unused); ob is
// the mean obliquity of J, or of J2000. polar receives the longitude
// (radians, 0 to 2 pi), the latitude (radians) and the radius |pp|
// (latitude 0 for the zero vector). Pure.
void ecliptic_of(const double pp[3], double J, bool ofdate, const Obliquity &ob,
                 double polar[3])
{
    double s[3] = {pp[0], pp[1], pp[2]};
    double r = std::sqrt(pp[0] * pp[0] + pp[1] * pp[1] + pp[2] * pp[2]);
    if (ofdate)
        precess_vector(s, J, -1);
    ecliptic_polar(s, r, ob, polar);
}

// ecliptic_of_date: ecliptic_of of date for the date of pr (precession_of),
// with ob its mean obliquity. Pure.
void ecliptic_of_date(const double pp[3], const Precession &pr, const Obliquity &ob,
                      double polar[3])
{
    double s[3] = {pp[0], pp[1], pp[2]};
    double r = std::sqrt(pp[0] * pp[0] + pp[1] * pp[1] + pp[2] * pp[2]);
    precess_with(pr, s, -1);
    ecliptic_polar(s, r, ob, polar);
}

}  // namespace orvik
