// Eclipses of the Sun: their global circumstances.
#include "events/eclipses.h"

namespace orvik {

void solar_eclipses(const EclipseSky &, double, double, const EclipseAdd &) {}

}  // namespace orvik
