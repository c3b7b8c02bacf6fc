#!/usr/bin/python3
"""Times the Python module: topocentric Moon places with altitude and azimuth
on one thread and on every core, a year of sky events, and the same 10^5
places through astropy's get_body and AltAz for comparison.

    PYTHONPATH=build/python /usr/bin/python3 bench/python_bench.py [--repeat N] [--no-astropy]

Each figure is the median of the repetitions' wall-clock times. Run from
the repository's top directory with a build tree's module, or with an
installed one.
"""
import argparse
import os
import statistics
import time
import warnings

import numpy

import orvik

OSLO = orvik.Site(59.91, 10.75)
START = "2027-01-01"


def median_seconds(call, repeat):
    """The median wall-clock time of call() over repeat runs, seconds."""
    times = []
    for _ in range(repeat):
        start = time.perf_counter()
        call()
        times.append(time.perf_counter() - start)
    return statistics.median(times)


def astropy_places(n):
    """n topocentric Moon places (altitude and azimuth) a minute apart
    through astropy, with its builtin ephemeris and no downloads: the
    seconds they take, and the airless altitudes and azimuths, degrees."""
    from astropy.utils import iers
    iers.conf.auto_download = False
    iers.conf.iers_degraded_accuracy = "warn"
    import astropy.units as u
    from astropy.coordinates import AltAz, EarthLocation, get_body, solar_system_ephemeris
    from astropy.time import Time
    location = EarthLocation(lat=59.91 * u.deg, lon=10.75 * u.deg, height=0.0 * u.m)
    times = Time(START, scale="utc") + range(n) * u.min
    with warnings.catch_warnings(), solar_system_ephemeris.set("builtin"):
        warnings.simplefilter("ignore")
        start = time.perf_counter()
        moon = get_body("moon", times, location)
        altaz = moon.transform_to(AltAz(obstime=times, location=location))
        seconds = time.perf_counter() - start
    return seconds, altaz.alt.deg, altaz.az.deg


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--repeat", type=int, default=5)
    parser.add_argument("--no-astropy", action="store_true")
    args = parser.parse_args()
    cores = os.cpu_count()
    small = orvik.times(START, step="1m", count=100000)
    large = orvik.times(START, step="30s", count=1000000)
    year = orvik.times(START, "2028-01-01", step="30s")

    one = median_seconds(lambda: orvik.places("moon", small, site=OSLO, threads=1),
                         args.repeat)
    every = median_seconds(lambda: orvik.places("moon", large, site=OSLO, threads=0),
                           args.repeat)
    whole_year = median_seconds(lambda: orvik.places("moon", year, site=OSLO), args.repeat)
    riseset = median_seconds(lambda: orvik.places("moon", small[:10000], site=OSLO,
                                                  riseset=True, threads=1), args.repeat)
    sun = median_seconds(lambda: orvik.events("sun", START, "2027-12-31", site=OSLO),
                         args.repeat)
    moon = median_seconds(lambda: orvik.events("moon", START, "2027-12-31", site=OSLO),
                          args.repeat)
    single_rate = len(small) / one
    every_rate = len(large) / every
    print("cores: %d" % cores)
    print("10^5 Moon places, one thread: %.3f s, %.0f places/s (target 150000)"
          % (one, single_rate))
    print("10^6 Moon places, threads=0: %.3f s, %.0f places/s, %.2f x cores x one thread's rate "
          "(target 0.7)" % (every, every_rate, every_rate / (cores * single_rate)))
    print("a year at 30 s (%d rows), threads=0: %.3f s" % (len(year), whole_year))
    print("10^4 Moon rows with rise, transit and set, one thread: %.3f s, %.0f rows/s"
          % (riseset, 10000 / riseset))
    print("a year of the Sun's / the Moon's events: %.3f / %.3f s" % (sun, moon))
    if not args.no_astropy:
        seconds, alt, az = astropy_places(len(small))
        print("10^5 Moon places through astropy get_body + AltAz: %.2f s, %.0f places/s "
              "(%.0f x orvik's one thread)" % (seconds, len(small) / seconds, seconds / one))
        airless = orvik.places("moon", small, site=OSLO, refraction=False)
        orvik_modern = orvik.places("moon", small, site=OSLO, refraction=False, models="modern")
        for name, rows in (("design", airless), ("modern", orvik_modern)):
            dalt = numpy.abs(rows["altitude_deg"] - alt) * 3600.0
            daz = numpy.abs((rows["azimuth_deg"] - az + 180.0) % 360.0 - 180.0) * 3600.0
            high = alt < 85.0
            print("  orvik (%s models, DE200) less astropy (builtin ephemeris), airless: "
                  "altitude at most %.1f\", median %.1f\"; azimuth below 85 degrees of "
                  "altitude at most %.1f\"" % (name, dalt.max(), numpy.median(dalt),
                                                daz[high].max()))


if __name__ == "__main__":
    main()
