// The files of the command line end to end: a chart or metadata file that
// is one of the run's inputs is refused and every input stays as it was;
// what is at the chart's name is replaced only by a run that succeeds (a
// failed, an interrupted and two simultaneous runs each leave a whole file
// and no temporary one); --meta read back by Python's json module and
// checked against the inputs and the ephemeris file's own header; the
// heading; bare ephemeris names; and the dialogue of an installed copy.
#include <erfa.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <climits>
#include <map>
#include <string>
#include <vector>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include "testutil.h"

using namespace orviktest;

namespace {

// Greenwich, dates entered in UT, Delta T from the table.
const std::string GREENWICH_INI = "-0.0015\n51.4778\n46.0\n10.0\n1013.0\n2\n0.0\n";

// A directory with orvik.ini for Greenwich naming the bundled DE200 file.
std::string site_dir()
{
    std::string dir = make_tempdir();
    write_file(dir + "/orvik.ini", GREENWICH_INI + data_path("de200.bin") + "\n");
    return dir;
}

// Every name in dir, dot files (a temporary file's) included, sorted.
std::vector<std::string> listing(const std::string &dir)
{
    std::vector<std::string> names;
    DIR *d = opendir(dir.c_str());
    if (d == nullptr)
        return names;
    for (struct dirent *e = readdir(d); e != nullptr; e = readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names.push_back(e->d_name);
    closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

// The names in dir with the contents of the files they lead to.
std::map<std::string, std::string> contents(const std::string &dir)
{
    std::map<std::string, std::string> m;
    for (const std::string &n : listing(dir))
        m[n] = read_file(dir + "/" + n);
    return m;
}

std::string join(const std::vector<std::string> &v)
{
    std::string s;
    for (const std::string &x : v)
        s += x + " ";
    return s;
}

// The signals a run may be interrupted with, in their default state.
const int RUN_SIGNALS[] = {SIGHUP, SIGINT, SIGTERM, SIGPIPE};

// Starts the orvik executable in dir with args, standard input closed,
// standard output to out_fd (or /dev/null when negative) and standard error
// to /dev/null, with the signals a run may be interrupted with in their
// default state. Returns the process, or -1.
pid_t start_orvik(const std::string &dir, const std::vector<std::string> &args, int out_fd = -1)
{
    std::vector<std::string> words = {ORVIK_EXE};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (std::string &w : words)
        argv.push_back(&w[0]);
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid != 0)
        return pid;
    // The child: only calls that are safe after fork until exec.
    int nul = ::open("/dev/null", O_WRONLY);
    if (::chdir(dir.c_str()) != 0 || nul < 0)
        _exit(127);
    ::dup2(out_fd >= 0 ? out_fd : nul, 1);
    ::dup2(nul, 2);
    ::close(0);
    for (int sig : RUN_SIGNALS)
        ::signal(sig, SIG_DFL);
    ::execv(ORVIK_EXE, argv.data());
    _exit(127);
}

// Waits up to timeout_s seconds for the process pid to end; returns its
// wait status, or -1 after killing it when it did not end in time.
int wait_for(pid_t pid, int timeout_s = 120)
{
    for (int k = 0; k < timeout_s * 100; k++) {
        int st;
        if (::waitpid(pid, &st, WNOHANG) == pid)
            return st;
        ::usleep(10000);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return -1;
}

// Runs python3 with the script on the file in dir; its standard output, or
// "FAILED" and what it said.
std::string python(const std::string &dir, const std::string &script, const std::string &file)
{
    write_file(dir + "/.check.py", script);
    std::string cmd = "cd " + shell_quote(dir) + " && /usr/bin/python3 .check.py " +
                      shell_quote(file) + " > .py.out 2>&1";
    int rc = std::system(cmd.c_str());
    std::string out = read_file(dir + "/.py.out");
    std::remove((dir + "/.check.py").c_str());
    std::remove((dir + "/.py.out").c_str());
    return rc == 0 ? out : "FAILED " + out;
}

// A file written as a chart or a metadata file where it must not be: each
// case sets up its files in the run's directory, and the run is refused
// before anything is written, every file of the directory as it was.
TEST(CliFiles, OutputOverAnInputIsRefused)
{
    std::string dir = site_dir();
    write_file(dir + "/eph.svg", read_file(data_path("de200.bin")));
    ASSERT_EQ(symlink(data_path("de200.bin").c_str(), (dir + "/de200link.svg").c_str()), 0);
    write_file(dir + "/set.svg", GREENWICH_INI + data_path("de200.bin") + "\n");
    write_file(dir + "/stars.svg", read_file(data_path("star.cat")));
    write_file(dir + "/orbits.svg", read_file(data_path("orbit.cat")));
    ASSERT_EQ(link((dir + "/stars.svg").c_str(), (dir + "/stars.json").c_str()), 0);
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        // The ephemeris named on the command line, spelt another way.
        {{"-b", "sun", "--ephemeris", "eph.svg", "--plot", "./eph.svg"},
         "the chart ./eph.svg is also the run's ephemeris file"},
        // The ephemeris the settings file names, through a symbolic link.
        {{"-b", "sun", "--plot", "de200link.svg"},
         "the chart de200link.svg is also the run's ephemeris file"},
        {{"-b", "sun", "--ini", "set.svg", "--plot", "set.svg"},
         "the chart set.svg is also the run's settings file"},
        {{"-b", "star:Vega", "--star-catalogue", "stars.svg", "--plot", "stars.svg"},
         "the chart stars.svg is also the run's star catalogue"},
        {{"-b", "orbit:Halley", "--orbit-catalogue", "orbits.svg", "--plot", "orbits.svg"},
         "the chart orbits.svg is also the run's orbit catalogue"},
        // The settings file found, not named; a hard link to a catalogue.
        {{"-b", "sun", "--meta", "orvik.ini"},
         "the metadata file orvik.ini is also the run's settings file"},
        {{"-b", "star:Vega", "--star-catalogue", "stars.svg", "--meta", "stars.json"},
         "the metadata file stars.json is also the run's star catalogue"},
        {{"-b", "sun", "--plot", "c.svg", "--meta", "./c.svg"},
         "the metadata file ./c.svg is also the run's chart"},
    };
    const std::map<std::string, std::string> before = contents(dir);
    for (const auto &c : cases) {
        CliResult r = run_cli(dir, c.args);
        EXPECT_EQ(r.status, 2) << join(c.args) << r.err;
        EXPECT_EQ(r.out, "") << join(c.args);
        EXPECT_EQ(r.err, "orvik: " + c.message + "\n") << join(c.args);
        EXPECT_TRUE(contents(dir) == before) << join(c.args) << ": " << join(listing(dir));
    }
    remove_tree(dir);
}

// What is at the chart's name when the run succeeds: nothing, an earlier
// chart, a symbolic link to another file or to nothing. The chart takes
// the name as a new regular file (mode 0644 less the umask), the file a
// link led to stays as it was, and no temporary file is left.
TEST(CliFiles, WhatIsAtTheNameIsReplacedWhole)
{
    const struct {
        const char *what;
        const char *link_to;   // null: an earlier chart, or nothing
        bool earlier;
    } cases[] = {
        {"nothing", nullptr, false},
        {"an earlier chart", nullptr, true},
        {"a link to another file", "mine.txt", false},
        {"a link to nothing", "nowhere/at/all", false},
    };
    for (const auto &c : cases) {
        std::string dir = site_dir();
        write_file(dir + "/mine.txt", "mine\n");
        if (c.earlier) {
            write_file(dir + "/chart.svg", "old chart\n");
            write_file(dir + "/meta.json", "old meta\n");
        }
        if (c.link_to != nullptr) {
            ASSERT_EQ(symlink(c.link_to, (dir + "/chart.svg").c_str()), 0);
            ASSERT_EQ(symlink(c.link_to, (dir + "/meta.json").c_str()), 0);
        }
        mode_t saved = umask(027);
        CliResult r = run_cli(dir, {"-b", "moon", "-s", "2026-12-22", "-t", "6h", "-n", "8",
                                    "-f", "csv", "--plot", "chart.svg", "--meta", "meta.json"});
        umask(saved);
        ASSERT_EQ(r.status, 0) << c.what << r.err;
        for (const char *name : {"chart.svg", "meta.json"}) {
            struct stat st;
            ASSERT_EQ(lstat((dir + "/" + name).c_str(), &st), 0) << c.what << name;
            EXPECT_TRUE(S_ISREG(st.st_mode)) << c.what << name;
            EXPECT_EQ(st.st_mode & 07777, 0640u) << c.what << name;
        }
        EXPECT_EQ(read_file(dir + "/chart.svg").rfind("<?xml", 0), 0u) << c.what;
        EXPECT_EQ(read_file(dir + "/meta.json").rfind("{", 0), 0u) << c.what;
        EXPECT_EQ(read_file(dir + "/mine.txt"), "mine\n") << c.what;
        EXPECT_EQ(listing(dir),
                  (std::vector<std::string>{"chart.svg", "meta.json", "mine.txt", "orvik.ini"}))
            << c.what;
        remove_tree(dir);
    }
}

// A run that does not succeed leaves the earlier chart and metadata file
// byte for byte and removes its temporary files: one interrupted by a
// signal mid-run (a long span), one the reader ends from inside on a
// damaged record, and one whose standard output is full or closed.
TEST(CliFiles, FailedOrInterruptedRunKeepsTheEarlierFiles)
{
    std::string dir = site_dir();
    double span[2];
    std::string de = de405_zeroed_record(10, span);
    ASSERT_FALSE(de.empty());
    write_file(dir + "/zero.bin", de);
    // Rows from five days before the damaged record into it.
    int y, mo, d;
    double fd;
    ASSERT_EQ(eraJd2cal(span[0] - 5.0, 0.0, &y, &mo, &d, &fd), 0);
    char damaged_start[32];
    std::snprintf(damaged_start, sizeof damaged_start, "%04d-%02d-%02d", y, mo, d);
    const std::vector<std::string> outputs = {"--plot", "chart.svg", "--meta", "meta.json"};
    const std::vector<std::string> long_span = {"-b", "moon", "-s", "1960-01-01", "-t", "1h",
                                                "-n", "800000", "-f", "csv"};
    const std::vector<std::string> damaged = {"--ephemeris", "zero.bin", "-b", "moon", "-s",
                                              damaged_start, "-n", "20"};
    enum Out { TO_NULL, TO_FULL, TO_CLOSED_PIPE };
    const struct {
        const char *what;
        std::vector<std::string> args;
        int signal;   // sent once the temporary files exist; 0 none
        Out out;
    } cases[] = {
        {"SIGTERM", long_span, SIGTERM, TO_NULL},
        {"SIGINT", long_span, SIGINT, TO_NULL},
        {"SIGHUP", long_span, SIGHUP, TO_NULL},
        {"damaged record", damaged, 0, TO_NULL},
        // Rows enough to fill the output's buffer.
        {"full standard output", {"-b", "moon", "-s", "2026-01-01", "-n", "2000", "-f", "csv"},
         0, TO_FULL},
        {"closed standard output", long_span, 0, TO_CLOSED_PIPE},
    };
    const std::string old_chart = "<svg>an earlier chart</svg>\n", old_meta = "{\"earlier\": 1}\n";
    for (const auto &c : cases) {
        write_file(dir + "/chart.svg", old_chart);
        write_file(dir + "/meta.json", old_meta);
        const std::vector<std::string> before = listing(dir);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), outputs.begin(), outputs.end());
        int out_fd = -1, pipe_fd[2] = {-1, -1};
        if (c.out == TO_FULL)
            out_fd = ::open("/dev/full", O_WRONLY);
        if (c.out == TO_CLOSED_PIPE) {
            ASSERT_EQ(pipe(pipe_fd), 0);
            ::close(pipe_fd[0]);
            out_fd = pipe_fd[1];
        }
        pid_t pid = start_orvik(dir, args, out_fd);
        if (out_fd >= 0)
            ::close(out_fd);
        ASSERT_GT(pid, 0);
        if (c.signal != 0) {
            // Mid-run: once the two temporary files have appeared.
            for (int k = 0; k < 3000 && listing(dir).size() < before.size() + 2; k++)
                ::usleep(10000);
            EXPECT_EQ(listing(dir).size(), before.size() + 2) << c.what << join(listing(dir));
            ::kill(pid, c.signal);
        }
        int st = wait_for(pid);
        ASSERT_NE(st, -1) << c.what << ": the run did not end";
        if (c.signal != 0)
            EXPECT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == c.signal) << c.what << " " << st;
        else if (c.out == TO_CLOSED_PIPE)
            EXPECT_TRUE((WIFSIGNALED(st) && WTERMSIG(st) == SIGPIPE) ||
                        (WIFEXITED(st) && WEXITSTATUS(st) == 1))
                << c.what << " " << st;
        else
            EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 1) << c.what << " " << st;
        EXPECT_EQ(read_file(dir + "/chart.svg"), old_chart) << c.what;
        EXPECT_EQ(read_file(dir + "/meta.json"), old_meta) << c.what;
        EXPECT_EQ(listing(dir), before) << c.what;
    }
    remove_tree(dir);
}

// Runs writing charts of different spans to the same name at once: the
// name holds, whole, the chart of one of them (each made alone first),
// which xmllint reads as XML, and no temporary file is left.
TEST(CliFiles, SimultaneousChartsLeaveOneWhole)
{
    std::string dir = site_dir();
    const std::vector<std::vector<std::string>> runs = {
        {"-b", "moon", "-s", "2026-01-01", "-n", "365", "--no-riseset"},
        {"-b", "sun", "-s", "2026-01-01", "-n", "365", "--no-riseset"},
        {"-b", "mars", "-s", "2026-01-01", "-n", "365", "--no-riseset"},
        {"-b", "moon", "-s", "2026-12-22", "-t", "1h", "-n", "72"},
    };
    std::vector<std::string> alone;
    for (const auto &args : runs) {
        std::vector<std::string> a = args;
        a.insert(a.end(), {"-f", "csv", "--plot", "alone.svg"});
        CliResult r = run_cli(dir, a);
        ASSERT_EQ(r.status, 0) << r.err;
        alone.push_back(read_file(dir + "/alone.svg"));
    }
    std::remove((dir + "/alone.svg").c_str());
    for (int round = 0; round < 3; round++) {
        std::vector<pid_t> pids;
        for (int k = 0; k < 2; k++) {
            for (const auto &args : runs) {
                std::vector<std::string> a = args;
                a.insert(a.end(), {"-f", "csv", "--plot", "same.svg"});
                pids.push_back(start_orvik(dir, a));
            }
        }
        for (pid_t p : pids) {
            int st = wait_for(p);
            EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << st;
        }
        std::string chart = read_file(dir + "/same.svg");
        EXPECT_NE(std::find(alone.begin(), alone.end(), chart), alone.end())
            << "round " << round << ": " << chart.size() << " bytes, not one run's chart";
        std::string cmd = "xmllint --noout " + shell_quote(dir + "/same.svg");
        EXPECT_EQ(std::system(cmd.c_str()), 0);
        EXPECT_EQ(listing(dir), (std::vector<std::string>{"orvik.ini", "same.svg"}));
    }
    remove_tree(dir);
}

// Reads the metadata file back with Python's json module: one line per
// value, "path=value" in JSON ("site.lon_deg=-0.0015"), and the keys of
// each object in their order ("keys=...", "site.keys=..."); then the
// ephemeris file's own header words (title's DE number, first and last
// Julian days) as "header.*", read by struct from the file the metadata
// names.
const char *const READ_META = R"(import json, struct, sys
m = json.load(open(sys.argv[1]))
assert isinstance(m, dict)
def leaves(prefix, v):
    if isinstance(v, dict):
        print(prefix + 'keys=' + ','.join(v.keys()))
        for k, x in v.items():
            leaves(prefix + k + '.', x)
    else:
        print(prefix[:-1] + '=' + json.dumps(v))
leaves('', m)
h = open(m['ephemeris']['file'], 'rb').read(2844)
for order in '<>':
    start, end = struct.unpack(order + '2d', h[2652:2668])
    numde, = struct.unpack(order + 'i', h[2840:2844])
    if 0 < numde < 10000:
        print('header.start_jd=%r' % start)
        print('header.end_jd=%r' % end)
        print('header.de_number=%d' % numde)
)";

std::map<std::string, std::string> read_meta(const std::string &dir, const std::string &file)
{
    std::map<std::string, std::string> m;
    std::string out = python(dir, READ_META, file);
    EXPECT_EQ(out.rfind("FAILED", 0), std::string::npos) << out;
    for (const std::string &line : split_lines(out)) {
        std::size_t eq = line.find('=');
        if (eq != std::string::npos)
            m[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return m;
}

double number(const std::string &s)
{
    return std::strtod(s.c_str(), nullptr);
}

// --meta and the table's heading say the run: the site of the settings
// file or of --site, the scale and zone, Delta T at the first row and
// where it comes from (the table for 2000, whose start the IERS gives as
// 63.83 s; the formulas after the table's end in 2026, near the observed
// 69.2 s; given by --delta-t or the settings file), the ephemeris file as
// its header describes it. The CSV beside it stays pure data.
TEST(CliFiles, MetaAndHeadingSayTheRun)
{
    std::string dir = site_dir();
    write_file(dir + "/dt.ini", "-0.0015\n51.4778\n46.0\n10.0\n1013.0\n2\n65\n" +
                                    data_path("de200.bin") + "\n");
    const struct {
        std::vector<std::string> args;
        const char *source;     // delta_t_source
        double delta_t, tol;    // seconds
        const char *scale, *tz; // tz: JSON text
        double lon, lat, height;
        double temperature = 10.0, pressure = 1013.0;
        const char *refraction = "true";
        const char *models = "\"design\"";
    } cases[] = {
        {{"-s", "2026-06-01"}, "extrapolated", 69.2, 1.0, "\"ut\"", "\"UTC\"", -0.0015, 51.4778,
         46.0},
        {{"-s", "2000-01-01"}, "table", 63.83, 0.01, "\"ut\"", "\"UTC\"", -0.0015, 51.4778, 46.0},
        {{"-s", "2026-06-01", "--delta-t", "64.5"}, "given", 64.5, 0.0, "\"ut\"", "\"UTC\"",
         -0.0015, 51.4778, 46.0},
        {{"-s", "2026-06-01", "--ini", "dt.ini"}, "given", 65.0, 0.0, "\"ut\"", "\"UTC\"", -0.0015,
         51.4778, 46.0},
        {{"-s", "2026-06-01", "--delta-t", "0"}, "given", 0.0, 0.0, "\"ut\"", "\"UTC\"", -0.0015,
         51.4778, 46.0},
        {{"-s", "2000-01-01", "--scale", "tt"}, "table", 63.83, 0.01, "\"tt\"", "null", -0.0015,
         51.4778, 46.0},
        {{"-s", "2026-06-01", "--tz", "Europe/Oslo", "--site", "10.75,59.91,94"}, "extrapolated",
         69.2, 1.0, "\"ut\"", "\"Europe/Oslo\"", 10.75, 59.91, 94.0},
        {{"-s", "2000-01-01", "--no-refraction", "--temperature", "-5", "--pressure", "990"},
         "table", 63.83, 0.01, "\"ut\"", "\"UTC\"", -0.0015, 51.4778, 46.0, -5.0, 990.0, "false"},
        {{"-s", "2000-01-01", "--models", "iau2006"}, "table", 63.83, 0.01, "\"ut\"", "\"UTC\"",
         -0.0015, 51.4778, 46.0, 10.0, 1013.0, "true", "\"iau2006\""},
    };
    std::string version = run_cli(dir, {"--version"}).out;
    ASSERT_EQ(version.rfind("orvik ", 0), 0u);
    version = version.substr(6, version.size() - 7);
    for (const auto &c : cases) {
        std::vector<std::string> args = {"-b", "moon", "--meta", "meta.json"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        CliResult r = run_cli(dir, args);
        ASSERT_EQ(r.status, 0) << join(args) << r.err;
        std::map<std::string, std::string> m = read_meta(dir, "meta.json");
        const std::string what = join(c.args);
        EXPECT_EQ(m["keys"], "version,bodies,site,scale,tz,delta_t_s,delta_t_source,ephemeris,"
                             "refraction,models")
            << what;
        EXPECT_EQ(m["site.keys"], "lon_deg,lat_deg,height_m,temperature_c,pressure_mb") << what;
        EXPECT_EQ(m["ephemeris.keys"], "file,de_number,start_jd,end_jd") << what;
        EXPECT_EQ(m["version"], "\"" + version + "\"") << what;
        EXPECT_EQ(m["bodies"], "[\"moon\"]") << what;
        EXPECT_VVD(number(m["site.lon_deg"]), c.lon, 0.0, what);
        EXPECT_VVD(number(m["site.lat_deg"]), c.lat, 0.0, what);
        EXPECT_VVD(number(m["site.height_m"]), c.height, 0.0, what);
        EXPECT_VVD(number(m["site.temperature_c"]), c.temperature, 0.0, what);
        EXPECT_VVD(number(m["site.pressure_mb"]), c.pressure, 0.0, what);
        EXPECT_EQ(m["scale"], c.scale) << what;
        EXPECT_EQ(m["tz"], c.tz) << what;
        EXPECT_EQ(m["delta_t_source"], std::string("\"") + c.source + "\"") << what;
        double dt = number(m["delta_t_s"]);
        EXPECT_VVD(dt, c.delta_t, c.tol, what);
        EXPECT_EQ(m["ephemeris.file"], "\"" + data_path("de200.bin") + "\"") << what;
        EXPECT_EQ(m["ephemeris.de_number"], m["header.de_number"]) << what;
        EXPECT_EQ(m["ephemeris.de_number"], "200") << what;
        EXPECT_VVD(number(m["ephemeris.start_jd"]), number(m["header.start_jd"]), 0.0, what);
        EXPECT_VVD(number(m["ephemeris.end_jd"]), number(m["header.end_jd"]), 0.0, what);
        EXPECT_EQ(m["refraction"], c.refraction) << what;
        EXPECT_EQ(m["models"], c.models) << what;

        // The heading says the same.
        std::vector<std::string> lines = split_lines(r.out);
        ASSERT_GT(lines.size(), 5u) << r.out;
        char want[96];
        if (dt == 0.0)
            std::snprintf(want, sizeof want, "Delta T: 0 s, as given (TT = UT)");
        else
            std::snprintf(want, sizeof want, "Delta T: %.2f s at the first row (%s)", dt,
                          std::strcmp(c.source, "given") == 0   ? "as given"
                          : std::strcmp(c.source, "table") == 0 ? "from the table"
                                                                : "extrapolated");
        EXPECT_EQ(lines[3], want) << what;
        EXPECT_EQ(lines[4], "Ephemeris: JPL DE200 (" + data_path("de200.bin") + ")") << what;
    }
    // CSV with --meta: the header line first, then the row, nothing else.
    CliResult csv = run_cli(dir, {"-b", "moon", "-s", "2026-06-01", "-f", "csv", "--meta",
                                  "meta.json"});
    ASSERT_EQ(csv.status, 0) << csv.err;
    std::vector<std::string> rows = split_lines(csv.out);
    ASSERT_EQ(rows.size(), 2u) << csv.out;
    EXPECT_EQ(rows[0].rfind("time,jd,delta_t,", 0), 0u) << rows[0];
    remove_tree(dir);
}

// A bare ephemeris name ("de405") is NAME.bin beside the settings file in
// use, else in data/ of the current directory (else in the installed data);
// a name that is a path, or the name of a file here, is taken as it is.
TEST(CliFiles, BareEphemerisNames)
{
    std::string dir = make_tempdir();
    for (const char *sub : {"/conf", "/plain", "/data"})
        ASSERT_EQ(mkdir((dir + sub).c_str(), 0755), 0);
    for (const char *ini : {"/conf/orvik.ini", "/plain/orvik.ini"})
        write_file(dir + ini, GREENWICH_INI);
    ASSERT_EQ(symlink(data_path("de405.bin").c_str(), (dir + "/conf/de405.bin").c_str()), 0);
    ASSERT_EQ(symlink(data_path("de405.bin").c_str(), (dir + "/data/de405.bin").c_str()), 0);
    ASSERT_EQ(symlink(data_path("de200.bin").c_str(), (dir + "/data/de200.bin").c_str()), 0);
    ASSERT_EQ(symlink(data_path("de200.bin").c_str(), (dir + "/de200").c_str()), 0);
    const struct {
        std::vector<std::string> args;
        int status;
        std::string line;   // the heading's ephemeris line, or the message's start
    } cases[] = {
        {{"--ini", "conf/orvik.ini", "--ephemeris", "de405"}, 0,
         "Ephemeris: JPL DE405 (conf/de405.bin)"},
        {{"--ini", "plain/orvik.ini", "--ephemeris", "de405"}, 0,
         "Ephemeris: JPL DE405 (data/de405.bin)"},
        {{"--ini", "conf/orvik.ini", "--ephemeris", "de200"}, 0, "Ephemeris: JPL DE200 (de200)"},
        {{"--ini", "conf/orvik.ini", "--ephemeris", "data/de200.bin"}, 0,
         "Ephemeris: JPL DE200 (data/de200.bin)"},
        {{"--ini", "conf/orvik.ini", "--ephemeris", "de440"}, 1,
         "orvik: cannot find the ephemeris de440: no de440.bin or de440.bsp beside conf/orvik.ini or in data/"},
        {{"--ini", "conf/orvik.ini", "--ephemeris", "./de405"}, 1,
         "orvik: cannot use the ephemeris file ./de405: No such file or directory\n"},
    };
    for (const auto &c : cases) {
        std::vector<std::string> args = {"-b", "sun", "-s", "2000-01-01"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        CliResult r = run_cli(dir, args);
        EXPECT_EQ(r.status, c.status) << join(c.args) << r.err;
        if (c.status == 0) {
            std::vector<std::string> lines = split_lines(r.out);
            ASSERT_GT(lines.size(), 4u) << r.out;
            EXPECT_EQ(lines[4], c.line) << join(c.args);
        } else {
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err.rfind(c.line, 0), 0u) << join(c.args) << r.err;
        }
    }
    remove_tree(dir);
}

// The dialogue of a copy installed into a temporary prefix, run in a
// directory of its own: it reads the settings the command line finds (the
// installed sample, then the user's), the ephemeris they name relative to
// their directory, and offers the installed catalogues, with the figures
// of the build-tree program given the same files. The build-tree program
// in the same directory keeps its own ways: no settings file, the
// catalogue of the directory. The installed command line finds a bare
// ephemeris name installed.
TEST(CliInstall, DialogueTakesTheInstalledFiles)
{
    std::string prefix = make_tempdir();
    std::string cmd = std::string("cmake --install ") + shell_quote(ORVIK_TOOLS_DIR) +
                      " --prefix " + shell_quote(prefix) + " > " + shell_quote(prefix + "/log") +
                      " 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << read_file(prefix + "/log");
    char real[PATH_MAX];
    ASSERT_NE(realpath(prefix.c_str(), real), nullptr);
    const std::string share = std::string(real) + "/share/orvik";
    const std::string installed = prefix + "/bin/orvik";

    // A session: Sirius (entry 1 of the catalogue the prompt offers) at
    // 2026 June 1 0h UT, then an entry that ends the star's loop.
    const std::string sirius = "2026\n6\n1\n0\n0\n0\n1\n1\n88\n\n1\n\n0\n";
    auto dialogue = [&](const std::string &dir, const std::string &exe,
                        const std::string &env) {
        write_file(dir + "/.input", sirius);
        std::string c = "cd " + shell_quote(dir) + " && env " + env + " " + shell_quote(exe) +
                        " < .input > .output 2>&1";
        int rc = std::system(c.c_str());
        EXPECT_TRUE(WIFEXITED(rc)) << rc;
        std::string out = read_file(dir + "/.output");
        std::remove((dir + "/.input").c_str());
        std::remove((dir + "/.output").c_str());
        return out;
    };
    auto apparent = [](const std::string &out) {
        std::size_t at = out.find("    Apparent:");
        return at == std::string::npos ? std::string() : out.substr(at, out.find('\n', at) - at);
    };

    std::string elsewhere = make_tempdir();
    const std::string bare_env = shell_quote("HOME=" + elsewhere) + " XDG_CONFIG_HOME=";
    std::string out = dialogue(elsewhere, installed, bare_env);
    EXPECT_NE(out.find("Terrestrial east longitude -0.0015 deg"), std::string::npos) << out;
    EXPECT_NE(out.find("Name of star catalogue file:  (" + share + "/star.cat) ?"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("Opened " + share + "/de200.bin\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("Enter DE file name"), std::string::npos) << out;
    EXPECT_NE(out.find("alpCMa_Sirius"), std::string::npos) << out;

    // The build-tree program given the installed sample's settings and
    // catalogue in its directory prints the same place.
    std::string here = make_tempdir();
    write_file(here + "/orvik.ini", GREENWICH_INI + share + "/de200.bin\n");
    write_file(here + "/star.cat", read_file(share + "/star.cat"));
    std::string ref = dialogue(here, ORVIK_EXE, bare_env);
    EXPECT_NE(apparent(ref), "") << ref;
    EXPECT_EQ(apparent(out), apparent(ref));
    remove_tree(here);

    // The user's settings come first; their line 8 is relative to them.
    std::string config = elsewhere + "/config";
    ASSERT_EQ(std::system(("mkdir -p " + shell_quote(config + "/orvik")).c_str()), 0);
    write_file(config + "/orvik/orvik.ini", "151.2\n-33.9\n0\n20\n1013\n2\n0\nde405.bin\n");
    ASSERT_EQ(symlink((share + "/de405.bin").c_str(), (config + "/orvik/de405.bin").c_str()), 0);
    std::string user = dialogue(elsewhere, installed,
                                shell_quote("HOME=" + elsewhere) + " " +
                                    shell_quote("XDG_CONFIG_HOME=" + config));
    EXPECT_NE(user.find("Terrestrial east longitude 151.2000 deg"), std::string::npos) << user;
    EXPECT_NE(user.find("Opened " + config + "/orvik/de405.bin\n"), std::string::npos) << user;
    EXPECT_NE(user.find("Name of star catalogue file:  (" + share + "/star.cat) ?"),
              std::string::npos)
        << user;
    std::remove((config + "/orvik/orvik.ini").c_str());

    // The build-tree program in the same directory: no settings file there,
    // so the built-in site and the catalogue of the directory.
    std::string own = dialogue(elsewhere, ORVIK_EXE, bare_env);
    EXPECT_EQ(own.find("Terrestrial east longitude"), std::string::npos) << own;
    EXPECT_NE(own.find("Name of star catalogue file:  (star.cat) ?"), std::string::npos) << own;

    // The installed command line: a bare ephemeris name found installed.
    CliResult r = run_cli(elsewhere, {"-b", "sun", "-s", "2000-01-01", "--ephemeris", "de405"},
                          {"HOME=" + elsewhere, "XDG_CONFIG_HOME="}, 60, installed);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\nEphemeris: JPL DE405 (" + share + "/de405.bin)\n"),
              std::string::npos)
        << r.out;
    remove_tree(elsewhere);
    remove_tree(prefix);
}

}  // namespace
