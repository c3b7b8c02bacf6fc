// The models of the Earth's orientation and of the atmosphere by which a
// place is reduced.
#ifndef ORVIK_MODELS_H
#define ORVIK_MODELS_H

namespace orvik {

// The precession, nutation, obliquity and sidereal time models.
//   iau1976   IAU 1976 precession (Lieske et al. 1977) within two Julian
//             centuries of J2000, the long-term ecliptic polynomials beyond
//             them; IAU 1980 nutation (Seidelmann 1982); the IAU 1976 mean
//             obliquity within two centuries, Laskar's (1986) polynomial
//             beyond; the IAU 1982 Greenwich mean sidereal time (Aoki et
//             al. 1982) with the equation of the equinoxes
enum class EarthModel { iau1976 };

// Atmospheric refraction of the topocentric altitude, for the site's
// temperature and pressure.
//   cut       Bennett's formula above -2 degrees of true altitude,
//             none below
//   tapered   the same, tapered to none from -2 to -3 degrees
//   none      airless altitudes
enum class Refraction { cut, tapered, none };

// Models: the choices a reduction is made with.
struct Models {
    EarthModel earth = EarthModel::iau1976;
    Refraction refraction = Refraction::cut;
};

}  // namespace orvik

#endif
