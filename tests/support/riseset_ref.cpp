#include "riseset_ref.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <erfa.h>
#include <erfam.h>

namespace orviktest {

double bisect(const std::function<double(double)> &f, double a, double b)
{
    double fa = f(a);
    if (fa == 0.0)
        return a;
    for (int i = 0; i < 200 && b - a > 1e-10; i++) {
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

std::vector<double> crossings(const std::function<double(double)> &f, double a, double b,
                              double step, bool upward)
{
    std::vector<double> roots;
    double t0 = a, f0 = f(a);
    while (t0 < b) {
        double t1 = std::fmin(t0 + step, b);
        double f1 = f(t1);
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
    return eraAnp(eraGmst82(ut, 0.0) + eraEqeq94(tt, 0.0) + tlong * ERFA_DD2R);
}

double altitude_at(const RaDec &p, double ut, double tt, double tlong, double glat)
{
    double az, el;
    eraHd2ae(last_of(ut, tt, tlong) - p.ra, p.dec, glat * ERFA_DD2R, &az, &el);
    return el;
}

}  // namespace orviktest
