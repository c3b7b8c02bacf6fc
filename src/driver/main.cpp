// orvik: interactive ephemeris calculator. Command-line arguments are ignored.
#include "protos.h"

int main()
{
    orvik::open_standard_descriptors();
    return orvik::dialogue();
}
