// Fuzz target: an orbit catalogue read by getorbit, and the position from
// the elements of an accepted entry (which must always end).
#include "orbits/orbits.h"
#include "dialogue/dialogue.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (!orvikfuzz::feed_catalogue(data, size, 3))
        return 0;
    if (orvik::getorbit(&orvik::forbit) == 0) {
        double rect[3], polar[3];
        orvik::orbit_position(2451545.0, orvik::forbit, rect, polar);
        orvik::orbit_position(orvik::forbit.epoch + 1000.0, orvik::forbit, rect, polar);
    }
    return 0;
}
