// NAIF DAF files (SPK kernels and binary PCKs) behind an ephemeris handle:
// their segments, checked against their sizes, and the chains of segments
// that give the items of a JPL DE file.
#ifndef ORVIK_EPHEM_DAF_H
#define ORVIK_EPHEM_DAF_H

#include <cstdint>
#include <string>
#include <vector>
#include "orvik/ephemeris.h"

namespace orvik {

constexpr double J2000_JD = 2451545.0;   // Julian date of the epoch of the kernels' seconds (TDB)
constexpr double DAY_S = 86400.0;        // seconds per day
constexpr int daf_record_bytes = 1024;   // a DAF record
// Bounds of the sum of a component's absolute Chebyshev coefficients (a
// Chebyshev polynomial keeps within -1 ... 1), beyond which a record holds
// no ephemeris: a body's position, the librations' angles.
constexpr double BODY_REACH = 1.0e11;   // km: Pluto's aphelion is 7.4e9 km from the Sun, and
                                        // no body of a DE file goes 670 au from the barycentre
constexpr double LIBRATION_REACH = 1.0e8;   // radians: a million years of the Moon's turning

// One Chebyshev segment (SPK type 2 or 3, binary PCK type 2), checked:
// its records lie inside its file and agree with its directory.
struct DafSegment {
    int file;                       // index of its file in the kernel set
    std::string name;               // the segment's name, as a refusal gives it
    std::int32_t target, centre;    // SPK: body and centre; PCK: frame and reference frame
    std::int32_t type;              // 2 positions, 3 positions and velocities
    double first, last;             // seconds TDB past J2000 of its span
    double init, intlen;            // seconds: start of its first record, length of a record
    std::int32_t rsize, nrec;       // doubles per record, records
    std::int32_t ncoef, ncomp;      // coefficients per component, components read (3)
    std::int64_t data;              // byte offset of its first record
};

// An open DAF file of the set.
struct DafFile {
    int fd = -1;
    bool swap = false;             // its byte order is not the host's
    bool pck = false;              // a binary PCK (else an SPK kernel)
    std::string path;
    std::string comments;          // its comment area, lines joined by '\n'
};

// The kernels of one handle: their files, segments and, for each link
// (kernel_links), the segments that serve it, the one to use first first.
struct KernelSet {
    std::vector<DafFile> files;
    std::vector<DafSegment> segments;
    std::vector<int> link_segments[kernel_links];
    std::int32_t link_centre[kernel_links];   // the centre of each link's segments
    ~KernelSet();
};

// The link of a body (1-10, 301, 399) or of the lunar frame (-1); -2 none.
int kernel_link(std::int32_t body);

// daf_read: reads file fileno of set (open, size bytes) into set: its file
// record (ID word, binary format, FTP validation string), its comment
// area and its segments of the kinds the handle serves, each checked.
// Returns 0, or -1 with why (size whysize) saying why the file is refused;
// a segment whose directory disagrees with its size is named.
int daf_read(KernelSet *set, int fileno, std::int64_t size, char *why, int whysize);

// assemble_kernels: sorts the segments of set into its links, the later
// file's and segment's first, and finds for each item of a DE file the
// links whose sum gives it (terms: link, or -1 - link to subtract) and
// the span that the items need, into lay (start, end, item). Returns 0,
// or -1 with why when a body the reductions need is missing, a link's
// segments disagree on their centre, or the spans do not overlap.
int assemble_kernels(KernelSet &set, delayout *lay, std::int8_t terms[served_items][4],
                     std::int8_t nterms[served_items], char *why, int whysize);

// The Chebyshev series of ndim components of nc coefficients each at the
// normalised time t of a sub-interval of length days: p the values over
// scale, v (when not null) their rates per day over scale; extended sums.
void chebyshev(const double *cofs, int nc, int ndim, double t, double length, double scale,
               double *p, double *v);

// The DE number a kernel names in its segments' names or comments; 0 none.
std::int32_t kernel_denum(const KernelSet &set);

// The constants of the kernels into lay (au, emrat, gm): from the comments
// where they state them, else those of the DE number lay->denum, else
// DE405's. Returns false when DE405's were taken for want of any other.
bool kernel_constants(const KernelSet &set, delayout *lay);

}  // namespace orvik

#endif
