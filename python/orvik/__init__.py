"""orvik: apparent places, rise, transit and set, and sky events of the Sun,
the Moon, the planets, catalogue stars and bodies of given orbits, as NumPy
arrays, computed by the same library and with the same figures as the
command line ``orvik``.

    import orvik, pandas
    oslo = orvik.Site(59.91, 10.75)
    moon = pandas.DataFrame(orvik.places("moon", orvik.times("2027-01-01", "2028-01-01",
                                                             step="1h"), site=oslo))
    phases = orvik.events("moon", "2027-01-01", "2027-12-31", kinds=["phases"])

Times are labels of a clock without a scale (``datetime64[us]``); each call
reads them in its own ``scale``: "utc" (the default), "ut" or "tt".
"""
import datetime
import numbers
import os

import numpy

from ._orvik import Ephemeris, Site, _configure

__all__ = ["Ephemeris", "Site", "times", "places", "events"]

_JD_UNIX = 2440587.5          # Julian day of 1970 January 1, 0h
_US_PER_DAY = 86400 * 10**6   # microseconds in a day


def _installed_data():
    """The installed data directory and bundled settings file: share/orvik
    of the prefix this package is installed under (PREFIX/lib/python3.X/
    dist-packages/orvik), or the source tree's data of a build tree."""
    try:
        from . import _buildtree
        return _buildtree.DATA, _buildtree.SETTINGS
    except ImportError:
        here = os.path.dirname(os.path.abspath(__file__))
        data = os.path.normpath(os.path.join(here, "..", "..", "..", "..", "share", "orvik"))
        return data, os.path.join(data, "orvik.ini")


_configure(*_installed_data())
from ._orvik import _events, _kinds, _places, _times  # noqa: E402


def _label(t):
    """The datetime64[us] label of a datetime: a naive one as it reads, an
    aware one converted to UTC."""
    if isinstance(t, datetime.datetime) and t.tzinfo is not None:
        t = t.astimezone(datetime.timezone.utc).replace(tzinfo=None)
    return numpy.datetime64(t, "us")


def _times_arg(value):
    """The times of a call as one of labels (int64 microseconds), Julian days
    (float64) or texts, for the compiled part: a datetime64 array, a list of
    ISO 8601 strings or one, datetime objects or floats (Julian days)."""
    if isinstance(value, (str, datetime.date, numpy.datetime64, numbers.Real)):
        value = [value]
    array = numpy.asarray(value)
    if array.dtype.kind == "M":
        return array.astype("datetime64[us]", copy=False).ravel().view(numpy.int64), None, None
    if array.dtype.kind in "iuf":
        return None, array.astype(numpy.float64).ravel(), None
    if array.dtype.kind == "U":
        return None, None, [str(s) for s in array.ravel()]
    items = list(array.ravel())
    if all(isinstance(t, (datetime.date, numpy.datetime64)) for t in items):
        labels = numpy.array([_label(t) for t in items], dtype="datetime64[us]")
        return labels.astype(numpy.int64), None, None
    if all(isinstance(t, str) for t in items):
        return None, None, items
    raise ValueError("times are datetime64 values, ISO 8601 strings, datetime objects or "
                     "Julian days, not a mixture")


def _date_text(value):
    """One date of events(), as the command line's --start and --end read it."""
    labels, jds, texts = _times_arg(value)
    if texts is None and labels is None:
        labels = numpy.rint((jds - _JD_UNIX) * _US_PER_DAY).astype(numpy.int64)
    if texts is not None:
        if len(texts) != 1:
            raise ValueError("one date, not %d" % len(texts))
        return texts[0]
    if len(labels) != 1:
        raise ValueError("one date, not %d" % len(labels))
    return str(labels.astype("datetime64[us]")[0])


def _step_text(step):
    """A step as the command line's --step reads it: its text, a number of
    days, or a timedelta."""
    if step is None or isinstance(step, str):
        return step
    if isinstance(step, (datetime.timedelta, numpy.timedelta64)):
        us = int(numpy.timedelta64(step, "us").astype(numpy.int64))
        return "%.6fs" % (us / 1e6)
    return repr(float(step))


def times(start, end=None, step=None, count=None):
    """The labels, a NumPy array of datetime64[us], from start at the step up
    to end (included when a step falls on it) or count of them (1 when
    neither is given), as the command line's --start, --end, --step and
    --count read them: ISO 8601 dates
    ("2027-01-01", "2027-01-01T12:00", "2027-01-01T12:00:00.5+01:00"; an
    offset is taken off) or "now" (the system clock, UTC); a step "1d",
    "6h", "10m", "30s" or a number of days (default 1 day), or a timedelta.

    The labels carry no time scale: the call that takes them reads them in
    its own scale. Wrong arguments raise ValueError with the command
    line's message.
    """
    start, end = _date_text(start), None if end is None else _date_text(end)
    return _times(start, end, _step_text(step), None if count is None else int(count))


def places(body, times, site=None, ephemeris=None, scale="utc", models="design", delta_t=None,
           eop=None, refraction=True, riseset=False, threads=0):
    """The places of one body at the times, as a dict of NumPy arrays under the
    names of the command line's CSV fields, in its order, so that
    pandas.DataFrame(orvik.places(...)) is the command line's table:

      time            datetime64[us], the time in the call's scale
      jd              Julian day in the call's scale (UTC: ERFA's quasi
                      Julian day); authoritative, a leap second having no
                      datetime64
      delta_t         TT - UT, seconds
      ra_h, dec_deg   apparent geocentric right ascension (hours) and
                      declination (degrees), true equator and equinox of date
      ra, dec         the same as text, "13h 24m 13.779s", "-13d 49' 29.76\\""
      distance_au     geometric geocentric distance, au
      magnitude       visual magnitude (NaN for the Sun and the Moon)
      constellation   its abbreviation
      elongation_deg  angle Sun-Earth-body, degrees
      illuminated     illuminated fraction of the disk
      altitude_deg    topocentric altitude, refracted unless refraction=False
      azimuth_deg     azimuth, degrees from north through east
      transit, rise, set   (riseset=True) the transit nearest to the time
                      and the rising before and setting after it,
                      datetime64[us] in the call's scale; NaT when none
      events          (riseset=True) "circumpolar", "never rises", "did not
                      converge" or ""
      ra_icrf_h, dec_icrf_deg, topo_ra_h, topo_dec_deg, models
                      (models="modern") the astrometric ICRS place and the
                      airless topocentric place of date, and "iau2006"

    Numbers are float64, NaN where the command line prints nothing; text is
    NumPy unicode.

    body        as the command line's --body spells it: "sun", "moon",
                "mercury" ... "pluto", "star:NAME", "orbit:NAME" (one body)
    times       a datetime64 array (orvik.times), a list of ISO 8601
                strings or one, datetime objects (naive ones read in the
                call's scale, aware ones converted from UTC) or floats
                (Julian days of the call's scale)
    site        an orvik.Site; None: the bundled settings file's site
    ephemeris   an orvik.Ephemeris; None: the default one
    scale       "utc", "ut" or "tt": the scale the times are read and
                written in
    models      "design" (IAU 1976/1980) or "modern" (IAU 2006/2000A)
    delta_t     TT - UT, seconds; None: from the table
    eop         an IERS table of UT1 - UTC and the pole (finals2000A), for
                UT1 and the pole instead of Delta T
    refraction  refracted altitudes (False: airless)
    riseset     also each row's transit, rising and setting
    threads     threads to compute with; 0 every core. The work is split
                across them with the GIL released; Ctrl-C stops it.

    Errors raise ValueError with the program's message (RuntimeError for a
    damaged ephemeris file).
    """
    labels, jds, texts = _times_arg(times)
    return _places(str(body), labels, jds, texts, site, ephemeris, str(scale), str(models),
                   None if delta_t is None else float(delta_t),
                   None if eop is None else os.fspath(eop), bool(refraction), bool(riseset),
                   int(threads))


def events(body, start, end, site=None, kinds=None, scale="utc", tz=None, ephemeris=None,
           delta_t=None):
    """The events of one body on the days from start's to end's (of the call's
    scale, or of the zone tz), as the command line's --events lists them, as
    a dict of NumPy arrays under the names of its events CSV fields:

      time         datetime64[us] in the call's scale
      utc_offset_s (with tz) the zone's offset from time, seconds east
      jd           Julian day in the call's scale (UTC: ERFA's quasi Julian day)
      body         as --body spells it
      event        "rise", "transit", "set", "civil dawn", "full moon",
                   "perigee", ... with " did not converge" after a search
                   that did not
      value        degrees (perigee and apogee: km; perihelion and aphelion: au)
      azimuth_deg  degrees from north through east at risings, settings,
                   transits and twilights
      eclipse, gamma, magnitude, penumbral_magnitude, umbral_magnitude,
      obscuration, lat_deg, lon_deg, path_width_km, central_duration_s,
      duration_min
                   the facts of an eclipse or transit row; NaN (or "")
                   where they do not apply

    start, end  ISO 8601 dates or "now" (also a datetime or a Julian day)
    kinds       a list of kinds, or a comma-separated string: "riseset",
                "twilight", "seasons", "phases", "apsides", "phenomena",
                "nodes", "extremes", "conjunctions", ... or "all"; None:
                the body's default kinds
    site, scale, ephemeris, delta_t   as for places()
    tz          a time zone ("Europe/Oslo", "+01:00") whose days are listed
    """
    if kinds is None:
        flags, text = -1, ""
    else:
        text = kinds if isinstance(kinds, str) else ",".join(kinds)
        flags = _kinds(text)
    return _events(str(body), _date_text(start), _date_text(end), site, flags, text, str(scale),
                   tz, ephemeris, None if delta_t is None else float(delta_t))
