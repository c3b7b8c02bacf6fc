// Cost of the ephemeris reader and of its bare file reads, of one
// evaluation through an ephemeris handle and its cache (hit and miss), of one silent
// reduction (through the dialogue's routines and through the value API, and
// there from a DE file and from the same DE as an SPK kernel), of
// one whole tabulation step, of a whole dialogue run of 365
// daily Moon steps, of whole command-line runs (a year of daily Moon rows
// with rise, transit and set as CSV, 8760 hourly rows without, a year of the
// Sun's and of the Moon's sky events as CSV), of the command line's rows
// alone in each format, and of a year of the Sun's and of the Moon's sky
// events in the process.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <vector>
#include <unistd.h>
#include "constants.h"
#include "ephem/de200cd.h"
#include "topo/topo.h"
#include "dialogue/dialogue.h"
#include "orvik/errors.h"
#include "orvik/events.h"
#include "orvik/librations.h"
#include "orvik/body.h"
#include "orvik/ephemeris.h"
#include "orvik/models.h"
#include "orvik/place.h"
#include "orvik/site.h"
#include "orvik/time.h"

using namespace orvik;

namespace {

constexpr double START = J2000;       // 2000 January 1.5
constexpr double SPAN = 3000.0;       // days after START the trial dates stay within

// The site of every benchmark: east longitude, geodetic latitude, height,
// temperature, pressure, time-scale flag 0 (TDT = UT), Delta T from the table.
const char *const SITE = "-71.13\n42.17\n0\n20\n1013\n0\n0\n";

// Sends the console to /dev/null, fully buffered as it is when orvik's output
// is redirected to a file; returns the descriptor that restores it.
int console_off()
{
    std::fflush(stdout);
    int saved = dup(STDOUT_FILENO);
    int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, STDOUT_FILENO);
    close(devnull);
    std::setvbuf(stdout, nullptr, _IOFBF, BUFSIZ);
    return saved;
}

// Gives the console back to the benchmark's report.
void console_on(int saved)
{
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    std::setvbuf(stdout, nullptr, isatty(STDOUT_FILENO) ? _IOLBF : _IOFBF, BUFSIZ);
}

// Runs the program's own start-up once per process, on an orvik.ini with the
// site above and the bundled DE file, so that the site, the derived constants
// and eph.ans are exactly those of a run; then opens the DE file (its opening
// report goes to /dev/null with the start-up's) and turns printing off.
// eph.ans stays open, unlinked, so that the steps can write their records.
void setup()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    char dir[] = "/tmp/orvikbench.XXXXXX";
    char here[4096];
    if (mkdtemp(dir) == nullptr || getcwd(here, sizeof here) == nullptr || chdir(dir) != 0)
        std::abort();
    std::FILE *f = std::fopen("orvik.ini", "w");
    std::fprintf(f, "%s%s/de200.bin\n", SITE, ORVIK_DATA_DIR);
    std::fclose(f);
    int saved = console_off();
    kinit();
    double p[3], v[3];
    jpl(START, 11, p, v);
    console_on(saved);
    if (ephfile == nullptr || defd <= 0)
        std::abort();
    unlink("orvik.ini");
    unlink("eph.ans");
    if (chdir(here) != 0 || rmdir(dir) != 0)
        std::abort();
}

// Sirius, entry 1 of the bundled star catalogue, as the catalogue reader
// converts it: J2000, proper motions per Julian century, parallax.
star sirius()
{
    star s{};
    std::strcpy(s.obname, "alpCMa_Sirius");
    s.epoch = J2000;
    s.ra = (3600.0 * 6.0 + 60.0 * 45.0 + 8.9158) * TWOPI / SECDAY;
    s.dec = -(3600.0 * 16.0 + 60.0 * 42.0 + 58.006) / RTS;
    s.mura = -3.8007 * ARCSEC_PER_TIMESEC / RTS;
    s.mudec = -122.310 / RTS;
    s.px = STR * 0.379;
    s.mag = -1.44;
    return s;
}

// Selects the object of the given menu code as the main loop does and
// returns its reduction routine.
Reduction select(int code)
{
    objnum = static_cast<std::int16_t>(code);
    if (code == 88)
        fstar = sirius();
    return select_object(code);
}

// The next trial date, kept inside the DE file.
double next(double jd, double step)
{
    jd += step;
    return jd > START + SPAN ? START : jd;
}

// The topocentric place is the last thing a reduction fills; a
// finite instant there, cleared before, shows that the whole reduction ran.
bool reduction_ran(const Place &place)
{
    return std::isfinite(place.topocentric.ut);
}

// One evaluation of an ephemeris item (the benchmark's argument) at a new date.
void BM_jpl(benchmark::State &state)
{
    setup();
    double p[3], v[3];
    double jd = START;
    for (auto _ : state) {
        if (jpl(jd, static_cast<int>(state.range(0)), p, v) != 0)
            state.SkipWithError("jpl failed");
        benchmark::DoNotOptimize(p);
        jd = next(jd, 0.37);
    }
}
BENCHMARK(BM_jpl)->Arg(3)->Arg(10)->Arg(11);

// One evaluation of an item (the first argument) through a handle and a
// cache of the benchmark's own, at a new date each time: steps of 0.37 day,
// which stay within a record for most calls (second argument 0), or steps of
// 32.37 days, a new record each call (1), its positioned read and its
// checks included.
void BM_evaluate(benchmark::State &state)
{
    Result<Ephemeris> eph = open_ephemeris(ORVIK_DATA_DIR "/de200.bin");
    if (!eph.has_value()) {
        state.SkipWithError(eph.error().message.c_str());
        return;
    }
    const EphemerisItem item = static_cast<EphemerisItem>(state.range(0));
    const double step = state.range(1) != 0 ? 32.37 : 0.37;
    EphemerisCache cache;
    double jd = START;
    for (auto _ : state) {
        Result<ItemState> s = eph.value().evaluate(cache, jd, item);
        if (!s.has_value())
            state.SkipWithError("evaluation failed");
        benchmark::DoNotOptimize(s);
        jd = next(jd, step);
    }
}
BENCHMARK(BM_evaluate)->Args({3, 0})->Args({10, 0})->Args({11, 0})->Args({11, 1});

// The file read alone of one jpl call (one positioned read, from the
// record's date words through the body's sub-interval, at the place jpl
// reads), through a descriptor of its own, in the layout the reader found
// in the file's header: the floor that the reading pattern sets for each
// evaluation.
void BM_jpl_reads(benchmark::State &state)
{
    setup();
    const int iobj = static_cast<int>(state.range(0));
    const std::int32_t *row = deinfo.item[iobj - 1];
    const int nc = row[1], subis = row[2];
    int fd = open(ORVIK_DATA_DIR "/de200.bin", O_RDONLY);
    static double rec[maxwords];
    double jd = START;
    for (auto _ : state) {
        double x = (jd - JDb) / deinfo.span;
        long recno = static_cast<long>(x);
        int j = static_cast<int>((x - recno) * subis);
        off_t at = deinfo.data0 + static_cast<off_t>(recno) * deinfo.recwords * 8;
        std::size_t bytes = static_cast<std::size_t>(row[0] - 1 + (j + 1) * 3 * nc) * 8;
        if (pread(fd, rec, bytes, at) != static_cast<ssize_t>(bytes))
            state.SkipWithError("short read");
        benchmark::DoNotOptimize(rec);
        jd = next(jd, 0.37);
    }
    close(fd);
}
BENCHMARK(BM_jpl_reads)->Arg(3)->Arg(10)->Arg(11);

// One silent reduction as the rise and set search runs it, at a new instant
// each time (so no cache carries over): set_time and the reduction, which
// evaluates the Earth itself.
void BM_reduction(benchmark::State &state)
{
    setup();
    Reduction reduction = select(static_cast<int>(state.range(0)));
    Place place;
    place.topocentric.ut = NAN;
    double jd = START;
    for (auto _ : state) {
        JD = jd;
        set_time();
        reduction(&place);
        jd = next(jd, 0.0137);
    }
    if (!reduction_ran(place))
        state.SkipWithError("the reduction did not reach the topocentric place");
    state.counters["rate"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                benchmark::Counter::kIsRate);
}
BENCHMARK(BM_reduction)->Arg(0)->Arg(3)->Arg(4)->Arg(88);

// One silent reduction through the value API: the instant's time scales
// (TT = UT, as the benchmark's site has it) and compute_place of the body of
// the menu code (the benchmark's argument) at the benchmark's site, with a
// handle and a cache of the benchmark's own that are kept across the calls,
// at a new instant each time.
void BM_compute_place(benchmark::State &state)
{
    Result<Ephemeris> eph = open_ephemeris(ORVIK_DATA_DIR "/de200.bin");
    Result<Site> site = make_site(-71.13, 42.17, 0.0, 20.0, 1013.0);
    if (!eph.has_value() || !site.has_value()) {
        state.SkipWithError("no ephemeris file or site");
        return;
    }
    Body body;
    switch (state.range(0)) {
    case 0: body = sun_body(); break;
    case 3: body = moon_body(); break;
    case 88: body = star_body(sirius()); break;
    default: body = planet_body(static_cast<int>(state.range(0))).value(); break;
    }
    const Models models;
    EphemerisCache cache;
    double jd = START;
    for (auto _ : state) {
        const Instant instant = make_instant(jd, TimeScale::tt, deltat_given(0.0));
        Result<Place> place = compute_place(eph.value(), cache, body, instant, &site.value(),
                                            models);
        if (!place.has_value() || !std::isfinite(place.value().topocentric.altitude))
            state.SkipWithError("compute_place failed");
        benchmark::DoNotOptimize(place);
        jd = next(jd, 0.0137);
    }
    state.counters["rate"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                benchmark::Counter::kIsRate);
}
BENCHMARK(BM_compute_place)->Arg(0)->Arg(3)->Arg(4)->Arg(88);

// One silent reduction of the Moon (the first argument 3) or Mars (4)
// through the value API, as BM_compute_place, from the same DE405 in the
// host's byte order as a JPL binary file (second argument 0, the bundled
// little-endian part from 2020) or as an SPK kernel of type 2 (1, the
// bundled kernel): the kernel reads four Chebyshev series for the Earth
// and the Moon where the DE file reads three.
void BM_compute_place_from(benchmark::State &state)
{
    const char *file = state.range(1) == 0 ? ORVIK_DATA_DIR "/de405-le-2020.bin"
                                           : ORVIK_DATA_DIR "/de405-le.bsp";
    Result<Ephemeris> eph = open_ephemeris(file);
    Result<Site> site = make_site(-71.13, 42.17, 0.0, 20.0, 1013.0);
    if (!eph.has_value() || !site.has_value()) {
        state.SkipWithError("no ephemeris file or site");
        return;
    }
    const Body body = state.range(0) == 3 ? moon_body() : planet_body(4).value();
    const Models models;
    EphemerisCache cache;
    const double first = 2458832.5 + 10.0;   // the 2020 part's start, and a margin
    double jd = first;
    for (auto _ : state) {
        const Instant instant = make_instant(jd, TimeScale::tt, deltat_given(0.0));
        Result<Place> place = compute_place(eph.value(), cache, body, instant, &site.value(),
                                            models);
        if (!place.has_value() || !std::isfinite(place.value().topocentric.altitude))
            state.SkipWithError("compute_place failed");
        benchmark::DoNotOptimize(place);
        jd += 0.0137;
        if (jd > first + SPAN)
            jd = first;
    }
    state.counters["rate"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                benchmark::Counter::kIsRate);
}
BENCHMARK(BM_compute_place_from)->Args({3, 0})->Args({3, 1})->Args({4, 0})->Args({4, 1});

// One whole tabulation step as the main loop makes it: the heading, the date
// lines, the Earth, the printed reduction, the rise, transit and set search
// and the eph.ans record, with the console sent to /dev/null.
void BM_step(benchmark::State &state)
{
    setup();
    Reduction reduction = select(static_cast<int>(state.range(0)));
    int saved = console_off();
    double jd = START;
    for (auto _ : state) {
        tabulate(jd, reduction);
        jd = next(jd, 1.0);
    }
    console_on(saved);
}
BENCHMARK(BM_step)->Arg(0)->Arg(3)->Arg(4)->Arg(88)->Unit(benchmark::kMicrosecond);

// A directory for child runs into dir (a mkdtemp template), holding the
// benchmark's orvik.ini with the bundled DE file.
void make_run_dir(char *dir)
{
    if (mkdtemp(dir) == nullptr)
        std::abort();
    std::string ini = std::string(dir) + "/orvik.ini";
    std::FILE *f = std::fopen(ini.c_str(), "w");
    std::fprintf(f, "%s%s/de200.bin\n", SITE, ORVIK_DATA_DIR);
    std::fclose(f);
}

// Runs orvik once in the directory dir with the arguments argv
// (null-terminated, argv[0] first), standard input from the file input
// (null: inherited), output to /dev/null. Returns the child's CPU time,
// seconds; *peak_kb receives the larger of it and the child's peak resident
// memory, *ok false when the child did not end normally.
double run_child(const char *dir, const char *input, char *const argv[], long *peak_kb, bool *ok)
{
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir) != 0)
            _exit(127);
        if (input != nullptr) {
            int in = open(input, O_RDONLY);
            dup2(in, STDIN_FILENO);
        }
        int out = open("/dev/null", O_WRONLY);
        dup2(out, STDOUT_FILENO);
        execv(ORVIK_EXE, argv);
        _exit(127);
    }
    int status;
    struct rusage ru;
    wait4(pid, &status, 0, &ru);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        *ok = false;
    // ru_maxrss of a forked child is the larger of its copy of this
    // process before the exec (a few hundred kB of private pages) and
    // orvik's own peak.
    if (ru.ru_maxrss > *peak_kb)
        *peak_kb = ru.ru_maxrss;
    return ru.ru_utime.tv_sec + ru.ru_stime.tv_sec +
           1e-6 * (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec);
}

// Runs orvik once per iteration of state (run_child); reports the child's
// CPU time per run and its peak resident memory.
void run_children(benchmark::State &state, const char *dir, const char *input,
                  char *const argv[])
{
    long peak_kb = 0;
    double cpu = 0.0;
    bool ok = true;
    for (auto _ : state)
        cpu += run_child(dir, input, argv, &peak_kb, &ok);
    if (!ok)
        state.SkipWithError("orvik did not end normally");
    state.counters["peak_rss_kB"] = static_cast<double>(peak_kb);
    state.counters["child_cpu_ms"] = 1e3 * cpu / static_cast<double>(state.iterations());
}

// Removes the directory dir of child runs and all it holds.
void remove_run_dir(const char *dir)
{
    std::string rm = std::string("rm -rf ") + dir;
    if (std::system(rm.c_str()) != 0)
        std::fprintf(stderr, "could not remove %s\n", dir);
}

// The whole program: 365 daily Moon steps with rise and set, console to
// /dev/null; reports the child's CPU time and peak resident memory, and
// checks that eph.ans holds the 365 records.
void BM_moon_year_process(benchmark::State &state)
{
    char dir[] = "/tmp/orvikbench.XXXXXX";
    make_run_dir(dir);
    std::string input = std::string(dir) + "/input";
    std::FILE *f = std::fopen(input.c_str(), "w");
    std::fprintf(f, "2000\n1\n1.5\n0\n0\n0\n1\n365\n3\n\n\n\n\n\n\n\n\n-1\n");
    std::fclose(f);
    char *const argv[] = {const_cast<char *>("orvik"), nullptr};
    run_children(state, dir, input.c_str(), argv);
    std::string ans = std::string(dir) + "/eph.ans";
    f = std::fopen(ans.c_str(), "r");
    int records = 0;
    for (int ch; f != nullptr && (ch = std::getc(f)) != EOF;)
        records += ch == '\n';
    if (f != nullptr)
        std::fclose(f);
    if (records != 365)
        state.SkipWithError("eph.ans does not hold 365 records");
    remove_run_dir(dir);
}
BENCHMARK(BM_moon_year_process)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// What the events' benchmarks run on: the front ends' ephemeris handle and
// cache, the benchmark's site and refraction, and Delta T 0 (the site's TDT
// = UT).
struct EventsSetup {
    EphemerisCache *cache;
    const Ephemeris *eph;
    Site site;
    Models models;
    DeltaTPolicy one_scale;
};

EventsSetup events_setup()
{
    setup();
    EventsSetup run;
    run.cache = nullptr;
    run.eph = &front_ephemeris(&run.cache);
    run.site = current_site();
    run.models.refraction = refraction_in_force();
    run.one_scale = deltat_given(0.0);
    return run;
}

// A year of every sky event of the Sun (rising, transits, setting, the three
// twilights, the seasons) or of the Moon (rising, transits, setting, phases,
// perigee and apogee) at the benchmark's site, in UT days from 2000 January 1,
// through the front ends' ephemeris handle and cache.
void BM_events_year(benchmark::State &state)
{
    const Body body = state.range(0) == 0 ? sun_body() : moon_body();
    EventsSetup run = events_setup();
    const EventSpan year{START - 0.5, 366, 0.0, {}};
    long n = 0;
    for (auto _ : state) {
        Result<long> found = events(*run.eph, *run.cache, body, run.site, run.models,
                                    run.one_scale, year, evdefault(body), [](const skyevent &) {});
        n = found.has_value() ? found.value() : 0;
    }
    if (n < 366 * 4)
        state.SkipWithError("fewer events than four a day");
    state.counters["events"] = static_cast<double>(n);
}
BENCHMARK(BM_events_year)->Arg(0)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(5);

// A year of every kind of sky event of every body at the benchmark's site:
// the Sun, the Moon and the nine planets, each with all the kinds that
// apply to it (evkinds("all")), through one ephemeris handle and cache.
void BM_events_all_bodies_year(benchmark::State &state)
{
    EventsSetup run = events_setup();
    const EventSpan year{START - 0.5, 366, 0.0, {}};
    std::vector<Body> bodies = {sun_body(), moon_body()};
    for (int planet : {1, 2, 4, 5, 6, 7, 8, 9})
        bodies.push_back(planet_body(planet).value());
    const int all = evkinds("all");
    long n = 0;
    for (auto _ : state) {
        n = 0;
        for (const Body &body : bodies) {
            Result<long> found = events(*run.eph, *run.cache, body, run.site, run.models,
                                        run.one_scale, year, all, [](const skyevent &) {});
            if (!found.has_value()) {
                state.SkipWithError(found.error().message.c_str());
                return;
            }
            n += found.value();
        }
    }
    state.counters["events"] = static_cast<double>(n);
}
BENCHMARK(BM_events_all_bodies_year)->Unit(benchmark::kMillisecond)->Iterations(3);

// Every eclipse of the Moon and the Sun over the whole span of the
// benchmark's ephemeris file, less two days at each end: Arg 0 the global
// circumstances alone (the events' form without a site), Arg 1 with the
// local circumstances of the solar eclipses at the benchmark's site.
void BM_eclipses_whole_file(benchmark::State &state)
{
    EventsSetup run = events_setup();
    const Ephemeris &eph = *run.eph;
    const double first = std::ceil(eph.layout().start + 2.0) + 0.5;
    const EventSpan whole{first, static_cast<std::int32_t>(eph.layout().end - 2.0 - first), 0.0,
                          {}};
    const bool local = state.range(0) != 0;
    long n = 0;
    for (auto _ : state) {
        n = 0;
        for (const Body &body : {moon_body(), sun_body()}) {
            PlaceAt geocentric = [&](double ut) {
                return compute_place(eph, *run.cache, body,
                                     make_instant(ut, TimeScale::ut, run.one_scale), nullptr,
                                     run.models);
            };
            auto none = [](const skyevent &) {};
            Result<long> found =
                local ? events(eph, *run.cache, body, run.site, run.models, run.one_scale, whole,
                               EV_ECLIPSES, none)
                      : events(eph, *run.cache, body, geocentric, run.models, run.one_scale,
                               whole, EV_ECLIPSES, none);
            if (!found.has_value()) {
                state.SkipWithError(found.error().message.c_str());
                return;
            }
            n += found.value();
        }
    }
    state.counters["rows"] = static_cast<double>(n);
}
BENCHMARK(BM_eclipses_whole_file)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// A whole command-line run: orvik with the arguments of the benchmark's
// case, in a directory holding the benchmark's orvik.ini, output to
// /dev/null; reports the child's CPU time and peak resident memory.
void BM_cli_process(benchmark::State &state, std::vector<std::string> args)
{
    char dir[] = "/tmp/orvikbench.XXXXXX";
    make_run_dir(dir);
    std::vector<char *> argv = {const_cast<char *>("orvik")};
    for (std::string &a : args)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);
    run_children(state, dir, nullptr, argv.data());
    remove_run_dir(dir);
}
BENCHMARK_CAPTURE(BM_cli_process, moon_year_csv,
                  {"-b", "moon", "-s", "2026-01-01", "-n", "365", "-f", "csv"})
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK_CAPTURE(BM_cli_process, sun_events_year_csv,
                  {"-b", "sun", "--events", "-s", "2026-01-01", "-n", "365", "-f", "csv"})
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK_CAPTURE(BM_cli_process, moon_events_year_csv,
                  {"-b", "moon", "--events", "-s", "2026-01-01", "-n", "365", "-f", "csv"})
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK_CAPTURE(BM_cli_process, moon_hourly_norise_csv,
                  {"-b", "moon", "-s", "2026-01-01", "-t", "1h", "-n", "8760", "--no-riseset",
                   "-f", "csv"})
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// The command line's rows alone: 8760 hourly Moon rows without rise and
// set in the format of the benchmark's case, less a run of one such row
// (the start-up, the heading, the ephemeris's opening), per row; the child's
// CPU time, microseconds.
void BM_cli_rows(benchmark::State &state, const char *format)
{
    constexpr int ROWS = 8760;
    char dir[] = "/tmp/orvikbench.XXXXXX";
    make_run_dir(dir);
    auto argv = [&](const char *count) {
        return std::vector<const char *>{"orvik", "-b", "moon", "-s", "2026-01-01", "-t", "1h",
                                         "-n", count, "--no-riseset", "-f", format, nullptr};
    };
    std::vector<const char *> many = argv("8760"), one = argv("1");
    long peak_kb = 0;
    bool ok = true;
    double rows = 0.0, start = 0.0;
    for (auto _ : state) {
        rows += run_child(dir, nullptr, const_cast<char *const *>(many.data()), &peak_kb, &ok);
        start += run_child(dir, nullptr, const_cast<char *const *>(one.data()), &peak_kb, &ok);
    }
    if (!ok)
        state.SkipWithError("orvik did not end normally");
    const double runs = static_cast<double>(state.iterations());
    state.counters["us_per_row"] = 1e6 * (rows - start) / runs / (ROWS - 1);
    state.counters["child_cpu_ms"] = 1e3 * rows / runs;
    remove_run_dir(dir);
}
BENCHMARK_CAPTURE(BM_cli_rows, table, "table")
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK_CAPTURE(BM_cli_rows, csv, "csv")
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK_CAPTURE(BM_cli_rows, json, "json")
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
