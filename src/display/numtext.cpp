// Figures written without the printf family. std::to_chars with a
// precision is specified to give the text of printf's conversion of the
// same precision in the C locale: the exact binary value rounded half to
// even on its exact decimal expansion, "-0.000" for a negative zero or a
// negative value that rounds to zero, "inf" and "nan" with their signs.
#include <charconv>
#include <cmath>
#include <cstring>
#include "numtext.h"

namespace orvik {

// The longest "%.*f" text of a double: a sign, the 309 figures of the
// largest, the point and MAX_DECIMALS figures.
constexpr int FIXED_LONGEST = 1 + 309 + 1 + MAX_DECIMALS;
// The longest "%.*g" text, the precision within MAX_DECIMALS: a sign, the
// figures with their point, "e-308".
constexpr int GENERAL_LONGEST = 1 + MAX_DECIMALS + 1 + 5;

// copy_text: the first length bytes of text into buf (size bytes, size >
// 0), cut to size - 1 and terminated as snprintf cuts its output. Returns
// the length copied.
int copy_text(const char *text, int length, char *buf, int size)
{
    int n = length < size - 1 ? length : size - 1;
    std::memcpy(buf, text, static_cast<std::size_t>(n));
    buf[n] = '\0';
    return n;
}

// fixed_text: x with decimals (0 ... MAX_DECIMALS) figures after the point,
// the text of snprintf(buf, size, "%.*f", decimals, x), into buf (size > 0
// bytes). Returns the length written.
int fixed_text(double x, int decimals, char *buf, int size)
{
    char text[FIXED_LONGEST];
    std::to_chars_result r =
        std::to_chars(text, text + sizeof text, x, std::chars_format::fixed, decimals);
    return copy_text(text, static_cast<int>(r.ptr - text), buf, size);
}

// fixed_filled: x as fixed_text writes it, filled with zeros after its
// sign to width characters when finite, with blanks before it when not (a
// width beyond MAX_FILL is not filled): the text of snprintf(buf, size, "%0*.*f", width,
// decimals, x), into buf (size > 0 bytes). Returns the length written.
int fixed_filled(double x, int decimals, int width, char *buf, int size)
{
    char text[FIXED_LONGEST];
    int n = fixed_text(x, decimals, text, sizeof text);
    if (n >= width || width > MAX_FILL)
        return copy_text(text, n, buf, size);
    char filled[MAX_FILL];
    const int fill = width - n;
    const int sign = std::isfinite(x) && text[0] == '-' ? 1 : 0;
    std::memcpy(filled, text, static_cast<std::size_t>(sign));
    std::memset(filled + sign, std::isfinite(x) ? '0' : ' ', static_cast<std::size_t>(fill));
    std::memcpy(filled + sign + fill, text + sign, static_cast<std::size_t>(n - sign));
    return copy_text(filled, width, buf, size);
}

// general_text: x in precision (1 ... MAX_DECIMALS) significant figures,
// the text of snprintf(buf, size, "%.*g", precision, x), into buf (size > 0
// bytes). Returns the length written.
int general_text(double x, int precision, char *buf, int size)
{
    char text[GENERAL_LONGEST];
    std::to_chars_result r =
        std::to_chars(text, text + sizeof text, x, std::chars_format::general, precision);
    return copy_text(text, static_cast<int>(r.ptr - text), buf, size);
}

// put_digits: the decimal figures of v, zero-filled to at least width
// (at most 20), at p, not terminated: "%0*llu". Returns the end.
char *put_digits(char *p, unsigned long long v, int width)
{
    char figures[20];
    int n = 0;
    do {
        figures[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    for (int k = n; k < width; k++)
        *p++ = '0';
    while (n > 0)
        *p++ = figures[--n];
    return p;
}

// put_integer: the decimal figures of v after its sign when negative,
// zero-filled to at least width characters, sign included, at p, not
// terminated: "%0*lld". Returns the end.
char *put_integer(char *p, long long v, int width)
{
    if (v >= 0)
        return put_digits(p, static_cast<unsigned long long>(v), width);
    *p++ = '-';
    return put_digits(p, 0ull - static_cast<unsigned long long>(v), width - 1);
}

}  // namespace orvik
