// The altitude chart of the command-line mode: a standalone SVG file with
// the altitude of one or more objects (each a curve, or each day's highest
// and lowest altitude as a band), night and the twilights shaded behind
// them, the horizon, labelled marks at their events, a time axis in the
// chosen zone and, where there is something to tell, a legend.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include "orvik/riseset.h"
#include "constants.h"
#include "time/timescales.h"
#include "cli/cli.h"
#include "orvik/events.h"

namespace orvik {

constexpr double PLOT_W = 920.0, PLOT_H = 400.0;      // the plot's size, pixels
constexpr double LEFT = 60.0, RIGHT = 20.0;           // margins beside the plot, pixels
constexpr double TOP = 50.0, BOTTOM = 70.0;           // margins above and below it, pixels
constexpr double HEADING_LINE = 14.0;                 // a heading line below the title, pixels
constexpr int MAXTICKS = 10;                          // time labels at most
constexpr double MARK_SAME = 1.0 / MINDAY;            // marks of one label this close are one, days
constexpr int RECENT_MARKS = 16;                      // a curve's last marks, for one found again
constexpr int MARK_CAP = 2000;                        // marks of one kind on a chart at most
constexpr double CHAR_W = 7.0;                        // width of a character, pixels
constexpr double TICK_ROOM = 35.0;                    // half the width of a time label, pixels
constexpr double LABEL_ROW = 14.0;                    // rows of mark labels apart, pixels
constexpr int LABEL_ROWS = 4;                         // rows of labels on each side of the horizon
constexpr double LABEL_PAD = 4.0;                     // free room on each side of a label, pixels
constexpr double LEGEND_LINE = 16.0;                  // lines of the legend apart, pixels
constexpr double SWATCH = 24.0;                       // a legend line's sample of its curve, pixels
constexpr int DAYS_PER_LINE = 6;                      // day lengths on one heading line
constexpr int MAX_DAYS = 12;                          // day lengths in the heading at most
// Beyond this many days from J2000 the time axis has no labels: the zone's
// clock is read as a count of seconds, and the calendar stops there.
constexpr double CALENDAR_DAYS = 1.0e10;

// The shades of the sky behind the curves: civil twilight from the Sun's
// rising and setting (the altitude the searches take, given with the
// shading), then nautical, astronomical twilight and night below the
// depths of the twilights' ends (TWILIGHT_DEPTH, as the events find them).
constexpr int SHADES = 4;
static const char *const SHADE_NAME[SHADES] = {"civil", "nautical", "astronomical", "night"};
static const char *const SHADE_FILL[SHADES] = {"#edf1f8", "#dce4f1", "#cbd7eb", "#b9c9e4"};

// Colours of the curves of a chart of several objects, and the dashes that
// tell apart those that share a colour.
static const char *const CURVE_COLOUR[] = {"#3366aa", "#dd7722", "#229944", "#aa3399",
                                           "#cc3333", "#118899", "#886611", "#555555"};
constexpr int COLOURS = sizeof CURVE_COLOUR / sizeof CURVE_COLOUR[0];
static const char *const CURVE_DASH[] = {"", "6,3", "2,2", "8,3,2,3"};
constexpr int DASHES = sizeof CURVE_DASH / sizeof CURVE_DASH[0];

// The kinds of mark, each capped on its own and named in the count of
// those left out, with the labels (event names) of each; a label none of
// them has is of the last. Their order is the order in which labels are
// given room: the rarer first.
struct MarkKindName {
    const char *plural;
    const char *labels[10];
};
static const MarkKindName KIND_NAME[] = {
    {"transits of the Sun",
     {"transit contact I", "transit contact II", "greatest transit", "transit contact III",
      "transit contact IV"}},
    {"eclipse contacts",
     {"penumbral eclipse begins", "partial eclipse begins", "total eclipse begins",
      "annular eclipse begins", "greatest eclipse", "maximum eclipse", "total eclipse ends",
      "annular eclipse ends", "partial eclipse ends", "penumbral eclipse ends"}},
    {"equinoxes and solstices",
     {"March equinox", "June solstice", "September equinox", "December solstice"}},
    {"phases", {"new moon", "first quarter", "full moon", "last quarter"}},
    {"perigees and apogees", {"perigee", "apogee", nullptr, nullptr}},
    {"rises", {"rise", nullptr, nullptr, nullptr}},
    {"sets", {"set", nullptr, nullptr, nullptr}},
    {"transits", {"transit", nullptr, nullptr, nullptr}},
    {"dawns", {"civil dawn", "nautical dawn", "astronomical dawn", nullptr}},
    {"dusks", {"civil dusk", "nautical dusk", "astronomical dusk", nullptr}},
    {"lower transits", {"lower transit", nullptr, nullptr, nullptr}},
    {"other events", {nullptr, nullptr, nullptr, nullptr}},
};
constexpr int KINDS = sizeof KIND_NAME / sizeof KIND_NAME[0];

struct ChartSample {
    double jd, low, high;   // time (the table's scale), altitudes (degrees)
};
struct ChartMark {
    double jd;              // time (the table's scale)
    int curve;              // the curve (object) whose event it is
    char label[EVNAME];     // text beside the mark
};
struct ChartCurve {
    std::string label;                       // the object, for the legend
    std::vector<ChartSample> samples;
    ChartMark recent[RECENT_MARKS];          // its last marks, the oldest overwritten first
    int held = 0, next = 0;                  // marks in recent; where the next one goes
};
// The marks of one kind: seen counts those in the span, kept holds those
// drawn if there is room. Past MARK_CAP of them the span is cut into
// MARK_CAP equal stretches of time and each stretch keeps only the first
// mark that came to it, so that the kept ones spread over the whole span.
struct MarkKind {
    long long seen = 0;
    std::vector<ChartMark> kept;
    std::vector<bool> stretch_held;   // empty until MARK_CAP are kept
};
struct DayLength {
    std::string date;       // the day, as the heading shows it
    double days;            // the Sun's time above its rising altitude; NaN: unknown
};

static std::vector<ChartCurve> curves;
static MarkKind mark_kinds[KINDS];
static std::vector<ChartSample> sun;        // the Sun's altitude (low) for the shades in time
static bool shaded = false;                 // night and the twilights shaded
static bool shade_zones = false;            // as zones of altitude, not in time
static double shade_edge[SHADES];           // the upper altitude of each shade, degrees
static std::vector<DayLength> day_lengths;
static double chart_start = 0.0, chart_end = 1.0;   // Julian days of the time axis

// chart_begin: starts a chart of the span start ... end (Julian days of the
// table's scale), forgetting earlier curves, marks, shades and day lengths.
void chart_begin(double start, double end)
{
    curves.clear();
    for (MarkKind &k : mark_kinds)
        k = MarkKind();
    sun.clear();
    shaded = shade_zones = false;
    day_lengths.clear();
    // A span that is not a positive finite number of days is a day.
    chart_start = start;
    chart_end = end;
    if (!(std::isfinite(start) && std::isfinite(end - start) && end - start > 0.0))
        chart_end = chart_start + 1.0;
    if (!(chart_end > chart_start && std::isfinite(chart_end))) {
        chart_start = 0.0;
        chart_end = 1.0;
    }
}

// chart_curve: a new curve, the altitude of the object named label (shown
// in the legend of a chart of several). Returns its index, 0 for the first.
int chart_curve(const char *label)
{
    curves.emplace_back();
    curves.back().label = label;
    return static_cast<int>(curves.size()) - 1;
}

// chart_sample: the altitude range low ... high (degrees; equal for a curve
// point) of the curve at jd. A sample that is not a number is left out.
void chart_sample(int curve, double jd, double low, double high)
{
    if (curve < 0 || curve >= static_cast<int>(curves.size()) || !std::isfinite(jd) ||
        !std::isfinite(low) || !std::isfinite(high))
        return;
    curves[static_cast<std::size_t>(curve)].samples.push_back(
        {jd, std::fmax(-90.0, low), std::fmin(90.0, high)});
}

// The kind of the mark label.
static int kind_of(const char *label)
{
    for (int k = 0; k < KINDS - 1; k++)
        for (const char *name : KIND_NAME[k].labels)
            if (name != nullptr && std::strcmp(name, label) == 0)
                return k;
    return KINDS - 1;
}

// chart_mark: a mark of the curve at jd on the horizon with the text label.
// A mark outside the span is left out, and one of the same label within a
// minute of one of the curve's last marks is that mark found again. Of each
// kind at most MARK_CAP are kept, spread over the span; the others are
// counted in the legend.
void chart_mark(int curve, double jd, const char *label)
{
    if (curve < 0 || curve >= static_cast<int>(curves.size()) || !(jd >= chart_start) ||
        !(jd <= chart_end))
        return;
    ChartCurve &c = curves[static_cast<std::size_t>(curve)];
    for (int k = 0; k < c.held; k++)
        if (std::fabs(c.recent[k].jd - jd) < MARK_SAME &&
            std::strcmp(c.recent[k].label, label) == 0)
            return;
    ChartMark m;
    m.jd = jd;
    m.curve = curve;
    std::snprintf(m.label, sizeof m.label, "%s", label);
    c.recent[c.next] = m;
    c.next = (c.next + 1) % RECENT_MARKS;
    c.held = std::min(c.held + 1, RECENT_MARKS);

    MarkKind &kind = mark_kinds[kind_of(label)];
    kind.seen++;
    auto stretch = [](double t) {
        double k = std::floor((t - chart_start) / (chart_end - chart_start) * MARK_CAP);
        return static_cast<std::size_t>(std::fmin(std::fmax(k, 0.0), MARK_CAP - 1.0));
    };
    if (static_cast<long long>(kind.kept.size()) >= MARK_CAP && kind.stretch_held.empty()) {
        // The kept ones thinned to the first of each stretch.
        kind.stretch_held.assign(MARK_CAP, false);
        std::size_t n = 0;
        for (const ChartMark &k : kind.kept) {
            std::size_t i = stretch(k.jd);
            if (!kind.stretch_held[i]) {
                kind.stretch_held[i] = true;
                kind.kept[n++] = k;
            }
        }
        kind.kept.resize(n);
    }
    if (!kind.stretch_held.empty()) {
        std::size_t i = stretch(jd);
        if (kind.stretch_held[i])
            return;
        kind.stretch_held[i] = true;
    }
    kind.kept.push_back(m);
}

// chart_sun: the Sun's geocentric altitude (its centre, without refraction,
// degrees) at jd, for the shades in time.
void chart_sun(double jd, double altitude)
{
    if (std::isfinite(jd) && std::isfinite(altitude))
        sun.push_back({jd, altitude, altitude});
}

// chart_twilight: night and the three twilights shaded behind the curves,
// civil twilight from the Sun's geocentric altitude rising (degrees) at its
// rising and setting: in time, from the samples of chart_sun, or with
// zones set as zones of altitude (for a chart of the Sun's own daily bands).
void chart_twilight(double rising, bool zones)
{
    shaded = true;
    shade_zones = zones;
    shade_edge[0] = rising;
    for (int s = 1; s < SHADES; s++)
        shade_edge[s] = TWILIGHT_DEPTH[s - 1];
}

// chart_day_length: the Sun's time above its rising altitude, length
// days (NaN: not known), on the day named date ("12-24"), for the heading;
// the first MAX_DAYS days are shown.
void chart_day_length(const char *date, double length)
{
    if (day_lengths.size() < static_cast<std::size_t>(MAX_DAYS))
        day_lengths.push_back({date, length});
}

// The UTF-8 character at s (n > 0 bytes left): returns its length in bytes,
// its code point in *cp. An ill-formed sequence is U+FFFD over its longest
// start that a well-formed one could have (at least its first byte), as
// decoders replace it.
static std::size_t utf8_next(const unsigned char *s, std::size_t n, unsigned long *cp)
{
    unsigned char c = s[0];
    if (c < 0x80) {
        *cp = c;
        return 1;
    }
    std::size_t need;
    unsigned long v;
    unsigned char lo = 0x80, hi = 0xBF;   // the second byte's range
    if (c >= 0xC2 && c <= 0xDF) {
        need = 1;
        v = c & 0x1Fu;
    } else if (c >= 0xE0 && c <= 0xEF) {
        need = 2;
        v = c & 0x0Fu;
        lo = c == 0xE0 ? 0xA0 : 0x80;   // no overlong form
        hi = c == 0xED ? 0x9F : 0xBF;   // no surrogate
    } else if (c >= 0xF0 && c <= 0xF4) {
        need = 3;
        v = c & 0x07u;
        lo = c == 0xF0 ? 0x90 : 0x80;   // no overlong form
        hi = c == 0xF4 ? 0x8F : 0xBF;   // nothing past U+10FFFF
    } else {
        *cp = 0xFFFD;
        return 1;
    }
    for (std::size_t k = 1; k <= need; k++) {
        if (k >= n || s[k] < lo || s[k] > hi) {
            *cp = 0xFFFD;
            return k;
        }
        v = v << 6 | (s[k] & 0x3Fu);
        lo = 0x80;
        hi = 0xBF;
    }
    *cp = v;
    return need + 1;
}

// Whether the code point cp may stand in an XML 1.0 document.
static bool xml_char(unsigned long cp)
{
    return cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) ||
           (cp >= 0xE000 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0x10FFFF);
}

// text as XML character data: &, < and > as entities, and U+FFFD for each
// ill-formed UTF-8 sequence and each character XML does not allow (control
// characters but tab and line ends). *chars (when given) receives its
// length in characters.
static std::string xml_escape(const char *text, std::size_t *chars = nullptr)
{
    std::string out;
    std::size_t count = 0;
    const unsigned char *s = reinterpret_cast<const unsigned char *>(text);
    std::size_t n = std::strlen(text);
    while (n > 0) {
        unsigned long cp;
        std::size_t len = utf8_next(s, n, &cp);
        if (cp == '&')
            out += "&amp;";
        else if (cp == '<')
            out += "&lt;";
        else if (cp == '>')
            out += "&gt;";
        else if (cp == 0xFFFD || !xml_char(cp))
            out += "\xEF\xBF\xBD";
        else
            out.append(reinterpret_cast<const char *>(s), len);
        count++;
        s += len;
        n -= len;
    }
    if (chars != nullptr)
        *chars = count;
    return out;
}

// The estimated width of text, pixels.
static double text_width(const char *text)
{
    std::size_t chars;
    xml_escape(text, &chars);
    return CHAR_W * static_cast<double>(chars);
}

// Where the chart's parts go, pixels.
struct Layout {
    double top;             // the plot's upper edge
    double width, height;   // the picture
    double legend_x;        // the legend's left edge
};
static Layout at;

// The picture's x, pixels, of the Julian date jd.
static double xpix(double jd)
{
    return LEFT + (jd - chart_start) / (chart_end - chart_start) * PLOT_W;
}

// The picture's y, pixels, of the altitude alt, degrees.
static double ypix(double alt)
{
    return at.top + (90.0 - alt) / 180.0 * PLOT_H;
}

// The labels of the time axis: ticks at whole multiples of the first
// interval that gives at most MAXTICKS of them, counted on the zone's clock
// (for a span beyond the longest interval, a multiple of it).
static void time_axis(std::FILE *f, const CliZone &zone, bool tt)
{
    static const double intervals[] = {1.0 / 144, 1.0 / 48, 1.0 / 24, 2.0 / 24, 3.0 / 24,
                                       6.0 / 24,  0.5,      1.0,      2.0,      7.0,
                                       14.0,      30.0,     91.0,     365.0,    3652.0,
                                       JCENTURY};
    double span = chart_end - chart_start;
    double step = 0.0;
    for (double iv : intervals) {
        if (span / iv <= MAXTICKS) {
            step = iv;
            break;
        }
    }
    if (step == 0.0)
        step = JCENTURY * std::ceil(span / (JCENTURY * MAXTICKS));
    bool calendar = std::fabs(chart_start - J2000) < CALENDAR_DAYS &&
                    std::fabs(chart_end - J2000) < CALENDAR_DAYS;
    char text[CLITIME];
    // The zone's offset at the start shifts the ticks onto its clock.
    double offset = calendar ? cli_offset_days(chart_start, zone, tt) : 0.0;
    double first = std::ceil((chart_start + offset - 0.5) / step) * step + 0.5 - offset;
    for (int k = 0; k <= MAXTICKS + 1; k++) {
        double t = first + k * step;
        if (t > chart_end + 1e-9)
            break;
        double x = xpix(t);
        std::fprintf(f, "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#ddd\"/>\n",
                     x, at.top, x, at.top + PLOT_H);
        if (!calendar || x + TICK_ROOM > LEFT + PLOT_W + RIGHT)
            continue;   // no calendar or no room for its label
        cli_format_time(t, zone, tt, true, text, sizeof text);
        // Date and clock time on two lines; the clock only below a day.
        char *blank = std::strchr(text, ' ');
        if (blank != nullptr)
            *blank = '\0';
        std::fprintf(f, "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">%s</text>\n", x,
                     at.top + PLOT_H + 18, xml_escape(text).c_str());
        if (blank != nullptr && step < 1.0) {
            blank[6] = '\0';
            std::fprintf(f, "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">%s</text>\n", x,
                         at.top + PLOT_H + 34, xml_escape(blank + 1).c_str());
        }
    }
}

// The heading lines of the day lengths, DAYS_PER_LINE to a line.
static std::vector<std::string> day_lines()
{
    std::vector<std::string> lines;
    for (std::size_t k = 0; k < day_lengths.size(); k++) {
        const DayLength &d = day_lengths[k];
        char length[32];
        if (std::isnan(d.days)) {
            std::snprintf(length, sizeof length, "?");
        } else {
            long minutes = std::lround(std::fmax(0.0, std::fmin(d.days, 2.0)) * MINDAY);
            std::snprintf(length, sizeof length, "%ldh %02ldm", minutes / 60, minutes % 60);
        }
        if (k % DAYS_PER_LINE == 0)
            lines.push_back(k == 0 ? "Day length (sunrise to sunset): " : "");
        else
            lines.back() += ", ";
        lines.back() += d.date + " " + length;
    }
    return lines;
}

// Night and the twilights in time: for each edge, a rectangle over each
// stretch of time that the Sun spends below it, its ends where the samples'
// altitude, linearly interpolated, crosses the edge. Each darker shade is
// drawn over the lighter ones.
static void shades_in_time(std::FILE *f)
{
    std::stable_sort(sun.begin(), sun.end(),
                     [](const ChartSample &a, const ChartSample &b) { return a.jd < b.jd; });
    auto shade = [&](int s, double from, double to) {
        std::fprintf(f, "<rect class=\"%s\" x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" "
                        "fill=\"%s\"/>\n",
                     SHADE_NAME[s], xpix(from), at.top, xpix(to) - xpix(from), PLOT_H,
                     SHADE_FILL[s]);
    };
    for (int s = 0; s < SHADES; s++) {
        double edge = shade_edge[s];
        bool below = sun[0].low < edge;
        double from = sun[0].jd;
        for (std::size_t k = 1; k < sun.size(); k++) {
            bool now = sun[k].low < edge;
            if (now == below)
                continue;
            const ChartSample &a = sun[k - 1], &b = sun[k];
            double t = a.jd + (edge - a.low) / (b.low - a.low) * (b.jd - a.jd);
            if (below)
                shade(s, from, t);
            from = t;
            below = now;
        }
        if (below)
            shade(s, from, sun.back().jd);
    }
}

// Night and the twilights as zones of altitude: below each edge, down to
// the plot's foot, each darker one over the lighter.
static void shades_in_altitude(std::FILE *f)
{
    for (int s = 0; s < SHADES; s++)
        std::fprintf(f, "<rect class=\"%s\" x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" "
                        "fill=\"%s\"/>\n",
                     SHADE_NAME[s], LEFT, ypix(shade_edge[s]), PLOT_W,
                     at.top + PLOT_H - ypix(shade_edge[s]), SHADE_FILL[s]);
}

// The key of the shades, ending at the plot's right edge below the time axis.
static void shade_key(std::FILE *f)
{
    double width = text_width("twilight:");
    for (const char *name : SHADE_NAME)
        width += 16.0 + text_width(name) + 10.0;
    double x = LEFT + PLOT_W - width, y = at.top + PLOT_H + BOTTOM - 12;
    std::fprintf(f, "<text x=\"%.1f\" y=\"%.1f\">twilight:</text>\n", x, y);
    x += text_width("twilight:") + 6.0;
    for (int s = 0; s < SHADES; s++) {
        std::fprintf(f, "<rect x=\"%.1f\" y=\"%.1f\" width=\"12\" height=\"12\" fill=\"%s\" "
                        "stroke=\"#888\"/>\n<text x=\"%.1f\" y=\"%.1f\">%s</text>\n",
                     x, y - 10, SHADE_FILL[s], x + 16, y, SHADE_NAME[s]);
        x += 16.0 + text_width(SHADE_NAME[s]) + 10.0;
    }
}

// The colour of curve c, and its marks' colour.
static const char *curve_colour(int c)
{
    return curves.size() == 1 ? "#36a" : CURVE_COLOUR[c % COLOURS];
}
static const char *mark_colour(int c)
{
    return curves.size() == 1 ? "#c33" : CURVE_COLOUR[c % COLOURS];
}

// The stroke dashes of curve c (empty: none).
static const char *curve_dash(int c)
{
    return CURVE_DASH[(c / COLOURS) % DASHES];
}

// The curves: a line through each one's samples, or a band (highest
// altitudes forward, lowest back, one closed outline) where they are ranges.
static void draw_curves(std::FILE *f)
{
    for (std::size_t c = 0; c < curves.size(); c++) {
        const std::vector<ChartSample> &samples = curves[c].samples;
        if (samples.empty())
            continue;
        int i = static_cast<int>(c);
        bool band = false;
        for (const ChartSample &s : samples)
            band = band || s.high != s.low;
        char dash[32] = "";
        if (curve_dash(i)[0] != '\0')
            std::snprintf(dash, sizeof dash, " stroke-dasharray=\"%s\"", curve_dash(i));
        if (band && curves.size() == 1)
            std::fprintf(f, "<polygon fill=\"#9bd\" fill-opacity=\"0.7\" stroke=\"#36a\" "
                            "points=\"");
        else if (band)
            std::fprintf(f, "<polygon fill=\"%s\" fill-opacity=\"0.35\" stroke=\"%s\"%s points=\"",
                         curve_colour(i), curve_colour(i), dash);
        else
            std::fprintf(f, "<polyline fill=\"none\" stroke=\"%s\" stroke-width=\"1.5\"%s "
                            "points=\"",
                         curve_colour(i), dash);
        for (const ChartSample &s : samples)
            std::fprintf(f, "%.1f,%.1f ", xpix(s.jd), ypix(s.high));
        if (band)
            for (auto s = samples.rbegin(); s != samples.rend(); ++s)
                std::fprintf(f, "%.1f,%.1f ", xpix(s->jd), ypix(s->low));
        std::fprintf(f, "\"/>\n");
    }
}

// The rows of label slots, LABEL_ROWS on each side of the horizon (more
// would hide the curves), nearest it first, alternately above it and below
// the marks' ticks: the baseline of each, pixels.
static std::vector<double> label_rows()
{
    std::vector<double> rows;
    double horizon = ypix(0.0);
    for (int r = 0; r < LABEL_ROWS; r++) {
        rows.push_back(horizon - 12.0 - r * LABEL_ROW);
        rows.push_back(horizon + 22.0 + r * LABEL_ROW);
    }
    return rows;
}

// A label given its place: the mark, its centre and baseline, pixels.
struct PlacedLabel {
    const ChartMark *mark;
    double x, y;
};

// The marks that get a label, and where: row by row, nearest the horizon
// first, the kinds in order and each kind's marks in time order, each
// label centred on its mark (kept inside the picture) where it meets no
// other label of the row; a mark for which no row has room is not drawn.
// Each row's room is held as a flag per pixel, so that the cost grows with
// the marks, not their square.
static std::vector<PlacedLabel> place_labels(long long drawn[KINDS])
{
    std::vector<double> rows = label_rows();
    int columns = static_cast<int>(LEFT + PLOT_W + RIGHT);
    std::vector<unsigned char> taken(static_cast<std::size_t>(columns));
    std::vector<PlacedLabel> placed;
    for (int k = 0; k < KINDS; k++) {
        drawn[k] = 0;
        std::vector<ChartMark> &marks = mark_kinds[k].kept;
        std::stable_sort(marks.begin(), marks.end(),
                         [](const ChartMark &a, const ChartMark &b) { return a.jd < b.jd; });
    }
    std::vector<bool> done[KINDS];
    // Where a kind's marks are too many for the rows to hold their labels,
    // each label asks for room on its left as its kind's widest does, so
    // that the shorter labels are not the ones always taken: half that
    // width, pixels, or 0.
    double widest[KINDS];
    for (int k = 0; k < KINDS; k++) {
        const std::vector<ChartMark> &marks = mark_kinds[k].kept;
        done[k].assign(marks.size(), false);
        widest[k] = 0.0;
        for (const ChartMark &m : marks)
            widest[k] = std::fmax(widest[k], 0.5 * text_width(m.label));
        double room = static_cast<double>(columns) * static_cast<double>(rows.size());
        if (static_cast<double>(marks.size()) * 2.0 * (widest[k] + LABEL_PAD) <= room)
            widest[k] = 0.0;
    }
    for (double row : rows) {
        std::fill(taken.begin(), taken.end(), 0);
        for (int k = 0; k < KINDS; k++) {
            const std::vector<ChartMark> &marks = mark_kinds[k].kept;
            for (std::size_t i = 0; i < marks.size(); i++) {
                if (done[k][i])
                    continue;
                double half = 0.5 * text_width(marks[i].label);
                double cx = std::fmin(std::fmax(xpix(marks[i].jd), half), columns - half);
                double left = std::fmax(half, widest[k]);
                int from = std::max(0, static_cast<int>(std::floor(cx - left - LABEL_PAD)));
                int to = std::min(columns, static_cast<int>(std::ceil(cx + half + LABEL_PAD)));
                unsigned char *room = taken.data();
                if (std::find(room + from, room + to, 1) != room + to)
                    continue;
                std::fill(room + from, room + to, 1);
                placed.push_back({&marks[i], cx, row});
                done[k][i] = true;
                drawn[k]++;
            }
        }
    }
    return placed;
}

// The marks: a tick across the horizon, a line to its label where the
// label stands off the first rows, and the label.
static void draw_marks(std::FILE *f, const std::vector<PlacedLabel> &placed)
{
    double horizon = ypix(0.0);
    for (const PlacedLabel &p : placed) {
        double x = xpix(p.mark->jd);
        const char *colour = mark_colour(p.mark->curve);
        std::fprintf(f, "<g class=\"mark\">\n<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" "
                        "y2=\"%.1f\" stroke=\"%s\"/>\n",
                     x, horizon - 8, x, horizon + 8, colour);
        if (p.y < horizon - 12.0 - 0.5 * LABEL_ROW || p.y > horizon + 22.0 + 0.5 * LABEL_ROW) {
            double end = p.y < horizon ? p.y + 3.0 : p.y - 11.0;
            std::fprintf(f, "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" "
                            "stroke=\"%s\" stroke-opacity=\"0.5\" stroke-dasharray=\"2,2\"/>\n",
                         x, p.y < horizon ? horizon - 8 : horizon + 8, p.x, end, colour);
        }
        std::fprintf(f, "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\" fill=\"%s\" "
                        "stroke=\"white\" stroke-width=\"3\" paint-order=\"stroke\">%s</text>\n"
                        "</g>\n",
                     p.x, p.y, colour, xml_escape(p.mark->label).c_str());
    }
}

// The legend's lines: each curve's object for a chart of several, then the
// count of each kind of mark not drawn.
struct LegendLine {
    int curve;              // -1: a count
    std::string text;
};
static std::vector<LegendLine> legend_lines(const long long drawn[KINDS])
{
    std::vector<LegendLine> lines;
    if (curves.size() > 1)
        for (std::size_t c = 0; c < curves.size(); c++)
            lines.push_back({static_cast<int>(c), curves[c].label});
    for (int k = 0; k < KINDS; k++) {
        long long left = mark_kinds[k].seen - drawn[k];
        if (left <= 0)
            continue;
        char text[80];
        std::snprintf(text, sizeof text, "%lld more %s not marked", left, KIND_NAME[k].plural);
        lines.push_back({-1, text});
    }
    return lines;
}

// The legend, right of the plot, a line each.
static void draw_legend(std::FILE *f, const std::vector<LegendLine> &lines)
{
    double y = at.top + 14.0;
    for (const LegendLine &l : lines) {
        double x = at.legend_x;
        if (l.curve >= 0) {
            char dash[32] = "";
            if (curve_dash(l.curve)[0] != '\0')
                std::snprintf(dash, sizeof dash, " stroke-dasharray=\"%s\"", curve_dash(l.curve));
            std::fprintf(f, "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" "
                            "stroke-width=\"3\"%s/>\n",
                         x, y - 4, x + SWATCH, y - 4, curve_colour(l.curve), dash);
            x += SWATCH + 6.0;
        }
        std::fprintf(f, "<text x=\"%.1f\" y=\"%.1f\">%s</text>\n", x, y,
                     xml_escape(l.text.c_str()).c_str());
        y += LEGEND_LINE;
    }
}

// chart_write: writes the chart to f as a standalone SVG document titled
// title, its time axis labelled in zone (or TT), axis_name naming the scale.
// Returns false when the file could not be written.
bool chart_write(std::FILE *f, const char *title, const char *axis_name, const CliZone &zone,
                 bool tt)
{
    std::vector<std::string> heading = day_lines();
    at.top = TOP + HEADING_LINE * static_cast<double>(heading.size());
    long long drawn[KINDS];
    std::vector<PlacedLabel> placed = place_labels(drawn);
    std::vector<LegendLine> legend = legend_lines(drawn);
    double legend_w = 0.0;
    for (const LegendLine &l : legend)
        legend_w = std::fmax(legend_w, text_width(l.text.c_str()) +
                                           (l.curve >= 0 ? SWATCH + 6.0 : 0.0));
    at.legend_x = LEFT + PLOT_W + RIGHT;
    at.width = at.legend_x + (legend.empty() ? 0.0 : legend_w + RIGHT);
    at.height = std::fmax(at.top + PLOT_H + BOTTOM,
                          at.top + LEGEND_LINE * static_cast<double>(legend.size()) + BOTTOM);
    double middle = (LEFT + PLOT_W + RIGHT) / 2;

    std::fprintf(f,
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                 "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" "
                 "viewBox=\"0 0 %.0f %.0f\" font-family=\"sans-serif\" font-size=\"12\">\n"
                 "<rect width=\"100%%\" height=\"100%%\" fill=\"white\"/>\n",
                 at.width, at.height, at.width, at.height);
    std::fprintf(f, "<text x=\"%.1f\" y=\"24\" text-anchor=\"middle\" font-size=\"16\">%s</text>\n",
                 middle, xml_escape(title).c_str());
    for (std::size_t k = 0; k < heading.size(); k++)
        std::fprintf(f, "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">%s</text>\n", middle,
                     42.0 + HEADING_LINE * static_cast<double>(k),
                     xml_escape(heading[k].c_str()).c_str());
    if (shaded && shade_zones)
        shades_in_altitude(f);
    else if (shaded && !sun.empty())
        shades_in_time(f);
    // Altitude axis: grid every 30 degrees.
    for (int alt = -90; alt <= 90; alt += 30) {
        double y = ypix(alt);
        std::fprintf(f,
                     "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#ddd\"/>\n"
                     "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"end\">%d&#176;</text>\n",
                     LEFT, y, LEFT + PLOT_W, y, LEFT - 6, y + 4, alt);
    }
    time_axis(f, zone, tt);
    std::fprintf(f, "<text x=\"16\" y=\"%.1f\" transform=\"rotate(-90 16 %.1f)\" "
                    "text-anchor=\"middle\">altitude</text>\n",
                 at.top + PLOT_H / 2, at.top + PLOT_H / 2);
    std::fprintf(f, "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">%s</text>\n",
                 LEFT + PLOT_W / 2, at.top + PLOT_H + BOTTOM - 12, xml_escape(axis_name).c_str());
    if (shaded)
        shade_key(f);
    std::fprintf(f, "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"none\" "
                    "stroke=\"#888\"/>\n",
                 LEFT, at.top, PLOT_W, PLOT_H);
    draw_curves(f);
    // The horizon.
    std::fprintf(f, "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#2a7\" "
                    "stroke-width=\"1.5\"/>\n",
                 LEFT, ypix(0.0), LEFT + PLOT_W, ypix(0.0));
    draw_marks(f, placed);
    draw_legend(f, legend);
    std::fprintf(f, "</svg>\n");
    return std::fflush(f) == 0 && !std::ferror(f);
}

}  // namespace orvik
