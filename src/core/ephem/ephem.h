// The JPL ephemeris file's header check, the body vectors built from its
// items, rotation matrices and the librations' angles.
#ifndef ORVIK_EPHEM_EPHEM_H
#define ORVIK_EPHEM_EPHEM_H

#include <cstddef>
#include <cstdint>
#include "orvik/ephemeris.h"

namespace orvik {

int dehead(const unsigned char *head, std::size_t n, std::int64_t filesize, delayout *lay,
           char *why, int size);                   // checks a file's start, reads its layout
std::int32_t int32_at(const unsigned char *b, bool swap);   // in the file's byte order
double double_at(const unsigned char *b, bool swap);        // in the file's byte order
int deitem_components(int item);                   // components of directory item (from 0)
void swapend(double *x);
void earth_of_barycentre(const double pemb[3], const double vemb[3], const double pm[3],
                         const double vm[3], const double psun[3], const double vsun[3],
                         double mass_ratio, double ph[3], double vh[3], double pb[3],
                         double vb[3]);

// Rotation matrices (row-major 3x3) and Euler angles (phi, theta, psi).
void EtoM(const double e[3], double M[9]);
void MtoE(const double M[9], double e[3]);
void midentity(double M[9]);
void mmpy3(const double A[9], const double B[9], double C[9]);
int mrotate(int from, int to, double M[9], double theta);   // -1: equal axes
void mrotx(double M[9], double theta);
void mroty(double M[9], double theta);
void mrotz(double M[9], double theta);
void rotx(double v[3], double theta);
void roty(double v[3], double theta);
void rotz(double v[3], double theta);
void mtransp(const double A[9], double B[9]);
double l1diff(const double A[9], const double B[9]);
void epmat(double jd, double P[9]);
double horner(const double *c, int n, double t);   // polynomial, highest power first

}  // namespace orvik

#endif
