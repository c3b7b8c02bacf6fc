// The Python module's compiled part, orvik._orvik: the ephemeris file and
// the site as objects, and the places and events of a body as NumPy
// arrays, computed by the command line's own row and event functions (the
// same figures), the places split across threads with the GIL released.
// The arguments' forms are sorted out by orvik/__init__.py.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>
#include "constants.h"
#include "time/eop.h"
#include "time/timescales.h"
#include "cli/cli.h"
#include "cli/utc.h"
#include "orvik/ephemeris.h"
#include "orvik/events.h"
#include "orvik/place.h"
#include "orvik/riseset.h"
#include "orvik/settings.h"
#include "orvik/site.h"
#include <erfa.h>
#include <erfam.h>

namespace py = pybind11;
using namespace orvik;

namespace {

constexpr long long US_PER_S = 1000000LL;            // microseconds in a second
constexpr long long US_PER_DAY = 86400LL * US_PER_S; // microseconds in a day
constexpr long long NAT = INT64_MIN;                  // NumPy's NaT of datetime64
constexpr std::size_t CHUNK_ROWS = 4096;             // rows a thread takes at a time
constexpr auto SIGNAL_POLL = std::chrono::milliseconds(50);   // between checks for Ctrl-C
// The widths of the text fields, characters: a right ascension "23h 59m
// 59.999s", a declination "-89d 59' 59.99\"", a constellation, a row's
// events note ("did not converge"), the models' name.
constexpr int RA_CHARS = 16, DEC_CHARS = 16, CON_CHARS = 3, NOTE_CHARS = 16, MODELS_CHARS = 7;
constexpr int NAME_CHARS = 40;                       // an event's name, " did not converge" with it

// The bundled settings file, read for the site when none is given.
std::string bundled_settings;

// The settings of the bundled file: its site and weather; the built-in
// site when there is no file.
Settings bundled()
{
    Settings ini{current_site(), 0, 0.0, "", {}, {}};
    if (bundled_settings.empty())
        return ini;
    Result<std::string> text = settings_file_text(bundled_settings.c_str());
    if (!text.has_value())
        throw py::value_error(text.error().message);
    Result<Settings> read = read_settings(text.value(), ini);
    if (!read.has_value())
        throw py::value_error(bundled_settings + " " + read.error().message);
    return read.value();
}

// An ephemeris handle shared by the calls that use it.
struct PyEphemeris {
    std::shared_ptr<const Ephemeris> eph;
};

// The handle of the files named by names (each a path, or a bare name such
// as "de405"), or of the installed DE file when names is empty.
PyEphemeris open_named(const std::vector<std::string> &names)
{
    std::vector<std::string> paths;
    for (const std::string &name : names) {
        std::string path, where;
        if (bare_ephemeris(name.c_str(), "", &path, &where)) {
            if (path.empty())
                throw py::value_error(no_bare_ephemeris(name.c_str(), where));
            paths.push_back(path);
        } else {
            paths.push_back(name);
        }
    }
    if (paths.empty()) {
        std::string installed = installed_ephemeris();
        if (installed.empty())
            throw py::value_error("no ephemeris file: name one with path");
        paths.push_back(installed);
    }
    Result<Ephemeris> opened = open_ephemeris(paths);
    std::string joined;
    for (const std::string &p : paths)
        joined += (joined.empty() ? "" : ";") + p;
    if (!opened.has_value())
        throw py::value_error("cannot use the ephemeris file " + joined + ": " +
                              opened.error().message);
    return PyEphemeris{std::make_shared<const Ephemeris>(std::move(opened.value()))};
}

// The installed ephemeris, opened on first use.
PyEphemeris default_ephemeris()
{
    static std::optional<PyEphemeris> opened;   // under the GIL
    if (!opened)
        opened = open_named({});
    return *opened;
}

// A site of latitude, longitude and height with the weather given or the
// bundled settings file's; a value out of its range raises ValueError.
Site make_py_site(double lat, double lon, double height, std::optional<double> temperature,
                  std::optional<double> pressure)
{
    const Settings ini = bundled();
    Result<Site> made = make_site(lon, lat, height, temperature.value_or(ini.site.temperature),
                                  pressure.value_or(ini.site.pressure));
    if (!made.has_value())
        throw py::value_error(made.error().message);
    char msg[160];
    if (range_message(&cli_height_range, height, msg, sizeof msg) != 0)
        throw py::value_error(msg);
    return made.value();
}

// A ValueError of the message of a complaint, or of fallback without one.
[[noreturn]] void refuse(const ComplaintCapture &said, const char *fallback)
{
    throw py::value_error(said.message.empty() ? fallback : said.message);
}

// The run of the command line that the arguments of a call make: one body,
// the site, the time scale ("utc", "ut" or "tt"), Delta T, the models and
// the refraction.
CliRun make_run(const std::string &body, const Site &site, const std::string &scale,
                std::optional<double> delta_t, const std::string &models, bool refraction)
{
    CliRun run;
    if (scale != "utc" && scale != "ut" && scale != "tt")
        throw py::value_error("unknown time scale '" + scale + "' (ut, utc or tt)");
    run.utc = scale == "utc";
    run.tt = scale == "tt" || run.utc;
    cli_zone("UTC", &run.zone);
    if (models == "modern" || models == "iau2006")
        run.modern = true;
    else if (models != "design" && models != "iau1976")
        throw py::value_error("unknown models '" + models + "' (design or modern)");
    run.refraction = refraction;
    run.riseset = false;
    run.above_given = false;
    run.above_deg = 0.0;
    run.site = site;
    run.models.refraction = refraction ? Refraction::tapered : Refraction::none;
    run.models.earth = run.modern ? EarthModel::iau2006 : EarthModel::iau1976;
    run.deltat = delta_t ? deltat_given(*delta_t) : deltat_from_table();
    CliOptions o;
    o.bodies = {body.c_str()};
    const std::string starcat = default_catalogue("", "star.cat");
    const std::string orbitcat = default_catalogue("", "orbit.cat");
    ComplaintCapture said;
    if (choose_bodies(o, starcat.c_str(), orbitcat.c_str(), &run) != 0)
        refuse(said, "no such body");
    if (run.several)
        throw py::value_error("'" + body + "' names several bodies; give one");
    return run;
}

// The label (microseconds from 1970, no scale) of the Julian day jd of the
// run's scale as the command line writes it, to the millisecond: for a run
// of UTC the UTC of jd (TT), a leap second reading as the first second of
// the next day; NaT where it writes no time.
long long label_of_jd(double jd, const CliRun &run)
{
    long long ms;
    return std::isfinite(jd) && cli_label_ms(jd, run.utc, &ms) ? ms * (US_PER_S / 1000) : NAT;
}

// The Julian day of the run's scale of the label us into *jd: the date and
// time of a clock of UT or TT as the command line reads them, or of UTC
// (then TT). Returns 0; UTC_BEFORE_1960, or UTC_NOT_A_TIME for NaT.
int jd_of_label(long long us, const CliRun &run, double *jd)
{
    if (us == NAT)
        return UTC_NOT_A_TIME;
    long long t = us >= 0 ? us / US_PER_S : -((-us + US_PER_S - 1) / US_PER_S);
    const double fraction = static_cast<double>(us - t * US_PER_S) / US_PER_S;
    if (run.utc) {
        bool dubious;
        return cli_tt_of_utc_fields(t, fraction, jd, &dubious);
    }
    // As cli_parse_date: the whole minute's seconds of the day and the seconds after it.
    const long long minute = (t >= 0 ? t / 60 : -((-t + 59) / 60)) * 60;
    const double second = static_cast<double>(t - minute) + fraction;
    const long long day = minute >= 0 ? minute / 86400 : -((-minute + 86399) / 86400);
    *jd = JD_UNIX + static_cast<double>(day) +
          (static_cast<double>(minute - day * 86400) + second) / SECDAY;
    return 0;
}

// The arrays of the rows of places, each field's own, written by the
// threads through raw pointers.
struct RowArrays {
    std::vector<std::pair<std::string, py::array>> fields;
    template <class T>
    T *add(const std::string &name, py::array a)
    {
        fields.emplace_back(name, a);
        return static_cast<T *>(a.mutable_data());
    }
};

// Runs work(first, last, cache) over the rows 0 ... n - 1 in chunks on
// threads threads, each with its record cache, with the GIL released,
// checking for a signal (Ctrl-C) every SIGNAL_POLL from the calling
// thread; work returns false to stop every thread. Raises the signal's
// exception when one came.
void run_threads(std::size_t n, unsigned threads,
                 const std::function<bool(std::size_t, std::size_t, EphemerisCache &)> &work)
{
    if (n == 0)
        return;
    const std::size_t chunks = (n + CHUNK_ROWS - 1) / CHUNK_ROWS;
    threads = static_cast<unsigned>(std::min<std::size_t>(threads, chunks));
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stop{false};
    std::mutex m;
    std::condition_variable finished;
    unsigned running = threads;
    bool interrupted = false;
    std::exception_ptr thrown;
    {
        py::gil_scoped_release released;
        std::vector<std::thread> pool;
        for (unsigned k = 0; k < threads; k++)
            pool.emplace_back([&] {
                try {
                    EphemerisCache cache;
                    for (;;) {
                        const std::size_t first = next.fetch_add(CHUNK_ROWS);
                        if (first >= n || stop.load())
                            break;
                        if (!work(first, std::min(n, first + CHUNK_ROWS), cache))
                            stop.store(true);
                    }
                } catch (...) {
                    // Out of memory, say: handed to the calling thread.
                    stop.store(true);
                    std::lock_guard<std::mutex> lock(m);
                    if (!thrown)
                        thrown = std::current_exception();
                }
                std::lock_guard<std::mutex> lock(m);
                running--;
                finished.notify_one();
            });
        std::unique_lock<std::mutex> lock(m);
        while (!finished.wait_for(lock, SIGNAL_POLL, [&] { return running == 0; })) {
            lock.unlock();
            {
                py::gil_scoped_acquire held;
                if (PyErr_CheckSignals() != 0) {
                    interrupted = true;
                    stop.store(true);
                }
            }
            lock.lock();
        }
        lock.unlock();
        for (std::thread &t : pool)
            t.join();
    }
    if (interrupted)
        throw py::error_already_set();
    if (thrown)
        std::rethrow_exception(thrown);
}

// The Julian days of the run's scale of times given as labels
// (datetime64[us] as int64, read on threads threads), as Julian days of the
// call's scale, or as ISO 8601 texts or "now".
std::vector<double> run_jds(const std::vector<long long> &labels, const py::object &jds,
                            const py::object &texts, const CliRun &run, unsigned threads)
{
    std::vector<double> out;
    if (!labels.empty()) {
        out.resize(labels.size());
        std::atomic<int> refused{0};
        run_threads(labels.size(), threads, [&](std::size_t first, std::size_t last,
                                                EphemerisCache &) {
            for (std::size_t i = first; i < last; i++) {
                const int got = jd_of_label(labels[i], run, &out[i]);
                if (got != 0) {
                    refused.store(got);
                    return false;
                }
            }
            return true;
        });
        if (refused.load() == UTC_BEFORE_1960)
            throw py::value_error("UTC is not defined before 1960; use scale='ut' or 'tt'");
        if (refused.load() != 0)
            throw py::value_error("a time is NaT or a second that UTC does not have");
    } else if (!jds.is_none()) {
        auto a = jds.cast<py::array_t<double, py::array::c_style | py::array::forcecast>>();
        for (py::ssize_t k = 0; k < a.size(); k++) {
            const double jd = a.data()[k];
            if (!std::isfinite(jd))
                throw py::value_error("a Julian day is not a finite number");
            out.push_back(run.utc ? cli_tt_of_utc_jd(jd) : jd);
            if (!std::isfinite(out.back()))
                throw py::value_error("UTC is not defined before 1960; use scale='ut' or 'tt'");
        }
    } else {
        for (const std::string &text : texts.cast<std::vector<std::string>>()) {
            ComplaintCapture said;
            double jd;
            if (run_date("time", text.c_str(), run, &jd) != 0)
                refuse(said, "not a date");
            out.push_back(jd);
        }
    }
    return out;
}

// An array of rows elements of the NumPy type dtype, not filled.
py::array empty_array(const std::string &dtype, py::ssize_t rows)
{
    return py::array(py::dtype(dtype), std::vector<py::ssize_t>{rows});
}

// The command line's note that UTC from the TT Julian day first to last
// passes ERFA's table of leap seconds, as a Python warning.
void warn_past_leap_table(double first, double last)
{
    ComplaintCapture said;
    cli_leap_table_note(first, last);
    if (!said.message.empty() && PyErr_WarnEx(PyExc_UserWarning, said.message.c_str(), 2) != 0)
        throw py::error_already_set();
}

// Writes text into the NumPy unicode cell at, of width characters.
void put_text(std::uint32_t *at, int width, const char *text)
{
    int k = 0;
    for (; k < width && text[k] != '\0'; k++)
        at[k] = static_cast<unsigned char>(text[k]);
    for (; k < width; k++)
        at[k] = 0;
}

// The message of an evaluation of the ephemeris file that failed: its own
// for a damaged record, else the date outside the file.
std::string failure_message(const Error &error, const EphemerisFailure &failure,
                            const Ephemeris &eph)
{
    if (failure.damaged || !std::isfinite(failure.jd))
        return error.message;
    return outside_ephemeris(failure.jd, eph.path().c_str(), eph.first_jd(), eph.last_jd());
}

// Raises the failure of an evaluation: RuntimeError for a damaged record,
// ValueError for a date outside the file.
[[noreturn]] void raise_failure(const Error &error, const EphemerisFailure &failure,
                                const Ephemeris &eph)
{
    const std::string message = failure_message(error, failure, eph);
    if (failure.damaged)
        throw std::runtime_error(message);
    throw py::value_error(message);
}

// The places of body at the Julian days of the call's times, as a dict of
// arrays named as the command line's CSV fields.
py::dict places(const std::string &body, const py::object &labels, const py::object &jds,
                const py::object &texts, const std::optional<Site> &site_given,
                const std::optional<PyEphemeris> &eph_given, const std::string &scale,
                const std::string &models, std::optional<double> delta_t,
                const std::optional<std::string> &eop_file, bool refraction, bool riseset,
                int threads_given)
{
    const Site site = site_given ? *site_given : bundled().site;
    CliRun run = make_run(body, site, scale, delta_t, models, refraction);
    run.riseset = riseset;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const unsigned threads = threads_given > 0 ? static_cast<unsigned>(threads_given) : cores;
    // The labels given are the rows' times as they are; other times are
    // written as the command line writes them.
    std::vector<long long> given;
    if (!labels.is_none()) {
        auto a = labels.cast<py::array_t<long long, py::array::c_style | py::array::forcecast>>();
        given.assign(a.data(), a.data() + a.size());
    }
    const std::vector<double> jd = run_jds(given, jds, texts, run, threads);
    if (run.utc && !jd.empty())
        warn_past_leap_table(*std::min_element(jd.begin(), jd.end()),
                             *std::max_element(jd.begin(), jd.end()));
    const PyEphemeris held = eph_given ? *eph_given : default_ephemeris();
    const Ephemeris &eph = *held.eph;
    EopTable eop;
    if (eop_file) {
        ComplaintCapture said;
        if (read_eop_file(eop_file->c_str(), &eop) != 0)
            refuse(said, "cannot read the EOP file");
        run.eop = &eop;
        run.eop_name = *eop_file;
        // The instants of the rows and their searches, a day or so from
        // them, inside the table: the command line's ends the run there.
        const double first = eop.days.front().mjd + ERFA_DJM0,
                     last = eop.days.back().mjd + ERFA_DJM0;
        for (double t : jd) {
            const double utc = run.tt ? cli_utc_jd(t) : t;
            if (!(utc - 2.0 >= first && utc + 2.0 <= last))
                throw py::value_error("EOP " + *eop_file +
                                      " does not cover the rows with two days to spare");
        }
    }
    const std::size_t n = jd.size();
    const py::ssize_t rows = static_cast<py::ssize_t>(n);
    auto numbers = [rows] { return py::array_t<double>(rows); };
    auto times = [rows] { return empty_array("datetime64[us]", rows); };
    auto texts_of = [rows](int width) {
        return empty_array("<U" + std::to_string(width), rows);
    };
    // The columns, in the command line's order.
    RowArrays a;
    long long *time = nullptr, *transit = nullptr, *rise = nullptr, *set = nullptr;
    double *jd_out = nullptr, *delta = nullptr, *ra_h = nullptr, *dec_deg = nullptr,
           *distance = nullptr, *magnitude = nullptr, *elongation = nullptr,
           *illuminated = nullptr, *altitude = nullptr, *azimuth = nullptr, *ra_icrf = nullptr,
           *dec_icrf = nullptr, *topo_ra = nullptr, *topo_dec = nullptr;
    std::uint32_t *ra = nullptr, *dec = nullptr, *con = nullptr, *note = nullptr,
                  *model = nullptr;
    for (const CliField &f : row_fields(run.modern)) {
        const std::string name = f.name;
        if (name == "time") time = a.add<long long>(name, times());
        else if (name == "jd") jd_out = a.add<double>(name, numbers());
        else if (name == "delta_t") delta = a.add<double>(name, numbers());
        else if (name == "ra_h") ra_h = a.add<double>(name, numbers());
        else if (name == "dec_deg") dec_deg = a.add<double>(name, numbers());
        else if (name == "ra") ra = a.add<std::uint32_t>(name, texts_of(RA_CHARS));
        else if (name == "dec") dec = a.add<std::uint32_t>(name, texts_of(DEC_CHARS));
        else if (name == "distance_au") distance = a.add<double>(name, numbers());
        else if (name == "magnitude") magnitude = a.add<double>(name, numbers());
        else if (name == "constellation") con = a.add<std::uint32_t>(name, texts_of(CON_CHARS));
        else if (name == "elongation_deg") elongation = a.add<double>(name, numbers());
        else if (name == "illuminated") illuminated = a.add<double>(name, numbers());
        else if (name == "altitude_deg") altitude = a.add<double>(name, numbers());
        else if (name == "azimuth_deg") azimuth = a.add<double>(name, numbers());
        else if (name == "transit") { if (riseset) transit = a.add<long long>(name, times()); }
        else if (name == "rise") { if (riseset) rise = a.add<long long>(name, times()); }
        else if (name == "set") { if (riseset) set = a.add<long long>(name, times()); }
        else if (name == "events") { if (riseset) note = a.add<std::uint32_t>(name, texts_of(NOTE_CHARS)); }
        else if (name == "ra_icrf_h") ra_icrf = a.add<double>(name, numbers());
        else if (name == "dec_icrf_deg") dec_icrf = a.add<double>(name, numbers());
        else if (name == "topo_ra_h") topo_ra = a.add<double>(name, numbers());
        else if (name == "topo_dec_deg") topo_dec = a.add<double>(name, numbers());
        else if (name == "models") model = a.add<std::uint32_t>(name, texts_of(MODELS_CHARS));
        else throw std::logic_error("the module has no column " + name);
    }

    // The first failure, by its row, so that any number of threads report the same one.
    std::mutex failed_lock;
    std::size_t failed_row = n;
    Error failed_error{""};
    EphemerisFailure failed_where{NAN, false};
    const Body &target = run.bodies[0].body;
    auto work = [&](std::size_t first, std::size_t last, EphemerisCache &cache) {
        for (std::size_t i = first; i < last; i++) {
            EphemerisFailure failure{NAN, false};
            Result<RowPlace> at = row_place(jd[i], run, target, eph, cache, &failure);
            std::optional<Result<RiseSet>> searched;
            if (at.has_value() && riseset)
                searched.emplace(row_riseset(at.value().place, run, target, eph, cache, &failure));
            const Error *error = !at.has_value() ? &at.error()
                                 : searched && !searched->has_value() ? &searched->error()
                                                                      : nullptr;
            if (error != nullptr) {
                std::lock_guard<std::mutex> lock(failed_lock);
                if (i < failed_row) {
                    failed_row = i;
                    failed_error = *error;
                    failed_where = failure;
                }
                return false;
            }
            const Instant &instant = at.value().instant;
            const Place &p = at.value().place;
            const Topocentric &top = p.topocentric;
            time[i] = given.empty() ? label_of_jd(jd[i], run) : given[i];
            jd_out[i] = run.utc ? cli_utc_jd(jd[i]) : jd[i];
            delta[i] = instant.delta_t;
            ra_h[i] = ra_hours(p.ra);
            dec_deg[i] = p.dec * RTD;
            char text[CLITEXT];
            hmstext(p.ra, text, sizeof text);
            put_text(ra + i * RA_CHARS, RA_CHARS, text);
            dmstext(p.dec, text, sizeof text);
            put_text(dec + i * DEC_CHARS, DEC_CHARS, text);
            distance[i] = p.true_distance;
            magnitude[i] = p.magnitude;
            put_text(con + i * CON_CHARS, CON_CHARS, row_constellation(p, instant).c_str());
            elongation[i] = p.elongation * RTD;
            illuminated[i] = p.illuminated;
            altitude[i] = top.altitude;
            azimuth[i] = top.azimuth;
            if (run.modern) {
                ra_icrf[i] = ra_hours(p.astrometric_icrs[0]);
                dec_icrf[i] = p.astrometric_icrs[1] * RTD;
                topo_ra[i] = ra_hours(top.airless_ra);
                topo_dec[i] = top.airless_dec * RTD;
                put_text(model + i * MODELS_CHARS, MODELS_CHARS, "iau2006");
            }
            if (riseset) {
                const RiseSet &e = searched->value();
                auto label = [&](EventStatus status, double ut) {
                    return status == EventStatus::found ? label_of_jd(row_event_jd(ut, run), run)
                                                        : NAT;
                };
                transit[i] = label(e.transit_status, e.transit);
                rise[i] = label(e.rise_status, e.rise);
                set[i] = label(e.set_status, e.set);
                put_text(note + i * NOTE_CHARS, NOTE_CHARS, riseset_note(e));
            }
        }
        return true;
    };
    run_threads(n, threads, work);
    if (failed_row < n)
        raise_failure(failed_error, failed_where, eph);
    py::dict out;
    for (auto &[name, array] : a.fields)
        out[py::str(name)] = array;
    return out;
}

// The events of body from the day of start to the day of end, of the
// kinds given (flags; -1 the body's own), as a dict of arrays named as the
// command line's events CSV fields, with the zone's offset when tz is given.
// The process has one TZ, which a named zone sets: the calls in a zone
// take turns, so that no call reads another's clock.
std::mutex &zone_turn()
{
    static std::mutex turn;
    return turn;
}

py::dict events_of(const std::string &body, const std::string &start, const std::string &end,
                   const std::optional<Site> &site_given, int kinds,
                   const std::string &kinds_text, const std::string &scale,
                   const std::optional<std::string> &tz,
                   const std::optional<PyEphemeris> &eph_given, std::optional<double> delta_t)
{
    const Site site = site_given ? *site_given : bundled().site;
    CliRun run = make_run(body, site, scale, delta_t, "design", true);
    {
        ComplaintCapture said;
        if (run_kinds(run, kinds_text.c_str(), &kinds) != 0)
            refuse(said, "no such kind of event");
    }
    double first, last;
    std::unique_lock<std::mutex> zone_held(zone_turn(), std::defer_lock);
    if (tz) {
        // Waited for without the interpreter's lock, which the holder needs.
        py::gil_scoped_release released;
        zone_held.lock();
    }
    {
        ComplaintCapture said;
        if (tz && run_zone(tz->c_str(), &run) != 0)
            refuse(said, "no such zone");
        if (run_date("start", start.c_str(), run, &first) != 0)
            refuse(said, "not a date");
        if (run_date("end", end.c_str(), run, &last) != 0)
            refuse(said, "not a date");
    }
    // The days of the zone (or of TT) from the start's to the end's, as the
    // command line counts them.
    const double rounding = run.utc ? 1.0e-8 : 0.0;
    auto local_day = [&](double jd) {
        return std::floor(cli_clock_jd(jd, run) - 0.5 + rounding) + 0.5;
    };
    const double day0 = local_day(first);
    const double span_days = local_day(last) - day0;
    if (span_days < 0.0)
        throw py::value_error("the end lies before the start");
    if (span_days >= INT32_MAX)
        throw py::value_error("too many days");
    const long long count = static_cast<long long>(span_days) + 1;
    if (run.utc)
        warn_past_leap_table(first, cli_tt_of_utc_jd(day0 + static_cast<double>(count)));
    const PyEphemeris held = eph_given ? *eph_given : default_ephemeris();
    const Ephemeris &eph = *held.eph;

    std::vector<skyevent> found;
    EphemerisCache cache;
    const Body &target = run.bodies[0].body;
    for (long long k = 0; k < count; k += EVWINDOW) {
        const auto window = static_cast<std::int32_t>(std::min<long long>(EVWINDOW, count - k));
        EphemerisFailure failure{NAN, false};
        std::optional<Result<long>> got;
        {
            py::gil_scoped_release released;
            got.emplace(run_events(eph, cache, target,
                                   event_days(day0 + static_cast<double>(k), window, run),
                                   kinds & evapplicable(target),
                                   [&found](const skyevent &e) { found.push_back(e); }, run,
                                   &failure));
        }
        if (!got->has_value())
            raise_failure(got->error(), failure, eph);
        if (PyErr_CheckSignals() != 0)
            throw py::error_already_set();
    }
    // A window's eclipse may have rows on the day before its first: the
    // rows in time order, as the command line writes them.
    std::stable_sort(found.begin(), found.end(),
                     [](const skyevent &x, const skyevent &y) { return x.ut < y.ut; });

    const py::ssize_t rows = static_cast<py::ssize_t>(found.size());
    auto numbers = [rows] { return py::array_t<double>(rows); };
    py::dict out;
    for (const CliField &f : event_fields()) {
        const std::string name = f.name;
        auto column = [&](auto value) {
            py::array_t<double> a = numbers();
            for (py::ssize_t i = 0; i < rows; i++)
                a.mutable_data()[i] = value(found[static_cast<std::size_t>(i)]);
            out[py::str(name)] = a;
        };
        auto text_column = [&](int width, auto text) {
            py::array a = empty_array("<U" + std::to_string(width), rows);
            auto *cells = static_cast<std::uint32_t *>(a.mutable_data());
            for (py::ssize_t i = 0; i < rows; i++)
                put_text(cells + i * width, width,
                         text(found[static_cast<std::size_t>(i)]).c_str());
            out[py::str(name)] = a;
        };
        auto at = [&run](const skyevent &e) { return run.tt ? e.tt : e.ut; };
        if (name == "time") {
            py::array a = empty_array("datetime64[us]", rows);
            auto *cells = static_cast<long long *>(a.mutable_data());
            for (py::ssize_t i = 0; i < rows; i++)
                cells[i] = label_of_jd(at(found[static_cast<std::size_t>(i)]), run);
            out["time"] = a;
            if (tz)
                out["utc_offset_s"] = py::array_t<double>(rows);
        } else if (name == "jd") {
            column([&](const skyevent &e) { return run.utc ? cli_utc_jd(at(e)) : at(e); });
        } else if (name == "body") {
            const std::string spelt = run.bodies[0].spelt;
            text_column(std::max<int>(1, static_cast<int>(spelt.size())),
                        [&spelt](const skyevent &) { return spelt; });
        } else if (name == "event") {
            text_column(NAME_CHARS, [](const skyevent &e) {
                return std::string(e.name) + (e.converged ? "" : " did not converge");
            });
        } else if (name == "value") column([](const skyevent &e) { return e.value; });
        else if (name == "azimuth_deg") column([](const skyevent &e) { return e.azimuth; });
        else if (name == "eclipse")
            text_column(ECLIPSE_TYPE, [](const skyevent &e) { return std::string(e.facts.eclipse); });
        else if (name == "gamma") column([](const skyevent &e) { return e.facts.gamma; });
        else if (name == "magnitude") column([](const skyevent &e) { return e.facts.magnitude; });
        else if (name == "penumbral_magnitude")
            column([](const skyevent &e) { return e.facts.penumbral_magnitude; });
        else if (name == "umbral_magnitude")
            column([](const skyevent &e) { return e.facts.umbral_magnitude; });
        else if (name == "obscuration") column([](const skyevent &e) { return e.facts.obscuration; });
        else if (name == "lat_deg") column([](const skyevent &e) { return e.facts.lat_deg; });
        else if (name == "lon_deg") column([](const skyevent &e) { return e.facts.lon_deg; });
        else if (name == "path_width_km")
            column([](const skyevent &e) { return e.facts.path_width_km; });
        else if (name == "central_duration_s")
            column([](const skyevent &e) { return e.facts.central_duration_s; });
        else if (name == "duration_min")
            column([](const skyevent &e) { return e.facts.duration_min; });
        else
            throw std::logic_error("the module has no column " + name);
    }
    if (tz) {
        // The zone's clock less the time field, whole seconds.
        auto offsets = out["utc_offset_s"].cast<py::array_t<double>>();
        for (py::ssize_t i = 0; i < rows; i++) {
            const skyevent &e = found[static_cast<std::size_t>(i)];
            const double t = run.tt ? e.tt : e.ut;
            offsets.mutable_data()[i] =
                std::round((cli_clock_jd(t, run) - (run.utc ? cli_utc_jd(t) : t)) * SECDAY);
        }
    }
    return out;
}

// The labels (microseconds from 1970) of times from start at the step,
// to end or count of them, as the command line's --start, --step, --end
// and --count read them.
py::array times_of(const std::string &start, const std::optional<std::string> &end,
                   const std::optional<std::string> &step_text, std::optional<long long> count)
{
    auto label = [](const std::string &text, const char *what) {
        if (text == "now")
            return static_cast<long long>(std::llround((cli_now() - JD_UNIX) * US_PER_DAY));
        long long us;
        char why[CLIWHY];
        if (!cli_parse_label(text.c_str(), &us, why, sizeof why))
            throw py::value_error(std::string(what) + " date '" + text + "' " +
                                  (why[0] != '\0' ? std::string(why) : "is not an ISO 8601 date"));
        return us;
    };
    const long long first = label(start, "start");
    double step_days = 1.0;
    if (step_text) {
        ComplaintCapture said;
        const int got = parse_step(step_text->c_str(), &step_days);
        if (got != 0)
            refuse(said, ("step '" + *step_text +
                          "' is not a number of days or a number with d, h, m or s").c_str());
    }
    const long long step = std::llround(step_days * US_PER_DAY);
    if (step == 0)
        throw py::value_error("the step is zero");
    if (end && count)
        throw py::value_error("count and end exclude each other");
    long long n = count.value_or(1);
    if (count && n < 1)
        throw py::value_error("count " + std::to_string(n) + " is not a whole number from 1");
    if (end) {
        const long long span = label(*end, "end") - first;
        if ((span < 0) != (step < 0) && span != 0)
            throw py::value_error(std::string("the end lies ") + (step > 0 ? "before" : "after") +
                                  " the start");
        n = span / step + 1;
    }
    py::array out = empty_array("datetime64[us]", static_cast<py::ssize_t>(n));
    auto *cells = static_cast<long long *>(out.mutable_data());
    for (long long k = 0; k < n; k++)
        cells[k] = first + k * step;
    return out;
}

}  // namespace

PYBIND11_MODULE(_orvik, m)
{
    m.doc() = "orvik's compiled part; use the package orvik.";
    m.def(
        "_configure",
        [](const std::string &datadir, const std::string &settings) {
            set_installed_datadir(datadir.c_str());
            bundled_settings = settings;
        },
        "The installed data directory and the bundled settings file.");

    py::class_<PyEphemeris>(m, "Ephemeris", R"doc(Ephemeris(path=None)

A JPL DE ephemeris file, or SPK kernels and binary PCKs opened together.

path  None: the ephemeris the command line uses with no settings file (the
      installed DE200 file); a file name; a bare name such as "de405" (its
      NAME.bin, else NAME.bsp, in data/ here or in the installed data); or
      a list of them (kernels).

Attributes: de_number (0 for a file without a JPL header), start and end
(the span, Julian days TT), au_km (the astronomical unit, km), emrat (the
Earth/Moon mass ratio), path. A file that cannot be used raises ValueError
with the reason.)doc")
        .def(py::init([](const py::object &path) {
                 std::vector<std::string> names;
                 if (py::isinstance<py::str>(path))
                     names.push_back(path.cast<std::string>());
                 else if (!path.is_none())
                     names = path.cast<std::vector<std::string>>();
                 if (!path.is_none() && names.empty())
                     throw py::value_error("no ephemeris file in the list");
                 return open_named(names);
             }),
             py::arg("path") = py::none())
        .def_property_readonly("de_number", [](const PyEphemeris &e) { return e.eph->de_number(); })
        .def_property_readonly("start", [](const PyEphemeris &e) { return e.eph->first_jd(); })
        .def_property_readonly("end", [](const PyEphemeris &e) { return e.eph->last_jd(); })
        .def_property_readonly("au_km", [](const PyEphemeris &e) { return e.eph->au_km(); })
        .def_property_readonly("emrat", [](const PyEphemeris &e) { return e.eph->emrat(); })
        .def_property_readonly("path", [](const PyEphemeris &e) { return e.eph->path(); })
        .def("__repr__", [](const PyEphemeris &e) {
            return "orvik.Ephemeris('" + e.eph->path() + "')";
        });

    py::class_<Site>(m, "Site", R"doc(Site(lat, lon, height=0.0, temperature=None, pressure=None)

An observer's site: geodetic latitude (degrees north, -90 ... 90), east
longitude (degrees, -360 ... 360), height above the ellipsoid (metres),
air temperature (degrees Celsius, -100 ... 60) and pressure (millibars,
0 ... 2000), these two the bundled settings file's when not given. A value
outside its range raises ValueError naming it and its range.)doc")
        .def(py::init(&make_py_site), py::arg("lat"), py::arg("lon"), py::arg("height") = 0.0,
             py::arg("temperature") = py::none(), py::arg("pressure") = py::none())
        .def_readonly("lat", &Site::latitude)
        .def_readonly("lon", &Site::longitude)
        .def_readonly("height", &Site::height)
        .def_readonly("temperature", &Site::temperature)
        .def_readonly("pressure", &Site::pressure)
        .def("__repr__", [](const Site &s) {
            return "orvik.Site(lat=" + py::repr(py::float_(s.latitude)).cast<std::string>() +
                   ", lon=" + py::repr(py::float_(s.longitude)).cast<std::string>() +
                   ", height=" + py::repr(py::float_(s.height)).cast<std::string>() +
                   ", temperature=" + py::repr(py::float_(s.temperature)).cast<std::string>() +
                   ", pressure=" + py::repr(py::float_(s.pressure)).cast<std::string>() + ")";
        });

    m.def("_bundled_site", [] { return bundled().site; });
    m.def("_times", &times_of);
    m.def("_places", &places);
    m.def("_events", &events_of);
    m.def("_kinds", [](const std::string &text) {
        int kinds;
        ComplaintCapture said;
        if (parse_kinds(text.c_str(), &kinds) != 0)
            refuse(said, "no such kind of event");
        return kinds;
    });
}
