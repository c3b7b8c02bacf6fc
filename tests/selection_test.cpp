// The object a menu code selects, the bounded text reply, and the scoped
// print setting.
#include <cstring>
#include <string>
#include "dialogue/dialogue.h"
#include "testutil.h"

using namespace orvik;

namespace {

TEST(SelectObject, EveryMenuCodeAndNothingElse)
{
    struct Case {
        int code;
        Reduction reduction;
        void *record;
    };
    const Case cases[] = {
        {0, dosun, nullptr},       {3, domoon, nullptr},      {1, doplanet, &mercury},
        {2, doplanet, &venus},     {4, doplanet, &mars},      {5, doplanet, &jupiter},
        {6, doplanet, &saturn},    {7, doplanet, &uranus},    {8, doplanet, &neptune},
        {9, doplanet, &pluto},     {10, doplanet, &test},     {88, dostar, &fstar},
        {99, doplanet, &forbit},
    };
    for (const Case &c : cases) {
        // The record of earth belongs to none of the codes above, so a pointer the call failed to
        // set cannot pass. Codes 0 and 3 expect null, which the call itself has to store.
        elobject = &earth;
        EXPECT_EQ(select_object(c.code), c.reduction) << "code " << c.code;
        EXPECT_EQ(elobject, c.record) << "code " << c.code;
    }
    // Codes that select no reduction leave the current record alone.
    for (int code : {-1, 11, 12, 87, 89, 98, 100, -32768, 32767}) {
        // Codes 11, 87, 89, 98 and 100 lie next to accepted ones, so a range test that is too wide
        // is caught here.
        elobject = &earth;
        EXPECT_EQ(select_object(code), nullptr) << "code " << code;
        EXPECT_EQ(elobject, static_cast<void *>(&earth)) << "code " << code;
    }
}

TEST(Getnum, TextIsCutToItsBuffer)
{
    struct Case {
        const char *reply;
        std::size_t size;
        const char *expect;
    };
    // The size counts the terminating zero: 8 keeps seven characters, and 4 keeps "abc" of both
    // "abc" and "abcd". An empty reply leaves the old text.
    const Case cases[] = {{"abcdefghijk\n", 8, "abcdefg"},
                          {"abc\n", 4, "abc"},
                          {"abcd\n", 4, "abc"},
                          {"x\n", 2, "x"},
                          {"\n", 8, "keep"}};
    for (const Case &c : cases) {
        char buf[16];
        // The buffer is longer than any size in the table, so the '#' bytes past that size reveal
        // a write beyond it.
        std::memset(buf, '#', sizeof buf);
        std::strcpy(buf, "keep");
        orviktest::with_stdin(c.reply, [&] {
            orviktest::capture_stdout([&] { getnum("Q", buf, c.size); });
        });
        EXPECT_STREQ(buf, c.expect) << "reply [" << c.reply << "] size " << c.size;
        // The first five bytes held "keep" and its zero, not '#', so the check begins at 5 or,
        // after "abcdefg", at 8.
        for (std::size_t k = std::strlen(c.expect) + 1 < 5 ? 5 : std::strlen(c.expect) + 1;
             k < sizeof buf; k++)
            EXPECT_EQ(buf[k], '#') << "byte " << k << " written, size " << c.size;
    }
}

}  // namespace
