// The settings file, orvik.ini: the site, the time scale of the dates
// given, Delta T and the ephemeris file, one value a line.
#ifndef ORVIK_SETTINGS_H
#define ORVIK_SETTINGS_H

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include "orvik/errors.h"
#include "orvik/site.h"

namespace orvik {

// The lines of a settings file, in order:
//   1 east longitude, degrees      5 air pressure, millibars
//   2 geodetic latitude, degrees   6 time-scale flag: 0 TT and UT taken as
//   3 height, metres                 equal, 1 dates given in TT, 2 in UT
//   4 air temperature, Celsius     7 Delta T, seconds (0: from the table)
//                                  8 the ephemeris file name
// Each starts with its value (a number, blanks before it skipped; line 8
// a blank-delimited word); what follows is a comment. Lines past the
// eighth are not read.
constexpr int SETTINGS_LINES = 8;
// Of lines 1 to 7 the first SETTINGS_VALUE_CHARS characters are read, of
// line 8 the first SETTINGS_NAME_CHARS; the rest of a line is discarded.
constexpr std::size_t SETTINGS_VALUE_CHARS = 79;
constexpr std::size_t SETTINGS_NAME_CHARS = PATH_MAX;
// The longest reason given for a line that is not taken, characters.
constexpr std::size_t SETTINGS_REASON_CHARS = 159;

// How a line of the settings file was taken.
enum class LineState : std::uint8_t {
    missing,        // the text ends before it: the default stands
    taken,          // its value is the setting
    no_value,       // it holds no number (line 8: no name): the default stands
    out_of_range,   // its value lies outside its line's range, is not 0, 1
                    // or 2 (line 6), or is longer than a file name (line
                    // 8): the default stands
};

// Settings: the values of a settings file.
struct Settings {
    Site site;                  // lines 1 to 5
    std::int16_t time_scale;    // line 6: 0, 1 or 2
    double delta_t;             // line 7: Delta T, seconds; 0 from the table
    std::string ephemeris;      // line 8: the ephemeris file name; empty none
    LineState line[SETTINGS_LINES];            // line[n - 1]: how line n was taken
    std::string reason[SETTINGS_LINES];        // why line n was not taken (no_value,
                                               // out_of_range); empty otherwise
};

// read_settings_lines: the settings of text, each line taken or not as it
// holds a value within its range.
//
// Given:
//   text       the contents of a settings file; a UTF-8 byte-order mark
//              at its start is skipped, a line ends at a line feed
//   defaults   the values of the lines that are missing or not taken
//              (their line and reason are not read)
// Returned: the settings, with each line's state and the reason for one
// not taken, as "\"TEXT\" is not a number" (TEXT the line as read, without
// a carriage return at its end), "latitude 95 is outside -90 ... 90" (the
// number as written), "time-scale flag 3 is not 0, 1 or 2", "\"TEXT\"
// names no ephemeris file" or "the file name is longer than N characters",
// cut to SETTINGS_REASON_CHARS. A number is read as strtod and strtol read
// it in the C locale (line 6 decimal); NaN is no number, and one too large
// for a double is outside every range. Fails only when the defaults' site
// is not one make_site makes.
Result<Settings> read_settings_lines(std::string_view text, const Settings &defaults);

// read_settings: the settings of text as read_settings_lines reads them,
// every line present taken.
//
// Returned: the settings, or an Error "line N: REASON" for the first line
// that is present and not taken.
Result<Settings> read_settings(std::string_view text, const Settings &defaults);

// settings_text: the text of a settings file from the stream f, as much of
// it as read_settings reads: its first SETTINGS_LINES lines, each with its
// line feed, of a line longer than any line is read only its start.
// Reading stops at the end of the file or at a read error, which
// std::ferror(f) then tells.
std::string settings_text(std::FILE *f);

// settings_file_text: the text of the settings file path (settings_text).
//
// Returned: the text, or an Error "cannot read the settings file PATH"
// when path is no regular file or cannot be opened or read. Nothing else
// (a FIFO, a device) is opened or waited for.
Result<std::string> settings_file_text(const char *path);

}  // namespace orvik

#endif
