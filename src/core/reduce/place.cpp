// The place of a body at an instant, from values: the ephemeris file and
// the caller's cache, the body, the instant, the site and the models. Each
// kind of body takes its own steps; what one step hands the next (the body
// vectors, the triangle, the light time, the nutation and obliquity of the
// date) lives in the call.
#include <cmath>
#include "constants.h"
#include "time/timescales.h"
#include "display/display.h"
#include "ephem/ephem.h"
#include "orbits/orbits.h"
#include "reduce/reduce.h"
#include "topo/topo.h"
#include "orvik/body.h"
#include "orvik/errors.h"
#include "orvik/events.h"
#include "orvik/librations.h"
#include "modern.h"
#include "orvik/ephemeris.h"
#include "orvik/models.h"
#include "orvik/place.h"
#include "orvik/site.h"
#include "orvik/time.h"

namespace orvik {

namespace {

// Magnitude formula: 5 / ln 10 and 2.5 / ln 10 as the formula states them.
constexpr double MAGDIST = 2.1715;   // magnitudes per unit of ln(EO * SO)
constexpr double MAGPHASE = 1.085;   // magnitudes per unit of ln(phase factor)

constexpr int SUN_LIGHT_PASSES = 2;            // light-time passes, each from an Earth-Sun distance
constexpr int PLANET_LIGHT_PASSES = 2;         // light-time passes of a planet or orbit
constexpr int MOON_LIGHT_PASSES = 3;           // light-time passes after the evaluation at TT
constexpr double MOON_RADIUS_RATIO = 0.272453; // Moon's radius / Earth's equatorial radius
constexpr double SEMIDIAMETER_ADD = 0.0799;    // added to the Moon's semidiameter, arc seconds
constexpr double FARAWAY = 1e38;               // distance of a star for the diurnal parallax, au

// What an evaluation of the file gives the position of.
enum class Source { earth, moon, planet };

// Computation: one computation of a place. The vectors of the last
// evaluation relative to the barycentre (b) and to the Sun (h), J2000
// equator, au and au/day; the Earth at TT; the obliquity, nutation and
// precession of TT and the rotation of its nutation, each formed once; and
// the failure that stopped the computation, if any.
struct Computation {
    const Ephemeris &eph;
    EphemerisCache &cache;
    const Body &body;
    double tt;                   // Julian date, TT
    double clight_aud;           // speed of light of the file, au/day
    double psunb[3], vsunb[3];   // the Sun
    double pobjb[3], vobjb[3];   // the body (the Moon: geocentric)
    double pobjh[3], vobjh[3];
    double pearthb[3], vearth[3];   // the Earth at TT (pearthb heliocentric for an orbit)
    double rearth[3];            // the Earth at TT, heliocentric
    double earth_sun;            // |rearth|, au
    Obliquity obliquity_tt;
    Nutation nutation_tt;
    Precession precession_tt;
    NutationMatrix nutation_rotation_tt;
    bool failed = false;
    Error error;
    EphemerisFailure failure{NAN, false};

    Computation(const Ephemeris &e, EphemerisCache &c, const Body &b, double jd_tt)
        : eph(e), cache(c), body(b), tt(jd_tt),
          clight_aud(e.clight_km_s() * SECDAY / e.au_km()),
          obliquity_tt(mean_obliquity(jd_tt)), nutation_tt(nutation_iau1980(jd_tt)),
          precession_tt(precession_of(jd_tt)),
          nutation_rotation_tt(nutation_matrix(obliquity_tt, nutation_tt))
    {
    }

    bool item(double jd, EphemerisItem which, bool rates, double p[3], double v[3]);
    bool ephemeris_position(double J, Source source, bool rates, double rect[3],
                            double *radius);
    bool position(double J, double rect[3]);
    void apparent_place(double p[3], const double q[3], const double e[3],
                        const Triangle *triangle, bool aberration, Place *place,
                        double mean_of_date[3] = nullptr) const;
    void astrometric_places(const double p[3], bool of_date, Place *place) const;
    bool planet(Place *place);
    bool sun(Place *place);
    bool moon(Place *place);
    void fixed_star(Place *place);
};

// The item at jd into p and v (3 components each; v NaN unless rates is
// true); false, with the failure kept, when the file cannot give it.
bool Computation::item(double jd, EphemerisItem which, bool rates, double p[3], double v[3])
{
    Result<ItemState> s = eph.evaluate(cache, jd, which, rates);
    if (!s.has_value()) {
        failed = true;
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

// The position of the Earth, the Moon or the body's planet from the file
// at the Julian date J (TT): rect relative to the Sun (the Moon: to the
// Earth's centre), J2000 equator, au, with its length *radius. Sets the
// vectors of the evaluation: for the Earth and a planet the Sun's, and
// pobjb ... vobjh (for the Earth also pearthb and vearth); for the Moon
// pobjb and pobjh. The velocities are NaN unless rates is true. False
// when the file cannot give it.
bool Computation::ephemeris_position(double J, Source source, bool rates, double rect[3],
                                     double *radius)
{
    if (source == Source::moon) {
        double vm[3];
        if (!item(J, EphemerisItem::moon, rates, pobjh, vm))
            return false;
        for (int k = 0; k < 3; k++) {
            pobjb[k] = rect[k] = pobjh[k];
            vobjb[k] = vobjh[k] = vm[k];
        }
        *radius = std::sqrt(pobjh[0] * pobjh[0] + pobjh[1] * pobjh[1] + pobjh[2] * pobjh[2]);
        return true;
    }
    if (!item(J, EphemerisItem::sun, rates, psunb, vsunb))
        return false;
    if (source == Source::earth) {
        double pm[3], vm[3];
        if (!item(J, EphemerisItem::moon, rates, pm, vm) ||
            !item(J, EphemerisItem::earth_moon_barycentre, rates, pobjb, vobjb))
            return false;
        earth_of_barycentre(pobjb, vobjb, pm, vm, psunb, vsunb, eph.emrat(), pobjh, vobjh,
                            pearthb, vearth);
    } else {
        if (!item(J, static_cast<EphemerisItem>(body.planet), rates, pobjb, vobjb))
            return false;
        for (int k = 0; k < 3; k++) {
            pobjh[k] = pobjb[k] - psunb[k];
            vobjh[k] = vobjb[k] - vsunb[k];
        }
    }
    for (int k = 0; k < 3; k++)
        rect[k] = pobjh[k];
    *radius = std::sqrt(pobjh[0] * pobjh[0] + pobjh[1] * pobjh[1] + pobjh[2] * pobjh[2]);
    return true;
}

// The heliocentric position of the planet or orbit at J (TT), J2000
// equator, au: from the file, or from the elements (then also pobjb and
// pobjh, heliocentric).
bool Computation::position(double J, double rect[3])
{
    if (body.kind == BodyKind::orbit) {
        double polar[3];
        orbit_position(J, body.elements, rect, polar);
        for (int k = 0; k < 3; k++)
            pobjb[k] = pobjh[k] = rect[k];
        return true;
    }
    double radius;
    return ephemeris_position(J, Source::planet, false, rect, &radius);
}

// The astrometric right ascension and declination of p, a direction from
// the Earth referred to the J2000 equator, at the equinoxes J2000 and
// B1950 and, with of_date true, of TT (else NaN), into place (radians).
void Computation::astrometric_places(const double p[3], bool of_date, Place *place) const
{
    double temp[3], pol[3];
    radec(p, pol);
    place->astrometric_j2000[0] = pol[0];
    place->astrometric_j2000[1] = pol[1];
    for (int i = 0; i < 3; i++)
        temp[i] = p[i];
    precess_vector(temp, B1950, -1);
    radec(temp, pol);
    place->astrometric_b1950[0] = pol[0];
    place->astrometric_b1950[1] = pol[1];
    place->astrometric_of_date[0] = place->astrometric_of_date[1] = NAN;
    if (of_date) {
        for (int i = 0; i < 3; i++)
            temp[i] = p[i];
        precess_with(precession_tt, temp, -1);
        radec(temp, pol);
        place->astrometric_of_date[0] = pol[0];
        place->astrometric_of_date[1] = pol[1];
    }
}

// Carries p, the unit vector from the Earth to the body (astrometric,
// J2000 equator), in place to the apparent direction of the true equator
// and equinox of TT: the Sun's deflection of light when triangle is given
// (the triangle of the Earth-to-body vector, q the Sun-to-body and e the
// Sun-to-Earth vector, au), annual aberration when aberration is true,
// then precession and nutation. Each correction's change (NaN for a step
// not taken), the deflection's elongation and the apparent right ascension
// and declination go into place; mean_of_date, when given, receives the
// direction before the nutation.
void Computation::apparent_place(double p[3], const double q[3], const double e[3],
                               const Triangle *triangle, bool aberration, Place *place,
                               double mean_of_date[3]) const
{
    place->deflection = place->annual_aberration = Correction{NAN, NAN};
    place->deflection_elongation = NAN;
    if (triangle != nullptr) {
        double change[3];
        deflect(p, q, e, *triangle, change, &place->deflection, &place->deflection_elongation);
    }
    if (aberration)
        aberrate(p, vearth, clight_aud, &place->annual_aberration);
    precess_with(precession_tt, p, -1);
    if (mean_of_date != nullptr) {
        for (int i = 0; i < 3; i++)
            mean_of_date[i] = p[i];
    }
    nutate_with(nutation_rotation_tt, p, &place->nutation);
    double pol[3];
    radec(p, pol);
    place->ra = pol[0];
    place->dec = pol[1];
}

// A planet or orbit: its heliocentric ecliptic place of date, then the
// light time, which moves it to TT - tau (two passes of
//     tau = (P + 2GM/c^2 ln((E + P + Q) / (E - P + Q))) / c,
// P the barycentric body-Earth distance, E = |e|, Q = |q|, the logarithmic
// term left out when E - P + Q is not positive), the rates of its
// geocentric direction (from the geometric direction and the retarded one
// carried forward by the Earth's motion), the triangle's magnitude, phase
// and diameter, the astrometric and apparent places and the constellation.
bool Computation::planet(Place *place)
{
    double q[3], temp[3], p[3], e[3];
    if (!position(tt, q))
        return false;
    for (int i = 0; i < 3; i++) {
        temp[i] = q[i];
        e[i] = rearth[i];
    }
    place->kind = body.kind;
    ecliptic_of_date(q, precession_tt, obliquity_tt, place->ecliptic);
    if (body.kind == BodyKind::orbit) {
        for (int i = 0; i < 3; i++)
            pearthb[i] = e[i];
    }

    double p0[3], ve[3];
    for (int i = 0; i < 3; i++) {
        p0[i] = q[i] - e[i];
        ve[i] = vearth[i];
    }
    double E = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
    double tau = 0.0;
    for (int pass = 0; pass < PLANET_LIGHT_PASSES; pass++) {
        tau = light_path(E, pobjb, pearthb, q) / clight_aud;
        if (!position(tt - tau, q))
            return false;
    }
    place->light_time = tau;
    double dp[3];
    for (int i = 0; i < 3; i++) {
        p[i] = q[i] - e[i];
        dp[i] = p[i] - p0[i];
    }
    place->light_time_correction = correction(p0, dp);
    for (int i = 0; i < 3; i++)
        p[i] += tau * ve[i];
    deltap(p, p0, &place->ra_rate, &place->dec_rate);
    if (tau > 0.0) {
        place->ra_rate /= tau;
        place->dec_rate /= tau;
    } else {
        place->ra_rate = 0.0;
        place->dec_rate = 0.0;
    }

    for (int i = 0; i < 3; i++)
        p[i] = pobjb[i] - pearthb[i];
    const Triangle t = triangle(p, q, e);

    double d2 = 0.0;
    for (int i = 0; i < 3; i++) {
        double d = temp[i] - e[i];
        d2 += d * d;
    }
    place->true_distance = std::sqrt(d2);
    double f = (0.99 * t.pq + 1.01) * 0.5;
    place->magnitude = body.elements.mag + MAGDIST * std::log(t.EO * t.SO) - MAGPHASE * std::log(f);
    place->longitude = NAN;
    place->elongation = std::acos(-t.ep);
    place->illuminated = (1.0 + t.pq) * 0.5;
    place->diameter = 2.0 * body.elements.sdiam / t.EO;

    for (int i = 0; i < 3; i++)
        p[i] /= t.EO;
    astrometric_places(p, false, place);
    apparent_place(p, q, e, &t, true, place);
    place->constellation = whatconstel(p, tt);

    place->apparent_ecliptic[0] = place->apparent_ecliptic[1] = NAN;
    place->horizontal_parallax = place->semidiameter = place->past_full = NAN;
    place->distance = t.EO;
    return true;
}

// The Sun: its geocentric ecliptic place of date, the light time t from
// Earth-Sun distances in two passes, the direction psunb(TT - t) -
// pearthb(TT), aberrated, precessed and nutated (no deflection), and its
// apparent ecliptic longitude (mean ecliptic of date plus the nutation in
// longitude).
bool Computation::sun(Place *place)
{
    double rsunT[3], pearthbT[3], psunbT[3], vearthT[3], rsunL[3], ecr[3], rec[3], pol[3];

    for (int i = 0; i < 3; i++)
        rsunT[i] = -rearth[i];
    double r = earth_sun;
    place->kind = BodyKind::sun;
    place->true_distance = r;
    place->magnitude = NAN;
    place->diameter = NAN;
    place->elongation = NAN;
    place->illuminated = NAN;
    for (int i = 0; i < 2; i++)
        place->astrometric_j2000[i] = place->astrometric_b1950[i] =
            place->astrometric_of_date[i] = NAN;
    place->constellation = nullptr;
    place->horizontal_parallax = place->semidiameter = place->past_full = NAN;
    ecliptic_of_date(rsunT, precession_tt, obliquity_tt, place->ecliptic);

    for (int i = 0; i < 3; i++) {
        pearthbT[i] = pearthb[i];
        psunbT[i] = psunb[i];
        vearthT[i] = vearth[i];
    }

    double t = 0.0;
    for (int pass = 0; pass < SUN_LIGHT_PASSES; pass++) {
        t = r / clight_aud;
        if (!ephemeris_position(tt - t, Source::earth, false, rsunL, &r))
            return false;
    }
    place->light_time = t;

    for (int i = 0; i < 3; i++) {
        rsunL[i] = -rsunL[i];
        ecr[i] = psunb[i] - pearthbT[i];
        rec[i] = psunbT[i] - pearthbT[i];
        pol[i] = rec[i] - ecr[i];
        // The Earth of the aberration is the Earth at TT.
        vearth[i] = vearthT[i];
    }
    place->light_time_correction = correction(ecr, pol);

    deltap(rsunL, rsunT, &place->ra_rate, &place->dec_rate);
    place->ra_rate /= t;
    place->dec_rate /= t;

    for (int i = 0; i < 3; i++)
        ecr[i] /= r;
    apparent_place(ecr, nullptr, nullptr, nullptr, true, place, rec);

    double y = obliquity_tt.cos * rec[1] + obliquity_tt.sin * rec[2];
    double lambda = zatan2(rec[0], y) + nutation_tt.longitude;
    place->apparent_ecliptic[0] = lambda;
    place->apparent_ecliptic[1] = NAN;
    place->longitude = modtp(lambda);
    place->distance = r;
    return true;
}

// The Moon: the direction of the Earth from the Sun (aberrated, of date)
// for the phase; the Moon evaluated at TT and at TT - s three times, s the
// light time of the previous evaluation's distance; its geocentric
// vector precessed and nutated (no deflection or annual aberration); its
// apparent ecliptic place, parallax, semidiameter, elongation and
// illuminated fraction.
bool Computation::moon(Place *place)
{
    double re[3], pe[3], pp[3], pp0[3], qq[3], pol[3];

    double r = std::sqrt(rearth[0] * rearth[0] + rearth[1] * rearth[1] +
                         rearth[2] * rearth[2]);
    for (int i = 0; i < 3; i++)
        re[i] = rearth[i] / r;
    aberrate(re, vearth, clight_aud, nullptr);
    precess_with(precession_tt, re, -1);
    nutate_with(nutation_rotation_tt, re);
    for (int i = 0; i < 3; i++)
        re[i] *= r;
    ecliptic_of(re, tt, false, mean_obliquity(J2000), pe);

    double Rem;
    if (!ephemeris_position(tt, Source::moon, false, pp, &Rem))
        return false;
    for (int i = 0; i < 3; i++)
        pp0[i] = pp[i];
    ecliptic_of_date(pp, precession_tt, obliquity_tt, pol);

    double s = 0.0;
    for (int pass = 0; pass < MOON_LIGHT_PASSES; pass++) {
        s = std::sqrt(pp[0] * pp[0] + pp[1] * pp[1] + pp[2] * pp[2]) / clight_aud;
        if (!ephemeris_position(tt - s, Source::moon, false, pp, &Rem))
            return false;
    }
    place->light_time = s;

    deltap(pp, pp0, &place->ra_rate, &place->dec_rate);
    place->ra_rate /= s;
    place->dec_rate /= s;

    for (int i = 0; i < 3; i++)
        qq[i] = rearth[i] + pp[i];
    const double EO = triangle(pp, qq, rearth).EO;

    for (int i = 0; i < 3; i++)
        pp[i] /= EO;
    apparent_place(pp, nullptr, nullptr, nullptr, false, place);
    for (int i = 0; i < 3; i++)
        pp[i] *= EO;

    // The true obliquity of TT.
    const double c = nutation_rotation_tt.true_cos, sn = nutation_rotation_tt.true_sin;
    double y = c * pp[1] + sn * pp[2];
    double z = -sn * pp[1] + c * pp[2];
    double l = zatan2(pp[0], y);
    place->apparent_ecliptic[0] = l;
    place->apparent_ecliptic[1] = std::asin(z / EO);
    place->longitude = l;
    place->distance = Rem;
    place->horizontal_parallax = std::asin(radearth / eph.au_km() / Rem);
    // The right ascension and declination of the vector in au, as the
    // Moon's have always been formed.
    place->ra = zatan2(pp[0], pp[1]);
    place->dec = std::asin(pp[2] / Rem);

    place->kind = BodyKind::moon;
    for (int i = 0; i < 3; i++)
        place->ecliptic[i] = pol[i];
    place->true_distance = pol[2];
    place->magnitude = NAN;
    place->diameter = NAN;
    for (int i = 0; i < 2; i++)
        place->astrometric_j2000[i] = place->astrometric_b1950[i] =
            place->astrometric_of_date[i] = NAN;
    place->light_time_correction = {NAN, NAN};
    place->constellation = nullptr;

    for (int i = 0; i < 3; i++)
        qq[i] = re[i] + pp[i];
    const Triangle t = triangle(pp, qq, re);
    place->elongation = std::acos(-t.ep);
    place->illuminated = (1.0 + t.pq) * 0.5;
    place->semidiameter = MOON_RADIUS_RATIO * place->horizontal_parallax + SEMIDIAMETER_ADD / RTS;
    place->past_full = modtp(place->apparent_ecliptic[0] - pe[0]);
    return true;
}

// A catalogue star: its direction and space motion at the catalogue epoch
// (a B1950 record carried to FK5 at J2000 first), moved to TT, seen from
// the Earth (annual parallax), then deflected, aberrated, precessed and
// nutated. Its place does not move for the transit estimates.
void Computation::fixed_star(Place *place)
{
    const star el = fk5_star(body.catalogue_star);
    double q[3], m[3];
    star_motion(el, q, m);

    // The Earth referred to the catalogue's equator and equinox.
    double e[3] = {rearth[0], rearth[1], rearth[2]};
    precess_vector(e, el.epoch, -1);

    // The star from the Earth at TT, in units of its distance.
    const double T = (tt - el.epoch) / JCENTURY;
    double p[3];
    for (int i = 0; i < 3; i++)
        p[i] = q[i] + T * m[i] - el.px * e[i];
    precess_vector(p, el.epoch, 1);

    for (int i = 0; i < 3; i++)
        e[i] = rearth[i];
    const Triangle t = triangle(p, p, e);
    for (int i = 0; i < 3; i++)
        p[i] /= t.EO;

    place->kind = BodyKind::star;
    for (int i = 0; i < 3; i++)
        place->ecliptic[i] = NAN;
    place->light_time = NAN;
    place->light_time_correction = {NAN, NAN};
    place->magnitude = el.mag;
    place->true_distance = NAN;
    place->diameter = NAN;
    place->elongation = std::acos(-t.ep);
    place->illuminated = NAN;
    place->constellation = nullptr;
    place->apparent_ecliptic[0] = place->apparent_ecliptic[1] = NAN;
    place->longitude = NAN;
    place->horizontal_parallax = place->semidiameter = place->past_full = NAN;
    astrometric_places(p, true, place);
    apparent_place(p, p, e, &t, true, place);

    place->ra_rate = 0.0;
    place->dec_rate = 0.0;
    place->distance = FARAWAY;
}

// The topocentric place of nowhere: every quantity NaN.
Topocentric no_topocentric()
{
    const Correction none{NAN, NAN};
    return Topocentric{NAN, NAN, NAN, NAN, NAN, NAN, NAN, none, false,
                       none, NAN, none, NAN, NAN, NAN, NAN};
}

}  // namespace

Result<Place> compute_place(const Ephemeris &eph, EphemerisCache &cache, const Body &body,
                            const Instant &instant, const Site *site, const Models &models,
                            EphemerisFailure *failure)
{
    if (models.earth == EarthModel::iau2006)
        return modern_place(eph, cache, body, instant, site, models, failure);
    Computation r(eph, cache, body, instant.jd_tt);
    Place place{};
    bool done =
        r.ephemeris_position(instant.jd_tt, Source::earth, true, r.rearth, &r.earth_sun);
    if (done) {
        switch (body.kind) {
        case BodyKind::sun:
            done = r.sun(&place);
            break;
        case BodyKind::moon:
            done = r.moon(&place);
            break;
        case BodyKind::planet:
        case BodyKind::orbit:
            done = r.planet(&place);
            break;
        case BodyKind::star:
            r.fixed_star(&place);
            break;
        }
    }
    if (!done) {
        if (failure != nullptr)
            *failure = r.failure;
        return r.error;
    }
    if (site != nullptr) {
        const double apparent[3] = {place.ra, place.dec, place.distance};
        place.topocentric = topocentric_place(apparent, instant.jd_ut, *site, models.refraction,
                                              eph.au_km(), r.nutation_tt, r.obliquity_tt);
        place.topocentric.ra_rate = place.ra_rate;
        place.topocentric.dec_rate = place.dec_rate;
    } else {
        place.topocentric = no_topocentric();
    }
    return place;
}

}  // namespace orvik
