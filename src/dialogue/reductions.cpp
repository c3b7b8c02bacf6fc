// The reductions the dialogue's menu selects and the searches over them:
// the place of the current object (objnum, elobject) computed from the
// front ends' ephemeris file, instant and site, at the program's current
// time or at the trial instants of a transit, rising and setting search.
#include <cstdio>
#include <functional>
#include "orvik/ephemeris.h"
#include "orvik/models.h"
#include "orvik/time.h"
#include "constants.h"
#include "reduce/reduce.h"
#include "topo/topo.h"
#include "dialogue/dialogue.h"
#include "orvik/body.h"
#include "orvik/errors.h"
#include "orvik/events.h"
#include "orvik/librations.h"
#include "orvik/place.h"
#include "orvik/riseset.h"
#include "orvik/site.h"

namespace orvik {

// The planet or orbit of the current selection (elobject): an orbit of
// elements for the test orbit (menu code 10) and the catalogue's (99),
// else the planet objnum of the ephemeris file, with its record.
static Body current_planet()
{
    Body b = orbit_body(*static_cast<const orbit *>(elobject));
    if (objnum != 10 && objnum != 99) {
        b.kind = BodyKind::planet;
        b.planet = objnum;
    }
    return b;
}

// The place of body at TDT and UT for the site of the settings, with the
// refraction the front end chose, into *place; an evaluation the ephemeris
// file cannot give ends the run with its report. Returns 0.
static int reduce_current(const Body &body, Place *place)
{
    EphemerisCache *cache = nullptr;
    const Ephemeris &eph = front_ephemeris(&cache);
    const Instant instant{TDT, UT, DeltaT, DeltaTSource::table};
    const Site site = current_site();
    Models models;
    models.refraction = refraction_in_force();
    EphemerisFailure failure{0.0, false};
    Result<Place> found = compute_place(eph, *cache, body, instant, &site, models, &failure);
    if (!found.has_value())
        defailed(found.error(), failure);
    *place = found.value();
    return 0;
}

// dosun, domoon, doplanet: the reduction routines of the Sun (menu code
// 0), the Moon (3) and a planet or orbit (elobject). Return 0.
int dosun(Place *place)
{
    return reduce_current(sun_body(), place);
}

int domoon(Place *place)
{
    return reduce_current(moon_body(), place);
}

int doplanet(Place *place)
{
    return reduce_current(current_planet(), place);
}

// dostar: the reduction routine of the catalogue star (menu code 88,
// elobject). A star of epoch B1950 is carried to FK5 at J2000 in its
// record, once, saying so on the console (not on the command line's rows).
// Returns 0.
int dostar(Place *place)
{
    star *st = static_cast<star *>(elobject);
    if (st->epoch == B1950) {
        if (!stdout_rows)
            std::printf("Converting to FK5 system\n");
        *st = fk5_star(*st);
    }
    return reduce_current(star_body(*st), place);
}


// ecliptic_place: the geometric ecliptic longitude and latitude (radians,
// mean ecliptic and equinox of TDT) and radius (au) at TDT of the current
// object (objnum, elobject) into place->ecliptic, as its reduction finds
// them before its light time: heliocentric for a planet or orbit,
// geocentric for the Sun (menu code 0). Needs the Earth evaluated at TDT;
// evaluates a planet or orbit at TDT, as its reduction does first. Returns
// 0, or -1 (nothing set) for the Moon and stars.
int ecliptic_place(Place *place)
{
    double q[3], polar[3];
    if (objnum == 0) {
        for (int i = 0; i < 3; i++)
            q[i] = -rearth[i];
    } else if (objnum != 3 && objnum != 88 && elobject != nullptr) {
        kepler(TDT, static_cast<orbit *>(elobject), q, polar);
    } else {
        return -1;
    }
    ecliptic_of(q, TDT, true, mean_obliquity(TDT), place->ecliptic);
    return 0;
}

// iter_func: one silent reduction of the object at the trial date t, a UT
// Julian date (the searches estimate their events in UT): JD is set to the
// instant of UT t in the scale of the entered dates (with dates entered in
// TDT, t plus Delta T), set_time derives TDT and UT, and func (the object's
// reduction routine, which evaluates the Earth itself) runs into *place.
static void iter_func(double t, Reduction func, Place *place)
{
    JD = t;
    if (jdflag == 1)   // t is a UT; the trial is the TDT of that instant
        JD = t + deltat(2000.0 + (t - J2000) / JYEAR) / SECDAY;
    set_time();
    func(place);
}

// The trials of a menu reduction, for the searches of orvik/riseset.h:
// body silently at the instant of each UT (iter_func). The reduction ends
// the run when the file fails it.
static PlaceAt menu_trials(Reduction body)
{
    return [body](double ut) -> Result<Place> {
        Place place;
        iter_func(ut, body, &place);
        return place;
    };
}

// The value of search (a search over trials), with the program's JD, TDT
// and UT given back as they were found.
static RiseSet keeping_current_time(const std::function<Result<RiseSet>()> &search)
{
    double JDsave = JD, TDTsave = TDT, UTsave = UT;
    RiseSet result = search().value();
    JD = JDsave;
    TDT = TDTsave;
    UT = UTsave;
    set_time();
    return result;
}

// search_riseset, search_riseset_day: the searches of orvik/riseset.h over
// the menu reduction body, silently, at the program's current time, whose
// JD, TDT and UT are given back as they were found; a reduction the file
// fails has ended the run.
RiseSet search_riseset(Reduction body, const Place &start, const Threshold &threshold,
                       double tolerance)
{
    return keeping_current_time(
        [&] { return search_riseset(menu_trials(body), start, threshold, tolerance); });
}

RiseSet search_riseset_day(Reduction body, double day, const Threshold &threshold,
                           double tolerance)
{
    return keeping_current_time(
        [&] { return search_riseset_day(menu_trials(body), day, threshold, tolerance); });
}

}  // namespace orvik
