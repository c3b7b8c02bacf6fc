"""The Python module against the command line, ERFA's calendar and the
published Julian days: the forms of its arguments, its errors with the
program's messages, a year of rows and of events figure for figure with the
command line's CSV, threads, memory, and an installed copy."""
import csv
import datetime
import io
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading

import numpy
import pandas
import pytest

import orvik

# The command line's note on UTC past ERFA's table, a warning of the calls in years past it.
pytestmark = pytest.mark.filterwarnings("ignore:UTC in .* lies past")

EXE = os.environ["ORVIK_EXE"]
SOURCE = os.environ["ORVIK_SOURCE_DIR"]
BUILD = os.environ["ORVIK_BUILD_DIR"]
DE200 = os.path.join(SOURCE, "data", "de200.bin")
OSLO = orvik.Site(59.91, 10.75, 20.0)
JD_2027 = 2461406.5   # 2027 January 1, 0h (The Astronomical Almanac, section K)


def cli(*args):
    """The command line's run in the source tree with the bundled settings file."""
    return subprocess.run([EXE, *args], cwd=SOURCE, capture_output=True, text=True)


def cli_message(*args):
    """The message of a run that fails, without "orvik: "."""
    run = cli(*args)
    assert run.returncode != 0, run.stdout
    line = run.stderr.strip().splitlines()[-1]
    assert line.startswith("orvik: ")
    return line[len("orvik: "):]


def cli_csv(*args):
    run = cli(*args, "--format", "csv")
    assert run.returncode == 0, run.stderr
    return list(csv.DictReader(io.StringIO(run.stdout)))


# Each form of the times a call takes, and the Julian day of the call's
# scale it is read as.
TIME_FORMS = [
    ("datetime64 array", numpy.array(["2027-01-01T06:00"], dtype="datetime64[us]"), "ut",
     JD_2027 + 0.25),
    ("list of ISO strings", ["2027-01-01T06:00", "2027-01-01T18:00"], "ut", JD_2027 + 0.25),
    ("one string", "2027-01-01T06:00:00Z", "ut", JD_2027 + 0.25),
    ("one string of TT", "2027-01-01T06:00", "tt", JD_2027 + 0.25),
    ("string with an offset", "2027-01-01T07:00+01:00", "ut", JD_2027 + 0.25),
    ("naive datetime", datetime.datetime(2027, 1, 1, 6), "tt", JD_2027 + 0.25),
    ("aware datetime", datetime.datetime(2027, 1, 1, 7, tzinfo=datetime.timezone(
        datetime.timedelta(hours=1))), "ut", JD_2027 + 0.25),
    ("list of datetimes", [datetime.datetime(2027, 1, 1, 6)], "utc", JD_2027 + 0.25),
    ("float", JD_2027 + 0.25, "ut", JD_2027 + 0.25),
    ("floats", numpy.array([JD_2027 + 0.25]), "utc", JD_2027 + 0.25),
    ("pandas index", pandas.to_datetime(["2027-01-01 06:00"]), "utc", JD_2027 + 0.25),
]


@pytest.mark.parametrize("what,times,scale,jd", TIME_FORMS, ids=[f[0] for f in TIME_FORMS])
def test_each_form_of_times_is_read_in_the_calls_scale(what, times, scale, jd):
    rows = orvik.places("sun", times, scale=scale)
    assert rows["jd"][0] == pytest.approx(jd, abs=1e-9), what
    assert rows["time"][0] == numpy.datetime64("2027-01-01T06:00", "us"), what


@pytest.mark.parametrize("start,end", [
    (datetime.datetime(2027, 3, 1), datetime.date(2027, 3, 2)),
    (numpy.datetime64("2027-03-01"), "2027-03-02T23:00"),
    (JD_2027 + 59.0, JD_2027 + 60.5),
], ids=["datetime and date", "datetime64 and string", "Julian days"])
def test_the_days_of_events_take_each_form_of_date(start, end):
    rows = orvik.events("sun", start, end, kinds="riseset")
    expected = orvik.events("sun", "2027-03-01", "2027-03-02", kinds="riseset")
    numpy.testing.assert_array_equal(rows["jd"], expected["jd"])
    assert len(rows["jd"]) == 8   # a lower transit, a rise, a transit and a set each day


def test_a_labels_scale_is_the_calls():
    """The same label read as UT and as TT: its instants lie Delta T apart."""
    label = orvik.times("2027-06-01")
    ut, tt = orvik.places("moon", label, scale="ut"), orvik.places("moon", label, scale="tt")
    assert ut["jd"][0] == tt["jd"][0]
    assert ut["delta_t"][0] == pytest.approx(69.5, abs=1.0)
    # The Moon moves about 0.55" of right ascension a second.
    assert (ut["ra_h"][0] - tt["ra_h"][0]) * 54000.0 == pytest.approx(
        ut["delta_t"][0] * 0.55, rel=0.3)


TIMES_CASES = [
    ("step and end, end included", dict(start="2027-01-01", end="2027-01-02", step="6h"),
     ["2027-01-01T00:00", "2027-01-01T06:00", "2027-01-01T12:00", "2027-01-01T18:00",
      "2027-01-02T00:00"]),
    ("count of seconds", dict(start="2027-03-01T12:00:00.5", step="30s", count=3),
     ["2027-03-01T12:00:00.5", "2027-03-01T12:00:30.5", "2027-03-01T12:01:00.5"]),
    ("days by default", dict(start="2027-01-30", count=3),
     ["2027-01-30", "2027-01-31", "2027-02-01"]),
    ("a number of days", dict(start="2027-01-01", step=0.5, count=2),
     ["2027-01-01T00:00", "2027-01-01T12:00"]),
    ("a timedelta", dict(start="2027-01-01", step=datetime.timedelta(minutes=10), count=2),
     ["2027-01-01T00:00", "2027-01-01T00:10"]),
    ("backwards", dict(start="2027-01-02", end="2027-01-01", step="-12h"),
     ["2027-01-02", "2027-01-01T12:00", "2027-01-01"]),
    ("an offset taken off", dict(start="2027-01-01T02:00+02:00"), ["2027-01-01T00:00"]),
]


@pytest.mark.parametrize("what,kwargs,labels", TIMES_CASES, ids=[c[0] for c in TIMES_CASES])
def test_times_reads_the_command_lines_dates_and_steps(what, kwargs, labels):
    got = orvik.times(**kwargs)
    assert got.dtype == numpy.dtype("datetime64[us]")
    assert list(got) == list(numpy.array(labels, dtype="datetime64[us]")), what


def test_now_is_the_system_clock_in_utc():
    now = datetime.datetime.now(datetime.timezone.utc).replace(tzinfo=None)
    got = orvik.times("now")[0].astype(datetime.datetime)
    assert abs((got - now).total_seconds()) < 5.0


def test_utc_past_the_table_of_leap_seconds_is_the_command_lines_note():
    note = cli("-b", "sun", "-s", "2027-01-01", "--scale", "utc", "-n", "1").stderr.strip()
    with pytest.warns(UserWarning) as caught:
        orvik.places("sun", "2027-01-01")
    assert [str(w.message) for w in caught] == [note[len("orvik: "):]]


def test_ephemeris_attributes_are_the_files_header():
    de200 = orvik.Ephemeris()
    assert de200.de_number == 200 and de200.path.endswith("de200.bin")
    de405 = orvik.Ephemeris("de405")
    # DE405's header: AU 149597870.691 km, EMRAT 81.30056 (Standish 1998).
    assert de405.de_number == 405
    assert de405.au_km == pytest.approx(149597870.691, abs=1e-3)
    assert de405.emrat == pytest.approx(81.30056, abs=1e-5)
    assert de405.start < JD_2027 < de405.end
    kernels = orvik.Ephemeris([os.path.join(SOURCE, "data", "de405-le.bsp")])
    assert kernels.start < JD_2027 < kernels.end


def test_site_weather_defaults_to_the_bundled_settings():
    site = orvik.Site(10.0, 20.0)
    assert (site.lat, site.lon, site.height) == (10.0, 20.0, 0.0)
    # data/orvik.ini.sample, lines 4 and 5.
    assert (site.temperature, site.pressure) == (10.0, 1013.0)
    # Without a site, data/orvik.ini.sample's: Greenwich, lines 1 to 3.
    greenwich = orvik.Site(51.4778, -0.0015, 46.0)
    t = orvik.times("2027-03-20T12:00")
    assert orvik.places("sun", t)["altitude_deg"][0] == orvik.places(
        "sun", t, site=greenwich)["altitude_deg"][0]


def damaged_copy(directory):
    """DE200 with its middle fifth overwritten by zeros, and a date there."""
    data = bytearray(open(DE200, "rb").read())
    fifth = len(data) // 5
    data[2 * fifth:3 * fifth] = bytes(fifth)
    path = os.path.join(directory, "damaged.bin")
    with open(path, "wb") as f:
        f.write(data)
    de = orvik.Ephemeris()
    middle = (de.start + de.end) / 2.0
    return path, str(numpy.datetime64(int(round((middle - 2440587.5) * 86400)), "s"))[:10]


# Each mistake, the error it raises, and the command line's arguments that
# make the same mistake (its message then the expected one), or the message.
ERRORS = [
    ("latitude out of range", lambda: orvik.Site(95.0, 0.0), ValueError,
     "latitude 95 is outside -90 ... 90"),
    ("temperature out of range", lambda: orvik.Site(0.0, 0.0, temperature=99.0), ValueError,
     "temperature 99 is outside -100 ... 60"),
    ("unknown body", lambda: orvik.places("vulcan", "2027-01-01"), ValueError,
     ["-b", "vulcan"]),
    ("several bodies", lambda: orvik.places("planets", "2027-01-01"), ValueError,
     "'planets' names several bodies; give one"),
    ("unknown scale", lambda: orvik.places("sun", "2027-01-01", scale="tai"), ValueError,
     ["-b", "sun", "--scale", "tai"]),
    ("unknown models", lambda: orvik.places("sun", "2027-01-01", models="iau1900"), ValueError,
     "unknown models 'iau1900' (design or modern)"),
    ("no such date", lambda: orvik.places("sun", "2027-02-30"), ValueError,
     "time date '2027-02-30': day 30 is outside February 2027"),
    ("no date at all", lambda: orvik.times("soon"), ValueError,
     "start date 'soon' is not an ISO 8601 date"),
    ("UTC before 1960", lambda: orvik.places("sun", ["1950-01-01"]), ValueError,
     ["-b", "sun", "--scale", "utc", "-s", "1950-01-01"]),
    ("no step", lambda: orvik.times("2027-01-01", step="fortnight"), ValueError,
     ["-b", "sun", "-t", "fortnight"]),
    ("count and end", lambda: orvik.times("2027-01-01", "2027-02-01", count=3), ValueError,
     "count and end exclude each other"),
    ("no ephemeris file", lambda: orvik.Ephemeris("/nonexistent/de.bin"), ValueError,
     ["-b", "sun", "--ephemeris", "/nonexistent/de.bin"]),
    ("no bare ephemeris", lambda: orvik.Ephemeris("de999"), ValueError,
     "cannot find the ephemeris de999: no de999.bin or de999.bsp in data/ or in " +
     os.path.join(SOURCE, "data")),
    ("a date outside the file", lambda: orvik.places("moon", "2300-01-01"), ValueError,
     re.compile(r"2300-01-01T00:0\d:\d\d\.\d{3} is outside the ephemeris file .*de200\.bin "
                r"\(1959-12-\d\dT.* to 2060-01-\d\dT.*\)")),
    ("unknown kind of event", lambda: orvik.events("sun", "2027-01-01", "2027-01-02",
                                                   kinds="riseset,bogus"), ValueError,
     ["-b", "sun", "--events=riseset,bogus"]),
    ("a kind the body has not", lambda: orvik.events("sun", "2027-01-01", "2027-01-02",
                                                     kinds=["phases"]), ValueError,
     ["-b", "sun", "--events=phases"]),
    ("unknown zone", lambda: orvik.events("sun", "2027-01-01", "2027-01-02",
                                          tz="Mars/Olympus"), ValueError,
     ["-b", "sun", "--events", "--tz", "Mars/Olympus"]),
    ("a zone in TT", lambda: orvik.events("sun", "2027-01-01", "2027-01-02", tz="UTC",
                                          scale="tt"), ValueError,
     ["-b", "sun", "--events", "--tz", "UTC", "--scale", "tt"]),
    ("end before start", lambda: orvik.events("sun", "2027-01-02", "2027-01-01"), ValueError,
     ["-b", "sun", "--events", "-s", "2027-01-02", "--end", "2027-01-01"]),
]


@pytest.mark.parametrize("what,call,error,expected", ERRORS, ids=[e[0] for e in ERRORS])
def test_each_mistake_raises_the_programs_message(what, call, error, expected):
    with pytest.raises(error) as raised:
        call()
    if isinstance(expected, re.Pattern):
        assert expected.fullmatch(str(raised.value)), str(raised.value)
    else:
        message = cli_message(*expected) if isinstance(expected, list) else expected
        assert str(raised.value) == message, what


def test_a_damaged_file_raises_runtime_error_with_the_programs_message(tmp_path):
    path, date = damaged_copy(str(tmp_path))
    message = cli_message("-b", "moon", "-s", date, "-n", "1", "--no-riseset",
                          "--ephemeris", path)
    with pytest.raises(RuntimeError) as raised:
        orvik.places("moon", date, ephemeris=orvik.Ephemeris(path), scale="ut")
    assert str(raised.value) == message


def fixed(x, decimals):
    """A number as the CSV writes it: "%.*f", empty for NaN."""
    return "" if math.isnan(x) else "%.*f" % (decimals, x)


def significant(x, figures):
    return "" if math.isnan(x) else "%.*g" % (figures, x)


def clock(label, zone="Z"):
    """A datetime64 time as the CSV writes it, to the millisecond."""
    if numpy.isnat(label):
        return ""
    return str(label.astype("datetime64[ms]")) + zone


def azimuth(x, decimals):
    """An azimuth as the CSV writes it: one that rounds to 360 as 0."""
    text = fixed(x, decimals)
    return fixed(0.0, decimals) if text == fixed(360.0, decimals) else text


ROW_FORMATS = {
    "design": dict(jd=8, ra_h=8, dec_deg=7, elongation_deg=2, altitude_deg=4, azimuth_deg=4),
    "modern": dict(jd=8, ra_h=9, dec_deg=8, elongation_deg=8, altitude_deg=8, azimuth_deg=8,
                   ra_icrf_h=9, dec_icrf_deg=8, topo_ra_h=9, topo_dec_deg=8),
}


def row_text(rows, k, name, models):
    value = rows[name][k]
    decimals = ROW_FORMATS[models]
    if name in ("time", "transit", "rise", "set"):
        return clock(value)
    if name == "delta_t":
        return fixed(value, 3)
    if name == "distance_au":
        return significant(value, 10)
    if name == "magnitude":
        return fixed(value, 2)
    if name == "illuminated":
        return fixed(value, 3)
    if name in decimals:
        return fixed(value, decimals[name])
    return str(value)


C04 = "/usr/lib/python3/dist-packages/astropy/utils/iers/data/eopc04_IAU2000.62-now"


@pytest.mark.parametrize("models,args,start,step,count", [
    ("design", ["--models", "design"], "2027-01-01", 1.0 / 24.0, 8760),
    ("modern", ["--models", "iau2006", "--no-riseset"], "2027-01-01", 1.0 / 4.0, 1460),
    ("modern", ["--models", "iau2006", "--eop", C04], "2016-12-30", 1.0 / 24.0, 72),
], ids=["a year hourly", "a year of the modern models", "UT1 and the pole of EOP C04"])
def test_moon_rows_are_the_command_lines_figure_for_figure(models, args, start, step, count):
    """The Moon at Oslo in UT (UT1 with --eop): every field of the CSV, from
    the same instants (first + k step, as the command line makes them)."""
    expected = cli_csv("-b", "moon", "-s", start, "-t", "%r" % step, "-n", str(count),
                       "--scale", "ut", "--site", "10.75,59.91,20", *args)
    jd = float(expected[0]["jd"]) + numpy.arange(count) * step
    rows = orvik.places("moon", jd, site=OSLO, scale="ut", models=models,
                        riseset="--no-riseset" not in args,
                        eop=C04 if "--eop" in args else None)
    riseset = ("transit", "rise", "set", "events")
    assert list(rows) == [f for f in expected[0] if "--no-riseset" not in args or f not in riseset]
    for k, want in enumerate(expected):
        got = {name: row_text(rows, k, name, models) for name in rows}
        assert got == {name: want[name] for name in rows}, k


# The decimals of the events CSV's numbers: of an eclipse's facts as the
# canons give them, of a perigee's or apogee's distance (km) and of degrees.
EVENT_DECIMALS = dict(jd=8, gamma=4, magnitude=4, penumbral_magnitude=4, umbral_magnitude=4,
                      obscuration=4, lat_deg=2, lon_deg=2, path_width_km=1,
                      central_duration_s=1, duration_min=1)


def event_text(rows, k, name):
    value = rows[name][k]
    if name == "time":
        if "utc_offset_s" not in rows:
            return clock(value)
        offset = int(rows["utc_offset_s"][k])
        local = value + numpy.timedelta64(offset, "s")
        return clock(local, "%+03d:%02d" % (offset // 3600, offset % 3600 // 60))
    if rows[name].dtype.kind == "U":
        return str(value)
    if name == "value":
        km = rows["event"][k] in ("perigee", "apogee")
        return fixed(value, 3 if km else 4)
    if name == "azimuth_deg":
        return azimuth(value, 4)
    return fixed(value, EVENT_DECIMALS[name])


@pytest.mark.parametrize("body,start,end,kinds,tz", [
    ("sun", "2027-01-01", "2027-12-31", None, "Europe/Oslo"),
    ("moon", "2027-01-01", "2027-12-31", None, None),
    ("sun", "2026-01-01", "2027-12-31", "eclipses", None),
], ids=["a year of the Sun's, Oslo's days", "a year of the Moon's", "the Sun's eclipses"])
def test_events_are_the_command_lines_figure_for_figure(body, start, end, kinds, tz):
    """The events at Oslo, in UTC (with the zone's offset when the days are
    a zone's), every field of the CSV."""
    args = ["-b", body, "--events" if kinds is None else "--events=" + kinds, "-s", start,
            "--end", end, "--site", "10.75,59.91,20", "--scale", "utc"]
    expected = cli_csv(*args, *(["--tz", tz] if tz else []))
    rows = orvik.events(body, start, end, site=OSLO, kinds=kinds, tz=tz)
    assert [f for f in rows if f != "utc_offset_s"] == list(expected[0])
    assert len(rows["time"]) == len(expected) > 0
    for k, want in enumerate(expected):
        assert {name: event_text(rows, k, name) for name in want} == want, k


def test_threads_give_the_rows_of_one_thread():
    times = orvik.times("2027-01-01", step="7m", count=20000)
    one = orvik.places("moon", times, site=OSLO, threads=1, riseset=False)
    many = orvik.places("moon", times, site=OSLO, threads=0)
    several = orvik.places("moon", times[:3000], site=OSLO, threads=7, riseset=True)
    alone = orvik.places("moon", times[:3000], site=OSLO, threads=1, riseset=True)
    for a, b in ((one, many), (several, alone)):
        assert list(a) == list(b)
        for name in a:
            numpy.testing.assert_array_equal(a[name], b[name], err_msg=name)


def test_calls_in_different_zones_at_once_keep_their_own_clocks():
    """Named zones set the process's one TZ: calls from several Python
    threads, each in its own zone, give what each gives alone."""
    zones = ["Pacific/Auckland", "America/Los_Angeles", "Asia/Kolkata", "Europe/Oslo"]
    alone = {z: orvik.events("sun", "2027-03-01", "2027-04-30", site=OSLO, tz=z)
             for z in zones}
    together = {}

    def call(zone):
        for _ in range(3):
            together[zone] = orvik.events("sun", "2027-03-01", "2027-04-30", site=OSLO, tz=zone)

    workers = [threading.Thread(target=call, args=(z,)) for z in zones * 2]
    for w in workers:
        w.start()
    for w in workers:
        w.join()
    for z in zones:
        for name in alone[z]:
            numpy.testing.assert_array_equal(together[z][name], alone[z][name],
                                             err_msg=z + " " + name)


def test_the_table_is_a_data_frame():
    frame = pandas.DataFrame(orvik.places("moon", orvik.times("2027-01-01", count=24,
                                                              step="1h"), site=OSLO))
    assert frame.shape == (24, 14)
    assert frame["altitude_deg"].dtype == numpy.float64
    assert frame["time"].dtype == numpy.dtype("datetime64[ns]")


MEMORY_SCRIPT = """
import resource, numpy, orvik
times = orvik.times("2027-01-01", step="30s", count=1000000)
before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
rows = orvik.places("moon", times, site=orvik.Site(59.91, 10.75))
after = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
arrays = sum(a.nbytes for a in rows.values())
print(len(rows["jd"]), (after - before) * 1024 - arrays, arrays)
"""


def test_a_million_rows_take_little_memory_beyond_their_arrays():
    run = subprocess.run([sys.executable, "-c", MEMORY_SCRIPT], capture_output=True, text=True,
                         env=dict(os.environ))
    assert run.returncode == 0, run.stderr
    rows, beyond, arrays = (int(x) for x in run.stdout.split())
    assert rows == 1000000
    assert beyond < 200 * 2**20, (beyond, arrays)


INTERRUPT_SCRIPT = """
import signal, threading, time, orvik
times = orvik.times("2027-01-01", step="1m", count=300000)
threading.Timer(0.3, signal.raise_signal, (signal.SIGINT,)).start()
start = time.monotonic()
try:
    orvik.places("moon", times, riseset=True, threads=1)
except KeyboardInterrupt:
    print("interrupted", time.monotonic() - start)
"""


def test_ctrl_c_stops_a_long_call_within_a_second():
    run = subprocess.run([sys.executable, "-c", INTERRUPT_SCRIPT], capture_output=True,
                         text=True, env=dict(os.environ), timeout=120)
    assert run.stdout.startswith("interrupted"), run.stderr
    # The signal comes 0.3 s into a call of some 3 s, which it stops within a second.
    assert float(run.stdout.split()[1]) < 1.3


def test_an_installed_module_finds_its_data_from_another_directory(tmp_path):
    prefix = tmp_path / "prefix"
    install = subprocess.run(["cmake", "--install", BUILD, "--prefix", str(prefix)],
                             capture_output=True, text=True)
    assert install.returncode == 0, install.stderr
    package = prefix / "lib" / "python3.11" / "dist-packages"
    env = {k: v for k, v in os.environ.items() if k != "PYTHONPATH"}
    env["PYTHONPATH"] = str(package)
    script = ("import orvik; e = orvik.Ephemeris(); "
              "print(orvik.__file__); print(e.path); "
              "print(len(orvik.events('moon', '2027-01-01', '2027-12-31', kinds=['phases'])"
              "['time']))")
    run = subprocess.run(["/usr/bin/python3", "-c", script], cwd=str(tmp_path),
                         capture_output=True, text=True, env=env)
    assert run.returncode == 0, run.stderr
    module, ephemeris, phases = run.stdout.split()
    assert module.startswith(str(package))
    assert ephemeris == str(prefix / "share" / "orvik" / "de200.bin")
    assert int(phases) == 49
