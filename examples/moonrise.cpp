// The Moon's rising, transit and setting (UT) on a day at a site, from the
// installed library:  moonrise DE_FILE LONGITUDE LATITUDE YEAR MONTH DAY
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include "orvik/ephemeris.h"
#include "orvik/models.h"
#include "orvik/riseset.h"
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
    auto moon_at = [&](double ut) {   // the Moon's place at a UT instant
        auto t = orvik::make_instant(ut, orvik::TimeScale::ut, orvik::deltat_from_table());
        return orvik::compute_place(eph.value(), cache, orvik::moon_body(), t, &site.value(),
                                    orvik::Models{});
    };
    double day = orvik::caltoj(std::atoi(argv[4]), std::atoi(argv[5]), std::atof(argv[6]));
    auto found = orvik::search_riseset_day(moon_at, day, orvik::own_threshold(true), 1e-5);
    if (!found.has_value())
        return std::fprintf(stderr, "%s\n", found.error().message.c_str()), 1;
    const orvik::RiseSet &r = found.value();
    const struct { const char *name; double jd; orvik::EventStatus status; } events[] = {
        {"rise", r.rise, r.rise_status}, {"transit", r.transit, r.transit_status},
        {"set", r.set, r.set_status}};
    for (const auto &e : events) {
        long s = std::lround((e.jd - day) * 86400.0);
        if (e.status == orvik::EventStatus::found)
            std::printf("%-8s %02ld:%02ld:%02ld\n", e.name, s / 3600, s / 60 % 60, s % 60);
        else
            std::printf("%-8s none\n", e.name);
    }
}
