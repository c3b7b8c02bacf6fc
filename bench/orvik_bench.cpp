// Cost of the ephemeris reader, of one silent reduction, of one whole
// tabulation step, and of a whole run of 365 daily Moon steps.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include "protos.h"

using namespace orvik;

namespace {

constexpr double START = 2451545.0;   // 2000 January 1.5

// Opens the bundled DE file quietly, sets a mid-latitude site and the
// printing switch off, once per process.
void setup()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    std::snprintf(defile, sizeof defile, "%s/de200.bin", ORVIK_DATA_DIR);
    Clightaud = 299792.458 * 86400.0 / 149597870.66;
    Rearthau = 6378.14 / 149597870.66;
    tlong = -71.13;
    glat = 42.17;
    tlat = 41.98;
    trho = 0.99766;
    double p[3], v[3];
    int saved = dup(STDOUT_FILENO);
    int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, STDOUT_FILENO);
    jpl(START, 11, p, v);   // prints the opening report
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(devnull);
    close(saved);
    prtflg = 0;
}

// A star of the bundled catalogue: Sirius, J2000.
star sirius()
{
    star s{};
    std::strcpy(s.obname, "alpCMa_Sirius");
    s.epoch = J2000;
    s.ra = (6.0 + 45.0 / 60.0 + 8.9158 / 3600.0) * 15.0 * DTR;
    s.dec = -(16.0 + 42.0 / 60.0 + 58.006 / 3600.0) * DTR;
    s.mura = -3.8007 * 15.0 / RTS;
    s.mudec = -122.310 / RTS;
    s.px = 0.379 * STR;
    s.mag = -1.44;
    return s;
}

star the_star;

// Selects the object of the given menu code for the reductions.
int (*select(int code))()
{
    objnum = static_cast<std::int16_t>(code);
    switch (code) {
    case 0: elobject = nullptr; return dosun;
    case 3: elobject = nullptr; return domoon;
    case 88: the_star = sirius(); elobject = &the_star; return dostar;
    default: elobject = &mars; return doplanet;
    }
}

// Sets the instant and the Earth for it, as the main loop does for a step.
void at(double jd)
{
    JD = jd;
    update();
    kepler(TDT, &earth, rearth, eapolar);
}

void BM_jpl(benchmark::State &state)
{
    setup();
    double p[3], v[3];
    double jd = START;
    for (auto _ : state) {
        jpl(jd, static_cast<int>(state.range(0)), p, v);
        jd += 0.37;
        if (jd > START + 3000.0)
            jd = START;
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_jpl)->Arg(10)->Arg(11);

// One silent reduction at a new instant each time (no cache carries over).
void BM_reduction(benchmark::State &state)
{
    setup();
    int (*reduction)() = select(static_cast<int>(state.range(0)));
    double jd = START;
    for (auto _ : state) {
        at(jd);
        reduction();
        jd += 0.0137;
    }
}
BENCHMARK(BM_reduction)->Arg(0)->Arg(3)->Arg(4)->Arg(88);

// One whole tabulation step: the reduction and the rise, transit and set
// search, with the console sent to /dev/null.
void BM_step(benchmark::State &state)
{
    setup();
    int (*reduction)() = select(static_cast<int>(state.range(0)));
    int saved = dup(STDOUT_FILENO);
    int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, STDOUT_FILENO);
    double jd = START;
    for (auto _ : state) {
        prtflg = 1;
        at(jd);
        reduction();
        iter_trnsit(reduction);
        jd += 1.0;
    }
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(devnull);
    close(saved);
    prtflg = 0;
}
BENCHMARK(BM_step)->Arg(0)->Arg(3)->Arg(4)->Arg(88)->Unit(benchmark::kMicrosecond);

// The whole program: 365 daily Moon steps with rise and set, console to
// /dev/null; reports the child's peak resident memory.
void BM_moon_year_process(benchmark::State &state)
{
    char dir[] = "/tmp/orvikbench.XXXXXX";
    if (mkdtemp(dir) == nullptr)
        std::abort();
    std::string ini = std::string(dir) + "/orvik.ini";
    std::FILE *f = std::fopen(ini.c_str(), "w");
    std::fprintf(f, "-71.13\n42.17\n0\n20\n1013\n0\n0\n%s/de200.bin\n", ORVIK_DATA_DIR);
    std::fclose(f);
    std::string input = std::string(dir) + "/input";
    f = std::fopen(input.c_str(), "w");
    std::fprintf(f, "2000\n1\n1.5\n0\n0\n0\n1\n365\n3\n\n\n\n\n\n\n\n\n-1\n");
    std::fclose(f);
    long peak_kb = 0;
    for (auto _ : state) {
        pid_t pid = fork();
        if (pid == 0) {
            if (chdir(dir) != 0)
                _exit(127);
            int in = open(input.c_str(), O_RDONLY);
            int out = open("/dev/null", O_WRONLY);
            dup2(in, STDIN_FILENO);
            dup2(out, STDOUT_FILENO);
            execl(ORVIK_EXE, "orvik", static_cast<char *>(nullptr));
            _exit(127);
        }
        int status;
        struct rusage ru;
        wait4(pid, &status, 0, &ru);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            state.SkipWithError("orvik did not end normally");
        peak_kb = ru.ru_maxrss;
    }
    state.counters["peak_rss_kB"] = static_cast<double>(peak_kb);
    std::string rm = std::string("rm -rf ") + dir;
    if (std::system(rm.c_str()) != 0)
        std::fprintf(stderr, "could not remove %s\n", dir);
}
BENCHMARK(BM_moon_year_process)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
