// The dialogue: start date, interval, number of steps and object, then the
// tabulation of the object step by step.
#include <cmath>
#include <cstdio>
#include <limits>
#include "dialogue/dialogue.h"
#include "orvik/body.h"
#include "orvik/place.h"
#include "orvik/riseset.h"

namespace orvik {

std::int16_t objnum = 0;
double JD = 0.0;
void *elobject = nullptr;

constexpr double DIALOGUE_TOLERANCE = 0.0001;   // days, the transit, rise and set searches'

static double djd = 1.0;         // interval between steps, days
static std::int16_t ntab = 1;    // number of steps
static double jdstart = 0.0;     // JD of the first step
static std::int16_t itab = 0;    // index of the current step

// tabulate: one tabulation step at the instant jd: the heading and date lines,
// the Earth, the object's reduction (the routine reduction) and its place,
// printed, its transit, rising and setting, and the eph.ans record. A console that
// could not be written ends the run.
void tabulate(double jd, Reduction reduction)
{
    JD = jd;
    std::printf("\nJD %.2f,  ", JD);
    update();
    ephfield("%.7f", JD);
    kepler(TDT, &earth, rearth, eapolar);
    // The ecliptic line comes before the evaluations at the light time,
    // which end the run when the ephemeris cannot give them.
    Place place;
    if (ecliptic_place(&place) == 0)
        print_ecliptic(place.ecliptic);
    reduction(&place);
    print_place(place);
    Threshold own = own_threshold(refraction_model != REFRACTION_NONE);
    print_riseset(search_riseset(reduction, place, own, DIALOGUE_TOLERANCE));
    std::printf("\n");
    ephend();
    console_check();
}

// The heading of the selected object: a star's expanded name or the name of
// its orbit record. The Sun and the Moon have theirs printed at selection.
static void object_heading()
{
    if (elobject == &fstar)
        showcname(fstar.obname);
    else if (elobject != nullptr)
        std::printf("\n                  %s\n", static_cast<orbit *>(elobject)->obname);
}

// select_object: the reduction routine of the object of menu code code,
// with elobject set to the object's record: dosun (0) and domoon (3) with
// none, doplanet with the planet's record (1, 2, 4 to 9), the test orbit
// (10) or forbit (99), dostar with fstar (88). Reads no catalogue: forbit
// and fstar are the caller's to fill. Writes elobject. Returns null, with
// elobject unchanged, for any other code.
Reduction select_object(int code)
{
    static orbit *const planets[] = {nullptr, &mercury, &venus,   nullptr, &mars,  &jupiter,
                                     &saturn, &uranus,  &neptune, &pluto,  &test};
    switch (code) {
    case 0:
        elobject = nullptr;
        return dosun;
    case 3:
        elobject = nullptr;
        return domoon;
    case 1: case 2: case 4: case 5: case 6: case 7: case 8: case 9: case 10:
        elobject = planets[code];
        return doplanet;
    case 88:
        elobject = &fstar;
        return dostar;
    case 99:
        elobject = &forbit;
        return doplanet;
    default:
        return nullptr;
    }
}

// Asks for the menu code of the object until one is selected, and returns
// its reduction routine: null after code 11 (the librations, printed
// here) and after an operator error, when there is nothing to tabulate.
// Code -1 ends the program. A catalogue read that finds nothing (status 1)
// asks again. Reads and writes objnum; fills fstar or forbit from the
// catalogue for codes 88 and 99.
static Reduction ask_object()
{
    for (;;) {
        getnum("Planet number 0-9 or 88 to read star, 99 to read orbit", &objnum);
        if (objnum == -1)
            finish();
        if (objnum == 11) {
            librations();
            return nullptr;
        }
        Reduction reduction = select_object(objnum);
        if (reduction == nullptr) {
            std::printf("Operator error.\n");
            return nullptr;
        }
        int status = 0;
        if (objnum == 0)
            std::printf("\n                   The Sun\n");
        else if (objnum == 3)
            std::printf("\n                   The Moon\n");
        else if (objnum == 88)
            status = getstar(&fstar);
        else if (objnum == 99)
            status = getorbit(&forbit);
        if (status == 0)
            return reduction;
        if (status != 1) {
            std::printf("Operator error.\n");
            return nullptr;
        }
    }
}

// dialogue: start-up, then dialogue cycles until menu code -1 or the end of
// console input ends the program. Reads and writes JD, objnum and
// elobject; the interval, the number of steps and the step index are its
// own.
int dialogue()
{
    kinit();
    for (;;) {
        std::printf("Enter starting date of tabulation\n");
        JD = zgetdate();
        JD = gethms() + JD;
        if (std::isinf(JD))   // a date and a time of day each near the largest double
            JD = std::copysign(std::numeric_limits<double>::max(), JD);
        update();
        std::printf("Julian day %.7f\n", JD);
        getnum("Enter interval between tabulations in days", &djd);
        getnum("Number of tabulations to display", &ntab);
        if (ntab <= 0)
            ntab = 1;

        Reduction reduction = ask_object();
        if (reduction == nullptr)
            continue;

        object_heading();
        jdstart = JD;
        if (objnum == 88) {
            // Each selected star is reduced once, for the entered instant,
            // until a selection fails.
            for (;;) {
                tabulate(jdstart, reduction);
                if (getstar(&fstar) != 0) {
                    std::printf("Operator error.\n");
                    break;
                }
                object_heading();
                jdstart = JD;
            }
        } else {
            for (itab = 0; itab < ntab; itab++)
                tabulate(itab * djd + jdstart, reduction);
        }
    }
}

}  // namespace orvik
