#include "apparent.h"

#include <cmath>
#include <erfa.h>
#include <erfam.h>
#include "testutil.h"

namespace orviktest {

namespace {

constexpr double MJD0 = 2400000.5;              // ERFA's two-part date split
constexpr double GAUSS_K = 0.01720209895;       // Gaussian gravitational constant, rad/day
constexpr double DEG = 1.7453292519943295e-2;   // radians per degree
constexpr int REF_EARTH = 3, REF_SSB = 12;

bool position(double t, int target, int center, double p[3], double v[3] = nullptr)
{
    double pv[6];
    if (!ref_state(t, target, center, pv))
        return false;
    for (int i = 0; i < 3; i++) {
        p[i] = pv[i];
        if (v != nullptr)
            v[i] = pv[i + 3];
    }
    return true;
}

// Light time from the Earth at e (position at t) to a body whose position at
// t - tau body(t - tau, pos) gives in the same frame as e, the Sun standing
// at sun(t - tau); iterated until it no longer changes.
template <typename BodyAt, typename SunAt>
bool light_time(double t, double e[3], double esun[3], BodyAt body, SunAt sun, Gravity gravity,
                double *tau_out)
{
    double tau = 0.0;
    for (int iter = 0; iter < 20; iter++) {
        double b[3], s[3], pe[3], qs[3];
        if (!body(t - tau, b) || !sun(t - tau, s))
            return false;
        eraPmp(b, e, pe);
        eraPmp(b, s, qs);
        double P = eraPm(pe), Q = eraPm(qs), E = eraPm(esun);
        double delay = gravity == Gravity::sun
                           ? REF_SUN_GRAV_RADIUS2 * std::log((E + P + Q) / (E - P + Q))
                           : 0.0;
        double next = (P + delay) / REF_C_AUD;
        bool done = std::fabs(next - tau) < 1e-15;
        tau = next;
        if (done)
            break;
    }
    *tau_out = tau;
    return true;
}

// Deflection (with the Sun's gravity on), annual aberration, precession and
// nutation of the unit vector pn (Earth to body or star, J2000) seen from
// the Earth at e (relative to the Sun, au) moving at ve (barycentric,
// au/day); qn is the unit vector Sun to body (pn itself for a star). Gives
// the apparent right ascension and declination and the ecliptic longitude
// and latitude on the true equator, ecliptic and equinox of t.
void apparent_direction(double t, const double pn[3], const double qn[3], const double e[3],
                        const double ve[3], Gravity gravity, double *ra, double *dec,
                        double *lon, double *lat)
{
    double en[3], em;
    eraPn(const_cast<double *>(e), &em, en);
    double pd[3];
    if (gravity == Gravity::sun)
        eraLd(REF_SUN_GRAV_RADIUS2 / ERFA_SRS, const_cast<double *>(pn), const_cast<double *>(qn),
              en, em, 1e-9, pd);
    else
        eraCp(const_cast<double *>(pn), pd);

    double v[3];
    for (int i = 0; i < 3; i++)
        v[i] = ve[i] / REF_C_AUD;
    double bm1 = std::sqrt(1.0 - eraPdp(v, v));
    double pa[3];
    eraAb(pd, v, em, bm1, pa);

    double rp[3][3], rn[3][3], rnp[3][3], dpsi, deps;
    eraPmat76(MJD0, t - MJD0, rp);
    eraNut80(MJD0, t - MJD0, &dpsi, &deps);
    double eps0 = eraObl80(MJD0, t - MJD0);
    eraNumat(eps0, dpsi, deps, rn);
    eraRxr(rn, rp, rnp);
    double pt[3];
    eraRxp(rnp, pa, pt);
    ra_dec(pt, ra, dec);

    double re[3][3], pe[3];
    eraIr(re);
    eraRx(eps0 + deps, re);
    eraRxp(re, pt, pe);
    ra_dec(pe, lon, lat);
}

// The common tail of the body reductions: from the light-time-corrected
// vector Earth to body (pe), the body relative to the Sun (q), the Earth
// relative to the Sun (e) and the Earth's barycentric velocity (ve, au/day).
void finish(double t, double pe[3], double q[3], double e[3], double ve[3], Gravity gravity,
            Place *out)
{
    double r, pn[3], qn[3], en[3], em;
    eraPn(pe, &r, pn);
    out->dist = r;
    for (int i = 0; i < 3; i++)
        out->astrometric[i] = pn[i];
    double qd;
    eraPn(q, &qd, qn);
    out->sun_body_dist = qd;
    eraPn(e, &em, en);
    out->phase_cos = eraPdp(pn, qn);
    out->elongation = std::acos(std::fmax(-1.0, std::fmin(1.0, -eraPdp(en, pn))));
    apparent_direction(t, pn, qn, e, ve, gravity, &out->ra, &out->dec, &out->lon, &out->lat);
}

}  // namespace

void ra_dec(const double v[3], double *ra, double *dec)
{
    double a, d;
    eraC2s(const_cast<double *>(v), &a, &d);
    *ra = eraAnp(a);
    *dec = d;
}

void precess_from_j2000(const double v[3], double t, double out[3])
{
    double rp[3][3];
    eraPmat76(MJD0, t - MJD0, rp);
    eraRxp(rp, const_cast<double *>(v), out);
}

void ecliptic_of_date(const double v[3], double t, double *lon, double *lat)
{
    double m[3], r[3][3], ec[3];
    precess_from_j2000(v, t, m);
    eraIr(r);
    eraRx(eraObl80(MJD0, t - MJD0), r);
    eraRxp(r, m, ec);
    ra_dec(ec, lon, lat);
}

void elements_position(const Elements &el, double t, double pos[3])
{
    double n = el.dm != 0.0 ? el.dm * DEG : GAUSS_K / (el.a * std::sqrt(el.a));
    double M = std::fmod(el.M * DEG + n * (t - el.epoch), 2.0 * M_PI);
    double E = M;
    for (int k = 0; k < 100; k++) {
        double dE = (E - el.ecc * std::sin(E) - M) / (1.0 - el.ecc * std::cos(E));
        E -= dE;
        if (std::fabs(dE) < 1e-15)
            break;
    }
    // Position in the orbital plane, perihelion on the x axis.
    double xo = el.a * (std::cos(E) - el.ecc);
    double yo = el.a * std::sqrt(1.0 - el.ecc * el.ecc) * std::sin(E);
    double orb[3] = {xo, yo, 0.0};
    // Orbital plane -> ecliptic of the equinox: Rz(-W) Rx(-i) Rz(-w).
    // Ecliptic -> equator of the equinox: Rx(-eps). Then precession to J2000.
    double r[3][3];
    eraIr(r);
    eraRz(-el.w * DEG, r);
    eraRx(-el.i * DEG, r);
    eraRz(-el.W * DEG, r);
    eraRx(-eraObl80(MJD0, el.equinox - MJD0), r);
    double eq[3], rp[3][3];
    eraRxp(r, orb, eq);
    eraPmat76(MJD0, el.equinox - MJD0, rp);
    eraTrxp(rp, eq, pos);
}

bool apparent_de_body(double t, int body, Place *out, Gravity gravity)
{
    if (body == REF_SUN && gravity == Gravity::sun)
        return false;
    double eb[3], ve[3], sb[3], esun[3];
    if (!position(t, REF_EARTH, REF_SSB, eb, ve) || !position(t, REF_SUN, REF_SSB, sb))
        return false;
    eraPmp(eb, sb, esun);
    for (int i = 0; i < 3; i++)
        out->earth_helio[i] = esun[i];
    double bt[3];
    if (!position(t, body, REF_SSB, bt))
        return false;
    eraPmp(bt, sb, out->helio);
    double ee[3];
    eraPmp(bt, eb, ee);
    out->geometric_dist = eraPm(ee);

    auto body_at = [body](double tt, double p[3]) { return position(tt, body, REF_SSB, p); };
    auto sun_at = [](double tt, double p[3]) { return position(tt, REF_SUN, REF_SSB, p); };
    if (!light_time(t, eb, esun, body_at, sun_at, gravity, &out->tau))
        return false;

    double br[3], sr[3], pe[3], eret[3], pg[3];
    if (!body_at(t - out->tau, br) || !sun_at(t - out->tau, sr) ||
        !position(t - out->tau, REF_EARTH, REF_SSB, eret))
        return false;
    eraPmp(br, sr, out->helio_ret);
    eraPmp(br, eb, pe);
    eraPmp(br, eret, pg);
    out->retarded_dist = eraPm(pg);
    finish(t, pe, out->helio_ret, esun, ve, gravity, out);
    return true;
}

bool apparent_elements(double t, const Elements &el, Place *out, Gravity gravity)
{
    double esun[3], eb[3], ve[3];
    if (!position(t, REF_EARTH, REF_SUN, esun) || !position(t, REF_EARTH, REF_SSB, eb, ve))
        return false;
    for (int i = 0; i < 3; i++)
        out->earth_helio[i] = esun[i];
    elements_position(el, t, out->helio);
    double ee[3];
    eraPmp(out->helio, esun, ee);
    out->geometric_dist = eraPm(ee);

    auto body_at = [&el](double tt, double p[3]) {
        elements_position(el, tt, p);
        return true;
    };
    auto sun_at = [](double, double p[3]) {
        p[0] = p[1] = p[2] = 0.0;
        return true;
    };
    if (!light_time(t, esun, esun, body_at, sun_at, gravity, &out->tau))
        return false;

    elements_position(el, t - out->tau, out->helio_ret);
    double pe[3], eret[3], pg[3];
    if (!position(t - out->tau, REF_EARTH, REF_SUN, eret))
        return false;
    eraPmp(out->helio_ret, esun, pe);
    eraPmp(out->helio_ret, eret, pg);
    out->retarded_dist = eraPm(pg);
    finish(t, pe, out->helio_ret, esun, ve, gravity, out);
    return true;
}

bool apparent_star(double t, const Star &s, StarPlace *out, Gravity gravity)
{
    double eh[3], eb[3], ve[3];
    if (!position(t, REF_EARTH, REF_SUN, eh) || !position(t, REF_EARTH, REF_SSB, eb, ve))
        return false;
    // eraPmpx counts proper motion per Julian year; the star moves from
    // J2000 to t, and the parallax is taken from the Earth's heliocentric place.
    eraPmpx(s.ra, s.dec, s.mura / 100.0, s.mudec / 100.0, s.px, s.v, (t - 2451545.0) / 365.25,
            eh, out->astrometric);
    double lon, lat;
    apparent_direction(t, out->astrometric, out->astrometric, eh, ve, gravity, &out->ra,
                       &out->dec, &lon, &lat);
    return true;
}

}  // namespace orviktest
