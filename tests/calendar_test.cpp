// Calendar date to Julian day and back, against ERFA and the published rules.
#include <erfa.h>
#include "protos.h"
#include "testutil.h"

using namespace orvik;

namespace {

TEST(Caltoj, GregorianDatesAgreeWithErfa)
{
    struct Case { std::int32_t y; int m; double d; };
    const Case cases[] = {{2000, 1, 1.5},   {1582, 10, 15.0}, {1600, 2, 29.0}, {1900, 3, 1.0},
                          {1987, 6, 19.5},  {2024, 12, 31.25}, {2100, 2, 28.0}, {53994, 12, 31.0},
                          {1999, 14, 1.0},  {3000, 7, 4.75}};
    for (const Case &c : cases) {
        double djm0, djm;
        int y = c.y, m = c.m;
        if (m > 12) { y += (m - 1) / 12; m = (m - 1) % 12 + 1; }
        ASSERT_EQ(eraCal2jd(y, m, 1, &djm0, &djm), 0);
        double expected = djm0 + djm + (c.d - 1.0);
        EXPECT_EQ(caltoj(c.y, c.m, c.d), expected) << c.y << "-" << c.m << "-" << c.d;
    }
}

}  // namespace
