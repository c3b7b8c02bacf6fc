// Independent refraction of the tests: the refraction equation of the
// low-altitude formula solved to convergence, the high-altitude series, and
// the dialogue's and the command line's choices between them, written here
// from the formulas rather than taken from orvik's routines.
#ifndef ORVIK_REFRACTION_REF_H
#define ORVIK_REFRACTION_REF_H

namespace orviktest {

// The low-altitude refraction (degrees) at apparent altitude y (degrees)
// for the temperature T (degrees Celsius) and pressure P (mb): Bennett's
// cotangent in arc minutes, scaled by (P - 80) / 930 (0 at or below 80 mb)
// and 0.0048 (T - 10).
double bennett(double y, double T = 20.0, double P = 1013.0);

// Refraction (degrees) at true altitude alt (degrees) with the apparent
// altitude y = alt + R(y) of the low-altitude formula solved to
// convergence by bisection.
double converged_refraction(double alt, double T = 20.0, double P = 1013.0);

// The dialogue's refraction at true altitude alt (degrees): the solution
// of the refraction equation from -2 to 15 degrees, the first term of the
// refraction series 0.00452 P / ((273 + T) tan alt) above, none from 90
// degrees up or below -2.
double dialogue_refraction(double alt, double T = 20.0, double P = 1013.0);

// The command line's refraction at true altitude alt (degrees): the
// dialogue's from -2 degrees up, below that its value at -2 degrees taken
// down in proportion to 0 at -3 degrees.
double tapered_refraction(double alt, double T = 20.0, double P = 1013.0);

}  // namespace orviktest

#endif
