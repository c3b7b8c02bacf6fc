// The JPL ephemeris file as a handle: its opening and checks, the reading
// and checking of its data records into the caller's cache, and the
// Chebyshev evaluation of one item at a date.
#include "orvik/ephemeris.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include "constants.h"
#include "ephem/daf.h"
#include "ephem/de200cd.h"
#include "ephem/ephem.h"
#include "orvik/errors.h"
#include "orvik/events.h"
#include "orvik/librations.h"
#include "orvik/place.h"

namespace orvik {

constexpr double DATE_TOL = 1.0e-6;   // days: a record's date words against its place
constexpr int WHYSIZE = 100;          // a refusal's reason

// The sizes no value of an item can exceed. A Chebyshev polynomial lies
// within -1 ... 1 over its interval, so the sum of the absolute values of a
// component's coefficients bounds the component over its sub-interval:
// a record whose sums exceed these holds no ephemeris.
constexpr double MOON_REACH = 1.0e6;    // km: the Moon keeps within 407000 km of the Earth
constexpr double NUTATION_REACH = 1.0;  // radians: the nutations stay below 1e-4 rad
constexpr double MANTLE_REACH = 1.0;    // radians/day: the lunar mantle's angular velocity
                                        // (item 14) is the Moon's turn, 0.23 rad/day
constexpr double TDB_REACH = 1.0;       // seconds: TT - TDB (item 15) stays within 2 ms
// The librations' psi counts the Moon's turns (0.23 rad a day) since the
// epoch of its angles, a size set by the file, not by the Moon: it is
// bounded by what the file's first and last records hold (the turning goes
// one way, so the angle is largest at an end of the file), doubled, and a
// turn more for the two angles that only swing. Those end records
// themselves are held to LIBRATION_REACH.
constexpr double LIBRATION_MARGIN = 2.0;

// Names of the items 1-15, as a refusal names them.
constexpr const char *item_names[served_items] = {
    "Mercury", "Venus", "the Earth-Moon barycentre", "Mars", "Jupiter", "Saturn", "Uranus",
    "Neptune", "Pluto", "the Moon", "the Sun", "the nutations", "the librations",
    "the lunar mantle's angular velocity", "TT-TDB"};

// swapend: reverses the eight bytes of the double at x in place (one byte
// order to the other). Every word read from a file of the other byte order
// passes through here, so the 64-bit image is reversed at once (one
// byte-swap instruction) rather than byte by byte.
void swapend(double *x)
{
    static_assert(sizeof(double) == sizeof(std::uint64_t), "a double is eight bytes");
    std::uint64_t b;
    std::memcpy(&b, x, sizeof b);
    b = __builtin_bswap64(b);
    std::memcpy(x, &b, sizeof b);
}

void EphemerisCache::clear()
{
    for (Slot &s : slots) {
        s.recno = -1;
        s.used = 0;
    }
    for (Evaluation &e : last)
        e.jd = NAN;
    for (KernelRecord &k : kernel)
        k.segment = k.recno = -1;
    requests = 0;
}

Ephemeris::Ephemeris(Ephemeris &&other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)), file_(other.file_),
      layout_(other.layout_), kernels_(std::move(other.kernels_)),
      constants_assumed_(other.constants_assumed_)
{
    for (int k = 0; k < 3; k++)
        libbound_[k] = other.libbound_[k];
    std::memcpy(terms_, other.terms_, sizeof terms_);
    std::memcpy(nterms_, other.nterms_, sizeof nterms_);
}

Ephemeris &Ephemeris::operator=(Ephemeris &&other) noexcept
{
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::move(other.path_);
        file_ = other.file_;
        layout_ = other.layout_;
        for (int k = 0; k < 3; k++)
            libbound_[k] = other.libbound_[k];
        kernels_ = std::move(other.kernels_);
        constants_assumed_ = other.constants_assumed_;
        std::memcpy(terms_, other.terms_, sizeof terms_);
        std::memcpy(nterms_, other.nterms_, sizeof nterms_);
    }
    return *this;
}

Ephemeris::~Ephemeris()
{
    if (fd_ >= 0)
        ::close(fd_);
}

// Reads up to n bytes at offset off of fd into buf; returns the count read.
static std::size_t readat(int fd, unsigned char *buf, std::size_t n, off_t off)
{
    std::size_t got = 0;
    while (got < n) {
        ssize_t r = ::pread(fd, buf + got, n - got, off + static_cast<off_t>(got));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        got += static_cast<std::size_t>(r);
    }
    return got;
}

// A refusal of open_ephemeris: the reason, and its kind into *refusal.
static Error refused(EphemerisRefusal kind, EphemerisRefusal *refusal, const char *reason)
{
    if (refusal != nullptr)
        *refusal = kind;
    return Error{reason};
}

// Opens path for reading without blocking (a pipe or device is then
// refused at once), without access-time updates where the owner allows;
// returns the descriptor and fills *st, or -1 with why the path is refused.
static int open_regular(const std::string &path, struct stat *st, const char **why)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOATIME);
    if (fd < 0 && errno == EPERM)
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0) {
        *why = std::strerror(errno);
        return -1;
    }
    if (::fstat(fd, st) != 0 || !S_ISREG(st->st_mode)) {
        ::close(fd);
        *why = "not a regular file";
        return -1;
    }
    return fd;
}

// The identity of the file of st.
static EphemerisFileId file_identity(const struct stat &st)
{
    EphemerisFileId id;
    id.device = static_cast<std::uint64_t>(st.st_dev);
    id.inode = static_cast<std::uint64_t>(st.st_ino);
    id.size = static_cast<std::int64_t>(st.st_size);
    id.changed_s = static_cast<std::int64_t>(st.st_mtim.tv_sec);
    id.changed_ns = static_cast<std::int64_t>(st.st_mtim.tv_nsec);
    return id;
}

// True when the file open on fd starts as a DAF file does.
static bool daf_file(int fd)
{
    char word[4];
    return ::pread(fd, word, sizeof word, 0) == static_cast<ssize_t>(sizeof word) &&
           std::memcmp(word, "DAF/", sizeof word) == 0;
}

Result<Ephemeris> open_ephemeris(const std::string &path, EphemerisRefusal *refusal)
{
    return open_ephemeris(std::vector<std::string>{path}, refusal);
}

Result<Ephemeris> open_ephemeris(const std::vector<std::string> &paths, EphemerisRefusal *refusal)
{
    if (paths.empty())
        return refused(EphemerisRefusal::cannot_open, refusal, "no ephemeris file named");
    const std::string &path = paths[0];
    const char *cannot = nullptr;
    struct stat st;
    int fd = open_regular(path, &st, &cannot);
    if (fd < 0)
        return refused(EphemerisRefusal::cannot_open, refusal, cannot);
    if (paths.size() > 1 || daf_file(fd)) {
        ::close(fd);
        Ephemeris eph;
        eph.kernels_ = std::make_unique<KernelSet>();
        KernelSet &set = *eph.kernels_;
        for (const std::string &name : paths) {
            const std::string whose = paths.size() > 1 ? name + ": " : std::string();
            fd = open_regular(name, &st, &cannot);
            if (fd < 0)
                return refused(EphemerisRefusal::cannot_open, refusal, (whose + cannot).c_str());
            DafFile f;
            f.fd = fd;
            f.path = name;
            set.files.push_back(std::move(f));
            const EphemerisFileId id = file_identity(st);
            if (set.files.size() == 1)
                eph.file_ = id;
            else {
                // The cache's key for the set: the files' identities folded.
                eph.file_.inode = eph.file_.inode * 1000003u ^ id.inode;
                eph.file_.size += id.size;
                eph.file_.changed_s ^= id.changed_s;
                eph.file_.changed_ns ^= id.changed_ns;
            }
            char why[WHYSIZE];
            if (!daf_file(fd)) {
                return refused(EphemerisRefusal::not_usable, refusal,
                               (whose + "neither an SPK kernel nor a binary PCK").c_str());
            }
            if (daf_read(&set, static_cast<int>(set.files.size()) - 1, id.size, why,
                         sizeof why) != 0)
                return refused(EphemerisRefusal::not_usable, refusal, (whose + why).c_str());
            ::fcntl(fd, F_SETFL, 0);
        }
        char why[WHYSIZE];
        if (assemble_kernels(set, &eph.layout_, eph.terms_, eph.nterms_, why, sizeof why) != 0)
            return refused(EphemerisRefusal::not_usable, refusal, why);
        eph.constants_assumed_ = !kernel_constants(set, &eph.layout_);
        for (std::size_t i = 0; i < paths.size(); i++)
            eph.path_ += (i ? ";" : "") + paths[i];
        return Result<Ephemeris>(std::move(eph));
    }
    std::size_t want = static_cast<std::uint64_t>(st.st_size) < deheadbytes
                           ? static_cast<std::size_t>(st.st_size) : deheadbytes;
    std::vector<unsigned char> head(want);
    std::size_t got = readat(fd, head.data(), want, 0);
    if (got < want) {
        ::close(fd);
        return refused(EphemerisRefusal::not_usable, refusal, "read error");
    }
    Ephemeris eph;
    char why[WHYSIZE];
    if (dehead(head.data(), got, st.st_size, &eph.layout_, why, sizeof why) != 0) {
        ::close(fd);
        return refused(EphemerisRefusal::not_usable, refusal, why);
    }
    ::fcntl(fd, F_SETFL, 0);
    eph.fd_ = fd;
    eph.path_ = path;
    eph.file_ = file_identity(st);
    eph.bound_librations();
    return Result<Ephemeris>(std::move(eph));
}

// Reads data record recno whole into rec (recwords doubles), in one
// positioned read, in the host's byte order. Returns false when the read
// falls short or the record's date words are not the dates of its place.
bool Ephemeris::read_record(std::int32_t recno, double *rec) const
{
    const std::size_t bytes = static_cast<std::size_t>(layout_.recwords) * sizeof rec[0];
    const off_t at = static_cast<off_t>(layout_.data0) +
                     static_cast<off_t>(recno) * layout_.recwords * static_cast<off_t>(8);
    ssize_t got;
    do
        got = ::pread(fd_, rec, bytes, at);
    while (got < 0 && errno == EINTR);
    if (got != static_cast<ssize_t>(bytes))
        return false;
    if (layout_.swap)
        for (int i = 0; i < layout_.recwords; i++)
            swapend(&rec[i]);
    const double recstart = recno * layout_.span + layout_.start;
    return std::fabs(rec[0] - recstart) <= DATE_TOL &&
           std::fabs(rec[1] - (recstart + layout_.span)) <= DATE_TOL;
}

// The largest sum of absolute coefficients over the sub-intervals of
// component k of directory item i (from 0) of layout lay in rec; NaN when
// a coefficient is not finite.
static double item_sum(const delayout &lay, const double *rec, int i, int k)
{
    const int first = lay.item[i][0], nc = lay.item[i][1], subis = lay.item[i][2];
    const int ndim = deitem_components(i);
    double largest = 0.0;
    for (int j = 0; j < subis; j++) {
        const double *c = rec + first - 1 + (j * ndim + k) * nc;
        double sum = 0.0;
        for (int n = 0; n < nc; n++)
            sum += std::fabs(c[n]);
        if (!std::isfinite(sum))
            return NAN;
        largest = sum > largest ? sum : largest;
    }
    return largest;
}

// The bounds of the libration angles of the file into libbound_, from its
// first and last data records (those that read soundly); LIBRATION_REACH
// when neither does or the file has no librations.
void Ephemeris::bound_librations()
{
    const int lib = static_cast<int>(EphemerisItem::librations) - 1;
    for (double &b : libbound_)
        b = LIBRATION_REACH;
    if (layout_.item[lib][1] == 0)
        return;
    double largest[3] = {-1.0, -1.0, -1.0};
    std::vector<double> rec(static_cast<std::size_t>(layout_.recwords));
    for (std::int32_t recno : {0, layout_.nrec - 1}) {
        if (!read_record(recno, rec.data()))
            continue;
        for (int k = 0; k < 3; k++) {
            double sum = item_sum(layout_, rec.data(), lib, k);
            if (sum <= LIBRATION_REACH && sum > largest[k])
                largest[k] = sum;
        }
    }
    for (int k = 0; k < 3; k++)
        if (largest[k] >= 0.0)
            libbound_[k] = std::fmin(LIBRATION_MARGIN * largest[k] + 2.0 * PI, LIBRATION_REACH);
}

// The bound of the sums of component k of directory item i (from 0).
double Ephemeris::item_reach(int i, int k) const
{
    switch (i) {
    case 9: return MOON_REACH;
    case 11: return NUTATION_REACH;
    case 12: return libbound_[k];
    case 13: return MANTLE_REACH;
    case 14: return TDB_REACH;
    default: return BODY_REACH;
    }
}

// True when every coefficient of every item of rec is finite and every
// component lies within its item's reach.
bool Ephemeris::record_sound(const double *rec) const
{
    for (int i = 0; i < deitems; i++) {
        if (layout_.item[i][1] == 0)
            continue;
        for (int k = 0; k < deitem_components(i); k++)
            if (!(item_sum(layout_, rec, i, k) <= item_reach(i, k)))
                return false;
    }
    return true;
}

// Where the coefficients of an item for one date lie in the file.
struct cheblock {
    std::int32_t recno;   // data record, from 0
    double start;         // first Julian date of the sub-interval
    double length;        // days of the sub-interval
    int block;            // words of the record before the item's block
};

// The record and sub-interval of the Julian date jd (inside the span of
// the file of layout lay) for an item whose coefficients start at word
// first of a record, nc per component, ndim components, subis
// sub-intervals. The last instant of the file belongs to the last record.
static void locate(const delayout &lay, double jd, int first, int nc, int subis, int ndim,
                   cheblock *b)
{
    const double span = lay.span;
    double x = (jd - lay.start) / span;
    std::int32_t recno = static_cast<std::int32_t>(x);
    if (recno >= lay.nrec)
        recno = lay.nrec - 1;
    double JD0 = recno * span + lay.start;
    b->recno = recno;

    double JDs = span / subis;
    int j = 0;
    if (subis > 1) {
        j = static_cast<int>((jd - JD0) / JDs);
        if (j > subis - 1)
            j = subis - 1;
        JD0 = j * JDs + JD0;
    }
    b->start = JD0;
    b->length = JDs;
    b->block = first - 1 + j * ndim * nc;
}

// The Chebyshev series of ndim components of nc coefficients each (cofs,
// component after component) at the normalised time t (-1 ... 1 over a
// sub-interval of length days): p the values, divided by scale (the au in
// km for positions; 1 for the nutations and librations, radians), and,
// when v is not null, their rates per day, divided by scale. The sums are
// extended precision; each value's sum is the same with or without the
// rates.
void chebyshev(const double *cofs, int nc, int ndim, double t, double length, double scale,
               double *p, double *v)
{
    // The polynomials at t and, with the rates, their derivatives, by their
    // recurrences (side by side, so that the two chains overlap in time).
    long double pcofs[maxcof], vcofs[maxcof];
    const long double u = 2.0L * t;
    pcofs[0] = 1.0L;
    pcofs[1] = t;
    if (v != nullptr) {
        vcofs[0] = 0.0L;
        vcofs[1] = 1.0L;
        for (int i = 2; i < nc; i++) {
            pcofs[i] = u * pcofs[i - 1] - pcofs[i - 2];
            vcofs[i] = 2.0L * pcofs[i - 1] + u * vcofs[i - 1] - vcofs[i - 2];
        }
    } else {
        for (int i = 2; i < nc; i++)
            pcofs[i] = u * pcofs[i - 1] - pcofs[i - 2];
    }

    if (ndim == 3) {
        // The components' sums are independent of one another: made side
        // by side, each in its own order, their additions overlap in time.
        const double *c0 = cofs, *c1 = cofs + nc, *c2 = cofs + 2 * nc;
        long double ps0 = 0.0L, ps1 = 0.0L, ps2 = 0.0L;
        for (int i = nc - 1; i >= 0; i--) {
            ps0 += pcofs[i] * c0[i];
            ps1 += pcofs[i] * c1[i];
            ps2 += pcofs[i] * c2[i];
        }
        p[0] = static_cast<double>(ps0 / scale);
        p[1] = static_cast<double>(ps1 / scale);
        p[2] = static_cast<double>(ps2 / scale);
    } else {
        for (int k = 0; k < ndim; k++) {
            const double *c = cofs + k * nc;
            long double ps = 0.0L;
            for (int i = nc - 1; i >= 0; i--)
                ps += pcofs[i] * c[i];
            p[k] = static_cast<double>(ps / scale);
        }
    }
    if (v == nullptr)
        return;

    const long double h = 0.5L * length;   // days per unit of normalised time
    if (ndim == 3) {
        const double *c0 = cofs, *c1 = cofs + nc, *c2 = cofs + 2 * nc;
        long double vs0 = 0.0L, vs1 = 0.0L, vs2 = 0.0L;
        for (int i = nc - 1; i >= 0; i--) {
            vs0 += vcofs[i] * c0[i];
            vs1 += vcofs[i] * c1[i];
            vs2 += vcofs[i] * c2[i];
        }
        v[0] = static_cast<double>(vs0 / (h * scale));
        v[1] = static_cast<double>(vs1 / (h * scale));
        v[2] = static_cast<double>(vs2 / (h * scale));
        return;
    }
    for (int k = 0; k < ndim; k++) {
        const double *c = cofs + k * nc;
        long double vs = 0.0L;
        for (int i = nc - 1; i >= 0; i--)
            vs += vcofs[i] * c[i];
        v[k] = static_cast<double>(vs / (h * scale));
    }
}

Result<ItemState> Ephemeris::evaluate(EphemerisCache &cache, double jd, EphemerisItem item,
                                      bool rates) const
{
    if (!covers(jd)) {
        char dates[120];
        std::snprintf(dates, sizeof dates, "JD %.6f is outside the ephemeris file ", jd);
        std::string why = dates + path_;
        std::snprintf(dates, sizeof dates, " (JD %.6f to %.6f)", layout_.start, layout_.end);
        return Error{why + dates};
    }
    const int iobj = static_cast<int>(item);
    if (!carries(item))
        return Error{"DE file " + path_ + " does not carry " +
                     (iobj >= 1 && iobj <= served_items ? item_names[iobj - 1] : "such an item")};
    if (!(cache.file == file_)) {
        cache.clear();
        cache.file = file_;
    }
    EphemerisCache::Evaluation &last = cache.last[iobj - 1];
    if (last.jd == jd && (last.rates || !rates))
        return last.state;
    if (kernels_) {
        Result<ItemState> s = evaluate_kernels(cache, jd, iobj, rates);
        if (s.has_value()) {
            last.jd = jd;
            last.rates = rates;
            last.state = s.value();
        }
        return s;
    }

    const std::int32_t *row = layout_.item[iobj - 1];
    const int first = row[0], nc = row[1], subis = row[2];
    const int ndim = deitem_components(iobj - 1);
    cheblock b;
    locate(layout_, jd, first, nc, subis, ndim, &b);

    // The record from the cache, or read and checked into its least
    // recently used slot.
    EphemerisCache::Slot *slot = &cache.slots[0];
    if (cache.slots[1].recno == b.recno)
        slot = &cache.slots[1];
    else if (slot->recno != b.recno) {
        if (cache.slots[1].used < slot->used)
            slot = &cache.slots[1];
        slot->recno = -1;
        slot->words.resize(static_cast<std::size_t>(layout_.recwords));
        if (!read_record(b.recno, slot->words.data()) || !record_sound(slot->words.data())) {
            return Error{"DE file " + path_ + " is damaged at data record " +
                         std::to_string(b.recno)};
        }
        slot->recno = b.recno;
    }
    slot->used = ++cache.requests;

    double t = (jd - b.start) / b.length;
    t = 2.0 * t - 1.0;
    ItemState s{};
    chebyshev(slot->words.data() + b.block, nc, ndim, t, b.length,
              iobj >= 12 ? 1.0 : layout_.au, s.position, rates ? s.velocity : nullptr);
    if (!rates)
        s.velocity[0] = s.velocity[1] = s.velocity[2] = NAN;
    last.jd = jd;
    last.rates = rates;
    last.state = s;
    return s;
}

}  // namespace orvik
