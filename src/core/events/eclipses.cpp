// What the eclipses and transits share: directions as vectors, the
// Earth's centre from the file's items, and the search for the two contacts
// about greatest eclipse.
#include "events/eclipses.h"
#include <cmath>

namespace orvik {

void unit_vector(double ra, double dec, double u[3])
{
    u[0] = std::cos(dec) * std::cos(ra);
    u[1] = std::cos(dec) * std::sin(ra);
    u[2] = std::sin(dec);
}

double vector_angle(const double a[3], const double b[3])
{
    double cross[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                       a[0] * b[1] - a[1] * b[0]};
    return std::atan2(std::sqrt(cross[0] * cross[0] + cross[1] * cross[1] + cross[2] * cross[2]),
                      a[0] * b[0] + a[1] * b[1] + a[2] * b[2]);
}

void earth_centre(const AlmanacSky &sky, double ut, double earth[3], double moon[3])
{
    ItemState emb = sky.state(EphemerisItem::earth_moon_barycentre, ut);
    ItemState m = sky.state(EphemerisItem::moon, ut);
    double share = 1.0 / (1.0 + sky.emrat);    // the Moon's share of the pair's mass
    for (int i = 0; i < 3; i++) {
        earth[i] = emb.position[i] - share * m.position[i];
        moon[i] = m.position[i];
    }
}

bool contacts_around(const TimeFunction &f, double greatest, double reach, double step,
                     double rate, std::int64_t budget, double *begins, double *ends)
{
    RootSearch before = find_roots(f, {greatest - reach, greatest, step, rate, budget});
    RootSearch after = find_roots(f, {greatest, greatest + reach, step, rate, budget});
    if (before.status != SearchStatus::complete || after.status != SearchStatus::complete
        || before.roots.empty() || after.roots.empty())
        return false;
    *begins = before.roots.back().jd;
    *ends = after.roots.front().jd;
    return true;
}

}  // namespace orvik
