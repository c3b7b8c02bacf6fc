// Rise, transit and set searches with a Delta T of hours (as far from today
// as a long ephemeris reaches): with dates entered in TDT they converge and
// give the times that the same search gives with the dates entered in UT.
#include <cmath>
#include <regex>
#include <string>
#include <vector>
#include "testutil.h"

using namespace orviktest;

namespace {

struct Event {
    std::string kind;   // "local meridian transit", "rises", "sets"
    std::string date;   // the calendar date printed
    double seconds;     // time of day, seconds
};

// The event lines of a run, in order; the lines saying that a search did
// not converge are counted in *failed.
std::vector<Event> events(const std::string &out, int *failed)
{
    std::vector<Event> v;
    *failed = 0;
    const std::regex line(R"(^(local meridian transit|rises|sets) (.*?) +(\d+)h +(\d+)m +([\d.]+)s  UT$)");
    for (const std::string &l : split_lines(out)) {
        std::smatch m;
        if (std::regex_match(l, m, line))
            v.push_back({m[1], m[2], std::stoi(m[3]) * 3600.0 + std::stoi(m[4]) * 60.0 +
                                         std::stod(m[5])});
        if (l.find("did not converge") != std::string::npos)
            ++*failed;
    }
    return v;
}

TEST(RiseSetDeltaT, TdtInputConvergesAsUtInputDoes)
{
    struct Case { double deltat; const char *tdt_time; };   // the UT 0h entered as TDT
    const Case cases[] = {{3600.0, "1\n0\n0"}, {20000.0, "5\n33\n20"}};
    for (const Case &c : cases) {
        for (int code : {0, 3}) {
            for (double lat : {42.17, 60.0}) {
                std::string tail = "\n1\n20\n" + std::to_string(code) + "\n\n\n\n\n\n\n\n\n-1\n";
                RunResult tdt = run_with_ini(make_ini(-71.13, lat, 0, 20, 1013, 1, c.deltat),
                                             std::string("2000\n3\n1\n") + c.tdt_time + tail);
                RunResult ut = run_with_ini(make_ini(-71.13, lat, 0, 20, 1013, 2, c.deltat),
                                            "2000\n3\n1\n0\n0\n0" + tail);
                std::string what = "Delta T " + std::to_string(c.deltat) + " object " +
                                   std::to_string(code) + " latitude " + std::to_string(lat);
                int failed_tdt, failed_ut;
                std::vector<Event> a = events(tdt.out, &failed_tdt), b = events(ut.out, &failed_ut);
                EXPECT_EQ(failed_tdt, 0) << what;
                EXPECT_EQ(failed_ut, 0) << what;
                EXPECT_GE(a.size(), 55u) << what;
                ASSERT_EQ(a.size(), b.size()) << what;
                for (std::size_t i = 0; i < a.size(); i++) {
                    EXPECT_EQ(a[i].kind, b[i].kind) << what;
                    EXPECT_EQ(a[i].date, b[i].date) << what;
                    EXPECT_VVD(a[i].seconds, b[i].seconds, 0.0015, what + " " + a[i].kind);
                }
            }
        }
    }
}

}  // namespace
