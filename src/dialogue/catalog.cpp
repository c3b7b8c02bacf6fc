// The dialogue's catalogue readers: getstar and getorbit ask for a catalogue
// file and an entry number, echo the entry and convert it into a star or
// orbit record, refusing what the catalogue parsers refuse.
#include <cstdio>
#include <cstring>
#include "orbits/orbits.h"
#include "dialogue/dialogue.h"
#include "orvik/body.h"

namespace orvik {

star fstar;
orbit forbit;

// Reader state; each value is the default of the next prompt. A reply is
// one word of a console line; the names hold an installed catalogue's path.
static char starnam[DEFILE_SIZE] = "star.cat";    // star catalogue file name
static char orbnam[DEFILE_SIZE] = "orbit.cat";    // orbit catalogue file name
static std::int16_t linenum = 1;                  // entry number last asked for

// The reply to an entry that the readers cannot take: one console line
// naming the entry; returns -1.
static int refuse(const char *name)
{
    std::printf("Entry %d of %s is not in the catalogue format.\n", static_cast<int>(linenum),
                name);
    return -1;
}

// The reply to an entry in the format whose values no body or star can
// have: one console line naming the entry and what it describes; returns -1.
static int unusable(const char *what, const char *name)
{
    std::printf("Entry %d of %s is not a usable %s.\n", static_cast<int>(linenum), name, what);
    return -1;
}

// fincat: finds entry number linenum (asked for here) of the catalogue file
// name, whose entries have n lines (1 or 2), and leaves its lines, each with
// its line end, in str1 and str2 (CATBUF bytes each; str2 is not touched
// when n is 1). Returns 0 on success, -1 when the file cannot be opened, the
// entry number is not positive, the catalogue ends before the entry, or a
// line of the entry is too long or holds a NUL byte, or a line before it is
// not a text line at all; all but the second are reported on the console.
int fincat(const char *name, int n, char *str1, char *str2)
{
    std::FILE *f = open_catalogue(name);
    if (f == nullptr) {
        std::printf("Can't find file %s\n", name);
        return -1;
    }
    getnum("Line number", &linenum);
    if (linenum <= 0) {
        std::fclose(f);
        return -1;
    }
    int status = catentry(f, n, linenum, str1, str2);
    std::fclose(f);
    if (status == CAT_END) {
        std::printf("End of file reached.\n");
        return -1;
    }
    if (status != 0)
        return refuse(name);
    return 0;
}

// catalogue_defaults: the star and orbit catalogue file names the prompts
// offer before any reply; a name too long to be a file name is not taken.
void catalogue_defaults(const char *star_file, const char *orbit_file)
{
    if (std::strlen(star_file) < sizeof starnam)
        std::strcpy(starnam, star_file);
    if (std::strlen(orbit_file) < sizeof orbnam)
        std::strcpy(orbnam, orbit_file);
}

// getstar: asks for the star catalogue file and an entry number, echoes the
// entry and converts it into el (parse_star); an entry that is not in the
// format, or whose values no star can have, is refused with a console line.
// Returns 0 when el is ready, -1 when no star was read (el is then
// unchanged).
int getstar(star *el)
{
    char s[CATBUF];
    getnum("Name of star catalogue file: ", starnam, sizeof starnam);
    if (fincat(starnam, 1, s, nullptr) != 0)
        return -1;
    std::printf("%s\n", s);
    int status = parse_star(s, el);
    if (status == CAT_FORMAT)
        return refuse(starnam);
    if (status == CAT_UNUSABLE)
        return unusable("star", starnam);
    return 0;
}

// getorbit: asks for the orbit catalogue file and an entry number, echoes
// the entry's two lines and puts their fields into el (parse_orbit); an
// entry that is not in the format, or whose elements no body can have, is
// refused with a console line. An entry named exactly "Earth" replaces the
// built-in earth record. Returns 0 when el is ready, 1 after the Earth was
// replaced, -1 when no orbit was read (el is then unchanged).
int getorbit(orbit *el)
{
    char s1[CATBUF], s2[CATBUF];
    getnum("Name of orbit catalogue file: ", orbnam, sizeof orbnam);
    if (fincat(orbnam, 2, s1, s2) != 0)
        return -1;
    std::printf("%s\n", s1);
    std::printf("%s\n", s2);
    int status = parse_orbit(s1, s2, el);
    if (status == CAT_FORMAT)
        return refuse(orbnam);
    if (status == CAT_UNUSABLE)
        return unusable("orbit", orbnam);
    if (std::strcmp(el->obname, "Earth") == 0) {
        earth = *el;
        std::printf("Read in earth orbit\n");
        return 1;
    }
    return 0;
}

}  // namespace orvik
