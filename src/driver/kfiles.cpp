// Start-up: the initialisation file orvik.ini, the site, the derived
// constants, and the tabulation file eph.ans with its records.
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include "de200cd.h"
#include "protos.h"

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

// Values a site can have. A height of -12 km lies below the deepest ocean
// floor, 1e8 m is a quarter of the way to the Moon; the refraction
// formulas divide by 273 + T and turn absurd long before absolute zero.
const IniRange iniranges[NINIRANGES] = {
    {1, "longitude", -360.0, 360.0},    // degrees
    {2, "latitude", -90.0, 90.0},       // degrees
    {3, "height", -12000.0, 1.0e8},     // metres
    {4, "temperature", -100.0, 60.0},   // degrees Celsius
    {5, "pressure", 0.0, 2000.0},       // millibars
    {7, "Delta T", -1.0e6, 1.0e6},      // seconds
};

// ini_range: the range of the value of orvik.ini line number line, or null
// for a line that has none (6, the time-scale flag; 8, the file name).
const IniRange *ini_range(int line)
{
    for (const IniRange &r : iniranges)
        if (r.line == line)
            return &r;
    return nullptr;
}

// range_message: checks the value x against the range r. Returns 0 when x
// lies within it (bounds included); otherwise writes "<quantity> <x> is
// outside <low> ... <high>" into msg (size bytes) and returns 1. An
// infinite x (a number too large for a double) is shown as written, the
// text written, when that is given.
int range_message(const IniRange *r, double x, char *msg, std::size_t size, const char *written)
{
    if (x >= r->low && x <= r->high)
        return 0;
    if (!std::isfinite(x) && written != nullptr)
        std::snprintf(msg, size, "%s %s is outside %.15g ... %.15g", r->quantity, written, r->low,
                      r->high);
    else
        std::snprintf(msg, size, "%s %.15g is outside %.15g ... %.15g", r->quantity, x, r->low,
                      r->high);
    return 1;
}

// The number at the start of line as written, the blanks before it
// skipped, up to end (where scanning it stopped), into out (size bytes).
static void number_text(const char *line, const char *end, char *out, std::size_t size)
{
    while (line < end && std::isspace(static_cast<unsigned char>(*line)))
        line++;
    std::snprintf(out, size, "%.*s", static_cast<int>(end - line), line);
}

// iniline: next line of the initialisation file f into line (size bytes,
// INILINE for the values, more for the file name), without its line end.
// Of a longer line the first size - 1 characters are kept and the rest is
// discarded, so that every later line is still read as its own. Returns
// false when the file has ended.
bool iniline(std::FILE *f, char *line, int size)
{
    int n = 0;
    int ch;
    bool any = false;
    while ((ch = std::getc(f)) != EOF) {
        any = true;
        if (ch == '\n')
            break;
        if (n < size - 1)
            line[n++] = static_cast<char>(ch);
    }
    line[n] = '\0';
    return any;
}

// open_ini: opens the initialisation file path for reading, past a UTF-8
// byte-order mark at its start. The name is opened without blocking, so
// that a FIFO or a device cannot make start-up wait, and anything but a
// regular file is refused with a console line that says so. Returns the
// stream, or null when the file is missing, unreadable or refused.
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
    unsigned char bom[3];
    if (::read(fd, bom, sizeof bom) != 3 || bom[0] != 0xEF || bom[1] != 0xBB || bom[2] != 0xBF)
        ::lseek(fd, 0, SEEK_SET);
    std::FILE *f = ::fdopen(fd, "r");
    if (f == nullptr)
        ::close(fd);
    return f;
}

// The next line of f, line number lineno, as the value *x. A missing line
// keeps *x silently; a line that does not start with a number (or starts
// with NaN) keeps it and says so; a number too large for a double is one
// outside every range. Returns 1, after a console line naming the line, the value and
// the range, for a value outside the range of its line; 0 otherwise.
static int inivalue(std::FILE *f, int lineno, double *x)
{
    char line[INILINE];
    if (!iniline(f, line, sizeof line))
        return 0;
    double v;
    const char *end;
    if (!scan_double(line, &v, &end)) {
        std::printf("orvik.ini line %d: no number; the default %.15g is kept\n", lineno, *x);
        return 0;
    }
    char written[INILINE];
    number_text(line, end, written, sizeof written);
    char msg[160 + INILINE];
    const IniRange *r = ini_range(lineno);
    if (r != nullptr && range_message(r, v, msg, sizeof msg, written) != 0) {
        std::printf("orvik.ini line %d: %s\n", lineno, msg);
        return 1;
    }
    *x = v;
    return 0;
}

// The ephemeris file name of line, a line 8 of orvik.ini as read, its
// first blank-delimited word, into name (DEFILE_SIZE bytes): any name the
// system can open fits. Returns 1 when a name was read; -2 when the line
// is blank, -1 when the word is too long to be a file name; name is then
// untouched.
static int name_of(const char *line, char name[DEFILE_SIZE])
{
    const char *word = line;
    while (std::isspace(static_cast<unsigned char>(*word)))
        word++;
    std::size_t n = 0;
    while (word[n] != '\0' && !std::isspace(static_cast<unsigned char>(word[n])))
        n++;
    if (n == 0)
        return -2;
    if (n >= static_cast<std::size_t>(DEFILE_SIZE))
        return -1;
    std::memcpy(name, word, n);
    name[n] = '\0';
    return 1;
}

// The ephemeris file name on the next line of f into name (name_of).
// Returns as name_of does, or 0 when the line is missing.
static int ininame(std::FILE *f, char name[DEFILE_SIZE])
{
    char line[DEFILE_SIZE + 1];
    if (!iniline(f, line, sizeof line))
        return 0;
    return name_of(line, name);
}

// readini: reads the site, weather, time scale, Delta T and ephemeris file
// name from the initialisation file f into tlong, glat, height, attemp,
// atpress, jdflag, dtgiven and defile, derives the geocentric latitude
// tlat (degrees) and distance trho (equatorial radii) of the site, and
// prints the site report. The file name may be as long as any the system
// opens; a longer word is said and not used. Returns 0, or 1 after its
// message for a value outside its line's range or an illegal time-scale
// flag: the run must end.
int readini(std::FILE *f)
{
    if (inivalue(f, 1, &tlong) || inivalue(f, 2, &glat) || inivalue(f, 3, &height))
        return 1;

    geocentric(height);
    std::printf("Terrestrial east longitude %.4f deg\n", tlong);
    std::printf("geocentric latitude %.4f deg\n", tlat);
    std::printf("Earth radius %.5f\n", trho);

    if (inivalue(f, 4, &attemp))
        return 1;
    std::printf("temperature %.1f C\n", attemp);
    if (inivalue(f, 5, &atpress))
        return 1;
    std::printf("pressure %.0f mb\n", atpress);

    char line[INILINE];
    if (iniline(f, line, sizeof line)) {
        long flag;
        if (!scan_integer(line, &flag))
            std::printf("orvik.ini line 6: no number; the default %d is kept\n",
                        static_cast<int>(jdflag));
        else
            jdflag = static_cast<std::int16_t>(flag >= 0 && flag <= 2 ? flag : -1);
    }
    switch (jdflag) {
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

    if (inivalue(f, 7, &dtgiven))
        return 1;
    if (dtgiven != 0.0)
        std::printf("Using deltaT = %.2fs.\n", dtgiven);

    if (ininame(f, defile) == -1)
        std::printf("orvik.ini line 8: the file name is longer than %d characters; it is not used\n",
                    DEFILE_SIZE - 1);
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
        std::string name = relative_to(dir, defile);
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

// geocentric: the geocentric latitude tlat (degrees) and the distance from
// the Earth's centre trho (equatorial radii) of the site at the geodetic
// latitude glat (degrees) and the height height_m above the ellipsoid (metres).
void geocentric(double height_m)
{
    double phi = glat * DTR;
    double fl = 1.0 / EARTH_INVFLAT;
    double cphi = std::cos(phi);
    double sphi = std::sin(phi);
    double p = 1.0 / std::sqrt(cphi * cphi + (1.0 - fl) * (1.0 - fl) * sphi * sphi);
    double q = (1.0 - fl) * (1.0 - fl) * p;
    double u = aearth * p + height_m;
    double w = aearth * q + height_m;
    double rho = std::hypot(u * cphi, w * sphi);   // metres
    double c = u * cphi / rho;
    tlat = std::acos(c > 1.0 ? 1.0 : c) * RTD;
    if (glat < 0.0)
        tlat = -tlat;
    trho = rho / aearth;
}

// Says in msg (size bytes) that line, a line of orvik.ini as read, is not
// what it should be: its text in quotes, without a carriage return at its
// end, and then what (" is not a number").
static void line_is_not(const char *line, const char *what, char *msg, std::size_t size)
{
    int n = static_cast<int>(std::strlen(line));
    if (n > 0 && line[n - 1] == '\r')
        n--;
    std::snprintf(msg, size, "\"%.*s\"%s", n, line, what);
}

// readini_values: reads the initialisation file path as readini reads its
// lines, without printing anything: east longitude, geodetic latitude,
// height, temperature, pressure, time-scale flag, Delta T and the
// ephemeris file name into *v. A line that the file lacks keeps what *v
// held; v->jdflag_read and v->dename[0] tell whether lines 6 and 8 gave
// one. Returns 0; -1 when the file cannot be opened or read or is not a
// regular file; or the number of the first line that is empty or does not
// start with a number (NaN is none), whose value lies outside its range
// (ini_range) or, for line 6, is not 0, 1 or 2, or, for line 8, is blank
// or too long to be a file name, with the reason in msg (size bytes; the
// line's text as read, quoted, when it holds no number). Such a line keeps
// what *v held.
int readini_values(const char *path, IniValues *v, char *msg, std::size_t size)
{
    struct stat st;
    if (::stat(path, &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    std::FILE *f = open_ini(path);
    if (f == nullptr)
        return -1;
    double *values[] = {&v->tlong, &v->glat, &v->height, &v->attemp, &v->atpress};
    char line[INILINE];
    int refused = 0;
    char written[INILINE];
    const char *end;
    for (int k = 0; k < 5 && iniline(f, line, sizeof line); k++) {
        double x;
        if (!scan_double(line, &x, &end)) {
            if (refused == 0) {
                line_is_not(line, " is not a number", msg, size);
                refused = k + 1;
            }
            continue;
        }
        number_text(line, end, written, sizeof written);
        if (refused == 0 && range_message(ini_range(k + 1), x, msg, size, written) != 0)
            refused = k + 1;
        *values[k] = x;
    }
    long flag;
    v->jdflag_read = false;
    if (iniline(f, line, sizeof line)) {
        if (!scan_integer(line, &flag, &end)) {
            if (refused == 0) {
                line_is_not(line, " is not a number", msg, size);
                refused = 6;
            }
        } else {
            v->jdflag = flag;
            v->jdflag_read = true;
            if (refused == 0 && (flag < 0 || flag > 2)) {
                number_text(line, end, written, sizeof written);
                std::snprintf(msg, size, "time-scale flag %s is not 0, 1 or 2", written);
                refused = 6;
            }
        }
    }
    double x;
    if (iniline(f, line, sizeof line)) {
        if (!scan_double(line, &x, &end)) {
            if (refused == 0) {
                line_is_not(line, " is not a number", msg, size);
                refused = 7;
            }
        } else {
            number_text(line, end, written, sizeof written);
            if (refused == 0 && range_message(ini_range(7), x, msg, size, written) != 0)
                refused = 7;
            v->dtgiven = x;
        }
    }
    v->dename[0] = '\0';
    char nameline[DEFILE_SIZE + 1];
    int named = iniline(f, nameline, sizeof nameline) ? name_of(nameline, v->dename) : 0;
    if (named < 0 && refused == 0) {
        if (named == -1)
            std::snprintf(msg, size, "the file name is longer than %d characters",
                          DEFILE_SIZE - 1);
        else
            line_is_not(nameline, " names no ephemeris file", msg, size);
        refused = 8;
    }
    bool failed = std::ferror(f) != 0;
    std::fclose(f);
    return failed ? -1 : refused;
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
