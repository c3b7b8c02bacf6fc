// Fuzz target: the DE file reader, opening a file of any length and content
// through its real opening path and evaluating every item at a few dates.
#include <cmath>
#include <cstring>
#include <unistd.h>
#include "de200cd.h"
#include "protos.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string path = orvikfuzz::workdir() + "/de.bin";
    orvikfuzz::write_bytes(path, data, size);
    // A file too short for its first date, or whose first date is not a
    // finite number, is refused, and the reader would then ask the console
    // for another name.
    if (size < static_cast<std::size_t>(orvik::rec0) + 8)
        return 0;
    double first;
    std::memcpy(&first, data + orvik::rec0, sizeof first);
    orvik::swapend(&first);
    if (!std::isfinite(first))
        return 0;
    std::strcpy(orvik::defile, path.c_str());
    orvik::defd = 0;
    double p[3], v[3];
    const double offsets[] = {0.0, 8.0, 31.999, 32.0, 100.5, -1.0, 1.0e12};
    for (double dt : offsets)
        for (int body = 0; body <= 13; body++)
            orvik::jpl(orvik::JDb + dt, body, p, v);
    orvik::jpl(2451545.0, 3, p, v);
    if (orvik::defd > 0)
        close(orvik::defd);
    orvik::defd = 0;
    return 0;
}
