// Not yet built.
#include "protos.h"

namespace orvik {

// These routines return without touching the arrays passed to them, so a caller's matrix or vector
// holds the same values after the call as before.
void EtoM(const double *, double *) {}
void MtoE(const double *, double *) {}
void midentity(double *) {}
void mmpy3(const double *, const double *, double *) {}
void mrotate(int, int, double *, double) {}
void mrotx(double *, double) {}
void mroty(double *, double) {}
void mrotz(double *, double) {}
void rotx(double *, double) {}
void roty(double *, double) {}
void rotz(double *, double) {}
void mtransp(const double *, double *) {}
// Gives 0.0 for every pair of arguments, reading neither array.
double l1diff(const double *, const double *) { return 0.0; }
void prtmat(const double *) {}
void prtvec(const double *) {}
void epmat(double, double *) {}

}  // namespace orvik
