// oscelem: prints the osculating elements of a body of the DE ephemeris at
// a date as one entry of an orbit catalogue.
//
//   oscelem BODY JD
//
// BODY is the body number of the ephemeris (1 Mercury, 2 Venus, 3 the
// Earth-Moon barycentre, 4 Mars ... 9 Pluto, 10 the Moon) and JD a Julian
// date in dynamical time (TDT) covered by the ephemeris file. The file is the
// one named on line 8 of orvik.ini, found as orvik's command-line mode finds it
// (./orvik.ini, then the user's and the installed one). The elements are
// heliocentric (geocentric for the Moon), referred to the mean ecliptic and
// equinox of J2000, with the epoch JD. Standard output receives only the two
// lines of the catalogue entry, so that it can be appended to a catalogue:
//
//   oscelem 4 2451545.0 >> orbit.cat
//
// Everything else (the ephemeris reader's opening lines, errors, usage) goes
// to standard error. Exit status 0 on success, 1 when the elements cannot be
// made, 2 for a usage error.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include "constants.h"
#include "orbits/orbits.h"
#include "dialogue/dialogue.h"
#include "cli/cli.h"
#include "orvik/body.h"
#include "orvik/ephemeris.h"
#include "orvik/errors.h"
#include "orvik/settings.h"

namespace {

using orvik::orbit;

constexpr int sunbody = 11;          // ephemeris body number of the Sun
constexpr int moonbody = 10;         // ephemeris body number of the geocentric Moon
// Dates accepted before the file is opened: the span of the longest JPL
// ephemeris, DE441 (13200 B.C. to A.D. 17191), Julian dates.
constexpr double jd_first = -3100015.5, jd_last = 8000016.5;

// The Moon has no built-in record: magnitude at 1 au from the Sun and the
// Earth at full phase (V(1,0) = +0.21) and the semidiameter at 1 au of a
// radius of 1737.4 km, arc seconds.
orbit moon = {"Moon", 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.21, 2.40,
              nullptr, nullptr, 0.0, 0.0, 0.0};

// Prints the usage on f.
void usage(std::FILE *f)
{
    std::fprintf(f,
                 "usage: oscelem BODY JD\n"
                 "  BODY  ephemeris body number: 1 Mercury, 2 Venus, 3 Earth-Moon barycentre,\n"
                 "        4 Mars, 5 Jupiter, 6 Saturn, 7 Uranus, 8 Neptune, 9 Pluto, 10 Moon\n"
                 "  JD    Julian date, dynamical time (TDT), within the ephemeris file\n"
                 "Prints the body's osculating elements at JD (heliocentric, the Moon's\n"
                 "geocentric; ecliptic and equinox J2000) as an orbit catalogue entry.\n"
                 "The ephemeris file is the one named on line 8 of ./orvik.ini (else of\n"
                 "$XDG_CONFIG_HOME/orvik/orvik.ini, else of the installed one).\n"
                 "Example: oscelem 4 2451545.0 >> orbit.cat\n");
}

// The whole of text as an integer in [lo, hi].
bool whole_integer(const char *text, long lo, long hi, long *value)
{
    char *end;
    errno = 0;
    long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || errno == ERANGE || v < lo || v > hi)
        return false;
    *value = v;
    return true;
}

// The whole of text as a finite number.
bool whole_double(const char *text, double *value)
{
    char *end;
    double v = std::strtod(text, &end);
    if (end == text || *end != '\0' || !std::isfinite(v))
        return false;
    *value = v;
    return true;
}

// The ephemeris file of the run.
std::string ephemeris;

// The ephemeris file name into ephemeris, found as orvik's command-line
// mode finds it: line 8 of ./orvik.ini, else of
// $XDG_CONFIG_HOME/orvik/orvik.ini, else of the installed sample, taken
// relative to that file's directory; without one, the installed DE file.
// False, with a message, when there is none.
bool ephemeris_name()
{
    char ini[4096];
    std::string text;
    if (orvik::cli_findini(ini, sizeof ini)) {
        orvik::Result<std::string> file = orvik::settings_file_text(ini);
        if (!file.has_value()) {
            std::fprintf(stderr, "oscelem: cannot read %s, which names the ephemeris file\n", ini);
            return false;
        }
        text = file.value();
    }
    // Only line 8 matters here: the other lines are not checked.
    orvik::Settings defaults{orvik::current_site(), 0, 0.0, "", {}, {}};
    orvik::Result<orvik::Settings> read = orvik::read_settings_lines(text, defaults);
    std::string named = read.has_value() ? read.value().ephemeris : "";
    std::string name;
    if (!named.empty()) {
        std::string dir = ini;
        std::size_t slash = dir.rfind('/');
        dir = slash == std::string::npos ? "" : dir.substr(0, slash + 1);
        name = named[0] == '/' ? named : dir + named;
    } else {
        char data[4096];
        if (orvik::datadir(data, sizeof data))
            name = std::string(data) + "/de200.bin";
    }
    if (name.empty()) {
        std::fprintf(stderr, "oscelem: no orvik.ini names an ephemeris file on line 8\n");
        return false;
    }
    ephemeris = name;
    // The reader's own messages (a damaged record) name defile.
    std::snprintf(orvik::defile, sizeof orvik::defile, "%s", name.c_str());
    return true;
}

// Sends standard output to standard error until restore_stdout: the
// ephemeris reader prints its opening lines on
// standard output, which is kept for the catalogue entry. Returns the saved
// descriptor, -1 when it cannot divert (output then stays where it was).
int divert_stdout()
{
    std::fflush(stdout);
    int saved = dup(STDOUT_FILENO);
    if (saved >= 0 && dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
        close(saved);
        saved = -1;
    }
    return saved;
}

// Gives standard output back the descriptor saved by divert_stdout.
void restore_stdout(int saved)
{
    std::fflush(stdout);
    if (saved >= 0) {
        dup2(saved, STDOUT_FILENO);
        close(saved);
    }
}

// Opens the named file as the ephemeris file, with the reader's own checks,
// and reports the opening on standard error; false, with the reason on
// standard error, when the reader would refuse it.
bool open_ephemeris(const char *name)
{
    char why[100];
    int r = orvik::deopen(name, why, sizeof why);
    if (r == 0) {
        int saved = divert_stdout();
        orvik::deannounce();
        restore_stdout(saved);
    }
    if (r == -1)
        std::fprintf(stderr, "oscelem: cannot open the ephemeris file %s: %s\n", name, why);
    else if (r != 0)
        std::fprintf(stderr, "oscelem: %s is not a usable JPL ephemeris file (%s)\n", name, why);
    return r == 0;
}

// Position (au) and velocity (au/day) of the body at J, J2000 equator:
// heliocentric for bodies 1 to 9, geocentric for the Moon. False when the
// file does not cover J; a damaged record ends the program with status 1
// and the reader's report on standard error.
bool body_state(int body, double J, double r[3], double v[3])
{
    double ps[3] = {0.0, 0.0, 0.0}, vs[3] = {0.0, 0.0, 0.0};
    int saved = divert_stdout();
    int status = orvik::jpl(J, body, r, v);
    if (status == 0 && body != moonbody)
        status = orvik::jpl(J, sunbody, ps, vs);
    if (status == -2)
        orvik::dedamaged();
    restore_stdout(saved);
    bool ok = status == 0;
    for (int k = 0; k < 3; k++) {
        r[k] -= ps[k];
        v[k] -= vs[k];
    }
    return ok;
}

// The record whose name, magnitude and semidiameter the entry takes.
const orbit *record_of(int body)
{
    static const orbit *const records[] = {
        &orvik::mercury, &orvik::venus, &orvik::earth, &orvik::mars, &orvik::jupiter,
        &orvik::saturn, &orvik::uranus, &orvik::neptune, &orvik::pluto, &moon,
    };
    return records[body - 1];
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
        usage(stdout);
        return 0;
    }
    if (argc != 3) {
        usage(stderr);
        return 2;
    }
    long body;
    if (!whole_integer(argv[1], 1, 10, &body)) {
        std::fprintf(stderr, "oscelem: body number must be 1 to 10, not \"%s\"\n", argv[1]);
        usage(stderr);
        return 2;
    }
    double J;
    if (!whole_double(argv[2], &J)) {
        std::fprintf(stderr, "oscelem: \"%s\" is not a Julian date\n", argv[2]);
        usage(stderr);
        return 2;
    }
    if (!(J >= jd_first && J <= jd_last)) {
        std::fprintf(stderr, "oscelem: JD %.9g is outside any ephemeris file\n", J);
        return 1;
    }

    if (!ephemeris_name() || !open_ephemeris(ephemeris.c_str()))
        return 1;
    double r[3], v[3];
    if (!body_state(static_cast<int>(body), J, r, v)) {
        std::fprintf(stderr, "oscelem: the ephemeris file %s does not cover JD %.6f\n",
                     ephemeris.c_str(), J);
        return 1;
    }

    orbit el;
    std::memcpy(&el, record_of(static_cast<int>(body)), sizeof el);
    int status = orvik::oparams(r, v, J, orvik::J2000, static_cast<int>(body), &orvik::deinfo, &el);
    if (status == orvik::OPARAMS_NOT_ELLIPTICAL) {
        std::fprintf(stderr, "Motion not elliptical\n");
        return 1;
    }
    if (status != 0) {
        std::fprintf(stderr, "oparams: body number %d is not 1 to 10\n", static_cast<int>(body));
        return 1;
    }

    // The name is the record's up to its first blank.
    char name[sizeof el.obname];
    std::memcpy(name, el.obname, sizeof name);
    name[sizeof name - 1] = '\0';
    name[std::strcspn(name, " ")] = '\0';

    // Every line stays within the 125 characters of a catalogue line; the
    // digits reproduce the doubles (epoch, a, dm, ecc) or come within 1e-14
    // degree of them (angles).
    std::printf("%.17g %.14f %.14f %.14f %.17g %.17g\n", el.epoch, el.i, el.W, el.w, el.a, el.dm);
    std::printf("%.17g %.14f %.1f %.2f %.2f %s\n", el.ecc, el.M, el.equinox, el.mag, el.sdiam,
                name);
    if (body == moonbody)
        std::fprintf(stderr, "oscelem: the Moon's elements are geocentric; orvik reads "
                             "catalogue orbits as heliocentric\n");
    return std::fflush(stdout) == 0 ? 0 : 1;
}
