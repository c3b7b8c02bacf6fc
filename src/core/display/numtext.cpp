// Figures written without the printf family, as printf writes them in the
// C locale: the exact binary value rounded half to even on its exact
// decimal expansion, "-0.000" for a negative zero or a negative value that
// rounds to zero, "inf" and "nan" with their signs. std::to_chars with a
// precision is specified to give printf's text of the same precision;
// fixed notation of the values of the listings is rounded exactly in
// integers, which is the faster.
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include "display/numtext.h"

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

// Most figures after the point that fixed_units rounds: 10^18 units fit
// 64 bits, and 5^18 times a 53-bit significand fits 128.
constexpr int EXACT_DECIMALS = 18;

// The powers of ten that 64 bits hold, 10^0 ... 10^19.
constexpr unsigned long long POW10[20] = {
    1ull, 10ull, 100ull, 1000ull, 10000ull, 100000ull, 1000000ull, 10000000ull,
    100000000ull, 1000000000ull, 10000000000ull, 100000000000ull, 1000000000000ull,
    10000000000000ull, 100000000000000ull, 1000000000000000ull, 10000000000000000ull,
    100000000000000000ull, 1000000000000000000ull, 10000000000000000000ull,
};

// |x| (finite) in units of 10^-decimals (0 ... EXACT_DECIMALS), rounded
// half to even on its exact value, into *units; false when the units would
// not fit 63 bits, or |x| is 2^(52 - decimals) or more, below 2^-(75 +
// decimals) or subnormal (to_chars writes those). |x| is m 2^(b - 1075),
// m its 53-bit significand and b its biased exponent, so |x| 10^d is the
// integer m 5^d over 2^(1075 - b - d): the quotient, rounded by the
// remainder.
static bool fixed_units(double x, int decimals, unsigned long long *units)
{
    static constexpr unsigned long long POW5[EXACT_DECIMALS + 1] = {
        1ull, 5ull, 25ull, 125ull, 625ull, 3125ull, 15625ull, 78125ull, 390625ull,
        1953125ull, 9765625ull, 48828125ull, 244140625ull, 1220703125ull, 6103515625ull,
        30517578125ull, 152587890625ull, 762939453125ull, 3814697265625ull,
    };
    constexpr unsigned long long FRACTION = (1ull << 52) - 1;   // the stored significand
    const unsigned long long bits = std::bit_cast<unsigned long long>(x);
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    if (biased == 0) {
        *units = 0;
        return (bits & FRACTION) == 0;   // a zero of either sign
    }
    const int shift = 1075 - biased - decimals;
    if (shift < 1 || shift > 127)
        return false;
    const unsigned __int128 m = (bits & FRACTION) | (1ull << 52);
    const unsigned __int128 p = m * POW5[decimals];
    unsigned __int128 q = p >> shift;
    if ((q >> 63) != 0)
        return false;
    const unsigned __int128 rest = p - (q << shift),
                            half = static_cast<unsigned __int128>(1) << (shift - 1);
    if (rest > half || (rest == half && (q & 1) != 0))
        q++;
    *units = static_cast<unsigned long long>(q);
    return true;
}

// fixed_text: x with decimals (0 ... MAX_DECIMALS) figures after the point,
// the text of snprintf(buf, size, "%.*f", decimals, x), into buf (size > 0
// bytes). Returns the length written.
int fixed_text(double x, int decimals, char *buf, int size)
{
    // Units below 2^63 have at most 19 figures before the point: with its
    // sign, point and terminator the text fits a buffer of EXACT_LONGEST +
    // decimals bytes, and is written there directly.
    constexpr int EXACT_LONGEST = 1 + 19 + 1 + 1;
    char text[FIXED_LONGEST];
    unsigned long long units;
    if (std::isfinite(x) && decimals <= EXACT_DECIMALS && fixed_units(x, decimals, &units)) {
        const unsigned long long scale = POW10[decimals];
        char *start = size >= EXACT_LONGEST + decimals ? buf : text, *end = start;
        if (std::signbit(x))
            *end++ = '-';
        end = put_digits(end, units / scale, 1);
        if (decimals > 0) {
            *end++ = '.';
            end = put_digits(end, units % scale, decimals);
        }
        if (start == buf) {
            *end = '\0';
            return static_cast<int>(end - buf);
        }
        return copy_text(text, static_cast<int>(end - text), buf, size);
    }
    char *end = std::to_chars(text, text + sizeof text, x, std::chars_format::fixed, decimals).ptr;
    return copy_text(text, static_cast<int>(end - text), buf, size);
}

// fixed_filled: x as fixed_text writes it, filled with zeros after its
// sign to width characters when finite, with blanks before it when not (a
// width beyond MAX_FILL is not filled): the text of snprintf(buf, size,
// "%0*.*f", width, decimals, x), into buf (size > 0 bytes). Returns the
// length written.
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

// Largest precision general_units takes: the fixed notation of "%.*g"
// has up to precision + 3 figures after the point, within EXACT_DECIMALS.
constexpr int EXACT_FIGURES = EXACT_DECIMALS - 3;

// For x (finite, not zero) that "%.*g" of figures (1 ... EXACT_FIGURES)
// significant figures writes in fixed notation, its units of the last
// figure (fixed_units) into *units and the figures after the point into
// *decimals; false for x it writes with an exponent, or outside what
// fixed_units takes. The exponent X of the "%e" form, that of x rounded
// to figures figures, is the one whose units of 10^(X - figures + 1) lie
// in 10^(figures - 1) ... 10^figures - 1; it is sought upwards from one
// not above the decimal exponent of x, from its binary exponent e
// (floor(e log10 2) less one, log10 2 taken as 78913 / 2^18 from below).
// printf writes fixed notation when -4 <= X < figures.
static bool general_units(double x, int figures, unsigned long long *units, int *decimals)
{
    const int binary = static_cast<int>((std::bit_cast<unsigned long long>(x) >> 52) & 0x7FF) -
                       1023;
    for (int exponent = ((binary * 78913) >> 18) - 1;; exponent++) {
        const int d = figures - 1 - exponent;
        if (d < 0 || d > EXACT_DECIMALS || !fixed_units(x, d, units))
            return false;
        if (*units < POW10[figures]) {
            *decimals = d;
            return exponent >= -4 && exponent < figures;
        }
    }
}

// general_text: x in precision (1 ... MAX_DECIMALS) significant figures,
// the text of snprintf(buf, size, "%.*g", precision, x), into buf (size > 0
// bytes): its fixed notation without the zeros that end its decimals (and
// without the point when none are left), or the exponent form (to_chars
// writes those). Returns the length written.
int general_text(double x, int precision, char *buf, int size)
{
    char text[GENERAL_LONGEST];
    char *end;
    unsigned long long units;
    int decimals;
    if (std::isfinite(x) && x != 0.0 && precision >= 1 && precision <= EXACT_FIGURES &&
        general_units(x, precision, &units, &decimals)) {
        end = text;
        if (std::signbit(x))
            *end++ = '-';
        end = put_digits(end, units / POW10[decimals], 1);
        unsigned long long fraction = units % POW10[decimals];
        for (; decimals > 0 && fraction % 10 == 0; decimals--)
            fraction /= 10;
        if (decimals > 0) {
            *end++ = '.';
            end = put_digits(end, fraction, decimals);
        }
    } else {
        end = std::to_chars(text, text + sizeof text, x, std::chars_format::general, precision)
                  .ptr;
    }
    return copy_text(text, static_cast<int>(end - text), buf, size);
}

// put_digits: the decimal figures of v, zero-filled to at least width, at
// p, not terminated: "%0*llu". Returns the end.
char *put_digits(char *p, unsigned long long v, int width)
{
    static constexpr char PAIRS[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    // The figures of v (one for 0) from its bits: 1233 / 4096 is log10 2
    // from below.
    const int guess = (64 - std::countl_zero(v | 1)) * 1233 >> 12;
    const int n = v >= POW10[guess] ? guess + 1 : guess > 0 ? guess : 1;
    const int length = n > width ? n : width;
    char *end = p + length, *q = end;
    while (v >= 100) {
        const unsigned pair = static_cast<unsigned>(v % 100);
        v /= 100;
        *--q = PAIRS[2 * pair + 1];
        *--q = PAIRS[2 * pair];
    }
    if (v >= 10) {
        *--q = PAIRS[2 * v + 1];
        *--q = PAIRS[2 * v];
    } else {
        *--q = static_cast<char>('0' + v);
    }
    while (q > p)
        *--q = '0';
    return end;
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
