// Ecliptic longitude, latitude and radius of an equatorial vector.
#include <cmath>
#include "protos.h"

namespace orvik {

// lonlat: ecliptic coordinates of pp, an equatorial J2000 vector (any unit),
// not changed. With ofdate nonzero they refer to the mean ecliptic and
// equinox of the dynamical-time Julian date J (pp is precessed to J first),
// with ofdate zero to the ecliptic and equinox of J2000 (J unused). polar
// receives the longitude (radians, 0 to 2 pi), the latitude (radians) and
// the radius |pp| (latitude 0 for the zero vector). The shared obliquity is
// left at J, or at J2000. Returns 0.
int lonlat(const double pp[3], double J, double polar[3], int ofdate)
{
    epsiln(ofdate ? J : J2000);
    ecliptic_of(pp, J, ofdate != 0, Obliquity{eps, coseps, sineps}, polar);
    return 0;
}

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

// ecliptic_of: lonlat's coordinates of pp, with ob the mean obliquity of J
// (of date) or of J2000 (ofdate false). Pure.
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
