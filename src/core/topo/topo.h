// The topocentric place: horizon coordinates, refraction, diurnal
// aberration and parallax.
#ifndef ORVIK_TOPO_TOPO_H
#define ORVIK_TOPO_TOPO_H

#include "orvik/models.h"
#include "orvik/place.h"
#include "orvik/site.h"
#include "time/timescales.h"

namespace orvik {

// Draws the observer's coordinates and weather from site; the hour angle, declination and rates in
// the result are what estimate_riseset extrapolates to rising and setting.
Topocentric topocentric_place(const double pol[3], double J, const Site &site, Refraction model,
                              double au_km, const Nutation &nut, const Obliquity &ob);
int diurab(double last, double geocentric_latitude, double trho, double *ra, double *dec,
           double *dra, double *ddec);
// Here site is a three-element array, not the Site record topocentric_place takes.
int diurpx(double last, double geocentric_latitude, double trho, double au_km, double *ra,
           double *dec, double dist, double geocentric[3], double site[3]);
// The model is an argument; the dialogue's refraction_model setting becomes one through
// refraction_in_force.
double refraction(double alt, Refraction model, double temperature, double pressure);

}  // namespace orvik

#endif
