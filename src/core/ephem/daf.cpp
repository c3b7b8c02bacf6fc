// NAIF's Double precision Array Files: the file record, the comment area
// and the segment summaries of SPK kernels and binary PCKs, read in the
// binary format their file record states, each Chebyshev segment checked
// against its size; the DE number and the constants a kernel states.
// Reference: NAIF, "DAF Required Reading", "SPK Required Reading" and
// "PCK Required Reading" (the SPICE toolkit's documentation).
#include "ephem/daf.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include "ephem/de200cd.h"
#include "ephem/ephem.h"

namespace orvik {

constexpr int daf_words = daf_record_bytes / 8;    // doubles of a summary record
constexpr int comment_chars = 1000;                // characters a comment record holds
constexpr std::size_t comments_max = 1 << 20;      // characters of comments kept
constexpr double SEG_TOL = 1.0e-3;                 // seconds: a segment's span against its records
constexpr int lunar_frame_first = 31000;           // the lunar body-fixed frames' IDs
constexpr int lunar_frame_last = 31099;
constexpr int j2000_frame = 1;                     // NAIF's J2000 (ICRF) frame

// NAIF's FTP validation string: line ends of every kind and bytes with
// the eighth bit set, which a text-mode transfer alters.
constexpr char ftp_string[] = "FTPSTR:\r:\n:\r\n:\r\0:\x81:\x10\xce:ENDFTP";
constexpr int ftp_at = 699;                        // its place in the file record
constexpr int ftp_length = sizeof ftp_string - 1;  // 28 bytes

KernelSet::~KernelSet()
{
    for (DafFile &f : files)
        if (f.fd >= 0)
            ::close(f.fd);
}

int kernel_link(std::int32_t body)
{
    if (body >= 1 && body <= 10)
        return body - 1;
    if (body == 301)
        return 10;
    if (body == 399)
        return 11;
    if (body == -1)
        return 12;
    return -2;
}

// Reads n bytes at off of fd into buf; false when fewer are there.
static bool read_exact(int fd, void *buf, std::size_t n, std::int64_t off)
{
    std::size_t got = 0;
    auto *p = static_cast<unsigned char *>(buf);
    while (got < n) {
        ssize_t r = ::pread(fd, p + got, n - got, static_cast<off_t>(off + static_cast<std::int64_t>(got)));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        got += static_cast<std::size_t>(r);
    }
    return true;
}

// The text of n characters at p, without trailing blanks and NULs.
static std::string trimmed(const unsigned char *p, std::size_t n)
{
    while (n > 0 && (p[n - 1] == ' ' || p[n - 1] == '\0'))
        n--;
    return std::string(reinterpret_cast<const char *>(p), n);
}

// Checks the directory of a Chebyshev segment (its last four words: the
// first record's start, the records' length, the words per record, the
// records) against its size and span, and completes seg. Returns false
// with why naming the segment.
static bool chebyshev_segment(const DafFile &f, std::int32_t begin, std::int32_t end,
                              DafSegment *seg, char *why, int whysize)
{
    const std::size_t ws = static_cast<std::size_t>(whysize);
    const char *name = seg->name.c_str();
    const std::int64_t words = static_cast<std::int64_t>(end) - begin + 1;
    if (words < 4 + 2 + seg->ncomp) {
        std::snprintf(why, ws, "segment '%s' is too short for its records", name);
        return false;
    }
    unsigned char dir[32];
    if (!read_exact(f.fd, dir, sizeof dir, (static_cast<std::int64_t>(end) - 4) * 8)) {
        std::snprintf(why, ws, "read error in segment '%s'", name);
        return false;
    }
    const double init = double_at(dir, f.swap), intlen = double_at(dir + 8, f.swap);
    const double rsize = double_at(dir + 16, f.swap), nrec = double_at(dir + 24, f.swap);
    if (!(rsize >= 2 + seg->ncomp && rsize <= 2 + seg->ncomp * maxcof) ||
        rsize != std::floor(rsize) ||
        std::fmod(rsize - 2, seg->ncomp) != 0.0) {
        std::snprintf(why, ws, "segment '%s' has a coefficient count the reader cannot use", name);
        return false;
    }
    if (!(nrec >= 1 && nrec <= static_cast<double>(words)) || nrec != std::floor(nrec) ||
        nrec * rsize + 4 != static_cast<double>(words)) {
        std::snprintf(why, ws, "segment '%s': its record count does not agree with its size", name);
        return false;
    }
    if (!std::isfinite(init) || !(intlen > 0.0) || !std::isfinite(intlen) ||
        init > seg->first + SEG_TOL || init + nrec * intlen < seg->last - SEG_TOL) {
        std::snprintf(why, ws, "segment '%s': its interval length does not agree with its span",
                      name);
        return false;
    }
    seg->init = init;
    seg->intlen = intlen;
    seg->rsize = static_cast<std::int32_t>(rsize);
    seg->nrec = static_cast<std::int32_t>(nrec);
    seg->ncoef = (seg->rsize - 2) / seg->ncomp;
    seg->data = (static_cast<std::int64_t>(begin) - 1) * 8;
    return true;
}

// The comment area of f (records 2 to fward-1): NUL ends a line, EOT the text.
static void read_comments(DafFile &f, std::int32_t fward)
{
    unsigned char rec[daf_record_bytes];
    for (std::int32_t r = 2; r < fward; r++) {
        if (!read_exact(f.fd, rec, sizeof rec, static_cast<std::int64_t>(r - 1) * daf_record_bytes))
            return;
        for (int i = 0; i < comment_chars; i++) {
            if (rec[i] == 4 || f.comments.size() >= comments_max)
                return;
            f.comments.push_back(rec[i] == 0 ? '\n' : static_cast<char>(rec[i]));
        }
    }
}

int daf_read(KernelSet *set, int fileno, std::int64_t size, char *why, int whysize)
{
    const std::size_t ws = static_cast<std::size_t>(whysize);
    DafFile &f = set->files[static_cast<std::size_t>(fileno)];
    const int fd = f.fd;
    unsigned char frec[daf_record_bytes];
    if (size < daf_record_bytes || !read_exact(fd, frec, sizeof frec, 0)) {
        std::snprintf(why, ws, "DAF file record cut short");
        return -1;
    }
    if (std::memcmp(frec, "DAF/SPK ", 8) == 0)
        f.pck = false;
    else if (std::memcmp(frec, "DAF/PCK ", 8) == 0)
        f.pck = true;
    else {
        std::snprintf(why, ws, "not an SPK or binary PCK file (ID word '%.8s')",
                      trimmed(frec, 8).c_str());
        return -1;
    }
    constexpr bool host_big = __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__;
    if (std::memcmp(frec + 88, "LTL-IEEE", 8) == 0)
        f.swap = host_big;
    else if (std::memcmp(frec + 88, "BIG-IEEE", 8) == 0)
        f.swap = !host_big;
    else {
        std::snprintf(why, ws, "DAF binary format '%s' is neither LTL-IEEE nor BIG-IEEE",
                      trimmed(frec + 88, 8).c_str());
        return -1;
    }
    // Files written before NAIF added the FTP string have none there.
    bool blank = true;
    for (int i = 0; i < ftp_length; i++)
        blank = blank && (frec[ftp_at + i] == 0 || frec[ftp_at + i] == ' ');
    if (!blank && std::memcmp(frec + ftp_at, ftp_string, ftp_length) != 0) {
        std::snprintf(why, ws, "damaged in transfer (its FTP validation string is altered)");
        return -1;
    }
    const std::int32_t nd = int32_at(frec + 8, f.swap), ni = int32_at(frec + 12, f.swap);
    const std::int32_t fward = int32_at(frec + 76, f.swap);
    const std::int32_t want_ni = f.pck ? 5 : 6;
    if (nd != 2 || ni != want_ni) {
        std::snprintf(why, ws, "DAF summary format ND=%d NI=%d is not that of its kind",
                      static_cast<int>(nd), static_cast<int>(ni));
        return -1;
    }
    const std::int64_t records = size / daf_record_bytes;
    if (fward < 2 || fward > records) {
        std::snprintf(why, ws, "DAF first summary record %d is past the end", static_cast<int>(fward));
        return -1;
    }
    read_comments(f, fward);

    const int ss = nd + (ni + 1) / 2;   // doubles per summary
    unsigned char srec[daf_record_bytes], nrec[daf_record_bytes];
    std::int32_t r = fward;
    for (std::int64_t visited = 0; r != 0; visited++) {
        if (r < 2 || r + 1 > records || visited >= records) {
            std::snprintf(why, ws, "DAF summary record %d is past the end", static_cast<int>(r));
            return -1;
        }
        const std::int64_t at = static_cast<std::int64_t>(r - 1) * daf_record_bytes;
        if (!read_exact(fd, srec, sizeof srec, at) ||
            !read_exact(fd, nrec, sizeof nrec, at + daf_record_bytes)) {
            std::snprintf(why, ws, "read error in DAF summary record %d", static_cast<int>(r));
            return -1;
        }
        const double next = double_at(srec, f.swap), nsum = double_at(srec + 16, f.swap);
        if (!(nsum >= 0 && 3 + nsum * ss <= daf_words) || nsum != std::floor(nsum) ||
            !(next >= 0 && next <= static_cast<double>(records)) || next != std::floor(next)) {
            std::snprintf(why, ws, "DAF summary record %d is damaged", static_cast<int>(r));
            return -1;
        }
        for (int k = 0; k < static_cast<int>(nsum); k++) {
            const unsigned char *s = srec + (3 + k * ss) * 8;
            DafSegment seg{};
            seg.file = fileno;
            seg.name = trimmed(nrec + k * ss * 8, static_cast<std::size_t>(ss * 8));
            seg.first = double_at(s, f.swap);
            seg.last = double_at(s + 8, f.swap);
            const unsigned char *ints = s + 16;
            std::int32_t begin, end;
            if (f.pck) {
                seg.target = int32_at(ints, f.swap);
                seg.centre = int32_at(ints + 4, f.swap);
                seg.type = int32_at(ints + 8, f.swap);
                begin = int32_at(ints + 12, f.swap);
                end = int32_at(ints + 16, f.swap);
            } else {
                seg.target = int32_at(ints, f.swap);
                seg.centre = int32_at(ints + 4, f.swap);
                const std::int32_t frame = int32_at(ints + 8, f.swap);
                seg.type = int32_at(ints + 12, f.swap);
                begin = int32_at(ints + 16, f.swap);
                end = int32_at(ints + 20, f.swap);
                if (frame != j2000_frame)
                    continue;
            }
            if (begin < 1 || end < begin || static_cast<std::int64_t>(end) * 8 > size) {
                std::snprintf(why, ws, "segment '%s' reaches past the end of the file",
                              seg.name.c_str());
                return -1;
            }
            const bool served = f.pck ? seg.target >= lunar_frame_first &&
                                            seg.target <= lunar_frame_last &&
                                            seg.centre == j2000_frame && seg.type == 2
                                      : kernel_link(seg.target) >= 0 && seg.target != -1 &&
                                            (seg.type == 2 || seg.type == 3);
            if (!served)
                continue;
            if (!(seg.first <= seg.last) || !std::isfinite(seg.first) || !std::isfinite(seg.last)) {
                std::snprintf(why, ws, "segment '%s' has no span", seg.name.c_str());
                return -1;
            }
            seg.ncomp = seg.type == 3 ? 6 : 3;
            if (!chebyshev_segment(f, begin, end, &seg, why, whysize))
                return -1;
            set->segments.push_back(seg);
        }
        r = static_cast<std::int32_t>(next);
    }
    return 0;
}

// The DE number at text's first "DE" (not inside a word) followed by an
// optional '-' and three or four digits; 0 none.
static std::int32_t denum_in(const std::string &text)
{
    for (std::size_t i = 0; i + 2 < text.size(); i++) {
        if (std::toupper(static_cast<unsigned char>(text[i])) != 'D' ||
            std::toupper(static_cast<unsigned char>(text[i + 1])) != 'E')
            continue;
        if (i > 0 && std::isalpha(static_cast<unsigned char>(text[i - 1])))
            continue;
        std::size_t j = i + 2;
        if (j < text.size() && text[j] == '-')
            j++;
        std::size_t k = j;
        while (k < text.size() && std::isdigit(static_cast<unsigned char>(text[k])) && k - j < 5)
            k++;
        if (k - j >= 3 && k - j <= 4 && (k == text.size() || !std::isdigit(static_cast<unsigned char>(text[k]))))
            return static_cast<std::int32_t>(std::atoi(text.substr(j, k - j).c_str()));
    }
    return 0;
}

std::int32_t kernel_denum(const KernelSet &set)
{
    for (const DafSegment &s : set.segments)
        if (!set.files[static_cast<std::size_t>(s.file)].pck)
            if (std::int32_t n = denum_in(s.name))
                return n;
    for (const DafFile &f : set.files)
        if (!f.pck)
            if (std::int32_t n = denum_in(f.comments))
                return n;
    return 0;
}

// The constants of a DE ephemeris: GMs in km^3/s^2 of Mercury, Venus, the
// Earth-Moon pair, the systems of Mars to Pluto, then the Sun.
struct DeConstants {
    std::int32_t denum;
    double au_km;
    double emrat;
    double gm_km3s2[10];
};

// Folkner, Williams & Boggs, "The Planetary and Lunar Ephemeris DE 421",
// JPL IOM 343R-08-003 (2008); Folkner et al., "The Planetary and Lunar
// Ephemerides DE430 and DE431", IPN Progress Report 42-196 (2014); Park
// et al., "The JPL Planetary and Lunar Ephemerides DE440 and DE441",
// AJ 161, 105 (2021), whose two ephemerides share their constants.
constexpr DeConstants de_constants[] = {
    {421, 149597870.699626200, 81.3005690699153,
     {22032.080486418, 324858.598826460, 403503.233479087, 42828.314258067,
      126712767.857796, 37940626.061137, 5794549.007071872, 6836534.063879259,
      981.600887707, 132712440040.944}},
    {430, 149597870.700, 81.3005690741906200,
     {22031.780000, 324858.592000, 403503.235502, 42828.375214, 126712764.800000,
      37940585.200000, 5794548.600000, 6836527.100580, 977.000000, 132712440041.939400}},
    {440, 149597870.700, 81.3005682214972154,
     {22031.868551, 324858.592000, 403503.235625, 42828.375816, 126712764.100000,
      37940584.841800, 5794556.400000, 6836527.100580, 975.500000, 132712440041.279419}},
    {441, 149597870.700, 81.3005682214972154,
     {22031.868551, 324858.592000, 403503.235625, 42828.375816, 126712764.100000,
      37940584.841800, 5794556.400000, 6836527.100580, 975.500000, 132712440041.279419}},
};

// DE405's, from its header (Standish, JPL IOM 312.F-98-048, 1998): the au
// in km, the GMs in au^3/day^2.
constexpr double de405_au_km = 149597870.691;
constexpr double de405_emrat = 81.30056;
constexpr double de405_gm[10] = {
    4.912547451450812e-11, 7.243452486162703e-10, 8.997011346712499e-10,
    9.549535105779258e-11, 2.8253459095242264e-07, 8.459715185680659e-08,
    1.2920249167819694e-08, 1.5243589007842763e-08, 2.1886997654259697e-12,
    2.959122082855911e-04};

// The ranges a stated astronomical unit (km) and Earth/Moon mass ratio
// must lie in: every DE since DE102 is within them.
constexpr double AU_LOW_KM = 1.4959e8, AU_HIGH_KM = 1.4960e8;
constexpr double EMRAT_LOW = 81.2, EMRAT_HIGH = 81.4;

// The value that follows the word key (alone, as a word) in text, after
// blanks and an optional '=' or ':', in Fortran's D or C's E notation.
static bool stated(const std::string &text, const char *key, double *value)
{
    const std::size_t n = std::strlen(key);
    for (std::size_t i = text.find(key); i != std::string::npos; i = text.find(key, i + 1)) {
        if (i > 0 && (std::isalnum(static_cast<unsigned char>(text[i - 1])) || text[i - 1] == '_'))
            continue;
        std::size_t j = i + n;
        if (j < text.size() && (std::isalnum(static_cast<unsigned char>(text[j])) || text[j] == '_'))
            continue;
        while (j < text.size() && (text[j] == ' ' || text[j] == '\t'))
            j++;
        if (j < text.size() && (text[j] == '=' || text[j] == ':'))
            j++;
        while (j < text.size() && (text[j] == ' ' || text[j] == '\t'))
            j++;
        char number[40];
        std::size_t k = 0;
        for (; j < text.size() && k + 1 < sizeof number; j++, k++) {
            const char c = text[j];
            if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '+' ||
                  c == '-' || c == 'E' || c == 'e' || c == 'D' || c == 'd'))
                break;
            number[k] = (c == 'D' || c == 'd') ? 'E' : c;
        }
        number[k] = '\0';
        char *stop = nullptr;
        const double v = std::strtod(number, &stop);
        if (k > 0 && stop == number + k && std::isfinite(v) && v > 0.0) {
            *value = v;
            return true;
        }
    }
    return false;
}

bool kernel_constants(const KernelSet &set, delayout *lay)
{
    std::string comments;
    for (const DafFile &f : set.files)
        if (!f.pck)
            comments += f.comments + "\n";
    bool known = false;
    lay->au = de405_au_km;
    lay->emrat = de405_emrat;
    for (int k = 0; k < 10; k++)
        lay->gm[k] = de405_gm[k];
    for (const DeConstants &c : de_constants) {
        if (c.denum != lay->denum)
            continue;
        known = true;
        lay->au = c.au_km;
        lay->emrat = c.emrat;
        const double per_au3day2 = DAY_S * DAY_S / (c.au_km * c.au_km * c.au_km);
        for (int k = 0; k < 10; k++)
            lay->gm[k] = c.gm_km3s2[k] * per_au3day2;
    }
    // Comments state the constants as a DE header names them; a value far
    // from the quantity (a word of prose followed by a number) is passed over.
    double v;
    if (stated(comments, "AU", &v) && v > AU_LOW_KM && v < AU_HIGH_KM) {
        lay->au = v;
        known = true;
    }
    if (stated(comments, "EMRAT", &v) && v > EMRAT_LOW && v < EMRAT_HIGH) {
        lay->emrat = v;
        known = true;
    }
    // GMs in au^3/day^2 as in a DE header, or in km^3/s^2 as in the DE papers.
    constexpr const char *gm_names[10] = {"GM1", "GM2", "GMB", "GM4", "GM5",
                                          "GM6", "GM7", "GM8", "GM9", "GMS"};
    const double per_au3day2 = DAY_S * DAY_S / (lay->au * lay->au * lay->au);
    for (int k = 0; k < 10; k++)
        if (stated(comments, gm_names[k], &v))
            lay->gm[k] = v < 1.0 ? v : v * per_au3day2;
    lay->hasgm = true;
    return known;
}

}  // namespace orvik
