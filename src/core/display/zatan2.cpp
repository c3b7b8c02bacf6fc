// Full-circle arc tangent.
#include <cmath>
#include "constants.h"
#include "display/display.h"

namespace orvik {

// zatan2: the angle of the point (x, y) from the x axis, radians, 0 <= result < 2 pi.
// The origin gives 0.
double zatan2(double x, double y)
{
    if (x == 0.0) {
        if (y < 0.0)
            return 1.5 * PI;
        if (y == 0.0)
            return 0.0;
        return 0.5 * PI;
    }
    if (y == 0.0)
        return x < 0.0 ? PI : 0.0;
    double w;
    if (x < 0.0)
        w = PI;
    else if (y < 0.0)
        w = TWOPI;
    else
        w = 0.0;
    double a = w + std::atan(y / x);
    // Just below the x axis the sum rounds up to a whole turn, which is 0.
    return a < TWOPI ? a : 0.0;
}

}  // namespace orvik
