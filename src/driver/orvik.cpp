// The dialogue: start date, interval, number of steps and object, then the
// tabulation of the object step by step.
#include <cmath>
#include <cstdio>
#include <limits>
#include "protos.h"

namespace orvik {

std::int16_t objnum = 0;
std::int16_t prtflg = 1;
double JD = 0.0;
void *elobject = nullptr;

static double djd = 1.0;         // interval between steps, days
static std::int16_t ntab = 1;    // number of steps
static double jdstart = 0.0;     // JD of the first step
static std::int16_t itab = 0;    // index of the current step

// tabulate: one tabulation step at the instant jd: the heading and date lines,
// the Earth, the object's reduction (the routine reduction), its transit,
// rising and setting, and the eph.ans record. A console that could not be
// written ends the run.
void tabulate(double jd, int (*reduction)())
{
    JD = jd;
    std::printf("\nJD %.2f,  ", JD);
    update();
    ephfield("%.7f", JD);
    kepler(TDT, &earth, rearth, eapolar);
    reduction();
    iter_trnsit(reduction);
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

// dialogue: start-up, then dialogue cycles until menu code -1 or the end of
// console input ends the program.
int dialogue()
{
    static orbit *const planets[] = {nullptr, &mercury, &venus,   nullptr, &mars,  &jupiter,
                                     &saturn, &uranus,  &neptune, &pluto,  &test};
    kinit();
    for (;;) {
        prtflg = 1;
        std::printf("Enter starting date of tabulation\n");
        JD = zgetdate();
        JD = gethms() + JD;
        if (std::isinf(JD))   // a date and a time of day each near the largest double
            JD = std::copysign(std::numeric_limits<double>::max(), JD);
        update();
        std::printf("Julian day %.7f\n", JD);
        getnum("Enter interval between tabulations in days", &djd, dblfmt);
        getnum("Number of tabulations to display", &ntab, intfmt);
        if (ntab <= 0)
            ntab = 1;

        int (*reduction)() = nullptr;
        bool selected = false;
        while (!selected) {
            getnum("Planet number 0-9 or 88 to read star, 99 to read orbit", &objnum, intfmt);
            selected = true;
            reduction = nullptr;
            int status = 0;
            switch (objnum) {
            case -1:
                finish();
            case 0:
                elobject = nullptr;
                std::printf("\n                   The Sun\n");
                reduction = dosun;
                break;
            case 3:
                elobject = nullptr;
                std::printf("\n                   The Moon\n");
                reduction = domoon;
                break;
            case 1: case 2: case 4: case 5: case 6: case 7: case 8: case 9: case 10:
                elobject = planets[objnum];
                reduction = doplanet;
                break;
            case 11:
                librations();
                break;
            case 88:
                elobject = &fstar;
                reduction = dostar;
                status = getstar(&fstar);
                break;
            case 99:
                elobject = &forbit;
                reduction = doplanet;
                status = getorbit(&forbit);
                break;
            default:
                std::printf("Operator error.\n");
                break;
            }
            if (status == 1) {
                selected = false;   // nothing to tabulate: ask for the object again
            } else if (status != 0) {
                std::printf("Operator error.\n");
                reduction = nullptr;
            }
        }
        if (reduction == nullptr)
            continue;

        object_heading();
        jdstart = JD;
        if (objnum == 88) {
            // Each selected star is reduced once, for the entered instant,
            // until a selection fails.
            for (;;) {
                itab = 0;
                tabulate(itab * djd + jdstart, reduction);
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
