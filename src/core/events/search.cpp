// Roots and extrema of a function of time over a span, from samples at a
// fixed step refined by Brent's methods, with a bound on the function's
// rate deciding where a pair of roots may hide between two samples.
#include "orvik/search.h"
#include <cmath>
#include <limits>

namespace orvik {

namespace {

constexpr double GOLDEN = 0.3819660112501051;    // (3 - sqrt 5) / 2, golden-section fraction
constexpr double EPS = std::numeric_limits<double>::epsilon();
constexpr double RATE_SLACK = 1.0e-9;            // relative slack on the rate bound (rounding)

// One search: the function, its span and budget, what has gone wrong and
// the evaluations made so far.
struct Search {
    const TimeFunction &f;
    const SearchSpan &span;
    std::int64_t evaluations = 0;
    SearchStatus status = SearchStatus::complete;

    // f at x into *y; false when the budget is spent or f is not finite
    // there (the status then says which; the search must stop).
    bool eval(double x, double *y)
    {
        if (evaluations >= span.max_evaluations) {
            status = SearchStatus::evaluation_limit;
            return false;
        }
        evaluations++;
        *y = f(x);
        if (!std::isfinite(*y)) {
            status = SearchStatus::undefined;
            return false;
        }
        return true;
    }

    // Notes a pair of evaluations (x1, y1), (x2, y2) that the rate bound
    // cannot join.
    void check_rate(double x1, double y1, double x2, double y2)
    {
        double allowed = span.rate_bound * std::fabs(x2 - x1);
        if (std::fabs(y2 - y1) > allowed * (1.0 + RATE_SLACK) + EPS * std::fabs(y1)
            && status == SearchStatus::complete)
            status = SearchStatus::rate_violated;
    }

    bool stopped() const
    {
        return status != SearchStatus::complete && status != SearchStatus::rate_violated;
    }
};

int sign_of(double v)
{
    return (v > 0.0) - (v < 0.0);
}

// Brent's zero finder on [a, b], f(a) = fa and f(b) = fb of opposite sign,
// to SEARCH_TOLERANCE. Returns false when the search had to stop.
bool refine_root(Search &s, double a, double fa, double b, double fb, double *root)
{
    double c = a, fc = fa, d = b - a, e = d;
    for (;;) {
        if (sign_of(fb) == sign_of(fc)) {
            c = a;
            fc = fa;
            d = e = b - a;
        }
        if (std::fabs(fc) < std::fabs(fb)) {
            a = b;
            b = c;
            c = a;
            fa = fb;
            fb = fc;
            fc = fa;
        }
        double tol = 2.0 * EPS * std::fabs(b) + 0.5 * SEARCH_TOLERANCE;
        double m = 0.5 * (c - b);
        if (std::fabs(m) <= tol || fb == 0.0) {
            *root = b;
            return true;
        }
        if (std::fabs(e) < tol || std::fabs(fa) <= std::fabs(fb)) {
            d = e = m;    // bisection
        } else {
            double p, q, r, t = fb / fa;
            if (a == c) {    // secant
                p = 2.0 * m * t;
                q = 1.0 - t;
            } else {         // inverse quadratic interpolation
                q = fa / fc;
                r = fb / fc;
                p = t * (2.0 * m * q * (q - r) - (b - a) * (r - 1.0));
                q = (q - 1.0) * (r - 1.0) * (t - 1.0);
            }
            if (p > 0.0)
                q = -q;
            else
                p = -p;
            if (2.0 * p < 3.0 * m * q - std::fabs(tol * q) && p < std::fabs(0.5 * e * q)) {
                e = d;
                d = p / q;
            } else {
                d = e = m;
            }
        }
        a = b;
        fa = fb;
        b += std::fabs(d) > tol ? d : (m > 0.0 ? tol : -tol);
        if (!s.eval(b, &fb))
            return false;
    }
}

// Brent's minimizer of sign * f on [a, b] to SEARCH_TOLERANCE, the ends'
// values fa, fb (of f) known; each evaluation is checked against the ends
// with the rate bound. *x, *fx (of f) get the lowest point found. Returns
// false when the search had to stop.
bool refine_minimum(Search &s, double sign, double a, double fa, double b, double fb, double *x,
                    double *fx)
{
    double lo = a, hi = b;
    double v = lo + GOLDEN * (hi - lo), w = v, u;
    double yv, yw, yu;
    if (!s.eval(v, &yv))
        return false;
    s.check_rate(a, fa, v, yv);
    s.check_rate(v, yv, b, fb);
    double xm = v, ym = sign * yv;
    yv = yw = ym;
    double d = 0.0, e = 0.0;
    for (;;) {
        double mid = 0.5 * (lo + hi);
        double tol = EPS * std::fabs(xm) + SEARCH_TOLERANCE / 3.0;
        double tol2 = 2.0 * tol;
        if (std::fabs(xm - mid) <= tol2 - 0.5 * (hi - lo))
            break;
        bool golden = true;
        if (std::fabs(e) > tol) {    // parabola through xm, w, v
            double r = (xm - w) * (ym - yv);
            double q = (xm - v) * (ym - yw);
            double p = (xm - v) * q - (xm - w) * r;
            q = 2.0 * (q - r);
            if (q > 0.0)
                p = -p;
            else
                q = -q;
            double last = e;
            e = d;
            if (std::fabs(p) < std::fabs(0.5 * q * last) && p > q * (lo - xm)
                && p < q * (hi - xm)) {
                d = p / q;
                u = xm + d;
                if (u - lo < tol2 || hi - u < tol2)
                    d = xm < mid ? tol : -tol;
                golden = false;
            }
        }
        if (golden) {
            e = (xm < mid ? hi : lo) - xm;
            d = GOLDEN * e;
        }
        u = xm + (std::fabs(d) >= tol ? d : (d > 0.0 ? tol : -tol));
        if (!s.eval(u, &yu))
            return false;
        s.check_rate(a, fa, u, yu);
        s.check_rate(u, yu, b, fb);
        yu *= sign;
        if (yu <= ym) {
            if (u < xm)
                hi = xm;
            else
                lo = xm;
            v = w;
            yv = yw;
            w = xm;
            yw = ym;
            xm = u;
            ym = yu;
        } else {
            if (u < xm)
                lo = u;
            else
                hi = u;
            if (yu <= yw || w == xm) {
                v = w;
                yv = yw;
                w = u;
                yw = yu;
            } else if (yu <= yv || v == xm || v == w) {
                v = u;
                yv = yu;
            }
        }
    }
    *x = xm;
    *fx = sign * ym;
    return true;
}

// The roots of f in the span, stopping after the first when first_only.
RootSearch scan_roots(const TimeFunction &f, const SearchSpan &span, bool first_only)
{
    RootSearch out{{}, SearchStatus::complete, 0};
    if (!(span.start <= span.end) || !(span.step > 0.0) || !(span.rate_bound > 0.0)
        || span.max_evaluations < 0) {
        out.status = SearchStatus::bad_span;
        return out;
    }
    Search s{f, span};
    double touch = span.rate_bound * SEARCH_TOLERANCE;    // |f| this small: a touch
    double a = span.start, fa;
    if (!s.eval(a, &fa)) {
        out.status = s.status;
        out.evaluations = s.evaluations;
        return out;
    }
    // A sample exactly zero is a root; its direction waits for the next sample.
    int pending = -1;
    double before_pending = 0.0;
    if (fa == 0.0) {
        out.roots.push_back({a, 0});
        pending = 0;
    }
    auto settle = [&](double next) {
        if (pending >= 0)
            out.roots[pending].direction = sign_of(sign_of(next) - sign_of(before_pending));
        pending = -1;
    };
    for (long k = 1; a < span.end; k++) {
        if (first_only && !out.roots.empty() && pending < 0)
            break;
        double b = span.start + static_cast<double>(k) * span.step;
        if (b > span.end || span.end - b < SEARCH_TOLERANCE)
            b = span.end;
        double fb;
        if (!s.eval(b, &fb))
            break;
        s.check_rate(a, fa, b, fb);
        settle(fb);
        double root;
        if (sign_of(fa) * sign_of(fb) < 0) {
            if (!refine_root(s, a, fa, b, fb, &root))
                break;
            out.roots.push_back({root, sign_of(fb)});
        } else if (fa != 0.0 && fb != 0.0 && std::isfinite(span.rate_bound)
                   && std::fabs(fa) + std::fabs(fb) <= span.rate_bound * (b - a)) {
            // A pair of roots may hide here: the extremum between decides.
            double sign = fa > 0.0 ? 1.0 : -1.0, x, fx;
            if (!refine_minimum(s, sign, a, fa, b, fb, &x, &fx))
                break;
            if (sign * fx <= 0.0 && fx != 0.0) {
                if (!refine_root(s, a, fa, x, fx, &root))
                    break;
                out.roots.push_back({root, -static_cast<int>(sign)});
                if (!first_only) {
                    if (!refine_root(s, x, fx, b, fb, &root))
                        break;
                    out.roots.push_back({root, static_cast<int>(sign)});
                }
            } else if (sign * fx <= touch) {
                out.roots.push_back({x, 0});
            }
        }
        if (fb == 0.0) {
            out.roots.push_back({b, 0});
            pending = static_cast<int>(out.roots.size()) - 1;
            before_pending = fa;
        }
        a = b;
        fa = fb;
    }
    settle(0.0);
    if (first_only && out.roots.size() > 1)
        out.roots.resize(1);
    out.status = s.status;
    out.evaluations = s.evaluations;
    return out;
}

}  // namespace

RootSearch find_roots(const TimeFunction &f, const SearchSpan &span)
{
    return scan_roots(f, span, false);
}

FirstRoot first_root(const TimeFunction &f, const SearchSpan &span)
{
    RootSearch found = scan_roots(f, span, true);
    FirstRoot out{std::nullopt, found.status, found.evaluations};
    if (!found.roots.empty())
        out.root = found.roots.front();
    return out;
}

ExtremumSearch find_extrema(const TimeFunction &f, const SearchSpan &span)
{
    ExtremumSearch out{{}, SearchStatus::complete, 0};
    if (!(span.start <= span.end) || !(span.step > 0.0) || !(span.rate_bound > 0.0)
        || span.max_evaluations < 0) {
        out.status = SearchStatus::bad_span;
        return out;
    }
    Search s{f, span};
    double x0 = span.start, y0, x1 = 0.0, y1 = 0.0;
    bool have_two = false;
    if (s.eval(x0, &y0)) {
        for (long k = 1; (have_two ? x1 : x0) < span.end; k++) {
            double x2 = span.start + static_cast<double>(k) * span.step, y2;
            if (x2 > span.end || span.end - x2 < SEARCH_TOLERANCE)
                x2 = span.end;
            if (!s.eval(x2, &y2))
                break;
            if (!have_two) {
                s.check_rate(x0, y0, x2, y2);
                x1 = x2;
                y1 = y2;
                have_two = true;
                continue;
            }
            s.check_rate(x1, y1, x2, y2);
            // A plateau's first sample takes the extremum: >= on one side.
            bool maximum = y1 > y0 && y1 >= y2, minimum = y1 < y0 && y1 <= y2;
            if (maximum || minimum) {
                double x, fx;
                if (!refine_minimum(s, maximum ? -1.0 : 1.0, x0, y0, x2, y2, &x, &fx))
                    break;
                out.extrema.push_back({x, fx, maximum});
            }
            x0 = x1;
            y0 = y1;
            x1 = x2;
            y1 = y2;
        }
    }
    out.status = s.status;
    out.evaluations = s.evaluations;
    return out;
}

Extremum minimum_between(const TimeFunction &f, double a, double b, std::int64_t *evaluations)
{
    SearchSpan span{a, b, b - a, std::numeric_limits<double>::infinity(),
                    std::numeric_limits<std::int64_t>::max()};
    Search s{f, span};
    double fa = f(a), fb = f(b), x = NAN, fx = NAN;
    s.evaluations = 2;
    if (refine_minimum(s, 1.0, a, fa, b, fb, &x, &fx)) {
        if (fa < fx) {
            x = a;
            fx = fa;
        }
        if (fb < fx) {
            x = b;
            fx = fb;
        }
    }
    if (evaluations)
        *evaluations += s.evaluations;
    return {x, fx, false};
}

}  // namespace orvik
