// orvik: interactive ephemeris calculator. Command-line arguments are ignored.
#include "protos.h"

int main()
{
    return orvik::dialogue();
}
