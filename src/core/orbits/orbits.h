// Orbits from elements, osculating elements from a state, and the star
// and orbit catalogues' parsers.
#ifndef ORVIK_ORBITS_ORBITS_H
#define ORVIK_ORBITS_ORBITS_H

#include <cstdio>
#include "orvik/body.h"
#include "orvik/ephemeris.h"

namespace orvik {

extern const double masses[9]; // GM of bodies 1 to 9, au^3/day^2
void orbit_position(double J, const orbit &el, double rect[3], double polar[3]);
std::FILE *open_catalogue(const char *name);       // a catalogue that is a regular file, or null
constexpr int CAT_FORMAT = -1;                     // parse_star, parse_orbit: not in the format
constexpr int CAT_UNUSABLE = -2;                   // values no body or star can have
constexpr int CAT_END = -3;                        // catentry: the catalogue ends before it
constexpr int CATBUF = 128;                        // catalogue line buffer, line end and terminator included
constexpr int CATNAME = 32;                        // name field kept by catsearch, terminator included
struct CatMatch {
    long entry;                                    // entry number, from 1
    char name[CATNAME];                            // its name field
};
int catentry(std::FILE *f, int n, long entry, char *str1, char *str2);
int catsearch(std::FILE *f, int n, const char *key, CatMatch *matches, int maxmatches);
using CatVisit = bool (*)(long entry, const char *s1, const char *s2, void *ctx);
int catscan(std::FILE *f, int n, CatVisit visit, void *ctx);   // each entry in the format
int parse_star(const char *line, star *el);
int parse_orbit(const char *line1, const char *line2, orbit *el);
bool usable_star_fields(const double x[12]);
bool usable_orbit(const orbit *el);
constexpr int OPARAMS_NO_MASS = -1;               // oparams: a body number outside 1 to 10
constexpr int OPARAMS_NOT_ELLIPTICAL = -2;        // oparams: the motion is not an ellipse
int oparams(const double re[3], const double rdote[3], double J, double JDE, int body,
            const delayout *file, orbit *orb);

}  // namespace orvik

#endif
