// Reference apparent places of the Sun and the Moon from the independent JPL
// reader and ERFA.
#include "sunmoon_ref.h"
#include <cmath>
#include <erfa.h>
#include <erfam.h>
#include "riseset_ref.h"
#include "testutil.h"

namespace orviktest {

// Computes apparent places from ref_state and ERFA, and finds quarters and apsides by root
// finding. ref_apparent solves for light time, applies aberration, then turns the direction to the
// equator and ecliptic of date; it fills place only after its ephemeris lookups succeed.
// quarter_angle reduces such places to one angle, which ref_quarters samples daily and refines
// with bisect. ref_apsides instead passes the distance rate from ref_moon_distance to crossings.
bool ref_apparent(int body, double jd, ApparentPlace *place)
{
    constexpr int earth = 3, barycentre = 12;
    double pve[6], pvb[6], pvg[6];
    if (!ref_state(jd, earth, barycentre, pve))
        return false;

    // Light time by iteration to convergence: body at jd - tau to the Earth at jd.
    double tau = 0.0, d[3] = {0.0, 0.0, 0.0};
    // The first pass, with tau zero, gives the geometric separation; later passes move only the
    // body back in time.
    for (int k = 0; k < 10; k++) {
        if (!ref_state(jd - tau, body, barycentre, pvb))
            return false;
        for (int i = 0; i < 3; i++)
            d[i] = pvb[i] - pve[i];
        tau = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) / ref_c_aud;
    }
    double lp = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // Unlike lp, this separation takes both the body and the Earth at jd - tau.
    if (!ref_state(jd - tau, body, earth, pvg))
        return false;

    // Annual aberration with the Earth's barycentric velocity.
    double sun[6];
    if (!ref_state(jd, 11, earth, sun))
        return false;
    double u[3], v[3], ab[3];
    for (int i = 0; i < 3; i++) {
        u[i] = d[i] / lp;
        v[i] = pve[3 + i] / ref_c_aud;
    }
    // eraAb wants a unit direction, the velocity in units of c and the reciprocal of the Lorentz
    // factor.
    double bm1 = std::sqrt(1.0 - (v[0] * v[0] + v[1] * v[1] + v[2] * v[2]));
    double se = std::sqrt(sun[0] * sun[0] + sun[1] * sun[1] + sun[2] * sun[2]);
    eraAb(u, v, se, bm1, ab);

    // Precession and nutation to the true equator and equinox of date.
    double d1 = ERFA_DJM0, d2 = jd - ERFA_DJM0;
    double rp[3][3], rn[3][3], rnp[3][3], t[3], dpsi, deps;
    eraPmat76(d1, d2, rp);
    eraNut80(d1, d2, &dpsi, &deps);
    double epst = eraObl80(d1, d2) + deps;
    // eraNumat takes the mean obliquity and deps apart. rn multiplies from the left so that
    // precession acts first.
    eraNumat(eraObl80(d1, d2), dpsi, deps, rn);
    eraRxr(rn, rp, rnp);
    eraRxp(rnp, ab, t);

    double r = std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]);
    place->ra = eraAnp(std::atan2(t[1], t[0]));
    place->dec = std::asin(t[2] / r);
    double y = std::cos(epst) * t[1] + std::sin(epst) * t[2];
    double z = -std::sin(epst) * t[1] + std::cos(epst) * t[2];
    place->lon = eraAnp(std::atan2(y, t[0]));
    place->lat = std::asin(z / r);
    place->lighttime = tau;
    place->lightpath = lp;
    place->distance = std::sqrt(pvg[0] * pvg[0] + pvg[1] * pvg[1] + pvg[2] * pvg[2]);
    return true;
}

bool ref_moon_distance(double jd, double *km, double *rate)
{
    double pv[6];
    if (!ref_state(jd, 10, 3, pv))
        return false;
    double r = std::sqrt(pv[0] * pv[0] + pv[1] * pv[1] + pv[2] * pv[2]);
    *km = r * ref_au_km;
    *rate = (pv[0] * pv[3] + pv[1] * pv[4] + pv[2] * pv[5]) / r * ref_au_km;
    return true;
}

// The apparent longitude of the Sun, or of the Moon less the Sun, at TDB jd
// (radians, 0 to 2 pi).
static double quarter_angle(bool moon, double jd)
{
    ApparentPlace sun, body;
    ref_apparent(11, jd, &sun);
    if (!moon)
        return sun.lon;
    ref_apparent(10, jd, &body);
    return eraAnp(body.lon - sun.lon);
}

std::vector<RefQuarter> ref_quarters(bool moon, double a, double b)
{
    const double quarter = 0.5 * ERFA_DPI;
    std::vector<RefQuarter> out;
    double x0 = quarter_angle(moon, a);
    for (double t0 = a; t0 < b; t0 += 1.0) {
        double t1 = t0 + 1.0, x1 = quarter_angle(moon, t1);
        // Undoes the wrap at a full turn: from 350 to 2 degrees, up is 362, q is 4, and 360 is
        // passed, recorded as quarter 0.
        double up = x1 < x0 ? x1 + 2.0 * ERFA_DPI : x1;
        int q = static_cast<int>(std::floor(x0 / quarter)) + 1;
        if (q * quarter <= up) {
            double target = eraAnp(q * quarter);
            // remainder keeps the difference within half a turn, so f rises smoothly through zero
            // even when the target is 0 degrees.
            auto f = [moon, target](double t) {
                return std::remainder(quarter_angle(moon, t) - target, 2.0 * ERFA_DPI);
            };
            double r = bisect(f, t0, t1);
            // The last daily step can run past b, so its root may lie outside the span.
            if (r >= a && r < b)
                out.push_back({r, q % 4});
        }
        x0 = x1;
    }
    return out;
}

std::vector<RefQuarter> ref_apsides(double a, double b)
{
    auto rate = [](double t) {
        double km, v;
        ref_moon_distance(t, &km, &v);
        return v;
    };
    // A rate going from negative to positive marks a least distance. Perigees are listed before
    // apogees, so the result is not in time order overall.
    std::vector<RefQuarter> out;
    for (double t : crossings(rate, a, b, 1.0, true))
        out.push_back({t, 1});
    for (double t : crossings(rate, a, b, 1.0, false))
        out.push_back({t, -1});
    return out;
}

}  // namespace orviktest
