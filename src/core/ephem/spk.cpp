// SPK kernels and binary PCKs read as a JPL DE file's items: the chains of
// segments that give each item, the span they share, and the evaluation
// of a series at an instant from the caller's record cache.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>
#include "constants.h"
#include "ephem/daf.h"
#include "ephem/ephem.h"
#include "orvik/ephemeris.h"

namespace orvik {

constexpr double SERIES_TOL = 1.0e-3;   // seconds: an instant at a segment's ends
constexpr double RECORD_TOL = 1.0e-6;   // of a record's length: its midpoint and radius
constexpr int lunar_link = 12;          // the link of the lunar frame
constexpr int chain_max = 4;            // links from a body to the solar-system barycentre

// Names of the bodies the reductions need, by link.
static const char *link_name(int link)
{
    switch (link) {
    case 2: return "the Earth-Moon barycentre";
    case 9: return "the Sun";
    case 10: return "the Moon";
    case 11: return "the Earth";
    default: return "a body";
    }
}

// The links from body to the solar-system barycentre into chain; their
// count, or -1 when a link is missing or the chain does not end there.
static int chain_of(const KernelSet &set, std::int32_t body, int chain[chain_max])
{
    int n = 0;
    while (body != 0) {
        const int link = kernel_link(body);
        if (link < 0 || link == lunar_link || n == chain_max || set.link_segments[link].empty())
            return -1;
        chain[n++] = link;
        body = set.link_centre[link];
    }
    return n;
}

// The longest run of time, in seconds, that the segments of a link cover
// without a gap, into lo, hi.
static void link_cover(const KernelSet &set, int link, double *lo, double *hi)
{
    std::vector<std::pair<double, double>> spans;
    for (int s : set.link_segments[link])
        spans.emplace_back(set.segments[static_cast<std::size_t>(s)].first,
                           set.segments[static_cast<std::size_t>(s)].last);
    std::sort(spans.begin(), spans.end());
    *lo = 1.0;
    *hi = 0.0;
    double a = spans[0].first, b = spans[0].second;
    for (std::size_t i = 1; i <= spans.size(); i++) {
        if (i < spans.size() && spans[i].first <= b + SERIES_TOL) {
            b = std::max(b, spans[i].second);
            continue;
        }
        if (b - a > *hi - *lo) {
            *lo = a;
            *hi = b;
        }
        if (i < spans.size()) {
            a = spans[i].first;
            b = spans[i].second;
        }
    }
}

int assemble_kernels(KernelSet &set, delayout *lay, std::int8_t terms[served_items][4],
                     std::int8_t nterms[served_items], char *why, int whysize)
{
    const std::size_t ws = static_cast<std::size_t>(whysize);
    for (int link = 0; link < kernel_links; link++) {
        set.link_segments[link].clear();
        set.link_centre[link] = 0;
    }
    for (int s = static_cast<int>(set.segments.size()) - 1; s >= 0; s--) {
        const DafSegment &seg = set.segments[static_cast<std::size_t>(s)];
        const bool pck = set.files[static_cast<std::size_t>(seg.file)].pck;
        const int link = pck ? lunar_link : kernel_link(seg.target);
        std::vector<int> &segs = set.link_segments[link];
        if (segs.empty())
            set.link_centre[link] = seg.centre;
        else if (set.link_centre[link] != seg.centre) {
            std::snprintf(why, ws, "segment '%s' has another centre than the body's others",
                          seg.name.c_str());
            return -1;
        }
        segs.push_back(s);
    }
    for (int link : {9, 2, 10, 11})
        if (set.link_segments[link].empty()) {
            std::snprintf(why, ws, "the kernels do not give %s", link_name(link));
            return -1;
        }

    *lay = delayout{};
    lay->clight = clight;
    double lo = -HUGE_VAL, hi = HUGE_VAL;
    for (int item = 1; item <= served_items; item++) {
        int n = 0;
        std::int8_t *t = terms[item - 1];
        if (item <= 11) {
            int a[chain_max], b[chain_max];
            int na = chain_of(set, item == 10 ? 301 : item == 11 ? 10 : item, a);
            int nb = item == 10 ? chain_of(set, 399, b) : 0;
            if (na < 0 || nb < 0) {
                if (item == 10 || item == 11 || item == 3) {
                    std::snprintf(why, ws, "the kernels' chain from %s does not reach the "
                                  "solar-system barycentre", item == 11 ? "the Sun" :
                                  item == 3 ? "the Earth-Moon barycentre" : "the Moon or the Earth");
                    return -1;
                }
                nterms[item - 1] = 0;
                continue;
            }
            // The links the Moon and the Earth share (their barycentre's) cancel.
            while (na > 0 && nb > 0 && a[na - 1] == b[nb - 1]) {
                na--;
                nb--;
            }
            for (int k = 0; k < na; k++)
                t[n++] = static_cast<std::int8_t>(a[k]);
            for (int k = 0; k < nb; k++)
                t[n++] = static_cast<std::int8_t>(-1 - b[k]);
            for (int k = 0; k < n; k++) {
                double l, h;
                link_cover(set, t[k] >= 0 ? t[k] : -1 - t[k], &l, &h);
                lo = std::max(lo, l);
                hi = std::min(hi, h);
            }
        } else if (item == static_cast<int>(EphemerisItem::librations) &&
                   !set.link_segments[lunar_link].empty()) {
            t[n++] = lunar_link;
        }
        nterms[item - 1] = static_cast<std::int8_t>(n);
        if (n > 0) {
            const int link = t[0] >= 0 ? t[0] : -1 - t[0];
            const DafSegment &seg =
                set.segments[static_cast<std::size_t>(set.link_segments[link][0])];
            lay->item[item - 1][0] = 0;
            lay->item[item - 1][1] = seg.ncoef;
            lay->item[item - 1][2] = 1;
        }
    }
    if (!(lo <= hi)) {
        std::snprintf(why, ws, "the kernels' bodies share no span of time");
        return -1;
    }
    lay->denum = kernel_denum(set);
    lay->start = J2000_JD + lo / DAY_S;
    lay->end = J2000_JD + hi / DAY_S;
    return 0;
}

// Reads record recno of segment seg into words (host byte order); false
// when it reads short, its midpoint or radius is not that of its place,
// or a coefficient is not finite or a component beyond its reach.
static bool kernel_record(const KernelSet &set, const DafSegment &seg, std::int32_t recno,
                          std::vector<double> &words)
{
    const DafFile &f = set.files[static_cast<std::size_t>(seg.file)];
    const std::size_t bytes = static_cast<std::size_t>(seg.rsize) * sizeof(double);
    words.resize(static_cast<std::size_t>(seg.rsize));
    const off_t at = static_cast<off_t>(seg.data + static_cast<std::int64_t>(recno) * seg.rsize * 8);
    ssize_t got;
    do
        got = ::pread(f.fd, words.data(), bytes, at);
    while (got < 0 && errno == EINTR);
    if (got != static_cast<ssize_t>(bytes))
        return false;
    if (f.swap)
        for (double &w : words)
            swapend(&w);
    const double mid = seg.init + (recno + 0.5) * seg.intlen;
    const double tol = RECORD_TOL * seg.intlen + SERIES_TOL;
    if (!(std::fabs(words[0] - mid) <= tol) || !(std::fabs(2.0 * words[1] - seg.intlen) <= tol))
        return false;
    const double reach = f.pck ? LIBRATION_REACH : BODY_REACH;
    for (int k = 0; k < seg.ncomp; k++) {
        double sum = 0.0;
        for (int i = 0; i < seg.ncoef; i++)
            sum += std::fabs(words[static_cast<std::size_t>(2 + k * seg.ncoef + i)]);
        if (!std::isfinite(sum) || (k < 3 && !(sum <= reach)))
            return false;
    }
    return true;
}

// kernel_series: the series of one link at et (seconds TDB past J2000):
// p in km (radians for the lunar frame), v (when rates) per day, from the
// first of the link's segments that covers et. False with why for a gap
// or a damaged record.
bool Ephemeris::kernel_series(EphemerisCache &cache, double et, int link, bool rates,
                              double p[3], double v[3], std::string *why) const
{
    const KernelSet &set = *kernels_;
    int si = -1;
    for (int s : set.link_segments[link]) {
        const DafSegment &g = set.segments[static_cast<std::size_t>(s)];
        if (et >= g.first - SERIES_TOL && et <= g.last + SERIES_TOL) {
            si = s;
            break;
        }
    }
    if (si < 0) {
        char at[80];
        std::snprintf(at, sizeof at, " have no segment at JD %.6f", J2000_JD + et / DAY_S);
        *why = "the kernels " + path_ + at;
        return false;
    }
    const DafSegment &seg = set.segments[static_cast<std::size_t>(si)];
    double x = std::floor((et - seg.init) / seg.intlen);
    const std::int32_t recno = x < 0 ? 0 : x >= seg.nrec ? seg.nrec - 1 : static_cast<std::int32_t>(x);
    EphemerisCache::KernelRecord &held = cache.kernel[link];
    if (held.segment != si || held.recno != recno) {
        held.segment = held.recno = -1;
        if (!kernel_record(set, seg, recno, held.words)) {
            *why = "kernel " + set.files[static_cast<std::size_t>(seg.file)].path +
                   " is damaged at record " + std::to_string(recno) + " of segment '" +
                   seg.name + "'";
            return false;
        }
        held.segment = si;
        held.recno = recno;
    }
    const double *w = held.words.data();
    const double t = (et - w[0]) / w[1];
    const double length = 2.0 * w[1] / DAY_S;   // days
    if (seg.type == 3) {
        chebyshev(w + 2, seg.ncoef, 3, t, length, 1.0, p, nullptr);
        if (rates)
            chebyshev(w + 2 + 3 * seg.ncoef, seg.ncoef, 3, t, length, 1.0 / DAY_S, v, nullptr);
    } else {
        chebyshev(w + 2, seg.ncoef, 3, t, length, 1.0, p, rates ? v : nullptr);
    }
    return true;
}

Result<ItemState> Ephemeris::evaluate_kernels(EphemerisCache &cache, double jd, int iobj,
                                              bool rates) const
{
    const double et = (jd - J2000_JD) * DAY_S;
    const double scale = iobj == static_cast<int>(EphemerisItem::librations) ? 1.0 : layout_.au;
    double p[3] = {0.0, 0.0, 0.0}, v[3] = {0.0, 0.0, 0.0};
    std::string why;
    for (int k = 0; k < nterms_[iobj - 1]; k++) {
        const int term = terms_[iobj - 1][k];
        const int link = term >= 0 ? term : -1 - term;
        const double sign = term >= 0 ? 1.0 : -1.0;
        double pl[3], vl[3] = {0.0, 0.0, 0.0};
        if (!kernel_series(cache, et, link, rates, pl, vl, &why))
            return Error{why};
        for (int c = 0; c < 3; c++) {
            p[c] += sign * pl[c];
            v[c] += sign * vl[c];
        }
    }
    ItemState s{};
    for (int c = 0; c < 3; c++) {
        s.position[c] = p[c] / scale;
        s.velocity[c] = rates ? v[c] / scale : NAN;
    }
    return s;
}

}  // namespace orvik
