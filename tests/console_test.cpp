// Console input: the prompt routine, the date and time prompts.
#include <cstring>
#include <erfa.h>
#include <string>
#include <type_traits>
#include "dialogue/dialogue.h"
#include "orvik/errors.h"
#include "testutil.h"

using namespace orvik;
using orviktest::capture_stdout;
using orviktest::with_stdin;

namespace {

// Runs getnum for one variable with the given console input; returns the prompt printed.
template <typename T>
std::string ask(const std::string &input, T *var, const char *msg = "Q")
{
    std::string out;
    with_stdin(input, [&] { out = capture_stdout([&] { getnum(msg, var); }); });
    return out;
}

// The same for a text of size bytes.
std::string ask(const std::string &input, char *text, std::size_t size, const char *msg = "Q")
{
    std::string out;
    with_stdin(input, [&] { out = capture_stdout([&] { getnum(msg, text, size); }); });
    return out;
}

// getnum accepts the variables it has a conversion for, and no other.
template <typename T, typename = void>
struct Accepted : std::false_type {};
template <typename T>
struct Accepted<T, std::void_t<decltype(getnum("", static_cast<T *>(nullptr)))>>
    : std::true_type {};
static_assert(Accepted<std::int16_t>::value && Accepted<std::int32_t>::value &&
              Accepted<double>::value);
static_assert(!Accepted<float>::value && !Accepted<long long>::value &&
              !Accepted<unsigned>::value && !Accepted<void>::value);

TEST(Getnum, ShowsTheDefaultInItsOwnConversion)
{
    std::int16_t m = 1;
    EXPECT_EQ(ask("\n", &m, "Month (1-12)"), "Month (1-12) (1) ? ");
    double d = 1.0;
    EXPECT_EQ(ask("\n", &d, "Day.fraction"), "Day.fraction (1.000000) ? ");
    std::int32_t y = 1986;
    EXPECT_EQ(ask("\n", &y, "Calendar date: Year"), "Calendar date: Year (1986) ? ");
    char name[80] = "star.cat";
    EXPECT_EQ(ask("\n", name, sizeof name, "Name of star catalogue file: "),
              "Name of star catalogue file:  (star.cat) ? ");
}

TEST(Getnum, RepliesOfEveryKind)
{
    struct Case { const char *reply; std::int16_t expect; };
    const Case ints[] = {{"\n", 7},      {"12\n", 12},      {"12abc\n", 12}, {"x\n", 7},
                         {"  -3 \n", -3}, {"32767\n", 32767}, {"32768\n", 7},  {"-32769\n", 7},
                         {"+5\n", 5},    {"- 5\n", 7},       {"", 7}};
    for (const Case &c : ints) {
        std::int16_t v = 7;
        if (c.reply[0] == '\0')
            continue;   // end of input is tested below
        ask(c.reply, &v);
        EXPECT_EQ(v, c.expect) << "reply [" << c.reply << "]";
    }
    std::int32_t l = 5;
    ask("2147483647\n", &l);
    EXPECT_EQ(l, 2147483647);
    ask("2147483648\n", &l);
    EXPECT_EQ(l, 2147483647);
    ask("-2000 B.C.\n", &l);
    EXPECT_EQ(l, -2000);

    const std::string digits400 = std::string(400, '9') + "\n";
    struct DCase { const char *reply; double expect; };
    const DCase dbls[] = {{"2.5\n", 2.5}, {"1e3xyz\n", 1000.0}, {".25\n", 0.25},
                          {"1e400\n", 9.0}, {"nan\n", 9.0}, {"inf\n", 9.0}, {"abc\n", 9.0},
                          // Only the 39 characters the line buffer holds are read.
                          {digits400.c_str(), std::stod(std::string(39, '9'))}};
    for (const DCase &c : dbls) {
        double v = 9.0;
        ask(c.reply, &v);
        EXPECT_EQ(v, c.expect) << "reply [" << c.reply << "]";
    }
    char name[80] = "star.cat";
    ask("  my.cat other words\n", name, sizeof name);
    EXPECT_STREQ(name, "my.cat");
}

TEST(Getnum, OverlongLineIsCutAndItsRestDiscarded)
{
    std::int16_t a = 0, b = 0;
    std::string input = "123" + std::string(10000, '4') + "\n42\n";
    with_stdin(input, [&] {
        capture_stdout([&] {
            getnum("A", &a);
            getnum("B", &b);
        });
    });
    EXPECT_EQ(a, 0);   // 39 digits do not fit 16 bits
    EXPECT_EQ(b, 42);  // the next prompt reads the next line
    // A NUL byte inside a reply ends what is parsed but not the line.
    with_stdin(std::string("7\0" "9\n5\n", 6), [&] {
        capture_stdout([&] {
            getnum("A", &a);
            getnum("B", &b);
        });
    });
    EXPECT_EQ(a, 7);
    EXPECT_EQ(b, 5);
    char name[80] = "x";
    ask(std::string(200, 'n') + "\n", name, sizeof name);
    EXPECT_EQ(std::strlen(name), 39u);
}

TEST(Getnum, EndOfInputEndsTheProgramCleanly)
{
    EXPECT_EXIT(
        {
            std::int16_t v = 0;
            with_stdin("", [&] { getnum("Q", &v); });
        },
        ::testing::ExitedWithCode(0), "");
}

// Julian day of 0h of a Gregorian date, from ERFA.
double gregorian(int y, int m, int d)
{
    double djm0, djm;
    eraCal2jd(y, m, d, &djm0, &djm);
    return djm0 + djm;
}

TEST(Zgetdate, YearRangeAndConversion)
{
    struct Case { const char *input; double expect; const char *message; };
    const Case cases[] = {
        {"53995\n", 0.0, "Year out of range.\n"},
        {"-4714\n", 0.0, "Year out of range.\n"},
        {"0\n", 0.0, "There is no year 0.\n"},
        {"1999\n14\n1.0\n", 2451575.5, nullptr},     // 2000 February 1
        {"53994\n12\n31.0\n", gregorian(53994, 12, 31), nullptr},  // the top of the range
        {"-4713\n1\n1.5\n", 0.0, " Julian Calendar assumed.\n"},
    };
    for (const Case &c : cases) {
        double jd = -1.0;
        std::string out;
        with_stdin(c.input, [&] { out = capture_stdout([&] { jd = zgetdate(); }); });
        EXPECT_EQ(jd, c.expect) << c.input;
        if (c.message) {
            EXPECT_NE(out.find(c.message), std::string::npos) << out;
        }
    }
}

TEST(Gethms, FractionOfADayNotReduced)
{
    double f = 0.0;
    with_stdin("24\n0\n0\n", [&] { capture_stdout([&] { f = gethms(); }); });
    EXPECT_EQ(f, 1.0);
    // Empty replies repeat the previous answers.
    with_stdin("\n\n\n", [&] { capture_stdout([&] { f = gethms(); }); });
    EXPECT_EQ(f, 1.0);
    with_stdin("6\nx\n30\n", [&] { capture_stdout([&] { f = gethms(); }); });
    EXPECT_EQ(f, (6 * 3600.0 + 30.0) / 86400.0);
}

}  // namespace
