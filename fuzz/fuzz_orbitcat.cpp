// Fuzz target: an orbit catalogue read by getorbit, and the position from
// the elements of an accepted entry (which must always end).
#include "protos.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    orvikfuzz::workdir();
    orvikfuzz::write_bytes("fuzz.cat", data + 1, size - 1);
    char replies[32];
    int n = std::snprintf(replies, sizeof replies, "fuzz.cat\n%d\n", data[0] % 3 + 1);
    orvikfuzz::set_stdin(reinterpret_cast<const std::uint8_t *>(replies), n);
    if (orvik::getorbit(&orvik::forbit) == 0) {
        double rect[3], polar[3];
        orvik::objnum = 99;
        orvik::kepler0(2451545.0, &orvik::forbit, rect, polar);
        orvik::kepler0(orvik::forbit.epoch + 1000.0, &orvik::forbit, rect, polar);
    }
    return 0;
}
