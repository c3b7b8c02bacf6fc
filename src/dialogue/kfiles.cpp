// Start-up: the initialisation file orvik.ini, the site, the derived
// constants, and the tabulation file eph.ans with its records.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include "constants.h"
#include "dialogue/dialogue.h"
#include "cli/cli.h"
#include "orvik/errors.h"
#include "orvik/events.h"
#include "orvik/place.h"
#include "orvik/site.h"
#include "orvik/settings.h"

namespace orvik {

std::int16_t jdflag = 0;
double dtgiven = 0.0;
double tlong = -71.13;
double glat = 42.17;
double tlat = 42.38;
double trho = 0.9985;
double attemp = 20.0;
double atpress = 1013.0;
std::FILE *ephfile = nullptr;
double Clight = 0.0;
double Clightaud = 0.0;
double Rearthau = 0.0;

static double height = 0.0;          // observer's height above the ellipsoid, metres

constexpr int RECSIZE = 160;     // one eph.ans record: at most four fields of 18 characters
static char record[RECSIZE];     // the record being built for the current step
static long ephrecords = 0;      // whole records written to eph.ans in this run
static off_t ephbytes = 0;       // length of eph.ans: the end of its last whole record
static bool ephstopped = false;  // a write failed: no more records in this run

// open_ini: opens the initialisation file path for reading. The name is
// opened without blocking, so that a FIFO or a device cannot make start-up
// wait, and anything but a regular file is refused with a console line
// that says so. Returns the stream, or null when the file is missing,
// unreadable or refused.
std::FILE *open_ini(const char *path)
{
    int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        std::printf("%s is not a regular file; the built-in defaults are used.\n", path);
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, 0);
    std::FILE *f = ::fdopen(fd, "r");
    if (f == nullptr)
        ::close(fd);
    return f;
}

// current_site: the site the reductions use now (tlong, glat, the height,
// attemp, atpress, tlat, trho).
Site current_site()
{
    return Site{tlong, glat, height, attemp, atpress, tlat, trho};
}

// use_site: makes site the one the reductions use: tlong, glat, the height,
// attemp, atpress and the geocentric tlat and trho.
void use_site(const Site &site)
{
    tlong = site.longitude;
    glat = site.latitude;
    height = site.height;
    attemp = site.temperature;
    atpress = site.pressure;
    tlat = site.geocentric_latitude;
    trho = site.distance;
}

// readini: reads the site, weather, time scale, Delta T and ephemeris file
// name from the initialisation file f (read_settings_lines) into the site
// (use_site), jdflag, dtgiven and defile, and prints the site report. A
// line without a number is said and keeps the value in use; a missing line
// keeps it silently, and so does a blank line 8. The file name may be as
// long as any the system opens; a longer word is said and not used.
// Returns 0, or 1 after its message for a value outside its line's range
// or an illegal time-scale flag: the run must end.
int readini(std::FILE *f)
{
    Settings in_use{current_site(), jdflag, dtgiven, "", {}, {}};
    Result<Settings> read = read_settings_lines(settings_text(f), in_use);
    if (!read.has_value()) {
        std::printf("orvik.ini: %s\n", read.error().message.c_str());
        return 1;
    }
    const Settings &s = read.value();
    // Says what became of line n, whose value is now kept: a line without a
    // number keeps the default; true, after its message, for a value out of
    // range, which ends the run.
    auto ends_run = [&s](int n, double kept) {
        if (s.line[n - 1] == LineState::no_value)
            std::printf("orvik.ini line %d: no number; the default %.15g is kept\n", n, kept);
        if (s.line[n - 1] != LineState::out_of_range)
            return false;
        std::printf("orvik.ini line %d: %s\n", n, s.reason[n - 1].c_str());
        return true;
    };
    if (ends_run(1, s.site.longitude) || ends_run(2, s.site.latitude) ||
        ends_run(3, s.site.height))
        return 1;
    std::printf("Terrestrial east longitude %.4f deg\n", s.site.longitude);
    std::printf("geocentric latitude %.4f deg\n", s.site.geocentric_latitude);
    std::printf("Earth radius %.5f\n", s.site.distance);
    if (ends_run(4, s.site.temperature))
        return 1;
    std::printf("temperature %.1f C\n", s.site.temperature);
    if (ends_run(5, s.site.pressure))
        return 1;
    std::printf("pressure %.0f mb\n", s.site.pressure);
    use_site(s.site);

    if (s.line[5] == LineState::no_value)
        std::printf("orvik.ini line 6: no number; the default %d is kept\n",
                    static_cast<int>(s.time_scale));
    switch (s.line[5] == LineState::out_of_range ? -1 : s.time_scale) {
    case 0:
        std::printf("TDT and UT assumed equal.\n");
        break;
    case 1:
        std::printf("Input time is TDT.\n");
        break;
    case 2:
        std::printf("Input time is UT.\n");
        break;
    default:
        std::printf("Illegal jdflag\n");
        return 1;
    }
    jdflag = s.time_scale;

    if (ends_run(7, s.delta_t))
        return 1;
    dtgiven = s.delta_t;
    if (dtgiven != 0.0)
        std::printf("Using deltaT = %.2fs.\n", dtgiven);

    if (s.line[7] == LineState::out_of_range)
        std::printf("orvik.ini line 8: %s; it is not used\n", s.reason[7].c_str());
    else if (s.line[7] == LineState::taken)
        std::snprintf(defile, sizeof defile, "%s", s.ephemeris.c_str());
    return 0;
}

// Opens the tabulation file eph.ans of this run into ephfile and empties
// it. A symbolic link at that name is not followed, nothing is waited for,
// and anything but a regular file is refused; the file is locked (an
// exclusive advisory lock, held to the end of the run) before it is
// emptied, so that a second run in the same directory leaves the first
// run's records as they are. Each refusal is one console line, and the run
// goes on without the file (ephfile null).
static void open_ephans()
{
    ephfile = nullptr;
    int fd = ::open("eph.ans", O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0 && errno != ELOOP && errno != ENXIO && errno != EISDIR) {
        std::printf("Cannot create eph.ans; no tabulation file will be written.\n");
        return;
    }
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (fd >= 0)
            ::close(fd);
        std::printf("eph.ans is not a regular file; no tabulation file will be written.\n");
        return;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        std::printf("eph.ans is in use by another run; no tabulation file will be written.\n");
        return;
    }
    ::fcntl(fd, F_SETFL, 0);
    if (::ftruncate(fd, 0) != 0 || (ephfile = ::fdopen(fd, "w")) == nullptr) {
        ::close(fd);
        std::printf("Cannot create eph.ans; no tabulation file will be written.\n");
    }
}

// The files of an installed program's dialogue, after its settings file
// inipath (empty: none) was read: the ephemeris file its line 8 names,
// taken relative to its directory, else the installed one; the catalogue
// prompts offer the catalogues beside it, else the installed ones.
static void installed_files(const char *inipath)
{
    if (defile[0] != '\0' && inipath[0] != '\0') {
        char dir[DEFILE_SIZE];
        directory_of(inipath, dir, sizeof dir);
        std::string name = relative_list(dir, defile);
        if (name.size() < sizeof defile)
            std::strcpy(defile, name.c_str());
    } else if (defile[0] == '\0') {
        std::snprintf(defile, sizeof defile, "%s", installed_ephemeris().c_str());
    }
    catalogue_defaults(default_catalogue(inipath, "star.cat").c_str(),
                       default_catalogue(inipath, "orbit.cat").c_str());
}

// kinit: prints the banner, reads orvik.ini (readini), creates eph.ans and
// sets the derived constants. The settings file is ./orvik.ini; a program
// that finds its installed data beside itself (installed_datadir) takes
// the one the command line finds (cli_findini) and the files beside it or
// installed (installed_files), while one run from its build tree reads
// ./orvik.ini alone, whatever is installed. A value outside its line's
// range or an illegal time-scale flag ends the program with status 1
// before eph.ans is created. Returns 0.
int kinit()
{
    std::printf("orvik: apparent places from the JPL DE200 ephemeris\n");
    char data[DEFILE_SIZE];
    bool installed = installed_datadir(data, sizeof data);
    char inipath[DEFILE_SIZE] = "orvik.ini";
    if (installed)
        cli_findini(inipath, sizeof inipath);
    std::FILE *f = inipath[0] != '\0' ? open_ini(inipath) : nullptr;
    if (f != nullptr) {
        int refused = readini(f);
        std::fclose(f);
        if (refused)
            finish_failed();
    }
    if (installed)
        installed_files(inipath);

    open_ephans();
    record[0] = '\0';
    ephrecords = 0;
    ephbytes = 0;
    ephstopped = false;

    // The constants of the ephemeris file in use (DE200's until one is open).
    Clight = deinfo.clight;
    Clightaud = Clight * SECDAY / deinfo.au;
    Rearthau = radearth / deinfo.au;
    return 0;
}

// ephfield: adds one number, printed with format, to the record of the
// current step. Nothing is kept when eph.ans is absent.
void ephfield(const char *format, double x)
{
    if (ephfile == nullptr)
        return;
    std::size_t n = std::strlen(record);
    std::snprintf(record + n, sizeof record - n, format, x);
}

// ephend: writes the record of the current step with its line end to
// eph.ans in one write, so that the file only ever holds whole records and
// an interruption of the run loses no finished step. When the write fails
// or falls short (a full disk, a file-size limit), the file is cut back to
// the end of its last whole record, the console says so once, and no more
// records are written in this run.
void ephend()
{
    if (ephfile == nullptr || ephstopped) {
        record[0] = '\0';
        return;
    }
    char line[RECSIZE + 1];
    int n = std::snprintf(line, sizeof line, "%s\n", record);
    record[0] = '\0';
    ssize_t written;
    do
        written = ::write(fileno(ephfile), line, static_cast<std::size_t>(n));
    while (written < 0 && errno == EINTR);
    if (written == n) {
        ephrecords++;
        ephbytes += n;
        return;
    }
    ephstopped = true;
    if (written > 0) {
        // Shrinking a file needs no space: the cut succeeds on a full disk.
        [[maybe_unused]] int cut = ::ftruncate(fileno(ephfile), ephbytes);
    }
    std::printf("Cannot write eph.ans; it holds %ld whole records; no more will be written.\n",
                ephrecords);
}

// Ends the program with status, closing eph.ans. When the console output
// cannot be written (console_written reports why), the status is 1.
[[noreturn]] static void end_run(int status)
{
    if (!console_written())
        status = 1;
    if (ephfile != nullptr) {
        std::fclose(ephfile);
        ephfile = nullptr;
    }
    std::exit(status);
}

// finish: ends the program with status 0, closing eph.ans. A record left
// unfinished by the interruption of a step is not written, so the file holds
// whole records only.
void finish()
{
    end_run(0);
}

// finish_failed: ends a run that could not do what was asked (a refused
// orvik.ini, a date outside the ephemeris, an unwritable console) with
// status 1, closing eph.ans with its whole records.
void finish_failed()
{
    end_run(1);
}

}  // namespace orvik
