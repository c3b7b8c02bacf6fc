// Fuzz target: the console reply parser behind getnum, every conversion.
#include "dialogue/dialogue.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    orvikfuzz::workdir();
    orvikfuzz::set_stdin(data, size);
    // One reply per prompt; never ask past the last line, where getnum would
    // end the program.
    int replies = orvikfuzz::count_lines(data, size);
    std::int16_t i16 = 1;
    std::int32_t i32 = 1986;
    double d = 1.0;
    char name[80] = "star.cat";
    for (int k = 0; k < replies; k++) {
        switch (k % 4) {
        case 0: orvik::getnum("int", &i16); break;
        case 1: orvik::getnum("long", &i32); break;
        case 2: orvik::getnum("double", &d); break;
        default: orvik::getnum("string", name, sizeof name); break;
        }
    }
    return 0;
}
