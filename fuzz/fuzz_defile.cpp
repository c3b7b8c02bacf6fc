// Fuzz target: the DE file header parser on the bytes as the start of a
// file of their length and of a longer one, then the reader opening a file
// of those bytes through its real opening path and evaluating every item
// at a few dates, the first and last instants among them.
#include <cmath>
#include <cstring>
#include "ephem/de200cd.h"
#include "ephem/ephem.h"
#include "dialogue/dialogue.h"
#include "orvik/ephemeris.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string path = orvikfuzz::workdir() + "/de.bin";
    char why[100];
    orvik::delayout lay;
    // The parser alone, told that the file goes on past the bytes given.
    orvik::dehead(data, size, static_cast<std::int64_t>(size) * 3 + 1000000, &lay, why,
                  sizeof why);
    if (orvik::dehead(data, size, static_cast<std::int64_t>(size), &lay, why, sizeof why) == 0) {
        // What the parser accepts holds together.
        if (!(lay.start < lay.end) || !(lay.span > 0.0) || lay.nrec < 1 ||
            lay.recwords > orvik::maxwords || lay.recwords < 3)
            __builtin_trap();
    }
    orvikfuzz::write_bytes(path, data, size);
    if (orvik::deopen(path.c_str(), why, sizeof why) != 0)
        return 0;
    std::strcpy(orvik::defile, path.c_str());
    double p[3], v[3];
    const double first = orvik::JDb, last = orvik::JDe;
    const double dates[] = {first, first + 8.0, first + 31.999, first + 32.0, first + 100.5,
                            first - 1.0, first + 1.0e12, last, last - 1.0e-3, last + 1.0e-3,
                            0.5 * (first + last)};
    for (double jd : dates)
        for (int body = 0; body <= 15; body++)
            orvik::jpl(jd, body, p, v);
    orvik::jpl(2451545.0, 3, p, v);
    return 0;
}
