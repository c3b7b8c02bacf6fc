// Fuzz target: a star catalogue read by getstar, the star's heading, and its
// reduction when the entry was accepted.
#include <cstring>
#include "dialogue/dialogue.h"
#include "orvik/place.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (!orvikfuzz::feed_catalogue(data, size, 4))
        return 0;
    if (orvik::getstar(&orvik::fstar) == 0) {
        orvik::showcname(orvik::fstar.obname);
        orvik::elobject = &orvik::fstar;
        orvik::objnum = 88;
        orvik::TDT = orvik::UT = 2451545.0;
        // The Earth for the instant, from the bundled DE file, as the main
        // loop evaluates it before the reduction.
        std::strcpy(orvik::defile, ORVIK_DATA_DIR "/de200.bin");
        orvik::kepler(orvik::TDT, &orvik::earth, orvik::rearth, orvik::eapolar);
        orvik::Place place;
        orvik::dostar(&place);
    }
    return 0;
}
