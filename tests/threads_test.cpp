// The library on threads: sixteen threads share one ephemeris handle, each
// with its own cache, and compute places, the day's transit, rising and
// setting, and the sky events of a few days for their own bodies, sites and
// instants; every figure is the same, bit for bit, as the same calls made
// one after another on one thread. The ThreadSanitizer build runs it too.
#include <cstring>
#include <thread>
#include <vector>
#include <gtest/gtest.h>
#include "orvik/body.h"
#include "orvik/ephemeris.h"
#include "orvik/events.h"
#include "orvik/models.h"
#include "orvik/place.h"
#include "orvik/riseset.h"
#include "orvik/site.h"
#include "orvik/time.h"
#include "testutil.h"

using namespace orvik;

namespace {

constexpr int THREADS = 16;
constexpr int STEPS = 12;   // places per thread
constexpr int EVENT_DAYS = 3;   // days of events per thread

// What one thread finds: its places' apparent and topocentric figures and
// the day's events; the instants, values and azimuths of its sky events.
struct Found {
    std::vector<double> figures;
    std::vector<double> events;
    bool failed = false;
};

// The work of thread k on eph with its own cache: body, site and instants
// of its own.
Found work(const Ephemeris &eph, int k)
{
    static const char *const star_line =
        "2000  6 45  8.9158 -16 42 58.006   -3.8007  -122.310 0.0 0.37900 -1.44 alpCMa_Sirius";
    Body body = k % 4 == 0   ? moon_body()
                : k % 4 == 1 ? sun_body()
                : k % 4 == 2 ? planet_body(1 + k % 9 == 3 ? 4 : 1 + k % 9).value()
                             : star_from_catalogue(star_line).value();
    Site site = make_site(-170.0 + 22.0 * k, -60.0 + 8.0 * k, 10.0 * k, 10.0, 1010.0).value();
    EphemerisCache cache;
    Models models;
    Found found;
    for (int i = 0; i < STEPS; i++) {
        Instant t = make_instant(2451545.0 + 365.25 * k + 0.37 * i, TimeScale::ut,
                                 deltat_from_table());
        Result<Place> p = compute_place(eph, cache, body, t, &site, models);
        if (!p.has_value()) {
            found.failed = true;
            return found;
        }
        const Place &pl = p.value();
        for (double x : {pl.ra, pl.dec, pl.distance, pl.topocentric.altitude,
                         pl.topocentric.azimuth, pl.topocentric.ra, pl.topocentric.dec})
            found.figures.push_back(x);
    }
    auto place_at = [&](double ut) {
        return compute_place(eph, cache, body, make_instant(ut, TimeScale::ut, deltat_from_table()),
                             &site, models);
    };
    Result<RiseSet> day = search_riseset_day(place_at, 2451545.5 + 365.25 * k,
                                             own_threshold(true), 1e-5);
    if (!day.has_value()) {
        found.failed = true;
        return found;
    }
    for (double x : {day.value().transit, day.value().rise, day.value().set})
        found.figures.push_back(x);
    Result<long> sky = events(eph, cache, body, site, models, deltat_from_table(),
                              EventSpan{2451545.5 + 365.25 * k + 100.0, EVENT_DAYS, 0.0, {}},
                              evdefault(body), [&found](const skyevent &e) {
                                  for (double x : {e.ut, e.tt, e.value, e.azimuth})
                                      found.events.push_back(x);
                              });
    found.failed = !sky.has_value();
    return found;
}

// Bitwise equality, NaN equal to itself.
bool same_bits(const std::vector<double> &a, const std::vector<double> &b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

TEST(Threads, SharedHandleGivesTheSerialFigures)
{
    Result<Ephemeris> eph = open_ephemeris(orviktest::data_path("de405.bin"));
    ASSERT_TRUE(eph.has_value()) << eph.error().message;
    std::vector<Found> serial(THREADS), parallel(THREADS);
    for (int k = 0; k < THREADS; k++)
        serial[k] = work(eph.value(), k);
    std::vector<std::thread> threads;
    for (int k = 0; k < THREADS; k++)
        threads.emplace_back([&, k] { parallel[k] = work(eph.value(), k); });
    for (std::thread &t : threads)
        t.join();
    for (int k = 0; k < THREADS; k++) {
        ASSERT_FALSE(serial[k].failed) << k;
        EXPECT_EQ(serial[k].figures.size(), static_cast<std::size_t>(STEPS * 7 + 3)) << k;
        EXPECT_TRUE(same_bits(serial[k].figures, parallel[k].figures)) << "thread " << k;
        // At least a transit and a lower transit each day.
        EXPECT_GE(serial[k].events.size(), static_cast<std::size_t>(4 * 2 * EVENT_DAYS)) << k;
        EXPECT_TRUE(same_bits(serial[k].events, parallel[k].events)) << "thread " << k;
    }
}

}  // namespace
