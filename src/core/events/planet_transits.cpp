// Transits of Mercury and Venus across the Sun.
#include "events/eclipses.h"

namespace orvik {

void planet_transits(const EclipseSky &, const Body &, double, double, const EclipseAdd &) {}

}  // namespace orvik
