// The events that depend on the geocentric sky alone, each a short
// definition over the search of orvik/search.h: the planets' phenomena,
// the Earth's perihelion and aphelion, the Moon's nodes, its extremes of
// declination and its conjunctions with the planets.
#ifndef ORVIK_EVENTS_ALMANAC_H
#define ORVIK_EVENTS_ALMANAC_H

#include <functional>
#include "orvik/body.h"
#include "orvik/ephemeris.h"
#include "orvik/place.h"

namespace orvik {

// AlmanacSky: where the definitions take their quantities from, at a UT
// Julian date.
//   place    the apparent geocentric place of a body (compute_place with
//            no site); a place of NaN numbers when it cannot be had
//   state    an item of the ephemeris file at the TT of that UT (position
//            and velocity, au and au/day, from the solar-system
//            barycentre; the Moon from the Earth's centre); NaN when it
//            cannot be had
//   tt       the TT Julian date of that UT
//   emrat    the Earth/Moon mass ratio of the file
struct AlmanacSky {
    std::function<Place(const Body &body, double ut)> place;
    std::function<ItemState(EphemerisItem item, double ut)> state;
    std::function<double(double ut)> tt;
    double emrat;
};

// AlmanacAdd: what is handed each event found: its UT, name and value;
// converged false for a search that stopped short, named after its kind
// at the start of the span (value NaN).
using AlmanacAdd =
    std::function<void(double ut, const char *name, double value, bool converged)>;

// almanac_events: the events of body of the kinds given (EV_PHENOMENA,
// EV_SEASONS, EV_PHASES, EV_APSIDES, EV_NODES, EV_EXTREMES, EV_CONJUNCTIONS; the
// others are left to their own searches) between the UT Julian dates ut0
// and ut1, each handed to add. The search reaches a step beyond each end,
// so that an extremum near an end is bracketed; add must keep only the
// events it wants.
void almanac_events(const AlmanacSky &sky, const Body &body, int kinds, double ut0, double ut1,
                    const AlmanacAdd &add);

}  // namespace orvik

#endif
