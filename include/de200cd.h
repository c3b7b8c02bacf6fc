// Layout and physical constants of the JPL DE200 ephemeris file.
#ifndef ORVIK_DE200CD_H
#define ORVIK_DE200CD_H

#include <cstdint>

namespace orvik {

constexpr double JDi = 32.0;                 // days covered by one data record
constexpr std::int32_t recsiz = 6608;        // bytes per record (826 doubles)
constexpr std::int32_t rec0 = 13216;         // byte offset of data record 0
constexpr double au = 149597870.66;          // astronomical unit, km
constexpr double emrat = 81.300587;          // Earth/Moon mass ratio
constexpr double radearth = 6378.14;         // Earth's equatorial radius, km
constexpr double clight = 299792.458;        // speed of light, km/s

// Coefficient directory, one row per body number 1..12:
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

}  // namespace orvik

#endif
