// Layout and physical constants of the JPL DE ephemeris files: DE200's
// layout and constants, which a file without a JPL header is read in, and
// the layout read from a file's own header, which overrides them.
#ifndef ORVIK_DE200CD_H
#define ORVIK_DE200CD_H

#include <cstddef>
#include <cstdint>
#include "orvik/ephemeris.h"

namespace orvik {

constexpr double JDi = 32.0;                 // days covered by one DE200 data record
constexpr std::int32_t recsiz = 6608;        // bytes per DE200 record (826 doubles)
constexpr std::int32_t rec0 = 13216;         // byte offset of DE200 data record 0
// DE200's physical constants au, emrat, clight and radearth are in constants.h.

// Coefficient directory of DE200, one row per body number 1..12:
// first word in the record (from 1), coefficients per component, sub-intervals.
constexpr std::int16_t objs[12][3] = {
    {3, 12, 4},     //  1 Mercury
    {147, 12, 1},   //  2 Venus
    {183, 15, 2},   //  3 Earth-Moon barycentre
    {273, 10, 1},   //  4 Mars
    {303, 9, 1},    //  5 Jupiter
    {330, 8, 1},    //  6 Saturn
    {354, 8, 1},    //  7 Uranus
    {378, 6, 1},    //  8 Neptune
    {396, 6, 1},    //  9 Pluto
    {414, 12, 8},   // 10 Moon, geocentric
    {702, 15, 1},   // 11 Sun
    {747, 10, 4},   // 12 nutations (longitude, obliquity)
};

constexpr int maxcof = 18;         // coefficients per component the reader can hold
constexpr int maxwords = 4096;     // doubles per record the reader can hold
// Bytes of the start of a file that the header check needs: the two header
// records of the largest record admitted (which also covers DE200's first
// two data records for a file without a JPL header).
constexpr std::size_t deheadbytes = 2 * maxwords * 8;


}  // namespace orvik

#endif
