// The dialogue end to end: the built orvik run with scripted console input.
#include <regex>
#include <string>
#include <vector>
#include "testutil.h"

using namespace orviktest;

namespace {

// Replies to one dialogue cycle: year, month, day, hours, minutes, seconds,
// interval, number of steps, object code.
std::string cycle(const std::string &year, const std::string &month, const std::string &day,
                  const std::string &interval, const std::string &steps, const std::string &object)
{
    // The time of day is fixed at 0h 0m 0s, so a test sets the hour through the fraction in day:
    // "1.5" means noon on the 1st. Nine newline-terminated replies make one cycle; a missing or
    // extra one would shift each later answer to the wrong prompt.
    return year + "\n" + month + "\n" + day + "\n0\n0\n0\n" + interval + "\n" + steps + "\n" +
           object + "\n";
}

// A cycle that keeps every default and quits at the object prompt.
const std::string quit = "\n\n\n\n\n\n\n\n-1\n";

TEST(Dialogue, PromptsOfOneCycleInOrder)
{
    // The final -1 answers the object prompt, so the run quits with nothing tabulated and ephans
    // stays empty.
    RunResult r = run_with_ini(make_ini(), "2000\n1\n1.5\n0\n0\n0\n1\n1\n-1\n");
    EXPECT_EQ(r.status, 0);
    // Prompts run together on one line because the scripted replies are not part of the captured
    // output. The numbers in parentheses are the defaults at start. Day 1.5 with time zero gives
    // 12h and Julian day 2451545.0.
    const char *expected =
        "Enter starting date of tabulation\n"
        "Calendar date: Year (1986) ? Month (1-12) (1) ? Day.fraction (1.000000) ? "
        "Time: Hours (0) ? Minutes (0) ? Seconds (0.000000) ? "
        "2000 January 1 Saturday 12h 00m 00.000s  TDT\n"
        "Julian day 2451545.0000000\n"
        "Enter interval between tabulations in days (1.000000) ? "
        "Number of tabulations to display (1) ? "
        "Planet number 0-9 or 88 to read star, 99 to read orbit (0) ? ";
    EXPECT_NE(r.out.find(expected), std::string::npos) << r.out;
    EXPECT_EQ(r.ephans, "");
}

TEST(Dialogue, MenuErrorsStartANewCycle)
{
    // These codes lie just outside accepted answers used elsewhere in these tests: 12 follows 11,
    // -2 precedes -1, 87 precedes 88 and 100 follows 99.
    for (const char *code : {"12", "-2", "87", "100"}) {
        RunResult r = run_with_ini(make_ini(), cycle("2000", "1", "1.5", "1", "1", code) + quit);
        EXPECT_EQ(r.status, 0);
        std::size_t at = r.out.find("Operator error.\n");
        // The assertion must stop the test here, since substr throws when its start is npos.
        ASSERT_NE(at, std::string::npos) << code;
        const std::string next = "Operator error.\nEnter starting date of tabulation\nCalendar";
        EXPECT_EQ(r.out.substr(at, next.size()), next) << code;
        EXPECT_EQ(occurrences(r.out, "\nJD "), 0u);
        // The answers stay as the defaults of the next cycle.
        EXPECT_NE(r.out.find("Planet number 0-9 or 88 to read star, 99 to read orbit (" +
                             std::string(code) + ") ? "),
                  std::string::npos);
    }
}

TEST(Dialogue, LibrationsReturnToTheDatePrompt)
{
    RunResult r = run_with_ini(make_ini(), cycle("2000", "1", "1.5", "1", "1", "11") + quit);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(occurrences(r.out, "\nJD "), 0u);
    // One date prompt belongs to the librations cycle and the second to the cycle that quits,
    // which shows that control went back to the date and not to the object prompt.
    EXPECT_EQ(occurrences(r.out, "Enter starting date of tabulation\n"), 2u);
    EXPECT_EQ(r.ephans, "");
}

TEST(Dialogue, TenStepsOfATenthOfADay)
{
    RunResult r = run_with_ini(make_ini(), cycle("2000", "1", "1.5", "0.1", "10", "5") + quit);
    EXPECT_EQ(r.status, 0);
    std::vector<std::string> recs = split_lines(r.ephans);
    // The loop below indexes recs up to 9, so a wrong count has to end the test first.
    ASSERT_EQ(recs.size(), 10u);
    for (int i = 0; i < 10; i++) {
        char heading[64], field[64];
        // The heading shows two decimals and the record seven, so step 9 is looked for as
        // "2451545.90" and "2451545.9000000". The leading newline ties the heading to the start of
        // a line.
        std::snprintf(heading, sizeof heading, "\nJD %.2f,  ", 2451545.0 + i * 0.1);
        std::snprintf(field, sizeof field, "%.7f", 2451545.0 + i * 0.1);
        EXPECT_NE(r.out.find(heading), std::string::npos) << heading;
        EXPECT_EQ(recs[i].substr(0, recs[i].find(' ')), field);
    }
    // 0.9 day is 21h 36m; added to noon on January 1 it passes midnight and gives 9h 36m on
    // January 2.
    EXPECT_NE(r.out.find("\nJD 2451545.90,  2000 January 2 Sunday  9h 36m 00.000s  TDT\n"),
              std::string::npos);
    EXPECT_EQ(r.ephans.back(), '\n');
}

TEST(Dialogue, StepCountsAndZeroInterval)
{
    // A count of zero or below still tabulates once, just as a count of 1 does.
    for (const char *n : {"0", "-5", "1"}) {
        RunResult r = run_with_ini(make_ini(), cycle("2000", "1", "1.5", "1", n, "5") + quit);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(occurrences(r.out, "\nJD "), 1u) << n;
        EXPECT_EQ(split_lines(r.ephans).size(), 1u) << n;
    }
    // An interval of 0 does not end the tabulation early: the same date is repeated for each of
    // the 3 steps.
    RunResult r = run_with_ini(make_ini(), cycle("2000", "1", "1.5", "0", "3", "5") + quit);
    EXPECT_EQ(occurrences(r.out, "\nJD 2451545.00,  "), 3u);
    std::vector<std::string> recs = split_lines(r.ephans);
    ASSERT_EQ(recs.size(), 3u);
    for (const std::string &rec : recs)
        EXPECT_EQ(rec.substr(0, 15), "2451545.0000000");
}

TEST(Dialogue, AnswersAreTheDefaultsOfTheNextCycle)
{
    RunResult r = run_with_ini(make_ini(),
                               cycle("1999", "12", "31.75", "0.5", "2", "5") + "\n\n\n\n\n\n\n\n-1\n");
    EXPECT_EQ(r.status, 0);
    // Two steps from 1999 Dec 31 18h run into 2000: the year offered next is 2000.
    EXPECT_NE(r.out.find("Calendar date: Year (2000) ? Month (1-12) (12) ? "
                         "Day.fraction (31.750000) ? "),
              std::string::npos);
    EXPECT_NE(r.out.find("Enter interval between tabulations in days (0.500000) ? "
                         "Number of tabulations to display (2) ? "
                         "Planet number 0-9 or 88 to read star, 99 to read orbit (5) ? "),
              std::string::npos);
}

TEST(Dialogue, InvalidYearContinuesWithTheTimeOfDay)
{
    // Year 0 skips the month and day prompts, so the second reply, 6, is the hour. The date then
    // contributes nothing and 6h alone gives Julian day 6/24 = 0.25.
    RunResult r = run_with_ini(make_ini(), "0\n6\n0\n0\n1\n1\n11\n" + quit);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("There is no year 0.\nTime: Hours (0) ? "), std::string::npos);
    EXPECT_NE(r.out.find("Julian day 0.2500000\n"), std::string::npos);
}

TEST(Dialogue, EarthEntryReturnsToTheObjectPromptWithNoObjectChosen)
{
    // After an orbit entry named Earth the object prompt comes back; the next
    // answer decides alone what happens (here librations, then an error).
    for (const char *next : {"11", "12"}) {
        std::string dir = make_tempdir();
        write_file(dir + "/orvik.ini", make_ini());
        write_file(dir + "/earth.cat",
                   "2451545.0 0.0 0.0 102.9 1.0 0.0\n0.0167 357.5 2451545.0 -3.86 0.0 Earth\n");
        RunResult r = run_orvik(dir, cycle("2000", "1", "1.5", "1", "1", "99") + "earth.cat\n1\n" +
                                         next + "\n" + quit);
        // Removing the directory before the checks keeps a failed ASSERT, which returns at once,
        // from leaving it behind.
        remove_tree(dir);
        EXPECT_EQ(r.status, 0);
        std::size_t at = r.out.find("Read in earth orbit\n");
        ASSERT_NE(at, std::string::npos) << r.out;
        // The offset 20 is the length of "Read in earth orbit\n" and 55 that of the prompt text.
        // The comparison stops before the default in parentheses, which is left unchecked.
        EXPECT_EQ(r.out.compare(at + 20, 55,
                                "Planet number 0-9 or 88 to read star, 99 to read orbit "),
                  0);
        EXPECT_EQ(occurrences(r.out, "\nJD "), 0u) << next;
        EXPECT_EQ(r.ephans, "") << next;
    }
}

TEST(Dialogue, EndOfInputAfterEveryPromptEndsCleanly)
{
    // A whole session: a tabulation, then quit. Cut it after every reply.
    std::string session = cycle("2000", "1", "1.5", "0.5", "2", "5") + quit;
    std::vector<std::size_t> cuts;
    for (std::size_t i = 0; i < session.size(); i++)
        if (session[i] == '\n')
            cuts.push_back(i + 1);
    // Each cut keeps its newline, so every reply is complete and input ends at the next prompt.
    // The last cut is the whole session.
    for (std::size_t cut : cuts) {
        RunResult r = run_with_ini(make_ini(), session.substr(0, cut), 60);
        EXPECT_EQ(r.status, 0) << "cut after " << cut;
        // Cuts made before the object code is given can leave no records, and back() on an empty
        // string is undefined. Where records exist, the last must be a finished line.
        if (!r.ephans.empty()) {
            EXPECT_EQ(r.ephans.back(), '\n') << "cut after " << cut;
        }
    }
}

}  // namespace
