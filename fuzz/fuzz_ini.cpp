// Fuzz target: the initialisation file orvik.ini read by kinit.
#include <cstdio>
#include "protos.h"
#include "support.h"

// True when line 6 of the file holds a time-scale flag other than 0, 1 or 2,
// on which start-up ends the program; read as kinit reads it.
static bool illegal_flag(const char *path)
{
    std::FILE *f = std::fopen(path, "r");
    char line[orvik::INILINE];
    bool illegal = false;
    for (int k = 1; k <= 6 && orvik::iniline(f, line); k++) {
        long flag;
        if (k == 6 && orvik::scan_integer(line, -32768, 32767, &flag))
            illegal = flag < 0 || flag > 2;
    }
    std::fclose(f);
    return illegal;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    orvikfuzz::workdir();
    orvikfuzz::write_bytes("orvik.ini", data, size);
    if (illegal_flag("orvik.ini"))
        return 0;
    orvik::jdflag = 0;
    orvik::kinit();
    if (orvik::ephfile != nullptr) {
        std::fclose(orvik::ephfile);
        orvik::ephfile = nullptr;
    }
    return 0;
}
