// The JPL DE200 ephemeris file: Chebyshev evaluation of one body at a date,
// and the heliocentric and barycentric body vectors built from it.
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include "de200cd.h"
#include "protos.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "the ephemeris file is big-endian and is byte-reversed for a little-endian host");

namespace orvik {

std::int16_t defd = 0;
char defile[80] = "";
double JDb = 2305424.5;
double pobjb[3], vobjb[3], pobjh[3], vobjh[3], psunb[3], vsunb[3], pearthb[3], vearth[3];
double jvearth = -1.0;

constexpr int maxcof = 18;       // coefficients per component the reader can hold
constexpr double maxrec = 2147483647.0;   // largest record number (32-bit long)

static int defh = -1;            // descriptor of the open ephemeris file, -1 when none

// Reads n bytes at the current position of the ephemeris file into buf,
// through as many reads as the system needs. Returns true when all n arrived.
static bool readfull(void *buf, std::size_t n)
{
    char *b = static_cast<char *>(buf);
    while (n > 0) {
        ssize_t got = ::read(defh, b, n);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        b += got;
        n -= static_cast<std::size_t>(got);
    }
    return true;
}

// Opens defile as the ephemeris file: a regular file long enough to hold the
// two header records and the first word of data record 0, that word being a
// finite date. On success keeps the descriptor, takes JDb from that word,
// prints the opening lines and returns true; otherwise returns false with
// nothing kept. The name is opened without blocking, so that a pipe or
// device is refused at once, and without access-time updates, which would
// otherwise cost the kernel work on each of the tens of thousands of small
// reads of a run; only the file's owner may ask for that, so anyone else
// opens it plainly.
static bool opende()
{
    int fd = ::open(defile, O_RDONLY | O_NONBLOCK | O_NOATIME);
    if (fd < 0 && errno == EPERM)
        fd = ::open(defile, O_RDONLY | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st;
    double first;
    bool good = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                st.st_size >= static_cast<off_t>(rec0) + static_cast<off_t>(sizeof first) &&
                ::pread(fd, &first, sizeof first, rec0) == static_cast<ssize_t>(sizeof first);
    if (good) {
        swapend(&first);
        good = std::isfinite(first);
    }
    if (!good) {
        ::close(fd);
        return false;
    }
    ::fcntl(fd, F_SETFL, 0);
    if (defh >= 0)
        ::close(defh);
    defh = fd;
    defd = static_cast<std::int16_t>(fd < 32767 ? fd : 32767);
    std::printf("Opened %s\n", defile);
    JDb = first;
    std::printf("First date in file = %.8E\n", JDb);
    return true;
}

// swapend: reverses the eight bytes of the double at x in place (big-endian
// file order to host order and back). Every coefficient read passes through
// here, so the 64-bit image is reversed at once (one byte-swap instruction)
// rather than byte by byte.
void swapend(double *x)
{
    static_assert(sizeof(double) == sizeof(std::uint64_t), "a double is eight bytes");
    std::uint64_t b;
    std::memcpy(&b, x, sizeof b);
    b = __builtin_bswap64(b);
    std::memcpy(x, &b, sizeof b);
}

// jpl: evaluates body iobj of the ephemeris directory (1 Mercury ... 9 Pluto,
// 3 the Earth-Moon barycentre, 10 the geocentric Moon, 11 the Sun, 12 the
// nutations) at the Julian date JD (the file's dynamical time). Bodies 1-11:
// p receives the position (au) and v the velocity (au/day), J2000 equator,
// relative to the solar-system barycentre (the Moon: to the Earth's centre).
// Body 12: p[0], p[1] receive the nutation in longitude and in obliquity
// (radians) and v[0], v[1] their rates (radians/day). The file, named by
// defile, is opened on the first call; while it cannot be opened the
// operator is asked for another name. Returns 0, or -1 for a date before
// the file, a body outside the directory, or a read falling short (a date
// past the end of the file); the components read before a short read stay
// stored.
int jpl(double JD, int iobj, double *p, double *v)
{
    while (defd <= 0) {
        if (defd < 0) {
            std::printf("Enter DE file name ? ");
            if (getline_console(defile, sizeof defile) < 0)
                finish();
        }
        if (opende())
            break;
        std::printf("Can't find DE file <%s>\n", defile);
        defd = -1;
    }

    if (!(JD >= JDb))
        return -1;
    if (iobj < 1 || iobj > 12)
        return -1;
    const std::int16_t *row = objs[iobj - 1];
    const int first = row[0], nc = row[1], subis = row[2];
    const int ndim = iobj == 12 ? 2 : 3;

    // Data record and its start date.
    double x = (JD - JDb) / JDi;
    if (!(x < maxrec))
        return -1;
    std::int32_t recno = static_cast<std::int32_t>(x);
    double JD0 = recno * JDi + JDb;
    off_t bcnt = static_cast<off_t>(recno) * recsiz + rec0 + static_cast<off_t>(first - 1) * 8;

    // Sub-interval within the record.
    double JDs = JDi / subis;
    if (subis > 1) {
        int j = static_cast<int>((JD - JD0) / JDs);
        if (j > subis - 1)
            j = subis - 1;
        JD0 = j * JDs + JD0;
        bcnt += static_cast<off_t>(j) * (ndim * 8 * nc);
    }

    if (::lseek(defh, bcnt, SEEK_SET) != bcnt)
        return -1;
    double t = (JD - JD0) / JDs;
    t = 2.0 * t - 1.0;

    // Chebyshev polynomials and their derivatives at t.
    long double pcofs[maxcof], vcofs[maxcof];
    long double u = 2.0L * t;
    pcofs[0] = 1.0L;
    pcofs[1] = t;
    vcofs[0] = 0.0L;
    vcofs[1] = 1.0L;
    for (int i = 2; i < nc; i++) {
        pcofs[i] = u * pcofs[i - 1] - pcofs[i - 2];
        vcofs[i] = 2.0L * pcofs[i - 1] + u * vcofs[i - 1] - vcofs[i - 2];
    }

    const long double h = 0.5L * JDs;   // days per unit of normalised time
    for (int k = 0; k < ndim; k++) {
        double cofs[maxcof];
        if (!readfull(cofs, static_cast<std::size_t>(nc) * sizeof cofs[0]))
            return -1;
        long double ps = 0.0L, vs = 0.0L;
        for (int i = nc - 1; i >= 0; i--) {
            swapend(&cofs[i]);
            ps += pcofs[i] * cofs[i];
            vs += vcofs[i] * cofs[i];
        }
        if (iobj == 12) {
            p[k] = static_cast<double>(ps);
            v[k] = static_cast<double>(vs / h);
        } else {
            p[k] = static_cast<double>(ps / au);
            v[k] = static_cast<double>(vs / (h * au));
        }
    }
    return 0;
}

// Evaluates body iobj at J into p and v; a failure (a date outside the
// ephemeris file) ends the program with the boundary message.
static void jplorend(double J, int iobj, double *p, double *v)
{
    if (jpl(J, iobj, p, v) != 0) {
        std::printf("Error, DE file boundary violation\n");
        finish_failed();
    }
}

// kepjpl: the position of a body from the ephemeris file at the Julian date
// J (dynamical time). With e the Earth's record: the Earth; otherwise, by
// objnum, the geocentric Moon (3) or a major planet (1, 2, 4 to 9); any other
// code gives the Sun itself. rect receives the position relative to the Sun
// (the Moon: to the Earth's centre), J2000 equator, au; polar its longitude
// (0 to 2 pi) and latitude (radians) on the J2000 ecliptic and its length
// (au). Also sets psunb, vsunb, pobjb, vobjb, pobjh, vobjh, and for the
// Earth pearthb, vearth and jvearth. A date outside the file ends the
// program. Returns 0.
int kepjpl(double J, const orbit *e, double rect[3], double polar[3])
{
    jplorend(J, 11, psunb, vsunb);

    if (e == &earth) {
        double pm[3], vm[3];
        jplorend(J, 10, pm, vm);
        jplorend(J, 3, pobjb, vobjb);
        double ratio = 1.0 / (emrat + 1.0);
        for (int k = 0; k < 3; k++) {
            pobjh[k] = pobjb[k] - psunb[k];
            vobjh[k] = vobjb[k] - vsunb[k];
            pobjh[k] -= pm[k] * ratio;
            vobjh[k] -= vm[k] * ratio;
            pearthb[k] = pobjh[k] + psunb[k];
            vearth[k] = vobjh[k] + vsunb[k];
        }
        jvearth = J;
    } else if (objnum == 3) {
        double pm[3], vm[3];
        jplorend(J, 10, pm, vm);
        for (int k = 0; k < 3; k++) {
            pobjb[k] = pobjh[k] = pm[k];
            vobjb[k] = vobjh[k] = vm[k];
        }
    } else if (objnum >= 1 && objnum <= 9) {
        jplorend(J, objnum, pobjb, vobjb);
        for (int k = 0; k < 3; k++) {
            pobjh[k] = pobjb[k] - psunb[k];
            vobjh[k] = vobjb[k] - vsunb[k];
        }
    } else {
        for (int k = 0; k < 3; k++) {
            pobjb[k] = psunb[k];
            vobjb[k] = vsunb[k];
            pobjh[k] = vobjh[k] = 0.0;
        }
    }

    for (int k = 0; k < 3; k++)
        rect[k] = pobjh[k];

    epsiln(J2000);
    double x = pobjh[0], y = pobjh[1], z = pobjh[2];
    double r = std::sqrt(x * x + y * y + z * z);
    polar[2] = r;
    double yp = coseps * y + sineps * z;
    double zp = -sineps * y + coseps * z;
    polar[0] = zatan2(x, yp);
    double sinb = r != 0.0 ? zp / r : 0.0;
    polar[1] = std::asin(sinb > 1.0 ? 1.0 : (sinb < -1.0 ? -1.0 : sinb));
    return 0;
}

}  // namespace orvik
