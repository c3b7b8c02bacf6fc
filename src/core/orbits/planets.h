// The built-in orbit records of the major planets: their names, mean
// elements of 1987 (Pluto's of 1986), visual magnitudes and semidiameters.
// The places come from the ephemeris file; the records give the names,
// the magnitudes and the diameters.
#ifndef ORVIK_PLANETS_H
#define ORVIK_PLANETS_H

#include "orvik/body.h"

namespace orvik {

// Fields: name (blank-padded to 15), epoch, i, W, w, a, dm, ecc, M,
// equinox, mag, sdiam; angles in degrees, a in au, dm in degrees per day,
// sdiam in arc seconds at 1 au.
inline constexpr orbit MERCURY_ORBIT = {
    "Mercury        ", 2446800.5, 7.0048, 48.177, 29.074, 0.387098, 4.09236,
    0.205628, 198.7199, 2446800.5, -0.42, 3.36, nullptr, nullptr, 0.0, 0.0, 0.0};
inline constexpr orbit VENUS_ORBIT = {
    "Venus          ", 2446800.5, 3.3946, 76.561, 54.889, 0.723329, 1.60214,
    0.006757, 9.0369, 2446800.5, -4.4, 8.34, nullptr, nullptr, 0.0, 0.0, 0.0};
inline constexpr orbit MARS_ORBIT = {
    "Mars           ", 2446800.5, 1.8498, 49.457, 286.343, 1.52371, 0.524023,
    0.093472, 53.1893, 2446800.5, -1.52, 4.68, nullptr, nullptr, 0.0, 0.0, 0.0};
inline constexpr orbit JUPITER_ORBIT = {
    "Jupiter        ", 2446800.5, 1.3051, 100.358, 275.129, 5.20265, 0.0830948,
    0.0481, 344.5086, 2446800.5, -9.4, 98.44, nullptr, nullptr, 0.0, 0.0, 0.0};
inline constexpr orbit SATURN_ORBIT = {
    "Saturn         ", 2446800.5, 2.4858, 113.555, 337.969, 9.5405, 0.033451,
    0.052786, 159.6327, 2446800.5, -8.88, 82.73, nullptr, nullptr, 0.0, 0.0, 0.0};
inline constexpr orbit URANUS_ORBIT = {
    "Uranus         ", 2446800.5, 0.7738, 73.994, 98.746, 19.2233, 0.0116943,
    0.045682, 84.8516, 2446800.5, -7.19, 35.02, nullptr, nullptr, 0.0, 0.0, 0.0};
inline constexpr orbit NEPTUNE_ORBIT = {
    "Neptune        ", 2446800.5, 1.7697, 131.677, 250.623, 30.1631, 0.00594978,
    0.009019, 254.2568, 2446800.5, -6.87, 33.5, nullptr, nullptr, 0.0, 0.0, 0.0};
inline constexpr orbit PLUTO_ORBIT = {
    "Pluto          ", 2446640.5, 17.1346, 110.204, 114.21, 39.4633, 0.0039757,
    0.248662, 355.0554, 2446640.5, -1.0, 2.07, nullptr, nullptr, 0.0, 0.0, 0.0};

}  // namespace orvik

#endif
