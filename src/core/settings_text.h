// The ranges of the settings file's values and the scanners of its numbers.
#ifndef ORVIK_SETTINGS_TEXT_H
#define ORVIK_SETTINGS_TEXT_H

#include <cstddef>

namespace orvik {

struct IniRange {                                  // the values orvik.ini line `line` may hold
    int line;
    const char *quantity;                          // its name in the refusal message
    double low, high;                              // bounds, included
};
constexpr int NINIRANGES = 6;
extern const IniRange iniranges[NINIRANGES];
const IniRange *ini_range(int line);               // range of a line, or null
int range_message(const IniRange *r, double x, char *msg, std::size_t size,
                  const char *written = nullptr);  // 0 within
bool scan_integer(const char *text, long *value, const char **end = nullptr);   // false: no number
bool scan_double(const char *text, double *value, const char **end = nullptr);  // overflow is infinite

}  // namespace orvik

#endif
