// Start-up: the initialisation file orvik.ini, the site, the derived
// constants, and the tabulation file eph.ans with its records.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
std::int16_t ephprint = 0;
double Clight = 0.0;
double Clightaud = 0.0;
double Rearthau = 0.0;

constexpr double flat = 298.257222;   // inverse flattening of the Earth's ellipsoid
static double height = 0.0;          // observer's height above the ellipsoid, metres

constexpr int RECSIZE = 160;    // one eph.ans record: at most four fields of 18 characters
static char record[RECSIZE];    // the record being built for the current step

// iniline: next line of the initialisation file f into line (INILINE
// bytes), without its line end; a longer line is read in pieces of
// INILINE - 1 characters, its remainder counting as the next line. Returns
// false when the file has ended.
bool iniline(std::FILE *f, char line[INILINE])
{
    int n = 0;
    int ch = EOF;
    while (n < INILINE - 1 && (ch = std::getc(f)) != EOF && ch != '\n')
        line[n++] = static_cast<char>(ch);
    if (n == INILINE - 1) {
        ch = std::getc(f);
        if (ch != '\n' && ch != EOF)
            std::ungetc(ch, f);
    }
    line[n] = '\0';
    return n > 0 || ch == '\n';
}

// Opens the initialisation file; null when it is missing or cannot be read
// (a directory of that name, say).
static std::FILE *open_ini()
{
    std::FILE *f = std::fopen("orvik.ini", "r");
    if (f == nullptr)
        return nullptr;
    int ch = std::getc(f);
    if (ch == EOF && std::ferror(f)) {
        std::fclose(f);
        return nullptr;
    }
    if (ch != EOF)
        std::ungetc(ch, f);
    return f;
}

// Next line's leading number into *x; *x keeps its value for a missing line
// or one that does not start with a number.
static void inidouble(std::FILE *f, double *x)
{
    char line[INILINE];
    double v;
    if (iniline(f, line) && scan_double(line, &v))
        *x = v;
}

// kinit: prints the banner, reads orvik.ini (site, weather, time scale,
// Delta T, ephemeris file name), derives the geocentric latitude and radius
// of the site, creates eph.ans and sets the derived constants. An illegal
// time-scale flag ends the program. Returns 0.
int kinit()
{
    std::printf("orvik: apparent places from the JPL DE200 ephemeris\n");
    std::FILE *f = open_ini();
    if (f != nullptr) {
        inidouble(f, &tlong);
        inidouble(f, &glat);
        inidouble(f, &height);

        // Geodetic to geocentric latitude and distance from the Earth's centre.
        double phi = glat * DTR;
        double fl = 1.0 / flat;
        double cphi = std::cos(phi);
        double sphi = std::sin(phi);
        double p = 1.0 / std::sqrt(cphi * cphi + (1.0 - fl) * (1.0 - fl) * sphi * sphi);
        double q = (1.0 - fl) * (1.0 - fl) * p;
        double u = aearth * p + height;
        double w = aearth * q + height;
        double rho = std::hypot(u * cphi, w * sphi);   // metres; no overflow for any height
        double c = u * cphi / rho;
        tlat = std::acos(c > 1.0 ? 1.0 : c) * RTD;
        if (glat < 0.0)
            tlat = -tlat;
        trho = rho / aearth;
        std::printf("Terrestrial east longitude %.4f deg\n", tlong);
        std::printf("geocentric latitude %.4f deg\n", tlat);
        std::printf("Earth radius %.5f\n", trho);

        inidouble(f, &attemp);
        std::printf("temperature %.1f C\n", attemp);
        inidouble(f, &atpress);
        std::printf("pressure %.0f mb\n", atpress);

        char line[INILINE];
        long flag;
        if (iniline(f, line) && scan_integer(line, -32768, 32767, &flag))
            jdflag = static_cast<std::int16_t>(flag);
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
            std::fclose(f);
            std::exit(0);
        }

        inidouble(f, &dtgiven);
        if (dtgiven != 0.0)
            std::printf("Using deltaT = %.2fs.\n", dtgiven);

        char name[INILINE];
        if (iniline(f, line) && std::sscanf(line, "%79s", name) == 1)
            std::strcpy(defile, name);
        std::fclose(f);
    }

    ephfile = std::fopen("eph.ans", "w");
    if (ephfile == nullptr)
        std::printf("Cannot create eph.ans; no tabulation file will be written.\n");
    ephprint = 0;
    record[0] = '\0';

    // The constants of the ephemeris file in use (DE200's until one is open).
    Clight = deinfo.clight;
    Clightaud = Clight * 86400.0 / deinfo.au;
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

// ephend: writes the record of the current step, with its line end, to
// eph.ans, and passes it on to the system at once, so that an interruption
// of the run loses no finished step. A failed write is reported the first
// time only.
void ephend()
{
    static bool failed = false;
    if (ephfile == nullptr)
        return;
    std::fprintf(ephfile, "%s\n", record);
    record[0] = '\0';
    if (std::fflush(ephfile) != 0 && !failed) {
        failed = true;
        std::printf("Cannot write eph.ans; records are being lost.\n");
    }
}

// finish: ends the program with status 0, closing eph.ans. A record left
// unfinished by the interruption of a step is not written, so the file holds
// complete records only.
void finish()
{
    if (ephfile != nullptr) {
        std::fclose(ephfile);
        ephfile = nullptr;
    }
    std::fflush(stdout);
    std::exit(0);
}

}  // namespace orvik
