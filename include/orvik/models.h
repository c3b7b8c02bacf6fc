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
//   iau2006   IAU 2006 precession (Capitaine et al. 2003) and IAU 2000A
//             nutation (Mathews et al. 2002) with the IAU 2006 adjustments,
//             the frame bias of the ICRS; the Earth rotation angle with
//             the equinox-based GST 2006 (IERS Conventions 2010, ch. 5);
//             the pole coordinates of the instant; relativistic annual
//             aberration; the deflection of light by the Sun, Jupiter and
//             Saturn; TDB from the file's TT - TDB where it has one,
//             else from the Fairhead-Bretagnon series for the site.
//             The Moon is reduced like the other bodies. The models of
//             IERS Conventions 2010 as ERFA provides them.
enum class EarthModel { iau1976, iau2006 };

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
