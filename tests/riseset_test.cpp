// Transit, rising and setting of the Sun, the Moon, a planet and a star as
// orvik prints them through its dialogue, against an independent search: root
// finding on the altitude of the apparent place computed with ERFA and the
// independent JPL reader, at the threshold altitudes of the centre (-50' for
// the Sun, 0.7275 of the horizontal parallax less 34' for the Moon, -34'
// otherwise).
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>
#include <erfa.h>
#include <erfam.h>
#include "apparent.h"
#include "riseset_ref.h"
#include "testutil.h"

using namespace orviktest;

namespace {

constexpr double ARCMIN = ERFA_DD2R / 60.0;   // radians per arc minute
constexpr double SEC = 1.0 / 86400.0;         // days per second
constexpr double AU_KM = 149597870.66;        // astronomical unit, km
constexpr double EARTH_KM = 6378.14;          // Earth's equatorial radius, km

struct Site {
    double tlong, glat;
};

// An object as the reference sees it: its apparent place at TT and the
// threshold altitude of its centre for that place.
struct Body {
    const char *name;
    std::string menu;   // replies after the object prompt's number of steps
    std::function<RaDec(double)> place;
    std::function<double(const RaDec &)> h0;
};

double sun_h0(const RaDec &) { return -50.0 * ARCMIN; }
double planet_h0(const RaDec &) { return -34.0 * ARCMIN; }
double moon_h0(const RaDec &p)
{
    return 0.7275 * std::asin(EARTH_KM / (p.dist * AU_KM)) - 34.0 * ARCMIN;
}

// Sirius, the first entry of the bundled star catalogue (J2000 place).
constexpr double SIRIUS_RA = (6.0 + 45.0 / 60.0 + 8.9158 / 3600.0) * 15.0 * ERFA_DD2R;
constexpr double SIRIUS_DEC = -(16.0 + 42.0 / 60.0 + 58.006 / 3600.0) * ERFA_DD2R;

// The Sun (reader body 11) or the Moon (10) at TT t.
RaDec sun_or_moon(int body, double t)
{
    Place p;
    EXPECT_TRUE(apparent_de_body(t, body, &p, Gravity::none));
    return {p.ra, p.dec, p.retarded_dist};
}

// Sirius's J2000 place alone, its proper motion and parallax left out.
RaDec sirius_place(double t)
{
    StarPlace p;
    EXPECT_TRUE(apparent_star(t, Star{SIRIUS_RA, SIRIUS_DEC, 0.0, 0.0, 0.0, 0.0}, &p));
    return {p.ra, p.dec, 1.0e38};
}

RaDec planet(int body, double t)
{
    Place p;
    EXPECT_TRUE(apparent_de_body(t, body, &p));
    return {p.ra, p.dec, p.dist};
}

Body sun{"Sun", "0\n", [](double t) { return sun_or_moon(11, t); }, sun_h0};
Body moon{"Moon", "3\n", [](double t) { return sun_or_moon(10, t); }, moon_h0};
Body mars{"Mars", "4\n", [](double t) { return planet(4, t); }, planet_h0};

// The reference around one site and time convention: dt is TT - UT in days.
struct Reference {
    Site site;
    double dt;
    const Body *body;
    double alt(double ut) const
    {
        RaDec p = body->place(ut + dt);
        return altitude_at(p, ut, ut + dt, site.tlong, site.glat) - body->h0(p);
    }
    double hour_angle(double ut) const
    {
        return last_of(ut, ut + dt, site.tlong) - body->place(ut + dt).ra;
    }
    // The event of the given kind nearest to t (UT), or NaN.
    double nearest(const std::string &heading, double t) const
    {
        std::vector<double> r;
        if (heading == "local meridian transit ") {
            auto f = [this](double u) { return std::sin(hour_angle(u)); };
            for (double u : crossings(f, t - 0.1, t + 0.1, 0.005, true))
                if (std::cos(hour_angle(u)) > 0.0)
                    r.push_back(u);
        } else {
            auto f = [this](double u) { return alt(u); };
            r = crossings(f, t - 0.05, t + 0.05, 0.002, heading == "rises ");
        }
        double best = NAN;
        for (double u : r)
            if (!(std::fabs(u - t) >= std::fabs(best - t)))
                best = u;
        return best;
    }
    double lowest(double a, double b) const
    {
        double m = 1e9;
        for (double u = a; u <= b; u += 0.01)
            m = std::fmin(m, alt(u));
        return m;
    }
    double highest(double a, double b) const
    {
        double m = -1e9;
        for (double u = a; u <= b; u += 0.01)
            m = std::fmax(m, alt(u));
        return m;
    }
};

// One tabulation step as printed: the start of its console block and its
// event lines.
struct Step {
    std::string text;
    std::vector<EventLine> events;
};

std::vector<Step> steps_of(const std::string &out)
{
    std::vector<Step> steps;
    std::size_t at = out.find("\nJD ");
    while (at != std::string::npos) {
        std::size_t next = out.find("\nJD ", at + 1);
        std::size_t end = next == std::string::npos ? out.size() : next;
        // Stop at the next dialogue prompt, if any, within the block.
        std::size_t prompt = out.find("Enter starting date", at);
        if (prompt != std::string::npos && prompt < end)
            end = prompt;
        Step s;
        s.text = out.substr(at, end - at);
        s.events = event_lines(s.text);
        steps.push_back(s);
        at = next;
    }
    return steps;
}

// Replies that start a tabulation at 0h UT of the given date with the given
// interval and number of steps and then quit.
std::string tabulation(int y, int m, int d, int n, const std::string &menu)
{
    char buf[128];
    std::snprintf(buf, sizeof buf, "%d\n%d\n%d\n0\n0\n0\n1\n%d\n", y, m, d, n);
    return buf + menu + "\n\n\n\n\n\n\n\n-1\n";
}

// The printed value of "Visible hours", or NaN.
double visible_hours(const std::string &text)
{
    std::size_t at = text.find("\nVisible hours ");
    double h;
    if (at == std::string::npos || std::sscanf(text.c_str() + at, "\nVisible hours %lf", &h) != 1)
        return NAN;
    return h;
}

// Every printed event must be a true event within 10 s. Returns the number of
// steps whose output has all three events.
int check_events(const std::vector<Step> &steps, const Reference &ref)
{
    int complete = 0;
    for (const Step &s : steps) {
        std::string head = s.text.substr(0, s.text.find('\n', 1));
        bool rise = false, set = false, transit = false;
        double tr = NAN, tri = NAN, ts = NAN;
        for (const EventLine &e : s.events) {
            EXPECT_TRUE(std::isfinite(e.jd)) << ref.body->name << head << "\n" << s.text;
            if (!std::isfinite(e.jd))
                continue;
            double t = ref.nearest(e.heading, e.jd);
            EXPECT_VVD(e.jd, t, 10 * SEC, std::string(ref.body->name) + " " + e.heading + head);
            if (e.heading == "rises ")
                rise = true, tri = e.jd;
            else if (e.heading == "sets ")
                set = true, ts = e.jd;
            else
                transit = true, tr = e.jd;
        }
        if (transit && rise && set) {
            complete++;
            EXPECT_LT(tri, tr) << s.text;
            EXPECT_LT(tr, ts) << s.text;
            EXPECT_VVD(visible_hours(s.text), (ts - tri) * 24.0, 2e-4, "visible hours" + head);
        } else {
            EXPECT_TRUE(std::isnan(visible_hours(s.text))) << s.text;
        }
    }
    return complete;
}

struct MonthCase {
    const Body *body;
    Site site;
    int jdflag;
    double deltat;   // s, the fixed Delta T of the initialisation file
    int y, m, d, days;
    int min_complete;   // steps that must show transit, rising and setting
};

TEST(RiseSet, AMonthOfDaysAtAMidLatitudeSite)
{
    const Site boston{-71.13, 42.17};
    const Site dateline{-179.0, 42.17};   // the Sun transits near 0h UT
    const MonthCase cases[] = {
        {&sun, boston, 0, 0.0, 2000, 1, 1, 31, 31},
        {&sun, dateline, 0, 0.0, 2000, 1, 1, 31, 31},
        {&sun, boston, 2, 64.0, 2000, 6, 5, 30, 30},
        {&sun, boston, 1, 64.0, 2000, 6, 5, 30, 30},
        {&moon, boston, 0, 0.0, 2000, 1, 1, 31, 27},
        {&moon, boston, 2, 64.0, 2000, 3, 1, 31, 27},
        {&moon, boston, 1, 64.0, 2000, 3, 1, 31, 27},
        {&mars, boston, 1, 64.0, 2000, 3, 1, 31, 31},
        {&mars, boston, 0, 0.0, 2000, 1, 1, 31, 31},
    };
    for (const MonthCase &c : cases) {
        RunResult r = run_with_ini(make_ini(c.site.tlong, c.site.glat, 0.0, 20.0, 1013.0, c.jdflag,
                                            c.deltat),
                                   tabulation(c.y, c.m, c.d, c.days, c.body->menu));
        ASSERT_EQ(r.status, 0) << r.out;
        std::vector<Step> steps = steps_of(r.out);
        ASSERT_EQ(steps.size(), static_cast<std::size_t>(c.days)) << r.out;
        Reference ref{c.site, c.jdflag != 0 ? c.deltat * SEC : 0.0, c.body};
        int complete = check_events(steps, ref);
        EXPECT_GE(complete, c.min_complete) << c.body->name;
        for (const Step &s : steps)
            EXPECT_EQ(s.text.find("converge"), std::string::npos) << c.body->name << s.text;
    }
}

TEST(RiseSet, AStarOnSuccessiveDays)
{
    // One star step per selection: a cycle per day, each selecting Sirius.
    std::string input;
    for (int d = 1; d <= 30; d++) {
        char buf[256];
        std::snprintf(buf, sizeof buf, "2000\n1\n%d\n0\n0\n0\n1\n1\n88\n%s\n1\n\n0\n", d,
                      data_path("star.cat").c_str());
        input += buf;
    }
    input += "\n\n\n\n\n\n\n\n-1\n";
    const Site boston{-71.13, 42.17};
    RunResult r = run_with_ini(make_ini(boston.tlong, boston.glat), input);
    ASSERT_EQ(r.status, 0) << r.out;
    std::vector<Step> steps = steps_of(r.out);
    ASSERT_EQ(steps.size(), 30u) << r.out;
    Body sirius{"Sirius", "",
                sirius_place, planet_h0};
    Reference ref{boston, 0.0, &sirius};
    EXPECT_EQ(check_events(steps, ref), 30);
}

TEST(RiseSet, PolarDayAndPolarNight)
{
    // Longyearbyen, 78.2 N: the Sun stays up in June and down in December;
    // only the transit is printed.
    const Site site{15.6, 78.2};
    struct Case {
        int m;
        bool up;
    };
    for (Case c : {Case{6, true}, Case{12, false}}) {
        RunResult r =
            run_with_ini(make_ini(site.tlong, site.glat), tabulation(2000, c.m, 5, 10, "0\n"));
        ASSERT_EQ(r.status, 0) << r.out;
        std::vector<Step> steps = steps_of(r.out);
        ASSERT_EQ(steps.size(), 10u);
        Reference ref{site, 0.0, &sun};
        check_events(steps, ref);
        for (std::size_t i = 0; i < steps.size(); i++) {
            const Step &s = steps[i];
            ASSERT_EQ(s.events.size(), 1u) << s.text;
            EXPECT_EQ(s.events[0].heading, "local meridian transit ");
            EXPECT_EQ(s.text.find("Visible"), std::string::npos);
            EXPECT_EQ(s.text.find("converge"), std::string::npos);
            double day = s.events[0].jd;
            if (c.up)
                EXPECT_GT(ref.lowest(day - 0.5, day + 0.5), 0.0) << "the Sun stays up";
            else
                EXPECT_LT(ref.highest(day - 0.5, day + 0.5), 0.0) << "the Sun stays down";
        }
    }
}

TEST(RiseSet, SunNearTheEquinoxAtEightyNineDegrees)
{
    // At 89 N the Sun rises and sets only for the few days around the March
    // equinox when its declination lies between -1.8 and +0.2 deg; before it
    // is polar night, after it polar day. Every time printed must be right,
    // and every day must end.
    const Site site{0.0, 89.0};
    RunResult r =
        run_with_ini(make_ini(site.tlong, site.glat), tabulation(2000, 3, 10, 16, "0\n"), 60);
    ASSERT_EQ(r.status, 0) << r.out;
    std::vector<Step> steps = steps_of(r.out);
    ASSERT_EQ(steps.size(), 16u) << r.out;
    Reference ref{site, 0.0, &sun};
    int complete = check_events(steps, ref);
    EXPECT_GE(complete, 2);
    EXPECT_EQ(steps.front().events.size(), 1u) << steps.front().text;   // polar night
    EXPECT_EQ(steps.back().events.size(), 1u) << steps.back().text;     // polar day
    // On the last day with a setting the Sun comes within a quarter degree of
    // the threshold at its lower culmination while its declination grows by
    // 0.4 deg a day: the search for the setting cannot settle, and says so.
    int grazing = 0;
    for (const Step &s : steps) {
        if (s.text.find("setting time did not converge\n") == std::string::npos)
            continue;
        grazing++;
        double tr = s.events.front().jd;
        EXPECT_LT(std::fabs(ref.lowest(tr, tr + 1.0)), 0.25 * ERFA_DD2R) << s.text;
    }
    EXPECT_EQ(grazing, 1) << r.out;
}

TEST(RiseSet, MoonAtAPolarSite)
{
    // At 80 N the Moon is up for days, down for days, and rises and sets on
    // the days between, where it grazes the threshold and its declination
    // moves fast: the search must end every day, and print no wrong time.
    const Site site{15.6, 80.0};
    RunResult r =
        run_with_ini(make_ini(site.tlong, site.glat), tabulation(2000, 1, 1, 31, "3\n"), 60);
    ASSERT_EQ(r.status, 0) << r.out;
    std::vector<Step> steps = steps_of(r.out);
    ASSERT_EQ(steps.size(), 31u) << r.out;
    Reference ref{site, 0.0, &moon};
    check_events(steps, ref);
    // A search that does not settle does so on a day next to the days on
    // which the Moon stays up or stays down.
    int unsettled = 0;
    for (std::size_t i = 0; i < steps.size(); i++) {
        if (steps[i].text.find("did not converge") == std::string::npos)
            continue;
        unsettled++;
        bool next_to_one = (i > 0 && steps[i - 1].events.size() == 1) ||
                           (i + 1 < steps.size() && steps[i + 1].events.size() == 1);
        EXPECT_TRUE(next_to_one) << steps[i].text;
    }
    EXPECT_GE(unsettled, 1) << r.out;
}

}  // namespace
