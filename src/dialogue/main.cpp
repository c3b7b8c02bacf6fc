// orvik: ephemeris calculator. Without arguments the interactive dialogue;
// with arguments the command-line mode.
#include "dialogue/dialogue.h"
#include "cli/cli.h"

int main(int argc, char **argv)
{
    orvik::open_standard_descriptors();
    if (argc > 1)
        return orvik::cli(argc, argv);
    return orvik::dialogue();
}
