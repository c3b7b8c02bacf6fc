// A writer of NAIF DAF files for the tests: the bundled JPL DE file's
// Chebyshev coefficients copied into SPK kernels (type 2 or 3) and a
// binary PCK of its librations, in either byte order, each body's series
// in one segment or split into several.
#ifndef ORVIK_TEST_SPKWRITER_H
#define ORVIK_TEST_SPKWRITER_H

#include <string>
#include <vector>

namespace orviktest {

struct KernelSpec {
    int type = 2;                 // SPK type: 2 positions, 3 positions and velocities
    bool big_endian = false;      // BIG-IEEE, else LTL-IEEE
    int segments = 1;             // segments per body, splitting the span in equal parts
    std::vector<int> bodies;      // NAIF IDs to write (1-10, 301, 399); empty: all
    std::string comments;         // comment area text, lines separated by '\n'
    std::string source = "DE-0405LE-0405";   // the segments' names
    int first_record = 0;         // DE data records to copy: from this one ...
    int records = -1;             // ... this many; -1 to the end of the file
    bool pck = false;             // a binary PCK of the librations instead (frame 31002)
};

// Writes the kernel spec describes, made from the DE file de_path, to
// path. Returns "" or what went wrong.
std::string write_kernel(const std::string &de_path, const std::string &path,
                         const KernelSpec &spec);

}  // namespace orviktest

#endif
