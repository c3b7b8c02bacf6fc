// The Moon's rising and setting as observed and its transit (UT) on a day at a
// site, from the installed library:  moonrise DE_FILE LONGITUDE LATITUDE YEAR MONTH DAY
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "orvik/ephemeris.h"
#include "orvik/events.h"
#include "orvik/models.h"
#include "orvik/site.h"
#include "orvik/time.h"

int main(int argc, char **argv)
{
    if (argc != 7)
        return std::fprintf(stderr, "usage: moonrise DE_FILE LON LAT YEAR MONTH DAY\n"), 2;
    auto eph = orvik::open_ephemeris(argv[1]);
    auto site = orvik::make_site(std::atof(argv[2]), std::atof(argv[3]), 0.0, 10.0, 1010.0);
    if (!eph.has_value() || !site.has_value()) {
        const orvik::Error &why = eph.has_value() ? site.error() : eph.error();
        return std::fprintf(stderr, "%s\n", why.message.c_str()), 1;
    }
    orvik::EphemerisCache cache;
    double day = orvik::caltoj(std::atoi(argv[4]), std::atoi(argv[5]), std::atof(argv[6]));
    // The UT day's events: rising and setting as observed, the transits.
    const char *const names[] = {"rise", "transit", "set"};
    double when[3] = {NAN, NAN, NAN};
    auto found = orvik::events(eph.value(), cache, orvik::moon_body(), site.value(),
                               orvik::Models{}, orvik::deltat_from_table(),
                               orvik::EventSpan{day, 1, 0.0, {}}, orvik::EV_RISESET,
                               [&](const orvik::skyevent &e) {
                                   for (int i = 0; i < 3; i++)
                                       if (std::strcmp(e.name, names[i]) == 0 && e.converged)
                                           when[i] = e.ut;
                               });
    if (!found.has_value())
        return std::fprintf(stderr, "%s\n", found.error().message.c_str()), 1;
    for (int i = 0; i < 3; i++) {
        long s = std::lround((when[i] - day) * 86400.0);
        if (std::isfinite(when[i]))
            std::printf("%-8s %02ld:%02ld:%02ld\n", names[i], s / 3600, s / 60 % 60, s % 60);
        else
            std::printf("%-8s none\n", names[i]);
    }
}
