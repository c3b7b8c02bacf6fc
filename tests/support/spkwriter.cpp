// Writes SPK kernels and a binary PCK from a JPL DE file, following NAIF's
// "DAF Required Reading" and "SPK Required Reading": each sub-interval of
// the DE file's records becomes one Chebyshev record (midpoint, radius in
// seconds, coefficients in km or radians); the geocentric Moon becomes the
// Moon's and the Earth's series about their barycentre.
#include "spkwriter.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include "orvik/ephemeris.h"

namespace orviktest {

namespace {

// Builds a complete DAF image in memory from raw DE records and writes it to disk in one call.
// write_kernel gets the record layout from orvik's reader, rereads the coefficients as raw doubles
// and fills one Segment per body and time slice. The segments' word counts must be known before
// the Buffer can be sized, since the summaries and names stand ahead of the data and point into
// it. Buffer takes values by byte offset and swaps them when the requested byte order differs from
// the host's.
constexpr double J2000 = 2451545.0;
constexpr double DAYSEC = 86400.0;
constexpr int RECORD = 1024;
constexpr int WORDS = RECORD / 8;
constexpr char FTP[] = "FTPSTR:\r:\n:\r\n:\r\0:\x81:\x10\xce:ENDFTP";

// first and last are seconds past J2000. For a PCK, target is the frame written and centre its
// base frame, not a body.
struct Segment {
    std::string name;
    double first, last;
    int target, centre, type;
    std::vector<double> words;   // records, then init, intlen, rsize, n
};

// The Chebyshev coefficients of the derivative (per unit of normalised
// time) of the series c of n coefficients, n of them (the last zero).
std::vector<double> derivative(const double *c, int n)
{
    std::vector<double> d(static_cast<std::size_t>(n) + 2, 0.0);
    // Runs downwards because d[k] needs d[k + 2]; the two spare zeros serve the top terms. For c =
    // {0, 0, 0, 1} the loop leaves {6, 0, 6, 0}, and halving d[0] gives {3, 0, 6, 0}, which is T3'
    // = 3 + 6 T2.
    for (int k = n - 2; k >= 0; k--)
        d[k] = d[k + 2] + 2.0 * (k + 1) * c[k + 1];
    d[0] *= 0.5;
    d.resize(static_cast<std::size_t>(n));
    return d;
}

class Buffer {
public:
    // The zero fill matters: bytes not set later, such as the tail of a comment record, go to the
    // file as NUL.
    Buffer(std::size_t records, bool big) : bytes_(records * RECORD, '\0')
    {
        constexpr bool host_big = __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__;
        swap_ = big != host_big;
    }
    // The argument's type picks the width, 8 bytes here and 4 in the integer overload, so callers
    // cast sizes explicitly. The byte offset must lie inside the image.
    void put(std::size_t at, double v)
    {
        std::uint64_t u;
        std::memcpy(&u, &v, 8);
        if (swap_)
            u = __builtin_bswap64(u);
        std::memcpy(&bytes_[at], &u, 8);
    }
    void put(std::size_t at, std::int32_t v)
    {
        std::uint32_t u;
        std::memcpy(&u, &v, 4);
        if (swap_)
            u = __builtin_bswap32(u);
        std::memcpy(&bytes_[at], &u, 4);
    }
    // Pads with blanks or cuts to width, and stores no terminating NUL.
    void text(std::size_t at, const std::string &s, std::size_t width)
    {
        for (std::size_t i = 0; i < width; i++)
            bytes_[at + i] = i < s.size() ? s[i] : ' ';
    }
    std::string &bytes() { return bytes_; }

private:
    std::string bytes_;
    bool swap_;
};

}  // namespace

std::string write_kernel(const std::string &de_path, const std::string &path,
                         const KernelSpec &spec)
{
    orvik::Result<orvik::Ephemeris> eph = orvik::open_ephemeris(de_path);
    if (!eph.has_value())
        return eph.error().message;
    const orvik::delayout &lay = eph.value().layout();
    std::FILE *de = std::fopen(de_path.c_str(), "rb");
    if (de == nullptr)
        return "cannot read " + de_path;
    const int first_rec = spec.first_record;
    const int nrecs = spec.records < 0 ? lay.nrec - first_rec : spec.records;
    std::vector<std::vector<double>> recs(static_cast<std::size_t>(nrecs));
    for (int r = 0; r < nrecs; r++) {
        std::vector<double> &w = recs[static_cast<std::size_t>(r)];
        w.resize(static_cast<std::size_t>(lay.recwords));
        // Records have a fixed length of recwords doubles, so the wanted one is found by
        // arithmetic from data0, the byte offset of the first.
        std::fseek(de, static_cast<long>(lay.data0 + static_cast<std::int64_t>(first_rec + r) *
                                                           lay.recwords * 8), SEEK_SET);
        if (std::fread(w.data(), 8, w.size(), de) != w.size()) {
            std::fclose(de);
            return "short DE record";
        }
        if (lay.swap)
            for (double &x : w) {
                std::uint64_t u;
                std::memcpy(&u, &x, 8);
                u = __builtin_bswap64(u);
                std::memcpy(&x, &u, 8);
            }
    }
    std::fclose(de);

    // Bodies: NAIF ID, centre, DE item (from 0), factor on its coefficients.
    struct Body { int id, centre, item; double factor; };
    // Both series are the geocentric Moon scaled, so Moon less Earth gives it back: with emrat
    // 81.3 the factors are about 0.98785 and -0.01215, which differ by 1.
    const double moon_share = lay.emrat / (1.0 + lay.emrat), earth_share = -1.0 / (1.0 + lay.emrat);
    std::vector<Body> bodies;
    if (spec.pck)
        bodies.push_back({31002, 1, 12, 1.0});
    else
        for (Body b : {Body{1, 0, 0, 1.0}, Body{2, 0, 1, 1.0}, Body{3, 0, 2, 1.0}, Body{4, 0, 3, 1.0},
                       Body{5, 0, 4, 1.0}, Body{6, 0, 5, 1.0}, Body{7, 0, 6, 1.0}, Body{8, 0, 7, 1.0},
                       Body{9, 0, 8, 1.0}, Body{10, 0, 10, 1.0}, Body{301, 3, 9, moon_share},
                       Body{399, 3, 9, earth_share}}) {
            bool wanted = spec.bodies.empty();
            for (int id : spec.bodies)
                wanted = wanted || id == b.id;
            if (wanted)
                bodies.push_back(b);
        }

    // A PCK is type 2 whatever spec.type says, and spec.bodies is not consulted for it.
    const int type = spec.pck ? 2 : spec.type;
    std::vector<Segment> segs;
    for (const Body &b : bodies) {
        const int first = lay.item[b.item][0], nc = lay.item[b.item][1], subis = lay.item[b.item][2];
        const double sub = lay.span / subis;
        for (int s = 0; s < spec.segments; s++) {
            // Integer division puts each slice's end at the next one's start, leaving no gap or
            // overlap: 10 records in 3 segments split as 0-3, 3-6 and 6-10.
            const int r0 = nrecs * s / spec.segments, r1 = nrecs * (s + 1) / spec.segments;
            Segment seg;
            seg.name = spec.source;
            seg.target = b.id;
            seg.centre = b.centre;
            seg.type = type;
            const double jd0 = lay.start + (first_rec + r0) * lay.span;
            seg.first = (jd0 - J2000) * DAYSEC;
            seg.last = (lay.start + (first_rec + r1) * lay.span - J2000) * DAYSEC;
            const double radius = 0.5 * sub * DAYSEC;
            for (int r = r0; r < r1; r++)
                for (int j = 0; j < subis; j++) {
                    // Midpoint of sub-interval j. With a 32-day span and 4 sub-intervals, sub is 8
                    // days, radius 345600 s, and j = 1 is centred 12 days into its record.
                    seg.words.push_back((jd0 + (r - r0) * lay.span + (j + 0.5) * sub - J2000) * DAYSEC);
                    seg.words.push_back(radius);
                    // first counts words from 1, hence the -1. A sub-interval holds nc
                    // coefficients for x, then y, then z, so the next one starts 3 * nc words on.
                    const double *c = recs[static_cast<std::size_t>(r)].data() + first - 1 + j * 3 * nc;
                    for (int k = 0; k < 3 * nc; k++)
                        seg.words.push_back(b.factor * c[k]);
                    // derivative works per unit of normalised time, which spans radius seconds;
                    // dividing by radius gives rates per second.
                    if (type == 3)
                        for (int k = 0; k < 3; k++)
                            for (double d : derivative(c + k * nc, nc))
                                seg.words.push_back(b.factor * d / radius);
                }
            // The four closing words let a reader find a record by time. The record size counts
            // midpoint and radius too: nc = 13 gives 41 words for type 2 and 80 for type 3.
            seg.words.push_back(seg.first);
            seg.words.push_back(sub * DAYSEC);
            seg.words.push_back(2.0 + (type == 3 ? 6 : 3) * nc);
            seg.words.push_back(static_cast<double>((r1 - r0) * subis));
            segs.push_back(std::move(seg));
        }
    }

    // A summary is two doubles plus the integers packed two to a word, so 5 words for either 5 or
    // 6 integers. After three control words, 25 summaries fit in a record.
    const int ni = spec.pck ? 5 : 6, ss = 2 + (ni + 1) / 2, per = (WORDS - 3) / ss;
    std::string comments = spec.comments;
    // The 1 is for the end mark, which may need a record of its own: 999 characters take one
    // record, 1000 take two.
    const std::size_t comment_records =
        comments.empty() ? 0 : (comments.size() + 1 + 999) / 1000;
    const std::size_t fward = 2 + comment_records;
    const std::size_t summary_records = (segs.size() + per - 1) / per;
    std::size_t words = 0;
    for (const Segment &s : segs)
        words += s.words.size();
    // Records count from 1. Every summary record is followed by its name record, hence the factor
    // 2.
    const std::size_t data_record = fward + 2 * summary_records;
    const std::size_t total = data_record - 1 + (words + WORDS - 1) / WORDS;
    Buffer out(total, spec.big_endian);

    out.text(0, spec.pck ? "DAF/PCK " : "DAF/SPK ", 8);
    out.put(8, std::int32_t{2});
    out.put(12, std::int32_t{ni});
    out.text(16, "orvik test kernel from " + spec.source, 60);
    out.put(76, static_cast<std::int32_t>(fward));
    out.put(80, static_cast<std::int32_t>(fward + 2 * (summary_records - 1)));
    out.text(88, spec.big_endian ? "BIG-IEEE" : "LTL-IEEE", 8);
    // The string has a NUL inside, so its length comes from sizeof, not strlen.
    std::memcpy(&out.bytes()[699], FTP, sizeof FTP - 1);

    // Only the first 1000 bytes of a comment record carry text, and line ends are stored as NUL.
    for (std::size_t i = 0; i < comments.size(); i++)
        out.bytes()[RECORD + (i / 1000) * RECORD + i % 1000] = comments[i] == '\n' ? '\0' : comments[i];
    if (!comments.empty())
        out.bytes()[RECORD + (comments.size() / 1000) * RECORD + comments.size() % 1000] = '\x04';

    // If data_record is 4, the first address is 385, which is byte offset 3072.
    std::size_t address = (data_record - 1) * WORDS + 1;   // word address, from 1
    for (std::size_t i = 0; i < segs.size(); i++) {
        // With 30 segments, number 27 (from 0) falls in the second pair of records, at place 2.
        const std::size_t rec = fward + 2 * (i / per), k = i % per;
        const std::size_t at = (rec - 1) * RECORD;
        // The control words are doubles: next summary record, previous one (0 for none) and the
        // count of summaries here.
        if (k == 0) {
            const bool last = rec == fward + 2 * (summary_records - 1);
            out.put(at, last ? 0.0 : static_cast<double>(rec + 2));
            out.put(at + 8, rec == fward ? 0.0 : static_cast<double>(rec - 2));
            out.put(at + 16, static_cast<double>(std::min<std::size_t>(per, segs.size() - i)));
        }
        const Segment &s = segs[i];
        const std::size_t sum = at + (3 + k * ss) * 8;
        out.put(sum, s.first);
        out.put(sum + 8, s.last);
        const auto begin = static_cast<std::int32_t>(address);
        const auto end = static_cast<std::int32_t>(address + s.words.size() - 1);
        // The extra 1 in an SPK summary is the J2000 frame; a PCK already has its base frame in
        // centre.
        std::vector<std::int32_t> ints = spec.pck
            ? std::vector<std::int32_t>{s.target, s.centre, s.type, begin, end}
            : std::vector<std::int32_t>{s.target, s.centre, 1, s.type, begin, end};
        for (std::size_t j = 0; j < ints.size(); j++)
            out.put(sum + 16 + 4 * j, ints[j]);
        // The name sits in the record after the summary, at the same place k, and is as wide as a
        // summary, 40 characters.
        out.text(at + RECORD + k * ss * 8, s.name, static_cast<std::size_t>(ss * 8));
        for (std::size_t w = 0; w < s.words.size(); w++)
            out.put((address - 1 + w) * 8, s.words[w]);
        address += s.words.size();
    }
    // The first free address is known only once the last segment has been placed.
    out.put(84, static_cast<std::int32_t>(address));

    std::FILE *f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return "cannot write " + path;
    const bool ok = std::fwrite(out.bytes().data(), 1, out.bytes().size(), f) == out.bytes().size();
    // fclose comes first in the test so the file is closed even after a short write, and a failed
    // flush is reported too.
    return std::fclose(f) == 0 && ok ? "" : "cannot write " + path;
}

}  // namespace orviktest
