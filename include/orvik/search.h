// Roots and extrema of a function of time over a span: the search on which
// the sky events are found.
#ifndef ORVIK_SEARCH_H
#define ORVIK_SEARCH_H

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace orvik {

// A function of time: a real value at a Julian date (any time scale, the
// caller's). A NaN says the function could not be evaluated there.
using TimeFunction = std::function<double(double jd)>;

// One millisecond in days: how finely every instant found is refined.
constexpr double SEARCH_TOLERANCE = 1.0e-3 / 86400.0;

// SearchSpan: where and how a function is sampled.
//   start, end       the span, Julian dates, start <= end; both ends are
//                    sampled
//   step             days between neighbouring samples (> 0); the last
//                    step is shortened to end on the span's end
//   rate_bound       L, a bound on the function's rate |f'| (units of f
//                    per day) over the span, > 0; infinity: none known
//                    (then no pair of roots is looked for between two
//                    samples of one sign)
//   max_evaluations  the most evaluations of the function the search may
//                    make
struct SearchSpan {
    double start;
    double end;
    double step;
    double rate_bound;
    std::int64_t max_evaluations;
};

// How a search ended.
enum class SearchStatus {
    complete,          // every root or extremum of the span was looked for
    evaluation_limit,  // max_evaluations was reached: the span was not all searched
    rate_violated,     // two evaluations differ by more than rate_bound allows:
                       // roots between samples may have been missed
    undefined,         // the function returned NaN (or an infinity); the search stopped there
    bad_span,          // start > end, step <= 0, rate_bound <= 0 or NaN inputs
};

// Root: an instant at which the function is zero.
//   jd          the instant, Julian date, to SEARCH_TOLERANCE
//   direction   +1 the function rises through zero, -1 it falls, 0 it
//               only touches zero (comes within rate_bound times
//               SEARCH_TOLERANCE of it) and keeps its sign
struct Root {
    double jd;
    int direction;
};

// Extremum: a local maximum or minimum of the function.
//   jd       the instant, Julian date, to SEARCH_TOLERANCE
//   value    the function's value there
//   maximum  true for a maximum, false for a minimum
struct Extremum {
    double jd;
    double value;
    bool maximum;
};

// RootSearch: the roots found in time order, how the search ended and the
// number of evaluations it made.
struct RootSearch {
    std::vector<Root> roots;
    SearchStatus status;
    std::int64_t evaluations;
};

// ExtremumSearch: the extrema found in time order, how the search ended
// and the number of evaluations it made.
struct ExtremumSearch {
    std::vector<Extremum> extrema;
    SearchStatus status;
    std::int64_t evaluations;
};

// find_roots: every zero of f over span.
//
// f is sampled every span.step from span.start to span.end. A sample that
// is exactly zero is a root; between neighbouring samples of opposite sign
// the root is refined by Brent's method (inverse quadratic interpolation
// guarded by bisection) to SEARCH_TOLERANCE. Between neighbouring samples
// a, b of one sign with |f(a)| + |f(b)| <= L (b - a) the function may dip
// to zero and back unseen by the samples; there Brent's minimization of
// |f| on [a, b] decides: an extremum of the other sign gives two roots,
// refined on each side of it, and one within L times SEARCH_TOLERANCE of
// zero a touching root (direction 0). One extremum is looked for in each
// such pair of samples, so the step must be shorter than the interval
// between neighbouring extrema of f.
//
// Given:
//   f      the function
//   span   the span, the step, the rate bound and the evaluation budget
// Returned: the roots found, the status (complete, or why the search
// stopped short or may have missed a root: an evaluation's pair with any
// earlier neighbour exceeding the rate bound gives rate_violated, the
// search going on) and the evaluations made. Keeps no state.
//
// Reference: Brent, R. P., Algorithms for Minimization without Derivatives
// (Prentice-Hall, 1973), ch. 4 and 5.
RootSearch find_roots(const TimeFunction &f, const SearchSpan &span);

// first_root: the first zero of f over span, found as by find_roots but
// stopping at it; nothing when the span holds none (or the search stopped
// short: status says so).
struct FirstRoot {
    std::optional<Root> root;
    SearchStatus status;
    std::int64_t evaluations;
};
FirstRoot first_root(const TimeFunction &f, const SearchSpan &span);

// find_extrema: every local maximum and minimum of f inside span.
//
// f is sampled as by find_roots; three neighbouring samples whose middle
// one is the highest (lowest) bracket a maximum (minimum), refined by
// Brent's minimization to SEARCH_TOLERANCE, or as near as the rounding
// of f's values allows: about sqrt(eps |f| / |f''|) at a flat extremum
// (find the root of the rate instead where it is known). The span's ends
// are not extrema. Extrema closer than two steps may be missed; the rate bound
// only checks the function (rate_violated).
//
// Given and returned as find_roots.
ExtremumSearch find_extrema(const TimeFunction &f, const SearchSpan &span);

// minimum_between: the lowest point of f on [a, b] by Brent's minimization
// (golden section and parabolic interpolation) to SEARCH_TOLERANCE; a
// local minimum when f has more than one. Returned: the instant and the
// value (maximum false); evaluations made are added to *evaluations.
Extremum minimum_between(const TimeFunction &f, double a, double b, std::int64_t *evaluations);

}  // namespace orvik

#endif
