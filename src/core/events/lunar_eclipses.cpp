// Eclipses of the Moon.
#include "events/eclipses.h"

namespace orvik {

void lunar_eclipses(const EclipseSky &, double, double, const EclipseAdd &) {}

}  // namespace orvik
