// The search for roots and extrema of a function of time, on functions
// whose roots and extrema are known in closed form: crossings, touches,
// roots on the span's ends, pairs of roots closer than the step, a wrong
// rate bound, a spent budget and a function that cannot be evaluated.
#include <cmath>
#include <limits>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "orvik/search.h"

namespace {

using orvik::SearchSpan;
using orvik::SearchStatus;

constexpr double TOL = orvik::SEARCH_TOLERANCE;
constexpr double TWO_PI = 6.283185307179586;
constexpr std::int64_t BUDGET = 100000;

struct RootCase {
    std::string what;
    orvik::TimeFunction f;
    SearchSpan span;
    std::vector<double> roots;        // known instants, in order
    std::vector<int> directions;      // +1 rising, -1 falling, 0 touching
};

TEST(Search, FindsEveryKnownRootWithItsDirection)
{
    const double pair = std::acos(0.99) / TWO_PI;    // half the gap of a close pair
    const std::vector<RootCase> cases = {
        {"crossings of a sine", [](double x) { return std::sin(x); },
         {0.5, 10.0, 1.0, 1.0, BUDGET},
         {M_PI, 2 * M_PI, 3 * M_PI}, {-1, 1, -1}},
        {"a cosine that touches zero from above", [](double x) { return 1 - std::cos(x - 2.2); },
         {0.0, 6.0, 1.0, 1.0, BUDGET}, {2.2}, {0}},
        {"a quartic that touches zero from below",
         [](double x) { return -std::pow(x - 4.7, 4); },
         {3.0, 6.0, 0.5, 4 * 8.0, BUDGET}, {4.7}, {0}},
        {"roots on the span's very start and end",
         [](double x) { return (x - 2.0) * (x - 5.0); },
         {2.0, 5.0, 0.7, 3.0, BUDGET}, {2.0, 5.0}, {-1, 1}},
        {"two roots closer than the step",
         [](double x) { return (x - 3.05) * (x - 3.25); },
         {0.0, 10.0, 1.0, 14.0, BUDGET}, {3.05, 3.25}, {-1, 1}},
        {"close pairs at every whole day",
         [](double x) { return std::cos(TWO_PI * x) - 0.99; },
         {0.1, 3.1, 0.25, TWO_PI, BUDGET},
         {1 - pair, 1 + pair, 2 - pair, 2 + pair, 3 - pair, 3 + pair},
         {1, -1, 1, -1, 1, -1}},
        {"no root: a dip that stops short of zero",
         [](double x) { return (x - 3.0) * (x - 3.0) + 1e-3; },
         {0.0, 10.0, 1.0, 20.0, BUDGET}, {}, {}},
    };
    for (const RootCase &c : cases) {
        SCOPED_TRACE(c.what);
        orvik::RootSearch found = orvik::find_roots(c.f, c.span);
        EXPECT_EQ(found.status, SearchStatus::complete);
        ASSERT_EQ(found.roots.size(), c.roots.size());
        for (std::size_t k = 0; k < c.roots.size(); k++) {
            EXPECT_NEAR(found.roots[k].jd, c.roots[k], TOL) << "root " << k;
            EXPECT_EQ(found.roots[k].direction, c.directions[k]) << "root " << k;
        }
    }
}

// Without a rate bound the samples alone cannot see a pair of roots
// between them: the bound is what finds them.
TEST(Search, CloseRootsNeedTheRateBound)
{
    auto f = [](double x) { return (x - 3.05) * (x - 3.25); };
    double none = std::numeric_limits<double>::infinity();
    orvik::RootSearch found = orvik::find_roots(f, {0.0, 10.0, 1.0, none, BUDGET});
    EXPECT_EQ(found.status, SearchStatus::complete);
    EXPECT_TRUE(found.roots.empty());
}

// A rate bound that is too small lets pairs of roots go unseen; the
// status must say so.
TEST(Search, AViolatedRateBoundIsReported)
{
    auto f = [](double x) { return std::cos(TWO_PI * x) - 0.99; };
    orvik::RootSearch found = orvik::find_roots(f, {0.1, 3.1, 0.25, 0.1, BUDGET});
    EXPECT_LT(found.roots.size(), 6u);
    EXPECT_EQ(found.status, SearchStatus::rate_violated);

    // The same with a bound that holds finds all six.
    found = orvik::find_roots(f, {0.1, 3.1, 0.25, TWO_PI, BUDGET});
    EXPECT_EQ(found.roots.size(), 6u);
    EXPECT_EQ(found.status, SearchStatus::complete);
}

// A search stops short, and says why, when its budget is spent or the
// function cannot be evaluated; the roots found before are kept.
TEST(Search, StopsShortWithAReason)
{
    auto sine = [](double x) { return std::sin(x); };
    orvik::RootSearch found = orvik::find_roots(sine, {0.5, 100.0, 1.0, 1.0, 12});
    EXPECT_EQ(found.status, SearchStatus::evaluation_limit);
    EXPECT_LE(found.evaluations, 12);
    ASSERT_FALSE(found.roots.empty());
    EXPECT_NEAR(found.roots[0].jd, M_PI, TOL);

    auto until5 = [](double x) { return x < 5.0 ? std::sin(x) : NAN; };
    found = orvik::find_roots(until5, {0.5, 10.0, 1.0, 1.0, BUDGET});
    EXPECT_EQ(found.status, SearchStatus::undefined);
    ASSERT_EQ(found.roots.size(), 1u);
    EXPECT_NEAR(found.roots[0].jd, M_PI, TOL);

    const SearchSpan bad[] = {{2.0, 1.0, 1.0, 1.0, BUDGET},
                              {0.0, 1.0, 0.0, 1.0, BUDGET},
                              {0.0, 1.0, 0.1, -1.0, BUDGET},
                              {NAN, 1.0, 0.1, 1.0, BUDGET}};
    for (const SearchSpan &span : bad)
        EXPECT_EQ(orvik::find_roots(sine, span).status, SearchStatus::bad_span);
}

TEST(Search, FirstRootIsTheEarliestOrNothing)
{
    auto sine = [](double x) { return std::sin(x); };
    orvik::FirstRoot first = orvik::first_root(sine, {0.5, 20.0, 1.0, 1.0, BUDGET});
    ASSERT_TRUE(first.root.has_value());
    EXPECT_NEAR(first.root->jd, M_PI, TOL);
    EXPECT_EQ(first.root->direction, -1);
    EXPECT_LT(first.evaluations, 30);    // it stopped there

    auto pair = [](double x) { return (x - 3.05) * (x - 3.25); };
    first = orvik::first_root(pair, {0.0, 10.0, 1.0, 14.0, BUDGET});
    ASSERT_TRUE(first.root.has_value());
    EXPECT_NEAR(first.root->jd, 3.05, TOL);

    first = orvik::first_root(sine, {0.5, 3.0, 1.0, 1.0, BUDGET});
    EXPECT_FALSE(first.root.has_value());
    EXPECT_EQ(first.status, SearchStatus::complete);
}

// Heliocentric distance on a Keplerian orbit, r = a (1 - e cos E) with
// M = E - e sin E: perihelion at M = 0 and aphelion at M = pi, exactly.
TEST(Search, ExtremaOfAKeplerianDistance)
{
    const double a = 1.524, e = 0.0934, period = 686.98, t_peri = 10.25;
    auto distance = [&](double t) {
        double M = TWO_PI * (t - t_peri) / period, E = M;
        for (int i = 0; i < 30; i++)
            E -= (E - e * std::sin(E) - M) / (1 - e * std::cos(E));
        return a * (1 - e * std::cos(E));
    };
    double rate = a * e * TWO_PI / period / (1 - e);    // bound on |dr/dt|
    orvik::ExtremumSearch found =
        orvik::find_extrema(distance, {0.0, 2000.0, 10.0, rate, BUDGET});
    EXPECT_EQ(found.status, SearchStatus::complete);
    // Perihelia at t_peri + k P, aphelia half a period later; t_peri itself
    // is inside the first step, not on the span's end.
    std::vector<orvik::Extremum> expected;
    for (int k = 0; t_peri + 0.5 * k * period < 2000.0; k++)
        expected.push_back({t_peri + 0.5 * k * period, k % 2 ? a * (1 + e) : a * (1 - e),
                            k % 2 == 1});
    ASSERT_EQ(found.extrema.size(), expected.size());
    for (std::size_t k = 0; k < expected.size(); k++) {
        // r is flat at its extremes: rounding of its values alone leaves
        // the instant uncertain by sqrt(eps r / r'') = 0.4 s here.
        EXPECT_NEAR(found.extrema[k].jd, expected[k].jd, 1.0 / 86400) << k;
        EXPECT_NEAR(found.extrema[k].value, expected[k].value, 1e-12) << k;
        EXPECT_EQ(found.extrema[k].maximum, expected[k].maximum) << k;
    }

    // The span's ends are not extrema: a rising line has none.
    found = orvik::find_extrema([](double t) { return t; }, {0.0, 10.0, 1.0, 1.0, BUDGET});
    EXPECT_TRUE(found.extrema.empty());
}

}  // namespace
