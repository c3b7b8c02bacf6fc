/*
 * Finds sky events by sampling a function of time, noticing where its sign changes and bisecting
 * inside that interval, and reads printed event lines back into Julian dates for comparison. The
 * daily search takes places from its caller's function, turns them into hour angles and altitudes
 * through the local sidereal time, and sorts what it finds. The quarter and apsis searches instead
 * draw on the reference ephemeris at one-day steps. Nothing is kept between calls, so the sampling
 * step alone decides which close pairs of events can be told apart.
 */
#include "riseset_ref.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <limits>
#include <erfa.h>
#include <erfam.h>
#include "apparent.h"
#include "testutil.h"

namespace orviktest {

// Only the sign at the left end is tracked and f(b) is not evaluated, so an interval without a
// sign change goes unnoticed and still yields a number.
double bisect(const std::function<double(double)> &f, double a, double b, double tol)
{
    double fa = f(a);
    if (fa == 0.0)
        return a;
    // The cap of 200 matters for Julian dates: doubles near 2.45 million lie about 4.7e-10 apart,
    // so the width cannot shrink below the default tolerance of 1e-10, and without the cap the
    // loop would not end.
    for (int i = 0; i < 200 && b - a > tol; i++) {
        double m = 0.5 * (a + b);
        double fm = f(m);
        if (fm == 0.0)
            return m;
        if ((fm < 0.0) == (fa < 0.0)) {
            a = m;
            fa = fm;
        } else {
            b = m;
        }
    }
    return 0.5 * (a + b);
}

double golden_minimum(const std::function<double(double)> &f, double a, double b)
{
    const double g = 0.5 * (std::sqrt(5.0) - 1.0);
    const double millisecond = 1e-3 / 86400.0;   // days
    // Each pass keeps about 0.618 of the interval, and the result is meaningful only if f has a
    // single minimum in it.
    while (b - a > millisecond) {
        double x1 = b - g * (b - a), x2 = a + g * (b - a);
        if (f(x1) < f(x2))
            b = x2;
        else
            a = x1;
    }
    return 0.5 * (a + b);
}

std::vector<double> crossings(const std::function<double(double)> &f, double a, double b,
                              double step, bool upward)
{
    std::vector<double> roots;
    double t0 = a, f0 = f(a);
    while (t0 < b) {
        double t1 = std::fmin(t0 + step, b);
        double f1 = f(t1);
        // Zero counts as positive on both sides of the test, so a root falling exactly on a sample
        // is reported by one interval and not by its neighbour too. Two crossings within one step
        // cancel and are missed.
        bool up = f0 < 0.0 && f1 >= 0.0;
        bool down = f0 >= 0.0 && f1 < 0.0;
        if ((upward && up) || (!upward && down))
            roots.push_back(bisect(f, t0, t1));
        t0 = t1;
        f0 = f1;
    }
    return roots;
}

static const char *const month_names[12] = {"January", "February", "March",     "April",
                                             "May",     "June",     "July",      "August",
                                             "September", "October", "November", "December"};

// The UT Julian date of a date line "Y Month D Weekday  Hh MMm SS.SSSs  UT",
// or NaN.
static double parse_date_line(const std::string &s)
{
    long year;
    int day, h, m;
    double sec;
    char month[16], weekday[16], suffix[8];
    // The widths 15 and 7 leave room for the terminating null in the buffers. The weekday must be
    // present but is not checked against the date.
    if (std::sscanf(s.c_str(), "%ld %15s %d %15s %dh %dm %lfs %7s", &year, month, &day, weekday,
                    &h, &m, &sec, suffix) != 8 ||
        std::strcmp(suffix, "UT") != 0)
        return std::numeric_limits<double>::quiet_NaN();
    for (int i = 0; i < 12; i++) {
        if (std::strcmp(month, month_names[i]) == 0) {
            double djm0, djm;
            if (eraCal2jd(static_cast<int>(year), i + 1, day, &djm0, &djm) != 0)
                break;
            return djm0 + djm + (h + m / 60.0 + sec / 3600.0) / 24.0;
        }
    }
    return std::numeric_limits<double>::quiet_NaN();
}

std::vector<EventLine> event_lines(const std::string &text)
{
    static const char *const headings[] = {"local meridian transit ", "rises ", "sets "};
    std::vector<EventLine> events;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t nl = text.find('\n', start);
        if (nl == std::string::npos)
            nl = text.size();
        std::string line = text.substr(start, nl - start);
        for (const char *h : headings) {
            std::size_t len = std::strlen(h);
            // The heading must stand at the very start of the line, its trailing space included;
            // indented lines are passed over.
            if (line.compare(0, len, h) == 0) {
                events.push_back({h, parse_date_line(line.substr(len))});
                break;
            }
        }
        start = nl + 1;
    }
    return events;
}

double last_of(double ut, double tt, double tlong)
{
    // Sidereal time runs on UT while the equation of the equinoxes takes TT, so swapping the two
    // arguments shifts the result by the Earth's turn during TT - UT.
    return eraAnp(eraGmst82(ut, 0.0) + eraEqeq94(tt, 0.0) + tlong * ERFA_DD2R);
}

double altitude_at(const RaDec &p, double ut, double tt, double tlong, double glat)
{
    double az, el;
    eraHd2ae(last_of(ut, tt, tlong) - p.ra, p.dec, glat * ERFA_DD2R, &az, &el);
    return el;
}

RaDec topocentric_place(const RaDec &p, double ut, double tt, double tlong, double glat,
                        double height)
{
    double last = last_of(ut, tt, tlong);
    double site[3], v[3];
    // The 1 selects WGS84 and the site comes back in metres, hence the division by 1000 times the
    // kilometres in an au. Its longitude is not used further, since the sidereal time already
    // includes it.
    eraGd2gc(1, tlong * ERFA_DD2R, glat * ERFA_DD2R, height, site);
    double rs = std::hypot(site[0], site[1]) / (REF_AU_KM * 1000.0);
    double zs = site[2] / (REF_AU_KM * 1000.0);
    eraS2c(p.ra, p.dec, v);
    double t[3] = {p.dist * v[0] - rs * std::cos(last), p.dist * v[1] - rs * std::sin(last),
                   p.dist * v[2] - zs};
    RaDec top;
    eraC2s(t, &top.ra, &top.dec);
    // eraC2s gives a right ascension from -pi to pi; this brings it to 0 to 2 pi.
    top.ra = eraAnp(top.ra);
    top.dist = eraPm(t);
    return top;
}

void topocentric_at(const RaDec &p, double ut, double tt, double tlong, double glat,
                    double height, double *az, double *el)
{
    double last = last_of(ut, tt, tlong);
    double site[3], v[3];
    eraGd2gc(1, tlong * ERFA_DD2R, glat * ERFA_DD2R, height, site);
    // The site in the true equator of date, its right ascension the
    // sidereal time, in au.
    double rs = std::hypot(site[0], site[1]) / (REF_AU_KM * 1000.0);
    double zs = site[2] / (REF_AU_KM * 1000.0);
    eraS2c(p.ra, p.dec, v);
    double t[3] = {p.dist * v[0] - rs * std::cos(last), p.dist * v[1] - rs * std::sin(last),
                   p.dist * v[2] - zs};
    double ra, dec;
    eraC2s(t, &ra, &dec);
    // The right ascension needs no normalising here, because the hour angle enters only through
    // its sine and cosine.
    eraHd2ae(last - ra, dec, glat * ERFA_DD2R, az, el);
}

// The lowest (sign 1) or highest (sign -1) point of f in [a, b] by
// golden-section search, to 1e-7.
static double extremum(const std::function<double(double)> &f, double a, double b, double sign)
{
    const double g = 0.5 * (std::sqrt(5.0) - 1.0);
    double x1 = b - g * (b - a), x2 = a + g * (b - a);
    double f1 = sign * f(x1), f2 = sign * f(x2);
    while (b - a > 1e-7) {
        if (f1 < f2) {
            // The order matters: x2 and f2 must take over the old inner point before x1 is
            // replaced. The golden ratio makes that point fit the smaller interval, so each pass
            // costs one evaluation of f.
            b = x2, x2 = x1, f2 = f1;
            x1 = b - g * (b - a);
            f1 = sign * f(x1);
        } else {
            a = x1, x1 = x2, f1 = f2;
            x2 = a + g * (b - a);
            f2 = sign * f(x2);
        }
    }
    return 0.5 * (a + b);
}

std::vector<RefEvent> ref_daily_events(const std::function<RaDec(double)> &place, double dt,
                                       double a, double b, double step, double tlong,
                                       double glat, const std::vector<Threshold> &thresholds)
{
    // The functions whose zeros are the events: sine of the hour angle
    // (transits where it goes up with the cosine positive, lower transits
    // where it goes down with the cosine negative), altitude less threshold.
    auto hour_angle = [&](double ut) { return last_of(ut, ut + dt, tlong) - place(ut + dt).ra; };
    // Sample times and places are computed once and shared by the transit scan and each threshold.
    // The last step is shortened to end on b.
    std::vector<double> ts;
    std::vector<RaDec> ps;
    for (double t = a;; t = std::fmin(t + step, b)) {
        ts.push_back(t);
        ps.push_back(place(t + dt));
        if (t >= b)
            break;
    }
    std::vector<RefEvent> out;
    for (std::size_t k = 0; k + 1 < ts.size(); k++) {
        double h0 = last_of(ts[k], ts[k] + dt, tlong) - ps[k].ra;
        double h1 = last_of(ts[k + 1], ts[k + 1] + dt, tlong) - ps[k + 1].ra;
        // The sine avoids the jump of the hour angle at 2 pi but vanishes at both 0h and 12h, so
        // the cosine at the root tells the two transits apart. The step must stay well under 12
        // hours of hour angle.
        if ((std::sin(h0) < 0.0) != (std::sin(h1) < 0.0)) {
            double r = bisect([&](double u) { return std::sin(hour_angle(u)); }, ts[k],
                              ts[k + 1], 1e-7);
            out.push_back({std::cos(hour_angle(r)) > 0.0 ? "transit" : "lower transit", r});
        }
    }
    for (const Threshold &th : thresholds) {
        auto above = [&](const RaDec &p, double ut) {
            if (!th.topocentric)
                return altitude_at(p, ut, ut + dt, tlong, glat) - th.h0(p);
            RaDec top = topocentric_place(p, ut, ut + dt, tlong, glat, 0.0);
            double az, el;
            eraHd2ae(last_of(ut, ut + dt, tlong) - top.ra, top.dec, glat * ERFA_DD2R, &az, &el);
            return el - th.h0(top);
        };
        auto height = [&](double ut) { return above(place(ut + dt), ut); };
        std::vector<double> f;
        for (std::size_t k = 0; k < ts.size(); k++)
            f.push_back(above(ps[k], ts[k]));
        for (std::size_t k = 0; k + 1 < ts.size(); k++) {
            if ((f[k] < 0.0) != (f[k + 1] < 0.0)) {
                double r = bisect(height, ts[k], ts[k + 1], 1e-7);
                out.push_back({f[k] < 0.0 ? th.up : th.down, r});
            }
            // A dip below the threshold (or a rise above it) between samples
            // that all lie on one side: look at the lowest (highest) point
            // near a sample that comes within half a degree.
            if (k == 0 || std::fabs(f[k]) > 0.5 * ERFA_DD2R)
                continue;
            double sign = f[k] > 0.0 ? 1.0 : -1.0;
            // Goes on only if sample k is the nearest to the threshold of three on the same side.
            // Altitudes of 0.3, 0.1 and 0.2 degrees above it qualify; a minimum of -0.05 between
            // them then gives a down and an up crossing.
            if (sign * f[k] > sign * f[k - 1] || sign * f[k] > sign * f[k + 1] ||
                (f[k - 1] < 0.0) != (f[k] < 0.0) || (f[k + 1] < 0.0) != (f[k] < 0.0))
                continue;
            double m = extremum(height, ts[k - 1], ts[k + 1], sign);
            // A curve that merely touches the threshold gives no event.
            if (sign * height(m) >= 0.0)
                continue;
            double r1 = bisect(height, ts[k - 1], m, 1e-7), r2 = bisect(height, m, ts[k + 1], 1e-7);
            out.push_back({sign > 0.0 ? th.down : th.up, r1});
            out.push_back({sign > 0.0 ? th.up : th.down, r2});
        }
    }
    // Events were gathered transits first, then threshold by threshold, so they are not yet in
    // time order.
    std::sort(out.begin(), out.end(),
              [](const RefEvent &x, const RefEvent &y) { return x.ut < y.ut; });
    return out;
}

bool ref_moon_distance(double jd, double *km, double *rate)
{
    double pv[6];
    if (!ref_state(jd, REF_MOON, 3, pv))
        return false;
    // The rate is the velocity's component along the line of sight, position dot velocity over
    // distance; it is positive while the Moon recedes.
    double r = std::sqrt(pv[0] * pv[0] + pv[1] * pv[1] + pv[2] * pv[2]);
    *km = r * REF_AU_KM;
    *rate = (pv[0] * pv[3] + pv[1] * pv[4] + pv[2] * pv[5]) / r * REF_AU_KM;
    return true;
}

// The apparent longitude of the Sun, or of the Moon less the Sun, at TDB jd
// (radians, 0 to 2 pi).
static double quarter_angle(bool moon, double jd)
{
    Place sun, body;
    apparent_de_body(jd, REF_SUN, &sun, Gravity::none);
    if (!moon)
        return sun.lon;
    apparent_de_body(jd, REF_MOON, &body, Gravity::none);
    // The difference can be negative: 10 less 350 degrees is -340, which becomes 20.
    return eraAnp(body.lon - sun.lon);
}

std::vector<RefQuarter> ref_quarters(bool moon, double a, double b)
{
    const double quarter = 0.5 * ERFA_DPI;
    std::vector<RefQuarter> out;
    double x0 = quarter_angle(moon, a);
    for (double t0 = a; t0 < b; t0 += 1.0) {
        double t1 = t0 + 1.0, x1 = quarter_angle(moon, t1);
        // Undoes the wrap at 360 degrees, as the angle grows with time. From 350 to 3 degrees, up
        // is 363 and q is 4, so the passage of 360 is found, with target 0 and quarter 0.
        double up = x1 < x0 ? x1 + 2.0 * ERFA_DPI : x1;
        int q = static_cast<int>(std::floor(x0 / quarter)) + 1;
        if (q * quarter <= up) {
            double target = eraAnp(q * quarter);
            auto f = [moon, target](double t) {
                // The remainder keeps the difference within half a turn of zero, so f passes
                // smoothly through its root even when the target is 0.
                return std::remainder(quarter_angle(moon, t) - target, 2.0 * ERFA_DPI);
            };
            double r = bisect(f, t0, t1);
            // The last daily step can reach beyond b, so roots there are dropped.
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
    std::vector<RefQuarter> out;
    // A rate rising through zero marks the least distance, a perigee. The perigees come before the
    // apogees in the result, which is not merged by time.
    for (double t : crossings(rate, a, b, 1.0, true))
        out.push_back({t, 1});
    for (double t : crossings(rate, a, b, 1.0, false))
        out.push_back({t, -1});
    return out;
}

}  // namespace orviktest
