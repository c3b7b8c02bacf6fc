// A JPL DE ephemeris file, or a set of NAIF SPK kernels and binary PCKs,
// as a value: opened and checked once, then read by any number of threads,
// each through a record cache of its own.
//
// The handle is immutable after opening: it holds the open file, its
// layout, its constants and the bounds its records are checked against.
// Records are read with pread (positioned reads, which need no shared
// file offset) into an EphemerisCache that the caller owns, one per
// thread; a request served from the cache makes no system call and takes
// no lock. The file is not mapped: a file cut short while open then gives
// a short read, reported as a damaged record, rather than SIGBUS.
#ifndef ORVIK_EPHEMERIS_H
#define ORVIK_EPHEMERIS_H

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include "orvik/errors.h"

namespace orvik {

constexpr int deitems = 15;        // directory entries of a JPL header (13 librations, 14-15 extras)

// The layout of an ephemeris file, from its header or, for a file without
// one, DE200's.
struct delayout {
    std::int32_t denum;               // DE number; 0 for a file without a JPL header
    bool swap;                        // the file's byte order is not the host's
    double start, end, span;          // first and last instant (JD), days per record
    std::int32_t nrec;                // data records
    std::int32_t recwords;            // doubles per record
    std::int64_t data0;               // byte offset of data record 0
    std::int32_t item[deitems][3];    // first word, coefficients per component, sub-intervals; nc 0 if absent
    double au;                        // astronomical unit, km
    double emrat;                     // Earth/Moon mass ratio
    double clight;                    // speed of light, km/s
    bool hasgm;                       // gm holds the file's masses
    double gm[10];                    // GM of bodies 1-9 (3 the Earth-Moon pair), then the Sun, au^3/day^2
};

// The items of the file's coefficient directory that the reader serves,
// numbered as in the directory.
enum class EphemerisItem : int {
    mercury = 1,
    venus = 2,
    earth_moon_barycentre = 3,
    mars = 4,
    jupiter = 5,
    saturn = 6,
    uranus = 7,
    neptune = 8,
    pluto = 9,
    moon = 10,        // geocentric
    sun = 11,
    nutations = 12,   // longitude, obliquity (1980 IAU theory)
    librations = 13,  // the Moon's Euler angles phi, theta, psi
    mantle = 14,      // the lunar mantle's angular velocity (DE430 and later)
    tt_minus_tdb = 15,   // TT - TDB at the Earth's centre (DE430t, DE440t)
};

constexpr int served_items = 15;   // the items above: directory entries 1-15
constexpr int kernel_links = 13;   // the kernels' series a handle reads: the barycentres of
                                   // bodies 1-9 and the Sun, the Moon (301) and the Earth
                                   // (399) about theirs, the Moon's body-fixed frame

// An item at an instant. Bodies: position (au of the file) and velocity
// (au/day), J2000 equator, relative to the solar-system barycentre (the
// Moon: to the Earth's centre). Nutations: position[0], position[1] the
// nutation in longitude and in obliquity (radians), velocity[0],
// velocity[1] their rates (radians/day), [2] zero. Librations: the angles
// phi, theta, psi (radians) and their rates (radians/day). The mantle:
// its angular velocity (radians/day) and the velocity's rate. TT - TDB:
// position[0] in seconds, velocity[0] its rate (seconds/day), the rest
// zero. The velocity is NaN when it was not asked for.
struct ItemState {
    double position[3];
    double velocity[3];
};

// Identity of the file behind a handle (device, inode, length and last
// change), by which a cache tells whether its records are that file's.
struct EphemerisFileId {
    std::uint64_t device = 0, inode = 0;
    std::int64_t size = -1;
    std::int64_t changed_s = 0, changed_ns = 0;
    bool operator==(const EphemerisFileId &) const = default;
};

// EphemerisCache: the data records last read, kept for the requests that
// follow (the items of one date share a record; steps of hours or days,
// and a search's back-and-forth across a record boundary, come back to
// them), and each item's last evaluation (a reduction asks again for the
// Sun and the Moon at an instant it has just evaluated them at). It keeps the two most
// recently used records, each whole and checked; for kernels, the record
// each series last read. Owned by the caller, one
// per thread; it may serve several handles in turn (it empties itself when
// handed another file).
class EphemerisCache {
public:
    EphemerisCache() = default;

    // Forgets the records and evaluations kept.
    void clear();

private:
    friend class Ephemeris;
    struct Slot {
        std::int32_t recno = -1;      // data record held, -1 none
        std::uint64_t used = 0;       // when last used, by the cache's count of requests
        std::vector<double> words;    // the record, host byte order
    };
    struct Evaluation {
        double jd = NAN;              // the instant evaluated; NaN none
        bool rates = false;           // state holds the velocity too
        ItemState state;
    };
    struct KernelRecord {
        std::int32_t segment = -1;    // segment of the record held, -1 none
        std::int32_t recno = -1;      // its record, from 0
        std::vector<double> words;    // the record, host byte order
    };
    EphemerisFileId file;
    std::uint64_t requests = 0;
    Slot slots[2];
    KernelRecord kernel[kernel_links];   // by link: the record each series last read
    Evaluation last[served_items];    // by item, from 1
};

// Why open_ephemeris refused a path.
enum class EphemerisRefusal {
    cannot_open,    // no such regular file, or it cannot be opened
    not_usable,     // it opens, but is not an ephemeris file the reader can use
};

struct KernelSet;

// Ephemeris: an open ephemeris file, or set of kernels, that passed its
// checks, made by open_ephemeris; move-only (it owns the files'
// descriptors, closed with it).
class Ephemeris {
public:
    Ephemeris(Ephemeris &&other) noexcept;
    Ephemeris &operator=(Ephemeris &&other) noexcept;
    Ephemeris(const Ephemeris &) = delete;
    Ephemeris &operator=(const Ephemeris &) = delete;
    ~Ephemeris();

    const std::string &path() const { return path_; }   // the paths, joined by ';'
    // True when the handle reads SPK kernels (and binary PCKs).
    bool kernels() const { return kernels_ != nullptr; }
    // True when the kernels state no constants and name no DE whose
    // constants are known, so that DE405's are taken.
    bool constants_assumed() const { return constants_assumed_; }
    const delayout &layout() const { return layout_; }
    std::int32_t de_number() const { return layout_.denum; }   // 0: no JPL header (DE200's layout)
    double first_jd() const { return layout_.start; }          // first instant, file's dynamical time
    double last_jd() const { return layout_.end; }             // last instant, itself inside
    double au_km() const { return layout_.au; }                // astronomical unit, km
    double emrat() const { return layout_.emrat; }             // Earth/Moon mass ratio
    double clight_km_s() const { return layout_.clight; }      // speed of light, km/s
    // GM of bodies 1-9 (3 the Earth-Moon pair), then the Sun, au^3/day^2;
    // null when the header does not give all ten.
    const double *gm() const { return layout_.hasgm ? layout_.gm : nullptr; }

    // True when jd lies within the file's span (its last instant included).
    bool covers(double jd) const { return jd >= layout_.start && jd <= layout_.end; }
    // True when the file carries the item.
    bool carries(EphemerisItem item) const
    {
        const int i = static_cast<int>(item);
        return i >= 1 && i <= served_items && layout_.item[i - 1][1] != 0;
    }

    // evaluate: the item at the Julian date jd (the file's dynamical time),
    // from the item's Chebyshev series (sums in extended precision).
    //
    // Given:
    //   cache   the caller's record cache: read on a hit, filled on a miss
    //   jd      Julian date, within first_jd() ... last_jd()
    //   item    the directory item
    //   rates   false: the position alone (the velocity NaN), which spares
    //           the sums of the rates; the position is the same either way
    // Returned:
    // Kernels give the items as the DE files do: the planets' and the Sun's
    // barycentric positions from their segments relative to the solar-system
    // barycentre, the Earth-Moon barycentre's likewise, the geocentric Moon
    // as the Moon's less the Earth's about that barycentre, and the
    // librations from the lunar frame's Euler angles; they are in TDB,
    // taken as the file's dynamical time.
    // Returned:
    //   the item's state (see ItemState), or an Error:
    //     a date outside the file's span,
    //     an item the file does not carry,
    //     "DE file NAME is damaged at data record N" for a record (from 0)
    //     that reads short, whose date words are not the dates of its place,
    //     or that holds a coefficient not finite or beyond its item's reach;
    //     for kernels, "kernel NAME is damaged at record N of segment S"
    //     likewise, or a gap in a series' segments at jd.
    // Const and thread-safe: threads share the handle, each with its cache.
    Result<ItemState> evaluate(EphemerisCache &cache, double jd, EphemerisItem item,
                               bool rates = true) const;

private:
    Ephemeris() = default;
    friend Result<Ephemeris> open_ephemeris(const std::vector<std::string> &paths,
                                            EphemerisRefusal *refusal);
    Result<ItemState> evaluate_kernels(EphemerisCache &cache, double jd, int iobj,
                                       bool rates) const;
    bool kernel_series(EphemerisCache &cache, double et, int link, bool rates, double p[3],
                       double v[3], std::string *why) const;
    bool read_record(std::int32_t recno, double *rec) const;
    bool record_sound(const double *rec) const;
    void bound_librations();
    double item_reach(int i, int k) const;

    int fd_ = -1;
    std::string path_;
    EphemerisFileId file_;
    delayout layout_{};
    double libbound_[3] = {0.0, 0.0, 0.0};   // radians: bound of each libration angle's sum
    std::unique_ptr<KernelSet> kernels_;     // the kernels; null for a JPL DE file
    bool constants_assumed_ = false;
    // For each item, the links whose sum gives it: link, or -1 - link to subtract.
    std::int8_t terms_[served_items][4] = {};
    std::int8_t nterms_[served_items] = {};
};

// open_ephemeris: opens the file at path as an ephemeris file and checks
// it (its header, or, for a file without one, DE200's layout in its first
// records). Asks nothing and prints nothing.
//
// Given:
//   path     the file's name
// Returned:
//   the handle; or an Error whose message is the reason of the refusal
//   (the system's word for a path that does not open, "not a regular
//   file", "read error", or what in the header cannot be trusted), with
//   *refusal (when not null) saying which kind of refusal it is.
// The path is opened without blocking, so that a pipe or device is refused
// at once, and without access-time updates where the file's owner allows.
Result<Ephemeris> open_ephemeris(const std::string &path, EphemerisRefusal *refusal = nullptr);

// open_ephemeris: opens several files together as one handle: SPK kernels
// and binary PCKs (recognised by their content, DAF/SPK or DAF/PCK, in
// either byte order), or a single JPL DE file. Where several segments
// serve a body at an instant, the one in the later file, and within a
// file the later one, is read (NAIF's rule). The kernels must give the
// Sun, the Earth-Moon barycentre, the Earth and the Moon; the span is the
// part of the time that all of them and the planets they carry cover
// without a gap. The constants come from the kernels' comments where
// they state them (AU, EMRAT, GM1 ... GMS as a DE header names them),
// else from the DE the kernels name, else DE405's (constants_assumed).
//
// Given:
//   paths    the files' names
// Returned:
//   the handle; or an Error naming the file refused and why, a segment
//   whose directory disagrees with its size by its name; *refusal as above.
Result<Ephemeris> open_ephemeris(const std::vector<std::string> &paths,
                                 EphemerisRefusal *refusal = nullptr);

}  // namespace orvik

#endif
