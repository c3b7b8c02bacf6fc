// The whole library in one include: time, site, ephemeris, body, models,
// place, rise and set, events, librations, settings and the error values.
#ifndef ORVIK_ORVIK_H
#define ORVIK_ORVIK_H

#include "orvik/body.h"
#include "orvik/ephemeris.h"
#include "orvik/errors.h"
#include "orvik/events.h"
#include "orvik/librations.h"
#include "orvik/models.h"
#include "orvik/place.h"
#include "orvik/riseset.h"
#include "orvik/settings.h"
#include "orvik/site.h"
#include "orvik/time.h"

#endif
