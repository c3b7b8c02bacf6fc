// The figures of angles, directions and corrections, the constellation
// of a place and the heading of a star's name.
#ifndef ORVIK_DISPLAY_DISPLAY_H
#define ORVIK_DISPLAY_DISPLAY_H

#include <cstddef>
#include <cstdint>

namespace orvik {

// The constellations (abbreviation, a blank and the Latin genitive), the
// Greek letters' names, and the constellation zones of B1875, four
// numbers a zone.
extern const char *const constel[89];
extern const char *const greek[24];
extern const std::int32_t bndries[1428];
double zatan2(double x, double y);
const char *whatconstel(const double pp[3], double epoch);
constexpr int STARHEADING = 80;                   // a star's heading, terminator included
void star_heading(const char *in, char *buf, std::size_t size);   // alpOri: " alpha Orionis "

}  // namespace orvik

#endif
