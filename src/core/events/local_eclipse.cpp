// The local circumstances of an eclipse of the Sun at the site.
#include "events/eclipses.h"

namespace orvik {

void local_circumstances(const EclipseSky &, double, const EclipseAdd &) {}

}  // namespace orvik
