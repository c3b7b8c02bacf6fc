// The place of a body under the IAU 2006/2000A models: the body at the
// time its light left it, from the observer's barycentric position and
// velocity (the Earth's centre, or the site on the rotating Earth), the
// deflection of light by the Sun, Jupiter and Saturn, relativistic
// aberration, then the bias-precession-nutation matrix and, at a site, the
// Earth's rotation and the pole. The series are ERFA's.
#include <cmath>
#include <erfa.h>
#include <erfam.h>
#include "modern.h"
#include "orvik/ephemeris.h"
#include "orvik/models.h"
#include "orvik/site.h"
#include "orvik/time.h"
#include "constants.h"
#include "time/timescales.h"
#include "orbits/orbits.h"
#include "reduce/reduce.h"
#include "topo/topo.h"
#include "orvik/body.h"
#include "orvik/errors.h"
#include "orvik/events.h"
#include "orvik/librations.h"
#include "orvik/place.h"

namespace orvik {

namespace {

constexpr double MJD_ZERO = 2400000.5;             // Julian date of MJD 0, the split of ERFA's dates
constexpr double JUPITER_MASS = 1.0 / 1047.3486;   // solar masses, when the file gives no GM
constexpr double SATURN_MASS = 1.0 / 3497.898;     // solar masses, when the file gives no GM
constexpr int JUPITER = 5, SATURN = 6;             // planet numbers (Ephemeris::gm() from 1)
constexpr int GM_SUN = 9;                          // the Sun's place in Ephemeris::gm()
// eraLd's floor of 1 + q.e, which keeps the deflection finite for a
// source exactly behind a deflector's centre.
constexpr double DEFLECTION_FLOOR = 1e-9;
constexpr double LIGHT_TIME_TOLERANCE = 1e-12;     // days
constexpr int LIGHT_PASSES = 10;                   // most passes of the light-time iteration
constexpr double KM_PER_M = 1e-3;
constexpr double FARAWAY = 1e38;                   // distance of a star for the topocentric step, au

// Observer: a barycentric position (au) and velocity (au/day), ICRS axes.
struct Observer {
    double p[3], v[3];
};

// Seen: a body as an observer sees it.
//   astrometric  unit vector observer to body (the body at the time its
//                light left it), ICRS axes
//   distance     that distance, au (FARAWAY for a star)
//   light_time   days (0 for a star)
//   proper       unit vector of the direction after deflection and
//                aberration, ICRS axes
//   deflection, aberration   the changes those two steps make
struct Seen {
    double astrometric[3];
    double distance;
    double light_time;
    double proper[3];
    Correction deflection, aberration;
};

// Deflector: a body that bends light, its barycentric state at the
// instant and its mass in solar masses.
struct Deflector {
    double p[3], v[3];
    double mass;
    bool is_source;   // the body reduced: it does not deflect its own light
};

// The right ascension and declination (radians) of the vector p.
void ra_dec(const double p[3], double *ra, double *dec)
{
    double a, d;
    eraC2s(const_cast<double *>(p), &a, &d);
    *ra = eraAnp(a);
    *dec = d;
}

// The change of right ascension (by the shorter arc) and declination from
// the direction a to the direction b.
Correction change(const double a[3], const double b[3])
{
    double ra_a, dec_a, ra_b, dec_b;
    ra_dec(a, &ra_a, &dec_a);
    ra_dec(b, &ra_b, &dec_b);
    return Correction{eraAnpm(ra_b - ra_a), dec_b - dec_a};
}

// r p into rp; r transposed when inverse.
void rotate(const double r[3][3], const double p[3], double rp[3], bool inverse = false)
{
    double m[3][3], in[3];
    eraCr(const_cast<double(*)[3]>(r), m);
    eraCp(const_cast<double *>(p), in);
    if (inverse)
        eraTrxp(m, in, rp);
    else
        eraRxp(m, in, rp);
}

// The unit vector of p and its length.
double unit(const double p[3], double u[3])
{
    double r;
    eraPn(const_cast<double *>(p), &r, u);
    return r;
}

// Modern: one reduction. Dates are split at MJD 0 as ERFA takes them.
struct Modern {
    const Ephemeris &eph;
    EphemerisCache &cache;
    const Body &body;
    double tdb;                 // Julian date, TDB
    double clight_aud;          // speed of light of the file, au/day
    double au_m;                // astronomical unit of the file, metres
    double sun_p[3], sun_v[3];  // the Sun at TDB, barycentric
    Deflector deflectors[3];    // the Sun, Jupiter, Saturn at TDB
    double star_q[3], star_m[3];   // a star: direction and space motion at the catalogue
                                   // epoch, ICRS, units of its distance, per Julian century
    double star_epoch, star_px;    // its epoch (Julian date) and parallax (radians)
    Error error;                   // the evaluation that failed, if any
    EphemerisFailure failure{NAN, false};

    Modern(const Ephemeris &e, EphemerisCache &c, const Body &b, double jd_tdb)
        : eph(e), cache(c), body(b), tdb(jd_tdb),
          clight_aud(e.clight_km_s() * SECDAY / e.au_km()), au_m(e.au_km() / KM_PER_M)
    {
    }

    bool item(double jd, EphemerisItem which, double p[3], double v[3]);
    bool earth(double jd, double p[3], double v[3]);
    bool source(double jd, double p[3]);
    bool prepare();
    bool see(const Observer &ob, Seen *seen);
};

// The item at jd (TDB) into p and v; false, with the failure kept, when
// the file cannot give it.
bool Modern::item(double jd, EphemerisItem which, double p[3], double v[3])
{
    Result<ItemState> s = eph.evaluate(cache, jd, which);
    if (!s.has_value()) {
        error = s.error();
        failure = EphemerisFailure{jd, eph.covers(jd) && eph.carries(which)};
        return false;
    }
    for (int k = 0; k < 3; k++) {
        p[k] = s.value().position[k];
        v[k] = s.value().velocity[k];
    }
    return true;
}

// The Earth's centre at jd (TDB), barycentric, from the Earth-Moon
// barycentre and the geocentric Moon.
bool Modern::earth(double jd, double p[3], double v[3])
{
    double pemb[3], vemb[3], pm[3], vm[3];
    if (!item(jd, EphemerisItem::earth_moon_barycentre, pemb, vemb) ||
        !item(jd, EphemerisItem::moon, pm, vm))
        return false;
    const double moon_share = 1.0 / (1.0 + eph.emrat());
    for (int k = 0; k < 3; k++) {
        p[k] = pemb[k] - moon_share * pm[k];
        v[k] = vemb[k] - moon_share * vm[k];
    }
    return true;
}

// The body reduced (not a star) at jd (TDB), barycentric, au.
bool Modern::source(double jd, double p[3])
{
    double v[3];
    switch (body.kind) {
    case BodyKind::sun:
        return item(jd, EphemerisItem::sun, p, v);
    case BodyKind::moon: {
        double pe[3], pm[3];
        if (!earth(jd, pe, v) || !item(jd, EphemerisItem::moon, pm, v))
            return false;
        eraPpp(pe, pm, p);
        return true;
    }
    case BodyKind::planet:
        return item(jd, static_cast<EphemerisItem>(body.planet), p, v);
    case BodyKind::orbit: {
        double ps[3], rect[3], polar[3];
        if (!item(jd, EphemerisItem::sun, ps, v))
            return false;
        orbit_position(jd, body.elements, rect, polar);
        eraPpp(ps, rect, p);
        return true;
    }
    case BodyKind::star:
        break;
    }
    return false;
}

// The deflectors at TDB and, for a star, its catalogue place in the ICRS:
// a B1950 place carried to FK5 at J2000 (orvik's own transformation), a
// place of another equinox precessed to J2000 by IAU 2006, and the mean
// equator and equinox of J2000 taken as the ICRS (the catalogues'
// accuracy, tens of milliarcseconds, is beyond the frame bias).
bool Modern::prepare()
{
    double jp[3], jv[3], sp[3], sv[3];
    if (!item(tdb, EphemerisItem::sun, sun_p, sun_v) ||
        !item(tdb, EphemerisItem::jupiter, jp, jv) || !item(tdb, EphemerisItem::saturn, sp, sv))
        return false;
    const double *gm = eph.gm();
    const double jupiter = gm != nullptr ? gm[JUPITER - 1] / gm[GM_SUN] : JUPITER_MASS;
    const double saturn = gm != nullptr ? gm[SATURN - 1] / gm[GM_SUN] : SATURN_MASS;
    const bool planet = body.kind == BodyKind::planet;
    deflectors[0] = Deflector{{}, {}, 1.0, body.kind == BodyKind::sun};
    deflectors[1] = Deflector{{}, {}, jupiter, planet && body.planet == JUPITER};
    deflectors[2] = Deflector{{}, {}, saturn, planet && body.planet == SATURN};
    eraCp(sun_p, deflectors[0].p);
    eraCp(sun_v, deflectors[0].v);
    eraCp(jp, deflectors[1].p);
    eraCp(jv, deflectors[1].v);
    eraCp(sp, deflectors[2].p);
    eraCp(sv, deflectors[2].v);

    if (body.kind == BodyKind::star) {
        const star el = fk5_star(body.catalogue_star);
        double q[3], m[3];
        star_motion(el, q, m);
        if (el.epoch != J2000) {
            // From the mean equator and equinox of the epoch to the GCRS,
            // then to the mean equator and equinox of J2000.
            double of_epoch[3][3], of_j2000[3][3], qg[3], mg[3];
            eraPmat06(MJD_ZERO, el.epoch - MJD_ZERO, of_epoch);
            eraPmat06(MJD_ZERO, J2000 - MJD_ZERO, of_j2000);
            rotate(of_epoch, q, qg, true);
            rotate(of_epoch, m, mg, true);
            rotate(of_j2000, qg, q);
            rotate(of_j2000, mg, m);
        }
        eraCp(q, star_q);
        eraCp(m, star_m);
        star_epoch = el.epoch;
        star_px = el.px;
    }
    return true;
}

// The body as the observer ob sees it at TDB: the light time by iteration
// (a star: its space motion to TDB and the annual parallax), then the
// deflection of each deflector other than the body, taken where it was
// when the light passed it closest (eraLd, with the body-to-source vector
// of a body at a finite distance), then relativistic aberration (eraAb).
bool Modern::see(const Observer &ob, Seen *seen)
{
    double p[3], position[3];
    bool star = body.kind == BodyKind::star;
    if (star) {
        const double T = (tdb - star_epoch) / JCENTURY;
        for (int k = 0; k < 3; k++)
            p[k] = star_q[k] + T * star_m[k] - star_px * ob.p[k];
        seen->distance = FARAWAY;
        seen->light_time = 0.0;
        unit(p, seen->astrometric);
    } else {
        double tau = 0.0, next = 0.0;
        for (int pass = 0; pass < LIGHT_PASSES; pass++) {
            if (!source(tdb - tau, position))
                return false;
            eraPmp(position, const_cast<double *>(ob.p), p);
            next = eraPm(p) / clight_aud;
            if (std::fabs(next - tau) < LIGHT_TIME_TOLERANCE)
                break;
            tau = next;
        }
        seen->light_time = tau;
        seen->distance = unit(p, seen->astrometric);
    }

    double dir[3];
    eraCp(seen->astrometric, dir);
    for (const Deflector &d : deflectors) {
        if (d.is_source)
            continue;
        double to_deflector[3], retarded[3], e[3], q[3], bent[3], from_deflector[3];
        eraPmp(const_cast<double *>(d.p), const_cast<double *>(ob.p), to_deflector);
        double dt = eraPdp(dir, to_deflector) / clight_aud;   // back to the closest approach
        dt = std::fmax(dt, 0.0);
        if (!star)
            dt = std::fmin(dt, seen->light_time);
        for (int k = 0; k < 3; k++)
            retarded[k] = d.p[k] - dt * d.v[k];
        eraPmp(const_cast<double *>(ob.p), retarded, from_deflector);
        const double em = unit(from_deflector, e);
        if (star) {
            eraCp(dir, q);
        } else {
            double bq[3];
            eraPmp(position, retarded, bq);
            unit(bq, q);
        }
        eraLd(d.mass, dir, q, e, em, DEFLECTION_FLOOR, bent);
        eraCp(bent, dir);
    }
    seen->deflection = change(seen->astrometric, dir);

    double v[3], from_sun[3];
    for (int k = 0; k < 3; k++)
        v[k] = ob.v[k] / clight_aud;
    eraPmp(const_cast<double *>(ob.p), sun_p, from_sun);
    eraAb(dir, v, eraPm(from_sun), std::sqrt(1.0 - eraPdp(v, v)), seen->proper);
    seen->aberration = change(dir, seen->proper);
    return true;
}

// The local vertical (the ellipsoid's normal) and the directions east and
// north at the geodetic longitude and latitude (radians), unit vectors in
// the terrestrial frame.
void horizon_axes(double longitude, double latitude, double up[3], double east[3], double north[3])
{
    const double cl = std::cos(longitude), sl = std::sin(longitude);
    const double cp = std::cos(latitude), sp = std::sin(latitude);
    up[0] = cp * cl;
    up[1] = cp * sl;
    up[2] = sp;
    east[0] = -sl;
    east[1] = cl;
    east[2] = 0.0;
    north[0] = -sp * cl;
    north[1] = -sp * sl;
    north[2] = cp;
}

// The ecliptic longitude (0 to 2 pi), latitude (radians) and length of
// the equatorial vector p, the ecliptic inclined by obliquity (radians).
void ecliptic_of_vector(const double p[3], double obliquity, double polar[3])
{
    const double c = std::cos(obliquity), s = std::sin(obliquity);
    const double y = c * p[1] + s * p[2];
    const double z = -s * p[1] + c * p[2];
    const double r = eraPm(const_cast<double *>(p));
    polar[0] = eraAnp(std::atan2(y, p[0]));
    polar[1] = std::asin(z / r);
    polar[2] = r;
}

}  // namespace

Result<Place> modern_place(const Ephemeris &eph, EphemerisCache &cache, const Body &body,
                           const Instant &instant, const Site *site, const Models &models,
                           EphemerisFailure *failure)
{
    // The design's photometry, phase and constellation.
    Models design = models;
    design.earth = EarthModel::iau1976;
    Result<Place> photometric = compute_place(eph, cache, body, instant, nullptr, design, failure);
    if (!photometric.has_value())
        return photometric.error();
    const Place &design_place = photometric.value();

    const double tt1 = MJD_ZERO, tt2 = instant.jd_tt - MJD_ZERO;
    const double ut1 = MJD_ZERO, ut2 = instant.jd_ut - MJD_ZERO;
    const double xp = instant.pole_x, yp = instant.pole_y;

    double longitude = 0.0, latitude = 0.0, height = 0.0, spin_distance = 0.0, equator_distance = 0.0;
    if (site != nullptr) {
        longitude = site->longitude * DTR;
        latitude = site->latitude * DTR;
        height = site->height;
        double xyz[3];
        eraGd2gc(ERFA_WGS84, longitude, latitude, height, xyz);
        spin_distance = std::hypot(xyz[0], xyz[1]) * KM_PER_M;
        equator_distance = xyz[2] * KM_PER_M;
    }
    // TDB: the file's TT - TDB where it carries one (the Earth's centre),
    // else the Fairhead-Bretagnon series at the site.
    double tdb;
    if (eph.carries(EphemerisItem::tt_minus_tdb)) {
        Result<ItemState> tt_tdb = eph.evaluate(cache, instant.jd_tt, EphemerisItem::tt_minus_tdb);
        if (!tt_tdb.has_value()) {
            if (failure != nullptr)
                *failure = EphemerisFailure{instant.jd_tt, eph.covers(instant.jd_tt)};
            return tt_tdb.error();
        }
        tdb = instant.jd_tt - tt_tdb.value().position[0] / SECDAY;
    } else {
        const double ut_of_day = instant.jd_ut - 0.5 - std::floor(instant.jd_ut - 0.5);
        tdb = instant.jd_tt + eraDtdb(tt1, tt2, ut_of_day, longitude, spin_distance,
                                      equator_distance) / SECDAY;
    }

    Modern m(eph, cache, body, tdb);
    Observer centre{};
    Place place{};
    Seen geo{};
    bool done = m.prepare() && m.earth(tdb, centre.p, centre.v) && m.see(centre, &geo);

    // The bias, precession and nutation of TT, from one evaluation of the
    // nutation series; every later matrix is formed from them.
    double rbpn[3][3], rbp[3][3], rb[3][3], rp[3][3], rn[3][3];
    double dpsi, deps, mean_obliquity;
    eraPn06a(tt1, tt2, &dpsi, &deps, &mean_obliquity, rb, rp, rbp, rn, rbpn);
    const double true_obliquity = mean_obliquity + deps;

    double now[3] = {0.0, 0.0, 0.0}, then[3] = {0.0, 0.0, 0.0}, geometric[3] = {0.0, 0.0, 0.0};
    const bool solar_system = body.kind != BodyKind::star;
    if (done && solar_system) {
        // The geometric vector at TDB, and the light-time vector referred
        // to the Earth of its own time: the direction's rates (and the
        // Moon's distance for its parallax).
        double body_now[3], body_then[3], earth_then[3], v[3];
        done = m.source(tdb, body_now) && m.source(tdb - geo.light_time, body_then) &&
               m.earth(tdb - geo.light_time, earth_then, v);
        if (done) {
            eraPmp(body_now, centre.p, now);
            eraPmp(body_then, earth_then, then);
            eraPmp(body_now, m.sun_p, geometric);
        }
    }
    if (!done) {
        if (failure != nullptr)
            *failure = m.failure;
        return m.error;
    }

    place.kind = body.kind;
    double ecm[3][3];
    eraEcm06(tt1, tt2, ecm);
    if (solar_system) {
        double v[3];
        rotate(ecm, body.kind == BodyKind::planet || body.kind == BodyKind::orbit ? geometric : now, v);
        double r, lon, lat;
        eraP2s(v, &lon, &lat, &r);
        place.ecliptic[0] = eraAnp(lon);
        place.ecliptic[1] = lat;
        place.ecliptic[2] = r;
        place.light_time = geo.light_time;
        place.true_distance = eraPm(now);
        place.distance = geo.distance;
        place.light_time_correction = change(now, geo.astrometric);
        const Correction moved = change(then, now);
        place.ra_rate = geo.light_time > 0.0 ? moved.dra / geo.light_time : 0.0;
        place.dec_rate = geo.light_time > 0.0 ? moved.ddec / geo.light_time : 0.0;
    } else {
        place.ecliptic[0] = place.ecliptic[1] = place.ecliptic[2] = NAN;
        place.light_time = place.true_distance = NAN;
        place.light_time_correction = Correction{NAN, NAN};
        place.distance = FARAWAY;
        place.ra_rate = place.dec_rate = 0.0;
    }
    place.magnitude = design_place.magnitude;
    place.diameter = design_place.diameter;
    place.illuminated = design_place.illuminated;
    place.constellation = design_place.constellation;
    place.semidiameter = design_place.semidiameter;
    place.past_full = design_place.past_full;

    double to_sun[3], sun_dir[3];
    eraPmp(m.sun_p, centre.p, to_sun);
    unit(to_sun, sun_dir);
    place.elongation = body.kind == BodyKind::sun
                           ? NAN
                           : std::acos(std::fmax(-1.0, std::fmin(1.0, eraPdp(sun_dir, geo.astrometric))));
    const bool deflected = body.kind != BodyKind::sun && body.kind != BodyKind::moon;
    place.deflection_elongation = deflected ? place.elongation : NAN;

    ra_dec(geo.astrometric, &place.astrometric_icrs[0], &place.astrometric_icrs[1]);
    double v[3];
    rotate(rb, geo.astrometric, v);
    ra_dec(v, &place.astrometric_j2000[0], &place.astrometric_j2000[1]);
    place.astrometric_b1950[0] = place.astrometric_b1950[1] = NAN;
    place.astrometric_of_date[0] = place.astrometric_of_date[1] = NAN;
    if (body.kind == BodyKind::star) {
        rotate(rbp, geo.astrometric, v);
        ra_dec(v, &place.astrometric_of_date[0], &place.astrometric_of_date[1]);
    }
    place.deflection = geo.deflection;
    place.annual_aberration = geo.aberration;

    double mean[3], apparent[3];
    rotate(rbp, geo.proper, mean);
    rotate(rbpn, geo.proper, apparent);
    place.nutation = change(mean, apparent);
    ra_dec(apparent, &place.ra, &place.dec);

    place.apparent_ecliptic[0] = place.apparent_ecliptic[1] = place.longitude = NAN;
    place.horizontal_parallax = NAN;
    if (body.kind == BodyKind::sun || body.kind == BodyKind::moon) {
        double polar[3];
        ecliptic_of_vector(apparent, true_obliquity, polar);
        place.apparent_ecliptic[0] = place.longitude = polar[0];
        place.apparent_ecliptic[1] = body.kind == BodyKind::moon ? polar[1] : NAN;
    }
    if (body.kind == BodyKind::moon)
        place.horizontal_parallax = std::asin(radearth / eph.au_km() / eraPm(then));

    const Correction none{NAN, NAN};
    place.topocentric = Topocentric{NAN, NAN, NAN, NAN, NAN, NAN, NAN, none, false,
                                    none, NAN, none, NAN, NAN, NAN, NAN};
    if (site == nullptr)
        return place;

    // The site in the GCRS: its position and velocity in the intermediate
    // system (eraPvtob, WGS 84), carried back through the CIO-based matrix
    // (the CIP of the bias-precession-nutation matrix and the CIO locator s).
    double rc2i[3][3], rpom[3][3], station[2][3], p_site[3], v_site[3];
    const double era = eraEra00(ut1, ut2), sp = eraSp00(tt1, tt2);
    eraC2ibpn(tt1, tt2, rbpn, rc2i);
    eraPom00(xp, yp, sp, rpom);
    eraPvtob(longitude, latitude, height, xp, yp, sp, era, station);
    rotate(rc2i, station[0], p_site, true);
    rotate(rc2i, station[1], v_site, true);
    Observer moving = centre, at_site = centre;
    for (int k = 0; k < 3; k++) {
        moving.v[k] += v_site[k] * SECDAY / m.au_m;
        at_site.v[k] = moving.v[k];
        at_site.p[k] += p_site[k] / m.au_m;
    }
    Seen diurnal{}, topo{};
    if (!m.see(moving, &diurnal) || !m.see(at_site, &topo)) {
        if (failure != nullptr)
            *failure = m.failure;
        return m.error;
    }

    Topocentric &top = place.topocentric;
    top.ut = instant.jd_ut;
    top.sidereal_time = eraAnp(eraGst06(ut1, ut2, tt1, tt2, rbpn) + longitude);
    top.latitude = latitude;
    double aberrated[3], ra, dec;
    rotate(rbpn, diurnal.proper, aberrated);
    ra_dec(aberrated, &ra, &dec);
    top.hour_angle = top.sidereal_time - ra;
    top.declination = dec;
    top.diurnal_aberration = change(apparent, aberrated);
    top.ra_rate = place.ra_rate;
    top.dec_rate = place.dec_rate;

    double topocentric[3];
    rotate(rbpn, topo.proper, topocentric);
    top.parallax = solar_system;
    top.parallax_change = solar_system ? change(aberrated, topocentric) : none;
    ra_dec(topocentric, &top.airless_ra, &top.airless_dec);

    // Altitude and azimuth about the ellipsoid's normal, in the IERS
    // terrestrial frame.
    double rc2t[3][3], terrestrial[3], up[3], east[3], north[3];
    eraC2tcio(rc2i, era, rpom, rc2t);
    rotate(rc2t, topo.proper, terrestrial);
    horizon_axes(longitude, latitude, up, east, north);
    const double airless = std::asin(std::fmax(-1.0, std::fmin(1.0, eraPdp(terrestrial, up))));
    const double azimuth = eraAnp(std::atan2(eraPdp(terrestrial, east), eraPdp(terrestrial, north)));
    top.refraction = refraction(airless / DTR, models.refraction, site->temperature, site->pressure);
    top.altitude = airless / DTR + top.refraction;
    top.azimuth = azimuth / DTR;

    const double alt = top.altitude * DTR;
    double seen_at[3], gcrs[3], refracted[3];
    for (int k = 0; k < 3; k++)
        seen_at[k] = std::cos(alt) * (std::cos(azimuth) * north[k] + std::sin(azimuth) * east[k]) +
                     std::sin(alt) * up[k];
    rotate(rc2t, seen_at, gcrs, true);
    rotate(rbpn, gcrs, refracted);
    top.refraction_change = change(topocentric, refracted);
    ra_dec(refracted, &top.ra, &top.dec);
    return place;
}

}  // namespace orvik
