// Fuzz target: the initialisation file orvik.ini as start-up reads it, the
// value checks included; a refused file ends start-up, which is not run here.
#include <cstdio>
#include "protos.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    orvikfuzz::workdir();
    orvikfuzz::write_bytes("orvik.ini", data, size);
    orvik::jdflag = 0;
    std::FILE *f = orvik::open_ini("orvik.ini");
    if (f != nullptr) {
        orvik::readini(f);
        std::fclose(f);
    }
    return 0;
}
