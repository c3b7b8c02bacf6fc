// The altitude chart of the command-line mode: a standalone SVG file with
// the object's altitude (a curve, or each day's highest and lowest altitude
// as a band), the horizon, marks at given times and a time axis in the
// chosen zone.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>
#include "protos.h"

namespace orvik {

constexpr double CHART_W = 1000.0, CHART_H = 520.0;   // picture size, pixels
constexpr double LEFT = 60.0, RIGHT = 20.0, TOP = 50.0, BOTTOM = 70.0;   // margins, pixels
constexpr int MAXTICKS = 10;                          // time labels at most
constexpr double MARK_SAME = 1.0 / MINDAY;            // marks this close are one, days
constexpr double LABEL_GAP = 50.0;                    // closest labels of marks, pixels
constexpr double CHAR_W = 7.0;                        // width of a label's character, pixels
constexpr double TICK_ROOM = 35.0;                    // half the width of a time label, pixels

struct ChartSample {
    double jd, low, high;   // time (the table's scale), altitudes (degrees)
};
struct ChartMark {
    double jd;              // time (the table's scale)
    char label[EVNAME];     // text beside the mark
};

static std::vector<ChartSample> samples;
static std::vector<ChartMark> marks;
static double chart_start = 0.0, chart_end = 1.0;   // Julian days of the time axis

// chart_begin: starts a chart of the span start ... end (Julian days of the
// table's scale), forgetting earlier samples and marks.
void chart_begin(double start, double end)
{
    samples.clear();
    marks.clear();
    chart_start = start;
    chart_end = end > start ? end : start + 1.0;
}

// chart_sample: the altitude range low ... high (degrees; equal for a curve
// point) at jd.
void chart_sample(double jd, double low, double high)
{
    samples.push_back({jd, low, high});
}

// chart_mark: a mark at jd on the horizon with the text label; a mark of
// that label within a minute of jd is not repeated.
void chart_mark(double jd, const char *label)
{
    // The same event found from two neighbouring rows is marked once.
    for (const ChartMark &m : marks)
        if (std::fabs(m.jd - jd) < MARK_SAME && std::strcmp(m.label, label) == 0)
            return;
    ChartMark m;
    m.jd = jd;
    std::snprintf(m.label, sizeof m.label, "%s", label);
    marks.push_back(m);
}

static double xpix(double jd)
{
    return LEFT + (jd - chart_start) / (chart_end - chart_start) * (CHART_W - LEFT - RIGHT);
}

static double ypix(double alt)
{
    return TOP + (90.0 - alt) / 180.0 * (CHART_H - TOP - BOTTOM);
}

// text with &, < and > written as XML entities.
static void xml_text(std::FILE *f, const char *text)
{
    for (const char *c = text; *c != '\0'; c++) {
        if (*c == '&')
            std::fputs("&amp;", f);
        else if (*c == '<')
            std::fputs("&lt;", f);
        else if (*c == '>')
            std::fputs("&gt;", f);
        else
            std::fputc(*c, f);
    }
}

// The labels of the time axis: ticks at whole multiples of the first
// interval that gives at most MAXTICKS of them, counted on the zone's clock.
static void time_axis(std::FILE *f, const CliZone &zone, bool tt)
{
    static const double intervals[] = {1.0 / 144, 1.0 / 48, 1.0 / 24, 2.0 / 24, 3.0 / 24,
                                       6.0 / 24,  0.5,      1.0,      2.0,      7.0,
                                       14.0,      30.0,     91.0,     365.0,    3652.0,
                                       36525.0};
    double span = chart_end - chart_start;
    double step = intervals[sizeof intervals / sizeof intervals[0] - 1];
    for (double iv : intervals) {
        if (span / iv <= MAXTICKS) {
            step = iv;
            break;
        }
    }
    char text[CLITIME];
    // The zone's offset at the start shifts the ticks onto its clock.
    double offset = cli_offset_days(chart_start, zone, tt);
    double first = std::ceil((chart_start + offset - 0.5) / step) * step + 0.5 - offset;
    for (double t = first; t <= chart_end + 1e-9; t += step) {
        double x = xpix(t);
        std::fprintf(f, "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#ddd\"/>\n",
                     x, TOP, x, CHART_H - BOTTOM);
        if (x + TICK_ROOM > CHART_W)
            continue;   // no room for its label
        cli_format_time(t, zone, tt, true, text, sizeof text);
        // Date and clock time on two lines; the clock only below a day.
        char *blank = std::strchr(text, ' ');
        if (blank != nullptr)
            *blank = '\0';
        std::fprintf(f, "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">%s</text>\n", x,
                     CHART_H - BOTTOM + 18, text);
        if (blank != nullptr && step < 1.0) {
            blank[6] = '\0';
            std::fprintf(f, "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">%s</text>\n", x,
                         CHART_H - BOTTOM + 34, blank + 1);
        }
    }
}

// chart_write: writes the chart to f as a standalone SVG document titled
// title, its time axis labelled in zone (or TT), axis_name naming the scale.
// Returns false when the file could not be written.
bool chart_write(std::FILE *f, const char *title, const char *axis_name, const CliZone &zone,
                 bool tt)
{
    std::fprintf(f,
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                 "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" "
                 "viewBox=\"0 0 %.0f %.0f\" font-family=\"sans-serif\" font-size=\"12\">\n"
                 "<rect width=\"100%%\" height=\"100%%\" fill=\"white\"/>\n",
                 CHART_W, CHART_H, CHART_W, CHART_H);
    std::fprintf(f, "<text x=\"%.1f\" y=\"24\" text-anchor=\"middle\" font-size=\"16\">",
                 CHART_W / 2);
    xml_text(f, title);
    std::fprintf(f, "</text>\n");
    // Altitude axis: grid every 30 degrees.
    for (int alt = -90; alt <= 90; alt += 30) {
        double y = ypix(alt);
        std::fprintf(f,
                     "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#ddd\"/>\n"
                     "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"end\">%d&#176;</text>\n",
                     LEFT, y, CHART_W - RIGHT, y, LEFT - 6, y + 4, alt);
    }
    time_axis(f, zone, tt);
    std::fprintf(f, "<text x=\"16\" y=\"%.1f\" transform=\"rotate(-90 16 %.1f)\" "
                    "text-anchor=\"middle\">altitude</text>\n",
                 (TOP + CHART_H - BOTTOM) / 2, (TOP + CHART_H - BOTTOM) / 2);
    std::fprintf(f, "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">",
                 (LEFT + CHART_W - RIGHT) / 2, CHART_H - 12);
    xml_text(f, axis_name);
    std::fprintf(f, "</text>\n");
    std::fprintf(f, "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"none\" "
                    "stroke=\"#888\"/>\n",
                 LEFT, TOP, CHART_W - LEFT - RIGHT, CHART_H - TOP - BOTTOM);

    bool band = false;
    for (const ChartSample &s : samples)
        band = band || s.high != s.low;
    if (!samples.empty()) {
        if (band) {
            // Highest altitudes forward, lowest back: one closed outline.
            std::fprintf(f, "<polygon fill=\"#9bd\" fill-opacity=\"0.7\" stroke=\"#36a\" points=\"");
            for (const ChartSample &s : samples)
                std::fprintf(f, "%.1f,%.1f ", xpix(s.jd), ypix(s.high));
            for (auto s = samples.rbegin(); s != samples.rend(); ++s)
                std::fprintf(f, "%.1f,%.1f ", xpix(s->jd), ypix(s->low));
            std::fprintf(f, "\"/>\n");
        } else {
            std::fprintf(f, "<polyline fill=\"none\" stroke=\"#36a\" stroke-width=\"1.5\" "
                            "points=\"");
            for (const ChartSample &s : samples)
                std::fprintf(f, "%.1f,%.1f ", xpix(s.jd), ypix(s.high));
            std::fprintf(f, "\"/>\n");
        }
    }
    // The horizon.
    std::fprintf(f, "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#2a7\" "
                    "stroke-width=\"1.5\"/>\n",
                 LEFT, ypix(0.0), CHART_W - RIGHT, ypix(0.0));
    // Each mark is a tick across the horizon; its label is left out where it
    // would run into the label before it.
    double labelled = -1.0e9, right_end = -1.0e9;   // centre, right end of the last label, pixels
    for (const ChartMark &m : marks) {
        if (m.jd < chart_start || m.jd > chart_end)
            continue;
        double x = xpix(m.jd), y = ypix(0.0);
        std::fprintf(f, "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#c33\"/>\n",
                     x, y - 8, x, y + 8);
        // A label is centred on its mark, kept inside the picture, and at
        // least LABEL_GAP from the centre of the one before.
        double half = 0.5 * CHAR_W * static_cast<double>(std::strlen(m.label));
        double cx = std::fmin(std::fmax(x, half), CHART_W - half);
        if (cx - half < right_end || cx - labelled < LABEL_GAP)
            continue;
        labelled = cx;
        right_end = cx + half;
        std::fprintf(f, "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\" fill=\"#c33\">",
                     cx, y - 12);
        xml_text(f, m.label);
        std::fprintf(f, "</text>\n");
    }
    std::fprintf(f, "</svg>\n");
    return std::fflush(f) == 0 && !std::ferror(f);
}

}  // namespace orvik
