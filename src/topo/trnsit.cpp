// Meridian transit, rising and setting: the one-shot estimate from an hour
// angle and declination (trnsit) and its refinement by silent reductions at
// trial times (iter_func, iter_trnsit).
#include <cmath>
#include <cstdio>
#include "protos.h"

namespace orvik {

double r_trnsit = 0.0, r_rise = 0.0, r_set = 0.0, r_lower = 0.0;
double r_alt = 0.0, r_h0 = 0.0;
std::int16_t f_trnsit = 0;
double t_trnsit = 0.0, t_rise = 0.0, t_set = 0.0;
std::int16_t f_circumpolar = 0;
std::int16_t ok_trnsit = 0, f_riseset = 0, ok_rise = 0, ok_set = 0;
double rstol = 0.0001;
double h0given = 0.0;

constexpr double NO_EVENT = -10.0;                      // r_rise, r_set when there is none
// The standard altitudes h0 of rising and setting (Meeus, Astronomical
// Algorithms, 1991, chapter 15): -50' for the Sun's centre (34' of
// refraction at the horizon and 16' of semidiameter), -34' for a point,
// and for the Moon 0.7275 of its horizontal parallax less 34' (here
// 0.7274924, and a further 3.874e-7 radians, 0.08", that the program has
// always subtracted; their source is not recorded). Airless, without the
// 34' of refraction, they are the Sun's -16' of semidiameter, 0 for a
// point, and the Moon's share of parallax less that offset.
constexpr double SIN_H0_SUN = -0.014543897651582658;    // sine of -50 arc minutes
constexpr double SIN_H0_STAR = -0.009890037858741148;   // sine of -34 arc minutes
constexpr double H0_REFRACTION = -0.009890199094634533; // -34 arc minutes, radians
constexpr double H0_SUN_AIRLESS = -0.004654211338651545; // -16 arc minutes, radians
constexpr double MOON_PX_FACTOR = 0.7274924;            // share of the Moon's parallax in h0
constexpr double MOON_H0_OFFSET = 3.874e-07;            // radians, subtracted from the Moon's h0
constexpr double LHA_REDUCE_LIMIT = 64.0 * PI;          // radians; beyond it reduce by fmod
constexpr int MAX_PASSES = 20;                          // passes allowed to each search

// Time angles (radians) from the instant of the last estimate to its rising
// and its setting, before the correction for the motion in declination.
static double rise_gap = 0.0, set_gap = 0.0;

// Sine of the threshold altitude h0 of the current object's centre at rising
// and setting: h0given degrees when it is nonzero; otherwise -50' for the
// Sun, -34' for planets, orbits and stars, and for the Moon 0.7274924 of its
// horizontal parallax (from its geocentric distance obpolar[2], au) less 34'.
// With refraction_model REFRACTION_NONE the 34' of refraction is left out of
// each: -16' for the Sun, 0 for planets, orbits and stars.
static double sin_threshold()
{
    bool airless = refraction_model == REFRACTION_NONE;
    if (h0given != 0.0)
        return std::sin(h0given * DTR);
    if (objnum == 0)
        return airless ? std::sin(H0_SUN_AIRLESS) : SIN_H0_SUN;
    if (objnum == 3) {
        double px = std::asin(1.0 / (EARTH_RADII_PER_AU * obpolar[2]));
        double h0_refraction = airless ? 0.0 : H0_REFRACTION;
        return std::sin(MOON_PX_FACTOR * px + h0_refraction - MOON_H0_OFFSET);
    }
    return airless ? 0.0 : SIN_H0_STAR;
}

// trnsit: estimates, from the local hour angle lha (radians, any range) and
// the declination dec (radians) of the object at the UT Julian date J, the
// times of the transit nearest to J and of the rising and setting around it,
// taking the object to move uniformly at the rates dradt and ddecdt
// (radians/day). The times are stored in r_trnsit, r_rise and r_set as angles
// of the UT day of J (0 is 0h, 2 pi is 24h; they may lie outside that range),
// with r_lower, the lower transit nearest to J, in the same measure.
// f_trnsit is 1 when the object crosses the threshold altitude; otherwise it
// is 0 and r_rise, r_set are -10, and f_circumpolar is 1 when the object
// stays above the threshold all day (0 when it stays below). r_alt receives
// the altitude of the place at J and r_h0 the threshold altitude (radians,
// both geocentric and without refraction). Uses the geodetic latitude glat.
// Returns 0.
int trnsit(double J, double lha, double dec)
{
    f_trnsit = 0;
    f_circumpolar = 0;
    r_rise = NO_EVENT;
    r_set = NO_EVENT;
    double sin_h0 = sin_threshold();
    r_h0 = std::asin(sin_h0);
    double phi = glat * DTR;
    double x = (J - 0.5 - std::floor(J - 0.5)) * TWOPI;

    if (std::fabs(lha) > LHA_REDUCE_LIMIT)
        lha = std::fmod(lha, TWOPI);
    while (lha < -PI)
        lha += TWOPI;
    while (lha > PI)
        lha -= TWOPI;

    double n = SIDEREAL_RATE - dradt / TWOPI;
    r_trnsit = x - lha / n;
    r_lower = x - (lha > 0.0 ? lha - PI : lha + PI) / n;

    double cosphi = std::cos(phi);
    double cosdec = std::cos(dec);
    double sinphi = std::sin(phi);
    double sindec = std::sin(dec);
    r_alt = std::asin(std::fmax(-1.0, std::fmin(1.0, sinphi * sindec + cosphi * cosdec *
                                                                          std::cos(lha))));
    if (cosphi == 0.0 || cosdec == 0.0) {
        // At a pole, or for an object at one: the altitude does not change.
        f_circumpolar = sinphi * sindec > sin_h0;
        return 0;
    }
    double cosH0 = (sin_h0 - sinphi * sindec) / (cosphi * cosdec);
    // Below h0 all day (cos H0 >= 1), above it all day (cos H0 <= -1), or no
    // usable threshold at all (NaN): no rising and setting.
    if (!(cosH0 < 1.0 && cosH0 > -1.0)) {
        f_circumpolar = cosH0 <= -1.0;
        return 0;
    }
    f_trnsit = 1;

    double z = -ddecdt * (sinphi + SIN_H0_STAR * sindec) / (TWOPI * cosphi * cosdec * cosdec) /
               std::sqrt(1.0 - cosH0 * cosH0);
    double H0 = std::acos(cosH0);
    rise_gap = (lha + H0) / n;
    set_gap = (lha - H0) / n;
    r_rise = x - (lha + H0) * (1.0 + z) / n;
    r_set = x - (lha - H0) * (1.0 - z) / n;
    return 0;
}

// iter_func: one silent reduction of the object at the trial date t, a UT
// Julian date (the searches estimate their events in UT): JD is set to the
// instant of UT t in the scale of the entered dates (with dates entered in
// TDT, t plus Delta T), update derives TDT and UT, the Earth is evaluated,
// and func (the object's reduction routine) runs with printing off into
// *place, refreshing the trnsit estimates for t. prtflg is restored.
void iter_func(double t, Reduction func, Place *place)
{
    prtguard quiet(0);
    JD = t;
    if (jdflag == 1)   // t is a UT; the trial is the TDT of that instant
        JD = t + deltat(2000.0 + (t - J2000) / JYEAR) / SECDAY;
    update();
    kepler(TDT, &earth, rearth, eapolar);
    func(place);
}

// Brings the day angle v (radians) into 0 ... 2 pi with its base date d
// (Julian date of 0h UT), at most one day each way.
static void into_range(double *v, double *date)
{
    if (*v < 0.0) {
        *v += TWOPI;
        *date -= 1.0;
    }
    if (*v > TWOPI) {
        *v -= TWOPI;
        *date += 1.0;
    }
}

// A rising or setting search has settled when two successive trials t0, t1
// agree within the tolerance and the trial lies close to the event: the
// event as trnsit found it from the trial's own UT, before the correction
// for the motion in declination (gap, radians of the day, from that UT to
// the event), must fall within twice the tolerance rstol of t0. The second test keeps a
// search from stopping where the declination-rate factor of the estimate
// nears zero, as it does when the object barely reaches the threshold:
// there successive trials agree while both are far from the event. It is
// measured from the UT the trial was reduced at.
static bool settled(double t0, double t1, double gap)
{
    double event = UT - gap / TWOPI;
    return std::fabs(t1 - t0) <= rstol && std::fabs(event - t0) <= 2.0 * rstol;
}

// Prints the heading text and the date line of the UT Julian date t.
static void print_time(const char *heading, double t)
{
    std::printf("%s", heading);
    UT = t;
    jtocal(t);
}

// Refines the rising (side -1, the one before the transit at t_trnsit) or
// the setting (side +1, the one after it) whose estimate *event (r_rise or
// r_set, an angle of the UT day of date, a Julian date of 0h UT) the last
// reduction left, by rerunning func silently at each estimate (iter_func)
// until the search settles (settled, with *gap, rise_gap or set_gap, of
// the same trial) within MAX_PASSES passes. An estimate on the wrong side
// of the transit is moved by a day. The time found, a UT Julian date, goes
// into *t. Returns false when the search did not settle, or the object
// ceased to rise and set (f_trnsit 0) during it.
static bool refine_crossing(Reduction func, int side, double *event, const double *gap,
                            double date, double *t)
{
    Place place;
    into_range(event, &date);
    double t1 = date + *event / TWOPI;
    bool ok = false;
    for (int pass = 0; pass < MAX_PASSES && !ok; pass++) {
        double t0 = t1;
        iter_func(t0, func, &place);
        if (!f_trnsit)
            break;
        t1 = date + *event / TWOPI;
        if (side < 0 ? t1 > t_trnsit : t1 < t_trnsit) {
            date += side;
            t1 = date + *event / TWOPI;
        }
        ok = settled(t0, t1, *gap);
    }
    *t = t1;
    return ok;
}

// trnsit_search: refines the estimates left by the reduction just made at
// the step's time by rerunning func silently at each estimated event until
// two successive trials agree within rstol days (0.0001 as the dialogue
// has it unless set otherwise): first the transit, then,
// when the object rises and sets, the rising before it and the setting after
// it (refine_crossing). Sets t_trnsit, t_rise, t_set (UT Julian dates), and
// ok_trnsit, f_riseset, ok_rise, ok_set: which searches were made and
// settled. A search settles only within 20 passes, and a rising or setting
// search fails when the object ceases to rise and set during it. Prints
// nothing. JD, TDT, UT and prtflg are left as they were found; r_trnsit and
// r_rise hold the estimates of the last transit and rising trials. Returns 0.
int trnsit_search(Reduction func)
{
    prtguard quiet(0);
    Place place;
    double JDsave = JD, TDTsave = TDT, UTsave = UT;

    // Transit.
    double date = std::floor(UT - 0.5) + 0.5;
    into_range(&r_trnsit, &date);
    double t1 = date + r_trnsit / TWOPI;
    double date_save = date;
    double t0 = t1;
    bool transit_ok = false;
    for (int pass = 0; pass < MAX_PASSES && !transit_ok; pass++) {
        date = date_save;
        t0 = t1;
        iter_func(t0, func, &place);
        into_range(&r_trnsit, &date);
        t1 = date + r_trnsit / TWOPI;
        transit_ok = std::fabs(t1 - t0) <= rstol;
    }
    t_trnsit = t1;
    // The rising and setting estimates left by the last trial are angles of
    // that trial's own UT day, which is the day of the transit except when the
    // last two trials lie on either side of 0h UT.
    double trnsit1 = r_trnsit, set1 = r_set, date_trnsit = std::floor(t0 - 0.5) + 0.5;
    bool rises_sets = transit_ok && f_trnsit != 0;

    bool rise_ok = false, set_ok = false;
    if (rises_sets) {
        rise_ok = refine_crossing(func, -1, &r_rise, &rise_gap, date_trnsit, &t_rise);
        double rise1 = r_rise;
        r_set = set1;
        set_ok = refine_crossing(func, 1, &r_set, &set_gap, date_trnsit, &t_set);
        r_trnsit = trnsit1;
        r_rise = rise1;
    }

    ok_trnsit = transit_ok;
    f_riseset = rises_sets;
    ok_rise = rise_ok;
    ok_set = set_ok;

    JD = JDsave;
    TDT = TDTsave;
    UT = UTsave;
    update();
    return 0;
}

// iter_trnsit: the search of trnsit_search, then the transit, rising and
// setting times with their date lines, and the visible hours, printed
// whatever prtflg holds; a search that did not settle gets a line saying
// its time did not converge instead of a time. JD, TDT, UT and prtflg are
// left as they were found. Returns 0.
int iter_trnsit(Reduction func)
{
    trnsit_search(func);
    prtguard loud(1);
    double UTsave = UT;
    if (ok_trnsit)
        print_time("local meridian transit ", t_trnsit);
    else
        std::printf("transit time did not converge\n");
    if (f_riseset) {
        if (ok_rise)
            print_time("rises ", t_rise);
        else
            std::printf("rising time did not converge\n");
        if (ok_set)
            print_time("sets ", t_set);
        else
            std::printf("setting time did not converge\n");
        if (ok_rise && ok_set)
            std::printf("Visible hours %.4f\n", (t_set - t_rise) * 24.0);
    }

    UT = UTsave;
    prtguard quiet(0);
    update();
    return 0;
}

}  // namespace orvik
