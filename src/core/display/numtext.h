// Figures written without the printf family: the same text as the printf
// conversion each names, byte for byte, at a fraction of its cost.
#ifndef ORVIK_NUMTEXT_H
#define ORVIK_NUMTEXT_H

namespace orvik {

constexpr int MAX_DECIMALS = 20;   // most figures after the point fixed_text writes
constexpr int MAX_FILL = 64;       // widest fixed_filled fills to, characters

int fixed_text(double x, int decimals, char *buf, int size);      // "%.*f"
int fixed_filled(double x, int decimals, int width, char *buf, int size);   // "%0*.*f"
int general_text(double x, int precision, char *buf, int size);   // "%.*g"
char *put_digits(char *p, unsigned long long v, int width);       // "%0*llu", unbounded
char *put_integer(char *p, long long v, int width);               // "%0*lld", unbounded
int copy_text(const char *text, int length, char *buf, int size); // snprintf's "%.*s"

}  // namespace orvik

#endif
